// The vndt program run as a user runs it: output, exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/vndt/fixtures.h"

namespace {

using namespace vndt_test;

struct RunResult {
    int exitCode = -1;  // -1: killed by a signal, which is always a fault
    std::string out;
    std::string err;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the program under test starts.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs in `dir`, so that file names in `args` are relative and messages can
// be checked for them.
RunResult RunVndt(const vnis_test::TempDir& dir, const std::string& args) {
    // The shell splits args into words, so they are left unquoted, while the two paths are quoted.
    // Both output streams go to files in dir, which are read back below.
    std::string command = "cd '" + dir.Path().string() + "' && '" VNDT_EXE "' " + args + " >stdout 2>stderr";
    int status = std::system(command.c_str());
    RunResult result;
    // WEXITSTATUS has a meaning only if the process exited normally; otherwise exitCode keeps its
    // -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(dir.Path() / "stdout");
    result.err = ReadFile(dir.Path() / "stderr");
    return result;
}

TEST(VndtRun, DumpThenBuildGivesTheOriginalBytes) {
    vnis_test::TempDir dir;
    WriteFile(dir.Path() / "example.vndt", kExampleBytes);
    RunResult dump = RunVndt(dir, "dump example.vndt");
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, kExampleJson);
    EXPECT_EQ(dump.err, "");

    const std::string every = EveryTypeTreeBytes();
    WriteFile(dir.Path() / "every.vndt", every);
    RunResult toJson = RunVndt(dir, "dump every.vndt -o every.json");
    // Stops here on failure, as the next command reads the file this one writes.
    ASSERT_EQ(toJson.exitCode, 0) << toJson.err;
    RunResult toTree = RunVndt(dir, "build every.json -o rebuilt.vndt");
    ASSERT_EQ(toTree.exitCode, 0) << toTree.err;
    EXPECT_EQ(ReadFile(dir.Path() / "rebuilt.vndt"), every);
}

// Nodes nested `levels` deep below the root: each an empty name, no values
// and one child, the last none.
std::string Chain(int levels) {
    // 4 bytes of magic, a zero name length, a value count of 0 and a child count of 1, both
    // little-endian in 4 bytes, make 13. The length is explicit because of the zeros inside.
    const std::string inner("VNDT\0\0\0\0\0\x01\0\0\0", 13);
    std::string bytes;
    for (int i = 0; i < levels; ++i) bytes += inner;
    // Each node takes 13 bytes, so the node n levels down starts at byte 13 * n. For Chain(257)
    // the deepest one starts at 257 * 13 = 3341, the position the "too deep" message must name.
    return bytes + std::string("VNDT\0\0\0\0\0\0\0\0\0", 13);
}

struct BadInputCase {
    const char* file;  // written with `content` unless null
    std::string content;
    const char* args;
    const char* message;  // expected in stderr, with the file's name
};

TEST(VndtRun, BadInputExitsWithOneAndNamesTheFile) {
    // The damaged files are cut from the example. Its first 31 bytes end inside the value count of
    // child 'c'. Bytes 6 to 9 are the root's value count; putting 65535 there claims far more
    // values than the file can hold, and the reader notices after byte 10. JSON errors name the
    // line and column, as in 1:14 for the brace after the comma.
    const BadInputCase cases[] = {
        {nullptr, "", "dump missing.vndt", "missing.vndt: cannot open"},
        {"empty.vndt", "", "dump empty.vndt", "empty.vndt: the file is empty"},
        {"magic.vndt", "VNDX" + kExampleBytes.substr(4), "dump magic.vndt", "magic.vndt: not a tree file"},
        {"cut.vndt", kExampleBytes.substr(0, 31), "dump cut.vndt", "cut.vndt: damaged tree, truncated"},
        {"count.vndt", kExampleBytes.substr(0, 6) + std::string("\xFF\xFF\x00\x00", 4) + kExampleBytes.substr(10),
         "dump count.vndt", "count.vndt: damaged tree, count too large: a count or length read up to byte 10"},
        {"deep.vndt", Chain(257), "dump deep.vndt", "deep.vndt: damaged tree, too deep: the node at byte 3341"},
        {"comma.json", R"({"name": "a",})", "build comma.json -o out.vndt", "comma.json:1:14: expected a member name"},
        {"type.json", "{\"name\": \"a\",\n \"values\": [{\"key\": \"k\", \"type\": \"wide\", \"value\": \"x\"}]}",
         "build type.json -o out.vndt", "type.json:2:34: unknown type \"wide\""},
        {"range.json", R"({"name": "a", "values": [{"key": "k", "type": "int", "value": -2147483649}]})",
         "build range.json -o out.vndt", "range.json:1:63: an int -2147483649 is out of range"},
        {nullptr, "", "build nothere.json -o out.vndt", "nothere.json: cannot open"},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.args);
        // A new directory for each row keeps an out.vndt or input from another row from affecting
        // the check.
        vnis_test::TempDir dir;
        if (c.file) WriteFile(dir.Path() / c.file, c.content);
        RunResult run = RunVndt(dir, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failed build must not leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.vndt"));
    }
}

TEST(VndtRun, ReadableButDamagedTreesAreDumpedAndReported) {
    // One node 'a' with two dword values, both under the key k, holding 1 and 2. The literal is
    // split before the a because \x01a would be read as a single hex escape.
    const std::string repeatedKey(
        "VNDT\x01" "a\x02\0\0\0"
        "\x01k\x00\x01\0\0\0"
        "\x01k\x00\x02\0\0\0"
        "\0\0\0\0",
        28);
    const BadInputCase cases[] = {
        {"twice.vndt", repeatedKey, "dump twice.vndt", "twice.vndt: damaged tree: building the dump gives other bytes"},
        {"tail.vndt", kExampleBytes + "xy", "dump tail.vndt", "tail.vndt: 2 bytes after the end of the tree"},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.args);
        vnis_test::TempDir dir;
        WriteFile(dir.Path() / c.file, c.content);
        RunResult run = RunVndt(dir, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Although the exit code is 1, the readable tree still goes to standard output; the
        // complaint goes to standard error.
        EXPECT_NE(run.out.find("\"name\": \"a\""), std::string::npos) << run.out;
    }
}

TEST(VndtRun, UsageErrorsExitWithTwo) {
    vnis_test::TempDir dir;
    // None of the files named here exist. Exit code 2 instead of 1 therefore shows that the
    // arguments are checked before any file is opened. The empty string runs the program without
    // arguments.
    for (const char* args : {"", "frobnicate x", "dump", "dump a b", "dump -x a", "build a.json", "build a.json -o"}) {
        SCOPED_TRACE(args);
        RunResult run = RunVndt(dir, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage: vndt dump"), std::string::npos) << run.err;
    }
    // Help that was asked for is a success, so the same usage text goes to standard output with
    // exit code 0.
    RunResult help = RunVndt(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: vndt dump"), std::string::npos);
}

}  // namespace
