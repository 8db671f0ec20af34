// main.cpp -- vndt: shows a data-tree file as JSON and builds a tree file from such JSON
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vndt/tree_json.h"
#include "tree/tree_writer.h"

namespace {

enum ExitCode { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

const char kUsage[] =
    "usage: vndt dump FILE [-o OUT.json]   print a tree file (set.vndt, lng.lngp, res.vndt,\n"
    "                                      uninst.dat, ...) as JSON, to stdout or OUT.json\n"
    "       vndt build FILE.json -o FILE    encode such JSON as a tree file\n"
    "       vndt --help\n"
    "\n"
    "The JSON keeps every type code and the order of values and children, so\n"
    "building a dump gives the original bytes. Its form: tools/vndt/README.md.\n"
    "Exit codes: 0 done, 1 bad input (a message names the file), 2 bad usage.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vndt: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

int InputError(const std::string& path, const std::string& message) {
    std::fprintf(stderr, "vndt: %s: %s\n", path.c_str(), message.c_str());
    return kExitBadInput;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    bool failed = std::ferror(file);
    int error = errno;
    std::fclose(file);
    if (failed) why = std::string("cannot read: ") + std::strerror(error);
    return !failed;
}

// Written beside the target and renamed over it, so that a failed write
// never leaves half a file under the target's name.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
    std::string temporary = path + ".vndt-tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        why = std::string("cannot create ") + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (ok) error = errno;
    std::remove(temporary.c_str());
    why = std::string("cannot write: ") + std::strerror(error);
    return false;
}

bool WriteOutput(const std::string& path, const std::string& text, std::string& why) {
    if (!path.empty() && path != "-") return WriteWholeFile(path, text, why);
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!ok) why = std::string("cannot write to standard output: ") + std::strerror(errno);
    return ok;
}

// Why the decoder refused the file; `at` is where it stopped.
std::string DamageText(TreeReadStatus status, uint32_t at, size_t size) {
    std::string where = std::to_string(at);
    switch (status) {
        case TreeReadStatus::Ok: break;
        case TreeReadStatus::BadMagic: return "not a tree file: it does not start with \"VNDT\"";
        case TreeReadStatus::Truncated:
            return "damaged tree, truncated: it ends inside a node (all " + std::to_string(size) +
                   " bytes read); the file was cut short";
        case TreeReadStatus::CountTooLarge:
            return "damaged tree, count too large: a count or length read up to byte " + where + " needs more than the " +
                   std::to_string(size - at) + " bytes left; the file was cut short or the count is damaged";
        case TreeReadStatus::TooDeep:
            return "damaged tree, too deep: the node at byte " + std::to_string(at - 4) + " nests deeper than " +
                   std::to_string(DataNode::kMaxDepth) + " levels below the root, which the setup program refuses";
        case TreeReadStatus::NoMemory: return "out of memory while decoding the tree";
    }
    return "damaged tree";
}

size_t FirstDifference(std::string_view a, std::string_view b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

int Dump(const std::string& path, const std::string& outPath) {
    std::string bytes, why;
    if (!ReadWholeFile(path, bytes, why)) return InputError(path, why);
    if (bytes.empty()) return InputError(path, "the file is empty; a tree file starts with \"VNDT\"");
    if (bytes.size() >= UINT32_MAX) return InputError(path, "the file is 4 GiB or larger; no tree file is");
    if (bytes.compare(0, 4, "VNDT") != 0) {
        return InputError(path, "not a tree file: it does not start with \"VNDT\"");
    }

    VN::MemoryStream stream;
    stream.Write(bytes.data(), uint32_t(bytes.size()));
    stream.Seek(0, VN::SeekBegin);
    DataNode root;
    TreeReadStatus status = TreeReadStatus::Ok;
    if (!root.ReadFrom(stream, &status)) return InputError(path, DamageText(status, stream.GetPosition(), bytes.size()));
    size_t used = stream.GetPosition();

    if (!WriteOutput(outPath, DumpJson(root), why)) return InputError(outPath.empty() ? "-" : outPath, why);

    // The dump is written anyway: it shows what the setup program reads. But
    // it cannot give this file's bytes back, and the user must know that.
    int result = kExitOk;
    if (used < bytes.size()) {
        result = InputError(path, std::to_string(bytes.size() - used) + " bytes after the end of the tree (from byte " +
                                      std::to_string(used) + ") are not part of it and are left out of the dump");
    }
    std::vector<uint8_t> again = TreeEncoding::ToBytes(root);
    std::string_view original(bytes.data(), used);
    std::string_view encoded(reinterpret_cast<const char*>(again.data()), again.size());
    if (original != encoded) {
        result = InputError(path, "damaged tree: building the dump gives other bytes (first difference at byte " +
                                      std::to_string(FirstDifference(original, encoded)) +
                                      "); the file repeats a key or child name, has a child not marked \"VNDT\", "
                                      "or writes a length in a longer form than needed");
    }
    return result;
}

int Build(const std::string& path, const std::string& outPath) {
    std::string text, why;
    if (!ReadWholeFile(path, text, why)) return InputError(path, why);
    DataNode root;
    JsonError error;
    if (!BuildFromJson(text, root, error)) {
        TextPosition at = PositionOf(text, error.offset);
        return InputError(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column), error.message);
    }
    std::vector<uint8_t> encoded = TreeEncoding::ToBytes(root);
    std::string bytes(encoded.begin(), encoded.end());
    if (!WriteWholeFile(outPath, bytes, why)) return InputError(outPath, why);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    const std::string& command = args[0];
    if (command != "dump" && command != "build") return UsageError("unknown command \"" + command + "\"");

    std::string input, output;
    bool haveOutput = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (haveOutput) return UsageError("-o is given twice");
            if (i + 1 == args.size()) return UsageError("-o needs a file name");
            output = args[++i];
            haveOutput = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError("unknown option \"" + args[i] + "\"");
        } else if (input.empty()) {
            input = args[i];
        } else {
            return UsageError("more than one input file given");
        }
    }
    if (input.empty()) return UsageError(command + " needs an input file");
    if (command == "dump") return Dump(input, output);
    if (!haveOutput || output == "-") return UsageError("build needs -o FILE for the tree file it writes");
    return Build(input, output);
}
