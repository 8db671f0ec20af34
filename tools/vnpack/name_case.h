// name_case.h -- file names compared as Windows compares them: letter case folded in every script
#pragma once

#include <string>

namespace vnpack {

// A UTF-16 unit as Windows' file systems see it when they ignore case.
char16_t UpcaseForNames(char16_t c);

// `name` (UTF-8) with every letter upcased by UpcaseForNames: two names
// Windows takes for one file ("Ä.txt" and "ä.txt", "ФАЙЛ" and "Файл") fold
// to the same text. For comparisons and map keys only, never for output.
std::string FoldNameCase(const std::string& name);

}  // namespace vnpack
