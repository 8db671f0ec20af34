// fuzz_archive.cpp -- the archive reader on arbitrary files: locate, open, look up, extract every member to memory, load the trees
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/payload_location.h"
#include "engine/zip_archive.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Everything the setup does with its payload before it installs, on one open archive.
void Exercise(ZipArchive& archive, uint32_t recordedCrc) {
    archive.VerifyPayload(recordedCrc);
    for (uint32_t i = 0; i < archive.EntryCount(); ++i) {
        ZipEntry entry;
        bool readable = archive.GetEntry(i, &entry);
        VN::MemoryStream out;
        ExtractStatus status = archive.ExtractEntryToMemory(i, out);
        // Damage leaves nothing behind; a whole member is exactly its size.
        Check(status == ExtractStatus::Ok ? readable && out.GetSize() == entry.uncompressedSize : out.GetSize() == 0);
        if (readable) archive.FindEntry(entry.name, &entry);
    }
    for (const char16_t* tree : {u"lng.lngp", u"res.vndt", u"set.vndt"}) archive.LoadTree(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("setup", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    PayloadLocation where;
    if (LocatePayload(fd, &where) == LocateStatus::Ok) {
        ZipArchive archive;
        if (archive.Open(fd, where)) Exercise(archive, where.trailer.archiveCrc);
    }
    ZipArchive bare;
    if (bare.Open(fd)) Exercise(bare, 0);
    close(fd);
    return 0;
}
