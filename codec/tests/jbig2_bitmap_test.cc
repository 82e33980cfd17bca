// JBIG2 bitmaps: size limits, pixel access, sub-images, growth and the five
// combination operators, against a pixel-by-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/tests/jbig2_test_support.h"
#include "core/tests/heap_fault.h"

namespace {

using jbig2_test::RecordingModule;

CJBig2_Bitmap* RandomBitmap(CJBig2_Module* module, int32_t width, int32_t height, uint32_t seed) {
  CJBig2_Bitmap* bitmap = CJBig2_Bitmap::Create(module, width, height);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap->SetPixel(x, y, random() & 1);
  }
  return bitmap;
}

TEST(Jbig2BitmapTest, CreateLimits) {
  const struct {
    int32_t width, height;
    bool pixels;
    size_t requested;  // bytes asked of the heap, 0 for none
  } cases[] = {
      {1, 1, true, 4},
      {33, 2, true, 16},
      {0, 5, false, 0},
      {5, 0, false, 0},
      {-1, 5, false, 0},
      {5, -1, false, 0},
      {0x7FFFFFE0, 1, false, 0},  // passes the width test, but one row is over the byte limit
      {0x7FFFFFE1, 1, false, 0},
      {32, 26214399, true, 104857596},  // the last row count under the byte limit at stride 4
      {32, 26214400, false, 0},
  };
  for (const auto& c : cases) {
    RecordingModule module;
    ScopedHeapFault heap;
    heap.SetLimit(1 << 20);  // large blocks are refused, not allocated: only the request is seen
    CJBig2_Bitmap* bitmap = CJBig2_Bitmap::Create(&module, c.width, c.height);
    ASSERT_NE(bitmap, nullptr);
    const bool asked = std::find(heap.sizes.begin(), heap.sizes.end(), c.requested) != heap.sizes.end();
    EXPECT_EQ(c.requested != 0, asked) << c.width << "x" << c.height;
    if (c.requested <= (1 << 20)) {
      EXPECT_EQ(bitmap->HasPixels(), c.pixels) << c.width << "x" << c.height;
    }
    CJBig2_Bitmap::Destroy(bitmap);
  }
}

// A block from a heap full of garbage comes out white, so pixels read before
// they are written (forward AT pixels, rows not reached) are 0.
TEST(Jbig2BitmapTest, NewBlocksAreCleared) {
  class DirtyModule : public RecordingModule {
   public:
    void* AllocateArray(uint32_t count, uint32_t unit) override {
      void* block = RecordingModule::AllocateArray(count, unit);
      if (block) std::memset(block, 0xA5, static_cast<size_t>(count) * unit);
      return block;
    }
  } module;
  CJBig2_Bitmap* bitmap = CJBig2_Bitmap::Create(&module, 77, 9);
  ASSERT_TRUE(bitmap->HasPixels());
  EXPECT_TRUE(std::all_of(bitmap->data, bitmap->data + bitmap->stride * 9, [](uint8_t b) { return b == 0; }));
  CJBig2_Bitmap::Destroy(bitmap);
}

TEST(Jbig2BitmapTest, WithoutPixelsEverythingIsANoOp) {
  RecordingModule module;
  CJBig2_Bitmap* empty = CJBig2_Bitmap::Create(&module, -3, 10);
  CJBig2_Bitmap* other = RandomBitmap(&module, 10, 10, 1);
  EXPECT_EQ(empty->GetPixel(0, 0), 0);
  EXPECT_EQ(empty->SetPixel(0, 0, 1), 0);
  EXPECT_EQ(empty->ComposeTo(other, 0, 0, JBIG2_COMPOSE_OR), 0);
  EXPECT_EQ(other->ComposeTo(empty, 0, 0, JBIG2_COMPOSE_OR), 0);
  EXPECT_FALSE(empty->Expand(20, 0));
  empty->Fill(1);
  empty->CopyLine(0, 1);
  CJBig2_Bitmap* sub = empty->SubImage(0, 0, 4, 4);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(jbig2_test::FromBitmap(sub).rows, jbig2_test::Bytes(4, 0));
  EXPECT_EQ(empty->SubImage(0, 0, 0, 4), nullptr);
  EXPECT_EQ(other->GetPixel(10, 0), 0);
  EXPECT_EQ(other->GetPixel(-1, 0), 0);
  EXPECT_EQ(other->SetPixel(0, 10, 1), 0);
  CJBig2_Bitmap::Destroy(sub);
  CJBig2_Bitmap::Destroy(empty);
  CJBig2_Bitmap::Destroy(other);
}

