// data_tree.cpp -- nodes, typed values and their lookups
#include "tree/data_tree.h"

namespace {
const VN::String kEmptyString;
const VN::WString kEmptyWString;
}  // namespace

DataValue::DataValue(VN::String key, uint32_t typeCode) : key_(std::move(key)), type_(typeCode) {
    switch (typeCode) {
        case 5: payload_ = 0.0; break;
        case 6: payload_ = VN::String(); break;
        case 7: payload_ = VN::WString(); break;
        case 8: payload_.emplace<VN::MemoryStream>(); break;
        default:
            if (IsWordType(typeCode)) payload_ = uint32_t(0);
            break;
    }
}

std::unique_ptr<DataValue> DataValue::MakeWord(VN::String key, DataType type, uint32_t word) {
    auto value = std::make_unique<DataValue>(std::move(key), static_cast<uint32_t>(type));
    value->SetWord(word);
    return value;
}

std::unique_ptr<DataValue> DataValue::MakeDouble(VN::String key, double v) {
    auto value = std::make_unique<DataValue>(std::move(key), static_cast<uint32_t>(DataType::Double));
    value->SetDouble(v);
    return value;
}

std::unique_ptr<DataValue> DataValue::MakeString(VN::String key, VN::String text) {
    auto value = std::make_unique<DataValue>(std::move(key), static_cast<uint32_t>(DataType::String));
    value->SetString(std::move(text));
    return value;
}

std::unique_ptr<DataValue> DataValue::MakeWString(VN::String key, VN::WString text) {
    auto value = std::make_unique<DataValue>(std::move(key), static_cast<uint32_t>(DataType::WString));
    value->SetWString(std::move(text));
    return value;
}

std::unique_ptr<DataValue> DataValue::MakeBlob(VN::String key, const void* data, uint32_t size) {
    auto value = std::make_unique<DataValue>(std::move(key), static_cast<uint32_t>(DataType::Blob));
    VN::MemoryStream& blob = value->SetBlob();
    if (size) {
        blob.Write(data, size);
        blob.Seek(0, VN::SeekBegin);
    }
    return value;
}

uint32_t DataValue::Word() const {
    auto p = std::get_if<uint32_t>(&payload_);
    return p ? *p : 0;
}

double DataValue::Double() const {
    auto p = std::get_if<double>(&payload_);
    return p ? *p : 0.0;
}

const VN::String& DataValue::String() const {
    auto p = std::get_if<VN::String>(&payload_);
    return p ? *p : kEmptyString;
}

const VN::WString& DataValue::WString() const {
    auto p = std::get_if<VN::WString>(&payload_);
    return p ? *p : kEmptyWString;
}

VN::MemoryStream* DataValue::Blob() { return std::get_if<VN::MemoryStream>(&payload_); }

const VN::MemoryStream* DataValue::Blob() const { return std::get_if<VN::MemoryStream>(&payload_); }

void DataValue::SetWord(uint32_t word) {
    if (IsWordType(type_)) payload_ = word;
}

void DataValue::SetDouble(double value) {
    if (Is(DataType::Double)) payload_ = value;
}

void DataValue::SetString(VN::String text) {
    if (Is(DataType::String)) payload_ = std::move(text);
}

void DataValue::SetWString(VN::WString text) {
    if (Is(DataType::WString)) payload_ = std::move(text);
}

VN::MemoryStream& DataValue::SetBlob() {
    type_ = static_cast<uint32_t>(DataType::Blob);
    return payload_.emplace<VN::MemoryStream>();
}

DataNode::DataNode(const DataNode& other) { Assign(other); }

DataNode& DataNode::operator=(const DataNode& other) {
    if (this != &other) Assign(other);
    return *this;
}

void DataNode::Assign(const DataNode& other) {
    if (this == &other) return;
    Clear();
    name_ = other.name_;
    ReserveValues(other.values_.size());
    for (const auto& value : other.values_) InsertValue(std::make_unique<DataValue>(*value));
    ReserveChildren(other.children_.size());
    for (const auto& child : other.children_) InsertChild(std::make_unique<DataNode>(*child));
}

void DataNode::Clear() {
    std::vector<std::unique_ptr<DataValue>>().swap(values_);
    valueIndex_.Clear();
    std::vector<std::unique_ptr<DataNode>>().swap(children_);
    childIndex_.Clear();
}

