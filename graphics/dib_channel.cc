// Copying and filling one channel of a bitmap.
#include <cstring>
#include <memory>

#include "graphics/dib.h"

namespace {

using BitmapOwner = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

bool IsColourChannel(int32_t channel) { return channel >= ZV_CHANNEL_RED && channel <= ZV_CHANNEL_BLACK; }

// Converts a bitmap to a format that holds an alpha channel: a mask to
// ZV_FMT_MASK8 (offset 0), anything else to ZV_FMT_CMYK32A (its mask, offset
// 0) or ZV_FMT_ARGB32 (offset 3).
bool ConvertForAlpha(CZV_DIBitmap& bitmap, int32_t& offset) {
  if (bitmap.IsAlphaMask()) {
    offset = 0;
    return bitmap.ConvertFormat(ZV_FMT_MASK8);
  }
  const int32_t format = bitmap.IsCmyk() ? ZV_FMT_CMYK32A : ZV_FMT_ARGB32;
  offset = format == ZV_FMT_ARGB32 ? 3 : 0;
  return bitmap.ConvertFormat(format);
}

}  // namespace

// The source is first brought into a byte-addressable form and stretched, then this bitmap is
// converted, then one byte per pixel is copied from src_offset to dest_offset. The source itself
// is never changed; every intermediate form is a temporary owned here.
bool CZV_DIBitmap::LoadChannel(int32_t dest_channel, const CZV_DIBSource* source, int32_t src_channel) {
  if (!buffer_ || !source) return false;
  if (!(IsColourChannel(dest_channel) || dest_channel == ZV_CHANNEL_ALPHA) ||
      !(IsColourChannel(src_channel) || src_channel == ZV_CHANNEL_ALPHA))
    return false;
  BitmapOwner temporary;
  int32_t src_offset;
  if (src_channel == ZV_CHANNEL_ALPHA) {
    // An alpha source must carry alpha inline, in a separate mask, or be a mask itself.
    if (!source->HasAlpha() && !source->IsAlphaMask()) return false;
    // A 1-bit mask packs eight pixels into a byte, so it is widened to one byte per pixel before
    // bytes can be copied.
    if (source->GetFormat() == ZV_FMT_MASK1) {
      temporary.reset(source->CloneConvert(ZV_FMT_MASK8));
      if (!temporary) return false;
      source = temporary.get();
    }
    src_offset = source->GetFormat() == ZV_FMT_ARGB32 ? 3 : 0;
  } else {
    if (source->IsAlphaMask()) return false;
    // Components need whole bytes, so sources below 24 bpp are copied with their alpha flag kept;
    // an 8-bit source with alpha becomes 0x018 | 0x200 = ZV_FMT_RGB24A.
    if (source->GetBPP() < 24) {
      const int32_t alpha = source->HasAlpha() ? ZV_FMT_FLAG_ALPHA << 8 : 0;
      temporary.reset(source->CloneConvert((source->IsCmyk() ? ZV_FMT_CMYK32 : ZV_FMT_RGB24) | alpha));
      if (!temporary) return false;
      source = temporary.get();
    }
    src_offset = ZV_ChannelOffset(src_channel);
  }
  // In formats with a separate mask, the alpha bytes are read from that 8-bit mask at offset 0.
  if (src_channel == ZV_CHANNEL_ALPHA && source->GetAlphaMask()) {
    source = source->GetAlphaMask();
    src_offset = 0;
  }
  // A source of another size is stretched to this one first; a failed
  // stretch fails the call before this bitmap is converted.
  BitmapOwner stretched;
  if (source->GetWidth() != width_ || source->GetHeight() != height_) {
    stretched.reset(source->StretchTo(width_, height_, 0));
    if (!stretched) return false;
    source = stretched.get();
  }
  int32_t dest_offset;
  if (dest_channel == ZV_CHANNEL_ALPHA) {
    if (!ConvertForAlpha(*this, dest_offset)) return false;
  } else {
    if (IsAlphaMask()) return false;
    // A destination below 24 bpp is converted so that each colour component has its own byte,
    // keeping its alpha and CMYK kind.
    if (bpp_ < 24) {
      const int32_t format = HasAlpha() ? (IsCmyk() ? ZV_FMT_CMYK32A : ZV_FMT_ARGB32)
                                        : (IsCmyk() ? ZV_FMT_CMYK32 : ZV_FMT_RGB24);
      if (!ConvertFormat(format)) return false;
    }
    dest_offset = ZV_ChannelOffset(dest_channel);
  }
  CZV_DIBitmap* dest = this;
  // The alpha of a format with a separate mask lives in that mask, so the bytes are written there
  // instead.
  if (dest_channel == ZV_CHANNEL_ALPHA && alpha_mask_) {
    dest = alpha_mask_;
    dest_offset = 0;
  }
  // Pixel step sizes: for example, ARGB32 alpha is read at byte 3 and then every 4 bytes, and
  // written to an 8-bit mask one byte apart.
  const int32_t src_bytes = source->GetBPP() / 8;
  const int32_t dest_bytes = dest->GetBPP() / 8;
  for (int32_t row = 0; row < height_; ++row) {
    const uint8_t* src = source->GetScanline(row);
    uint8_t* dst = dest->GetWritableScanline(row);
    // A missing scanline fails the call partway, and rows already copied stay copied.
    if (!src || !dst) return false;
    src += src_offset;
    dst += dest_offset;
    for (int32_t x = 0; x < width_; ++x, src += src_bytes, dst += dest_bytes) *dst = *src;
  }
  return true;
}

bool CZV_DIBitmap::FillChannel(int32_t dest_channel, int32_t value) {
  if (!buffer_) return false;
  int32_t offset;
  if (IsColourChannel(dest_channel)) {
    if (IsAlphaMask()) return false;
    // Unlike LoadChannel, an opaque colour bitmap is converted to RGB32 here rather than RGB24.
    if (bpp_ < 24) {
      const int32_t format = HasAlpha() ? (IsCmyk() ? ZV_FMT_CMYK32A : ZV_FMT_ARGB32)
                                        : (IsCmyk() ? ZV_FMT_CMYK32 : ZV_FMT_RGB32);
      if (!ConvertFormat(format)) return false;
    }
    offset = ZV_ChannelOffset(dest_channel);
  } else if (dest_channel == ZV_CHANNEL_ALPHA) {
    if (!ConvertForAlpha(*this, offset)) return false;
  } else {
    return false;
  }
  // Only the low byte of value is written; for example, 0x1FF becomes 0xFF.
  const uint8_t byte = static_cast<uint8_t>(value);
  // After the conversions above, 8 bpp is reached only by an alpha mask, so every byte, row
  // padding included, is the channel.
  if (bpp_ == 8) {
    std::memset(buffer_, byte, static_cast<size_t>(pitch_) * height_);
    return true;
  }
  // A CMYK32A bitmap keeps its alpha in the separate mask, which is filled whole.
  if (dest_channel == ZV_CHANNEL_ALPHA && alpha_mask_) {
    std::memset(alpha_mask_->buffer_, byte, static_cast<size_t>(alpha_mask_->pitch_) * alpha_mask_->height_);
    return true;
  }
  const int32_t bytes = bpp_ / 8;
  for (int32_t row = 0; row < height_; ++row) {
    uint8_t* p = GetWritableScanline(row) + offset;
    for (int32_t x = 0; x < width_; ++x, p += bytes) *p = byte;
  }
  return true;
}
