// Compositing against pixman, an independent implementation of the same
// Porter-Duff and PDF blend arithmetic on premultiplied pixels. Every
// destination pixman has (ZV_FMT_RGB24 as r8g8b8, ZV_FMT_RGB32 as x8r8g8b8,
// ZV_FMT_ARGB32 as a8r8g8b8, ZV_FMT_MASK8 as a8), Normal (OVER) and every
// blend mode pixman offers, with and without a clip (pixman's mask), and a
// solid colour through 8-bit and 1-bit masks. Our straight results are
// premultiplied for the comparison: alpha within 1; Normal colours within 1
// where source and backdrop are opaque (or the source has no effect), within
// 2 elsewhere, and within 3 where a translucent source meets a translucent
// backdrop: there the straight rule truncates three times (merged alpha,
// source ratio, channel) and pixman rounds in premultiplied form.
//
// Blend modes add two allowances. First, however far our blend function lies
// from pixman's on the two opaque colours (that function is held to pixman
// in blend_test; its two corners where ISO 32000-1's wording and pixman
// part are pinned below). Second, pixman reaches its blend function with
// premultiplied colours: a translucent pixel's colour is quantised to its
// alpha first, and the blend's slope carries that error into the result.
// For the modes of slope at most 2 in each input translucent pixels are
// held within 4; ColorDodge,
// ColorBurn, SoftLight and the four non-separable modes have unbounded
// slopes, so their colours are compared where source and backdrop are
// opaque (or untouched) and only alpha elsewhere.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/tests/composite_helpers.h"

namespace {

using namespace composite_test;

constexpr int32_t kWidth = 193;
constexpr int32_t kHeight = 120;

struct Mode {
  int type;
  pixman_op_t op;
};

const Mode kModes[] = {
    {ZV_BLEND_NORMAL, PIXMAN_OP_OVER},
    {ZV_BLEND_MULTIPLY, PIXMAN_OP_MULTIPLY},
    {ZV_BLEND_SCREEN, PIXMAN_OP_SCREEN},
    {ZV_BLEND_OVERLAY, PIXMAN_OP_OVERLAY},
    {ZV_BLEND_DARKEN, PIXMAN_OP_DARKEN},
    {ZV_BLEND_LIGHTEN, PIXMAN_OP_LIGHTEN},
    {ZV_BLEND_COLORDODGE, PIXMAN_OP_COLOR_DODGE},
    {ZV_BLEND_COLORBURN, PIXMAN_OP_COLOR_BURN},
    {ZV_BLEND_HARDLIGHT, PIXMAN_OP_HARD_LIGHT},
    {ZV_BLEND_SOFTLIGHT, PIXMAN_OP_SOFT_LIGHT},
    {ZV_BLEND_DIFFERENCE, PIXMAN_OP_DIFFERENCE},
    {ZV_BLEND_EXCLUSION, PIXMAN_OP_EXCLUSION},
    {ZV_BLEND_HUE, PIXMAN_OP_HSL_HUE},
    {ZV_BLEND_SATURATION, PIXMAN_OP_HSL_SATURATION},
    {ZV_BLEND_COLOR, PIXMAN_OP_HSL_COLOR},
    {ZV_BLEND_LUMINOSITY, PIXMAN_OP_HSL_LUMINOSITY},
};

struct ImageDeleter {
  void operator()(pixman_image_t* image) const {
    if (image) pixman_image_unref(image);
  }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

Image Wrap(pixman_format_code_t format, const CZV_DIBitmap& bitmap) {
  return Image(pixman_image_create_bits(format, bitmap.GetWidth(), bitmap.GetHeight(),
                                        reinterpret_cast<uint32_t*>(bitmap.GetPixelBuffer()), bitmap.GetPitch()));
}

pixman_format_code_t PixmanFormat(int32_t format) {
  switch (format) {
    case ZV_FMT_RGB24:
      return PIXMAN_r8g8b8;
    case ZV_FMT_RGB32:
      return PIXMAN_x8r8g8b8;
    case ZV_FMT_ARGB32:
      return PIXMAN_a8r8g8b8;
    default:
      return PIXMAN_a8;
  }
}

// pixman's copy of a bitmap: ARGB32 premultiplied (rounded), others as they are.
Bitmap PixmanCopy(const CZV_DIBitmap& bitmap) {
  Bitmap copy = Copy(bitmap);
  if (bitmap.GetFormat() == ZV_FMT_ARGB32)
    for (int32_t y = 0; y < copy->GetHeight(); ++y) {
      uint8_t* p = copy->GetWritableScanline(y);
      for (int32_t x = 0; x < copy->GetWidth(); ++x, p += 4)
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
    }
  return copy;
}

// A copy with every alpha 255 (straight colours as they are): the colours
// blended opaque show the blend function alone.
Bitmap OpaqueArgb(const CZV_DIBitmap& bitmap) {
  Bitmap copy = Make(bitmap.GetWidth(), bitmap.GetHeight(), ZV_FMT_ARGB32);
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      uint8_t* p = copy->GetWritableScanline(y) + 4 * x;
      for (int c = 0; c < 3; ++c) p[c] = ByteAt(bitmap, x, y, c);
      p[3] = 255;
    }
  return copy;
}

// pixman's a1 reads the least significant bit first on little-endian
// machines: a bit-reversed copy of each byte.
Bitmap ReversedBits(const CZV_DIBitmap& mask) {
  Bitmap copy = Copy(mask);
  for (int32_t y = 0; y < copy->GetHeight(); ++y) {
    uint8_t* p = copy->GetWritableScanline(y);
    for (int32_t i = 0; i < copy->GetPitch(); ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b) r = static_cast<uint8_t>(r << 1 | (p[i] >> b & 1));
      p[i] = r;
    }
  }
  return copy;
}

