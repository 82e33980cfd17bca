// libpng read directly, as the reference for the JPEG and PNG module tests:
// the .djpeg.png references, and the pixels libpng itself gives for a file.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace image_oracle {

struct Image {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;
  int bit_depth = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> pixels;  // height rows of row_bytes
  const uint8_t* Row(uint32_t y) const { return pixels.data() + y * row_bytes; }
};

inline void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// libpng only warns about an ancillary chunk past its size limit and then
// allocates and clears all of it: a gigabyte for the damaged files. Refused
// here as the module refuses it, so such a chunk is skipped.
inline png_voidp Allocate(png_structp, png_alloc_size_t size) {
  return size > (32u << 20) ? nullptr : std::malloc(size);
}
inline void Release(png_structp, png_voidp block) { std::free(block); }
inline void OnWarning(png_structp, png_const_charp) {}

struct MemoryReader {
  const std::vector<uint8_t>* data;
  size_t at;
  static void Read(png_structp png, png_bytep out, png_size_t size) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (size > reader->data->size() - reader->at) png_error(png, "short");
    std::copy(reader->data->begin() + static_cast<std::ptrdiff_t>(reader->at),
              reader->data->begin() + static_cast<std::ptrdiff_t>(reader->at + size), out);
    reader->at += size;
  }
};

// The whole image with palette, low-depth grey and tRNS expanded; when
// `compose` is set a bKGD chunk is composed as libpng does with the file's
// gamma.
inline Image Read(const std::vector<uint8_t>& file, bool compose = false) {
  Image image;
  MemoryReader reader{&file, 0};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr, Allocate,
                                             Release);
  png_infop info = png_create_info_struct(png);
  // Outside the block that libpng's errors jump out of, so that its memory is
  // still released.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, MemoryReader::Read);
    png_read_info(png, info);
    png_set_expand(png);
    png_color_16p background = nullptr;
    if (compose && png_get_bKGD(png, info, &background)) {
      png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.channels = png_get_channels(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    image.row_bytes = png_get_rowbytes(png, info);
    image.pixels.assign(image.row_bytes * image.height, 0);
    rows.resize(image.height);
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + y * image.row_bytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    image.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace image_oracle

namespace image_oracle {

// The file gamma the PNG module assumes: 0.45455 unless the file has gAMA
// and no sRGB. 0 when libpng cannot read the header.
inline double FileGamma(const std::vector<uint8_t>& file) {
  volatile double result = 0;
  MemoryReader reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, MemoryReader::Read);
    png_read_info(png, info);
    double gamma = 0;
    result = !png_get_valid(png, info, PNG_INFO_sRGB) && png_get_gAMA(png, info, &gamma) ? gamma : 0.45455;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

}  // namespace image_oracle
