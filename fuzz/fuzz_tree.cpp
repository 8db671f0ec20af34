// fuzz_tree.cpp -- the tree decoder on arbitrary bytes: no crash, and what it wrote reads back the same
#include <cstdlib>
#include <cstring>

#include "tree/data_tree.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameBytes(VN::MemoryStream& a, VN::MemoryStream& b) {
    return a.GetSize() == b.GetSize() && (a.GetSize() == 0 || std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetSize()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    VN::MemoryStream input;
    if (size) input.Write(data, uint32_t(size));
    input.Seek(0, VN::SeekBegin);
    DataNode first;
    if (!first.ReadFrom(input)) {
        Check(first.ValueCount() == 0 && first.ChildCount() == 0);
        return 0;
    }

    VN::MemoryStream once;
    first.WriteTo(once);
    once.Seek(0, VN::SeekBegin);
    DataNode second;
    Check(second.ReadFrom(once));
    Check(once.GetPosition() == once.GetSize());
    VN::MemoryStream twice;
    second.WriteTo(twice);
    Check(SameBytes(once, twice));

    // A deep copy encodes the same as its source.
    DataNode copy(first);
    VN::MemoryStream copied;
    copy.WriteTo(copied);
    Check(SameBytes(once, copied));
    return 0;
}
