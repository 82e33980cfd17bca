/*
 * Checks that CZV_ChunkedArray keeps each unit at a fixed address as its tree of segments deepens,
 * returns null outside its range, frees every allocation on RemoveAll and recovers from a failed
 * Add, and that CZV_CompactString8Map stores, replaces, removes, walks and reuses entries.
 * ScopedHeapFault counts allocations and releases and injects failures.
 */
#include "core/chunked_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/compact_string_map.h"
#include "core/tests/heap_fault.h"

namespace {

TEST(ChunkedArrayTest, UnitsStayPutAsTheTreeGrows) {
  ScopedHeapFault heap;
  {
    // Four-byte units, four to a segment, each level three times wider, per the levels comment
    // below.
    CZV_ChunkedArray array(sizeof(int32_t), 4, 3, ZV_GetDefaultHooks());
    std::vector<int32_t*> addresses;
    std::vector<int> levels;
    for (int32_t i = 0; i < 500; ++i) {
      auto* unit = static_cast<int32_t*>(array.Add());
      ASSERT_NE(unit, nullptr);
      // A new unit comes back zeroed.
      EXPECT_EQ(*unit, 0);
      *unit = i * 7;
      addresses.push_back(unit);
      // Levels: 4 units in a segment, then 12, 36, 108, 324, 972 under 1..5 levels.
      if (i == 3 || i == 4 || i == 324) levels.push_back(array.GetLevels());
    }
    // i == 3 is the fourth unit and fits one segment (0 levels); the fifth needs 1 level; i == 324
    // is the 325th, past 324, so 5 levels.
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 5}));
    for (int32_t i = 0; i < 500; ++i) {
      ASSERT_EQ(array.GetAt(i), addresses[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(*addresses[static_cast<size_t>(i)], i * 7);
    }
    EXPECT_EQ(array.GetAt(500), nullptr);
    EXPECT_EQ(array.GetAt(-1), nullptr);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetLevels(), 0);
    // Every allocation is released, yet the array stays usable for the next Add.
    EXPECT_EQ(heap.releases, heap.allocations);
    ASSERT_NE(array.Add(), nullptr);
  }
  // The destructor frees what that last Add made.
  EXPECT_EQ(heap.releases, heap.allocations);
}

TEST(ChunkedArrayTest, FailedGrowthKeepsEveryUnit) {
  ScopedHeapFault heap;
  CZV_ChunkedArray array(8, 2, 2);
  for (int i = 0; i < 64; ++i) {
    // Every third Add is made to fail its first allocation; -1 turns the failures off again.
    heap.FailAfter(i % 3 == 0 ? 0 : -1);
    void* unit = array.Add();
    heap.FailAfter(-1);
    if (!unit) unit = array.Add();  // the retry finds the blocks made before the failure
    ASSERT_NE(unit, nullptr);
    std::memcpy(unit, &i, sizeof i);
  }
  // Failed Adds add nothing, so the 64 values sit in order with no gaps.
  ASSERT_EQ(array.GetSize(), 64);
  for (int i = 0; i < 64; ++i) {
    int value;
    std::memcpy(&value, array.GetAt(i), sizeof value);
    EXPECT_EQ(value, i);
  }
}

TEST(CompactString8MapTest, EntriesShortAndLongWalkAndFree) {
  ScopedHeapFault heap;
  int values[40];
  {
    CZV_CompactString8Map map;
    // An empty map's walk starts at 0, which ends it at once.
    EXPECT_EQ(map.GetStartPosition(), 0);
    const std::string long_key(100, 'k');
    ASSERT_TRUE(map.SetAt("short", &values[0]));
    ASSERT_TRUE(map.SetAt(long_key.c_str(), &values[1]));
    ASSERT_TRUE(map.SetAt("", &values[2]));
    // The 64-bit product keeps keys such as 39000000000 from overflowing int.
    for (int i = 3; i < 40; ++i) ASSERT_TRUE(map.SetAt(std::to_string(i * 1000000000LL).c_str(), &values[i]));
    EXPECT_EQ(map.GetValue(long_key.c_str()), &values[1]);
    EXPECT_EQ(map.GetValue(""), &values[2]);
    EXPECT_EQ(map.GetValue("shor"), nullptr);
    ASSERT_TRUE(map.SetAt("short", &values[5]));  // replaces
    // Replacing a value adds no entry, so the count stays 40.
    EXPECT_EQ(map.GetCount(), 40);
    EXPECT_TRUE(map.RemoveKey(long_key.c_str()));
    EXPECT_TRUE(map.RemoveKey("short"));  // the first entry: the walk starts past it
    EXPECT_FALSE(map.RemoveKey("short"));

    int walked = 0;
    // GetNextValue advances pos itself, so the loop has no step of its own.
    for (int32_t pos = map.GetStartPosition(); pos;) {
      EXPECT_NE(map.GetNextValue(pos), nullptr);
      ++walked;
    }
    // Forty entries less the two removed.
    EXPECT_EQ(walked, 38);
    ASSERT_TRUE(map.SetAt("reuses a free entry", &values[0]));
    int32_t pos = map.GetStartPosition();
    CZV_String8View key;
    // The reused free entry is the first one, so the walk meets it first.
    EXPECT_EQ(map.GetNextAssoc(pos, key), &values[0]);
    EXPECT_EQ(key, CZV_String8View("reuses a free entry"));
    heap.FailAfter(0);
    // With the next allocation failing, the long key cannot be stored and the count stays at 39.
    EXPECT_FALSE(map.SetAt(long_key.c_str(), &values[1]));
    EXPECT_EQ(map.GetCount(), 39);
  }
  // Failed allocations need no release; every one that succeeded is freed by the time the map is
  // destroyed.
  EXPECT_EQ(heap.releases, heap.allocations - heap.failures);
}

}  // namespace
