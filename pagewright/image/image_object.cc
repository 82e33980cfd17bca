/*
 * Holds one editor bitmap and its optional 8-bit soft mask as owned host bitmaps, and moves pixels
 * between them and the host. LoadImageBitmap decodes a page image (JBIG2 through the host's
 * progressive load) and passes the result to SetBitmap. SetBitmap clones it and, when asked,
 * normalises it to 24-bit RGB; NormalizeToRgb splits ARGB alpha into the mask and turns masks into
 * grey. Clone, Fill, CopyPixelsFrom and CreateBlank work on the held bitmap in place or into a new
 * object. Draw renders through private copies, so bitmap_ and mask_ keep their formats.
 * SameBitmaps and SameMasks compare host bitmaps byte by byte.
 */
#include "pagewright/image/image_object.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_object_modify.h"

namespace pagewright {

// kFormat32Bit falls to the default of 3 here; Fill widens it to 4 on its own.
int32_t BytesPerPixel(int32_t format) {
  switch (format) {
    case kFormat8Bit:
    case kFormatMask8: return 1;
    case kFormatArgb: return 4;
    default: return 3;
  }
}

namespace {

using OwnedByteString = HostOwned<HostByteStringDestroy>;

// Whether the image's /Filter, a name or an array of names, holds
// JBIG2Decode: those images decode only through the progressive load.
bool HasJbig2Filter(ZPD_Image image) {
  // No dictionary or no /Filter entry means the image takes the ordinary load path.
  ZPD_PdfObject dict = HostImageGetDict(image);
  if (dict == nullptr) return false;
  ZPD_PdfObject filter = HostPdfDictGetElement(dict, "Filter");
  if (filter == nullptr) return false;
  // Both names are host byte strings so they can be compared with HostByteStringEqual; if either
  // cannot be made, the image is treated as having no JBIG2 filter.
  OwnedByteString wanted(HostByteStringNew());
  OwnedByteString name(HostByteStringNew());
  if (!wanted || !name) return false;
  static constexpr char kJbig2[] = "JBIG2Decode";
  // The length leaves out the array's terminating zero: sizeof gives 12, so 11 characters are
  // assigned.
  HostByteStringAssign(wanted.get(), kJbig2, static_cast<int32_t>(sizeof kJbig2 - 1));
  // Type 5 takes the branch that checks every entry by index, so JBIG2Decode anywhere in a filter
  // chain counts, not only in first place; any other type is read as one name.
  if (HostPdfObjectGetType(filter) == 5) {
    const int32_t count = HostPdfArrayGetCount(filter);
    for (int32_t i = 0; i < count; ++i) {
      if (HostPdfArrayGetName(filter, i, name.get()) && HostByteStringEqual(name.get(), wanted.get())) return true;
    }
    return false;
  }
  return HostPdfObjectGetName(filter, name.get()) && HostByteStringEqual(name.get(), wanted.get());
}

}  // namespace

int CIE_ImageObject::LoadImageBitmap(ZPD_Image image) {
  if (image == nullptr) return 0;
  // The held bitmap and mask are dropped before decoding, so a failed load leaves the object empty
  // as well as answering 0.
  bitmap_.reset();
  mask_.reset();
  OwnedBitmap bitmap;
  OwnedBitmap mask;
  if (HasJbig2Filter(image)) {
    // The progressive load is started with all-zero arguments, and the bitmap, mask and matte
    // colour are then read back from the image; the other path gets all three from one call.
    if (!HostImageStartLoadBitmap(image, 0, 0, 0, 0, 0)) return 0;
    bitmap.reset(HostImageGetLoadedBitmap(image));
    mask.reset(HostImageGetLoadedMask(image));
    load_value_ = HostImageGetMatteColor(image);
  } else {
    ZPD_Bitmap loaded_mask = nullptr;
    int32_t load_value = 0;
    bitmap.reset(HostImageLoadBitmap(image, &loaded_mask, &load_value));
    mask.reset(loaded_mask);
    load_value_ = load_value;
  }
  // Only a missing bitmap fails; a missing mask is allowed. SetBitmap clones both, so the owned
  // locals are destroyed on return without affecting the object.
  if (!bitmap) return 0;
  return SetBitmap(bitmap.get(), mask.get(), 1);
}

int CIE_ImageObject::SetBitmap(ZPD_Bitmap bitmap, ZPD_Bitmap mask, int normalise) {
  bitmap_.reset();
  mask_.reset();
  // Both members are cleared first, so any early 0 leaves the object with no bitmap.
  if (bitmap == nullptr) return 0;
  bitmap_.reset(HostBitmapClone(bitmap, nullptr));
  if (!bitmap_) return 0;
  // The mask is always stored as an 8-bit mask, whatever format it arrived in.
  if (mask != nullptr) mask_.reset(HostBitmapCloneConvert(mask, kFormatMask8, 0));
  if (!normalise) return 1;
  // 1, 8 and 32-bit images are converted in place, and 1 is answered only if the host really
  // produced 24-bit. Masks and ARGB go through NormalizeToRgb. 24-bit and any unlisted format are
  // kept as they are.
  switch (GetFormat()) {
    case kFormat1Bit:
    case kFormat8Bit:
    case kFormat32Bit:
      HostBitmapConvertFormat(bitmap_.get(), kFormatRgb);
      return GetFormat() == kFormatRgb ? 1 : 0;
    case kFormatMask1:
    case kFormatMask8:
    case kFormatArgb: return NormalizeToRgb();
    default: return 1;
  }
}

int CIE_ImageObject::NormalizeToRgb() {
  // The source is a clone and bitmap_ is released at once, so on any failure below the object has
  // no bitmap and 0 is answered.
  OwnedBitmap source(HostBitmapClone(bitmap_.get(), nullptr));
  bitmap_.reset();
  if (!source) return 0;
  const int32_t format = HostBitmapGetFormat(source.get());
  const int32_t width = HostBitmapGetWidth(source.get());
  const int32_t height = HostBitmapGetHeight(source.get());
  OwnedBitmap rgb(HostBitmapNew());
  if (!rgb || !HostBitmapCreate(rgb.get(), width, height, kFormatRgb)) return 0;
  // One row buffer of width * 3 bytes is reused for every RGB scanline.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (format == kFormatArgb) {
    OwnedBitmap alpha(HostBitmapNew());
    if (!alpha || !HostBitmapCreate(alpha.get(), width, height, kFormatMask8)) return 0;
    std::vector<uint8_t> alpha_row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = HostBitmapGetScanline(source.get(), y);
      for (int32_t x = 0; x < width; ++x) {
        // The first three bytes of each ARGB pixel go to the RGB row in the same order, and the
        // fourth becomes its alpha: bytes 10 20 30 200 give RGB 10 20 30 and alpha 200.
        std::copy_n(in + 4 * x, 3, &row[3 * static_cast<size_t>(x)]);
        alpha_row[static_cast<size_t>(x)] = in[4 * x + 3];
      }
      HostBitmapSetScanline(rgb.get(), y, row.data());
      HostBitmapSetScanline(alpha.get(), y, alpha_row.data());
    }
    // The ARGB alpha replaces any mask that SetBitmap stored.
    mask_ = std::move(alpha);
  } else if (format == kFormatMask1 || format == kFormatMask8) {
    int32_t count = 0;
    const uint32_t* palette = HostBitmapGetPalette(source.get(), &count);
    // The first byte of the first entry.
    const uint8_t p = palette != nullptr && count > 0 ? static_cast<uint8_t>(palette[0]) : 0;
    const bool has_palette = palette != nullptr && count > 0;
    // A 1-bit mask is widened to 8-bit first, so each pixel is one byte in the loop below.
    if (format == kFormatMask1 && !HostBitmapConvertFormat(source.get(), kFormatMask8)) return 0;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = HostBitmapGetScanline(source.get(), y);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t v = in[x];
        // With a palette, a 0 byte becomes 255 minus the first entry's low byte and any other byte
        // becomes that low byte itself: p = 40 gives 215 for 0 and 40 otherwise. Without a
        // palette, a byte v becomes 255 - v, so 255 gives 0 and 0 gives 255. The grey goes to all
        // three channels.
        const uint8_t g = has_palette ? (v == 0 ? static_cast<uint8_t>(255 - p) : p) : static_cast<uint8_t>(255 - v);
        std::fill_n(&row[3 * static_cast<size_t>(x)], 3, g);
      }
      HostBitmapSetScanline(rgb.get(), y, row.data());
    }
  }
  bitmap_ = std::move(rgb);
  return 1;
}

