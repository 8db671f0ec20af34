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
}

TEST(ProjectRules, WindowsNames) {
    for (const char* ok : {"a.txt", "Uninst.exe", ".hidden", "console.txt", "com10"}) EXPECT_EQ(CheckWindowsName(ok), "") << ok;
    for (const char* bad : {"", "a:b", "x.", "x ", "CON", "aux.txt", "Lpt1.log", "tab\t", "é"})
        EXPECT_NE(CheckWindowsName(bad), "") << bad;
}

// The headers toml++ 3.3.0 would assert on are found, on the line they are
// on; brackets that open values, strings and comments are not headers. Every
// text of the second table is valid TOML, which toml++ reads.
TEST(TomlGuard, FindsHeadersWithoutAKeyAndOnlyThose) {
    const struct {
        const char* text;
        int line;
    } refused[] = {
        {"[#", 1},
        {"[ =]\n", 1},
        {"a = 1\n[[@]]\n", 2},
        {"[[\n", 1},
        {"[\r\nx = 1\n", 1},
        {"[[[x]]]\n", 1},
        {"\xEF\xBB\xBF[,]\n", 1},
        {"a = [\n  [1],\n]\n\n[ #]\n", 5},
        {"s = \"\"\"\n[ not a header\n\"\"\"\n[.x]\n", 4},
        {"s = \"\"\"x\"\"\"\"\"\n[#]\n", 2},
        {"s = \"\"\"a \\\n  [\\\"\"\"\"\n[!]\n", 3},
        {"s = '''\n[#\n'''''\n\t[ *]\n", 4},
        {"s = \"[\" # [ '\n[\"a\"]\n[~]\n", 3},
    };
    for (const auto& c : refused) EXPECT_EQ(LineOfHeaderWithoutKey(c.text), c.line) << c.text;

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
    };
    for (const char* text : accepted) {
        EXPECT_EQ(LineOfHeaderWithoutKey(text), 0) << text;
        EXPECT_NO_THROW(toml::parse(text)) << text;
    }
}
