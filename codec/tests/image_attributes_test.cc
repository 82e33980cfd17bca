/*
 * Checks that the tag store owns the heap values set in its image and Exif groups, and frees a
 * replaced value, the Exif block and everything on Clear or destruction.
 */
#include "codec/image_attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/tests/heap_fault.h"

namespace {

// Allocates through ZV_Allocate so that the ScopedHeapFault counters see the block the store later
// releases.
void* HeapValue(uint32_t value) {
  void* block = ZV_Allocate(1, sizeof(value), 0);
  std::memcpy(block, &value, sizeof(value));
  return block;
}

TEST(ImageExtrasTest, LookupAndClearFreeEveryValue) {
  ScopedHeapFault heap;
  {
    CCodec_ImageExtras extras;
    void* value = nullptr;
    EXPECT_FALSE(extras.Lookup(274, value));
    ASSERT_TRUE(extras.SetTagValue(extras.GetImageTags(), 274, HeapValue(6)));
    ASSERT_TRUE(extras.SetTagValue(extras.GetExifTags(), 271, HeapValue(1)));
    ASSERT_TRUE(extras.SetTagValue(extras.GetExifTags(), 271, HeapValue(2)));  // replaces and frees
    extras.SetExifBlock(static_cast<uint8_t*>(ZV_Allocate(10, 1, 0)), 10);
    EXPECT_EQ(extras.GetExifSize(), 10u);
    // Tag 274 was set in the image group and 271 in the Exif group, so one Lookup searches both.
    ASSERT_TRUE(extras.Lookup(274, value));
    EXPECT_EQ(*static_cast<uint32_t*>(value), 6u);
    ASSERT_TRUE(extras.Lookup(271, value));
    EXPECT_EQ(*static_cast<uint32_t*>(value), 2u);
    extras.Clear();
    EXPECT_FALSE(extras.Lookup(274, value));
    EXPECT_EQ(extras.GetExifData(), nullptr);
    // The store stays usable after Clear; this value is left for the destructor to free.
    EXPECT_TRUE(extras.SetTagValue(extras.GetImageTags(), 1, HeapValue(3)));
  }
  // Every block, including the replaced value 1 and the Exif block, must be released.
  EXPECT_EQ(heap.allocations, heap.releases);
}

}  // namespace
