// name_case.cpp -- file names compared as Windows compares them: letter case folded in every script
#include "tools/vnpack/name_case.h"

#include <cstdint>

#include "tree/text_convert.h"

namespace vnpack {

namespace {

// NTFS (and exFAT) compare names by passing each UTF-16 unit through the
// volume's upcase table: a fixed one-to-one map with no locale and no
// expansions (so "ß" stays "ß", and nothing outside the basic plane
// changes). Its entries are Unicode's simple uppercase mappings
// (UnicodeData.txt, field 12); the ranges below are those of the scripts
// whose names a payload plausibly holds: Basic Latin, Latin-1 Supplement,
// Latin Extended-A and the pinyin and Vietnamese letters of Extended-B and
// Extended Additional, Greek, Cyrillic with its supplement, Armenian and
// the full-width Latin letters. A letter of another script is compared as
// it is; where a table might differ from Unicode (dotless ı, long ſ, micro
// µ fold onto I, S and Greek Μ here), folding is the safe side: a pair
// refused needlessly asks the author to rename a file, while a pair let
// through would install as one file, the second overwriting the first.
struct CaseRange {
    char16_t first;
    char16_t last;
    int16_t delta;   // added to a lower-case letter of the range
    bool alternate;  // upper and lower case alternate from `first` (upper) on
};

constexpr CaseRange kRanges[] = {
    {0x0061, 0x007A, -32, false},   // a-z
    {0x00B5, 0x00B5, 743, false},   // µ micro sign -> Greek Μ
    {0x00E0, 0x00F6, -32, false},   // à-ö
    {0x00F8, 0x00FE, -32, false},   // ø-þ
    {0x00FF, 0x00FF, 121, false},   // ÿ -> Ÿ
    {0x0100, 0x012F, -1, true},     // Ā ā .. Į į
    {0x0131, 0x0131, -232, false},  // ı -> I
    {0x0132, 0x0137, -1, true},     // Ĳ ĳ .. Ķ ķ
    {0x0139, 0x0148, -1, true},     // Ĺ ĺ .. Ň ň
    {0x014A, 0x0177, -1, true},     // Ŋ ŋ .. Ŷ ŷ
    {0x0179, 0x017E, -1, true},     // Ź ź .. Ž ž
    {0x017F, 0x017F, -300, false},  // ſ -> S
    {0x01CD, 0x01DC, -1, true},     // Ǎ ǎ .. Ǜ ǜ
    {0x01DE, 0x01EF, -1, true},     // Ǟ ǟ .. Ǯ ǯ
    {0x01F8, 0x021F, -1, true},     // Ǹ ǹ .. Ȟ ȟ
    {0x0222, 0x0233, -1, true},     // Ȣ ȣ .. Ȳ ȳ
    {0x0370, 0x0373, -1, true},     // Ͱ ͱ Ͳ ͳ
    {0x0376, 0x0377, -1, true},     // Ͷ ͷ
    {0x037B, 0x037D, 130, false},   // ͻ-ͽ -> Ͻ-Ͽ
    {0x03AC, 0x03AC, -38, false},   // ά
    {0x03AD, 0x03AF, -37, false},   // έ ή ί
    {0x03B1, 0x03C1, -32, false},   // α-ρ
    {0x03C2, 0x03C2, -31, false},   // final ς -> Σ
    {0x03C3, 0x03CB, -32, false},   // σ-ϋ
    {0x03CC, 0x03CC, -64, false},   // ό
    {0x03CD, 0x03CE, -63, false},   // ύ ώ
    {0x03D0, 0x03D0, -62, false},   // ϐ -> Β
    {0x03D1, 0x03D1, -57, false},   // ϑ -> Θ
    {0x03D5, 0x03D5, -47, false},   // ϕ -> Φ
    {0x03D6, 0x03D6, -54, false},   // ϖ -> Π
    {0x03D7, 0x03D7, -8, false},    // ϗ -> Ϗ
    {0x03D8, 0x03EF, -1, true},     // Ϙ ϙ .. Ϯ ϯ
    {0x03F0, 0x03F0, -86, false},   // ϰ -> Κ
    {0x03F1, 0x03F1, -80, false},   // ϱ -> Ρ
    {0x03F2, 0x03F2, 7, false},     // ϲ -> Ϲ
    {0x03F3, 0x03F3, -116, false},  // ϳ -> Ϳ
    {0x03F5, 0x03F5, -96, false},   // ϵ -> Ε
    {0x03F7, 0x03F8, -1, true},     // Ϸ ϸ
    {0x03FA, 0x03FB, -1, true},     // Ϻ ϻ
    {0x0430, 0x044F, -32, false},   // а-я
    {0x0450, 0x045F, -80, false},   // ѐ-џ
    {0x0460, 0x0481, -1, true},     // Ѡ ѡ .. Ҁ ҁ
    {0x048A, 0x04BF, -1, true},     // Ҋ ҋ .. Ҿ ҿ
    {0x04C1, 0x04CE, -1, true},     // Ӂ ӂ .. Ӎ ӎ
    {0x04CF, 0x04CF, -15, false},   // ӏ -> Ӏ
    {0x04D0, 0x052F, -1, true},     // Ӑ ӑ .. Ԯ ԯ
    {0x0561, 0x0586, -48, false},   // Armenian ա-ֆ
    {0x1E00, 0x1E95, -1, true},     // Ḁ ḁ .. Ẕ ẕ
    {0x1EA0, 0x1EFF, -1, true},     // Ạ ạ .. Ỿ ỿ
    {0xFF41, 0xFF5A, -32, false},   // full-width ａ-ｚ
};

}  // namespace

char16_t UpcaseForNames(char16_t c) {
    for (const CaseRange& r : kRanges) {
        if (c < r.first || c > r.last) continue;
        if (r.alternate && (c - r.first) % 2 == 0) return c;  // already upper case
        return char16_t(c + r.delta);
    }
    return c;
}

std::string FoldNameCase(const std::string& name) {
    VN::WString wide = VN::Utf8ToUtf16(name);
    for (char16_t& c : wide) c = UpcaseForNames(c);
    return VN::Utf16ToUtf8(wide);
}

}  // namespace vnpack
