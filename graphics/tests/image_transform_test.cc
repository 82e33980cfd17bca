// The quarter turn and the 1-bit transform, against pixman's nearest
// sampling under the same matrices.
#include "graphics/image_transform.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <vector>

#include "graphics/tests/stretch_fixtures.h"

namespace {

using namespace stretch_fixtures;

// pixman's nearest sampling under the matrix, nothing outside the source.
std::vector<uint8_t> PixmanNearest(const CZV_DIBSource& source, pixman_format_code_t format,
                                   const pixman_transform_t& matrix, int32_t src_x, int32_t src_y, int32_t width,
                                   int32_t height) {
  return PixmanSample(source, format, matrix, PIXMAN_FILTER_NEAREST, PIXMAN_REPEAT_NONE, src_x, src_y, width,
                      height);
}

TEST(SwapXYTest, SmallCases) {
  Bitmap source = Make(2, 3, ZV_FMT_RGB8);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t i = 0; i < 2; ++i) source->GetWritableScanline(r)[i] = static_cast<uint8_t>(10 * r + i);
  Bitmap plain(source->SwapXY(false, false));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->GetWidth(), 3);
  ASSERT_EQ(plain->GetHeight(), 2);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(Byte(*plain, r, i, 0), 10 * r + i);
  Bitmap both(source->SwapXY(true, true));
  ASSERT_TRUE(both);
  EXPECT_EQ(Byte(*both, 2, 1, 0), 0);  // the top-left pixel goes to the bottom-right
  EXPECT_EQ(Byte(*both, 0, 0, 0), 21);
  // The window is cut to the clip; an empty one gives nothing.
  const CZV_IntRect clip{1, 1, 3, 2};
  Bitmap part(source->SwapXY(false, false, &clip));
  ASSERT_TRUE(part);
  EXPECT_EQ(Pixels(*part), (std::vector<uint8_t>{11, 21}));
  const CZV_IntRect outside{3, 0, 5, 2};
  EXPECT_EQ(source->SwapXY(false, false, &outside), nullptr);
  // The palette goes with the pixels.
  source->SetPaletteColour(11, 0xFF123456);
  Bitmap coloured(source->SwapXY(true, false));
  ASSERT_TRUE(coloured);
  EXPECT_EQ(coloured->GetPaletteColour(11), 0xFF123456u);
}

TEST(SwapXYTest, AgreesWithPixmanUnderTheTransposingMatrix) {
  const struct {
    int32_t format;
    pixman_format_code_t pixman;
  } formats[] = {{ZV_FMT_MASK8, PIXMAN_a8}, {ZV_FMT_RGB24, PIXMAN_r8g8b8}, {ZV_FMT_ARGB32, PIXMAN_a8r8g8b8},
                 {ZV_FMT_RGB24A, PIXMAN_r8g8b8}};
  const int32_t width = 133, height = 71;  // crosses the tiles
  const CZV_IntRect clips[] = {{0, 0, height, width}, {5, 17, 60, 130}, {-10, -10, 20, 300}};
  uint32_t seed = 3;
  for (const auto& f : formats) {
    Bitmap source = Noise(width, height, f.format, seed++);
    for (int flips = 0; flips < 4; ++flips) {
      const bool flip_x = flips & 1, flip_y = flips & 2;
      // Destination (X, Y) reads source x = Y (or width - Y), y = X (or
      // height - X): the transposition, then the flips.
      pixman_transform_t matrix;
      pixman_transform_init_identity(&matrix);
      matrix.matrix[0][0] = 0;
      matrix.matrix[0][1] = pixman_int_to_fixed(flip_y ? -1 : 1);
      matrix.matrix[0][2] = pixman_int_to_fixed(flip_y ? width : 0);
      matrix.matrix[1][0] = pixman_int_to_fixed(flip_x ? -1 : 1);
      matrix.matrix[1][1] = 0;
      matrix.matrix[1][2] = pixman_int_to_fixed(flip_x ? height : 0);
      for (const CZV_IntRect& clip : clips) {
        Bitmap turned(source->SwapXY(flip_x, flip_y, &clip));
        ASSERT_TRUE(turned);
        CZV_IntRect window{0, 0, height, width};
        window.Intersect(clip);
        const int32_t w = window.right - window.left, h = window.bottom - window.top;
        ASSERT_EQ(turned->GetWidth(), w);
        ASSERT_EQ(turned->GetHeight(), h);
        ASSERT_EQ(turned->GetFormat(), f.format);
        std::vector<uint8_t> expected = PixmanNearest(*source, f.pixman, matrix, window.left, window.top, w, h);
        if (source->GetAlphaMask()) {
          const std::vector<uint8_t> mask =
              PixmanNearest(*source->GetAlphaMask(), PIXMAN_a8, matrix, window.left, window.top, w, h);
          expected.insert(expected.end(), mask.begin(), mask.end());
        }
        EXPECT_EQ(Pixels(*turned), expected)
            << std::hex << f.format << std::dec << " flips " << flips << " clip " << clip.left << "," << clip.top;
      }
    }
  }
}

