// The row compositor and the bitmap compositing operations: exact
// arithmetic, the documented values, every row routine against the plain
// rules, the mended faults and hostile windows.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "core/tests/heap_fault.h"
#include "graphics/composite_math.h"
#include "graphics/composite_simd.h"
#include "graphics/row_compositor.h"
#include "graphics/tests/composite_helpers.h"
#include "graphics/tests/vector_levels.h"

namespace {

using namespace composite_test;
using Bytes = std::vector<uint8_t>;

TEST(CompositeMathTest, MultiplyShiftsEqualTruncatingDivision) {
  // Every operand the routines form: sums of two byte products.
  for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(ZV_Div255(x), x / 255) << x;
  for (uint32_t ar = 1; ar < 256; ++ar)
    for (uint32_t a = 0; a <= ar; ++a) ASSERT_EQ(ZV_AlphaRatio(a, ar), a * 255 / ar) << a << " / " << ar;
  for (uint32_t ab = 0; ab < 256; ++ab)
    for (uint32_t a = 0; a < 256; ++a) ASSERT_EQ(ZV_MergeAlpha(ab, a), ab + a - ab * a / 255);
}

// One compositor on rows of a few pixels.
struct Rows {
  CZV_RowCompositor compositor;
  bool Init(int32_t dest, int32_t src, int32_t blend = 0, bool clip = false, const uint32_t* palette = nullptr,
            uint32_t fill = 0, uint32_t alpha_flag = 0, int32_t byte_order = 0) {
    return compositor.Init(dest, src, palette, fill, blend, clip, byte_order, alpha_flag, nullptr);
  }
};

TEST(CompositeInitTest, TypeCodesAndRefusals) {
  const struct {
    int32_t dest, src, blend;
    bool clip;
    bool ok;
    int32_t code;
  } cases[] = {
      {ZV_FMT_ARGB32, ZV_FMT_ARGB32, 0, false, true, 4},
      {ZV_FMT_RGB32, ZV_FMT_RGB24, 0, false, true, 7},
      {ZV_FMT_RGB32, ZV_FMT_RGB24, 0, true, true, 15},
      {ZV_FMT_ARGB32, ZV_FMT_CMYK32, ZV_BLEND_MULTIPLY, true, true, 25},
      {ZV_FMT_CMYK32, ZV_FMT_CMYK32, 0, false, true, 55},
      {ZV_FMT_CMYK32, ZV_FMT_RGB24, 0, false, false, 0},   // RGB onto CMYK needs a transform
      {ZV_FMT_CMYK8, ZV_FMT_RGB8, 0, false, false, 0},     // so do RGB palettes
      {ZV_FMT_MASK1, ZV_FMT_ARGB32, 0, false, false, 0},   // no 1-bit destinations
      {ZV_FMT_RGB1, ZV_FMT_MASK8, 0, false, false, 0},
      {ZV_FMT_RGB32, 0x0110, 0, false, false, 0},          // not a format
      {ZV_FMT_RGB32, ZV_FMT_RGB1, 0, false, true, 8},      // palette codes
      {ZV_FMT_RGB24, ZV_FMT_RGB8, 0, false, true, 0},
      {ZV_FMT_RGB24A, ZV_FMT_RGB8, 0, false, true, 2},
      {ZV_FMT_ARGB32, ZV_FMT_RGB8A, 0, false, true, 3},
      {ZV_FMT_CMYK32, ZV_FMT_CMYK8, 0, false, true, 4},
      {ZV_FMT_CMYK32A, ZV_FMT_CMYK1, 0, false, true, 14},
      {ZV_FMT_ARGB32, ZV_FMT_RGB1, 0, false, true, 11},
  };
  for (const auto& c : cases) {
    Rows rows;
    EXPECT_EQ(rows.Init(c.dest, c.src, c.blend, c.clip), c.ok) << std::hex << c.dest << " " << c.src;
    if (c.ok) {
      EXPECT_EQ(rows.compositor.GetTypeCode(), c.code) << std::hex << c.dest << " " << c.src;
    }
  }
  // Masks: an RGB fill cannot reach 32-bit CMYK without a transform; a CMYK
  // fill can, and its alpha comes from the alpha flag.
  Rows rows;
  EXPECT_FALSE(rows.Init(ZV_FMT_CMYK32, ZV_FMT_MASK8, 0, false, nullptr, 0xFF102030));
  EXPECT_TRUE(rows.Init(ZV_FMT_CMYK32A, ZV_FMT_MASK1, 0, false, nullptr, 0x10203040, ZV_AlphaFlag(0x77, true, 0, true)));
  EXPECT_EQ(rows.compositor.GetFillAlpha(), 0x77);
  EXPECT_TRUE(rows.Init(ZV_FMT_CMYK8, ZV_FMT_MASK8, 0, false, nullptr, 0xFF102030));
}

// The documented values, each on a one-pixel row.
TEST(CompositeRowTest, DocumentedValues) {
  {  // alpha 128 over opaque white: 0 becomes (0 * 128 + 255 * 127) / 255
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_ARGB32));
    uint8_t dest[4] = {255, 255, 255, 255};
    const uint8_t src[4] = {0, 0, 0, 128};
    rows.compositor.ComposeRgbRow(dest, src, 1, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{127, 127, 127, 255}));
    // Onto a transparent pixel the source is copied with its alpha.
    uint8_t empty[4] = {9, 9, 9, 0};
    const uint8_t red[4] = {0, 0, 200, 128};
    rows.compositor.ComposeRgbRow(empty, red, 1, nullptr);
    EXPECT_EQ(Bytes(empty, empty + 4), (Bytes{0, 0, 200, 128}));
  }
  {  // Multiply of an opaque source over ab = 128
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_BLEND_MULTIPLY));
    uint8_t dest[4] = {200, 100, 50, 128};
    const uint8_t src[3] = {100, 100, 100};
    rows.compositor.ComposeRgbRow(dest, src, 1, nullptr);
    // ar = 255, r = 255: each channel is B' = ((255 - 128) * Cs + 128 * Cb * Cs / 255) / 255.
    const int b0 = ((255 - 128) * 100 + 128 * (200 * 100 / 255)) / 255;
    const int b2 = ((255 - 128) * 100 + 128 * (50 * 100 / 255)) / 255;
    EXPECT_EQ(dest[0], b0);
    EXPECT_EQ(dest[2], b2);
    EXPECT_EQ(dest[3], 255);
    // With a blend mode over alpha 0 the source is copied with alpha 255.
    uint8_t empty[4] = {1, 2, 3, 0};
    rows.compositor.ComposeRgbRow(empty, src, 1, nullptr);
    EXPECT_EQ(Bytes(empty, empty + 4), (Bytes{100, 100, 100, 255}));
  }
  {  // Screen onto RGB24 with an opaque source is the blend itself
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB24, ZV_FMT_RGB24, ZV_BLEND_SCREEN));
    uint8_t dest[3] = {128, 10, 255};
    const uint8_t src[3] = {128, 200, 0};
    rows.compositor.ComposeRgbRow(dest, src, 1, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 3), (Bytes{192, static_cast<uint8_t>(ZV_BlendChannel(2, 10, 200)), 255}));
  }
  {  // Clip 0 leaves coloured pixels, also with a blend mode; alpha 0 stays 0
    for (int blend : {0, 1, 21}) {
      Rows rows;
      ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_ARGB32, blend, true));
      uint8_t dest[8] = {10, 20, 30, 40, 50, 60, 70, 0};
      const uint8_t src[8] = {200, 200, 200, 255, 200, 200, 200, 255};
      const uint8_t clip[2] = {0, 0};
      rows.compositor.ComposeRgbRow(dest, src, 2, clip);
      EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{10, 20, 30, 40})) << blend;
      EXPECT_EQ(dest[7], 0) << blend;
    }
  }
  {  // CMYK Multiply works on complements: C 100 over C 100 gives 161
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_CMYK32, ZV_FMT_CMYK32, ZV_BLEND_MULTIPLY));
    uint8_t dest[4] = {100, 0, 255, 30};
    const uint8_t src[4] = {100, 0, 255, 0};
    rows.compositor.ComposeCmykRow(dest, src, 1, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{161, 0, 255, 30}));
  }
  {  // CMYK onto CMYK, Normal, no clip: a byte copy
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_CMYK32, ZV_FMT_CMYK32));
    uint8_t dest[8] = {};
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    rows.compositor.ComposeCmykRow(dest, src, 2, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 8), Bytes(src, src + 8));
  }
  {  // Coverage merge: 0 takes the coverage, 128 with 128 gives 192
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_MASK8, ZV_FMT_ARGB32));
    uint8_t dest[2] = {0, 128};
    const uint8_t src[8] = {0, 0, 0, 77, 0, 0, 0, 128};
    rows.compositor.ComposeRgbRow(dest, src, 2, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 2), (Bytes{77, 192}));
  }
  {  // Grey destinations: Hue, Saturation and Color keep the level,
     // Luminosity takes the source grey.
    for (int blend : {21, 22, 23, 24}) {
      Rows rows;
      ASSERT_TRUE(rows.Init(ZV_FMT_RGB8, ZV_FMT_RGB24, blend));
      uint8_t dest[1] = {40};
      const uint8_t src[3] = {0, 0, 255};
      rows.compositor.ComposeRgbRow(dest, src, 1, nullptr);
      EXPECT_EQ(dest[0], blend == 24 ? 255 * 30 / 100 : 40) << blend;
    }
  }
}

