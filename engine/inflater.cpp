// inflater.cpp -- deflate decoding: block headers, two-level Huffman tables, the window
#include "engine/inflater.h"

#include <cstring>

namespace {

// A decoding table's entry: bits 0-7 the code's length, 8-15 what the code
// stands for, 16-31 a value.
constexpr uint32_t kLiteral = 0x00;     // the byte; in the code-length code, the symbol
constexpr uint32_t kBase = 0x10;        // | extra bits: a length's or distance's base
constexpr uint32_t kEndOfBlock = 0x20;
constexpr uint32_t kLink = 0x40;        // | its bits: where a second-level table starts
constexpr uint32_t kInvalid = 0x80;     // no code, or a symbol deflate does not define

constexpr uint32_t Entry(uint32_t kind, uint32_t value) { return value << 16 | kind << 8; }
inline uint32_t KindOf(uint32_t entry) { return (entry >> 8) & 0xFF; }
inline unsigned LengthOf(uint32_t entry) { return entry & 0xFF; }
inline uint32_t ValueOf(uint32_t entry) { return entry >> 16; }

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kMaxLengthExtra = 5;
constexpr unsigned kMaxDistanceExtra = 13;
constexpr unsigned kCodeLengthBits = 7;
constexpr unsigned kMaxLiteralCodes = 286;
constexpr unsigned kMaxDistanceCodes = 30;

enum class Alphabet { CodeLengths, LiteralsLengths, Distances };

// Lengths 3-258 and distances 1-32768 in the base-and-extra-bits steps of
// RFC 1951 3.2.5, computed rather than tabled.
uint32_t SymbolEntry(Alphabet alphabet, unsigned symbol) {
    if (alphabet == Alphabet::CodeLengths) return Entry(kLiteral, symbol);
    if (alphabet == Alphabet::LiteralsLengths) {
        if (symbol < 256) return Entry(kLiteral, symbol);
        if (symbol == 256) return Entry(kEndOfBlock, 0);
        unsigned i = symbol - 257;
        if (i > 28) return Entry(kInvalid, 0);
        if (i == 28) return Entry(kBase, 258);
        if (i < 8) return Entry(kBase, i + 3);
        unsigned extra = (i >> 2) - 1;
        return Entry(kBase | extra, ((4 | (i & 3)) << extra) + 3);
    }
    if (symbol >= kMaxDistanceCodes) return Entry(kInvalid, 0);
    if (symbol < 4) return Entry(kBase, symbol + 1);
    unsigned extra = (symbol >> 1) - 1;
    return Entry(kBase | extra, ((2 | (symbol & 1)) << extra) + 1);
}

// Deflate sends codes from their first bit; the tables are indexed by the
// bits as they arrive, lowest first.
unsigned Reversed(unsigned code, unsigned length) {
    unsigned reversed = 0;
    for (; length > 0; --length, code >>= 1) reversed = (reversed << 1) | (code & 1);
    return reversed;
}

// The canonical code of RFC 1951 3.2.2 for `lengths` as a table of
// 2^rootBits entries, followed by second-level tables for longer codes.
// Refuses lengths that over-subscribe the code, and incomplete codes but a
// single code of one bit in a literal/length or distance code (zlib's rule;
// its unused half stays invalid). A distance code may be empty.
bool BuildTable(uint32_t* table, unsigned rootBits, unsigned tableSize, const uint8_t* lengths, unsigned count,
                Alphabet alphabet) {
    unsigned perLength[kMaxCodeBits + 1] = {};
    for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    int left = 1;
    unsigned longest = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        left = 2 * left - int(perLength[length]);
        if (left < 0) return false;
        if (perLength[length]) longest = length;
    }
    if (left > 0 && (alphabet == Alphabet::CodeLengths || longest > 1)) return false;

