// version.cpp -- version parsing and comparison, portable
#include "engine/version.h"

namespace {

// The decimal number at the start of a part, as StrToIntW reads it: an
// optional minus sign, then digits; anything else first reads as 0.
// Overflow wraps as 32-bit arithmetic does.
int32_t LeadingNumber(const VN::WString& text, size_t begin, size_t end) {
    size_t i = begin;
    bool negative = i < end && text[i] == u'-';
    if (negative) ++i;
    uint32_t value = 0;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + uint32_t(text[i] - u'0');
    return int32_t(negative ? 0u - value : value);
}

}  // namespace

Version ParseVersion(const VN::WString& text) {
    Version version = {0, 0, 0, 0};
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        while (i < text.size() && text[i] == u'.') ++i;
        if (i >= text.size()) break;
        size_t end = text.find(u'.', i);
        if (end == VN::WString::npos) end = text.size();
        version[part] = LeadingNumber(text, i, end);
        i = end;
    }
    return version;
}

int CompareVersions(const VN::WString& a, const VN::WString& b) {
    Version left = ParseVersion(a);
    Version right = ParseVersion(b);
    for (int i = 0; i < 4; ++i) {
        if (left[i] > right[i]) return i + 1;
        if (left[i] < right[i]) return -(i + 1);
    }
    return 0;
}
