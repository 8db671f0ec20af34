// Joining, combining and cutting paths, as the settings' folders and names and the module path are.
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

}  // namespace
