// Row routines of palette sources (1 and 8 bits per pixel through the
// converted palette) and of mask sources (the fill colour with the mask's
// coverage).
#include <cstring>

#include "graphics/composite_kernels.h"
#include "graphics/composite_rows.h"
#include "graphics/composite_simd.h"

namespace zv_composite {

namespace {

// Calls f with the alpha policy of a mask row: 8-bit coverage bytes, or bits
// from an offset, each with or without a clip row.
template <class F>
void WithMaskAlpha(const uint8_t* mask, int32_t bit_offset, int32_t mask_bpp, uint32_t fill_alpha,
                   const uint8_t* clip, F&& f) {
  if (mask_bpp == 1) {
    if (clip) return f(Mask1Alpha<true>{mask, bit_offset, fill_alpha, clip});
    return f(Mask1Alpha<false>{mask, bit_offset, fill_alpha, nullptr});
  }
  if (clip) return f(Mask8Alpha<true>{mask, fill_alpha, clip});
  f(Mask8Alpha<false>{mask, fill_alpha, nullptr});
}

// Normal, no clip, fill alpha 255, 1-bit mask: every set bit stores the fill
// colour (alpha 255 where the destination has it). Branch-free per pixel:
// mask bits of real pictures and text are no easier to predict than noise.
bool PaintBits(const Target& t, const uint8_t* colour, const uint8_t* mask, int32_t bit_offset) {
  if (t.layout != Layout::kRgb24 && t.layout != Layout::kRgb32 && t.layout != Layout::kArgb32) return false;
  uint8_t bytes[4];
  for (int ch = 0; ch < 3; ++ch) bytes[t.rgb_order ? 2 - ch : ch] = colour[ch];
  bytes[3] = 255;
  uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  uint8_t* d = t.pixels;
  const uint8_t* bits = mask + (bit_offset >> 3);
  uint32_t shift = 7 - (bit_offset & 7);
  if (t.layout == Layout::kRgb24) {
    for (int32_t i = 0; i < t.count; ++i, d += 3) {
      const uint8_t set = static_cast<uint8_t>(0u - (*bits >> shift & 1));
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>((d[ch] & ~set) | (bytes[ch] & set));
      if (shift-- == 0) {
        shift = 7;
        ++bits;
      }
    }
    return true;
  }
  // ZV_FMT_RGB32 keeps its fourth byte.
  const uint32_t written = t.layout == Layout::kArgb32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  pixel &= written;
  for (int32_t i = 0; i < t.count; ++i, d += 4) {
    const uint32_t set = (0u - (*bits >> shift & 1)) & written;
    uint32_t v;
    std::memcpy(&v, d, 4);
    v = (v & ~set) | (pixel & set);
    std::memcpy(d, &v, 4);
    if (shift-- == 0) {
      shift = 7;
      ++bits;
    }
  }
  return true;
}

// 8-bit indices with a = 255 everywhere: each pixel takes its entry (alpha
// 255 where the destination has it; the fourth byte of ZV_FMT_RGB32 stays).
bool CopyEntries(const Target& t, const uint8_t* indices, const uint32_t* entries) {
  if (t.rgb_order) return false;
  uint8_t* d = t.pixels;
  switch (t.layout) {
    case Layout::kRgb32:
      for (int32_t i = 0; i < t.count; ++i, d += 4) {
        uint32_t v;
        std::memcpy(&v, d, 4);
        v = (v & 0xFF000000u) | (entries[indices[i]] & 0x00FFFFFFu);
        std::memcpy(d, &v, 4);
      }
      return true;
    case Layout::kArgb32:
      for (int32_t i = 0; i < t.count; ++i, d += 4) {
        const uint32_t v = entries[indices[i]] | 0xFF000000u;
        std::memcpy(d, &v, 4);
      }
      return true;
    case Layout::kCmyk32:
      for (int32_t i = 0; i < t.count; ++i, d += 4) std::memcpy(d, &entries[indices[i]], 4);
      return true;
    case Layout::kRgb24:
      for (int32_t i = 0; i < t.count; ++i, d += 3) std::memcpy(d, &entries[indices[i]], 3);
      return true;
    default:
      return false;
  }
}

}  // namespace

void PaletteRow(const Target& t, const uint8_t* indices, int32_t bit_offset, int32_t bpp, const uint32_t* entries,
                const uint8_t* alpha) {
  if (t.count <= 0) return;
  if (bpp == 8 && !alpha && !t.clip && CopyEntries(t, indices, entries)) return;
  const auto with_alpha = [&](const auto& source) {
    if (alpha) {
      if (t.clip) return RunColour<Blend::kNormal>(t, source, StridedAlpha<true>{alpha, 1, t.clip}, 0);
      return RunColour<Blend::kNormal>(t, source, StridedAlpha<false>{alpha, 1, nullptr}, 0);
    }
    if (t.clip) return RunColour<Blend::kNormal>(t, source, NoAlpha<true>{t.clip}, 0);
    RunColour<Blend::kNormal>(t, source, NoAlpha<false>{nullptr}, 0);
  };
  if (bpp == 1) return with_alpha(Palette1Colour{indices, bit_offset, entries});
  with_alpha(Palette8Colour{indices, entries});
}

void FillRow(const Target& whole, const uint8_t* colour, const uint8_t* mask, int32_t bit_offset,
             int32_t mask_bpp, uint32_t fill_alpha, int32_t blend_type) {
  if (whole.count <= 0) return;
  Target t = whole;
  if (mask_bpp == 8 && BlendOf(blend_type) == Blend::kNormal) {
    const int32_t done = NormalFillRowSimd(t, colour, mask, fill_alpha);
    if (done == t.count) return;
    t = Advance(t, done);
    mask += done;
  }
  if (mask_bpp == 1 && !t.clip && fill_alpha == 255 && BlendOf(blend_type) == Blend::kNormal &&
      PaintBits(t, colour, mask, bit_offset))
    return;
  WithMaskAlpha(mask, bit_offset, mask_bpp, fill_alpha, t.clip,
                [&](const auto& alpha) { RunColourBlended(t, ConstColour{colour}, alpha, blend_type); });
}

void GreyPaletteRow(const GreyTarget& t, const uint8_t* indices, int32_t bit_offset, int32_t bpp,
                    const uint8_t* levels, const uint8_t* alpha, int32_t blend_type) {
  if (t.count <= 0) return;
  const auto with_alpha = [&](const auto& source) {
    if (alpha) {
      if (t.clip) return RunGrey<false>(t, source, StridedAlpha<true>{alpha, 1, t.clip}, blend_type);
      return RunGrey<false>(t, source, StridedAlpha<false>{alpha, 1, nullptr}, blend_type);
    }
    if (t.clip) return RunGrey<false>(t, source, NoAlpha<true>{t.clip}, blend_type);
    RunGrey<false>(t, source, NoAlpha<false>{nullptr}, blend_type);
  };
  if (bpp == 1) return with_alpha(GreyPalette1{indices, bit_offset, levels});
  with_alpha(GreyPalette8{indices, levels});
}

void GreyFillRow(const GreyTarget& t, uint32_t level, const uint8_t* mask, int32_t bit_offset, int32_t mask_bpp,
                 uint32_t fill_alpha) {
  if (t.count <= 0) return;
  WithMaskAlpha(mask, bit_offset, mask_bpp, fill_alpha, t.clip,
                [&](const auto& alpha) { RunGrey<true>(t, GreyConst{level}, alpha, ZV_BLEND_NORMAL); });
}

void CoverageFillRow(uint8_t* dest, int32_t count, const uint8_t* clip, const uint8_t* mask, int32_t bit_offset,
                     int32_t mask_bpp, uint32_t fill_alpha) {
  if (count <= 0) return;
  WithMaskAlpha(mask, bit_offset, mask_bpp, fill_alpha, clip,
                [&](const auto& alpha) { MergeCoverage(dest, alpha, count); });
}

}  // namespace zv_composite
