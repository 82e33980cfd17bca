#include "graphics/blend.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(BlendTest, SoftLightRootTable) {
  const uint8_t low[64] = {0,  3,  7,  11, 15, 18, 22, 25, 29, 32, 35,  38,  41,  44,  47,  50,
                           53, 55, 58, 60, 63, 65, 67, 70, 72, 74, 76,  78,  80,  82,  84,  86,
                           87, 89, 91, 92, 94, 96, 97, 99, 100, 101, 103, 104, 105, 107, 108, 109,
                           110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
  for (int i = 0; i < 64; ++i) EXPECT_EQ(ZV_SoftLightRootTable[i], low[i]) << i;
  for (int i = 64; i < 256; ++i)
    EXPECT_EQ(ZV_SoftLightRootTable[i], static_cast<int>(std::floor(255 * std::sqrt(i / 255.0) + 0.5))) << i;
  EXPECT_EQ(ZV_SoftLightRootTable[64], 128);
  EXPECT_EQ(ZV_SoftLightRootTable[128], 181);
  EXPECT_EQ(ZV_SoftLightRootTable[255], 255);
}

TEST(BlendTest, SeparableValues) {
  const struct {
    int type, backdrop, source, expected;
  } cases[] = {
      {ZV_BLEND_MULTIPLY, 255, 255, 255},
      {ZV_BLEND_MULTIPLY, 128, 128, 64},  // 16384 / 255 truncated
      {ZV_BLEND_SCREEN, 0, 77, 77},
      {ZV_BLEND_SCREEN, 128, 128, 192},
      {ZV_BLEND_HARDLIGHT, 200, 127, 2 * 200 * 127 / 255},  // multiply branch
      {ZV_BLEND_HARDLIGHT, 200, 128, 200 + 1 - 200 / 255},  // screen with operand 1
      {ZV_BLEND_OVERLAY, 127, 200, 2 * 200 * 127 / 255},    // hard light, operands exchanged
      {ZV_BLEND_SOFTLIGHT, 64, 255, 128},
      {ZV_BLEND_SOFTLIGHT, 100, 128, 100},
      {ZV_BLEND_SOFTLIGHT, 100, 0, 100 - (255 * 155 * 100 / 255) / 255},
      {ZV_BLEND_COLORDODGE, 0, 255, 255},  // Cs = 255 is tested first
      {ZV_BLEND_COLORDODGE, 100, 200, 255},
      {ZV_BLEND_COLORDODGE, 100, 100, 100 * 255 / 155},
      {ZV_BLEND_COLORBURN, 255, 0, 0},  // Cs = 0 is tested first
      {ZV_BLEND_COLORBURN, 200, 100, 255 - 55 * 255 / 100},
      {ZV_BLEND_COLORBURN, 10, 100, 0},
      {ZV_BLEND_DARKEN, 10, 20, 10},
      {ZV_BLEND_LIGHTEN, 10, 20, 20},
      {ZV_BLEND_DIFFERENCE, 10, 20, 10},
      {ZV_BLEND_DIFFERENCE, 20, 10, 10},
      {ZV_BLEND_EXCLUSION, 128, 128, 128 + 128 - 2 * 128 * 128 / 255},
      {ZV_BLEND_NORMAL, 10, 20, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZV_BlendChannel(c.type, c.backdrop, c.source), c.expected)
        << "type " << c.type << " Cb " << c.backdrop << " Cs " << c.source;
  // 12 to 20 and beyond 24 are not separable modes: the source comes back.
  for (int type : {12, 15, 20, 21, 24, 25, -1})
    for (int cs : {0, 99, 255}) EXPECT_EQ(ZV_BlendChannel(type, 50, cs), cs) << type;
  // Every mode stays within a byte.
  for (int type = 1; type <= 11; ++type)
    for (int cb = 0; cb < 256; ++cb)
      for (int cs = 0; cs < 256; ++cs) {
        const int v = ZV_BlendChannel(type, cb, cs);
        ASSERT_TRUE(v >= 0 && v <= 255) << type << " " << cb << " " << cs;
      }
}

TEST(BlendTest, NonSeparableHelpers) {
  int r = 10, g = 10, b = 10;
  ZV_SetSat(r, g, b, 77);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
  // Red is the maximum (green is not strictly greater), blue the minimum.
  r = 200, g = 200, b = 100;
  ZV_SetSat(r, g, b, 50);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{50, 50, 0}));
  EXPECT_EQ(ZV_Lum(255, 0, 0), 76);
  EXPECT_EQ(ZV_Lum(-10, -10, -10), -10);
  EXPECT_EQ(ZV_GetSat(3, 90, 40), 87);
  // ClipColor pulls a colour back toward its luminosity.
  r = -20, g = 100, b = 50;
  ZV_ClipColor(r, g, b);
  const int l = ZV_Lum(-20, 100, 50);
  EXPECT_EQ(r, l + ((-20 - l) * l) / (l + 20));
  EXPECT_EQ(r, 0);
  // Equal channels beyond the range leave nothing to scale by.
  r = g = b = 300;
  ZV_ClipColor(r, g, b);
  EXPECT_EQ(r, 300);
  // SetLum of any 8-bit colour to any level stays within a byte.
  for (int c = 0; c < 4096; ++c) {
    for (int level = 0; level < 256; level += 15) {
      int x = (c * 37) & 255, y = (c * 91 + 13) & 255, z = (c * 53 + 200) & 255;
      ZV_SetLum(x, y, z, level);
      ASSERT_TRUE(x >= 0 && x <= 255 && y >= 0 && y <= 255 && z >= 0 && z <= 255) << c << " " << level;
    }
  }
}

