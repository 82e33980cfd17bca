// The stretcher's vector kernels against its per-pixel rules: the exact
// quotients over their whole ranges, and whole stretches in every format,
// size, alpha pattern and filter, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/bitmap_storer.h"
#include "graphics/image_scaler.h"
#include "graphics/resample_simd.h"
#include "graphics/resample_weights.h"
#include "graphics/tests/stretch_fixtures.h"
#include "graphics/tests/vector_levels.h"

namespace {

using namespace stretch_fixtures;
using zv_resample::VectorLevel;

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kStride = 61;  // the sanitizer build runs a sample of the exhaustive ranges
#else
constexpr int32_t kStride = 1;
#endif

class ResampleSimdTest : public ::testing::TestWithParam<VectorLevel> {
 protected:
  void SetUp() override {
    if (GetParam() == VectorLevel::kAvx2 && !vector_levels::ProcessorHasAvx2()) {
      GTEST_SKIP() << "the AVX2 kernels did not run: this processor lacks AVX2";
    }
    zv_resample::LimitVectorLevel(GetParam());
  }
  void TearDown() override { zv_resample::LimitVectorLevel(VectorLevel::kAvx2); }
};

uint8_t PlainUnweight(int32_t c, int32_t a) {
  const uint32_t value = static_cast<uint32_t>(c) * 255u / static_cast<uint32_t>(a);
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

TEST_P(ResampleSimdTest, DivisionByTwoHundredFiftyFiveIsExact) {
  // Every weighted alpha the horizontal kernel can meet, |m| < 2^25.
  constexpr int32_t kChunk = 1 << 16;
  std::vector<int32_t> m(kChunk), q(kChunk);
  for (int64_t base = -(int64_t{1} << 25) + 1; base < (int64_t{1} << 25); base += int64_t{kChunk} * kStride) {
    for (int32_t i = 0; i < kChunk; ++i) m[static_cast<size_t>(i)] = static_cast<int32_t>(std::min<int64_t>(base + i, (int64_t{1} << 25) - 1));
    zv_resample::Div255Array(m.data(), m.size(), q.data());
    for (int32_t i = 0; i < kChunk; ++i)
      ASSERT_EQ(q[static_cast<size_t>(i)], m[static_cast<size_t>(i)] / 255) << m[static_cast<size_t>(i)];
  }
}

TEST_P(ResampleSimdTest, SmallDivisionByTwoHundredFiftyFiveIsExact) {
  // Every weighted alpha of weights in [0, 1]: 0 to 255 * 65536.
  constexpr int32_t kChunk = 1 << 16, kEnd = 255 * 65536;
  std::vector<int32_t> m(kChunk), q(kChunk);
  for (int64_t base = 0; base <= kEnd; base += int64_t{kChunk} * kStride) {
    for (int32_t i = 0; i < kChunk; ++i) m[static_cast<size_t>(i)] = static_cast<int32_t>(std::min<int64_t>(base + i, kEnd));
    zv_resample::Div255SmallArray(m.data(), m.size(), q.data());
    for (int32_t i = 0; i < kChunk; ++i)
      ASSERT_EQ(q[static_cast<size_t>(i)], m[static_cast<size_t>(i)] / 255) << m[static_cast<size_t>(i)];
  }
}

TEST_P(ResampleSimdTest, UnweightingIsExact) {
  // For every alpha sum a, the colour sums at both sides of the steps where
  // the quotient reaches 1, 2, 127, 128, 254, 255 and 256 (the estimate is
  // monotone in c, so a wrong answer shows first at a step), and the ends.
  std::vector<int32_t> c, a;
  std::vector<uint8_t> out;
  size_t wrong = 0;
  auto check = [&] {
    out.resize(c.size());
    zv_resample::UnweightArray(c.data(), a.data(), c.size(), out.data());
    for (size_t i = 0; i < c.size(); ++i) {
      if (out[i] == PlainUnweight(c[i], a[i])) continue;
      if (wrong++ < 5) ADD_FAILURE() << "c " << c[i] << " a " << a[i] << ": " << int(out[i]);
    }
    c.clear();
    a.clear();
  };
  auto add = [&](int64_t numerator, int32_t denominator) {
    if (numerator < 0 || numerator > 0xFF0000) return;
    c.push_back(static_cast<int32_t>(numerator));
    a.push_back(denominator);
  };
  for (int32_t d = 1; d <= 0xFF0000; d += kStride) {
    for (int64_t k : {1, 2, 127, 128, 254, 255, 256}) {
      const int64_t step = (k * d + 254) / 255;  // the least c with c * 255 >= k * d
      add(step - 1, d);
      add(step, d);
    }
    add(0, d);
    add(0xFF0000, d);
    if (c.size() > (1 << 16)) check();
  }
  check();
  // Every step of a spread of alpha sums.
  uint32_t seed = 5;
  for (int32_t n = 0; n < 4000 / kStride + 20; ++n) {
    const int32_t d = 1 + static_cast<int32_t>(Random(seed) % 0xFF0000);
    for (int64_t k = 0; k <= 256; ++k) {
      const int64_t step = (k * d + 254) / 255;
      add(step - 1, d);
      add(step, d);
    }
    if (c.size() > (1 << 16)) check();
  }
  check();
  // And random pairs.
  for (int32_t n = 0; n < (1 << 20) / kStride; ++n) add(Random(seed) % 0x1000000, 1 + static_cast<int32_t>(Random(seed) % 0xFF0000));
  check();
  EXPECT_EQ(wrong, 0u);
}

// A source with alpha of one of several patterns: noise, clear, opaque,
// runs of clear and opaque among noise, and faint.
void SetAlpha(CZV_DIBitmap& bitmap, int pattern, uint32_t seed) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* row = bitmap.GetWritableScanline(y);
    uint8_t* mask = bitmap.GetAlphaMask() ? bitmap.GetAlphaMask()->GetWritableScanline(y) : nullptr;
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const uint32_t r = Random(seed);
      uint8_t value;
      switch (pattern) {
        case 0: value = static_cast<uint8_t>(r); break;
        case 1: value = 0; break;
        case 2: value = 255; break;
        case 3: value = ((x / 5 + y / 3) % 3 == 0) ? 0 : ((x / 7) % 2) ? 255 : static_cast<uint8_t>(r); break;
        default: value = static_cast<uint8_t>(r % 4); break;
      }
      if (bitmap.GetFormat() == ZV_FMT_ARGB32) row[x * 4 + 3] = value;
      if (mask) mask[x] = value;
    }
  }
}

