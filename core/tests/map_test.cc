/*
 * Exercises two map types, one keyed by pointer-sized integers and one by byte strings, on a heap
 * wrapper that records each request and can be told to fail one. WalkKeys and the later walks
 * follow GetStartPosition and GetNextAssoc until the position comes back null, so they expose the
 * order in which the map visits its associations. The fixed tests pin hash values, bucket order,
 * when storage is taken and handed back, and that a failed insertion leaves the map as it was.
 * Differential then checks twenty thousand random calls against std::unordered_map, with failures
 * injected along the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pointer_map.h"
#include "core/string_map.h"
#include "core/tests/heap_fault.h"

namespace {

// Turns a number into a pointer so that keys and values can be written as integers; the result is
// only compared and is never dereferenced.
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Each GetNextAssoc call fills key and value for the current position and returns the next one.
// The vector therefore holds the keys in visiting order, and it is empty when GetStartPosition is
// null.
std::vector<uintptr_t> WalkKeys(const CZV_PointerMap& map) {
  std::vector<uintptr_t> keys;
  uintptr_t key;
  void* value;
  for (ZV_Position pos = map.GetStartPosition(); pos;) {
    pos = map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  return keys;
}

TEST(PointerMapTest, HashAndBucketOrder) {
  // These three values fit a hash of the low 16 bits times 1313 plus the high 16 bits. For
  // example, 0x00010000 has low 0 and high 1, which gives 1.
  EXPECT_EQ(CZV_PointerMap::HashKey(0x00010000), 1u);
  EXPECT_EQ(CZV_PointerMap::HashKey(0x00000001), 1313u);
  EXPECT_EQ(CZV_PointerMap::HashKey(0xFFFFFFFF), 0xFFFFu * 1313u + 0xFFFFu);
  // With the 16 buckets pinned later in this file, the bucket is the hash modulo 16: 1315 mod 16 =
  // 3 and 1329 mod 16 = 1. Key 0 hashes to 0 and lands in bucket 0.
  CZV_PointerMap map;
  // 0x10000 hashes to 1 and 0x20001 to 1315: bucket 1 and bucket 3; 0x100001
  // to 1313 + 16 = 1329: bucket 1 too, chained before the older key.
  for (uintptr_t key : {uintptr_t{0x10000}, uintptr_t{0x20001}, uintptr_t{0x100001}, uintptr_t{0}}) {
    ASSERT_TRUE(map.SetAt(key, P(key + 1)));
  }
  // The walk visits buckets in ascending order and each chain from its head. Bucket 1 yields
  // 0x100001 before 0x10000, so a new key goes to the front of its chain.
  EXPECT_EQ(WalkKeys(map), (std::vector<uintptr_t>{0, 0x100001, 0x10000, 0x20001}));
  void* value = nullptr;
  EXPECT_TRUE(map.Lookup(0, value));
  EXPECT_EQ(value, P(1));
  EXPECT_EQ(map.GetCount(), 4);
  // SetAt of a present key hands out its slot.
  *map.SetAt(0x20001) = P(99);
  EXPECT_EQ(map.GetValue(0x20001), P(99));
  // The count is unchanged, so the one-argument SetAt on an existing key reused its association
  // instead of adding a second one.
  EXPECT_EQ(map.GetCount(), 4);
}

TEST(PointerMapTest, WideKeysDifferAboveBit32) {
  // Without 64-bit keys, the shift by 40 below would exceed the key's width, so the test is
  // skipped.
  if (sizeof(uintptr_t) < 8) GTEST_SKIP() << "32-bit keys";
  CZV_PointerMap map;
  const uintptr_t low = 0x1234;
  // The two keys share every low bit and differ only at bit 40. They must stay two entries, and
  // removing one must not disturb the other.
  const uintptr_t high = low | (uintptr_t{1} << 40);
  ASSERT_TRUE(map.SetAt(low, P(1)));
  ASSERT_TRUE(map.SetAt(high, P(2)));
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetValue(low), P(1));
  EXPECT_EQ(map.GetValue(high), P(2));
  EXPECT_TRUE(map.RemoveKey(high));
  EXPECT_EQ(map.GetValue(low), P(1));
}

TEST(PointerMapTest, StorageComesInBlocksAndGoesWhenEmpty) {
  ScopedHeapFault heap;
  CZV_PointerMap map;
  EXPECT_FALSE(map.HasBuckets());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // Keys 1 to 21 are all distinct, so 21 associations are created.
  for (uintptr_t k = 1; k <= 21; ++k) ASSERT_TRUE(map.SetAt(k, P(k)));
  // Buckets once, then one block per 10 associations.
  EXPECT_EQ(heap.allocations, 1 + 3);
  // The first request is the bucket array, 16 pointer-sized slots.
  EXPECT_EQ(heap.sizes[0], 16 * sizeof(void*));
  for (uintptr_t k = 1; k <= 21; ++k) ASSERT_TRUE(map.RemoveKey(k));
  EXPECT_FALSE(map.HasBuckets());
  EXPECT_EQ(heap.releases, heap.allocations);  // nothing held while empty
  void* value = nullptr;
  // On a map without buckets, Lookup and RemoveKey answer false rather than allocating.
  EXPECT_FALSE(map.Lookup(5, value));
  EXPECT_FALSE(map.RemoveKey(5));
  ASSERT_TRUE(map.SetAt(7, P(7)));
  EXPECT_TRUE(map.HasBuckets());
  EXPECT_EQ(map.GetBucketCount(), 16u);
  EXPECT_FALSE(map.InitHashTable(64));  // would strand the association
  map.RemoveAll();
  // Once RemoveAll has emptied the map, the table size may change, and the next SetAt builds 64
  // buckets instead of the default 16.
  EXPECT_TRUE(map.InitHashTable(64));
  ASSERT_TRUE(map.SetAt(7, P(7)));
  EXPECT_EQ(map.GetBucketCount(), 64u);
}

TEST(PointerMapTest, FailedInsertionLeavesTheMapAsItWas) {
  ScopedHeapFault heap;
  CZV_PointerMap map;
  heap.FailAfter(0);  // the bucket array
  EXPECT_EQ(map.SetAt(1), nullptr);
  heap.FailAfter(1);  // the first block
  // Here the bucket array succeeds and the first block fails. The map must then give the bucket
  // array back, as the next two checks show.
  EXPECT_FALSE(map.SetAt(1, P(1)));
  EXPECT_FALSE(map.HasBuckets());
  // Failed allocations hand out nothing to release, so every successful allocation must have been
  // released.
  EXPECT_EQ(heap.releases, heap.allocations - heap.failures);
  // Ten keys fill exactly one block of ten, so key 10 below needs a second block.
  for (uintptr_t k = 0; k < 10; ++k) ASSERT_TRUE(map.SetAt(k, P(k)));
  heap.FailAfter(0);  // the second block
  // Only the block request fails. The ten existing associations stay countable, findable and
  // walkable.
  EXPECT_FALSE(map.SetAt(10, P(10)));
  EXPECT_EQ(map.GetCount(), 10);
  EXPECT_EQ(map.GetValue(10), nullptr);
  EXPECT_EQ(WalkKeys(map).size(), 10u);
}

TEST(String8MapTest, KeysAreCopiedHashedAndReleased) {
  ScopedHeapFault heap;
  {
    CZV_String8Map map;
    // The two cases fit a hash of each byte, read unsigned, added after multiplying the running
    // sum by 31: 97 × 31 + 98 for "ab".
    EXPECT_EQ(CZV_String8Map::HashKey("ab"), 97u * 31 + 98);
    EXPECT_EQ(CZV_String8Map::HashKey("\xFF"), 255u);  // bytes count unsigned
    char key[] = "Width";
    ASSERT_TRUE(map.SetAt(key, P(1)));
    key[0] = 'X';  // the map holds its own copy
    EXPECT_EQ(map.GetValue("Width"), P(1));
    EXPECT_EQ(map.GetValue("Xidth"), nullptr);
    ASSERT_TRUE(map.SetAt("", P(2)));  // the empty key is a key like any other
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup("", value));
    EXPECT_EQ(value, P(2));
    // A view with an explicit length keeps the embedded zero. The key "a", of length 1, is a
    // different key.
    ASSERT_TRUE(map.SetAt(CZV_String8View("a\0b", 3), P(3)));
    EXPECT_EQ(map.GetValue(CZV_String8View("a\0b", 3)), P(3));
    EXPECT_EQ(map.GetValue("a"), nullptr);

    CZV_String8 walked;
    std::vector<std::string> keys;
    // The walk writes each key into a CZV_String8 owned by the caller, so the length, not the
    // terminator, bounds the key.
    for (ZV_Position pos = map.GetStartPosition(); pos;) {
      pos = map.GetNextAssoc(pos, walked, value);
      keys.emplace_back(walked.c_str(), static_cast<size_t>(walked.GetLength()));
    }
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_TRUE(map.RemoveKey("Width"));
    EXPECT_FALSE(map.RemoveKey("Width"));
    // A failed key copy leaves the map as it was.
    heap.FailAfter(0);
    EXPECT_FALSE(map.SetAt("a longer key", P(4)));
    EXPECT_EQ(map.GetCount(), 2);
  }
  // The map has been destroyed by the end of the block, so every key copy and every block it
  // allocated must have been returned.
  EXPECT_EQ(heap.releases, heap.allocations - heap.failures);
}

// Picks the type GetNextAssoc writes keys into: a uintptr_t for pointer maps, and an owned
// CZV_String8 for string maps whose keys go in as views.
template <typename Key>
struct WalkKey {
  using Type = uintptr_t;
};
template <>
struct WalkKey<CZV_String8View> {
  using Type = CZV_String8;
};
// Pointer keys are id × 0x10001, so integer division gives the id back: for example, 5 × 0x10001 /
// 0x10001 = 5.
std::string Name(uintptr_t key) { return std::to_string(key / 0x10001); }
std::string Name(const CZV_String8& key) { return key.Mid(4).c_str(); }  // after "key-"

// Random operations against std::unordered_map, with failures injected now
// and then: a failed call changes nothing, and the walk sees every key once.
template <typename Map, typename Key, typename MakeKey>
void Differential(MakeKey make_key) {
  // Every allocation the map makes during the run goes through this wrapper, so failures can be
  // injected and leaks counted.
  ScopedHeapFault heap;
  // A fixed seed makes each run's sequence of operations identical.
  std::mt19937 rng(11);
  Map map(10, ZV_GetDefaultHooks());
  std::unordered_map<std::string, void*> model;
  for (int step = 0; step < 20000; ++step) {
    // Only 300 distinct ids, so keys recur and removes and lookups often find something.
    const uint32_t id = rng() % 300;
    const Key key = make_key(id);
    const std::string name = std::to_string(id);
    // One step in eight arms a failure for the next allocation. A SetAt that reuses an existing
    // association may still succeed, which is why the model is updated whenever SetAt answers
    // true.
    const bool fail = rng() % 8 == 0;
    if (fail) heap.FailAfter(0);
    switch (rng() % 4) {
      case 0:
      case 1: {
        void* value = P(rng() | 1);
        if (map.SetAt(key, value)) {
          model[name] = value;
        } else {
          ASSERT_TRUE(fail);
        }
        break;
      }
      case 2:
        // RemoveKey must answer true exactly when the model held the key. Removal is expected to
        // succeed even with a failure armed.
        ASSERT_EQ(map.RemoveKey(key), model.erase(name) == 1);
        break;
      default: {
        void* value = nullptr;
        const auto it = model.find(name);
        ASSERT_EQ(map.Lookup(key, value), it != model.end());
        if (it != model.end()) {
          ASSERT_EQ(value, it->second);
        }
      }
    }
    // Failure injection is turned off before the checks, so an armed failure that no call used
    // does not carry into the next step.
    heap.FailAfter(-1);
    ASSERT_EQ(map.GetCount(), static_cast<int32_t>(model.size()));
    // Buckets exist exactly while the map holds something, as the storage test showed for frees on
    // emptying.
    ASSERT_EQ(map.HasBuckets(), !model.empty());
  }
  std::vector<std::string> walked;
  typename WalkKey<Key>::Type key{};
  void* value = nullptr;
  // After the run, every walked key must map to the model's value. Sorting and std::unique then
  // prove that no key is visited twice, and the size check proves that none is missed.
  for (ZV_Position pos = map.GetStartPosition(); pos;) {
    pos = map.GetNextAssoc(pos, key, value);
    walked.push_back(Name(key));
    EXPECT_EQ(model[walked.back()], value);
  }
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(std::unique(walked.begin(), walked.end()), walked.end());
  EXPECT_EQ(walked.size(), model.size());
}

TEST(PointerMapTest, MatchesUnorderedMap) {
  // For ids below 300, id × 0x10001 places the id in both 16-bit halves of the key.
  Differential<CZV_PointerMap, uintptr_t>([](uint32_t id) { return uintptr_t{id} * 0x10001; });
}

TEST(String8MapTest, MatchesUnorderedMap) {
  // Static, so that the lambda can reach it without a capture. The views point into these strings,
  // which outlive the map, and clearing first stops a repeated run from appending a second set.
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 300; ++i) names.push_back("key-" + std::to_string(i));
  Differential<CZV_String8Map, CZV_String8View>(
      [](uint32_t id) { return CZV_String8View(names[id].c_str()); });
}

}  // namespace
