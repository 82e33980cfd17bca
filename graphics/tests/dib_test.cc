/*
 * Unit tests for the device-independent bitmap class, covering creation limits, allocation under
 * injected heap faults, default and copied palettes, separate alpha masks, clearing, overlap
 * clipping, cloning, flipping, transfer between bitmaps, scanline resampling, channel loading and
 * filling, the storer and extractor wrappers, and the bitmap-info header builder. The helpers work
 * together: Make yields an owned, zeroed bitmap in a unique_ptr with the bitmap deleter, Row
 * copies the leading bytes of a scanline for vector comparison, and Bit reads one pixel of a 1-bit
 * row. ExactBits wraps an external buffer of exactly pitch * height bytes. Each test builds its
 * own bitmaps, so no state is shared between them.
 */
#include "graphics/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/tests/heap_fault.h"
#include "graphics/bitmap_storer.h"
#include "graphics/convert.h"
#include "graphics/graphics_module.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

// A failed Create is only recorded as a test failure; the empty bitmap is still returned, so later
// calls in the caller run against an object with no pixels.
Bitmap Make(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format)) << width << "x" << height << " " << std::hex << format;
  return bitmap;
}

// Each row gives size, format, an external pitch (0 lets Create allocate and choose the pitch),
// the expected result and the pitch then reported. Owned pitches round up to 4 bytes: 3 RGB24
// pixels are 9 bytes, giving 12, and 9 one-bit pixels are 2 bytes, giving 4. The limit rows: width
// 0x7FFFFFE0 / 32 + 1 at 32 bits pushes the row's bit count past 0x7FFFFFE0. A width of 1024 at
// RGB32 is 4096 bytes per row, and 0x40001 such rows exceed 0x40000000. External pitches are taken
// as given, not rounded.
TEST(DibTest, CreateLimits) {
  const struct {
    int32_t width, height, format, pitch;
    bool ok;
    int32_t expected_pitch;
  } cases[] = {
      {1, 1, ZV_FMT_ARGB32, 0, true, 4},
      {3, 1, ZV_FMT_RGB24, 0, true, 12},
      {9, 2, ZV_FMT_RGB1, 0, true, 4},
      {0x7FFFFFE0 / 32 + 1, 1, ZV_FMT_RGB32, 0, false, 0},
      {0x7FFFFFE0 / 32, 5, ZV_FMT_RGB32, 0, false, 0},  // rows of 0x0FFFFFFC bytes: five are too many
      {0, 1, ZV_FMT_RGB8, 0, false, 0},
      {1, 0, ZV_FMT_RGB8, 0, false, 0},
      {-5, 1, ZV_FMT_RGB8, 0, false, 0},
      {4, 4, ZV_FMT_RGB8, -4, false, 0},
      {1024, 0x40000000 / 4096 + 1, ZV_FMT_RGB32, 0, false, 0},  // pitch * height over 0x40000000
      {8, 8, ZV_FMT_RGB24, 24, true, 24},                         // a pitch of exactly a row
      {8, 8, ZV_FMT_RGB24, 23, false, 0},                         // rows would overlap
      {9, 1, ZV_FMT_RGB1, 1, false, 0},                           // 9 bits need 2 bytes
      {9, 1, ZV_FMT_RGB1, 2, true, 2},
      {4, 4, 0x010, 0, false, 0},  // no such depth
      {4, 4, 0x100, 0, false, 0},
  };
  for (const auto& c : cases) {
    // Pitch 0 and the negative pitch both leave the vector empty, so Create gets nullptr; in the
    // -4 case that null comes with the negative pitch.
    std::vector<uint8_t> external(c.pitch > 0 ? static_cast<size_t>(c.pitch) * c.height : 0);
    CZV_DIBitmap bitmap;
    EXPECT_EQ(bitmap.Create(c.width, c.height, c.format, external.empty() ? nullptr : external.data(), c.pitch),
              c.ok)
        << c.width << "x" << c.height << " format " << std::hex << c.format << " pitch " << std::dec << c.pitch;
    // A refused Create reports pitch 0, just as width, height and buffer stay empty below.
    EXPECT_EQ(bitmap.GetPitch(), c.expected_pitch) << c.width;
    if (!c.ok) {
      EXPECT_EQ(bitmap.GetWidth(), 0);
      EXPECT_EQ(bitmap.GetHeight(), 0);
      EXPECT_EQ(bitmap.GetPixelBuffer(), nullptr);
    }
  }
}

