// The user's Windows language read from the registry (runs under Wine, in a fresh prefix).
#include <windows.h>

#include "texts_fixture.h"

namespace {

const wchar_t kKey[] = L"Control Panel\\International";

class UserLanguage : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
        saved_.resize(4096);
        savedBytes_ = DWORD(saved_.size());
        hadValue_ = RegQueryValueExW(key_, L"sLanguage", nullptr, &savedType_, saved_.data(),
                                     &savedBytes_) == ERROR_SUCCESS;
    }
    void TearDown() override {
        if (hadValue_) {
            RegSetValueExW(key_, L"sLanguage", 0, savedType_, saved_.data(), savedBytes_);
        } else {
            RegDeleteValueW(key_, L"sLanguage");
        }
        RegCloseKey(key_);
        TextsTest::TearDown();
    }

    void Write(DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(RegSetValueExW(key_, L"sLanguage", 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
    }
    void WriteText(const std::wstring& text, DWORD type = REG_SZ) {
        Write(type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    void PrepareRuPack() {
        GetLangsMap()[u"RUS"] = u"ru";
        LoadLanguagePack(MakeEnRuPack());
    }

    HKEY key_ = nullptr;
    std::vector<BYTE> saved_;
    DWORD savedBytes_ = 0;
    DWORD savedType_ = 0;
    bool hadValue_ = false;
};

TEST_F(UserLanguage, DefaultCodeFromTheStoredAbbreviation) {
    struct Case {
        const char* what;
        DWORD type;
        std::wstring text;
        VN::WString code;
        VN::WString current;
    } cases[] = {
        {"mapped", REG_SZ, L"RUS", u"ru", u"ru"},
        {"expandable string", REG_EXPAND_SZ, L"RUS", u"ru", u"ru"},
        {"not mapped", REG_SZ, L"FRA", u"en", u""},
        {"binary data", REG_BINARY, L"RUS", u"en", u""},
    };
    for (const Case& c : cases) {
        ResetAll();
        PrepareRuPack();
        WriteText(c.text, c.type);
        EXPECT_EQ(DefaultLanguageCode(), c.code) << c.what;
        EXPECT_EQ(GetLanguageCode(), c.current) << c.what;
    }
}

TEST_F(UserLanguage, MissingOrOddValuesCountAsAbsent) {
    RegDeleteValueW(key_, L"sLanguage");
    EXPECT_FALSE(ReadUserLanguageAbbreviation().has_value());

    DWORD number = 0x535552;  // "RUS" as bytes, but not a string
    Write(REG_DWORD, &number, sizeof(number));
    EXPECT_FALSE(ReadUserLanguageAbbreviation().has_value());

    Write(REG_SZ, L"RUS", 3 * sizeof(wchar_t));  // stored without its terminator
    EXPECT_EQ(ReadUserLanguageAbbreviation(), VN::WString(u"RUS"));

    WriteText(std::wstring(127, L'x'));  // the longest text that fits
    EXPECT_EQ(ReadUserLanguageAbbreviation(), VN::WString(127, u'x'));
    WriteText(std::wstring(128, L'x'));
    EXPECT_FALSE(ReadUserLanguageAbbreviation().has_value());
    Write(REG_SZ, std::wstring(128, L'x').c_str(), 128 * sizeof(wchar_t));
    EXPECT_FALSE(ReadUserLanguageAbbreviation().has_value());
}

TEST_F(UserLanguage, StoredCodeWinsOverTheWindowsLanguage) {
    PrepareRuPack();
    WriteText(L"RUS");
    EXPECT_EQ(ChooseStartupLanguage(VN::WString(u"en")), 0);
    EXPECT_EQ(GetLanguageCode(), u"en");

    // Nothing stored: the Windows language decides.
    EXPECT_EQ(ChooseStartupLanguage(std::nullopt), 1);
    EXPECT_EQ(GetLanguageCode(), u"ru");
}

}  // namespace
