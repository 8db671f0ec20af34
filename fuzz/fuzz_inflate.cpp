// fuzz_inflate.cpp -- the setup's deflate decoder against zlib: raw and mutated streams through both, same bytes or both refuse
//
// The first byte chooses how the rest is used and how it is handed over:
//   bit 0 clear: the rest is the deflate stream itself;
//   bit 0 set:   the rest, compressed by zlib (level and strategy from bits
//                1-4), with a few of its bits flipped at places the rest
//                chooses: valid headers with damage deep inside;
//   bits 5-7:    the sizes of the pieces the source hands out and of the
//                caller's buffer, from one byte at a time to whole blocks.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/inflater.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A zip bomb's worth is enough: deflate expands at most 1032 to 1.
constexpr size_t kMostOutput = 64u << 20;

struct Outcome {
    bool ok = false;
    std::string bytes;
};

struct PieceSource {
    const uint8_t* data;
    size_t size;
    size_t piece;
    size_t at = 0;

    static bool Pull(void* context, const uint8_t** data, uint32_t* count) {
        auto* self = static_cast<PieceSource*>(context);
        if (self->at == self->size) return false;
        size_t n = self->size - self->at < self->piece ? self->size - self->at : self->piece;
        *data = self->data + self->at;
        *count = uint32_t(n);
        self->at += n;
        return true;
    }
};

Outcome Ours(Inflater& inflater, const std::string& stream, size_t piece, uint32_t capacity) {
    PieceSource source{reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), piece};
    inflater.Start(&PieceSource::Pull, &source);
    Outcome outcome;
    std::string buffer(capacity + 1, '\x5a');
    for (;;) {
        uint32_t produced = 0;
        Inflater::Status status = inflater.Read(reinterpret_cast<uint8_t*>(&buffer[0]), capacity, &produced);
        Check(buffer[capacity] == '\x5a');  // never past the caller's capacity
        if (status == Inflater::Status::End) {
            Check(produced == 0);
            outcome.ok = true;
            return outcome;
        }
        if (status == Inflater::Status::DataError) {
            Check(produced == 0);
            // refused for good
            Check(inflater.Read(reinterpret_cast<uint8_t*>(&buffer[0]), capacity, &produced) ==
                  Inflater::Status::DataError);
            return outcome;
        }
        Check(produced > 0 && produced <= capacity);
        outcome.bytes.append(buffer.data(), produced);
        if (outcome.bytes.size() > kMostOutput) return outcome;
    }
}

// zlib's verdict: the stream ends, and ends where its data does.
Outcome Zlibs(const std::string& stream) {
    Outcome outcome;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) std::abort();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::string buffer(65536, '\0');
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(&buffer[0]);
        z.avail_out = uInt(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        outcome.bytes.append(buffer.data(), buffer.size() - z.avail_out);
    } while (rc == Z_OK && outcome.bytes.size() <= kMostOutput);
    outcome.ok = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return outcome;
}

std::string Compressed(const uint8_t* data, size_t size, int level, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) std::abort();
    std::string out(deflateBound(&z, uLong(size)), '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The stream with a bit flipped for each of the input's last bytes that
// has its top bit set, at a place taken from the byte and the ones before.
std::string Mutated(const uint8_t* data, size_t size, const std::string& sound) {
    std::string stream = sound;
    if (stream.empty()) return stream;
    uint32_t place = 0;
    for (size_t i = size > 8 ? size - 8 : 0; i < size; ++i) {
        place = place * 131 + data[i];
        if (data[i] & 0x80) stream[place % stream.size()] ^= char(1 << (data[i] & 7));
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t how = data[0];
    ++data;
    --size;
    std::string stream;
    bool intact = false;  // zlib's own stream, unchanged
    if (how & 1) {
        static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
        int level = (how >> 1) & 7;  // 0 (stored) to 7
        int strategy = kStrategies[((how >> 4) & 1) * (1 + level % 4)];
        std::string sound = Compressed(data, size, level, strategy);
        stream = Mutated(data, size, sound);
        intact = stream == sound;
    } else {
        stream.assign(reinterpret_cast<const char*>(data), size);
    }
    static const size_t kPieces[] = {16384, 1, 3, 16384, 700, 16384, 2, 65536};
    static const uint32_t kCapacities[] = {16384, 1, 16384, 7, 65536, 300, 16384, 4096};
    static Inflater inflater;  // reused, as the setup reuses it member after member
    Outcome ours = Ours(inflater, stream, kPieces[how >> 5], kCapacities[how >> 5]);
    Outcome theirs = Zlibs(stream);
    Check(ours.ok == theirs.ok);
    if (ours.ok) Check(ours.bytes == theirs.bytes);
    // a refused stream delivers no byte zlib would not
    Check(theirs.bytes.compare(0, ours.bytes.size(), ours.bytes) == 0);
    if (intact) Check(ours.ok && ours.bytes.size() == size && std::memcmp(ours.bytes.data(), data, size) == 0);
    return 0;
}