TEST(BlendTest, NonSeparableCmykUsesComplements) {
  const uint8_t source[4] = {10, 200, 30, 40};
  const uint8_t backdrop[4] = {100, 50, 220, 90};
  // The additive pixels in B, G, R order are the complements of Y, M, C.
  const uint8_t source_bgr[3] = {255 - 30, 255 - 200, 255 - 10};
  const uint8_t backdrop_bgr[3] = {255 - 220, 255 - 50, 255 - 100};
  for (int type : {ZV_BLEND_HUE, ZV_BLEND_SATURATION, ZV_BLEND_COLOR, ZV_BLEND_LUMINOSITY, ZV_BLEND_MULTIPLY}) {
    int32_t additive[3];
    ZV_BlendNonSeparable(type, source_bgr, backdrop_bgr, additive);
    int32_t result[4] = {0, 0, 0, -7};
    ZV_BlendNonSeparableCmyk(type, source, backdrop, result);
    EXPECT_EQ(result[0], 255 - additive[2]) << type;
    EXPECT_EQ(result[1], 255 - additive[1]) << type;
    EXPECT_EQ(result[2], 255 - additive[0]) << type;
    const int k = type == ZV_BLEND_LUMINOSITY ? 40 : type == ZV_BLEND_MULTIPLY ? -7 : 90;
    EXPECT_EQ(result[3], k) << type;
  }
  // Other types give the source channels.
  int32_t result[3];
  ZV_BlendNonSeparable(ZV_BLEND_SCREEN, source_bgr, backdrop_bgr, result);
  EXPECT_EQ(result[0], source_bgr[0]);
  EXPECT_EQ(result[2], source_bgr[2]);
}

// pixman composites premultiplied pixels with PDF blend modes; on opaque
// pixels its results are the plain blend, rounded where ours truncate.
struct PixmanBlend {
  int type;
  pixman_op_t op;
};

const PixmanBlend kPixmanModes[] = {
    {ZV_BLEND_MULTIPLY, PIXMAN_OP_MULTIPLY},       {ZV_BLEND_SCREEN, PIXMAN_OP_SCREEN},
    {ZV_BLEND_OVERLAY, PIXMAN_OP_OVERLAY},         {ZV_BLEND_DARKEN, PIXMAN_OP_DARKEN},
    {ZV_BLEND_LIGHTEN, PIXMAN_OP_LIGHTEN},         {ZV_BLEND_COLORDODGE, PIXMAN_OP_COLOR_DODGE},
    {ZV_BLEND_COLORBURN, PIXMAN_OP_COLOR_BURN},    {ZV_BLEND_HARDLIGHT, PIXMAN_OP_HARD_LIGHT},
    {ZV_BLEND_SOFTLIGHT, PIXMAN_OP_SOFT_LIGHT},    {ZV_BLEND_DIFFERENCE, PIXMAN_OP_DIFFERENCE},
    {ZV_BLEND_EXCLUSION, PIXMAN_OP_EXCLUSION},     {ZV_BLEND_HUE, PIXMAN_OP_HSL_HUE},
    {ZV_BLEND_SATURATION, PIXMAN_OP_HSL_SATURATION}, {ZV_BLEND_COLOR, PIXMAN_OP_HSL_COLOR},
    {ZV_BLEND_LUMINOSITY, PIXMAN_OP_HSL_LUMINOSITY},
};

