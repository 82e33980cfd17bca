// The TIFF module against libtiff's tiff2rgba, the uncompressed .ref.tif
// samples and the netpbm references of the shared test data, CMYK against
// the built-in grid and Little CMS's tificc, and written files read back with
// tiffdump and libtiff.
#include "codec/tiff_module.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "codec/image_attributes.h"
#include "codec/rgb_rows.h"
#include "codec/tests/pnm_oracle.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/tests/oracle_tools.h"
#include "graphics/dib.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

struct Decoded {
  bool opened = false;
  int32_t frames = 0;
  int32_t width = 0, height = 0, components = 0, bits = 0;
  Bitmap bitmap;
  bool decoded = false;
};

// Opens the file, creates a decoder context, counts frames, loads the chosen frame's info and
// decodes it into a new bitmap of the given format; the context is destroyed before the stream is
// released.
Decoded Decode(ICodec_TiffModule& module, const std::string& path, int32_t format, int32_t frame = 0,
               CCodec_ImageAttributes* attributes = nullptr) {
  Decoded result;
  IZV_FileRead* stream = ZV_CreateFileRead(path.c_str());
  if (!stream) return result;
  CCodec_TiffContext* context = module.CreateDecoder(stream);
  result.opened = context != nullptr;
  if (context) {
    module.GetFrameCount(context, &result.frames);
    if (module.LoadFrameInfo(context, frame, &result.width, &result.height, &result.components, &result.bits,
                             attributes) &&
        static_cast<int64_t>(result.width) * result.height <= (1 << 24)) {
      result.bitmap.reset(new CZV_DIBitmap);
      if (result.bitmap->Create(result.width, result.height, format)) {
        result.decoded = module.DecodeFrame(context, result.bitmap.get());
      }
    }
    module.DestroyDecoder(context);
  }
  stream->Release();
  return result;
}

// Samples of an uncompressed contiguous TIFF as libtiff reads its strips.
struct Samples {
  // orientation starts at 1 and photometric at 0 in case the tags cannot be read.
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, photometric = 0, orientation = 1;
  Bytes data;  // rows of width x samples bytes (8-bit samples only)
};

// Reads the tags of any file that opens, but returns true only for 8-bit, contiguous, stripped
// files whose scanlines all read; callers use photometric even when it returns false.
bool ReadSamples(const std::string& path, Samples* out) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &out->width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &out->height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &out->samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &out->bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &out->orientation);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &out->photometric);
  uint16_t planar = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  bool ok = out->bits == 8 && planar == 1 && !TIFFIsTiled(tiff);
  const size_t row = static_cast<size_t>(out->width) * out->samples;
  // A zero-length line keeps the loop from running for unsupported layouts.
  Bytes line(ok ? static_cast<size_t>(TIFFScanlineSize(tiff)) : 0);
  for (uint32_t y = 0; ok && y < out->height; ++y) {
    ok = TIFFReadScanline(tiff, line.data(), y, 0) >= 0;
    // Only width × samples bytes of each scanline are kept, so the rows are packed back to back.
    out->data.insert(out->data.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(row));
  }
  TIFFClose(tiff);
  return ok;
}

// The largest difference between a B, G, R, A bitmap and R, G, B(, A) samples.
int Compare(const CZV_DIBitmap& bitmap, const Bytes& rgb, int channels) {
  int most = 0;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const uint8_t* want = &rgb[(static_cast<size_t>(y) * bitmap.GetWidth() + x) * channels];
      const uint8_t got[4] = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]};
      for (int c = 0; c < channels; ++c) most = std::max(most, std::abs(got[c] - want[c]));
    }
  }
  return most;
}

