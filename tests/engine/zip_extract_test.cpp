// zip_extract_test.cpp -- extraction of members into real files and folders
#include <gtest/gtest.h>

#include "zip_test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives -1 for a name the archive lacks. ExtractEntryToFile answers that index with NotFound, so a
// wrong name in a test shows up as a failed status check and not as a bad access.
int32_t IndexOf(ZipArchive& archive, const VN::WString& name) {
    ZipEntry entry;
    return archive.FindEntry(name, &entry) ? entry.index : -1;
}

TEST(ZipExtractToFile, CreatesMissingFoldersUnderTheBaseFolder) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("appended_abs.exe"));
    f.archive.SetBaseFolder(scratch.Wide("out"));  // missing: created too
    // The target mixes both separators on purpose: the backslash and the slash must each start a
    // new folder level, on every platform the test runs on.
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"sub/file.txt"), u"sub\\deeper/file.txt"),
              ExtractStatus::Ok);
    std::string text = ReadWholeFile(scratch.Path() / "out" / "sub" / "deeper" / "file.txt");
    EXPECT_EQ(text.size(), 120000u);
    EXPECT_EQ(text.substr(0, 15), "line 00000 of a");

    // The target name is the caller's; the stored name plays no part.
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"set.vndt"), u"renamed.bin"), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "out" / "renamed.bin").substr(0, 4), "VNDT");
}

TEST(ZipExtractToFile, RepeatedMembersAndAFolderRemovedBetweenFiles) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("large_parts.zip"));
    f.archive.SetBaseFolder(scratch.Wide("out"));
    int32_t stored = IndexOf(f.archive, u"stored.bin");
    ASSERT_EQ(f.archive.ExtractEntryToFile(stored, u"one.bin"), ExtractStatus::Ok);
    // The same index is extracted twice through one archive object, so the second run must deliver
    // the whole member again, whatever reading position the first one left.
    ASSERT_EQ(f.archive.ExtractEntryToFile(stored, u"two.bin"), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "out" / "one.bin"), LongText());
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "out" / "two.bin"), LongText());

    // The next file into the same folder must make it again.
    fs::remove_all(scratch.Path() / "out");
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"deflated.txt"), u"three.txt"), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "out" / "three.txt"), LongText());
}

TEST(ZipExtractToFile, DirectoryMemberOnlyMakesFolders) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide());
    // The target has no trailing separator, so it is the member, not the target name, that makes
    // the last part a folder instead of a file.
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"dosdir/"), u"made\\here"), ExtractStatus::Ok);
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "made" / "here"));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path() / "made" / "here"), fs::directory_iterator()), 0);
}

TEST(ZipExtractToFile, AbsoluteTargetIgnoresTheBaseFolder) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide("base"));
    VN::WString target = scratch.Wide("abs") + u"\\x.txt";  // begins with a drive (Windows) or a slash
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"Dup.txt"), target), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "abs" / "x.txt"), "first");
    // The base folder must not appear even as an empty side effect: it is made only when a
    // relative target needs it.
    EXPECT_FALSE(fs::exists(scratch.Path() / "base"));
}

TEST(ZipExtractToFile, ReplacesAnExistingFile) {
    ScratchFolder scratch;
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide());
    {
        // The inner scope destroys the stream before the extraction opens the same path again.
        VN::FileStream old;
        ASSERT_TRUE(old.Open(scratch.Wide("dup.txt"), false));
        // The old content is 25 bytes and the new one 5. Overwriting without truncating would
        // leave "firsth longer old content", which the comparison of the whole file below catches.
        old.Write("a much longer old content", 25);
    }
    // The spelling differs from the "Dup.txt" used for the absolute target, yet the same content
    // is expected: the lookup ignores case.
    ASSERT_EQ(f.archive.ExtractEntryToFile(IndexOf(f.archive, u"dup.TXT"), u"dup.txt"), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(scratch.Path() / "dup.txt"), "first");
}

// The blocks use separate archives but share one scratch folder, so each case needs a target name
// of its own. Otherwise a file left by an earlier case could satisfy or spoil a later existence
// check.
TEST(ZipExtractToFile, FailuresReportTheirStatusAndLeaveWhatTheyCreated) {
    ScratchFolder scratch;
    {
        FixtureArchive f;  // created, then refused: the file stays empty
        ASSERT_TRUE(f.Open("damaged_encrypted.zip"));
        f.archive.SetBaseFolder(scratch.Wide());
        EXPECT_EQ(f.archive.ExtractEntryToFile(0, u"secret.txt"), ExtractStatus::Unsupported);
        ASSERT_TRUE(fs::exists(scratch.Path() / "secret.txt"));
        EXPECT_EQ(fs::file_size(scratch.Path() / "secret.txt"), 0u);
    }
    {
        FixtureArchive f;  // all data written, then the CRC-32 disagrees
        ASSERT_TRUE(f.Open("damaged_crc_deflated.zip"));
        f.archive.SetBaseFolder(scratch.Wide());
        EXPECT_EQ(f.archive.ExtractEntryToFile(1, u"crc.txt"), ExtractStatus::DataError);
        EXPECT_TRUE(fs::exists(scratch.Path() / "crc.txt"));
        // Member 0 is taken after member 1 has failed, through the same archive object: a damaged
        // member must not keep the others from being extracted.
        EXPECT_EQ(f.archive.ExtractEntryToFile(0, u"sound.txt"), ExtractStatus::Ok);
        EXPECT_EQ(ReadWholeFile(scratch.Path() / "sound.txt"), "hello stored member\n");
    }
    {
        FixtureArchive f;  // inconsistent local header: nothing is created
        ASSERT_TRUE(f.Open("damaged_bad_local_signature.zip"));
        f.archive.SetBaseFolder(scratch.Wide());
        EXPECT_EQ(f.archive.ExtractEntryToFile(0, u"never.txt"), ExtractStatus::DataError);
        EXPECT_FALSE(fs::exists(scratch.Path() / "never.txt"));
    }
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    f.archive.SetBaseFolder(scratch.Wide());
    {
        VN::FileStream blocker;  // a file where a folder should be
        ASSERT_TRUE(blocker.Open(scratch.Wide("blocker"), false));
    }
    // The path fails at its folder part, because "blocker" exists as a plain file. The index only
    // has to be a valid one, so that the status comes from creating the target and not from the
    // lookup.
    EXPECT_EQ(f.archive.ExtractEntryToFile(1, u"blocker\\x.txt"), ExtractStatus::CreateFailed);
    EXPECT_EQ(f.archive.ExtractEntryToFile(-1, u"x.txt"), ExtractStatus::NotFound);
    // Valid indexes run from 0 to EntryCount() - 1, so these two calls test the first value
    // outside the range at either end.
    EXPECT_EQ(f.archive.ExtractEntryToFile(int32_t(f.archive.EntryCount()), u"x.txt"), ExtractStatus::NotFound);
}

}  // namespace