// Backdrop and source pixels (0xFFRRGGBB) blended by pixman.
std::vector<uint32_t> PixmanComposite(pixman_op_t op, std::vector<uint32_t> backdrop, std::vector<uint32_t> source) {
  // Rows of 256: pixman's coordinates are 16.16 fixed-point numbers.
  const int rows = static_cast<int>(backdrop.size() / 256);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, rows, backdrop.data(), 256 * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, rows, source.data(), 256 * 4);
  pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 256, rows);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  return backdrop;
}

uint32_t Opaque(int r, int g, int b) { return 0xFF000000u | r << 16 | g << 8 | b; }

TEST(BlendTest, MatchesPixmanOnOpaquePixels) {
  // Separable modes: every (backdrop, source) pair, in the red channel as
  // given, in green exchanged.
  std::vector<uint32_t> backdrop, source;
  for (int cb = 0; cb < 256; ++cb)
    for (int cs = 0; cs < 256; ++cs) {
      backdrop.push_back(Opaque(cb, cs, 255 - cb));
      source.push_back(Opaque(cs, cb, cs));
    }
  for (const PixmanBlend& mode : kPixmanModes) {
    if (mode.type > ZV_BLEND_NONSEPARABLE) continue;
    const std::vector<uint32_t> theirs = PixmanComposite(mode.op, backdrop, source);
    int checked = 0;
    int within_one = 0;
    for (size_t i = 0; i < backdrop.size(); ++i) {
      for (int shift : {16, 8, 0}) {
        const int cb = backdrop[i] >> shift & 0xFF, cs = source[i] >> shift & 0xFF;
        // The two corners where ISO 32000-1 answers otherwise than pixman:
        // pinned in SeparableValues.
        if ((mode.type == ZV_BLEND_COLORDODGE && cb == 0 && cs == 255) ||
            (mode.type == ZV_BLEND_COLORBURN && cb == 255 && cs == 0))
          continue;
        const int ours = ZV_BlendChannel(mode.type, cb, cs);
        const int pixman = theirs[i] >> shift & 0xFF;
        // Soft light reads a square root rounded to a byte from its table
        // before the truncating division: one more step of error.
        const int bound = mode.type == ZV_BLEND_SOFTLIGHT ? 2 : 1;
        ASSERT_LE(std::abs(ours - pixman), bound) << "type " << mode.type << " Cb " << cb << " Cs " << cs;
        if (std::abs(ours - pixman) <= 1) ++within_one;
        ++checked;
      }
    }
    EXPECT_GE(checked, 3 * 65536 - 3);
  }
  // Non-separable modes: pseudo-random colour pairs.
  backdrop.clear();
  source.clear();
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 16 & 0xFF);
  };
  for (int i = 0; i < 65536; ++i) {
    backdrop.push_back(Opaque(next(), next(), next()));
    source.push_back(Opaque(next(), next(), next()));
  }
  // The luminosity is truncated to an integer before ClipColor scales the
  // channels around it, and the scaling can multiply that error: most
  // channels agree within 1, none by more than a few steps.
  for (const PixmanBlend& mode : kPixmanModes) {
    if (mode.type < ZV_BLEND_NONSEPARABLE) continue;
    const std::vector<uint32_t> theirs = PixmanComposite(mode.op, backdrop, source);
    int within_one = 0;
    for (size_t i = 0; i < backdrop.size(); ++i) {
      const uint8_t b[3] = {static_cast<uint8_t>(backdrop[i]), static_cast<uint8_t>(backdrop[i] >> 8),
                            static_cast<uint8_t>(backdrop[i] >> 16)};
      const uint8_t s[3] = {static_cast<uint8_t>(source[i]), static_cast<uint8_t>(source[i] >> 8),
                            static_cast<uint8_t>(source[i] >> 16)};
      int32_t ours[3];
      ZV_BlendNonSeparable(mode.type, s, b, ours);
      for (int c = 0; c < 3; ++c) {
        const int difference = std::abs(ours[c] - static_cast<int>(theirs[i] >> (8 * c) & 0xFF));
        ASSERT_LE(difference, 10) << "type " << mode.type << " backdrop " << std::hex << backdrop[i]
                                  << " source " << source[i] << " channel " << c;
        if (difference <= 1) ++within_one;
      }
    }
    EXPECT_GE(within_one, 3 * 65536 * 95 / 100) << "type " << mode.type;
  }
}

}  // namespace
