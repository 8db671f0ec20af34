// zip_archive_test.cpp -- the archive reader on real archives: opening, lookup, entry records, damaged input
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>
#include <zlib.h>

#include "engine/payload_location.h"
#include "engine/zip_format.h"
#include "zip_test_support.h"

namespace {

// Lets the expected times be written as Unix seconds, while the entries carry FILETIME values.
uint64_t Ft(uint32_t unixTime) { return Zip::UnixTimeToFileTime(unixTime); }

// The marker text keeps a failed extraction apart from an empty member, which gives an empty
// string.
std::string Extract(ZipArchive& archive, const VN::WString& name) {
    std::unique_ptr<VN::MemoryStream> stream = archive.ExtractToMemory(name);
    return stream ? StreamText(*stream) : "<none>";
}

TEST(ZipOpen, OpensArchivesWhereverTheirOffsetsCount) {
    // Plain, offsets from the file's start behind an image (with the
    // trailer after the end record), and offsets from the archive's start.
    for (const char* file : {"infozip.zip", "appended_abs.exe", "appended_rel.exe"}) {
        SCOPED_TRACE(file);
        FixtureArchive f;
        ASSERT_TRUE(f.Open(file));
        EXPECT_EQ(f.archive.EntryCount(), 5u);
        // Opening and counting need just the directory; extracting a member proves that the local
        // header offsets are resolved too.
        EXPECT_EQ(Extract(f.archive, u"sub/file.txt"), LongText());
        ZipEntry entry;
        ASSERT_TRUE(f.archive.FindEntry(u"bin.dat", &entry));
        VN::MemoryStream out;
        // FindEntry gives a signed index and extraction takes an unsigned one. The cast is sound
        // because the assertion above has ruled out a failed lookup.
        EXPECT_EQ(f.archive.ExtractEntryToMemory(uint32_t(entry.index), out), ExtractStatus::Ok);
        EXPECT_EQ(out.GetSize(), 40000u);
    }
}

// The search for the end record covers a limited stretch at the end of the file. An archive whose
// record lies farther forward does not open at all.
TEST(ZipOpen, EndRecordOutsideTheSearchSpanIsNotFound) {
    FixtureArchive f;
    EXPECT_FALSE(f.Open("far_end.zip"));
}

TEST(ZipOpen, ThePayloadArchiveFillsItsPayloadExactly) {
    // Behind an image and before a trailer: a.txt (stored, first) and b.txt
    // (deflated).
    struct Case {
        const char* file;
        // aFound and bFound matter only if the archive opens; they cover lookup and extraction of
        // the two members.
        bool opens, aFound, bFound;
    } cases[] = {
        {"payload_ok.exe", true, true, true},
        {"payload_comment.exe", true, true, true},  // the packager's padding comment
        {"payload_gap.exe", false, false, false},   // bytes between the end record and the trailer
        {"payload_directory_outside.exe", false, false, false},  // the directory starts before the archive
        {"payload_start_late.exe", true, false, true},  // a.txt's header lies before the archive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FixtureArchive f;
        ASSERT_EQ(f.Open(c.file), c.opens);
        if (!c.opens) continue;
        ZipEntry entry;
        EXPECT_EQ(f.archive.FindEntry(u"a.txt", &entry), c.aFound);
        VN::MemoryStream out;
        // Extraction by index does not go through FindEntry and must reject the bad header by
        // itself. In payload_start_late.exe the directory is sound, so Open succeeds and the fault
        // shows when the member is reached.
        EXPECT_EQ(f.archive.ExtractEntryToMemory(0, out), c.aFound ? ExtractStatus::Ok : ExtractStatus::DataError);
        EXPECT_EQ(f.archive.FindEntry(u"b.txt", &entry), c.bFound);
        // The same stream may still hold a.txt, so the comparison below also requires that
        // extraction replaces the old content instead of appending to it.
        EXPECT_EQ(f.archive.ExtractEntryToMemory(1, out), ExtractStatus::Ok);
        // 200 lines of 22 bytes, 4,400 bytes in all, rebuilt here rather than read from a fixture.
        EXPECT_EQ(StreamText(out), [] {
            std::string s;
            for (int i = 0; i < 200; ++i) s += "hello deflated member\n";
            return s;
        }());
    }
}

TEST(ZipOpen, SignatureBytesInsideTheEndRecordAreNoEndRecord) {
    // 19,280 members and a directory of 1,541 bytes modulo 65,536 put
    // "PK\5\6" at bytes 10-13 of the real end record, nearer the trailer.
    FixtureArchive f;
    // 19,280 is 0x4B50, stored as 50 4B, which is "PK"; 1,541 is 0x0605, stored as 05 06. The
    // total entry count at offset 10 and the low half of the directory size at offset 12 thus
    // spell the signature. A search running backward from the trailer meets this false match
    // before the real record.
    ASSERT_TRUE(f.Open("false_end_match.exe"));
    // The full count shows that the real end record was taken, not the match 10 bytes into it.
    ASSERT_EQ(f.archive.EntryCount(), 19280u);
    ZipEntry last, found;
    // The last member has index count - 1. Finding it again by name means that the lookup covers
    // the whole directory.
    ASSERT_TRUE(f.archive.GetEntry(19279, &last));
    ASSERT_TRUE(f.archive.FindEntry(last.name, &found));
    EXPECT_EQ(found.index, 19279);
}

// VerifyPayload has two ways to check: a nonzero recorded value is compared with the CRC of the
// archive's bytes, while zero means none was recorded and has the members checked one by one.
TEST(ZipVerifyPayload, RecordedCrcOrEveryMember) {
    std::string bytes = ReadWholeFixture("payload_ok.exe");
    const size_t archiveStart = 4096, trailer = bytes.size() - Zip::kTrailerSize;
    // The checksum runs from the archive's first byte up to the trailer, leaving out both the
    // image before it and the trailer after it.
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + archiveStart,
                                  uInt(trailer - archiveStart)));
    struct Case {
        const char* file;
        // The value is passed in by the caller, so a case can give a wrong one without a fixture
        // of its own.
        uint32_t recorded;
        ExtractStatus status;
    } cases[] = {
        {"payload_ok.exe", crc, ExtractStatus::Ok},
        {"payload_ok.exe", crc ^ 1, ExtractStatus::DataError},
        {"payload_ok.exe", 0, ExtractStatus::Ok},  // none recorded: member by member
        {"python.zip", 0, ExtractStatus::Ok},
        {"damaged_crc_deflated.zip", 0, ExtractStatus::DataError},
        {"damaged_truncated_deflate.zip", 0, ExtractStatus::DataError},
        {"damaged_bad_local_signature.zip", 0, ExtractStatus::DataError},
        {"damaged_encrypted.zip", 0, ExtractStatus::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FixtureArchive f;
        // The damaged archives here all open; their faults lie in single members and surface
        // during verification.
        ASSERT_TRUE(f.Open(c.file));
        EXPECT_EQ(f.archive.VerifyPayload(c.recorded), c.status);
    }
    ZipArchive closed;
    // Zero would otherwise ask for a member-by-member check; with no archive open, the answer is
    // NotOpen and not an empty success.
    EXPECT_EQ(closed.VerifyPayload(0), ExtractStatus::NotOpen);
}

