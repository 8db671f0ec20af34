// position_index.cpp -- the table behind PositionIndex, one copy for every list it indexes
#include "tree/position_index.h"

#include <algorithm>

// With a table, probing starts at the hash's home slot and moves on through occupied slots,
// wrapping at the end. Entries with the same hash are placed in list order, so the earliest match
// comes up first.
int32_t PositionIndex::FindAny(uint32_t hash, size_t count, MatchesAtAny matchesAt, const void* callable) const {
    if (slots_.empty()) {
        for (size_t i = 0; i < count; ++i)
            if (matchesAt(callable, i)) return static_cast<int32_t>(i);
        return -1;
    }
    size_t mask = slots_.size() - 1;
    // Ends because AddedAny keeps at least half the slots free.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        uint32_t slot = slots_[at];
        if (slot == 0) return -1;
        if (matchesAt(callable, slot - 1)) return static_cast<int32_t>(slot - 1);
    }
}

void PositionIndex::AddedAny(uint32_t hash, size_t count, HashAtAny hashAt, const void* callable) {
    if (count <= kScanLimit) return;
    // Nine entries get 32 slots, which serve up to 16; the 17th makes 64.
    if (count * 2 <= slots_.size()) {
        Place(hash, static_cast<uint32_t>(count));
        return;
    }
    size_t size = std::max(TableSize(count), reservedSize_);
    std::vector<uint32_t>().swap(slots_);  // free the old table before the new one
    slots_.assign(size, 0);
    // Starts at position 0, so this also places the new entry.
    for (size_t i = 0; i < count; ++i) Place(hashAt(callable, i), static_cast<uint32_t>(i + 1));
}

size_t PositionIndex::TableSize(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    return size;
}

// Needs a free slot, and a power-of-two size for the mask.
void PositionIndex::Place(uint32_t hash, uint32_t slotValue) {
    size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slotValue;
}
