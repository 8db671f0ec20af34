// inflater_test.cpp -- the deflate decoder against zlib: the same bytes from every stream in any split, every malformed stream refused
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/crc32.h"
#include "engine/inflater.h"

namespace {

// Hands a stream out in pieces of the given sizes, the last size repeated.
struct PieceSource {
    // Borrowed, not copied: the string must outlive each Pull and each use of the pointers Pull
    // hands out.
    const std::string* data;
    std::vector<size_t> sizes;
    size_t at = 0;
    // Counts the pulls made so far and may run past the end of sizes; at is the offset of the next
    // unread byte.
    size_t piece = 0;

    // Returns false, with both outputs untouched, once the whole string has been handed out.
    // Otherwise it points straight into the string, so nothing is copied.
    static bool Pull(void* context, const uint8_t** data, uint32_t* count) {
        auto* self = static_cast<PieceSource*>(context);
        if (self->at == self->data->size()) return false;
        // With sizes {3, 1, 7} the pieces are 3, 1, 7, 7, 7 and so on. The list must not be empty,
        // since size() - 1 would wrap.
        size_t n = self->sizes[self->piece < self->sizes.size() ? self->piece : self->sizes.size() - 1];
        ++self->piece;
        // The last piece shrinks to what is left, so at lands exactly on the end and the equality
        // test above holds.
        if (n > self->data->size() - self->at) n = self->data->size() - self->at;
        *data = reinterpret_cast<const uint8_t*>(self->data->data()) + self->at;
        *count = uint32_t(n);
        self->at += n;
        return true;
    }
};

// A failed run keeps the bytes produced before the failure, so callers look at ok before they
// trust bytes.
struct Outcome {
    bool ok = false;
    std::string bytes;
};

// Reads the whole stream through one buffer of the given capacity and gathers the output. The
// caller's inflater can be used again, because every run begins with Start.
Outcome Inflate(Inflater& inflater, const std::string& stream, std::vector<size_t> pieces = {16384},
                uint32_t capacity = 16384) {
    PieceSource source{&stream, std::move(pieces)};
    // The source lives on this frame, so after this function returns the inflater needs a new
    // Start before any further Read.
    inflater.Start(&PieceSource::Pull, &source);
    Outcome outcome;
    std::vector<uint8_t> buffer(capacity);
    for (;;) {
        uint32_t produced = 0;
        Inflater::Status status = inflater.Read(buffer.data(), capacity, &produced);
        if (status == Inflater::Status::End) {
            // End must come alone: the last bytes belong to an earlier Ok read, and an End that
            // also reports bytes counts as a failure.
            outcome.ok = produced == 0;
            return outcome;
        }
        // An Ok read with no bytes is a failure too, which keeps this loop from spinning for ever.
        // The capacity check comes before the append, which would otherwise read past the buffer.
        if (status != Inflater::Status::Ok || produced == 0 || produced > capacity) return outcome;
        outcome.bytes.append(reinterpret_cast<const char*>(buffer.data()), produced);
    }
}

Outcome Inflate(const std::string& stream) {
    Inflater inflater;
    return Inflate(inflater, stream);
}

// Negative window bits make zlib write raw deflate data with no header or checksum, which is the
// form the decoder is given here.
std::string Deflate(const std::string& data, int level, int windowBits = -15, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 9, strategy), Z_OK);
    // deflateBound covers the worst case for these settings, so a single deflate call with
    // Z_FINISH can complete the stream.
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    // next_in is not const in zlib's default interface, though deflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Text that deflates with long matches, random bytes that do not, and runs.
std::string MixedData(size_t size, uint32_t seed) {
    // The data depends only on size and seed. The "zlib stream" case relies on this: it calls the
    // function once for the input and again for the expected bytes.
    std::mt19937 rng(seed);
    static const char* words[] = {"setup ", "install ", "folder ", "the ", "a ", "window\n", "file ", "of "};
    std::string s;
    while (s.size() < size) {
        switch (rng() % 4) {
            case 0:
                for (int i = 0; i < 200; ++i) s += words[rng() % 8];
                break;
            case 1:
                for (int i = 0; i < 3000; ++i) s += char(rng());
                break;
            case 2:
                // Runs are 1 to 600 bytes long, so some exceed 258, the longest match deflate can
                // express, and need several matches.
                s.append(1 + rng() % 600, char(rng()));
                break;
            default:
                for (int i = 0; i < 400; ++i) s += char('a' + rng() % 3);
                break;
        }
    }
    // The last round usually overshoots, by up to 2999 bytes in the random case, so the tail is
    // cut off.
    s.resize(size);
    return s;
}

