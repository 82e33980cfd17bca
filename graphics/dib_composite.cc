// CZV_DIBitmap::CompositeBitmap and CompositeMask: the row compositor driven
// over a window of the destination, with an optional clip region.
#include <cstddef>

#include "graphics/clip_region.h"
#include "graphics/dib.h"
#include "graphics/row_compositor.h"

namespace {

// The clip region's coverage for the window whose top-left destination pixel
// is (left, top): its first row and pitch, none for a plain rectangle. False
// when the region asks for a mask that is missing, not 8-bit coverage or
// smaller than its box, which is never read then.
bool ClipCoverage(const CZV_ClipRgn* clip, int32_t left, int32_t top, const uint8_t*& first, int32_t& pitch) {
  first = nullptr;
  pitch = 0;
  if (!clip || clip->GetKind() == ZV_CLIP_RECT) return true;
  const CZV_SharedMask* mask = clip->GetMask();
  const CZV_IntRect& box = clip->GetBox();
  if (!mask || mask->GetFormat() != ZV_FMT_MASK8 || !mask->GetPixelBuffer()) return false;
  if (mask->GetWidth() < static_cast<int64_t>(box.right) - box.left ||
      mask->GetHeight() < static_cast<int64_t>(box.bottom) - box.top)
    return false;
  // The window lies inside the box (GetOverlapRect cut it to the box).
  pitch = mask->GetPitch();
  // Example: with a box at left 10 and top 20, a window at (15, 22) and a pitch of 64, the window
  // starts at byte 2 * 64 + 5 = 133 of the mask.
  first = mask->GetPixelBuffer() + static_cast<ptrdiff_t>(top - box.top) * pitch + (left - box.left);
  return true;
}

// A separate alpha mask that covers its bitmap, or none; false for a mask
// that could not be read safely.
bool UsableAlphaMask(const CZV_DIBSource* bitmap, const CZV_DIBitmap*& mask) {
  mask = nullptr;
  // ZV_FMT_ARGB32 holds alpha inside its pixels and formats without alpha have none, so neither
  // gets a separate mask row.
  if (!bitmap->HasAlpha() || bitmap->GetFormat() == ZV_FMT_ARGB32) return true;
  mask = bitmap->GetAlphaMask();
  if (!mask) return true;
  // The size check makes every row and column the window can reach exist in the mask.
  return mask->GetBPP() == 8 && mask->GetPixelBuffer() && mask->GetWidth() >= bitmap->GetWidth() &&
         mask->GetHeight() >= bitmap->GetHeight();
}

}  // namespace

bool CZV_DIBitmap::CompositeBitmap(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height,
                                   const CZV_DIBSource* source, int32_t src_left, int32_t src_top,
                                   int32_t blend_type, const CZV_ClipRgn* clip, int32_t byte_order,
                                   IccTransform* transform) {
  // Sources whose flags are exactly ZV_FMT_FLAG_MASK are drawn through CompositeMask instead, and
  // destinations below 8 bpp are refused.
  if (!buffer_ || !source || source->GetFormat() >> 8 == ZV_FMT_FLAG_MASK || bpp_ < 8) return false;
  // GetOverlapRect narrows the window and moves src_left and src_top, by reference, to the part
  // inside this bitmap, the source and the clip. An empty result draws nothing and counts as
  // success.
  GetOverlapRect(dest_left, dest_top, width, height, source->GetWidth(), source->GetHeight(), src_left, src_top,
                 clip);
  if (width == 0 || height == 0) return true;
  const uint8_t* clip_first;
  int32_t clip_pitch;
  const CZV_DIBitmap* src_mask;
  const CZV_DIBitmap* dest_mask;
  if (!ClipCoverage(clip, dest_left, dest_top, clip_first, clip_pitch) || !UsableAlphaMask(source, src_mask) ||
      !UsableAlphaMask(this, dest_mask))
    return false;
  CZV_RowCompositor compositor;
  // The compositor's clip flag is set only when a coverage mask exists, and the row cache for the
  // window width must be reserved before any row call.
  if (!compositor.Init(GetFormat(), source->GetFormat(), source->GetPalette(), 0, blend_type, clip_first != nullptr,
                       byte_order, 0, transform) ||
      !compositor.ReserveRowCache(width))
    return false;
  const int32_t dest_bytes = bpp_ / 8;
  const int32_t src_bpp = source->GetBPP();
  const int32_t src_bytes = src_bpp / 8;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src_row = source->GetScanline(src_top + i);
    // A missing source row stops the call, and rows already drawn stay drawn.
    if (!src_row) return false;
    uint8_t* dest_row = buffer_ + static_cast<ptrdiff_t>(dest_top + i) * pitch_ +
                        static_cast<ptrdiff_t>(dest_left) * dest_bytes;
    // Mask rows hold one byte per pixel, so src_left and dest_left index them directly.
    const uint8_t* src_alpha = src_mask ? src_mask->GetScanline(src_top + i) + src_left : nullptr;
    uint8_t* dest_alpha = dest_mask ? dest_mask->GetPixelBuffer() +
                                          static_cast<ptrdiff_t>(dest_top + i) * dest_mask->GetPitch() + dest_left
                                    : nullptr;
    // ClipCoverage already placed clip_first at the window's top-left, so clip rows follow the
    // window row i.
    const uint8_t* clip_row = clip_first ? clip_first + static_cast<ptrdiff_t>(i) * clip_pitch : nullptr;
    // 24- and 32-bit sources are offset here by whole pixels. A 1-bit palette source cannot be
    // offset by bytes, so src_left goes to the compositor as a bit position. An 8-bit source is
    // offset by src_left bytes, with a bit position of 0.
    if (src_bytes > 1) {
      src_row += static_cast<ptrdiff_t>(src_left) * src_bytes;
      if (source->IsCmyk())
        compositor.ComposeCmykRow(dest_row, src_row, width, clip_row, src_alpha, dest_alpha);
      else
        compositor.ComposeRgbRow(dest_row, src_row, width, clip_row, src_alpha, dest_alpha);
    } else if (src_bpp == 1) {
      compositor.ComposePaletteRow(dest_row, src_row, src_left, width, clip_row, src_alpha, dest_alpha);
    } else {
      compositor.ComposePaletteRow(dest_row, src_row + src_left, 0, width, clip_row, src_alpha, dest_alpha);
    }
  }
  return true;
}

