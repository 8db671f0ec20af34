// The setup program's allocation and library error exits: allocations still
// give distinct, usable memory (of zero bytes too) and the nothrow forms
// still answer null, while an error the library would throw ends the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// Kept out of the optimiser's sight, so that no call below is folded away:
// more memory than any process has, and more elements than any container holds.
volatile std::size_t g_tooManyBytes = std::numeric_limits<std::size_t>::max() - 4096;
volatile std::size_t g_tooManyElements = std::numeric_limits<std::size_t>::max() / 4;
void* volatile g_block = nullptr;

TEST(NoThrowRuntime, AllocationsGiveDistinctMemoryAndNothrowFormsAnswerNull) {
    void* first = ::operator new(0);
    void* second = ::operator new(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second, std::size_t(0));

    auto* bytes = new unsigned char[4096];
    std::memset(bytes, 0xA5, 4096);
    EXPECT_EQ(bytes[4095], 0xA5);
    delete[] bytes;

    // the nothrow forms still answer null rather than ending the process
    EXPECT_EQ(::operator new(g_tooManyBytes, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](g_tooManyBytes, std::nothrow), nullptr);
    void* small = ::operator new(16, std::nothrow);
    ASSERT_NE(small, nullptr);
    ::operator delete(small, std::nothrow);

    std::vector<std::string> grown;
    for (int i = 0; i < 1000; ++i) grown.push_back(std::string(40, char('a' + i % 26)));
    EXPECT_EQ(grown[999], std::string(40, char('a' + 999 % 26)));
}

// A throw would reach the death test's own catch and fail it as "threw an
// exception": only ending the process on the spot passes.
TEST(NoThrowRuntimeDeathTest, ErrorsTheLibraryWouldThrowEndTheProcess) {
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"operator new out of memory", [] { g_block = ::operator new(g_tooManyBytes); }},
        {"operator new[] out of memory", [] { g_block = ::operator new[](g_tooManyBytes); }},
        {"vector longer than it can be", [] { std::vector<int>().reserve(g_tooManyElements); }},
        {"string index out of range", [] { (void)std::string("abc").at(g_tooManyElements); }},
        {"empty function called", [] { std::function<void()>()(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.run(), "");
    }
}

}  // namespace