TEST(DibTest, CreateAllocation) {
  // A huge owned buffer (0x40000000 bytes) fails quietly at the large-allocation
  // threshold; the bitmap stays empty.
  ScopedHeapFault heap;
  // 0x4000 * 0x4000 pixels * 4 bytes is 0x40000000, far above this 0x10000000 limit, so the single
  // pixel-buffer request is the one that fails.
  heap.SetLimit(0x10000000);
  CZV_DIBitmap big;
  EXPECT_FALSE(big.Create(0x4000, 0x4000, ZV_FMT_RGB32));
  EXPECT_EQ(big.GetPixelBuffer(), nullptr);
  EXPECT_EQ(heap.reports, 0);
  // Owned buffers are zeroed, with 4 bytes of slack.
  heap.sizes.clear();
  Bitmap small = Make(3, 2, ZV_FMT_RGB24);
  // 3 RGB24 pixels pad to a 12-byte pitch, and two rows plus the 4 slack bytes make a request of
  // 28.
  EXPECT_EQ(heap.sizes.back(), 12u * 2 + 4);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(small->GetPixelBuffer()[i], 0);
  // The mask of an alpha format that cannot be built fails Create and frees
  // the buffer.
  const int live = heap.allocations - heap.failures - heap.releases;
  // One more allocation is let through and a later one fails. The pixel buffer can then be
  // obtained while building the mask for the alpha format fails.
  heap.FailAfter(1);
  CZV_DIBitmap masked;
  EXPECT_FALSE(masked.Create(4, 4, ZV_FMT_RGB24A));
  EXPECT_EQ(masked.GetWidth(), 0);
  EXPECT_EQ(masked.GetPixelBuffer(), nullptr);
  // Live blocks are allocations minus failures minus releases. An unchanged count shows that the
  // buffer Create obtained was released again.
  EXPECT_EQ(heap.allocations - heap.failures - heap.releases, live);
}

// An RGB24A bitmap gets a separate MASK8 mask of the same size, initialised opaque; (row 2, x 4)
// is its last pixel. ARGB32 keeps alpha inside its pixels and has no separate mask.
TEST(DibTest, AlphaMasksAndPalettes) {
  Bitmap rgb24a = Make(5, 3, ZV_FMT_RGB24A);
  ASSERT_NE(rgb24a->GetAlphaMask(), nullptr);
  EXPECT_EQ(rgb24a->GetAlphaMask()->GetFormat(), ZV_FMT_MASK8);
  EXPECT_EQ(rgb24a->GetAlphaMask()->GetScanline(2)[4], 255);
  EXPECT_EQ(Make(5, 3, ZV_FMT_ARGB32)->GetAlphaMask(), nullptr);

  Bitmap rgb1 = Make(8, 1, ZV_FMT_RGB1);
  Bitmap rgb8 = Make(8, 1, ZV_FMT_RGB8);
  Bitmap cmyk1 = Make(8, 1, ZV_FMT_CMYK1);
  Bitmap cmyk8 = Make(8, 1, ZV_FMT_CMYK8);
  // Default palettes without a stored one: RGB1 is black then white, RGB8 maps index i to
  // 0xFFiiiiii, CMYK1 maps 0 to 0x000000FF and 1 to 0, and CMYK8 maps i to 255 - i (10 gives 245).
  EXPECT_EQ(rgb1->GetPaletteColour(0), 0xFF000000u);
  EXPECT_EQ(rgb1->GetPaletteColour(1), 0xFFFFFFFFu);
  EXPECT_EQ(rgb8->GetPaletteColour(0x42), 0xFF424242u);
  EXPECT_EQ(cmyk1->GetPaletteColour(0), 0x000000FFu);
  EXPECT_EQ(cmyk1->GetPaletteColour(1), 0u);
  EXPECT_EQ(cmyk8->GetPaletteColour(10), 245u);
  EXPECT_EQ(rgb8->GetPaletteColour(256), 0u);  // outside the palette
  // Without a palette the default one answers.
  EXPECT_EQ(cmyk8->FindPaletteIndex(0x11223300), 255);
  EXPECT_EQ(cmyk1->FindPaletteIndex(0x000000FF), 0);
  EXPECT_EQ(cmyk1->FindPaletteIndex(0x000000FE), 1);
  EXPECT_EQ(rgb1->FindPaletteIndex(0xFF0000FF), 1);
  EXPECT_EQ(rgb8->FindPaletteIndex(0xFF123456), 0x56);
  // SetPaletteColour builds the default palette first.
  rgb8->SetPaletteColour(3, 0xFFABCDEF);
  ASSERT_NE(rgb8->GetPalette(), nullptr);
  EXPECT_EQ(rgb8->GetPaletteColour(2), 0xFF020202u);
  EXPECT_EQ(rgb8->FindPaletteIndex(0xFFABCDEF), 3);
  EXPECT_EQ(rgb8->FindPaletteIndex(0xFF030303), -1);
  // A short palette fills only its own entries; a null one drops the palette.
  const uint32_t two[2] = {0xFF111111, 0xFF222222};
  Bitmap fresh = Make(2, 2, ZV_FMT_RGB8);
  // Entries past the copied two read as 0, not as the grey ramp.
  fresh->CopyPalette(two, 2);
  EXPECT_EQ(fresh->GetPaletteColour(1), 0xFF222222u);
  EXPECT_EQ(fresh->GetPaletteColour(2), 0u);
  fresh->CopyPalette(nullptr, 256);
  EXPECT_EQ(fresh->GetPalette(), nullptr);
  Bitmap rgb24 = Make(2, 2, ZV_FMT_RGB24);
  // A 24-bit format keeps no palette, so the copy is ignored.
  rgb24->CopyPalette(two, 2);
  EXPECT_EQ(rgb24->GetPalette(), nullptr);
}

