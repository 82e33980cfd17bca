// Our flate, LZW and predictors on real data that others encoded, against the
// pixels libtiff and libpng read from the same files.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/flate_module.h"
#include "codec/flate_scanline_decoder.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Outcome of one whole-buffer decode; consumed stays -1 unless DecodeToBuffer's return value is
// stored, and bytes holds a copy of the decoded output.
struct Decoded {
  int32_t consumed = -1;
  Bytes bytes;
};

// Runs the module's one-shot decoder over the entire source, with lzw choosing LZW over flate, and
// gives back the count it reports plus the output as a vector.
Decoded DecodeWhole(bool lzw, const Bytes& source, int32_t predictor, int32_t colours, int32_t bits,
                    int32_t columns) {
  CCodec_FlateModule module;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  Decoded result;
  // Callers hold this count against the source: BareStreams wants every byte of the stream
  // consumed, while the TIFF test only wants more than zero.
  result.consumed = module.DecodeToBuffer(lzw, source.data(), static_cast<uint32_t>(source.size()), true, predictor,
                                          colours, bits, columns, 0, &out, &size);
  // The output is copied before ZV_Release frees the heap buffer the module handed back, so the
  // vector owns its bytes.
  result.bytes.assign(out, out + size);
  ZV_Release(out, 0);
  return result;
}

// All rows of the flate row decoder, joined.
Bytes DecodeRows(const Bytes& source, int32_t width, int32_t height, int32_t colours, int32_t bits,
                 int32_t predictor) {
  CCodec_FlateModule module;
  // Colours, bits and width are passed a second time after the predictor, with the same values as
  // the first triple.
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(source.data(), static_cast<uint32_t>(source.size()), width,
                                                         height, colours, bits, predictor, colours, bits, width);
  Bytes out;
  // A decoder that cannot be created yields an empty result, which then fails against the
  // non-empty reference.
  if (!decoder) return out;
  // Each row is appended as exactly pitch bytes, so the joined rows match the packed reference
  // only when pitch equals the packed row size, such as 900 for 300 RGB 8-bit columns.
  const size_t pitch = static_cast<size_t>(static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch());
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* line = decoder->GetScanline(row);
    // A null row ends the loop early, so short data shows up as a shorter result.
    if (!line) break;
    out.insert(out.end(), line, line + pitch);
  }
  // The decoder is released through the concrete flate type it was created as, never deleted
  // directly.
  static_cast<CCodec_FlateScanlineDecoder*>(decoder)->Release();
  return out;
}