// Deflate's bits, first bit lowest; Huffman codes go highest bit first.
class Bits {
public:
    // For plain fields and extra bits. Put(6, 3) writes 0, 1, 1, while Code(6, 3) writes 1, 1, 0;
    // mixing them up gives a different stream.
    Bits& Put(uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) PutBit((value >> i) & 1);
        return *this;
    }
    Bits& Code(uint32_t code, unsigned length) {
        while (length-- > 0) PutBit((code >> length) & 1);
        return *this;
    }
    Bits& Bytes(const std::string& s) {
        for (char c : s) Put(uint8_t(c), 8);
        return *this;
    }
    // Does nothing when already on a byte boundary, so it never adds a whole byte of padding.
    Bits& ToByte() {
        while (used_ % 8) PutBit(0);
        return *this;
    }
    // Unused high bits of the last byte are zero, because PutBit starts each byte at zero and only
    // ever sets bits.
    std::string Done() const { return bytes_; }

private:
    void PutBit(unsigned bit) {
        // used_ counts bits over the whole stream. When it is 10, the next bit goes to bit 2 of
        // the second byte; at any multiple of 8 a new byte must be added first.
        if (used_ % 8 == 0) bytes_ += '\0';
        if (bit) bytes_.back() = char(bytes_.back() | (1 << (used_ % 8)));
        ++used_;
    }
    std::string bytes_;
    size_t used_ = 0;
};

// The fixed code (RFC 1951 3.2.6): literal/length symbols and 5-bit distances.
Bits& Fixed(Bits& b, unsigned symbol) {
    // For example 'a' (97) becomes 0x91 in 8 bits, end-of-block (256) becomes 0 in 7 bits, and 284
    // becomes 0xC4 in 8 bits. Symbols 286 and 287 have codes as well, so the cases can write them
    // although no length belongs to them.
    if (symbol < 144) return b.Code(0x30 + symbol, 8);
    if (symbol < 256) return b.Code(0x190 + symbol - 144, 9);
    if (symbol < 280) return b.Code(symbol - 256, 7);
    return b.Code(0xC0 + symbol - 280, 8);
}

