// uninstall_page.cpp -- names the folder that the uninstallation removes and starts it
#include "ui/uninstall_page.h"

#include "engine/setup_state.h"

CUninstallPage::CUninstallPage() : CBasePage(GetPageSpec(PageKind::Uninstall, GetSetupState().uninstallMode)) {}
