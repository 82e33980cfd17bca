// Image files the host opens for the plug-in, by the codec module set.
#include "hostsim/image_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "codec/tests/image_oracle.h"
#include "codec/tests/pnm_oracle.h"
#include "core/tests/oracle_tools.h"
#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"
#include "testdata/testdata.h"

namespace hostsim {
namespace {

// A GIF shows its first frame only: of twelve one-pixel frames on a
// 4096 x 4096 screen, the first frame's red pixel at the bottom left is the
// one pixel not transparent.
TEST(ImageFilesTest, GifShowsItsFirstFrameOnTheScreen) {
  std::ifstream in(testdata::FixturePath("gif/large-screen-twelve-pixels.gif"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HostBitmap bitmap;
  std::string error;
  ASSERT_TRUE(DecodeImageFile(bytes, &bitmap, nullptr, &error)) << error;
  ASSERT_EQ(bitmap.width, 4096);
  ASSERT_EQ(bitmap.height, 4096);
  size_t opaque = 0;
  for (size_t at = 3; at < bitmap.pixels.size(); at += 4) opaque += bitmap.pixels[at] != 0;
  EXPECT_EQ(opaque, 1u);
  const uint8_t* pixel = &bitmap.pixels[static_cast<size_t>(4095) * 4096 * 4];
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 0, 255, 255}));  // B, G, R, A
}

using FileBytes = std::vector<uint8_t>;

// A 5 x 2 bit-field BMP with a header of `header_size` bytes holding the
// red, green, blue and alpha masks; pixels given top row first.
FileBytes MaskedBmp(uint16_t bits, uint32_t header_size, const std::vector<uint32_t>& masks,
                const std::vector<uint32_t>& pixels) {
  constexpr int32_t kWidth = 5, kHeight = 2;
  const uint32_t row_bytes = (bits * kWidth + 31) / 32 * 4;
  FileBytes b;
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
  const uint32_t offset = 14 + header_size;
  b.insert(b.end(), {'B', 'M'});
  u32(offset + row_bytes * kHeight);
  u32(0);
  u32(offset);
  for (uint32_t v : {header_size, uint32_t{kWidth}, uint32_t(-kHeight)}) u32(v);
  u16(1);
  u16(bits);
  for (uint32_t v : {3u, row_bytes * kHeight, 2835u, 2835u, 0u, 0u}) u32(v);
  for (uint32_t mask : masks) u32(mask);
  b.resize(offset, 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int k = 0; k < bits / 8; ++k) b.push_back(uint8_t(pixels[y * kWidth + x] >> (8 * k)));
    }
    b.resize(offset + (y + 1) * row_bytes, 0);
  }
  return b;
}

// ImageMagick's red, green, blue, alpha of an image file.
FileBytes MagickRgba(const std::string& path) {
  int status = -1;
  const std::string out = oracle::Capture("convert '" + path + "' -depth 8 rgba:-", &status);
  EXPECT_EQ(status, 0) << path;
  return FileBytes(out.begin(), out.end());
}

