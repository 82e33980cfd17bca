// The BMP module against netpbm's bmptopnm on the real files, against the
// source pixels of files that netpbm and ImageMagick write, and on
// hand-made files for headers, bit fields and run-length escapes.
#include "codec/bmp_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/bmp_reader.h"
#include "codec/tests/pnm_oracle.h"
#include "core/tests/oracle_tools.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

CCodec_BmpImage ReadBmp(const Bytes& data, uint32_t piece = 0) {
  CCodec_BmpModule module;
  const auto size = static_cast<uint32_t>(data.size());
  return Codec_ReadBmp(&module, data.data(), size, piece ? piece : size + 1);
}

// The decoded image as RGB: palette indices through the palette, B, G, R
// turned round.
Bytes ToRgb(const CCodec_BmpImage& image) {
  Bytes rgb;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* pixel = &image.pixels[y * image.row_bytes + static_cast<size_t>(x) * image.components];
      uint32_t bgr = 0;
      if (image.components == 1) {
        bgr = *pixel < image.palette.size() ? image.palette[*pixel] : 0;
      } else {
        bgr = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
      }
      rgb.insert(rgb.end(), {uint8_t(bgr >> 16), uint8_t(bgr >> 8), uint8_t(bgr)});
    }
  }
  return rgb;
}

pnm_oracle::Image Netpbm(const std::string& command) {
  pnm_oracle::Image image;
  int status = -1;
  const std::string out = oracle::Capture(command, &status);
  EXPECT_EQ(status, 0) << command;
  EXPECT_TRUE(pnm_oracle::Parse(Bytes(out.begin(), out.end()), &image)) << command;
  return image;
}

// One channel of the delivered rows, or of a netpbm image's samples.
Bytes Channel(const CCodec_BmpImage& image, int channel) {
  Bytes out;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      out.push_back(image.pixels[y * image.row_bytes + static_cast<size_t>(x) * image.components + channel]);
    }
  }
  return out;
}
Bytes Channel(const pnm_oracle::Image& image, int channel) {
  const size_t samples = image.rgb.size() / (static_cast<size_t>(image.width) * image.height);
  Bytes out;
  for (size_t i = static_cast<size_t>(channel); i < image.rgb.size(); i += samples) out.push_back(image.rgb[i]);
  return out;
}

// The largest difference of any sample.
int MaxDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

TEST(BmpModuleRealFiles, MatchBmptopnmAndFailCleanly) {
  ZV_REQUIRE_TESTDATA();
  for (const char* file : {"bmp/bitmap.bmp", "bmp/top-down.bmp"}) {
    SCOPED_TRACE(file);
    const Bytes data = testdata::Read(file);
    const CCodec_BmpImage image = ReadBmp(data);
    ASSERT_EQ(image.error, "");
    const pnm_oracle::Image expected = Netpbm("bmptopnm '" + testdata::Path(file) + "' 2>/dev/null");
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    EXPECT_TRUE(ToRgb(image) == expected.rgb);
    for (uint32_t piece : {1u, 333u}) {
      const CCodec_BmpImage pieces = ReadBmp(data, piece);
      EXPECT_TRUE(pieces.pixels == image.pixels) << piece;
    }
    std::printf("compared %s with bmptopnm\n", file);
  }
  EXPECT_EQ(ReadBmp(testdata::Read("bmp/top-down.bmp")).row_order.front(), 0);
  // A 124-byte header with bit-field masks inside it: ImageMagick's colours
  // and alpha (the rows are the file's B, G, R, A bytes).
  const CCodec_BmpImage rgba = ReadBmp(testdata::Read("bmp/rgba32-1.bmp"));
  ASSERT_EQ(rgba.error, "");
  EXPECT_EQ(rgba.attributes.compression, 3);
  const std::string path = testdata::Path("bmp/rgba32-1.bmp");
  const pnm_oracle::Image colours = Netpbm("convert '" + path + "' -depth 8 ppm:-");
  const pnm_oracle::Image alpha = Netpbm("convert '" + path + "' -alpha extract -depth 8 pgm:-");
  ASSERT_EQ(rgba.width, colours.width);
  ASSERT_EQ(rgba.height, colours.height);
  EXPECT_EQ(MaxDifference(ToRgb(rgba), colours.rgb), 0);
  EXPECT_EQ(MaxDifference(Channel(rgba, 3), Channel(alpha, 0)), 0);
  const CCodec_BmpImage fuzzed = ReadBmp(testdata::Read("bmp/oss-fuzz-testcase-62541.bmp"));
  EXPECT_NE(fuzzed.error, "");
  std::printf("compared bmp/rgba32-1.bmp with ImageMagick, bmp/oss-fuzz-testcase-62541.bmp: its failure (%s)\n",
              fuzzed.error.c_str());
}

