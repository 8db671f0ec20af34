// text_string_print.cpp -- GoogleTest shows String and WString as it shows the standard strings
#include <gtest/gtest.h>

#include "tree/text_string.h"

void VN::PrintTo(const String& text, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(std::string_view(text)));
}

void VN::PrintTo(const WString& text, std::ostream* out) {
    *out << ::testing::PrintToString(std::u16string(std::u16string_view(text)));
}

std::ostream& VN::operator<<(std::ostream& out, const String& text) { return out << std::string_view(text); }