// Without a rectangle the copy takes the whole bitmap and mask unnormalised. With one, both are
// cut to it and cloned again by SetBitmap. A failed cut of the part makes SetBitmap answer 0, and
// null is returned.
std::unique_ptr<CIE_ImageObject> CIE_ImageObject::Clone(const HostDeviceRect* rect) const {
  if (!bitmap_) return nullptr;
  auto copy = std::make_unique<CIE_ImageObject>();
  if (rect == nullptr) {
    if (!copy->SetBitmap(bitmap_.get(), mask_.get(), 0)) return nullptr;
    return copy;
  }
  OwnedBitmap part(HostBitmapClone(bitmap_.get(), rect));
  OwnedBitmap mask_part(mask_ ? HostBitmapClone(mask_.get(), rect) : nullptr);
  if (!copy->SetBitmap(part.get(), mask_part.get(), 0)) return nullptr;
  return copy;
}

void CIE_ImageObject::Fill(uint32_t color, const HostDeviceRect* rect) {
  if (!bitmap_) return;
  // The colour is read as 0x00BBGGRR: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
  const uint8_t red = static_cast<uint8_t>(color), green = static_cast<uint8_t>(color >> 8),
                blue = static_cast<uint8_t>(color >> 16);
  if (rect == nullptr) {
    // The host clears the whole image with an opaque colour packed as 0xAARRGGBB.
    HostBitmapClear(bitmap_.get(), 0xFF000000u | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue);
    return;
  }
  const int32_t format = GetFormat();
  int32_t step = BytesPerPixel(format);
  // Pixels lie as blue, green, red (and alpha), as the whole-image fill
  // writes them; a one-byte pixel takes the colour's low byte.
  uint8_t bytes[4] = {blue, green, red, 0xFF};
  if (step == 1) bytes[0] = red;
  // 32-bit images step 4 bytes, although BytesPerPixel gives 3 for them.
  if (format == kFormat32Bit) step = 4;
  if (format == kFormat1Bit || format == kFormatMask1) return;  // no whole bytes to write
  // The rectangle is clipped to the image with right and bottom exclusive, so left 5 and right 8
  // fill columns 5 to 7. An empty rectangle, or one outside the image, writes nothing.
  const int32_t left = std::max(rect->left, 0), top = std::max(rect->top, 0);
  const int32_t right = std::min(rect->right, GetWidth()), bottom = std::min(rect->bottom, GetHeight());
  if (left >= right || top >= bottom) return;
  std::vector<uint8_t> row(static_cast<size_t>(GetWidth()) * static_cast<size_t>(step));
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* in = HostBitmapGetScanline(bitmap_.get(), y);
    if (in == nullptr) return;
    // Each row is read whole and written back through the host, so bytes outside the rectangle
    // keep their values.
    std::copy_n(in, row.size(), row.data());
    for (int32_t x = left; x < right; ++x) std::copy_n(bytes, step, &row[static_cast<size_t>(x) * step]);
    HostBitmapSetScanline(bitmap_.get(), y, row.data());
  }
}