TEST(ZipOpen, SecondOpenFailsAndKeepsTheFirst) {
    FixtureArchive a, b;
    ASSERT_TRUE(a.Open("python.zip"));
    // Opens the stream of b and leaves its archive closed, so that the handle can be offered to
    // a.archive.
    ASSERT_TRUE(b.stream.Open(FixturePath("infozip.zip"), true));
    EXPECT_FALSE(a.archive.Open(b.stream.GetHandle()));
    // "Dup.txt" exists in python.zip, so reading it shows that the refused Open left the first
    // archive's directory and handle in place.
    EXPECT_EQ(Extract(a.archive, u"Dup.txt"), "first");
    a.archive.Close();
    EXPECT_FALSE(a.archive.IsOpen());
    // The same object and the same handle as in the refused call: Close is what makes the
    // difference.
    ASSERT_TRUE(a.archive.Open(b.stream.GetHandle()));
    EXPECT_EQ(a.archive.EntryCount(), 5u);
}

// Each call reports the closed state in its own way: false, a null pointer or NotOpen.
TEST(ZipOpen, ClosedArchiveAnswersNothing) {
    ZipArchive archive;
    ZipEntry entry;
    VN::MemoryStream out;
    EXPECT_FALSE(archive.FindEntry(u"set.vndt", &entry));
    EXPECT_EQ(archive.ExtractToMemory(u"set.vndt"), nullptr);
    EXPECT_EQ(archive.LoadTree(u"set.vndt"), nullptr);
    EXPECT_EQ(archive.ExtractEntryToMemory(0, out), ExtractStatus::NotOpen);
    EXPECT_EQ(archive.ExtractEntryToFile(0, u"x.txt"), ExtractStatus::NotOpen);
}