TEST(CompositeRowTest, PaletteAndMaskValues) {
  {  // Bit offset 3: the first pixel is bit 4 of the first byte (0x10).
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB24, ZV_FMT_RGB1));
    uint8_t dest[6] = {7, 7, 7, 7, 7, 7};
    const uint8_t src[1] = {0x10};
    rows.compositor.ComposePaletteRow(dest, src, 3, 2, nullptr);
    // No palette: entry 1 white, entry 0 black.
    EXPECT_EQ(Bytes(dest, dest + 6), (Bytes{255, 255, 255, 0, 0, 0}));
  }
  {  // A 1-bit palette-less source onto RGB32: black and white, the fourth byte left
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB32, ZV_FMT_RGB1));
    uint8_t dest[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t src[1] = {0x40};
    rows.compositor.ComposePaletteRow(dest, src, 0, 2, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 8), (Bytes{0, 0, 0, 4, 255, 255, 255, 8}));
  }
  {  // A palette source with Multiply is composited as Normal
    const uint32_t palette[2] = {0xFF102030, 0xFF405060};
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB24, ZV_FMT_RGB1, ZV_BLEND_MULTIPLY, false, palette));
    uint8_t dest[3] = {100, 100, 100};
    const uint8_t src[1] = {0x80};
    rows.compositor.ComposePaletteRow(dest, src, 0, 1, nullptr);
    EXPECT_EQ(Bytes(dest, dest + 3), (Bytes{0x60, 0x50, 0x40}));
  }
  {  // An 8-bit palette source with alpha 0 leaves an 8-bit destination
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB8, ZV_FMT_RGB8A));
    uint8_t dest[1] = {33};
    const uint8_t src[1] = {200}, alpha[1] = {0};
    rows.compositor.ComposePaletteRow(dest, src, 0, 1, nullptr, alpha);
    EXPECT_EQ(dest[0], 33);
  }
  {  // An RGB palette onto MASK8 without a clip: the row becomes 255
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_MASK8, ZV_FMT_RGB8A));
    uint8_t dest[3] = {0, 10, 200};
    const uint8_t src[3] = {1, 2, 3}, alpha[3] = {0, 0, 0};
    rows.compositor.ComposePaletteRow(dest, src, 0, 3, nullptr, alpha);
    EXPECT_EQ(Bytes(dest, dest + 3), (Bytes{255, 255, 255}));
  }
  {  // 8-bit mask 255, fill alpha 255, clip 128: a = (255 * 128 * 255 / 255) / 255 = 128
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_MASK8, ZV_FMT_MASK8, 0, true, nullptr, 0xFF000000));
    uint8_t dest[1] = {0};
    const uint8_t mask[1] = {255}, clip[1] = {128};
    rows.compositor.ComposeByteMaskRow(dest, mask, 1, clip);
    EXPECT_EQ(dest[0], 128);
  }
  {  // A clear bit never changes the destination, whatever the clip; a set
     // bit over alpha 0 stores the fill colour with alpha a.
    for (int blend : {0, 1, 21}) {
      Rows rows;
      ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_MASK1, blend, true, nullptr, 0xC0102030));
      uint8_t dest[8] = {5, 6, 7, 0, 5, 6, 7, 0};
      const uint8_t mask[1] = {0x40}, clip[2] = {255, 255};
      rows.compositor.ComposeBitMaskRow(dest, mask, 0, 2, clip);
      EXPECT_EQ(Bytes(dest, dest + 8), (Bytes{5, 6, 7, 0, 0x30, 0x20, 0x10, 0xC0})) << blend;
    }
  }
}

