// Compositing where pixman has no format: each routine against another road
// to the same result. Palette sources against their expanded colours, 1-bit
// masks against 8-bit masks of 0 and 255, byte-order destinations against
// channel-swapped ones, CMYK rows against the complement rule, CMYK sources
// against converting them first, and ICC-translated sources against
// translating them first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/icc_module.h"
#include "codec/module_set.h"
#include "graphics/graphics_module.h"
#include "graphics/row_compositor.h"
#include "graphics/tests/composite_helpers.h"
#include "testdata/testdata.h"

namespace {

using namespace composite_test;

constexpr int32_t kWidth = 61;
constexpr int32_t kHeight = 23;

const int32_t kAllDestinations[] = {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32, ZV_FMT_RGB24A,
                                    ZV_FMT_CMYK32, ZV_FMT_CMYK32A, ZV_FMT_RGB8,   ZV_FMT_RGB8A,
                                    ZV_FMT_CMYK8,  ZV_FMT_CMYK8A,  ZV_FMT_MASK8};

std::string Name(int32_t a, int32_t b, int type, bool clip) {
  char text[96];
  std::snprintf(text, sizeof(text), "%#x onto %#x, type %d%s", a, b, type, clip ? ", clipped" : "");
  return text;
}

// Composites a whole source (a mask paints `fill`) onto `dest`.
bool Composite(CZV_DIBitmap& dest, const CZV_DIBitmap& src, int type, const CZV_ClipRgn* clip, int32_t byte_order = 0,
               IccTransform* transform = nullptr, uint32_t fill = 0xC8306090, uint32_t alpha_flag = 0) {
  if (src.IsAlphaMask())
    return dest.CompositeMask(0, 0, kWidth, kHeight, &src, fill, 0, 0, type, clip, byte_order, alpha_flag, transform);
  return dest.CompositeBitmap(0, 0, kWidth, kHeight, &src, 0, 0, type, clip, byte_order, transform);
}

// The same operation from two sources onto copies of one backdrop; both must
// be refused alike or give the same pixels.
void ExpectSameComposite(const CZV_DIBitmap& backdrop, const CZV_DIBitmap& first, const CZV_DIBitmap& second,
                         int type, const CZV_ClipRgn* clip, const std::string& what) {
  Bitmap a = Copy(backdrop), b = Copy(backdrop);
  const bool done_a = Composite(*a, first, type, clip);
  ASSERT_EQ(done_a, Composite(*b, second, type, clip)) << what;
  if (done_a) ExpectSamePixels(*a, *b, what.c_str());
}

TEST(CompositeMetamorphicTest, PaletteSourcesEqualTheirExpandedColours) {
  uint32_t seed = 300;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 17);
  for (int32_t src_format : {ZV_FMT_RGB1, ZV_FMT_RGB8, ZV_FMT_RGB8A, ZV_FMT_CMYK1, ZV_FMT_CMYK8, ZV_FMT_CMYK8A})
    for (bool palette : {true, false}) {
      const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++, palette);
      const bool cmyk = ZV_FormatIsCmyk(src_format);
      const int32_t expanded_format = cmyk ? (ZV_FormatHasAlpha(src_format) ? ZV_FMT_CMYK32A : ZV_FMT_CMYK32)
                                           : (ZV_FormatHasAlpha(src_format) ? ZV_FMT_RGB24A : ZV_FMT_RGB24);
      const Bitmap expanded(src->CloneConvert(expanded_format));
      ASSERT_TRUE(expanded);
      for (int32_t dest_format : kAllDestinations) {
        // The palette routine merges the clip alone into coverage; the
        // expanded source merges its alpha too.
        if (src_format == ZV_FMT_RGB8A && dest_format == ZV_FMT_MASK8) continue;
        // Without a palette the level table onto 8-bit destinations is the
        // plain ramp, not the grey of the default CMYK entries.
        if (cmyk && !palette && ZV_FormatBpp(dest_format) == 8 && dest_format != ZV_FMT_MASK8) continue;
        const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
        for (bool with_clip : {false, true})
          ExpectSameComposite(*backdrop, *src, *expanded, 0, with_clip ? &clip : nullptr,
                              Name(src_format, dest_format, 0, with_clip) + (palette ? "" : " (default palette)"));
      }
    }
}

