// components_page.cpp -- the installable components, chosen in a check-box list, with the space they need
#include "ui/components_page.h"

#include "engine/setup_state.h"

CComponentsPage::CComponentsPage() : CBasePage(GetPageSpec(PageKind::Components, GetSetupState().uninstallMode)) {}
