// position_index.h -- finds an entry of an append-only list by its name, without a copy of the names
#pragma once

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
        return FindAny(hash, count, &Call<MatchesAt, bool>, &matchesAt);
    }

    // Indexes the entry just appended at position `count` - 1, whose hash is `hash`.
    template <class HashAt>
    void Added(uint32_t hash, size_t count, HashAt hashAt) {
        AddedAny(hash, count, &Call<HashAt, uint32_t>, &hashAt);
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

    // Every list's index runs the same code: the templates above hand their
    // callable over through a plain function and a pointer to it.
    template <class Callable, class Result>
    static Result Call(const void* callable, size_t position) {
        return (*static_cast<const Callable*>(callable))(position);
    }
    using MatchesAtAny = bool (*)(const void* callable, size_t position);
    using HashAtAny = uint32_t (*)(const void* callable, size_t position);
    int32_t FindAny(uint32_t hash, size_t count, MatchesAtAny matchesAt, const void* callable) const;
    void AddedAny(uint32_t hash, size_t count, HashAtAny hashAt, const void* callable);

    static size_t TableSize(size_t count);
    void Place(uint32_t hash, uint32_t slotValue);

    std::vector<uint32_t> slots_;  // position + 1; 0 is a free slot
    size_t reservedSize_ = 0;
};
