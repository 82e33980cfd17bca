// Host operations on bitmaps in every format: conversions, reading pixels and
// palettes, alpha from a mask, a bitmap device over a bitmap of the
// plug-in's, and path points read one coordinate at a time.
#include <algorithm>
#include <memory>

#include "hostsim/bitmap_formats.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "platform/device_context.h"

namespace hostsim::ops {
namespace {

// A bitmap whose stored bytes can be read and replaced: not a device's.
HostBitmap* StoredBitmap(ZPD_Bitmap handle, const char* op) {
  // A device's bitmap, marked by the surface HostBitmapDeviceAttach sets, is refused with an
  // error; an empty one, of zero width or height, gives null with no error.
  HostBitmap* bitmap = ResolveBitmap(handle, op);
  if (bitmap == nullptr) return nullptr;
  if (bitmap->surface != nullptr) {
    CurrentHost().Error(std::string(op) + ": the bitmap of a bitmap device");
    return nullptr;
  }
  return bitmap->width > 0 && bitmap->height > 0 ? bitmap : nullptr;
}

const PathPoint* PointOf(ZPD_Path handle, int32_t index, const char* op) {
  PathData* path = ResolvePath(handle, op);
  // A negative or past-the-end index gives null, and the three point getters then return 0.
  if (path == nullptr || index < 0 || static_cast<size_t>(index) >= path->points.size()) return nullptr;
  return &path->points[static_cast<size_t>(index)];
}

}  // namespace

ZPD_Bitmap HostBitmapCloneConvert(ZPD_Bitmap handle, int32_t format, int32_t flags) {
  HostBitmap* bitmap = StoredBitmap(handle, "HostBitmapCloneConvert");
  if (bitmap == nullptr) return nullptr;
  // Only flags 0 are accepted; a failed conversion frees the copy and gives null.
  if (flags != 0) {
    CurrentHost().Error("HostBitmapCloneConvert: flags " + std::to_string(flags));
    return nullptr;
  }
  auto copy = std::make_unique<HostBitmap>();
  if (!ConvertBitmap(*bitmap, format, copy.get())) return nullptr;
  return AddBitmap(std::move(copy));
}

int HostBitmapConvertFormat(ZPD_Bitmap handle, int32_t format) {
  HostBitmap* bitmap = StoredBitmap(handle, "HostBitmapConvertFormat");
  if (bitmap == nullptr) return 0;
  // Asking for the current format succeeds without touching the pixels or the palette.
  if (bitmap->format == format) return 1;
  // The conversion goes to a temporary, so a failure leaves the bitmap as it was; on success only
  // format and pixels are taken, and the palette is cleared rather than copied from it.
  HostBitmap converted;
  if (!ConvertBitmap(*bitmap, format, &converted)) return 0;
  bitmap->format = converted.format;
  bitmap->pixels = std::move(converted.pixels);
  bitmap->palette.clear();
  return 1;
}

int32_t HostBitmapGetFormat(ZPD_Bitmap handle) {
  return FieldOrZero(ResolveBitmap(handle, "HostBitmapGetFormat"), &HostBitmap::format);
}

int32_t HostBitmapGetWidth(ZPD_Bitmap handle) {
  return FieldOrZero(ResolveBitmap(handle, "HostBitmapGetWidth"), &HostBitmap::width);
}

int32_t HostBitmapGetHeight(ZPD_Bitmap handle) {
  return FieldOrZero(ResolveBitmap(handle, "HostBitmapGetHeight"), &HostBitmap::height);
}

int32_t HostBitmapGetBpp(ZPD_Bitmap handle) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapGetBpp");
  return bitmap != nullptr ? BitmapBitsPerPixel(bitmap->format) : 0;
}

const uint32_t* HostBitmapGetPalette(ZPD_Bitmap handle, int32_t* count) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapGetPalette");
  // The count is zeroed first, so every failure and a bitmap without a palette report 0 entries.
  if (count != nullptr) *count = 0;
  if (bitmap == nullptr || bitmap->palette.empty()) return nullptr;
  if (count != nullptr) *count = static_cast<int32_t>(bitmap->palette.size());
  return bitmap->palette.data();
}