    unsigned next[kMaxCodeBits + 1];
    unsigned code = 0;
    for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
        code = (code + perLength[length - 1]) << 1;
        next[length] = code;
    }
    uint16_t codes[288];
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s]) codes[s] = uint16_t(Reversed(next[lengths[s]]++, lengths[s]));
    }

    const unsigned rootSize = 1u << rootBits;
    for (unsigned i = 0; i < rootSize; ++i) table[i] = Entry(kInvalid, 0);
    if (longest > rootBits) {
        // Each root entry that begins longer codes leads to a table as deep
        // as the longest of them.
        uint8_t deepest[1u << Inflater::kLiteralRootBits] = {};
        for (unsigned s = 0; s < count; ++s) {
            if (lengths[s] <= rootBits) continue;
            uint8_t& d = deepest[codes[s] & (rootSize - 1)];
            if (lengths[s] > d) d = lengths[s];
        }
        unsigned used = rootSize;
        for (unsigned i = 0; i < rootSize; ++i) {
            if (!deepest[i]) continue;
            unsigned subBits = deepest[i] - rootBits;
            if (used + (1u << subBits) > tableSize) return false;
            table[i] = Entry(kLink | subBits, used);
            used += 1u << subBits;
        }
    }
    for (unsigned s = 0; s < count; ++s) {
        unsigned length = lengths[s];
        if (!length) continue;
        uint32_t entry = SymbolEntry(alphabet, s) | length;
        if (length <= rootBits) {
            for (unsigned i = codes[s]; i < rootSize; i += 1u << length) table[i] = entry;
            continue;
        }
        uint32_t link = table[codes[s] & (rootSize - 1)];
        uint32_t* second = table + ValueOf(link);
        unsigned secondSize = 1u << (KindOf(link) & 0x0F);
        for (unsigned i = codes[s] >> rootBits; i < secondSize; i += 1u << (length - rootBits)) second[i] = entry;
    }
    return true;
}

// The hot loop's helpers are inlined whatever the optimisation level: the
// setup program is built for size, and calls here halve the decoding speed.
[[gnu::always_inline]] inline uint32_t Lookup(const uint32_t* table, unsigned rootBits, size_t bits) {
    uint32_t entry = table[bits & ((size_t(1) << rootBits) - 1)];
    if (KindOf(entry) & kLink)
        entry = table[ValueOf(entry) + ((bits >> rootBits) & ((1u << (KindOf(entry) & 0x0F)) - 1))];
    return entry;
}

}  // namespace

Inflater::Inflater() = default;
Inflater::~Inflater() = default;

void Inflater::Start(Source source, void* context) {
    source_ = source;
    context_ = context;
    in_ = inEnd_ = nullptr;
    bits_ = 0;
    count_ = 0;
    padding_ = 0;
    mode_ = Mode::BlockHeader;
    lastBlock_ = false;
    storedLeft_ = 0;
    pos_ = handedOut_ = 0;
    if (!window_) window_.reset(new uint8_t[kWindowSize]);
}

Inflater::Status Inflater::Read(uint8_t* out, uint32_t capacity, uint32_t* produced) {
    *produced = 0;
    for (;;) {
        if (handedOut_ < pos_) {
            uint32_t n = pos_ - handedOut_ < capacity ? pos_ - handedOut_ : capacity;
            std::memcpy(out, window_.get() + handedOut_, n);
            handedOut_ += n;
            *produced = n;
            return Status::Ok;
        }
        if (mode_ == Mode::Done) return Status::End;
        if (mode_ == Mode::Failed) return Status::DataError;
        if (pos_ >= kLimit) {
            std::memmove(window_.get(), window_.get() + pos_ - kHistory, kHistory);
            pos_ = handedOut_ = kHistory;
        }
        Decode();
    }
}

// One step: a block header, or decoding until the block ends or the window
// is full. A failed step hands out none of its bytes.
void Inflater::Decode() {
    bool ok = false;
    switch (mode_) {
        case Mode::BlockHeader: ok = ReadBlockHeader(); break;
        case Mode::Stored: ok = CopyStored(); break;
        case Mode::Codes: ok = DecodeCodes(); break;
        default: return;
    }
    if (!ok || PaddingUsed()) {
        mode_ = Mode::Failed;
        pos_ = handedOut_;
    }
}

bool Inflater::Fetch() {
    const uint8_t* data = nullptr;
    uint32_t count = 0;
    if (!source_(context_, &data, &count) || count == 0) return false;
    in_ = data;
    inEnd_ = data + count;
    return true;
}

