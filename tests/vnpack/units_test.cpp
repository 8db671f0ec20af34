// units_test.cpp -- the scrambling permutation, MS-DOS times, and the project rules that need no process
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <clocale>
#include <cwctype>
#include <numeric>

#include "engine/scramble.h"
#include "tools/vnpack/name_case.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/toml_guard.h"
#include "tools/vnpack/zip_writer.h"

using namespace vnpack;

TEST(Scramble, IsItsOwnInverseKeepsLengthAndMovesBytes) {
    for (uint32_t n = 0; n < 70; ++n) {
        std::vector<uint8_t> data(n);
        std::iota(data.begin(), data.end(), uint8_t(1));
        std::vector<uint8_t> original = data;
        ScrambleBytes(data.data(), n);
        std::vector<uint8_t> sorted = data;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, original) << "a permutation, n=" << n;
        if (n >= 2) {
            EXPECT_NE(data, original) << n;
        }
        ScrambleBytes(data.data(), n);
        EXPECT_EQ(data, original) << n;
    }
    uint8_t two[] = {'a', 'b'};
    ScrambleBytes(two, 2);
    EXPECT_EQ(two[0], 'b');
    uint8_t five[] = {0, 1, 2, 3, 4};
    ScrambleBytes(five, 5);  // swaps 0<->4 only (i = 0; i = 2 is not below 5/2)
    EXPECT_EQ(std::vector<uint8_t>(five, five + 5), (std::vector<uint8_t>{4, 1, 2, 3, 0}));
}