bool CZV_DIBitmap::CompositeMask(int32_t dest_left, int32_t dest_top, int32_t width, int32_t height,
                                 const CZV_DIBSource* mask, uint32_t colour, int32_t src_left, int32_t src_top,
                                 int32_t blend_type, const CZV_ClipRgn* clip, int32_t byte_order,
                                 uint32_t alpha_flag, IccTransform* transform) {
  if (!buffer_ || !mask || bpp_ < 8) return false;
  if (mask->GetFormat() != ZV_FMT_MASK1 && mask->GetFormat() != ZV_FMT_MASK8) return false;
  GetOverlapRect(dest_left, dest_top, width, height, mask->GetWidth(), mask->GetHeight(), src_left, src_top, clip);
  if (width == 0 || height == 0) return true;
  // With an ARGB colour such as 0x80FF0000, the alpha is 0x80. With a CMYK colour word the top
  // byte is cyan, so the alpha comes from the low byte of alpha_flag.
  const uint32_t fill_alpha = ZV_AlphaFlagIsCmyk(alpha_flag) ? alpha_flag & 0xFF : colour >> 24;
  // A zero alpha draws nothing and leaves the destination untouched.
  if (fill_alpha == 0) return true;
  const uint8_t* clip_first;
  int32_t clip_pitch;
  const CZV_DIBitmap* dest_mask;
  if (!ClipCoverage(clip, dest_left, dest_top, clip_first, clip_pitch) || !UsableAlphaMask(this, dest_mask))
    return false;
  CZV_RowCompositor compositor;
  // The compositor applies colour to every covered pixel, and a mask source has no palette; no row
  // cache is reserved on this path.
  if (!compositor.Init(GetFormat(), mask->GetFormat(), nullptr, colour, blend_type, clip_first != nullptr,
                       byte_order, alpha_flag, transform))
    return false;
  const int32_t dest_bytes = bpp_ / 8;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* mask_row = mask->GetScanline(src_top + i);
    if (!mask_row) return false;
    uint8_t* dest_row = buffer_ + static_cast<ptrdiff_t>(dest_top + i) * pitch_ +
                        static_cast<ptrdiff_t>(dest_left) * dest_bytes;
    uint8_t* dest_alpha = dest_mask ? dest_mask->GetPixelBuffer() +
                                          static_cast<ptrdiff_t>(dest_top + i) * dest_mask->GetPitch() + dest_left
                                    : nullptr;
    const uint8_t* clip_row = clip_first ? clip_first + static_cast<ptrdiff_t>(i) * clip_pitch : nullptr;
    // 1-bit mask rows take src_left as a bit position, while 8-bit rows are offset by bytes.
    if (mask->GetBPP() == 1)
      compositor.ComposeBitMaskRow(dest_row, mask_row, src_left, width, clip_row, dest_alpha);
    else
      compositor.ComposeByteMaskRow(dest_row, mask_row + src_left, width, clip_row, dest_alpha);
  }
  return true;
}
