// text_string.h -- String and WString, the UTF-8 and UTF-16 texts of the setup program, over one core of code
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace VN {

// The block, size and capacity of a text, and every routine that does more
// than read a field, written once for units of 1 or 2 bytes (the `unit`
// argument): the setup program carries this code once for both widths. The
// standard strings' members, inlined at every use under link-time
// optimisation, made up most of the setup program's string code.
// There is no short-string buffer: the setup builds long paths and texts
// far more often than short ones, and the buffer's checks cost code at every
// copy, move and free. Allocation failure ends the process.
class StringCore {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    std::size_t size() const { return size_; }
    std::size_t length() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

protected:
    // noinline, because inlined, the zero unit's address was a store and a
    // base relocation at every construction. Not constexpr: constant-made
    // process-wide texts would point into writable data and bring back a
    // .data section (512 bytes of file), more than the calls before wWinMain
    // that make them cost (measured: i686 1,024 bytes, x86_64 1,024 smaller)
    [[gnu::noinline]] StringCore() noexcept : data_(zeroUnit_), size_(0), capacity_(0) {}
    StringCore(const void* text, std::size_t count, std::size_t unit);
    StringCore(const void* zeroEnded, std::size_t unit);
    // the units of whole from pos on, at most count; a pos past the end
    // gives the empty text (the standard string would throw, which ended
    // the setup)
    StringCore(const StringCore& whole, std::size_t pos, std::size_t count, std::size_t unit);
    // a + b: a's block, b appended
    StringCore(StringCore&& a, const void* b, std::size_t countB, std::size_t unit);
    // a + b in a new block
    StringCore(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit);
    StringCore(StringCore&& other) noexcept;
    ~StringCore();

    void Take(StringCore& other) noexcept;
    void Swap(StringCore& other) noexcept;
    // room for count units and the zero after them; the text is kept
    void Grow(std::size_t count, std::size_t unit);
    void Assign(const void* text, std::size_t count, std::size_t unit);
    void Append(const void* text, std::size_t count, std::size_t unit);
    void AppendCopies(std::size_t count, unsigned value, std::size_t unit);
    // count units from pos (both clamped to the text) replaced by the text
    void Replace(std::size_t pos, std::size_t count, const void* text, std::size_t textCount, std::size_t unit);
    void Resize(std::size_t count, unsigned value, std::size_t unit);
    // the first place at or after pos (backward: the last at or before pos)
    // where the text starts, or where one of the units stands
    std::size_t Search(const void* text, std::size_t count, std::size_t pos, std::size_t unit, bool backward) const;
    std::size_t SearchAny(const void* units, std::size_t count, std::size_t pos, std::size_t unit,
                          bool backward) const;
    // units compare as unsigned numbers, a shorter text before its extensions
    static int Compare(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit);
    static bool Equal(const void* a, std::size_t countA, const void* b, std::size_t countB, std::size_t unit);

    void* data_;
    std::size_t size_;
    std::size_t capacity_;  // units the block holds before its zero; 0: no block of our own

private:
    // the zero unit every empty text without a block of its own points at;
    // two bytes, so it ends a text of either width
    static inline constinit char16_t zeroUnit_[1] = {};
};

// A plain string of Unit (char: UTF-8 bytes, char16_t: UTF-16 units), always
// followed by a zero unit. Every member only forwards to the core.
template <class Unit>
class BasicString : public StringCore {
    using View = std::basic_string_view<Unit>;
    static constexpr std::size_t kUnit = sizeof(Unit);
    static_assert(kUnit == 1 || kUnit == 2);

public:
    using value_type = Unit;
    using size_type = std::size_t;
    using iterator = Unit*;
    using const_iterator = const Unit*;

    BasicString() noexcept = default;
    // Out of line, one routine for each width (text_string.cpp), as the
    // copy below: inline, link-time optimisation kept up to ten private
    // copies of each and inlined them at further places (measured: i686
    // .text 1,276 bytes smaller)
    BasicString(const Unit* text);
    BasicString(const Unit* text, std::size_t count) : StringCore(text, count, kUnit) {}
    BasicString(View text) : StringCore(text.data(), text.size(), kUnit) {}
    BasicString(std::size_t count, Unit unit) { AppendCopies(count, Value(unit), kUnit); }
    BasicString(std::initializer_list<Unit> units) : StringCore(units.begin(), units.size(), kUnit) {}
    // tools and tests meet the standard string at their edges
    BasicString(const std::basic_string<Unit>& text) : BasicString(View(text)) {}
    operator std::basic_string<Unit>() const { return std::basic_string<Unit>(data(), size_); }
    BasicString(const BasicString& other);
    BasicString(BasicString&& other) noexcept = default;

    BasicString& operator=(const BasicString& other) { return *this = View(other); }
    BasicString& operator=(BasicString&& other) noexcept {
        Take(other);
        return *this;
    }
    BasicString& operator=(View text) {
        Assign(text.data(), text.size(), kUnit);
        return *this;
    }
    BasicString& operator=(const Unit* text) { return *this = View(text); }
    BasicString& operator=(const std::basic_string<Unit>& text) { return *this = View(text); }
    BasicString& assign(View text) { return *this = text; }
    BasicString& assign(const Unit* text, std::size_t count) { return *this = View(text, count); }

    const Unit* data() const { return static_cast<const Unit*>(data_); }
    Unit* data() { return static_cast<Unit*>(data_); }
    const Unit* c_str() const { return data(); }
    Unit& operator[](std::size_t i) { return data()[i]; }
    const Unit& operator[](std::size_t i) const { return data()[i]; }
    Unit& front() { return data()[0]; }
    Unit front() const { return data()[0]; }
    Unit& back() { return data()[size_ - 1]; }
    Unit back() const { return data()[size_ - 1]; }
    Unit* begin() { return data(); }
    Unit* end() { return data() + size_; }
    const Unit* begin() const { return data(); }
    const Unit* end() const { return data() + size_; }
    operator View() const noexcept { return View(data(), size_); }

    BasicString& append(View text) {
        Append(text.data(), text.size(), kUnit);
        return *this;
    }
    BasicString& append(const Unit* text, std::size_t count) { return append(View(text, count)); }
    BasicString& append(std::size_t count, Unit unit) {
        AppendCopies(count, Value(unit), kUnit);
        return *this;
    }
    BasicString& operator+=(View text) { return append(text); }
    BasicString& operator+=(const Unit* text) { return append(View(text)); }
    BasicString& operator+=(Unit unit) { return append(1, unit); }
    void push_back(Unit unit) { append(1, unit); }
    void pop_back() { data()[--size_] = 0; }
    BasicString& insert(std::size_t pos, View text) { return replace(pos, 0, text); }
    // removes at most count units from pos (pos at most size())
    BasicString& erase(std::size_t pos = 0, std::size_t count = npos) { return replace(pos, count, View()); }
    BasicString& replace(std::size_t pos, std::size_t count, View text) {
        Replace(pos, count, text.data(), text.size(), kUnit);
        return *this;
    }
    void resize(std::size_t count, Unit unit = 0) { Resize(count, Value(unit), kUnit); }
    void reserve(std::size_t count) { Grow(count, kUnit); }
    void clear() {
        size_ = 0;
        data()[0] = 0;
    }
    void swap(BasicString& other) noexcept { Swap(other); }

    BasicString substr(std::size_t pos = 0, std::size_t count = npos) const {
        return BasicString(*this, pos, count);
    }
    std::size_t find(View text, std::size_t pos = 0) const {
        return Search(text.data(), text.size(), pos, kUnit, false);
    }
    std::size_t find(Unit unit, std::size_t pos = 0) const { return SearchAny(&unit, 1, pos, kUnit, false); }
    std::size_t rfind(View text, std::size_t pos = npos) const {
        return Search(text.data(), text.size(), pos, kUnit, true);
    }
    std::size_t rfind(Unit unit, std::size_t pos = npos) const { return SearchAny(&unit, 1, pos, kUnit, true); }
    std::size_t find_first_of(View units, std::size_t pos = 0) const {
        return SearchAny(units.data(), units.size(), pos, kUnit, false);
    }
    std::size_t find_last_of(View units, std::size_t pos = npos) const {
        return SearchAny(units.data(), units.size(), pos, kUnit, true);
    }
    std::size_t find_first_of(Unit unit, std::size_t pos = 0) const { return find(unit, pos); }
    std::size_t find_last_of(Unit unit, std::size_t pos = npos) const { return rfind(unit, pos); }
    bool starts_with(View text) const {
        return text.size() <= size_ && Equal(data_, text.size(), text.data(), text.size(), kUnit);
    }
    int compare(View text) const { return Compare(data_, size_, text.data(), text.size(), kUnit); }

    friend bool operator==(const BasicString& a, const BasicString& b) {
        return Equal(a.data_, a.size_, b.data_, b.size_, kUnit);
    }
    friend bool operator==(const BasicString& a, View b) { return Equal(a.data_, a.size_, b.data(), b.size(), kUnit); }
    friend bool operator==(const BasicString& a, const Unit* b) { return a == View(b); }
    friend bool operator==(const BasicString& a, const std::basic_string<Unit>& b) { return a == View(b); }
    friend bool operator<(const BasicString& a, const BasicString& b) { return a.compare(b) < 0; }
    friend bool operator<(const BasicString& a, View b) { return a.compare(b) < 0; }
    friend bool operator<(View a, const BasicString& b) { return b.compare(a) > 0; }
    friend bool operator<(const BasicString& a, const Unit* b) { return a.compare(b) < 0; }
    friend bool operator<(const Unit* a, const BasicString& b) { return b.compare(a) > 0; }

    // a + b + c appends to the first sum instead of copying at each step
    friend BasicString operator+(BasicString&& a, View b) { return BasicString(static_cast<BasicString&&>(a), b); }
    friend BasicString operator+(BasicString&& a, const Unit* b) { return static_cast<BasicString&&>(a) + View(b); }
    friend BasicString operator+(BasicString&& a, const BasicString& b) {
        return static_cast<BasicString&&>(a) + View(b);
    }
    friend BasicString operator+(BasicString&& a, Unit b) {
        return BasicString(static_cast<BasicString&&>(a), View(&b, 1));
    }
    friend BasicString operator+(View a, View b) { return BasicString(a, b); }
    friend BasicString operator+(View a, Unit b) { return BasicString(a, View(&b, 1)); }
    friend BasicString operator+(Unit a, View b) { return BasicString(View(&a, 1), b); }

private:
    // units as the core compares and stores them: unsigned
    static unsigned Value(Unit unit) { return static_cast<std::make_unsigned_t<Unit>>(unit); }
    BasicString(const BasicString& whole, std::size_t pos, std::size_t count)
        : StringCore(whole, pos, count, kUnit) {}
    BasicString(BasicString&& a, View b) : StringCore(static_cast<StringCore&&>(a), b.data(), b.size(), kUnit) {}
    BasicString(View a, View b) : StringCore(a.data(), a.size(), b.data(), b.size(), kUnit) {}
};

template <>
BasicString<char>::BasicString(const char* text);
template <>
BasicString<char16_t>::BasicString(const char16_t* text);
template <>
BasicString<char>::BasicString(const BasicString& other);
template <>
BasicString<char16_t>::BasicString(const BasicString& other);

// UTF-8 text: the data tree's keys and names, the texts' keys, log lines
using String = BasicString<char>;
// UTF-16 text: every text shown and every path (wchar_t at the Win32 calls)
using WString = BasicString<char16_t>;

// shown by GoogleTest in a failed check, and in a check's message; defined
// in the tests' support code
void PrintTo(const String& text, std::ostream* out);
void PrintTo(const WString& text, std::ostream* out);
std::ostream& operator<<(std::ostream& out, const String& text);

}  // namespace VN