int32_t DataNode::FindValuePosition(std::string_view key) const {
    return valueIndex_.Find(PositionIndex::Hash(key), values_.size(),
                            [this, key](size_t i) { return values_[i]->Key() == key; });
}

int32_t DataNode::FindChildPosition(std::string_view name) const {
    return childIndex_.Find(PositionIndex::Hash(name), children_.size(),
                            [this, name](size_t i) { return children_[i]->Name() == name; });
}

DataValue* DataNode::FindValue(DataKey key) {
    int32_t at = FindValuePosition(key);
    return at < 0 ? nullptr : values_[at].get();
}

const DataValue* DataNode::FindValue(DataKey key) const {
    return const_cast<DataNode*>(this)->FindValue(key);
}

DataValue* DataNode::FindValue(DataKey key, DataType type) {
    DataValue* value = FindValue(key);
    return value && value->Is(type) ? value : nullptr;
}

const DataValue* DataNode::FindValue(DataKey key, DataType type) const {
    return const_cast<DataNode*>(this)->FindValue(key, type);
}

uint32_t DataNode::GetDword(DataKey key, uint32_t def) const {
    const DataValue* value = FindValue(key, DataType::Dword);
    return value ? value->Word() : def;
}

int32_t DataNode::GetInt(DataKey key, int32_t def) const {
    const DataValue* value = FindValue(key, DataType::Int);
    return value ? static_cast<int32_t>(value->Word()) : def;
}

uint32_t DataNode::GetColor(DataKey key, uint32_t def) const {
    const DataValue* value = FindValue(key, DataType::Color);
    return value ? value->Word() : def;
}

bool DataNode::GetBool(DataKey key, bool def) const {
    const DataValue* value = FindValue(key, DataType::Bool);
    return value ? (value->Word() & 0xFF) != 0 : def;
}

VN::WString DataNode::GetWString(DataKey key, const VN::WString& def) const {
    const DataValue* value = FindValue(key, DataType::WString);
    return value ? value->WString() : def;
}

const VN::WString& DataNode::GetWStringRef(DataKey key) const {
    const DataValue* value = FindValue(key, DataType::WString);
    return value ? value->WString() : kEmptyWString;
}

VN::MemoryStream* DataNode::GetBlob(DataKey key, VN::MemoryStream* def) {
    DataValue* value = FindValue(key, DataType::Blob);
    return value ? value->Blob() : def;
}

DataNode* DataNode::FindChild(DataKey name, bool create) {
    int32_t at = FindChildPosition(name);
    if (at >= 0) return children_[at].get();
    if (!create) return nullptr;
    InsertChild(std::make_unique<DataNode>(VN::String(std::string_view(name))));
    return children_.back().get();
}

const DataNode* DataNode::FindChild(DataKey name) const {
    return const_cast<DataNode*>(this)->FindChild(name, false);
}

void DataNode::SetValue(std::unique_ptr<DataValue> value) {
    if (!value) return;
    int32_t at = FindValuePosition(value->Key());
    if (at >= 0) {
        values_[at] = std::move(value);  // same key, same place
        return;
    }
    InsertValue(std::move(value));
}

void DataNode::SetWString(const VN::String& key, const VN::WString& text) {
    SetValue(DataValue::MakeWString(key, text));
}

bool DataNode::InsertValue(std::unique_ptr<DataValue> value) {
    if (FindValuePosition(value->Key()) >= 0) return false;
    uint32_t hash = PositionIndex::Hash(std::string_view(value->Key()));
    values_.push_back(std::move(value));
    valueIndex_.Added(hash, values_.size(),
                      [this](size_t i) { return PositionIndex::Hash(std::string_view(values_[i]->Key())); });
    return true;
}

bool DataNode::InsertChild(std::unique_ptr<DataNode> child) {
    if (FindChildPosition(child->Name()) >= 0) return false;
    uint32_t hash = PositionIndex::Hash(std::string_view(child->Name()));
    children_.push_back(std::move(child));
    childIndex_.Added(hash, children_.size(),
                      [this](size_t i) { return PositionIndex::Hash(std::string_view(children_[i]->Name())); });
    return true;
}

void DataNode::ReserveValues(size_t count) {
    values_.reserve(count);
    valueIndex_.Reserve(count);
}

void DataNode::ReserveChildren(size_t count) {
    children_.reserve(count);
    childIndex_.Reserve(count);
}
