// text_string.cpp -- StringCore: the one copy of the string code, for units of 1 and 2 bytes
#include "tree/text_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace VN {

namespace {

// the setup program has no exceptions to report a failed allocation with
[[noreturn]] void OutOfMemory() { std::abort(); }

// Reads bytes as unsigned, so 0xE9 is 233 and not negative; Compare's order and the match in
// SearchAny rely on it.
unsigned UnitAt(const void* text, std::size_t i, std::size_t unit) {
    return unit == 1 ? static_cast<const unsigned char*>(text)[i] : static_cast<const char16_t*>(text)[i];
}

void PutUnit(void* text, std::size_t i, unsigned value, std::size_t unit) {
    if (unit == 1)
        static_cast<unsigned char*>(text)[i] = static_cast<unsigned char>(value);
    else
        static_cast<char16_t*>(text)[i] = static_cast<char16_t>(value);
}

char* At(void* text, std::size_t i, std::size_t unit) { return static_cast<char*>(text) + i * unit; }

// whether text starts inside [begin, begin + count]; compared as numbers,
// which is defined for pointers into different blocks
bool Inside(const void* text, const void* begin, std::size_t count, std::size_t unit) {
    auto at = reinterpret_cast<std::uintptr_t>(text);
    auto from = reinterpret_cast<std::uintptr_t>(begin);
    // The end counts as inside: the text's own zero unit stands there, so no other block can start
    // at that address.
    return at >= from && at <= from + count * unit;
}

}  // namespace

// Grows by at least half, so repeated appends seldom reallocate: at capacity 100, a request for
// 101 units gives 150. A smaller request than the present capacity does nothing, so the block
// never shrinks here.
void StringCore::Grow(std::size_t count, std::size_t unit) {
    if (count <= capacity_) return;
    // Keeps the byte size below, with its zero unit, from overflowing.
    if (count >= std::size_t(-1) / unit / 2) OutOfMemory();
    std::size_t grown = capacity_ + capacity_ / 2;
    if (grown > count) count = grown;
    // With capacity 0, data_ is the shared zero unit, which did not come from the heap and must
    // not reach realloc.
    void* block = std::realloc(capacity_ ? data_ : nullptr, (count + 1) * unit);
    if (!block) OutOfMemory();
    // A first block comes uninitialised; the text is still empty and needs its ending zero.
    if (!capacity_) PutUnit(block, 0, 0, unit);
    data_ = block;
    capacity_ = count;
}

StringCore::StringCore(const void* text, std::size_t count, std::size_t unit) : StringCore() {
    Append(text, count, unit);
}

StringCore::StringCore(const void* zeroEnded, std::size_t unit) : StringCore() {
    std::size_t count = 0;
    while (UnitAt(zeroEnded, count, unit) != 0) ++count;
    Append(zeroEnded, count, unit);
}

StringCore::StringCore(const StringCore& whole, std::size_t pos, std::size_t count, std::size_t unit)
    : StringCore() {
    if (pos > whole.size_) pos = whole.size_;
    // Compared with what is left rather than by adding pos and count, which would overflow when
    // count is npos.
    if (count > whole.size_ - pos) count = whole.size_ - pos;
    Append(At(whole.data_, pos, unit), count, unit);
}

// b may lie inside a: after the move its units are in this object's block, where Append recognises
// them.
StringCore::StringCore(StringCore&& a, const void* b, std::size_t countB, std::size_t unit)
    : StringCore(static_cast<StringCore&&>(a)) {
    Append(b, countB, unit);
}

StringCore::StringCore(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit)
    : StringCore() {
    // One allocation for both parts.
    Grow(countA + countB, unit);
    Append(a, countA, unit);
    Append(b, countB, unit);
}

StringCore::StringCore(StringCore&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    // Back to the shared zero unit with capacity 0: other is a usable empty text, and its
    // destructor frees nothing.
    other.data_ = zeroUnit_;
    other.size_ = 0;
    other.capacity_ = 0;
}

StringCore::~StringCore() {
    if (capacity_) std::free(data_);
}

void StringCore::Take(StringCore& other) noexcept {
    // Without this, taking from itself would free the block and lose the text.
    if (&other == this) return;
    if (capacity_) std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = zeroUnit_;
    other.size_ = 0;
    other.capacity_ = 0;
}

// Works for texts without a block too, as the zero unit they point at is shared.
void StringCore::Swap(StringCore& other) noexcept {
    void* data = data_;
    std::size_t size = size_, capacity = capacity_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = data;
    other.size_ = size;
    other.capacity_ = capacity;
}

void StringCore::Assign(const void* text, std::size_t count, std::size_t unit) {
    if (Inside(text, data_, size_, unit)) {
        // a part of this text: move it to the front
        std::memmove(data_, text, count * unit);
        // Set after the move, which needs the old units in place. The block is kept.
        size_ = count;
        PutUnit(data_, size_, 0, unit);
        return;
    }
    // Empties the text but keeps its block, so Append allocates just when the new text does not
    // fit.
    size_ = 0;
    PutUnit(data_, 0, 0, unit);
    Append(text, count, unit);
}

