// tree_writer.cpp -- the buffered file stream that trees are saved through
#include "tree/tree_writer.h"

#include <cstring>

namespace VN {

// Fills the buffer and flushes only when a further byte finds it full, so the tail stays in memory
// until Flush or Close.
uint32_t BufferedFileWriter::Write(const void* data, uint32_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t left = count;
    while (left > 0) {
        if (used_ == kSize && !Flush()) return count - left;
        uint32_t n = kSize - used_ < left ? kSize - used_ : left;
        std::memcpy(buffer_.data() + used_, bytes, n);
        used_ += n;
        bytes += n;
        left -= n;
    }
    position_ += count;
    return count;
}

bool BufferedFileWriter::Flush() {
    // After one short write ok_ stays false and later pieces are dropped, not written behind a
    // gap.
    if (used_ > 0 && ok_) ok_ = file_.Write(buffer_.data(), used_) == used_;
    used_ = 0;
    return ok_;
}

}  // namespace VN