// A 1-bit mask equals the 8-bit mask of 0 and 255, except where the
// backdrop's alpha is 0: there a mask value 0 stores the fill colour with
// alpha 0 and a clear bit leaves the pixel, so those compare by alpha.
TEST(CompositeMetamorphicTest, BitMasksEqualByteMasksOfNoneAndFull) {
  uint32_t seed = 400;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 18);
  const Bitmap bits = RandomBitmap(kWidth, kHeight, ZV_FMT_MASK1, seed++);
  const Bitmap bytes(bits->CloneConvert(ZV_FMT_MASK8));
  ASSERT_TRUE(bytes);
  for (int32_t dest_format : kAllDestinations) {
    const bool cmyk = ZV_FormatIsCmyk(dest_format);
    const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
    for (int type : {0, 1, 21})
      for (bool with_clip : {false, true})
        for (uint32_t fill : {0xFF204060u, 0x7A90A0B0u}) {
          // CMYK destinations get a CMYK fill (alpha from the flag).
          const uint32_t flag = cmyk ? ZV_AlphaFlag(static_cast<int32_t>(fill >> 24), true, 0, true) : 0;
          Bitmap a = Copy(*backdrop), b = Copy(*backdrop);
          const CZV_ClipRgn* c = with_clip ? &clip : nullptr;
          ASSERT_TRUE(Composite(*a, *bits, type, c, 0, nullptr, fill, flag));
          ASSERT_TRUE(Composite(*b, *bytes, type, c, 0, nullptr, fill, flag));
          ExpectSamePixels(*a, *b, (Name(ZV_FMT_MASK1, dest_format, type, with_clip) + " fill " +
                                    std::to_string(fill)).c_str());
        }
  }
}

// Swaps bytes 0 and 2 of every pixel: B, G, R and R, G, B.
void SwapRedBlue(CZV_DIBitmap& bitmap) {
  const int32_t bytes = bitmap.GetBPP() / 8;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* p = bitmap.GetWritableScanline(y);
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x, p += bytes) std::swap(p[0], p[2]);
  }
}

TEST(CompositeMetamorphicTest, ByteOrderEqualsChannelSwappedDestination) {
  uint32_t seed = 500;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 19);
  const int32_t sources[] = {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_RGB24A, ZV_FMT_CMYK32,
                             ZV_FMT_CMYK32A, ZV_FMT_RGB1,  ZV_FMT_RGB8,  ZV_FMT_CMYK8,  ZV_FMT_MASK8,
                             ZV_FMT_MASK1};
  for (int32_t src_format : sources) {
    const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++);
    for (int32_t dest_format : {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32}) {
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      for (int type : {0, 1, 21})
        for (bool with_clip : {false, true}) {
          const CZV_ClipRgn* c = with_clip ? &clip : nullptr;
          Bitmap normal = Copy(*backdrop), swapped = Copy(*backdrop);
          ASSERT_TRUE(Composite(*normal, *src, type, c));
          SwapRedBlue(*swapped);
          ASSERT_TRUE(Composite(*swapped, *src, type, c, 1));
          SwapRedBlue(*swapped);
          ExpectSamePixels(*normal, *swapped, Name(src_format, dest_format, type, with_clip).c_str(), false);
        }
    }
  }
}

