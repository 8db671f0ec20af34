// zip_archive.cpp -- the payload archive reader: end record, directory index, entry records, inflate, CRC-32
#include "engine/zip_archive.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/file_access.h"
#include "engine/zip_format.h"
#include "engine/zip_platform.h"

namespace {

constexpr uint32_t kBlockSize = 16 * 1024;
constexpr uint32_t kMaxNameUnits = 259;
// Deflate cannot expand more than 1032:1; a size beyond that is a lie that
// would only make extraction into memory allocate too much.
constexpr uint64_t kMaxDeflateRatio = 1032;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool StartsWithDrive(const VN::WString& s) { return s.size() >= 2 && s[1] == u':'; }

bool IsAbsolute(const VN::WString& s) { return (!s.empty() && IsSeparator(s[0])) || StartsWithDrive(s); }

uint8_t FoldAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

uint32_t HashFolded(const uint8_t* name, size_t length) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) h = (h ^ FoldAscii(name[i])) * 16777619u;
    return h;
}

bool EqualFolded(const uint8_t* a, const uint8_t* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Index of the character after the first "\..\" (separators in any mix), or npos.
size_t FindParentStep(const VN::WString& s) {
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (IsSeparator(s[i]) && s[i + 1] == u'.' && s[i + 2] == u'.' && IsSeparator(s[i + 3])) return i + 4;
    }
    return VN::WString::npos;
}

bool IsValidDosTime(int year, int month, int day, int hour, int minute, int second) {
    static const uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    return hour <= 23 && minute <= 59 && second <= 59;
}

// Whether the directory's sizes could describe data inside the archive.
bool IsPlausibleSize(const Zip::CentralEntry& e, uint64_t dataLimit) {
    if (e.compressedSize > dataLimit) return false;
    uint64_t most = e.method == Zip::kMethodStored ? e.compressedSize
                                                   : uint64_t(e.compressedSize) * kMaxDeflateRatio + 1024;
    return e.uncompressedSize <= most;
}

VN::WString WithoutTrailingSeparators(VN::WString path) {
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
    return path;
}

// Every missing level of `path` is created. Drive roots ("C:") and the empty
// steps of doubled separators are not folders to create. An existing folder
// costs one look, not one per level.
void EnsureFolders(const VN::WString& path) {
    VN::WString whole = WithoutTrailingSeparators(path);
    if (!whole.empty() && whole.back() != u':' && ZipPlatform::FolderExists(whole)) return;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        VN::WString level = path.substr(0, i);
        if (level.back() == u':' || IsSeparator(level.back())) continue;
        if (!ZipPlatform::FolderExists(level)) ZipPlatform::CreateFolder(level);
    }
}

// Where an entry's data lies and what its headers say, once checked.
struct EntryLayout {
    Zip::CentralEntry central;
    std::string storedName;
    uint64_t dataStart = 0;
    // The first bytes of the data, read together with the local header.
    const uint8_t* dataHead = nullptr;
    uint32_t dataHeadLength = 0;
    bool hasExtendedTime = false;
    Zip::ExtendedTime extendedTime;
};

