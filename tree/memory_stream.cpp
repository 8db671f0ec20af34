// memory_stream.cpp -- a heap buffer that is always exactly as long as the bytes it holds
#include <cstdlib>
#include <cstring>

#include "tree/stream.h"

namespace VN {

MemoryStream::MemoryStream(const MemoryStream& other) : Stream() {
    if (SetSize(other.size_) && other.size_) std::memcpy(buffer_, other.buffer_, other.size_);
    position_ = 0;
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
    if (this == &other) return *this;
    if (SetSize(other.size_) && other.size_) std::memcpy(buffer_, other.buffer_, other.size_);
    position_ = 0;
    return *this;
}

MemoryStream::~MemoryStream() { Close(); }

void MemoryStream::Close() {
    std::free(buffer_);
    buffer_ = nullptr;
    size_ = 0;
    position_ = 0;
}

uint32_t MemoryStream::SetSize(uint32_t size) {
    if (size < position_) position_ = size;
    size_ = 0;
    if (size == 0) {
        std::free(buffer_);
        buffer_ = nullptr;
        return 1;
    }
    void* grown = std::realloc(buffer_, size);
    if (!grown) {
        // The heap refused: the stream is left empty rather than half-sized.
        std::free(buffer_);
        buffer_ = nullptr;
        position_ = 0;
        return 0;
    }
    buffer_ = static_cast<uint8_t*>(grown);
    size_ = size;
    return 1;
}

uint32_t MemoryStream::Write(const void* data, uint32_t count) {
    if (count == 0 || data == nullptr) return 0;
    uint64_t end = uint64_t(position_) + count;
    if (end > 0xFFFFFFFFu) return 0;
    if (end > size_ && !SetSize(uint32_t(end))) return 0;
    std::memcpy(buffer_ + position_, data, count);
    position_ += count;
    return count;
}

uint32_t MemoryStream::Read(void* data, uint32_t count) {
    if (!buffer_ || position_ >= size_) return 0;
    uint32_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(data, buffer_ + position_, n);
    position_ += n;
    return n;
}

// From the end counts back from the size; a position before the start
// becomes 0 (no caller seeks a memory stream that way, but it must not wrap).
uint32_t MemoryStream::Seek(int32_t offset, uint32_t origin) {
    if (!buffer_) return 0;
    int64_t target;
    switch (origin) {
        case SeekBegin: target = offset; break;
        case SeekCurrent: target = int64_t(position_) + offset; break;
        case SeekEnd: target = int64_t(size_) + offset; break;
        default: target = position_; break;
    }
    if (target < 0) target = 0;
    if (target > size_) target = size_;
    position_ = uint32_t(target);
    return position_;
}

bool MemoryStream::LoadFrom(Stream& source) {
    Close();
    uint32_t size = 0;
    source.ReadU32(&size);
    if (size == 0 || !source.HasLeft(size)) return !source.Failed();
    if (!SetSize(size)) return false;
    if (source.ReadBytes(buffer_, size).Failed()) Close();
    return !source.Failed();
}

bool MemoryStream::SaveTo(Stream& target) const {
    target.WriteU32(size_);
    if (size_) target.Write(buffer_, size_);
    return true;
}

}  // namespace VN
