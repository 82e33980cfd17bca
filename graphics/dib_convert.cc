// In-place and copying format conversion of bitmaps over ZV_ConvertBuffer.
#include <cstring>
#include <memory>

#include "graphics/convert.h"
#include "graphics/dib.h"
#include "graphics/dib_memory.h"

namespace {

using BitmapOwner = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

struct BufferDeleter {
  // Lets the new buffer be freed by ZV_Release on every early return.
  void operator()(uint8_t* buffer) const { ZV_Release(buffer, 0); }
};

}  // namespace

bool CZV_DIBitmap::ConvertFormat(int32_t format, IccTransform* transform) {
  const int32_t current = GetFormat();
  if (format == current && !transform) return true;
  // A grey 8-bit bitmap without a palette is relabelled as coverage, and its pixel bytes are left
  // unchanged.
  if (format == ZV_FMT_MASK8 && current == ZV_FMT_RGB8 && !palette_) {
    flags_ = ZV_FormatFlags(ZV_FMT_MASK8);
    return true;
  }
  // The unused fourth byte of RGB32 becomes opaque alpha in place, without a new buffer.
  if (format == ZV_FMT_ARGB32 && current == ZV_FMT_RGB32 && !transform) {
    flags_ = ZV_FormatFlags(ZV_FMT_ARGB32);
    for (int32_t row = 0; row < height_; ++row) {
      uint8_t* p = GetWritableScanline(row);
      for (int32_t x = 0; x < width_; ++x) p[4 * x + 3] = 0xFF;
    }
    return true;
  }
  if (!buffer_) return false;
  const int32_t dest_bpp = ZV_FormatBpp(format);
  if (dest_bpp != 1 && dest_bpp != 8 && dest_bpp != 24 && dest_bpp != 32) return false;
  // The size passed Create's limits at the widest depth only if it fits them.
  if (0x7FFFFFE0 / width_ < dest_bpp) return false;
  // Rows are padded to 4 bytes: a width of 100 gives (100 + 31) / 32 * 4 = 16 bytes at 1 bpp and
  // 400 bytes at 32 bpp.
  const int32_t dest_pitch = (dest_bpp * width_ + 31) / 32 * 4;
  // The pixel rows stay within 0x40000000 bytes, plus the 4 extra bytes allocated.
  if (0x40000000 / dest_pitch < height_) return false;
  const size_t size = static_cast<size_t>(dest_pitch) * height_ + 4;
  std::unique_ptr<uint8_t, BufferDeleter> buffer(ZV_AllocateBitmapBuffer(size, true));
  if (!buffer) return false;
  // The mask the converted bitmap keeps; a newly made one is owned here until
  // it is installed.
  CZV_DIBitmap* new_mask = nullptr;
  BitmapOwner made_mask;
  // Every byte is set: the unused byte of ZV_FMT_RGB32 and the row padding
  // are zero rather than what the heap held.
  std::memset(buffer.get(), format == ZV_FMT_ARGB32 ? 0xFF : 0x00, size);
  if (format == ZV_FMT_ARGB32) {
    if (alpha_mask_) {
      for (int32_t row = 0; row < height_; ++row) {
        const uint8_t* m = alpha_mask_->GetScanline(row);
        uint8_t* p = buffer.get() + static_cast<size_t>(row) * dest_pitch;
        for (int32_t x = 0; x < width_; ++x) p[4 * x + 3] = m[x];
      }
    }
  } else if (ZV_FormatHasAlpha(format)) {
    // Formats with a separate mask need one. It is split out of inline ARGB32 alpha, reused if it
    // exists, or else built for the conversion.
    if (current == ZV_FMT_ARGB32) {
      made_mask.reset(CloneAlphaMask());
      new_mask = made_mask.get();
    } else if (alpha_mask_) {
      new_mask = alpha_mask_;
    } else {
      // Built on this bitmap and then detached from it for the conversion.
      if (BuildAlphaMask()) {
        made_mask.reset(alpha_mask_);
        alpha_mask_ = nullptr;
      }
      new_mask = made_mask.get();
    }
    if (!new_mask) return false;
  }
  // ZV_ConvertBuffer can hand back a new palette through palette; it is released on failure and
  // installed on success.
  uint32_t* palette = nullptr;
  if (!ZV_ConvertBuffer(format, buffer.get(), dest_pitch, width_, height_, this, 0, 0, palette, transform)) {
    ZV_Release(palette, 0);
    return false;
  }
  // Past this point the conversion has succeeded. The old mask is deleted unless it is the one
  // being kept, and made_mask lets go only now, so the failure paths above still free it.
  if (alpha_mask_ != new_mask) delete alpha_mask_;
  made_mask.release();
  alpha_mask_ = new_mask;
  ZV_Release(palette_, 0);
  palette_ = palette;
  // An external buffer is not owned and so is not released; from here on, the buffer is owned.
  if (!external_) ZV_Release(buffer_, 0);
  buffer_ = buffer.release();
  pitch_ = dest_pitch;
  external_ = false;
  bpp_ = dest_bpp;
  flags_ = ZV_FormatFlags(format);
  return true;
}

CZV_DIBitmap* CZV_DIBSource::CloneConvert(int32_t format, const CZV_IntRect* clip, IccTransform* transform) const {
  if (format == GetFormat() && !transform) return Clone(clip);
  // With a clip rectangle, the clipped copy is converted in place.
  if (clip) {
    BitmapOwner copy(Clone(clip));
    if (!copy || !copy->ConvertFormat(format, transform)) return nullptr;
    return copy.release();
  }
  BitmapOwner copy(new CZV_DIBitmap);
  if (!copy || !copy->Create(width_, height_, format)) return nullptr;
  BitmapOwner temporary_alpha;
  const CZV_DIBSource* alpha = nullptr;
  if (HasAlpha()) {
    if (GetFormat() == ZV_FMT_ARGB32) {
      temporary_alpha.reset(CloneAlphaMask());
      alpha = temporary_alpha.get();
    } else {
      alpha = alpha_mask_;
    }
    // A source flagged with alpha whose alpha cannot be obtained fails the copy.
    if (!alpha) return nullptr;
  }
  if (ZV_FormatHasAlpha(format)) {
    if (format == ZV_FMT_ARGB32) {
      // An ARGB32 target gets its alpha bytes from the source's alpha, or 0xFF when the source has
      // none; other alpha targets copy the mask.
      if (!(alpha ? copy->LoadChannel(ZV_CHANNEL_ALPHA, alpha, ZV_CHANNEL_ALPHA)
                  : copy->FillChannel(ZV_CHANNEL_ALPHA, 0xFF)))
        return nullptr;
    } else if (!copy->CopyAlphaMask(alpha)) {
      return nullptr;
    }
  }
  uint32_t* palette = nullptr;
  const bool converted = ZV_ConvertBuffer(format, copy->buffer_, copy->pitch_, width_, height_, this, 0, 0,
                                          palette, transform);
  // A palette produced by the conversion is copied as 256 entries.
  if (converted && palette) copy->CopyPalette(palette, 256);
  ZV_Release(palette, 0);
  return converted ? copy.release() : nullptr;
}
