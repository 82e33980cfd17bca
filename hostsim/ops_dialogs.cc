// Host operations the plug-in's dialogs, context menu and defaults use:
// bitmaps of its own, stretched drawing, the interface language and
// restrictions, preference writes, the region editor and the property panel.
#include <algorithm>
#include <cstring>

#include "hostsim/bitmap_formats.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/property_pane.h"
#include "platform/device_context.h"
#include "platform/unicode.h"

namespace hostsim::ops {
namespace {

// Formats a bitmap of the plug-in's may take.
bool KnownFormat(int32_t format) { return BitmapBitsPerPixel(format) != 0; }


}  // namespace

// ---- Bitmaps

ZPD_Bitmap AddBitmap(std::unique_ptr<HostBitmap> bitmap) {
  // The raw pointer and the label are both taken before the move below, because moving the
  // unique_ptr leaves `bitmap` empty. After the move the host owns the object and the handle maps
  // to `target`.
  HostBitmap* target = bitmap.get();
  const std::string label = "bitmap " + std::to_string(bitmap->width) + " x " + std::to_string(bitmap->height);
  return ToHandle<ZPD_Bitmap>(CurrentHost().AddPlugInObject(HandleKind::Bitmap, std::move(bitmap), target, label));
}

// The bitmap starts with format 0 and no bytes. HostBitmapCreate gives it a size, a format and
// zeroed pixels before it holds an image.
ZPD_Bitmap HostBitmapNew() {
  auto bitmap = std::make_unique<HostBitmap>();
  bitmap->format = 0;
  return AddBitmap(std::move(bitmap));
}

int HostBitmapCreate(ZPD_Bitmap handle, int32_t width, int32_t height, int32_t format) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapCreate");
  if (bitmap == nullptr) return 0;
  // A bitmap with a surface is the one a bitmap device draws into. Its size and bytes follow the
  // device, so it cannot be re-created here.
  if (bitmap->surface != nullptr) {
    CurrentHost().Error("HostBitmapCreate: the bitmap belongs to a bitmap device");
    return 0;
  }
  // On any refusal the bitmap keeps its old size, format, bytes and palette.
  if (!KnownFormat(format) || width <= 0 || height <= 0) return 0;
  const int64_t pitch = BitmapPitch(format, width);
  // The pitch is 64-bit, so the product cannot overflow before it is checked. For example, a pitch
  // of 40000 with a height of 60000 gives 2.4e9 bytes, which is over the limit and refused.
  if (pitch * height > 0x7FFFFFFF) return 0;
  bitmap->pixels.assign(static_cast<size_t>(pitch * height), 0);
  bitmap->width = width;
  bitmap->height = height;
  bitmap->format = format;
  bitmap->palette.clear();
  return 1;
}

// The copy covers the bitmap, clipped to `rect` when one is given, and keeps its format and
// palette. A rectangle wholly outside the bitmap gives no bitmap.
ZPD_Bitmap HostBitmapClone(ZPD_Bitmap handle, const HostDeviceRect* rect) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapClone");
  if (bitmap == nullptr || !KnownFormat(bitmap->format) || bitmap->width <= 0) return nullptr;
  platform::Rect area{0, 0, bitmap->width, bitmap->height};
  if (rect != nullptr) area = platform::Intersect(area, platform::Rect{rect->left, rect->top, rect->right, rect->bottom});
  if (area.IsEmpty()) return nullptr;
  auto copy = std::make_unique<HostBitmap>();
  copy->width = area.Width();
  copy->height = area.Height();
  copy->format = bitmap->format;
  copy->palette = bitmap->palette;
  const int32_t bits = BitmapBitsPerPixel(bitmap->format);
  const size_t pitch = static_cast<size_t>(BitmapPitch(copy->format, copy->width));
  copy->pixels.resize(pitch * static_cast<size_t>(copy->height));
  for (int32_t y = 0; y < copy->height; ++y) {
    // Rows come through HostBitmapGetScanline, so a device-backed bitmap is first brought up to
    // date from its surface.
    const uint8_t* row = HostBitmapGetScanline(handle, area.top + y);
    uint8_t* out = copy->pixels.data() + pitch * static_cast<size_t>(y);
    // Whole-byte formats copy the row's slice in one go. Formats of fewer than 8 bits a pixel go
    // pixel by pixel, because a left edge such as x = 3 in a 1-bit bitmap does not start on a byte
    // boundary.
    if (bits % 8 == 0) {
      std::memcpy(out, row + static_cast<size_t>(area.left) * (bits / 8), static_cast<size_t>(copy->width) * (bits / 8));
    } else {
      for (int32_t x = 0; x < copy->width; ++x) {
        SetBitmapPixelValue(copy->format, out, x, BitmapPixelValue(*bitmap, row, area.left + x));
      }
    }
  }
  return AddBitmap(std::move(copy));
}

