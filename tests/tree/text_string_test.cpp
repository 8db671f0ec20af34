// String: the UTF-8 text over the core it shares with WString, at one byte per unit.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "tree/text_convert.h"
#include "tree/text_string.h"

namespace {

using VN::String;
using namespace std::string_view_literals;

// each row edits a copy of its start text; afterwards the text must read as
// expected and still end in a zero byte (Win32 and C calls read it as char*)
TEST(String, EditsGiveTheExpectedText) {
    // The edits are lambdas without captures, which convert to plain function pointers. Texts are
    // held as views with a length, so rows with a zero byte inside need the sv suffix; a plain
    // literal would end at its first zero.
    struct Case {
        const char* what;
        std::string_view start;
        void (*edit)(String&);
        std::string_view expected;
    } cases[] = {
        {"append to empty", "", [](String& s) { s += "abc"; }, "abc"},
        {"append nothing to empty", "", [](String& s) { s.append(""sv); }, ""},
        {"append a byte", "ab", [](String& s) { s += 'c'; }, "abc"},
        {"append bytes", "a", [](String& s) { s.append(3, '-'); }, "a---"},
        {"append bytes above 0x7f", "a", [](String& s) { s.append(2, '\xC3'); }, "a\xC3\xC3"},
        {"append itself", "ab", [](String& s) { s += s; }, "abab"},
        {"append its own tail", "abc", [](String& s) { s.append(std::string_view(s).substr(1)); }, "abcbc"},
        {"append itself when the block is full",
         "",
         [](String& s) {
             s = "xyz";
             // With no spare room the append has to move to a new block while its source view
             // still points into the old one. The old bytes must therefore stay readable until
             // they have been copied.
             s.reserve(3);
             s.append(std::string_view(s));
         },
         "xyzxyz"},
        {"append itself many times over",
         "ab",
         [](String& s) {
             // Each round doubles the text, so six rounds take it from 2 to 128 bytes. The source
             // is the string itself each time, both when the block has room and when it has to
             // grow.
             for (int i = 0; i < 6; ++i) s += s;
         },
         "abababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababababab"},
        {"append with a zero inside", "a", [](String& s) { s += "\0b"sv; }, "a\0b"sv},
        {"grow one byte at a time",
         "",
         [](String& s) {
             // Adding single bytes takes the string through repeated growth. The erase then keeps
             // the first 26 bytes, which have been carried along through every move since they
             // were written.
             for (int i = 0; i < 1000; ++i) s.push_back(char('a' + i % 26));
             s.erase(26, String::npos);
         },
         "abcdefghijklmnopqrstuvwxyz"},
        {"insert at the front", "bc", [](String& s) { s.insert(0, "a"); }, "abc"},
        {"insert in the middle", "ad", [](String& s) { s.insert(1, "bc"); }, "abcd"},
        {"insert at the end", "ab", [](String& s) { s.insert(2, "c"); }, "abc"},
        {"insert past the end appends", "ab", [](String& s) { s.insert(9, "c"); }, "abc"},
        {"insert a part of itself", "abc", [](String& s) { s.insert(1, std::string_view(s).substr(1)); }, "abcbc"},
        {"insert itself across a reallocation",
         "abcd",
         [](String& s) {
             s.reserve(4);
             // The source spans the insertion point: "ab" + "abcd" + "cd" gives "ababcdcd".
             // Shifting the tail first and then reading the source in place would pick up bytes
             // that have already moved.
             s.insert(2, std::string_view(s));
         },
         "ababcdcd"},
        {"erase from the middle", "abcd", [](String& s) { s.erase(1, 2); }, "ad"},
        {"erase to the end", "abcd", [](String& s) { s.erase(2); }, "ab"},
        {"erase more than is left", "abcd", [](String& s) { s.erase(3, 10); }, "abc"},
        {"erase everything", "abcd", [](String& s) { s.erase(); }, ""},
        {"replace with longer", "a-d", [](String& s) { s.replace(1, 1, "bc"); }, "abcd"},
        {"replace with shorter", "abcd", [](String& s) { s.replace(1, 2, "-"); }, "a-d"},
        {"replace with a part of itself", "abcd", [](String& s) { s.replace(0, 1, std::string_view(s).substr(2)); },
         "cdbcd"},
        {"resize larger", "ab", [](String& s) { s.resize(4, '.'); }, "ab.."},
        {"resize larger with zeros", "a", [](String& s) { s.resize(3); }, "a\0\0"sv},
        {"resize smaller", "abcd", [](String& s) { s.resize(1); }, "a"},
        {"pop the last byte", "ab/", [](String& s) { s.pop_back(); }, "ab"},
        {"clear and reuse", "abc", [](String& s) { s.clear(); s += "d"; }, "d"},
        {"assign a part of itself", "abcd", [](String& s) { s = std::string_view(s).substr(2); }, "cd"},
        {"assign itself", "abcd", [](String& s) { s = *&s; }, "abcd"},
        {"assign a longer text", "ab", [](String& s) { s = "abcdefghij"; }, "abcdefghij"},
        {"assign a standard string", "ab", [](String& s) { s = std::string("std"); }, "std"},
        {"move away and reuse", "abc",
         [](String& s) {
             // The move leaves s empty but usable, so "x" starts a new text, and the bytes now
             // held by taken are added behind it.
             String taken(std::move(s));
             s += "x";
             s += taken;
         },
         "xabc"},
        {"move assign", "abc", [](String& s) { s = String("de"); }, "de"},
        {"move assign itself", "abc", [](String& s) { s = std::move(*&s); }, "abc"},
        {"swap", "abc", [](String& s) { String other("z"); s.swap(other); s += other; }, "zabc"},
        {"sum of three", "b", [](String& s) { s = "a" + s + "c"; }, "abc"},
        {"sum with bytes", "b", [](String& s) { s = 'a' + s + 'c'; }, "abc"},
        {"sum of a sum and itself", "ab", [](String& s) { s = s + "-" + s; }, "ab-ab"},
        {"sum of empty texts", "", [](String& s) { s = s + s + ""; }, ""},
        {"sum of a text and a view", "ab", [](String& s) { s = s + "cd"sv; }, "abcd"},
    };
    for (const Case& c : cases) {
        // Each row gets its own string, so an edit that fails cannot spoil the rows after it.
        String s(c.start);
        c.edit(s);
        // Comparing views checks the full length, including zero bytes inside the text, which a
        // comparison as C strings would not see.
        EXPECT_EQ(std::string_view(s), c.expected) << c.what;
        EXPECT_EQ(s.size(), c.expected.size()) << c.what;
        // The terminating zero sits at index size() and is not counted in the size. Each edit has
        // to put it back after changing the length.
        EXPECT_EQ(s.c_str()[s.size()], '\0') << c.what;
        EXPECT_GE(s.capacity(), s.size()) << c.what;
    }
}

// Unlike the standard string, which throws for a start past the end, substr gives an empty text
// there. A count that reaches too far is cut: from 1 with 100 it gives "bc".
TEST(String, SubstrClampsToTheText) {
    const String s("abc");
    struct Case {
        std::size_t pos, count;
        std::string_view expected;
    } cases[] = {
        {0, String::npos, "abc"}, {1, 1, "b"}, {1, 100, "bc"}, {0, 0, ""}, {3, String::npos, ""}, {7, 2, ""},
    };
    for (const Case& c : cases) {
        String part = s.substr(c.pos, c.count);
        EXPECT_EQ(part, c.expected) << c.pos << "," << c.count;
        EXPECT_EQ(part.c_str()[part.size()], '\0');
    }
    EXPECT_EQ(s, "abc");  // the whole is left as it was
}

TEST(String, SearchesFindTheBytesOrNpos) {
    // The text has six bytes: slashes at 1 and 3, c at 4 and the byte 0xE9 at 5. Valid positions
    // for an empty match therefore run up to 6, the size itself.
    const String s("a/b/c\xE9");
    const std::size_t npos = String::npos;
    struct Case {
        const char* what;
        // The searches run while the table is being built, and the loop below just compares their
        // results. For the reverse searches the position limits where a match may start: from 2,
        // the slash at 1 is found and the one at 3 is not.
        std::size_t found, expected;
    } cases[] = {
        {"find a text", s.find("b/"), 2},
        {"find from a position", s.find('/', 2), 3},
        {"find at the end", s.find("c\xE9"), 4},
        {"find a byte above 0x7f", s.find('\xE9'), 5},
        {"find nothing at the end", s.find(""sv, 6), 6},
        {"find nothing past the end", s.find(""sv, 7), npos},
        {"find past the end", s.find('a', 7), npos},
        {"find missing", s.find("x"), npos},
        {"find longer than the text", s.find("a/b/c\xE9/"), npos},
        {"find where only a prefix matches", s.find("b/d"), npos},
        {"rfind a byte", s.rfind('/'), 3},
        {"rfind before a position", s.rfind('/', 2), 1},
        {"rfind at the first byte", s.rfind('a', 3), 0},
        {"rfind a text", s.rfind("/c"), 3},
        {"rfind a text before a position", s.rfind("/", 2), 1},
        {"rfind nothing", s.rfind(""sv), 6},
        {"rfind missing", s.rfind('x'), npos},
        {"first of", s.find_first_of("cb"), 2},
        {"first of from a position", s.find_first_of("/", 2), 3},
        {"first of none", s.find_first_of("xy"), npos},
        {"first of an empty set", s.find_first_of(""), npos},
        {"last of", s.find_last_of("ab"), 2},
        {"last of before a position", s.find_last_of("/", 2), 1},
        {"last of a byte above 0x7f", s.find_last_of("\xE9"), 5},
        {"search empty", String().find('a'), npos},
        {"rfind in empty", String().rfind('a'), npos},
        {"rfind a text in empty", String().rfind("a"), npos},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
    EXPECT_TRUE(s.starts_with("a/"));
    EXPECT_TRUE(s.starts_with(""));
    EXPECT_FALSE(s.starts_with("a/c"));
    // A prefix longer than the text must be refused on its length, before any byte past the end is
    // compared.
    EXPECT_FALSE(s.starts_with("a/b/c\xE9/"));
}

TEST(String, ComparesBytesUnsigned) {
    struct Case {
        std::string_view a, b;
        // Only the sign counts, since a comparison may return any positive or negative number.
        int order;  // sign of a against b
    } cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"abc", "ab", 1},
        {"a\0b"sv, "a\0c"sv, -1},  // a zero inside does not end the text
        {"a\0"sv, "a", 1},
        {"\xC3\xA9", "z", 1},  // UTF-8 orders as its code points: bytes compare unsigned
        {"\x7F", "\x80", -1},
    };
    // As unsigned bytes 0xC3 is 195 and sorts after 'z' at 122; as signed char it would be
    // negative and sort before it. Where one text is the start of the other, the longer one is
    // greater, even if its extra byte is zero.
    for (const Case& c : cases) {
        const String a(c.a), b(c.b);
        int order = a.compare(c.b);
        // The difference of the two tests reduces any result to -1, 0 or 1, so it can be compared
        // with the table.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << testing::PrintToString(a);
        // the standard string orders the same way
        EXPECT_EQ((order > 0) - (order < 0), (c.a.compare(c.b) > 0) - (c.a.compare(c.b) < 0));
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a == c.b, c.order == 0);
        // The operators are tried with a view on either side as well as between two strings,
        // because each mix may resolve to a different overload and all must agree with compare.
        EXPECT_EQ(c.b == a, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a < c.b, c.order < 0);
        EXPECT_EQ(c.a < b, c.order < 0);
    }
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_FALSE(String("abc") == "ab");
}