// The plain rule for every pixel of a colour row: `n` channels at `dest`
// (pixel stride `dest_bytes`, alpha inline at byte 3 or in `dest_alpha`),
// source colour, alpha and clip as given.
struct RowCase {
  int32_t src_format;
  int32_t dest_format;
};

void ExpectRuleRow(const RowCase& c, int type, bool with_clip, int32_t count, uint32_t seed) {
  const int32_t src_bytes = ZV_FormatBpp(c.src_format) / 8;
  const int32_t dest_bytes = ZV_FormatBpp(c.dest_format) / 8;
  const bool cmyk = ZV_FormatIsCmyk(c.dest_format);
  Bytes src(static_cast<size_t>(count) * src_bytes), src_alpha(count), clip(count);
  Bytes dest(static_cast<size_t>(count) * dest_bytes), dest_alpha(count);
  for (auto* v : {&src, &src_alpha, &clip, &dest, &dest_alpha})
    for (uint8_t& b : *v) b = RandomByte(seed);
  Bytes expected = dest, expected_alpha = dest_alpha;
  const bool inline_src = c.src_format == ZV_FMT_ARGB32;
  const bool row_src = ZV_FormatHasAlpha(c.src_format) && !inline_src;
  const bool inline_dest = c.dest_format == ZV_FMT_ARGB32;
  const bool row_dest = ZV_FormatHasAlpha(c.dest_format) && !inline_dest;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = &src[static_cast<size_t>(i) * src_bytes];
    int as = inline_src ? s[3] : row_src ? src_alpha[i] : 255;
    const int a = with_clip ? as * clip[i] / 255 : as;
    uint8_t* d = &expected[static_cast<size_t>(i) * dest_bytes];
    uint8_t* ab = inline_dest ? d + 3 : row_dest ? &expected_alpha[i] : nullptr;
    uint8_t colour[4];
    if (ZV_FormatIsCmyk(c.src_format) && !cmyk) {
      Codec_CmykToRgb(s[0], s[1], s[2], s[3], colour[2], colour[1], colour[0]);
    } else {
      std::memcpy(colour, s, cmyk ? 4 : 3);
    }
    RuleOver(cmyk ? 4 : 3, colour, a, d, ab, type);
  }
  Rows rows;
  ASSERT_TRUE(rows.Init(c.dest_format, c.src_format, type, with_clip));
  const uint8_t* clip_row = with_clip ? clip.data() : nullptr;
  if (ZV_FormatIsCmyk(c.src_format))
    rows.compositor.ComposeCmykRow(dest.data(), src.data(), count, clip_row, src_alpha.data(), dest_alpha.data());
  else
    rows.compositor.ComposeRgbRow(dest.data(), src.data(), count, clip_row, src_alpha.data(), dest_alpha.data());
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t ch = 0; ch < (c.dest_format == ZV_FMT_RGB32 ? 3 : dest_bytes); ++ch)
      ASSERT_EQ(dest[static_cast<size_t>(i) * dest_bytes + ch], expected[static_cast<size_t>(i) * dest_bytes + ch])
          << std::hex << c.src_format << " onto " << c.dest_format << std::dec << " type " << type << " clip "
          << with_clip << " count " << count << " pixel " << i << " channel " << ch;
    if (row_dest) {
      ASSERT_EQ(dest_alpha[i], expected_alpha[i]) << "alpha of pixel " << i;
    }
  }
}

// Every vector level the machine has, down to none: each must give the
// rule's results exactly.
class CompositeLevelTest : public ::testing::TestWithParam<zv_composite::VectorLevel> {
 protected:
  void SetUp() override {
    if (GetParam() == zv_composite::VectorLevel::kAvx2 && !vector_levels::ProcessorHasAvx2()) {
      GTEST_SKIP() << "the AVX2 kernels did not run: this processor lacks AVX2";
    }
    zv_composite::LimitVectorLevel(GetParam());
  }
  void TearDown() override { zv_composite::LimitVectorLevel(zv_composite::VectorLevel::kAvx2); }
};

INSTANTIATE_TEST_SUITE_P(Levels, CompositeLevelTest,
                         ::testing::Values(zv_composite::VectorLevel::kAvx2, zv_composite::VectorLevel::kSse2,
                                           zv_composite::VectorLevel::kNone),
                         [](const ::testing::TestParamInfo<zv_composite::VectorLevel>& info) {
                           switch (info.param) {
                             case zv_composite::VectorLevel::kAvx2:
                               return std::string("Avx2");
                             case zv_composite::VectorLevel::kSse2:
                               return std::string("Sse2");
                             default:
                               return std::string("PerPixel");
                           }
                         });

