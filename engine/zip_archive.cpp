// zip_archive.cpp -- the payload archive: the end record within its bounds, the directory index, local headers, extraction
#include "engine/zip_archive.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/file_access.h"
#include "engine/payload_location.h"
#include "engine/zip_entry_reader.h"
#include "engine/zip_format.h"
#include "engine/zip_platform.h"
#include "tree/path_text.h"
#include "tree/position_index.h"

using ZipRead::EntryLayout;
using ZipRead::kBlockSize;
using ZipRead::kStreamBlockSize;

namespace {

// A member's name is cut to the longest path the setup's MAX_PATH buffers
// hold (260 units less the terminating null): no longer name could be
// created under the install folder, and a damaged record cannot make a
// name take more memory than that.
constexpr uint32_t kMaxNameUnits = kMaxPath - 1;

// A name's hash with its ASCII letters folded, folded piece by piece.
uint32_t HashFolded(const uint8_t* name, size_t length) {
    char folded[64];
    uint32_t hash = PositionIndex::kHashStart;
    for (size_t done = 0; done < length;) {
        size_t n = std::min(sizeof folded, length - done);
        for (size_t i = 0; i < n; ++i) folded[i] = VN::FoldAscii(char(name[done + i]));
        hash = PositionIndex::Continue(hash, std::string_view(folded, n));
        done += n;
    }
    return hash;
}

bool EqualFolded(const uint8_t* a, const uint8_t* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (VN::FoldAscii(char(a[i])) != VN::FoldAscii(char(b[i]))) return false;
    }
    return true;
}

// The first allocation of an extraction into memory; it doubles from there.
constexpr uint32_t kFirstMemoryCapacity = 64 * 1024;

// Position of the end record in `tail`, the last bytes before the archive's
// end, or -1. The record must end, with its comment, exactly where the
// archive ends; the one nearest the end wins. Other "PK\5\6" bytes, such as
// those a member count of 19,280 and a directory size of 1,541 modulo 65,536
// put inside the real record, then cannot pass for it.
int64_t FindEndRecord(const std::vector<uint8_t>& tail) {
    for (int64_t i = int64_t(tail.size()) - Zip::kEndRecordSize; i >= 0; --i) {
        const uint8_t* p = tail.data() + i;
        if (p[0] != 0x50 || p[1] != 0x4B || p[2] != 0x05 || p[3] != 0x06) continue;
        uint32_t commentLength = p[20] | (p[21] << 8);
        if (uint64_t(i) + Zip::kEndRecordSize + commentLength == tail.size()) return i;
    }
    return -1;
}

VN::WString WithoutTrailingSeparators(VN::WString path) {
    while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
    return path;
}

// Every missing level of `path` is created. Drive roots ("C:") and the empty
// steps of doubled separators are not folders to create. An existing folder
// costs one look, not one per level.
void EnsureFolders(const VN::WString& path) {
    VN::WString whole = WithoutTrailingSeparators(path);
    if (!whole.empty() && whole.back() != u':' && ZipPlatform::FolderExists(whole)) return;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsPathSeparator(path[i])) continue;
        VN::WString level = path.substr(0, i);
        if (level.back() == u':' || IsPathSeparator(level.back())) continue;
        if (!ZipPlatform::FolderExists(level)) ZipPlatform::CreateFolder(level);
    }
}

}  // namespace

struct ZipArchive::OpenState {
    VN::FileHandle file = VN::InvalidFileHandle();
    uint64_t displacement = 0;
    uint64_t archiveStart = 0;    // absolute; no header lies before it
    uint64_t directoryStart = 0;  // absolute; every member's data lies before it
    uint64_t directoryEnd = 0;    // the end record
    uint64_t archiveEnd = 0;      // where the end record's comment ends
    // The directory itself is read again entry by entry when needed: kept
    // whole it would cost 70 bytes per member while files are installed.
    std::vector<uint32_t> entryOffsets;  // of each entry within the directory
    std::vector<uint32_t> nameHashes;    // HashFolded of each entry's name
    PositionIndex nameIndex;
    VN::WString baseFolder;
    ZipRead::EntryReader reader;
    std::vector<uint8_t> outputBuffer;  // for extraction to files, made on first use
    // The entry whose local header was read last, with the bytes read with
    // it: a lookup and the extraction that follows read the header once.
    int64_t headIndex = -1;
    EntryLayout headLayout;
    std::vector<uint8_t> headWindow;
    // The folder the last file went into: files come folder by folder, so
    // its levels are not looked at again for each file.
    VN::WString readyFolder;