// Mask pixel (x, row) holds row * 10 + x, so a copied value names its source position.
TEST(DibTest, CopyAlphaMask) {
  Bitmap target = Make(3, 2, ZV_FMT_RGB24A);
  Bitmap mask = Make(5, 4, ZV_FMT_MASK8);
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 5; ++x) mask->GetWritableScanline(row)[x] = static_cast<uint8_t>(row * 10 + x);
  EXPECT_FALSE(target->CopyAlphaMask(mask.get()));  // sizes differ
  // The fields are read as left, top, right, bottom, giving a 3x2 window that matches the target.
  // Target (0,0) takes mask (1,2) = 21, and target (2,1) takes mask (3,3) = 33.
  const CZV_IntRect clip{1, 2, 4, 4};
  ASSERT_TRUE(target->CopyAlphaMask(mask.get(), &clip));
  EXPECT_EQ(target->GetAlphaMask()->GetScanline(0)[0], 21);
  EXPECT_EQ(target->GetAlphaMask()->GetScanline(1)[2], 33);
  // A null mask resets the target's mask to opaque 255.
  ASSERT_TRUE(target->CopyAlphaMask(nullptr));
  EXPECT_EQ(target->GetAlphaMask()->GetScanline(1)[2], 255);
  const CZV_IntRect outside{10, 10, 20, 20};
  EXPECT_FALSE(target->CopyAlphaMask(mask.get(), &outside));
  // Formats without a separate mask refuse, even when a null mask is given.
  EXPECT_FALSE(Make(3, 2, ZV_FMT_ARGB32)->CopyAlphaMask(nullptr));
  EXPECT_FALSE(Make(3, 2, ZV_FMT_RGB24)->CopyAlphaMask(nullptr));
}

// Only the first bytes of the row are copied, so row padding never enters a comparison.
std::vector<uint8_t> Row(const CZV_DIBSource& bitmap, int32_t row, int32_t bytes) {
  const uint8_t* p = bitmap.GetScanline(row);
  return std::vector<uint8_t>(p, p + bytes);
}

