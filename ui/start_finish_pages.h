// start_finish_pages.h -- the first and the last page of the wizard, with the welcome artwork
#pragma once

#include "ui/base_page.h"

// The whole frame above the buttons, white, with the skin's artwork at the
// left and the title in the skin font "welcome". The finish page is this
// page with the launch box: the two answer every message alike.
class CStartPage : public CBasePage {
public:
    explicit CStartPage(const PageDefinition& page) : CStartPage(page, false) {}

protected:
    CStartPage(const PageDefinition& page, bool finishPage) : CBasePage(page), finishPage_(finishPage) {}

    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void Layout();

    bool finishPage_;
    HWND title_ = nullptr;
    HWND body_ = nullptr;
    HWND picture_ = nullptr;
    HWND launch_ = nullptr;  // the finish page's after an installation, else null
};

// As the start page; after an installation its check box decides whether
// the installed application starts when the wizard closes.
class CFinishPage : public CStartPage {
public:
    explicit CFinishPage(const PageDefinition& page) : CStartPage(page, true) {}
};
