// Host operations of paths and graphic states the plug-in makes, render
// devices on device contexts, read streams over the plug-in's bytes and the
// images loaded from them.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>

#include "hostsim/bitmap_formats.h"
#include "hostsim/geometry.h"
#include "hostsim/image_files.h"
#include "hostsim/mask_raster.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/page_rendering.h"
#include "hostsim/png_decode.h"
#include "platform/device_context.h"

namespace hostsim::ops {
namespace {

// A line cap or join, 0 to 2; another value is a fault.
void SetLineStyle(ZPD_GraphState handle, int32_t value, int32_t GraphState::*field, const char* op,
                  const char* what) {
  // `field` selects line_cap or line_join, so both setters share one range check. A refused value
  // leaves the state as it was.
  GraphState* state = ResolveGraphState(handle, op);
  if (state == nullptr) return;
  if (value < 0 || value > 2) {
    CurrentHost().Error(std::string(op) + ": " + what + " " + std::to_string(value));
    return;
  }
  state->*field = value;
}

RenderDevice* ResolveDevice(ZPD_RenderDevice handle, const char* op) {
  return CurrentHost().Resolve<RenderDevice>(handle, HandleKind::RenderDevice, op);
}

// The device's drawing surface; a bitmap device without its bitmap has none.
platform::DeviceContext* DrawingContext(RenderDevice* device, const char* op) {
  // The fault is reported, but the null context is still returned so that callers stop on it.
  if (device == nullptr) return nullptr;
  if (device->dc == nullptr) CurrentHost().Error(std::string(op) + ": the bitmap device has no bitmap yet");
  return device->dc;
}

// Scales the 8-bit channel picked by `shift` by the pixel's alpha, with rounding. A channel of 200
// with alpha 128 gives (25600 + 127) / 255 = 100.
uint8_t Premultiplied(uint32_t argb, int shift) {
  return static_cast<uint8_t>((((argb >> shift) & 0xFF) * (argb >> 24) + 127) / 255);
}

}  // namespace

// Returns the row inside the bitmap's own bytes. For a bitmap drawn through a surface, the row is
// rewritten from the surface on every call. The bytes then show the latest drawing, and any edits
// a caller made there are overwritten.
uint8_t* BitmapRow(HostBitmap* bitmap, int32_t row) {
  uint8_t* out = bitmap->pixels.data() + static_cast<size_t>(row) * BitmapPitch(bitmap->format, bitmap->width);
  if (bitmap->surface == nullptr) return out;
  const int32_t bpp = BitmapBytesPerPixel(bitmap->format);
  for (int32_t x = 0; x < bitmap->width; ++x) {
    const uint32_t p = bitmap->surface->PixelAt(x, row);
    uint8_t* px = out + static_cast<size_t>(x) * bpp;
    switch (bitmap->format) {
      case kBitmapFormatMask: px[0] = static_cast<uint8_t>(p >> 24); break;
      case kBitmapFormatArgb:
        // ARGB bitmaps store the surface pixel's bytes lowest first.
        px[0] = static_cast<uint8_t>(p), px[1] = static_cast<uint8_t>(p >> 8), px[2] = static_cast<uint8_t>(p >> 16);
        px[3] = static_cast<uint8_t>(p >> 24);
        break;
      default:  // 24 and 32: no alpha of their own
        // Colour-only formats take the colour premultiplied by alpha, which is the colour over
        // black. 32-bit pixels set their fourth byte to 0xFF.
        px[0] = Premultiplied(p, 0), px[1] = Premultiplied(p, 8), px[2] = Premultiplied(p, 16);
        if (bpp == 4) px[3] = 0xFF;
        break;
    }
  }
  return out;
}

namespace {

// The bitmap as a picture of 0xAARRGGBB pixels; a mask is black through its
// coverage.
platform::Picture ToPicture(HostBitmap* bitmap) {
  // Rows go through BitmapRow, so a surface-backed bitmap is synced row by row as it is converted.
  platform::Picture picture{bitmap->width, bitmap->height, {}};
  picture.pixels.reserve(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    const uint8_t* row = BitmapRow(bitmap, y);
    for (int32_t x = 0; x < bitmap->width; ++x) picture.pixels.push_back(BitmapPixelArgb(*bitmap, row, x));
  }
  return picture;
}

// Bitmap device limits: 32768 pixels a side and 2^26 = 67,108,864 pixels in all.
constexpr int32_t kMaxBitmapSide = 1 << 15;
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;

// Images larger than this are refused rather than allocated.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;
// Plug-in streams are read 4096 bytes per call.
constexpr uint32_t kReadChunk = 4096;
constexpr png_uint_32 kMaxImageSide = 1 << 15;
// libpng allocates at most 1 << 22 bytes, 4 MiB, for any one chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 22;
// Deflate cannot expand data by more than about 1032 to 1 (RFC 1951 blocks
// of 258-byte matches), so no file holds more filtered image data than this
// many times its own size.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Whether the file could hold the image its header declares: its smallest
// filtered size (a filter byte and the packed samples of each row) must fit
// the bytes there are. Checked before anything is allocated for the image.
bool PngCouldHoldImage(const std::vector<unsigned char>& bytes, uint32_t width, uint32_t height) {
  // The IHDR fields sit at fixed offsets after the 8-byte signature and the first chunk's length
  // and type: byte 24 is the bit depth and byte 25 the colour type. An unknown colour type fails
  // here.
  if (bytes.size() < 26) return false;
  const unsigned bit_depth = bytes[24];
  unsigned channels = 0;
  switch (bytes[25]) {  // colour type
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
  }
  // A 100-pixel RGBA row at 8 bits needs 1 + 400 = 401 bytes. A hundred such rows need 40100
  // bytes, which at a ratio of 1032 a file of at least 39 bytes could hold.
  const uint64_t row = 1 + (uint64_t{width} * channels * bit_depth + 7) / 8;
  return row * height <= bytes.size() * kMaxDeflateRatio;
}

// Whether every chunk's declared length fits in the file (PNG 5.3): a
// longer one is a cut or forged file, refused before libpng sizes buffers
// by it.
bool ChunksFitTheFile(const std::vector<unsigned char>& bytes) {
  // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, hence 12 bytes
  // besides the data.
  size_t offset = 8;  // past the signature
  while (offset + 12 <= bytes.size()) {
    const uint32_t length = (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
                            (uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
    // The subtraction cannot underflow, because the loop only runs while at least 12 bytes remain
    // past offset.
    if (length > bytes.size() - offset - 12) return false;
    if (std::memcmp(&bytes[offset + 4], "IEND", 4) == 0) return true;
    offset += 12 + size_t{length};
  }
  // A file that ends without reaching IEND is refused too.
  return false;
}

// The read cursor over the file's bytes, handed to libpng as its I/O pointer.
struct MemoryReader {
  const std::vector<unsigned char>* bytes;
  size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // A short file ends in png_error, which jumps through FailDecoding back to the setjmp in
  // DecodePng.
  if (count > reader->bytes->size() - reader->offset) png_error(png, "read past the end");
  std::memcpy(out, reader->bytes->data() + reader->offset, count);
  reader->offset += count;
}

// Errors leave libpng by longjmp to the point set in DecodePng. Warnings are dropped.
[[noreturn]] void FailDecoding(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

}  // namespace

// Decodes a PNG file into 8-bit blue, green, red, alpha; false for anything
// libpng refuses, an image beyond the limits, or one the file cannot hold.
bool DecodePng(const std::vector<unsigned char>& bytes, HostBitmap* bitmap) {
  // The chunk check runs before libpng is created, so a forged length never reaches libpng.
  if (!ChunksFitTheFile(bytes)) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &FailDecoding, &IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&bytes, 0};
  std::vector<png_bytep> rows;
  // Every later libpng error, including the png_error calls below, comes back here with a non-zero
  // setjmp. This branch then frees both structs.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, &ReadFromMemory);
  // The side limits make png_read_info itself fail on larger headers. The pixel total and the
  // deflate bound are checked afterwards.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // With sides capped at 32768 the product fits in 64 bits. 2^26 pixels at 4 bytes each is at most
  // 256 MiB.
  if (width == 0 || height == 0 || uint64_t{width} * height > kMaxImagePixels ||
      !PngCouldHoldImage(bytes, width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Together these transforms give 4 bytes a pixel in blue, green, red, alpha order. The filler is
  // added only where the image has no alpha of its own.
  png_set_expand(png);  // palette and low gray to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  // Interlace handling lets png_read_image fill the whole image across all passes.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The transforms must give exactly 4 bytes a pixel. Anything else leaves through the error jump
  // before the buffer is sized.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row size");
  bitmap->width = static_cast<int32_t>(width);
  bitmap->height = static_cast<int32_t>(height);
  bitmap->pixels.assign(size_t{width} * height * 4, 0);
  rows.resize(height);
  // The row pointers point into the bitmap's own buffer, so libpng decodes in place.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = bitmap->pixels.data() + size_t{y} * width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---- Paths the plug-in makes

ZPD_Path HostPathNew() {
  // The host owns the path, and the handle resolves to the PathData inside it.
  auto path = std::make_unique<FreePath>();
  PathData* target = &path->path;
  return ToHandle<ZPD_Path>(CurrentHost().AddPlugInObject(HandleKind::Path, std::move(path), target, "path"));
}

void HostPathDestroy(ZPD_Path path) { DestroyMade<FreePath>(path, HandleKind::Path, "HostPathDestroy"); }

void HostPathSetPointCount(ZPD_Path path_handle, int32_t count) {
  PathData* path = ResolvePath(path_handle, "HostPathSetPointCount");
  if (path == nullptr) return;
  // The limit is 1 << 24 = 16,777,216 points.
  if (count < 0 || count > (1 << 24)) {
    CurrentHost().Error("HostPathSetPointCount: count " + std::to_string(count));
    return;
  }
  // Resizing keeps the points already there and drops any past the new count. New points are
  // move-tos at 0, 0 until they are set.
  path->points.resize(static_cast<size_t>(count), PathPoint{0, 0, kPointMoveTo});
}

void HostPathSetPoint(ZPD_Path path_handle, int32_t index, float x, float y, int32_t flag) {
  PathData* path = ResolvePath(path_handle, "HostPathSetPoint");
  if (path == nullptr) return;
  // The index must be within the size set by HostPathSetPointCount.
  if (index < 0 || static_cast<size_t>(index) >= path->points.size()) {
    CurrentHost().Error("HostPathSetPoint: index " + std::to_string(index) + " of " +
                        std::to_string(path->points.size()) + " points");
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) {
    CurrentHost().Error("HostPathSetPoint: a coordinate is not finite");
    return;
  }
  // The flag is stored unchecked. The coordinates pass through ClampToPageSpace once they are
  // known to be finite.
  path->points[static_cast<size_t>(index)] = PathPoint{ClampToPageSpace(x), ClampToPageSpace(y), flag};
}

void HostPathAppendRect(ZPD_Path path_handle, float left, float bottom, float right, float top) {
  PathData* path = ResolvePath(path_handle, "HostPathAppendRect");
  if (path == nullptr) return;
  if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top)) {
    CurrentHost().Error("HostPathAppendRect: a coordinate is not finite");
    return;
  }
  left = ClampToPageSpace(left), bottom = ClampToPageSpace(bottom);
  right = ClampToPageSpace(right), top = ClampToPageSpace(top);
  // Appends without clearing the path: a closed figure of five points, the last returning to the
  // start with the close flag. The corners are taken as given, so left > right is kept.
  path->points.push_back(PathPoint{left, bottom, kPointMoveTo});
  path->points.push_back(PathPoint{right, bottom, kPointLineTo});
  path->points.push_back(PathPoint{right, top, kPointLineTo});
  path->points.push_back(PathPoint{left, top, kPointLineTo});
  path->points.push_back(PathPoint{left, bottom, kPointLineTo | kPointCloseFigure});
}

// ---- Graphic states the plug-in makes

ZPD_GraphState HostGraphStateNew() {
  // Same ownership as HostPathNew; the handle resolves to the embedded GraphState.
  auto state = std::make_unique<FreeGraphState>();
  GraphState* target = &state->state;
  return ToHandle<ZPD_GraphState>(
      CurrentHost().AddPlugInObject(HandleKind::GraphState, std::move(state), target, "graphic state"));
}

void HostGraphStateDestroy(ZPD_GraphState state) {
  DestroyMade<FreeGraphState>(state, HandleKind::GraphState, "HostGraphStateDestroy");
}

void HostGraphStateSetLineCap(ZPD_GraphState state, int32_t cap) {
  SetLineStyle(state, cap, &GraphState::line_cap, "HostGraphStateSetLineCap", "cap");
}

void HostGraphStateSetLineJoin(ZPD_GraphState state, int32_t join) {
  SetLineStyle(state, join, &GraphState::line_join, "HostGraphStateSetLineJoin", "join");
}

// ---- Render devices

ZPD_RenderDevice HostWindowsDeviceNew(ZPD_DeviceContext dc) {
  Host& host = CurrentHost();
  if (dc == nullptr) {
    host.Error("HostWindowsDeviceNew: no device context");
    return nullptr;
  }
  auto device = std::make_unique<RenderDevice>();
  // The context stays the caller's; the device only borrows it.
  device->dc = reinterpret_cast<platform::DeviceContext*>(dc);
  RenderDevice* target = device.get();
  return ToHandle<ZPD_RenderDevice>(
      host.AddPlugInObject(HandleKind::RenderDevice, std::move(device), target, "Windows render device"));
}

void HostWindowsDeviceDestroy(ZPD_RenderDevice device_handle) {
  Host& host = CurrentHost();
  RenderDevice* device = ResolveDevice(device_handle, "HostWindowsDeviceDestroy");
  if (device == nullptr) return;
  // Bitmap devices own their context and are destroyed through HostBitmapDeviceDestroy instead.
  if (dynamic_cast<BitmapDevice*>(device) != nullptr) {
    host.Error("HostWindowsDeviceDestroy: a bitmap device");
    return;
  }
  // The device context is the caller's: it gets its clip back.
  for (; device->saved_states > 0; --device->saved_states) device->dc->RestoreState();
  DestroyMade<RenderDevice>(device_handle, HandleKind::RenderDevice, "HostWindowsDeviceDestroy");
}

// The device starts with no bitmap and no context, so HostBitmapDeviceCreate must run before
// drawing. Until then, drawing calls are reported through DrawingContext.
ZPD_RenderDevice HostBitmapDeviceNew() {
  auto device = std::make_unique<BitmapDevice>();
  RenderDevice* target = device.get();
  return ToHandle<ZPD_RenderDevice>(
      CurrentHost().AddPlugInObject(HandleKind::RenderDevice, std::move(device), target, "bitmap render device"));
}

int HostBitmapDeviceCreate(ZPD_RenderDevice device_handle, int32_t width, int32_t height, int32_t format,
                           int32_t /*flags*/) {
  Host& host = CurrentHost();
  auto* device = dynamic_cast<BitmapDevice*>(ResolveDevice(device_handle, "HostBitmapDeviceCreate"));
  if (device == nullptr) return 0;
  // A non-zero bitmap_handle marks a device that was already created; each device is created only
  // once.
  if (device->bitmap_handle != 0) {
    host.Error("HostBitmapDeviceCreate: the device has its bitmap already");
    return 0;
  }
  // Sizes beyond the limits and unknown formats are refused with 0 and no report. 8192 x 8192 =
  // 67,108,864 passes exactly; 8193 x 8192 does not.
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      int64_t{width} * height > kMaxBitmapPixels || BitmapBytesPerPixel(format) == 0) {
    return 0;
  }
  device->surface = platform::Surface::Create(width, height);
  if (device->surface == nullptr) return 0;
  // The device owns both the surface and its context. dc points at the owned context, so the
  // drawing code treats both kinds of device alike.
  device->own_dc = std::make_unique<platform::DeviceContext>(device->surface.get());
  device->dc = device->own_dc.get();
  device->bitmap.width = width;
  device->bitmap.height = height;
  device->bitmap.format = format;
  device->bitmap.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * BitmapBytesPerPixel(format),
                               0);
  // With surface set, BitmapRow reads the pixels from the drawing, and HostBitmapCreate and
  // HostBitmapSetScanline refuse this bitmap.
  device->bitmap.surface = device->surface.get();
  // The bitmap's handle is host-owned and kept in bitmap_handle; HostBitmapDeviceDestroy removes
  // it.
  device->bitmap_handle = host.handles().Add(HandleKind::Bitmap, &device->bitmap, HandleOwner::Host,
                                             "bitmap of a bitmap device");
  return 1;
}

void HostBitmapDeviceDestroy(ZPD_RenderDevice device_handle) {
  Host& host = CurrentHost();
  auto* device = dynamic_cast<BitmapDevice*>(ResolveDevice(device_handle, "HostBitmapDeviceDestroy"));
  if (device == nullptr) {
    // Only a plug-in object that is not a bitmap device is reported here.
    if (host.FindPlugInObject(FromHandle(device_handle)) != nullptr) {
      host.Error("HostBitmapDeviceDestroy: not a bitmap device");
    }
    return;
  }
  // The bitmap handle is destroyed first, so nothing resolves to the embedded bitmap once the
  // device is gone.
  if (device->bitmap_handle != 0) host.handles().Destroy(device->bitmap_handle);
  if (HostBitmap* attached = device->attached) {
    // What was drawn goes into the bitmap's own bytes.
    for (int32_t row = 0; row < attached->height; ++row) BitmapRow(attached, row);
    // The bitmap then leaves the surface, which goes with the device, and keeps the bytes just
    // synced.
    attached->surface = nullptr;
  }
  host.DestroyPlugInObject(FromHandle(device_handle));
}

ZPD_Bitmap HostRenderGetDeviceBitmap(ZPD_RenderDevice device_handle) {
  auto* device = dynamic_cast<BitmapDevice*>(ResolveDevice(device_handle, "HostRenderGetDeviceBitmap"));
  // A device that is not a bitmap device gives no bitmap.
  return device != nullptr ? ToHandle<ZPD_Bitmap>(device->bitmap_handle) : nullptr;
}

void HostBitmapClear(ZPD_Bitmap bitmap_handle, uint32_t argb) {
  auto* bitmap = CurrentHost().Resolve<HostBitmap>(bitmap_handle, HandleKind::Bitmap, "HostBitmapClear");
  if (bitmap == nullptr) return;
  // A surface-backed bitmap is filled on the surface, and its bytes follow at the next row read.
  if (bitmap->surface != nullptr) {
    bitmap->surface->Fill(argb);
    return;
  }
  // Masks take the alpha; 8-bit and 1-bit bitmaps the colour's grey (1-bit:
  // 1 from 128 up).
  uint32_t value = argb;
  switch (bitmap->format) {
    case kBitmapFormatMask: value = argb >> 24; break;
    // For example, 0x80FFFFFF gives alpha 128: that is 1 in a 1-bit mask and 128 in an 8-bit mask.
    case kBitmapFormatMask1: value = (argb >> 24) >= 128 ? 1 : 0; break;
    case kBitmapFormat8Bit: value = GreyOf(argb); break;
    case kBitmapFormat1Bit: value = GreyOf(argb) >= 128 ? 1 : 0; break;
    default: break;
  }
  const size_t pitch = static_cast<size_t>(BitmapPitch(bitmap->format, bitmap->width));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    uint8_t* row = bitmap->pixels.data() + pitch * static_cast<size_t>(y);
    for (int32_t x = 0; x < bitmap->width; ++x) SetBitmapPixelValue(bitmap->format, row, x, value);
  }
}

const uint8_t* HostBitmapGetScanline(ZPD_Bitmap bitmap_handle, int32_t row) {
  auto* bitmap = CurrentHost().Resolve<HostBitmap>(bitmap_handle, HandleKind::Bitmap, "HostBitmapGetScanline");
  // Rows outside 0 to height - 1 give null.
  if (bitmap == nullptr || row < 0 || row >= bitmap->height) return nullptr;
  return BitmapRow(bitmap, row);
}

int HostRenderDrawPath(ZPD_RenderDevice device_handle, ZPD_Path path_handle, HostMatrixRecord matrix,
                       ZPD_GraphState state_handle, uint32_t fill_argb, uint32_t stroke_argb, int32_t fill_mode,
                       int32_t option, int32_t reserved2, int32_t reserved3) {
  Host& host = CurrentHost();
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderDrawPath");
  PathData* path = ResolvePath(path_handle, "HostRenderDrawPath");
  GraphState* state = ResolveGraphState(state_handle, "HostRenderDrawPath");
  if (device == nullptr || path == nullptr || state == nullptr) return 0;
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderDrawPath");
  if (dc == nullptr) return 0;
  // A fill mode of 0 means no fill, 1 even-odd and 2 winding. option must be 0 or 1, and both
  // reserved words must be 0.
  if (fill_mode < 0 || fill_mode > 2 || (option != 0 && option != 1) || reserved2 != 0 || reserved3 != 0) {
    host.Error("HostRenderDrawPath: fill mode " + std::to_string(fill_mode) + ", option " + std::to_string(option) +
               " or a reserved word not 0");
    return 0;
  }
  // When tracing, the call is recorded before drawing, with the points and state as they are at
  // that moment.
  if (host.tracing_calls()) {
    host.TraceRender(
        RenderCall{FromHandle(device_handle), path->points, matrix, *state, fill_argb, stroke_argb, fill_mode});
  }

  platform::PathPaint paint;
  paint.fill_argb = fill_argb;
  paint.fill_rule = fill_mode == 1   ? platform::FillRule::EvenOdd
                    : fill_mode == 2 ? platform::FillRule::Winding
                                     : platform::FillRule::None;
  paint.stroke_argb = stroke_argb;
  SetStrokeStyle(*state, matrix, &paint);
  auto* bitmap_device = dynamic_cast<BitmapDevice*>(device);
  // Opaque here means the fill alpha and the stroke alpha are each either 0 or 255.
  const bool opaque = (fill_argb >> 24 == 0 || fill_argb >> 24 == 0xFF) && (stroke_argb >> 24 == 0 || stroke_argb >> 24 == 0xFF);
  // A mask target with no partial alpha takes the hard-edged path below. Any other case is drawn
  // through DrawPath.
  if (bitmap_device != nullptr && bitmap_device->target()->format == kBitmapFormatMask && opaque) {
    // Masks take whole pixels, counted by their centres.
    const std::vector<uint8_t> cover =
        RasterisePath(ToDevicePoints(path->points, matrix), fill_argb >> 24 != 0 ? paint.fill_rule : platform::FillRule::None,
                      stroke_argb >> 24 != 0, paint.line_width, dc->surface()->width(), dc->surface()->height());
    const int32_t width = dc->surface()->width();
    for (int32_t y = 0; y < dc->surface()->height(); ++y) {
      const uint8_t* row = cover.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int32_t x = 0; x < width;) {
        if (row[x] == 0) {
          ++x;
          continue;
        }
        // The covered pixels of a row are gathered into runs, and each run is filled as one
        // rectangle one pixel high. Coverage at x 3 to 6 and at x 10 gives the rectangles [3,7)
        // and [10,11).
        int32_t end = x;
        while (end < width && row[end] != 0) ++end;
        dc->FillSolidRect(platform::Rect{x, y, end, y + 1}, 0);
        x = end;
      }
    }
    // The mask path never calls DrawPath.
    return 1;
  }
  dc->DrawPath(ToDevicePoints(path->points, matrix), paint);
  return 1;
}

