// payload_view.h -- lists a setup's payload and extracts one member with the setup program's own reader
#pragma once

#include <cstdio>
#include <string>

#include "tools/vnpack/host_files.h"

namespace vnpack {

// Prints the trailer words and one line per member to `out`. Throws PackError.
void ListSetup(const fs::path& setup, FILE* out);

// Writes member `member` (looked up as the setup looks names up) to `output`;
// the output is written beside it first and renamed, so a failed extraction
// leaves none. Throws PackError.
void ExtractMember(const fs::path& setup, const std::string& member, const fs::path& output);

}  // namespace vnpack
