/*
 * Stretch hands this object to CZV_ImageScaler as its row target; BeginImage prepares for one
 * image of a given format and ComposeScanline draws a row of it straight into the device's 32-bit
 * RGB pixels. BeginImage sets width_, format_ and the row compositor, so it has to come before
 * TakePremultipliedRows and ComposeScanline. Each row is cut to every clip rectangle it crosses
 * and composited in place. The unused byte of every pixel touched is then cleared.
 */
#include "graphics/device_row_composer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "graphics/image_scaler.h"
#include "graphics/resample_weights.h"

namespace {

// The unused byte of each pixel, which the blit back writes as 0 (the
// compositor never reads it; a copied pixel brings its own). Whole words,
// so the loop vectorises.
void ClearUnused(uint8_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, pixels + 4 * static_cast<size_t>(i), 4);
    v &= 0x00FFFFFFu;
    std::memcpy(pixels + 4 * static_cast<size_t>(i), &v, 4);
  }
}

}  // namespace

CZV_DeviceRowComposer::CZV_DeviceRowComposer(uint8_t* first_row, ptrdiff_t pitch, std::vector<CZV_IntRect> clip,
                                             int32_t left, int32_t top, uint32_t colour, uint32_t alpha_flag,
                                             int32_t blend_type)
    : first_row_(first_row),
      pitch_(pitch),
      clip_(std::move(clip)),
      left_(left),
      top_(top),
      colour_(colour),
      alpha_flag_(alpha_flag),
      blend_type_(blend_type) {}

bool CZV_DeviceRowComposer::Takes(int32_t format) {
  return format == ZV_FMT_ARGB32 || format == ZV_FMT_MASK8 ||
         (!ZV_FormatHasAlpha(format) && !ZV_FormatIsMask(format) && ZV_FormatBpp(format) >= 8);
}

bool CZV_DeviceRowComposer::TakesStretchOf(const CZV_DIBSource* source, int32_t blend_type) {
  // The test uses the format ZV_StretchedFormat gives for the source, which also depends on
  // whether the source has a palette, not the source's own format.
  const int32_t format = ZV_StretchedFormat(source->GetFormat(), source->GetPalette() != nullptr);
  return Takes(format) && (ZV_FormatIsMask(format) || ZV_FormatHasAlpha(format) || blend_type != 0);
}

bool CZV_DeviceRowComposer::Stretch(const CZV_DIBSource* source, int32_t width, int32_t height,
                                    const CZV_IntRect& window, int32_t flags) {
  CZV_ImageScaler scaler;
  return scaler.Run(this, source, width, height, window, flags);
}

bool CZV_DeviceRowComposer::BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t* palette) {
  if (width <= 0 || height <= 0) return false;
  width_ = width;
  format_ = format;
  if (format == ZV_FMT_MASK8) {
    // A CMYK alpha flag carries the fill alpha in its low byte; otherwise it is the top byte of
    // the ARGB colour. With 0, rows are still visited, but only their unused bytes are cleared.
    const uint32_t fill_alpha = ZV_AlphaFlagIsCmyk(alpha_flag_) ? alpha_flag_ & 0xFF : colour_ >> 24;
    skip_ = fill_alpha == 0;
    refused_ = !compositor_.Init(ZV_FMT_RGB32, format, nullptr, colour_, blend_type_, false, 0, alpha_flag_, nullptr);
  } else {
    // Non-mask images need Takes and a row cache as wide as the image; masks are set up with the
    // colour and alpha flag instead of a palette.
    refused_ = !Takes(format) || !compositor_.Init(ZV_FMT_RGB32, format, palette, 0, blend_type_, false, 0, 0, nullptr) ||
               !compositor_.ReserveRowCache(width);
  }
  return !refused_;
}

bool CZV_DeviceRowComposer::TakePremultipliedRows() {
  // Reads refused_ and format_, so it is only meaningful after BeginImage; once true,
  // ComposeScanline uses ZV_PremultipliedOverRgb32 instead of the compositor.
  premultiplied_ = !refused_ && format_ == ZV_FMT_ARGB32 && blend_type_ == 0;
  return premultiplied_;
}

void CZV_DeviceRowComposer::ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t*) {
  if (!pixels) return;
  // In 64 bits so top plus row cannot wrap. Example: left 10, width 20 and a clip rectangle
  // spanning x 0 to 15 give from 10 and to 15, so 5 pixels starting at image column 0.
  const int64_t y = int64_t{top_} + row;
  const int32_t bytes = ZV_FormatBpp(format_) / 8;
  for (const CZV_IntRect& rect : clip_) {
    if (y < rect.top || y >= rect.bottom) continue;
    const int64_t from = std::max<int64_t>(rect.left, left_);
    const int64_t to = std::min<int64_t>(rect.right, int64_t{left_} + width_);
    if (from >= to) continue;
    const int32_t count = static_cast<int32_t>(to - from);
    uint8_t* dest = first_row_ + static_cast<ptrdiff_t>(y) * pitch_ + static_cast<ptrdiff_t>(from) * 4;
    const uint8_t* src = pixels + static_cast<ptrdiff_t>(from - left_) * bytes;
    if (skip_) {
      // Nothing to composite; the read-back pixels would still be blitted.
    } else if (premultiplied_) {
      // continue skips ClearUnused for this span, as a true result of ComposeRgbRowClearingUnused
      // does below.
      ZV_PremultipliedOverRgb32(dest, src, count);
      continue;
    } else if (format_ == ZV_FMT_MASK8) {
      compositor_.ComposeByteMaskRow(dest, src, count, nullptr, nullptr);
    } else if (bytes == 1) {
      compositor_.ComposePaletteRow(dest, src, 0, count, nullptr, nullptr, nullptr);
    } else if (ZV_FormatIsCmyk(format_)) {
      compositor_.ComposeCmykRow(dest, src, count, nullptr, nullptr, nullptr);
    } else if (compositor_.ComposeRgbRowClearingUnused(dest, src, count)) {
      continue;
    } else {
      compositor_.ComposeRgbRow(dest, src, count, nullptr, nullptr, nullptr);
    }
    ClearUnused(dest, count);
    }
}