void HostRenderSaveState(ZPD_RenderDevice device_handle) {
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderSaveState");
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderSaveState");
  if (dc == nullptr) return;
  dc->SaveState();
  // saved_states counts the saved levels. A restore without a save is then refused, and destroying
  // a Windows device can unwind the caller's context.
  ++device->saved_states;
}

void HostRenderRestoreState(ZPD_RenderDevice device_handle, int32_t /*flag*/) {
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderRestoreState");
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderRestoreState");
  if (dc == nullptr) return;
  if (device->saved_states == 0) {
    CurrentHost().Error("HostRenderRestoreState: no state was saved");
    return;
  }
  dc->RestoreState();
  --device->saved_states;
}

int HostRenderClipPath(ZPD_RenderDevice device_handle, ZPD_Path path_handle, HostMatrixRecord matrix,
                       int32_t fill_mode) {
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderClipPath");
  PathData* path = ResolvePath(path_handle, "HostRenderClipPath");
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderClipPath");
  if (dc == nullptr || path == nullptr) return 0;
  // Only a fill mode of 1 clips even-odd; any other value clips by winding.
  dc->ClipToPath(ToDevicePoints(path->points, matrix),
                 fill_mode == 1 ? platform::FillRule::EvenOdd : platform::FillRule::Winding);
  return 1;
}

