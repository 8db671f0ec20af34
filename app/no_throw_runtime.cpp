// no_throw_runtime.cpp -- allocation and the standard library's error exits end the process instead of throwing
//
// The setup program catches no exception, so every throw out of the library
// already ended in std::terminate and abort. Ending the process right where
// the error is found keeps that behaviour and leaves the exception runtime
// (unwinder, type tables, name demangler) out of the executable.
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

[[noreturn]] void EndProcess() { std::abort(); }

// malloc(0) may answer null, yet operator new must give a distinct pointer.
void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* AllocateOrEnd(std::size_t size) {
    void* block = Allocate(size);
    if (!block) EndProcess();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrEnd(size); }
void* operator new[](std::size_t size) { return AllocateOrEnd(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// libstdc++ raises each of its errors through one of these. Together they are
// every name of the library's file that defines them, so that file is never
// linked; should one be missing here, the file comes back and the link fails
// on the duplicates.
namespace std {

void __throw_bad_exception() { EndProcess(); }
void __throw_bad_alloc() { EndProcess(); }
void __throw_bad_array_new_length() { EndProcess(); }
void __throw_bad_cast() { EndProcess(); }
void __throw_bad_typeid() { EndProcess(); }
void __throw_bad_function_call() { EndProcess(); }
void __throw_logic_error(const char*) { EndProcess(); }
void __throw_domain_error(const char*) { EndProcess(); }
void __throw_invalid_argument(const char*) { EndProcess(); }
void __throw_length_error(const char*) { EndProcess(); }
void __throw_out_of_range(const char*) { EndProcess(); }
void __throw_out_of_range_fmt(const char*, ...) { EndProcess(); }
void __throw_runtime_error(const char*) { EndProcess(); }
void __throw_range_error(const char*) { EndProcess(); }
void __throw_overflow_error(const char*) { EndProcess(); }
void __throw_underflow_error(const char*) { EndProcess(); }

}  // namespace std
