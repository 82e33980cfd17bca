/*
 * Tests the growable byte buffer and its text variants: how much capacity a growth adds, appends
 * that copy from the buffer's own storage, and refused growth when the heap fails or a size leaves
 * the int32 range. It also covers handing the storage to the caller and number and UTF-16
 * formatting. ScopedHeapFault makes allocations fail on demand and counts reallocations.
 */
#include "core/data_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tests/heap_fault.h"

namespace {

TEST(DataBufferTest, GrowthTable) {
  struct Case {
    int32_t grow_step;
    int32_t capacity;  // before
    int32_t size;
    int32_t extra;
    int32_t expected;  // capacity after
  };
  // With grow_step 0 the expected values fit rounding size + extra up to a multiple of a step that
  // is a quarter of the old capacity, at least 128. For example, 3000 + 5000 = 8000 with step 4000
  // / 4 = 1000 stays 8000. A set step of 10 rounds 5 + 6 = 11 up to 20.
  const Case cases[] = {
      {0, 0, 0, 1, 128},         // a quarter of nothing: at least 128
      {0, 1000, 1000, 1, 1250},  // a quarter of 1000
      {0, 1000, 0, 1000, 1000},  // fits: nothing to do
      {0, 512, 500, 100, 640},   // rounded up to a multiple of the step (128)
      {0, 4000, 3000, 5000, 8000},
      {10, 0, 0, 1, 10},
      {10, 10, 5, 6, 20},
  };
  for (const Case& c : cases) {
    CZV_DataBuffer buffer;
    ASSERT_TRUE(buffer.EstimateSize(c.capacity, c.grow_step));
    // A null source is accepted for the append; the capacity must still be the one EstimateSize
    // set.
    ASSERT_TRUE(buffer.AppendBlock(nullptr, c.size));
    ASSERT_EQ(buffer.GetCapacity(), c.capacity);
    ASSERT_TRUE(buffer.ExpandBy(c.extra));
    EXPECT_EQ(buffer.GetCapacity(), c.expected) << c.capacity << "+" << c.extra;
    EXPECT_EQ(buffer.GetSize(), c.size);
  }
}

TEST(DataBufferTest, AppendsAndFailures) {
  ScopedHeapFault heap;
  CZV_DataBuffer buffer(ZV_GetDefaultHooks());
  ASSERT_TRUE(buffer.AppendBlock("abcdefgh", 8));
  // The source lies inside the buffer, whose storage may move as it grows. Each later append
  // copies the whole buffer onto its end, doubling 11 bytes ten times to 11 << 10.
  ASSERT_TRUE(buffer.AppendBlock(buffer.GetBuffer() + 2, 3));  // its own bytes
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(buffer.AppendBlock(buffer.GetBuffer(), buffer.GetSize()));
  EXPECT_EQ(buffer.GetSize(), 11 << 10);
  EXPECT_EQ(std::string(buffer.GetByteView().GetPtr(), 11), "abcdefghcde");
  // A failed growth writes nothing and keeps the bytes; the buffer is marked.
  heap.FailAfter(0);
  const int32_t size = buffer.GetSize();
  // Appending as many bytes as the capacity always needs more room, so the failing heap is
  // reached.
  EXPECT_FALSE(buffer.AppendBlock("x", buffer.GetCapacity()));
  EXPECT_EQ(buffer.GetSize(), size);
  EXPECT_TRUE(buffer.HasFailed());
  EXPECT_EQ(buffer.GetBuffer()[size - 1], 'e');
  buffer.Clear();
  EXPECT_FALSE(buffer.HasFailed());
  // Sizes that pass the int range are refused without asking the heap.
  const int before = heap.reallocations;
  ASSERT_TRUE(buffer.AppendBlock(nullptr, 100));
  EXPECT_FALSE(buffer.ExpandBy(INT32_MAX));
  EXPECT_FALSE(buffer.AppendBlock("x", -1));
  EXPECT_EQ(heap.reallocations, before);
  EXPECT_EQ(buffer.GetSize(), 100);

  // The storage is handed over and the buffer left empty; it is released with the same hooks the
  // buffer was built with.
  uint8_t* data = buffer.DetachBuffer();
  EXPECT_EQ(buffer.GetCapacity(), 0);
  ZV_ReleaseWith(data, ZV_GetDefaultHooks());
}

TEST(DataBufferTest, TextBuffers) {
  CZV_TextBuffer8 text;
  // Doubles print with six significant digits and drop a zero fraction, and values past the int32
  // range print as ±2147483647. So -1e40 gives -2147483647, then AppendInt(0) and the NaN each add
  // a 0.
  text << "x=" << -2147483647 - 1 << " y=" << 12.345678 << " z=" << 2.0 << " w=" << 1e40 << " v=" << -1e40;
  text.AppendInt(0).AppendFloat(std::nan(""));
  EXPECT_EQ(std::string(text.GetByteView().GetPtr(), static_cast<size_t>(text.GetSize())),
            "x=-2147483648 y=12.3457 z=2 w=2147483647 v=-214748364700");
  CZV_HeapText heap_text;
  EXPECT_EQ(text.CopyToHeapText(heap_text), text.GetSize());
  EXPECT_STREQ(heap_text.GetBytes(), "x=-2147483648 y=12.3457 z=2 w=2147483647 v=-214748364700");

  CZV_TextBuffer16 wide;
  for (char16_t u : std::u16string(u"wide")) wide.AppendChar(u);
  wide.AppendView(u" text");
  // GetLength counts UTF-16 units and GetSize bytes; CopyToHeapText returns the count in the
  // buffer's own units, bytes for the 8-bit buffer and characters here.
  EXPECT_EQ(wide.GetLength(), 9);
  EXPECT_EQ(wide.GetSize(), 18);
  EXPECT_EQ(wide.GetWideView(), CZV_String16View(u"wide text"));
  EXPECT_EQ(wide.CopyToHeapText(heap_text), 9);
  EXPECT_EQ(heap_text.GetWideView(), CZV_String16View(u"wide text"));
}

}  // namespace
