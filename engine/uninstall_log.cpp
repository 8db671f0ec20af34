// uninstall_log.cpp -- recording, loading and saving the uninstall log
#include "engine/uninstall_log.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "tree/tree_writer.h"

namespace {

// 64 KiB of text per page: a few pages hold the paths of a large installation.
constexpr size_t kPageChars = 32 * 1024;
// No log has two billion records; a key above this is damage, and keeping
// keys below it leaves room for the next key after the highest.
constexpr uint32_t kKeyLimit = 0x7FFFFFFF;
constexpr std::u16string_view kBackslash = u"\\";

// Decimal without leading zeros, as the log writes its keys.
bool ParseRecordKey(const VN::String& text, uint32_t* key) {
    if (text.empty() || (text[0] == '0' && text.size() > 1)) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *key);
    return error == std::errc() && end == text.data() + text.size() && *key < kKeyLimit;
}

// The records of a loaded "f" or "d" node, ordered by the numbers their keys
// hold: a gap in the numbering of a damaged log neither stops the walk nor
// hides the records above it. Keys that are not record numbers, values that
// are not texts and empty paths are no records.
void LoadRecords(const DataNode* node, UninstallLog::RecordList& list) {
    if (!node) return;
    std::vector<std::pair<uint32_t, const VN::WString*>> records;
    records.reserve(node->ValueCount());
    for (const auto& value : node->Values()) {
        uint32_t key = 0;
        if (ParseRecordKey(value->Key(), &key) && value->Is(DataType::WString) && !value->WString().empty())
            records.emplace_back(key, &value->WString());
    }
    // Heap sort: the keys are distinct (a node's keys are, and a record
    // number has one spelling), so any sort gives this order, and the heap
    // alone is a third of the code of std::sort's introsort.
    auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::make_heap(records.begin(), records.end(), byKey);
    std::sort_heap(records.begin(), records.end(), byKey);
    for (const auto& [key, path] : records) list.Add(key, *path);
}

VN::WString RecordAt(const UninstallLog::RecordList& list, uint32_t key) {
    VN::WString path;
    int32_t at = list.FindKey(key);
    if (at >= 0) list.PathAt(static_cast<uint32_t>(at), path);
    return path;
}

void WriteRecords(VN::Stream& out, const char* name, const UninstallLog::RecordList& list) {
    TreeEncoding::WriteNodeStart(out, name, list.Count());
    VN::WString path;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        list.PathAt(i, path);
        TreeEncoding::WriteWStringValue(out, VN::DecimalString(list.KeyAt(i)), path.data(),
                                        static_cast<uint32_t>(path.size()));
    }
    TreeEncoding::WriteChildCount(out, 0);
}

}  // namespace

// --- the record lists ---

void UninstallLog::RecordList::Clear() {
    std::vector<uint32_t>().swap(words_);
    count_ = 0;
    std::vector<VN::WString>().swap(pages_);
    index_.Clear();
    nextKey_ = 0;
}

void UninstallLog::RecordList::Record(std::u16string_view path) {
    uint32_t hash = PositionIndex::Hash(path);
    if (Find(path, hash) >= 0) return;
    Append(nextKey_, path, hash);
}

void UninstallLog::RecordList::Add(uint32_t key, std::u16string_view path) {
    Append(key, path, PositionIndex::Hash(path));
}

void UninstallLog::RecordList::PathAt(uint32_t position, VN::WString& path) const {
    const Entry record = At(position);
    path.clear();
    if (record.folder) {
        path.assign(folders_->Text(folders_->At(record.folder - 1)));
        path += kBackslash;
    }
    path.append(Text(record));
}

