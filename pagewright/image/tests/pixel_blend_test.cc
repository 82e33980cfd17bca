/*
 * These tests check the pixel mixing routines (Blend, BrushDabPixel, CloneDabPixel, BucketPixel
 * and CompositeFloating) three ways: against a numpy oracle, against pixman's separable operators,
 * and against hand-pinned values. Each oracle test builds its inputs from a fixed-seed mt19937. It
 * sends the parameters as JSON text and the raw buffers as a list of byte vectors, in an order the
 * oracle reads them back. It then runs our routine in place and compares byte for byte against one
 * flat result vector, stepping an offset per case. Oracle tests skip through PIXEL_NEED_NUMPY when
 * numpy is absent.
 */
#include "pagewright/image/pixel_blend.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pagewright/image/tests/pixel_oracle.h"

namespace pagewright {
namespace {

using pixel_test::Ints;
using pixel_test::RandomBytes;
using pixel_test::RunOracle;

// Codes 0 to 25 in a row, plus 255 and -1, so values outside that run are compared with the oracle
// too.
const std::vector<int32_t> kEveryCode = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 255, -1};

// Builds JSON array text by putting a comma before every element but the first: {0,1,255} gives
// "[0,1,255]".
std::string CodeList(const std::vector<int32_t>& codes) {
  std::string s = "[";
  for (size_t i = 0; i < codes.size(); ++i) s += (i ? "," : "") + std::to_string(codes[i]);
  return s + "]";
}

// The oracle returns one byte per code, backdrop-independent a and b, laid out code-major: entry
// c*65536 + a*256 + b. For example, code index 2, a 1, b 3 is at 131072 + 256 + 3 = 131331.
TEST(PixelBlendTest, EveryPairOfEveryCodeEqualsNumpy) {
  PIXEL_NEED_NUMPY();
  const auto table = RunOracle("blend", "{\"codes\": " + CodeList(kEveryCode) + "}", {});
  ASSERT_EQ(table.size(), kEveryCode.size() * 65536);
  for (size_t c = 0; c < kEveryCode.size(); ++c) {
    int wrong = 0;
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        // The && means wrong only counts mismatches, and at most three are reported per code, so a
        // broken mode cannot flood the log.
        if (Blend(a, b, kEveryCode[c]) != table[c * 65536 + a * 256 + b] && wrong++ < 3) {
          ADD_FAILURE() << "code " << kEveryCode[c] << " a " << a << " b " << b;
        }
      }
    }
  }
}

// Hand-chosen expectations that need no oracle, so they also run where numpy is missing.
TEST(PixelBlendTest, PinnedCases) {
  struct Case {
    int32_t code, a, b, want;
  };
  const Case cases[] = {
      {2, 255, 0, 255},   {2, 255, 77, 255},  {1, 255, 255, 254}, {8, 0, 200, 0},
      {8, 255, 254, 254}, {9, 255, 3, 255},   {9, 128, 200, 255}, {22, 200, 145, 145},
      {22, 100, 200, 200}, {23, 100, 155, 255}, {23, 100, 154, 0},  {17, 0x0F, 0xFF, 0xF0},
      {255, 200, 100, 0}, {5, 10, 20, 0},     {24, 10, 20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Blend(c.a, c.b, c.code), c.want) << "code " << c.code << " a " << c.a << " b " << c.b;
  }
}

