// The untyped slot array's lists: order, removal of the right slot, ownership.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tree/pointer_slots.h"

namespace {

std::vector<int> ValuesOf(const PointerList<int>& list) {
    std::vector<int> values;
    for (size_t i = 0; i < list.size(); ++i) values.push_back(*list[i]);
    return values;
}

// Registrations as the message loop makes them: the same address may come
// twice, and a removal takes the last one only (the first registered stays
// where it was).
TEST(PointerList, RemoveLastTakesTheLastOccurrenceOnly) {
    int a = 1, b = 2, c = 3;
    struct Case {
        const char* what;
        std::vector<int*> added;
        int* removed;
        bool found;
        std::vector<int> left;
    } cases[] = {
        {"the only one", {&a}, &a, true, {}},
        {"the first of three", {&a, &b, &c}, &a, true, {2, 3}},
        {"the middle one", {&a, &b, &c}, &b, true, {1, 3}},
        {"the last one", {&a, &b, &c}, &c, true, {1, 2}},
        {"of two the later", {&a, &b, &a, &c}, &a, true, {1, 2, 3}},
        {"absent", {&a, &b}, &c, false, {1, 2}},
        {"from empty", {}, &a, false, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        PointerList<int> list;
        for (int* item : row.added) list.push_back(item);
        EXPECT_EQ(list.RemoveLast(row.removed), row.found);
        EXPECT_EQ(ValuesOf(list), row.left);
        EXPECT_EQ(list.empty(), row.left.empty());
    }
}

// An owned list deletes what it erases, what it clears and what it still
// holds when it goes; the counter sees each object's end once.
TEST(OwnedList, DeletesItsObjectsExactlyOnce) {
    struct Counted {
        int value;
        int* ended;
        ~Counted() { ++*ended; }
    };
    int ended = 0;
    {
        OwnedList<Counted> list;
        for (int i = 0; i < 5; ++i) list.push_back(std::unique_ptr<Counted>(new Counted{i, &ended}));
        list.erase(1);
        EXPECT_EQ(ended, 1);
        list.erase(3);  // the last one, value 4
        EXPECT_EQ(ended, 2);
        std::vector<int> walked;
        for (Counted* item : list) walked.push_back(item->value);
        EXPECT_EQ(walked, (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(list[2]->value, 3);
        list.clear();
        EXPECT_EQ(ended, 5);
        EXPECT_TRUE(list.empty());
        list.push_back(std::unique_ptr<Counted>(new Counted{9, &ended}));
    }
    EXPECT_EQ(ended, 6);
}

}  // namespace