int32_t UninstallLog::RecordList::FindKey(uint32_t key) const {
    // the first position whose key is not below `key`
    uint32_t low = 0, high = Count();
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (KeyAt(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < Count() && KeyAt(low) == key ? static_cast<int32_t>(low) : -1;
}

UninstallLog::RecordList::Entry UninstallLog::RecordList::At(uint32_t position) const {
    Entry record;
    std::memcpy(&record, &words_[position * kWords], sizeof(record));
    return record;
}

void UninstallLog::RecordList::Put(const Entry& record) {
    size_t at = words_.size();
    words_.resize(at + kWords);
    std::memcpy(&words_[at], &record, sizeof(record));
    ++count_;
}

std::u16string_view UninstallLog::RecordList::Text(const Entry& record) const {
    return std::u16string_view(pages_[record.page]).substr(record.offset, record.length);
}

bool UninstallLog::RecordList::Matches(const Entry& record, std::u16string_view path) const {
    std::u16string_view text = Text(record);
    if (!record.folder) return path == text;
    std::u16string_view folder = folders_->Text(folders_->At(record.folder - 1));
    return path.size() == folder.size() + 1 + text.size() && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == u'\\' && path.substr(folder.size() + 1) == text;
}

uint32_t UninstallLog::RecordList::HashOf(const Entry& record) const {
    if (!record.folder) return PositionIndex::Hash(Text(record));
    uint32_t hash = PositionIndex::Hash(folders_->Text(folders_->At(record.folder - 1)));
    hash = PositionIndex::Continue(hash, kBackslash);
    return PositionIndex::Continue(hash, Text(record));
}

int32_t UninstallLog::RecordList::Find(std::u16string_view path, uint32_t hash) const {
    return index_.Find(hash, Count(), [this, path](size_t i) { return Matches(At(uint32_t(i)), path); });
}

void UninstallLog::RecordList::Append(uint32_t key, std::u16string_view path, uint32_t hash) {
    // A path inside a recorded folder keeps only what follows the folder.
    uint32_t folder = 0;
    std::u16string_view text = path;
    size_t cut = path.rfind(u'\\');
    if (folders_ && cut != std::u16string_view::npos && cut > 0) {
        std::u16string_view parent = path.substr(0, cut);
        int32_t at = folders_->Find(parent, PositionIndex::Hash(parent));
        if (at >= 0) {
            folder = static_cast<uint32_t>(at) + 1;
            text = path.substr(cut + 1);
        }
    }
    Put(Store(key, folder, text));
    index_.Added(hash, Count(), [this](size_t i) { return HashOf(At(uint32_t(i))); });
    nextKey_ = std::max(Count(), key + 1);
}

UninstallLog::RecordList::Entry UninstallLog::RecordList::Store(uint32_t key, uint32_t folder,
                                                                 std::u16string_view text) {
    // Pages are filled up to the room reserved at their start, never regrown.
    if (pages_.empty() || pages_.back().capacity() - pages_.back().size() < text.size()) {
        // a copy of an empty text: push_back(const WString&) is compiled
        // once for the program, emplace_back() would be a second growth
        const VN::WString empty;
        pages_.push_back(empty);
        pages_.back().reserve(std::max(kPageChars, text.size()));
    }
    VN::WString& page = pages_.back();
    Entry record {
        key, folder, static_cast<uint32_t>(pages_.size() - 1), static_cast<uint32_t>(page.size()),
            static_cast<uint32_t>(text.size())
    };
    page.append(text);
    return record;
}

// --- the log ---

UninstallLog::UninstallLog()
    : folders_(std::make_unique<RecordList>(nullptr)),
      files_(std::make_unique<RecordList>(folders_.get())),
      keys_(std::make_unique<RecordList>(nullptr)) {}

UninstallLog::~UninstallLog() = default;

void UninstallLog::StartNew() {
    rootName_ = kRootName;
    files_->Clear();
    folders_->Clear();
    keys_->Clear();
}

bool UninstallLog::Load(const VN::WString& path) {
    files_->Clear();
    folders_->Clear();
    keys_->Clear();
    DataNode tree;
    bool loaded = tree.LoadFile(path);
    rootName_ = loaded ? tree.Name() : VN::String();
    // Folders first: the files refer to them.
    LoadRecords(tree.FindChild("d"), *folders_);
    LoadRecords(tree.FindChild("f"), *files_);
    LoadRecords(tree.FindChild("r"), *keys_);
    return loaded;
}

bool UninstallLog::Save(const VN::WString& path) const {
    VN::FileStream file;
    if (!file.Open(path, false)) return false;
    VN::BufferedFileWriter out(file);
    TreeEncoding::WriteNodeStart(out, rootName_, 0);
    TreeEncoding::WriteChildCount(out, 3);
    WriteRecords(out, "f", *files_);
    WriteRecords(out, "d", *folders_);
    WriteRecords(out, "r", *keys_);
    bool whole = out.Flush();
    file.Close();
    return whole;
}

void UninstallLog::RecordFile(const VN::WString& path) { files_->Record(path); }

void UninstallLog::RecordFolder(const VN::WString& path) { folders_->Record(path); }

void UninstallLog::RecordKey(const VN::WString& key) { keys_->Record(key); }

uint32_t UninstallLog::FileCount() const { return files_->Count(); }

uint32_t UninstallLog::FolderCount() const { return folders_->Count(); }

uint32_t UninstallLog::KeyCount() const { return keys_->Count(); }

VN::WString UninstallLog::FileAt(uint32_t index) const { return RecordAt(*files_, index); }

VN::WString UninstallLog::FolderAt(uint32_t index) const { return RecordAt(*folders_, index); }

VN::WString UninstallLog::KeyAt(uint32_t index) const { return RecordAt(*keys_, index); }
