// position_index.h -- finds an entry of an append-only list by its name, without a copy of the names
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

/* A node of a settings tree can hold 20,000 values (one per installed file),
   and an uninstall log as many paths, so the index costs a few bytes per
   entry and no allocation of its own per entry: an open-addressing table of
   positions into the owner's list. The owner hashes the names and compares
   them through its list. Short lists, the common case, have no table and are
   scanned.

   `MatchesAt` is a callable (size_t position) -> bool, `HashAt` one
   (size_t position) -> uint32_t giving the hash that `Find` is called with
   for that entry's name. Entries are only ever appended, and an entry's
   name never changes while it is in the list. */
class PositionIndex {
public:
    // The position of the first of the `count` entries that matches; -1 for none.
    template <class MatchesAt>
    int32_t Find(uint32_t hash, size_t count, MatchesAt matchesAt) const {
        if (slots_.empty()) {
            for (size_t i = 0; i < count; ++i)
                if (matchesAt(i)) return static_cast<int32_t>(i);
            return -1;
        }
        size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            uint32_t slot = slots_[at];
            if (slot == 0) return -1;
            if (matchesAt(slot - 1)) return static_cast<int32_t>(slot - 1);
        }
    }

    // Indexes the entry just appended at position `count` - 1, whose hash is `hash`.
    template <class HashAt>
    void Added(uint32_t hash, size_t count, HashAt hashAt) {
        if (count <= kScanLimit) return;
        if (count * 2 > slots_.size()) {
            Rebuild(count, hashAt);
            return;
        }
        Place(hash, static_cast<uint32_t>(count));
    }

    // Room for `count` entries in all without growing the table.
    void Reserve(size_t count) {
        if (count > kScanLimit) reservedSize_ = TableSize(count);
    }

    void Clear() {
        std::vector<uint32_t>().swap(slots_);
        reservedSize_ = 0;
    }

    // FNV-1a, the same on every platform; `Continue` hashes a name given in pieces.
    static constexpr uint32_t kHashStart = 2166136261u;
    template <class Char>
    static uint32_t Continue(uint32_t hash, std::basic_string_view<Char> piece) {
        for (Char c : piece) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
        return hash;
    }
    template <class Char>
    static uint32_t Hash(std::basic_string_view<Char> name) {
        return Continue(kHashStart, name);
    }

private:
    static constexpr size_t kScanLimit = 8;

    static size_t TableSize(size_t count) {
        size_t size = 16;
        while (size < count * 2) size *= 2;
        return size;
    }

    void Place(uint32_t hash, uint32_t slotValue) {
        size_t mask = slots_.size() - 1;
        size_t at = hash & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = slotValue;
    }

    template <class HashAt>
    void Rebuild(size_t count, HashAt hashAt) {
        size_t size = std::max(TableSize(count), reservedSize_);
        std::vector<uint32_t>().swap(slots_);  // free the old table before the new one
        slots_.assign(size, 0);
        for (size_t i = 0; i < count; ++i) Place(hashAt(i), static_cast<uint32_t>(i + 1));
    }

    std::vector<uint32_t> slots_;  // position + 1; 0 is a free slot
    size_t reservedSize_ = 0;
};