int32_t Combine(int32_t op, int32_t d, int32_t s) {
  switch (op) {
    case JBIG2_COMPOSE_AND:
      return d & s;
    case JBIG2_COMPOSE_XOR:
      return d ^ s;
    case JBIG2_COMPOSE_XNOR:
      return 1 - (d ^ s);
    case JBIG2_COMPOSE_REPLACE:
      return s;
    default:
      return d | s;
  }
}

// Every operator (the reserved ones compose as OR) at offsets of every bit
// alignment, partly outside either way, with and without a source
// rectangle, against a pixel-by-pixel model.
TEST(Jbig2BitmapTest, ComposeMatchesPixelModel) {
  RecordingModule module;
  const struct {
    int32_t sw, sh, x, y;
    JBig2Rect rect;  // right 0: whole source
  } placements[] = {
      {37, 11, 0, 0, {}},    {37, 11, 5, 3, {}},     {37, 11, -3, -2, {}},   {37, 11, 60, 20, {}},
      {8, 4, 16, 1, {}},     {1, 1, 69, 23, {}},     {100, 30, -17, 0, {}},  {3, 2, 31, 7, {}},
      {64, 9, 7, 7, {}},     {37, 11, 9, 2, {0, 3, 37, 8}}, {37, 11, -4, 1, {5, 0, 30, 11}},
  };
  for (int32_t op = 0; op <= 6; ++op) {
    for (const auto& p : placements) {
      CJBig2_Bitmap* source = RandomBitmap(&module, p.sw, p.sh, 7 + op);
      CJBig2_Bitmap* dest = RandomBitmap(&module, 70, 24, 11 + op);
      CJBig2_Bitmap* before = CJBig2_Bitmap::Copy(dest);
      const JBig2Rect whole = {0, 0, p.sw, p.sh};
      const JBig2Rect r = p.rect.right ? p.rect : whole;
      const int32_t combined = source->ComposeRectTo(dest, p.x, p.y, op, p.rect.right ? &p.rect : nullptr);
      bool any = false;
      for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 70; ++x) {
          const int32_t sx = x - p.x + r.left;
          const int32_t sy = y - p.y + r.top;
          int32_t expected = before->GetPixel(x, y);
          if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) {
            expected = Combine(op, expected, source->GetPixel(sx, sy));
            any = true;
          }
          ASSERT_EQ(dest->GetPixel(x, y), expected) << "op " << op << " at " << p.x << "," << p.y << " pixel " << x
                                                    << "," << y;
        }
      }
      EXPECT_EQ(combined, any ? 1 : 0);
      // Padding bits of the destination rows stay as they were.
      for (int32_t y = 0; y < 24; ++y) {
        EXPECT_EQ(dest->Row(y)[8] & 0x03, before->Row(y)[8] & 0x03);
        EXPECT_EQ(dest->Row(y)[9], before->Row(y)[9]);
      }
      CJBig2_Bitmap::Destroy(source);
      CJBig2_Bitmap::Destroy(dest);
      CJBig2_Bitmap::Destroy(before);
    }
  }
}

