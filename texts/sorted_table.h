// sorted_table.h -- small key -> value tables kept sorted by key
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tree/pointer_slots.h"

/* The texts' tables (a section's entries, a language's sections, the macros,
   "langs", "zones", the skin's pictures, fonts and colours) hold from a few
   to a few hundred entries, filled once when the pack, the settings or the
   skin is loaded and then only read. A sorted array instantiates far less
   code than std::map or std::unordered_map: a binary search and an
   insertion.

   The array holds pointers to the entries, not the entries themselves: the
   insertion, which moves the later ones up, is then the same code for every
   table and list (PointerSlots in tree/pointer_slots.h, compiled once),
   where an array of entries needed a vector and a move of its own for each
   key and value type. The tables are
   filled once, so the one allocation per entry costs nothing that matters.

   Keys compare with operator<, so strings order by code unit (for char16_t
   the unsigned UTF-16 units), as std::map's std::less did; iteration runs in
   that order. */

// Walks the slots as entries.
template <class Entry>
class SlotIterator {
public:
    explicit SlotIterator(void* const* at) : at_(at) {}
    Entry& operator*() const { return *static_cast<Entry*>(*at_); }
    Entry* operator->() const { return static_cast<Entry*>(*at_); }
    SlotIterator& operator++() {
        ++at_;
        return *this;
    }
    bool operator==(const SlotIterator& other) const { return at_ == other.at_; }
    bool operator!=(const SlotIterator& other) const { return at_ != other.at_; }

private:
    void* const* at_;
};

template <class Key, class Value>
class SortedTable : public PointerSlots {
public:
    struct Entry {
        Key key;
        Value value;
        bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
    };
    using iterator = SlotIterator<Entry>;
    using const_iterator = SlotIterator<const Entry>;

    SortedTable() = default;
    // As std::map's: of equal keys the first one given stays.
    SortedTable(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) Insert(entry.key, entry.value);
    }
    ~SortedTable() { clear(); }
    // Moved, never copied: the entries belong to one table.
    SortedTable(SortedTable&& other) noexcept { slots_.swap(other.slots_); }
    SortedTable& operator=(SortedTable&& other) noexcept {
        if (this != &other) {
            clear();
            slots_.swap(other.slots_);
        }
        return *this;
    }

    // Null when the key is absent. `probe` is anything that orders against
    // Key (a string_view for a string key): a lookup by a literal then
    // builds no string.
    template <class Probe>
    Value* Find(const Probe& probe) {
        size_t at = LowerBound(probe);
        return IsAt(at, probe) ? &EntryAt(at)->value : nullptr;
    }
    template <class Probe>
    const Value* Find(const Probe& probe) const {
        return const_cast<SortedTable*>(this)->Find(probe);
    }

    // The key's value, a new Value() when the key was absent.
    Value& operator[](const Key& key) {
        size_t at = LowerBound(key);
        return IsAt(at, key) ? EntryAt(at)->value : AddAt(at, key, Value());
    }

    // Null (and nothing changed) when the key is present already.
    Value* Insert(const Key& key, Value value) {
        size_t at = LowerBound(key);
        return IsAt(at, key) ? nullptr : &AddAt(at, key, std::move(value));
    }

    const_iterator begin() const { return const_iterator(slots_.data()); }
    const_iterator end() const { return const_iterator(slots_.data() + slots_.size()); }
    iterator begin() { return iterator(slots_.data()); }
    iterator end() { return iterator(slots_.data() + slots_.size()); }

    void clear() {
        for (void* slot : slots_) delete static_cast<Entry*>(slot);
        slots_.clear();
    }

    bool operator==(const SortedTable& other) const {
        if (size() != other.size()) return false;
        for (size_t i = 0; i < size(); ++i)
            if (!(*EntryAt(i) == *other.EntryAt(i))) return false;
        return true;
    }
    bool operator!=(const SortedTable& other) const { return !(*this == other); }

private:
    Entry* EntryAt(size_t at) const { return static_cast<Entry*>(slots_[at]); }

    // The first position whose key is not less than `key`.
    template <class Probe>
    size_t LowerBound(const Probe& key) const {
        size_t low = 0, high = size();
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (EntryAt(middle)->key < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    template <class Probe>
    bool IsAt(size_t at, const Probe& key) const { return at < size() && !(key < EntryAt(at)->key); }

    Value& AddAt(size_t at, const Key& key, Value value) {
        Entry* entry = new Entry{key, std::move(value)};
        InsertSlot(at, entry);
        return entry->value;
    }
};