    bool IndexDirectory(const std::vector<uint8_t>& directory, uint32_t count);
    bool ReadCentralEntry(uint32_t index, Zip::CentralEntry* entry, VN::String* name) const;
    ExtractStatus ReadLayout(uint32_t index, const EntryLayout** layout);
    ExtractStatus ReadLocalHeader(uint32_t index, EntryLayout* layout);
    ExtractStatus DecodeEntry(uint32_t index);
    ExtractStatus Decode(const EntryLayout& layout, ZipPlatform::OutputFile* output);
    bool ArchiveCrcIs(uint32_t expected) const;
    bool CreateOutput(ZipPlatform::OutputFile& file, const VN::WString& folder, const VN::WString& path,
                      uint32_t attributes);
    void FillRecord(uint32_t index, const EntryLayout& layout, ZipEntry* record) const;
    void FillAttributesAndTimes(const EntryLayout& layout, ZipEntry* record) const;
    int64_t Lookup(const VN::String& wanted) const;
};

// Offsets, name hashes and the name index, from the directory read whole once.
bool ZipArchive::OpenState::IndexDirectory(const std::vector<uint8_t>& directory, uint32_t count) {
    entryOffsets.resize(count);
    nameHashes.resize(count);
    nameIndex.Reserve(count);
    auto hashAt = [this](size_t i) { return nameHashes[i]; };
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Zip::CentralEntry e;
        if (!Zip::ParseCentralEntry(directory.data() + pos, directory.size() - pos, &e)) return false;
        if (e.RecordSize() > directory.size() - pos) return false;
        uint32_t hash = HashFolded(directory.data() + pos + Zip::kCentralEntrySize, e.nameLength);
        entryOffsets[i] = uint32_t(pos);
        nameHashes[i] = hash;
        nameIndex.Added(hash, i + 1, hashAt);
        pos += e.RecordSize();
    }
    return true;
}

// The entry's fixed fields and its whole name, read from the file.
bool ZipArchive::OpenState::ReadCentralEntry(uint32_t index, Zip::CentralEntry* entry, VN::String* name) const {
    uint64_t at = directoryStart + entryOffsets[index];
    // Most names fit in the first read.
    uint8_t head[Zip::kCentralEntrySize + 128];
    uint32_t first = uint32_t(std::min<uint64_t>(sizeof head, directoryEnd - at));
    if (!VN::ReadFileAt(file, at, head, first) || !Zip::ParseCentralEntry(head, first, entry)) return false;
    name->resize(entry->nameLength);
    uint32_t inHead = std::min<uint32_t>(entry->nameLength, first - Zip::kCentralEntrySize);
    std::memcpy(name->data(), head + Zip::kCentralEntrySize, inHead);
    return inHead == entry->nameLength ||
           VN::ReadFileAt(file, at + Zip::kCentralEntrySize + inHead, name->data() + inHead,
                          entry->nameLength - inHead);
}

// The first entry in directory order with that name: the index places
// entries in that order, so the earliest is met first.
int64_t ZipArchive::OpenState::Lookup(const VN::String& wanted) const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(wanted.data());
    uint32_t hash = HashFolded(bytes, wanted.size());
    Zip::CentralEntry e;
    VN::String name;
    return nameIndex.Find(hash, nameHashes.size(), [&](size_t i) {
        return nameHashes[i] == hash && ReadCentralEntry(uint32_t(i), &e, &name) && name.size() == wanted.size() &&
               EqualFolded(bytes, reinterpret_cast<const uint8_t*>(name.data()), wanted.size());
    });
}

