// The file stream: open modes, flag words, reads and writes, the closed state.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tree/file_stream.h"

namespace {

std::string ReadAll(const VN::WString& path) {
    VN::FileStream f;
    if (!f.Open(path, true)) return "<missing>";
    std::string bytes(f.GetSize(), '\0');
    if (!bytes.empty()) f.Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

TEST(FileStream, OpenForWritingTruncatesAndForReadingNeedsTheFile) {
    vnis_test::TempDir dir;
    VN::WString path = dir.File("a.bin");
    VN::FileStream f;
    EXPECT_FALSE(f.Open(path, true));
    EXPECT_FALSE(f.IsOpen());

    ASSERT_TRUE(f.Open(path, false));
    f.WriteU32(0x04030201).WriteString("abc");
    EXPECT_EQ(f.GetPosition(), 8u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Write("x", 1), 0u);  // closed
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
    EXPECT_EQ(ReadAll(path), std::string("\x01\x02\x03\x04\x03" "abc", 8));

    ASSERT_TRUE(f.Open(path, false));
    f.Write("z", 1);
    f.Close();
    EXPECT_EQ(ReadAll(path), "z");
}

TEST(FileStream, NewStreamHoldsTheInvalidHandle) {
    VN::FileStream f;
    EXPECT_EQ(f.GetHandle(), VN::InvalidFileHandle());
    EXPECT_EQ(f.GetSize(), 0u);
}

TEST(FileStream, SeekFromTheEndPatchesATrailer) {
    vnis_test::TempDir dir;
    VN::WString path = dir.File("setup.exe");
    VN::FileStream f;
    ASSERT_TRUE(f.Open(path, false));
    f.Write("MZ......", 8);
    f.WriteU32(100).WriteU32(0).WriteU32(1);
    f.Close();

    // As the launcher does to its copy: read and write, existing file only.
    ASSERT_TRUE(f.OpenWithFlags(path, VN::kAccessReadWrite));
    EXPECT_EQ(f.Seek(-4, VN::SeekEnd), 16u);
    f.WriteU32(2);
    f.Close();

    ASSERT_TRUE(f.Open(path, true));
    EXPECT_EQ(f.GetSize(), 20u);
    EXPECT_EQ(f.SetSize(5), 20u);  // a file's size is not changed through a stream
    f.Seek(-12, VN::SeekEnd);
    uint32_t a, b, mode;
    f.ReadU32(&a).ReadU32(&b).ReadU32(&mode);
    EXPECT_EQ(a, 100u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(f.Read(&a, 4), 0u);  // at the end
    // before the start: refused, and the position stays
    EXPECT_EQ(f.Seek(-21, VN::SeekEnd), 0xFFFFFFFFu);
    EXPECT_EQ(f.GetPosition(), 20u);
    EXPECT_EQ(f.Seek(-20, VN::SeekEnd), 0u);
    EXPECT_EQ(f.GetPosition(), 0u);
}

TEST(FileStream, FlagWordCreationModes) {
    vnis_test::TempDir dir;
    VN::WString path = dir.File("f.txt");
    VN::FileStream f;
    EXPECT_FALSE(f.OpenWithFlags(path, VN::kAccessReadWrite));  // existing only
    ASSERT_TRUE(f.OpenWithFlags(path, VN::kAccessWrite | VN::kCreate));
    f.Write("hello", 5);
    f.Close();
    ASSERT_TRUE(f.OpenWithFlags(path, VN::kAccessWrite | VN::kCreate | VN::kOpenAlways));
    f.Write("J", 1);  // open-always keeps the content
    f.Close();
    EXPECT_EQ(ReadAll(path), "Jello");
    ASSERT_TRUE(f.OpenWithFlags(path, VN::kAccessWrite | VN::kCreate));
    f.Close();
    EXPECT_EQ(ReadAll(path), "");
}

}  // namespace
