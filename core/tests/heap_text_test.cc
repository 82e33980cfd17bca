/*
 * Tests CZV_HeapText, which keeps narrow or char16_t text in a heap block obtained through a
 * caller's ZV_AllocatorHooks or, when the hooks are null, through the global heap manager.
 * CountingHooks wraps the default hooks so a test sees each requested size and every release, and
 * ScopedHeapFault replaces the global manager's heap to record requests and fail one on demand. A
 * second test checks TrimRight against various character sets.
 */
#include "core/heap_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tests/heap_fault.h"

namespace {

// Hooks that count their calls and forward to the default record's routines.
struct CountingHooks {
  // Must stay the first member: the callbacks cast the hooks pointer back to CountingHooks.
  ZV_AllocatorHooks hooks;
  int allocations = 0;
  int releases = 0;
  size_t last_size = 0;
};

void* CountedAllocate(ZV_AllocatorHooks* hooks, size_t size) {
  auto* self = reinterpret_cast<CountingHooks*>(hooks);
  ++self->allocations;
  self->last_size = size;
  return ZV_HookAllocate(hooks, size);
}

void CountedRelease(ZV_AllocatorHooks* hooks, void* block) {
  ++reinterpret_cast<CountingHooks*>(hooks)->releases;
  ZV_HookRelease(hooks, block);
}

CountingHooks MakeHooks() {
  // Copies the default record and replaces only allocate and release, so every other field stays
  // as the default record has it.
  CountingHooks h{*ZV_GetDefaultHooks()};
  h.hooks.allocate = CountedAllocate;
  h.hooks.release = CountedRelease;
  return h;
}

TEST(HeapTextTest, BytesAndWideThroughHooks) {
  CountingHooks hooks = MakeHooks();
  {
    CZV_HeapText text;
    EXPECT_EQ(text.SetBytes("name", &hooks.hooks), 4);
    // Four bytes plus a terminator make a request of 5.
    EXPECT_EQ(hooks.last_size, 5u);
    EXPECT_STREQ(text.GetBytes(), "name");
    EXPECT_EQ(text.SetWide(u"\u00e9t\u00e9", &hooks.hooks), 3);  // the old text is freed first
    EXPECT_EQ(hooks.releases, 1);
    // Three char16_t units plus a terminator, at two bytes each, make 8.
    EXPECT_EQ(hooks.last_size, 8u);
    EXPECT_EQ(std::u16string(text.GetWide()), u"\u00e9t\u00e9");
    EXPECT_EQ(text.GetWideView().GetLength(), 3);
    // Three allocations and three releases in all mean that setting empty text frees the old block
    // and allocates nothing.
    EXPECT_EQ(text.SetBytes(CZV_String8View(), &hooks.hooks), 0);
    EXPECT_STREQ(text.GetBytes(), "");
    EXPECT_EQ(text.SetBytes("again", &hooks.hooks), 5);
  }  // the destructor releases through the same hooks
  EXPECT_EQ(hooks.allocations, 3);
  EXPECT_EQ(hooks.releases, 3);

  ScopedHeapFault heap;
  CZV_HeapText global;
  EXPECT_EQ(global.SetBytes("abc", nullptr), 3);  // null hooks: the global manager
  EXPECT_EQ(heap.sizes.back(), 4u);
  // The next allocation fails: SetWide returns 0 and the text is empty, with its old block already
  // released.
  heap.FailAfter(0);
  EXPECT_EQ(global.SetWide(u"xyz", nullptr), 0);
  EXPECT_TRUE(global.IsEmpty());
  EXPECT_EQ(heap.releases, 1);
  global.Free(nullptr);
  global.Free(nullptr);
}

TEST(HeapTextTest, TrimRight) {
  struct Case {
    const char16_t* text;
    const char16_t* set;
    const char16_t* expected;
  };
  // A null or empty set removes nothing; otherwise trailing units in the set are removed until one
  // is not, so "a b " loses ' ', 'b' and ' '.
  const Case cases[] = {
      {u"value \t\r\n", u" \t\r\n", u"value"}, {u"   ", u" ", u""},       {u"abc", u"", u"abc"},
      {u"abc", nullptr, u"abc"},              {u"a b ", u"b ", u"a"},   {u"xyz", u"q", u"xyz"},
  };
  for (const Case& c : cases) {
    CZV_HeapText text;
    text.SetWide(c.text, nullptr);
    text.TrimRight(c.set);
    EXPECT_EQ(std::u16string(text.GetWide()), c.expected);
    EXPECT_EQ(text.GetLength(), static_cast<int32_t>(std::u16string(c.expected).size()));
  }
  // Trimming a text that was never set leaves it empty.
  CZV_HeapText empty;
  empty.TrimRight(u" ");
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