// Every colour routine, vector paths and tails included, equals the plain
// rule exactly.
TEST_P(CompositeLevelTest, ColourRowsFollowTheRuleExactly) {
  const RowCase cases[] = {
      {ZV_FMT_ARGB32, ZV_FMT_RGB24},  {ZV_FMT_ARGB32, ZV_FMT_RGB32},   {ZV_FMT_ARGB32, ZV_FMT_ARGB32},
      {ZV_FMT_ARGB32, ZV_FMT_RGB24A}, {ZV_FMT_RGB24, ZV_FMT_RGB24},    {ZV_FMT_RGB24, ZV_FMT_RGB32},
      {ZV_FMT_RGB24, ZV_FMT_ARGB32},  {ZV_FMT_RGB32, ZV_FMT_RGB24},    {ZV_FMT_RGB32, ZV_FMT_ARGB32},
      {ZV_FMT_RGB24A, ZV_FMT_RGB24},  {ZV_FMT_RGB24A, ZV_FMT_RGB32},   {ZV_FMT_RGB24A, ZV_FMT_ARGB32},
      {ZV_FMT_RGB24A, ZV_FMT_RGB24A}, {ZV_FMT_CMYK32, ZV_FMT_CMYK32},  {ZV_FMT_CMYK32A, ZV_FMT_CMYK32A},
      {ZV_FMT_CMYK32, ZV_FMT_CMYK32A}, {ZV_FMT_CMYK32A, ZV_FMT_CMYK32}, {ZV_FMT_CMYK32A, ZV_FMT_ARGB32},
      {ZV_FMT_CMYK32, ZV_FMT_RGB24},
  };
  uint32_t seed = 1;
  for (const RowCase& c : cases)
    for (int type : {0, 1, 3, 6, 7, 9, 11, 21, 22, 23, 24, 15, 30})
      for (bool clip : {false, true})
        for (int32_t count : {1, 3, 4, 5, 8, 9, 17, 40}) ExpectRuleRow(c, type, clip, count, seed++);
}

// Every pair of source and backdrop alpha onto ARGB32, Normal and Multiply,
// with and without a clip of 255: the vector rows give the per-pixel rows'
// bytes. Their weights come from single-precision quotients (and the NaN of
// 0 / 0), so each pair is walked rather than sampled.
TEST_P(CompositeLevelTest, EveryAlphaPairOntoArgbEqualsThePerPixelRows) {
  constexpr int32_t kCount = 256 * 256;
  uint32_t seed = 9;
  Bytes src(kCount * 4), dest(kCount * 4), clip(kCount, 255);
  for (int32_t i = 0; i < kCount; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      src[4 * i + ch] = static_cast<uint8_t>(Random(seed));
      dest[4 * i + ch] = static_cast<uint8_t>(Random(seed));
    }
    src[4 * i + 3] = static_cast<uint8_t>(i & 255);
    dest[4 * i + 3] = static_cast<uint8_t>(i >> 8);
  }
  for (int type : {ZV_BLEND_NORMAL, ZV_BLEND_MULTIPLY})
    for (bool with_clip : {false, true}) {
      Bytes fast = dest, plain = dest;
      Rows rows;
      ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_ARGB32, type, with_clip));
      const uint8_t* clip_row = with_clip ? clip.data() : nullptr;
      rows.compositor.ComposeRgbRow(fast.data(), src.data(), kCount, clip_row, nullptr, nullptr);
      zv_composite::LimitVectorLevel(zv_composite::VectorLevel::kNone);
      rows.compositor.ComposeRgbRow(plain.data(), src.data(), kCount, clip_row, nullptr, nullptr);
      zv_composite::LimitVectorLevel(GetParam());
      for (int32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(std::memcmp(&fast[4 * i], &plain[4 * i], 4), 0)
            << "type " << type << " clip " << with_clip << " a " << (i & 255) << " ab " << (i >> 8);
    }
}

// A 4-byte row composited at the test's vector level and by the per-pixel
// rows: the first pixel where the two differ, or -1.
int32_t FirstDifference(Rows& rows, const Bytes& src, const Bytes& dest, int32_t count,
                        zv_composite::VectorLevel level) {
  Bytes fast = dest, plain = dest;
  rows.compositor.ComposeRgbRow(fast.data(), src.data(), count, nullptr, nullptr, nullptr);
  zv_composite::LimitVectorLevel(zv_composite::VectorLevel::kNone);
  rows.compositor.ComposeRgbRow(plain.data(), src.data(), count, nullptr, nullptr, nullptr);
  zv_composite::LimitVectorLevel(level);
  for (int32_t i = 0; i < count; ++i)
    if (std::memcmp(&fast[4 * static_cast<size_t>(i)], &plain[4 * static_cast<size_t>(i)], 4) != 0) return i;
  return -1;
}

// Every backdrop channel, source channel and alpha onto RGB32: the vector
// rows' blend (its numerator taken as Cb * 255 + (Cs - Cb) * a, in wrapping
// 16-bit lanes) gives the per-pixel rows' bytes over the whole range.
TEST_P(CompositeLevelTest, EveryChannelAndAlphaOntoRgb32EqualsThePerPixelRows) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int32_t kAlphaStep = 17;  // the sanitizer build walks a sample of the alphas
#else
  constexpr int32_t kAlphaStep = 1;
#endif
  constexpr int32_t kCount = 256 * 256;
  Bytes src(kCount * 4), dest(kCount * 4);
  for (int32_t i = 0; i < kCount; ++i) {
    for (int ch = 0; ch < 4; ++ch) {
      src[4 * i + ch] = static_cast<uint8_t>(i & 255);
      dest[4 * i + ch] = static_cast<uint8_t>(i >> 8);
    }
  }
  Rows rows;
  ASSERT_TRUE(rows.Init(ZV_FMT_RGB32, ZV_FMT_ARGB32));
  for (int32_t a = 0; a < 256; a += kAlphaStep) {
    for (int32_t i = 0; i < kCount; ++i) src[4 * i + 3] = static_cast<uint8_t>(a);
    const int32_t i = FirstDifference(rows, src, dest, kCount, GetParam());
    ASSERT_EQ(i, -1) << "a " << a << " cs " << (i & 255) << " cb " << (i >> 8);
  }
}