// pixman's separable PDF operators on opaque grey pixels: ours differs by
// rounding only (a shift by 8 where pixman divides by 255), apart from the two
// corners where the definitions part.
TEST(PixelBlendTest, SeparableModesAgreeWithPixman) {
  struct Mode {
    int32_t code;
    pixman_op_t op;
  };
  const Mode modes[] = {
      {kBlendMultiply, PIXMAN_OP_MULTIPLY},     {kBlendScreen, PIXMAN_OP_SCREEN},
      {kBlendOverlay, PIXMAN_OP_OVERLAY},       {kBlendDarken, PIXMAN_OP_DARKEN},
      {kBlendLighten, PIXMAN_OP_LIGHTEN},       {kBlendColorDodge, PIXMAN_OP_COLOR_DODGE},
      {kBlendColorBurn, PIXMAN_OP_COLOR_BURN},  {kBlendHardLight, PIXMAN_OP_HARD_LIGHT},
      {kBlendDifference, PIXMAN_OP_DIFFERENCE},
  };
  // Row a holds an opaque grey source of level a and column b an opaque grey backdrop of level b:
  // a * 0x010101 copies the level into all three channels, so a = 0x12 gives 0xFF121212.
  std::vector<uint32_t> src(256 * 256), dst(256 * 256);
  for (const Mode& mode : modes) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        src[a * 256 + b] = 0xFF000000u | a * 0x010101u;
        dst[a * 256 + b] = 0xFF000000u | b * 0x010101u;
      }
    }
    // The stride of 1024 bytes is 256 pixels of 4 bytes. pixman wraps the vectors' storage, so the
    // composite writes its result into dst itself.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, src.data(), 1024);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, dst.data(), 1024);
    // No mask, whole 256 x 256 area. Afterwards each dst pixel holds pixman's result for source a
    // over backdrop b, and its low byte is compared.
    pixman_image_composite32(mode.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 256, 256);
    // The images are released only after compositing; the pixel storage stays owned by the vectors
    // and is read below.
    pixman_image_unref(s);
    pixman_image_unref(d);
    int wrong = 0;
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        const int ours = Blend(a, b, mode.code);
        const int theirs = static_cast<int>(dst[a * 256 + b] & 0xFF);
        if (mode.code == kBlendColorDodge && a == 255 && b == 0) {
          EXPECT_EQ(ours, 255);  // pixman: 0 (a black backdrop stays black)
          continue;
        }
        if (mode.code == kBlendColorBurn && a == 0 && b == 255) {
          EXPECT_EQ(ours, 0);  // pixman: 255 (a white backdrop stays white)
          continue;
        }
        // Up to 2 levels of difference is taken as rounding; larger gaps are reported, at most
        // three per mode.
        if (std::abs(ours - theirs) > 2 && wrong++ < 3) {
          ADD_FAILURE() << "code " << mode.code << " a " << a << " b " << b << " ours " << ours
                        << " pixman " << theirs;
        }
      }
    }
  }
}

