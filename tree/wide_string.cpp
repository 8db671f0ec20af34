// wide_string.cpp -- the one instantiation of the UTF-16 string's members
#include "tree/text_convert.h"

template class std::basic_string<char16_t>;
