// Row routines of colour sources (24 and 32 bits per pixel, RGB or CMYK, or a
// row the compositor converted or translated first).
#include <cstring>

#include "graphics/composite_kernels.h"
#include "graphics/composite_rows.h"
#include "graphics/composite_simd.h"

namespace zv_composite {

namespace {

int32_t PixelBytes(Layout layout) { return layout == Layout::kRgb24 || layout == Layout::kRgb24Row ? 3 : 4; }

// Normal with a = 255 everywhere onto a destination without alpha: every
// channel becomes Cs. Same-size pixels are copied whole (the fourth byte of a
// 4-byte source with them), others three bytes at a time.
bool CopyRow(const Target& t, const uint8_t* colours, int32_t stride) {
  const int32_t dest_bytes = PixelBytes(t.layout);
  if (t.layout == Layout::kCmyk32 && stride == 4) {
    std::memcpy(t.pixels, colours, static_cast<size_t>(t.count) * 4);
    return true;
  }
  if (t.layout != Layout::kRgb24 && t.layout != Layout::kRgb32) return false;
  uint8_t* d = t.pixels;
  const uint8_t* s = colours;
  if (t.rgb_order) {
    for (int32_t i = 0; i < t.count; ++i, d += dest_bytes, s += stride) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  } else if (stride == dest_bytes) {
    std::memcpy(d, s, static_cast<size_t>(t.count) * static_cast<size_t>(stride));
  } else {
    for (int32_t i = 0; i < t.count; ++i, d += dest_bytes, s += stride) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return true;
}

// The per-pixel rules for a row (or what the vector rows left of it).
void ColourRowPlain(const Target& t, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
                    int32_t alpha_stride, int32_t blend_type) {
  const StridedColour source{colours, stride};
  if (alpha) {
    if (t.clip) return RunColourBlended(t, source, StridedAlpha<true>{alpha, alpha_stride, t.clip}, blend_type);
    return RunColourBlended(t, source, StridedAlpha<false>{alpha, alpha_stride, nullptr}, blend_type);
  }
  if (t.clip) return RunColourBlended(t, source, NoAlpha<true>{t.clip}, blend_type);
  if (BlendOf(blend_type) == Blend::kNormal && CopyRow(t, colours, stride)) return;
  RunColourBlended(t, source, NoAlpha<false>{nullptr}, blend_type);
}

}  // namespace

void ColourRow(const Target& whole, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
               int32_t alpha_stride, int32_t blend_type) {
  if (whole.count <= 0) return;
  Target t = whole;
  // Normal without alpha or a clip is a copy, below.
  if (blend_type == ZV_BLEND_MULTIPLY || (BlendOf(blend_type) == Blend::kNormal && (alpha || t.clip))) {
    const int32_t done = ColourRowSimd(t, colours, stride, alpha, alpha_stride, blend_type);
    if (done == t.count) return;
    t = Advance(t, done);
    colours += static_cast<ptrdiff_t>(done) * stride;
    if (alpha) alpha += static_cast<ptrdiff_t>(done) * alpha_stride;
  }
  ColourRowPlain(t, colours, stride, alpha, alpha_stride, blend_type);
  // The vector rows clear the fourth bytes of their pixels as they store
  // them; the rest are cleared here.
  if (t.clear_unused && t.layout == Layout::kRgb32)
    for (int32_t i = 0; i < t.count; ++i) t.pixels[4 * static_cast<ptrdiff_t>(i) + 3] = 0;
}

void GreyColourRow(const GreyTarget& t, GreySource kind, const uint8_t* pixels, int32_t stride,
                   const uint8_t* alpha, int32_t alpha_stride, int32_t blend_type) {
  if (t.count <= 0) return;
  const auto with_alpha = [&](const auto& source) {
    if (alpha) {
      if (t.clip) return RunGrey<false>(t, source, StridedAlpha<true>{alpha, alpha_stride, t.clip}, blend_type);
      return RunGrey<false>(t, source, StridedAlpha<false>{alpha, alpha_stride, nullptr}, blend_type);
    }
    if (t.clip) return RunGrey<false>(t, source, NoAlpha<true>{t.clip}, blend_type);
    RunGrey<false>(t, source, NoAlpha<false>{nullptr}, blend_type);
  };
  switch (kind) {
    case GreySource::kBgr:
      return with_alpha(GreyOfBgr{pixels, stride});
    case GreySource::kCmyk:
      return with_alpha(GreyOfCmyk{pixels});
    case GreySource::kLevels:
      return with_alpha(GreyBytes{pixels});
  }
}

void CoverageRow(uint8_t* dest, int32_t count, const uint8_t* clip, const uint8_t* alpha, int32_t alpha_stride) {
  if (count <= 0) return;
  if (alpha) {
    if (clip) return MergeCoverage(dest, StridedAlpha<true>{alpha, alpha_stride, clip}, count);
    return MergeCoverage(dest, StridedAlpha<false>{alpha, alpha_stride, nullptr}, count);
  }
  if (clip) return MergeCoverage(dest, NoAlpha<true>{clip}, count);
  // Full coverage merges to 255 whatever was there.
  std::memset(dest, 255, static_cast<size_t>(count));
}

}  // namespace zv_composite
