// zip_test_support.h -- fixtures and scratch folders for the archive reader's tests
#pragma once

#include <filesystem>
#include <string>

#include "engine/zip_archive.h"
#include "tree/file_stream.h"

// Path of a file written by make_zip_fixtures.py at build time.
VN::WString FixturePath(const char* name);

// The archive over a fixture file, with the stream it reads through.
struct FixtureArchive {
    VN::FileStream stream;
    ZipArchive archive;
    // Opens the file and the archive in it; false when either fails. A
    // ".exe" is a setup: its archive is the payload its trailer locates.
    // Anything else is a bare archive file.
    bool Open(const char* name);
};

// A fresh folder under the system's temporary folder, removed with all its
// content (read-only files too) at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path_; }
    // The folder, or a path inside it, as the archive's wide text.
    VN::WString Wide(const std::string& relative = "") const;

private:
    std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
std::string ReadWholeFixture(const char* name);
std::string StreamText(VN::MemoryStream& stream);
// The text make_zip_fixtures.py stores in its long members (TEXT).
std::string LongText();
