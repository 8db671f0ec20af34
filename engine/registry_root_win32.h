// registry_root_win32.h -- the registry roots as the settings number them (0-3)
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform {

// Null for a code outside 0-3: such an entry names no root and is skipped.
inline HKEY RegistryRootKey(uint32_t root) {
    switch (root) {
        case 0: return HKEY_CLASSES_ROOT;
        case 1: return HKEY_CURRENT_USER;
        case 2: return HKEY_LOCAL_MACHINE;
        case 3: return HKEY_USERS;
        default: return nullptr;
    }
}

}  // namespace platform