// Lists the regular files directly inside a test data folder (not its subfolders) whose extension,
// dot included, equals one of the given ones, compared case-sensitively.
std::vector<std::string> FilesIn(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(testdata::Path(folder))) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
      files.push_back(entry.path().string());
    }
  }
  // directory_iterator gives no fixed order, so sorting keeps the test's file sequence and
  // messages stable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RealDataTest, BareStreams) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* stream;
    int32_t predictor, colours, bits, columns;
    const char* raw;
  } cases[] = {
      {"gradient-rgb.lzw", 1, 3, 8, 300, "gradient-rgb.raw"},
      {"gradient-rgb-tiffpred2.lzw", 2, 3, 8, 300, "gradient-rgb.raw"},
      {"gray16-tiffpred2.lzw", 2, 1, 16, 130, "gray16.raw"},
      {"text-1bit.lzw", 1, 1, 1, 400, "text-1bit-black1.raw"},
      {"gradient-rgb-tiffpred2.zlib", 2, 3, 8, 300, "gradient-rgb.raw"},
      {"gray16-tiffpred2.zlib", 2, 1, 16, 130, "gray16.raw"},
      {"rose-rgb-png-nofilter.zlib", 15, 3, 8, 70, "rose-rgb.raw"},
      {"rose-rgb-png-sub.zlib", 10, 3, 8, 70, "rose-rgb.raw"},
      {"rose-rgb-png-up.zlib", 12, 3, 8, 70, "rose-rgb.raw"},
      {"rose-rgb-png-avg.zlib", 13, 3, 8, 70, "rose-rgb.raw"},
      {"rose-rgb-png-paeth.zlib", 14, 3, 8, 70, "rose-rgb.raw"},
      {"rose-rgb-png-mixed.zlib", 15, 3, 8, 70, "rose-rgb.raw"},
      {"gradient-rgb-png-mixed.zlib", 15, 3, 8, 300, "gradient-rgb.raw"},
      {"gray8-png-mixed.zlib", 15, 1, 8, 256, "gray8.raw"},
      {"gray16-png-mixed.zlib", 15, 1, 16, 130, "gray16.raw"},
      {"text-1bit-png-mixed.zlib", 15, 1, 1, 400, "text-1bit-white1.raw"},
  };
  for (const auto& c : cases) {
    const std::string folder = "tiff/generated/streams/";
    const Bytes source = testdata::Read(folder + c.stream);
    const Bytes raw = testdata::Read(folder + c.raw);
    ASSERT_FALSE(source.empty()) << c.stream;
    // A stream counts as LZW when its name contains ".lzw"; every other stream is decoded as
    // flate.
    const bool lzw = std::string(c.stream).find(".lzw") != std::string::npos;
    const Decoded whole = DecodeWhole(lzw, source, c.predictor, c.colours, c.bits, c.columns);
    EXPECT_EQ(whole.consumed, static_cast<int32_t>(source.size())) << c.stream;
    EXPECT_TRUE(whole.bytes == raw) << c.stream << ": " << whole.bytes.size() << " bytes, expected " << raw.size();
    // The row decoder comes from the flate module only, so LZW streams are checked whole and
    // nothing more.
    if (!lzw) {
      // Packed bytes per row, rounded up: 130 columns of 16-bit grey give 260, and 400 one-bit
      // columns give (400 + 7) / 8 = 50.
      const int32_t row_bytes = (c.colours * c.bits * c.columns + 7) / 8;
      // The row count comes from the reference size, so the row decoder is asked for exactly as
      // many rows as the raw file holds.
      const int32_t rows = static_cast<int32_t>(raw.size()) / row_bytes;
      EXPECT_TRUE(DecodeRows(source, c.columns, rows, c.colours, c.bits, c.predictor) == raw) << c.stream;
    }
  }
}

