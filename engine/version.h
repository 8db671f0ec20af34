// version.h -- version texts such as 2.1.2 as four numbers, and their order
#pragma once

#include <array>
#include <cstdint>

#include "tree/text_convert.h"

using Version = std::array<int32_t, 4>;

// Up to four parts split at dots (runs of dots are one separator, leading
// dots are skipped); each part is the decimal number at its start, 0 when it
// does not start with one. Missing parts are 0; parts after the fourth are
// ignored.
Version ParseVersion(const VN::WString& text);

// 0 when equal; otherwise +(i + 1) or -(i + 1) for the first part i that
// differs, positive when `a` is greater.
int CompareVersions(const VN::WString& a, const VN::WString& b);