// Every backdrop and source channel under every weight of the source onto
// ARGB32: the vector rows take each channel as the lower of the two plus
// their difference times the weight on the higher one, which must give the
// per-pixel rows' bytes over the whole range.
TEST_P(CompositeLevelTest, EveryChannelAndWeightOntoArgb32EqualsThePerPixelRows) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int32_t kWeightStep = 17;
#else
  constexpr int32_t kWeightStep = 1;
#endif
  // A pair of alphas (source, backdrop) for each weight a * 255 / ar.
  int32_t pair_of[256][2];
  for (auto& pair : pair_of) pair[0] = pair[1] = -1;
  for (uint32_t ab = 1; ab < 256; ++ab)
    for (uint32_t a = 0; a < 256; ++a) {
      const uint32_t r = ZV_AlphaRatio(a, ZV_MergeAlpha(ab, a));
      if (pair_of[r][0] < 0) {
        pair_of[r][0] = static_cast<int32_t>(a);
        pair_of[r][1] = static_cast<int32_t>(ab);
      }
    }
  constexpr int32_t kCount = 256 * 256;
  Bytes src(kCount * 4), dest(kCount * 4);
  Rows rows;
  ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_ARGB32));
  for (int32_t r = 0; r < 256; r += kWeightStep) {
    ASSERT_GE(pair_of[r][0], 0) << "no alphas give the weight " << r;
    for (int32_t i = 0; i < kCount; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        src[4 * i + ch] = static_cast<uint8_t>(i & 255);
        dest[4 * i + ch] = static_cast<uint8_t>(i >> 8);
      }
      src[4 * i + 3] = static_cast<uint8_t>(pair_of[r][0]);
      dest[4 * i + 3] = static_cast<uint8_t>(pair_of[r][1]);
    }
    const int32_t i = FirstDifference(rows, src, dest, kCount, GetParam());
    ASSERT_EQ(i, -1) << "r " << r << " cs " << (i & 255) << " cb " << (i >> 8);
  }
}

// Runs of opaque and of transparent source pixels onto ARGB32 skip the
// blend in whole groups: rows of such runs, starting and ending anywhere
// (inside a group or a vector too), over backdrops with pixels of alpha 0,
// give the per-pixel rows' bytes.
TEST_P(CompositeLevelTest, OpaqueAndTransparentRunsOntoArgb32EqualThePerPixelRows) {
  uint32_t seed = 67;
  for (int32_t trial = 0; trial < 400; ++trial) {
    const int32_t count = 1 + static_cast<int32_t>(Random(seed) % 300);
    Bytes src(static_cast<size_t>(count) * 4), dest(static_cast<size_t>(count) * 4);
    for (uint8_t& b : src) b = RandomByte(seed);
    for (uint8_t& b : dest) b = RandomByte(seed);
    for (int32_t i = 0; i < count; ++i)
      if (Random(seed) % 4 == 0) dest[4 * i + 3] = 0;
    // A few runs of alpha 255 or 0 (or of both, one after the other).
    for (int32_t run = 0; run < 3; ++run) {
      const int32_t start = static_cast<int32_t>(Random(seed) % static_cast<uint32_t>(count));
      const int32_t length = static_cast<int32_t>(Random(seed) % 100);
      const uint8_t alpha = Random(seed) % 2 ? 255 : 0;
      for (int32_t i = start; i < count && i < start + length; ++i) src[4 * i + 3] = alpha;
    }
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_ARGB32, ZV_FMT_ARGB32));
    ASSERT_EQ(FirstDifference(rows, src, dest, count, GetParam()), -1) << "trial " << trial << " count " << count;
  }
}

// Mask rows: the fill through coverage by the same rule.
TEST_P(CompositeLevelTest, MaskRowsFollowTheRuleExactly) {
  uint32_t seed = 77;
  for (int32_t dest_format : {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32, ZV_FMT_RGB24A})
    for (int32_t mask_format : {ZV_FMT_MASK8, ZV_FMT_MASK1})
      for (int type : {0, 2, 22})
        for (bool with_clip : {false, true})
          for (uint32_t fill : {0xFF336699u, 0x80C01020u})
            for (int32_t count : {1, 4, 5, 9, 33}) {
              const int32_t bytes = ZV_FormatBpp(dest_format) / 8;
              Bytes dest(static_cast<size_t>(count) * bytes), alpha(count), clip(count), mask(count);
              for (auto* v : {&dest, &alpha, &clip, &mask})
                for (uint8_t& b : *v) b = RandomByte(seed);
              Bytes expected = dest, expected_alpha = alpha;
              const uint8_t colour[3] = {static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8),
                                         static_cast<uint8_t>(fill >> 16)};
              const int fa = static_cast<int>(fill >> 24);
              for (int32_t i = 0; i < count; ++i) {
                int a;
                if (mask_format == ZV_FMT_MASK1) {
                  if (!(mask[i / 8] >> (7 - i % 8) & 1)) continue;
                  a = with_clip ? fa * clip[i] / 255 : fa;
                } else {
                  a = with_clip ? fa * clip[i] * mask[i] / 255 / 255 : fa * mask[i] / 255;
                }
                uint8_t* d = &expected[static_cast<size_t>(i) * bytes];
                uint8_t* ab = dest_format == ZV_FMT_ARGB32 ? d + 3 : dest_format == ZV_FMT_RGB24A ? &expected_alpha[i]
                                                                                                  : nullptr;
                RuleOver(3, colour, a, d, ab, type);
              }
              Rows rows;
              ASSERT_TRUE(rows.Init(dest_format, mask_format, type, with_clip, nullptr, fill));
              const uint8_t* clip_row = with_clip ? clip.data() : nullptr;
              if (mask_format == ZV_FMT_MASK1)
                rows.compositor.ComposeBitMaskRow(dest.data(), mask.data(), 0, count, clip_row, alpha.data());
              else
                rows.compositor.ComposeByteMaskRow(dest.data(), mask.data(), count, clip_row, alpha.data());
              for (int32_t i = 0; i < count; ++i)
                for (int32_t ch = 0; ch < 3; ++ch)
                  ASSERT_EQ(dest[static_cast<size_t>(i) * bytes + ch], expected[static_cast<size_t>(i) * bytes + ch])
                      << std::hex << dest_format << " " << mask_format << std::dec << " type " << type << " clip "
                      << with_clip << " fill " << std::hex << fill << std::dec << " pixel " << i;
              if (dest_format == ZV_FMT_RGB24A) {
                EXPECT_EQ(alpha, expected_alpha);
              }
              if (dest_format == ZV_FMT_ARGB32) {
                for (int32_t i = 0; i < count; ++i) ASSERT_EQ(dest[4 * i + 3], expected[4 * i + 3]) << i;
              }
            }
}

