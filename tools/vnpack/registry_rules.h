// registry_rules.h -- which registry keys an uninstallation may delete whole: a product's own, never one that others share
#pragma once

#include <cstdint>
#include <string>

namespace vnpack {

// Why a key may not be deleted with everything below it, or Allowed.
enum class WholeKeyRule {
    Allowed,
    Root,             // names no key below the root (or, under HKU, below a user's hive)
    OutsideSoftware,  // the system's or the user's own settings: SYSTEM, Control Panel, Environment, ...
    TooShallow,       // Software itself, or a key directly below it that a publisher's products share
    SharedClass,      // Software\Classes, a file type (.ext), a class root (CLSID, *, Directory, ...) or a handler list
    SystemKey,        // Windows' own keys: below Software\Microsoft all but an uninstall entry or an App Paths
                      // entry, and Software\Policies
};

// `key` below the root 0-3 (HKCR, HKCU, HKLM, HKU) as the project writes it.
// Letter case does not matter; HKCR is read as Software\Classes, and a
// Wow6432Node below Software as the key it mirrors.
WholeKeyRule CheckWholeKeyDeletion(uint32_t root, const std::string& key);

}  // namespace vnpack
