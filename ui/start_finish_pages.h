// start_finish_pages.h -- the first and the last page of the wizard, with the welcome artwork
#pragma once

#include "ui/base_page.h"

// The whole frame above the buttons, white, with the skin's artwork at the
// left and the title in the skin font "welcome".
class CStartPage : public CBasePage {
public:
    explicit CStartPage(const PageDefinition& page) : CBasePage(page) {}

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Layout();

    HWND title_ = nullptr;
    HWND body_ = nullptr;
    HWND picture_ = nullptr;
};

// As the start page; after an installation its check box decides whether
// the installed application starts when the wizard closes.
class CFinishPage : public CBasePage {
public:
    explicit CFinishPage(const PageDefinition& page) : CBasePage(page) {}

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void Layout();

    HWND title_ = nullptr;
    HWND body_ = nullptr;
    HWND picture_ = nullptr;
    HWND launch_ = nullptr;  // null after an uninstallation
};
