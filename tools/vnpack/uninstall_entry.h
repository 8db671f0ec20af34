// uninstall_entry.h -- the project's [uninstall_entry] table read into the settings node "arp"
#pragma once

#include <string>
#include <vector>

#include "tools/vnpack/project.h"
#include "tools/vnpack/toml_reader.h"

namespace vnpack {

// Reads [uninstall_entry] (when the project has one) into `settings`'s
// child "arp", and refuses a [reg.NAME] entry that writes the same
// installed-programs key by hand: the two would fight over its values, and
// the uninstallation deletes the key whole. Call after the registry entries
// and the files are read. Throws PackError.
void ReadUninstallEntry(const TomlReader& toml, DataNode& settings, const std::vector<AppFile>& files,
                        const std::string& uninstaller);

// "" when `name` can be the entry's key: one key name below
// ...\CurrentVersion\Uninstall, which the setup also checks; else the reason.
std::string CheckEntryKeyName(const std::string& name);

// The registry key of a [reg.NAME] entry in one spelling: backslashes
// single, none at either end, ASCII letters in lower case (the registry
// compares key names without regard to case).
std::string NormalKeyPath(const std::string& key);

}  // namespace vnpack
