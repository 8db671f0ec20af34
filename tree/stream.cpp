// stream.cpp -- the typed little-endian encodings shared by every stream
#include "tree/stream.h"

#include <cstring>

namespace VN {

// A position beyond the end counts as nothing left; the plain subtraction would wrap to a huge
// number.
uint32_t Stream::Remaining() {
    uint32_t size = GetSize();
    uint32_t position = GetPosition();
    return position < size ? size - position : 0;
}

// The count is 64-bit so that callers can pass a doubled unit count without it wrapping. A stream
// that has already failed keeps its first fault.
bool Stream::HasLeft(uint64_t count) {
    if (Failed()) return false;
    if (count <= Remaining()) return true;
    Fail(StreamFault::LengthTooLarge);
    return false;
}

void Stream::Fail(StreamFault why) {
    if (fault_ == StreamFault::None) fault_ = why;
}

// After a failure Read is not called at all, so the whole buffer is zeroed. The Fail below then
// changes nothing, as the first cause stays.
Stream& Stream::ReadBytes(void* data, uint32_t count) {
    uint32_t got = Failed() ? 0 : Read(data, count);
    if (got < count) {
        std::memset(static_cast<uint8_t*>(data) + got, 0, count - got);
        Fail(StreamFault::PastEnd);
    }
    return *this;
}

Stream& Stream::WriteU8(uint8_t v) {
    Write(&v, 1);
    return *this;
}

Stream& Stream::WriteU16(uint16_t v) {
    // Split by shifts, so the order does not depend on the host: 0x1234 becomes 34 12.
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
    return *this;
}

Stream& Stream::WriteU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
    return *this;
}

Stream& Stream::WriteF64(double v) {
    uint64_t bits;
    // Copies the bit pattern; a cast would convert the value.
    std::memcpy(&bits, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
    Write(b, 8);
    return *this;
}

// One, three or seven bytes. The largest value of each narrow form is the marker for the next, so
// it moves up itself: 254 is FE, 255 is FF FF 00, and 65535 is FF FF FF FF FF 00 00.
Stream& Stream::WriteCount(uint32_t n) {
    if (n < 0xFF) return WriteU8(uint8_t(n));
    WriteU8(0xFF);
    if (n < 0xFFFF) return WriteU16(uint16_t(n));
    WriteU16(0xFFFF);
    return WriteU32(n);
}

Stream& Stream::WriteString(const VN::String& s) {
    return WriteString(s.data(), static_cast<uint32_t>(s.size()));
}

Stream& Stream::WriteString(const char* s, uint32_t length) {
    WriteCount(length);
    // A zero length writes just the count and leaves s unread.
    if (length) Write(s, length);
    return *this;
}

Stream& Stream::WriteWString(const WString& s) {
    return WriteWString(s.data(), static_cast<uint32_t>(s.size()));
}

// The count written is in units, not bytes.
Stream& Stream::WriteWString(const char16_t* s, uint32_t length) {
    WriteCount(length);
    if (!length) return *this;
    // UTF-16LE whatever the host's byte order.
    uint8_t chunk[512];
    uint32_t done = 0;
    while (done < length) {
        // 256 units fill the 512-byte chunk exactly.
        uint32_t n = length - done < 256 ? length - done : 256;
        for (uint32_t i = 0; i < n; ++i) {
            chunk[2 * i] = uint8_t(s[done + i]);
            chunk[2 * i + 1] = uint8_t(s[done + i] >> 8);
        }
        Write(chunk, 2 * n);
        done += n;
    }
    return *this;
}

Stream& Stream::ReadU8(uint8_t* v) { return ReadBytes(v, 1); }

Stream& Stream::ReadU16(uint16_t* v) {
    uint8_t b[2];
    ReadBytes(b, 2);
    *v = uint16_t(b[0] | (b[1] << 8));
    return *this;
}

Stream& Stream::ReadU32(uint32_t* v) {
    uint8_t b[4];
    ReadBytes(b, 4);
    *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return *this;
}

Stream& Stream::ReadF64(double* v) {
    uint8_t b[8];
    ReadBytes(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(b[i]) << (8 * i);
    std::memcpy(v, &bits, 8);
    return *this;
}

// Mirrors WriteCount. At the end of the stream the missing bytes read as zero, so a cut count
// still comes back as some number; the string reads catch that through HasLeft, which is false
// once the stream has failed.
uint32_t Stream::ReadCount() {
    uint8_t b;
    ReadU8(&b);
    if (b != 0xFF) return b;
    uint16_t w;
    ReadU16(&w);
    if (w != 0xFFFF) return w;
    uint32_t d;
    ReadU32(&d);
    return d;
}

// Both string reads check the count against the bytes left before they
// allocate: damaged input never makes them allocate what the stream could
// not hold.
Stream& Stream::ReadString(VN::String& s) {
    uint32_t n = ReadCount();
    if (n == 0 || !HasLeft(n)) {
        s.clear();
        return *this;
    }
    s.clear();
    // ReadBytes writes straight into the text, so its units must exist first.
    s.resize(n);
    return ReadBytes(s.data(), n);
}

Stream& Stream::ReadWString(WString& s) {
    uint32_t n = ReadCount();
    // Widened before doubling: in 32 bits a count of 0x80000001 would wrap to 2 and pass the
    // check.
    if (n == 0 || !HasLeft(uint64_t(n) * 2)) {
        s.clear();
        return *this;
    }
    s.clear();
    s.resize(n);
    uint8_t chunk[512];
    uint32_t done = 0;
    while (done < n) {
        uint32_t k = n - done < 256 ? n - done : 256;
        // A short read zero-fills the rest of the chunk, so the units built from it are set either
        // way.
        ReadBytes(chunk, 2 * k);
        for (uint32_t i = 0; i < k; ++i)
            s[done + i] = char16_t(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        done += k;
    }
    return *this;
}

}  // namespace VN
