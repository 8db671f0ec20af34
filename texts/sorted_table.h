// sorted_table.h -- small key -> value tables kept sorted by key, found by binary search
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

/* The texts' tables (a section's entries, a language's sections, the macros,
   "langs", "zones", the skin's pictures, fonts and colours) hold from a few
   to a few hundred entries, filled once when the pack, the settings or the
   skin is loaded and then only read. A sorted vector needs no node per entry
   and instantiates far less code than std::map or std::unordered_map: a
   binary search, and an insertion that appends and moves the new entry down
   to its place with swaps the key and value types have anyway.

   Keys compare with operator<, so strings order by code unit (for char16_t
   the unsigned UTF-16 units), as std::map's std::less did; iteration runs in
   that order. */
template <class Key, class Value>
class SortedTable {
public:
    struct Entry {
        Key key;
        Value value;
        bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
    };

    SortedTable() = default;
    // As std::map's: of equal keys the first one given stays.
    SortedTable(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) Insert(entry.key, entry.value);
    }

    // Null when the key is absent. `probe` is anything that orders against
    // Key (a string_view for a string key): a lookup by a literal then
    // builds no string.
    template <class Probe>
    Value* Find(const Probe& probe) {
        size_t at = LowerBound(probe);
        return IsAt(at, probe) ? &entries_[at].value : nullptr;
    }
    template <class Probe>
    const Value* Find(const Probe& probe) const {
        return const_cast<SortedTable*>(this)->Find(probe);
    }

    // The key's value, a new Value() when the key was absent.
    Value& operator[](const Key& key) {
        size_t at = LowerBound(key);
        return IsAt(at, key) ? entries_[at].value : AddAt(at, key, Value());
    }

    // Null (and nothing changed) when the key is present already.
    Value* Insert(const Key& key, Value value) {
        size_t at = LowerBound(key);
        return IsAt(at, key) ? nullptr : &AddAt(at, key, std::move(value));
    }

    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + entries_.size(); }
    Entry* begin() { return entries_.data(); }
    Entry* end() { return entries_.data() + entries_.size(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    bool operator==(const SortedTable& other) const { return entries_ == other.entries_; }

private:
    // The first position whose key is not less than `key`.
    template <class Probe>
    size_t LowerBound(const Probe& key) const {
        size_t low = 0, high = entries_.size();
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (entries_[middle].key < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    template <class Probe>
    bool IsAt(size_t at, const Probe& key) const { return at < entries_.size() && !(key < entries_[at].key); }

    // Appended, then moved down to `at`, the key's place.
    Value& AddAt(size_t at, const Key& key, Value value) {
        entries_.push_back(Entry{key, std::move(value)});
        for (size_t i = entries_.size() - 1; i > at; --i) std::swap(entries_[i], entries_[i - 1]);
        return entries_[at].value;
    }

    std::vector<Entry> entries_;
};