// The canonical codes of RFC 1951 3.2.2 for a list of lengths.
std::vector<uint32_t> Canonical(const std::vector<uint8_t>& lengths) {
    // Indexed by code length, so each length must be below 16.
    unsigned count[16] = {}, next[16] = {};
    for (uint8_t l : lengths) ++count[l];
    // Length 0 means the symbol is absent. Left in, these symbols would push up the first code of
    // every length.
    count[0] = 0;
    // The first code of each length follows the last one of the length before, with a bit added.
    // With 13 codes of four bits and 6 of five, next[4] is 0 and next[5] is (0 + 13) << 1 = 26.
    for (unsigned bits = 1, code = 0; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    // Symbols of equal length get consecutive codes in symbol order; absent symbols keep code 0,
    // which means nothing without a length.
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// A dynamic block's header whose code-length code gives symbols 0-12 four
// bits and 13-18 five; `items` are code-length symbols, each with its
// extra bits' value.
struct Item {
    // extra is written only for symbols 16 to 18 and ignored for the others, which stand for a
    // length themselves.
    unsigned symbol, extra;
};
Bits& DynamicHeader(Bits& b, bool last, unsigned literals, unsigned distances, const std::vector<Item>& items) {
    // The format sends the code-length code's lengths in this order, so that rarely used ones at
    // the end can be left off; here all 19 are sent.
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<uint8_t> codeLengths(19, 5);
    // 13 codes of four bits and 6 of five fill the code space exactly (13/16 + 6/32 = 1), so this
    // code is complete and any fault in a case lies in the lengths it carries.
    for (unsigned s = 0; s <= 12; ++s) codeLengths[s] = 4;
    std::vector<uint32_t> codes = Canonical(codeLengths);
    // Final flag, block type 2, then the three counts less their minimums: 258 and 1 are sent as 1
    // and 0. Five bits also hold counts the format forbids, which is how the cases with 287
    // literal/length and 31 distance codes are written.
    b.Put(last, 1).Put(2, 2).Put(literals - 257, 5).Put(distances - 1, 5).Put(19 - 4, 4);
    for (unsigned s : order) b.Put(codeLengths[s], 3);
    for (const Item& item : items) {
        b.Code(codes[item.symbol], codeLengths[item.symbol]);
        // Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
        // 11 to 138 zeros; extra is the amount above the minimum.
        if (item.symbol == 16) b.Put(item.extra, 2);
        if (item.symbol == 17) b.Put(item.extra, 3);
        if (item.symbol == 18) b.Put(item.extra, 7);
    }
    return b;
}

// One item per length with no repeats, so each value must be a plain length of 15 or less.
std::vector<Item> Lengths(const std::vector<uint8_t>& lengths) {
    std::vector<Item> items;
    for (uint8_t l : lengths) items.push_back({l, 0});
    return items;
}

// Literal/length lengths: 'a' and 'b' and end-of-block, length symbol 257
// (3 bytes), all two bits; the rest absent.
std::vector<uint8_t> SmallLiteralCode() {
    std::vector<uint8_t> l(258, 0);
    // Four codes of two bits fill the code space exactly. Dropping one leaves the code incomplete
    // and adding one over-subscribes it, which the cases below make use of.
    l['a'] = l['b'] = l[256] = l[257] = 2;
    return l;
}

// Puts the distance lengths right after the literal/length ones, since the header sends both as a
// single sequence.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Crc32, KnownValuesAndAnySplit) {
    EXPECT_EQ(UpdateCrc32(0, "", 0), 0u);
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(0, "a", 1), 0xE8B7BE43u);
    std::string data = MixedData(100000, 7);
    uint32_t whole = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    EXPECT_EQ(UpdateCrc32(0, data.data(), data.size()), whole);
    // pieces at every alignment and of every length up to a few words
    std::mt19937 rng(3);
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size();) {
        // Pieces are 0 to 12 bytes long. An empty piece must leave the checksum as it is, and the
        // loop simply goes round again.
        size_t n = std::min<size_t>(rng() % 13, data.size() - at);
        crc = UpdateCrc32(crc, data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(crc, whole);
}

TEST(Inflater, DecodesWhatZlibDeflatesInAnySplit) {
    struct Data {
        const char* what;
        std::string bytes;
    } data[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"mixed, beyond the window several times", MixedData(400000, 1)},
        {"random", [] {
             std::mt19937 rng(4);
             std::string s(70000, '\0');
             for (char& c : s) c = char(rng());
             return s;
         }()},
        {"text", MixedData(50000, 2)},
    };
    // Level 0 yields stored blocks and Z_FIXED the fixed code; window bits -9 limit matches to a
    // 512-byte window.
    struct Settings {
        int level, windowBits, strategy;
    } settings[] = {
        {0, -15, Z_DEFAULT_STRATEGY}, {1, -15, Z_DEFAULT_STRATEGY}, {6, -15, Z_DEFAULT_STRATEGY},
        {9, -15, Z_DEFAULT_STRATEGY}, {9, -9, Z_DEFAULT_STRATEGY},  {6, -15, Z_FIXED},
        {6, -15, Z_HUFFMAN_ONLY},     {6, -15, Z_RLE},              {6, -15, Z_FILTERED},
    };
    // source pieces and caller capacities, from a byte at a time to whole blocks
    struct Split {
        // As in PieceSource, the last size repeats: {5000, 9} is one large piece followed by
        // pieces of 9 bytes.
        std::vector<size_t> pieces;
        uint32_t capacity;
    } splits[] = {{{16384}, 16384}, {{1}, 1}, {{3, 1, 7}, 100}, {{5000, 9}, 70000}};
    Inflater inflater;  // one for all: each Start must forget the stream before
    for (const Data& d : data) {
        for (const Settings& s : settings) {
            std::string stream = Deflate(d.bytes, s.level, s.windowBits, s.strategy);
            for (const Split& split : splits) {
                if (split.capacity == 1 && d.bytes.size() > 60000) continue;  // slow, and split 3 covers it
                SCOPED_TRACE(testing::Message() << d.what << ", level " << s.level << ", window bits "
                                                << s.windowBits << ", strategy " << s.strategy << ", capacity "
                                                << split.capacity);
                Outcome o = Inflate(inflater, stream, split.pieces, split.capacity);
                EXPECT_TRUE(o.ok);
                // Comparing inside EXPECT_TRUE makes a failure print the two sizes instead of up
                // to 400000 bytes.
                EXPECT_TRUE(o.bytes == d.bytes) << o.bytes.size() << " bytes of " << d.bytes.size();
            }
        }
    }
}

