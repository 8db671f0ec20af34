// platform.h -- the few system services the setup start needs: registry, shell folders, starting a program
#pragma once

#include <cstdint>
#include <optional>

#include "tree/text_convert.h"

namespace platform {

// A REG_SZ or REG_EXPAND_SZ value (not expanded) of at most 1023 characters,
// read from a key opened with read, set-value and create-subkey rights (so a
// key the user may read but not change counts as absent). Absent on any
// failure, for a root code outside 0-3, and for values that are not a
// terminated string of even length.
std::optional<VN::WString> ReadRegistryString(uint32_t root, const VN::WString& key, const VN::WString& name);

// SHGetFolderPathW of a CSIDL for the current user; empty on failure.
VN::WString GetShellFolder(uint32_t csidl);

// ShellExecuteW with the default verb, no parameters, shown normally.
void StartProgram(const VN::WString& path);

}  // namespace platform
