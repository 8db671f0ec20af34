// format_size.cpp -- the "Space required:" and "Space available:" texts: a byte count in KB, MB or GB with one decimal
#include "ui/format_size.h"

#include "texts/text_lookup.h"

namespace {

// On i686 a 64-bit division calls libgcc's helpers (1 KB of code); the units
// are powers of two, so shifts and masks divide, and the digits come from
// 32-bit divisions (VN::DecimalString).
constexpr unsigned kKiBShift = 10;
constexpr unsigned kMiBShift = 20;
constexpr unsigned kGiBShift = 30;

}  // namespace

// bytes / 2^shift rounded to tenths, halves to even as printf's "%.1f"
// does. Integer arithmetic: exact for every 64-bit count, and no floating
// point formatting in the setup program.
SizeParts SplitSize(uint64_t bytes) {
    unsigned shift = kKiBShift;
    const char* unit = "kb";
    if (bytes > uint64_t(1) << kGiBShift) {
        shift = kGiBShift;
        unit = "gb";
    } else if (bytes > uint64_t(1) << kMiBShift) {
        shift = kMiBShift;
        unit = "mb";
    }
    uint64_t mask = (uint64_t(1) << shift) - 1;
    uint64_t whole = bytes >> shift;
    uint64_t scaledRest = (bytes & mask) * 10;
    uint32_t tenth = uint32_t(scaledRest >> shift);
    uint64_t remainder = scaledRest & mask;
    uint64_t half = uint64_t(1) << (shift - 1);
    // whole * 10 is even, so the tenths' parity is the tenth's
    if (remainder > half || (remainder == half && tenth % 2 == 1)) ++tenth;
    if (tenth == 10) {
        tenth = 0;
        ++whole;
    }
    return SizeParts{VN::DecimalString(whole) + '.' + char('0' + tenth), unit};
}

// Appended in place: each sum of texts made a temporary of its own.
VN::WString FormatSize(uint64_t bytes) {
    SizeParts parts = SplitSize(bytes);
    VN::WString text = VN::AsciiToWide(parts.number);
    text += u' ';
    text += GetText(parts.unitKey);
    return text;
}

VN::WString SpaceText(const char* labelKey, uint64_t bytes) {
    VN::WString text = GetText(labelKey);
    text += u' ';
    text += FormatSize(bytes);
    return text;
}