bool CIE_ImageObject::CopyPixelsFrom(const CIE_ImageObject& source) {
  // Pitches must match and be positive because the copy below is one block of pitch * height
  // bytes; a mask on only one side also refuses the copy.
  if (!bitmap_ || !source.bitmap_ || !mask_ != !source.mask_ || GetFormat() != source.GetFormat() ||
      GetWidth() != source.GetWidth() || GetHeight() != source.GetHeight() || GetPitch() != source.GetPitch() ||
      GetPitch() <= 0) {
    return false;
  }
  uint8_t* to = GetBuffer();
  const uint8_t* from = source.GetBuffer();
  if (to == nullptr || from == nullptr) return false;
  // The soft mask goes with the pixels: both masks alike, or nothing is copied.
  const BitmapView mask_to = ViewOfBitmap(mask_.get());
  const BitmapView mask_from = ViewOfBitmap(source.mask_.get());
  if (mask_ && (mask_to.buffer == nullptr || mask_from.buffer == nullptr || mask_to.format != mask_from.format ||
                mask_to.width != mask_from.width || mask_to.height != mask_from.height ||
                mask_to.pitch != mask_from.pitch || mask_to.pitch <= 0)) {
    return false;
  }
  // A pitch of 300 and a height of 100 copy 30000 bytes.
  std::memcpy(to, from, static_cast<size_t>(GetPitch()) * static_cast<size_t>(GetHeight()));
  if (mask_) {
    std::memcpy(mask_to.buffer, mask_from.buffer, static_cast<size_t>(mask_to.pitch) * static_cast<size_t>(mask_to.height));
  }
  return true;
}

