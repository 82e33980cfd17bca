/*
 * Checks the allocation layer through a heap wrapper that records each request's size and counts
 * allocations, releases, failures and out-of-memory reports. The first tests pin the size rule,
 * which decides whether a count-by-unit request reaches the heap and whether a refusal is
 * reported. The rest follow reallocation, the observer and report callbacks on the global manager,
 * the byte routines, zero-size requests, object new and delete, allocator hooks, and the aligned
 * copy and fill. Each test builds its own ScopedHeapFault, so counts start from zero.
 */
#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tests/heap_fault.h"

namespace {

TEST(MemoryTest, SizeRuleDecidesWhatReachesTheHeap) {
  // reaches_heap is true when the request passed the rule. reported is true when an out-of-memory
  // report fired, whether the rule or the heap refused.
  struct Case {
    size_t count;
    size_t unit;
    uint32_t flags;
    bool reaches_heap;
    bool reported;
  };
  // 0x3FFFFFFF × 2 = 0x7FFFFFFE passes, while 0x40000000 × 2 = 0x80000000 is refused, so the rule
  // stops at 2^31 bytes. A zero count or a zero unit never reaches the heap and is not reported.
  // ZV_ALLOC_MAY_FAIL silences the report.
  const Case cases[] = {
      {0x7FFFFFFF, 1, 0, true, true},  // allowed; the test heap's limit then fails it
      {0x3FFFFFFF, 2, 0, true, true},
      {0x40000000, 2, 0, false, true},
      {0x40000000, 2, ZV_ALLOC_MAY_FAIL, false, false},
      {1, 0x80000000, 0, false, true},
      {SIZE_MAX, SIZE_MAX, 0, false, true},  // the product would wrap
      {0, 8, 0, false, false},
      {8, 0, 0, false, false},
      {16, 4, 0, true, false},
  };
  for (const Case& c : cases) {
    ScopedHeapFault heap;
    void* block = ZV_Allocate(c.count, c.unit, c.flags);
    // The wrapper records a size for every request that reaches it, including those it then fails.
    const bool reached = !heap.sizes.empty();
    EXPECT_EQ(reached, c.reaches_heap) << c.count << " x " << c.unit;
    if (reached) {
      EXPECT_EQ(heap.sizes[0], c.count * c.unit);
    }
    EXPECT_EQ(heap.reports > 0, c.reported) << c.count << " x " << c.unit;
    // Refused cases leave block null; releasing null records nothing, as the observer test below
    // shows.
    ZV_Release(block, 0);
  }
}

TEST(MemoryTest, ReallocateNullAllocatesAndRefusalKeepsTheBlock) {
  ScopedHeapFault heap;
  // A null block makes reallocation an allocation of count × unit, here 4 × 8 = 32 bytes.
  auto* block = static_cast<uint8_t*>(ZV_Reallocate(nullptr, 4, 8, 0));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(heap.sizes, std::vector<size_t>{32});
  EXPECT_EQ(heap.allocations, 1);
  std::memset(block, 0xAB, 32);

  // 0x40000000 × 2 breaks the size rule, so the call is refused and reported without touching the
  // block.
  EXPECT_EQ(ZV_Reallocate(block, 0x40000000, 2, 0), nullptr);
  EXPECT_EQ(heap.reports, 1);
  heap.FailAfter(0);
  // This request passes the rule, but the heap fails it. ZV_ALLOC_MAY_FAIL keeps the report count
  // at 1.
  EXPECT_EQ(ZV_Reallocate(block, 64, 1, ZV_ALLOC_MAY_FAIL), nullptr);
  EXPECT_EQ(heap.reports, 1);
  // After both refusals, all 32 bytes still hold the fill, so a failed reallocation leaves the old
  // block untouched.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(block[i], 0xAB);

  auto* grown = static_cast<uint8_t*>(ZV_Reallocate(block, 64, 1, 0));
  ASSERT_NE(grown, nullptr);
  // Growing to 64 bytes keeps the first 32, checked at their last byte.
  EXPECT_EQ(grown[31], 0xAB);
  ZV_Release(grown, 0);
  EXPECT_EQ(heap.releases, 1);
}

// Records the order in which the observer and the callback hear of requests.
std::vector<std::string> g_events;

void ObserveAllocated(ZV_HeapManager*, void* block, size_t size, uint32_t) {
  // A null block marks a request the heap failed.
  g_events.push_back((block ? "allocated " : "failed ") + std::to_string(size));
}
void ObserveAllocatedDebug(ZV_HeapManager*, void* block, size_t size, uint32_t, const char* file, int line) {
  g_events.push_back((block ? "allocated " : "failed ") + std::to_string(size) + " at " + file + ":" +
                     std::to_string(line));
}
void ObserveReallocated(ZV_HeapManager*, void* old_block, void* new_block, size_t size, uint32_t) {
  g_events.push_back(std::string(new_block ? "reallocated " : "failed reallocation ") +
                     (old_block ? "" : "of null ") + std::to_string(size));
}
void ObserveReallocatedDebug(ZV_HeapManager*, void*, void*, size_t size, uint32_t, const char*, int) {
  g_events.push_back("reallocated-debug " + std::to_string(size));
}
void ObserveReleased(ZV_HeapManager*, void*, uint32_t) { g_events.push_back("released"); }
void Report(ZV_HeapManager*, void* user_data) {
  // The manager passes back its user_data, which this test sets to a text tag.
  g_events.push_back(std::string("out of memory ") + static_cast<const char*>(user_data));
}

TEST(MemoryTest, ObserverHearsEveryRequestBeforeTheReport) {
  ScopedHeapFault heap;
  ZV_HeapObserver observer = {ObserveAllocated, ObserveAllocatedDebug, ObserveReallocated, ObserveReallocatedDebug,
                              ObserveReleased};
  // The observer and the report callback are installed on the global manager, so every ZV_ call
  // below goes through them.
  ZV_HeapManager* manager = ZV_GetHeapManager();
  manager->observer = &observer;
  manager->out_of_memory = Report;
  char tag[] = "tag";
  manager->user_data = tag;
  g_events.clear();

  void* block = ZV_Allocate(10, 1, 0);
  block = ZV_Reallocate(block, 20, 1, 0);
  heap.FailAfter(0);
  EXPECT_EQ(ZV_Allocate(5, 1, 0), nullptr);
  heap.FailAfter(0);
  EXPECT_EQ(ZV_Allocate(6, 1, ZV_ALLOC_MAY_FAIL), nullptr);
  void* debug = manager->AllocateDebug(7, 0, "file.cc", 12);
  debug = manager->ReallocateDebug(debug, 8, 0, "file.cc", 13);
  ZV_Release(nullptr, 0);
  ZV_Release(block, 0);
  manager->Release(debug, 0);
  ZV_Allocate(0x80000000, 1, 0);  // refused before the heap: only the report

  // A heap failure is observed first and then reported, while MAY_FAIL gives only the observation.
  // The debug routines go to the debug observer entries. Releasing null gives no event. A request
  // refused by the rule never reaches the observer and is only reported.
  const std::vector<std::string> expected = {
      "allocated 10", "reallocated 20",      "failed 5",  "out of memory tag",   "failed 6",
      "allocated 7 at file.cc:12",           "reallocated-debug 8", "released", "released",
      "out of memory tag",
  };
  EXPECT_EQ(g_events, expected);
}

TEST(MemoryTest, BytesRoutinesSkipTheSizeRuleButReport) {
  ScopedHeapFault heap;
  // With the heap limited to 1000 bytes, a request of 0x80000000 bytes that reaches the heap fails
  // there.
  heap.SetLimit(1000);
  EXPECT_EQ(ZV_AllocateBytes(0x80000000, ZV_ALLOC_MAY_FAIL), nullptr);
  // The byte routine sent 0x80000000 to the heap, although the size rule above refuses that
  // product for ZV_Allocate.
  EXPECT_EQ(heap.sizes, std::vector<size_t>{0x80000000});  // reached the heap
  EXPECT_EQ(heap.reports, 0);
  void* block = ZV_ReallocateBytes(nullptr, 10, 0);
  ASSERT_NE(block, nullptr);
  // The count includes the failed request, so allocations counts attempts.
  EXPECT_EQ(heap.allocations, 2);
  // 5000 bytes exceeds the limit of 1000, and without MAY_FAIL the heap failure is reported.
  EXPECT_EQ(ZV_ReallocateBytes(block, 5000, 0), nullptr);
  EXPECT_EQ(heap.reports, 1);
  ZV_ReleasePlain(block);
  EXPECT_EQ(heap.releases, 1);
}

TEST(MemoryTest, ZeroByteRequestsNeverFreeOrFailSilently) {
  // The standard heap may answer 0 bytes with null, and realloc to 0 may free.
  void* block = ZV_AllocateBytes(0, 0);
  ASSERT_NE(block, nullptr);
  void* same = ZV_ReallocateBytes(block, 0, 0);
  ASSERT_NE(same, nullptr);
  ZV_Release(same, 0);
}

struct Counted : CZV_Object {
  Counted() { ++constructed; }
  ~Counted() { ++destroyed; }
  static int constructed;
  static int destroyed;
  // The payload gives the object a size of its own, so the recorded request can be compared with
  // sizeof(Counted).
  char payload[40];
};
int Counted::constructed = 0;
int Counted::destroyed = 0;

TEST(MemoryTest, ObjectNewGoesThroughTheManagerAndFailsWithoutConstructing) {
  ScopedHeapFault heap;
  Counted::constructed = Counted::destroyed = 0;
  Counted* object = new Counted;
  ASSERT_NE(object, nullptr);
  // The object's operator new asks the manager for exactly sizeof(Counted).
  EXPECT_EQ(heap.sizes, std::vector<size_t>{sizeof(Counted)});
  delete object;
  EXPECT_EQ(heap.releases, 1);
  EXPECT_EQ(Counted::destroyed, 1);

  heap.FailAfter(0);
  // A failed allocation makes new yield null instead of throwing, and the failure is reported
  // once.
  EXPECT_EQ(new Counted, nullptr);
  EXPECT_EQ(Counted::constructed, 1);  // no constructor ran on null
  EXPECT_EQ(heap.reports, 1);

  // Array new constructs three objects, taking the counter from 1 to 4, and delete[] destroys all
  // three.
  Counted* many = new Counted[3];
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(Counted::constructed, 4);
  delete[] many;
  EXPECT_EQ(Counted::destroyed, 4);
}

// A caller's own hooks: count what goes through them.
struct CountingHooks {
  // Must stay the first member, because the callbacks cast the ZV_AllocatorHooks pointer back to
  // the whole CountingHooks.
  ZV_AllocatorHooks hooks;
  int allocations = 0;
  int releases = 0;
};
void* CountingAllocate(ZV_AllocatorHooks* hooks, size_t size) {
  ++reinterpret_cast<CountingHooks*>(hooks)->allocations;
  // Counts the call, then hands it to the shared hook routine, so the request still reaches a
  // manager.
  return ZV_HookAllocate(hooks, size);
}
void CountingRelease(ZV_AllocatorHooks* hooks, void* block) {
  ++reinterpret_cast<CountingHooks*>(hooks)->releases;
  ZV_HookRelease(hooks, block);
}

TEST(MemoryTest, HooksRouteToTheirManager) {
  ScopedHeapFault heap;
  ZV_AllocatorHooks* defaults = ZV_GetDefaultHooks();
  // The default hooks are bound to the global manager.
  EXPECT_EQ(defaults->manager, ZV_GetHeapManager());
  void* block = ZV_AllocateWith(24, defaults);
  block = ZV_ReallocateWith(block, 48, defaults);
  ASSERT_NE(block, nullptr);
  ZV_ReleaseWith(block, defaults);
  // Allocation and then the grow each reached the heap with their own size. Only the final release
  // is counted.
  EXPECT_EQ(heap.sizes, (std::vector<size_t>{24, 48}));
  EXPECT_EQ(heap.releases, 1);

  // Zero and oversized requests through the hooks follow the allocation rule.
  EXPECT_EQ(defaults->allocate(defaults, 0), nullptr);
  EXPECT_EQ(defaults->allocate(defaults, 0x80000000), nullptr);
  EXPECT_EQ(defaults->allocate_debug(defaults, 0x80000000, "f", 1), nullptr);
  EXPECT_EQ(heap.sizes.size(), 2u);
  EXPECT_EQ(heap.reports, 2);

  // A copy of the defaults with only allocate and release replaced; the other entries still route
  // to the default manager.
  CountingHooks counting{*defaults};
  counting.hooks.allocate = CountingAllocate;
  counting.hooks.release = CountingRelease;
  block = ZV_AllocateWith(8, &counting.hooks);
  ZV_ReleaseWith(block, &counting.hooks);
  EXPECT_EQ(counting.allocations, 1);
  EXPECT_EQ(counting.releases, 1);

  block = ZV_AllocateWith(8, nullptr);  // null: the global manager
  ZV_ReleaseWith(block, nullptr);
  EXPECT_EQ(heap.sizes.back(), 8u);
  // Releases now total three: the first block, the counting block and this one.
  EXPECT_EQ(heap.releases, 3);
}

TEST(MemoryTest, CopyAndFillAtEveryAlignment) {
  alignas(8) uint8_t source[64];
  for (int i = 0; i < 64; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
  // Every combination of destination offset and source offset from 0 to 3 within 8-aligned buffers
  // is tried. Sizes include 0, sizes below 4 and sizes that are not multiples of 4.
  for (int to = 0; to < 4; ++to) {
    for (int from = 0; from < 4; ++from) {
      for (size_t size : {0, 1, 3, 4, 5, 17, 40}) {
        alignas(8) uint8_t copy[64] = {};
        alignas(8) uint8_t fill[64] = {};
        ZV_CopyAligned(copy + to, source + from, size);
        ZV_FillAligned(fill + to, 0x5A, size);
        for (int i = 0; i < 64; ++i) {
          // Bytes outside [to, to + size) must remain zero, so any write before or past the range
          // fails the test.
          const bool inside = i >= to && i < to + static_cast<int>(size);
          ASSERT_EQ(copy[i], inside ? source[from + i - to] : 0) << to << " " << from << " " << size;
          ASSERT_EQ(fill[i], inside ? 0x5A : 0);
        }
      }
    }
  }
}

}  // namespace
