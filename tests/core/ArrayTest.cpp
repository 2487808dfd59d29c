/*
 * Pins down how nArray grows, shrinks, keeps order and copies, using its public calls alone. Each
 * test builds its own arrays, so nothing carries over between tests. Capacities are compared as
 * exact numbers, so a change of growth policy shows up here as a failure.
 */
#include <gtest/gtest.h>

#include "core/nArray.h"
#include "core/nString.h"

TEST(nArray, FirstAllocationHolds32AndGrowsTo64) {
    nArray<int> a;
    a.Add(0);
    EXPECT_EQ(a.Capacity(), 32);
    for (int i = 1; i < 32; ++i) a.Add(i);
    EXPECT_EQ(a.Capacity(), 32);
    a.Add(32);
    EXPECT_EQ(a.Capacity(), 64);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(a[i], i);
}

TEST(nArray, SmallCapacityGrowsToAtLeast8) {
    nArray<float> a;
    a.SetCapacity(3);
    a.Add(1);
    a.Add(2);
    a.Add(3);
    EXPECT_EQ(a.Capacity(), 3);
    // Doubling 3 would give only 6, so the minimum of 8 decides.
    a.Add(4);
    EXPECT_EQ(a.Capacity(), 8);
    a.SetCapacity(2);  // never below count
    EXPECT_EQ(a.Capacity(), 4);
}

TEST(nArray, InsertRemoveKeepOrder) {
    nArray<int*> a;
    int v[4];
    a.Add(&v[0]);
    a.Add(&v[2]);
    a.Insert(1, &v[1]);
    a.Insert(0, &v[3]);
    // The order is now v[3], v[0], v[1], v[2]; removing v[1] at index 2 moves v[2] into its place.
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0], &v[3]);
    EXPECT_EQ(a[2], &v[1]);
    EXPECT_EQ(a.Remove(&v[1]), 1);
    EXPECT_EQ(a.Remove(&v[1]), 0);
    EXPECT_EQ(a[2], &v[2]);
    a.RemoveLast();
    a.RemoveLast();
    a.RemoveLast();
    a.RemoveLast();  // empty: nothing
    EXPECT_EQ(a.Count(), 0);
}

TEST(nArray, ShrinkFlagHalvesStorageWhenAQuarterIsUsed) {
    nArray<int> a(true);
    for (int i = 0; i < 64; ++i) a.Add(i);
    EXPECT_EQ(a.Capacity(), 64);
    while (a.Count() > 17) a.RemoveLast();
    EXPECT_EQ(a.Capacity(), 64);
    a.RemoveLast();  // 16 left: 64/4 >= 16
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a[15], 15);

    nArray<int> keep(false);
    for (int i = 0; i < 64; ++i) keep.Add(i);
    while (keep.Count() > 1) keep.RemoveLast();
    EXPECT_EQ(keep.Capacity(), 64);
}

TEST(nArray, StringElementsAreDeepCopies) {
    nArray<nString> a;
    nString s("a text longer than fourteen");
    a.Add(s);
    s.Set("changed");
    EXPECT_STREQ(a[0].Get(), "a text longer than fourteen");
    nArray<nString> b;
    b.Assign(a);
    a[0].Set("other");
    EXPECT_STREQ(b[0].Get(), "a text longer than fourteen");
    EXPECT_EQ(b.Capacity(), a.Capacity());
    // Adding an element of the array itself while it grows must not read freed storage.
    nArray<nString> self;
    for (int i = 0; i < 32; ++i) self.Add(nString("element with heap text"));
    // The 32 elements fill the first allocation, so this call has to grow while its argument still
    // refers to the old storage.
    self.Add(self[0]);
    EXPECT_STREQ(self[32].Get(), "element with heap text");
}