// Relative names under tiff and tiff/generated; files containing ".ref." are left out because they
// serve as references for the others.
std::vector<std::string> TiffFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"tiff", "tiff/generated"}) {
    for (const auto& entry : std::filesystem::directory_iterator(testdata::Path(folder))) {
      const std::string name = entry.path().filename().string();
      const std::string extension = entry.path().extension().string();
      if ((extension == ".tif" || extension == ".tiff") && name.find(".ref.") == std::string::npos) {
        files.push_back(std::string(folder) + "/" + name);
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(TiffModuleRealFiles, MatchTiff2rgbaReferencesAndNetpbm) {
  ZV_REQUIRE_TESTDATA();
  CCodec_IccModule icc;
  CCodec_TiffModule module(&icc);
  oracle::ScratchFolder folder;
  int compared = 0;
  for (const std::string& file : TiffFiles()) {
    SCOPED_TRACE(file);
    const std::string path = testdata::Path(file);
    const Decoded decoded = Decode(module, path, ZV_FMT_ARGB32);
    // Every listed file must decode; a failure stops the test at that file.
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.frames, 1);
    const CZV_DIBitmap& bitmap = *decoded.bitmap;
    std::string oracles;
    Samples stored;
    // The path without its last extension, used to find the sibling reference files.
    const std::string stem = path.substr(0, path.rfind('.'));
    const bool has_ref = std::filesystem::exists(stem + ".ref.tif");
    // Tiled files and 16-bit samples have no strips of 8-bit samples to read.
    const bool have_samples = ReadSamples(has_ref ? stem + ".ref.tif" : path, &stored);
    const bool cmyk = stored.photometric == PHOTOMETRIC_SEPARATED;
    if (cmyk) {
      ASSERT_TRUE(have_samples);
      // CMYK goes through the built-in grid (no profile in these files).
      Bytes rgb;
      // One pixel per step of stored.samples, taking the first four samples as C, M, Y, K.
      for (size_t i = 0; i < stored.data.size(); i += stored.samples) {
        uint8_t r, g, b;
        Codec_CmykToRgb(stored.data[i], stored.data[i + 1], stored.data[i + 2], stored.data[i + 3], r, g, b);
        rgb.insert(rgb.end(), {r, g, b});
      }
      EXPECT_EQ(Compare(bitmap, rgb, 3), 0);
      oracles += " CMYK grid on .ref.tif";
    } else if (stored.orientation == 1 && !(stored.photometric == PHOTOMETRIC_RGB && stored.samples == 4 &&
                                            file.find("alpha") != std::string::npos)) {
      // (tiff2rgba premultiplies unassociated alpha; the bitmaps keep it
      // straight, as stored.)
      ASSERT_TRUE(oracle::Run("tiff2rgba -c none '" + path + "' '" + (folder / "rgba.tif") + "' 2>/dev/null"));
      Samples rgba;
      ASSERT_TRUE(ReadSamples(folder / "rgba.tif", &rgba));
      // tiff2rgba writes one channel count for every pixel, so the comparison uses the count the
      // written file reports.
      EXPECT_EQ(Compare(bitmap, rgba.data, rgba.samples), 0);
      oracles += " tiff2rgba";
    }
    // A second oracle for RGB and grey: the stored samples themselves, rows in stored order.
    if (!cmyk && have_samples && (stored.photometric == PHOTOMETRIC_RGB || stored.photometric == PHOTOMETRIC_MINISBLACK)) {
      // The stored samples, rows as stored whatever the orientation.
      Bytes rgb;
      const int channels = stored.photometric == PHOTOMETRIC_RGB ? 3 : 1;
      const int alpha = stored.photometric == PHOTOMETRIC_RGB && stored.samples == 4 ? 1 : 0;
      for (size_t i = 0; i < stored.data.size(); i += stored.samples) {
        // Grey is copied into all three channels, so a sample 0x40 becomes 0x40, 0x40, 0x40.
        for (int c = 0; c < 3; ++c) rgb.push_back(stored.data[i + (channels == 3 ? c : 0)]);
        // For RGB with a fourth sample, that sample is compared as alpha.
        if (alpha) rgb.push_back(stored.data[i + 3]);
      }
      EXPECT_EQ(Compare(bitmap, rgb, 3 + alpha), 0);
      oracles += has_ref ? " .ref.tif" : " stored samples";
    }
    for (const char* extension : {".ppm", ".pgm", ".pbm"}) {
      if (!std::filesystem::exists(stem + extension)) continue;
      pnm_oracle::Image image;
      ASSERT_TRUE(pnm_oracle::Parse(oracle::ReadFile(stem + extension), &image));
      // Up to one netpbm sibling per extension; 16-bit frames may differ by one step from the
      // reference, 8-bit frames by none.
      EXPECT_LE(Compare(bitmap, image.rgb, 3), decoded.bits == 16 ? 1 : 0);
      oracles += std::string(" ") + extension;
    }
    // A 24-bit bitmap takes 8-bit RGB frames only.
    const Decoded rgb24 = Decode(module, path, ZV_FMT_RGB24);
    // The expectation: only 8-bit three-component RGB files whose names do not mention "tiled"
    // decode into 24 bits.
    const bool rgb_layout = stored.photometric == PHOTOMETRIC_RGB && decoded.components == 3 && decoded.bits == 8 &&
                            !file.empty() && file.find("tiled") == std::string::npos;
    EXPECT_EQ(rgb24.decoded, rgb_layout);
    if (rgb24.decoded) {
      int wrong = 0;
      for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
          // The first three bytes of each 4-byte pixel must match the 24-bit pixel byte for byte,
          // both being B, G, R.
          wrong += std::memcmp(rgb24.bitmap->GetScanline(y) + x * 3, bitmap.GetScanline(y) + x * 4, 3) != 0;
        }
      }
      EXPECT_EQ(wrong, 0);
      oracles += " (and the 24-bit path)";
    }
    // Every file must have been checked against at least one reference.
    EXPECT_FALSE(oracles.empty());
    std::printf("compared %s:%s\n", file.c_str(), oracles.c_str());
    ++compared;
  }
  // The floor catches a data folder that has gone missing or been emptied.
  EXPECT_GT(compared, 60);
}

