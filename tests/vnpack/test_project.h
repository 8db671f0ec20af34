// test_project.h -- a small project folder written at test time, and helpers to run programs on it
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vnpack_test {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path);
std::vector<uint8_t> ReadBytes(const fs::path& path);
void WriteText(const fs::path& path, const std::string& text);
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes);

// The smallest program image CheckStub and a signing tool accept: headers,
// the machine word and one section up to the end (`size` > 512).
std::vector<uint8_t> FakeStub(uint16_t machine, size_t size = 1024);

// A project with two languages, a licence, a skin with one picture, font
// and colour, a registry entry, an installed-programs entry, shortcuts, and files in two folders, one of
// them scrambled and one read-only. Tests change files before building.
class TestProject {
public:
    TestProject();
    const fs::path& Root() const { return dir_.Path(); }
    fs::path Dir() const { return Root() / "proj"; }
    fs::path Stub() const { return Root() / "stub.exe"; }
    fs::path Out() const { return Root() / "out" / "setup.exe"; }

private:
    vnis_test::TempDir dir_;
};

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together, or stderr alone
};

// Runs a shell command line; `stderrOnly` captures stderr and drops stdout.
RunResult Shell(const std::string& command, bool stderrOnly = false);
std::string Quote(const fs::path& p);

// The native vnpack built beside the tests.
std::string Vnpack();

// 1-based line of the first line of `text` holding `marker`; 0 if none.
int LineOf(const std::string& text, const std::string& marker);

}  // namespace vnpack_test
