// pointer_slots.cpp -- the one insertion and removal every sorted table and list shares
#include "tree/pointer_slots.h"

void PointerSlots::InsertSlot(size_t at, void* entry) {
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

void PointerSlots::RemoveSlot(size_t at) {
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(at));
}
