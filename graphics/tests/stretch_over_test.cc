// Stretched ARGB images laid straight onto 32-bit device pixels (what the
// display driver does in place, and on each band it reads back) against
// the exact result of the same filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/device_row_composer.h"
#include "graphics/dib.h"
#include "graphics/resample_simd.h"
#include "graphics/resample_weights.h"
#include "graphics/tests/vector_levels.h"

namespace {

// The stretcher's own weights applied in double precision to the colours
// weighted by alpha, then laid over the backdrop: every filter, enlarged,
// shrunk and mirrored, whole and clipped, at every vector level the
// processor has and with none. Each byte may be off by the
// rounding of its three steps only, and on average by well under half a
// level (dividing back to straight colours and compositing those, with a
// truncation each, was off by up to 2.5 levels, 0.62 on average).
TEST(StretchOverTest, StretchedAlphaImagesMatchTheExactFilter) {
  constexpr int32_t kSrcWidth = 37, kSrcHeight = 23, kSide = 160;
  CZV_DIBitmap image;
  ASSERT_TRUE(image.Create(kSrcWidth, kSrcHeight, ZV_FMT_ARGB32));
  std::mt19937 random(7);
  for (int32_t y = 0; y < kSrcHeight; ++y)
    for (int32_t x = 0; x < kSrcWidth * 4; ++x) image.GetWritableScanline(y)[x] = static_cast<uint8_t>(random());
  // Runs of clear and opaque pixels too.
  for (int32_t y = 0; y < kSrcHeight; ++y)
    for (int32_t x = 0; x < kSrcWidth; ++x)
      if ((x / 5 + y / 4) % 3 != 2) image.GetWritableScanline(y)[4 * x + 3] = (x / 5 + y / 4) % 3 ? 255 : 0;
  const struct {
    int32_t width, height, flags;
    CZV_IntRect window;
  } cases[] = {{151, 97, ZV_STRETCH_BILINEAR, {0, 0, 151, 97}},
               {-151, 97, ZV_STRETCH_BILINEAR, {0, 0, 151, 97}},
               {150, -140, 0, {0, 0, 150, 140}},
               {20, 11, 0, {0, 0, 20, 11}},
               {151, 97, ZV_STRETCH_BICUBIC, {0, 0, 151, 97}},
               {150, 150, ZV_STRETCH_NOSMOOTH, {0, 0, 150, 150}},
               {1500, 900, ZV_STRETCH_BILINEAR, {700, 400, 850, 560}}};
  auto backdrop = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 37 + y * 11); };
  using zv_composite::VectorLevel;
  for (VectorLevel level : {VectorLevel::kAvx2, VectorLevel::kSse2, VectorLevel::kNone})
    for (const auto &c : cases) {
      if (level == VectorLevel::kAvx2 && !vector_levels::ProcessorHasAvx2()) continue;
      zv_resample::LimitVectorLevel(level);
      zv_composite::LimitVectorLevel(level);
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << c.flags << " level "
                                      << static_cast<int>(level));
      const int32_t w = c.window.right - c.window.left, h = c.window.bottom - c.window.top;
      ASSERT_LE(w, kSide);
      ASSERT_LE(h, kSide);
      std::vector<uint8_t> pixels(kSide * kSide * 4);
      for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
          uint8_t *p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
          p[0] = backdrop(x + y, 3);
          p[1] = static_cast<uint8_t>(255 - backdrop(y, x));
          p[2] = backdrop(x, y);
          p[3] = 0x5A;
        }
      CZV_DeviceRowComposer composer(pixels.data(), kSide * 4, {CZV_IntRect{0, 0, kSide, kSide}}, 0, 0, 0, 0, 0);
      ASSERT_TRUE(composer.Stretch(&image, c.width, c.height, c.window, c.flags));
      const int32_t flags = ZV_EffectiveStretchFlags(c.flags, c.width, c.height, kSrcWidth, kSrcHeight);
      // The source pixels the window reaches (a clipped stretch keeps its taps
      // inside them), then the two passes, each pass's values clamped to the
      // range of a byte, and the colours of the last to at most their alpha.
      auto span = [](int32_t src, int32_t dest, int32_t lo, int32_t hi, int32_t &from, int32_t &to) {
        const double scale = static_cast<double>(src) / std::abs(dest);
        const int32_t a = dest < 0 ? std::abs(dest) - hi : lo, b = dest < 0 ? std::abs(dest) - lo : hi;
        from = std::clamp(static_cast<int32_t>(std::floor(scale * a)), 0, src);
        to = std::clamp(static_cast<int32_t>(std::ceil(scale * b)), 0, src);
      };
      int32_t left, right, top, bottom;
      span(kSrcWidth, c.width, c.window.left, c.window.right, left, right);
      span(kSrcHeight, c.height, c.window.top, c.window.bottom, top, bottom);
      CZV_ResampleWeights across, down;
      ASSERT_TRUE(across.Calc(c.width, c.window.left, c.window.right, kSrcWidth, left, right, flags));
      ASSERT_TRUE(down.Calc(c.height, c.window.top, c.window.bottom, kSrcHeight, top, bottom, flags));
      auto settle = [](double *p) {
        p[3] = std::clamp(p[3], 0.0, 255.0);
        for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], 0.0, p[3]);
      };
      // Each source row filtered across, colours weighted by alpha.
      std::vector<double> across_rows(static_cast<size_t>(kSrcHeight) * w * 4);
      for (int32_t j = top; j < bottom; ++j)
        for (int32_t x = 0; x < w; ++x) {
          double *sum = &across_rows[(static_cast<size_t>(j) * w + x) * 4];
          const CZV_ResampleWeights::Entry *column = across.GetEntry(c.window.left + x);
          for (int32_t i = column->first; i <= column->last; ++i) {
            const double weight = column->weights()[i - column->first] / 65536.0;
            const uint8_t *p = image.GetScanline(j) + 4 * i;
            for (int k = 0; k < 3; ++k) sum[k] += weight * p[k] * p[3] / 255.0;
            sum[3] += weight * p[3];
          }
          for (int k = 0; k < 4; ++k) sum[k] = std::clamp(sum[k], 0.0, 255.0);
        }
      double worst = 0, total = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          double sum[4] = {};
          const CZV_ResampleWeights::Entry *row = down.GetEntry(c.window.top + y);
          for (int32_t j = row->first; j <= row->last; ++j)
            for (int k = 0; k < 4; ++k)
              sum[k] +=
                  row->weights()[j - row->first] / 65536.0 * across_rows[(static_cast<size_t>(j) * w + x) * 4 + k];
          settle(sum);
          const uint8_t *got = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
          const uint8_t under[3] = {backdrop(x + y, 3), static_cast<uint8_t>(255 - backdrop(y, x)), backdrop(x, y)};
          for (int k = 0; k < 3; ++k) {
            const double error = std::abs(got[k] - (sum[k] + under[k] * (1 - sum[3] / 255)));
            worst = std::max(worst, error);
            total += error;
          }
          ASSERT_EQ(got[3], 0) << x << "," << y;  // as a blit back leaves it
        }
      EXPECT_LT(worst, 2.0);
      EXPECT_LT(total / (3.0 * w * h), 0.4);
    }
  zv_resample::LimitVectorLevel(VectorLevel::kAvx2);
  zv_composite::LimitVectorLevel(VectorLevel::kAvx2);
}

}  // namespace