TEST(TiffModuleRealFiles, DamagedFilesFailOrDecodeQuietly) {
  ZV_REQUIRE_TESTDATA();
  CCodec_TiffModule module;
  int files = 0, decoded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testdata::Path("tiff/fuzz"))) {
    const Decoded result = Decode(module, entry.path().string(), ZV_FMT_ARGB32);
    // Success counts only for the report; the test asks just that every file is run through
    // without a crash.
    decoded += result.decoded;
    ++files;
  }
  // The exact count catches files added to or lost from the folder.
  EXPECT_EQ(files, 39);
  std::printf("compared tiff/fuzz: %d files read without fault, %d decoded\n", files, decoded);
}

// A TIFF written with libtiff directly, one strip, uncompressed.
void WriteTiff(const std::string& path, uint32_t width, uint32_t height, uint16_t samples, uint16_t bits,
               uint16_t photometric, const Bytes& data, const Bytes& profile = {}) {
  // ROWSPERSTRIP equal to the height puts the whole image in strip 0; no compression tag is set.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  if (photometric == PHOTOMETRIC_PALETTE) {
    // Red, green and blue tables of 2^bits entries each, filled with i × 1000; with 4 bits, index
    // 2 has red 2000, green 18000 and blue 34000.
    std::vector<uint16_t> map(3u << bits);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 1000);
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + (1 << bits), map.data() + (2 << bits));
  }
  if (!profile.empty()) TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
  // The whole sample buffer is one strip; libtiff takes a non-const pointer, hence the cast.
  TIFFWriteEncodedStrip(tiff, 0, const_cast<uint8_t*>(data.data()), static_cast<tmsize_t>(data.size()));
  TIFFClose(tiff);
}

