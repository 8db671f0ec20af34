// The setup start: the payload loaded from an archive or loose files, the
// settings read into the state, registry read-back, the version gate, the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/payload_loader.h"
#include "engine/settings.h"
#include "engine/setup_start.h"
#include "engine/setup_state.h"
#include "texts/language_pack.h"
#include "texts/macros.h"
#include "texts/text_lookup.h"
#include "tests/setup/fake_platform.h"
#include "tests/support/program_image.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kCurrentUser = 1;
const VN::WString kAppKey = u"SOFTWARE\\Kestrova\\Lumivox";

DataNode MakeSettings() {
    DataNode settings;
    settings.SetWString("ver", u"2.1.2");
    settings.SetWString("deffolder", u"Lumivox");
    settings.SetWString("exe", u"Lumivox.exe");
    settings.FindChild("macros", true)->SetWString("#title#", u"Lumivox");
    settings.FindChild("langs", true)->SetWString("RUS", u"ru");
    settings.FindChild("zones", true)->SetWString("ru", u"ru");
    DataNode* crypt = settings.FindChild("crypt", true);
    crypt->SetWString("0", u".dat");
    crypt->SetValue(DataValue::MakeWord("1", DataType::Dword, 1));  // not an extension
    DataNode* location = settings.FindChild("location", true);
    location->SetValue(DataValue::MakeWord("csid", DataType::Dword, 26));
    location->SetWString("path", u"Kestrova");
    DataNode* app = settings.FindChild("reg", true)->FindChild("reg", true);
    app->SetValue(DataValue::MakeWord("root", DataType::Dword, kCurrentUser));
    app->SetWString("key", kAppKey);
    settings.FindChild("license", true)->SetValue(DataValue::MakeBlob("ru", "{\\rtf1 ru}", 10));
    return settings;
}

DataNode MakeLanguagePack() {
    DataNode root("lang_doc_1.0");
    const char* codes[][2] = {{"en", "English"}, {"ru", "Russian"}};
    for (int i = 0; i < 2; ++i) {
        DataNode* lang = root.FindChild("lang_" + std::to_string(i), true);
        lang->SetWString("language", VN::AsciiToWide(codes[i][1]));
        lang->SetWString("ext", VN::AsciiToWide(codes[i][0]));
        lang->FindChild("title", true)->SetWString("text", u"#title# " + VN::AsciiToWide(codes[i][0]));
    }
    return root;
}

class SetupStart : public testing::Test {
protected:
    void SetUp() override {
        ResetSetupState();
        ResetLanguages();
        ResetMacros();
        fake_platform::Reset();
        fake_platform::SetShellFolder(26, u"C:\\Users\\me\\AppData\\Roaming");
    }
    void TearDown() override { ResetSetupState(); }

    // An "executable": some bytes, then a zip appended by Python's zipfile
    // with offsets from the file's start, then the trailer. `how` spoils it:
    // "crc" records the archive's CRC-32 in the trailer, "wrong-crc" records
    // a wrong one, "member" flips a byte of set.vndt's data (no CRC-32
    // recorded), "gap" puts bytes between the archive and the trailer, "end"
    // breaks the end record.
    VN::WString WriteSetup(const DataNode& settings, const DataNode& pack, const std::string& how = "") {
        for (auto [name, tree] : {std::pair{"set.vndt", &settings}, std::pair{"lng.lngp", &pack}})
            EXPECT_TRUE(tree->SaveFile(dir_.File(name)));
        std::string exe = (dir_.Path() / "setup.exe").string();
        std::string script =
            "import zipfile,struct,sys,zlib\n"
            "exe=sys.argv[1]; d=sys.argv[2]; how=sys.argv[3] if len(sys.argv)>3 else ''\n"
            "open(exe,'wb').write(b'MZ'+b'\\0'*998)\n"
            "with zipfile.ZipFile(exe,'a',zipfile.ZIP_DEFLATED) as z:\n"
            "  z.write(d+'/set.vndt','set.vndt'); z.write(d+'/lng.lngp','lng.lngp')\n"
            "b=bytearray(open(exe,'rb').read())\n"
            "crc={'crc':zlib.crc32(b[1000:]),'wrong-crc':zlib.crc32(b[1000:])^1}.get(how,0)\n"
            "if how=='member': b[1000+30+8+10]^=0xFF\n"
            "if how=='gap': b+=b'JUNK'\n"
            "if how=='end': b[b.rindex(b'PK\\5\\6')]=0\n"
            "open(exe,'wb').write(b+struct.pack('<III',1000,crc,0))\n";
        std::string py = (dir_.Path() / "make.py").string();
        std::ofstream(py) << script;
        std::string command = "python3 " + py + " " + exe + " " + dir_.Path().string() + " " + how;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return VN::Utf8ToUtf16(exe);
    }