TEST(String, CopiesOwnTheirBytes) {
    String original("abc");
    String copy(original);
    String assigned;
    assigned = original;
    // The original is changed both in place and by growing. If a copy shared its block, the
    // in-place change would show in it.
    original[0] = 'x';
    original += "def";
    EXPECT_EQ(copy, "abc");
    EXPECT_EQ(assigned, "abc");
    EXPECT_EQ(original, "xbcdef");
    EXPECT_EQ(String(3, 'z'), "zzz");
    // A pointer with a number takes that many bytes from the front, while the number-first form
    // above repeats one byte.
    EXPECT_EQ(String("abcdef", 2), "ab");
    EXPECT_EQ((String{'h', 'i'}), "hi");
    // Test failure messages should print this type just as they print a standard string.
    EXPECT_EQ(testing::PrintToString(String("hi")), testing::PrintToString(std::string("hi")));
}

// the tools keep the standard string: the texts go both ways unchanged
TEST(String, MeetsTheStandardStringAtTheEdges) {
    // The zero in the second byte and 0xFF at the end show that the conversions carry the length
    // with them. A conversion that searched for the end would stop after "k".
    const std::string standard("k\0ey\xFF"sv);
    String ours = standard;
    std::string back = ours;
    EXPECT_EQ(back, standard);
    EXPECT_EQ(std::string_view(ours), std::string_view(standard));
    EXPECT_EQ(ours.size(), 5u);
}

