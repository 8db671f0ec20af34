// uninstall_log.cpp -- recording, loading and saving the uninstall log
#include "engine/uninstall_log.h"

#include <string>

void UninstallLog::AttachChildren() {
    files_ = tree_.FindChild("f", true);
    folders_ = tree_.FindChild("d", true);
    tree_.FindChild("r", true);
}

void UninstallLog::StartNew() {
    tree_.Clear();
    tree_.SetName(kRootName);
    knownFiles_.clear();
    knownFolders_.clear();
    AttachChildren();
}

bool UninstallLog::Load(const VN::WString& path) {
    bool loaded = tree_.LoadFile(path);
    AttachChildren();
    knownFiles_.clear();
    knownFolders_.clear();
    IndexExisting(*files_, knownFiles_);
    IndexExisting(*folders_, knownFolders_);
    return loaded;
}

bool UninstallLog::Save(const VN::WString& path) const { return tree_.SaveFile(path); }

void UninstallLog::IndexExisting(const DataNode& node, PathIndex& known) {
    known.reserve(node.ValueCount());
    for (const auto& value : node.Values())
        if (value->Is(DataType::WString)) known.insert(value->WString());
}

void UninstallLog::Record(DataNode& node, PathIndex& known, const VN::WString& path) {
    if (known.count(path)) return;
    // The key is the count; only a damaged log with a gap in its numbering
    // has that key taken already, and then the next free one keeps both.
    uint32_t key = node.ValueCount();
    while (node.FindValue(std::to_string(key))) ++key;
    std::unique_ptr<DataValue> value = DataValue::MakeWString(std::to_string(key), path);
    const VN::WString& stored = value->WString();
    node.SetValue(std::move(value));  // the key is free: added, nothing replaced
    known.insert(stored);
}

void UninstallLog::RecordFile(const VN::WString& path) { Record(*files_, knownFiles_, path); }

void UninstallLog::RecordFolder(const VN::WString& path) { Record(*folders_, knownFolders_, path); }

const VN::WString& UninstallLog::FileAt(uint32_t index) const {
    return files_->GetWStringRef(std::to_string(index));
}

const VN::WString& UninstallLog::FolderAt(uint32_t index) const {
    return folders_->GetWStringRef(std::to_string(index));
}
