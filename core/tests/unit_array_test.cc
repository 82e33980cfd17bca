#include "core/unit_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/attached_data.h"
#include "core/string_array.h"
#include "core/tests/heap_fault.h"

namespace {

bool AllZero(const void* p, size_t bytes) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < bytes; ++i) {
    if (b[i]) return false;
  }
  return true;
}

TEST(UnitArrayTest, GrowthTable) {
  struct Case {
    int32_t count;     // units before the one-unit growth
    int32_t capacity;  // units reserved after it
  };
  // One eighth of the count, clamped to 4..1024, on top of the capacity.
  const Case cases[] = {{0, 1}, {1, 5}, {10, 14}, {31, 35}, {32, 36}, {100, 112}, {8191, 9214}, {20000, 21024}};
  for (const Case& c : cases) {
    CZV_ArrayOf<int32_t> array;
    if (c.count) {
      ASSERT_TRUE(array.SetSize(c.count));
    }
    ASSERT_EQ(array.GetCapacity(), c.count);
    ASSERT_TRUE(array.Add(7));
    EXPECT_EQ(array.GetCapacity(), c.capacity) << c.count;
    EXPECT_EQ(array.GetSize(), c.count + 1);
    EXPECT_EQ(array[c.count], 7);
    // Every unit gained by growing is zero, the spare ones included.
    EXPECT_TRUE(AllZero(array.GetData(), c.count * sizeof(int32_t)));
    EXPECT_TRUE(AllZero(array.GetData() + c.count + 1, (c.capacity - c.count - 1) * sizeof(int32_t)));
  }
  // A set grow step replaces the automatic one; -1 keeps it.
  CZV_ArrayOf<int32_t> stepped;
  ASSERT_TRUE(stepped.SetSize(10, 100));
  ASSERT_TRUE(stepped.SetSize(11, -1));
  EXPECT_EQ(stepped.GetCapacity(), 110);
  EXPECT_EQ(stepped.GetGrowStep(), 100);
}

TEST(UnitArrayTest, LimitAndRefusedCountsLeaveTheArrayAlone) {
  ScopedHeapFault heap;
  heap.SetLimit(size_t{1} << 20);  // the accepted count is not really allocated here
  CZV_ArrayOf<int32_t> array;
  ASSERT_TRUE(array.Add(1));
  ASSERT_TRUE(array.Add(2));
  EXPECT_EQ(array.GetLimit(), 0x4000000);
  for (int32_t bad : {0x4000001, -1, INT32_MAX}) {
    EXPECT_FALSE(array.SetSize(bad));
    ASSERT_EQ(array.GetSize(), 2);  // kept, not emptied
    EXPECT_EQ(array[1], 2);
  }
  const int before = heap.failures;
  EXPECT_FALSE(array.SetSize(0x4000000));  // accepted count, refused by the heap
  EXPECT_EQ(heap.failures, before + 1);
  EXPECT_EQ(array.GetSize(), 2);
  EXPECT_EQ(array[0], 1);

  // Unit sizes: above 0x10000000 becomes 4; 0 holds nothing.
  EXPECT_EQ(CZV_UnitArray(0x10000001).GetUnitSize(), 4);
  CZV_UnitArray none(0);
  EXPECT_FALSE(none.SetSize(1));
  EXPECT_FALSE(none.Add("x"));
  EXPECT_EQ(none.InsertSpaceAt(0, 1), nullptr);
  EXPECT_TRUE(none.SetSize(0));
}

TEST(UnitArrayTest, InsertAndRemoveRanges) {
  CZV_ArrayOf<int32_t> array;
  for (int32_t v : {10, 11, 12}) ASSERT_TRUE(array.Add(v));
  // Past the end: the gap and the new units are zeroed.
  int32_t* at = static_cast<int32_t*>(array.InsertSpaceAt(5, 2));
  EXPECT_EQ(at, array.GetDataPtr(5));
  ASSERT_EQ(array.GetSize(), 7);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(array[i], 0);
  // Inside: the tail moves up, the opened units are zero.
  ASSERT_NE(array.InsertSpaceAt(1, 2), nullptr);
  const std::vector<int32_t> expected = {10, 0, 0, 11, 12, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()), expected);

  EXPECT_EQ(array.InsertSpaceAt(-1, 1), nullptr);
  EXPECT_EQ(array.InsertSpaceAt(0, 0), nullptr);
  EXPECT_EQ(array.InsertSpaceAt(INT32_MAX, 2), nullptr);  // end past the int range
  // Ranges that reach past the count, or wrap the int range, are refused.
  for (auto [index, count] : {std::pair{-1, 1}, {0, 0}, {8, 2}, {1, INT32_MAX}, {INT32_MAX, 1}}) {
    EXPECT_FALSE(array.RemoveAt(index, count)) << index << "," << count;
  }
  EXPECT_EQ(array.GetSize(), 9);
  const int32_t capacity = array.GetCapacity();
  ASSERT_TRUE(array.RemoveAt(1, 2));
  ASSERT_TRUE(array.RemoveAt(6, 1));
  EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()), (std::vector<int32_t>{10, 11, 12, 0, 0, 0}));
  EXPECT_EQ(array.GetCapacity(), capacity);
  EXPECT_EQ(array.GetDataPtr(6), nullptr);
  EXPECT_EQ(array.GetDataPtr(-1), nullptr);
}

