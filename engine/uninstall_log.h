// uninstall_log.h -- the record of every file and folder an installation made, kept in "uninst.dat"
#pragma once

#include <string_view>
#include <unordered_set>

#include "tree/data_tree.h"

/* The log is a data tree:
     root "Kestrova Setup Uninstall Log" (a loaded log keeps its own name)
       "f": WString values "0", "1", ... full paths of files, in recording order
       "d": the same for folders (a parent before its subfolders)
       "r": always empty
   It is walked by index, never in map order. */
class UninstallLog {
public:
    static constexpr const char* kRootName = "Kestrova Setup Uninstall Log";

    UninstallLog() { AttachChildren(); }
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
    // again; the next record takes the key equal to the current count.
    void RecordFile(const VN::WString& path);
    void RecordFolder(const VN::WString& path);

    uint32_t FileCount() const { return files_->ValueCount(); }
    uint32_t FolderCount() const { return folders_->ValueCount(); }
    // The path recorded under that index; empty for a gap in the numbering.
    const VN::WString& FileAt(uint32_t index) const;
    const VN::WString& FolderAt(uint32_t index) const;

    const DataNode& Tree() const { return tree_; }

private:
    void AttachChildren();
    using PathIndex = std::unordered_set<std::u16string_view>;
    static void Record(DataNode& node, PathIndex& known, const VN::WString& path);
    static void IndexExisting(const DataNode& node, PathIndex& known);

    DataNode tree_;
    DataNode* files_ = nullptr;
    DataNode* folders_ = nullptr;
    // Recorded paths, so that a record costs constant time however long the
    // log grows (an installation of 20,000 files records 20,000 paths). The
    // views point into the tree's own values: each is allocated once and
    // never replaced, so a path is held only once. Rebuilt whenever the
    // tree is.
    PathIndex knownFiles_;
    PathIndex knownFolders_;
};
