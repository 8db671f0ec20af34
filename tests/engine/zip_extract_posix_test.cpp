// zip_extract_posix_test.cpp -- what POSIX can show of extracted attributes and times
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "zip_test_support.h"

namespace {

// Turns seconds and nanoseconds since 1970 into 100-nanosecond ticks since 1601, the unit of the
// entry's time fields. Nanoseconds below a full tick are dropped: 1 s and 250 ns give 11644473601
// * 10000000 + 2.
uint64_t FileTimeOf(const struct timespec& ts) {
    return (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
}

TEST(ZipExtractPosix, ReadOnlyMembersLoseTheirWriteBitsAndTimesAreSet) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide());
    struct Case {
        const char16_t* member;
        bool readOnly;
    } cases[] = {{u"stored.txt", true}, {u"unix_ro.txt", true}, {u"unix_rw.txt", false}, {u"ut.txt", false}};
    for (const Case& c : cases) {
        ZipEntry entry;
        ASSERT_TRUE(f.archive.FindEntry(c.member, &entry));
        ASSERT_EQ(f.archive.ExtractEntryToFile(entry.index, entry.name), ExtractStatus::Ok);
        struct stat st;
        ASSERT_EQ(stat((scratch.Path() / std::string(VN::Utf16ToUtf8(entry.name))).c_str(), &st), 0);
        // The mask 0222 covers the write bits of owner, group and others, so one bit left set
        // makes the file count as writable.
        EXPECT_EQ((st.st_mode & 0222) == 0, c.readOnly) << VN::Utf16ToUtf8(entry.name);
        EXPECT_EQ(FileTimeOf(st.st_mtim), entry.lastWriteTime);
        // Nothing has read the file's content yet; a read before stat could move the access time.
        EXPECT_EQ(FileTimeOf(st.st_atim), entry.lastAccessTime);
    }
}

}  // namespace