int HostBitmapSetPalette(ZPD_Bitmap handle, const uint32_t* entries, int32_t count) {
  HostBitmap* bitmap = StoredBitmap(handle, "HostBitmapSetPalette");
  // At most 256 entries; a count of 0 clears the palette without reading entries, so entries may
  // then be null.
  if (bitmap == nullptr || count < 0 || count > 256 || (count > 0 && !CheckOut(entries, "HostBitmapSetPalette"))) {
    return 0;
  }
  bitmap->palette.assign(entries, entries + count);
  return 1;
}

uint32_t HostBitmapGetPixel(ZPD_Bitmap handle, int32_t x, int32_t y) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapGetPixel");
  // Coordinates outside the bitmap return 0, the same value as a pixel whose value is 0.
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  return BitmapPixelValue(*bitmap, BitmapRow(bitmap, y), x);
}

int HostBitmapSetAlphaFromMask(ZPD_Bitmap handle, ZPD_Bitmap mask_handle) {
  HostBitmap* bitmap = StoredBitmap(handle, "HostBitmapSetAlphaFromMask");
  HostBitmap* mask = StoredBitmap(mask_handle, "HostBitmapSetAlphaFromMask");
  // Both must be stored bitmaps of the same size, the target ARGB and the source a mask.
  if (bitmap == nullptr || mask == nullptr || bitmap->format != kBitmapFormatArgb ||
      mask->format != kBitmapFormatMask || bitmap->width != mask->width || bitmap->height != mask->height) {
    return 0;
  }
  const size_t pixels = static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height);
  // Mask byte i becomes the fourth byte of pixel i: pixel 5's alpha is pixels[23].
  for (size_t i = 0; i < pixels; ++i) bitmap->pixels[4 * i + 3] = mask->pixels[i];
  return 1;
}

int HostBitmapDeviceAttach(ZPD_RenderDevice device_handle, ZPD_Bitmap bitmap_handle) {
  Host& host = CurrentHost();
  // A render device that is not a BitmapDevice casts to null and returns 0 with no error here.
  auto* device = dynamic_cast<BitmapDevice*>(
      host.Resolve<RenderDevice>(device_handle, HandleKind::RenderDevice, "HostBitmapDeviceAttach"));
  HostBitmap* bitmap = StoredBitmap(bitmap_handle, "HostBitmapDeviceAttach");
  if (device == nullptr || bitmap == nullptr) return 0;
  // A device takes one bitmap, and a second attach is refused.
  if (device->dc != nullptr) {
    host.Error("HostBitmapDeviceAttach: the device has its bitmap already");
    return 0;
  }
  // A format whose bytes per pixel are 0 is refused with no error.
  if (BitmapBytesPerPixel(bitmap->format) == 0) return 0;
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(bitmap->width, bitmap->height);
  if (surface == nullptr) return 0;
  auto dc = std::make_unique<platform::DeviceContext>(surface.get());
  // The surface starts as the bitmap's pixels: drawn over a clear surface,
  // each pixel lands as it is.
  platform::Picture picture{bitmap->width, bitmap->height, {}};
  // Pixels go row by row from the top, width times height ARGB values in all.
  picture.pixels.reserve(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    const uint8_t* row = BitmapRow(bitmap, y);
    for (int32_t x = 0; x < bitmap->width; ++x) picture.pixels.push_back(BitmapPixelArgb(*bitmap, row, x));
  }
  dc->DrawBitmap(platform::Point{0, 0}, platform::Bitmap(std::move(picture)));
  // The device owns the surface and its context; setting bitmap->surface makes StoredBitmap refuse
  // this bitmap from now on.
  device->surface = std::move(surface);
  device->own_dc = std::move(dc);
  device->dc = device->own_dc.get();
  device->attached = bitmap;
  bitmap->surface = device->surface.get();
  return 1;
}

float HostPathGetPointX(ZPD_Path path, int32_t index) {
  const PathPoint* point = PointOf(path, index, "HostPathGetPointX");
  // A point that is not found reads as 0, like a point at the origin.
  return point != nullptr ? point->x : 0;
}

float HostPathGetPointY(ZPD_Path path, int32_t index) {
  const PathPoint* point = PointOf(path, index, "HostPathGetPointY");
  return point != nullptr ? point->y : 0;
}

int32_t HostPathGetPointFlag(ZPD_Path path, int32_t index) {
  const PathPoint* point = PointOf(path, index, "HostPathGetPointFlag");
  return point != nullptr ? point->flag : 0;
}

}  // namespace hostsim::ops