// CMYK channels blend as the complements of additive ones: where no alpha
// mixes the result (the source's effective alpha and the backdrop's are each
// 0 or 255), a CMYK row equals 255 minus the same row composited additively
// on complements. (Mixing truncates the stored values, which complements do
// not commute with; the exact rule test covers those pixels.) C, M, Y go as
// the R, G, B of one RGB row (B, G, R bytes 255 - Y, 255 - M, 255 - C, the
// order the non-separable CMYK modes use); K as a grey RGB row of its own,
// for the modes that treat it as a channel like the others.
TEST(CompositeMetamorphicTest, CmykRowsFollowTheComplementRule) {
  uint32_t seed = 600;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 20);
  // Complement bitmaps: `order` picks the CMYK byte behind B, G and R.
  const auto complement = [](const CZV_DIBitmap& cmyk, const int (&order)[3]) {
    Bitmap rgb = Make(kWidth, kHeight, cmyk.HasAlpha() ? ZV_FMT_RGB24A : ZV_FMT_RGB24);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
          rgb->GetWritableScanline(y)[3 * x + c] = static_cast<uint8_t>(255 - ByteAt(cmyk, x, y, order[c]));
    if (cmyk.HasAlpha()) {
      EXPECT_TRUE(rgb->CopyAlphaMask(cmyk.GetAlphaMask()));
    }
    return rgb;
  };
  // Alpha and clip bytes a third each 0, 255 and anything, so that many
  // pixels see no mixing.
  const auto extremes = [&seed](CZV_DIBitmap* mask) {
    for (int32_t y = 0; mask && y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t r = Random(seed);
        mask->GetWritableScanline(y)[x] = static_cast<uint8_t>(r % 3 == 0 ? 0 : r % 3 == 1 ? 255 : r >> 8);
      }
  };
  extremes(clip.GetMask());
  const int kColour[3] = {2, 1, 0}, kBlack[3] = {3, 3, 3};
  for (int32_t src_format : {ZV_FMT_CMYK32, ZV_FMT_CMYK32A})
    for (int32_t dest_format : {ZV_FMT_CMYK32, ZV_FMT_CMYK32A}) {
      const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++);
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      extremes(src->GetAlphaMask());
      extremes(backdrop->GetAlphaMask());
      for (int type : {0, 1, 2, 3, 7, 9, 11, 21, 23, 24})
        for (bool with_clip : {false, true}) {
          const CZV_ClipRgn* c = with_clip ? &clip : nullptr;
          const std::string what = Name(src_format, dest_format, type, with_clip);
          Bitmap cmyk = Copy(*backdrop);
          ASSERT_TRUE(Composite(*cmyk, *src, type, c)) << what;
          Bitmap colour = complement(*backdrop, kColour);
          ASSERT_TRUE(Composite(*colour, *complement(*src, kColour), type, c)) << what;
          Bitmap black = complement(*backdrop, kBlack);
          ASSERT_TRUE(Composite(*black, *complement(*src, kBlack), type, c)) << what;
          int failures = 0, compared = 0;
          for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
              const int product = AlphaAt(*src, x, y) * (with_clip ? clip.GetMask()->GetScanline(y)[x] : 255);
              const int ab = AlphaAt(*backdrop, x, y);
              if ((product != 0 && product != 255 * 255) || (ab != 0 && ab != 255)) continue;
              ++compared;
              bool same = AlphaAt(*cmyk, x, y) == AlphaAt(*colour, x, y);
              for (int c3 = 0; c3 < 3; ++c3)
                same = same && ByteAt(*cmyk, x, y, kColour[c3]) == 255 - ByteAt(*colour, x, y, c3);
              // K: the non-separable modes take it from one side instead.
              if (type < ZV_BLEND_HUE) same = same && ByteAt(*cmyk, x, y, 3) == 255 - ByteAt(*black, x, y, 0);
              if (!same && failures++ < 3) ADD_FAILURE() << what << " at (" << x << ", " << y << ")";
            }
          EXPECT_GT(compared, kWidth * kHeight / 5) << what;
        }
    }
  // 8-bit CMYK destinations hold black levels: 255 minus the grey result
  // on complemented levels, for colour and palette sources alike.
  for (int32_t src_format : {ZV_FMT_CMYK32, ZV_FMT_CMYK32A, ZV_FMT_CMYK8, ZV_FMT_CMYK1})
    for (int32_t dest_format : {ZV_FMT_CMYK8, ZV_FMT_CMYK8A}) {
      const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++);
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      Bitmap grey_backdrop = Make(kWidth, kHeight, dest_format == ZV_FMT_CMYK8 ? ZV_FMT_RGB8 : ZV_FMT_RGB8A);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
          grey_backdrop->GetWritableScanline(y)[x] = static_cast<uint8_t>(255 - ByteAt(*backdrop, x, y, 0));
      if (backdrop->HasAlpha()) {
        ASSERT_TRUE(grey_backdrop->CopyAlphaMask(backdrop->GetAlphaMask()));
      }
      for (int type : {0, 1, 5, 21, 24})
        for (bool with_clip : {false, true}) {
          const CZV_ClipRgn* c = with_clip ? &clip : nullptr;
          const std::string what = Name(src_format, dest_format, type, with_clip);
          Bitmap cmyk = Copy(*backdrop), grey = Copy(*grey_backdrop);
          ASSERT_TRUE(Composite(*cmyk, *src, type, c)) << what;
          ASSERT_TRUE(Composite(*grey, *src, type, c)) << what;
          int failures = 0;
          for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
              if ((ByteAt(*cmyk, x, y, 0) != 255 - ByteAt(*grey, x, y, 0) || AlphaAt(*cmyk, x, y) != AlphaAt(*grey, x, y)) &&
                  failures++ < 3)
                ADD_FAILURE() << what << " at (" << x << ", " << y << ")";
        }
    }
}