// The one entry being decompressed: reads compressed blocks through the
// handle and yields uncompressed bytes with their CRC-32 checked at the end.
class EntryReader {
public:
    EntryReader() { std::memset(&z_, 0, sizeof z_); }
    ~EntryReader() {
        if (inflateReady_) inflateEnd(&z_);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    ExtractStatus Start(VN::FileHandle file, const EntryLayout& layout, uint64_t dataLimit);
    // Produces between 1 and `capacity` bytes, unless the entry is finished.
    ExtractStatus Read(uint8_t* out, uint32_t capacity, uint32_t* produced);
    bool Finished() const { return uncompressedLeft_ == 0; }
    uint32_t Size() const { return size_; }

private:
    ExtractStatus Inflate(uint8_t* out, uint32_t want, uint32_t* produced);
    // The next compressed bytes: the head read with the header first, then
    // blocks from the file. False when none are left or a read failed.
    bool NextInput(const uint8_t** data, uint32_t* count);

    z_stream z_;
    bool inflateReady_ = false;
    bool streamEnded_ = false;
    std::vector<uint8_t> input_;
    VN::FileHandle file_ = VN::InvalidFileHandle();
    const uint8_t* head_ = nullptr;
    uint32_t headLeft_ = 0;
    uint64_t next_ = 0;
    uint32_t compressedLeft_ = 0;
    uint32_t uncompressedLeft_ = 0;
    uint32_t size_ = 0;
    uint16_t method_ = 0;
    uint32_t crc_ = 0;
    uint32_t expectedCrc_ = 0;
};

ExtractStatus EntryReader::Start(VN::FileHandle file, const EntryLayout& layout, uint64_t dataLimit) {
    const Zip::CentralEntry& e = layout.central;
    uncompressedLeft_ = 0;  // a refused start leaves nothing to read
    if (e.flags & Zip::kFlagEncrypted) return ExtractStatus::Unsupported;
    if (e.method != Zip::kMethodStored && e.method != Zip::kMethodDeflate) return ExtractStatus::Unsupported;
    if (layout.dataStart + e.compressedSize > dataLimit) return ExtractStatus::DataError;
    if (e.method == Zip::kMethodStored && e.compressedSize != e.uncompressedSize) return ExtractStatus::DataError;
    if (!IsPlausibleSize(e, dataLimit)) return ExtractStatus::DataError;
    if (e.method == Zip::kMethodDeflate) {
        int ok = inflateReady_ ? inflateReset(&z_) : inflateInit2(&z_, -MAX_WBITS);
        if (ok != Z_OK) return ExtractStatus::NoMemory;
        inflateReady_ = true;
        z_.next_in = nullptr;
        z_.avail_in = 0;
    }
    if (input_.empty()) input_.resize(kBlockSize);
    file_ = file;
    head_ = layout.dataHead;
    headLeft_ = layout.dataHeadLength < e.compressedSize ? layout.dataHeadLength : e.compressedSize;
    next_ = layout.dataStart + headLeft_;
    compressedLeft_ = e.compressedSize - headLeft_;
    uncompressedLeft_ = e.uncompressedSize;
    size_ = e.uncompressedSize;
    method_ = e.method;
    streamEnded_ = false;
    crc_ = crc32(0, nullptr, 0);
    expectedCrc_ = e.crc32;
    if (uncompressedLeft_ == 0 && crc_ != expectedCrc_) return ExtractStatus::DataError;
    return ExtractStatus::Ok;
}

bool EntryReader::NextInput(const uint8_t** data, uint32_t* count) {
    if (headLeft_ > 0) {
        *data = head_;
        *count = headLeft_;
        head_ += headLeft_;
        headLeft_ = 0;
        return true;
    }
    if (compressedLeft_ == 0) return false;
    uint32_t n = compressedLeft_ < kBlockSize ? compressedLeft_ : kBlockSize;
    if (!VN::ReadFileAt(file_, next_, input_.data(), n)) return false;
    next_ += n;
    compressedLeft_ -= n;
    *data = input_.data();
    *count = n;
    return true;
}

ExtractStatus EntryReader::Inflate(uint8_t* out, uint32_t want, uint32_t* produced) {
    z_.next_out = out;
    z_.avail_out = want;
    while (z_.avail_out == want) {
        if (z_.avail_in == 0) {
            const uint8_t* data = nullptr;
            uint32_t n = 0;
            if (streamEnded_ || !NextInput(&data, &n)) return ExtractStatus::DataError;  // truncated
            z_.next_in = const_cast<uint8_t*>(data);  // zlib only reads it
            z_.avail_in = n;
        }
        uInt inBefore = z_.avail_in;
        int ret = inflate(&z_, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            streamEnded_ = true;
            if (z_.avail_out == want) return ExtractStatus::DataError;  // ended short of the size
            break;
        }
        if (ret != Z_OK && ret != Z_BUF_ERROR) return ExtractStatus::DataError;
        if (z_.avail_in == inBefore && z_.avail_out == want) return ExtractStatus::DataError;  // no progress
    }
    *produced = want - z_.avail_out;
    return ExtractStatus::Ok;
}

ExtractStatus EntryReader::Read(uint8_t* out, uint32_t capacity, uint32_t* produced) {
    *produced = 0;
    if (uncompressedLeft_ == 0) return ExtractStatus::Ok;
    uint32_t want = capacity < uncompressedLeft_ ? capacity : uncompressedLeft_;
    if (method_ == Zip::kMethodStored && headLeft_ > 0) {
        if (want > headLeft_) want = headLeft_;
        std::memcpy(out, head_, want);
        head_ += want;
        headLeft_ -= want;
        *produced = want;
    } else if (method_ == Zip::kMethodStored) {
        if (want > kBlockSize) want = kBlockSize;
        if (!VN::ReadFileAt(file_, next_, out, want)) return ExtractStatus::DataError;
        next_ += want;
        *produced = want;
    } else {
        ExtractStatus status = Inflate(out, want, produced);
        if (status != ExtractStatus::Ok) return status;
    }
    crc_ = crc32(crc_, out, *produced);
    uncompressedLeft_ -= *produced;
    if (uncompressedLeft_ == 0 && crc_ != expectedCrc_) return ExtractStatus::DataError;
    return ExtractStatus::Ok;
}

}  // namespace