// Bit-field BMPs keep their alpha on the host's bitmap (blue, green, red,
// alpha), as ImageMagick reads them: 8-bit fields exactly; a 1-bit alpha is
// 255 where set (ImageMagick's 128 is the bit at the top of the byte).
TEST(ImageFilesTest, BitFieldBmpsKeepTheirAlpha) {
  oracle::ScratchFolder folder;
  const std::vector<uint32_t> argb = {0x80FF0000, 0x00000000, 0xFF123456, 0x01ABCDEF, 0x7F00FF00,
                                      0xFFFFFFFF, 0x40404040, 0xC0102030, 0x00FFFFFF, 0xFE0000FF};
  std::vector<uint32_t> rgba_bytes, argb1555;
  for (uint32_t p : argb) {
    // The same pixels with red in the lowest byte, and cut to 1-5-5-5.
    rgba_bytes.push_back((p & 0xFF00FF00) | (p >> 16 & 0xFF) | (p & 0xFF) << 16);
    argb1555.push_back((p >> 31) << 15 | (p >> 19 & 0x1F) << 10 | (p >> 11 & 0x1F) << 5 | (p >> 3 & 0x1F));
  }
  const struct {
    const char* name;
    FileBytes file;
    bool one_bit_alpha;
  } cases[] = {
      {"BGRA, 124-byte header", MaskedBmp(32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, argb), false},
      {"RGBA, 108-byte header", MaskedBmp(32, 108, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, rgba_bytes), false},
      {"1-5-5-5, 56-byte header", MaskedBmp(16, 56, {0x7C00, 0x3E0, 0x1F, 0x8000}, argb1555), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "masked.bmp";
    oracle::WriteFile(path, c.file);
    HostBitmap bitmap;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(c.file, &bitmap, nullptr, &error)) << error;
    ASSERT_EQ(bitmap.width, 5);
    ASSERT_EQ(bitmap.height, 2);
    const FileBytes expected = MagickRgba(path);
    ASSERT_EQ(expected.size(), bitmap.pixels.size());
    for (size_t i = 0; i < expected.size(); i += 4) {
      const uint8_t alpha = c.one_bit_alpha ? (expected[i + 3] ? 255 : 0) : expected[i + 3];
      EXPECT_EQ(FileBytes(bitmap.pixels.begin() + i, bitmap.pixels.begin() + i + 4),
                (FileBytes{expected[i + 2], expected[i + 1], expected[i], alpha}))
          << "pixel " << i / 4;
    }
  }
}

// A person adds the image file to the page ("Image Object From File") and
// applies it: the page's one image object as the result gives it.
nlohmann::ordered_json ImageObjectFromFile(const std::string& file) {
  TempDir dir;
  const std::string document =
      R"({"host": {"ribbon": {"Ribbon_Category_Edit": ["Edit_Panel_EDIT"]}}, "pages": [{"width": 612, "height": 792, "objects": []}]})";
  const Outcome outcome = RunProgram(
      {"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Write("doc.json", document), "--script",
       dir.Write("script.txt", "filedialog " + file + "\nribbon Edit_Insert_Images_FromFile\nribbon Image_Close_Apply\n"),
       "--out", dir.Path("result.json")},
      dir);
  EXPECT_EQ(outcome.code, kRunClean) << outcome.err;
  std::ifstream in(dir.Path("result.json"));
  const nlohmann::ordered_json result = nlohmann::ordered_json::parse(in, nullptr, false);
  if (result.is_discarded() || result["document"]["pages"][0]["objects"].size() != 1) return {};
  return result["document"]["pages"][0]["objects"][0];
}

// The image object's pixels (and mask, opaque without one) that lie further
// than `tolerance` from a reference reading (red, green, blue, alpha), in
// any channel; and how many are translucent.
struct Unlike {
  size_t differ = 0;
  size_t translucent = 0;
};

// Red, green, blue and alpha as netpbm's pngtopnm gives them: the stored
// samples (16 bits taken to their high byte), no gamma applied.
FileBytes NetpbmRgba(const std::string& path) {
  int status = -1;
  const std::string colour = oracle::Capture("pngtopnm '" + path + "'", &status);
  EXPECT_EQ(status, 0) << path;
  const std::string alpha = oracle::Capture("pngtopnm -alpha '" + path + "'", &status);
  EXPECT_EQ(status, 0) << path;
  pnm_oracle::Image rgb, mask;
  if (!pnm_oracle::Parse(FileBytes(colour.begin(), colour.end()), &rgb) ||
      !pnm_oracle::Parse(FileBytes(alpha.begin(), alpha.end()), &mask) || rgb.rgb.size() != mask.rgb.size()) {
    return {};
  }
  FileBytes out;
  for (size_t i = 0; i < rgb.rgb.size(); i += 3) {
    out.insert(out.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], mask.rgb[i]});
  }
  return out;
}

