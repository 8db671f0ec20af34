// name_rules.h -- the rules names in a project follow: Windows file names, versions, folders, roots, extensions
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/text_convert.h"

namespace vnpack {

// ASCII letters folded to lower case; every other byte as it is.
inline std::string Lower(std::string s) { return VN::FoldAsciiText(std::move(s)); }

// Which names a file may have.
enum class NameUse {
    PackedFile,   // a payload member: the setup turns its name into text with the ANSI code page
    CreatedName,  // a name the setup makes from UTF-16 text (folders, shortcuts)
};

// "" when `name` is one usable Windows file name for `use`, else the reason.
std::string CheckWindowsName(const std::string& name, NameUse use = NameUse::PackedFile);

// The scrambled-extension rule of the setup program (HasScrambledExtension),
// for a member path with '/' and extensions in UTF-8.
bool HasListedExtension(const std::string& path, const std::vector<std::string>& extensions);

// A version the setup's comparison reads as intended: one to four decimal
// numbers of at most nine digits, separated by single dots.
bool IsPlainVersion(const std::string& version);

// Named folders an installation can go into, and their CSIDL numbers.
bool LookupLocation(const std::string& name, uint32_t* csidl);
std::string LocationNames();  // "appdata, localappdata, ..." for messages

// Registry roots by their short and long names ("HKCU", "HKEY_CURRENT_USER"),
// as the setup numbers them (0 HKCR, 1 HKCU, 2 HKLM, 3 HKU).
bool LookupRegistryRoot(const std::string& name, uint32_t* root);

// Text from a project (a file name, a key) as a message may show it: control
// characters, C1 controls and bytes that are not UTF-8 become \xNN or \uNNNN,
// so that a name cannot move the cursor or colour a terminal.
std::string ShownText(const std::string& text);

}  // namespace vnpack