// The colour (B, G, R) of a source pixel, straight.
struct SourceColour {
  virtual ~SourceColour() = default;
  virtual void At(int32_t x, int32_t y, uint8_t bgr[3]) const = 0;
};

struct BitmapColour : SourceColour {
  const CZV_DIBitmap* bitmap;
  explicit BitmapColour(const CZV_DIBitmap* b) : bitmap(b) {}
  void At(int32_t x, int32_t y, uint8_t bgr[3]) const override {
    for (int c = 0; c < 3; ++c) bgr[c] = ByteAt(*bitmap, x, y, c);
  }
};

struct FillColour : SourceColour {
  uint8_t colour[3];
  explicit FillColour(uint32_t argb)
      : colour{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb >> 16)} {}
  void At(int32_t, int32_t, uint8_t bgr[3]) const override { std::memcpy(bgr, colour, 3); }
};

// How far our blend function lies from pixman's on the opaque pair of each
// pixel's backdrop and source colours, per channel.
std::vector<uint8_t> BlendDeviation(const Mode& mode, const CZV_DIBitmap& backdrop, const SourceColour& source) {
  std::vector<uint8_t> deviation(static_cast<size_t>(kWidth) * kHeight * 3, 0);
  if (mode.type == ZV_BLEND_NORMAL) return deviation;
  Bitmap opaque_dest = OpaqueArgb(backdrop);
  Bitmap opaque_src = Make(kWidth, kHeight, ZV_FMT_ARGB32);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = opaque_src->GetWritableScanline(y) + 4 * x;
      source.At(x, y, p);
      p[3] = 255;
    }
  const Image dst = Wrap(PIXMAN_a8r8g8b8, *opaque_dest), src = Wrap(PIXMAN_a8r8g8b8, *opaque_src);
  pixman_image_composite32(mode.op, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t cb[3], cs[3];
      for (int c = 0; c < 3; ++c) cb[c] = ByteAt(backdrop, x, y, c);
      source.At(x, y, cs);
      int32_t ours[3];
      if (mode.type > ZV_BLEND_NONSEPARABLE) {
        ZV_BlendNonSeparable(mode.type, cs, cb, ours);
      } else {
        for (int c = 0; c < 3; ++c) ours[c] = ZV_BlendChannel(mode.type, cb[c], cs[c]);
      }
      for (int c = 0; c < 3; ++c)
        deviation[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
            static_cast<uint8_t>(std::abs(ours[c] - ByteAt(*opaque_dest, x, y, c)));
    }
  return deviation;
}

// A source's effective alpha from the product of its two factors: 0 and
// 255 only when pixman's rounding agrees (nothing, or everything, of the
// source), else in between.
uint8_t Coverage(int product) {
  if (product == 0) return 0;
  if (product == 255 * 255) return 255;
  const int a = product / 255;
  return static_cast<uint8_t>(a < 1 ? 1 : a > 254 ? 254 : a);
}

bool SteepBlend(int type) {
  return type == ZV_BLEND_COLORDODGE || type == ZV_BLEND_COLORBURN || type == ZV_BLEND_SOFTLIGHT ||
         type > ZV_BLEND_NONSEPARABLE;
}