TEST(ZipFindEntry, FoldsAsciiOnlyAndTakesTheFirstInDirectoryOrder) {
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    struct Case {
        VN::WString wanted;
        // The position in the central directory, counted from zero. Where two stored names fold to
        // the same text, the lower index is expected.
        int32_t index;  // -1: not found
    } cases[] = {
        {u"SET.VNDT", 0},
        {u"set.vndt", 0},
        {u"Stored.TXT", 1},
        {u"DUP.txt", 7},  // "Dup.txt" comes before "dup.TXT"
        {u"\u00e4.txt", 9},
        {u"\u00c4.txt", -1},  // non-ASCII letters are not folded
        {u"..\\..\\x", 10},   // lookups compare stored names
        {u"x", -1},
        {VN::WString(255, u'N'), 13},
        {VN::WString(256, u'm'), -1},  // 256 bytes or more: never found
        {u"set.vnd", -1},
        {u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.wanted));
        ZipEntry entry;
        // One comparison covers both outcomes, since -1 stands for a lookup that must fail.
        EXPECT_EQ(f.archive.FindEntry(c.wanted, &entry), c.index >= 0);
        if (c.index >= 0) {
            EXPECT_EQ(entry.index, c.index);
        }
    }
    // Extraction by name follows the same rule as FindEntry: "dup.txt" is spelled like neither
    // stored name, and the first of the two in directory order is read.
    EXPECT_EQ(Extract(f.archive, u"dup.txt"), "first");
}

TEST(ZipEntryRecord, NamesAttributesAndSizes) {
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    struct Case {
        // Entries are fetched by index because the names below are the cleaned ones, while lookups
        // compare the stored ones. Entry 10 reads as "x" here, yet FindEntry does not find "x".
        uint32_t index;
        VN::WString name;
        // Windows attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20
        // archive. hidden.txt is 0x02 + 0x04 + 0x20 = 0x26.
        uint32_t attributes;
    } cases[] = {
        {1, u"stored.txt", 0x21},   // MS-DOS read-only + archive
        {2, u"hidden.txt", 0x26},   // hidden, system, archive
        {3, u"unix_ro.txt", 0x21},  // Unix without owner write: read-only + archive
        {4, u"unix_rw.txt", 0x20},
        {5, u"dosdir/", 0x10},
        {10, u"x", 0x20},  // ..\..\x
        {11, u"a\\b", 0x20},  // C:\a\b
        {12, u"b", 0x20},  // /a/../b
        {16, VN::WString(258, u'L'), 0x20},  // at most 259 units, and no half of a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ZipEntry entry;
        ASSERT_TRUE(f.archive.GetEntry(c.index, &entry));
        // The record carries the index it was asked for, so it can be handed on to the extraction
        // calls.
        EXPECT_EQ(entry.index, int32_t(c.index));
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.attributes, c.attributes);
    }
    ZipEntry stored;
    ASSERT_TRUE(f.archive.FindEntry(u"stored.txt", &stored));
    // A stored member is not compressed, so both sizes are the same.
    EXPECT_EQ(stored.compressedSize, 31u);
    EXPECT_EQ(stored.uncompressedSize, 31u);
    EXPECT_EQ(stored.method, Zip::kMethodStored);
    ZipEntry deflated;
    ASSERT_TRUE(f.archive.FindEntry(u"ut.txt", &deflated));
    EXPECT_EQ(deflated.uncompressedSize, LongText().size());
    EXPECT_LT(deflated.compressedSize, deflated.uncompressedSize);
    // Indexes run from 0 to EntryCount() - 1, so the count itself is the first one to be refused.
    EXPECT_FALSE(f.archive.GetEntry(f.archive.EntryCount(), &deflated));

    FixtureArchive z;
    ASSERT_TRUE(z.Open("infozip.zip"));
    ZipEntry folder;
    ASSERT_TRUE(z.archive.FindEntry(u"sub/", &folder));
    // Compare "dosdir/" in python.zip, whose MS-DOS attributes pass unchanged as 0x10; for a Unix
    // host the archive bit is added.
    EXPECT_EQ(folder.attributes, 0x30u);  // Unix folder: directory + archive
    ZipEntry readOnly;
    ASSERT_TRUE(z.archive.FindEntry(u"sub/readonly.txt", &readOnly));
    EXPECT_EQ(readOnly.attributes, 0x21u);
}