    // The loose tree files of a development build, beside the executable.
    void WriteProjectFolder() {
        std::filesystem::create_directories(dir_.Path() / "Project");
        ASSERT_TRUE(MakeSettings().SaveFile((dir_.Path() / "Project" / "set.vndt").u16string()));
        ASSERT_TRUE(MakeLanguagePack().SaveFile((dir_.Path() / "Project" / "lng.lngp").u16string()));
    }

    SetupStartHooks Hooks(const VN::WString& exe) {
        SetupStartHooks hooks;
        hooks.executablePath = exe;
        hooks.looseFolder = (dir_.Path() / "Project" / "").u16string();
        return hooks;
    }

    vnis_test::TempDir dir_;
};

TEST_F(SetupStart, InstallationStateFromAnAppendedPayload) {
    SetupState& state = GetSetupState();
    InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));

    EXPECT_TRUE(state.archive.IsOpen());
    EXPECT_EQ(state.installFolder, u"C:\\Users\\me\\AppData\\Roaming\\Kestrova\\Lumivox");
    EXPECT_EQ(ExpandMacros(u"#InstallDir#|#ver#|#title#"),
              u"C:\\Users\\me\\AppData\\Roaming\\Kestrova\\Lumivox|2.1.2|Lumivox");
    EXPECT_EQ(state.payloadVersion, u"2.1.2");
    EXPECT_EQ(state.installedVersion, u"0.0.0.0");
    EXPECT_EQ(state.scrambledExtensions, std::vector<VN::WString>{u".dat"});
    EXPECT_EQ(state.logPath, u"C:\\Users\\me\\AppData\\Roaming\\Kestrova\\Lumivox\\uninst.dat");
    EXPECT_EQ(state.log.RootName(), "Kestrova Setup Uninstall Log");
    EXPECT_EQ(GetLanguageCode(), u"en");  // nothing stored, no Windows language
    EXPECT_EQ(GetText("title"), u"Lumivox en");
    EXPECT_TRUE(IsNewerVersion());
    EXPECT_EQ(GetLicenseRtf(), nullptr);  // the pack has no English licence
    EXPECT_TRUE(SettingsAreComplete(state.settings));

    FinishRun();
    EXPECT_FALSE(state.archive.IsOpen());
    EXPECT_FALSE(state.executable.IsOpen());
    EXPECT_EQ(state.settings.ChildCount(), 0u);
    EXPECT_TRUE(GetLanguages().empty());
    EXPECT_TRUE(fake_platform::StartedPrograms().empty());  // nothing completed
}

TEST_F(SetupStart, StoredValuesChooseLanguageAndGateTheVersion) {
    fake_platform::SetRegistryString(kCurrentUser, kAppKey, u"Language", u"ru");
    fake_platform::SetRegistryString(kCurrentUser, kAppKey, u"Version", u"2.1.2");
    InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));
    EXPECT_EQ(GetLanguageCode(), u"ru");
    EXPECT_EQ(ExpandMacros(u"#lang#.#zone#"), u"ru.ru");
    ASSERT_NE(GetLicenseRtf(), nullptr);
    EXPECT_EQ(GetLicenseRtf()->GetSize(), 10u);
    EXPECT_EQ(GetSetupState().installedVersion, u"2.1.2");
    EXPECT_FALSE(IsNewerVersion());  // the same version again is refused

    GetSetupState().installedVersion = u"2.1.1";
    EXPECT_TRUE(IsNewerVersion());
}

