// Registry read-back and shell folders through the real Win32 calls (under Wine, in a fresh prefix).
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/platform.h"
#include "engine/settings.h"
#include "engine/setup_state.h"

namespace {

const wchar_t* kKey = L"SOFTWARE\\VnisTest\\ReadBack";

class RegistryReadBack : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        ResetSetupState();
    }
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }
    HKEY key_ = nullptr;
};

TEST_F(RegistryReadBack, OnlyTerminatedStringsOfEvenLengthAreRead) {
    const wchar_t text[] = L"2.1.2";
    SetRaw(L"sz", REG_SZ, text, sizeof(text));
    SetRaw(L"expand", REG_EXPAND_SZ, L"%TEMP%", 14);
    SetRaw(L"odd", REG_SZ, text, 11);
    DWORD number = 5;
    SetRaw(L"dword", REG_DWORD, &number, 4);
    std::wstring long1024(1024, L'x');
    SetRaw(L"toolong", REG_SZ, long1024.c_str(), DWORD((long1024.size() + 1) * 2));
    std::wstring fits(1023, L'y');
    SetRaw(L"fits", REG_SZ, fits.c_str(), DWORD((fits.size() + 1) * 2));

    const VN::WString key = VN::FromWide(kKey);
    EXPECT_EQ(platform::ReadRegistryString(1, key, u"sz").value_or(u"absent"), u"2.1.2");
    EXPECT_EQ(platform::ReadRegistryString(1, key, u"expand").value_or(u"absent"), u"%TEMP%");  // not expanded
    // (A value stored without its terminator cannot be shown here: Wine
    // terminates it when it is read.)
    for (const char16_t* absent : {u"odd", u"dword", u"toolong", u"missing"})
        EXPECT_FALSE(platform::ReadRegistryString(1, key, absent).has_value()) << VN::Utf16ToUtf8(absent);
    EXPECT_EQ(platform::ReadRegistryString(1, key, u"fits").value_or(u"").size(), 1023u);
    EXPECT_FALSE(platform::ReadRegistryString(7, key, u"sz").has_value());  // no such root
    EXPECT_FALSE(platform::ReadRegistryString(1, u"SOFTWARE\\VnisTest\\Missing", u"sz").has_value());
}

TEST_F(RegistryReadBack, TheAppEntryOfTheSettingsNamesTheKey) {
    const wchar_t text[] = L"C:\\Apps\\Lumivox";
    SetRaw(L"InstallDir", REG_SZ, text, sizeof(text));
    DataNode* app = GetSetupState().settings.FindChild("reg", true)->FindChild("reg", true);
    app->SetValue(DataValue::MakeWord("root", DataType::Dword, 1));
    app->SetWString("key", VN::FromWide(kKey));
    EXPECT_EQ(ReadAppRegistryValue(u"InstallDir").value_or(u"absent"), u"C:\\Apps\\Lumivox");
    EXPECT_FALSE(ReadAppRegistryValue(u"Language").has_value());
}

TEST(ShellFolders, ApplicationDataIsKnown) {
    VN::WString appData = platform::GetShellFolder(26);
    EXPECT_FALSE(appData.empty());
    EXPECT_NE(GetFileAttributesW(VN::WidePtr(appData)), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
