// CCITT data coded by libtiff, an encoder nobody here wrote: a one-strip
// MinIsWhite TIFF (its samples 1 = black) written to a temporary file, and
// its raw strip read back.
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace codec_test {

// The TIFF at a new temporary path, which the caller removes: `strip` is the
// coded strip when `raw`, else the image for libtiff to code.
inline std::string WriteOneStripTiff(int32_t width, int32_t height, uint16_t compression, uint32_t t4_options,
                                     const std::vector<uint8_t>& strip, bool raw) {
  char path[] = "/tmp/zv_ccitt_test_XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  TIFF* out = TIFFOpen(path, "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, t4_options);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
  if (raw) {
    TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(strip.data()), static_cast<tmsize_t>(strip.size()));
  } else {
    TIFFWriteEncodedStrip(out, 0, const_cast<uint8_t*>(strip.data()), static_cast<tmsize_t>(strip.size()));
  }
  TIFFClose(out);
  return path;
}

// An image (1 = black) coded by libtiff's CCITT encoders: G3 with the given
// T4Options, G4 (ending with EOFB), or modified Huffman.
inline std::vector<uint8_t> LibtiffEncode(const std::vector<uint8_t>& image, int32_t width, int32_t height,
                                          uint16_t compression, uint32_t t4_options) {
  const std::string path = WriteOneStripTiff(width, height, compression, t4_options, image, false);
  std::vector<uint8_t> coded;
  if (TIFF* in = TIFFOpen(path.c_str(), "r")) {
    uint64_t* counts = nullptr;
    if (TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts)) {
      coded.resize(counts[0]);
      TIFFReadRawStrip(in, 0, coded.data(), static_cast<tmsize_t>(coded.size()));
    }
    TIFFClose(in);
  }
  std::remove(path.c_str());
  return coded;
}

}  // namespace codec_test
