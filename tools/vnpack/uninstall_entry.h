// uninstall_entry.h -- the project's [uninstall_entry] table read into the settings node "arp"
#pragma once

#include <string>
#include <vector>

#include "tools/vnpack/project.h"
#include "tools/vnpack/toml_reader.h"

namespace vnpack {

// What [product] gives the entry where [uninstall_entry] leaves a value out.
struct EntryDefaults {
    std::string key;          // the installation folder's name: the product code, the same in every version
    std::string displayName;  // the product's name
    std::string publisher;    // "" when the product names none
    std::string icon;         // the executable
    bool perUser = false;     // HKCU when true, else HKLM
};

// Reads the [uninstall_entry] table into `settings`'s child "arp". Call
// after the files are read (the icon must be one of them). Throws PackError.
void ReadUninstallEntry(const TomlReader& toml, const toml::table& table, const EntryDefaults& defaults,
                        DataNode& settings, const std::vector<AppFile>& files, const std::string& uninstaller);

// True when the registry entry `entry` (a child of the settings' "reg")
// writes at or below the installed-programs entry's key in "arp": the two
// would fight over its values, and the uninstallation deletes the entry's
// key whole. The project's own macros are put in first.
bool WritesUninstallEntry(const DataNode& settings, const DataNode& entry);

// "" when `name` can be the entry's key: one key name below
// ...\CurrentVersion\Uninstall, which the setup also checks; else the reason.
std::string CheckEntryKeyName(const std::string& name);

// The registry key of a registry entry in one spelling: backslashes
// single, none at either end, ASCII letters in lower case (the registry
// compares key names without regard to case).
std::string NormalKeyPath(const std::string& key);

}  // namespace vnpack