TEST(DibTest, Clear) {
  Bitmap grey = Make(3, 2, ZV_FMT_RGB24);
  // With all three channels equal, every one of the 24 bytes becomes 0x80, including the 3 padding
  // bytes of each 12-byte row.
  grey->Clear(0xFF808080);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(grey->GetPixelBuffer()[i], 0x80);
  Bitmap rgb = Make(3, 2, ZV_FMT_RGB24);
  rgb->Clear(0xFF102030);
  // Otherwise pixels are written in B, G, R byte order.
  EXPECT_EQ(Row(*rgb, 1, 9), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10}));
  Bitmap cmyk = Make(2, 2, ZV_FMT_CMYK32);
  cmyk->Clear(0x11223344);
  // CMYK32 stores the value's bytes from the most significant down.
  EXPECT_EQ(Row(*cmyk, 1, 8), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}));
  Bitmap argb = Make(2, 2, ZV_FMT_ARGB32);
  argb->Clear(0x80102030);
  // ARGB32 stores B, G, R, then alpha.
  EXPECT_EQ(Row(*argb, 1, 8), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x80, 0x30, 0x20, 0x10, 0x80}));
  Bitmap mask8 = Make(2, 2, ZV_FMT_MASK8);
  mask8->Clear(0x7F000000);
  // MASK8 takes only the top (alpha) byte of the colour.
  EXPECT_EQ(Row(*mask8, 1, 2), (std::vector<uint8_t>{0x7F, 0x7F}));
  Bitmap mask1 = Make(9, 1, ZV_FMT_MASK1);
  mask1->Clear(0x01000000);
  // An alpha of 0x01 already sets the bits, including the 7 unused bits of the second byte.
  EXPECT_EQ(Row(*mask1, 0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  Bitmap rgb1 = Make(9, 1, ZV_FMT_RGB1);
  rgb1->Clear(0xFF0000FF);
  // This colour maps to palette index 1, as FindPaletteIndex gave above, so every bit is set.
  EXPECT_EQ(Row(*rgb1, 0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  rgb1->Clear(0xFF000000);
  EXPECT_EQ(Row(*rgb1, 0, 2), (std::vector<uint8_t>{0x00, 0x00}));
  // The alpha mask is left alone.
  Bitmap rgb24a = Make(2, 1, ZV_FMT_RGB24A);
  rgb24a->Clear(0x00123456);
  // The separate mask keeps its 255 even though the colour's alpha is 0.
  EXPECT_EQ(rgb24a->GetAlphaMask()->GetScanline(0)[1], 255);
}

TEST(DibTest, ClearWithColourOutsideThePaletteTakesTheNearestEntry) {
  // Entry 255 holds white: "not found" used as an index would paint it.
  Bitmap indexed = Make(4, 2, ZV_FMT_RGB8);
  std::vector<uint32_t> palette(256, 0xFFFFFFFF);
  palette[0] = 0xFF000000;
  palette[1] = 0xFFFF0000;
  palette[2] = 0xFF00FF00;
  palette[3] = 0xFFFF0000;  // equal to entry 1: the first wins
  indexed->CopyPalette(palette.data(), 256);
  // 0xFFF01010 is in no entry. The nearest is red, and of the equal entries 1 and 3 the lower
  // index is used.
  indexed->Clear(0xFFF01010);
  EXPECT_EQ(Row(*indexed, 1, 4), (std::vector<uint8_t>{1, 1, 1, 1}));
  indexed->Clear(0xFF00FF00);
  EXPECT_EQ(Row(*indexed, 0, 4), (std::vector<uint8_t>{2, 2, 2, 2}));
  // A two-entry palette: the nearer of them.
  Bitmap bits = Make(8, 1, ZV_FMT_RGB1);
  const uint32_t pair[2] = {0xFFFFFFFF, 0xFF000000};
  bits->CopyPalette(pair, 2);
  // Here entry 1 is black. Dark grey 0x20 is nearer black, so all 8 bits become 1. Light grey 0xE0
  // is nearer white, entry 0.
  bits->Clear(0xFF202020);
  EXPECT_EQ(Row(*bits, 0, 1), (std::vector<uint8_t>{0xFF}));
  bits->Clear(0xFFE0E0E0);
  EXPECT_EQ(Row(*bits, 0, 1), (std::vector<uint8_t>{0x00}));
}

TEST(DibTest, GetOverlapRect) {
  Bitmap dest = Make(100, 50, ZV_FMT_RGB24);
  const struct {
    int32_t dl, dt, w, h, sw, sh, sl, st;
    // Fields: dest left/top, width/height, source size, source left/top, then the expected
    // adjusted values.
    int32_t out_dl, out_dt, out_w, out_h, out_sl, out_st;
  } cases[] = {
      {10, 5, 20, 10, 200, 200, 0, 0, 10, 5, 20, 10, 0, 0},
      {-5, -3, 20, 10, 200, 200, 0, 0, 0, 0, 15, 7, 5, 3},        // cut at the destination's corner
      {90, 45, 20, 10, 200, 200, 7, 8, 90, 45, 10, 5, 7, 8},      // cut at its far edges
      {0, 0, 20, 10, 15, 200, 10, 0, 0, 0, 5, 10, 10, 0},         // cut to the source
      {0, 0, 20, 10, 200, 200, -4, -2, 4, 2, 16, 8, 0, 0},        // source window starts outside
      {101, 0, 20, 10, 200, 200, 0, 0, 101, 0, 0, 0, 0, 0},       // dest left past the width
      {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 200, 200, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0, 0},  // no overflow
      {0, 0, 5, 5, 200, 200, 300, 300, 0, 0, 0, 0, 0, 0},         // no overlap
  };
  for (const auto& c : cases) {
    // GetOverlapRect adjusts these copies in place. For example, dest left -5 becomes 0, width 20
    // shrinks to 15 and source left moves from 0 to 5.
    int32_t dl = c.dl, dt = c.dt, w = c.w, h = c.h, sl = c.sl, st = c.st;
    dest->GetOverlapRect(dl, dt, w, h, c.sw, c.sh, sl, st, nullptr);
    EXPECT_EQ(w, c.out_w) << c.dl << "," << c.dt << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.out_h) << c.dl << "," << c.dt;
    // When the overlap is empty, only the zero width and height are checked.
    if (c.out_w == 0) continue;
    EXPECT_EQ(dl, c.out_dl);
    EXPECT_EQ(dt, c.out_dt);
    EXPECT_EQ(sl, c.out_sl);
    EXPECT_EQ(st, c.out_st);
  }
}

// A 1-bit bitmap over a buffer exactly pitch * height bytes long, so that a
// read past the last row leaves the allocation (the sanitizer build sees it).
struct ExactBits {
  explicit ExactBits(int32_t width, int32_t height, int32_t pitch) : bytes(new uint8_t[pitch * height]) {
    // The 0x5A ^ i * 37 pattern makes neighbouring bits differ, so a misplaced bit read changes
    // the result.
    for (int i = 0; i < pitch * height; ++i) bytes[i] = static_cast<uint8_t>(0x5A ^ i * 37);
    // The external pitch is used unpadded; 32 pixels take exactly 4 bytes.
    EXPECT_TRUE(bitmap.Create(width, height, ZV_FMT_RGB1, bytes.get(), pitch));
  }
  std::unique_ptr<uint8_t[]> bytes;
  // Declared after bytes, so the bitmap is destroyed before the buffer it points into.
  CZV_DIBitmap bitmap;
};

int Bit(const CZV_DIBSource& bitmap, int32_t x, int32_t y) {
  // The leftmost pixel is the most significant bit; x 3 is byte 0 shifted right by 4.
  return bitmap.GetScanline(y)[x / 8] >> (7 - x % 8) & 1;
}

TEST(DibTest, CloneOfOneBitWindowStaysInsideTheSource) {
  ExactBits source(32, 3, 4);
  // Each window starts at a bit offset that is not a multiple of 8 (3, 25, 1), so the clone must
  // shift bits. The last windows reach the final byte of the final row.
  for (const CZV_IntRect clip : {CZV_IntRect{3, 0, 32, 3}, CZV_IntRect{25, 1, 32, 3}, CZV_IntRect{1, 2, 9, 3}}) {
    Bitmap copy(source.bitmap.Clone(&clip));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetWidth(), clip.right - clip.left);
    for (int y = 0; y < copy->GetHeight(); ++y)
      for (int x = 0; x < copy->GetWidth(); ++x)
        ASSERT_EQ(Bit(*copy, x, y), Bit(source.bitmap, clip.left + x, clip.top + y)) << x << "," << y;
  }
  // Source pixel 3 becomes pixel 0.
  const CZV_IntRect clip{3, 0, 32, 1};
  Bitmap copy(source.bitmap.Clone(&clip));
  EXPECT_EQ(Bit(*copy, 0, 0), Bit(source.bitmap, 3, 0));
  const CZV_IntRect empty{40, 0, 50, 1};
  // A window wholly beyond the 32-pixel width gives no clone.
  EXPECT_EQ(source.bitmap.Clone(&empty), nullptr);
}

// Pixel (x, y) holds y * 6 + x and its mask byte holds 100 more. The window {2, 1, 5, 3} is 3x2,
// so copy row 1 is source row 2, x 2..4: 14, 15, 16. Mask row 0 is source row 1: 108..110.
TEST(DibTest, CloneKeepsPaletteAndMaskWindow) {
  Bitmap source = Make(6, 4, ZV_FMT_RGB8A);
  source->SetPaletteColour(9, 0xFF010203);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      source->GetWritableScanline(y)[x] = static_cast<uint8_t>(y * 6 + x);
      source->GetAlphaMask()->GetWritableScanline(y)[x] = static_cast<uint8_t>(100 + y * 6 + x);
    }
  const CZV_IntRect clip{2, 1, 5, 3};
  Bitmap copy(source->Clone(&clip));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetFormat(), ZV_FMT_RGB8A);
  EXPECT_EQ(copy->GetPaletteColour(9), 0xFF010203u);
  EXPECT_EQ(Row(*copy, 1, 3), (std::vector<uint8_t>{14, 15, 16}));
  EXPECT_EQ(Row(*copy->GetAlphaMask(), 0, 3), (std::vector<uint8_t>{108, 109, 110}));
  Bitmap argb = Make(3, 1, ZV_FMT_ARGB32);
  argb->Clear(0x7F000000);
  // Extracts the alpha byte of each ARGB32 pixel into a new bitmap.
  Bitmap alpha(argb->CloneAlphaMask());
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(Row(*alpha, 0, 3), (std::vector<uint8_t>{0x7F, 0x7F, 0x7F}));
}