// Dab pixels at every pixel of an image with an odd pitch, random weights.
TEST(PixelBlendTest, DabPixelsEqualNumpy) {
  PIXEL_NEED_NUMPY();
  std::mt19937 rng(7);
  // pitch is 3 * 37 + 5 = 116 bytes, leaving 5 padding bytes per row; n = 116 * 23 = 2668 bytes
  // per buffer.
  const int32_t w = 37, h = 23, pitch = 3 * w + 5;
  const size_t n = static_cast<size_t>(pitch) * h;
  struct Case {
    int32_t code, opacity;
    uint32_t colour;
    bool clone;
    std::vector<uint8_t> working, base, buffer, weights;
  };
  std::vector<Case> cases;
  std::string json;
  std::vector<std::vector<uint8_t>> inputs;
  // A clone dab reads from (x - 5, y + 3), so pixels whose source falls outside the w x h image
  // are left untouched.
  const int32_t dx = 5, dy = -3;
  for (const int32_t code : {0, 1, 2, 8, 9, 10, 11, 12, 16, 17, 22, 23, 255}) {
    for (const bool clone : {false, true}) {
      // Members in declaration order: opacity 0..255, a 24-bit colour, the clone flag, three
      // pitch-wide buffers, and w * h weights with no row padding.
      Case c{code, static_cast<int32_t>(rng() % 256), static_cast<uint32_t>(rng() & 0xFFFFFF), clone,
             RandomBytes(n, rng), RandomBytes(n, rng), RandomBytes(n, rng),
             RandomBytes(static_cast<size_t>(w) * h, rng)};
      json += std::string(json.empty() ? "" : ",") + "{\"w\":" + std::to_string(w) +
              ",\"h\":" + std::to_string(h) + ",\"pitch\":" + std::to_string(pitch) +
              ",\"code\":" + std::to_string(code) + ",\"opacity\":" + std::to_string(c.opacity) +
              ",\"colour\":" + std::to_string(c.colour) + ",\"clone\":" + (clone ? "true" : "false") +
              ",\"dx\":" + std::to_string(dx) + ",\"dy\":" + std::to_string(dy) + "}";
      // Per case the oracle reads working, base, buffer and weights in exactly this order.
      inputs.insert(inputs.end(), {c.working, c.base, c.buffer, c.weights});
      cases.push_back(std::move(c));
    }
  }
  const auto want = RunOracle("batch", "{\"op\":\"dab\",\"cases\":[" + json + "]}", inputs);
  // For each case the oracle returns the expected working buffer and then the expected buffer, n
  // bytes each.
  ASSERT_EQ(want.size(), 2 * n * cases.size());
  size_t at = 0;
  for (Case& c : cases) {
    const DabMix mix{c.code, c.opacity};
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t weight = c.weights[static_cast<size_t>(y) * w + x];
        if (!c.clone) {
          BrushDabPixel(c.working.data(), c.base.data(), c.buffer.data(), mix, weight, c.colour, pitch, x, y);
        } else if (x - dx >= 0 && x - dx < w && y - dy >= 0 && y - dy < h) {
          CloneDabPixel(c.working.data(), c.base.data(), c.buffer.data(), mix, weight, pitch, x, y, x - dx,
                        y - dy);
        }
      }
    }
    // Whole pitch-wide buffers are compared, padding included, so a write into the padding bytes
    // would fail too.
    EXPECT_TRUE(std::equal(c.working.begin(), c.working.end(), want.begin() + at)) << "code " << c.code;
    EXPECT_TRUE(std::equal(c.buffer.begin(), c.buffer.end(), want.begin() + at + n)) << "code " << c.code;
    at += 2 * n;
  }
}

TEST(PixelBlendTest, DabOfWeightZeroKeepsTheBufferAndShowsItOverTheBase) {
  // With weight 0 the buffer must stay as it was, and working mixes base and buffer by the
  // opacity.
  uint8_t working[3] = {1, 2, 3}, base[3] = {200, 100, 0}, buffer[3] = {0, 50, 255};
  BrushDabPixel(working, base, buffer, DabMix{0, 128}, 0, 0xFFFFFF, 3, 0, 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[2], 255);
  // With opacity 128: (200 * 127 + 0) >> 8 = 25400 >> 8 = 99, and for the third channel 32640 >> 8
  // = 127.
  EXPECT_EQ(working[0], (200 * 127 + 0 * 128) >> 8);
  EXPECT_EQ(working[2], (0 * 127 + 255 * 128) >> 8);
  // An opaque white dab over black shows 254: the last mix shifts by 8.
  uint8_t w2[3] = {0, 0, 0}, b2[3] = {0, 0, 0}, u2[3] = {0, 0, 0};
  // Black base, full weight and opacity: buffer becomes 255, and working is (0 * 0 + 255 * 255) >>
  // 8 = 65025 >> 8 = 254.
  BrushDabPixel(w2, b2, u2, DabMix{0, 255}, 255, 0xFFFFFF, 3, 0, 0);
  EXPECT_EQ(w2[0], 254);
  EXPECT_EQ(u2[0], 255);
}