// an empty text needs no block: every empty one reads as a zero byte, and
// texts made empty in different ways compare equal
TEST(String, EmptyTextsReadAsZero) {
    String made;
    String emptied("abc");
    emptied.clear();
    String moved("abc");
    String taken(std::move(moved));
    // The strings are visited through pointers, because copying them into the list would test the
    // copies instead of the cleared and moved-from objects.
    const String* texts[] = {&made, &emptied, &moved};
    for (const String* s : texts) {
        EXPECT_TRUE(s->empty());
        EXPECT_EQ(s->c_str()[0], '\0');
        EXPECT_EQ(*s, made);
    }
    // Zero capacity is required just for the string that never held a text. For the emptied ones
    // nothing is claimed about their capacity.
    EXPECT_EQ(made.capacity(), 0u);
    EXPECT_EQ(taken, "abc");
}

TEST(String, DecimalTextHasTheDigits) {
    struct Case {
        uint64_t value;
        // A minimum width, not a fixed one: 5 with 2 digits becomes "05", but 123456 with 2 keeps
        // all its six digits. The values around 4294967296 cross the 32-bit limit, and the largest
        // one fills all 64 bits.
        unsigned minDigits;
        std::string_view expected;
    } cases[] = {
        {0, 1, "0"},
        {7, 1, "7"},
        {10, 1, "10"},
        {4294967295u, 1, "4294967295"},
        {4294967296u, 1, "4294967296"},
        {18446744073709551615u, 1, "18446744073709551615"},
        {5, 2, "05"},
        {2026, 4, "2026"},
        {7, 3, "007"},
        {0, 3, "000"},
        {123456, 2, "123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VN::DecimalString(c.value, c.minDigits), c.expected) << c.value;
        // DecimalText takes a 32-bit value and no width, so rows that need padding or a larger
        // value are left out. It returns wide text, hence the widened expectation.
        if (c.minDigits == 1 && c.value <= 0xFFFFFFFFu) {
            EXPECT_EQ(VN::DecimalText(uint32_t(c.value)), VN::AsciiToWide(c.expected));
        }
    }
}

}  // namespace
