// UTF-8 / UTF-16 conversions and the 8-bit key conversion.
#include <gtest/gtest.h>

#include "tree/text_convert.h"

namespace {

TEST(TextConvert, Utf8RoundTrip) {
    const char* samples[] = {"", "plain", "Русский", "日本語", "\xF0\x9F\x98\x80 emoji"};
    for (const char* s : samples) EXPECT_EQ(VN::Utf16ToUtf8(VN::Utf8ToUtf16(s)), s) << s;
    EXPECT_EQ(VN::Utf8ToUtf16("\xF0\x9F\x98\x80"), (VN::WString{0xD83D, 0xDE00}));
}

TEST(TextConvert, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* in;
        VN::WString out;
    } cases[] = {
        {"a\xFF" "b", u"a\xFFFD" "b"},
        {"\xC0\xAF", u"\xFFFD\xFFFD"},          // overlong lead byte
        {"\xE0\x80\xAF", u"\xFFFD"},             // overlong three-byte form
        {"\xED\xA0\x80", u"\xFFFD"},             // encoded surrogate
        {"\xE6\x97", u"\xFFFD"},                 // cut short at the end
        {"\xE6" "x", u"\xFFFD" "x"},             // cut short before a plain byte
    };
    for (const auto& c : cases) EXPECT_EQ(VN::Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(VN::Utf16ToUtf8(VN::WString{0xD800, u'x'}), "\xEF\xBF\xBD" "x");
}

TEST(TextConvert, AsciiWidensUnitByUnitInBothForms) {
    struct Case {
        std::string_view ascii;
        VN::WString wide;
    } cases[] = {
        {"", u""},
        {"exit code ", u"exit code "},
        {"C:\\a b\t\"x\"", u"C:\\a b\t\"x\""},
        {"~\x7f", u"~\x7f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VN::AsciiToWide(c.ascii), c.wide) << c.ascii;
        std::string zeroEnded(c.ascii);
        EXPECT_EQ(VN::AsciiToWide(zeroEnded.c_str()), c.wide) << c.ascii;
    }
    // a view ends where it says, not at the next zero
    EXPECT_EQ(VN::AsciiToWide(std::string_view("update", 2)), u"up");
}

TEST(TextConvert, AsciiKeysConvertTheSameEverywhere) {
    EXPECT_EQ(VN::AnsiToWide("#title#"), u"#title#");
    EXPECT_EQ(VN::AnsiToWide(""), u"");
    EXPECT_EQ(VN::WideToAnsi(u"del \"C:\\x\""), "del \"C:\\x\"");
}

}  // namespace