// Byte by byte, across the source's blocks; past the end of the data with
// zero bytes, which only a damaged stream goes on to use.
bool Inflater::NeedSlow(unsigned n) {
    if (PaddingUsed()) return false;
    while (count_ < n) {
        if (in_ == inEnd_ && !Fetch()) {
            ++padding_;
        } else {
            bits_ |= size_t(*in_++) << count_;
        }
        count_ += 8;
    }
    return true;
}

bool Inflater::Need(unsigned n) { return count_ >= n || NeedSlow(n); }

void Inflater::Drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
}

bool Inflater::ReadBlockHeader() {
    if (!Need(3)) return false;
    lastBlock_ = bits_ & 1;
    unsigned type = (bits_ >> 1) & 3;
    Drop(3);
    if (type == 0) {
        Drop(count_ & 7);
        if (!Need(16)) return false;
        uint32_t length = bits_ & 0xFFFF;
        Drop(16);
        if (!Need(16)) return false;
        uint32_t complement = bits_ & 0xFFFF;
        Drop(16);
        if (length != (~complement & 0xFFFF)) return false;
        storedLeft_ = length;
        mode_ = Mode::Stored;
        return true;
    }
    if (type == 1) {
        if (!fixedTables_) {
            uint8_t lengths[288 + 32];
            std::memset(lengths, 8, 144);
            std::memset(lengths + 144, 9, 112);
            std::memset(lengths + 256, 7, 24);
            std::memset(lengths + 280, 8, 8);
            std::memset(lengths + 288, 5, 32);
            BuildTable(literals_, kLiteralRootBits, kLiteralTableSize, lengths, 288, Alphabet::LiteralsLengths);
            BuildTable(distances_, kDistanceRootBits, kDistanceTableSize, lengths + 288, 32, Alphabet::Distances);
            fixedTables_ = true;
        }
        mode_ = Mode::Codes;
        return true;
    }
    if (type == 2) {
        fixedTables_ = false;
        if (!ReadCodeLengths()) return false;
        mode_ = Mode::Codes;
        return true;
    }
    return false;  // type 3 is reserved
}