TEST(DibTest, FlipImage) {
  for (int32_t format : {ZV_FMT_RGB1, ZV_FMT_RGB8A, ZV_FMT_RGB24, ZV_FMT_ARGB32}) {
    Bitmap source = Make(11, 3, format);
    // Bytes per pixel come from the format's bit depth; 0 selects the bit-by-bit comparison for
    // the 1-bit format.
    const int32_t bytes = format == ZV_FMT_RGB1 ? 0 : ZV_FormatBpp(format) / 8;
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < source->GetPitch(); ++i) source->GetWritableScanline(y)[i] = static_cast<uint8_t>(y * 40 + i * 7);
    if (source->GetAlphaMask())
      for (int x = 0; x < 11; ++x) source->GetAlphaMask()->GetWritableScanline(0)[x] = static_cast<uint8_t>(x);
    // With both flags, pixel (x, y) must land at (10 - x, 2 - y), compared per bit or per pixel's
    // bytes.
    Bitmap flipped(source->FlipImage(true, true));
    ASSERT_NE(flipped, nullptr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) {
        if (bytes == 0) {
          ASSERT_EQ(Bit(*flipped, 10 - x, 2 - y), Bit(*source, x, y));
        } else {
          const uint8_t* mirrored = flipped->GetScanline(2 - y) + (10 - x) * bytes;
          ASSERT_EQ(0, std::memcmp(mirrored, source->GetScanline(y) + x * bytes, bytes)) << format;
        }
      }
    if (source->GetAlphaMask()) {
      // Source mask (row 0, x 0) holds 0, so the flipped mask must move it to row 2, x 10.
      EXPECT_EQ(flipped->GetAlphaMask()->GetScanline(2)[10], 0);
    }
    // With only the second flag set, whole rows match in reverse order with no horizontal
    // mirroring, padding included.
    Bitmap rows(source->FlipImage(false, true));
    EXPECT_EQ(Row(*rows, 0, rows->GetPitch()), Row(*source, 2, source->GetPitch()));
  }
}

