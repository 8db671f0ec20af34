// Joining, combining and cutting paths, as the settings' folders and names and the module path are; device names.
#include <gtest/gtest.h>

#include "tree/path_text.h"

namespace {

TEST(Paths, CombinePathResolvesRootsDrivesAndDots) {
    const struct {
        VN::WString folder, more, combined;
    } cases[] = {
        {u"C:\\Program Files", u"Lumivox", u"C:\\Program Files\\Lumivox"},
        {u"C:\\Apps\\", u"Lumivox", u"C:\\Apps\\Lumivox"},        // one backslash between
        {u"C:\\Apps", u"Lumivox\\", u"C:\\Apps\\Lumivox\\"},      // a trailing one stays
        {u"C:\\Apps\\", u"", u"C:\\Apps\\"},
        {u"C:", u"Lumivox", u"C:\\Lumivox"},
        // dots
        {u"C:\\Apps\\Old", u"..\\Lumivox", u"C:\\Apps\\Lumivox"},
        {u"C:\\Apps", u".\\a\\.\\b", u"C:\\Apps\\a\\b"},
        {u"C:\\Apps", u"a\\..\\..\\..", u"C:\\"},                 // never above the root
        {u"C:\\Apps", u"..\\..\\..\\x", u"C:\\x"},
        {u"C:\\", u"..", u"C:\\"},
        {u"C:\\Apps\\..", u"", u"C:\\"},                          // the folder alone is resolved too
        {u"Apps\\Old", u"..\\..\\..\\x", u"x"},
        // absolute parts
        {u"C:\\Apps", u"D:\\Other\\..\\Lumivox", u"D:\\Lumivox"}, // a drive replaces the folder
        {u"C:\\Apps\\Old", u"\\Root", u"C:\\Root"},               // a root keeps only the folder's drive
        {u"Apps", u"\\Root", u"\\Root"},
        {u"\\Apps", u"..\\x", u"\\x"},
        // empty parts
        {u"C:\\Apps", u"", u"C:\\Apps"},
        {u"", u"Lumivox", u"Lumivox"},
        {u"", u"..\\Lumivox", u"Lumivox"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CombinePath(c.folder, c.more), c.combined)
            << "'" << VN::Utf16ToUtf8(c.folder) << "' + '" << VN::Utf16ToUtf8(c.more) << "'";
    }
}

TEST(Paths, JoinPathPutsExactlyOneBackslashBetween) {
    struct Case {
        VN::WString base, tail, joined;
    } cases[] = {
        {u"C:\\A\\", u"\\b", u"C:\\A\\b"},
        {u"C:\\A\\", u"b", u"C:\\A\\b"},
        {u"C:\\A", u"\\b", u"C:\\A\\b"},
        {u"C:\\A", u"b", u"C:\\A\\b"},
        {u"C:\\A", u"", u"C:\\A"},
        {u"C:\\Setup", u"Project\\", u"C:\\Setup\\Project\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.base, c.tail), c.joined);
    EXPECT_EQ(JoinPath(JoinPath(u"C:\\Setup", u"Project\\"), u"set.vndt"), u"C:\\Setup\\Project\\set.vndt");
}

TEST(Paths, RemoveFileSpecKeepsTheRoot) {
    EXPECT_EQ(RemoveFileSpec(u"C:\\Users\\me\\Temp\\vnu001fa0ff1234c56e\\Uninst.exe"),
              u"C:\\Users\\me\\Temp\\vnu001fa0ff1234c56e");
    EXPECT_EQ(RemoveFileSpec(u"C:\\setup.exe"), u"C:\\");
    EXPECT_EQ(RemoveFileSpec(u"\\setup.exe"), u"\\");
}

TEST(Paths, SameFilePathFoldsOnlyLatinLetters) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        {u"C:\\Apps\\Lumivox\\Lumivox.exe", u"c:\\apps\\LUMIVOX\\lumivox.EXE", true},
        {u"C:\\Программы\\L.exe", u"C:\\программы\\L.exe", false},  // Cyrillic case differs
        {u"C:\\Café\\L.exe", u"C:\\CafÉ\\L.exe", false},
        {u"C:\\Apps\\L.exe", u"C:\\Apps\\L.exe ", false},
        {u"C:\\Apps\\[.exe", u"C:\\Apps\\{.exe", false},  // not letters, 32 apart
        {u"", u"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFilePath(c.a, c.b), c.same) << VN::Utf16ToUtf8(c.a);
}

TEST(Paths, AddBackslashOnlyWhereNoSeparatorEndsThePath) {
    const struct {
        VN::WString path, added;
    } cases[] = {
        {u"C:\\Out", u"C:\\Out\\"},
        {u"C:\\Out\\", u"C:\\Out\\"},
        {u"C:\\Out/", u"C:\\Out/"},  // Windows reads a slash as a separator
        {u"C:", u"C:\\"},
        {u"", u"\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddBackslash(c.path), c.added) << VN::Utf16ToUtf8(c.path);
}

TEST(Paths, ExtensionStartsAtTheLastDotOfTheLastElement) {
    const struct {
        VN::WString name, extension;
    } cases[] = {
        {u"data.pak", u".pak"},
        {u"a.tar.gz", u".gz"},
        {u"Folder.d\\data", u""},   // the dot belongs to a folder
        {u"Folder.d/data", u""},
        {u"note. txt", u""},          // a blank after the dot: no extension
        {u"noext", u""},
        {u"trailing.", u"."},
        {u"dir\\.hidden", u".hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.name), c.extension) << VN::Utf16ToUtf8(c.name);
}

// The names Windows opens as devices wherever they stand: a setup that
// created "C:\App\aux.txt" would write to the device or fail, and an
// uninstallation that removed "nul" would touch it.
TEST(Paths, DeviceNamesAsWindowsReadsThem) {
    const struct {
        const char16_t* name;
        bool device;
    } cases[] = {
        {u"CON", true},
        {u"con", true},
        {u"Prn", true},
        {u"aUx", true},
        {u"NUL", true},
        {u"con.txt", true},             // whatever extension follows
        {u"NUL.tar.gz", true},          // cut at the first dot
        {u"nul.", true},
        {u"nul ", true},                // blanks before the end or the dot go
        {u"nul   .txt", true},
        {u"com1:", true},               // the old form with a colon
        {u"COM1", true},
        {u"com9.log", true},
        {u"LPT1", true},
        {u"Lpt9.txt", true},
        {u"COM\u00B9", true},           // superscript one, two and three count as digits
        {u"lpt\u00B2.txt", true},
        {u"LPT\u00B3", true},
        {u"CONIN$", true},              // the console's own names
        {u"conout$.txt", true},
        {u"COM0", false},               // ports count from one
        {u"LPT0.txt", false},
        {u"COM10", false},
        {u"LPT10", false},
        {u"COM", false},
        {u"LPT", false},
        {u"COM\u2074", false},          // superscript four is no digit here
        {u"COM\u00B9\u00B9", false},
        {u"console", false},
        {u"nul1", false},
        {u"nulls.txt", false},
        {u"CONIN", false},
        {u" nul", false},               // a leading blank stays part of the name
        {u"file.con", false},           // only the part before the dot counts
        {u".nul", false},
        {u"\uFF23\uFF2F\uFF2E", false}, // full-width letters do not fold onto ASCII
        {u"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << VN::Utf16ToUtf8(c.name);
}

}  // namespace