// Every LZW or Deflate strip or tile of the TIFF files, decoded from its raw
// bytes with our decoders and predictor 2, against libtiff's decoding of it.
TEST(RealDataTest, TiffStripsAgainstLibtiff) {
  ZV_REQUIRE_TESTDATA();
  // Null handlers keep libtiff quiet about the unusual files in the folders.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  std::vector<std::string> files = FilesIn("tiff", {".tif", ".tiff"});
  const std::vector<std::string> generated = FilesIn("tiff/generated", {".tif"});
  files.insert(files.end(), generated.begin(), generated.end());
  int pieces = 0;
  int files_used = 0;
  for (const std::string& path : files) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) continue;
    // Starting values for when the tag reads leave a field untouched.
    uint16_t compression = 1, predictor = 1, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const bool lzw = compression == COMPRESSION_LZW;
    const bool flate = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    // Only LZW and Deflate files have a predictor tag read; for the rest it stays 1 and the file
    // is skipped below anyway.
    if (lzw || flate) TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Predictor 2 of PDF works on big-endian 16-bit samples; libtiff's on the
    // file's byte order.
    const bool little_endian_16 = bits == 16 && predictor == 2 && !TIFFIsBigEndian(tiff);
    // Skipped: any other compression, any predictor besides none (1) and horizontal differencing
    // (2), and 16-bit differenced samples stored little-endian.
    if ((!lzw && !flate) || (predictor != 1 && predictor != 2) || little_endian_16) {
      TIFFClose(tiff);
      continue;
    }
    ++files_used;
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t columns = width;
    // A tile is decoded as rows of the tile's width, not the image's.
    if (tiled) TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &columns);
    // With separate planes each strip or tile holds one sample per pixel.
    const int32_t colours = planar == PLANARCONFIG_SEPARATE ? 1 : samples;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint64_t* byte_counts = nullptr;
    // libtiff owns the byte-count array; it is read here once and not freed.
    ASSERT_TRUE(TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &byte_counts)) << path;
    for (uint32_t piece = 0; piece < count; ++piece) {
      const auto raw_size = static_cast<tmsize_t>(byte_counts[piece]);
      Bytes raw(static_cast<size_t>(raw_size));
      const tmsize_t got = tiled ? TIFFReadRawTile(tiff, piece, raw.data(), raw_size)
                                 : TIFFReadRawStrip(tiff, piece, raw.data(), raw_size);
      ASSERT_EQ(got, raw_size) << path;
      // The full strip or tile size bounds libtiff's decode; a final strip that is shorter decodes
      // to fewer bytes.
      const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
      Bytes expected(static_cast<size_t>(size));
      const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tiff, piece, expected.data(), size)
                                     : TIFFReadEncodedStrip(tiff, piece, expected.data(), size);
      ASSERT_GT(decoded, 0) << path;
      // Trimming to the decoded count makes a short final strip comparable to our output.
      expected.resize(static_cast<size_t>(decoded));
      Decoded ours = DecodeWhole(lzw, raw, predictor, colours, bits, static_cast<int32_t>(columns));
      // libtiff hands 16-bit samples over in the machine's order.
      if (bits == 16 && TIFFIsByteSwapped(tiff)) {
        // Little-endian 16-bit files were skipped above, so any swapped file here is big-endian on
        // a little-endian machine; swapping each pair turns our big-endian 0x12 0x34 into
        // libtiff's 0x34 0x12.
        for (size_t i = 0; i + 1 < ours.bytes.size(); i += 2) std::swap(ours.bytes[i], ours.bytes[i + 1]);
      }
      EXPECT_GT(ours.consumed, 0) << path << " piece " << piece;
      EXPECT_TRUE(ours.bytes == expected) << path << " piece " << piece << ": " << ours.bytes.size()
                                          << " bytes, libtiff " << expected.size();
      // The row decoder's output is not swapped, so swapped 16-bit pieces are compared whole only.
      if (flate && !(bits == 16 && TIFFIsByteSwapped(tiff))) {
        // The product is taken in 64 bits before dividing, so wide tiles cannot overflow; 256 RGB
        // 8-bit columns give 768 bytes.
        const int32_t row_bytes = static_cast<int32_t>((static_cast<uint64_t>(colours) * bits * columns + 7) / 8);
        const Bytes rows = DecodeRows(raw, static_cast<int32_t>(columns),
                                      static_cast<int32_t>(expected.size()) / row_bytes, colours, bits, predictor);
        EXPECT_TRUE(rows == expected) << path << " piece " << piece << " row by row";
      }
      ++pieces;
    }
    TIFFClose(tiff);
  }
  // These floors fail the test if most files are skipped without anyone noticing.
  EXPECT_GE(files_used, 30);
  EXPECT_GE(pieces, 100);
}

// A PNG's joined compressed data together with libpng's reading of the same file, for comparison.
struct PngImage {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int bits = 0, colours = 0;
  Bytes idat;    // the joined IDAT data
  Bytes pixels;  // libpng's rows, untransformed

  // The rows with the padding bits at the end of each row cleared: PNG leaves
  // their value open, and libpng does not hand them over.
  Bytes WithoutPadding(Bytes rows) const {
    // Bits per row as stored: 5 one-bit grey pixels give 5 bits, so 1 byte with 3 spare bits.
    const uint64_t row_bits = uint64_t{width} * static_cast<uint64_t>(colours * bits);
    const size_t row_bytes = static_cast<size_t>((row_bits + 7) / 8);
    const int spare = static_cast<int>(row_bytes * 8 - row_bits);
    // A zero row size returns early as well, since the loop below would otherwise never advance.
    if (spare == 0 || row_bytes == 0) return rows;
    for (size_t end = row_bytes; end <= rows.size(); end += row_bytes) {
      // With 3 spare bits the mask is 0xFF << 3, kept to 0xF8, clearing the low 3 bits of each
      // row's last byte; a trailing partial row is left untouched.
      rows[end - 1] = static_cast<uint8_t>(rows[end - 1] & (0xFF << spare));
    }
    return rows;
  }
};