TEST(DibTest, TransferBitmap) {
  Bitmap source = Make(4, 4, ZV_FMT_RGB24);
  source->Clear(0xFF204060);
  Bitmap dest = Make(6, 6, ZV_FMT_RGB24);
  // A 4x4 copy at (4,4) into 6x6 is cut to 2x2. In row 5, bytes 12..17 (pixels 4 and 5) receive B,
  // G, R, and rows above 4 stay zero.
  ASSERT_TRUE(dest->TransferBitmap(4, 4, 4, 4, source.get(), 0, 0));
  EXPECT_EQ(Row(*dest, 5, 18), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x40, 0x20, 0x60, 0x40, 0x20}));
  EXPECT_EQ(Row(*dest, 3, 3), (std::vector<uint8_t>{0, 0, 0}));
  // A destination rectangle wholly outside still counts as success.
  EXPECT_TRUE(dest->TransferBitmap(10, 10, 4, 4, source.get(), 0, 0));  // nothing to copy
  // Into a palette-less 8-bit bitmap: grey levels.
  Bitmap grey = Make(4, 1, ZV_FMT_RGB8);
  ASSERT_TRUE(grey->TransferBitmap(0, 0, 4, 1, source.get(), 0, 0));
  // Colour to palette-less 8-bit uses weights 30/59/11 on R, G, B: (960 + 3776 + 1056) / 100 = 57.
  EXPECT_EQ(grey->GetScanline(0)[3], (0x20 * 30 + 0x40 * 59 + 0x60 * 11) / 100);
  // Into one with a palette from another format: refused.
  grey->SetPaletteColour(0, 0xFF000000);
  // Once a palette is stored, a 24-bit source is refused.
  EXPECT_FALSE(grey->TransferBitmap(0, 0, 4, 1, source.get(), 0, 0));
  // 1 bpp bit by bit.
  ExactBits bits(16, 1, 2);
  Bitmap target = Make(16, 1, ZV_FMT_RGB1);
  // The 16-pixel copy at x 5 is cut to 11 pixels, reading from source x 2, so bits shift by 3
  // positions.
  ASSERT_TRUE(target->TransferBitmap(5, 0, 16, 1, &bits.bitmap, 2, 0));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(Bit(*target, 5 + x, 0), Bit(bits.bitmap, 2 + x, 0)) << x;
  EXPECT_EQ(Bit(*target, 4, 0), 0);
  CZV_DIBitmap empty;
  // A bitmap never created refuses any transfer.
  EXPECT_FALSE(empty.TransferBitmap(0, 0, 4, 4, source.get(), 0, 0));
}

TEST(DibTest, ResampleScanline) {
  Bitmap rgb = Make(4, 1, ZV_FMT_RGB24);
  for (int i = 0; i < 12; ++i) rgb->GetWritableScanline(0)[i] = static_cast<uint8_t>(i);
  uint8_t out[24] = {};
  // Arguments as used: row, output, output bits per pixel, output width, flip, clip left, clip
  // width. Four pixels stretched to 8 repeat each source pixel twice.
  rgb->ResampleScanline(0, out, 24, 8, false, 0, 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{0, 1, 2, 0, 1, 2, 3, 4, 5}));
  // Shrunk to 2 and flipped, the samples come from source pixels 3 and then 1.
  rgb->ResampleScanline(0, out, 24, 2, true, 0, 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{9, 10, 11, 3, 4, 5}));
  Bitmap cmyk8 = Make(2, 1, ZV_FMT_CMYK8);
  cmyk8->SetPaletteColour(1, 0x11223344);
  cmyk8->GetWritableScanline(0)[1] = 1;
  // A 32-bit output from CMYK8 takes the palette colour: entry 1 gives 0x11, 0x22, 0x33, 0x44.
  cmyk8->ResampleScanline(0, out, 32, 2, false, 1, 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  // Into an 8-bit row a palette gives the index; pixels wider than the row's
  // are not written.
  std::memset(out, 0xEE, sizeof(out));
  // An 8-bit output from a paletted bitmap copies the raw indices. The clip width of 2 leaves the
  // third byte at its 0xEE fill.
  cmyk8->ResampleScanline(0, out, 8, 2, false, 0, 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 1, 0xEE}));
  rgb->ResampleScanline(0, out, 8, 4, false, 0, 4);
  cmyk8->ResampleScanline(0, out, 24, 2, false, 0, 2);
  // Neither call changed byte 0, which still holds index 0 from the previous call.
  EXPECT_EQ(out[0], 0);
  // Outside the row or the destination: nothing written.
  std::memset(out, 0xEE, sizeof(out));
  // Row 1 is outside the 1-row bitmap, the next call has an output width of 0, and the next asks
  // for clip 2 + 4 pixels in a 4-pixel output.
  rgb->ResampleScanline(1, out, 24, 4, false, 0, 4);
  rgb->ResampleScanline(0, out, 24, 0, false, 0, 4);
  rgb->ResampleScanline(0, out, 24, 4, false, 2, 4);
  EXPECT_EQ(out[0], 0xEE);
  // A wide 1-bit row: (clip left + i) * width passes 32 bits.
  const int32_t width = 100000;
  Bitmap wide = Make(width, 1, ZV_FMT_RGB1);
  // Sets only pixel 99995: byte 12499, mask 0x80 >> 3.
  wide->GetWritableScanline(0)[99995 / 8] = static_cast<uint8_t>(0x80 >> (99995 % 8));
  uint8_t samples[10];
  wide->ResampleScanline(0, samples, 8, width, false, 99990, 10);
  // A set 1-bit pixel expands to 0xFF in an 8-bit output.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(samples[i], i == 5 ? 0xFF : 0x00) << i;
}

