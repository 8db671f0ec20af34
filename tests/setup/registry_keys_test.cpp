// Registry key paths: normal form, key parents, and the log's key records.
#include <gtest/gtest.h>

#include "engine/registry_keys.h"

namespace {

constexpr uint32_t HKCR = 0, HKCU = 1, HKLM = 2, HKU = 3;

TEST(RegistryKeys, KeysAreNormalised) {
    struct Case {
        const char16_t* key;
        const char16_t* normal;
    } cases[] = {
        {u"Software\\Kestrova", u"Software\\Kestrova"},
        {u"\\Software\\\\Kestrova\\", u"Software\\Kestrova"},
        {u"\\\\", u""},
        {u"", u""},
        {u"a b\\.\\..", u"a b\\.\\.."},  // no path rules: the registry has no parent steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.key));
        EXPECT_EQ(NormalizeKey(c.key), c.normal);
    }
}

TEST(RegistryKeys, AKeyAndTheKeysAboveIt) {
    struct Case {
        const char16_t* parent;
        const char16_t* key;
        bool above;
    } cases[] = {
        {u"Software\\Kestrova", u"Software\\Kestrova\\Lumivox", true},
        {u"SOFTWARE\\kestrova", u"Software\\Kestrova\\Lumivox", true},
        {u"Software\\Kestrova\\Lumivox", u"Software\\Kestrova\\Lumivox", true},
        {u"Software\\Kestrova\\Lumivox", u"Software\\Kestrova", false},
        {u"Software\\Kes", u"Software\\Kestrova\\Lumivox", false},
        {u"Software\\Other", u"Software\\Kestrova\\Lumivox", false},
        {u"", u"Software\\Kestrova", false},  // the root is no key of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.parent) + " / " + VN::Utf16ToUtf8(c.key));
        EXPECT_EQ(IsKeyOrParent(c.parent, c.key), c.above);
    }
}

TEST(RegistryKeys, KeyRecordsNameARootAndAKey) {
    EXPECT_EQ(FormatKeyRecord(HKCU, u"\\Software\\\\Kestrova\\"), u"HKCU\\Software\\Kestrova");
    EXPECT_EQ(FormatKeyRecord(HKCR, u"Lumivox.Document"), u"HKCR\\Lumivox.Document");
    EXPECT_EQ(FormatKeyRecord(4, u"Software"), u"");
    struct Case {
        const char16_t* text;
        int root;  // -1: no record
        const char16_t* key;
    } cases[] = {
        {u"HKLM\\SOFTWARE\\Kestrova", int(HKLM), u"SOFTWARE\\Kestrova"},
        {u"HKU\\S-1-5-21-1\\Software", int(HKU), u"S-1-5-21-1\\Software"},
        {u"HKCU\\\\Software\\", int(HKCU), u"Software"},
        {u"HKCU", -1, nullptr},
        {u"HKCU\\", -1, nullptr},
        {u"hkcu\\Software", -1, nullptr},
        {u"HKEY_CURRENT_USER\\Software", -1, nullptr},
        {u"C:\\Software", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.text));
        auto record = ParseKeyRecord(c.text);
        ASSERT_EQ(record.has_value(), c.root >= 0);
        if (!record) continue;
        EXPECT_EQ(record->root, uint32_t(c.root));
        EXPECT_EQ(record->key, c.key);
    }
}

}  // namespace