void StringCore::Append(const void* text, std::size_t count, std::size_t unit) {
    // Also keeps a null pointer, as an empty view may hold, away from memcpy.
    if (count == 0) return;
    if (size_ + count > capacity_) {
        // s += s, or a part of s: find the units again after the block moved
        if (Inside(text, data_, size_, unit)) {
            // An offset in bytes, since the old address is dead once Grow has moved the block.
            std::size_t offset = std::size_t(static_cast<const char*>(text) - static_cast<const char*>(data_));
            Grow(size_ + count, unit);
            text = static_cast<const char*>(data_) + offset;
        } else {
            Grow(size_ + count, unit);
        }
    }
    // No overlap even for s += s: the source ends at or before the old end, where the copy begins.
    std::memcpy(At(data_, size_, unit), text, count * unit);
    size_ += count;
    PutUnit(data_, size_, 0, unit);
}

void StringCore::AppendCopies(std::size_t count, unsigned value, std::size_t unit) {
    Grow(size_ + count, unit);
    for (std::size_t i = 0; i < count; ++i) PutUnit(data_, size_ + i, value, unit);
    size_ += count;
    PutUnit(data_, size_, 0, unit);
}

// Opens or closes the gap by moving the tail, then fills it. Replacing 2 units at 1 in "abcdef"
// with "XYZW" makes the size 6 - 2 + 4 = 8, moves "def" from 3 to 5 and gives "aXYZWdef".
void StringCore::Replace(std::size_t pos, std::size_t count, const void* text, std::size_t textCount,
                         std::size_t unit) {
    if (pos > size_) pos = size_;
    if (count > size_ - pos) count = size_ - pos;
    if (textCount && Inside(text, data_, size_, unit)) {
        // Moving the tail could overwrite the source, so it is copied out first. The copy has a
        // block of its own, so the second call goes straight through.
        StringCore copy(text, textCount, unit);
        Replace(pos, count, copy.data_, textCount, unit);
        return;
    }
    std::size_t size = size_ - count + textCount;
    Grow(size, unit);
    // memmove, because the old and new places of the tail may overlap.
    std::memmove(At(data_, pos + textCount, unit), At(data_, pos + count, unit), (size_ - pos - count) * unit);
    if (textCount) std::memcpy(At(data_, pos, unit), text, textCount * unit);
    size_ = size;
    PutUnit(data_, size_, 0, unit);
}

void StringCore::Resize(std::size_t count, unsigned value, std::size_t unit) {
    if (count > size_) {
        AppendCopies(count - size_, value, unit);
    } else if (count < size_) {
        // Shrinking keeps the block and its capacity.
        size_ = count;
        PutUnit(data_, size_, 0, unit);
    }
}

// Looking for "bc" in "abcabc", last is 6 - 2 = 4: forward from 0 finds 1, backward from npos is
// clamped to 4 and finds 4. An empty text matches at the starting place.
std::size_t StringCore::Search(const void* text, std::size_t count, std::size_t pos, std::size_t unit,
                               bool backward) const {
    if (count > size_) return npos;
    std::size_t last = size_ - count;  // the last place a match can start
    if (pos > last) {
        if (!backward) return npos;
        pos = last;
    }
    for (;;) {
        if (count == 0 || std::memcmp(At(data_, pos, unit), text, count * unit) == 0) return pos;
        // Tests the old position and then steps, so place 0 or last is compared before the search
        // gives up.
        if (backward ? pos-- == 0 : pos++ == last) return npos;
    }
}

// As Search, but for single units. With no units to look for, nothing matches and the result is
// npos.
std::size_t StringCore::SearchAny(const void* units, std::size_t count, std::size_t pos, std::size_t unit,
                                  bool backward) const {
    if (size_ == 0) return npos;
    if (pos >= size_) {
        if (!backward) return npos;
        pos = size_ - 1;
    }
    for (;;) {
        unsigned here = UnitAt(data_, pos, unit);
        for (std::size_t i = 0; i < count; ++i)
            if (UnitAt(units, i, unit) == here) return pos;
        if (backward ? pos-- == 0 : ++pos == size_) return npos;
    }
}

int StringCore::Compare(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit) {
    std::size_t count = countA < countB ? countA : countB;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned x = UnitAt(a, i, unit), y = UnitAt(b, i, unit);
        if (x != y) return x < y ? -1 : 1;
    }
    // The shared part is equal here, so length decides: "ab" against "abc" gives -1, equal lengths
    // give 0.
    return countA < countB ? -1 : countA > countB;
}

bool StringCore::Equal(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit) {
    // Zero lengths skip memcmp, as the pointers may then be null.
    return countA == countB && (countA == 0 || std::memcmp(a, b, countA * unit) == 0);
}

template <>
BasicString<char>::BasicString(const char* text) : StringCore(text, 1) {}
template <>
BasicString<char16_t>::BasicString(const char16_t* text) : StringCore(text, 2) {}
// The copy's block fits other's size, not its spare capacity; copying an empty text allocates
// nothing.
template <>
BasicString<char>::BasicString(const BasicString& other) : StringCore(other.data_, other.size_, 1) {}
template <>
BasicString<char16_t>::BasicString(const BasicString& other) : StringCore(other.data_, other.size_, 2) {}

}  // namespace VN