Unlike CompareWith(const FileBytes& expected, const nlohmann::ordered_json& image, const std::string& file,
                         int tolerance) {
  const auto width = image["width"].get<size_t>(), height = image["height"].get<size_t>();
  EXPECT_EQ(expected.size(), width * height * 4) << file;
  Unlike d;
  if (expected.size() != width * height * 4) return d;
  const auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* want = &expected[(y * width + x) * 4];
      const uint32_t colour = image["pixels"][y][x].get<uint32_t>();
      const uint32_t alpha = image.contains("mask") ? image["mask"][y][x].get<uint32_t>() : 255;
      d.translucent += alpha < 255;
      d.differ += off(static_cast<int>(alpha), want[3]) || off(colour >> 16 & 0xFF, want[0]) ||
                  off(colour >> 8 & 0xFF, want[1]) || off(colour & 0xFF, want[2]);
    }
  }
  return d;
}

// A BMP with alpha on the page: ImageMagick's colours, and its alpha as the
// mask, 416 translucent pixels of them.
TEST(ImageFilesTest, ImageObjectFromABmpWithAlphaKeepsItOnThePage) {
  ZV_REQUIRE_TESTDATA();
  const std::string file = testdata::Path("bmp/rgba32-1.bmp");
  const nlohmann::ordered_json image = ImageObjectFromFile(file);
  ASSERT_FALSE(image.is_null());
  ASSERT_EQ(image["width"], 127);
  ASSERT_EQ(image["height"], 64);
  ASSERT_TRUE(image.contains("mask"));
  const Unlike d = CompareWith(MagickRgba(file), image, file, 0);
  EXPECT_EQ(d.translucent, 416u);
  EXPECT_EQ(d.differ, 0u);
}

// PNG files on the page as netpbm reads them: plain 8-bit RGB (row by row
// through the codec's row kernel), interlaced, with alpha, grey, palette and
// 16 bits a sample.
TEST(ImageFilesTest, PngImageObjectsAreNetpbmsPixels) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* name;
    bool translucent;
  } cases[] = {
      {"basn2c08", false}, {"ibasn2c08", false}, {"basn6a08", true},
      {"basn0g08", false}, {"basn3p08", false},  {"basn2c16", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = testdata::Path(std::string("png/pngsuite/") + c.name + ".png");
    const nlohmann::ordered_json image = ImageObjectFromFile(file);
    ASSERT_FALSE(image.is_null());
    const Unlike d = CompareWith(NetpbmRgba(file), image, file, 0);
    EXPECT_EQ(d.differ, 0u);
    EXPECT_EQ(d.translucent > 0, c.translucent);
  }
}

// JPEG pages decode straight into the page image's blue, green, red, alpha:
// the pixels djpeg gives, grey spread to the three channels, opaque.
TEST(ImageFilesTest, JpegPagesAreDjpegsPixels) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : {"rgb24", "grayscale_mcu", "rgb_components", "odd-restart"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string("jpg/") + name;
    HostBitmap bitmap;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(testdata::Read(base + ".jpg"), &bitmap, nullptr, &error)) << error;
    const image_oracle::Image reference = image_oracle::Read(testdata::Read(base + ".djpeg.png"));
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(static_cast<uint32_t>(bitmap.width), reference.width);
    ASSERT_EQ(static_cast<uint32_t>(bitmap.height), reference.height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < reference.height; ++y) {
      for (uint32_t x = 0; x < reference.width; ++x) {
        const uint8_t* r = reference.Row(y) + x * static_cast<uint32_t>(reference.channels);
        const uint8_t* o = &bitmap.pixels[(static_cast<size_t>(y) * reference.width + x) * 4];
        const uint8_t red = r[0], green = reference.channels >= 3 ? r[1] : r[0];
        const uint8_t blue = reference.channels >= 3 ? r[2] : r[0];
        wrong += o[0] != blue || o[1] != green || o[2] != red || o[3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
}  // namespace hostsim
