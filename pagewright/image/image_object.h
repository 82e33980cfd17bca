// One bitmap of the image editor with its optional soft mask, held as host
// bitmap handles.
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"

namespace pagewright {

// Host bitmap format codes.
inline constexpr int32_t kFormat1Bit = 1;
inline constexpr int32_t kFormat8Bit = 8;
inline constexpr int32_t kFormatRgb = 24;
inline constexpr int32_t kFormat32Bit = 32;
inline constexpr int32_t kFormatMask1 = 257;
inline constexpr int32_t kFormatMask8 = 264;
inline constexpr int32_t kFormatArgb = 544;

// Bytes a pixel as the image editor steps through a bitmap: 8 and 264 give 1,
// 544 gives 4, every other format 3.
int32_t BytesPerPixel(int32_t format);

using OwnedBitmap = HostOwned<HostBitmapDestroy>;

// An edit keeps up to kEditorImageCopies whole copies of its image at once
// (the loaded and working images, the history, the stroke base and buffer,
// the before copy of a step, the drawn copy and its mask, the write-back's
// two bitmaps), each at most 4 bytes a pixel. The editor takes no image whose
// copies would pass kEditorMemoryLimit.
constexpr int64_t kEditorImageCopies = 12;
constexpr int64_t kEditorMemoryLimit = int64_t{1} << 30;  // 1 GiB
inline bool FitsEditorMemory(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kEditorMemoryLimit && height <= kEditorMemoryLimit &&
         width * height <= kEditorMemoryLimit / (kEditorImageCopies * 4);
}

class CIE_ImageObject {
 public:
  CIE_ImageObject() = default;
  virtual ~CIE_ImageObject() = default;
  CIE_ImageObject(const CIE_ImageObject&) = delete;
  CIE_ImageObject& operator=(const CIE_ImageObject&) = delete;

  // Decodes the page image (JBIG2 images through the host's progressive
  // load) and keeps it normalised as SetBitmap does. 0 when there is no
  // image or it cannot be decoded.
  int LoadImageBitmap(ZPD_Image image);
  // Copies of the bitmap and the mask (as an 8-bit mask); with `normalise`,
  // 1, 8 and 32-bit images become 24-bit and masks and ARGB images go
  // through NormalizeToRgb. 0 when there is no bitmap or it cannot be copied.
  int SetBitmap(ZPD_Bitmap bitmap, ZPD_Bitmap mask, int normalise);
  // Makes the bitmap 24-bit: ARGB keeps its alpha as the mask, 1 and 8-bit
  // masks become grey. 0 when the new bitmap cannot be made.
  int NormalizeToRgb();
  // A copy of the whole object or of the part inside the rectangle; null when
  // there is nothing to copy.
  std::unique_ptr<CIE_ImageObject> Clone(const HostDeviceRect* rect) const;
  // Fills the whole image, or the part of the rectangle inside it, with a
  // colour 0x00BBGGRR.
  void Fill(uint32_t color, const HostDeviceRect* rect);
  // Takes the source's pixels into this bitmap, and its soft mask into this
  // one's, when both have one format, size and pitch and masks alike (or
  // neither one); false (nothing copied) otherwise.
  bool CopyPixelsFrom(const CIE_ImageObject& source);
  // A new bitmap cleared to opaque black; 0 when it cannot be made. The
  // buffer and pitch are not used: the host's bitmaps keep their own bytes.
  int CreateBlank(int32_t width, int32_t height, int32_t format, const uint8_t* buffer, int32_t pitch);
  // Stretches the image, its mask as alpha, into the device's rectangle.
  void Draw(ZPD_RenderDevice device, int32_t left, int32_t top, int32_t width, int32_t height);

  int32_t GetWidth() const { return HostBitmapGetWidth(bitmap_.get()); }
  int32_t GetHeight() const { return HostBitmapGetHeight(bitmap_.get()); }
  int32_t GetPitch() const { return HostBitmapGetPitch(bitmap_.get()); }
  int32_t GetFormat() const { return HostBitmapGetFormat(bitmap_.get()); }
  // The rows, top first; the bitmap is the plug-in's, so they may be written.
  uint8_t* GetBuffer() const { return const_cast<uint8_t*>(HostBitmapGetBuffer(bitmap_.get())); }

  ZPD_Bitmap bitmap() const { return bitmap_.get(); }
  ZPD_Bitmap mask() const { return mask_.get(); }
  int32_t load_value() const { return load_value_; }

 private:
  OwnedBitmap bitmap_;
  OwnedBitmap mask_;
  int32_t load_value_ = 0;
  OwnedBitmap render_copy_;
  OwnedBitmap render_mask_;
};

// Whether two host bitmaps (either may be none) hold the same pixels: one
// format and size, and every row's bytes alike.
bool SameBitmaps(ZPD_Bitmap a, ZPD_Bitmap b);
// Whether two soft masks (either may be none) let the same pixels show: none
// shows every pixel, as a mask of 255s does.
bool SameMasks(ZPD_Bitmap a, ZPD_Bitmap b);

}  // namespace pagewright