// An update, and a newer version installed through the wizard, go where the
// earlier installation went; the uninstaller keeps to the folder it was
// started for. A stored value that is no absolute local folder counts as
// absent.
TEST_F(SetupStart, InstallationsGoWhereTheEarlierInstallationWent) {
    const VN::WString kDefault = u"C:\\Users\\me\\AppData\\Roaming\\Kestrova\\Lumivox";
    struct Case {
        const char* what;
        bool update, uninstall;
        const char16_t* stored;  // null: none
        VN::WString folder;
        bool fromRegistry;
    } cases[] = {
        {"update", true, false, u"D:\\Apps\\Lumivox", u"D:\\Apps\\Lumivox", true},
        {"wizard", false, false, u"D:\\Apps\\Lumivox\\", u"D:\\Apps\\Lumivox", true},
        {"uninstaller", false, true, u"D:\\Apps\\Lumivox", kDefault, false},
        {"nothing stored", false, false, nullptr, kDefault, false},
        {"empty", true, false, u"", kDefault, false},
        {"relative", false, false, u"Apps\\Lumivox", kDefault, false},
        {"network", true, false, u"\\\\server\\share\\Lumivox", kDefault, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.stored) fake_platform::SetRegistryString(kCurrentUser, kAppKey, u"InstallDir", c.stored);
        SetupState& state = GetSetupState();
        state.updateMode = c.update;
        state.uninstallMode = c.uninstall;
        if (c.uninstall) SetUninstallFolder(u"E:\\Lumivox");
        InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));
        EXPECT_EQ(state.installFolder, c.folder);
        EXPECT_EQ(ExpandMacros(u"#InstallDir#"), c.folder);
        EXPECT_EQ(state.storedInstallFolder, c.fromRegistry);
        EXPECT_EQ(state.logPath, (c.uninstall ? VN::WString(u"E:\\Lumivox") : c.folder) + u"\\uninst.dat");
        FinishRun();
    }
}

// The folder page is offered in a wizard installation that asks for it, and
// nowhere else: an update or an earlier installation's folder decides.
TEST_F(SetupStart, FolderChoiceOnlyInAWizardInstallationThatAsksForIt) {
    struct Case {
        bool asked, update, uninstall, stored;
        bool offered;
    } cases[] = {
        {true, false, false, false, true},
        {false, false, false, false, false},
        {true, true, false, false, false},
        {true, false, true, false, false},
        {true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << " update " << c.update << " uninstall "
                                        << c.uninstall << " stored " << c.stored);
        SetUp();
        if (c.stored) fake_platform::SetRegistryString(kCurrentUser, kAppKey, u"InstallDir", u"D:\\Lumivox");
        DataNode settings = MakeSettings();
        if (c.asked) settings.SetValue(DataValue::MakeWord("dirpage", DataType::Bool, 1));
        GetSetupState().updateMode = c.update;
        GetSetupState().uninstallMode = c.uninstall;
        InitSetup(Hooks(WriteSetup(settings, MakeLanguagePack())));
        EXPECT_EQ(OffersFolderChoice(), c.offered);
        FinishRun();
    }
}

// The packager marks a file tree whose names are UTF-8; without the mark
// they are read in the ANSI code page, as every 8-bit key.
TEST_F(SetupStart, TheSettingsSayWhetherTheFileTreesNamesAreUtf8) {
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        SetUp();
        DataNode settings = MakeSettings();
        if (marked) settings.SetValue(DataValue::MakeWord("utf8names", DataType::Bool, 1));
        InitSetup(Hooks(WriteSetup(settings, MakeLanguagePack())));
        EXPECT_EQ(GetSetupState().utf8FileNames, marked);
        FinishRun();
    }
}

// What the folder page does on Next: the log, the macro and the
// application the run end starts follow the chosen folder.
TEST_F(SetupStart, AChosenFolderMovesEverythingDerivedFromIt) {
    SetupState& state = GetSetupState();
    InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));
    SetInstallFolder(u"D:\\Chosen\\Lumivox");
    EXPECT_EQ(state.installFolder, u"D:\\Chosen\\Lumivox");
    EXPECT_EQ(ExpandMacros(u"#InstallDir#\\#exe#"), u"D:\\Chosen\\Lumivox\\#exe#");
    EXPECT_EQ(state.logPath, u"D:\\Chosen\\Lumivox\\uninst.dat");
    state.completed = true;
    FinishRun();
    ASSERT_EQ(fake_platform::StartedPrograms().size(), 1u);
    EXPECT_EQ(fake_platform::StartedPrograms()[0], u"D:\\Chosen\\Lumivox\\Lumivox.exe");
}

