// The components: which exist, their texts and sizes, and the folders the
// Start-menu component records (natively there are no shell links).
#include "engine/components.h"
#include "engine/run_platform.h"
#include "engine/running_check.h"
#include "engine/setup_state.h"
#include "tests/runs/run_support.h"
#include "tests/setup/fake_platform.h"

namespace {

// These tests write settings into the shared SetupState, run the engine on them and compare the
// resulting components, recorded folders or executable path. CreateComponents turns the settings
// into state.components, and Install on one of those components then writes to state.log. The
// Start-menu folders come from the fake platform and lie in the scratch folder. Because the state
// is global, a test must begin from a reset one: the fixture sees to that, while the plain test at
// the end does it itself.
constexpr uint32_t kUserPrograms = 0x02, kCommonPrograms = 0x17;

class Components : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The base class runs first because natively it resets the fake platform too; the two
        // folders are set only after the last reset.
        fake_platform::Reset();
        fake_platform::SetShellFolder(kUserPrograms, Folder("user"));
        fake_platform::SetShellFolder(kCommonPrograms, Folder("common"));
    }
};

TEST_F(Components, TheSettingsDecideWhichExistAndInWhatOrder) {
    SetupState& state = GetSetupState();
    state.settings.SetValue(DataValue::MakeWord("fsize", DataType::Dword, 123456));
    CreateComponents(state);
    ASSERT_EQ(state.components.size(), 1u);  // the main files only

    // An empty node is enough to ask for a component. The nodes are added as cp, then cds, yet the
    // desktop component comes before the programs one, so the list does not follow the order of
    // the settings. The size is 3, not 4: a new call replaces the earlier list.
    state.settings.FindChild("cp", true);
    state.settings.FindChild("cds", true);
    CreateComponents(state);
    ASSERT_EQ(state.components.size(), 3u);
    const CComponent& main = *state.components[0];
    const CComponent& desktop = *state.components[1];
    const CComponent& programs = *state.components[2];
    EXPECT_EQ(main.GetName(), u"Lumivox");
    EXPECT_EQ(main.GetDescription(), u"The files of Lumivox");
    EXPECT_TRUE(main.IsRequired() && main.IsListed() && main.IsSelected());
    EXPECT_EQ(main.GetSize(), 123456u);
    EXPECT_EQ(desktop.GetDescription(), u"Desktop shortcut");  // no description: the name
    EXPECT_TRUE(!desktop.IsRequired() && desktop.IsListed() && desktop.IsSelected());
    EXPECT_EQ(desktop.GetSize(), 0u);
    EXPECT_TRUE(!programs.IsListed() && programs.IsSelected());
    EXPECT_EQ(static_cast<const CProgramsComponent&>(programs).ProgramsFolder(), Folder("common"));

    state.userOnly = true;
    CreateComponents(state);
    // Indexed anew, since the references above belong to the list of the previous call.
    EXPECT_EQ(static_cast<const CProgramsComponent&>(*state.components[2]).ProgramsFolder(), Folder("user"));
    DestroyComponents(state);
    EXPECT_TRUE(state.components.empty());
}

TEST_F(Components, StartMenuFoldersAreRecordedParentFirstAndNamelessOnesSkipped) {
    SetupState& state = GetSetupState();
    DataNode* cp = state.settings.FindChild("cp", true);
    DataNode* product = cp->FindChild("d0", true);
    product->SetWString("n", u"#title#");
    product->FindChild("d0", true)->SetWString("n", u"Tools");
    cp->FindChild("d1", true)->FindChild("d0", true)->SetWString("n", u"Orphan");  // d1 has no name
    cp->FindChild("d2", true)->SetWString("n", u"Extra");
    cp->FindChild("d4", true)->SetWString("n", u"Unreached");  // after the missing d3
    CreateComponents(state);
    // With cp but no cds, the programs component is the last in the list.
    state.components.back()->Install();

    VN::WString common = Folder("common");
    EXPECT_EQ(Records(state.log, "d"),
              (std::vector<VN::WString>{common + u"\\Lumivox", common + u"\\Lumivox\\Tools", common + u"\\Extra"}));
    EXPECT_TRUE(Exists(common + u"\\Lumivox\\Tools"));
    EXPECT_FALSE(Exists(common + u"\\Orphan"));
    EXPECT_EQ(state.log.FileCount(), 0u);  // no shell links here
}

TEST(RunningCheck, TheInstalledExecutableNeedsFolderAndName) {
    ResetSetupState();
    SetupState& state = GetSetupState();
    EXPECT_TRUE(InstalledExecutablePath().empty());
    state.installFolder = u"C:\\Apps\\Lumivox";
    EXPECT_TRUE(InstalledExecutablePath().empty());
    state.settings.SetWString("exe", u"Lumivox.exe");
    EXPECT_EQ(InstalledExecutablePath(), u"C:\\Apps\\Lumivox\\Lumivox.exe");
    // The uninstaller watches the folder it was started for.
    state.uninstallMode = true;
    // The trailing backslash must not be doubled when the name is joined on, and this folder wins
    // although installFolder is still set.
    state.uninstallFolder = u"D:\\Elsewhere\\Lumivox\\";
    EXPECT_EQ(InstalledExecutablePath(), u"D:\\Elsewhere\\Lumivox\\Lumivox.exe");
    ResetSetupState();
}

}  // namespace
