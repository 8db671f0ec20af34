// wizard_model_test.cpp -- the wizard's page table, layout arithmetic and Next/Cancel decisions
#include <gtest/gtest.h>

#include <vector>

#include "ui/page_table.h"
#include "ui/resources/resource_ids.h"
#include "ui/wizard_model.h"

namespace {

void ExpectRect(const UI::Rect& r, int x, int y, int width, int height, const char* what) {
    EXPECT_EQ(r.left, x) << what;
    EXPECT_EQ(r.top, y) << what;
    EXPECT_EQ(r.right - r.left, width) << what;
    EXPECT_EQ(r.bottom - r.top, height) << what;
}

TEST(WizardLayout, PlacesHeaderSeparatorsAndPagesInTheClientArea) {
    FrameLayout layout = LayoutFrame(496, 361);
    ExpectRect(layout.header, 0, 0, 496, 58, "header panel");
    ExpectRect(layout.headerSeparator, 0, 58, 496, 2, "header separator");
    ExpectRect(layout.fullPage, 0, 0, 496, 313, "unframed page");
    ExpectRect(layout.buttonSeparator, 0, 313, 496, 2, "button separator");

    UI::Point framed = FramedPagePosition(496, 361, 450, 227);
    EXPECT_EQ(framed.x, 23);
    EXPECT_EQ(framed.y, 73);
    // odd leftovers halve toward zero, also when the page is larger than the band
    UI::Point odd = FramedPagePosition(497, 362, 450, 226);
    EXPECT_EQ(odd.x, 23);
    EXPECT_EQ(odd.y, 74);
    UI::Point larger = FramedPagePosition(400, 300, 451, 200);
    EXPECT_EQ(larger.x, -25);
    EXPECT_EQ(larger.y, 56);  // (192 - 200) / 2 is -4
}

TEST(WizardLayout, WelcomeBodyFollowsThePageHeightOnlyOnTheStartPage) {
    for (int height : {313, 400}) {
        WelcomeLayout start = LayoutWelcomePage(height, false);
        ExpectRect(start.picture, 0, 0, 164, height, "start picture");
        ExpectRect(start.title, 180, 57, 293, 46, "start title");
        ExpectRect(start.body, 180, 119, 293, height - 78, "start body");

        WelcomeLayout finish = LayoutWelcomePage(height, true);
        ExpectRect(finish.picture, 0, 0, 164, height, "finish picture");
        ExpectRect(finish.body, 180, 119, 293, 65, "finish body");
        ExpectRect(finish.launch, 180, 145, 293, 65, "launch box");
    }
}

TEST(PageTable, TextKeysOfTheUninstallWizard) {
    EXPECT_EQ(PageTextKey("PS", false), "PS");
    EXPECT_EQ(PageTextKey("PS", true), "PSU");
    EXPECT_EQ(PageTextKey("PU", true), "PUU");
}

// What each page of a wizard must be; `made` names the factory that makes
// its class.
struct PageCase {
    const char* made;
    unsigned templateId;
    const char* key;
    bool framed;
    ButtonState back, next, cancel;
    int focus;
};

const PageCase kStart{"start", IDD_WELCOME, "PS", false, {false, false, 0}, {true, true, 101}, {true, true, 2}, 0};
const PageCase kLicense{"license", IDD_LICENSE, "PL", true, {true, true, 1007}, {true, true, 102}, {true, true, 2},
                        IDC_LICENSE_TEXT};
const PageCase kFolder{"folder", IDD_FOLDER, "PD", true, {true, true, 1007}, {true, true, 101}, {true, true, 2},
                       IDC_FOLDER_PATH};
const PageCase kComponents{"components", IDD_COMPONENTS, "PC", true, {true, true, 1007}, {true, true, 103},
                           {true, true, 2}, IDC_COMPONENTS_TREE};
const PageCase kUninstall{"uninstall", IDD_UNINSTALL, "PU", true, {true, true, 1007}, {true, true, 105},
                          {true, true, 2}, 0};
const PageCase kInstalling{"installing", IDD_INSTALLING, "PI", true, {true, false, 1007}, {true, false, 101},
                           {true, false, 2}, 0};
// the finish page: only Cancel shows, as "Finish" or, after an uninstallation, "Close"
const PageCase kFinish{"finish", IDD_WELCOME, "PF", false, {false, false, 0}, {false, true, 101}, {true, true, 104}, 0};
const PageCase kClose{"finish", IDD_WELCOME, "PF", false, {false, false, 0}, {false, true, 101}, {true, true, 8}, 0};

struct RunCase {
    const char* what;
    WizardRun run;  // uninstall mode, folder choice
    std::vector<const PageCase*> pages;
};

const RunCase kRuns[] = {
    {"installation", {false, false}, {&kStart, &kLicense, &kComponents, &kInstalling, &kFinish}},
    {"installation with the folder page", {false, true},
     {&kStart, &kLicense, &kFolder, &kComponents, &kInstalling, &kFinish}},
    {"uninstallation", {true, false}, {&kStart, &kUninstall, &kInstalling, &kClose}},
    // the folder choice belongs to the installation wizard alone
    {"uninstallation, folder choice asked", {true, true}, {&kStart, &kUninstall, &kInstalling, &kClose}},
};

void ExpectButton(const ButtonState& got, const ButtonState& want, const char* button, const char* key) {
    EXPECT_EQ(got.shown, want.shown) << key << " " << button << " shown";
    EXPECT_EQ(got.enabled, want.enabled) << key << " " << button << " enabled";
    EXPECT_EQ(got.textKey, want.textKey) << key << " " << button << " text";
}

const char* g_made = "";

TEST(PageTable, PagesOfEachWizardWithTheirTemplatesKeysButtonsFocusAndClasses) {
    for (const RunCase& run : kRuns) {
        SCOPED_TRACE(run.what);
        WizardPages pages = PagesOf(run.run);
        ASSERT_EQ(pages.count, run.pages.size());
        for (size_t i = 0; i < pages.count; ++i) {
            const PageDefinition& page = *pages.rows[i];
            const PageCase& c = *run.pages[i];
            EXPECT_EQ(page.templateId, c.templateId) << c.key;
            EXPECT_STREQ(page.key, c.key);
            EXPECT_EQ(page.framed, c.framed) << c.key;
            ExpectButton(page.back, c.back, "Back", c.key);
            ExpectButton(page.next, c.next, "Next", c.key);
            ExpectButton(page.cancel, c.cancel, "Cancel", c.key);
            EXPECT_EQ(page.focusControl, c.focus) << c.key;
            g_made = "";
            EXPECT_EQ(page.create(page), nullptr);
            EXPECT_STREQ(g_made, c.made) << c.key;
        }
    }
}

struct DecisionCase {
    const char* what;
    FrameState state;  // update, uninstall, running, last page
    NextAction next;
    CancelAction cancel;
    bool nextOpensUninstallPage;
    bool cancelOpensUninstallPage;
};

const DecisionCase kDecisions[] = {
    {"install, first pages", {false, false, false, false}, NextAction::GoNext, CancelAction::Ask, false, false},
    {"install, finish page", {false, false, false, true}, NextAction::Close, CancelAction::Close, false, false},
    {"uninstall, first pages", {false, true, false, false}, NextAction::GoNext, CancelAction::Close, false, false},
    {"uninstall, finish page", {false, true, false, true}, NextAction::Close, CancelAction::Close, true, true},
    {"run busy", {false, false, true, false}, NextAction::GoNext, CancelAction::Ignore, false, false},
    {"update", {true, false, false, true}, NextAction::Ignore, CancelAction::Ignore, false, false},
};

TEST(FrameDecisions, NextAndCancelPerModeAndPage) {
    for (const DecisionCase& c : kDecisions) {
        FrameDecision next = DecideNext(c.state);
        EXPECT_EQ(next.next, c.next) << c.what;
        EXPECT_EQ(next.openUninstallPage, c.nextOpensUninstallPage) << c.what;
        if (next.next == NextAction::Close) {
            EXPECT_EQ(int(next.exitCode), 1) << c.what;
        }

        FrameDecision cancel = DecideCancel(c.state);
        EXPECT_EQ(cancel.cancel, c.cancel) << c.what;
        EXPECT_EQ(cancel.openUninstallPage, c.cancelOpensUninstallPage) << c.what;
        if (cancel.cancel != CancelAction::Ignore) {
            EXPECT_EQ(int(cancel.exitCode), 2) << c.what;
        }
    }
}

}  // namespace

// The page classes live in the Windows build; here each factory only says
// which class it would make.
namespace {
CBasePage* Made(const char* name) {
    g_made = name;
    return nullptr;
}
}  // namespace

CBasePage* NewStartPage(const PageDefinition&) { return Made("start"); }
CBasePage* NewLicensePage(const PageDefinition&) { return Made("license"); }
CBasePage* NewFolderPage(const PageDefinition&) { return Made("folder"); }
CBasePage* NewComponentsPage(const PageDefinition&) { return Made("components"); }
CBasePage* NewUninstallPage(const PageDefinition&) { return Made("uninstall"); }
CBasePage* NewInstallingPage(const PageDefinition&) { return Made("installing"); }
CBasePage* NewFinishPage(const PageDefinition&) { return Made("finish"); }
