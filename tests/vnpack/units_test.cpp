// units_test.cpp -- the scrambling permutation, MS-DOS times, and the project rules that need no process
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <numeric>

#include "engine/scramble.h"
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
    for (const char* ok : {"a.txt", "Uninst.exe", ".hidden", "console.txt", "com10"}) EXPECT_EQ(CheckWindowsName(ok), "") << ok;
    for (const char* bad : {"", "a:b", "x.", "x ", "CON", "aux.txt", "Lpt1.log", "tab\t", "é"})
        EXPECT_NE(CheckWindowsName(bad), "") << bad;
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
        "s = '''x\\\xC3\xA9'''\nt = \"\"\"a\\\\\xC3\xA9 \\u00e9\"\"\"\nu = \"\"\"a \\\n  b\xC3\xA9\"\"\"\n",
    };
    for (const char* text : accepted) {
        EXPECT_EQ(FindTomlHazard(text).problem, nullptr) << text;
        EXPECT_NO_THROW(toml::parse(text)) << text;
    }
}
