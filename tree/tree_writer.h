// tree_writer.h -- the tree encoding written piece by piece, through a buffered file stream or into memory
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/file_stream.h"
#include "tree/stream.h"

class DataNode;

// For a tree that is not held as nodes (the uninstall log keeps its paths
// packed): the caller writes each node's start with its value count, then
// its values, then its child count and its children, as DataNode::WriteTo
// does for a node it holds.
namespace TreeEncoding {

void WriteNodeStart(VN::Stream& target, const VN::String& name, uint32_t valueCount);
void WriteWStringValue(VN::Stream& target, const VN::String& key, const char16_t* text, uint32_t length);
void WriteChildCount(VN::Stream& target, uint32_t count);

// The whole encoding of a tree as bytes, for the tools and tests that hold
// one in memory.
std::vector<uint8_t> ToBytes(const DataNode& node);

}  // namespace TreeEncoding

namespace VN {

// A write-only stream that gathers bytes and hands them to a file in 64 KiB
// pieces, so that a large tree is not held a second time as bytes. It
// remembers whether any piece was written short: a file that did not reach
// the disk whole (a full disk) is not reported as saved.
class BufferedFileWriter : public Stream {
public:
    explicit BufferedFileWriter(FileStream& file) : file_(file), buffer_(kSize) {}

    uint32_t Write(const void* data, uint32_t count) override;
    // True while every byte so far reached the file.
    bool Flush();
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Seek(int32_t, uint32_t) override { return position_; }
    uint32_t GetSize() override { return position_; }
    uint32_t SetSize(uint32_t) override { return position_; }
    uint32_t GetPosition() override { return position_; }
    void Close() override { Flush(); }

private:
    static constexpr uint32_t kSize = 64 * 1024;
    FileStream& file_;
    std::vector<uint8_t> buffer_;
    uint32_t used_ = 0;
    uint32_t position_ = 0;
    bool ok_ = true;
};

// A write-only stream that appends to a vector, which grows by doubling. A
// memory stream is always exactly as long as its bytes, so every write past
// its end reallocates; where the heap cannot grow a block in place (the
// address sanitizer's never does) each field then copies all the bytes
// before it, and a tree of thousands of values takes minutes to encode.
class VectorWriter : public Stream {
public:
    uint32_t Write(const void* data, uint32_t count) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return count;
    }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Seek(int32_t, uint32_t) override { return GetSize(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t SetSize(uint32_t) override { return GetSize(); }
    uint32_t GetPosition() override { return GetSize(); }
    void Close() override {}

    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace VN