TEST(ZipEntryRecord, TimesFromDosFieldsThenExtendedTimestamp) {
    // The tests run with TZ=UTC, so local MS-DOS times are UTC here.
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    ZipEntry plain;
    ASSERT_TRUE(f.archive.FindEntry(u"stored.txt", &plain));  // 2021-06-15 10:30:42, no extra field
    // 1623753042 is that moment in UTC. With no extra field, the one MS-DOS stamp fills all three
    // times.
    EXPECT_EQ(plain.lastWriteTime, Ft(1623753042));
    EXPECT_EQ(plain.lastAccessTime, Ft(1623753042));
    EXPECT_EQ(plain.creationTime, Ft(1623753042));
    ZipEntry all;
    ASSERT_TRUE(f.archive.FindEntry(u"ut.txt", &all));  // "UT" with all three times
    // The three values differ from one another, so a swap of two times would show.
    EXPECT_EQ(all.lastWriteTime, Ft(1600000000));
    EXPECT_EQ(all.lastAccessTime, Ft(1600000100));
    EXPECT_EQ(all.creationTime, Ft(1500000000));

    FixtureArchive w;  // the "UT" block behind 20,000 bytes of another block
    // The block in front is larger than a small fixed read would bring in, so the whole extra
    // field has to be available before the timestamp can be found.
    ASSERT_TRUE(w.Open("large_parts.zip"));
    ZipEntry wide;
    ASSERT_TRUE(w.archive.FindEntry(u"wide_extra.txt", &wide));
    EXPECT_EQ(wide.lastWriteTime, Ft(1600000000));
    EXPECT_EQ(wide.creationTime, Ft(1500000000));

    FixtureArchive z;  // Info-ZIP: write and access time; creation from the MS-DOS fields
    ASSERT_TRUE(z.Open("infozip.zip"));
    ZipEntry file;
    ASSERT_TRUE(z.archive.FindEntry(u"sub/file.txt", &file));
    EXPECT_EQ(file.lastWriteTime, Ft(1700000000));
    EXPECT_EQ(file.lastAccessTime, Ft(1700000100));
    // The "UT" block gives no creation time, so the MS-DOS value remains. Those fields count in
    // steps of two seconds, and 1700000000 is even, so nothing is lost to rounding.
    EXPECT_EQ(file.creationTime, Ft(1700000000));
}

TEST(ZipExtractToMemory, StoredDeflatedEmptyAndDescriptorMembers) {
    struct Case {
        const char* file;
        VN::WString member;
        // The complete expected text. For empty.txt it is empty, and the stream must still exist:
        // no data is a success, not a failure.
        std::string content;
    } cases[] = {
        {"python.zip", u"Dup.txt", "first"},
        {"python.zip", u"ut.txt", LongText()},
        {"python.zip", u"empty.txt", ""},
        {"python_stream.zip", u"stored.txt", "stored behind a descriptor"},
        {"python_stream.zip", u"deflated.txt", LongText()},
        {"streamed.zip", u"-", "streamed streamed streamed"},
        // Data, or the header itself, longer than one read block.
        {"large_parts.zip", u"stored.bin", LongText()},
        {"large_parts.zip", u"deflated.txt", LongText()},
        {"large_parts.zip", u"wide_extra.txt", "after a wide extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FixtureArchive f;
        ASSERT_TRUE(f.Open(c.file));
        // Opens the fixture anew for each member, so no case depends on what an earlier one left
        // behind in the archive object.
        std::unique_ptr<VN::MemoryStream> stream = f.archive.ExtractToMemory(c.member);
        ASSERT_NE(stream, nullptr);
        // The stream is handed over at its start, so a caller can read at once without seeking.
        EXPECT_EQ(stream->GetPosition(), 0u);
        EXPECT_EQ(StreamText(*stream), c.content);
    }
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    // A missing member gives a null pointer, which sets it apart from the empty member above.
    EXPECT_EQ(f.archive.ExtractToMemory(u"missing.txt"), nullptr);
}

TEST(ZipLoadTree, DecodesTreeMembersOnly) {
    FixtureArchive f;
    ASSERT_TRUE(f.Open("infozip.zip"));
    // Stored under another case; LoadTree looks names up as FindEntry does, with ASCII letters
    // folded.
    std::unique_ptr<DataNode> tree = f.archive.LoadTree(u"SET.VNDT");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Name(), "a");
    // The default passed in is empty, so "hi" can only come from the decoded tree.
    EXPECT_EQ(tree->GetWString("k", u""), u"hi");
    EXPECT_NE(tree->FindChild("c"), nullptr);
    // The member exists and can be extracted, but its text does not decode. Callers get the same
    // null as for a missing name.
    EXPECT_EQ(f.archive.LoadTree(u"sub/file.txt"), nullptr);  // not a tree
    EXPECT_EQ(f.archive.LoadTree(u"missing"), nullptr);
}

