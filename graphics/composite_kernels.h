// The compositor's per-pixel rules, written once as templates over small
// access policies (where the destination's alpha lives, where the source
// colour and alpha come from, whether a clip row weighs them), so that every
// row routine is the one rule specialised for its inputs. Internal to the
// row compositor.
//
// Symbols as in the rules: Cs, Cb source and backdrop channel; as source
// alpha; c clip; a = as * c / 255 the effective alpha; ab backdrop alpha;
// B the blended channel. Alpha is straight; every division truncates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/cmyk_to_rgb.h"
#include "graphics/blend.h"
#include "graphics/composite_math.h"
#include "graphics/composite_rows.h"
#include "graphics/dib_format.h"

namespace zv_composite {

// How a blend type acts on colour rows. Types 12 to 20, above 24 and below 0
// name no mode: every routine composites them as Normal (their blend result
// is the source, which the rules then reduce to Normal exactly).
enum class Blend { kNormal, kSeparable, kNonSeparable };

inline Blend BlendOf(int32_t type) {
  if (type >= ZV_BLEND_MULTIPLY && type <= ZV_BLEND_EXCLUSION) return Blend::kSeparable;
  if (type >= ZV_BLEND_HUE && type <= ZV_BLEND_LUMINOSITY) return Blend::kNonSeparable;
  return Blend::kNormal;
}

// ---------------------------------------------------------------------------
// Destinations of colour rows. Channels are numbered in the source's order
// (B, G, R or C, M, Y, K); a destination stored R, G, B maps them.

template <int kBytes, int kChannels, bool kInlineAlpha, bool kAlphaRow, bool kRgbOrder>
struct Dest {
  static constexpr int kPixelBytes = kBytes;
  static constexpr int kColourChannels = kChannels;
  static constexpr bool kHasAlpha = kInlineAlpha || kAlphaRow;
  static constexpr int Offset(int channel) { return kRgbOrder && channel < 3 ? 2 - channel : channel; }

  uint8_t* pixels;
  uint8_t* alpha;  // the alpha row, for kAlphaRow

