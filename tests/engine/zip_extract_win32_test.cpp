// zip_extract_win32_test.cpp -- extracted files on Windows: attributes and the three file times
#include <gtest/gtest.h>

#include <windows.h>

#include "zip_test_support.h"

namespace {

// Joins the two 32-bit halves into one tick count. The cast must come before the shift, since
// shifting a 32-bit value by 32 is undefined. A high part of 1 and a low part of 5 give
// 4294967301.
uint64_t Value(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Wine keeps no creation time on a Linux file system: it answers the write
// time, so a creation time that differs from it cannot be seen there.
bool KeepsCreationTime() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr; }

TEST(ZipExtractWin32, AttributesAndTimesOfTheEntryRecord) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide());
    struct Case {
        const char16_t* member;
        DWORD attributes;
    } cases[] = {
        {u"stored.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {u"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {u"unix_ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {u"unix_rw.txt", FILE_ATTRIBUTE_ARCHIVE},
        {u"ut.txt", FILE_ATTRIBUTE_ARCHIVE},  // three different times
    };
    for (const Case& c : cases) {
        ZipEntry entry;
        ASSERT_TRUE(f.archive.FindEntry(c.member, &entry));
        SCOPED_TRACE(VN::Utf16ToUtf8(entry.name));
        // The full path serves the Windows calls below, while the extraction gets only the part
        // relative to the base folder. Both must name the same file.
        VN::WString path = scratch.Wide() + u"\\sub\\" + entry.name;
        ASSERT_EQ(f.archive.ExtractEntryToFile(entry.index, u"sub\\" + entry.name), ExtractStatus::Ok);
        // The whole attribute value is compared, so an extra bit fails the test just as a missing
        // one does.
        EXPECT_EQ(GetFileAttributesW(VN::WidePtr(path)), c.attributes);

        // Read access is enough to query times, and asking for write access would be refused for
        // the members extracted as read-only.
        HANDLE h = CreateFileW(VN::WidePtr(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME creation, access, write;
        ASSERT_TRUE(GetFileTime(h, &creation, &access, &write));
        CloseHandle(h);
        // Where the creation time is not kept, the check still runs for entries whose creation and
        // write times are equal, as the answer is then the same.
        if (KeepsCreationTime() || entry.creationTime == entry.lastWriteTime) {
            EXPECT_EQ(Value(creation), entry.creationTime);
        }
        EXPECT_EQ(Value(access), entry.lastAccessTime);
        EXPECT_EQ(Value(write), entry.lastWriteTime);
    }
}

TEST(ZipExtractWin32, DriveTargetGoesToItsOwnFolder) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(u"C:\\never-made");
    VN::WString target = scratch.Wide() + u"\\x.txt";
    // The test depends on a scratch path that starts with a drive letter; with another form of
    // path it would not exercise a drive target.
    ASSERT_EQ(target[1], u':');
    ZipEntry entry;
    ASSERT_TRUE(f.archive.FindEntry(u"Dup.txt", &entry));
    EXPECT_EQ(f.archive.ExtractEntryToFile(entry.index, target), ExtractStatus::Ok);
    EXPECT_NE(GetFileAttributesW(VN::WidePtr(target)), INVALID_FILE_ATTRIBUTES);
    // INVALID_FILE_ATTRIBUTES is the answer for a path that does not exist, so this shows the base
    // folder was not created on the way.
    EXPECT_EQ(GetFileAttributesW(L"C:\\never-made"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