TEST(PixelBlendTest, BucketPixelEqualsNumpy) {
  PIXEL_NEED_NUMPY();
  std::mt19937 rng(11);
  // Each case holds count three-byte pixels, every one mixed in place independently.
  const size_t count = 4099;
  struct Case {
    int32_t code, opacity;
    uint32_t colour;
    std::vector<uint8_t> pixels;
  };
  std::vector<Case> cases;
  std::string json;
  std::vector<std::vector<uint8_t>> inputs;
  for (const int32_t code : kEveryCode) {
    Case c{code, static_cast<int32_t>(rng() % 256), static_cast<uint32_t>(rng() & 0xFFFFFF),
           RandomBytes(3 * count, rng)};
    json += std::string(json.empty() ? "" : ",") + "{\"n\":" + std::to_string(count) +
            ",\"code\":" + std::to_string(code) + ",\"opacity\":" + std::to_string(c.opacity) +
            ",\"colour\":" + std::to_string(c.colour) + "}";
    inputs.push_back(c.pixels);
    cases.push_back(std::move(c));
  }
  const auto want = RunOracle("batch", "{\"op\":\"bucket_pixel\",\"cases\":[" + json + "]}", inputs);
  ASSERT_EQ(want.size(), 3 * count * cases.size());
  size_t at = 0;
  for (Case& c : cases) {
    // BucketPixel rewrites the three bytes at its pointer, so stepping by 3 covers the whole
    // vector.
    for (size_t i = 0; i < count; ++i) BucketPixel(&c.pixels[3 * i], c.colour, c.code, c.opacity);
    EXPECT_TRUE(std::equal(c.pixels.begin(), c.pixels.end(), want.begin() + at)) << "code " << c.code;
    at += 3 * count;
  }
  // Opacity 255 with Normal gives the colour exactly.
  uint8_t p[3] = {9, 9, 9};
  // The colour's high byte lands in byte 0: 0x123456 gives 0x12, 0x34, 0x56.
  BucketPixel(p, 0x123456, 0, 255);
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
}

