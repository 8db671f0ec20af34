// zip_test_support.cpp -- fixtures and scratch folders for the archive reader's tests
#include "zip_test_support.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "engine/payload_location.h"

namespace fs = std::filesystem;

VN::WString FixturePath(const char* name) {
    return VN::Utf8ToUtf16(std::string(VNIS_ZIP_FIXTURES) + "/" + name);
}

bool FixtureArchive::Open(const char* name) {
    if (!stream.Open(FixturePath(name), true)) return false;
    if (!std::string_view(name).ends_with(".exe")) return archive.Open(stream.GetHandle());
    PayloadLocation where;
    return LocatePayload(stream.GetHandle(), &where) == LocateStatus::Ok && archive.Open(stream.GetHandle(), where);
}

ScratchFolder::ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("vnis-zip-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Read-only files (and on Windows their attribute) would stop remove_all.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

VN::WString ScratchFolder::Wide(const std::string& relative) const {
    fs::path p = relative.empty() ? path_ : path_ / fs::path(relative).make_preferred();
    std::u8string text = p.u8string();
    return VN::Utf8ToUtf16(std::string(text.begin(), text.end()));
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadWholeFixture(const char* name) {
    return ReadWholeFile(fs::path(std::string(VNIS_ZIP_FIXTURES)) / name);
}

std::string StreamText(VN::MemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

std::string LongText() {
    std::string text;
    char line[64];
    for (int i = 0; i < 3000; ++i) {
        snprintf(line, sizeof line, "line %05d of a text that deflates well\n", i);
        text += line;
    }
    return text;
}
