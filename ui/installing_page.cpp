// installing_page.cpp -- the page on which the run works: a progress bar, a status line and every action
#include "ui/installing_page.h"

#include "engine/setup_state.h"

CInstallingPage::CInstallingPage() : CBasePage(GetPageSpec(PageKind::Installing, GetSetupState().uninstallMode)) {}