TEST(SwapXYTest, OneBitTurnsLikeBytes) {
  // 1-bit sources turn bit by bit; their grey copies turn byte by byte.
  for (int32_t format : {ZV_FMT_RGB1, ZV_FMT_MASK1}) {
    Bitmap bits = Noise(77, 45, format, 9);
    Bitmap grey(bits->CloneConvert(ZV_FMT_MASK8));
    ASSERT_TRUE(grey);
    for (int flips = 0; flips < 4; ++flips) {
      const CZV_IntRect clip{3, 2, 40, 70};
      Bitmap turned(bits->SwapXY(flips & 1, flips & 2, &clip));
      Bitmap turned_grey(grey->SwapXY(flips & 1, flips & 2, &clip));
      ASSERT_TRUE(turned && turned_grey);
      Bitmap back(turned->CloneConvert(ZV_FMT_MASK8));
      EXPECT_TRUE(SameBitmap(back.get(), turned_grey.get())) << "flips " << flips;
    }
  }
}

TEST(FixedTransformTest, Set) {
  CZV_FixedTransform fixed;
  fixed.Set(CZV_Transform{0.5f, -0.5f, 0.25f, -1.0f / 512, 1000.7f, -3}, 8);
  EXPECT_EQ(fixed.unit, 256);
  EXPECT_EQ(fixed.a, 128);
  EXPECT_EQ(fixed.b, -128);
  EXPECT_EQ(fixed.c, 64);
  EXPECT_EQ(fixed.d, -1);  // -0.5 rounds away from zero
  EXPECT_EQ(fixed.e, 256179);
  EXPECT_EQ(fixed.f, -768);
  fixed.Set(CZV_Transform{1e20f, -1e20f, 1, 1, 0, 0}, 16);  // saturates
  EXPECT_EQ(fixed.a, INT32_MAX);
  EXPECT_EQ(fixed.b, INT32_MIN);
  EXPECT_EQ(fixed.c, 65536);
  fixed.Set(CZV_Transform{}, 31);
  EXPECT_EQ(fixed.unit, 0);
  EXPECT_EQ(fixed.a, 0);
}

