// archive_bench.cpp -- the payload archive's cost per member: opening, looking up and
// extracting N small members, for N = 2,000 and 20,000. The cost must grow
// linearly: 20,000 members may cost at most 10.5 times 2,000.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/zip_archive.h"
#include "tools/vnpack/zip_writer.h"
#include "tree/file_stream.h"

namespace fs = std::filesystem;
using namespace vnpack;

namespace {

// Members per folder: the same for every payload size, so that the file
// system's cost of ever larger folders does not pass for the reader's.
constexpr int kPerFolder = 20;

std::string MemberName(int i) {
    return "dir" + std::to_string(i / kPerFolder) + "/file" + std::to_string(i) + ".txt";
}

// A payload of `count` members of 1-4 KiB, kPerFolder to a folder.
void WritePayload(const fs::path& path, int count) {
    MemorySink sink;
    ZipWriter writer(sink, path.string());
    std::vector<uint8_t> bytes(4096);
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        size_t size = 1024 + (i * 37) % 3072;
        for (size_t k = 0; k < size; ++k) {
            seed = seed * 1103515245 + 12345;
            bytes[k] = uint8_t(k % 3 ? 'a' + (seed >> 16) % 26 : seed >> 24);
        }
        MemorySource source(bytes.data(), size);
        MemberOptions options;
        options.time = 1767225600;
        writer.AddMember(MemberName(i), source, size, options);
    }
    writer.Finish();
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(sink.Bytes().data(), 1, sink.Bytes().size(), file);
    std::fclose(file);
}

// Seconds to open the archive, find every member by name and extract it.
double InstallOnce(const fs::path& payload, const fs::path& target, int count) {
    fs::remove_all(target);
    fs::create_directories(target);
    // The previous run's files and their removal are written out first, so
    // that this run does not pay for them.
    sync();
    auto start = std::chrono::steady_clock::now();
    VN::FileStream file;
    file.Open(payload.u16string(), true);
    ZipArchive archive;
    if (!archive.Open(file.GetHandle())) {
        std::fprintf(stderr, "archive_bench: cannot open %s\n", payload.c_str());
        std::exit(1);
    }
    archive.SetBaseFolder(target.u16string());
    for (int i = 0; i < count; ++i) {
        std::string name = MemberName(i);
        ZipEntry entry;
        if (!archive.FindEntry(VN::Utf8ToUtf16(name), &entry) ||
            archive.ExtractEntryToFile(entry.index, VN::Utf8ToUtf16(name)) != ExtractStatus::Ok) {
            std::fprintf(stderr, "archive_bench: member %s failed\n", name.c_str());
            std::exit(1);
        }
    }
    archive.Close();
    file.Close();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest run: what the reader and the file system cost when nothing else
// on the machine gets in the way, which is what the ratio compares.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

int main() {
    fs::path work = fs::temp_directory_path() / ("vnis-archive-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const int counts[] = {2000, 20000};
    double seconds[2];
    for (int c = 0; c < 2; ++c) {
        fs::path payload = work / ("payload-" + std::to_string(counts[c]) + ".zip");
        WritePayload(payload, counts[c]);
        std::vector<double> runs;
        for (int r = 0; r < 7; ++r) runs.push_back(InstallOnce(payload, work / "out", counts[c]));
        seconds[c] = Fastest(runs);
        std::printf("%-28s %8d members  %8.3f s  %6.1f us/member\n", "archive: open+find+extract", counts[c],
                    seconds[c], seconds[c] * 1e6 / counts[c]);
    }
    double ratio = seconds[1] / seconds[0];
    std::printf("archive: 20,000 / 2,000 members cost ratio %.2f (linear: 10, limit 10.5)\n", ratio);
    fs::remove_all(work);
    return ratio <= 10.5 ? 0 : 1;
}
