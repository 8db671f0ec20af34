// name_rules.h -- the rules names in a project follow: Windows file names, versions, folders, roots, extensions
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vnpack {

// ASCII letters folded to lower case; every other byte as it is.
std::string Lower(std::string s);

// "" when `name` is a usable Windows file name in 8-bit ASCII, else the reason.
std::string CheckWindowsName(const std::string& name);

// The scrambled-extension rule of the setup program: the text from the last
// dot of the last path element, compared without regard to ASCII case.
bool HasListedExtension(const std::string& path, const std::vector<std::string>& extensions);

// A version the setup's comparison reads as intended: up to four decimal
// numbers separated by single dots.
bool IsPlainVersion(const std::string& version);

// CSIDL and registry root names accepted beside numbers.
bool LookupCsidl(const std::string& name, uint32_t* csidl);
bool LookupRegistryRoot(const std::string& name, uint32_t* root);

// Text from a project (a file name, a key) as a message may show it: control
// characters, C1 controls and bytes that are not UTF-8 become \xNN or \uNNNN,
// so that a name cannot move the cursor or colour a terminal.
std::string ShownText(const std::string& text);

}  // namespace vnpack