TEST(TiffModule, ScanlinePathsTakeOnlyTheirExactLayout) {
  oracle::ScratchFolder folder;
  CCodec_TiffModule module;
  const std::string path = folder / "f.tif";
  // 4-bit palette: unpacked high nibble first, the palette's high bytes.
  WriteTiff(path, 5, 1, 1, 4, PHOTOMETRIC_PALETTE, {0x12, 0x34, 0xF0});
  Decoded d = Decode(module, path, ZV_FMT_RGB8);
  ASSERT_TRUE(d.decoded);
  EXPECT_EQ(Bytes(d.bitmap->GetScanline(0), d.bitmap->GetScanline(0) + 5), (Bytes{1, 2, 3, 4, 15}));
  // The colour is A, R, G, B from the top byte down, each taken from a table entry's high byte:
  // 2000 >> 8 = 7, 18000 >> 8 = 70, 34000 >> 8 = 132.
  EXPECT_EQ(d.bitmap->GetPalette()[2], 0xFF000000u | (2000 >> 8) << 16 | (18000 >> 8) << 8 | 34000 >> 8);
  // 1-bit palette into a 1-bit bitmap.
  WriteTiff(path, 10, 1, 1, 1, PHOTOMETRIC_PALETTE, {0xA5, 0x80});
  d = Decode(module, path, ZV_FMT_RGB1);
  ASSERT_TRUE(d.decoded);
  // Ten 1-bit pixels are copied without unpacking, so the first byte stays 0xA5.
  EXPECT_EQ(d.bitmap->GetScanline(0)[0], 0xA5);
  // Layouts whose bits add up but whose samples differ are refused: three
  // 4-bit samples (12 bits) are no 24-bit pixel, two 4-bit samples no 8-bit
  // one, and grey is no palette.
  WriteTiff(path, 4, 1, 3, 4, PHOTOMETRIC_RGB, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  EXPECT_FALSE(Decode(module, path, ZV_FMT_RGB24).decoded);
  WriteTiff(path, 4, 1, 2, 4, PHOTOMETRIC_PALETTE, {0x12, 0x34, 0x56, 0x78});
  EXPECT_FALSE(Decode(module, path, ZV_FMT_RGB8).decoded);
  WriteTiff(path, 4, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {1, 2, 3, 4});
  EXPECT_FALSE(Decode(module, path, ZV_FMT_RGB8).decoded);
  // The same grey file that the palette format refuses decodes into 32 bits.
  EXPECT_TRUE(Decode(module, path, ZV_FMT_ARGB32).decoded);
  // The bitmap must have the frame's size.
  IZV_FileRead* stream = ZV_CreateFileRead(path.c_str());
  CCodec_TiffContext* context = module.CreateDecoder(stream);
  // Null outputs are accepted; frame 1 does not exist in this single-frame file.
  ASSERT_TRUE(module.LoadFrameInfo(context, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(module.LoadFrameInfo(context, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
  CZV_DIBitmap wrong;
  ASSERT_TRUE(wrong.Create(5, 1, ZV_FMT_ARGB32));
  // The frame is 4 by 1, so a 5 by 1 bitmap is refused.
  EXPECT_FALSE(module.DecodeFrame(context, &wrong));
  module.DestroyDecoder(context);
  stream->Release();
}

// RGB strips go straight into the bitmap's rows: libtiff's RGBA reader
// (channels swapped) gives the same bytes, over strips that do not divide
// the height, odd widths and both codings; a damaged strip fails.
TEST(TiffModule, RgbStripsAreLibtiffsRgba) {
  oracle::ScratchFolder folder;
  CCodec_TiffModule module;
  const std::string path = folder / "rgb.tif";
  // A fixed seed makes every run write the same pixels.
  std::mt19937 rng(67);
  struct Case {
    uint32_t width, height, rows_per_strip;
    uint16_t compression;
  } cases[] = {{1, 1, 1, COMPRESSION_NONE}, {7, 30, 7, COMPRESSION_LZW}, {33, 17, 4, COMPRESSION_NONE},
               {64, 9, 100, COMPRESSION_LZW}, {5, 12, 12, COMPRESSION_ADOBE_DEFLATE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Bytes pixels(static_cast<size_t>(c.width) * c.height * 3);
    // About one byte in seven is zero; the others take a fresh random value.
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng() % 7 ? rng() : 0);
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, c.rows_per_strip);
    for (uint32_t y = 0; y < c.height; ++y) TIFFWriteScanline(out, pixels.data() + y * c.width * 3, y, 0);
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    std::vector<uint32_t> raster(static_cast<size_t>(c.width) * c.height);
    // Top-left orientation puts row 0 at the top, and each pixel is packed with R in the low byte
    // and A in the top byte.
    ASSERT_TRUE(TIFFReadRGBAImageOriented(in, c.width, c.height, raster.data(), ORIENTATION_TOPLEFT, 1));
    TIFFClose(in);
    const Decoded d = Decode(module, path, ZV_FMT_ARGB32);
    ASSERT_TRUE(d.decoded);
    for (uint32_t y = 0; y < c.height; ++y) {
      const uint8_t* row = d.bitmap->GetScanline(static_cast<int32_t>(y));
      for (uint32_t x = 0; x < c.width; ++x) {
        const uint32_t want = raster[y * c.width + x];  // A, B, G, R from the top byte down
        // Our B, G, R, A bytes are packed in the same order so the two words can be compared
        // directly.
        const uint32_t got = static_cast<uint32_t>(row[x * 4 + 3]) << 24 | row[x * 4] << 16 | row[x * 4 + 1] << 8 |
                             row[x * 4 + 2];
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }
  }
  // The last case's file with its strip data cut short: refused.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  // Cutting the file to a third of its size leaves the deflate case's strip incomplete.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size) / 3);
  EXPECT_FALSE(Decode(module, path, ZV_FMT_ARGB32).decoded);
}

// The chosen kernel and the portable loop give the same bytes over random
// rows of every length around the kernel's steps.
TEST(TiffModule, RgbToBgraKernelsAgree) {
  std::mt19937 rng(3);
  // Lengths 0 to 69 pixels, so each kernel step length and the leftovers around it get exercised.
  for (int32_t pixels = 0; pixels < 70; ++pixels) {
    Bytes rgb(static_cast<size_t>(pixels) * 3);
    for (uint8_t& b : rgb) b = static_cast<uint8_t>(rng());
    // One extra byte set to 0x5A past the 4 × pixels output makes any write beyond the end
    // visible.
    Bytes fast(static_cast<size_t>(pixels) * 4 + 1, 0x5A), plain = fast;
    Codec_RgbToBgra(rgb.data(), fast.data(), pixels);
    Codec_RgbToBgraPortable(rgb.data(), plain.data(), pixels);
    ASSERT_EQ(fast, plain) << pixels;
    for (int32_t x = 0; x < pixels; ++x) {
      // Blue comes from the third input byte and red from the first; green is covered by the
      // equality with the fast output.
      ASSERT_EQ(plain[x * 4], rgb[x * 3 + 2]);
      ASSERT_EQ(plain[x * 4 + 2], rgb[x * 3]);
      ASSERT_EQ(plain[x * 4 + 3], 0xFF);
    }
    ASSERT_EQ(plain.back(), 0x5A);
  }
}

TEST(TiffModule, CmykWithAProfileGoesThroughIt) {
  const std::string profile_path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  // Skipped, with the reason given, on systems that lack the profile file.
  ZV_REQUIRE(std::filesystem::exists(profile_path), "the CMYK profile " + profile_path + " (libgs-common)");
  oracle::ScratchFolder folder;
  const Bytes profile = oracle::ReadFile(profile_path);
  Bytes samples;
  for (int i = 0; i < 64; ++i) {
    // 64 pixels for an 8 by 8 image, with four samples varying independently.
    samples.insert(samples.end(), {uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 37), uint8_t(i % 8 * 32)});
  }
  WriteTiff(folder / "cmyk.tif", 8, 8, 4, 8, PHOTOMETRIC_SEPARATED, samples, profile);
  CCodec_IccModule icc;
  CCodec_TiffModule module(&icc);
  const Decoded decoded = Decode(module, folder / "cmyk.tif", ZV_FMT_ARGB32);
  ASSERT_TRUE(decoded.decoded);
  // tificc applies the embedded profile towards sRGB.
  ASSERT_TRUE(oracle::Run("tificc -t0 '" + (folder / "cmyk.tif") + "' '" + (folder / "rgb.tif") + "' 2>/dev/null"));
  Samples rgb;
  ASSERT_TRUE(ReadSamples(folder / "rgb.tif", &rgb));
  ASSERT_EQ(rgb.samples, 3);
  EXPECT_LE(Compare(*decoded.bitmap, rgb.data, 3), 1);
  // Tiles (the right and bottom ones partly outside) give the same pixels.
  ASSERT_TRUE(oracle::Run("tiffcp -t -w 16 -l 16 '" + (folder / "cmyk.tif") + "' '" + (folder / "tiled.tif") + "'"));
  const Decoded tiled = Decode(module, folder / "tiled.tif", ZV_FMT_ARGB32);
  ASSERT_TRUE(tiled.decoded);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(tiled.bitmap->GetScanline(y), decoded.bitmap->GetScanline(y), 32), 0);
  // Without the ICC module the grid converts.
  CCodec_TiffModule plain;
  const Decoded grid = Decode(plain, folder / "cmyk.tif", ZV_FMT_ARGB32);
  ASSERT_TRUE(grid.decoded);
  uint8_t r, g, b;
  // Samples 4 to 7 are pixel 1, whose red and blue sit at bytes 6 and 4 of row 0 in B, G, R, A
  // order.
  Codec_CmykToRgb(samples[4], samples[5], samples[6], samples[7], r, g, b);
  EXPECT_EQ(grid.bitmap->GetScanline(0)[6], r);
  EXPECT_EQ(grid.bitmap->GetScanline(0)[4], b);
}

// Fills every byte of each row's pitch, padding included, with a pattern derived from column, row
// and seed, so the same seed always gives the same bitmap.
Bitmap MakeBitmap(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  Bitmap bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t i = 0; i < bitmap->GetPitch(); ++i) row[i] = static_cast<uint8_t>((i * 31 + y * 7 + seed) * 13 >> 2);
  }
  return bitmap;
}

TEST(TiffModule, PagesWrittenAndReadBack) {
  oracle::ScratchFolder folder;
  std::vector<Bitmap> bitmaps;
  // One page per format; the 1-bit page gets a two-colour palette so the colour map can be checked
  // later.
  bitmaps.push_back(MakeBitmap(33, 5, ZV_FMT_RGB1, 1));
  bitmaps.back()->SetPaletteColour(0, 0xFF102030);
  bitmaps.back()->SetPaletteColour(1, 0xFFF0E0D0);
  bitmaps.push_back(MakeBitmap(17, 4, ZV_FMT_RGB8, 2));
  bitmaps.push_back(MakeBitmap(13, 6, ZV_FMT_RGB24, 3));
  bitmaps.push_back(MakeBitmap(9, 3, ZV_FMT_ARGB32, 4));
  bitmaps.push_back(MakeBitmap(9, 3, ZV_FMT_RGB32, 5));
  std::vector<const CZV_DIBSource*> sources;
  for (const Bitmap& bitmap : bitmaps) sources.push_back(bitmap.get());
  CCodec_ImageAttributes attributes;
  attributes.x_resolution = 300;
  attributes.y_resolution = 150;
  attributes.resolution_unit = kCodecUnitInch;
  attributes.author = "Zelvo test";
  std::memcpy(attributes.time, "2024:05:06 07:08:09", 20);
  // Every page shares one attribute record.
  std::vector<const CCodec_ImageAttributes*> records(sources.size(), &attributes);

  const std::string path = folder / "pages.tif";
  IZV_FileWrite* stream = ZV_CreateFileWrite(path.c_str());
  ASSERT_NE(stream, nullptr);
  CCodec_TiffModule module;
  ASSERT_TRUE(module.EncodeFrames(stream, sources.data(), static_cast<int32_t>(sources.size()), records.data()));
  stream->Release();

  // tiffdump lists each directory's tags.
  const std::string dump = oracle::Capture("tiffdump '" + path + "'");
  for (int page = 1; page <= 5; ++page) {
    // Each page must carry its own number out of 5.
    EXPECT_NE(dump.find("PageNumber (297) SHORT (3) 2<" + std::to_string(page) + " 5>"), std::string::npos) << dump;
  }
  size_t pages = 0;
  // Counts every occurrence by resuming one character past each match; every directory must be
  // marked as a page.
  for (size_t at = 0; (at = dump.find("SubFileType (254) LONG (4) 1<2>", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 5u);
  // Straight alpha is unassociated (2); the unused byte unspecified (0).
  EXPECT_NE(dump.find("ExtraSamples (338) SHORT (3) 1<2>"), std::string::npos);
  EXPECT_NE(dump.find("ExtraSamples (338) SHORT (3) 1<0>"), std::string::npos);
  // 32773 is PackBits, and predictor 2 is horizontal differencing.
  EXPECT_NE(dump.find("Compression (259) SHORT (3) 1<32773>"), std::string::npos);
  EXPECT_NE(dump.find("Predictor (317) SHORT (3) 1<2>"), std::string::npos);
  // The attributes' author shows up as the Software tag, 11 bytes including the terminating null.
  EXPECT_NE(dump.find("Software (305) ASCII (2) 11<Zelvo test\\0>"), std::string::npos) << dump;

  // libtiff reads every page back with the bitmap's samples.
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  EXPECT_EQ(TIFFNumberOfDirectories(tiff), 5u);
  for (size_t page = 0; page < bitmaps.size(); ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(TIFFSetDirectory(tiff, static_cast<tdir_t>(page)));
    const CZV_DIBitmap& bitmap = *bitmaps[page];
    // Packed row bytes: 33 one-bit pixels give 5, and 13 24-bit pixels give 39.
    const int32_t bytes = (bitmap.GetWidth() * bitmap.GetBPP() + 7) / 8;
    Bytes line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    // libtiff's scanline size must equal the packed row, so the rows were written without padding.
    ASSERT_EQ(line.size(), static_cast<size_t>(bytes));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      ASSERT_GE(TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0), 0);
      Bytes expected(bitmap.GetScanline(y), bitmap.GetScanline(y) + bytes);
      if (bitmap.GetBPP() > 8) {
        // Bitmap pixels are B, G, R(, A); swapping the first and third bytes gives the file's R,
        // G, B(, A).
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) std::swap(expected[x * bitmap.GetBPP() / 8], expected[x * bitmap.GetBPP() / 8 + 2]);
      }
      if (bitmap.GetBPP() == 1) {
        // The padding bits of the last byte are the writer's.
        line.back() &= 0x80;
        expected.back() &= 0x80;
      }
      EXPECT_EQ(line, expected) << y;
    }
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (page == 0) {
      ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue));
      // The palette's 8-bit components are stored scaled by 256: 0xF0 becomes 0xF000.
      EXPECT_EQ(red[1], 0xF0 * 256);
      EXPECT_EQ(blue[0], 0x30 * 256);
    }
  }
  TIFFClose(tiff);

  // Our own reader reads the third page and its attributes.
  CCodec_ImageExtras extras;
  CCodec_ImageAttributes read;
  read.extras = &extras;
  // Page index 2 is the 13 by 6 24-bit bitmap, so each row is compared over 13 × 3 = 39 bytes.
  const Decoded third = Decode(module, path, ZV_FMT_RGB24, 2, &read);
  ASSERT_TRUE(third.decoded);
  EXPECT_EQ(third.frames, 5);
  EXPECT_EQ(read.resolution_unit, kCodecUnitInch);
  EXPECT_EQ(read.x_resolution, 300);
  EXPECT_EQ(read.y_resolution, 150);
  for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(third.bitmap->GetScanline(y), bitmaps[2]->GetScanline(y), 39), 0);
  void* orientation = nullptr;
  // The orientation entry is a pointer to a uint16_t value.
  ASSERT_TRUE(extras.Lookup(TIFFTAG_ORIENTATION, orientation));
  EXPECT_EQ(*static_cast<uint16_t*>(orientation), 1);

  // A mask is refused, and the context is gone with it.
  IZV_FileWrite* second = ZV_CreateFileWrite((folder / "mask.tif").c_str());
  CCodec_TiffContext* context = module.CreateEncoder(second, 1);
  ASSERT_NE(context, nullptr);
  const Bitmap mask = MakeBitmap(4, 4, ZV_FMT_MASK8, 0);
  // The encoder is not destroyed after the refusal; only the stream is released.
  EXPECT_FALSE(module.EncodeFrame(context, mask.get(), nullptr));
  second->Release();
}

