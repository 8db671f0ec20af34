// installing_page.h -- the page on which the run works: a progress bar, a status line and every action
#pragma once

#include "ui/base_page.h"

class CInstallingPage : public CBasePage {
public:
    CInstallingPage();
};