TEST(PixelBlendTest, CompositeFloatingEqualsNumpy) {
  PIXEL_NEED_NUMPY();
  std::mt19937 rng(3);
  struct Case {
    int32_t x, y, fw, fh, mw, mh, code;
  };
  // Per case: floating position x, y, floating size fw x fh, mask size mw x mh, and code. Among
  // them are floatings off each edge, wholly outside (x 30 past width 29, y -20 above), a mask
  // smaller than its floating, no mask (0 x 0, passed as null), and ones larger than the base.
  const Case cases[] = {
      {3, 2, 11, 7, 11, 7, 0},     {-4, -3, 11, 7, 11, 7, 1},  {25, 15, 11, 9, 11, 9, 2},
      {5, 5, 9, 9, 5, 12, 11},     {-11, 0, 11, 4, 11, 4, 0},  {29, 19, 4, 4, 4, 4, 3},
      {30, 0, 4, 4, 4, 4, 0},      {0, -20, 4, 4, 4, 4, 0},    {-2, -2, 40, 30, 40, 30, 9},
      {1, 1, 13, 5, 0, 0, 16},     {-3, 1, 40, 17, 40, 17, 0}, {-3, 1, 40, 17, 40, 17, 1},
      {-3, 1, 40, 17, 40, 17, 2},  {-3, 1, 41, 17, 41, 17, 2},  {2, 0, 41, 30, 41, 30, 1},
  };
  // Base and destination are 24-bit, 3 bytes per pixel, with pitch 3 * 29 + 3 = 90.
  const int32_t w = 29, h = 19, pitch = 3 * w + 3;
  struct Run {
    std::vector<uint8_t> base, dest, floating, mask;
    int32_t opacity, fill;
  };
  std::vector<Run> runs;
  std::string json;
  std::vector<std::vector<uint8_t>> inputs;
  for (const Case& c : cases) {
    // The floating bitmap has 4 bytes per pixel plus 4 padding bytes per row; the mask has 3
    // padding bytes per row.
    const int32_t fpitch = 4 * c.fw + 4, mpitch = c.mw + 3;
    Run run{RandomBytes(static_cast<size_t>(pitch) * h, rng), {},
            RandomBytes(static_cast<size_t>(fpitch) * c.fh, rng), RandomBytes(static_cast<size_t>(mpitch) * c.mh, rng),
            static_cast<int32_t>(rng() % 256), static_cast<int32_t>(rng() % 256)};
    // The destination starts as a copy of the base, so pixels the composite skips still match the
    // oracle's expectation.
    run.dest = run.base;
    // Floating bitmaps 41 wide lie wholly inside their masks: rows composited in place.
    for (auto& m : run.mask) m = c.fw == 41 ? 255 : m < 90 ? 0 : m;
    char params[512];
    std::snprintf(params, sizeof params,
                  "{\"w\":%d,\"h\":%d,\"pitch\":%d,\"fw\":%d,\"fh\":%d,\"fpitch\":%d,\"mw\":%d,"
                  "\"mh\":%d,\"mpitch\":%d,\"x\":%d,\"y\":%d,\"opacity\":%d,\"fill\":%d,\"code\":%d}",
                  w, h, pitch, c.fw, c.fh, fpitch, c.mw, c.mh, mpitch, c.x, c.y, run.opacity, run.fill, c.code);
    json += std::string(json.empty() ? "" : ",") + params;
    // Per case the oracle reads base, dest, floating and mask in this order.
    inputs.insert(inputs.end(), {run.base, run.dest, run.floating, run.mask});
    runs.push_back(std::move(run));
  }
  const auto want = RunOracle("batch", "{\"op\":\"composite\",\"cases\":[" + json + "]}", inputs);
  size_t at = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Run& run = runs[i];
    const int32_t fpitch = 4 * c.fw + 4, mpitch = c.mw + 3;
    // Per case the oracle returns dest, then the floating bytes, then 16 bytes holding four ints
    // of the changed rectangle. This assert keeps the reads below inside the result.
    ASSERT_GE(want.size(), at + run.dest.size() + run.floating.size() + 16);
    PixelRect changed{-1, -1, -1, -1};
    // The floating bitmap is compared after the call too, so any bytes the routine changes in it
    // are checked as well.
    const bool met = CompositeFloating(
        PixelRect{0, 0, w, h}, BitmapView{24, w, h, pitch, run.base.data()},
        BitmapView{544, c.fw, c.fh, fpitch, run.floating.data()},
        MaskView{c.mh ? run.mask.data() : nullptr, c.mw, c.mh, mpitch}, c.x, c.y,
        LayerMix{run.opacity, run.fill, c.code}, BitmapView{24, w, h, pitch, run.dest.data()}, &changed);
    const auto rect = Ints(want, at + run.dest.size() + run.floating.size(), 4);
    // The oracle marks "nothing met" with -1 in the first rectangle field; the return value must
    // agree with it.
    EXPECT_EQ(met, rect[0] != -1) << c.x << "," << c.y;
    EXPECT_EQ(changed, (PixelRect{rect[0], rect[1], rect[2], rect[3]})) << c.x << "," << c.y;
    EXPECT_TRUE(std::equal(run.dest.begin(), run.dest.end(), want.begin() + at)) << c.x << "," << c.y;
    EXPECT_TRUE(std::equal(run.floating.begin(), run.floating.end(), want.begin() + at + run.dest.size()))
        << c.x << "," << c.y;
    // Steps past dest, floating and the 16 rectangle bytes to the next case.
    at += run.dest.size() + run.floating.size() + 16;
  }
}

