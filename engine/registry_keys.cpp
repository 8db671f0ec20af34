// registry_keys.cpp -- key paths and key records
#include "engine/registry_keys.h"

namespace {

// indexed by RegistryRoot
constexpr const char16_t* kRootNames[] = {u"HKCR", u"HKCU", u"HKLM", u"HKU"};

}  // namespace

VN::WString NormalizeKey(std::u16string_view key) {
    VN::WString normal;
    for (size_t i = 0; i < key.size(); ++i) {
        // A backslash is kept only right after a name character, so leading and repeated ones drop
        // out as the text is copied.
        if (key[i] != u'\\')
            normal += key[i];
        else if (!normal.empty() && normal.back() != u'\\')
            normal += u'\\';
    }
    // At most one closing backslash can be left here, so a single pop is enough.
    if (!normal.empty() && normal.back() == u'\\') normal.pop_back();
    return normal;
}

bool IsKeyOrParent(std::u16string_view parent, std::u16string_view key) {
    if (parent.empty() || parent.size() > key.size()) return false;
    // A longer key must continue with a backslash: "A\B" is above "A\B\C" but not above "A\BC",
    // where index 3 holds "C".
    if (parent.size() < key.size() && key[parent.size()] != u'\\') return false;
    return VN::EqualIgnoringAsciiCase(parent, key.substr(0, parent.size()));
}

VN::WString FormatKeyRecord(uint32_t root, std::u16string_view key) {
    // Guards the table index, since a root above 3 would read past the four names.
    if (!IsRegistryRoot(root)) return VN::WString();
    VN::WString record = kRootNames[root];
    record += u'\\';
    record += NormalizeKey(key);
    return record;
}

std::optional<KeyRecord> ParseKeyRecord(std::u16string_view text) {
    size_t cut = text.find(u'\\');
    for (uint32_t root = 0; cut != std::u16string_view::npos && IsRegistryRoot(root); ++root) {
        if (text.substr(0, cut) != kRootNames[root]) continue;
        KeyRecord record{root, NormalizeKey(text.substr(cut + 1))};
        // "HKCU\" has a root but no key, and a record of it would stand for the whole root.
        if (record.key.empty()) break;
        return record;
    }
    return std::nullopt;
}
