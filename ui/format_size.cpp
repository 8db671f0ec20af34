// format_size.cpp -- the "Space required:" and "Space available:" texts: a byte count in KB, MB or GB with one decimal
#include "ui/format_size.h"

#include "texts/text_lookup.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kGiB = kMiB * 1024;

// bytes / divisor rounded to tenths, halves to even as printf's "%.1f"
// does. Integer arithmetic: exact for every 64-bit count, and no floating
// point formatting in the setup program.
uint64_t Tenths(uint64_t bytes, uint64_t divisor) {
    uint64_t whole = bytes / divisor;
    uint64_t scaledRest = (bytes % divisor) * 10;
    uint64_t tenths = whole * 10 + scaledRest / divisor;
    uint64_t remainder = scaledRest % divisor;
    if (remainder * 2 > divisor || (remainder * 2 == divisor && tenths % 2 == 1)) ++tenths;
    return tenths;
}

}  // namespace

SizeParts SplitSize(uint64_t bytes) {
    uint64_t divisor = kKiB;
    const char* unit = "kb";
    if (bytes > kGiB) {
        divisor = kGiB;
        unit = "gb";
    } else if (bytes > kMiB) {
        divisor = kMiB;
        unit = "mb";
    }
    uint64_t tenths = Tenths(bytes, divisor);
    return SizeParts{std::to_string(tenths / 10) + '.' + char('0' + tenths % 10), unit};
}

VN::WString FormatSize(uint64_t bytes) {
    SizeParts parts = SplitSize(bytes);
    return VN::AnsiToWide(parts.number) + u' ' + GetText(parts.unitKey);
}

VN::WString SpaceText(const char* labelKey, uint64_t bytes) { return GetText(labelKey) + u' ' + FormatSize(bytes); }
