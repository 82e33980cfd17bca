// Host operations of image files: reading a file into a stream, decoding it,
// its attributes, and a bitmap written as a packed DIB.
#include <cmath>
#include <string>
#include <vector>

#include "hostsim/image_files.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace hostsim::ops {
namespace {

// 2^28 bytes caps both the files read here and the DIB a bitmap may be written to.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 28;

// Wraps the decoded attributes so they can be registered as a plug-in object and freed with
// HostImageInfoRelease.
struct ImageInfoObject : PlugInObject {
  ImageFileInfo info;
};

// The file's bytes; false when the path is malformed or the file unreadable.
bool ReadFileBytes(const char16_t* path, const char* op, std::vector<uint8_t>* bytes) {
  if (path == nullptr) {
    CurrentHost().Error(std::string(op) + ": no path");
    return false;
  }
  std::string native;
  // A path that does not convert from UTF-16 to UTF-8 fails without an error event.
  if (!platform::Utf16ToUtf8(path, &native)) return false;
  std::string data, error;
  // Any read result but Ok fails, a file over kMaxFileBytes included.
  if (platform::ReadWholeFile(native, kMaxFileBytes, &data, &error) != platform::ReadResult::Ok) return false;
  bytes->assign(data.begin(), data.end());
  return true;
}

ZPD_Bitmap GiveBitmap(std::unique_ptr<HostBitmap> bitmap) {
  // The pointer and label are taken before the move, since the unique_ptr is empty afterwards.
  HostBitmap* target = bitmap.get();
  const std::string label = "bitmap " + std::to_string(bitmap->width) + " x " + std::to_string(bitmap->height);
  return ToHandle<ZPD_Bitmap>(CurrentHost().AddPlugInObject(HandleKind::Bitmap, std::move(bitmap), target, label));
}

const ImageFileInfo* ResolveInfo(ZPD_ImageInfo info, const char* op) {
  auto* object = CurrentHost().Resolve<ImageInfoObject>(info, HandleKind::ImageInfo, op);
  return object != nullptr ? &object->info : nullptr;
}

void PutLe32(std::string* out, uint32_t v) {
  // Little-endian, low byte first: 40 is written as 28 00 00 00.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

ZPD_FileRead HostFileReadOpen(const char16_t* path) {
  auto stream = std::make_unique<FileReadStream>();
  // On a failed read the stream is freed with its unique_ptr and null is returned.
  if (!ReadFileBytes(path, "HostFileReadOpen", &stream->bytes)) return nullptr;
  stream->host_file = true;
  FileReadStream* target = stream.get();
  return ToHandle<ZPD_FileRead>(
      CurrentHost().AddPlugInObject(HandleKind::FileRead, std::move(stream), target, "file read stream"));
}

ZPD_ImageInfo HostImageInfoLoad(ZPD_FileRead stream_handle, int32_t frame) {
  Host& host = CurrentHost();
  auto* stream = host.Resolve<FileReadStream>(stream_handle, HandleKind::FileRead, "HostImageInfoLoad");
  if (stream == nullptr) return nullptr;
  // Only streams opened by HostFileReadOpen, and only frame 0, are accepted.
  if (!stream->host_file || frame != 0) return nullptr;
  auto info = std::make_unique<ImageInfoObject>();
  HostBitmap pixels;
  // The file is fully decoded, but only its attributes are kept; the pixels are dropped.
  if (!DecodeImageFile(stream->bytes, &pixels, &info->info, nullptr)) return nullptr;
  ImageInfoObject* target = info.get();
  return ToHandle<ZPD_ImageInfo>(host.AddPlugInObject(HandleKind::ImageInfo, std::move(info), target, "image information"));
}

void HostImageInfoRelease(ZPD_ImageInfo info) {
  DestroyMade<ImageInfoObject>(info, HandleKind::ImageInfo, "HostImageInfoRelease");
}

int32_t HostImageInfoGetXResolution(ZPD_ImageInfo info) {
  return FieldOrZero(ResolveInfo(info, "HostImageInfoGetXResolution"), &ImageFileInfo::x_resolution);
}

int32_t HostImageInfoGetYResolution(ZPD_ImageInfo info) {
  return FieldOrZero(ResolveInfo(info, "HostImageInfoGetYResolution"), &ImageFileInfo::y_resolution);
}

int32_t HostImageInfoGetResolutionUnit(ZPD_ImageInfo info) {
  return FieldOrZero(ResolveInfo(info, "HostImageInfoGetResolutionUnit"), &ImageFileInfo::unit);
}

int HostImageInfoGetTag(ZPD_ImageInfo info, int32_t tag, float* value) {
  const ImageFileInfo* i = ResolveInfo(info, "HostImageInfoGetTag");
  if (i == nullptr || value == nullptr) return 0;
  // Only tags 282, 283 and 296 are answered, and only when the decoded attributes carry the
  // matching value; other cases return 0 and leave *value unchanged.
  if (tag == 282 && i->has_x_tag) return *value = i->x_tag, 1;
  if (tag == 283 && i->has_y_tag) return *value = i->y_tag, 1;
  // The unit as the attributes give it, so the resolutions and it agree.
  if (tag == 296 && (i->has_x_tag || i->has_y_tag)) return *value = static_cast<float>(i->unit), 1;
  return 0;
}

ZPD_Bitmap HostBitmapIOLoadFile(const char16_t* path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, "HostBitmapIOLoadFile", &bytes)) return nullptr;
  auto bitmap = std::make_unique<HostBitmap>();
  if (!DecodeImageFile(bytes, bitmap.get(), nullptr, nullptr)) return nullptr;
  return GiveBitmap(std::move(bitmap));
}