// A 1-bit picture: a disc, a frame along the edges and some noise.
Bitmap MonoPicture(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  Bitmap bits = Make(width, height, format);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      const bool on = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                      dx * dx + dy * dy < width * height / 12.0 || Random(seed) % 7 == 0;
      if (on) bits->GetWritableScanline(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return bits;
}

TEST(TransformMonoBitmapTest, AgreesWithPixmanUnderItsOwnInverse) {
  for (int32_t format : {ZV_FMT_MASK1, ZV_FMT_RGB1}) {
    const int32_t w = 120, h = 90;
    Bitmap source = MonoPicture(w, h, format, 17);
    // The ink as pixman's a8: set bits of a mask, clear bits of a picture.
    const bool mask = format == ZV_FMT_MASK1;
    Bitmap ink = Make(w, h, ZV_FMT_MASK8);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ink->GetWritableScanline(y)[x] = Bit(*source, x, y) == mask ? 255 : 0;
    for (double degrees : {30.0, 45.0, -30.0, 135.0}) {
      const double turn = degrees * M_PI / 180;
      // 200 x 150 units, turned, with y flipped as a page's matrix has it.
      const CZV_Transform matrix{static_cast<float>(200 * std::cos(turn)), static_cast<float>(200 * std::sin(turn)),
                                 static_cast<float>(150 * std::sin(turn)), static_cast<float>(-150 * std::cos(turn)),
                                 40, 300};
      Bitmap result(ZV_TransformMonoBitmap(&matrix, source.get()));
      ASSERT_TRUE(result);
      ASSERT_EQ(result->GetFormat(), format);
      CZV_IntRect rect;
      CZV_FixedTransform inverse;
      ASSERT_TRUE(ZV_GetMonoTransformGeometry(matrix, w, h, rect, inverse));
      ASSERT_EQ(result->GetWidth(), rect.right - rect.left);
      ASSERT_EQ(result->GetHeight(), rect.bottom - rect.top);
      // pixman samples nearest at the result pixel's centre, as we do: under
      // A/256, C/256, E/256 (and B, D, F) it takes floor of the position less
      // pixman_fixed_e, which the added pixman_fixed_e cancels.
      pixman_transform_t fixed;
      pixman_transform_init_identity(&fixed);
      fixed.matrix[0][0] = inverse.a * 256;
      fixed.matrix[0][1] = inverse.c * 256;
      fixed.matrix[0][2] = inverse.e * 256 + pixman_fixed_e;
      fixed.matrix[1][0] = inverse.b * 256;
      fixed.matrix[1][1] = inverse.d * 256;
      fixed.matrix[1][2] = inverse.f * 256 + pixman_fixed_e;
      const std::vector<uint8_t> theirs =
          PixmanNearest(*ink, PIXMAN_a8, fixed, 0, 0, result->GetWidth(), result->GetHeight());
      int64_t inside = 0;
      for (int32_t y = 0; y < result->GetHeight(); ++y) {
        for (int32_t x = 0; x < result->GetWidth(); ++x) {
          const bool inked = Bit(*result, x, y) == mask;
          ASSERT_EQ(inked, theirs[static_cast<size_t>(y) * result->GetWidth() + x] != 0)
              << degrees << " degrees, format " << std::hex << format << std::dec << " at " << x << "," << y;
          // Pixels whose sample falls inside the source.
          const int64_t u = (inverse.a * (2 * x + 1) + inverse.c * (2 * y + 1) + 2 * inverse.e) >> 9;
          const int64_t v = (inverse.b * (2 * x + 1) + inverse.d * (2 * y + 1) + 2 * inverse.f) >> 9;
          if (u >= 0 && u < w && v >= 0 && v < h) ++inside;
        }
      }
      // About the source's pixel count lands inside the image.
      EXPECT_NEAR(static_cast<double>(inside), w * h, w * h * 0.03) << degrees;
    }
  }
}

TEST(TransformMonoBitmapTest, MaskUnder45DegreesAndEdges) {
  // An all-ones mask under 45 degrees: about its pixel count set, nothing
  // set outside the turned square, whose corners sit on the result's edges.
  Bitmap ones = Make(64, 64, ZV_FMT_MASK1);
  std::memset(ones->GetPixelBuffer(), 0xFF, static_cast<size_t>(ones->GetPitch()) * 64);
  const float c = static_cast<float>(std::sqrt(0.5));
  const CZV_Transform turn{c, c, -c, c, 0, 0};
  Bitmap result(ZV_TransformMonoBitmap(&turn, ones.get()));
  ASSERT_TRUE(result);
  EXPECT_NEAR(result->GetWidth(), 64 * std::sqrt(2.0), 2);
  int64_t set = 0;
  for (int32_t y = 0; y < result->GetHeight(); ++y)
    for (int32_t x = 0; x < result->GetWidth(); ++x) set += Bit(*result, x, y);
  EXPECT_NEAR(static_cast<double>(set), 64 * 64, 64 * 4);
  EXPECT_EQ(Bit(*result, 0, 0), 0);
  EXPECT_EQ(Bit(*result, result->GetWidth() - 1, result->GetHeight() - 1), 0);
  // A plain scale maps the image onto itself: no band of edge pixels on the
  // left or top (positions just left of the image are outside it, not in
  // column 0).
  Bitmap frame = Make(40, 30, ZV_FMT_MASK1);
  for (int32_t y = 0; y < 30; ++y) frame->GetWritableScanline(y)[0] = 0x80;  // the left column
  const CZV_Transform shifted{40, 0, 0, -30, 0.6f, 30};
  Bitmap moved(ZV_TransformMonoBitmap(&shifted, frame.get()));
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->GetWidth(), 41);  // 0.6 to 40.6
  for (int32_t y = 0; y < moved->GetHeight(); ++y) {
    EXPECT_EQ(Bit(*moved, 0, y), 0) << y;  // its centre is at -0.1 of the image: outside
    EXPECT_EQ(Bit(*moved, 1, y), 1) << y;
    EXPECT_EQ(Bit(*moved, 2, y), 0) << y;
  }
}