int CIE_ImageObject::CreateBlank(int32_t width, int32_t height, int32_t format, const uint8_t* /*buffer*/,
                                 int32_t /*pitch*/) {
  // The old bitmap and mask are gone even when creation fails. Fill(0) clears to 0xFF000000, the
  // opaque black the header names.
  bitmap_.reset();
  mask_.reset();
  OwnedBitmap bitmap(HostBitmapNew());
  if (!bitmap || !HostBitmapCreate(bitmap.get(), width, height, format)) return 0;
  bitmap_ = std::move(bitmap);
  Fill(0, nullptr);
  return 1;
}

void CIE_ImageObject::Draw(ZPD_RenderDevice device, int32_t left, int32_t top, int32_t width, int32_t height) {
  // The last frame's copies are released first, and the new ones stay as members until the next
  // Draw. Only these copies are converted to ARGB and given the mask's alpha, so bitmap_ and mask_
  // keep their formats.
  render_copy_.reset();
  render_mask_.reset();
  if (!bitmap_) return;
  render_copy_.reset(HostBitmapClone(bitmap_.get(), nullptr));
  if (!render_copy_) return;
  if (mask_) {
    HostBitmapConvertFormat(render_copy_.get(), kFormatArgb);
    render_mask_.reset(HostBitmapCloneConvert(mask_.get(), kFormatMask8, 0));
    if (render_mask_) HostBitmapSetAlphaFromMask(render_copy_.get(), render_mask_.get());
  }
  HostRenderStretchBitmap(device, render_copy_.get(), left, top, width, height, 0);
}

// Whether two host bitmaps (either may be none) hold the same pixels: one
// format and size, and every row's bytes alike.
bool SameBitmaps(ZPD_Bitmap a, ZPD_Bitmap b) {
  // Two nulls are equal; one null against a bitmap is not.
  if (a == nullptr || b == nullptr) return a == b;
  const BitmapView x = ViewOfBitmap(a), y = ViewOfBitmap(b);
  const int32_t bits = HostBitmapGetBpp(a);
  if (x.format != y.format || x.width != y.width || x.height != y.height || bits != HostBitmapGetBpp(b) ||
      bits <= 0 || x.buffer == nullptr || y.buffer == nullptr || x.width < 0 || x.height < 0) {
    return false;
  }
  // Only the bytes that the pixels occupy are compared, not row padding. A width of 10 at 1 bit
  // gives (10 + 7) / 8 = 2 bytes; at 24 bits it gives 30.
  const auto row_bytes = static_cast<size_t>((int64_t{x.width} * bits + 7) / 8);
  // A row longer than either pitch answers false rather than reading past the row.
  if (static_cast<int64_t>(row_bytes) > x.pitch || static_cast<int64_t>(row_bytes) > y.pitch) return false;
  for (int32_t row = 0; row < x.height; ++row) {
    if (std::memcmp(x.Row(row), y.Row(row), row_bytes) != 0) return false;
  }
  return true;
}

// Whether two soft masks (either may be none) let the same pixels show: none
// shows every pixel, as a mask of 255s does.
bool SameMasks(ZPD_Bitmap a, ZPD_Bitmap b) {
  // Both present or both absent falls back to SameBitmaps. Otherwise the one mask present must be
  // 8-bit and all 255 to match none; a single 254 makes them differ.
  if ((a == nullptr) == (b == nullptr)) return SameBitmaps(a, b);
  const BitmapView mask = ViewOfBitmap(a != nullptr ? a : b);
  if (mask.format != kImageFormatMask8 || !mask.Usable()) return false;
  for (int32_t row = 0; row < mask.height; ++row) {
    const uint8_t* bytes = mask.Row(row);
    if (!std::all_of(bytes, bytes + mask.width, [](uint8_t alpha) { return alpha == 0xFF; })) return false;
  }
  return true;
}

}  // namespace pagewright
