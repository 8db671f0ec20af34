// registry_keys.h -- registry roots, key paths as the runs compare them, the log's records of keys made
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tree/text_convert.h"

// Registry roots as the settings number them; any other number names none.
enum class RegistryRoot : uint32_t { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Users = 3 };

// What a settings entry without "root" reads as: no root.
constexpr uint32_t kNoRegistryRoot = 0xFFFFFFFFu;

constexpr bool IsRegistryRoot(uint32_t code) { return code <= uint32_t(RegistryRoot::Users); }

// The key's names joined by single backslashes, none at either end:
// "\A\\B\" -> "A\B". Empty for a key that names no subkey.
VN::WString NormalizeKey(std::u16string_view key);

// True when `parent` is `key` or one of the keys above it. Both are
// normalised; letter case is compared as the registry does for ASCII
// letters (another letter in another case reads as another key, which only
// ever keeps a key).
bool IsKeyOrParent(std::u16string_view parent, std::u16string_view key);

// A key the installation created, as the uninstall log keeps it: the root's
// short name, a backslash and the normalised key ("HKCU\Software\Kestrova").
VN::WString FormatKeyRecord(uint32_t root, std::u16string_view key);
struct KeyRecord {
    uint32_t root = 0;
    VN::WString key;
};
// None for a text that names no root 0-3 or no key below it.
std::optional<KeyRecord> ParseKeyRecord(std::u16string_view text);
