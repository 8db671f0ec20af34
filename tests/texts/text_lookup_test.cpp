// Text lookups of the current language, expanded.
#include "texts_fixture.h"

#include "texts/text_lookup.h"

namespace {

using TextLookup = TextsTest;

DataNode LookupPack() {
    return MakeEnRuPack(
        {{"title", "text", u"#title# Setup"},
         {"onlyDesc", "desc", u"D"},
         {"onlyText", "text", u"T"},
         {"PS", "text", u"Welcome"},
         {"PS", "desc", u"to #title#"},
         {"PS", "1011", u"Control #ver#"},
         {"1007", "text", u"< Back"},
         {"-3", "text", u"minus three"},
         {"0", "text", u"zero"}},
        {{"title", "text", u"Установка #title#"}});
}

TEST_F(TextLookup, LookupsReadTheirEntryExpanded) {
    SetMacro(u"#title#", u"Lumivox");
    SetMacro(u"#ver#", u"2.1.2");
    LoadLanguagePack(LookupPack());
    SelectLanguage(u"en");

    struct Case {
        const char* what;
        VN::WString actual;
        VN::WString expected;
    } cases[] = {
        {"text", GetText("title"), u"Lumivox Setup"},
        {"desc", GetDesc("PS"), u"to Lumivox"},
        {"control id", GetSectionText("PS", "1011"), u"Control 2.1.2"},
        {"text of a desc-only section", GetText("onlyDesc"), u""},
        {"desc of a text-only section", GetDesc("onlyText"), u""},
        {"missing section", GetText("nothing"), u""},
        {"missing entry", GetSectionText("PS", "1012"), u""},
        {"by id", GetTextById(1007), u"< Back"},
        {"negative id", GetTextById(-3), u"minus three"},
        {"id zero", GetTextById(0), u"zero"},
        {"id without section", GetTextById(101), u""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(TextLookup, LookupsFollowTheCurrentLanguage) {
    SetMacro(u"#title#", u"Lumivox");
    LoadLanguagePack(LookupPack());
    SelectLanguage(u"ru");
    EXPECT_EQ(GetText("title"), u"Установка Lumivox");
    EXPECT_EQ(GetText("PS"), u"");  // the Russian language lacks it
    SelectLanguageByIndex(0);
    EXPECT_EQ(GetText("title"), u"Lumivox Setup");
}

TEST_F(TextLookup, NoCurrentLanguageAnswersEmptyTexts) {
    SetMacro(u"#title#", u"Lumivox");
    for (bool loaded : {false, true}) {
        if (loaded) LoadLanguagePack(LookupPack());
        EXPECT_EQ(GetText("title"), u"") << loaded;
        EXPECT_EQ(GetDesc("PS"), u"") << loaded;
        EXPECT_EQ(GetSectionText("PS", "1011"), u"") << loaded;
        EXPECT_EQ(GetTextById(1007), u"") << loaded;
    }
}

TEST_F(TextLookup, SectionAndEntryNamesCompareByteForByte) {
    LoadLanguagePack(MakeEnRuPack({{"s", "text", u"lower"},
                                   {"S", "text", u"upper"},
                                   {"s", "Text", u"capital key"},
                                   {"10", "text", u"ten"},
                                   {"2", "text", u"two"}}));
    SelectLanguage(u"en");
    struct Case {
        const char* section;
        const char* key;
        VN::WString expected;
    } cases[] = {
        {"s", "text", u"lower"}, {"S", "text", u"upper"}, {"s", "Text", u"capital key"},
        {"S", "Text", u""},      {"s ", "text", u""},     {"", "text", u""},
        {"s", "tex", u""},       {"s", "", u""},          {"1", "text", u""},
        {"10", "text", u"ten"},  {"2", "text", u"two"},   {"20", "text", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSectionText(c.section, c.key), c.expected) << '"' << c.section << "\" / \"" << c.key << '"';
    }
}

TEST_F(TextLookup, EveryControlOfAFullPackIsFound) {
    // As many sections as a real pack has, named by control id, loaded in
    // an order that is neither the ids' nor their names'.
    auto en = MakeLanguageNode("lang_0", u"English", u"en");
    for (int i = 0; i < 300; ++i) {
        int id = 1000 + i * 37 % 300;
        en->FindChild(std::to_string(id), true)->SetWString("text", VN::AnsiToWide(std::to_string(id)));
    }
    std::vector<std::unique_ptr<DataNode>> languages;
    languages.push_back(std::move(en));
    LoadLanguagePack(MakePack(std::move(languages)));
    SelectLanguage(u"en");
    for (int id = 999; id <= 1300; ++id) {
        bool present = id >= 1000 && id < 1300;
        EXPECT_EQ(GetTextById(id), present ? VN::AnsiToWide(std::to_string(id)) : VN::WString()) << id;
    }
}

}  // namespace