int HostBitmapIOSaveDib(ZPD_Bitmap bitmap, ZPD_ByteString out) {
  Host& host = CurrentHost();
  auto* text = host.Resolve<std::string>(out, HandleKind::ByteString, "HostBitmapIOSaveDib");
  if (text == nullptr) return 0;
  const int32_t format = HostBitmapGetFormat(bitmap);
  const int32_t width = HostBitmapGetWidth(bitmap), height = HostBitmapGetHeight(bitmap);
  // 24 gives 3 bytes a pixel, 32 and 544 give 4; any other format is refused.
  const int bytes_per_pixel = format == 24 ? 3 : format == 32 || format == 544 ? 4 : 0;
  if (bytes_per_pixel == 0 || width <= 0 || height <= 0) return 0;
  // Rows are padded to a multiple of 4 bytes: width 5 at 3 bytes gives (120 + 31) / 32 * 4 = 16,
  // 15 of data and 1 of padding.
  const uint64_t row = (uint64_t(width) * bytes_per_pixel * 8 + 31) / 32 * 4;
  if (row * uint64_t(height) > kMaxFileBytes) return 0;
  std::string dib;
  dib.reserve(40 + row * height);
  // A 40-byte header with a positive height, so rows are stored bottom to top as the loop below
  // writes them.
  PutLe32(&dib, 40);
  PutLe32(&dib, static_cast<uint32_t>(width));
  PutLe32(&dib, static_cast<uint32_t>(height));
  // Planes (1) fill the low 16 bits and the bit count the high 16.
  PutLe32(&dib, 1u | uint32_t(bytes_per_pixel * 8) << 16);  // planes, bits a pixel
  PutLe32(&dib, 0);                                         // BI_RGB
  PutLe32(&dib, static_cast<uint32_t>(row * height));
  for (int i = 0; i < 4; ++i) PutLe32(&dib, 0);  // resolution and colour counts
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* line = HostBitmapGetScanline(bitmap, y);
    // A missing scanline fails the whole call and leaves *text unchanged.
    if (line == nullptr) return 0;
    dib.append(reinterpret_cast<const char*>(line), static_cast<size_t>(width) * bytes_per_pixel);
    dib.append(row - static_cast<size_t>(width) * bytes_per_pixel, '\0');
  }
  *text = std::move(dib);
  return 1;
}

}  // namespace hostsim::ops