TEST(BmpModuleWrittenByOthers, NetpbmAndImageMagickFilesGiveTheirSourcePixels) {
  oracle::ScratchFolder folder;
  const std::string dir = folder.path();
  ASSERT_TRUE(oracle::Run("cd '" + dir + "' && convert rose: -depth 8 rose.ppm && convert rose.ppm -colors 200 "
                          "-depth 8 rose200.ppm && convert rose.ppm -colors 16 -depth 8 rose16.ppm && "
                          "convert rose.ppm -threshold 50% -depth 8 rose2.ppm"));
  const struct {
    const char* make;    // writes out.bmp
    const char* source;  // its pixels
    int compression;
  } cases[] = {
      {"ppmtobmp -bpp 24 rose.ppm", "rose.ppm", 0},
      {"ppmtobmp -bpp 8 rose200.ppm", "rose200.ppm", 0},
      {"ppmtobmp -bpp 4 rose16.ppm", "rose16.ppm", 0},
      {"ppmtobmp -bpp 1 rose2.ppm", "rose2.ppm", 0},
      {"ppmtobmp -os2 -bpp 8 rose200.ppm", "rose200.ppm", 0},
      {"ppmtobmp -os2 -bpp 24 rose.ppm", "rose.ppm", 0},
      {"ppmtobmp -os2 -bpp 4 rose16.ppm", "rose16.ppm", 0},
      // ImageMagick's run-length files, against ImageMagick's reading of them
      // (bmptopnm refuses their runs into the row padding).
      {"convert rose200.ppm -type Palette -compress RLE BMP3:-", "", 1},
      {"convert rose16.ppm -type Palette -compress RLE BMP3:-", "", 1},
      // ImageMagick's default files: 124-byte headers, bit-field masks inside
      // them, palettes after them.
      {"convert rose.ppm BMP:-", "rose.ppm", 0},
      {"convert rose.ppm -alpha on BMP:-", "rose.ppm", 3},
      {"convert rose.ppm -define bmp:subtype=RGB565 BMP:-", "", 3},
      {"convert rose.ppm -alpha on -define bmp:subtype=ARGB1555 BMP:-", "", 3},
      {"convert rose200.ppm -type Palette BMP:-", "", 1},
      {"convert rose16.ppm -type Palette -compress None BMP:-", "rose16.ppm", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    ASSERT_TRUE(oracle::Run("cd '" + dir + "' && " + c.make + " > out.bmp 2>/dev/null"));
    const Bytes data = oracle::ReadFile(folder / "out.bmp");
    const CCodec_BmpImage image = ReadBmp(data);
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.attributes.compression, c.compression);
    pnm_oracle::Image source;
    if (*c.source) {
      ASSERT_TRUE(pnm_oracle::Parse(oracle::ReadFile(folder / c.source), &source));
    } else {
      source = Netpbm("convert '" + (folder / "out.bmp") + "' -depth 8 ppm:-");
    }
    ASSERT_EQ(image.width, source.width);
    ASSERT_EQ(image.height, source.height);
    EXPECT_EQ(MaxDifference(ToRgb(image), source.rgb), 0);
    EXPECT_TRUE(ReadBmp(data, 1).pixels == image.pixels);
  }
}

// A BMP writer for fixtures: a 40-byte header (or the size asked for), the
// palette or masks, then the pixel data as given.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& pixel_data,
              const std::vector<uint32_t>& table = {}, uint32_t header_size = 40, int64_t colours_used = -1) {
  if (colours_used < 0) colours_used = bits <= 8 ? static_cast<int64_t>(table.size()) : 0;
  Bytes b;
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
  const uint32_t offset = 14 + header_size + static_cast<uint32_t>(table.size()) * 4;
  b.insert(b.end(), {'B', 'M'});
  u32(offset + static_cast<uint32_t>(pixel_data.size()));
  u32(0);
  u32(offset);
  u32(header_size);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(bits);
  u32(compression);
  u32(static_cast<uint32_t>(pixel_data.size()));
  u32(2835);
  u32(2835);
  u32(static_cast<uint32_t>(colours_used));
  u32(0);
  b.resize(14 + header_size, 0);
  for (uint32_t entry : table) u32(entry);
  b.insert(b.end(), pixel_data.begin(), pixel_data.end());
  return b;
}

