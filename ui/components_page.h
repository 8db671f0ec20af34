// components_page.h -- the installable components, chosen in a check-box list, with the space they need
#pragma once

#include "ui/base_page.h"

class CComponentsPage : public CBasePage {
public:
    CComponentsPage();
};