TEST(TiffModule, StreamsOfMemoryAndHostileSizes) {
  // A one-page file written into memory and read from it.
  IZV_MemoryStream* memory = ZV_CreateMemoryStream(true);
  CCodec_TiffModule module;
  const Bitmap bitmap = MakeBitmap(7, 7, ZV_FMT_RGB24, 9);
  const CZV_DIBSource* source = bitmap.get();
  // No attribute records are passed for this page.
  ASSERT_TRUE(module.EncodeFrames(memory, &source, 1, nullptr));
  // The same memory stream is read back right after the write.
  CCodec_TiffContext* context = module.CreateDecoder(memory);
  ASSERT_NE(context, nullptr);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(module.LoadFrameInfo(context, 0, &width, &height, nullptr, nullptr, nullptr));
  EXPECT_EQ(width, 7);
  CZV_DIBitmap back;
  ASSERT_TRUE(back.Create(7, 7, ZV_FMT_RGB24));
  EXPECT_TRUE(module.DecodeFrame(context, &back));
  // The last row, 7 pixels × 3 bytes.
  EXPECT_EQ(std::memcmp(back.GetScanline(6), bitmap->GetScanline(6), 21), 0);
  module.DestroyDecoder(context);
  memory->Release();
  // Not a TIFF, and a header cut short.
  Bytes junk = {'I', 'I', 42, 0, 8, 0, 0};
  IZV_MemoryStream* cut = ZV_CreateMemoryStreamOver(junk.data(), junk.size(), false);
  EXPECT_EQ(module.CreateDecoder(cut), nullptr);
  cut->Release();
  // A null stream gives no context.
  EXPECT_EQ(module.CreateDecoder(nullptr), nullptr);
}

}  // namespace
