/*
 * Checks how VArray grows on Push, how At and Pop move its count, and that bad access ends the
 * process.
 */
#include "foundation/VArray.h"

#include <gtest/gtest.h>

TEST(VArray, GrowsByTheRule)
{
    VArray<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 60; i++) {
        *a.Push() = i;
        if (capacities.empty() || capacities.back() != a.capacity) capacities.push_back(a.capacity);
    }
    // Each capacity fits (old + 8) * 3 / 2, rounded down: 57 gives 97.
    EXPECT_EQ(capacities, (std::vector<int>{12, 30, 57, 97}));
    for (int i = 0; i < 60; i++) EXPECT_EQ(a.At(i), i);
}

TEST(VArray, AtExtendsCountBelowCapacity)
{
    VArray<int> a(10);
    // Index 4 is under capacity 10, so count becomes 4 + 1.
    a.At(4) = 7;
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.Pop(), 7);
    EXPECT_EQ(a.count, 4);
}

TEST(VArrayDeath, FaultsNeverYieldASlot)
{
    VArray<int> a;
    EXPECT_DEATH(a.At(0), "array index out of bounds");
    EXPECT_DEATH(a.Pop(), "empty stack");
}
