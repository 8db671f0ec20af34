// tree_codec.cpp -- the byte encoding of data trees (layout drawn in data_tree.h)
#include "tree/data_tree.h"
#include "tree/file_stream.h"
#include "tree/tree_writer.h"

#include <cstring>
#include <vector>

namespace {

// The fewest bytes one more value or child can take: a value is at least an
// empty key and its type byte; a child at least its four magic bytes (a
// child with a wrong magic ends right after them). Counts above what is
// left are damage, found before anything is allocated for them.
constexpr uint32_t kMinValueBytes = 2;
constexpr uint32_t kMinChildBytes = 4;

// Damage shows in the stream's failure, which the caller checks; false only
// when the heap refused a blob's bytes.
bool ReadPayload(VN::Stream& source, DataValue& value) {
    uint32_t code = value.TypeCode();
    if (IsWordType(code)) {
        uint32_t word = 0;
        source.ReadU32(&word);
        value.SetWord(word);
        return true;
    }
    switch (static_cast<DataType>(code)) {
        case DataType::Double: {
            double d = 0;
            source.ReadF64(&d);
            value.SetDouble(d);
            return true;
        }
        case DataType::String: {
            VN::String text;
            source.ReadString(text);
            value.SetString(std::move(text));
            return true;
        }
        case DataType::WString: {
            VN::WString text;
            source.ReadWString(text);
            value.SetWString(std::move(text));
            return true;
        }
        case DataType::Blob:
            return value.Blob()->LoadFrom(source) || source.Failed();
        default:
            return true;  // codes 9-255 carry nothing
    }
}

TreeReadStatus FailureOf(const VN::Stream& source) {
    return source.Fault() == VN::StreamFault::LengthTooLarge ? TreeReadStatus::CountTooLarge
                                                              : TreeReadStatus::Truncated;
}

void WritePayload(VN::Stream& target, const DataValue& value) {
    uint32_t code = value.TypeCode();
    if (IsWordType(code)) {
        target.WriteU32(value.Word());
        return;
    }
    switch (static_cast<DataType>(code)) {
        case DataType::Double: target.WriteF64(value.Double()); break;
        case DataType::String: target.WriteString(value.String()); break;
        case DataType::WString: target.WriteWString(value.WString()); break;
        case DataType::Blob: value.Blob()->SaveTo(target); break;
        default: break;
    }
}

}  // namespace

namespace TreeEncoding {

void WriteNodeStart(VN::Stream& target, const VN::String& name, uint32_t valueCount) {
    target.WriteU32(DataNode::kMagic);
    target.WriteString(name);
    target.WriteU32(valueCount);
}

void WriteWStringValue(VN::Stream& target, const VN::String& key, const char16_t* text, uint32_t length) {
    target.WriteString(key);
    target.WriteU8(static_cast<uint8_t>(DataType::WString));
    target.WriteWString(text, length);
}

void WriteChildCount(VN::Stream& target, uint32_t count) { target.WriteU32(count); }

std::vector<uint8_t> ToBytes(const DataNode& node) {
    VN::VectorWriter writer;
    node.WriteTo(writer);
    return std::move(writer.Bytes());
}

}  // namespace TreeEncoding

void DataNode::WriteTo(VN::Stream& target) const {
    TreeEncoding::WriteNodeStart(target, name_, ValueCount());
    for (const auto& value : values_) {
        target.WriteString(value->Key());
        target.WriteU8(static_cast<uint8_t>(value->TypeCode()));
        WritePayload(target, *value);
    }
    TreeEncoding::WriteChildCount(target, ChildCount());
    for (const auto& child : children_) child->WriteTo(target);
}

bool DataNode::ReadFrom(VN::Stream& source, TreeReadStatus* status) {
    TreeReadStatus found = Read(source, 0);
    if (status) *status = found;
    if (found == TreeReadStatus::Ok) return true;
    Clear();
    return false;
}

// The stream's failure is checked where a read result is about to be used:
// before a count reserves room, and before a value is kept.
TreeReadStatus DataNode::Read(VN::Stream& source, int depth) {
    Clear();
    uint32_t magic = 0;
    if (source.ReadU32(&magic).Failed()) return FailureOf(source);
    if (magic != kMagic) return TreeReadStatus::BadMagic;
    if (depth > kMaxDepth) return TreeReadStatus::TooDeep;
    source.ReadString(name_);

    uint32_t valueCount = 0;
    source.ReadU32(&valueCount);
    if (!source.HasLeft(uint64_t(valueCount) * kMinValueBytes)) return FailureOf(source);
    ReserveValues(valueCount);
    for (uint32_t i = 0; i < valueCount; ++i) {
        VN::String key;
        uint8_t code = 0;
        source.ReadString(key).ReadU8(&code);
        auto value = std::make_unique<DataValue>(std::move(key), code);
        if (!ReadPayload(source, *value)) return TreeReadStatus::NoMemory;
        if (source.Failed()) return FailureOf(source);
        InsertValue(std::move(value));  // a repeated key keeps the first value
    }

    uint32_t childCount = 0;
    source.ReadU32(&childCount);
    if (!source.HasLeft(uint64_t(childCount) * kMinChildBytes)) return FailureOf(source);
    ReserveChildren(childCount);
    for (uint32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<DataNode>();
        // A child with a wrong magic stays in as an empty, unnamed node;
        // only the root's magic decides whether the tree was read.
        TreeReadStatus status = child->Read(source, depth + 1);
        if (status != TreeReadStatus::Ok && status != TreeReadStatus::BadMagic) return status;
        InsertChild(std::move(child));  // a repeated name keeps the first child
    }
    return TreeReadStatus::Ok;
}

bool DataNode::LoadFile(const VN::WString& path) {
    VN::FileStream file;
    if (!file.Open(path, true)) return false;
    // Decode from memory: one read of the file instead of a system call per
    // field, with the same result.
    VN::MemoryStream bytes;
    uint32_t size = file.GetSize();
    if (size && !bytes.SetSize(size)) {
        Clear();
        return false;
    }
    uint32_t got = size ? file.Read(bytes.GetBuffer(), size) : 0;
    file.Close();
    if (got < size) bytes.SetSize(got);
    return ReadFrom(bytes);
}

bool DataNode::SaveFile(const VN::WString& path) const {
    VN::FileStream file;
    if (!file.Open(path, false)) return false;
    VN::BufferedFileWriter writer(file);
    WriteTo(writer);
    bool whole = writer.Flush();
    file.Close();
    return whole;
}