// Rows wholly inside the mask read the floating's four-byte pixels in one
// pass, the others pack them first: both equal the channel formula over
// Blend, at full and partial fill and opacity, over widths around the
// 16- and 32-pixel steps, padded rows and a floating bitmap shifted left of
// the base; on the widest vectors the processor has, and again on 128-bit
// ones.
TEST(PixelBlendTest, CompositeRowsInsideAndAcrossTheMaskEqualTheChannelFormula) {
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "128-bit paths" : "widest paths");
    // On the narrow pass a Narrow128Paths object is held for the whole pass; on the wide pass the
    // pointer is null.
    const auto only128 = narrow ? std::make_unique<pixel_test::Narrow128Paths>() : nullptr;
    std::mt19937 rng(21);
    const int32_t codes[] = {0, 1, 2, 9};
    for (int round = 0; round < 160; ++round) {
      // Width 1..70, height 1..4, and pitch 3w plus 0..4 bytes of padding.
      const int32_t w = 1 + rng() % 70, h = 1 + rng() % 4, pitch = 3 * w + rng() % 5;
      // fw >= w and x lies in [-(fw - w), 0], so sx = i - x always falls inside the floating. For
      // example, w 10, fw 15, x -3 gives sx 3..12.
      const int32_t fw = w + rng() % 20, fpitch = 4 * fw + 4 * (rng() % 2), x = -int32_t(rng() % (fw - w + 1));
      const int32_t code = codes[round % 4];
      // Full fill and opacity, full fill alone (the blend laid on unchanged),
      // or neither.
      const bool full = round % 8 < 3, full_fill = round % 8 < 5;
      // round % 8 of 0..2 gives full fill and opacity, 3..4 full fill only, 5..7 random fill and
      // opacity.
      const LayerMix mix{full ? 255 : int32_t(rng() % 256), full_fill ? 255 : int32_t(rng() % 256), code};
      const auto base = RandomBytes(static_cast<size_t>(pitch) * h, rng);
      const auto floating0 = RandomBytes(static_cast<size_t>(fpitch) * h, rng);
      std::vector<uint8_t> mask(static_cast<size_t>(fw) * h, 255);
      // On every third round one random mask byte is cleared, so that row has to take the path
      // that packs its pixels first.
      if (round % 3 == 0) mask[rng() % mask.size()] = 0;  // one row across the mask edge
      std::vector<uint8_t> dest = base, floating = floating0;
      PixelRect changed;
      ASSERT_TRUE(CompositeFloating(PixelRect{0, 0, w, h},
                                    BitmapView{24, w, h, pitch, const_cast<uint8_t*>(base.data())},
                                    BitmapView{544, fw, h, fpitch, floating.data()},
                                    MaskView{mask.data(), fw, h, fw}, x, 0, mix,
                                    BitmapView{24, w, h, pitch, dest.data()}, &changed));
      for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
          const int32_t sx = i - x;
          for (int k = 0; k < 3; ++k) {
            const size_t at = static_cast<size_t>(j) * pitch + 3 * i + k;
            int32_t want = base[at];
            // A zero mask byte leaves the base value.
            if (mask[static_cast<size_t>(j) * fw + sx] != 0) {
              const int32_t b = base[at], r = Blend(floating0[static_cast<size_t>(j) * fpitch + 4 * sx + k], b, code);
              const int32_t t = Div255(b * (255 - mix.fill) + r * mix.fill);
              // Blend the floating over the base, mix by fill with Div255, then mix by opacity
              // with plain division. For example, t 200, b 100, opacity 128 gives (25600 + 12700)
              // / 255 = 150.
              want = (t * mix.opacity + b * (255 - mix.opacity)) / 255;
            }
            ASSERT_EQ(dest[at], want) << "round " << round << " at " << i << "," << j << " channel " << k;
          }
        }
      }
    }
  }
}

TEST(PixelBlendTest, CompositeFloatingRefusesViewsThatDoNotFit) {
  // a is 4 x 4 at 3 bytes, b only 2 x 2 at 3 bytes, and f is 4 x 4 at 4 bytes.
  std::vector<uint8_t> a(3 * 4 * 4), b(3 * 2 * 2), f(4 * 4 * 4);
  PixelRect changed{7, 7, 8, 8};
  // A base smaller than the destination would be read past its end.
  EXPECT_FALSE(CompositeFloating(PixelRect{0, 0, 4, 4}, BitmapView{24, 2, 2, 6, b.data()},
                                 BitmapView{544, 4, 4, 16, f.data()}, MaskView{}, 0, 0, LayerMix{},
                                 BitmapView{24, 4, 4, 12, a.data()}, &changed));
  // A 24-bit floating bitmap has no fourth byte to clear.
  EXPECT_FALSE(CompositeFloating(PixelRect{0, 0, 4, 4}, BitmapView{24, 4, 4, 12, a.data()},
                                 BitmapView{24, 4, 4, 12, a.data()}, MaskView{}, 0, 0, LayerMix{},
                                 BitmapView{24, 4, 4, 12, a.data()}, &changed));
  // A refused call leaves the changed rectangle exactly as it was given.
  EXPECT_EQ(changed, (PixelRect{7, 7, 8, 8}));
}

}  // namespace
}  // namespace pagewright
