// sorted_table.cpp -- the one insertion every sorted table and owned list shares
#include "texts/sorted_table.h"

void PointerSlots::InsertSlot(size_t at, void* entry) {
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), entry);
}