TEST(CompositeMetamorphicTest, CmykSourcesEqualConvertingFirst) {
  uint32_t seed = 700;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 21);
  for (int32_t src_format : {ZV_FMT_CMYK32, ZV_FMT_CMYK32A}) {
    const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++);
    const Bitmap rgb(src->CloneConvert(src_format == ZV_FMT_CMYK32A ? ZV_FMT_RGB24A : ZV_FMT_RGB24));
    ASSERT_TRUE(rgb);
    for (int32_t dest_format : {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32, ZV_FMT_RGB24A, ZV_FMT_RGB8, ZV_FMT_RGB8A,
                                ZV_FMT_MASK8}) {
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      for (int type : {0, 1, 21, 24})
        for (bool with_clip : {false, true})
          ExpectSameComposite(*backdrop, *src, *rgb, type, with_clip ? &clip : nullptr,
                              Name(src_format, dest_format, type, with_clip));
    }
  }
}

// ICC transforms through the codec module set: sRGB to the Display P3
// profile of the test data, sRGB to and from a press CMYK profile, sRGB to
// built-in grey.
class CompositeIccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_TESTDATA();
    CZV_GraphicsModule::Create();
    codecs_ = CCodec_ModuleSet::Create();
    CZV_GraphicsModule::Get()->SetCodecModule(codecs_);
    icc_ = codecs_->GetIccModule();
    p3_ = testdata::Read("icc/p3-v4.icc");
    press_ = testdata::Read("icc/extracted/buggie-cmyk.jpg.icc");
    ASSERT_FALSE(p3_.empty());
    ASSERT_FALSE(press_.empty());
  }
  void TearDown() override {
    CZV_GraphicsModule::Destroy();
    if (codecs_) CCodec_ModuleSet::Destroy(codecs_);
  }

  IccTransform* Transform(const IccProfileDescription& in, const IccProfileDescription& out) {
    IccTransform* t = icc_->CreateTransform(&in, &out, nullptr, 0, 0, 0, 0);
    EXPECT_NE(t, nullptr);
    return t;
  }
  IccProfileDescription Srgb() const { return {kIccFamilySrgb, kIccSourceBuiltIn, 0, nullptr, 0, 0}; }
  IccProfileDescription Grey() const { return {kIccFamilyGray, kIccSourceBuiltIn, 0, nullptr, 0, 2.2}; }
  IccProfileDescription Bytes(const std::vector<uint8_t>& data) const {
    return {0, kIccSourceBytes, 0, data.data(), static_cast<uint32_t>(data.size()), 0};
  }

  CCodec_ModuleSet* codecs_ = nullptr;
  ICodec_IccModule* icc_ = nullptr;
  std::vector<uint8_t> p3_, press_;
};