TEST_F(SetupStart, CompletedInstallationStartsTheApplicationOnce) {
    SetupState& state = GetSetupState();
    InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));
    state.completed = true;
    FinishRun();
    ASSERT_EQ(fake_platform::StartedPrograms().size(), 1u);
    EXPECT_EQ(fake_platform::StartedPrograms()[0],
              u"C:\\Users\\me\\AppData\\Roaming\\Kestrova\\Lumivox\\Lumivox.exe");

    fake_platform::Reset();
    SetUp();
    InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack())));
    state.completed = true;
    state.launch = false;  // the finish page's box unchecked
    FinishRun();
    EXPECT_TRUE(fake_platform::StartedPrograms().empty());
}

TEST_F(SetupStart, OnlyTheProgramImageAloneReadsTheLooseProjectFiles) {
    WriteProjectFolder();
    std::vector<uint8_t> image = vnis_test::ProgramImage();
    std::ofstream(dir_.Path() / "plain.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

    SetupState& state = GetSetupState();
    state.uninstallMode = true;
    InitSetup(Hooks((dir_.Path() / "plain.exe").u16string()));
    EXPECT_FALSE(state.uninstallMode);  // no payload: never an uninstaller
    EXPECT_FALSE(state.archive.IsOpen());
    EXPECT_EQ(state.payloadVersion, u"2.1.2");
    EXPECT_EQ(GetLanguages().size(), 2u);
}

TEST_F(SetupStart, APayloadThatIsThereButRefusedLoadsNothing) {
    // A planted Project folder beside each: a refused payload must not fall
    // back to it.
    WriteProjectFolder();
    struct Case {
        const char* how;
        bool loads;
    } cases[] = {
        {"", true},  // no CRC-32 recorded: every member checked
        {"crc", true},
        {"wrong-crc", false},
        {"member", false},
        {"gap", false},
        {"end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SetUp();
        SetupState& state = GetSetupState();
        state.uninstallMode = true;
        InitSetup(Hooks(WriteSetup(MakeSettings(), MakeLanguagePack(), c.how)));
        EXPECT_EQ(state.archive.IsOpen(), c.loads);
        EXPECT_EQ(SettingsAreComplete(state.settings), c.loads);
        EXPECT_EQ(GetLanguages().size(), c.loads ? 2u : 0u);
        EXPECT_EQ(state.uninstallMode, c.loads);
        FinishRun();
    }
}

TEST_F(SetupStart, DamagedSettingsAreRecognised) {
    for (const char* missing : {"ver", "deffolder", "exe"}) {
        DataNode settings = MakeSettings();
        settings.SetWString(missing, u"");
        EXPECT_FALSE(SettingsAreComplete(settings)) << missing;
    }
    DataNode noVersion;
    EXPECT_FALSE(SettingsAreComplete(noVersion));
}

TEST_F(SetupStart, LocationAndSettingTexts) {
    DataNode location;
    location.SetWString("path", u"C:\\Apps");
    EXPECT_EQ(LocationToPath(location), u"C:\\Apps");  // csid 0: the path itself
    SetMacro(u"#pub#", u"Kestrova");
    location.SetValue(DataValue::MakeWord("csid", DataType::Dword, 26));
    location.SetWString("path", u"#pub#");
    EXPECT_EQ(LocationToPath(location), u"C:\\Users\\me\\AppData\\Roaming\\Kestrova");

    DataNode node;
    node.SetWString("url", u"https://#pub#.example/");
    node.SetWString("empty", u"");
    EXPECT_EQ(GetSettingText(node, "url").value_or(u"none"), u"https://Kestrova.example/");
    EXPECT_FALSE(GetSettingText(node, "empty").has_value());
    EXPECT_FALSE(GetSettingText(node, "missing").has_value());
}

TEST_F(SetupStart, RegistryReadBackNeedsTheAppEntry) {
    fake_platform::SetRegistryString(kCurrentUser, kAppKey, u"Version", u"1.0");
    GetSetupState().settings.Assign(MakeSettings());
    EXPECT_EQ(ReadAppRegistryValue(u"Version").value_or(u"absent"), u"1.0");
    EXPECT_FALSE(ReadAppRegistryValue(u"Other").has_value());
    GetSetupState().settings.FindChild("reg", false)->FindChild("reg", false)->SetValue(
        DataValue::MakeWord("root", DataType::Dword, 7));  // no such root
    EXPECT_FALSE(ReadAppRegistryValue(u"Version").has_value());
    GetSetupState().settings.Clear();
    EXPECT_FALSE(ReadAppRegistryValue(u"Version").has_value());
}

}  // namespace