TEST(DibTest, LoadAndFillChannel) {
  Bitmap source = Make(3, 2, ZV_FMT_RGB24);
  source->Clear(0xFF102030);
  Bitmap dest = Make(3, 2, ZV_FMT_RGB8);  // converted to RGB24 to take a colour
  // The source's red 0x10 goes to green, so each B, G, R triple reads 0, 0x10, 0.
  ASSERT_TRUE(dest->LoadChannel(ZV_CHANNEL_GREEN, source.get(), ZV_CHANNEL_RED));
  EXPECT_EQ(dest->GetFormat(), ZV_FMT_RGB24);
  EXPECT_EQ(Row(*dest, 1, 3), (std::vector<uint8_t>{0, 0x10, 0}));
  // Alpha from a mask into an RGB bitmap: it becomes ARGB32.
  Bitmap mask = Make(3, 2, ZV_FMT_MASK8);
  mask->Clear(0x42000000);
  ASSERT_TRUE(source->LoadChannel(ZV_CHANNEL_ALPHA, mask.get(), ZV_CHANNEL_ALPHA));
  EXPECT_EQ(source->GetFormat(), ZV_FMT_ARGB32);
  // The 0x42 mask values become the fourth byte of each ARGB32 pixel.
  EXPECT_EQ(Row(*source, 1, 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x42}));
  // Alpha into a CMYK bitmap goes to its mask.
  Bitmap cmyk = Make(3, 2, ZV_FMT_CMYK32);
  // A CMYK bitmap takes alpha by gaining a separate mask, becoming CMYK32A.
  ASSERT_TRUE(cmyk->LoadChannel(ZV_CHANNEL_ALPHA, source.get(), ZV_CHANNEL_ALPHA));
  EXPECT_EQ(cmyk->GetFormat(), ZV_FMT_CMYK32A);
  EXPECT_EQ(cmyk->GetAlphaMask()->GetScanline(1)[2], 0x42);
  // Refusals leave the destination as it was.
  Bitmap other_size = Make(4, 2, ZV_FMT_RGB24);
  other_size->Clear(0xFF506070);
  Bitmap small = Make(3, 2, ZV_FMT_RGB8);
  // The RGB24 source has no alpha to load, so the call fails and the format stays RGB8.
  EXPECT_FALSE(small->LoadChannel(ZV_CHANNEL_ALPHA, other_size.get(), ZV_CHANNEL_ALPHA));  // no alpha
  EXPECT_EQ(small->GetFormat(), ZV_FMT_RGB8);
  // A source of another size is stretched to the destination's first.
  Bitmap stretched = Make(3, 2, ZV_FMT_RGB24);
  ASSERT_TRUE(stretched->LoadChannel(ZV_CHANNEL_BLUE, other_size.get(), ZV_CHANNEL_RED));
  // The 4x2 source is scaled to 3x2; its red 0x50 lands in the blue byte.
  EXPECT_EQ(Row(*stretched, 1, 3), (std::vector<uint8_t>{0x50, 0, 0}));
  // A mask accepts no colour channel, and a mask source offers none.
  EXPECT_FALSE(mask->LoadChannel(ZV_CHANNEL_RED, source.get(), ZV_CHANNEL_RED));
  EXPECT_FALSE(small->LoadChannel(ZV_CHANNEL_RED, mask.get(), ZV_CHANNEL_RED));
  // FillChannel: 8-bit bitmaps become 32-bit ones.
  ASSERT_TRUE(small->FillChannel(ZV_CHANNEL_BLUE, 0x99));
  EXPECT_EQ(small->GetFormat(), ZV_FMT_RGB32);
  // Blue sits in byte 0 of the new 32-bit pixel; the rest stay zero.
  EXPECT_EQ(Row(*small, 1, 4), (std::vector<uint8_t>{0x99, 0, 0, 0}));
  ASSERT_TRUE(small->FillChannel(ZV_CHANNEL_ALPHA, 0x55));
  EXPECT_EQ(small->GetFormat(), ZV_FMT_ARGB32);
  // Filling alpha moves to ARGB32 and keeps the blue already there.
  EXPECT_EQ(Row(*small, 0, 4), (std::vector<uint8_t>{0x99, 0, 0, 0x55}));
  Bitmap cmyk8 = Make(2, 2, ZV_FMT_CMYK8);
  ASSERT_TRUE(cmyk8->FillChannel(ZV_CHANNEL_ALPHA, 0x10));
  EXPECT_EQ(cmyk8->GetFormat(), ZV_FMT_CMYK32A);
  EXPECT_EQ(cmyk8->GetAlphaMask()->GetScanline(1)[1], 0x10);
  Bitmap mask1 = Make(9, 1, ZV_FMT_MASK1);
  ASSERT_TRUE(mask1->FillChannel(ZV_CHANNEL_ALPHA, 0x77));
  EXPECT_EQ(mask1->GetFormat(), ZV_FMT_MASK8);
  // Byte 8 is the ninth pixel, which was one bit in the MASK1 row.
  EXPECT_EQ(mask1->GetScanline(0)[8], 0x77);
  EXPECT_FALSE(mask1->FillChannel(ZV_CHANNEL_RED, 1));
  // An unknown channel number is refused like a colour on a mask.
  EXPECT_FALSE(mask1->FillChannel(9, 1));
}