TEST_F(CompositeIccTest, TranslatedSourcesEqualTranslatingFirst) {
  IccTransform* to_p3 = Transform(Srgb(), Bytes(p3_));
  IccTransform* to_press = Transform(Srgb(), Bytes(press_));
  IccTransform* from_press = Transform(Bytes(press_), Srgb());
  IccTransform* to_grey = Transform(Srgb(), Grey());
  ASSERT_TRUE(to_p3 && to_press && from_press && to_grey);
  uint32_t seed = 800;
  const CZV_ClipRgn clip = RandomClip({0, 0, kWidth, kHeight}, 22);
  const struct {
    int32_t src_format;
    IccTransform* transform;
    int32_t translated_format;  // what CloneConvert makes of the source through the transform
    std::vector<int32_t> destinations;
  } cases[] = {
      {ZV_FMT_RGB24, to_p3, ZV_FMT_RGB24, {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32, ZV_FMT_RGB24A}},
      {ZV_FMT_ARGB32, to_p3, ZV_FMT_ARGB32, {ZV_FMT_RGB24, ZV_FMT_ARGB32, ZV_FMT_RGB24A}},
      {ZV_FMT_RGB32, to_p3, ZV_FMT_RGB32, {ZV_FMT_RGB24, ZV_FMT_ARGB32}},
      {ZV_FMT_RGB24A, to_p3, ZV_FMT_RGB24A, {ZV_FMT_RGB32, ZV_FMT_RGB24A}},
      {ZV_FMT_RGB8, to_p3, ZV_FMT_RGB24, {ZV_FMT_RGB24, ZV_FMT_ARGB32}},
      {ZV_FMT_RGB24, to_press, ZV_FMT_CMYK32, {ZV_FMT_CMYK32, ZV_FMT_CMYK32A}},
      {ZV_FMT_ARGB32, to_press, ZV_FMT_CMYK32A, {ZV_FMT_CMYK32, ZV_FMT_CMYK32A}},
      {ZV_FMT_CMYK32, from_press, ZV_FMT_RGB24, {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32}},
      {ZV_FMT_CMYK32A, from_press, ZV_FMT_RGB24A, {ZV_FMT_RGB24, ZV_FMT_RGB24A}},
  };
  for (const auto& c : cases) {
    const Bitmap src = RandomBitmap(kWidth, kHeight, c.src_format, seed++);
    const Bitmap translated(src->CloneConvert(c.translated_format, nullptr, c.transform));
    ASSERT_TRUE(translated) << std::hex << c.src_format;
    for (int32_t dest_format : c.destinations) {
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      for (int type : {0, 1, 21})
        for (bool with_clip : {false, true}) {
          // Palette sources are composited as Normal whatever the type.
          if (ZV_FormatBpp(c.src_format) == 8 && type != 0) continue;
          const std::string what = Name(c.src_format, dest_format, type, with_clip);
          const CZV_ClipRgn* k = with_clip ? &clip : nullptr;
          Bitmap through = Copy(*backdrop), first = Copy(*backdrop);
          ASSERT_TRUE(Composite(*through, *src, type, k, 0, c.transform)) << what;
          ASSERT_TRUE(Composite(*first, *translated, type, k)) << what;
          ExpectSamePixels(*first, *through, what.c_str());
        }
    }
  }
  // Onto grey: the transform gives the level, which a grey RGB source of it
  // reproduces without one.
  const Bitmap src = RandomBitmap(kWidth, kHeight, ZV_FMT_RGB24, seed++);
  const Bitmap levels(src->CloneConvert(ZV_FMT_MASK8, nullptr, to_grey));
  ASSERT_TRUE(levels);
  Bitmap grey_rgb = Make(kWidth, kHeight, ZV_FMT_RGB24);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) std::memset(grey_rgb->GetWritableScanline(y) + 3 * x, ByteAt(*levels, x, y, 0), 3);
  for (int32_t dest_format : {ZV_FMT_RGB8, ZV_FMT_RGB8A}) {
    const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
    for (int type : {0, 1, 24}) {
      Bitmap through = Copy(*backdrop), first = Copy(*backdrop);
      ASSERT_TRUE(Composite(*through, *src, type, &clip, 0, to_grey));
      ASSERT_TRUE(Composite(*first, *grey_rgb, type, &clip));
      ExpectSamePixels(*first, *through, Name(ZV_FMT_RGB24, dest_format, type, true).c_str());
    }
  }
  // A CMYK fill through the transform equals its translated colour as an RGB fill.
  const uint8_t cmyk[4] = {0x10, 0x80, 0x30, 0x20};
  uint8_t bgr[4] = {};
  icc_->TranslateScanline(from_press, bgr, cmyk, 1);
  const Bitmap mask = RandomBitmap(kWidth, kHeight, ZV_FMT_MASK8, seed++);
  const Bitmap backdrop = RandomBitmap(kWidth, kHeight, ZV_FMT_ARGB32, seed++);
  Bitmap through = Copy(*backdrop), first = Copy(*backdrop);
  ASSERT_TRUE(Composite(*through, *mask, 0, nullptr, 0, from_press, 0x10803020, ZV_AlphaFlag(0xB0, true, 0, true)));
  ASSERT_TRUE(Composite(*first, *mask, 0, nullptr, 0, nullptr, ZV_ArgbEncode(0xB0, bgr[2], bgr[1], bgr[0])));
  ExpectSamePixels(*first, *through, "CMYK fill through the transform");
}

