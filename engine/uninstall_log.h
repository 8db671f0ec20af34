// uninstall_log.h -- the record of every file and folder an installation made, kept in "uninst.dat"
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree/data_tree.h"
#include "tree/position_index.h"

/* On disk the log is a data tree:
     root "Kestrova Setup Uninstall Log" (a loaded log keeps its own name)
       "f": WString values "0", "1", ... full paths of files, in recording order
       "d": the same for folders (a parent before its subfolders)
       "r": the same for the registry keys the installation created, each
            as a root's short name and the key ("HKCU\Software\Kestrova"),
            a parent before the keys below it
   It is walked by index, never in map order. An update keeps the records of
   the first installation: a key that existed then is not recorded again.

   In memory the paths are packed: an installation of 20,000 files records
   20,000 paths, and one node value per path would cost several times the
   text. A file inside a recorded folder keeps only its name and the folder's
   number; the texts live in a few large pages. Loading keeps the records of
   "f" and "d" (values under decimal keys holding a non-empty path) and the
   root's name; anything else in a damaged log is not carried over.

   The log lies in the installation folder, which its user may change: the
   uninstallation takes its records as claims to check, never as orders. */
class UninstallLog {
public:
    static constexpr const char* kRootName = "Kestrova Setup Uninstall Log";
    // in the installation folder, beside what it records
    static constexpr const char16_t* kFileName = u"uninst.dat";

    UninstallLog();
    ~UninstallLog();
    UninstallLog(const UninstallLog&) = delete;
    UninstallLog& operator=(const UninstallLog&) = delete;

    // A fresh log for an installation.
    void StartNew();
    // Loads the log of an earlier installation; a missing or damaged file
    // leaves an empty log (with an empty root name) and answers false.
    bool Load(const VN::WString& path);
    // False when the file could not be written whole.
    bool Save(const VN::WString& path) const;

    // A path already recorded (exactly, case-sensitive) is not recorded
    // again. The next record takes the key equal to the count of records, or
    // one above the highest key when a damaged log has a gap below it.
    void RecordFile(const VN::WString& path);
    void RecordFolder(const VN::WString& path);
    void RecordKey(const VN::WString& key);

    uint32_t FileCount() const;
    uint32_t FolderCount() const;
    uint32_t KeyCount() const;
    // The path recorded under that key; empty for a gap in the numbering.
    VN::WString FileAt(uint32_t index) const;
    VN::WString FolderAt(uint32_t index) const;
    VN::WString KeyAt(uint32_t index) const;
    const VN::String& RootName() const { return rootName_; }

    // Calls visit(path) for every record in key order, or from the highest
    // key down; the path is valid only during the call.
    template <class Visit>
    void ForEachFile(Visit visit) const;
    template <class Visit>
    void ForEachFolderFromLast(Visit visit) const;
    template <class Visit>
    void ForEachKeyFromLast(Visit visit) const;

    class RecordList;

private:
    VN::String rootName_;
    std::unique_ptr<RecordList> folders_;
    std::unique_ptr<RecordList> files_;  // names its folders in folders_
    std::unique_ptr<RecordList> keys_;
};

// Records in key order; each is a text in the pages, alone or after a
// recorded folder and a backslash.
class UninstallLog::RecordList {
public:
    explicit RecordList(const RecordList* folders) : folders_(folders) {}

    void Clear();
    // Adds the path under the next key unless it is there already.
    void Record(std::u16string_view path);
    // Adds a loaded record; keys must come in increasing order.
    void Add(uint32_t key, std::u16string_view path);

    uint32_t Count() const { return count_; }
    uint32_t KeyAt(uint32_t position) const { return words_[position * kWords]; }
    // Sets `path` to the record's full path.
    void PathAt(uint32_t position, VN::WString& path) const;
    // The position of the record with that key; -1 for none.
    int32_t FindKey(uint32_t key) const;

private:
    struct Entry {
        uint32_t key;
        uint32_t folder;  // 1 + the folder's position, or 0 when the text is the whole path
        uint32_t page;
        uint32_t offset;
        uint32_t length;
    };
    static constexpr size_t kWords = sizeof(Entry) / sizeof(uint32_t);

    Entry At(uint32_t position) const;
    void Put(const Entry& record);

    std::u16string_view Text(const Entry& record) const;
    bool Matches(const Entry& record, std::u16string_view path) const;
    uint32_t HashOf(const Entry& record) const;
    int32_t Find(std::u16string_view path, uint32_t hash) const;
    void Append(uint32_t key, std::u16string_view path, uint32_t hash);
    Entry Store(uint32_t key, uint32_t folder, std::u16string_view text);

    const RecordList* folders_;  // null for the folder list itself
    // The records, each as its kWords words in Entry's order: a vector of
    // words grows by code the program has anyway, where a vector of
    // entries compiled its own.
    std::vector<uint32_t> words_;
    // words_.size() / kWords, kept: dividing by five at every use of Count()
    // measured larger (i686 .text +92 bytes, x86_64 +80)
    uint32_t count_ = 0;
    std::vector<VN::WString> pages_;
    PositionIndex index_;
    uint32_t nextKey_ = 0;
};

template <class Visit>
void UninstallLog::ForEachFile(Visit visit) const {
    VN::WString path;
    for (uint32_t i = 0; i < files_->Count(); ++i) {
        files_->PathAt(i, path);
        visit(path);
    }
}

template <class Visit>
void UninstallLog::ForEachFolderFromLast(Visit visit) const {
    VN::WString path;
    for (uint32_t i = folders_->Count(); i-- > 0;) {
        folders_->PathAt(i, path);
        visit(path);
    }
}

template <class Visit>
void UninstallLog::ForEachKeyFromLast(Visit visit) const {
    VN::WString key;
    for (uint32_t i = keys_->Count(); i-- > 0;) {
        keys_->PathAt(i, key);
        visit(key);
    }
}