// Ours (straight) against pixman's (premultiplied for ARGB32). `coverage` is
// the source's effective alpha per pixel; `backdrop` the destination before.
void ExpectNearPixman(const CZV_DIBitmap& ours, const CZV_DIBitmap& theirs, const CZV_DIBitmap& backdrop,
                      const std::vector<uint8_t>& coverage, int type, const std::vector<uint8_t>& deviation,
                      const std::string& what) {
  const int32_t format = ours.GetFormat();
  int failures = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      if (format == ZV_FMT_MASK8) {
        if (std::abs(ByteAt(ours, x, y, 0) - ByteAt(theirs, x, y, 0)) > 1 && failures++ < 5)
          ADD_FAILURE() << what << ": coverage at (" << x << ", " << y << ") " << int{ByteAt(ours, x, y, 0)} << " vs "
                        << int{ByteAt(theirs, x, y, 0)};
        continue;
      }
      const int alpha = format == ZV_FMT_ARGB32 ? ByteAt(ours, x, y, 3) : 255;
      const int their_alpha = format == ZV_FMT_ARGB32 ? ByteAt(theirs, x, y, 3) : 255;
      bool near = std::abs(alpha - their_alpha) <= 1;
      const int a = coverage[static_cast<size_t>(y) * kWidth + x];
      const int ab = format == ZV_FMT_ARGB32 ? ByteAt(backdrop, x, y, 3) : 255;
      const bool opaque_source = a == 0 || a == 255;
      const bool opaque_backdrop = ab == 0 || ab == 255;
      const bool opaque = opaque_source && opaque_backdrop;
      const bool blended = type != ZV_BLEND_NORMAL;
      // A pixel left transparent has no colour to speak of (pixman's HSL
      // operators even leave colour bytes above an alpha of 0).
      const bool transparent = alpha == 0 && their_alpha == 0;
      if (!transparent && !(blended && SteepBlend(type) && !opaque)) {
        const int bound = opaque ? 1 : blended ? 4 : opaque_source || opaque_backdrop ? 2 : 3;
        for (int c = 0; c < 3; ++c) {
          const int premultiplied = (ByteAt(ours, x, y, c) * alpha + 127) / 255;
          const int allowed = bound + (deviation.empty() ? 0 : deviation[(static_cast<size_t>(y) * kWidth + x) * 3 + c]);
          near = near && std::abs(premultiplied - ByteAt(theirs, x, y, c)) <= allowed;
        }
      }
      if (!near && failures++ < 5)
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") a " << a << " ab " << ab << " ours B "
                      << int{ByteAt(ours, x, y, 0)} << " G " << int{ByteAt(ours, x, y, 1)} << " R "
                      << int{ByteAt(ours, x, y, 2)} << " A " << alpha << ", pixman " << int{ByteAt(theirs, x, y, 0)}
                      << " " << int{ByteAt(theirs, x, y, 1)} << " " << int{ByteAt(theirs, x, y, 2)} << " "
                      << their_alpha;
    }
  EXPECT_EQ(failures, 0) << what;
}

const int32_t kDestFormats[] = {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_ARGB32, ZV_FMT_MASK8};

// Modes to run onto a destination: coverage masks take no blend, so Normal
// and one mode show that.
bool Runs(int32_t dest_format, const Mode& mode) {
  return dest_format != ZV_FMT_MASK8 || mode.type == ZV_BLEND_NORMAL || mode.type == ZV_BLEND_MULTIPLY;
}

TEST(CompositePixmanTest, ColourSourcesMatchPixman) {
  uint32_t seed = 1000;
  const CZV_IntRect box{0, 0, kWidth, kHeight};
  const CZV_ClipRgn clip = RandomClip(box, 4242);
  const Image pixman_clip = Wrap(PIXMAN_a8, *clip.GetMask());
  for (int32_t src_format : {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_RGB32}) {
    const Bitmap src = RandomBitmap(kWidth, kHeight, src_format, seed++);
    const Bitmap pixman_src_bitmap = PixmanCopy(*src);
    const Image pixman_src = Wrap(PixmanFormat(src_format), *pixman_src_bitmap);
    for (int32_t dest_format : kDestFormats) {
      const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
      for (const Mode& mode : kModes) {
        if (!Runs(dest_format, mode)) continue;
        const std::vector<uint8_t> deviation =
            dest_format == ZV_FMT_MASK8 ? std::vector<uint8_t>() : BlendDeviation(mode, *backdrop, BitmapColour(src.get()));
        for (bool with_clip : {false, true}) {
          std::vector<uint8_t> coverage(static_cast<size_t>(kWidth) * kHeight);
          for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
              const int as = AlphaAt(*src, x, y);
              coverage[static_cast<size_t>(y) * kWidth + x] =
                  Coverage(as * (with_clip ? clip.GetMask()->GetScanline(y)[x] : 255));
            }
          const std::string what = "source " + std::to_string(src_format) + " onto " + std::to_string(dest_format) +
                                   " type " + std::to_string(mode.type) + (with_clip ? " clipped" : "");
          Bitmap ours = Copy(*backdrop);
          ASSERT_TRUE(ours->CompositeBitmap(0, 0, kWidth, kHeight, src.get(), 0, 0, mode.type,
                                            with_clip ? &clip : nullptr, 0, nullptr))
              << what;
          Bitmap theirs = PixmanCopy(*backdrop);
          const Image dst = Wrap(PixmanFormat(dest_format), *theirs);
          pixman_image_composite32(mode.op, pixman_src.get(), with_clip ? pixman_clip.get() : nullptr, dst.get(), 0,
                                   0, 0, 0, 0, 0, kWidth, kHeight);
          ExpectNearPixman(*ours, *theirs, *backdrop, coverage, mode.type, deviation, what);
        }
      }
    }
  }
}

