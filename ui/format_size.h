// format_size.h -- the "Space required:" and "Space available:" texts: a byte count in KB, MB or GB with one decimal
#pragma once

#include <cstdint>
#include <string>

#include "tree/text_convert.h"

// A byte count as the page shows it: the number with one decimal and the
// language key of its unit. Above 2^30 bytes in GB, above 2^20 in MB, else
// in KB; so exactly 1 MiB reads 1024.0 KB.
struct SizeParts {
    VN::String number;   // "1024.0"
    const char* unitKey;  // "kb", "mb" or "gb"
};

SizeParts SplitSize(uint64_t bytes);

// The number, a blank and the unit's text in the current language.
VN::WString FormatSize(uint64_t bytes);

// The text of `labelKey` ("tSpaceR", "tSpaceA"), a blank and the size.
VN::WString SpaceText(const char* labelKey, uint64_t bytes);