int HostBitmapSetScanline(ZPD_Bitmap handle, int32_t row, const uint8_t* bytes) {
  HostBitmap* bitmap = ResolveBitmap(handle, "HostBitmapSetScanline");
  // `bytes` must hold at least the packed row computed below.
  if (bitmap == nullptr || !CheckOut(bytes, "HostBitmapSetScanline")) return 0;
  if (bitmap->surface != nullptr || row < 0 || row >= bitmap->height) return 0;
  // Only the packed bytes of the row are copied, not the padding up to the pitch. A 1-bit row 10
  // pixels wide copies (10 + 7) / 8 = 2 bytes.
  const size_t row_bytes = (static_cast<size_t>(bitmap->width) * BitmapBitsPerPixel(bitmap->format) + 7) / 8;
  const size_t pitch = static_cast<size_t>(BitmapPitch(bitmap->format, bitmap->width));
  std::memcpy(bitmap->pixels.data() + pitch * static_cast<size_t>(row), bytes, row_bytes);
  return 1;
}

// Scales the whole bitmap into the rectangle at x, y with the given width and height, sampling the
// nearest source pixel. The result is drawn on the device as one bitmap.
int HostRenderStretchBitmap(ZPD_RenderDevice device_handle, ZPD_Bitmap bitmap_handle, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t rop) {
  Host& host = CurrentHost();
  auto* device = host.Resolve<RenderDevice>(device_handle, HandleKind::RenderDevice, "HostRenderStretchBitmap");
  HostBitmap* bitmap = ResolveBitmap(bitmap_handle, "HostRenderStretchBitmap");
  if (device == nullptr || bitmap == nullptr || device->dc == nullptr) return 0;
  // Three raster operations are accepted. 0 keeps the source alpha, 0xEE0086 ORs each source pixel
  // into the destination, and 0xCC0020 writes the pixel made opaque.
  if (rop != 0 && rop != 0xCC0020 && rop != 0xEE0086) {
    host.Error("HostRenderStretchBitmap: raster operation " + std::to_string(rop) + " is not one the host draws");
    return 0;
  }
  if (width <= 0 || height <= 0 || bitmap->width <= 0 || bitmap->height <= 0) return 0;
  // When the host notes pictures, the whole source bitmap is kept unscaled as ARGB, whether or not
  // any of it lands on the device.
  if (std::vector<PanePicture>* noted = host.noted_pictures()) {
    PanePicture picture{bitmap->width, bitmap->height, {}};
    picture.argb.reserve(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
    for (int32_t y = 0; y < bitmap->height; ++y) {
      const uint8_t* row = HostBitmapGetScanline(bitmap_handle, y);
      for (int32_t x = 0; x < bitmap->width && row != nullptr; ++x) picture.argb.push_back(BitmapPixelArgb(*bitmap, row, x));
    }
    noted->push_back(std::move(picture));
  }
  platform::Surface* surface = device->dc->surface();
  // Only the part on the device is worked out: a huge rectangle costs no more.
  const platform::Rect area = platform::Intersect(platform::Rect{x, y, x + width, y + height},
                                                  platform::Rect{0, 0, surface->width(), surface->height()});
  // A rectangle entirely off the device still counts as drawn.
  if (area.IsEmpty()) return 1;
  std::vector<uint32_t> pixels(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()));
  for (int32_t dy = area.top; dy < area.bottom; ++dy) {
    // Destination pixels map back to the source by integer division. With a height of 200 for a
    // 100-row bitmap, dy - y = 150 samples source row 150 * 100 / 200 = 75. The 64-bit product
    // keeps large sizes from overflowing.
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(dy - y) * bitmap->height / height);
    const uint8_t* row = HostBitmapGetScanline(bitmap_handle, sy);
    for (int32_t dx = area.left; dx < area.right; ++dx) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(dx - x) * bitmap->width / width);
      uint32_t p = BitmapPixelArgb(*bitmap, row, sx);
      if (rop == 0xEE0086) p |= surface->PixelAt(dx, dy);  // merge with what is there
      // 0 lays the pixels over what is there by their alpha.
      pixels[static_cast<size_t>(dy - area.top) * static_cast<size_t>(area.Width()) + (dx - area.left)] =
          rop == 0 ? p : p | 0xFF000000u;
    }
  }
  // The block is drawn at the clipped area's corner, so only on-device pixels were built.
  const platform::Bitmap picture(platform::Picture{area.Width(), area.Height(), std::move(pixels)});
  device->dc->DrawBitmap(platform::Point{area.left, area.top}, picture);
  return 1;
}

