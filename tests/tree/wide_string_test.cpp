// WString: edits, searches and comparisons, with the edge cases the setup relies on.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "tree/wide_string.h"

namespace {

using VN::WString;
using namespace std::string_view_literals;

// each row edits a copy of its start text; afterwards the text must read as
// expected and still end in a zero unit (the Win32 calls read it as wchar_t*)
TEST(WString, EditsGiveTheExpectedText) {
    // None of the lambdas capture anything, so each converts to the plain function pointer kept
    // here. The two views refer to string literals, which outlive the table.
    struct Case {
        const char* what;
        std::u16string_view start;
        void (*edit)(WString&);
        std::u16string_view expected;
    } cases[] = {
        {"append to empty", u"", [](WString& s) { s += u"abc"; }, u"abc"},
        {"append nothing to empty", u"", [](WString& s) { s.append(u""sv); }, u""},
        {"append a unit", u"ab", [](WString& s) { s += u'c'; }, u"abc"},
        {"append units", u"a", [](WString& s) { s.append(3, u'-'); }, u"a---"},
        {"append itself", u"ab", [](WString& s) { s += s; }, u"abab"},
        {"append its own tail", u"abc", [](WString& s) { s.append(std::u16string_view(s).substr(1)); }, u"abcbc"},
        {"append itself when the block is full",
         u"",
         [](WString& s) {
             s = u"xy";
             // Asking for room for just the two units present makes the next append need a larger
             // block. The view it is given points into the old block, so those units must be
             // copied before that block is released.
             s.reserve(2);
             s.append(std::u16string_view(s));
         },
         u"xyxy"},
        {"append with a zero inside", u"a", [](WString& s) { s += u"\0b"sv; }, u"a\0b"sv},
        {"grow one unit at a time",
         u"",
         [](WString& s) {
             // The letters repeat every 26 units, so after 1000 appends the text starts with one
             // whole alphabet. The erase drops the other 974 units, and what stays shows that the
             // first units survived every growth on the way.
             for (int i = 0; i < 1000; ++i) s.push_back(char16_t(u'a' + i % 26));
             s.erase(26, WString::npos);
         },
         u"abcdefghijklmnopqrstuvwxyz"},
        {"insert at the front", u"bc", [](WString& s) { s.insert(0, u"a"); }, u"abc"},
        {"insert in the middle", u"ad", [](WString& s) { s.insert(1, u"bc"); }, u"abcd"},
        {"insert at the end", u"ab", [](WString& s) { s.insert(2, u"c"); }, u"abc"},
        {"insert a part of itself", u"abc", [](WString& s) { s.insert(1, std::u16string_view(s).substr(1)); }, u"abcbc"},
        {"erase from the middle", u"abcd", [](WString& s) { s.erase(1, 2); }, u"ad"},
        {"erase to the end", u"abcd", [](WString& s) { s.erase(2); }, u"ab"},
        {"erase more than is left", u"abcd", [](WString& s) { s.erase(3, 10); }, u"abc"},
        {"replace with longer", u"a-d", [](WString& s) { s.replace(1, 1, u"bc"); }, u"abcd"},
        {"replace with shorter", u"abcd", [](WString& s) { s.replace(1, 2, u"-"); }, u"a-d"},
        {"resize larger", u"ab", [](WString& s) { s.resize(4, u'.'); }, u"ab.."},
        {"resize larger with zeros", u"a", [](WString& s) { s.resize(2); }, u"a\0"sv},
        {"resize smaller", u"abcd", [](WString& s) { s.resize(1); }, u"a"},
        {"pop the last unit", u"ab\\", [](WString& s) { s.pop_back(); }, u"ab"},
        {"clear and reuse", u"abc", [](WString& s) { s.clear(); s += u"d"; }, u"d"},
        {"assign a part of itself", u"abcd", [](WString& s) { s = std::u16string_view(s).substr(2); }, u"cd"},
        {"assign itself", u"abcd", [](WString& s) { s = *&s; }, u"abcd"},
        {"move away and reuse", u"abc",
         [](WString& s) {
             // The moved-from string must be empty and usable: the result reads "xabc" only if s
             // holds nothing when the x is added and taken still holds "abc".
             WString taken(std::move(s));
             s += u"x";
             s += taken;
         },
         u"xabc"},
        {"move assign", u"abc", [](WString& s) { s = WString(u"de"); }, u"de"},
        {"swap", u"abc", [](WString& s) { WString other(u"z"); s.swap(other); s += other; }, u"zabc"},
        {"sum of three", u"b", [](WString& s) { s = u"a" + s + u"c"; }, u"abc"},
        {"sum with units", u"b", [](WString& s) { s = u'a' + s + u'c'; }, u"abc"},
        {"sum of a sum and itself", u"ab", [](WString& s) { s = s + u"-" + s; }, u"ab-ab"},
        {"sum of empty texts", u"", [](WString& s) { s = s + s + u""; }, u""},
    };
    for (const Case& c : cases) {
        WString s(c.start);
        c.edit(s);
        // Comparing views takes the length into account, so "a\0b" counts as three units here and
        // does not stop at the zero inside.
        EXPECT_EQ(std::u16string_view(s), c.expected) << c.what;
        // Index size() is one past the text, where the terminator sits. Text equality alone would
        // not notice an edit that moved the end and left the zero behind.
        EXPECT_EQ(s.c_str()[s.size()], u'\0') << c.what;
    }
}

// Unlike std::u16string::substr, which throws for a position beyond the end, WString gives an
// empty text: position 7 in "abc" yields u"".
TEST(WString, SubstrPastTheEndIsEmpty) {
    const WString s(u"abc");
    // A count larger than what remains is cut down: position 1 with count 100 leaves two units,
    // "bc".
    struct Case {
        std::size_t pos, count;
        std::u16string_view expected;
    } cases[] = {
        {0, WString::npos, u"abc"}, {1, 1, u"b"}, {1, 100, u"bc"}, {3, WString::npos, u""}, {7, 2, u""},
    };
    for (const Case& c : cases) {
        WString part = s.substr(c.pos, c.count);
        EXPECT_EQ(part, c.expected) << c.pos << "," << c.count;
        // A part needs a terminator of its own. In the source the "b" is followed by c, so a part
        // that merely pointed into it would fail here.
        EXPECT_EQ(part.c_str()[part.size()], u'\0');
    }
}

TEST(WString, SearchesFindTheUnitsOrNpos) {
    // The units sit at a=0, backslash=1, b=2, backslash=3, c=4, and the size is 5. The expected
    // positions below count from this.
    const WString s(u"a\\b\\c");
    const std::size_t npos = WString::npos;
    // The searches run while the table is being built; the loop afterwards only compares the
    // results. A start position is inclusive in both directions: find from 2 skips the backslash
    // at 1 and gives 3, while rfind from 2 looks backwards and gives 1. An empty text is found at
    // 5, the end itself, but a search from 6 gives npos.
    struct Case {
        const char* what;
        std::size_t found, expected;
    } cases[] = {
        {"find a text", s.find(u"b\\"), 2},
        {"find from a position", s.find(u'\\', 2), 3},
        {"find at the end", s.find(u"c"), 4},
        {"find nothing at the end", s.find(u""sv, 5), 5},
        {"find past the end", s.find(u'a', 6), npos},
        {"find missing", s.find(u"x"), npos},
        {"find longer than the text", s.find(u"a\\b\\c\\"), npos},
        {"rfind a unit", s.rfind(u'\\'), 3},
        {"rfind before a position", s.rfind(u'\\', 2), 1},
        {"rfind a text", s.rfind(u"\\c"), 3},
        {"rfind missing", s.rfind(u'x'), npos},
        {"first of", s.find_first_of(u"cb"), 2},
        {"first of none", s.find_first_of(u"xy"), npos},
        {"last of", s.find_last_of(u"ab"), 2},
        {"last of before a position", s.find_last_of(u"\\", 2), 1},
        {"search empty", WString().find(u'a'), npos},
        {"rfind in empty", WString().rfind(u'a'), npos},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
    EXPECT_TRUE(s.starts_with(u"a\\"));
    // This prefix is one unit longer than s and agrees with it up to the end, so the length has to
    // be considered as well as the units.
    EXPECT_FALSE(s.starts_with(u"a\\b\\c\\"));
}

TEST(WString, ComparesUnitByUnit) {
    // When one text is a prefix of the other, the shorter sorts first. For the 0xFFFF row, a
    // signed 16-bit comparison would see -1 and put it before the letter a.
    struct Case {
        std::u16string_view a, b;
        int order;  // sign of a against b
    } cases[] = {
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"abc", u"abc", 0},
        {u"abc", u"abd", -1},
        {u"abc", u"ab", 1},
        {u"a\0b"sv, u"a\0c"sv, -1},  // a zero inside does not end the text
        {u"a\0"sv, u"a", 1},
        {u"\xFFFF", u"a", 1},  // units compare unsigned
    };
    for (const Case& c : cases) {
        const WString a(c.a), b(c.b);
        int order = a.compare(c.b);
        // Only the sign of compare counts, not its size. The subtraction folds it to -1, 0 or 1: a
        // result of 5 gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << testing::PrintToString(a);
        EXPECT_EQ(a == b, c.order == 0);
        // The operators are also tried with a view on either side, since mixed operands may pick
        // other overloads than two WStrings do, and they must agree with compare.
        EXPECT_EQ(a == c.b, c.order == 0);
        EXPECT_EQ(c.b == a, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a < c.b, c.order < 0);
        EXPECT_EQ(c.a < b, c.order < 0);
    }
    EXPECT_TRUE(WString(u"abc") == u"abc");
    EXPECT_FALSE(WString(u"abc") == u"ab");
}

TEST(WString, CopiesOwnTheirUnits) {
    WString original(u"abc");
    WString copy(original);
    WString assigned;
    assigned = original;
    // Writing through the index changes a unit in place, without any growth. If a copy shared the
    // block with the original, it would now read "xbc".
    original[0] = u'x';
    original += u"def";
    EXPECT_EQ(copy, u"abc");
    EXPECT_EQ(assigned, u"abc");
    EXPECT_EQ(original, u"xbcdef");
    EXPECT_EQ(WString(3, u'z'), u"zzz");
    EXPECT_EQ(WString(u"abcdef", 2), u"ab");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((WString{u'h', u'i'}), u"hi");
    // Failure messages print a WString through PrintToString, so it should read there just like a
    // std::u16string with the same units.
    EXPECT_EQ(testing::PrintToString(WString(u"hi")), testing::PrintToString(std::u16string(u"hi")));
}

}  // namespace
