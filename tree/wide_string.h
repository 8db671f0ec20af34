// wide_string.h -- WString, the UTF-16 text of the setup program and its tools
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

namespace VN {

// A plain string of 16-bit units, always followed by a zero unit. Every
// member that does more than read a field is out of line, in
// wide_string.cpp: the standard string's members, inlined at every use under
// link-time optimisation, made up most of the setup program's string code.
// There is no short-string buffer: the setup builds long paths and texts
// far more often than short ones, and the buffer's checks cost code at every
// copy, move and free. Allocation failure ends the process.
class WString {
public:
    using value_type = char16_t;
    using size_type = std::size_t;
    using iterator = char16_t*;
    using const_iterator = const char16_t*;
    static constexpr std::size_t npos = std::size_t(-1);

    WString() noexcept;
    WString(const char16_t* text);
    WString(const char16_t* text, std::size_t count);
    WString(std::u16string_view text);
    WString(std::size_t count, char16_t unit);
    WString(std::initializer_list<char16_t> units) : WString(std::u16string_view(units.begin(), units.size())) {}
    // tools and tests meet the standard string at their edges
    WString(const std::u16string& text) : WString(std::u16string_view(text)) {}
    WString(const WString& other);
    WString(WString&& other) noexcept;
    ~WString();

    WString& operator=(const WString& other);
    WString& operator=(WString&& other) noexcept;
    WString& operator=(std::u16string_view text);
    WString& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
    WString& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
    WString& assign(std::u16string_view text) { return *this = text; }
    WString& assign(const char16_t* text, std::size_t count) { return *this = std::u16string_view(text, count); }

    std::size_t size() const { return size_; }
    std::size_t length() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const char16_t* data() const { return data_; }
    char16_t* data() { return data_; }
    const char16_t* c_str() const { return data_; }
    char16_t& operator[](std::size_t i) { return data_[i]; }
    const char16_t& operator[](std::size_t i) const { return data_[i]; }
    char16_t& front() { return data_[0]; }
    char16_t front() const { return data_[0]; }
    char16_t& back() { return data_[size_ - 1]; }
    char16_t back() const { return data_[size_ - 1]; }
    char16_t* begin() { return data_; }
    char16_t* end() { return data_ + size_; }
    const char16_t* begin() const { return data_; }
    const char16_t* end() const { return data_ + size_; }
    operator std::u16string_view() const noexcept { return std::u16string_view(data_, size_); }

    WString& append(std::u16string_view text);
    WString& append(const char16_t* text, std::size_t count) { return append(std::u16string_view(text, count)); }
    WString& append(std::size_t count, char16_t unit);
    WString& operator+=(std::u16string_view text) { return append(text); }
    WString& operator+=(const char16_t* text) { return append(std::u16string_view(text)); }
    WString& operator+=(char16_t unit) { push_back(unit); return *this; }
    void push_back(char16_t unit);
    void pop_back() { data_[--size_] = 0; }
    WString& insert(std::size_t pos, std::u16string_view text);
    // removes at most count units from pos (pos at most size())
    WString& erase(std::size_t pos = 0, std::size_t count = npos);
    WString& replace(std::size_t pos, std::size_t count, std::u16string_view text);
    void resize(std::size_t count, char16_t unit = 0);
    void reserve(std::size_t count);
    void clear() { size_ = 0; data_[0] = 0; }
    void swap(WString& other) noexcept;

    // units from pos on, at most count; a pos past the end gives the empty
    // text (the standard string would throw, which ended the setup)
    WString substr(std::size_t pos = 0, std::size_t count = npos) const;
    std::size_t find(std::u16string_view text, std::size_t pos = 0) const;
    std::size_t find(char16_t unit, std::size_t pos = 0) const;
    std::size_t rfind(std::u16string_view text, std::size_t pos = npos) const;
    std::size_t rfind(char16_t unit, std::size_t pos = npos) const;
    std::size_t find_first_of(std::u16string_view units, std::size_t pos = 0) const;
    std::size_t find_last_of(std::u16string_view units, std::size_t pos = npos) const;
    bool starts_with(std::u16string_view text) const;
    int compare(std::u16string_view text) const;

    friend bool operator==(const WString& a, const WString& b) { return Equal(a, b); }
    friend bool operator==(const WString& a, std::u16string_view b) { return Equal(a, b); }
    friend bool operator==(const WString& a, const char16_t* b) { return Equal(a, b); }
    friend bool operator<(const WString& a, const WString& b) { return a.compare(b) < 0; }
    friend bool operator<(const WString& a, std::u16string_view b) { return a.compare(b) < 0; }
    friend bool operator<(std::u16string_view a, const WString& b) { return b.compare(a) > 0; }
    friend bool operator<(const WString& a, const char16_t* b) { return a.compare(b) < 0; }
    friend bool operator<(const char16_t* a, const WString& b) { return b.compare(a) > 0; }

    // a + b + c appends to the first sum instead of copying at each step
    friend WString operator+(WString&& a, std::u16string_view b) { return Concat(static_cast<WString&&>(a), b); }
    friend WString operator+(WString&& a, const char16_t* b) { return Concat(static_cast<WString&&>(a), b); }
    friend WString operator+(WString&& a, const WString& b) { return Concat(static_cast<WString&&>(a), b); }
    friend WString operator+(WString&& a, char16_t b) { return Concat(static_cast<WString&&>(a), b); }
    friend WString operator+(std::u16string_view a, std::u16string_view b) { return Concat(a, b); }
    friend WString operator+(std::u16string_view a, char16_t b) { return Concat(a, std::u16string_view(&b, 1)); }
    friend WString operator+(char16_t a, std::u16string_view b) { return Concat(std::u16string_view(&a, 1), b); }

private:
    // the zero unit every empty text without a block of its own points at
    static inline char16_t noUnits_[1] = {};
    static bool Equal(std::u16string_view a, std::u16string_view b);
    static WString Concat(WString&& a, std::u16string_view b);
    static WString Concat(WString&& a, char16_t b);
    static WString Concat(std::u16string_view a, std::u16string_view b);
    // room for count units and the zero after them; the text is kept
    void Grow(std::size_t count);

    char16_t* data_;
    std::size_t size_;
    std::size_t capacity_;  // units the block holds before its zero; 0: no block of our own
};

// shown by GoogleTest in a failed check; defined in the tests' support code
void PrintTo(const WString& text, std::ostream* out);

}  // namespace VN