TEST(UnitArrayTest, AddOfItsOwnUnitSurvivesGrowth) {
  CZV_ArrayOf<uint64_t> array;
  ASSERT_TRUE(array.SetSize(4));
  array[3] = 0x1122334455667788u;
  ASSERT_EQ(array.GetCapacity(), 4);
  ASSERT_TRUE(array.Add(array[3]));  // the reference lies in the block that moves
  EXPECT_EQ(array[4], 0x1122334455667788u);
  ASSERT_TRUE(array.InsertAt(0, array[4], 40));
  EXPECT_EQ(array[39], 0x1122334455667788u);
}

// Random operations against std::vector, through the hooks, with failures
// injected now and then: a failed call changes nothing.
TEST(UnitArrayTest, MatchesVectorUnderRandomOperationsAndFailures) {
  ScopedHeapFault heap;
  std::mt19937 rng(5);
  CZV_ArrayOf<uint32_t> array(ZV_GetDefaultHooks());
  std::vector<uint32_t> model;
  for (int step = 0; step < 20000; ++step) {
    const bool fail = rng() % 10 == 0;
    if (fail) heap.FailAfter(0);
    const uint32_t value = rng();
    const auto size = static_cast<int32_t>(model.size());
    bool ok = false;
    switch (rng() % 6) {
      case 0:
      case 1:
        ok = array.Add(value);
        if (ok) model.push_back(value);
        break;
      case 2: {
        const int32_t index = static_cast<int32_t>(rng() % (size + 3));
        const int32_t count = static_cast<int32_t>(rng() % 5);
        ok = array.InsertAt(index, value, count);
        if (ok) {
          if (index > size) model.resize(static_cast<size_t>(index), 0);
          model.insert(model.begin() + index, static_cast<size_t>(count), value);
        }
        break;
      }
      case 3: {
        const int32_t index = static_cast<int32_t>(rng() % (size + 2));
        const int32_t count = static_cast<int32_t>(rng() % 4);
        ok = array.RemoveAt(index, count);
        EXPECT_EQ(ok, count > 0 && index + count <= size);
        if (ok) model.erase(model.begin() + index, model.begin() + index + count);
        break;
      }
      case 4: {
        const int32_t count = static_cast<int32_t>(rng() % (2 * size + 10));
        ok = array.SetSize(count);
        if (ok) model.resize(static_cast<size_t>(count), 0);  // gained units are zero
        break;
      }
      default:
        if (size) {
          const int32_t index = static_cast<int32_t>(rng() % size);
          array.SetAt(index, value);
          model[static_cast<size_t>(index)] = value;
        }
        if (rng() % 50 == 0) {
          array.RemoveAll();
          model.clear();
        }
    }
    heap.FailAfter(-1);
    ASSERT_EQ(array.GetSize(), static_cast<int32_t>(model.size())) << step;
    ASSERT_TRUE(model.empty() || std::memcmp(array.GetData(), model.data(), model.size() * 4) == 0) << step;
    ASSERT_GE(array.GetCapacity(), array.GetSize());
  }
}

TEST(StringArrayTest, ElementsShareAndAreReleased) {
  ScopedHeapFault heap;
  {
    CZV_String16Array array;
    const CZV_String16 path(u"C:\\docs\\a.pdf");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(array.Add(path));
    EXPECT_EQ(array[39].c_str(), path.c_str());  // shared block
    ASSERT_TRUE(array.InsertAt(0, array[5]));
    ASSERT_TRUE(array.InsertAt(1, CZV_String16(u"other")));
    EXPECT_EQ(array.Find(u"other"), 1);
    EXPECT_FALSE(array.InsertAt(43, path));
    ASSERT_TRUE(array.RemoveAt(0, 2));
    EXPECT_FALSE(array.RemoveAt(39, 2));
    EXPECT_EQ(array.GetSize(), 40);
    array.SetAt(3, CZV_String16(u"x"));
    EXPECT_EQ(array[3], u"x");
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    ASSERT_TRUE(array.Add(CZV_String16(u"kept until the destructor")));
  }
  CZV_String8Array bytes;
  ASSERT_TRUE(bytes.Add("abc"));
  EXPECT_EQ(bytes.GetAt(0), "abc");
  bytes.RemoveAll();
  // Every block went back (the ASan build also finds leaks).
  EXPECT_EQ(heap.releases, heap.allocations);
}

TEST(AttachedDataListTest, FreesDataAndObjectsOnce) {
  static int freed;
  static int destroyed;
  freed = destroyed = 0;
  struct Object : IZV_AttachedObject {
    ~Object() override { ++destroyed; }
  };
  int a = 0;
  int b = 0;
  const auto free_routine = [](void*) { ++freed; };
  {
    CZV_AttachedDataList list;
    ASSERT_TRUE(list.SetData(&a, &a, free_routine));
    ASSERT_TRUE(list.SetData(&b, &b, nullptr));  // no routine: nothing to call
    ASSERT_TRUE(list.SetObject(&list, new Object));
    EXPECT_EQ(list.GetData(&a), &a);
    ASSERT_TRUE(list.SetData(&a, &b, free_routine));  // replaces: the old data is freed
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.GetData(&a), &b);
    EXPECT_TRUE(list.RemoveData(&b));
    EXPECT_FALSE(list.RemoveData(&b));
    EXPECT_EQ(list.GetCount(), 2);
  }
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
