// pointer_slots.h -- the one untyped array of addresses under every table and list of the setup program
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/* The texts' sorted tables, the languages of the pack, the message loop's
   filters and the threads' loops all keep their entries' addresses here:
   the insertion, which moves the later ones up, and the removal are then
   compiled once for every table and list, where a vector of entries
   instantiated its growth and its moves for each entry type. */
class PointerSlots {
public:
    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }

protected:
    PointerSlots() = default;
    ~PointerSlots() = default;
    PointerSlots(const PointerSlots&) = delete;
    PointerSlots& operator=(const PointerSlots&) = delete;

    void InsertSlot(size_t at, void* entry);
    void RemoveSlot(size_t at);

    std::vector<void*> slots_;
};

// Objects owned by address, in the order they were added (the languages of
// the pack, the threads' message loops). Walking it gives each object's address.
template <class T>
class OwnedList : public PointerSlots {
public:
    class Iterator {
    public:
        explicit Iterator(void* const* at) : at_(at) {}
        T* operator*() const { return static_cast<T*>(*at_); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        void* const* at_;
    };

    OwnedList() = default;
    ~OwnedList() { clear(); }

    void push_back(std::unique_ptr<T> item) { InsertSlot(size(), item.release()); }
    T* operator[](size_t at) const { return static_cast<T*>(slots_[at]); }
    void erase(size_t at) {
        delete (*this)[at];
        RemoveSlot(at);
    }
    Iterator begin() const { return Iterator(slots_.data()); }
    Iterator end() const { return Iterator(slots_.data() + slots_.size()); }

    void clear() {
        for (void* slot : slots_) delete static_cast<T*>(slot);
        slots_.clear();
    }
};

// Addresses of objects owned elsewhere, in the order they were added (the
// message loop's filters and idle handlers).
template <class T>
class PointerList : public PointerSlots {
public:
    void push_back(T* item) { InsertSlot(size(), item); }
    T* operator[](size_t at) const { return static_cast<T*>(slots_[at]); }
    // Removes the last occurrence; false when there is none.
    bool RemoveLast(T* item) {
        for (size_t i = size(); i-- > 0;) {
            if (slots_[i] == item) {
                RemoveSlot(i);
                return true;
            }
        }
        return false;
    }
};