// A transform in force sets bit 64 and lets RGB reach CMYK.
TEST_F(CompositeIccTest, TypeCodesWithATransform) {
  IccTransform* to_press = Transform(Srgb(), Bytes(press_));
  IccTransform* from_press = Transform(Bytes(press_), Srgb());
  ASSERT_TRUE(to_press && from_press);
  CZV_RowCompositor compositor;
  ASSERT_TRUE(compositor.Init(ZV_FMT_CMYK32, ZV_FMT_RGB24, nullptr, 0, 0, false, 0, 0, to_press));
  EXPECT_EQ(compositor.GetTypeCode(), 1 + 2 + 4 + 32 + 64);
  ASSERT_TRUE(compositor.Init(ZV_FMT_ARGB32, ZV_FMT_CMYK32A, nullptr, 0, ZV_BLEND_MULTIPLY, true, 0, 0, from_press));
  EXPECT_EQ(compositor.GetTypeCode(), 8 + 16 + 64);
}

// A transform whose pixels do not fit the formats is refused before any row.
TEST_F(CompositeIccTest, MismatchedTransformsAreRefused) {
  IccTransform* to_grey = Transform(Srgb(), Grey());
  IccTransform* to_press = Transform(Srgb(), Bytes(press_));
  ASSERT_TRUE(to_grey && to_press);
  const Bitmap rgb = RandomBitmap(kWidth, kHeight, ZV_FMT_RGB24, 1);
  const Bitmap cmyk = RandomBitmap(kWidth, kHeight, ZV_FMT_CMYK32, 2);
  Bitmap dest = RandomBitmap(kWidth, kHeight, ZV_FMT_RGB24, 3);
  const Bitmap before = Copy(*dest);
  // Grey output onto B, G, R; CMYK output onto B, G, R; an RGB reader fed CMYK.
  EXPECT_FALSE(Composite(*dest, *rgb, 0, nullptr, 0, to_grey));
  EXPECT_FALSE(Composite(*dest, *rgb, 0, nullptr, 0, to_press));
  EXPECT_FALSE(Composite(*dest, *cmyk, 0, nullptr, 0, to_grey));
  ExpectSamePixels(*before, *dest, "after refused transforms");
  // Without an ICC module the transform is ignored: CMYK goes through the
  // built-in conversion.
  CZV_GraphicsModule::Get()->SetCodecModule(nullptr);
  Bitmap plain = Copy(*before), ignored = Copy(*before);
  EXPECT_TRUE(Composite(*ignored, *cmyk, 0, nullptr, 0, to_grey));
  EXPECT_TRUE(Composite(*plain, *cmyk, 0, nullptr));
  ExpectSamePixels(*plain, *ignored, "transform ignored without the ICC module");
}

}  // namespace