TEST(Jbig2BitmapTest, ComposeOffsetLimits) {
  RecordingModule module;
  CJBig2_Bitmap* source = RandomBitmap(&module, 4, 4, 3);
  CJBig2_Bitmap* dest = CJBig2_Bitmap::Create(&module, 8, 8);
  dest->Fill(1);
  const struct {
    int32_t x, y;
    int32_t result;
  } cases[] = {
      {-1048576, 0, 0},  // accepted, but nothing overlaps
      {1048576, 0, 0},   {0, -1048576, 0}, {-1048577, 0, 0}, {0, 1048577, 0}, {2, 2, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(source->ComposeTo(dest, c.x, c.y, JBIG2_COMPOSE_AND), c.result);
  // A huge destination is not needed to see the limit: a source placed at the
  // limit with its right part inside would still draw.
  CJBig2_Bitmap* wide = CJBig2_Bitmap::Create(&module, 1048576 + 5, 1);
  ASSERT_TRUE(wide->HasPixels());
  EXPECT_EQ(source->ComposeTo(wide, 1048576, 0, JBIG2_COMPOSE_REPLACE), 1);
  EXPECT_EQ(source->ComposeTo(wide, 1048577, 0, JBIG2_COMPOSE_REPLACE), 0);
  CJBig2_Bitmap::Destroy(wide);
  CJBig2_Bitmap::Destroy(source);
  CJBig2_Bitmap::Destroy(dest);
}

TEST(Jbig2BitmapTest, OperatorTruthTable) {
  RecordingModule module;
  // d and s pairs: (0,0), (0,1), (1,0), (1,1).
  const struct {
    int32_t op;
    uint8_t expected;  // the four results, most significant first
  } cases[] = {{JBIG2_COMPOSE_OR, 0x7}, {JBIG2_COMPOSE_AND, 0x1}, {JBIG2_COMPOSE_XOR, 0x6},
               {JBIG2_COMPOSE_XNOR, 0x9}, {JBIG2_COMPOSE_REPLACE, 0x5}};
  for (const auto& c : cases) {
    CJBig2_Bitmap* source = CJBig2_Bitmap::Create(&module, 4, 1);
    CJBig2_Bitmap* dest = CJBig2_Bitmap::Create(&module, 4, 1);
    source->data[0] = 0x50;  // 0 1 0 1
    dest->data[0] = 0x30;    // 0 0 1 1
    source->ComposeTo(dest, 0, 0, c.op);
    EXPECT_EQ(dest->data[0] >> 4, c.expected) << c.op;
    CJBig2_Bitmap::Destroy(source);
    CJBig2_Bitmap::Destroy(dest);
  }
}

// Sub-images read 0 outside the source, also where the source's padding
// bits are set (a page filled with 1).
TEST(Jbig2BitmapTest, SubImageClipsToTheSource) {
  RecordingModule module;
  CJBig2_Bitmap* page = CJBig2_Bitmap::Create(&module, 20, 6);
  page->Fill(1);
  const struct {
    int32_t x, y, w, h;
  } cases[] = {{0, 0, 20, 6}, {3, 1, 10, 4}, {-5, -2, 12, 5}, {15, 4, 20, 10}, {-100, -100, 5, 5}, {19, 5, 9, 1}};
  for (const auto& c : cases) {
    CJBig2_Bitmap* sub = page->SubImage(c.x, c.y, c.w, c.h);
    ASSERT_NE(sub, nullptr);
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        EXPECT_EQ(sub->GetPixel(x, y), page->GetPixel(c.x + x, c.y + y)) << c.x << "," << c.y << " " << x << "," << y;
      }
      // Its own padding bits are 0.
      for (int32_t x = c.w; x < sub->stride * 8; ++x) EXPECT_EQ((sub->Row(y)[x / 8] >> (7 - x % 8)) & 1, 0);
    }
    CJBig2_Bitmap::Destroy(sub);
  }
  CJBig2_Bitmap::Destroy(page);
}

TEST(Jbig2BitmapTest, CopyLineAndExpand) {
  RecordingModule module;
  CJBig2_Bitmap* bitmap = RandomBitmap(&module, 40, 3, 5);
  bitmap->CopyLine(2, 0);
  EXPECT_EQ(std::memcmp(bitmap->Row(2), bitmap->Row(0), bitmap->stride), 0);
  bitmap->CopyLine(1, -1);
  EXPECT_TRUE(std::all_of(bitmap->Row(1), bitmap->Row(1) + bitmap->stride, [](uint8_t b) { return b == 0; }));
  const uint8_t first = bitmap->Row(0)[0];
  ASSERT_TRUE(bitmap->Expand(6, 1));
  EXPECT_EQ(bitmap->height, 6);
  EXPECT_EQ(bitmap->Row(0)[0], first);
  EXPECT_TRUE(std::all_of(bitmap->Row(3), bitmap->Row(3) + 3 * bitmap->stride, [](uint8_t b) { return b == 0xFF; }));
  EXPECT_FALSE(bitmap->Expand(5, 0));  // not a growth
  // The size cap of Create holds for growth too: no request is made.
  {
    ScopedHeapFault heap;
    EXPECT_FALSE(bitmap->Expand(104857600 / 8, 0));
    EXPECT_FALSE(bitmap->Expand(INT32_MAX, 0));
    EXPECT_TRUE(heap.sizes.empty());
  }
  EXPECT_EQ(bitmap->height, 6);
  CJBig2_Bitmap::Destroy(bitmap);
}

}  // namespace