// Types 12 to 20, above 24 and below 0 are Normal everywhere; on CMYK rows
// the K channel of such types is defined (it once was left unset).
TEST(CompositeRowTest, UnnamedBlendTypesAreNormal) {
  uint32_t seed = 5;
  for (int32_t src_format : {ZV_FMT_ARGB32, ZV_FMT_CMYK32A, ZV_FMT_RGB8A})
    for (int32_t dest_format : {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_CMYK32, ZV_FMT_CMYK32A, ZV_FMT_RGB8A})
      for (int type : {12, 16, 20, 25, 99, -3}) {
        Rows normal, other;
        const bool ok = normal.Init(dest_format, src_format, 0, true);
        ASSERT_EQ(other.Init(dest_format, src_format, type, true), ok);
        if (!ok) continue;
        const int32_t count = 37;
        Bytes src(count * 4), src_alpha(count), clip(count), dest(count * 4), dest_alpha(count);
        for (auto* v : {&src, &src_alpha, &clip, &dest, &dest_alpha})
          for (uint8_t& b : *v) b = RandomByte(seed);
        Bytes dest2 = dest, dest_alpha2 = dest_alpha;
        const auto run = [&](CZV_RowCompositor& r, Bytes& d, Bytes& da) {
          if (ZV_FormatBpp(src_format) == 8)
            r.ComposePaletteRow(d.data(), src.data(), 0, count, clip.data(), src_alpha.data(), da.data());
          else if (ZV_FormatIsCmyk(src_format))
            r.ComposeCmykRow(d.data(), src.data(), count, clip.data(), src_alpha.data(), da.data());
          else
            r.ComposeRgbRow(d.data(), src.data(), count, clip.data(), src_alpha.data(), da.data());
        };
        run(normal.compositor, dest, dest_alpha);
        run(other.compositor, dest2, dest_alpha2);
        EXPECT_EQ(dest, dest2) << std::hex << src_format << " onto " << dest_format << std::dec << " type " << type;
        EXPECT_EQ(dest_alpha, dest_alpha2) << type;
      }
}

// A palette source onto 8-bit CMYK stores black levels: white paints no ink.
TEST(CompositeRowTest, PaletteOntoCmyk8StoresBlackLevels) {
  const uint32_t palette[2] = {0x00000000u, 0x000000FFu};  // no ink; full black
  Rows rows;
  ASSERT_TRUE(rows.Init(ZV_FMT_CMYK8, ZV_FMT_CMYK1, 0, false, palette));
  uint8_t dest[2] = {77, 77};
  const uint8_t src[1] = {0x40};  // pixel 0: entry 0, pixel 1: entry 1
  rows.compositor.ComposePaletteRow(dest, src, 0, 2, nullptr);
  uint8_t r, g, b;
  Codec_CmykToRgb(0, 0, 0, 255, r, g, b);
  EXPECT_EQ(dest[0], 0);
  EXPECT_EQ(dest[1], 255 - ZV_Grey(r, g, b));
  // The same colours as a CMYK colour source give the same black levels.
  Rows colour;
  ASSERT_TRUE(colour.Init(ZV_FMT_CMYK8, ZV_FMT_CMYK32));
  uint8_t dest2[2] = {77, 77};
  const uint8_t pixels[8] = {0, 0, 0, 0, 0, 0, 0, 255};
  colour.compositor.ComposeCmykRow(dest2, pixels, 2, nullptr);
  EXPECT_EQ(Bytes(dest, dest + 2), Bytes(dest2, dest2 + 2));
}

// A CMYK source onto an 8-bit destination with one alpha row: the source's
// alpha weighs the source, the destination's is merged.
TEST(CompositeRowTest, CmykOntoGreyTakesEachAlphaRowAsItsOwn) {
  const uint8_t white[4] = {0, 0, 0, 0};  // grey 255
  {  // source alpha only
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB8, ZV_FMT_CMYK32A));
    uint8_t dest[1] = {0};
    const uint8_t src_alpha[1] = {0};
    rows.compositor.ComposeCmykRow(dest, white, 1, nullptr, src_alpha, nullptr);
    EXPECT_EQ(dest[0], 0);  // alpha 0: unchanged
  }
  {  // destination alpha only
    Rows rows;
    ASSERT_TRUE(rows.Init(ZV_FMT_RGB8A, ZV_FMT_CMYK32));
    uint8_t dest[1] = {0}, dest_alpha[1] = {0};
    rows.compositor.ComposeCmykRow(dest, white, 1, nullptr, nullptr, dest_alpha);
    uint8_t r, g, b;
    Codec_CmykToRgb(0, 0, 0, 0, r, g, b);
    EXPECT_EQ(dest[0], ZV_Grey(r, g, b));
    EXPECT_EQ(dest_alpha[0], 255);  // an opaque source over alpha 0
  }
}

// ---------------------------------------------------------------------------
// The bitmap operations.

