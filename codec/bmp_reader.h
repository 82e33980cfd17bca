// A BMP held in memory read whole through the BMP module: its geometry,
// palette and delivered rows, top row first. A convenience for the callers of
// the module: the decode tool, the tests, the fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/bmp_module.h"
#include "codec/image_attributes.h"
#include "codec/progressive_feeder.h"

struct CCodec_BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  bool top_down = false;
  int32_t components = 0;
  bool alpha = false;  // the fourth byte of each pixel is alpha
  std::vector<uint32_t> palette;
  size_t row_bytes = 0;          // width x components
  std::vector<uint8_t> pixels;   // height rows of row_bytes
  std::vector<int32_t> row_order;
  CCodec_ImageAttributes attributes;
  std::string error;  // "header: ..." or "image: ..."
};

// Images of more than `max_bytes` delivered bytes, or of more than
// `max_pixels` pixels, are refused by the caller after the header is read.
inline CCodec_BmpImage Codec_ReadBmp(CCodec_BmpModule* module, const uint8_t* data, uint32_t size, uint32_t piece,
                                     uint64_t max_bytes = 1ull << 30, uint64_t max_pixels = UINT64_MAX) {
  struct Caller {
    CCodec_ProgressiveFeeder feeder;
    CCodec_BmpImage* image;
    static int Seek(void* context, uint32_t offset) { return static_cast<Caller*>(context)->feeder.Seek(offset); }
    static void Row(void* context, int32_t row, const uint8_t* bytes) {
      CCodec_BmpImage& image = *static_cast<Caller*>(context)->image;
      image.row_order.push_back(row);
      if (row >= 0 && row < image.height) std::memcpy(&image.pixels[row * image.row_bytes], bytes, image.row_bytes);
    }
  };
  CCodec_BmpImage image;
  Caller caller{CCodec_ProgressiveFeeder(data, size, piece), &image};
  module->seek_callback = Caller::Seek;
  module->row_callback = Caller::Row;
  CCodec_BmpContext* context = module->Start(&caller);
  if (!context) {
    image.error = "start: out of memory";
    return image;
  }
  int32_t entries = 0;
  const uint32_t* palette = nullptr;
  int result = caller.feeder.Run(module, context, [&] {
    return module->ReadHeader(context, &image.width, &image.height, &image.top_down, &image.components, &entries,
                              &palette, &image.attributes);
  });
  if (result != 1) {
    image.error = std::string("header: ") + module->GetLastError();
  } else {
    image.palette.assign(palette, palette + entries);
    image.alpha = Codec_BmpHasAlpha(context);
    image.row_bytes = static_cast<size_t>(image.width) * image.components;
    if (static_cast<uint64_t>(image.row_bytes) * image.height > max_bytes ||
        static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > max_pixels) {
      image.error = "image: too large";
    } else {
      image.pixels.assign(image.row_bytes * image.height, 0);
      result = caller.feeder.Run(module, context, [&] { return module->LoadImage(context); });
      if (result != 1) image.error = std::string("image: ") + (caller.feeder.Exhausted() ? "data ends" : module->GetLastError());
    }
  }
  module->Finish(context);
  return image;
}
