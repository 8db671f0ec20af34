// registry_rules_test.cpp -- the keys vnpack lets an entry delete whole, and those it refuses
#include <gtest/gtest.h>

#include <string>

#include "tools/vnpack/registry_rules.h"

namespace {

constexpr uint32_t HKCR = 0, HKCU = 1, HKLM = 2, HKU = 3;

TEST(RegistryRules, SharedKeysAreNeverDeletedWhole) {
    using R = vnpack::WholeKeyRule;
    struct Case {
        uint32_t root;
        const char* key;
        R rule;
    } cases[] = {
        // a product's own key and its uninstall entry
        {HKCU, "Software\\Kestrova\\Lumivox", R::Allowed},
        {HKLM, "SOFTWARE\\Kestrova\\Lumivox\\Plugins", R::Allowed},
        {HKCU, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivox", R::Allowed},
        {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Lumivox.exe", R::Allowed},
        {HKLM, "Software\\Wow6432Node\\Kestrova\\Lumivox", R::Allowed},
        {HKU, "S-1-5-21-1\\Software\\Kestrova\\Lumivox", R::Allowed},
        {HKCR, "Lumivox.Document", R::Allowed},
        {HKCR, "CLSID\\{6B29FC40-CA47-1067-B31D-00DD010662DA}", R::Allowed},
        {HKCU, "Software\\Classes\\Directory\\shell\\Lumivox", R::Allowed},
        {HKCU, "Software\\Clients\\Media\\Lumivox", R::Allowed},
        {HKCU, "\\Software\\\\Kestrova\\Lumivox\\", R::Allowed},
        // the root, or a user's whole hive
        {HKCU, "", R::Root},
        {HKCU, "\\", R::Root},
        {HKU, "S-1-5-21-1", R::Root},
        {HKU, ".DEFAULT\\", R::Root},
        {7, "Software\\Kestrova\\Lumivox", R::Root},
        // not below Software
        {HKLM, "SYSTEM\\CurrentControlSet\\Services\\Lumivox", R::OutsideSoftware},
        {HKCU, "Control Panel\\Desktop", R::OutsideSoftware},
        {HKCU, "Environment", R::OutsideSoftware},
        {HKU, "S-1-5-21-1\\Environment", R::OutsideSoftware},
        // Software itself and a publisher's key shared by its products
        {HKCU, "Software", R::TooShallow},
        {HKLM, "software", R::TooShallow},
        {HKCU, "Software\\Kestrova", R::TooShallow},
        {HKLM, "SOFTWARE\\Wow6432Node", R::TooShallow},
        {HKLM, "SOFTWARE\\Wow6432Node\\Kestrova", R::TooShallow},
        {HKCU, "Software\\Clients\\Mail", R::TooShallow},
        // classes: the root, file types, class roots and handler lists
        {HKCU, "Software\\Classes", R::SharedClass},
        {HKCR, "", R::SharedClass},
        {HKCR, ".txt", R::SharedClass},
        {HKCU, "Software\\Classes\\.lmv", R::SharedClass},
        {HKCR, ".txt\\OpenWithProgids", R::SharedClass},
        {HKCR, "CLSID", R::SharedClass},
        {HKCR, "*", R::SharedClass},
        {HKCR, "*\\shellex\\ContextMenuHandlers", R::SharedClass},
        {HKCR, "Directory\\shell", R::SharedClass},
        {HKCR, "Lumivox.Document\\shell", R::SharedClass},
        {HKLM, "Software\\Classes\\Wow6432Node\\CLSID", R::SharedClass},
        {HKU, "S-1-5-21-1_Classes\\.txt", R::SharedClass},
        // Windows' own keys
        {HKCU, "Software\\Microsoft", R::TooShallow},
        {HKCU, "Software\\Microsoft\\Windows", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", R::SystemKey},
        {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", R::SystemKey},
        {HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run", R::SystemKey},
        {HKLM, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", R::SystemKey},
        {HKLM, "SOFTWARE\\WOW6432NODE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", R::SystemKey},
        {HKLM, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", R::SystemKey},
        {HKCU, "Software\\Microsoft\\Office\\Lumivox", R::SystemKey},
        {HKLM, "SOFTWARE\\Policies\\Kestrova\\Lumivox", R::SystemKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.root) + " " + c.key);
        EXPECT_EQ(vnpack::CheckWholeKeyDeletion(c.root, c.key), c.rule);
    }
}

}  // namespace
