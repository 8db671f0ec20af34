// zip_archive.h -- read access to the payload archive in place: lookup, extraction into memory, trees and files
#pragma once

#include <cstdint>
#include <memory>

#include "tree/data_tree.h"
#include "tree/file_stream.h"

enum class ExtractStatus {
    Ok,
    NotOpen,       // no archive is open
    NotFound,      // no entry with that index
    CreateFailed,  // the file (or folder) could not be created; nothing written
    WriteError,    // writing the file failed; a partial file stays
    DataError,     // damaged headers or data, or a CRC-32 mismatch
    Unsupported,   // encrypted member, or a method other than stored or deflate
    NoMemory,      // the member's size could not be allocated
};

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
    virtual ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The handle stays the caller's; close it after Close(). False when an
    // archive is already open (nothing changes then) or the file carries no
    // readable archive.
    bool Open(VN::FileHandle file);
    void Close();
    bool IsOpen() const;
    uint32_t EntryCount() const;

    // First entry in directory order whose stored name equals `name` with
    // ASCII letters folded; constant time through an index made at Open.
    bool FindEntry(const VN::WString& name, ZipEntry* entry);
    // The entry at a directory position (listings).
    bool GetEntry(uint32_t index, ZipEntry* entry);

    // A new stream of the member's uncompressed size at position 0, or null
    // when nothing is open, the member is missing or its size cannot be
    // allocated. Damaged data leaves the stream zero-filled.
    std::unique_ptr<VN::MemoryStream> ExtractToMemory(const VN::WString& name);
    // The same by index, with the outcome: `out` is resized to the member's
    // size and zero-filled unless the status is Ok.
    ExtractStatus ExtractEntryToMemory(uint32_t index, VN::MemoryStream& out);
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
    struct OpenState;
    std::unique_ptr<OpenState> state_;
};

// A stored name made safe to extract: drives, leading separators and parent
// steps removed, so the result is relative and stays inside its folder.
VN::WString CleanEntryName(VN::WString name);

// Win32 attribute bits from the external attributes and the host system in
// the high byte of "version made by".
uint32_t AttributesFromHost(uint8_t host, uint32_t externalAttributes);

// An MS-DOS date and time taken as local time, as UTC FILETIME; 0 when the
// fields are not a valid date.
uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime);
