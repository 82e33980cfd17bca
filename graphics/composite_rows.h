// The row routines behind CZV_RowCompositor's dispatchers: colour, palette and
// fill (mask) sources onto colour destinations, onto 8-bit level
// destinations, and coverage merged into ZV_FMT_MASK8 destinations. Each picks
// the kernel specialised for its inputs. Internal to the row compositor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv_composite {

// Colour destinations. Alpha rows belong to kRgb24Row and kCmyk32Row.
enum class Layout : int8_t { kRgb24, kRgb32, kArgb32, kRgb24Row, kCmyk32, kCmyk32Row };

struct Target {
  uint8_t* pixels;
  uint8_t* alpha;       // the destination alpha row of kRgb24Row and kCmyk32Row
  Layout layout;
  bool rgb_order;       // channels stored R, G, B (kRgb24, kRgb32, kArgb32 only)
  int32_t count;
  const uint8_t* clip;  // null: 255
  bool clear_unused = false;  // kRgb32: each pixel's fourth byte becomes 0
};

// The target from its pixel `done` on.
inline Target Advance(const Target& t, int32_t done) {
  const int32_t bytes = t.layout == Layout::kRgb24 || t.layout == Layout::kRgb24Row ? 3 : 4;
  return Target{t.pixels + static_cast<std::ptrdiff_t>(done) * bytes, t.alpha ? t.alpha + done : nullptr, t.layout,
                t.rgb_order, t.count - done, t.clip ? t.clip + done : nullptr, t.clear_unused};
}

// 8-bit destinations; `invert` for CMYK levels (black, blended as grey).
struct GreyTarget {
  uint8_t* levels;
  uint8_t* alpha;  // null without an alpha row
  bool invert;
  int32_t count;
  const uint8_t* clip;
};

// Colour sources of `stride` bytes per pixel in the destination's channel
// family (B, G, R or C, M, Y, K), with alpha bytes `alpha_stride` apart or
// none (null).
void ColourRow(const Target& target, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
               int32_t alpha_stride, int32_t blend_type);

// Palette sources of 1 bit (from `bit_offset`) or 8 bits per pixel through
// 4-byte entries in destination memory order; Normal.
void PaletteRow(const Target& target, const uint8_t* indices, int32_t bit_offset, int32_t bpp,
                const uint32_t* entries, const uint8_t* alpha);

// The fill colour (channels in source order) through a 1- or 8-bit mask.
void FillRow(const Target& target, const uint8_t* colour, const uint8_t* mask, int32_t bit_offset, int32_t mask_bpp,
             uint32_t fill_alpha, int32_t blend_type);

enum class GreySource { kBgr, kCmyk, kLevels };

// Levels from colour pixels: the grey of B, G, R pixels of `stride` bytes, of
// C, M, Y, K pixels through the built-in conversion, or levels as they are.
void GreyColourRow(const GreyTarget& target, GreySource kind, const uint8_t* pixels, int32_t stride,
                   const uint8_t* alpha, int32_t alpha_stride, int32_t blend_type);

// Levels of a palette source through its level table.
void GreyPaletteRow(const GreyTarget& target, const uint8_t* indices, int32_t bit_offset, int32_t bpp,
                    const uint8_t* levels, const uint8_t* alpha, int32_t blend_type);

// The fill level through a mask; never blended.
void GreyFillRow(const GreyTarget& target, uint32_t level, const uint8_t* mask, int32_t bit_offset,
                 int32_t mask_bpp, uint32_t fill_alpha);

// Coverage alpha (bytes `alpha_stride` apart, none: 255) times the clip,
// merged into a ZV_FMT_MASK8 row.
void CoverageRow(uint8_t* dest, int32_t count, const uint8_t* clip, const uint8_t* alpha, int32_t alpha_stride);

// The coverage of a fill through a mask, merged into a ZV_FMT_MASK8 row.
void CoverageFillRow(uint8_t* dest, int32_t count, const uint8_t* clip, const uint8_t* mask, int32_t bit_offset,
                     int32_t mask_bpp, uint32_t fill_alpha);

}  // namespace zv_composite
