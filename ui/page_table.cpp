// page_table.cpp -- the wizard's pages as one table: template, text key, placement, buttons, focus, class
#include "ui/page_table.h"

#include "ui/resources/resource_ids.h"

namespace {

// Caption keys of the wizard buttons.
constexpr int kCancelText = 2;
constexpr int kCloseText = 8;
constexpr int kNextText = 101;
constexpr int kAgreeText = 102;
constexpr int kInstallText = 103;
constexpr int kFinishText = 104;
constexpr int kUninstallText = 105;
constexpr int kBackText = 1007;

constexpr ButtonState kHidden{false, false, 0};
constexpr ButtonState kBack{true, true, kBackText};
constexpr ButtonState kCancel{true, true, kCancelText};
// Next on the finish page stays enabled though hidden: an IDOK command
// still closes the wizard with OK.
constexpr ButtonState kHiddenNext{false, true, kNextText};

constexpr ButtonState Shown(int textKey) { return ButtonState{true, true, textKey}; }
// The installing page's run cannot be interrupted: every button stays greyed.
constexpr ButtonState Greyed(int textKey) { return ButtonState{true, false, textKey}; }

constexpr unsigned kBoth = kInstallWizard | kUninstallWizard;
constexpr PageCondition kAlways = PageCondition::Always;

// In the order the wizards walk them. A page of the uninstall wizard reads
// its texts under its key with "U" appended.
constexpr PageDefinition kPages[] = {
    // template, key, framed, Back, Next, Cancel, focus, wizards, condition, class
    {IDD_WELCOME, "PS", false, kHidden, Shown(kNextText), kCancel, 0, kBoth, kAlways, NewStartPage},
    {IDD_LICENSE, "PL", true, kBack, Shown(kAgreeText), kCancel, IDC_LICENSE_TEXT, kInstallWizard, kAlways,
     NewLicensePage},
    {IDD_FOLDER, "PD", true, kBack, Shown(kNextText), kCancel, IDC_FOLDER_PATH, kInstallWizard,
     PageCondition::FolderChoice, NewFolderPage},
    {IDD_COMPONENTS, "PC", true, kBack, Shown(kInstallText), kCancel, IDC_COMPONENTS_TREE, kInstallWizard, kAlways,
     NewComponentsPage},
    {IDD_UNINSTALL, "PU", true, kBack, Shown(kUninstallText), kCancel, 0, kUninstallWizard, kAlways,
     NewUninstallPage},
    {IDD_INSTALLING, "PI", true, Greyed(kBackText), Greyed(kNextText), Greyed(kCancelText), 0, kBoth, kAlways,
     NewInstallingPage},
    {IDD_WELCOME, "PF", false, kHidden, kHiddenNext, Shown(kFinishText), 0, kInstallWizard, kAlways, NewFinishPage},
    {IDD_WELCOME, "PF", false, kHidden, kHiddenNext, Shown(kCloseText), 0, kUninstallWizard, kAlways, NewFinishPage},
};

static_assert(sizeof(kPages) / sizeof(kPages[0]) <= kMaxWizardPages, "a wizard may hold every row");

bool Shows(const PageDefinition& page, const WizardRun& run) {
    if (!(page.wizards & (run.uninstallMode ? kUninstallWizard : kInstallWizard))) return false;
    return page.condition == PageCondition::Always || run.folderChoice;
}

}  // namespace

WizardPages PagesOf(const WizardRun& run) {
    WizardPages pages;
    for (const PageDefinition& page : kPages)
        if (Shows(page, run)) pages.rows[pages.count++] = &page;
    return pages;
}
