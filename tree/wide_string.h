// wide_string.h -- WString, the UTF-16 text; it shares its code with the UTF-8 String in text_string.h
#pragma once

#include "tree/text_string.h"
