// The TIFF module on arbitrary data read from a memory stream: every frame's
// information, and each frame decoded into the bitmap a hash of the input
// picks (32-bit through the RGBA reader or the CMYK and straight-alpha paths,
// or the 1-, 8- and 24-bit scanline paths). A small decoded frame is written
// back through the encoder and read again, which must give the same pixels.
// Like the decode tool, the caller refuses bitmaps above its own limit
// (2^24 pixels here); the module itself decodes into what it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/icc_module.h"
#include "codec/image_attributes.h"
#include "codec/tiff_module.h"
#include "core/memory_stream.h"
#include "graphics/dib.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 24;
constexpr int32_t kMaxFrames = 8;

void Require(bool ok) {
  if (!ok) std::abort();
}

void RoundTrip(CCodec_TiffModule& module, const CZV_DIBitmap& bitmap) {
  IZV_MemoryStream* out = ZV_CreateMemoryStream(true);
  if (!out) return;
  const CZV_DIBSource* source = &bitmap;
  if (module.EncodeFrames(out, &source, 1, nullptr)) {
    CCodec_TiffContext* context = module.CreateDecoder(out);
    Require(context != nullptr);
    int32_t width = 0, height = 0;
    Require(module.LoadFrameInfo(context, 0, &width, &height, nullptr, nullptr, nullptr));
    Require(width == bitmap.GetWidth() && height == bitmap.GetHeight());
    CZV_DIBitmap back;
    if (back.Create(width, height, bitmap.GetFormat()) && bitmap.GetBPP() == 24) {
      Require(module.DecodeFrame(context, &back));
      for (int32_t y = 0; y < height; ++y) {
        Require(std::memcmp(back.GetScanline(y), bitmap.GetScanline(y), static_cast<size_t>(width) * 3) == 0);
      }
    }
    module.DestroyDecoder(context);
  }
  out->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  static const int32_t kFormats[4] = {ZV_FMT_ARGB32, ZV_FMT_RGB24, ZV_FMT_RGB8, ZV_FMT_RGB1};
  CCodec_IccModule icc;
  CCodec_TiffModule module(&icc);
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data), size, false);
  if (!stream) return 0;
  CCodec_TiffContext* context = module.CreateDecoder(stream);
  if (context) {
    int32_t count = 0;
    Require(module.GetFrameCount(context, &count) == count && count >= 0);
    for (int32_t frame = 0; frame < count && frame < kMaxFrames; ++frame) {
      int32_t width = 0, height = 0, components = 0, bits = 0;
      CCodec_ImageExtras extras;
      CCodec_ImageAttributes attributes;
      attributes.extras = &extras;
      if (!module.LoadFrameInfo(context, frame, &width, &height, &components, &bits, &attributes)) continue;
      Require(width >= 0 && height >= 0);
      if (!width || !height || static_cast<int64_t>(width) * height > kMaxPixels) continue;
      CZV_DIBitmap bitmap;
      if (!bitmap.Create(width, height, kFormats[(hash >> (frame * 2)) & 3])) continue;
      if (module.DecodeFrame(context, &bitmap) && static_cast<int64_t>(width) * height <= 1 << 16) {
        RoundTrip(module, bitmap);
      }
    }
    module.DestroyDecoder(context);
  }
  stream->Release();
  return 0;
}