TEST(CompositeBitmapTest, RowCacheIsReservedBeforeAnyRow) {
  Bitmap dest = RandomBitmap(64, 8, ZV_FMT_RGB24, 1);
  Bitmap src = RandomBitmap(64, 8, ZV_FMT_CMYK32, 2);
  const Bitmap before = Copy(*dest);
  {
    ScopedHeapFault heap;
    heap.FailAfter(0, true);  // every allocation fails from here on
    EXPECT_FALSE(dest->CompositeBitmap(0, 0, 64, 8, src.get(), 0, 0, 0, nullptr, 0, nullptr));
  }
  ExpectSamePixels(*before, *dest, "after a refused row cache");
  // With memory the same call converts through the cache.
  EXPECT_TRUE(dest->CompositeBitmap(0, 0, 64, 8, src.get(), 0, 0, 0, nullptr, 0, nullptr));
  uint8_t r, g, b;
  const uint8_t* p = src->GetScanline(3) + 4 * 5;
  Codec_CmykToRgb(p[0], p[1], p[2], p[3], r, g, b);
  EXPECT_EQ(ByteAt(*dest, 5, 3, 0), b);
  EXPECT_EQ(ByteAt(*dest, 5, 3, 2), r);
}

TEST(CompositeBitmapTest, BrokenClipRegionsFailWithoutDrawing) {
  Bitmap dest = RandomBitmap(32, 16, ZV_FMT_ARGB32, 3);
  Bitmap src = RandomBitmap(32, 16, ZV_FMT_ARGB32, 4);
  Bitmap mask = RandomBitmap(32, 16, ZV_FMT_MASK8, 5);
  const Bitmap before = Copy(*dest);
  const CZV_IntRect box{2, 2, 30, 14};
  SharedMask small(CZV_SharedMask::Create(27, 12));  // one column short
  SharedMask short_rows(CZV_SharedMask::Create(28, 11));
  CZV_ClipRgn missing, too_narrow, too_short;
  missing.Set(ZV_CLIP_MASK, box, nullptr);
  too_narrow.SetMask(box, small.get());
  too_short.Set(7, box, short_rows.get());  // any non-zero kind asks for a mask
  for (const CZV_ClipRgn* clip : {&missing, &too_narrow, &too_short}) {
    EXPECT_FALSE(dest->CompositeBitmap(0, 0, 32, 16, src.get(), 0, 0, 0, clip, 0, nullptr));
    EXPECT_FALSE(dest->CompositeMask(0, 0, 32, 16, mask.get(), 0xFF00FF00, 0, 0, 0, clip, 0, 0, nullptr));
  }
  ExpectSamePixels(*before, *dest, "after broken clip regions", false);
  // A plain rectangle needs no mask and clips to its box.
  CZV_ClipRgn rect;
  rect.Set(ZV_CLIP_RECT, box, nullptr);
  ASSERT_TRUE(dest->CompositeMask(0, 0, 32, 16, mask.get(), 0xFF00FF00, 0, 0, 0, &rect, 0, 0, nullptr));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 2 && x < 30 && y >= 2 && y < 14;
      if (!inside) {
        for (int i = 0; i < 4; ++i) ASSERT_EQ(ByteAt(*dest, x, y, i), ByteAt(*before, x, y, i)) << x << "," << y;
      }
    }
}

TEST(CompositeBitmapTest, ClipMaskIsReadFromTheBoxCorner) {
  // Coverage 255 in one pixel of the mask, at (3, 1) of a box starting at
  // (5, 4): only destination pixel (8, 5) changes.
  Bitmap dest = Make(16, 12, ZV_FMT_RGB24);
  Bitmap src = Make(16, 12, ZV_FMT_RGB24);
  src->Clear(0xFFFFFFFF);
  SharedMask coverage(CZV_SharedMask::Create(6, 5));
  coverage->GetWritableScanline(1)[3] = 255;
  CZV_ClipRgn clip;
  clip.SetMask({5, 4, 11, 9}, coverage.get());
  EXPECT_EQ(coverage->GetReferenceCount(), 2);
  ASSERT_TRUE(dest->CompositeBitmap(0, 0, 16, 12, src.get(), 0, 0, 0, &clip, 0, nullptr));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(ByteAt(*dest, x, y, 1), x == 8 && y == 5 ? 255 : 0) << x << "," << y;
}