// The entry's checked layout, valid until another entry's is read: the
// head of its data lies in the window read with it.
ExtractStatus ZipArchive::OpenState::ReadLayout(uint32_t index, const EntryLayout** layout) {
    if (int64_t(index) != headIndex) {
        headIndex = -1;
        ExtractStatus status = ReadLocalHeader(index, &headLayout);
        if (status != ExtractStatus::Ok) return status;
        headIndex = index;
    }
    *layout = &headLayout;
    return ExtractStatus::Ok;
}

// One read brings the header, the name, the extra field and, for a small
// member, all its data.
ExtractStatus ZipArchive::OpenState::ReadLocalHeader(uint32_t index, EntryLayout* layout) {
    if (!ReadCentralEntry(index, &layout->central, &layout->storedName)) return ExtractStatus::DataError;
    const Zip::CentralEntry& e = layout->central;
    uint64_t at = uint64_t(e.localHeaderOffset) + displacement;
    if (at < archiveStart || at + Zip::kLocalHeaderSize > directoryStart) return ExtractStatus::DataError;
    uint32_t window = directoryStart - at < kBlockSize ? uint32_t(directoryStart - at) : kBlockSize;
    if (headWindow.empty()) headWindow.resize(kBlockSize);
    const uint8_t* raw = headWindow.data();
    Zip::LocalHeader local;
    if (!VN::ReadFileAt(file, at, headWindow.data(), window) || !Zip::ParseLocalHeader(raw, window, &local))
        return ExtractStatus::DataError;
    if (local.method != e.method) return ExtractStatus::DataError;
    if (local.method != Zip::kMethodStored && local.method != Zip::kMethodDeflate) return ExtractStatus::Unsupported;
    if (!(local.flags & Zip::kFlagDataDescriptor) &&
        (local.crc32 != e.crc32 || local.compressedSize != e.compressedSize ||
         local.uncompressedSize != e.uncompressedSize))
        return ExtractStatus::DataError;
    if (local.nameLength != e.nameLength) return ExtractStatus::DataError;
    uint32_t extraOffset = Zip::kLocalHeaderSize + local.nameLength;
    uint32_t dataOffset = extraOffset + local.extraLength;
    layout->dataStart = at + dataOffset;
    if (layout->dataStart > directoryStart) return ExtractStatus::DataError;
    layout->hasExtendedTime = false;
    if (local.extraLength >= 5 && dataOffset <= window) {
        layout->hasExtendedTime = Zip::FindExtendedTime(raw + extraOffset, local.extraLength, &layout->extendedTime);
    } else if (local.extraLength >= 5) {
        std::vector<uint8_t> extra(local.extraLength);
        if (!VN::ReadFileAt(file, at + extraOffset, extra.data(), local.extraLength)) return ExtractStatus::DataError;
        layout->hasExtendedTime = Zip::FindExtendedTime(extra.data(), extra.size(), &layout->extendedTime);
    }
    layout->dataHead = dataOffset < window ? raw + dataOffset : nullptr;
    layout->dataHeadLength = dataOffset < window ? window - dataOffset : 0;
    return ExtractStatus::Ok;
}

// The whole member decoded block by block and its CRC-32 checked; each
// block goes to `output`, or nowhere when there is none (the payload
// check). A failed start leaves the output file empty.
ExtractStatus ZipArchive::OpenState::Decode(const EntryLayout& layout, ZipPlatform::OutputFile* output) {
    ExtractStatus status = reader.Start(file, layout, directoryStart);
    if (outputBuffer.empty()) outputBuffer.resize(kStreamBlockSize);
    while (status == ExtractStatus::Ok && !reader.Finished()) {
        uint32_t produced = 0;
        status = reader.Read(outputBuffer.data(), kStreamBlockSize, &produced);
        if (output && produced > 0 && !output->Write(outputBuffer.data(), produced)) return ExtractStatus::WriteError;
    }
    return status;
}

