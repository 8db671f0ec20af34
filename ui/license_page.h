// license_page.h -- the license agreement of the current language, accepted with "I Agree"
#pragma once

#include "ui/base_page.h"

class CLicensePage : public CBasePage {
public:
    explicit CLicensePage(const PageDefinition& page) : CBasePage(page) {}

    bool OnShow() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void OnKeyFiltered(const NMHDR* header);

    HWND agreement_ = nullptr;
};
