// data_tree.h -- the tree of named nodes with typed values that holds all structured data
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tree/position_index.h"
#include "tree/stream.h"

/* Encoding of one node (all integers little-endian; "count" is the escaped
   length prefix of VN::Stream::WriteCount: 1, 3 or 7 bytes):

     +------+-------------+------------+--------+------------+----------+
     | VNDT | name        | u32 values | values | u32 childs | children |
     | 4    | count + n   | 4          | ...    | 4          | nodes    |
     +------+-------------+------------+--------+------------+----------+

   value := key (count + n) | type (u8) | payload
   payload by type: 0-4 u32 word | 5 f64 | 6 count + bytes |
                    7 count + 2n bytes UTF-16LE | 8 u32 length + bytes |
                    9-255 nothing

   Example, a root 'a' with WString 'k' = "hi" and an empty child 'c':
     56 4E 44 54 01 61 01 00 00 00 01 6B 07 02 68 00 69 00
     01 00 00 00 56 4E 44 54 01 63 00 00 00 00 00 00 00 00
*/

enum class DataType : uint32_t {
    Dword = 0,
    Int = 1,
    Bool = 2,
    Word3 = 3,  // 32 bits inline, no accessor; kept as read
    Color = 4,  // COLORREF: red in the low byte
    Double = 5,
    String = 6,
    WString = 7,
    Blob = 8,
    // 9-255: no payload, kept as read
};

// What decoding a tree found. Only Ok leaves a tree; the tools name the
// others to the user.
enum class TreeReadStatus : uint8_t {
    Ok,
    BadMagic,       // the root does not start with "VNDT"
    Truncated,      // the input ends inside a node
    CountTooLarge,  // a value or child count, or a string or blob length,
                    // needs more bytes than are left
    TooDeep,        // nodes nest deeper than DataNode::kMaxDepth below the root
    NoMemory,       // the heap refused a blob's bytes
};

// True for the codes whose payload is a 32-bit word held inline (0-4).
inline bool IsWordType(uint32_t code) { return code <= 4; }

class DataValue {
public:
    DataValue(VN::String key, uint32_t typeCode);
    DataValue(const DataValue& other) = default;

    static std::unique_ptr<DataValue> MakeWord(VN::String key, DataType type, uint32_t word);
    static std::unique_ptr<DataValue> MakeDouble(VN::String key, double value);
    static std::unique_ptr<DataValue> MakeString(VN::String key, VN::String text);
    static std::unique_ptr<DataValue> MakeWString(VN::String key, VN::WString text);
    static std::unique_ptr<DataValue> MakeBlob(VN::String key, const void* data, uint32_t size);

    const VN::String& Key() const { return key_; }
    uint32_t TypeCode() const { return type_; }
    bool Is(DataType t) const { return type_ == static_cast<uint32_t>(t); }

    // Payload access; each answers a neutral value when the type differs.
    uint32_t Word() const;
    double Double() const;
    const VN::String& String() const;
    const VN::WString& WString() const;
    VN::MemoryStream* Blob();
    const VN::MemoryStream* Blob() const;

    void SetWord(uint32_t word);
    void SetDouble(double value);
    void SetString(VN::String text);
    void SetWString(VN::WString text);
    VN::MemoryStream& SetBlob();  // empty blob to fill

private:
    VN::String key_;
    uint32_t type_;
    std::variant<std::monostate, uint32_t, double, VN::String, VN::WString, VN::MemoryStream> payload_;
};

// A value's key or a child's name as the lookups take it: a string view,
// except that a literal's length is counted by the compiler. Made by
// std::string_view's own constructor, each literal key cost an out-of-line
// call that measures it (strlen) at some sixty places in the setup program,
// where -Oz inlines no call it need not.
class DataKey {
public:
    [[gnu::always_inline]] constexpr DataKey(const char* text) : view_(text, __builtin_strlen(text)) {}
    constexpr DataKey(std::string_view text) : view_(text) {}
    DataKey(const VN::String& text) : view_(text) {}
    DataKey(const std::string& text) : view_(text) {}
    constexpr operator std::string_view() const { return view_; }

private:
    std::string_view view_;
};

