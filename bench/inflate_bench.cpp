// inflate_bench.cpp -- the setup's deflate decoder against zlib's inflate on the members of a payload, natively.
//
//   inflate_bench FOLDER [RUNS]
//
// Every file under FOLDER is deflated as vnpack deflates it (libdeflate,
// level 9; the Windows build, run under Wine, has no libdeflate and takes
// zlib's level 9), kept when that makes it smaller (vnpack stores the others), and
// decoded as the setup decodes a member: the compressed bytes handed over in
// 16 KiB blocks, the output taken 16 KiB at a time. Prints the fastest of
// RUNS (default 5) passes over all members for each decoder (CPU time), and fails when
// ours takes more than 1.25 times zlib's time or a member decodes wrong.
#include <zlib.h>
#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
#define HAVE_LIBDEFLATE 1
#endif

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/inflater.h"
#include "engine/zip_entry_reader.h"

namespace {

constexpr uint32_t kBlock = ZipRead::kStreamBlockSize;  // as the setup reads and writes
constexpr double kLimit = 1.25;

struct Member {
    std::vector<uint8_t> stream;
    size_t size;
    uint32_t crc;
};

struct Blocks {
    const Member* member;
    size_t at = 0;

    static bool Pull(void* context, const uint8_t** data, uint32_t* count) {
        auto* self = static_cast<Blocks*>(context);
        size_t left = self->member->stream.size() - self->at;
        if (left == 0) return false;
        *count = uint32_t(std::min<size_t>(left, kBlock));
        *data = self->member->stream.data() + self->at;
        self->at += *count;
        return true;
    }
};

bool Ours(Inflater& inflater, const Member& m, uint8_t* out) {
    Blocks blocks{&m};
    inflater.Start(&Blocks::Pull, &blocks);
    size_t total = 0;
    uint32_t crc = 0;
    for (;;) {
        uint32_t produced = 0;
        Inflater::Status status = inflater.Read(out, kBlock, &produced);
        if (status == Inflater::Status::End) return total == m.size && crc == m.crc;
        if (status != Inflater::Status::Ok) return false;
        crc = UpdateCrc32(crc, out, produced);
        total += produced;
    }
}

bool Zlibs(z_stream& z, const Member& m, uint8_t* out) {
    if (inflateReset(&z) != Z_OK) return false;
    size_t at = 0, total = 0;
    uint32_t crc = 0;
    for (;;) {
        if (z.avail_in == 0 && at < m.stream.size()) {
            z.next_in = const_cast<uint8_t*>(m.stream.data() + at);
            z.avail_in = uInt(std::min<size_t>(m.stream.size() - at, kBlock));
            at += z.avail_in;
        }
        z.next_out = out;
        z.avail_out = kBlock;
        int rc = inflate(&z, Z_NO_FLUSH);
        uint32_t produced = kBlock - z.avail_out;
        crc = UpdateCrc32(crc, out, produced);
        total += produced;
        if (rc == Z_STREAM_END) return total == m.size && crc == m.crc;
        if (rc != Z_OK) return false;
    }
}

// The process's CPU time: on a machine shared with other work, wall time
// measures the neighbours as much as the decoder.
double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data) {
#ifdef HAVE_LIBDEFLATE
    static libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    std::vector<uint8_t> stream(libdeflate_deflate_compress_bound(compressor, data.size()));
    stream.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), stream.data(), stream.size()));
#else
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> stream(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = stream.data();
    z.avail_out = uInt(stream.size());
    stream.resize(deflate(&z, Z_FINISH) == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
#endif
    return stream;
}

template <typename Pass>
double FastestMs(int runs, Pass pass) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double start = CpuMs();
        if (!pass()) {
            std::fprintf(stderr, "inflate_bench: a member decoded wrong\n");
            std::exit(1);
        }
        best = std::min(best, CpuMs() - start);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: inflate_bench FOLDER [RUNS]\n");
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<Member> members;
    size_t files = 0, bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        std::vector<uint8_t> stream = Deflated(data);
        if (stream.empty() || stream.size() >= data.size()) continue;  // stored
        members.push_back({std::move(stream), data.size(), UpdateCrc32(0, data.data(), data.size())});
        bytes += data.size();
    }
    if (members.empty()) {
        std::fprintf(stderr, "inflate_bench: no file under %s deflates smaller\n", argv[1]);
        return 2;
    }

    std::vector<uint8_t> out(kBlock);
    Inflater inflater;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 2;
    double ours = FastestMs(runs, [&] {
        for (const Member& m : members)
            if (!Ours(inflater, m, out.data())) return false;
        return true;
    });
    double theirs = FastestMs(runs, [&] {
        for (const Member& m : members)
            if (!Zlibs(z, m, out.data())) return false;
        return true;
    });
    inflateEnd(&z);

    double mb = double(bytes) / 1e6;
    double ratio = ours / theirs;
    std::printf("inflate: %zu of %zu files deflated, %.1f MB out; CPU time, fastest of %d runs, CRC-32 included\n",
                members.size(), files, mb, runs);
    std::printf("  ours  %8.1f ms  %7.1f MB/s\n", ours, mb / ours * 1000);
    std::printf("  zlib  %8.1f ms  %7.1f MB/s\n", theirs, mb / theirs * 1000);
    std::printf("  ratio %.2f (limit %.2f) %s\n", ratio, kLimit, ratio <= kLimit ? "met" : "MISSED");
    return ratio <= kLimit ? 0 : 1;
}
