// One row of this table per (source format x destination format x blend
// Normal, Multiply, Hue x clip): whether CZV_RowCompositor::Init accepts the
// pair and whether compositing changes the destination, as the routing
// rules have it. Every source is opaque and every clip full, so a route that
// runs must change something, except where the rules keep the backdrop:
// Hue onto an 8-bit level destination keeps the level (masks are never
// blended there).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/row_compositor.h"
#include "graphics/tests/composite_helpers.h"

namespace {

using namespace composite_test;

const int32_t kFormats[] = {ZV_FMT_RGB1,   ZV_FMT_RGB8,   ZV_FMT_RGB24,   ZV_FMT_RGB32, ZV_FMT_MASK1,
                            ZV_FMT_MASK8,  ZV_FMT_RGB8A,  ZV_FMT_RGB24A,  ZV_FMT_ARGB32, ZV_FMT_CMYK1,
                            ZV_FMT_CMYK8,  ZV_FMT_CMYK32, ZV_FMT_CMYK8A,  ZV_FMT_CMYK32A};

constexpr uint32_t kFill = 0xFF3366CC;  // masks paint an opaque RGB colour

struct Expected {
  bool init;
  bool changes;
};

Expected Route(int32_t src, int32_t dest, int blend) {
  Expected e{true, true};
  const bool src_cmyk = ZV_FormatIsCmyk(src), dest_cmyk = ZV_FormatIsCmyk(dest);
  if (ZV_FormatBpp(dest) == 1) e.init = false;
  // Without a transform nothing RGB reaches CMYK, but an RGB fill still has a
  // grey level for 8-bit CMYK.
  if (ZV_FormatIsMask(src)) {
    if (dest == ZV_FMT_CMYK32 || dest == ZV_FMT_CMYK32A) e.init = false;
  } else if (!src_cmyk && dest_cmyk) {
    e.init = false;
  }
  if (!e.init) return {false, false};
  const bool level_dest = ZV_FormatBpp(dest) == 8 && dest != ZV_FMT_MASK8;
  if (level_dest && !ZV_FormatIsMask(src) && blend == ZV_BLEND_HUE) e.changes = false;
  return e;
}

// Opaque: every alpha 255, inline or in the mask.
Bitmap OpaqueSource(int32_t format, uint32_t seed) {
  Bitmap bitmap = RandomBitmap(17, 5, format, seed);
  if (CZV_DIBitmap* mask = bitmap->GetAlphaMask()) std::memset(mask->GetPixelBuffer(), 255, mask->GetPitch() * 5);
  if (format == ZV_FMT_ARGB32)
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 17; ++x) bitmap->GetWritableScanline(y)[4 * x + 3] = 255;
  return bitmap;
}

// The bytes of every row that hold pixels (not the padding), and the alpha mask.
bool SameBytes(const CZV_DIBitmap& a, const CZV_DIBitmap& b) {
  const size_t row = static_cast<size_t>(a.GetWidth() * a.GetBPP() + 7) / 8;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), row) != 0) return false;
  if (!a.GetAlphaMask()) return true;
  return SameBytes(*a.GetAlphaMask(), *b.GetAlphaMask());
}

TEST(CompositeCombinationTest, EveryFormatPairBlendAndClip) {
  SharedMask full(CZV_SharedMask::Create(17, 5));
  std::memset(full->GetPixelBuffer(), 255, full->GetPitch() * 5);
  CZV_ClipRgn clip;
  clip.SetMask({0, 0, 17, 5}, full.get());
  uint32_t seed = 900;
  int rows = 0;
  for (int32_t src : kFormats)
    for (int32_t dest : kFormats)
      for (int blend : {ZV_BLEND_NORMAL, ZV_BLEND_MULTIPLY, ZV_BLEND_HUE})
        for (bool with_clip : {false, true}) {
          const Expected expected = Route(src, dest, blend);
          char what[80];
          std::snprintf(what, sizeof(what), "%#x onto %#x, blend %d%s", src, dest, blend, with_clip ? ", clip" : "");
          const Bitmap source = OpaqueSource(src, seed++);
          const bool mask = ZV_FormatIsMask(src);
          CZV_RowCompositor compositor;
          EXPECT_EQ(compositor.Init(dest, src, source->GetPalette(), mask ? kFill : 0, blend, with_clip, 0, 0, nullptr),
                    expected.init)
              << what;
          Bitmap target = RandomBitmap(17, 5, dest, seed++);
          if (CZV_DIBitmap* alpha = target->GetAlphaMask()) std::memset(alpha->GetPixelBuffer(), 255, alpha->GetPitch() * 5);
          if (dest == ZV_FMT_ARGB32)
            for (int32_t y = 0; y < 5; ++y)
              for (int32_t x = 0; x < 17; ++x) target->GetWritableScanline(y)[4 * x + 3] = 255;
          const Bitmap before = Copy(*target);
          const CZV_ClipRgn* c = with_clip ? &clip : nullptr;
          const bool done = mask ? target->CompositeMask(0, 0, 17, 5, source.get(), kFill, 0, 0, blend, c, 0, 0, nullptr)
                                 : target->CompositeBitmap(0, 0, 17, 5, source.get(), 0, 0, blend, c, 0, nullptr);
          EXPECT_EQ(done, expected.init) << what;
          EXPECT_EQ(!SameBytes(*before, *target), expected.changes) << what;
          ++rows;
        }
  EXPECT_EQ(rows, 14 * 14 * 3 * 2);
}

}  // namespace
