// Typed encodings and the memory stream.
#include <gtest/gtest.h>

#include <vector>

#include "tree/stream.h"

namespace {

// Copies the whole buffer whatever the position is, so a test can compare what was written without
// seeking first. The reference is not const because the tests pass streams they go on using.
std::vector<uint8_t> Bytes(VN::MemoryStream& s) {
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

struct CountCase {
    uint32_t value;
    std::vector<uint8_t> bytes;
};

// A count up to 254 is one byte. From 255 to 65534 a marker byte FF comes before two bytes, and
// from 65535 on FF FF FF comes before four. 65535 cannot use the middle form, since its two bytes
// FF FF would read as the marker of the long form.
TEST(Stream, CountPrefixHasOneThreeOrSevenBytes) {
    const CountCase cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65534, {0xFF, 0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        VN::MemoryStream s;
        s.WriteCount(c.value);
        EXPECT_EQ(Bytes(s), c.bytes) << c.value;
        // Reads and writes share one position, and writing left it at the end, so the stream has
        // to be rewound before the count can be read back.
        s.Seek(0, VN::SeekBegin);
        EXPECT_EQ(s.ReadCount(), c.value);
        // The reader must stop right behind the prefix. Stopping elsewhere would shift every field
        // that follows a count in a real stream.
        EXPECT_EQ(s.GetPosition(), s.GetSize());
    }
}

TEST(Stream, IntegersAreLittleEndianAndChain) {
    VN::MemoryStream s;
    // The widths add up to 1 + 2 + 4 + 8 = 15 bytes with no padding between them. The value -2.5
    // is exact in binary, so its eight bytes and the later equality check need no tolerance.
    s.WriteU8(0x12).WriteU16(0x3456).WriteU32(0x789ABCDE).WriteF64(-2.5);
    std::vector<uint8_t> expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78,
                                     0, 0, 0, 0, 0, 0, 0x04, 0xC0};
    EXPECT_EQ(Bytes(s), expected);
    s.Seek(0, VN::SeekBegin);
    uint8_t a;
    uint16_t b;
    uint32_t c;
    double d;
    s.ReadU8(&a).ReadU16(&b).ReadU32(&c).ReadF64(&d);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(b, 0x3456);
    EXPECT_EQ(c, 0x789ABCDEu);
    EXPECT_EQ(d, -2.5);
}

TEST(Stream, ShortReadsYieldZeroNotGarbage) {
    VN::MemoryStream s;
    s.WriteU16(0xBEEF);
    s.Seek(0, VN::SeekBegin);
    // The target starts out non-zero, so a read that left the missing bytes alone would show up as
    // 0xDEADBEEF remains in the upper half.
    uint32_t v = 0xDEADBEEF;
    s.ReadU32(&v);
    EXPECT_EQ(v, 0xBEEFu);  // two bytes arrived, two are zero
    s.ReadU32(&v);
    EXPECT_EQ(v, 0u);
}

// The prefix of a string counts units, not bytes: u"hi" has a count of 2 followed by 4 bytes. No
// terminating zero is written, so an empty text is just its one count byte.
TEST(Stream, Strings) {
    VN::MemoryStream s;
    s.WriteString("").WriteString("abc").WriteWString(u"hi").WriteWString(u"");
    std::vector<uint8_t> expected = {0x00, 0x03, 'a', 'b', 'c', 0x02, 'h', 0, 'i', 0, 0x00};
    EXPECT_EQ(Bytes(s), expected);

    s.Seek(0, VN::SeekBegin);
    VN::String text = "previous";
    VN::WString wide = u"previous";
    s.ReadString(text);
    EXPECT_EQ(text, "");  // a count of 0 empties the target
    s.ReadString(text);
    EXPECT_EQ(text, "abc");
    s.ReadWString(wide);
    EXPECT_EQ(wide, u"hi");
    s.ReadWString(wide);
    EXPECT_EQ(wide, u"");
}

TEST(Stream, StringLongerThanInputIsRefusedWithoutAllocating) {
    VN::MemoryStream s;
    // The count claims 0xFFFFFFF0 bytes, but only the three bytes of the short string "xy" follow
    // it. The read must empty the old text and record the fault instead of keeping "old".
    s.WriteCount(0xFFFFFFF0).WriteString("xy");
    s.Seek(0, VN::SeekBegin);
    VN::String text = "old";
    s.ReadString(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(s.Fault(), VN::StreamFault::LengthTooLarge);

    VN::MemoryStream w;
    w.WriteCount(3).WriteU32(0);  // 3 units need 6 bytes, 4 are left
    w.Seek(0, VN::SeekBegin);
    VN::WString wide = u"old";
    w.ReadWString(wide);
    EXPECT_EQ(wide, u"");
    EXPECT_EQ(w.Fault(), VN::StreamFault::LengthTooLarge);
}

TEST(Stream, FailureIsStickyAndKeepsItsFirstCause) {
    VN::MemoryStream s;
    s.WriteU8(0x41).WriteU8(0x42).WriteU8(0x05);
    s.Seek(0, VN::SeekBegin);
    uint8_t first = 0;
    s.ReadU8(&first);
    EXPECT_FALSE(s.Failed());
    uint32_t word = 0xFFFFFFFF;
    // The first byte is already consumed, so 0x42 and 0x05 fill the low half of the word and the
    // missing upper bytes become zero.
    s.ReadU32(&word);  // 2 of 4 bytes are there
    EXPECT_EQ(word, 0x0542u);
    EXPECT_EQ(s.Fault(), VN::StreamFault::PastEnd);
    // Later reads yield zeros even where bytes could be read, and a length
    // that is too large does not replace the first cause.
    s.Seek(0, VN::SeekBegin);
    // Seeking back does not clear the fault. The byte here is 0x41, yet the read has to give 0,
    // which also overwrites the 0x41 that was read earlier.
    s.ReadU8(&first);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(s.HasLeft(1));
    EXPECT_EQ(s.Fault(), VN::StreamFault::PastEnd);
}

// A length of exactly the bytes left is read whole; one more is refused
// before anything is read or allocated, and the stream fails.
TEST(Stream, LengthsAreCheckedAgainstExactlyTheBytesLeft) {
    enum Kind { Text, Wide, Blob };
    const struct {
        const char* what;
        Kind kind;
        std::vector<uint8_t> bytes;
        VN::StreamFault fault;
        // Wide strings are counted in bytes here, so two units give 4.
        uint32_t read;  // bytes of the string or blob read
    } cases[] = {
        {"string of the bytes left", Text, {3, 'a', 'b', 'c'}, VN::StreamFault::None, 3},
        {"string one longer", Text, {4, 'a', 'b', 'c'}, VN::StreamFault::LengthTooLarge, 0},
        {"wstring of the bytes left", Wide, {2, 'h', 0, 'i', 0}, VN::StreamFault::None, 4},
        {"wstring one byte longer", Wide, {3, 'h', 0, 'i', 0, '!'}, VN::StreamFault::LengthTooLarge, 0},
        {"blob of the bytes left", Blob, {2, 0, 0, 0, 'x', 'y'}, VN::StreamFault::None, 2},
        {"blob one longer", Blob, {3, 0, 0, 0, 'x', 'y'}, VN::StreamFault::LengthTooLarge, 0},
    };
    for (const auto& c : cases) {
        VN::MemoryStream s;
        s.Write(c.bytes.data(), uint32_t(c.bytes.size()));
        s.Seek(0, VN::SeekBegin);
        uint32_t read = 0;
        if (c.kind == Text) {
            VN::String text = "old";
            s.ReadString(text);
            read = uint32_t(text.size());
        } else if (c.kind == Wide) {
            VN::WString wide = u"old";
            s.ReadWString(wide);
            read = uint32_t(wide.size() * 2);
        } else {
            VN::MemoryStream blob;
            // A blob has a fixed four-byte length in front, unlike the strings with their variable
            // count, and its load also reports success directly.
            EXPECT_EQ(blob.LoadFrom(s), c.fault == VN::StreamFault::None) << c.what;
            read = blob.GetSize();
        }
        // After a refusal just the length itself has been consumed. For "string one longer" that
        // is 1 of 4 bytes, leaving 3; for a blob it is the four length bytes.
        EXPECT_EQ(s.Fault(), c.fault) << c.what;
        EXPECT_EQ(read, c.read) << c.what;
        // a refused length leaves its bytes unread
        EXPECT_EQ(s.Remaining(), c.fault == VN::StreamFault::None ? 0u : c.bytes.size() - (c.kind == Blob ? 4 : 1))
            << c.what;
    }
}

TEST(MemoryStream, GrowsExactlyToWhatIsWritten) {
    VN::MemoryStream s;
    const uint8_t three[3] = {1, 2, 3};
    for (uint32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.Write(three, 3), 3u);
        EXPECT_EQ(s.GetSize(), 3 * i);
    }
    EXPECT_EQ(s.Write(three, 0), 0u);
    // A null source is turned down with a result of 0, and the size must stay at 9.
    EXPECT_EQ(s.Write(nullptr, 3), 0u);
    EXPECT_EQ(s.GetSize(), 9u);
    // Writing inside the held bytes overwrites them.
    s.Seek(1, VN::SeekBegin);
    // Positions 1 to 3 receive 1, 2, 3 and the bytes around them stay, so the size does not
    // change.
    s.Write(three, 3);
    EXPECT_EQ(s.GetSize(), 9u);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{1, 1, 2, 3, 2, 3, 1, 2, 3}));
}

