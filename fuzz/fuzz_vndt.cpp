// fuzz_vndt.cpp -- vndt's JSON form on any input: trees and JSON survive dump and build unchanged
#include <cstdlib>
#include <string>

#include "tools/vndt/tree_json.h"

namespace {

// Reads input that starts with VNDT as an encoded tree and all other input as JSON, dumps the tree
// to JSON, builds a second tree from it and requires both to encode to the same bytes. A failed
// check aborts, which the fuzzer reports as a crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Encode(const DataNode& node) {
    VN::MemoryStream s;
    node.WriteTo(s);
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    DataNode tree;
    JsonError error;
    if (input.substr(0, 4) == "VNDT") {
        VN::MemoryStream bytes;
        bytes.Write(data, uint32_t(size));
        bytes.Seek(0, VN::SeekBegin);
        if (!tree.ReadFrom(bytes)) return 0;
    } else if (!BuildFromJson(input, tree, error)) {
        // Refused JSON must give a reason and a place within the input, its end included.
        Check(error.offset <= size && !error.message.empty());
        return 0;
    }
    std::string json = DumpJson(tree);
    DataNode rebuilt;
    Check(BuildFromJson(json, rebuilt, error));
    Check(Encode(rebuilt) == Encode(tree));
    return 0;
}