// ---- Language, restrictions, preferences

int32_t HostLanguageGetUILanguage() { return CurrentHost().dialog_log().settings().ui_language; }

// The language and this restriction come from the dialog log's settings, not from any document.
int HostAppIsCommandRestricted() { return CurrentHost().dialog_log().settings().commands_restricted ? 1 : 0; }

int HostDocIsRestricted(ZPD_Document document_handle) {
  Host& host = CurrentHost();
  // The document handle only has to resolve. The answer is the one host-wide setting, shared by
  // every document.
  if (host.Resolve<Document>(document_handle, HandleKind::Document, "HostDocIsRestricted") == nullptr) return 0;
  return host.dialog_log().settings().document_restricted ? 1 : 0;
}

void HostAppSetProfileInt(const char* section, const char* key, int32_t value) {
  // Integer, string and binary writes all go to the same preferences store, keyed by section and
  // key, after both names pass CheckName.
  if (!CheckName(section, "HostAppSetProfileInt") || !CheckName(key, "HostAppSetProfileInt")) return;
  CurrentHost().preferences().Set(section, key, value);
}

void HostAppSetProfileString(const char* section, const char* key, const char16_t* value) {
  if (!CheckName(section, "HostAppSetProfileString") || !CheckName(key, "HostAppSetProfileString") ||
      !CheckOut(value, "HostAppSetProfileString")) {
    return;
  }
  // The string is copied up to its terminator into the stored value.
  CurrentHost().preferences().Set(section, key, std::u16string(value));
}

void HostAppSetProfileBinary(const char* section, const char* key, const uint8_t* bytes, int32_t count) {
  Host& host = CurrentHost();
  if (!CheckName(section, "HostAppSetProfileBinary") || !CheckName(key, "HostAppSetProfileBinary")) return;
  // The limit is 1 << 20 = 1,048,576 bytes. A count of 0 with no buffer is accepted and stores an
  // empty value.
  if (count < 0 || count > (1 << 20) || (count > 0 && bytes == nullptr)) {
    host.Error("HostAppSetProfileBinary: " + std::to_string(count) + " bytes");
    return;
  }
  host.preferences().Set(section, key, std::vector<uint8_t>(bytes, bytes + count));
}

// ---- Frame and property panel

int HostFrameOpenRegionEditor(int32_t page, float left, float bottom, float right, float top) {
  Host& host = CurrentHost();
  // Each opening is logged with the desktop's current time. The page and coordinates are stored as
  // given, without checks, and the call always reports success.
  host.dialog_log().region_editor_openings().push_back(
      RegionEditorOpening{page, left, bottom, right, top, host.desktop().Now()});
  host.Event("the region editor opens page " + std::to_string(page));
  return 1;
}

void HostPropertyPanelShow(ZPD_PropertyPanel panel_handle, int32_t provider_id) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<PropertyPanel>(panel_handle, HandleKind::PropertyPanel, "HostPropertyPanelShow");
  if (panel == nullptr) return;
  // The panel is marked visible before the event and the pane are shown. A handle that does not
  // resolve changes nothing.
  panel->visible = true;
  host.Event("the property panel shows provider " + std::to_string(provider_id));
  // The pane comes forward with the first page the provider offers.
  ShowPropertyPane(host, provider_id, std::string(), nullptr);
}

void HostUIInitDialog(ZPD_Window window) {
  Host& host = CurrentHost();
  // Only checks that the window is still alive on the desktop. A dead window is reported, and
  // nothing else is set up either way.
  if (!host.desktop().IsAlive(reinterpret_cast<platform::WindowHandle>(window))) {
    host.Error("HostUIInitDialog: no such window");
  }
}

}  // namespace hostsim::ops
