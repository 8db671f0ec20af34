// name_rules.h -- the rules names in a project follow: Windows file names, versions, folders, roots, extensions
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/text_convert.h"

namespace vnpack {

// ASCII letters folded to lower case; every other byte as it is.
inline std::string Lower(std::string s) { return VN::FoldAsciiText(std::move(s)); }

// No byte of `text` is 0x80 or above.
inline bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// "" when `name` (UTF-8) is one usable Windows file name, else the reason:
// not UTF-8, a control character, a character Windows refuses, a trailing
// dot or blank, a device name. Letters of any script are welcome: the
// payload stores such names in UTF-8 and marks them so.
std::string CheckWindowsName(const std::string& name);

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