  uint8_t* Pixel(int32_t i) const { return pixels + static_cast<ptrdiff_t>(i) * kBytes; }
  uint32_t Alpha(int32_t i) const { return kInlineAlpha ? Pixel(i)[3] : alpha[i]; }
  void SetAlpha(int32_t i, uint32_t value) const {
    if (kInlineAlpha)
      Pixel(i)[3] = static_cast<uint8_t>(value);
    else if (kAlphaRow)
      alpha[i] = static_cast<uint8_t>(value);
  }
};

template <bool kRgbOrder>
using DestRgb24 = Dest<3, 3, false, false, kRgbOrder>;
template <bool kRgbOrder>
using DestRgb32 = Dest<4, 3, false, false, kRgbOrder>;  // the fourth byte is left
template <bool kRgbOrder>
using DestArgb32 = Dest<4, 3, true, false, kRgbOrder>;
using DestRgb24Row = Dest<3, 3, false, true, false>;
using DestCmyk32 = Dest<4, 4, false, false, false>;
using DestCmyk32Row = Dest<4, 4, false, true, false>;

// ---------------------------------------------------------------------------
// Source colours: a pointer to the pixel's channels in source order.

struct StridedColour {  // B, G, R or C, M, Y, K pixels of `stride` bytes
  const uint8_t* pixels;
  int32_t stride;
  const uint8_t* Pixel(int32_t i) const { return pixels + static_cast<ptrdiff_t>(i) * stride; }
};

struct ConstColour {  // the fill colour of masks
  const uint8_t* colour;
  const uint8_t* Pixel(int32_t) const { return colour; }
};

struct Palette8Colour {  // 8-bit indices into 4-byte entries
  const uint8_t* indices;
  const uint32_t* entries;
  const uint8_t* Pixel(int32_t i) const { return reinterpret_cast<const uint8_t*>(entries + indices[i]); }
};

inline uint32_t BitAt(const uint8_t* row, int64_t position) {
  return row[position >> 3] >> (7 - (position & 7)) & 1;
}

struct Palette1Colour {  // bits, most significant first, from a bit offset
  const uint8_t* row;
  int32_t offset;
  const uint32_t* entries;
  const uint8_t* Pixel(int32_t i) const {
    return reinterpret_cast<const uint8_t*>(entries + BitAt(row, static_cast<int64_t>(offset) + i));
  }
};

// ---------------------------------------------------------------------------
// Effective alpha a of a pixel. Get answers false for a pixel the source does
// not touch at all (a clear bit of a 1-bit mask).

template <bool kClip>
struct NoAlpha {  // as = 255
  const uint8_t* clip;
  bool Get(int32_t i, uint32_t& a) const {
    a = kClip ? clip[i] : 255;
    return true;
  }
};

template <bool kClip>
struct StridedAlpha {  // a row of alpha bytes, or the fourth byte of 4-byte pixels
  const uint8_t* alpha;
  int32_t stride;
  const uint8_t* clip;
  bool Get(int32_t i, uint32_t& a) const {
    const uint32_t as = alpha[static_cast<ptrdiff_t>(i) * stride];
    a = kClip ? ZV_Div255(as * clip[i]) : as;
    return true;
  }
};

template <bool kClip>
struct Mask8Alpha {  // fill alpha times the coverage byte
  const uint8_t* mask;
  uint32_t fill_alpha;
  const uint8_t* clip;
  bool Get(int32_t i, uint32_t& a) const {
    // With a clip the triple product is divided twice, which is one division
    // by 255 * 255.
    a = kClip ? fill_alpha * clip[i] * mask[i] / 65025u : ZV_Div255(fill_alpha * mask[i]);
    return true;
  }
};

template <bool kClip>
struct Mask1Alpha {  // a set bit paints with the fill alpha, a clear one nothing
  const uint8_t* row;
  int32_t offset;
  uint32_t fill_alpha;
  const uint8_t* clip;
  bool Get(int32_t i, uint32_t& a) const {
    if (!BitAt(row, static_cast<int64_t>(offset) + i)) return false;
    a = kClip ? ZV_Div255(fill_alpha * clip[i]) : fill_alpha;
    return true;
  }
};

// ---------------------------------------------------------------------------
// Colour rows: destinations with alpha (ab = 0 takes the source; a = 0 leaves
// the pixel; else alpha ar = ab + a - ab * a / 255, r = a * 255 / ar,
// B' = ((255 - ab) * Cs + ab * B) / 255 (Cs for Normal), each channel
// (B' * r + Cb * (255 - r)) / 255) and without (a = 0 leaves the pixel, else
// (Cb * (255 - a) + B * a) / 255).

// B for every channel of one pixel. CMYK channels blend on their complements
// (ISO 32000-1 11.3.5 is stated for additive values).
template <class D, Blend kBlend>
inline void BlendPixel(int32_t type, const uint8_t* cs, const uint8_t* cb, int32_t (&blended)[4]) {
  constexpr int n = D::kColourChannels;
  if constexpr (kBlend == Blend::kSeparable) {
    for (int ch = 0; ch < n; ++ch) {
      const int32_t b = cb[D::Offset(ch)];
      blended[ch] = n == 4 ? 255 - ZV_BlendChannel(type, 255 - b, 255 - cs[ch]) : ZV_BlendChannel(type, b, cs[ch]);
    }
  } else if constexpr (n == 4) {
    blended[3] = cs[3];
    ZV_BlendNonSeparableCmyk(type, cs, cb, blended);
  } else {
    const uint8_t backdrop[3] = {cb[D::Offset(0)], cb[D::Offset(1)], cb[D::Offset(2)]};
    int32_t result[3];
    ZV_BlendNonSeparable(type, cs, backdrop, result);
    blended[0] = result[0];
    blended[1] = result[1];
    blended[2] = result[2];
  }
}

template <class D, class S, class A, Blend kBlend>
void CompositeColour(const D& dest, const S& source, const A& alpha, int32_t count, int32_t type) {
  constexpr int n = D::kColourChannels;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t a;
    if (!alpha.Get(i, a)) continue;
    const uint8_t* cs = source.Pixel(i);
    uint8_t* cb = dest.Pixel(i);
    if constexpr (D::kHasAlpha) {
      const uint32_t ab = dest.Alpha(i);
      if (ab == 0) {
        for (int ch = 0; ch < n; ++ch) cb[D::Offset(ch)] = cs[ch];
        dest.SetAlpha(i, a);
        continue;
      }
      if (a == 0) continue;
      const uint32_t ar = ZV_MergeAlpha(ab, a);
      dest.SetAlpha(i, ar);
      const uint32_t r = ZV_AlphaRatio(a, ar);
      if constexpr (kBlend == Blend::kNormal) {
        for (int ch = 0; ch < n; ++ch) {
          uint8_t& b = cb[D::Offset(ch)];
          b = static_cast<uint8_t>(ZV_Div255(cs[ch] * r + b * (255 - r)));
        }
      } else {
        int32_t blended[4];
        BlendPixel<D, kBlend>(type, cs, cb, blended);
        for (int ch = 0; ch < n; ++ch) {
          uint8_t& b = cb[D::Offset(ch)];
          const uint32_t mixed = ZV_Div255((255 - ab) * cs[ch] + ab * static_cast<uint32_t>(blended[ch]));
          b = static_cast<uint8_t>(ZV_Div255(mixed * r + b * (255 - r)));
        }
      }
    } else {
      if (a == 0) continue;
      if constexpr (kBlend == Blend::kNormal) {
        for (int ch = 0; ch < n; ++ch) {
          uint8_t& b = cb[D::Offset(ch)];
          b = static_cast<uint8_t>(ZV_Div255(b * (255 - a) + cs[ch] * a));
        }
      } else {
        int32_t blended[4];
        BlendPixel<D, kBlend>(type, cs, cb, blended);
        for (int ch = 0; ch < n; ++ch) {
          uint8_t& b = cb[D::Offset(ch)];
          b = static_cast<uint8_t>(ZV_Div255(b * (255 - a) + static_cast<uint32_t>(blended[ch]) * a));
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Grey rows (8-bit destinations): a level G per source pixel, blended with the
// backdrop level by the separable modes only; Hue, Saturation and Color keep
// the backdrop and Luminosity takes G. The backdrop alpha does not weigh the
// blend.

enum class GreyBlend { kNormal, kSeparable, kBackdrop };

inline GreyBlend GreyBlendOf(int32_t type) {
  if (type >= ZV_BLEND_MULTIPLY && type <= ZV_BLEND_EXCLUSION) return GreyBlend::kSeparable;
  if (type >= ZV_BLEND_HUE && type <= ZV_BLEND_COLOR) return GreyBlend::kBackdrop;
  return GreyBlend::kNormal;
}

// The level row, read and written as 255 minus the byte when kInvert (8-bit
// CMYK destinations hold black levels and are blended as grey), with an
// optional alpha row.
template <bool kInvert, bool kAlphaRow>
struct GreyDest {
  static constexpr bool kHasAlpha = kAlphaRow;
  uint8_t* levels;
  uint8_t* alpha;
  uint32_t Level(int32_t i) const { return kInvert ? 255u - levels[i] : levels[i]; }
  void SetLevel(int32_t i, uint32_t v) const { levels[i] = static_cast<uint8_t>(kInvert ? 255u - v : v); }
};

struct GreyOfBgr {  // the grey of B, G, R pixels of `stride` bytes
  const uint8_t* pixels;
  int32_t stride;
  uint32_t Level(int32_t i) const {
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(i) * stride;
    return static_cast<uint32_t>(ZV_Grey(p[2], p[1], p[0]));
  }
};

struct GreyOfCmyk {  // the grey of C, M, Y, K pixels through the built-in conversion
  const uint8_t* pixels;
  uint32_t Level(int32_t i) const {
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(i) * 4;
    uint8_t r, g, b;
    Codec_CmykToRgb(p[0], p[1], p[2], p[3], r, g, b);
    return static_cast<uint32_t>(ZV_Grey(r, g, b));
  }
};

struct GreyBytes {  // levels as they are (a translated row)
  const uint8_t* levels;
  uint32_t Level(int32_t i) const { return levels[i]; }
};

struct GreyPalette8 {
  const uint8_t* indices;
  const uint8_t* levels;
  uint32_t Level(int32_t i) const { return levels[indices[i]]; }
};

struct GreyPalette1 {
  const uint8_t* row;
  int32_t offset;
  const uint8_t* levels;
  uint32_t Level(int32_t i) const { return levels[BitAt(row, static_cast<int64_t>(offset) + i)]; }
};

struct GreyConst {  // the fill level of masks
  uint32_t level;
  uint32_t Level(int32_t) const { return level; }
};

// kPaintEmpty: over a backdrop of alpha 0 the level and alpha a are stored
// even when a is 0 (the mask rule); otherwise such a pixel needs a > 0.
template <class D, class S, class A, GreyBlend kBlend, bool kPaintEmpty>
void CompositeGrey(const D& dest, const S& source, const A& alpha, int32_t count, int32_t type) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t a;
    if (!alpha.Get(i, a)) continue;
    const uint32_t g = source.Level(i);
    if constexpr (D::kHasAlpha) {
      const uint32_t ab = dest.alpha[i];
      if (ab == 0 && (kPaintEmpty || a != 0)) {
        dest.SetLevel(i, g);
        dest.alpha[i] = static_cast<uint8_t>(a);
        continue;
      }
      if (a == 0) continue;
      const uint32_t cb = dest.Level(i);
      const uint32_t blended = kBlend == GreyBlend::kNormal    ? g
                               : kBlend == GreyBlend::kBackdrop ? cb
                                                                : static_cast<uint32_t>(ZV_BlendChannel(
                                                                      type, static_cast<int32_t>(cb),
                                                                      static_cast<int32_t>(g)));
      const uint32_t ar = ZV_MergeAlpha(ab, a);
      dest.alpha[i] = static_cast<uint8_t>(ar);
      const uint32_t r = ZV_AlphaRatio(a, ar);
      dest.SetLevel(i, ZV_Div255(r * blended + (255 - r) * cb));
    } else {
      if (a == 0) continue;
      const uint32_t cb = dest.Level(i);
      const uint32_t blended = kBlend == GreyBlend::kNormal    ? g
                               : kBlend == GreyBlend::kBackdrop ? cb
                                                                : static_cast<uint32_t>(ZV_BlendChannel(
                                                                      type, static_cast<int32_t>(cb),
                                                                      static_cast<int32_t>(g)));
      dest.SetLevel(i, ZV_Div255(blended * a + (255 - a) * cb));
    }
  }
}

// ---------------------------------------------------------------------------
// ZV_FMT_MASK8 destinations: coverage m merged into d (d = 0 takes m;
// otherwise m + d - m * d / 255 when m is not 0).
template <class A>
void MergeCoverage(uint8_t* dest, const A& alpha, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t m;
    if (!alpha.Get(i, m)) continue;
    const uint32_t d = dest[i];
    if (d == 0)
      dest[i] = static_cast<uint8_t>(m);
    else if (m != 0)
      dest[i] = static_cast<uint8_t>(ZV_MergeAlpha(d, m));
  }
}

// ---------------------------------------------------------------------------
// Runtime choices to kernels.

template <Blend kBlend, class S, class A>
void RunColour(const Target& t, const S& source, const A& alpha, int32_t type) {
  switch (t.layout) {
    case Layout::kRgb24:
      if (t.rgb_order)
        return CompositeColour<DestRgb24<true>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
      return CompositeColour<DestRgb24<false>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
    case Layout::kRgb32:
      if (t.rgb_order)
        return CompositeColour<DestRgb32<true>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
      return CompositeColour<DestRgb32<false>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
    case Layout::kArgb32:
      if (t.rgb_order)
        return CompositeColour<DestArgb32<true>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
      return CompositeColour<DestArgb32<false>, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
    case Layout::kRgb24Row:
      return CompositeColour<DestRgb24Row, S, A, kBlend>({t.pixels, t.alpha}, source, alpha, t.count, type);
    case Layout::kCmyk32:
      return CompositeColour<DestCmyk32, S, A, kBlend>({t.pixels, nullptr}, source, alpha, t.count, type);
    case Layout::kCmyk32Row:
      return CompositeColour<DestCmyk32Row, S, A, kBlend>({t.pixels, t.alpha}, source, alpha, t.count, type);
  }
}

template <class S, class A>
void RunColourBlended(const Target& t, const S& source, const A& alpha, int32_t type) {
  switch (BlendOf(type)) {
    case Blend::kNormal:
      return RunColour<Blend::kNormal>(t, source, alpha, type);
    case Blend::kSeparable:
      return RunColour<Blend::kSeparable>(t, source, alpha, type);
    case Blend::kNonSeparable:
      return RunColour<Blend::kNonSeparable>(t, source, alpha, type);
  }
}

template <bool kPaintEmpty, class S, class A>
void RunGrey(const GreyTarget& t, const S& source, const A& alpha, int32_t type) {
  const auto run = [&](auto dest) {
    using D = decltype(dest);
    switch (GreyBlendOf(type)) {
      case GreyBlend::kNormal:
        return CompositeGrey<D, S, A, GreyBlend::kNormal, kPaintEmpty>(dest, source, alpha, t.count, type);
      case GreyBlend::kSeparable:
        return CompositeGrey<D, S, A, GreyBlend::kSeparable, kPaintEmpty>(dest, source, alpha, t.count, type);
      case GreyBlend::kBackdrop:
        return CompositeGrey<D, S, A, GreyBlend::kBackdrop, kPaintEmpty>(dest, source, alpha, t.count, type);
    }
  };
  if (t.invert) {
    if (t.alpha) return run(GreyDest<true, true>{t.levels, t.alpha});
    return run(GreyDest<true, false>{t.levels, nullptr});
  }
  if (t.alpha) return run(GreyDest<false, true>{t.levels, t.alpha});
  return run(GreyDest<false, false>{t.levels, nullptr});
}

}  // namespace zv_composite