TEST(CompositePixmanTest, SolidColourThroughMasksMatchesPixman) {
  uint32_t seed = 2000;
  for (int32_t mask_format : {ZV_FMT_MASK8, ZV_FMT_MASK1}) {
    const Bitmap mask = RandomBitmap(kWidth, kHeight, mask_format, seed++);
    const Bitmap pixman_mask_bitmap = mask_format == ZV_FMT_MASK1 ? ReversedBits(*mask) : Copy(*mask);
    const Image pixman_mask = Wrap(mask_format == ZV_FMT_MASK1 ? PIXMAN_a1 : PIXMAN_a8, *pixman_mask_bitmap);
    for (uint32_t colour : {0xFF2080E0u, 0x9A40C010u}) {
      const int fa = static_cast<int>(colour >> 24);
      std::vector<uint8_t> coverage(static_cast<size_t>(kWidth) * kHeight);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint8_t* row = mask->GetScanline(y);
          const int m = mask_format == ZV_FMT_MASK1 ? (row[x / 8] >> (7 - x % 8) & 1) * 255 : row[x];
          coverage[static_cast<size_t>(y) * kWidth + x] = Coverage(fa * m);
        }
      // pixman's solid colours are premultiplied, 16 bits a channel.
      const auto channel = [&](int shift) {
        return static_cast<uint16_t>(((colour >> shift & 0xFF) * fa + 127) / 255 * 257);
      };
      const pixman_color_t solid{channel(16), channel(8), channel(0), static_cast<uint16_t>(fa * 257)};
      const Image pixman_src(pixman_image_create_solid_fill(&solid));
      for (int32_t dest_format : kDestFormats) {
        const Bitmap backdrop = RandomBitmap(kWidth, kHeight, dest_format, seed++);
        for (const Mode& mode : kModes) {
          if (!Runs(dest_format, mode)) continue;
          const std::vector<uint8_t> deviation = dest_format == ZV_FMT_MASK8
                                                     ? std::vector<uint8_t>()
                                                     : BlendDeviation(mode, *backdrop, FillColour(colour));
          const std::string what = "mask " + std::to_string(mask_format) + " colour " + std::to_string(colour) +
                                   " onto " + std::to_string(dest_format) + " type " + std::to_string(mode.type);
          Bitmap ours = Copy(*backdrop);
          ASSERT_TRUE(ours->CompositeMask(0, 0, kWidth, kHeight, mask.get(), colour, 0, 0, mode.type, nullptr, 0, 0,
                                          nullptr))
              << what;
          Bitmap theirs = PixmanCopy(*backdrop);
          const Image dst = Wrap(PixmanFormat(dest_format), *theirs);
          pixman_image_composite32(mode.op, pixman_src.get(), pixman_mask.get(), dst.get(), 0, 0, 0, 0, 0, 0, kWidth,
                                   kHeight);
          ExpectNearPixman(*ours, *theirs, *backdrop, coverage, mode.type, deviation, what);
        }
      }
    }
  }
}

// Where ISO 32000-1 11.3.5 and pixman part: ColorDodge of a black backdrop
// with a white source, ColorBurn of a white backdrop with a black source.
// The standard's wording tests the source first.
TEST(CompositePixmanTest, BlendCornersFollowTheStandard) {
  const struct {
    int type;
    uint8_t backdrop, source, expected;
  } corners[] = {{ZV_BLEND_COLORDODGE, 0, 255, 255}, {ZV_BLEND_COLORBURN, 255, 0, 0}};
  for (const auto& c : corners) {
    Bitmap dest = Make(1, 1, ZV_FMT_RGB24);
    Bitmap src = Make(1, 1, ZV_FMT_RGB24);
    std::memset(dest->GetWritableScanline(0), c.backdrop, 3);
    std::memset(src->GetWritableScanline(0), c.source, 3);
    ASSERT_TRUE(dest->CompositeBitmap(0, 0, 1, 1, src.get(), 0, 0, c.type, nullptr, 0, nullptr));
    EXPECT_EQ(ByteAt(*dest, 0, 0, 0), c.expected) << c.type;
  }
}

}  // namespace
