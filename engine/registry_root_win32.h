// registry_root_win32.h -- the registry roots' handles and the access the setup opens its keys with
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/registry_keys.h"

namespace platform {

// Read, set-value and create-subkey (0x2001F), for every key the setup
// opens: a value then counts as absent for a user who could read but not
// update the key, and the runs can write and delete below it.
constexpr REGSAM kKeyAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
static_assert(kKeyAccess == 0x2001F);

// Null for a number that names no root: such an entry is skipped.
inline HKEY RegistryRootKey(uint32_t root) {
    switch (RegistryRoot(root)) {
        case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
        case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
        case RegistryRoot::Users: return HKEY_USERS;
    }
    return nullptr;
}

}  // namespace platform