// At the source's own scale, quarter turns and mirrors move every pixel to
// exactly one result pixel: none is lost at an edge, and no edge line of the
// result is left blank.
TEST(TransformMonoBitmapTest, QuarterTurnsAndMirrorsAreExact) {
  const int32_t w = 45, h = 31;
  const float fw = w, fh = h;
  const struct {
    const char* name;
    CZV_Transform matrix;
    int32_t width, height;
    // The source pixel that result pixel (x, y) shows.
    int32_t (*column)(int32_t x, int32_t y);
    int32_t (*row)(int32_t x, int32_t y);
  } cases[] = {
      {"upright", {fw, 0, 0, -fh, 0, fh}, w, h, [](int32_t x, int32_t) { return x; },
       [](int32_t, int32_t y) { return y; }},
      {"upside down", {fw, 0, 0, fh, 0, 0}, w, h, [](int32_t x, int32_t) { return x; },
       [](int32_t, int32_t y) { return h - 1 - y; }},
      {"half turn", {-fw, 0, 0, fh, 0, 0}, w, h, [](int32_t x, int32_t) { return w - 1 - x; },
       [](int32_t, int32_t y) { return h - 1 - y; }},
      {"quarter turn", {0, fw, fh, 0, 0, 0}, h, w, [](int32_t, int32_t y) { return y; },
       [](int32_t x, int32_t) { return h - 1 - x; }},
      {"three quarters", {0, -fw, -fh, 0, 0, 0}, h, w, [](int32_t, int32_t y) { return w - 1 - y; },
       [](int32_t x, int32_t) { return x; }},
  };
  for (int32_t format : {ZV_FMT_MASK1, ZV_FMT_RGB1}) {
    Bitmap source = Noise(w, h, format, 23);
    for (const auto& c : cases) {
      Bitmap result(ZV_TransformMonoBitmap(&c.matrix, source.get()));
      ASSERT_TRUE(result) << c.name;
      ASSERT_EQ(result->GetWidth(), c.width) << c.name;
      ASSERT_EQ(result->GetHeight(), c.height) << c.name;
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
          ASSERT_EQ(Bit(*result, x, y), Bit(*source, c.column(x, y), c.row(x, y)))
              << c.name << " format " << std::hex << format << std::dec << " at " << x << "," << y;
    }
  }
}

TEST(TransformMonoBitmapTest, WideImagesStayInside) {
  // Source columns past 2^23 times 256 pass 32 bits.
  const int32_t w = 9000000;
  Bitmap wide = Make(w, 1, ZV_FMT_MASK1);
  const int32_t set[] = {0, 8500000, w - 1};
  for (int32_t x : set) wide->GetWritableScanline(0)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  const CZV_Transform upright{static_cast<float>(w), 0, 0, -1, 0, 1};
  Bitmap result(ZV_TransformMonoBitmap(&upright, wide.get()));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->GetWidth(), w);
  ASSERT_EQ(result->GetHeight(), 1);
  EXPECT_TRUE(SameBitmap(result.get(), wide.get()));
}

TEST(TransformMonoBitmapTest, Refusals) {
  Bitmap bits = Make(8, 8, ZV_FMT_RGB1);
  const CZV_Transform singular{1, 2, 2, 4, 0, 0};
  const CZV_Transform flat{1, 0, 0, 0, 0, 0};
  const CZV_Transform fine{8, 0, 0, 8, 0, 0};
  EXPECT_EQ(ZV_TransformMonoBitmap(&singular, bits.get()), nullptr);
  EXPECT_EQ(ZV_TransformMonoBitmap(&flat, bits.get()), nullptr);
  EXPECT_EQ(ZV_TransformMonoBitmap(nullptr, bits.get()), nullptr);
  EXPECT_EQ(ZV_TransformMonoBitmap(&fine, nullptr), nullptr);
  Bitmap grey = Make(8, 8, ZV_FMT_RGB8);
  EXPECT_EQ(ZV_TransformMonoBitmap(&fine, grey.get()), nullptr);
  const CZV_Transform nan{std::nanf(""), 0, 0, 1, 0, 0};
  EXPECT_EQ(ZV_TransformMonoBitmap(&nan, bits.get()), nullptr);
  // Nearly flat: the box of a sliver holding a million pixels is too large
  // to make.
  Bitmap large = Make(1000, 1000, ZV_FMT_RGB1);
  const CZV_Transform sliver{1, 1, 1, 1.0000002f, 0, 0};
  EXPECT_EQ(ZV_TransformMonoBitmap(&sliver, large.get()), nullptr);
  Bitmap plain(ZV_TransformMonoBitmap(&fine, bits.get()));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetWidth(), 8);
}

}  // namespace
