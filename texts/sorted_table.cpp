// sorted_table.cpp -- the one insertion every sorted table shares
#include "texts/sorted_table.h"

void SortedSlots::InsertSlot(size_t at, void* entry) {
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}
