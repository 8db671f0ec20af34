// Which paths a run may write or remove: normal form, the part below a
// folder, and the places of an uninstallation's scope.
#include <gtest/gtest.h>

#include <optional>

#include "engine/removal_scope.h"

namespace {

std::string Shown(const std::optional<VN::WString>& text) {
    return text ? std::string("\"" + VN::Utf16ToUtf8(*text) + "\"") : std::string("none");
}

constexpr const char16_t* kNone = nullptr;

std::optional<VN::WString> Expected(const char16_t* text) {
    return text ? std::optional<VN::WString>(text) : std::nullopt;
}

TEST(RemovalScope, PathsAreNormalisedOrRefused) {
    struct Case {
        const char16_t* path;
        const char16_t* normal;  // kNone: refused
    } cases[] = {
        {u"C:\\Apps\\Lumivox", u"C:\\Apps\\Lumivox"},
        {u"C:/Apps//Lumivox/", u"C:\\Apps\\Lumivox"},
        {u"C:\\Apps\\.\\Lumivox\\data\\..\\a.exe", u"C:\\Apps\\Lumivox\\a.exe"},
        {u"C:\\Apps\\Lumivox\\..\\..\\x", u"C:\\x"},
        {u"C:\\Apps\\..\\..\\x", kNone},  // above the root
        {u"C:\\", u"C:\\"},
        {u"C:", kNone},  // the drive's current folder
        {u"C:x\\y", kNone},
        {u"Apps\\x", kNone},  // relative
        {u"..\\x", kNone},
        {u"", kNone},
        {u"1:\\x", kNone},
        {u"\\\\?\\C:\\x", kNone},  // not normalised by the system either
        {u"\\\\.\\C:\\x", kNone},
        {u"\\\\?\\UNC\\server\\share\\x", kNone},
        {u"\\??\\C:\\x", kNone},
        {u"\\\\server\\share\\x\\..\\y", u"\\\\server\\share\\y"},
        {u"\\\\server\\share", u"\\\\server\\share\\"},
        {u"\\\\server\\share\\..\\other", kNone},
        {u"\\\\server", kNone},
        {u"\\tmp\\x", u"\\tmp\\x"},  // the native form of /tmp/x
        {u"C:\\x\\file.txt:stream", kNone},
        {u"C:\\x\\file.txt::$DATA", kNone},
        {u"C:\\x\\nul", kNone},
        {u"C:\\x\\NUL.txt\\y", kNone},
        {u"C:\\x\\con .txt", kNone},
        {u"C:\\x\\com1", kNone},
        {u"C:\\x\\LPT9.log", kNone},
        {u"C:\\x\\COM\u00B9", kNone},
        {u"C:\\x\\conout$", kNone},
        {u"C:\\x\\console", u"C:\\x\\console"},
        {u"C:\\x\\com10", u"C:\\x\\com10"},
        {u"C:\\x\\nulls.txt", u"C:\\x\\nulls.txt"},
        {u"C:\\x\\a.", kNone},  // Windows would strip the dot and mean "a"
        {u"C:\\x\\a \\b", kNone},
        {u"C:\\x\\...", kNone},
        {u"C:\\x\\.config", u"C:\\x\\.config"},
        {u"C:\\x\\a*", kNone},
        {u"C:\\x\\a?", kNone},
        {u"C:\\x\\a<b", kNone},
        {u"C:\\x\\a|b", kNone},
        {u"C:\\x\\a\"b", kNone},
        {u"C:\\x\\a\tb", kNone},
        {u"C:\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B", u"C:\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.path));
        EXPECT_EQ(Shown(NormalizePath(c.path)), Shown(Expected(c.normal)));
    }
}

TEST(RemovalScope, ThePartBelowAFolder) {
#ifdef _WIN32
    constexpr bool kSystemCase = true;  // the file system's own case table
#else
    constexpr bool kSystemCase = false;
#endif
    struct Case {
        const char16_t* folder;
        const char16_t* path;
        const char16_t* below;  // kNone: elsewhere
    } cases[] = {
        {u"C:\\Apps\\Lumivox", u"C:\\Apps\\Lumivox\\a.exe", u"a.exe"},
        {u"C:\\Apps\\Lumivox", u"c:\\apps\\LUMIVOX\\data\\a.dat", u"data\\a.dat"},
        {u"C:\\Apps\\Lumivox", u"C:\\Apps\\Lumivox", u""},
        {u"C:\\Apps\\Lumivox", u"C:\\Apps\\LumivoxOther\\a.exe", kNone},
        {u"C:\\Apps\\Lumivox", u"C:\\Apps", kNone},
        {u"C:\\Apps\\Lumivox", u"D:\\Apps\\Lumivox\\a.exe", kNone},
        {u"C:\\", u"C:\\x", u"x"},
        {u"\\\\server\\share\\", u"\\\\server\\share\\x", u"x"},
        {u"\\\\server\\share\\", u"\\\\server\\sharex\\x", kNone},
        {u"", u"C:\\x", kNone},
        {u"C:\\\u041F\u0440\u043E", u"C:\\\u043F\u0440\u043E\\x", kSystemCase ? u"x" : kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.folder) + " / " + VN::Utf16ToUtf8(c.path));
        EXPECT_EQ(Shown(PathBelow(c.folder, c.path)), Shown(Expected(c.below)));
    }
}

TEST(RemovalScope, TheInstallationFolderWholeAndTheSettingsPathsOneByOne) {
    RemovalScope scope;
    scope.AddFolder(u"C:\\Apps\\Lumivox\\");
    scope.AddPath(u"C:\\Menu", u"C:\\Menu\\Lumivox");
    scope.AddPath(u"C:\\Menu\\", u"C:\\Menu\\Lumivox\\Lumivox.lnk");
    scope.AddPath(u"C:\\Desk", u"C:\\Desk\\Lumivox.lnk");
    scope.AddPath(u"C:\\Desk", u"C:\\Elsewhere\\x.lnk");  // not in its folder: no place
    scope.AddPath(u"C:\\Desk", u"C:\\Desk\\..\\x.lnk");
    ASSERT_EQ(scope.FolderCount(), 4u);
    EXPECT_TRUE(scope.IsWholeFolder(0));
    EXPECT_FALSE(scope.IsWholeFolder(1) || scope.IsWholeFolder(2) || scope.IsWholeFolder(3));
    EXPECT_EQ(scope.Folder(0), u"C:\\Apps\\Lumivox");
    EXPECT_EQ(scope.Folder(2), u"C:\\Menu");

    struct Case {
        const char16_t* recorded;
        int folder;  // -1: no place
        const char16_t* relative;
    } cases[] = {
        {u"C:\\Apps\\Lumivox\\a.exe", 0, u"a.exe"},
        {u"C:\\Apps\\Lumivox\\data\\..\\b.exe", 0, u"b.exe"},
        {u"C:\\Apps\\Lumivox", 0, u""},
        {u"C:\\Apps\\Lumivox\\..\\Other\\a.exe", -1, nullptr},
        {u"C:\\Apps\\Lumivox\\nul", -1, nullptr},
        {u"C:\\Menu\\Lumivox", 1, u"Lumivox"},
        {u"c:\\menu\\lumivox\\lumivox.lnk", 2, u"Lumivox\\Lumivox.lnk"},
        {u"C:\\Menu\\Lumivox\\Other.lnk", -1, nullptr},
        {u"C:\\Menu\\Lumivox.lnk", -1, nullptr},
        {u"C:\\Menu", -1, nullptr},
        {u"C:\\Desk\\Lumivox.lnk", 3, u"Lumivox.lnk"},
        {u"C:\\Desk\\x.lnk", -1, nullptr},
        {u"C:\\Elsewhere\\x.lnk", -1, nullptr},
        {u"\\\\?\\C:\\Desk\\Lumivox.lnk", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.recorded));
        auto place = scope.Locate(c.recorded);
        ASSERT_EQ(place.has_value(), c.folder >= 0);
        if (!place) continue;
        EXPECT_EQ(place->folder, size_t(c.folder));
        EXPECT_EQ(place->relative, c.relative);
    }
}

}  // namespace
