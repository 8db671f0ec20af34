// wide_string.cpp -- WString's members: the one copy of the UTF-16 string code
#include "tree/wide_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace VN {

namespace {

// the setup program has no exceptions to report a failed allocation with
[[noreturn]] void OutOfMemory() { std::abort(); }

// A zero count skips memcpy, whose pointers must be valid even when no bytes are copied; an empty
// view may hold null.
void CopyUnits(char16_t* to, const char16_t* from, std::size_t count) {
    if (count) std::memcpy(to, from, count * sizeof(char16_t));
}

// whether the units of text lie inside [begin, end]; compared as numbers, which
// is defined for pointers into different blocks
bool Inside(std::u16string_view text, const char16_t* begin, const char16_t* end) {
    auto at = reinterpret_cast<std::uintptr_t>(text.data());
    // Only the start of text is tested. The end counts as inside because the terminator there
    // belongs to the same block.
    return at >= reinterpret_cast<std::uintptr_t>(begin) && at <= reinterpret_cast<std::uintptr_t>(end);
}

}  // namespace

// Makes room for count units plus a terminator, which capacity_ leaves out. Growth is by at least
// half: with capacity 100, a need of 101 gives 150, while a need of 400 gives exactly 400. Any
// pointer into the old block may be invalid afterwards.
void WString::Grow(std::size_t count) {
    if (count <= capacity_) return;
    // Keeps the byte count passed to realloc from wrapping round to a small number.
    if (count >= std::size_t(-1) / sizeof(char16_t) / 2) OutOfMemory();
    std::size_t grown = capacity_ + capacity_ / 2;
    if (grown > count) count = grown;
    // Capacity 0 means data_ points at the shared empty text, which is not a heap block, so
    // realloc gets null and allocates afresh.
    void* block = std::realloc(capacity_ ? data_ : nullptr, (count + 1) * sizeof(char16_t));
    if (!block) OutOfMemory();
    // A fresh block has no terminator yet; a block that was enlarged brings its old one along.
    if (!capacity_) static_cast<char16_t*>(block)[0] = 0;
    data_ = static_cast<char16_t*>(block);
    capacity_ = count;
}

// out of line: inlined, the empty text's address was a store and a base
// relocation at every default construction
WString::WString() noexcept : data_(noUnits_), size_(0), capacity_(0) {}

// An empty text returns before Grow, so it costs no allocation.
WString::WString(std::u16string_view text) : WString() {
    if (text.empty()) return;
    Grow(text.size());
    CopyUnits(data_, text.data(), text.size());
    size_ = text.size();
    data_[size_] = 0;
}

WString::WString(const char16_t* text) : WString(std::u16string_view(text)) {}

WString::WString(const char16_t* text, std::size_t count) : WString(std::u16string_view(text, count)) {}

WString::WString(std::size_t count, char16_t unit) : WString() { append(count, unit); }

WString::WString(const WString& other) : WString(std::u16string_view(other)) {}

// Takes over the block and puts other back on the shared empty text with capacity 0, so that only
// one of the two destructors frees it.
WString::WString(WString&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = noUnits_;
    other.size_ = 0;
    other.capacity_ = 0;
}

WString::~WString() {
    if (capacity_) std::free(data_);
}

// Going through the view makes self-assignment safe to run: it lands in the branch that moves a
// part of this text.
WString& WString::operator=(const WString& other) { return *this = std::u16string_view(other); }

WString& WString::operator=(WString&& other) noexcept {
    swap(other);
    other.clear();
    return *this;
}

WString& WString::operator=(std::u16string_view text) {
    if (Inside(text, data_, data_ + size_)) {
        // a part of this text: move it to the front
        std::size_t count = text.size();
        // Source and target can overlap, hence memmove. Assigning the "cde" of "abcdef" moves
        // three units from offset 2 to offset 0. The part is never longer than the whole, so no
        // Grow is needed.
        std::memmove(data_, text.data(), count * sizeof(char16_t));
        size_ = count;
        data_[size_] = 0;
        return *this;
    }
    clear();
    return append(text);
}

void WString::swap(WString& other) noexcept {
    char16_t* data = data_;
    std::size_t size = size_, capacity = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = data;
    other.size_ = size;
    other.capacity_ = capacity;
}

