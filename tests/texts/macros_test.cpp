// The macro table: expansion order, and where its entries come from.
#include "texts_fixture.h"

namespace {

using Macros = TextsTest;

// Each name is replaced throughout the text before the next name, in code unit order, gets its
// turn. A value can therefore be expanded further only by names that sort after its own. With
// "#a#" = "#b#" and "#b#" = "x", the text "#a#" turns into "#b#" and then "x"; with the values the
// other way round, "#b#" ends as "#a#", because the turn of "#a#" has passed.
TEST_F(Macros, ExpansionIsOnePassInNameOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<VN::WString, VN::WString>> macros;
        VN::WString text;
        VN::WString expanded;
    } cases[] = {
        {"earlier name in a value stays", {{u"#a#", u"x"}, {u"#b#", u"#a#"}}, u"#b#", u"#a#"},
        {"later name in a value expands", {{u"#a#", u"#b#"}, {u"#b#", u"x"}}, u"#a#", u"x"},
        {"every occurrence", {{u"#title#", u"P"}}, u"#title##title#", u"PP"},
        {"case-sensitive", {{u"#title#", u"P"}}, u"#Title#", u"#Title#"},
        {"own name expands once", {{u"#n#", u"[#n#]"}}, u"#n# #n#", u"[#n#] [#n#]"},
        {"upper case sorts first", {{u"#A#", u"#a#"}, {u"#a#", u"x"}}, u"#A#", u"x"},
        {"lower case sorts last", {{u"#a#", u"#A#"}, {u"#A#", u"x"}}, u"#a#", u"#A#"},
        {"shorter prefix first", {{u"ab", u"1"}, {u"abc", u"2"}}, u"abc", u"1c"},
        {"no overlap", {{u"aa", u"b"}}, u"aaa", u"ba"},
        {"not a macro", {{u"#a#", u"x"}}, u"#b# # ##", u"#b# # ##"},
        {"empty value", {{u"#x#", u""}}, u"a#x#b#x#", u"ab"},
        {"empty name ignored", {{u"", u"x"}}, u"abc", u"abc"},
        {"no macros", {}, u"#title#", u"#title#"},
        {"empty text", {{u"#a#", u"x"}}, u"", u""},
        {"any name, not only #..#", {{u"Setup", u"Install"}}, u"Setup Setup", u"Install Install"},
    };
    for (const Case& c : cases) {
        // Entries live on between calls, so a "#b#" left by an earlier row would expand in the
        // "not a macro" row.
        ResetMacros();
        // Setting order must not matter: the "lower case sorts last" row sets "#a#" first, yet
        // "#A#" takes its turn first and finds nothing.
        for (const auto& [name, value] : c.macros) SetMacro(name, value);
        EXPECT_EQ(ExpandMacros(c.text), c.expanded) << c.what;
    }
}

TEST_F(Macros, SettingAgainOverwrites) {
    SetMacro(u"#v#", u"1");
    SetMacro(u"#v#", u"2");
    EXPECT_EQ(ExpandMacros(u"#v#"), u"2");
}

TEST_F(Macros, SettingsMacrosAreStoredUnexpanded) {
    DataNode settings("settings");
    DataNode* macros = settings.FindChild("macros", true);
    macros->SetWString("#title#", u"Lumivox");
    macros->SetWString("#exe#", u"#title#.exe");
    // Only string values become macros, so this number leaves "#n#" in the text.
    macros->SetValue(DataValue::MakeWord("#n#", DataType::Dword, 5));
    LoadSettingsMacros(settings);
    // "#exe#" sorts before "#title#", so the title inside its value is still reached in the same
    // pass.
    EXPECT_EQ(ExpandMacros(u"#exe# #title# #n#"), u"Lumivox.exe Lumivox #n#");
    SetMacro(u"#title#", u"Other");  // "#exe#" still holds the name, not the text
    EXPECT_EQ(ExpandMacros(u"#exe#"), u"Other.exe");
    SetMacro(u"#title#", u"Lumivox");

    LoadSettingsMacros(DataNode("empty"));  // no "macros": nothing changes
    EXPECT_EQ(ExpandMacros(u"#title#"), u"Lumivox");
}

TEST_F(Macros, LanguageMacrosTakeTheZoneOrCom) {
    GetZonesMap() = {{u"en", u"net"}, {u"ru", u"ru"}};
    struct Case {
        VN::WString code;
        VN::WString expanded;
    } cases[] = {{u"en", u"en.net"}, {u"ru", u"ru.ru"}, {u"de", u"de.com"}, {u"EN", u"EN.com"}};
    // There is no reset between rows: "de" following "ru" shows that "com" is really written over
    // the previous zone.
    for (const Case& c : cases) {
        SetLanguageMacros(c.code);
        EXPECT_EQ(ExpandMacros(u"#lang#.#zone#"), c.expanded);
    }
}

TEST_F(Macros, SelectingALanguageReplacesASettingsLangMacro) {
    DataNode settings("settings");
    settings.FindChild("macros", true)->SetWString("#lang#", u"settings");
    LoadSettingsMacros(settings);
    // The settings come first here, so the language chosen last has to overwrite their "#lang#".
    LoadLanguagePack(MakeEnRuPack());
    SelectLanguage(u"ru");
    EXPECT_EQ(ExpandMacros(u"#lang#"), u"ru");
}

TEST_F(Macros, SectionMacrosComeFromTheCurrentLanguage) {
    LoadLanguagePack(MakeEnRuPack(
        {{"#ShortDesc#", "text", u"Short #title#"},
         {"#DescOnly#", "desc", u"d"},
         {"#title#", "text", u"Pack title"},
         {"Plain", "text", u"not a macro"}},
        {{"#ShortDesc#", "text", u"Кратко"}}));
    SetMacro(u"#title#", u"Settings title");

    AddSectionMacros();  // no language current yet: nothing
    EXPECT_EQ(ExpandMacros(u"#ShortDesc#"), u"#ShortDesc#");

    SelectLanguage(u"en");
    AddSectionMacros();
    // A section without "text" still becomes a macro with an empty value, and a name without the
    // "#" is skipped. The pack's "#title#" has also replaced the one set before.
    EXPECT_EQ(ExpandMacros(u"#ShortDesc#|#DescOnly#|Plain"), u"Short Pack title||Plain");

    // Stored unexpanded: a later "#title#" still shows through.
    SetMacro(u"#title#", u"Later");
    EXPECT_EQ(ExpandMacros(u"#ShortDesc#"), u"Short Later");

    SelectLanguage(u"ru");
    AddSectionMacros();
    EXPECT_EQ(ExpandMacros(u"#ShortDesc#"), u"Кратко");
}

}  // namespace
