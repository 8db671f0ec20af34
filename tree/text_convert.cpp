// text_convert.cpp -- UTF-8 and UTF-16 conversions
#include "tree/text_convert.h"

namespace VN {

// Above 0xFFFF the character takes a surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper ten
// bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
static void AppendUtf16(WString& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

WString Utf8ToUtf16(std::string_view text) {
    WString out;
    // Enough for the whole result: no sequence yields more units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The number of continuation bytes the lead byte announces. Stray continuation bytes and
        // C0 and C1, which could start just overlong forms, give -1. F5 and above land in the
        // two-byte arm, hence the extra test below.
        int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        if (extra < 0 || (b >= 0xF5)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes.
        char32_t c = b & (0x3F >> extra);
        size_t j = 1;
        for (; j <= size_t(extra) && i + j < text.size(); ++j) {
            uint8_t t = uint8_t(text[i + j]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        // j counts the bytes accepted, lead included. A byte that breaks the sequence is not among
        // them and is decoded afresh: E2 82 41 gives one U+FFFD, then "A".
        bool complete = j == size_t(extra) + 1;
        // E0 80 80 would decode to 0, which has a shorter form. Two-byte sequences need no test,
        // since their leads start at C2.
        bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        bool invalid = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
        if (!complete || overlong || invalid) {
            out.push_back(0xFFFD);
            i += complete ? j : (j > 1 ? j : 1);
            continue;
        }
        AppendUtf16(out, c);
        i += j;
    }
    return out;
}

String Utf16ToUtf8(std::u16string_view text) {
    String out;
    // A first guess; a unit can take three bytes, and the text then grows.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a pair, the reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The second unit is skipped as used.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

String FoldAsciiText(String text) {
    for (char& c : text) c = FoldAscii(c);
    return text;
}

// Each unit is a plain cast of the byte, so the input must be ASCII.
WString AsciiToWide(std::string_view ascii) {
    WString wide;
    wide.reserve(ascii.size());
    for (char c : ascii) wide.push_back(char16_t(c));
    return wide;
}

WString AsciiToWide(const char* ascii) {
    WString wide;
    while (*ascii) wide.push_back(char16_t(*ascii++));
    return wide;
}

// a 64-bit number's digits by 32-bit divisions (i686 would call libgcc's
// 64-bit division, 1 KB of code): (high * 2^32 + low) / 10 is high / 10 *
// 2^32 plus (high % 10 * 2^32 + low) / 10, and 2^32 is 429496729 * 10 + 6,
// so every step stays within 32 bits
String DecimalString(uint64_t value, unsigned minDigits) {
    // The largest 64-bit value has 20 digits. The loop stops when the array is full, so a larger
    // minDigits gives 20.
    char digits[20];
    unsigned start = sizeof digits;
    uint32_t high = uint32_t(value >> 32), low = uint32_t(value);
    do {
        uint32_t highRest = high % 10;
        high /= 10;
        // For 2^32, high is 1 and low is 0: lowRest is 6, the last digit of 4294967296, and low
        // becomes 429496729, the digits still to come.
        uint32_t lowRest = low % 10 + highRest * 6;
        low = highRest * 429496729u + low / 10 + lowRest / 10;
        digits[--start] = char('0' + lowRest % 10);
    } while ((high != 0 || low != 0 || sizeof digits - start < minDigits) && start > 0);
    return String(digits + start, sizeof digits - start);
}

WString DecimalText(uint32_t value) { return AsciiToWide(DecimalString(value).c_str()); }

}  // namespace VN