// A destination size mirrored now and then, and its whole window or a
// random part of it.
CZV_IntRect MirrorAndWindow(uint32_t& seed, int32_t& dest_w, int32_t& dest_h) {
  if (Random(seed) % 4 == 0) dest_w = -dest_w;
  if (Random(seed) % 4 == 0) dest_h = -dest_h;
  CZV_IntRect clip{0, 0, std::abs(dest_w), std::abs(dest_h)};
  if (Random(seed) % 2) {
    clip.left = static_cast<int32_t>(Random(seed) % static_cast<uint32_t>(clip.right));
    clip.top = static_cast<int32_t>(Random(seed) % static_cast<uint32_t>(clip.bottom));
  }
  return clip;
}

TEST_P(ResampleSimdTest, StretchesMatchThePerPixelRules) {
  const int32_t formats[] = {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_RGB8, ZV_FMT_MASK8,
                             ZV_FMT_RGB24A, ZV_FMT_CMYK32, ZV_FMT_CMYK32A, ZV_FMT_RGB8A};
  const int32_t flags[] = {0, ZV_STRETCH_BILINEAR, ZV_STRETCH_BICUBIC, ZV_STRETCH_NOSMOOTH};
  uint32_t seed = 77;
  int32_t cases = 0;
  for (int32_t round = 0; round < 40; ++round) {
    for (int32_t format : formats) {
      const int32_t width = 1 + static_cast<int32_t>(Random(seed) % 40);
      const int32_t height = 1 + static_cast<int32_t>(Random(seed) % 12);
      Bitmap source = Noise(width, height, format, seed++);
      SetAlpha(*source, static_cast<int>(Random(seed) % 5), seed);
      for (int32_t flag : flags) {
        // Enlarged, shrunk and near the same size; either way mirrored.
        int32_t dest_w = 1 + static_cast<int32_t>(Random(seed) % 90);
        int32_t dest_h = 1 + static_cast<int32_t>(Random(seed) % 30);
        const CZV_IntRect clip = MirrorAndWindow(seed, dest_w, dest_h);
        zv_resample::LimitVectorLevel(VectorLevel::kNone);
        Bitmap plain(source->StretchTo(dest_w, dest_h, flag, &clip));
        zv_resample::LimitVectorLevel(GetParam());
        Bitmap vector(source->StretchTo(dest_w, dest_h, flag, &clip));
        ASSERT_TRUE(plain && vector);
        ASSERT_TRUE(SameBitmap(plain.get(), vector.get()))
            << std::hex << format << std::dec << " " << width << "x" << height << " to " << dest_w << "x" << dest_h
            << " flags " << flag;
        ++cases;
      }
    }
  }
  // Rows long enough for many whole vectors and a tail, one source row
  // stretched over many, and the benchmark's kind of image.
  for (int32_t format : {ZV_FMT_ARGB32, ZV_FMT_RGB24}) {
    for (int pattern = 0; pattern < 5; ++pattern) {
      Bitmap source = Noise(131, 7, format, seed++);
      SetAlpha(*source, pattern, seed);
      for (int32_t flag : flags) {
        for (const auto& size : {std::pair<int32_t, int32_t>{397, 23}, {-397, 1}, {45, -50}, {131, 7}}) {
          zv_resample::LimitVectorLevel(VectorLevel::kNone);
          Bitmap plain(source->StretchTo(size.first, size.second, flag));
          zv_resample::LimitVectorLevel(GetParam());
          Bitmap vector(source->StretchTo(size.first, size.second, flag));
          ASSERT_TRUE(plain && vector);
          ASSERT_TRUE(SameBitmap(plain.get(), vector.get())) << std::hex << format << std::dec << " pattern " << pattern
                                                             << " flags " << flag << " to " << size.first;
          ++cases;
        }
      }
    }
  }
  EXPECT_GT(cases, 1000);
}

