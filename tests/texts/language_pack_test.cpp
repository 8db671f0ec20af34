// The language list: loading the pack, selecting, the default and start-up choice.
#include "texts_fixture.h"

#include "texts/text_lookup.h"

namespace {

using LanguagePack = TextsTest;

std::vector<VN::WString> LoadedCodes() {
    std::vector<VN::WString> codes;
    for (const auto& language : GetLanguages()) codes.push_back(language->Code());
    return codes;
}

TEST_F(LanguagePack, LoadingStopsAtTheFirstGapOrIncompleteLanguage) {
    struct Case {
        const char* what;
        std::vector<const char*> nodes;  // node names; "lang_1!" has an empty code
        std::vector<VN::WString> codes;
    } cases[] = {
        {"complete pair", {"lang_0", "lang_1"}, {u"en", u"ru"}},
        {"gap at 1", {"lang_0", "lang_2"}, {u"en"}},
        {"empty ext at 1", {"lang_0", "lang_1!", "lang_2"}, {u"en"}},
        {"nothing at 0", {"lang_1", "lang_2"}, {}},
        {"leading zero", {"lang_0", "lang_01"}, {u"en"}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<DataNode>> nodes;
        int n = 0;
        for (std::string name : c.nodes) {
            bool broken = name.back() == '!';
            if (broken) name.pop_back();
            const char16_t* code = n == 0 ? u"en" : n == 1 ? u"ru" : u"de";
            nodes.push_back(MakeLanguageNode(name.c_str(), u"Name", broken ? u"" : code));
            ++n;
        }
        LoadLanguagePack(MakePack(std::move(nodes)));
        EXPECT_EQ(LoadedCodes(), c.codes) << c.what;
    }
}

TEST_F(LanguagePack, LanguageWithoutNameOrWithCodeOfAnotherTypeEndsLoading) {
    DataNode pack = MakeEnRuPack();
    pack.FindChild("lang_1", true)->SetValue(DataValue::MakeString("ext", "ru"));  // 8-bit, not WString
    LoadLanguagePack(pack);
    EXPECT_EQ(LoadedCodes(), std::vector<VN::WString>{u"en"});

    pack.FindChild("lang_0", true)->SetWString("language", u"");
    LoadLanguagePack(pack);
    EXPECT_TRUE(GetLanguages().empty());
}

TEST_F(LanguagePack, OtherRootNameIsNoPack) {
    DataNode pack = MakeEnRuPack();
    pack.SetName("lang_doc_2.0");
    LoadLanguagePack(pack);
    EXPECT_TRUE(GetLanguages().empty());
    EXPECT_EQ(SelectLanguage(u"en"), -1);
}

TEST_F(LanguagePack, OnlyWStringValuesOfSectionsBecomeEntries) {
    DataNode pack = MakeEnRuPack({{"s", "text", u"T"}});
    DataNode* section = pack.FindChild("lang_0", true)->FindChild("s", true);
    section->SetValue(DataValue::MakeWord("n", DataType::Int, 7));
    section->SetValue(DataValue::MakeString("narrow", "x"));
    LoadLanguagePack(pack);

    const Language& en = *GetLanguages()[0];
    EXPECT_EQ(en.Name(), u"English");
    EXPECT_EQ(en.GetEntry("s", "text"), u"T");
    EXPECT_EQ(en.GetEntry("s", "n"), u"");
    EXPECT_EQ(en.GetEntry("s", "narrow"), u"");
    EXPECT_EQ(en.GetEntry("missing", "text"), u"");
    // The language's own values ("language", "ext", ...) make no section.
    EXPECT_EQ(en.Sections().size(), 1u);
}

TEST_F(LanguagePack, SectionsAndEntries) {
    Language language(u"English", u"en");
    TextSection* section = language.AddSection("s");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(language.AddSection("s"), nullptr);
    EXPECT_EQ(language.FindSection("s"), section);
    section->SetEntry("k", u"one");
    section->SetEntry("k", u"two");
    EXPECT_EQ(language.GetEntry("s", "k"), u"two");
    EXPECT_EQ(section->GetEntry("other"), u"");
}

TEST_F(LanguagePack, SelectLanguageComparesCodesExactly) {
    LoadLanguagePack(MakeEnRuPack());
    struct Case {
        VN::WString code;
        int index;
    } cases[] = {{u"EN", -1}, {u"e", -1}, {u"en ", -1}, {u"", -1}, {u"ru", 1}, {u"en", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SelectLanguage(c.code), c.index) << VN::Utf16ToUtf8(c.code);
    }
    // The failed selections changed nothing: "en" from the last case stays.
    EXPECT_EQ(SelectLanguage(u"EN"), -1);
    EXPECT_EQ(CurrentCode(), u"en");
}

TEST_F(LanguagePack, DuplicateCodesSelectTheFirst) {
    std::vector<std::unique_ptr<DataNode>> nodes;
    nodes.push_back(MakeLanguageNode("lang_0", u"English", u"en"));
    nodes.push_back(MakeLanguageNode("lang_1", u"Deutsch", u"de", {{"x", "text", u"first"}}));
    nodes.push_back(MakeLanguageNode("lang_2", u"Deutsch 2", u"de", {{"x", "text", u"second"}}));
    LoadLanguagePack(MakePack(std::move(nodes)));
    EXPECT_EQ(SelectLanguage(u"de"), 1);
    EXPECT_EQ(GetText("x"), u"first");
}

TEST_F(LanguagePack, SelectingSetsTheLanguageMacros) {
    GetZonesMap()[u"ru"] = u"ru";
    LoadLanguagePack(MakeEnRuPack());
    SelectLanguage(u"ru");
    EXPECT_EQ(ExpandMacros(u"#lang#.#zone#"), u"ru.ru");
    ASSERT_TRUE(SelectLanguageByIndex(0));
    EXPECT_EQ(CurrentCode(), u"en");
    EXPECT_EQ(ExpandMacros(u"#lang#.#zone#"), u"en.com");
}

TEST_F(LanguagePack, SelectByIndexOutsideTheListChangesNothing) {
    LoadLanguagePack(MakeEnRuPack());
    ASSERT_TRUE(SelectLanguageByIndex(1));
    for (int index : {-1, 2, 1000}) {
        EXPECT_FALSE(SelectLanguageByIndex(index)) << index;
        EXPECT_EQ(CurrentCode(), u"ru") << index;
        EXPECT_EQ(ExpandMacros(u"#lang#"), u"ru") << index;
    }
}

TEST_F(LanguagePack, UnloadAndReloadLeaveNoCurrentLanguage) {
    LoadLanguagePack(MakeEnRuPack({{"title", "text", u"Setup"}}));
    SelectLanguage(u"en");
    UnloadLanguages();
    EXPECT_TRUE(GetLanguages().empty());
    EXPECT_EQ(GetCurrentLanguage(), nullptr);
    EXPECT_EQ(GetText("title"), u"");
    UnloadLanguages();  // a second unload is harmless

    // Loading again replaces the list instead of appending to it.
    LoadLanguagePack(MakeEnRuPack());
    SelectLanguage(u"en");
    LoadLanguagePack(MakeEnRuPack());
    EXPECT_EQ(LoadedCodes(), (std::vector<VN::WString>{u"en", u"ru"}));
    EXPECT_EQ(GetCurrentLanguage(), nullptr);
}

TEST_F(LanguagePack, DefaultCodeFollowsTheUsersLanguageThroughLangs) {
    struct Case {
        const char* what;
        std::optional<VN::WString> userLanguage;
        VN::WString code;
        VN::WString current;  // empty: nothing selected
    } cases[] = {
        {"mapped", u"RUS", u"ru", u"ru"},
        {"mapped to en", u"ENU", u"en", u"en"},
        {"not mapped", u"FRA", u"en", u""},
        {"mapped case differs", u"rus", u"en", u""},
        {"mapped to a code the pack lacks", u"DEU", u"en", u""},
        {"no user language", std::nullopt, u"en", u""},
    };
    for (const Case& c : cases) {
        ResetAll();
        GetLangsMap() = {{u"RUS", u"ru"}, {u"ENU", u"en"}, {u"DEU", u"de"}};
        LoadLanguagePack(MakeEnRuPack());
        EXPECT_EQ(DefaultLanguageCodeFor(c.userLanguage), c.code) << c.what;
        EXPECT_EQ(CurrentCode(), c.current) << c.what;
    }
}

TEST_F(LanguagePack, StartupChoicePrefersTheStoredCode) {
    struct Case {
        const char* what;
        std::optional<VN::WString> stored;
        int index;
        VN::WString current;
    } cases[] = {
        {"stored ru", u"ru", 1, u"ru"},
        {"nothing stored", std::nullopt, 0, u"en"},
        {"stored code not in pack", u"xx", -1, u""},
    };
    for (const Case& c : cases) {
        ResetAll();
        LoadLanguagePack(MakeEnRuPack());
        EXPECT_EQ(ChooseStartupLanguage(c.stored), c.index) << c.what;
        EXPECT_EQ(CurrentCode(), c.current) << c.what;
    }
}

TEST_F(LanguagePack, StartupChoiceWithoutEnglishLeavesNoLanguageButTextsAnswer) {
    std::vector<std::unique_ptr<DataNode>> nodes;
    nodes.push_back(MakeLanguageNode("lang_0", u"Deutsch", u"de", {{"title", "text", u"Titel"}}));
    LoadLanguagePack(MakePack(std::move(nodes)));
    EXPECT_EQ(ChooseStartupLanguage(std::nullopt), -1);
    EXPECT_EQ(GetCurrentLanguage(), nullptr);
    EXPECT_EQ(GetLanguageCode(), u"");
    EXPECT_EQ(GetText("title"), u"");
}

#ifndef _WIN32
TEST_F(LanguagePack, NativeBuildsHaveNoUserLanguage) {
    GetLangsMap()[u"RUS"] = u"ru";
    LoadLanguagePack(MakeEnRuPack());
    EXPECT_FALSE(ReadUserLanguageAbbreviation().has_value());
    EXPECT_EQ(DefaultLanguageCode(), u"en");
    EXPECT_EQ(GetCurrentLanguage(), nullptr);
}
#endif

TEST_F(LanguagePack, LoadWideMapTakesWStringValuesOfTheChild) {
    DataNode settings("settings");
    DataNode* langs = settings.FindChild("langs", true);
    langs->SetWString("RUS", u"ru");
    langs->SetWString("ENU", u"en");
    langs->SetValue(DataValue::MakeWord("DEU", DataType::Dword, 1));
    langs->SetValue(DataValue::MakeString("FRA", "fr"));

    WideMap map{{u"ENU", u"old"}, {u"KEEP", u"k"}};
    LoadWideMap(map, settings, "langs");
    EXPECT_EQ(map, (WideMap{{u"ENU", u"en"}, {u"KEEP", u"k"}, {u"RUS", u"ru"}}));

    LoadWideMap(map, settings, "zones");  // missing child: unchanged
    EXPECT_EQ(map.size(), 3u);
}

}  // namespace
