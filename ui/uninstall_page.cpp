// uninstall_page.cpp -- names the folder that the uninstallation removes and starts it
#include "ui/uninstall_page.h"

#include "engine/setup_state.h"
#include "ui/components_page.h"
#include "ui/resources/resource_ids.h"

CBasePage* NewUninstallPage(const PageDefinition& page) { return new CUninstallPage(page); }

bool CUninstallPage::CanLeave() { return ApplicationIsClosed(Handle()); }

bool CUninstallPage::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != WM_INITDIALOG) return false;
    SetItemText(IDC_UNINSTALL_FOLDER, GetSetupState().uninstallFolder);
    result = TRUE;
    return true;
}
