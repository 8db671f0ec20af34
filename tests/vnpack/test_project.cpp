// test_project.cpp -- a small project folder written at test time, and helpers to run programs on it
#include <algorithm>
#include "tests/vnpack/test_project.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vnpack_test {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::string s = ReadText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> FakeStub(uint16_t machine, size_t size) {
    std::vector<uint8_t> b(size, 0xCC);
    auto put16 = [&b](size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v);
        put16(at + 2, v >> 16);
    };
    b[0] = 'M';
    b[1] = 'Z';
    put32(0x3C, 0x80);
    b[0x80] = 'P';
    b[0x81] = 'E';
    b[0x82] = b[0x83] = 0;
    put16(0x84, machine);
    // One section, the bytes after 512 bytes of headers, so that the image
    // ends where the file does and a signing tool accepts it.
    bool wide = machine == 0x8664;
    size_t optional = 0x80 + 24;
    size_t optionalSize = wide ? 240 : 224;
    put16(0x86, 1);
    put16(0x80 + 20, static_cast<uint32_t>(optionalSize));
    std::fill(b.begin() + optional, b.begin() + optional + optionalSize + 40, 0);
    put16(optional, wide ? 0x20B : 0x10B);
    put32(optional + 60, 512);                   // size of the headers
    put32(optional + (wide ? 108 : 92), 16);     // data directories, none filled
    size_t section = optional + optionalSize;
    std::copy_n(".text", 5, b.begin() + section);
    put32(section + 16, static_cast<uint32_t>(size - 512));
    put32(section + 20, 512);
    return b;
}

TestProject::TestProject() {
    fs::path p = Dir();
    // The project file is shared with the schema test, which validates it.
    WriteText(p / "project.toml", ReadText(fs::path(VNIS_SOURCE_DIR) / "tests/vnpack/fixture-project.toml"));
    WriteText(p / "lang/en.toml", "language = \"English\"\ncode = \"en\"\n\n[title]\ntext = \"Lumivox Setup\"\n\n"
                                  "[PS]\ntext = \"Welcome\"\n\"1011\" = \"first\"\ndesc = \"second\"\n");
    WriteText(p / "lang/ru.toml", "language = \"Русский\"\ncode = \"ru\"\n\n[title]\ntext = \"Установка\"\n");
    WriteText(p / "license/en.rtf", "{\\rtf1 Licence}");
    WriteText(p / "skin/skin.toml", "[images]\nbg = \"bg.png\"\n\n[fonts.welcome]\nName = \"Arial\"\nHeight = 18\n"
                                    "Bold = true\n\n[colors]\nbutton0 = \"#102030\"\n");
    WriteBytes(p / "skin/bg.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
    WriteText(p / "files/Lumivox.exe", std::string(3000, 'x'));
    WriteText(p / "files/readme.txt", "read me\n");
    WriteText(p / "files/data/sample.dat", "0123456789abcdefghij");
    fs::create_directories(p / "files/empty");
    chmod((p / "files/readme.txt").c_str(), 0444);
    WriteBytes(Stub(), FakeStub(0x8664));
    fs::create_directories(Root() / "out");
}

RunResult Shell(const std::string& command, bool stderrOnly) {
    RunResult r;
    std::string full = stderrOnly ? "(" + command + ") 2>&1 >/dev/null" : "(" + command + ") 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Vnpack() { return VNPACK_PATH; }

int LineOf(const std::string& text, const std::string& marker) {
    int line = 1;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (l.find(marker) != std::string::npos) return line;
        if (end == std::string::npos) break;
        start = end + 1;
        ++line;
    }
    return 0;
}

}  // namespace vnpack_test