TEST(Inflater, EachStreamHasItsOneOutcome) {
    // Stands for a refusal in the expected column, so no case may have a stream that really
    // decodes to this text.
    const std::string refused = "<refused>";
    // Writes one final block in the fixed code and adds the end-of-block symbol itself. It writes
    // no distances, so length symbols that need one do not belong in the list.
    auto fixedBlock = [](std::vector<unsigned> symbols) {
        Bits b;
        b.Put(1, 1).Put(1, 2);
        for (unsigned s : symbols) Fixed(b, s);
        return Fixed(b, 256).Done();
    };
    // 'a', then a match of length 3 at distance d (fixed code: length
    // symbol 257, distance symbol d - 1 for d <= 4).
    auto aThenMatch = [](unsigned distance) {
        Bits b;
        b.Put(1, 1).Put(1, 2);
        Fixed(b, 'a');
        // Neither length symbol 257 nor distance symbols 0 to 3 have extra bits, so nothing
        // follows the two codes. At distance 1 the match copies its own output, giving "aaaa".
        Fixed(b, 257).Code(distance - 1, 5);
        return Fixed(b, 256).Done();
    };
    // A dynamic block over the small literal code: "ab", then end of block.
    auto dynamicAb = [](const std::vector<uint8_t>& literals, const std::vector<uint8_t>& distances) {
        Bits b;
        // literals needs at least 257 entries, because codes[256] is read below, and distances at
        // least one, because the header sends its count less one.
        DynamicHeader(b, true, unsigned(literals.size()), unsigned(distances.size()), Lengths(Join(literals, distances)));
        std::vector<uint32_t> codes = Canonical(literals);
        b.Code(codes['a'], literals['a']).Code(codes['b'], literals['b']);
        // In the case without an end-of-block code this length is 0, and Code then writes nothing.
        return b.Code(codes[256], literals[256]).Done();
    };
    auto stored = [](uint16_t length, uint16_t complement, const std::string& bytes, bool last = true) {
        // The complement is passed separately so that a case can get it wrong; the right one for 3
        // is 0xFFFC. The block ends on a byte boundary, so another block's bytes can simply be
        // appended.
        return Bits().Put(last, 1).Put(0, 2).ToByte().Put(length, 16).Put(complement, 16).Bytes(bytes).Done();
    };
    // A single distance code of one bit is accepted although it leaves half the code space empty;
    // the two-bit one among the cases is not.
    std::vector<uint8_t> oneDistanceBit = {1};
    std::vector<uint8_t> noDistances = {0};
    std::string sound = Deflate(MixedData(3000, 5), 9);

    struct Case {
        const char* what;
        std::string stream;
        std::string expected;  // or refused
    } cases[] = {
        {"fixed code, literals", fixedBlock({'h', 'i'}), "hi"},
        {"distance back to the first byte", aThenMatch(1), "aaaa"},
        {"distance before the first byte", aThenMatch(2), refused},
        {"length 258 as symbol 284 with all extra bits",
         [] {
             Bits b;
             b.Put(1, 1).Put(1, 2);
             Fixed(b, 'z');
             // Symbol 284 starts at length 227, and 227 + 31 = 258. Distance symbol 0 is distance
             // 1, so the one 'z' grows to 259.
             Fixed(b, 284).Put(31, 5).Code(0, 5);
             return Fixed(b, 256).Done();
         }(),
         std::string(259, 'z')},
        {"fixed code: length symbol 286", fixedBlock({'a', 286}), refused},
        {"fixed code: length symbol 287", fixedBlock({'a', 287}), refused},
        {"fixed code: distance symbol 30",
         [] {
             Bits b;
             b.Put(1, 1).Put(1, 2);
             for (int i = 0; i < 4; ++i) Fixed(b, 'a');
             // Five bits can write distance symbols 30 and 31, but the format defines distances
             // only up to symbol 29.
             Fixed(b, 257).Code(30, 5);
             return Fixed(b, 256).Done();
         }(),
         refused},
        {"dynamic code", dynamicAb(SmallLiteralCode(), oneDistanceBit), "ab"},
        {"no distance code at all", dynamicAb(SmallLiteralCode(), noDistances), "ab"},
        {"incomplete distance code of two bits", dynamicAb(SmallLiteralCode(), {2}), refused},
        {"over-subscribed distance code", dynamicAb(SmallLiteralCode(), {1, 1, 1}), refused},
        {"incomplete literal/length code",
         [&] {
             std::vector<uint8_t> l = SmallLiteralCode();
             l[257] = 0;
             return dynamicAb(l, oneDistanceBit);
         }(),
         refused},
        {"over-subscribed literal/length code",
         [&] {
             std::vector<uint8_t> l = SmallLiteralCode();
             l['c'] = 2;
             return dynamicAb(l, oneDistanceBit);
         }(),
         refused},
        {"no end-of-block code",
         [&] {
             std::vector<uint8_t> l = SmallLiteralCode();
             l[256] = 0;
             // 'c' takes over the code space given up by end-of-block, so the code stays complete
             // and the missing symbol is the only fault.
             l['c'] = 2;
             return dynamicAb(l, oneDistanceBit);
         }(),
         refused},
        {"end-of-block alone, one bit",
         [] {
             std::vector<uint8_t> l(257, 0);
             l[256] = 1;
             Bits b;
             DynamicHeader(b, true, 257, 1, Lengths(Join(l, {0})));
             return b.Code(0, 1).Done();
         }(),
         ""},
        {"unused half of a one-bit literal code",
         [] {
             std::vector<uint8_t> l(257, 0);
             l[256] = 1;
             Bits b;
             DynamicHeader(b, true, 257, 1, Lengths(Join(l, {0})));
             // The only code is the single bit 0, so a 1 names no symbol.
             return b.Code(1, 1).Done();
         }(),
         refused},
        {"287 literal/length codes", dynamicAb(Join(SmallLiteralCode(), std::vector<uint8_t>(29, 0)), oneDistanceBit),
         refused},
        {"31 distance codes", dynamicAb(SmallLiteralCode(), Join(oneDistanceBit, std::vector<uint8_t>(30, 0))),
         refused},
        {"repeat crossing into the distance lengths",
         [] {
             // 'a', 'b', 'c' and end-of-block at two bits among 258
             // literal/length lengths; three zeros from the last of them on
             // into the distance lengths, whose third is one bit
             std::vector<Item> items = {{18, 'a' - 11}, {2, 0}, {2, 0}, {2, 0}, {18, 138 - 11}, {18, 18 - 11},
                                        {2, 0},         {17, 0}, {1, 0}};
             Bits b;
             // The items add up to 97 + 3 + 138 + 18 + 1 + 3 + 1 = 261 lengths, which is 258 + 3.
             // The 17 covers literal/length symbol 257 and the first two distance lengths.
             DynamicHeader(b, true, 258, 3, items);
             // Must match the lengths the items spell out, or the codes written below would belong
             // to another code.
             std::vector<uint8_t> l(258, 0);
             l['a'] = l['b'] = l['c'] = l[256] = 2;
             std::vector<uint32_t> codes = Canonical(l);
             return b.Code(codes['b'], 2).Code(codes[256], 2).Done();
         }(),
         "b"},
        {"repeat of no earlier length",
         [] {
             Bits b;
             // Symbol 16 copies the length before it, and here it comes first.
             return DynamicHeader(b, true, 257, 1, {{16, 0}}).Done();
         }(),
         refused},
        {"repeat past the last length",
         [] {
             Bits b;
             // Two repeats of 138 zeros make 276, already past the 257 + 1 lengths announced.
             return DynamicHeader(b, true, 257, 1, {{18, 127}, {18, 127}, {18, 0}}).Done();
         }(),
         refused},
        {"code-length code of one code",
         [] {
             Bits b;
             // Written by hand because DynamicHeader always sends a complete code-length code. The
             // last field, 0, announces four lengths, for symbols 16, 17, 18 and 0.
             b.Put(1, 1).Put(2, 2).Put(0, 5).Put(0, 5).Put(0, 4);
             b.Put(0, 3).Put(0, 3).Put(0, 3).Put(1, 3);  // only symbol 0, one bit
             // One zero bit for each of the 257 + 1 lengths announced.
             for (int i = 0; i < 258; ++i) b.Put(0, 1);
             return b.Done();
         }(),
         refused},
        {"over-subscribed code-length code",
         [] {
             Bits b;
             b.Put(1, 1).Put(2, 2).Put(0, 5).Put(0, 5).Put(0, 4);
             b.Put(1, 3).Put(1, 3).Put(1, 3).Put(0, 3);  // three codes of one bit
             // Zero bits follow so that the stream does not end right after the faulty lengths.
             return b.Put(0, 32).Done();
         }(),
         refused},
        {"stored block", stored(3, 0xFFFC, "xyz"), "xyz"},
        {"empty stored block", stored(0, 0xFFFF, ""), ""},
        {"stored length and complement differ", stored(3, 0xFFFD, "xyz"), refused},
        {"stored block shorter than its length", stored(4, 0xFFFB, "xyz"), refused},
        {"stored block, then a fixed one", stored(2, 0xFFFD, "xy", false) + fixedBlock({'z'}), "xyz"},
        {"reserved block type", Bits().Put(1, 1).Put(3, 2).Put(0, 16).Done(), refused},
        {"no final block", Bits().Put(0, 1).Put(1, 2).Code(0, 7).Done(), refused},
        {"nothing at all", "", refused},
        {"set padding bits after the final block", [&] {
             std::string s = fixedBlock({'h', 'i'});
             // The block takes 3 + 8 + 8 + 7 = 26 bits, so six bits of the last byte are padding
             // and 0x80 sets the highest of them.
             s.back() = char(s.back() | 0x80);
             return s;
         }(), "hi"},
        {"a byte after the final block", fixedBlock({'h', 'i'}) + '\0', refused},
        {"zlib stream", sound, MixedData(3000, 5)},
        {"zlib stream and a byte", sound + 'x', refused},
        {"zlib stream cut by a byte", sound.substr(0, sound.size() - 1), refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Inflate(c.stream);
        EXPECT_EQ(o.ok ? o.bytes : refused, c.expected);
        // zlib, the reference, agrees: ended exactly at the data's end, or refused
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        // Smaller than some outputs, so zlib may need several rounds; zlibOut collects them.
        std::string out(1000, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.stream.data()));
        z.avail_in = uInt(c.stream.size());
        std::string zlibOut;
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            // Only the part of the buffer filled in this round counts. On a cut stream zlib soon
            // makes no progress and returns Z_BUF_ERROR, which ends the loop.
            zlibOut.append(out.data(), out.size() - z.avail_out);
        } while (rc == Z_OK);
        // Input left after the end of the stream counts as a refusal, to match the rule the
        // decoder is held to.
        bool zlibOk = rc == Z_STREAM_END && z.avail_in == 0;
        inflateEnd(&z);
        EXPECT_EQ(zlibOk ? zlibOut : refused, c.expected);
    }
}

TEST(Inflater, EveryCutOfAStreamIsRefused) {
    // dynamic and stored blocks, cut at every byte and every piece size
    std::string data = MixedData(20000, 9);
    // Level 0 gives the stored blocks and level 9 the compressed ones.
    for (int level : {0, 9}) {
        std::string stream = Deflate(data, level);
        // Shared by all the cuts, so each Start must also recover from a stream that was just
        // refused.
        Inflater inflater;
        // every byte of the headers, then a sample of the rest
        for (size_t cut = 0; cut < stream.size(); cut += cut < 400 ? 1 : 37) {
            // The piece size runs from 1 to 9 with the cut. The step of 37 is one more than a
            // multiple of 9, so the sizes keep changing in the sampled part too.
            Outcome o = Inflate(inflater, stream.substr(0, cut), {1 + cut % 9});
            ASSERT_FALSE(o.ok) << "level " << level << ", cut at " << cut;
        }
        // The whole stream must still decode after all those refusals, which shows that the cuts
        // alone caused them.
        EXPECT_TRUE(Inflate(inflater, stream, {7}).ok);
    }
}

}  // namespace