ExtractStatus ZipArchive::OpenState::DecodeEntry(uint32_t index) {
    const EntryLayout* layout;
    ExtractStatus status = ReadLayout(index, &layout);
    return status == ExtractStatus::Ok ? Decode(*layout, nullptr) : status;
}

bool ZipArchive::OpenState::ArchiveCrcIs(uint32_t expected) const {
    std::vector<uint8_t> block(kStreamBlockSize);
    uint32_t crc = 0;
    for (uint64_t at = archiveStart; at < archiveEnd;) {
        uint32_t n = uint32_t(std::min<uint64_t>(kStreamBlockSize, archiveEnd - at));
        if (!VN::ReadFileAt(file, at, block.data(), n)) return false;
        crc = UpdateCrc32(crc, block.data(), n);
        at += n;
    }
    return crc == expected;
}

void ZipArchive::OpenState::FillRecord(uint32_t index, const EntryLayout& layout, ZipEntry* record) const {
    const Zip::CentralEntry& e = layout.central;
    record->index = int32_t(index);
    FillAttributesAndTimes(layout, record);
    // UTF-8 with the UTF-8 flag (bit 11), as vnpack writes every name beyond
    // ASCII; a name without the flag is read as UTF-8 too rather than as code
    // page 437: vnpack leaves the flag off ASCII names only, which read alike
    // both ways, and the file tree names members by their UTF-8.
    VN::WString name = VN::Utf8ToUtf16(layout.storedName);
    if (name.size() > kMaxNameUnits) {
        name.resize(kMaxNameUnits);
        if (name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();  // half a pair is no character
    }
    record->name = CleanEntryName(std::move(name));
    record->compressedSize = e.compressedSize;
    record->uncompressedSize = e.uncompressedSize;
    record->method = e.method;
    record->crc32 = e.crc32;
}

// What a file extraction sets besides the data.
void ZipArchive::OpenState::FillAttributesAndTimes(const EntryLayout& layout, ZipEntry* record) const {
    const Zip::CentralEntry& e = layout.central;
    record->attributes = AttributesFromHost(e.Host(), e.externalAttributes);
    // The local time conversion asks the system; skipped when the extended
    // times replace all three.
    constexpr uint8_t kAllTimes = Zip::kTimeWrite | Zip::kTimeAccess | Zip::kTimeCreation;
    bool allExtended = layout.hasExtendedTime && (layout.extendedTime.present & kAllTimes) == kAllTimes;
    uint64_t dosTime = allExtended ? 0 : DosTimeToFileTime(e.dosDate, e.dosTime);
    record->lastAccessTime = record->creationTime = record->lastWriteTime = dosTime;
    if (layout.hasExtendedTime) {
        const Zip::ExtendedTime& t = layout.extendedTime;
        if (t.present & Zip::kTimeWrite) record->lastWriteTime = Zip::UnixTimeToFileTime(t.write);
        if (t.present & Zip::kTimeAccess) record->lastAccessTime = Zip::UnixTimeToFileTime(t.access);
        if (t.present & Zip::kTimeCreation) record->creationTime = Zip::UnixTimeToFileTime(t.creation);
    }
}

// The folder is made sure of unless the previous file went there too; when
// the file cannot be created in a folder taken on trust (it may be gone
// since), the folder is made again and the file tried once more.
bool ZipArchive::OpenState::CreateOutput(ZipPlatform::OutputFile& output, const VN::WString& folder,
                                         const VN::WString& path, uint32_t attributes) {
    bool trusted = folder == readyFolder;
    if (!trusted) EnsureFolders(folder);
    if (!output.Create(path, attributes)) {
        readyFolder.clear();
        if (!trusted) return false;
        EnsureFolders(folder);
        if (!output.Create(path, attributes)) return false;
    }
    readyFolder = folder;
    return true;
}

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive() { Close(); }

bool ZipArchive::IsOpen() const { return state_ != nullptr; }

uint32_t ZipArchive::EntryCount() const { return state_ ? uint32_t(state_->entryOffsets.size()) : 0; }

void ZipArchive::Close() { state_.reset(); }

bool ZipArchive::Open(VN::FileHandle file, const PayloadLocation& where) {
    return OpenWithin(file, where.trailer.archivePosition, where.trailerPosition);
}

bool ZipArchive::Open(VN::FileHandle file) {
    uint64_t length = 0;
    return VN::GetFileLength(file, &length) && OpenWithin(file, 0, length);
}

bool ZipArchive::OpenWithin(VN::FileHandle file, uint64_t archiveStart, uint64_t archiveEnd) {
    if (state_ || archiveEnd < archiveStart || archiveEnd - archiveStart < Zip::kEndRecordSize) return false;
    uint32_t span = uint32_t(std::min<uint64_t>(archiveEnd - archiveStart, Zip::kEndRecordSearchSpan));
    std::vector<uint8_t> tail(span);
    uint64_t tailStart = archiveEnd - span;
    if (!VN::ReadFileAt(file, tailStart, tail.data(), span)) return false;
    int64_t found = FindEndRecord(tail);
    if (found < 0) return false;
    Zip::EndRecord end;
    if (!Zip::ParseEndRecord(tail.data() + found, span - size_t(found), &end)) return false;
    uint64_t endPos = tailStart + uint64_t(found);
    if (end.diskNumber != 0 || end.directoryDisk != 0) return false;
    if (end.entriesOnDisk != end.entriesTotal) return false;
    if (endPos - archiveStart < end.directorySize) return false;
    if (endPos < uint64_t(end.directoryOffset) + end.directorySize) return false;
    tail = std::vector<uint8_t>();

    auto state = std::make_unique<OpenState>();
    state->file = file;
    state->archiveStart = archiveStart;
    state->archiveEnd = archiveEnd;
    state->directoryStart = endPos - end.directorySize;
    state->directoryEnd = endPos;
    state->displacement = state->directoryStart - end.directoryOffset;
    std::vector<uint8_t> directory(end.directorySize);
    if (end.directorySize > 0 && !VN::ReadFileAt(file, state->directoryStart, directory.data(), end.directorySize))
        return false;
    if (!state->IndexDirectory(directory, end.entriesTotal)) return false;
    state->baseFolder = ZipPlatform::CurrentFolder();
    state_ = std::move(state);
    return true;
}

ExtractStatus ZipArchive::VerifyPayload(uint32_t recordedCrc) {
    if (!state_) return ExtractStatus::NotOpen;
    if (recordedCrc != 0) return state_->ArchiveCrcIs(recordedCrc) ? ExtractStatus::Ok : ExtractStatus::DataError;
    // Setups built before the CRC-32 was recorded.
    for (uint32_t i = 0; i < state_->entryOffsets.size(); ++i) {
        ExtractStatus status = state_->DecodeEntry(i);
        if (status != ExtractStatus::Ok) return status;
    }
    return ExtractStatus::Ok;
}

bool ZipArchive::GetEntry(uint32_t index, ZipEntry* entry) {
    if (!state_ || index >= state_->entryOffsets.size()) return false;
    const EntryLayout* layout;
    if (state_->ReadLayout(index, &layout) != ExtractStatus::Ok) return false;
    state_->FillRecord(index, *layout, entry);
    return true;
}

bool ZipArchive::FindEntry(const VN::WString& name, ZipEntry* entry) {
    if (!state_) return false;
    VN::String wanted = VN::Utf16ToUtf8(name);
    if (wanted.size() >= Zip::kMaxNameBytes) return false;
    int64_t index = state_->Lookup(wanted);
    return index >= 0 && GetEntry(uint32_t(index), entry);
}

ExtractStatus ZipArchive::ExtractEntryToMemory(uint32_t index, VN::MemoryStream& out, uint32_t limit) {
    out.SetSize(0);
    if (!state_) return ExtractStatus::NotOpen;
    if (index >= state_->entryOffsets.size()) return ExtractStatus::NotFound;
    const EntryLayout* layout;
    ExtractStatus status = state_->ReadLayout(index, &layout);
    if (status != ExtractStatus::Ok) return status;
    uint32_t size = layout->central.uncompressedSize;
    status = state_->reader.Start(state_->file, *layout, state_->directoryStart);
    if (status == ExtractStatus::Ok && size > limit) return ExtractStatus::TooLarge;
    // The buffer doubles as the data arrives, up to the stated size: a size
    // that the data does not back is never allocated.
    uint32_t capacity = 0;
    uint32_t done = 0;
    while (status == ExtractStatus::Ok && !state_->reader.Finished()) {
        if (done == capacity) {
            uint32_t grown = capacity == 0 ? kFirstMemoryCapacity : (capacity > size / 2 ? size : capacity * 2);
            capacity = std::min(grown, size);
            if (!out.SetSize(capacity)) return ExtractStatus::NoMemory;
        }
        uint32_t produced = 0;
        status = state_->reader.Read(out.GetBuffer() + done, capacity - done, &produced);
        done += produced;
    }
    if (status != ExtractStatus::Ok) out.SetSize(0);
    out.Seek(0, VN::SeekBegin);
    return status;
}

std::unique_ptr<VN::MemoryStream> ZipArchive::ExtractToMemory(const VN::WString& name) {
    ZipEntry entry;
    if (!FindEntry(name, &entry)) return nullptr;
    auto stream = std::make_unique<VN::MemoryStream>();
    ExtractStatus status = ExtractEntryToMemory(uint32_t(entry.index), *stream);
    if (status == ExtractStatus::NoMemory || status == ExtractStatus::TooLarge) return nullptr;
    return stream;
}

std::unique_ptr<DataNode> ZipArchive::LoadTree(const VN::WString& name) {
    std::unique_ptr<VN::MemoryStream> stream = ExtractToMemory(name);
    if (!stream) return nullptr;
    auto node = std::make_unique<DataNode>();
    if (!node->ReadFrom(*stream)) return nullptr;
    return node;
}

void ZipArchive::SetBaseFolder(const VN::WString& folder) {
    if (!state_) return;
    state_->baseFolder = AddBackslash(folder);
}

VN::WString ZipArchive::BaseFolder() const { return state_ ? state_->baseFolder : VN::WString(); }

ExtractStatus ZipArchive::ExtractEntryToFile(int32_t index, const VN::WString& targetName) {
    if (!state_) return ExtractStatus::NotOpen;
    if (index < 0 || uint32_t(index) >= state_->entryOffsets.size()) return ExtractStatus::NotFound;
    const EntryLayout* layout;
    ExtractStatus status = state_->ReadLayout(uint32_t(index), &layout);
    if (status != ExtractStatus::Ok) return status;
    // the name is the caller's: only the attributes and times are needed
    ZipEntry entry;
    state_->FillAttributesAndTimes(*layout, &entry);

    if (entry.attributes & ZipPlatform::kAttrDirectory) {
        VN::WString folder = IsAbsolutePath(targetName) ? targetName : state_->baseFolder + targetName;
        EnsureFolders(folder);
        return ZipPlatform::FolderExists(WithoutTrailingSeparators(folder)) ? ExtractStatus::Ok
                                                                            : ExtractStatus::CreateFailed;
    }

    // The folder is the path up to its last separator: one joined path
    // serves both.
    size_t folderLength = targetName.find_last_of(u"\\/") + 1;  // 0 without a separator
    bool absolute = IsAbsolutePath(std::u16string_view(targetName).substr(0, folderLength));
    VN::WString path = absolute ? targetName : state_->baseFolder + targetName;
    ZipPlatform::OutputFile file;
    if (!state_->CreateOutput(file, path.substr(0, path.size() - (targetName.size() - folderLength)), path,
                              entry.attributes))
        return ExtractStatus::CreateFailed;
    status = state_->Decode(*layout, &file);
    if (status == ExtractStatus::Ok) file.SetTimes(entry.creationTime, entry.lastAccessTime, entry.lastWriteTime);
    return status;
}