bool Inflater::ReadCodeLengths() {
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    if (!Need(14)) return false;
    unsigned literalCount = (bits_ & 31) + 257;
    unsigned distanceCount = ((bits_ >> 5) & 31) + 1;
    unsigned codeCount = ((bits_ >> 10) & 15) + 4;
    Drop(14);
    if (literalCount > kMaxLiteralCodes || distanceCount > kMaxDistanceCodes) return false;

    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < codeCount; ++i) {
        if (!Need(3)) return false;
        codeLengths[kOrder[i]] = bits_ & 7;
        Drop(3);
    }
    // The distance table is free until the lengths are read.
    if (!BuildTable(distances_, kCodeLengthBits, kDistanceTableSize, codeLengths, 19, Alphabet::CodeLengths))
        return false;

    // One run over both codes: a repeat may cross from one into the other.
    uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes];
    const unsigned total = literalCount + distanceCount;
    for (unsigned n = 0; n < total;) {
        if (!Need(kCodeLengthBits + 7)) return false;
        uint32_t entry = distances_[bits_ & ((1u << kCodeLengthBits) - 1)];
        Drop(LengthOf(entry));
        unsigned symbol = ValueOf(entry);
        if (symbol < 16) {
            lengths[n++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        unsigned repeat;
        if (symbol == 16) {
            if (n == 0) return false;
            value = lengths[n - 1];
            repeat = 3 + (bits_ & 3);
            Drop(2);
        } else if (symbol == 17) {
            repeat = 3 + (bits_ & 7);
            Drop(3);
        } else {
            repeat = 11 + (bits_ & 127);
            Drop(7);
        }
        if (repeat > total - n) return false;
        std::memset(lengths + n, value, repeat);
        n += repeat;
    }
    if (lengths[256] == 0) return false;  // a block must be able to end
    return BuildTable(literals_, kLiteralRootBits, kLiteralTableSize, lengths, literalCount,
                      Alphabet::LiteralsLengths) &&
           BuildTable(distances_, kDistanceRootBits, kDistanceTableSize, lengths + literalCount, distanceCount,
                      Alphabet::Distances);
}

// The bytes of a stored block already in the bit buffer first, then
// straight from the input.
bool Inflater::CopyStored() {
    uint8_t* window = window_.get();
    while (storedLeft_ > 0 && pos_ < kLimit) {
        if (count_ >= 8 * padding_ + 8) {
            window[pos_++] = uint8_t(bits_);
            Drop(8);
            --storedLeft_;
            continue;
        }
        if (padding_ > 0 || (in_ == inEnd_ && !Fetch())) return false;  // the data ended inside the block
        bits_ = 0;  // what it held of the input is copied from the input itself
        uint32_t n = storedLeft_;
        if (uint32_t(inEnd_ - in_) < n) n = uint32_t(inEnd_ - in_);
        if (kLimit - pos_ < n) n = kLimit - pos_;
        std::memcpy(window + pos_, in_, n);
        in_ += n;
        pos_ += n;
        storedLeft_ -= n;
    }
    if (storedLeft_ > 0) return true;
    mode_ = Mode::BlockHeader;
    return !lastBlock_ || FinishStream();
}

// The hot loop, on local copies of the bit reader's state: the bytes it
// writes could otherwise alias the members and force them back to memory.
bool Inflater::DecodeCodes() {
    uint8_t* const window = window_.get();
    uint8_t* out = window + pos_;
    uint8_t* const limit = window + kLimit;
    size_t bits = bits_;
    unsigned count = count_;
    const uint8_t* in = in_;
    const uint8_t* inEnd = inEnd_;
    auto save = [&]() __attribute__((always_inline)) {
        bits_ = bits;
        count_ = count;
        in_ = in;
        pos_ = uint32_t(out - window);
    };
    // At least n bits: a whole word at once while the block has one,
    // advancing only by the bytes that fit.
    auto need = [&](unsigned n) __attribute__((always_inline)) {
        if (count >= n) return true;
        if (size_t(inEnd - in) >= sizeof(size_t)) {
            size_t word;
            std::memcpy(&word, in, sizeof word);
            bits |= word << count;
            in += (sizeof(size_t) * 8 - 1 - count) >> 3;
            count |= (sizeof(size_t) - 1) * 8;
            return true;
        }
        save();
        bool ok = NeedSlow(n);
        bits = bits_;
        count = count_;
        in = in_;
        inEnd = inEnd_;
        return ok;
    };
    auto take = [&](unsigned n) __attribute__((always_inline)) {
        size_t value = bits & ((size_t(1) << n) - 1);
        bits >>= n;
        count -= n;
        return uint32_t(value);
    };

    while (out < limit) {
        if (!need(kMaxCodeBits + kMaxLengthExtra)) return false;
        uint32_t entry = Lookup(literals_, kLiteralRootBits, bits);
        take(LengthOf(entry));
        uint32_t kind = KindOf(entry);
        if (kind == kLiteral) {
            *out++ = uint8_t(ValueOf(entry));
            continue;
        }
        if (!(kind & kBase)) {
            save();
            if (kind != kEndOfBlock) return false;
            mode_ = Mode::BlockHeader;
            return !lastBlock_ || FinishStream();
        }
        uint32_t length = ValueOf(entry) + take(kind & 0x0F);
        if (!need(kMaxCodeBits)) return false;
        entry = Lookup(distances_, kDistanceRootBits, bits);
        take(LengthOf(entry));
        kind = KindOf(entry);
        if (!(kind & kBase)) return false;
        if (!need(kMaxDistanceExtra)) return false;
        uint32_t distance = ValueOf(entry) + take(kind & 0x0F);
        if (distance > uint32_t(out - window)) return false;  // before the first byte
        const uint8_t* from = out - distance;
        uint8_t* end = out + length;
        if (distance >= 8) {
            // whole words; each reads only bytes written before it
            for (; out < end; out += 8, from += 8) std::memcpy(out, from, 8);
        } else if (distance == 1) {
            std::memset(out, *from, length);
        } else {
            for (; out < end; ++out, ++from) *out = *from;
        }
        out = end;
    }
    save();
    return true;
}

// After the final block: nothing but the last byte's padding bits may
// follow, neither in the bit buffer, nor in the block, nor from the source.
bool Inflater::FinishStream() {
    if (PaddingUsed() || count_ >= 8 * padding_ + 8) return false;
    if (in_ != inEnd_ || Fetch()) return false;
    mode_ = Mode::Done;
    return true;
}