TEST(ZipDamaged, EachFaultHasItsOneOutcome) {
    // Every archive holds a.txt (stored, index 0) and b.txt (deflated,
    // index 1); one fault is patched into one of them, the other stays sound.
    enum Outcome { OpenFails, LookupFails, Extracts };
    struct Case {
        const char* file;
        Outcome outcome;
        // Index of the damaged member, 0 or 1; it also picks the name to look up and, as 1 -
        // member, the sound neighbour.
        uint32_t member;
        // What extraction by index returns. It is not looked at when the archive does not open.
        ExtractStatus status;
    } cases[] = {
        {"damaged_no_end_record.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_wrong_disk.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_wrong_directory_disk.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_counts_differ.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_directory_beyond_end.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_too_many_entries.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_bad_central_signature.zip", OpenFails, 0, ExtractStatus::Ok},
        {"damaged_bad_local_signature.zip", LookupFails, 0, ExtractStatus::DataError},
        {"damaged_local_offset_beyond.zip", LookupFails, 0, ExtractStatus::DataError},
        {"damaged_method_mismatch.zip", LookupFails, 0, ExtractStatus::DataError},
        {"damaged_name_length_mismatch.zip", LookupFails, 0, ExtractStatus::DataError},
        {"damaged_size_mismatch.zip", LookupFails, 0, ExtractStatus::DataError},
        {"damaged_unknown_method.zip", LookupFails, 0, ExtractStatus::Unsupported},
        {"damaged_crc_stored.zip", Extracts, 0, ExtractStatus::DataError},
        {"damaged_crc_deflated.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_truncated_deflate.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_deflate_ends_early.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_deflate_garbage.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_deflate_goes_on.zip", Extracts, 1, ExtractStatus::DataError},  // past its size
        {"damaged_deflate_then_bytes.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_size_lie.zip", Extracts, 1, ExtractStatus::DataError},
        {"damaged_stored_size_lie.zip", Extracts, 0, ExtractStatus::DataError},
        {"damaged_encrypted.zip", Extracts, 0, ExtractStatus::Unsupported},
    };
    const char16_t* names[2] = {u"a.txt", u"b.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FixtureArchive f;
        // The stream is opened apart from the archive. A missing fixture then stops the test here
        // instead of passing as an archive that was rightly refused.
        ASSERT_TRUE(f.stream.Open(FixturePath(c.file), true));
        bool opened = f.archive.Open(f.stream.GetHandle());
        EXPECT_EQ(opened, c.outcome != OpenFails);
        if (!opened) continue;

        ZipEntry entry;
        // For LookupFails the name is in the directory, and false comes from the check of the
        // local header behind it.
        EXPECT_EQ(f.archive.FindEntry(names[c.member], &entry), c.outcome == Extracts);
        VN::MemoryStream out;
        EXPECT_EQ(f.archive.ExtractEntryToMemory(c.member, out), c.status);
        // A wrong CRC is known only after the data has been written out. The stream must then be
        // empty or hold zeros, so a caller that ignores the status finds none of the damaged
        // content.
        for (uint32_t i = 0; i < out.GetSize(); ++i) {
            ASSERT_EQ(out.GetBuffer()[i], 0) << "damaged data must not be handed on";
        }
        // The sizes in the headers are claims made by the archive. Reserving a buffer by them
        // before weighing them against the data present would let a small file demand a large
        // amount of memory.
        EXPECT_LE(out.GetSize(), 64u * 1024) << "a size the data cannot have is not allocated";

        VN::MemoryStream other;
        // One bad member must not spoil the rest: the other is read after the failure, through the
        // same archive object.
        EXPECT_EQ(f.archive.ExtractEntryToMemory(1 - c.member, other), ExtractStatus::Ok);
        EXPECT_GT(other.GetSize(), 0u);
    }
}

