// wide_string_print.cpp -- GoogleTest shows a WString as it shows the standard UTF-16 string
#include <gtest/gtest.h>

#include "tree/wide_string.h"

void VN::PrintTo(const WString& text, std::ostream* out) {
    *out << ::testing::PrintToString(std::u16string(std::u16string_view(text)));
}