int HostRenderSetClipRect(ZPD_RenderDevice device_handle, const HostDeviceRect* rect) {
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderSetClipRect");
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderSetClipRect");
  if (dc == nullptr || !CheckOut(rect, "HostRenderSetClipRect")) return 0;
  // The rectangle is intersected with the current clip; only restoring a saved state widens it
  // again.
  dc->IntersectClip(platform::Rect{rect->left, rect->top, rect->right, rect->bottom});
  return 1;
}

int HostRenderDrawBitmap(ZPD_RenderDevice device_handle, ZPD_Bitmap bitmap_handle, int32_t x, int32_t y,
                         int32_t /*flags*/) {
  Host& host = CurrentHost();
  RenderDevice* device = ResolveDevice(device_handle, "HostRenderDrawBitmap");
  auto* bitmap = host.Resolve<HostBitmap>(bitmap_handle, HandleKind::Bitmap, "HostRenderDrawBitmap");
  platform::DeviceContext* dc = DrawingContext(device, "HostRenderDrawBitmap");
  if (dc == nullptr || bitmap == nullptr) return 0;
  // The whole bitmap is drawn at x, y at its own size. A surface-backed bitmap is synced while it
  // is converted.
  const platform::Bitmap picture(ToPicture(bitmap));
  dc->DrawBitmap(platform::Point{x, y}, picture);
  return 1;
}