TEST(ZipTimes, UnixTimeBecomesUtcDosTimeClampedToItsRange) {
    struct {
        int64_t t;
        uint16_t date, time;
    } cases[] = {
        {1700000000, (43 << 9) | (11 << 5) | 14, (22 << 11) | (13 << 5) | 10},  // 2023-11-14 22:13:20
        {951782400, (20 << 9) | (2 << 5) | 29, 0},                              // 2000-02-29, leap day
        {0, (0 << 9) | (1 << 5) | 1, 0},                                         // before 1980: 1980-01-01
        {5000000000, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // after 2107: its last second
    };
    for (const auto& c : cases) {
        uint16_t date, time;
        UnixToDosTime(c.t, &date, &time);
        EXPECT_EQ(date, c.date) << c.t;
        EXPECT_EQ(time, c.time) << c.t;
    }
}

TEST(ProjectRules, ExtensionMatchingFollowsTheSetup) {
    std::vector<std::string> ext = {".dat", ".Bin"};
    EXPECT_TRUE(HasListedExtension("A.DAT", ext));
    EXPECT_TRUE(HasListedExtension("sub/x.bin", ext));
    EXPECT_TRUE(HasListedExtension("x.tar.dat", ext));
    EXPECT_FALSE(HasListedExtension("dat", ext));
    EXPECT_FALSE(HasListedExtension("x.dat.txt", ext));
    EXPECT_FALSE(HasListedExtension("d.dat/file", ext));
    EXPECT_TRUE(HasListedExtension("Отчёт/данные.DAT", ext));
    // the setup's rule: a blank after the last dot means no extension
    EXPECT_FALSE(HasListedExtension("x.dat copy", {".dat copy"}));
}

TEST(ProjectRules, WindowsNames) {
    for (const char* ok : {"a.txt", "Uninst.exe", ".hidden", "console.txt", "com10", "Отчёт.txt", "café déjà vu.txt",
                           "説明書.txt", "Ärger", "emoji \xF0\x9F\x98\x80.txt", "com\xC2\xB9x"})
        EXPECT_EQ(CheckWindowsName(ok), "") << ok;
    struct Bad {
        const char* name;
        const char* why;
    } bad[] = {
        {"", "empty"},
        {"a:b", "does not allow"},
        {"x.", "trailing dot"},
        {"x ", "trailing dot or blank"},
        {"CON", "device"},
        {"aux.txt", "device"},
        {"Lpt1.log", "device"},
        {"COM\xC2\xB9.txt", "device"},            // COM¹: Windows reads the superscript as 1
        {"nul .txt", "device"},
        {"CONOUT$", "device"},
        {"tab\t", "control character"},
        {"caf\xE9.txt", "not UTF-8 (the byte \\xE9)"},  // Latin-1, as an old archive tool leaves it
        {"\x80x", "not UTF-8"},                     // a continuation byte alone
        {"\xC3", "not UTF-8"},                      // a sequence cut short
        {"\xC0\xAF", "not UTF-8"},                  // an overlong '/'
        {"\xED\xA0\x80", "not UTF-8"},              // a surrogate
        {"\xF4\x90\x80\x80", "not UTF-8"},          // beyond U+10FFFF
        {"a\xC2\x85" "b", "control character (U+0085)"},  // C1 next line
    };
    for (const Bad& b : bad) {
        std::string why = CheckWindowsName(b.name);
        EXPECT_NE(why.find(b.why), std::string::npos) << ShownText(b.name) << ": " << why;
    }
}

// Names Windows takes for one file fold alike, names it keeps apart do not.
TEST(NameCase, FoldsAsWindowsComparesFileNames) {
    struct Pair {
        const char* a;
        const char* b;
        bool same;
    } pairs[] = {
        {"readme.TXT", "README.txt", true},
        {"Ärger.txt", "ärger.txt", true},
        {"Файл", "ФАЙЛ", true},
        {"ёлка", "ЁЛКА", true},
        {"Ѣ ѣ Ґ ґ Ӂ ӂ", "ѣ Ѣ ґ Ґ ӂ Ӂ", true},
        {"σοφία", "ΣΟΦΊΑ", true},
        {"ς", "σ", true},  // final sigma: both upcase to Σ
        {"Čeština Łódź Őrség", "čEŠTINA łÓDŹ őRSÉG", true},
        {"Việt Nam", "VIỆT NAM", true},
        {"Pīnyīn ǎ", "PĪNYĪN Ǎ", true},
        {"Հայերեն", "հԱՅԵՐԵՆ", true},
        {"ｆｕｌｌ", "ＦＵＬＬ", true},
        {"ÿ", "Ÿ", true},
        {"straße", "STRASSE", false},  // no expansion: ß stays one letter
        {"é", "e", false},
        {"\xC3\xA4", "a\xCC\x88", false},  // composed and decomposed ä are two names
        {"İ", "i", false},
        {"説明書", "説明", false},
        {"a", "ａ", false},  // full-width letters are letters of their own
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(FoldNameCase(p.a) == FoldNameCase(p.b), p.same) << p.a << " / " << p.b;
}

// The folding table against the C library's simple upper-case mapping
// (glibc's C.UTF-8 follows UnicodeData.txt): in the blocks it claims, every
// unit maps as Unicode maps it; elsewhere it maps a unit only where Unicode
// does, and only to Unicode's letter.
TEST(NameCase, TableAgreesWithUnicodesSimpleUpperCase) {
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    auto covered = [](unsigned c) {
        return c <= 0x017F || (c >= 0x0370 && c <= 0x03FF) || (c >= 0x0400 && c <= 0x052F) ||
               (c >= 0x0530 && c <= 0x058F) || (c >= 0xFF00 && c <= 0xFFEF);
    };
    int wrong = 0;
    for (unsigned c = 0; c < 0x10000 && wrong < 10; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        unsigned ours = UpcaseForNames(char16_t(c));
        unsigned unicode = unsigned(towupper(wint_t(c)));
        if (unicode > 0xFFFF) unicode = c;  // a unit maps to a unit only
        bool bad = covered(c) ? ours != unicode : (ours != c && ours != unicode);
        if (bad) {
            ++wrong;
            ADD_FAILURE() << std::hex << "U+" << c << " -> U+" << ours << ", Unicode U+" << unicode;
        }
        EXPECT_EQ(UpcaseForNames(char16_t(ours)), ours) << std::hex << "U+" << c << " folds twice";
    }
    setlocale(LC_CTYPE, "C");
}

// The input toml++ 3.3.0 asserts on or reads into undefined behaviour is
// found, on its line, with the start of its statement: table headers without
// a name, and letters beyond ASCII where toml++ asks whether they are
// whitespace. Brackets and such letters in strings and comments are not
// hazards, and every text of the second table is valid TOML that toml++ reads.
TEST(TomlGuard, FindsWhatTomlPlusPlusCannotRefuseAndOnlyThat) {
    const struct {
        const char* text;
        int line;
        size_t statementStart;
        const char* problem;  // part of the message
    } refused[] = {
        {"[#", 1, 0, "table header"},
        {"[ =]\n", 1, 0, "table header"},
        {"a = 1\n[[@]]\n", 2, 6, "table header"},
        {"[[\n", 1, 0, "table header"},
        {"[\r\nx = 1\n", 1, 0, "table header"},
        {"[[[x]]]\n", 1, 0, "table header"},
        {"\xEF\xBB\xBF[,]\n", 1, 3, "table header"},
        {"a = [\n  [1],\n]\n\n[ #]\n", 5, 16, "table header"},
        {"s = \"\"\"\n[ not a header\n\"\"\"\n[.x]\n", 4, 27, "table header"},
        {"s = \"\"\"x\"\"\"\"\"\n[#]\n", 2, 14, "table header"},
        {"s = '''\n[#\n'''''\n\t[ *]\n", 4, 18, "table header"},
        {"s = \"[\" # [ '\n[\"a\"]\n[~]\n", 3, 20, "table header"},
        // beyond ASCII: a Cyrillic key, letters after values, in an array
        {"\xD0\xBB = 1\n", 1, 0, "outside quotes"},
        {"a = 1\nb = 1\xC3\xA9\n", 2, 6, "outside quotes"},
        {"[a]\xC3\xA9\n", 1, 0, "outside quotes"},
        {"a = [\n  1,\n  \xC3\xA9,\n]\n", 3, 0, "outside quotes"},
        {"a = true\xC3\xA9", 1, 0, "outside quotes"},
        // a quote inside a bare value does not start a string
        {"p=1\"\xD0\x9F", 1, 0, "outside quotes"},
        {"a = 2\nb = [0, -1'x\xC3\xA9']\n", 2, 6, "outside quotes"},
        {"t = { a = +1\"\xC3\xA9\" }\n", 1, 0, "outside quotes"},
        {"d = 1979-05-27 07\"\xC3\xA9\"\n", 1, 0, "outside quotes"},
        // and right after a backslash in a """string"""
        {"s = \"\"\"x\\\xC3\xA9\"\"\"\n", 1, 0, "after a backslash"},
        {"k = 1\ns = \"\"\"x \\\n\n   \xD0\xBB\"\"\"\n", 4, 6, "after a backslash"},
    };
    for (const auto& c : refused) {
        TomlHazard h = FindTomlHazard(c.text);
        EXPECT_EQ(h.line, c.line) << c.text;
        EXPECT_EQ(h.statementStart, c.statementStart) << c.text;
        EXPECT_NE(std::string(h.problem ? h.problem : "").find(c.problem), std::string::npos) << c.text;
    }

    const char* const accepted[] = {
        "",
        "[a]\n[ b . c ]\n[[ d ]]\n[\"q\"]\n['l']\n[-]\n[_0]\n",
        "a = [ # a comment\n  [ # a nested array\n  1 ],\n  [\n  ],\n]\n",
        "s = \"\"\"\n[#\n[ =\n\"\"\"\n",
        "s = '''\n[#\n'''\n",
        "# [#\n  # [=\n",
        "k = \"[#\"\nl = '[ ='\n",
        "t = { a = [1, [2]], b = \"[#\" }\n",
        "s = \"\"\"a\\\"\"\"\"\nx = 1\n",
        "\"\xD0\xBB\" = \"\xD0\xBB\" # \xD0\xBB\n[\"\xC3\xA9\"]\nx = '\xC3\xA9'\n",
        "a.\"\xD0\xBB\".'\xC3\xA9' = 1979-05-27 07:32:00\nb = [\"\xD0\xBB\", '\xC3\xA9',\n  \"x\"]\n",
        "s = '''x\\\xC3\xA9'''\nt = \"\"\"a\\\\\xC3\xA9 \\u00e9\"\"\"\nu = \"\"\"a \\\n  b\xC3\xA9\"\"\"\n",
    };
    for (const char* text : accepted) {
        EXPECT_EQ(FindTomlHazard(text).problem, nullptr) << text;
        EXPECT_NO_THROW(toml::parse(text)) << text;
    }
}