TEST(CompositeBitmapTest, HostileWindowsAndInputs) {
  Bitmap dest = RandomBitmap(20, 10, ZV_FMT_RGB32, 6);
  Bitmap src = RandomBitmap(12, 7, ZV_FMT_ARGB32, 7);
  Bitmap mask = RandomBitmap(12, 7, ZV_FMT_MASK1, 8);
  const Bitmap before = Copy(*dest);
  const struct {
    int32_t left, top, width, height, src_left, src_top;
  } empty[] = {
      {21, 0, 5, 5, 0, 0},  {0, 11, 5, 5, 0, 0},      {-12, 0, 12, 7, 0, 0},   {0, -7, 12, 7, 0, 0},
      {0, 0, 0, 7, 0, 0},   {0, 0, 12, 0, 0, 0},      {0, 0, 12, 7, 12, 0},    {0, 0, 12, 7, 0, 7},
      {0, 0, 5, 5, -5, -5}, {INT_MIN, INT_MIN, 5, 5, 0, 0}, {0, 0, 12, 7, INT_MIN, INT_MIN},
  };
  for (const auto& w : empty) {
    EXPECT_TRUE(dest->CompositeBitmap(w.left, w.top, w.width, w.height, src.get(), w.src_left, w.src_top, 1,
                                      nullptr, 0, nullptr));
    EXPECT_TRUE(dest->CompositeMask(w.left, w.top, w.width, w.height, mask.get(), 0xFF123456, w.src_left, w.src_top,
                                    0, nullptr, 0, 0, nullptr));
  }
  ExpectSamePixels(*before, *dest, "after empty windows");
  // Huge and negative windows are cut to both bitmaps.
  EXPECT_TRUE(dest->CompositeBitmap(-5, -3, INT_MAX, INT_MAX, src.get(), 0, 0, 0, nullptr, 0, nullptr));
  EXPECT_TRUE(dest->CompositeMask(15, 8, INT_MAX, INT_MAX, mask.get(), 0xFF123456, 0, 0, 0, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(dest->CompositeBitmap(3, 2, -4, -4, src.get(), 6, 6, 0, nullptr, 0, nullptr));
  // Fill alpha 0 draws nothing and succeeds.
  Bitmap after = Copy(*dest);
  EXPECT_TRUE(dest->CompositeMask(0, 0, 20, 10, mask.get(), 0x00FF0000, 0, 0, 0, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(dest->CompositeMask(0, 0, 20, 10, mask.get(), 0xFFFF0000, 0, 0, 0, nullptr, 0,
                                  ZV_AlphaFlag(0, true, 255, true), nullptr));
  ExpectSamePixels(*after, *dest, "after fill alpha 0");
  // Refusals: a mask as a bitmap source, a colour bitmap as a mask, a 1-bit
  // destination, a destination without a buffer, no source.
  EXPECT_FALSE(dest->CompositeBitmap(0, 0, 5, 5, mask.get(), 0, 0, 0, nullptr, 0, nullptr));
  EXPECT_FALSE(dest->CompositeMask(0, 0, 5, 5, src.get(), 0xFF000000, 0, 0, 0, nullptr, 0, 0, nullptr));
  EXPECT_FALSE(dest->CompositeBitmap(0, 0, 5, 5, nullptr, 0, 0, 0, nullptr, 0, nullptr));
  Bitmap bits = Make(8, 8, ZV_FMT_RGB1);
  EXPECT_FALSE(bits->CompositeBitmap(0, 0, 5, 5, src.get(), 0, 0, 0, nullptr, 0, nullptr));
  CZV_DIBitmap unmade;
  EXPECT_FALSE(unmade.CompositeBitmap(0, 0, 5, 5, src.get(), 0, 0, 0, nullptr, 0, nullptr));
  // A mask smaller than the box of a region the window misses is never read.
  SharedMask tiny(CZV_SharedMask::Create(1, 1));
  CZV_ClipRgn far_away;
  far_away.SetMask({100, 100, 200, 200}, tiny.get());
  EXPECT_TRUE(dest->CompositeBitmap(0, 0, 12, 7, src.get(), 0, 0, 0, &far_away, 0, nullptr));
}

TEST(CompositeBitmapTest, OneBitSourcesAndMasksHonourTheSourceLeft) {
  // A 1-bit source window starting at x 3 and a 1-bit mask window at x 5.
  Bitmap bits = Make(16, 1, ZV_FMT_RGB1);
  bits->GetWritableScanline(0)[0] = 0x10;  // pixel 3 set
  Bitmap dest = Make(4, 1, ZV_FMT_RGB24);
  ASSERT_TRUE(dest->CompositeBitmap(0, 0, 4, 1, bits.get(), 3, 0, 0, nullptr, 0, nullptr));
  EXPECT_EQ(ByteAt(*dest, 0, 0, 0), 255);
  EXPECT_EQ(ByteAt(*dest, 1, 0, 0), 0);
  Bitmap mask = Make(16, 1, ZV_FMT_MASK1);
  mask->GetWritableScanline(0)[0] = 0x04;  // pixel 5 set
  Bitmap dest2 = Make(4, 1, ZV_FMT_RGB24);
  ASSERT_TRUE(dest2->CompositeMask(0, 0, 4, 1, mask.get(), 0xFF0000FF, 5, 0, 0, nullptr, 0, 0, nullptr));
  EXPECT_EQ(ByteAt(*dest2, 0, 0, 0), 255);
  EXPECT_EQ(ByteAt(*dest2, 1, 0, 0), 0);
}

TEST(CompositeClipRegionTest, SharedMaskCounting) {
  CZV_SharedMask* mask = CZV_SharedMask::Create(4, 4);
  ASSERT_NE(mask, nullptr);
  {
    CZV_ClipRgn a;
    a.SetMask({0, 0, 4, 4}, mask);
    CZV_ClipRgn b = a;
    EXPECT_EQ(mask->GetReferenceCount(), 3);
    b = a;  // the same mask again keeps the count
    EXPECT_EQ(mask->GetReferenceCount(), 3);
    b.SetRect({0, 0, 2, 2});
    EXPECT_EQ(b.GetMask(), nullptr);
    EXPECT_EQ(mask->GetReferenceCount(), 2);
  }
  EXPECT_EQ(mask->GetReferenceCount(), 1);
  mask->Release();  // the creator's reference: the mask deletes itself
  EXPECT_EQ(CZV_SharedMask::Create(0, 4), nullptr);
}

// Premultiplied pixels over 4-byte pixels without alpha, every alpha, colours
// up to it (every third, and the alpha) and every backdrop byte, in runs of one alpha (so whole
// opaque and clear vectors come by): each colour the source's plus the
// backdrop's times (255 - a) / 255 rounded to the nearest (never a tie: 255
// is odd), each fourth byte 0.
TEST_P(CompositeLevelTest, PremultipliedOverRoundsToTheNearest) {
  Bytes src, dest;
  src.reserve(12 << 20);
  dest.reserve(12 << 20);
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t c = 0; c <= a; c = c < a && c + 3 > a ? a : c + 3)
      for (int32_t d = 0; d < 256; ++d) {
        src.insert(src.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(a - c), static_cast<uint8_t>(c / 2),
                               static_cast<uint8_t>(a)});
        dest.insert(dest.end(), {static_cast<uint8_t>(d), static_cast<uint8_t>(255 - d), static_cast<uint8_t>(d ^ 0x55),
                                 0x77});
      }
  const int32_t count = static_cast<int32_t>(src.size() / 4);
  Bytes out = dest;
  ZV_PremultipliedOverRgb32(out.data(), src.data(), count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = &src[4 * static_cast<size_t>(i)];
    const uint8_t* d = &dest[4 * static_cast<size_t>(i)];
    const uint8_t* o = &out[4 * static_cast<size_t>(i)];
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(o[k], s[k] + std::lround(d[k] * (255 - s[3]) / 255.0)) << "pixel " << i << " channel " << k;
    ASSERT_EQ(o[3], 0) << "pixel " << i;
  }
}

}  // namespace
