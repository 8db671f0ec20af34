// zip_memory_test.cpp -- a member that states a size its data does not have costs no more memory than its data
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "zip_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_current_allocated_bytes();
}
#define VNIS_COUNTS_ALLOCATIONS 1
#endif

namespace {

#ifdef VNIS_COUNTS_ALLOCATIONS
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_peak{0};

void OnMalloc(const volatile void*, size_t) {
    if (!g_watching) return;
    size_t now = __sanitizer_get_current_allocated_bytes();
    size_t seen = g_peak;
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
    }
}

void OnFree(const volatile void*) {}

// The most bytes the process held at once while `work` ran, beyond what it
// held before.
template <class Work>
size_t PeakAllocation(Work work) {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    (void)installed;
    size_t before = __sanitizer_get_current_allocated_bytes();
    g_peak = before;
    g_watching = true;
    work();
    g_watching = false;
    return g_peak - before;
}
#endif

constexpr size_t kMiB = 1024 * 1024;

TEST(ZipMemory, AStatedSizeTheDataDoesNotBackIsNeverAllocated) {
#ifndef VNIS_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are counted through AddressSanitizer (the asan build)";
#else
    // The meter: a block of 8 MiB shows.
    EXPECT_GE(PeakAllocation([] {
                  std::vector<uint8_t> block(8 * kMiB);
                  block[block.size() - 1] = 1;
              }),
              8 * kMiB);

    // size_claim.zip: 1 MB of deflated data that decodes to 10 MB, stated as
    // 1,000,000,000 bytes, which 1 MB of deflate could in principle produce.
    struct Case {
        const char* what;
        uint32_t limit;
        ExtractStatus status;
    } cases[] = {
        {"as a tree: over the cap at once", kMaxMemoryMember, ExtractStatus::TooLarge},
        {"as any member: refused when the data ends", UINT32_MAX, ExtractStatus::DataError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureArchive f;
        ASSERT_TRUE(f.Open("size_claim.zip"));
        VN::MemoryStream out;
        ExtractStatus status = ExtractStatus::Ok;
        size_t peak = PeakAllocation([&] { status = f.archive.ExtractEntryToMemory(0, out, c.limit); });
        EXPECT_EQ(status, c.status);
        EXPECT_LT(peak, 64 * kMiB);
        EXPECT_EQ(out.GetSize(), 0u);
    }
    FixtureArchive f;
    ASSERT_TRUE(f.Open("size_claim.zip"));
    std::unique_ptr<DataNode> tree;
    EXPECT_LT(PeakAllocation([&] { tree = f.archive.LoadTree(u"set.vndt"); }), 64 * kMiB);
    EXPECT_EQ(tree, nullptr);
#endif
}

}  // namespace