TEST(DibTest, BitmapStorerAndExtractor) {
  CZV_BitmapStorer storer;
  std::vector<uint32_t> palette(256, 0xFF000000);  // the stretcher hands 256 entries
  palette[1] = 0xFF00FF00;
  ASSERT_TRUE(storer.BeginImage(3, 2, ZV_FMT_RGB8A, palette.data()));
  const uint8_t pixels[4] = {1, 0, 1, 9};
  const uint8_t alpha[4] = {7, 8, 9, 10};
  // Only the first 3 of the 4 pixel and alpha bytes are used, as the image is 3 wide.
  storer.ComposeScanline(1, pixels, alpha);
  storer.ComposeScanline(5, pixels, alpha);  // outside: ignored
  EXPECT_EQ(Row(*storer.GetBitmap(), 1, 3), (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(Row(*storer.GetBitmap()->GetAlphaMask(), 1, 3), (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(storer.GetBitmap()->GetPaletteColour(1), 0xFF00FF00u);
  // Detach hands the bitmap over, so the storer has none afterwards.
  Bitmap taken(storer.Detach());
  EXPECT_EQ(storer.GetBitmap(), nullptr);
  EXPECT_FALSE(storer.BeginImage(0, 2, ZV_FMT_RGB8, nullptr));

  // The extractor borrows the pixels with the source's own pitch.
  std::vector<uint8_t> pixels24(20 * 3, 0);
  CZV_DIBitmap padded;
  // A pitch of 20 is much wider than the 6 bytes a row needs; the extractor must keep it.
  ASSERT_TRUE(padded.Create(2, 3, ZV_FMT_RGB24, pixels24.data(), 20));
  padded.GetWritableScanline(2)[5] = 0xAB;
  CZV_DIBExtractor extractor(&padded);
  ASSERT_NE(extractor.GetBitmap(), nullptr);
  EXPECT_EQ(extractor.GetBitmap()->GetPixelBuffer(), pixels24.data());
  EXPECT_TRUE(extractor.GetBitmap()->IsExternal());
  EXPECT_EQ(extractor.GetBitmap()->GetScanline(2)[5], 0xAB);
  // With an alpha mask: a copy of it.
  Bitmap masked = Make(2, 2, ZV_FMT_RGB24A);
  masked->GetAlphaMask()->GetWritableScanline(1)[1] = 3;
  // With a mask, the extracted bitmap holds its own mask object with the same contents.
  CZV_DIBExtractor with_mask(masked.get());
  ASSERT_NE(with_mask.GetBitmap(), nullptr);
  EXPECT_NE(with_mask.GetBitmap()->GetAlphaMask(), masked->GetAlphaMask());
  EXPECT_EQ(with_mask.GetBitmap()->GetAlphaMask()->GetScanline(1)[1], 3);
}

TEST(DibTest, BitmapInfo) {
  Bitmap rgb8 = Make(5, 7, ZV_FMT_RGB8);
  CZV_String8 info;
  ZV_BuildBitmapInfo(info, rgb8.get());
  // 40 header bytes plus 256 palette entries of 4 bytes.
  ASSERT_EQ(info.GetLength(), 40 + 1024);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(info.c_str());
  ZV_BitmapInfoHeader header;
  std::memcpy(&header, p, 40);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  // The height is negative, so rows run top-down.
  EXPECT_EQ(header.biHeight, -7);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(header.biSizeImage, 0u);
  // Entry 200 of the default grey ramp, stored as B, G, R, 0.
  EXPECT_EQ(std::vector<uint8_t>(p + 40 + 4 * 200, p + 40 + 4 * 201), (std::vector<uint8_t>{200, 200, 200, 0}));
  rgb8->SetPaletteColour(1, 0x80112233);
  ZV_BuildBitmapInfo(info, rgb8.get());
  p = reinterpret_cast<const uint8_t*>(info.c_str());
  // Entry 1 starts at byte 44 and keeps its alpha byte 0x80 in B, G, R, A order.
  EXPECT_EQ(std::vector<uint8_t>(p + 44, p + 48), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80}));
  Bitmap rgb1 = Make(5, 7, ZV_FMT_RGB1);
  ZV_BuildBitmapInfo(info, rgb1.get());
  // The two-entry 1-bit palette adds 8 bytes: black then white.
  ASSERT_EQ(info.GetLength(), 48);
  p = reinterpret_cast<const uint8_t*>(info.c_str());
  EXPECT_EQ(std::vector<uint8_t>(p + 40, p + 48), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
  Bitmap rgb24 = Make(5, 7, ZV_FMT_RGB24);
  ZV_BuildBitmapInfo(info, rgb24.get());
  // A 24-bit format has no palette, so only the header is written.
  EXPECT_EQ(info.GetLength(), 40);
}

}  // namespace