// A node owns its values and children. Lookups by key are hash lookups;
// entries are also kept in insertion order, so the same tree built by the
// same steps always encodes to the same bytes.
class DataNode {
public:
    DataNode() = default;
    explicit DataNode(VN::String name) : name_(std::move(name)) {}
    DataNode(const DataNode& other);
    DataNode& operator=(const DataNode& other);
    ~DataNode() = default;

    void Assign(const DataNode& other);
    void Clear();

    const VN::String& Name() const { return name_; }
    void SetName(VN::String name) { name_ = std::move(name); }

    DataValue* FindValue(DataKey key);
    const DataValue* FindValue(DataKey key) const;
    DataValue* FindValue(DataKey key, DataType type);
    const DataValue* FindValue(DataKey key, DataType type) const;

    uint32_t GetDword(DataKey key, uint32_t def) const;
    int32_t GetInt(DataKey key, int32_t def) const;
    uint32_t GetColor(DataKey key, uint32_t def) const;
    bool GetBool(DataKey key, bool def) const;
    VN::WString GetWString(DataKey key, const VN::WString& def) const;
    // Empty text when the key is missing or holds another type.
    const VN::WString& GetWStringRef(DataKey key) const;
    VN::MemoryStream* GetBlob(DataKey key, VN::MemoryStream* def);

    DataNode* FindChild(DataKey name, bool create);
    const DataNode* FindChild(DataKey name) const;

    uint32_t ValueCount() const { return static_cast<uint32_t>(values_.size()); }
    uint32_t ChildCount() const { return static_cast<uint32_t>(children_.size()); }

    // Iteration in insertion order.
    const std::vector<std::unique_ptr<DataValue>>& Values() const { return values_; }
    const std::vector<std::unique_ptr<DataNode>>& Children() const { return children_; }

    // Takes ownership; replaces a value with the same key in place.
    void SetValue(std::unique_ptr<DataValue> value);
    void SetWString(const VN::String& key, const VN::WString& text);

    // Encoding. WriteTo writes at the stream's position. ReadFrom replaces
    // the content with the node read at the position: false when the root's
    // magic is wrong, and also when the input ends early, a count or length
    // is larger than the bytes left, or nodes nest deeper than kMaxDepth
    // (the node is then left empty); `status`, when given, receives which.
    // A nested node with a wrong magic becomes an empty child with an empty
    // name and decoding goes on after its magic.
    void WriteTo(VN::Stream& target) const;
    bool ReadFrom(VN::Stream& source, TreeReadStatus* status = nullptr);
    // False when the file cannot be opened (the node is then unchanged) or
    // does not decode. SaveFile is false when the file cannot be created or
    // not all bytes were written.
    bool LoadFile(const VN::WString& path);
    bool SaveFile(const VN::WString& path) const;

    static constexpr uint32_t kMagic = 0x54444E56;  // "VNDT"
    static constexpr int kMaxDepth = 256;

private:
    // Inserts unless the key exists; answers whether it was inserted.
    bool InsertValue(std::unique_ptr<DataValue> value);
    bool InsertChild(std::unique_ptr<DataNode> child);
    // Room for that many in all without regrowing (the decoder knows the counts).
    void ReserveValues(size_t count);
    void ReserveChildren(size_t count);
    TreeReadStatus Read(VN::Stream& source, int depth);

    VN::String name_;
    int32_t FindValuePosition(std::string_view key) const;
    int32_t FindChildPosition(std::string_view name) const;

    std::vector<std::unique_ptr<DataValue>> values_;
    PositionIndex valueIndex_;
    std::vector<std::unique_ptr<DataNode>> children_;
    PositionIndex childIndex_;
};
