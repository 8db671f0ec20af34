// inflater.h -- raw deflate data (RFC 1951) decoded as it arrives: compressed blocks in, bytes out into the caller's buffer
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

/* One stream at a time; Start begins the next with the same buffers. The
   compressed bytes are pulled from a source in whatever blocks it hands out;
   the bytes decode into a window that keeps the 32 KiB back-references may
   reach, and are copied from there into the caller's buffer.

   Every stream that is not exactly one deflate stream is refused, with no
   byte of it delivered past the fault: a distance before the first byte,
   code lengths that over-subscribe or leave incomplete a Huffman code
   (except deflate's one-code case), a repeat before the first length or
   past the last, a literal/length code without end-of-block, symbols
   deflate does not define (lengths 286-287, distances 30-31), a stored
   block whose length and complement differ, a reserved block type, data
   that ends before the final block does, and whole bytes after it (only the
   last byte's padding bits may follow). */
class Inflater {
public:
    // The next compressed bytes (count > 0), or false when the stream's data
    // has no more.
    using Source = bool (*)(void* context, const uint8_t** data, uint32_t* count);

    enum class Status : uint8_t {
        Ok,         // bytes were produced; more may follow
        End,        // the stream ended where its data does; nothing produced
        DataError,  // no valid deflate stream; nothing more is produced
    };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    void Start(Source source, void* context);
    // Between 1 and `capacity` (> 0) bytes into `out`, or End or DataError
    // with none.
    Status Read(uint8_t* out, uint32_t capacity, uint32_t* produced);

    // Root bits of the decoding tables (longer codes go through second-level
    // tables) and the room the largest complete codes can need: a second
    // level of 2^k entries takes at least k + 1 of the 286 (30) symbols.
    static constexpr unsigned kLiteralRootBits = 10;
    static constexpr unsigned kDistanceRootBits = 8;
    static constexpr unsigned kLiteralTableSize = 1024 + 1536;
    static constexpr unsigned kDistanceTableSize = 256 + 416;

private:
    enum class Mode : uint8_t { BlockHeader, Stored, Codes, Done, Failed };

    // The window: kHistory bytes of history, then room to decode into.
    static constexpr uint32_t kHistory = 32 * 1024;
    static constexpr uint32_t kDecodeRoom = 64 * 1024;
    // A match that starts before the limit ends before the end, and its
    // copy, 8 bytes at a time, may run 7 bytes over.
    static constexpr uint32_t kLimit = kHistory + kDecodeRoom;
    static constexpr uint32_t kWindowSize = kLimit + 258 + 8;

    bool Fetch();
    bool NeedSlow(unsigned n);
    bool Need(unsigned n);
    void Drop(unsigned n);
    bool PaddingUsed() const { return count_ < 8 * padding_; }
    void Decode();
    bool ReadBlockHeader();
    bool ReadCodeLengths();
    bool CopyStored();
    bool DecodeCodes();
    bool FinishStream();

    Source source_ = nullptr;
    void* context_ = nullptr;
    const uint8_t* in_ = nullptr;
    const uint8_t* inEnd_ = nullptr;
    // Bits not yet used, the first in the lowest bit. Bits above count_ are
    // zero or the next input bytes' own bits, so OR-ing a byte in again is
    // harmless.
    size_t bits_ = 0;
    unsigned count_ = 0;
    // Zero bytes added past the end of the data so that a lookup can see a
    // full code's width; using any of their bits means the data ended early.
    unsigned padding_ = 0;
    Mode mode_ = Mode::Done;
    bool lastBlock_ = false;
    bool fixedTables_ = false;  // the tables hold the fixed codes
    uint32_t storedLeft_ = 0;
    std::unique_ptr<uint8_t[]> window_;
    uint32_t pos_ = 0;      // where decoding goes on
    uint32_t handedOut_ = 0;  // what the caller has had
    uint32_t literals_[kLiteralTableSize];
    uint32_t distances_[kDistanceTableSize];  // also the code-length code's table
};