// libpng must not get control back from an error handler, so it jumps to the setjmp in ReadPng;
// warnings are dropped.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

PngImage ReadPng(const std::string& path) {
  PngImage image;
  // testdata::Read takes a path relative to the data folder, so the folder and its separator are
  // cut from the front.
  const Bytes file = testdata::Read(path.substr(testdata::Dir().size() + 1));
  // IHDR and the IDAT chunks, walking the chunk list.
  if (file.size() < 8 + 25) return image;
  bool interlaced = false;
  // Each chunk is a 4-byte big-endian length, a 4-byte type, its data and a 4-byte CRC, hence 12 +
  // length per step; CRCs are not checked.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = (uint32_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    // A length running past the end of the file stops the walk; the subtraction cannot wrap
    // because the loop condition keeps at + 12 within the size.
    if (length > file.size() - at - 12) return image;
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                           file.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    const uint8_t* data = file.data() + at + 8;
    // Byte 12 of IHDR is the interlace method; any non-zero value marks the file as interlaced.
    if (type == "IHDR" && length >= 13) interlaced = data[12] != 0;
    if (type == "IDAT") image.idat.insert(image.idat.end(), data, data + length);
    at += 12 + length;
  }
  // Interlaced data is not one plain run of rows, so such files and files without image data are
  // left with ok false.
  if (interlaced || image.idat.empty()) return image;

  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<Bytes> rows;
  // setjmp gives 0 on the first pass; after a libpng error it returns again through OnPngError,
  // skipping the rest and leaving ok false.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    // No transforms are set, so depth and channels describe the rows as stored, with palette
    // images giving one channel of indices.
    image.bits = png_get_bit_depth(png, info);
    image.colours = png_get_channels(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    for (uint32_t row = 0; row < image.height; ++row) {
      Bytes line(row_bytes);
      // Rows are read one at a time into the packed layout that png_get_rowbytes reported.
      png_read_row(png, line.data(), nullptr);
      image.pixels.insert(image.pixels.end(), line.begin(), line.end());
    }
    image.ok = true;
  }
  // Reached on both the normal path and the error path, so the structs and the file are always
  // released.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return image;
}

// A non-interlaced PNG's joined IDAT data is flate data with predictor 15.
TEST(RealDataTest, PngIdatAgainstLibpng) {
  ZV_REQUIRE_TESTDATA();
  std::vector<std::string> files;
  for (const char* folder : {"png", "png/pngsuite", "png/libpng-testpngs"}) {
    const std::vector<std::string> more = FilesIn(folder, {".png"});
    files.insert(files.end(), more.begin(), more.end());
  }
  int compared = 0;
  for (const std::string& path : files) {
    const PngImage image = ReadPng(path);
    // Interlaced files, files without image data and files libpng could not read are skipped.
    if (!image.ok) continue;
    const auto width = static_cast<int32_t>(image.width);
    const Decoded ours = DecodeWhole(false, image.idat, 15, image.colours, image.bits, width);
    // Padding bits are cleared on both sides, since libpng's rows carry whatever the file held
    // there.
    EXPECT_TRUE(image.WithoutPadding(ours.bytes) == image.WithoutPadding(image.pixels)) << path << ": " << ours.bytes.size() << " bytes, libpng "
                                            << image.pixels.size();
    const Bytes rows = DecodeRows(image.idat, width, static_cast<int32_t>(image.height), image.colours, image.bits, 15);
    EXPECT_TRUE(image.WithoutPadding(rows) == image.WithoutPadding(image.pixels)) << path << " row by row";
    ++compared;
  }
  EXPECT_GE(compared, 100);
}

}  // namespace