// ---- Read streams and images

ZPD_FileRead HostFileReadCreate(FileReadCallbacks callbacks) {
  Host& host = CurrentHost();
  auto stream = std::make_unique<FileReadStream>();
  // The record is copied into the stream, so later changes to the caller's record do not reach it.
  if (!CopyRecord(&callbacks, &stream->callbacks, "HostFileReadCreate")) return nullptr;
  if (stream->callbacks.Read == nullptr || stream->callbacks.GetSize == nullptr) {
    host.Error("HostFileReadCreate: the record has no read or size callback");
    return nullptr;
  }
  FileReadStream* target = stream.get();
  return ToHandle<ZPD_FileRead>(host.AddPlugInObject(HandleKind::FileRead, std::move(stream), target, "read stream"));
}

void HostFileReadRelease(ZPD_FileRead stream_handle) {
  Host& host = CurrentHost();
  auto* stream = host.Resolve<FileReadStream>(stream_handle, HandleKind::FileRead, "HostFileReadRelease");
  if (stream == nullptr) return;
  // The callbacks and the flag are copied out before the stream object is destroyed, because
  // Release runs after that. Host-opened files make no Release call to the plug-in.
  const FileReadCallbacks callbacks = stream->callbacks;
  const bool host_file = stream->host_file;
  host.DestroyPlugInObject(FromHandle(stream_handle));
  if (!host_file) host.CallPlugIn(callbacks.Release, callbacks.data);
}