Bytes Patch(Bytes file, size_t at, uint8_t value) {
  file[at] = value;
  return file;
}

// Red, green, blue and alpha masks written into a header longer than 40 bytes.
Bytes HeaderMasks(Bytes file, const std::vector<uint32_t>& masks) {
  for (size_t i = 0; i < masks.size(); ++i) {
    for (size_t k = 0; k < 4; ++k) file[14 + 40 + 4 * i + k] = static_cast<uint8_t>(masks[i] >> (8 * k));
  }
  return file;
}

TEST(BmpModule, HeadersRefusedWithTheirErrors) {
  const Bytes row(4, 0);
  const struct {
    Bytes file;
    const char* error;
  } cases[] = {
      {Patch(MakeBmp(1, 1, 24, 0, row), 1, 'N'), "header: Not A Bmp Image"},
      {MakeBmp(1, 1, 24, 0, row, {}, 13), "header: Unsupported Bmp File"},
      {MakeBmp(1, 1, 24, 0, row, {}, 125), "header: Unsupported Bmp File"},
      {Patch(MakeBmp(1, 1, 24, 0, row), 17, 0xFF), "header: Unsupported Bmp File"},  // size 0xFF000028
      // Masks sit inside the 52, 56, 108 and 124-byte headers only; the
      // 64-byte OS/2 header's compression 3 is not bit fields.
      {MakeBmp(1, 1, 16, 3, row, {}, 64), "header: Unsupported Bmp File"},
      {MakeBmp(1, 1, 16, 3, row, {}, 100), "header: Unsupported Bmp File"},
      {Patch(MakeBmp(1, 1, 16, 0, row, {}, 108), 26, 2), "header: Unsupported Bmp File"},  // two planes
      {HeaderMasks(MakeBmp(1, 1, 16, 3, row, {}, 108), {0xF800, 0xFC00, 0x1F, 0}),
       "header: The Bitfield Bmp File Is Corrupt"},
      {HeaderMasks(MakeBmp(1, 1, 16, 3, row, {}, 124), {0x7C00, 0x3E0, 0x1F, 0xC000}),
       "header: The Bitfield Bmp File Is Corrupt"},  // alpha over red
      {MakeBmp(1, 1, 4, 0, row, {}, 40, 17), "header: The Bmp File Is Corrupt"},
      {MakeBmp(1, INT_MIN, 24, 0, row), "header: The Bmp File Is Corrupt"},
      {MakeBmp(0, 1, 24, 0, row), "header: The Bmp File Is Corrupt"},
      {MakeBmp(1, 1, 2, 0, row), "header: The Bmp File Is Corrupt"},
      {MakeBmp(1, 1, 24, 1, row), "header: The Bmp File Is Corrupt"},   // RLE8 of 24 bits
      {MakeBmp(1, 1, 8, 2, row), "header: The Bmp File Is Corrupt"},    // RLE4 of 8 bits
      {MakeBmp(1, 1, 4, 1, row), "header: The Bmp File Is Corrupt"},    // RLE8 of 4 bits
      {MakeBmp(0x7FFFFFFF, 1, 32, 0, row), "header: The Bmp File Is Corrupt"},  // row beyond the limit
      {MakeBmp(1, 1, 24, 3, row, {0xFF, 0, 0}), "header: The Bmp File Is Corrupt"},
      {MakeBmp(1, 1, 16, 3, row, {0xF800, 0xFC00, 0x1F}), "header: The Bitfield Bmp File Is Corrupt"},
      {MakeBmp(1, 1, 16, 3, row, {0xF0F0, 0x0F00, 0x000F}), "header: The Bitfield Bmp File Is Corrupt"},
      {MakeBmp(1, 1, 16, 3, row, {0x1F0000, 0x7E0, 0x1F}), "header: The Bitfield Bmp File Is Corrupt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadBmp(c.file).error, c.error) << c.error;
}

TEST(BmpModule, BitFieldsFromEachMasksPosition) {
  // One pixel: red 0x1F, green 0, blue 0x1F.
  const struct {
    std::vector<uint32_t> masks;
    uint16_t word;
    Bytes bgr;
  } cases[] = {
      {{0xF800, 0x07E0, 0x001F}, 0xF81F, {0xFF, 0, 0xFF}},     // 5-6-5
      {{0x7C00, 0x03E0, 0x001F}, 0x7C1F, {0xFF, 0, 0xFF}},     // 5-5-5
      {{0x7C00, 0x03E0, 0x001F}, 0x4010, {0x84, 0, 0x84}},     // 5-5-5, 16 of 31: bits repeated
      {{0x000F, 0x00F0, 0x0F00}, 0x0F0F, {0xFF, 0, 0xFF}},     // 4-4-4, blue highest
      {{0xFFFF, 0x0000, 0x0000}, 0x8000, {0, 0, 0x80}},        // 16-bit red only
  };
  for (const auto& c : cases) {
    Bytes pixel = {uint8_t(c.word), uint8_t(c.word >> 8), 0, 0};
    const CCodec_BmpImage image = ReadBmp(MakeBmp(1, 1, 16, 3, pixel, c.masks));
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.pixels, c.bgr) << std::hex << c.masks[0];
  }
  // Masks inside 52, 56, 108 and 124-byte headers, none after them: the
  // pixel data follows the header at once (alpha 1-5-5-5 from 56 bytes on).
  for (uint32_t size : {52u, 56u, 108u, 124u}) {
    std::vector<uint32_t> masks = {0x7C00, 0x03E0, 0x001F};
    if (size >= 56) masks.push_back(0x8000);
    const CCodec_BmpImage image = ReadBmp(HeaderMasks(MakeBmp(1, 1, 16, 3, {0x1F, 0xFC, 0, 0}, {}, size), masks));
    ASSERT_EQ(image.error, "") << size;
    EXPECT_EQ(image.alpha, size >= 56) << size;
    EXPECT_EQ(image.pixels, size >= 56 ? (Bytes{0xFF, 0, 0xFF, 0xFF}) : (Bytes{0xFF, 0, 0xFF})) << size;
  }
  // An alpha mask beyond the 16-bit word, or not one run of bits, is left
  // unused.
  const struct {
    std::vector<uint32_t> masks;
    Bytes bgr;
  } unused_alpha[] = {
      {{0x7C00, 0x03E0, 0x001F, 0x10000}, {0xFF, 0, 0xFF}},
      {{0x0F00, 0x00F0, 0x000F, 0xA000}, {0xFF, 0x11, 0xCC}},
  };
  for (const auto& c : unused_alpha) {
    const CCodec_BmpImage image = ReadBmp(HeaderMasks(MakeBmp(1, 1, 16, 3, {0x1F, 0x7C, 0, 0}, {}, 124), c.masks));
    ASSERT_EQ(image.error, "") << c.masks[3];
    EXPECT_FALSE(image.alpha) << c.masks[3];
    EXPECT_EQ(image.pixels, c.bgr) << c.masks[3];
  }
  // Without bit fields, 5-5-5.
  const CCodec_BmpImage plain = ReadBmp(MakeBmp(1, 1, 16, 0, {0x1F, 0x7C, 0, 0}));
  EXPECT_EQ(plain.pixels, (Bytes{0xFF, 0, 0xFF}));
}

// Bit-field files of every mask layout and header size, made here and read
// by ImageMagick as the oracle. Fields of 5, 6 and 8 bits match it exactly,
// alpha included. ImageMagick puts a narrow field's value at the top of the
// byte (a set 1-bit alpha is 128, a full 4-bit field 240) and truncates wide
// ones: there the module must see the same field value, scaled to the full
// range by repeating its bits, and a 10-bit field may differ by one.
TEST(BmpModuleMasks, EveryLayoutAndHeaderSizeAsImageMagickReadsIt) {
  struct Layout {
    const char* name;
    uint16_t bits;
    uint32_t masks[4];  // red, green, blue, alpha
  } const layouts[] = {
      {"BGRA bytes", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"RGBA bytes", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
      {"ABGR bytes", 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
      {"BGR, unused top", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
      {"RGB, unused top", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
      {"RGB high, unused low", 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0}},
      {"10-10-10-2", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
      {"5-6-5", 16, {0xF800, 0x07E0, 0x001F, 0}},
      {"5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0}},
      {"1-5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
      {"4-4-4-4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
  };
  // Widths of a mask's run of bits.
  auto width = [](uint32_t mask) {
    int n = 0;
    for (; mask; mask >>= 1) n += mask & 1;
    return n;
  };
  auto repeat = [](uint32_t value, int bits) {
    uint32_t out = 0;
    for (int at = 8 - bits; at > -bits; at -= bits) out |= at >= 0 ? value << at : value >> -at;
    return static_cast<uint8_t>(out);
  };
  oracle::ScratchFolder folder;
  std::mt19937 random(11);
  constexpr int32_t kWidth = 37, kHeight = 3;
  for (const Layout& layout : layouts) {
    // Every pixel value at random, and each field at its largest.
    Bytes data;
    const uint32_t row_bytes = (layout.bits * kWidth + 31) / 32 * 4;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        uint32_t pixel = static_cast<uint32_t>(random());
        if (y == 0 && x < 5) pixel = x == 4 ? 0xFFFFFFFF : layout.masks[x];
        for (int k = 0; k < layout.bits / 8; ++k) data.push_back(static_cast<uint8_t>(pixel >> (8 * k)));
      }
      data.resize((y + 1) * row_bytes, 0);
    }
    for (uint32_t header : {40u, 52u, 56u, 108u, 124u}) {
      const std::string trace = std::string(layout.name) + ", header " + std::to_string(header);
      SCOPED_TRACE(trace);
      const bool has_alpha = header >= 56 && layout.masks[3] != 0;
      Bytes file = header == 40 ? MakeBmp(kWidth, kHeight, layout.bits, 3, data,
                                          {layout.masks[0], layout.masks[1], layout.masks[2]})
                                : HeaderMasks(MakeBmp(kWidth, kHeight, layout.bits, 3, data, {}, header),
                                              {layout.masks[0], layout.masks[1], layout.masks[2],
                                               header >= 56 ? layout.masks[3] : 0});
      const std::string path = folder / "masks.bmp";
      oracle::WriteFile(path, file);
      const CCodec_BmpImage image = ReadBmp(file);
      ASSERT_EQ(image.error, "");
      EXPECT_EQ(image.alpha, has_alpha);
      ASSERT_EQ(image.components, layout.bits == 32 || has_alpha ? 4 : 3);
      int status = -1;
      const std::string rgba = oracle::Capture("convert '" + path + "' -depth 8 rgba:-", &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
      int mismatches = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint8_t* ours = &image.pixels[y * image.row_bytes + x * image.components];
          const auto* theirs = reinterpret_cast<const uint8_t*>(rgba.data()) + (y * kWidth + x) * 4;
          // Red, green, blue, alpha: ours are B, G, R, A.
          for (int c = 0; c < 4; ++c) {
            const uint8_t mine = c == 3 ? (has_alpha ? ours[3] : 255) : ours[2 - c];
            const uint8_t expected = theirs[c];
            const int bits = c == 3 && !has_alpha ? 8 : width(layout.masks[c]);
            bool same = mine == expected;
            if (bits < 5 || bits == 7) {
              same = mine == repeat(expected >> (8 - bits), bits);
            } else if (bits > 8) {
              same = std::abs(mine - expected) <= 1;
            }
            mismatches += !same;
            if (!same && mismatches < 5) {
              ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << int{mine} << " against "
                            << int{expected};
            }
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_TRUE(ReadBmp(file, 7).pixels == image.pixels);
    }
  }
}

TEST(BmpModule, RunLengthEscapes) {
  const std::vector<uint32_t> grey = {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
                                      0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF};
  const struct {
    const char* name;
    int width, height;
    uint16_t bits;
    Bytes data;
    Bytes rows;  // top row first
    const char* error;
  } cases[] = {
      {"runs and absolute", 5, 2, 8, {2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 5, 9, 0, 1}, {9, 9, 9, 9, 9, 5, 5, 1, 2, 3}, ""},
      // A delta keeps the pixels decoded before it: row 2 keeps 7, row 1 is
      // blank, row 0 gets 8 at column 2.
      {"delta over rows", 4, 3, 8, {1, 7, 0, 2, 1, 2, 1, 8, 0, 1}, {0, 0, 8, 0, 0, 0, 0, 0, 7, 0, 0, 0}, ""},
      {"delta within the row", 4, 1, 8, {1, 7, 0, 2, 2, 0, 1, 8, 0, 1}, {7, 0, 0, 8}, ""},
      {"end of bitmap early", 2, 2, 8, {2, 3, 0, 1}, {0, 0, 3, 3}, ""},
      {"rle4 runs", 5, 1, 4, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}, ""},
      {"rle4 absolute", 3, 1, 4, {0, 3, 0xAB, 0xC0, 0, 1}, {10, 11, 12}, ""},
      {"rle4 run cut at the row's end", 9, 1, 4, {13, 0x12, 0, 1}, {1, 2, 1, 2, 1, 2, 1, 2, 1}, ""},
      {"run too long", 4, 1, 8, {5, 1, 0, 1}, {}, "image: The Bmp File Is Corrupt"},
      {"absolute too long", 4, 1, 8, {0, 5, 1, 2, 3, 4, 5, 0}, {}, "image: The Bmp File Is Corrupt"},
      {"line end past the last row", 1, 1, 8, {1, 1, 0, 0, 1, 1, 0, 0}, {}, "image: The Bmp File Is Corrupt"},
      {"delta below the image", 4, 2, 8, {0, 2, 0, 2}, {}, "image: The Bmp File Is Corrupt Or Not Supported"},
      {"delta beyond the row", 4, 2, 8, {0, 2, 5, 0}, {}, "image: The Bmp File Is Corrupt Or Not Supported"},
      {"no end of bitmap", 2, 1, 8, {2, 3}, {}, "image: data ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = MakeBmp(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, c.data, grey);
    const CCodec_BmpImage image = ReadBmp(file);
    EXPECT_EQ(image.error, c.error);
    if (*c.error) continue;
    EXPECT_EQ(image.pixels, c.rows);
    EXPECT_TRUE(ReadBmp(file, 1).pixels == image.pixels);
  }
}

TEST(BmpModule, SmallRunLengthFilesCannotBuyHugeImages) {
  // A 40000-pixel-wide RLE8 image whose 100 deltas ask for 25500 blank rows,
  // a gigabyte, from 400 bytes: the work stops at the limit (64 MiB and 64 KiB
  // a byte), near 2300 rows.
  Bytes data;
  for (int i = 0; i < 100; ++i) data.insert(data.end(), {0, 2, 0, 255});
  data.insert(data.end(), {0, 1});
  const Bytes file = MakeBmp(40000, 30000, 8, 1, data, std::vector<uint32_t>(256, 0));
  struct Counter {
    static int Seek(void*, uint32_t) { return 1; }
    static void Row(void* context, int32_t, const uint8_t*) { ++*static_cast<int*>(context); }
  };
  CCodec_BmpModule module;
  module.seek_callback = Counter::Seek;
  module.row_callback = Counter::Row;
  int rows = 0;
  CCodec_BmpContext* context = module.Start(&rows);
  const uint32_t header = 14 + 40 + 1024;
  module.FeedInput(context, file.data(), header);
  ASSERT_EQ(module.ReadHeader(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(module.LoadImage(context), 2);  // after the seek
  module.FeedInput(context, file.data() + header, static_cast<uint32_t>(file.size() - header));
  EXPECT_EQ(module.LoadImage(context), 0);
  EXPECT_STREQ(module.GetLastError(), "The Bmp File Is Corrupt Or Not Supported");
  EXPECT_GT(rows, 1500);
  EXPECT_LT(rows, 2600);
  module.Finish(context);
}

TEST(BmpModule, PixelOffsetBelowThePaletteIsRaised) {
  Bytes file = MakeBmp(2, 1, 8, 0, {1, 0, 0, 0}, {0x102030, 0x405060});
  for (int i = 10; i < 14; ++i) file[i] = 0;
  const CCodec_BmpImage image = ReadBmp(file);
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.pixels, (Bytes{1, 0}));
  EXPECT_EQ(image.palette.size(), 2u);
  EXPECT_EQ(image.attributes.resolution_unit, kCodecUnitMetre);
  EXPECT_EQ(image.attributes.x_resolution, 2835);
}

}  // namespace