// The streaming run (the device's stretches) has shortcuts of its own: a
// nearest stretch both ways makes its rows straight at the source's width.
// Its rows must be the per-pixel rules' all the same: enlarged to many times
// the size, odd widths that leave vector tails, windows, mirrors, and every
// alpha pattern.
TEST_P(ResampleSimdTest, StreamingMatchesThePerPixelRules) {
  uint32_t seed = 303;
  int32_t cases = 0;
  for (int32_t format : {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_RGB24A, ZV_FMT_MASK8}) {
    for (int pattern = 0; pattern < 5; ++pattern) {
      const int32_t width = 1 + static_cast<int32_t>(Random(seed) % 61);
      const int32_t height = 1 + static_cast<int32_t>(Random(seed) % 9);
      Bitmap source = Noise(width, height, format, seed++);
      SetAlpha(*source, pattern, seed);
      for (int32_t flag : {0, static_cast<int32_t>(ZV_STRETCH_NOSMOOTH), static_cast<int32_t>(ZV_STRETCH_BILINEAR)}) {
        for (int32_t scale : {1, 3, 7, 12}) {
          int32_t dest_w = width * scale + static_cast<int32_t>(Random(seed) % 5);
          int32_t dest_h = height * scale + static_cast<int32_t>(Random(seed) % 5);
          const CZV_IntRect clip = MirrorAndWindow(seed, dest_w, dest_h);
          zv_resample::LimitVectorLevel(VectorLevel::kNone);
          Bitmap plain(source->StretchTo(dest_w, dest_h, flag, &clip));
          zv_resample::LimitVectorLevel(GetParam());
          CZV_BitmapStorer storer;
          CZV_ImageScaler scaler;
          ASSERT_TRUE(scaler.Run(&storer, source.get(), dest_w, dest_h, clip, flag));
          Bitmap streamed(storer.Detach());
          ASSERT_TRUE(plain && streamed);
          ASSERT_TRUE(SameBitmap(plain.get(), streamed.get()))
              << std::hex << format << std::dec << " " << width << "x" << height << " to " << dest_w << "x" << dest_h
              << " flags " << flag << " pattern " << pattern;
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 4 * 5 * 3 * 4);
}

INSTANTIATE_TEST_SUITE_P(Levels, ResampleSimdTest, ::testing::Values(VectorLevel::kSse2, VectorLevel::kAvx2),
                         [](const ::testing::TestParamInfo<VectorLevel>& info) {
                           return info.param == VectorLevel::kSse2 ? std::string("Sse2") : std::string("Avx2");
                         });

}  // namespace