ZPD_Bitmap HostBitmapLoadImage(ZPD_FileRead stream_handle) {
  Host& host = CurrentHost();
  auto* stream = host.Resolve<FileReadStream>(stream_handle, HandleKind::FileRead, "HostBitmapLoadImage");
  if (stream == nullptr) return nullptr;
  auto bitmap = std::make_unique<HostBitmap>();
  if (stream->host_file) {
    // A file the host opened: every format the host reads.
    if (!DecodeImageFile(stream->bytes, bitmap.get(), nullptr, nullptr)) return nullptr;
  } else {
    const FileReadCallbacks callbacks = stream->callbacks;
    const uint32_t size = host.CallPlugIn(callbacks.GetSize, callbacks.data);
    // Empty streams and streams over 1 << 28 = 268,435,456 bytes are refused before anything is
    // allocated.
    if (size == 0 || size > (1u << 28)) return nullptr;

    // Read the way a file-backed reader does: in chunks, front to back.
    std::vector<unsigned char> bytes(size);
    for (uint32_t offset = 0; offset < size;) {
      // A 10000-byte stream is read as 4096 bytes at 0, 4096 at 4096 and 1808 at 8192.
      const uint32_t count = std::min(kReadChunk, size - offset);
      const int answer = host.CallPlugIn(callbacks.Read, callbacks.data, bytes.data() + offset, offset, count);
      // Each read is logged before its answer is checked, so a failed read is recorded too. Any
      // answer other than 1 stops the load.
      host.file_reads().push_back(FileReadCall{FromHandle(stream_handle), offset, count, answer});
      if (answer != 1) return nullptr;
      offset += count;
    }
    // Plug-in streams are decoded as PNG only.
    if (!DecodePng(bytes, bitmap.get())) return nullptr;
  }
  // Same labelling and ownership as AddBitmap.
  HostBitmap* target = bitmap.get();
  const std::string label = "bitmap " + std::to_string(bitmap->width) + " x " + std::to_string(bitmap->height);
  return ToHandle<ZPD_Bitmap>(host.AddPlugInObject(HandleKind::Bitmap, std::move(bitmap), target, label));
}

}  // namespace hostsim::ops