struct ZipArchive::OpenState {
    VN::FileHandle file = VN::InvalidFileHandle();
    uint64_t displacement = 0;
    uint64_t directoryStart = 0;  // absolute; every member's data lies before it
    uint64_t directoryEnd = 0;
    // The directory itself is read again entry by entry when needed: kept
    // whole it would cost 70 bytes per member while files are installed.
    std::vector<uint32_t> entryOffsets;  // of each entry within the directory
    std::vector<uint32_t> nameHashes;    // HashFolded of each entry's name
    std::vector<uint32_t> nameIndex;     // open addressing: entry index + 1, 0 = empty
    VN::WString baseFolder;
    EntryReader reader;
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
    bool ReadCentralEntry(uint32_t index, Zip::CentralEntry* entry, std::string* name) const;
    ExtractStatus ReadLayout(uint32_t index, EntryLayout* layout);
    ExtractStatus ReadLocalHeader(uint32_t index, EntryLayout* layout);
    bool CreateOutput(ZipPlatform::OutputFile& file, const VN::WString& folder, const VN::WString& path,
                      uint32_t attributes);
    void FillRecord(uint32_t index, const EntryLayout& layout, ZipEntry* record) const;
    int64_t Lookup(const std::string& wanted) const;
};

// Offsets, name hashes and the name index, from the directory read whole once.
bool ZipArchive::OpenState::IndexDirectory(const std::vector<uint8_t>& directory, uint32_t count) {
    entryOffsets.reserve(count);
    nameHashes.reserve(count);
    size_t slots = 16;
    while (slots < size_t(count) * 2) slots *= 2;
    nameIndex.assign(slots, 0);
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Zip::CentralEntry e;
        if (!Zip::ParseCentralEntry(directory.data() + pos, directory.size() - pos, &e)) return false;
        if (e.RecordSize() > directory.size() - pos) return false;
        const uint8_t* name = directory.data() + pos + Zip::kCentralEntrySize;
        uint32_t hash = HashFolded(name, e.nameLength);
        entryOffsets.push_back(uint32_t(pos));
        nameHashes.push_back(hash);
        pos += e.RecordSize();
        if (e.nameLength >= Zip::kMaxNameBytes) continue;  // can never be asked for
        for (size_t slot = hash & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
            uint32_t held = nameIndex[slot];
            if (held == 0) {
                nameIndex[slot] = i + 1;
                break;
            }
            if (nameHashes[held - 1] != hash) continue;
            Zip::CentralEntry other;
            const uint8_t* record = directory.data() + entryOffsets[held - 1];
            Zip::ParseCentralEntry(record, directory.size() - entryOffsets[held - 1], &other);  // checked
            if (other.nameLength == e.nameLength && EqualFolded(name, record + Zip::kCentralEntrySize, e.nameLength))
                break;  // the first in directory order wins
        }
    }
    return true;
}

// The entry's fixed fields and its whole name, read from the file.
bool ZipArchive::OpenState::ReadCentralEntry(uint32_t index, Zip::CentralEntry* entry, std::string* name) const {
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

int64_t ZipArchive::OpenState::Lookup(const std::string& wanted) const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(wanted.data());
    uint32_t hash = HashFolded(bytes, wanted.size());
    size_t mask = nameIndex.size() - 1;
    Zip::CentralEntry e;
    std::string name;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        uint32_t held = nameIndex[slot];
        if (held == 0) return -1;
        if (nameHashes[held - 1] != hash || !ReadCentralEntry(held - 1, &e, &name)) continue;
        if (name.size() == wanted.size() &&
            EqualFolded(bytes, reinterpret_cast<const uint8_t*>(name.data()), wanted.size()))
            return held - 1;
    }
}

ExtractStatus ZipArchive::OpenState::ReadLayout(uint32_t index, EntryLayout* layout) {
    if (int64_t(index) == headIndex) {
        *layout = headLayout;
        return ExtractStatus::Ok;
    }
    headIndex = -1;
    ExtractStatus status = ReadLocalHeader(index, layout);
    if (status != ExtractStatus::Ok) return status;
    headLayout = *layout;
    headIndex = index;
    return ExtractStatus::Ok;
}