TEST(MemoryStream, ReadSeekAndSetSize) {
    VN::MemoryStream empty;
    EXPECT_EQ(empty.Seek(5, VN::SeekBegin), 0u);  // no buffer
    uint8_t buf[10];
    EXPECT_EQ(empty.Read(buf, 10), 0u);

    VN::MemoryStream s;
    s.Write("abcdefgh", 8);
    EXPECT_EQ(s.Read(buf, 1), 0u);  // at the end
    EXPECT_EQ(s.Seek(4, VN::SeekBegin), 4u);
    // A read returns what it could deliver: from position 4 of 8 bytes a request for 10 gives 4.
    EXPECT_EQ(s.Read(buf, 10), 4u);
    EXPECT_EQ(s.GetPosition(), 8u);
    EXPECT_EQ(s.Seek(-3, VN::SeekCurrent), 5u);
    EXPECT_EQ(s.Seek(100, VN::SeekBegin), 8u);  // limited to the size
    EXPECT_EQ(s.Seek(-100, VN::SeekCurrent), 0u);  // never before the start
    s.Seek(2, VN::SeekBegin);
    EXPECT_EQ(s.Seek(7, 9), 2u);  // unknown origin leaves the position

    s.Seek(6, VN::SeekBegin);
    // The position is 6 at this point, beyond the new end, so shrinking has to move it as well as
    // the size.
    EXPECT_EQ(s.SetSize(3), 1u);
    EXPECT_EQ(s.GetPosition(), 3u);  // pulled back to the new size
    EXPECT_EQ(s.GetSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), 3), "abc");
    // Size zero gives up the buffer, so pointers taken from it earlier must not be used
    // afterwards.
    EXPECT_EQ(s.SetSize(0), 1u);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST(MemoryStream, BlobLoadAndSave) {
    VN::MemoryStream source;
    // The literal is split because a hex escape takes in every hex digit that follows, and A, B
    // and C would become part of the last zero.
    source.Write("\x03\x00\x00\x00" "ABC", 7);
    source.Seek(0, VN::SeekBegin);
    VN::MemoryStream blob;
    // The old content has the same length as the new one, so it is the comparison of the text that
    // shows it was replaced.
    blob.Write("old", 3);
    ASSERT_TRUE(blob.LoadFrom(source));
    EXPECT_EQ(blob.GetSize(), 3u);
    EXPECT_EQ(blob.GetPosition(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.GetBuffer()), 3), "ABC");

    VN::MemoryStream target;
    EXPECT_TRUE(blob.SaveTo(target));
    EXPECT_EQ(Bytes(target), Bytes(source));
    EXPECT_EQ(blob.GetPosition(), 0u);

    // A length beyond the input is damage: refused, nothing allocated.
    VN::MemoryStream damaged;
    damaged.WriteU32(0x7FFFFFFF).Write("AB", 2);
    damaged.Seek(0, VN::SeekBegin);
    // The blob still holds "ABC" from the earlier load. A refused load must not leave that behind
    // as if it were the new content.
    EXPECT_FALSE(blob.LoadFrom(damaged));
    EXPECT_EQ(blob.GetSize(), 0u);
    EXPECT_EQ(blob.GetBuffer(), nullptr);
}

TEST(MemoryStream, CopyIsIndependentAndStartsAtZero) {
    VN::MemoryStream a;
    a.Write("xyz", 3);
    VN::MemoryStream b(a);
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_EQ(b.GetSize(), 3u);
    // Changing the source after the copy shows whether the two streams share a buffer.
    a.GetBuffer()[0] = 'Q';
    EXPECT_EQ(b.GetBuffer()[0], 'x');
}

}  // namespace
