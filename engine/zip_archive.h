// zip_archive.h -- read access to the payload archive in place: lookup, extraction into memory, trees and files
#pragma once

#include <cstdint>
#include <memory>

#include "engine/zip_records.h"
#include "tree/data_tree.h"
#include "tree/file_stream.h"

struct PayloadLocation;

enum class ExtractStatus {
    Ok,
    NotOpen,       // no archive is open
    NotFound,      // no entry with that index
    CreateFailed,  // the file (or folder) could not be created; nothing written
    WriteError,    // writing the file failed; a partial file stays
    DataError,     // damaged headers or data, or a CRC-32 mismatch
    Unsupported,   // encrypted member, or a method other than stored or deflate
    NoMemory,      // the member's size could not be allocated
    TooLarge,      // larger than extraction into memory allows
};

// Trees are extracted into memory, so this caps what a damaged or hostile
// member can make the setup allocate. The largest tree is the settings,
// whose file tree holds a name and a member path per installed file: for
// the 65,535 files a payload can hold, at the longest names Windows can
// install (255 bytes and 259 UTF-16 units), about 51 MB; real ones are a
// few megabytes.
constexpr uint32_t kMaxMemoryMember = 64u * 1024 * 1024;

// What a lookup yields for one member. Times are FILETIME values: 100 ns
// units since 1601, UTC; 0 when the member carries no usable time.
struct ZipEntry {
    int32_t index = -1;      // position in the central directory
    VN::WString name;        // the stored name, cleaned (CleanEntryName)
    uint32_t attributes = 0;  // Win32 FILE_ATTRIBUTE_* bits
    uint64_t lastAccessTime = 0;
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    // Not needed to install; for listings.
    uint16_t method = 0;
    uint32_t crc32 = 0;
};

// The ZIP archive behind a setup executable, read through the caller's
// handle with absolute positions only (the handle's file position is never
// relied upon). Extractions are strictly sequential: the archive keeps the
// one entry being decompressed.
//
// The recursive extraction of the settings' file tree, with its progress
// lines and log records, belongs to the installation run; it is built on
// FindEntry and ExtractEntryToFile.
class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The handle stays the caller's; close it after Close(). False when an
    // archive is already open (nothing changes then) or the payload holds no
    // readable archive. The archive must fill the located payload: its end
    // record (and comment) ends exactly at the trailer, and the directory,
    // the local headers and the data lie between the trailer's archive
    // position and the end record.
    bool Open(VN::FileHandle file, const PayloadLocation& where);
    // A bare archive file, under the same rules with the file's start and
    // end in place of the archive position and the trailer.
    bool Open(VN::FileHandle file);
    void Close();
    bool IsOpen() const;
    uint32_t EntryCount() const;

    // First entry in directory order whose stored name equals `name` with
    // ASCII letters folded; constant time through an index made at Open.
    bool FindEntry(const VN::WString& name, ZipEntry* entry);
    // The entry at a directory position (listings).
    bool GetEntry(uint32_t index, ZipEntry* entry);

    // Checks every byte of the archive before anything is installed:
    // against the CRC-32 the trailer recorded over the archive's bytes, or,
    // when none was recorded (0), by decoding every member against its own
    // CRC-32. DataError when anything differs.
    ExtractStatus VerifyPayload(uint32_t recordedCrc);

    // A new stream of the member's uncompressed size at position 0, or null
    // when nothing is open, the member is missing, larger than
    // kMaxMemoryMember or its size cannot be allocated. Damaged data leaves
    // the stream empty.
    std::unique_ptr<VN::MemoryStream> ExtractToMemory(const VN::WString& name);
    // The same by index, with the outcome. The buffer grows as the data
    // decodes, up to the member's size, so a member that lies about its size
    // costs no more than its data produces; a size above `limit` is
    // TooLarge at once. `out` is empty unless the status is Ok.
    ExtractStatus ExtractEntryToMemory(uint32_t index, VN::MemoryStream& out, uint32_t limit = kMaxMemoryMember);
    // The member decoded as a data tree, or null.
    std::unique_ptr<DataNode> LoadTree(const VN::WString& name);

    // Folder that relative target names are extracted into; a backslash is
    // appended unless it ends with one or a slash. Until set: the current
    // folder. Ignored while no archive is open.
    void SetBaseFolder(const VN::WString& folder);
    VN::WString BaseFolder() const;

    // Writes member `index` to the base folder joined with `targetName` (or
    // to `targetName` alone when its folder part is absolute), creating
    // missing folders, with the member's attributes and times. A directory
    // member only creates its folders.
    ExtractStatus ExtractEntryToFile(int32_t index, const VN::WString& targetName);

private:
    bool OpenWithin(VN::FileHandle file, uint64_t archiveStart, uint64_t archiveEnd);

    struct OpenState;
    std::unique_ptr<OpenState> state_;
};