// One read brings the header, the name, the extra field and, for a small
// member, all its data.
ExtractStatus ZipArchive::OpenState::ReadLocalHeader(uint32_t index, EntryLayout* layout) {
    if (!ReadCentralEntry(index, &layout->central, &layout->storedName)) return ExtractStatus::DataError;
    const Zip::CentralEntry& e = layout->central;
    uint64_t at = uint64_t(e.localHeaderOffset) + displacement;
    if (at + Zip::kLocalHeaderSize > directoryStart) return ExtractStatus::DataError;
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

void ZipArchive::OpenState::FillRecord(uint32_t index, const EntryLayout& layout, ZipEntry* record) const {
    const Zip::CentralEntry& e = layout.central;
    record->index = int32_t(index);
    VN::WString name = VN::Utf8ToUtf16(layout.storedName);
    if (name.size() > kMaxNameUnits) {
        name.resize(kMaxNameUnits);
        if (name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();  // half a pair is no character
    }
    record->name = CleanEntryName(std::move(name));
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
    record->compressedSize = e.compressedSize;
    record->uncompressedSize = e.uncompressedSize;
    record->method = e.method;
    record->crc32 = e.crc32;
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

bool ZipArchive::Open(VN::FileHandle file) {
    if (state_) return false;
    uint64_t length = 0;
    if (!VN::GetFileLength(file, &length) || length < Zip::kEndRecordSize) return false;

    // The end record nearest the end of the file wins.
    uint32_t span = length < Zip::kEndRecordSearchSpan ? uint32_t(length) : Zip::kEndRecordSearchSpan;
    std::vector<uint8_t> tail(span);
    uint64_t tailStart = length - span;
    if (!VN::ReadFileAt(file, tailStart, tail.data(), span)) return false;
    int64_t found = -1;
    for (int64_t i = int64_t(span) - Zip::kEndRecordSize; i >= 0; --i) {
        if (tail[i] == 0x50 && tail[i + 1] == 0x4B && tail[i + 2] == 0x05 && tail[i + 3] == 0x06) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    Zip::EndRecord end;
    if (!Zip::ParseEndRecord(tail.data() + found, span - size_t(found), &end)) return false;
    uint64_t endPos = tailStart + uint64_t(found);
    if (end.diskNumber != 0 || end.directoryDisk != 0) return false;
    if (end.entriesOnDisk != end.entriesTotal) return false;
    if (endPos < uint64_t(end.directoryOffset) + end.directorySize) return false;

    auto state = std::make_unique<OpenState>();
    state->file = file;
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

bool ZipArchive::GetEntry(uint32_t index, ZipEntry* entry) {
    if (!state_ || index >= state_->entryOffsets.size()) return false;
    EntryLayout layout;
    if (state_->ReadLayout(index, &layout) != ExtractStatus::Ok) return false;
    state_->FillRecord(index, layout, entry);
    return true;
}

bool ZipArchive::FindEntry(const VN::WString& name, ZipEntry* entry) {
    if (!state_) return false;
    std::string wanted = VN::Utf16ToUtf8(name);
    if (wanted.size() >= Zip::kMaxNameBytes) return false;
    int64_t index = state_->Lookup(wanted);
    return index >= 0 && GetEntry(uint32_t(index), entry);
}

ExtractStatus ZipArchive::ExtractEntryToMemory(uint32_t index, VN::MemoryStream& out) {
    if (!state_) return ExtractStatus::NotOpen;
    if (index >= state_->entryOffsets.size()) return ExtractStatus::NotFound;
    EntryLayout layout;
    ExtractStatus status = state_->ReadLayout(index, &layout);
    uint32_t size = layout.central.uncompressedSize;
    if (status == ExtractStatus::Ok) status = state_->reader.Start(state_->file, layout, state_->directoryStart);
    if (status != ExtractStatus::Ok && !IsPlausibleSize(layout.central, state_->directoryStart))
        size = 0;  // a size the data cannot have is not allocated
    out.Seek(0, VN::SeekBegin);
    if (out.SetSize(size) == 0) return ExtractStatus::NoMemory;
    uint8_t* buffer = out.GetBuffer();
    uint32_t done = 0;
    while (status == ExtractStatus::Ok && !state_->reader.Finished()) {
        uint32_t produced = 0;
        status = state_->reader.Read(buffer + done, size - done, &produced);
        done += produced;
    }
    if (status != ExtractStatus::Ok && size > 0) std::memset(buffer, 0, size);
    return status;
}

std::unique_ptr<VN::MemoryStream> ZipArchive::ExtractToMemory(const VN::WString& name) {
    ZipEntry entry;
    if (!FindEntry(name, &entry)) return nullptr;
    auto stream = std::make_unique<VN::MemoryStream>();
    if (ExtractEntryToMemory(uint32_t(entry.index), *stream) == ExtractStatus::NoMemory) return nullptr;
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
    state_->baseFolder = folder;
    if (folder.empty() || !IsSeparator(folder.back())) state_->baseFolder += u'\\';
}

VN::WString ZipArchive::BaseFolder() const { return state_ ? state_->baseFolder : VN::WString(); }

ExtractStatus ZipArchive::ExtractEntryToFile(int32_t index, const VN::WString& targetName) {
    if (!state_) return ExtractStatus::NotOpen;
    if (index < 0 || uint32_t(index) >= state_->entryOffsets.size()) return ExtractStatus::NotFound;
    EntryLayout layout;
    ExtractStatus status = state_->ReadLayout(uint32_t(index), &layout);
    if (status != ExtractStatus::Ok) return status;
    ZipEntry entry;
    state_->FillRecord(uint32_t(index), layout, &entry);

    if (entry.attributes & ZipPlatform::kAttrDirectory) {
        VN::WString folder = IsAbsolute(targetName) ? targetName : state_->baseFolder + targetName;
        EnsureFolders(folder);
        return ZipPlatform::FolderExists(WithoutTrailingSeparators(folder)) ? ExtractStatus::Ok
                                                                            : ExtractStatus::CreateFailed;
    }

    size_t lastSeparator = targetName.find_last_of(u"\\/");
    VN::WString folderPart = lastSeparator == VN::WString::npos ? VN::WString() : targetName.substr(0, lastSeparator + 1);
    bool absolute = IsAbsolute(folderPart);
    ZipPlatform::OutputFile file;
    if (!state_->CreateOutput(file, absolute ? folderPart : state_->baseFolder + folderPart,
                              absolute ? targetName : state_->baseFolder + targetName, entry.attributes))
        return ExtractStatus::CreateFailed;
    status = state_->reader.Start(state_->file, layout, state_->directoryStart);
    if (status != ExtractStatus::Ok) return status;  // the created file stays, empty
    if (state_->outputBuffer.empty()) state_->outputBuffer.resize(kBlockSize);
    while (!state_->reader.Finished()) {
        uint32_t produced = 0;
        status = state_->reader.Read(state_->outputBuffer.data(), kBlockSize, &produced);
        if (produced > 0 && !file.Write(state_->outputBuffer.data(), produced)) return ExtractStatus::WriteError;
        if (status != ExtractStatus::Ok) return status;
    }
    file.SetTimes(entry.creationTime, entry.lastAccessTime, entry.lastWriteTime);
    return ExtractStatus::Ok;
}

VN::WString CleanEntryName(VN::WString name) {
    for (;;) {
        if (StartsWithDrive(name)) {
            name.erase(0, 2);
        } else if (!name.empty() && IsSeparator(name[0])) {
            name.erase(0, 1);
        } else if (size_t after = FindParentStep(name); after != VN::WString::npos) {
            name.erase(0, after);
        } else if (name.size() >= 3 && name[0] == u'.' && name[1] == u'.' && IsSeparator(name[2])) {
            name.erase(0, 3);
        } else {
            break;
        }
    }
    // What the steps above leave of a parent step is a last ".." element;
    // it names the folder above, so nothing of the name can stay.
    size_t n = name.size();
    if (name == u".." || (n >= 3 && IsSeparator(name[n - 3]) && name[n - 2] == u'.' && name[n - 1] == u'.'))
        name.clear();
    return name;
}

uint32_t AttributesFromHost(uint8_t host, uint32_t externalAttributes) {
    using namespace ZipPlatform;
    if (Zip::HostHasDosAttributes(host))
        return externalAttributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive);
    uint32_t attributes = kAttrArchive;
    if (externalAttributes & 0x40000000u) attributes |= kAttrDirectory;
    if (!(externalAttributes & 0x00800000u)) attributes |= kAttrReadOnly;  // owner may not write
    return attributes;
}

uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime) {
    ZipPlatform::LocalTime t;
    t.year = 1980 + (dosDate >> 9);
    t.month = (dosDate >> 5) & 0x0F;
    t.day = dosDate & 0x1F;
    t.hour = dosTime >> 11;
    t.minute = (dosTime >> 5) & 0x3F;
    t.second = (dosTime & 0x1F) * 2;
    if (!IsValidDosTime(t.year, t.month, t.day, t.hour, t.minute, t.second)) return 0;
    return ZipPlatform::LocalTimeToUtcFileTime(t);
}
