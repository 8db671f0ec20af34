// page_table.h -- the wizard's pages as one table: template, text key, placement, buttons, focus, class
#pragma once

#include <cstddef>

#include "ui/wizard_model.h"

class CBasePage;
struct PageDefinition;

// Makes the page object of a row; the frame then creates its window.
using PageFactory = CBasePage* (*)(const PageDefinition& definition);

// The wizards a row belongs to.
enum PageWizards : unsigned { kInstallWizard = 1, kUninstallWizard = 2 };

// When a row's page is part of its wizard.
enum class PageCondition { Always, FolderChoice };

// Everything the frame knows about a page before it exists: one row of the
// page table.
struct PageDefinition {
    unsigned templateId;
    const char* key;  // the page's key in the language pack, without the uninstall suffix
    bool framed;      // under the header panel, at its template size
    ButtonState back;
    ButtonState next;
    ButtonState cancel;
    int focusControl;  // 0: the frame places the focus
    unsigned wizards;  // PageWizards
    PageCondition condition;
    PageFactory create;
};

// What decides the pages of one run.
struct WizardRun {
    bool uninstallMode = false;
    bool folderChoice = false;  // OffersFolderChoice
};

constexpr size_t kMaxWizardPages = 8;

// The rows of one wizard, in the order it walks them; a page's position is
// its index.
struct WizardPages {
    const PageDefinition* rows[kMaxWizardPages] = {};
    size_t count = 0;
};

WizardPages PagesOf(const WizardRun& run);

// Each page class's factory, defined beside the class.
CBasePage* NewStartPage(const PageDefinition& definition);
CBasePage* NewLicensePage(const PageDefinition& definition);
CBasePage* NewFolderPage(const PageDefinition& definition);
CBasePage* NewComponentsPage(const PageDefinition& definition);
CBasePage* NewUninstallPage(const PageDefinition& definition);
CBasePage* NewInstallingPage(const PageDefinition& definition);
CBasePage* NewFinishPage(const PageDefinition& definition);
