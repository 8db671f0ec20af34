// sealed_executable.h -- a setup or uninstaller as vnpack writes it: read back member by member, written anew with one member replaced
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pe_format.h"
#include "engine/zip_format.h"
#include "tools/vnpack/host_files.h"
#include "tools/vnpack/zip_writer.h"
#include "tree/file_stream.h"

namespace vnpack {

// One member of the payload in its packed form.
struct PackedMember {
    MemberRecord record;  // what the central directory and the local header say
    uint64_t dataAt = 0;  // file offset of the packed bytes
};

// An executable with the layout vnpack gives it: program, archive, trailer,
// and perhaps a signature's certificate table. Opening checks that every
// header is exactly as vnpack's writer makes it, that the members follow one
// another without gaps, and that the archive matches the trailer's CRC-32;
// so writing it anew changes nothing but what the caller replaces.
class SealedExecutable {
public:
    // Throws PackError naming the file when it is not such an executable.
    explicit SealedExecutable(const fs::path& path);
    ~SealedExecutable();
    SealedExecutable(const SealedExecutable&) = delete;
    SealedExecutable& operator=(const SealedExecutable&) = delete;

    const std::string& Name() const { return name_; }
    const Pe::Headers& Headers() const { return headers_; }
    bool IsSigned() const { return headers_.certificateTable != 0; }
    const Zip::Trailer& Trailer() const { return trailer_; }
    const std::vector<PackedMember>& Members() const { return members_; }
    const PackedMember* Find(const std::string& name) const;

    // The member's bytes, inflated and checked against its CRC-32; with a
    // `limit`, only its first bytes (unchecked).
    std::vector<uint8_t> Unpack(const PackedMember& member, size_t limit = SIZE_MAX) const;
    // Bytes of the file; throws when they cannot be read.
    void ReadAt(uint64_t position, void* data, size_t count) const;

private:
    void ReadDirectory(uint64_t trailerPosition);
    void CheckArchiveCrc(uint64_t trailerPosition) const;

    std::string name_;
    VN::FileStream file_;
    Pe::Headers headers_;
    Zip::Trailer trailer_;
    std::vector<PackedMember> members_;
};

// Writes `source` to `sink` anew: its program without a certificate table,
// every member's packed bytes as they are except `replaced` (when not null),
// whose content becomes `replacement`, deflated as a build deflates it; then
// the directory, the trailer and the checksum are made again. With nothing
// replaced the result is the source as it was before it was signed.
// Errors name `outputName`.
void RewriteExecutable(const SealedExecutable& source, const PackedMember* replaced,
                       const std::vector<uint8_t>& replacement, ByteSink& sink, const std::string& outputName);

}  // namespace vnpack