TEST(ZipNames, CleaningKeepsEveryNameInsideItsFolder) {
    struct Case {
        // A parent step drops everything before it, not just one folder: "a/./b/../c" becomes "c",
        // where ordinary path rules would give "a/c". Drive prefixes and leading separators go as
        // well, even when repeated, as in "C:C:/x". The separators that remain keep the form they
        // were stored in.
        VN::WString stored, clean;
    } cases[] = {
        {u"..\\..\\x", u"x"},
        {u"C:\\a\\b", u"a\\b"},
        {u"/a/../b", u"b"},
        {u"a\\b/c.txt", u"a\\b/c.txt"},
        {u"../x", u"x"},
        {u"\\\\server\\share\\f", u"server\\share\\f"},
        {u"C:C:/x", u"x"},
        {u"a/./b/../c", u"c"},
        {u"a\\..\\..\\..\\etc/passwd", u"etc/passwd"},
        {u"a/..\\b", u"b"},
        {u"..a/b..c", u"..a/b..c"},  // dots that are not a parent step stay
        {u"/../C:/../x", u"x"},
        {u"..", u""},  // what would name the folder above leaves nothing
        {u"a/..", u""},
        {u"C:", u""},
        {u"...\\x", u"...\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VN::Utf16ToUtf8(c.stored));
        // An empty result is possible, for "..", "a/.." and "C:", so code that builds a path from
        // a cleaned name has to allow for it.
        EXPECT_EQ(CleanEntryName(c.stored), c.clean);
    }
}

TEST(ZipNames, AttributesByHost) {
    struct Case {
        uint8_t host;
        // For Unix the upper 16 bits are the file mode. 0x81A4 has the owner's write bit 0x80 and
        // gives 0x20; 0x8124 lacks it and gives 0x21. Host 19 with a mode of zero lacks it too,
        // hence read-only.
        uint32_t external, attributes;
    } cases[] = {
        {0, 0x27, 0x27},        {0, 0xFFFFFF10, 0x10},  // MS-DOS bits only, nothing above them
        {11, 0x01, 0x01},       {14, 0x22, 0x22},   {7, 0x04, 0x04},
        {3, 0x81A40000, 0x20},  // rw-r--r--
        {3, 0x81240000, 0x21},  // r--r--r--
        {3, 0x41ED0010, 0x30},  // drwxr-xr-x
        {19, 0x00000000, 0x21},  // any other host reads as Unix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(AttributesFromHost(c.host, c.external), c.attributes);
    }
}

TEST(ZipNames, DosTimesAndInvalidDates) {
    // TZ=UTC: local MS-DOS times equal UTC.
    auto dos = [](int y, int mo, int d, int h, int mi, int s, uint16_t* date, uint16_t* time) {
        *date = uint16_t(((y - 1980) << 9) | (mo << 5) | d);
        *time = uint16_t((h << 11) | (mi << 5) | (s / 2));
    };
    // The date packs 7 bits of year since 1980, 4 of month and 5 of day: 2021-06-15 is 41 << 9 | 6
    // << 5 | 15 = 0x52CF. The time packs hours, minutes and half seconds: 10:30:42 is 0x53D5. An
    // odd second would be lost, so the cases use even ones.
    uint16_t date, time;
    dos(2021, 6, 15, 10, 30, 42, &date, &time);
    EXPECT_EQ(DosTimeToFileTime(date, time), Ft(1623753042));
    // The earliest date the format can hold: the year field is 0, but month and day are 1.
    dos(1980, 1, 1, 0, 0, 0, &date, &time);
    EXPECT_EQ(DosTimeToFileTime(date, time), Ft(315532800));
    // A real leap day, with the last second that the two-second steps can express.
    dos(2024, 2, 29, 23, 59, 58, &date, &time);
    EXPECT_EQ(DosTimeToFileTime(date, time), Ft(1709251198));
    // 2023 has no February 29. The result is 0, not a date carried over into March.
    dos(2023, 2, 29, 0, 0, 0, &date, &time);
    EXPECT_EQ(DosTimeToFileTime(date, time), 0u);
    EXPECT_EQ(DosTimeToFileTime(0, 0), 0u);  // month 0
    // Five bits can hold an hour of 24, so the range has to be checked rather than left to the
    // field's width.
    dos(2021, 6, 15, 24, 0, 0, &date, &time);
    EXPECT_EQ(DosTimeToFileTime(date, time), 0u);
}

TEST(ZipFormat, ExtendedTimestampScanStaysInsideTheField) {
    struct Case {
        // An extra field is a run of blocks: a two-byte id, a two-byte little-endian size, then
        // the data. In a "UT" block the data is one flag byte followed by four-byte times.
        std::vector<uint8_t> extra;
        bool found;
        // Flags for the times actually read, with bit 0 for the write time. In the third case the
        // flags ask for two times, but after the first a single byte is left, so the answer is 1
        // and not 3.
        uint8_t present;
        uint32_t write;
    } cases[] = {
        // another block first, then "UT" with the write time only
        {{0x75, 0x78, 0x01, 0x00, 0x09, 'U', 'T', 0x05, 0x00, 0x01, 0x10, 0x20, 0x30, 0x40}, true, 1, 0x40302010},
        // flags name three times but the block holds one
        {{'U', 'T', 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}, true, 1, 1},
        // block size beyond the field: only the bytes present count
        {{'U', 'T', 0xFF, 0x7F, 0x03, 0x02, 0x00, 0x00, 0x00, 0x09}, true, 1, 2},
        // a foreign block whose size runs past the end hides nothing
        {{0x0A, 0x00, 0xF0, 0xFF, 'U', 'T', 0x05, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, false, 0, 0},
        {{'U', 'T', 0x01, 0x00}, false, 0, 0},  // under 5 bytes
        {{}, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Zip::ExtendedTime t;
        // The last case passes a length of 0, and data() of an empty vector may be null, so the
        // scan must not touch the pointer then.
        EXPECT_EQ(Zip::FindExtendedTime(c.extra.data(), c.extra.size(), &t), c.found);
        // The times are meaningful only when a block was found.
        if (!c.found) continue;
        EXPECT_EQ(t.present, c.present);
        EXPECT_EQ(t.write, c.write);
    }
}

TEST(ZipFormat, RecordsSurviveSerializeAndParse) {
    Zip::CentralEntry e;
    // The high byte is the host, 3 for Unix, which Host() has to return below; the low byte, 0x14,
    // is the format version 2.0.
    e.versionMadeBy = 0x0314;
    e.flags = Zip::kFlagDataDescriptor;
    e.method = Zip::kMethodDeflate;
    e.crc32 = 0xDEADBEEF;
    e.compressedSize = 7;
    e.uncompressedSize = 9;
    e.nameLength = 3;
    e.externalAttributes = 0x81A40000;
    e.localHeaderOffset = 0x01020304;
    uint8_t raw[Zip::kCentralEntrySize];
    Zip::SerializeCentralEntry(e, raw);
    Zip::CentralEntry back;
    ASSERT_TRUE(Zip::ParseCentralEntry(raw, sizeof raw, &back));
    EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
    EXPECT_EQ(back.Host(), Zip::kHostUnix);
    // One byte less than a whole record must be refused, since the last field would be read past
    // the end.
    EXPECT_FALSE(Zip::ParseCentralEntry(raw, sizeof raw - 1, &back));  // short

    Zip::Trailer t{4096, 0, Zip::kModeLauncher};
    uint8_t trailer[Zip::kTrailerSize];
    Zip::SerializeTrailer(t, trailer);
    // 4096 is 0x1000, stored low byte first as 00 10 00 00. The middle word is zero, and the mode
    // comes last as 1.
    const uint8_t expected[12] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(trailer, expected, 12), 0);
}

// Every field of every record at the offset the layout draws, written and
// read back: a field table that names the wrong member, width or order
// fails here.
struct FieldAt {
    uint32_t offset;
    // In bytes, 2 or 4 for the fields listed below.
    uint32_t width;
    uint32_t value;
};

// Reads the value without the Zip functions, so a mistake shared by the serializer and the parser
// cannot hide itself.
uint32_t LittleEndianAt(const uint8_t* p, uint32_t width) {
    uint32_t v = 0;
    // Goes from the highest byte down to byte 0, shifting as it goes: 04 03 02 01 gives
    // 0x01020304. The test comes before the decrement, so the unsigned counter never wraps inside
    // the body.
    for (uint32_t i = width; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

void ExpectFields(const uint8_t* raw, const std::vector<FieldAt>& fields) {
    for (const FieldAt& f : fields) {
        SCOPED_TRACE(f.offset);
        // The caller's buffer must reach offset + width; nothing is checked here.
        EXPECT_EQ(LittleEndianAt(raw + f.offset, f.width), f.value);
    }
}

TEST(ZipFormat, EveryFieldAtItsOffset) {
    // Every member gets a different value, and the list fills them in the order of declaration.
    // Two swapped fields, or a changed order of members, therefore turn up as a wrong value at
    // some offset.
    Zip::LocalHeader h{0x0102, 0x0203, 0x0304, 0x0405, 0x0506, 0x0708090A, 0x0B0C0D0E, 0x0F101112, 0x1314, 0x1516};
    uint8_t local[Zip::kLocalHeaderSize];
    Zip::SerializeLocalHeader(h, local);
    // The signature takes the first four bytes and is not a member, so the first member is at
    // offset 4. The fields follow without a gap up to 28 + 2 = 30 bytes.
    ExpectFields(local, {{0, 4, Zip::kLocalHeaderSignature}, {4, 2, 0x0102}, {6, 2, 0x0203}, {8, 2, 0x0304},
                         {10, 2, 0x0405}, {12, 2, 0x0506}, {14, 4, 0x0708090A}, {18, 4, 0x0B0C0D0E},
                         {22, 4, 0x0F101112}, {26, 2, 0x1314}, {28, 2, 0x1516}});
    Zip::LocalHeader hb;
    ASSERT_TRUE(Zip::ParseLocalHeader(local, sizeof local, &hb));
    // The check above found the bytes in the right places; this one shows that the parser puts
    // them back into the right members.
    EXPECT_EQ(std::make_tuple(hb.versionNeeded, hb.flags, hb.method, hb.dosTime, hb.dosDate, hb.crc32,
                              hb.compressedSize, hb.uncompressedSize, hb.nameLength, hb.extraLength),
              std::make_tuple(h.versionNeeded, h.flags, h.method, h.dosTime, h.dosDate, h.crc32, h.compressedSize,
                              h.uncompressedSize, h.nameLength, h.extraLength));
    EXPECT_FALSE(Zip::ParseLocalHeader(local, sizeof local - 1, &hb));
    // The local header's signature is "PK\3\4". Changing its last byte leaves the length right and
    // the fields intact, so the signature alone causes the refusal.
    local[3] = 0x05;  // another record's signature
    EXPECT_FALSE(Zip::ParseLocalHeader(local, sizeof local, &hb));

    Zip::CentralEntry e{0x0102, 0x0203, 0x0304, 0x0405, 0x0506, 0x0607, 0x08090A0B, 0x0C0D0E0F,
                        0x10111213, 0x1415, 0x1617, 0x1819, 0x1A1B, 0x1C1D, 0x1E1F2021, 0x22232425};
    uint8_t central[Zip::kCentralEntrySize];
    Zip::SerializeCentralEntry(e, central);
    // The last field, the local header's offset, ends at 42 + 4 = 46 bytes. The two-byte fields
    // from 28 to 36 move the four-byte ones after them off four-byte boundaries.
    ExpectFields(central, {{0, 4, Zip::kCentralEntrySignature}, {4, 2, 0x0102}, {6, 2, 0x0203}, {8, 2, 0x0304},
                           {10, 2, 0x0405}, {12, 2, 0x0506}, {14, 2, 0x0607}, {16, 4, 0x08090A0B},
                           {20, 4, 0x0C0D0E0F}, {24, 4, 0x10111213}, {28, 2, 0x1415}, {30, 2, 0x1617},
                           {32, 2, 0x1819}, {34, 2, 0x1A1B}, {36, 2, 0x1C1D}, {38, 4, 0x1E1F2021},
                           {42, 4, 0x22232425}});
    Zip::CentralEntry eb;
    ASSERT_TRUE(Zip::ParseCentralEntry(central, sizeof central, &eb));
    EXPECT_EQ(std::make_tuple(eb.versionMadeBy, eb.versionNeeded, eb.flags, eb.method, eb.dosTime, eb.dosDate,
                              eb.crc32, eb.compressedSize, eb.uncompressedSize, eb.nameLength, eb.extraLength,
                              eb.commentLength, eb.diskStart, eb.internalAttributes, eb.externalAttributes,
                              eb.localHeaderOffset),
              std::make_tuple(e.versionMadeBy, e.versionNeeded, e.flags, e.method, e.dosTime, e.dosDate, e.crc32,
                              e.compressedSize, e.uncompressedSize, e.nameLength, e.extraLength, e.commentLength,
                              e.diskStart, e.internalAttributes, e.externalAttributes, e.localHeaderOffset));

    Zip::EndRecord end{0x0102, 0x0304, 0x0506, 0x0708, 0x090A0B0C, 0x0D0E0F10, 0x1112};
    uint8_t endRaw[Zip::kEndRecordSize];
    Zip::SerializeEndRecord(end, endRaw);
    // The two entry counts at 8 and 10 have different values here, which parsing accepts. That
    // they must agree is a rule applied when an archive is opened, as damaged_counts_differ.zip
    // shows.
    ExpectFields(endRaw, {{0, 4, Zip::kEndRecordSignature}, {4, 2, 0x0102}, {6, 2, 0x0304}, {8, 2, 0x0506},
                          {10, 2, 0x0708}, {12, 4, 0x090A0B0C}, {16, 4, 0x0D0E0F10}, {20, 2, 0x1112}});
    Zip::EndRecord endBack;
    ASSERT_TRUE(Zip::ParseEndRecord(endRaw, sizeof endRaw, &endBack));
    EXPECT_EQ(std::make_tuple(endBack.diskNumber, endBack.directoryDisk, endBack.entriesOnDisk, endBack.entriesTotal,
                              endBack.directorySize, endBack.directoryOffset, endBack.commentLength),
              std::make_tuple(end.diskNumber, end.directoryDisk, end.entriesOnDisk, end.entriesTotal,
                              end.directorySize, end.directoryOffset, end.commentLength));
    EXPECT_FALSE(Zip::ParseEndRecord(endRaw, sizeof endRaw - 1, &endBack));

    Zip::Trailer t{0x01020304, 0x05060708, 0x090A0B0C};
    uint8_t trailer[Zip::kTrailerSize];
    Zip::SerializeTrailer(t, trailer);
    // The trailer has no signature, so its first field is at offset 0 and its three words fill the
    // 12 bytes.
    ExpectFields(trailer, {{0, 4, 0x01020304}, {4, 4, 0x05060708}, {8, 4, 0x090A0B0C}});
    Zip::Trailer tb;
    ASSERT_TRUE(Zip::ParseTrailer(trailer, sizeof trailer, &tb));
    EXPECT_EQ(std::make_tuple(tb.archivePosition, tb.archiveCrc, tb.mode), std::make_tuple(t.archivePosition, t.archiveCrc, t.mode));
    // With no signature to compare, a short buffer is the refusal tested here; whether the values
    // make sense is for the caller to judge, as LocatePayload does with the archive position.
    EXPECT_FALSE(Zip::ParseTrailer(trailer, sizeof trailer - 1, &tb));
}

TEST(ZipBaseFolder, BackslashAppendedUnlessASeparatorEndsIt) {
    FixtureArchive f;
    ASSERT_TRUE(f.Open("python.zip"));
    // A folder is set even before SetBaseFolder is called, and it already ends in a separator, so
    // a name can be appended to it directly.
    VN::WString initial = f.archive.BaseFolder();
    ASSERT_FALSE(initial.empty());
    EXPECT_TRUE(initial.back() == u'\\' || initial.back() == u'/');
    f.archive.SetBaseFolder(u"C:\\Out");
    EXPECT_EQ(f.archive.BaseFolder(), u"C:\\Out\\");
    // A forward slash counts as a separator too: it is kept as given, with no backslash added
    // behind it.
    f.archive.SetBaseFolder(u"C:\\Out/");
    EXPECT_EQ(f.archive.BaseFolder(), u"C:\\Out/");
}

}  // namespace
