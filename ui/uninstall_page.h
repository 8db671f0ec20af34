// uninstall_page.h -- names the folder that the uninstallation removes and starts it
#pragma once

#include "ui/base_page.h"

class CUninstallPage : public CBasePage {
public:
    explicit CUninstallPage(const PageDefinition& page) : CBasePage(page) {}

    // Not while the application runs from its folder.
    bool CanLeave() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