WString& WString::append(std::u16string_view text) {
    std::size_t count = text.size();
    if (count == 0) return *this;
    if (size_ + count > capacity_) {
        // s += s, or a part of s: find the units again after the block moved
        if (Inside(text, data_, data_ + size_)) {
            // The offset has to be taken before Grow, while data_ is still the block that text
            // points into. Appending the "bc" of "abc" at capacity 3 notes offset 1, grows to 5,
            // and reads the units again from data_ + 1, giving "abcbc".
            std::size_t offset = std::size_t(text.data() - data_);
            Grow(size_ + count);
            text = std::u16string_view(data_ + offset, count);
        } else {
            Grow(size_ + count);
        }
    }
    CopyUnits(data_ + size_, text.data(), count);
    size_ += count;
    data_[size_] = 0;
    return *this;
}

WString& WString::append(std::size_t count, char16_t unit) {
    Grow(size_ + count);
    for (std::size_t i = 0; i < count; ++i) data_[size_ + i] = unit;
    size_ += count;
    data_[size_] = 0;
    return *this;
}

void WString::push_back(char16_t unit) { append(1, unit); }

WString& WString::insert(std::size_t pos, std::u16string_view text) { return replace(pos, 0, text); }

// Swaps count units at pos for text; insert and erase are this with nothing removed or nothing put
// in. A pos past the end means the end, and a count that runs too far stops there.
WString& WString::replace(std::size_t pos, std::size_t count, std::u16string_view text) {
    if (pos > size_) pos = size_;
    if (count > size_ - pos) count = size_ - pos;
    // Moving the tail would overwrite units that text still refers to, so a part of this string is
    // copied first. The copy has its own block, so the call repeats once. Empty text is left out:
    // its copy would point at the shared empty text, which counts as inside an empty string, and
    // the calls would not end.
    if (Inside(text, data_, data_ + size_) && !text.empty()) {
        WString copy(text);
        return replace(pos, count, copy);
    }
    std::size_t size = size_ - count + text.size();
    Grow(size);
    // The tail moves before the new units go in, or they would overwrite it. Replacing 2 units at
    // 1 of "abcdef" with "XYZ" makes the size 7 and shifts "def" from offset 3 to 4, giving
    // "aXYZdef".
    std::memmove(data_ + pos + text.size(), data_ + pos + count, (size_ - pos - count) * sizeof(char16_t));
    CopyUnits(data_ + pos, text.data(), text.size());
    size_ = size;
    data_[size_] = 0;
    return *this;
}

WString& WString::erase(std::size_t pos, std::size_t count) { return replace(pos, count, std::u16string_view()); }

void WString::resize(std::size_t count, char16_t unit) {
    if (count > size_) {
        append(count - size_, unit);
    } else if (count < size_) {
        // Shrinking keeps the block and its capacity.
        size_ = count;
        data_[size_] = 0;
    }
}

void WString::reserve(std::size_t count) { Grow(count); }

WString WString::substr(std::size_t pos, std::size_t count) const {
    // The view's substr throws for a start past the end, so pos is clamped and the result is then
    // empty.
    return std::u16string_view(*this).substr(pos < size_ ? pos : size_, count);
}

std::size_t WString::find(std::u16string_view text, std::size_t pos) const {
    return std::u16string_view(*this).find(text, pos);
}

std::size_t WString::find(char16_t unit, std::size_t pos) const { return std::u16string_view(*this).find(unit, pos); }

std::size_t WString::rfind(std::u16string_view text, std::size_t pos) const {
    return std::u16string_view(*this).rfind(text, pos);
}

std::size_t WString::rfind(char16_t unit, std::size_t pos) const { return std::u16string_view(*this).rfind(unit, pos); }

std::size_t WString::find_first_of(std::u16string_view units, std::size_t pos) const {
    return std::u16string_view(*this).find_first_of(units, pos);
}

std::size_t WString::find_last_of(std::u16string_view units, std::size_t pos) const {
    return std::u16string_view(*this).find_last_of(units, pos);
}

bool WString::starts_with(std::u16string_view text) const { return std::u16string_view(*this).starts_with(text); }

int WString::compare(std::u16string_view text) const { return std::u16string_view(*this).compare(text); }

bool WString::Equal(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Appends into a's own block and moves it out, so a chain of sums does not copy its left side at
// each step.
WString WString::Concat(WString&& a, std::u16string_view b) {
    a.append(b);
    return static_cast<WString&&>(a);
}

WString WString::Concat(WString&& a, char16_t b) {
    a.push_back(b);
    return static_cast<WString&&>(a);
}

WString WString::Concat(std::u16string_view a, std::u16string_view b) {
    WString sum;
    // Reserving the whole length first means neither append has to reallocate.
    sum.Grow(a.size() + b.size());
    sum.append(a);
    sum.append(b);
    return sum;
}

}  // namespace VN
