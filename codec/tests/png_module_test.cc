/*
 * Tests the PNG module with libpng as the independent side. The module's decoding of the test-data
 * files and of files written here by libpng is compared byte for byte with image_oracle's libpng
 * reads, and interlaced passes must add up to a whole read. Attributes come from tIME, tEXt and
 * pHYs chunks, and the encoder's files are checked with pngcheck and read back. The progressive
 * reader is fed in random pieces through three callbacks, which share a ProgressiveUser as their
 * context. Wherever exact samples are compared, the gamma is set to the inverse of the file's, so
 * that the correction cancels.
 */
#include "codec/png_module.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/tests/image_oracle.h"
#include "codec/tests/test_support.h"
#include "core/tests/oracle_tools.h"
#include "graphics/dib.h"
#include "testdata/testdata.h"

namespace {

using codec_test::Bytes;
using Decoder = std::unique_ptr<ICodec_PngDecoder>;

// Every .png under the folder, subfolders included, as paths below it.
void CollectPngs(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
  DIR* dir = opendir((root + "/" + relative).c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Skips ".", ".." and hidden entries; d_name is never empty, so name[0] can be read.
    if (name[0] == '.') continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    if (entry->d_type == DT_DIR) {
      CollectPngs(root, path, out);
    } else if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
      out.push_back(path);
    }
  }
  closedir(dir);
}

// ok is set only when a whole image came back. pixels then holds height rows of row_bytes each.
struct Read {
  bool ok = false;
  int32_t width = 0, height = 0, row_bytes = 0;
  Bytes pixels;
};

// Expanded as libpng's png_set_expand does, at a screen gamma that cancels
// the file's, so that the samples are the file's own.
Read ReadWithModule(const Bytes& file) {
  CCodec_PngModule module;
  Read out;
  Decoder decoder(module.CreateDecoderFromBuffer(file.data(), static_cast<uint32_t>(file.size()), nullptr));
  if (!decoder) return out;
  // Together these three requests give png_set_expand's result: palette to RGB, low-depth grey to
  // 8 bits, and tRNS as an alpha channel.
  decoder->RequestPaletteToRgb();
  decoder->RequestGreyExpand();
  decoder->RequestTrnsToAlpha();
  const double gamma = image_oracle::FileGamma(file);
  // The screen gamma times the file's is 1, so no correction is made; for example, a file gamma of
  // 0.45455 gives 2.2. A file with no gamma (FileGamma 0 or less) gets none set.
  if (gamma > 0) decoder->SetGamma(1 / gamma);
  // The transforms are applied before ReadImage, which fails if they cannot be.
  if (!decoder->ApplyTransforms()) return out;
  const uint8_t* image = decoder->ReadImage();
  if (!image) return out;
  out.ok = true;
  out.width = decoder->GetWidth();
  out.height = decoder->GetHeight();
  out.row_bytes = decoder->GetRowBytes();
  // The copy takes row_bytes times height bytes, so the stride is the decoder's row_bytes, padding
  // included.
  out.pixels.assign(image, image + static_cast<size_t>(out.row_bytes) * out.height);
  return out;
}

TEST(PngRealFilesTest, EveryFileDecodesToLibpngsOwnPixels) {
  ZV_REQUIRE_TESTDATA();
  std::vector<std::string> files;
  CollectPngs(testdata::Path("png"), "", files);
  std::sort(files.begin(), files.end());
  int compared = 0, decoded = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const Bytes file = testdata::Read("png/" + name);
    const image_oracle::Image reference = image_oracle::Read(file, true);
    const Read ours = ReadWithModule(file);
    // The module must fail on exactly the files that libpng fails on, and the loop stops at the
    // first disagreement.
    ASSERT_EQ(ours.ok, reference.ok);
    ++compared;
    if (!ours.ok) continue;
    ++decoded;
    EXPECT_EQ(static_cast<uint32_t>(ours.width), reference.width);
    EXPECT_EQ(static_cast<size_t>(ours.row_bytes), reference.row_bytes);
    EXPECT_TRUE(ours.pixels == reference.pixels);
  }
  // Keeps a missing or nearly empty test folder from passing with nothing compared.
  EXPECT_GT(compared, 150);
  std::printf("[ png files compared: %d, %d decoded ]\n", compared, decoded);
}

TEST(PngRealFilesTest, PassesAccumulateToTheWholeImage) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : {"pngsuite/ibasn0g01.png", "pngsuite/ibasn2c08.png", "pngsuite/ibasn3p02.png",
                           "pngsuite/ibasn4a16.png", "pngsuite/ibasn6a08.png", "pngsuite/basn2c08.png"}) {
    SCOPED_TRACE(name);
    const Bytes file = testdata::Read(std::string("png/") + name);
    CCodec_PngModule module;
    // There are two decoders over the same buffer, so that reading rows on one does not move the
    // other's position.
    Decoder whole(module.CreateDecoderFromBuffer(file.data(), static_cast<uint32_t>(file.size()), nullptr));
    Decoder rows(module.CreateDecoderFromBuffer(file.data(), static_cast<uint32_t>(file.size()), nullptr));
    ASSERT_TRUE(whole && rows);
    ASSERT_TRUE(whole->ApplyTransforms() && rows->ApplyTransforms());
    const uint8_t* image = whole->ReadImage();
    ASSERT_NE(image, nullptr);
    // A second ReadImage gives the same pointer, so the image is decoded once and kept.
    EXPECT_EQ(whole->ReadImage(), image);
    const int32_t height = rows->GetHeight();
    const int32_t row_bytes = rows->GetRowBytes();
    Bytes accumulated(static_cast<size_t>(height) * row_bytes);
    // Pass by pass, as a display that sharpens the picture reads them.
    for (int32_t pass = 0; pass < rows->GetPassCount(); ++pass) {
      for (int32_t y = 0; y < height; ++y) {
        // Each pass writes its pixels over the row, so once the last pass is done the accumulated
        // buffer holds the whole image.
        ASSERT_TRUE(rows->ReadLines(pass, y, accumulated.data() + static_cast<size_t>(y) * row_bytes));
      }
    }
    // Asking for the last pass first takes the earlier passes of that row on
    // the way.
    Bytes first(static_cast<size_t>(row_bytes));
    ASSERT_TRUE(rows->ReadLines(rows->GetPassCount() - 1, 0, first.data()));
    // Row 0 asked for at the last pass matches the whole read's first row.
    EXPECT_EQ(first, Bytes(image, image + row_bytes));
    EXPECT_EQ(accumulated, Bytes(image, image + accumulated.size()));
  }
}

// A PNG written by libpng itself, with the chunks the caller sets up.
Bytes WritePng(int32_t width, int32_t height, int colour_type, int depth,
               void (*extra)(png_structp, png_infop) = nullptr, bool interlace = false) {
  // libpng's write callback appends each piece to the Bytes set as its io pointer; there is
  // nothing to flush.
  struct Sink {
    static void Write(png_structp png, png_bytep data, png_size_t size) {
      auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
      out->insert(out->end(), data, data + size);
    }
    static void Flush(png_structp) {}
  };
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Sink::Write, Sink::Flush);
  png_set_IHDR(png, info, width, height, depth, colour_type, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // extra runs after IHDR is set and before png_write_info, so its chunks are written ahead of the
  // image data.
  if (extra) extra(png, info);
  png_write_info(png, info);
  // Returns 7 for Adam7 and 1 otherwise. Every pass is given every full row, and libpng picks out
  // that pass's pixels.
  const int passes = png_set_interlace_handling(png);
  Bytes row(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      // Byte i of row y is i*7 + y*13 modulo 256, the same in every pass, so the passes agree.
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Inserts a raw chunk after IHDR.
Bytes WithChunk(const Bytes& png, const std::string& type, const Bytes& data) {
  // The chunk length is big-endian and counts only the data.
  Bytes chunk = {static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
                 static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC covers the type and the data, but not the length, hence the offset of 4.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  chunk.insert(chunk.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                             static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
  Bytes out = png;
  // Offset 33 is the 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data and 4 CRC
  // bytes), so the new chunk comes right after IHDR.
  out.insert(out.begin() + 33, chunk.begin(), chunk.end());
  return out;
}

// tEXt data: the keyword, one zero byte, then the text with no terminator.
Bytes Text(const std::string& key, const std::string& text) {
  Bytes data(key.begin(), key.end());
  data.push_back(0);
  data.insert(data.end(), text.begin(), text.end());
  return data;
}

// tIME data: the year as two big-endian bytes, then one byte each for month, day, hour, minute and
// second, 7 bytes in all.
Bytes Time(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<uint8_t>(year >> 8), static_cast<uint8_t>(year), static_cast<uint8_t>(month),
          static_cast<uint8_t>(day),       static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
          static_cast<uint8_t>(second)};
}

// Rows that end part-way through a byte leave its unused bits zero, whether
// the file is interlaced or not; rows of whole bytes are libpng's bytes.
TEST(PngDecoderTest, UnusedBitsOfTheLastByteAreZero) {
  for (bool interlace : {false, true}) {
    for (int depth : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(depth) + (interlace ? " interlaced" : ""));
      // A width of 3 fills no whole byte at depths 1, 2 or 4, so each row ends part-way through
      // its last byte.
      const Bytes file = WritePng(3, 9, PNG_COLOR_TYPE_GRAY, depth, nullptr, interlace);
      CCodec_PngModule module;
      Decoder decoder(module.CreateDecoderFromBuffer(file.data(), static_cast<uint32_t>(file.size()), nullptr));
      ASSERT_TRUE(decoder);
      const uint8_t* image = decoder->ReadImage();
      ASSERT_NE(image, nullptr);
      const int32_t row_bytes = decoder->GetRowBytes();
      // The mask covers the low bits past the last pixel. At depth 1, a 1-byte row with 3 bits
      // used gives 5 unused bits, mask 0x1F. At depth 2 the mask is 0x03. At depth 4 a 2-byte row
      // uses 12 bits, giving mask 0x0F.
      const uint8_t unused = static_cast<uint8_t>((1 << (row_bytes * 8 - 3 * depth)) - 1);
      for (int32_t y = 0; y < 9; ++y) EXPECT_EQ(image[y * row_bytes + row_bytes - 1] & unused, 0) << y;
    }
  }
}

TEST(PngAttributesTest, TimeAuthorAndResolution) {
  const Bytes base = WritePng(4, 4, PNG_COLOR_TYPE_GRAY, 8);
  struct Case {
    const char* what;
    Bytes png;
    std::string time;
    std::string author;
  };
  // pHYs data: x = 0x0B13 = 2835 and y = 0x0E10 = 3600 pixels per metre, then unit byte 1, which
  // is the metre.
  const Bytes phys = {0, 0, 0x0B, 0x13, 0, 0, 0x0E, 0x10, 1};
  // A tIME chunk becomes fixed-width fields padded with spaces, so 2024-5-6 7:8:9 gives "2024: 5:
  // 6  7: 8: 9". In the tIME-before-the-text case, WithChunk puts the later tIME first in the
  // file, ahead of the Time text, and its time is the one kept.
  const Case cases[] = {
      {"tIME", WithChunk(base, "tIME", Time(2024, 5, 6, 7, 8, 9)), "2024: 5: 6  7: 8: 9", ""},
      // Five digits of year: the text is cut to the field, which stays
      // terminated (the field after it untouched).
      {"tIME year 65535", WithChunk(base, "tIME", Time(65535, 12, 31, 23, 59, 59)), "65535:12:31 23:59:5", ""},
      {"Timestamp key", WithChunk(base, "tEXt", Text("Timestamp", "2001:02:03 04:05:06")), "2001:02:03 04:05:06",
       ""},
      {"empty key", WithChunk(base, "tEXt", Text("", "an empty key")), "an empty key", ""},
      {"twenty bytes of Time", WithChunk(base, "tEXt", Text("Time", "01234567890123456789")),
       "0123456789012345678", ""},
      {"tIME before the text",
       WithChunk(WithChunk(base, "tEXt", Text("Time", "from the text")), "tIME", Time(1999, 1, 2, 3, 4, 5)),
       "1999: 1: 2  3: 4: 5", ""},
      {"Author", WithChunk(base, "tEXt", Text("Author", "Somebody")), "", "Somebody"},
      {"Auth", WithChunk(base, "tEXt", Text("Auth", "Short key")), "", "Short key"},
      {"Authority", WithChunk(base, "tEXt", Text("Authority", "six letters match")), "", "six letters match"},
      {"Artist", WithChunk(base, "tEXt", Text("Artist", "not the author")), "", ""},
      {"pHYs per metre", WithChunk(base, "pHYs", phys), "", ""},
  };
  CCodec_PngModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCodec_ImageAttributes attributes;
    // A marker value next to the time field, checked afterwards to show that writing the time
    // stays inside the field.
    attributes.frame_left = 0x5A5A5A5A;
    Decoder decoder(module.CreateDecoderFromBuffer(c.png.data(), static_cast<uint32_t>(c.png.size()), &attributes));
    ASSERT_TRUE(decoder);
    // strnlen is bounded by the field's size, so an unterminated field cannot be read past.
    EXPECT_EQ(std::string(attributes.time, strnlen(attributes.time, sizeof(attributes.time))), c.time);
    // The field holds at most 19 characters and a terminator, which is why longer times are cut to
    // 19 characters.
    EXPECT_EQ(attributes.time[19], 0);
    EXPECT_EQ(attributes.frame_left, 0x5A5A5A5A);
    EXPECT_EQ(std::string(attributes.author.c_str()), c.author);
    if (std::string(c.what) == "pHYs per metre") {
      EXPECT_EQ(attributes.x_resolution, 2835);
      EXPECT_EQ(attributes.y_resolution, 3600);
      EXPECT_EQ(attributes.resolution_unit, kCodecUnitMetre);
    }
  }
}

TEST(PngDecoderTest, ErrorsAndRowOrder) {
  CCodec_PngModule module;
  const Bytes junk(64, 0x42);
  // Sixty-four bytes fail the signature check; with only four bytes, the read fails before the
  // signature can be judged.
  EXPECT_FALSE(module.CreateDecoderFromBuffer(junk.data(), 64, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Not A PNG File");
  EXPECT_FALSE(module.CreateDecoderFromBuffer(junk.data(), 4, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Read Error");
  oracle::ScratchFolder folder;
  EXPECT_FALSE(module.CreateDecoderFromPath((folder / "missing/file.png").c_str(), nullptr));
  EXPECT_STREQ(module.GetLastError(), "File Open Failed!");

  const Bytes png = WritePng(7, 9, PNG_COLOR_TYPE_RGB, 8);
  Decoder decoder(module.CreateDecoderFromBuffer(png.data(), static_cast<uint32_t>(png.size()), nullptr));
  ASSERT_TRUE(decoder);
  // A file that is not interlaced has a single pass.
  EXPECT_EQ(decoder->GetPassCount(), 1);
  Bytes row(static_cast<size_t>(decoder->GetRowBytes()));
  const image_oracle::Image reference = image_oracle::Read(png);
  auto expect_row = [&](int32_t y) { EXPECT_EQ(Bytes(reference.Row(y), reference.Row(y) + row.size()), row) << y; };
  // Row 5 is asked for first, so rows 0 to 4 are decoded and skipped on the way.
  ASSERT_TRUE(decoder->ReadLines(0, 5, row.data()));
  expect_row(5);
  // Asking again for the row just read is refused.
  EXPECT_FALSE(decoder->ReadLines(0, 5, row.data()));
  EXPECT_STREQ(module.GetLastError(), "The Same Scanline You Read Last Time");
  ASSERT_TRUE(decoder->ReadLines(0, 4, row.data()));  // earlier: starts over
  expect_row(4);
  ASSERT_TRUE(decoder->ReadLines(0, 8, row.data()));
  expect_row(8);
  EXPECT_FALSE(decoder->ReadLines(0, 8, row.data()));
  // Going back to row 0 after row 8 starts the decoding over.
  ASSERT_TRUE(decoder->ReadLines(0, 0, row.data()));
  expect_row(0);
  EXPECT_FALSE(decoder->ReadLines(0, 1, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Input Buffer Should Not Null");
  // Pass 1 is past the only pass, and row 9 is past the last of the 9 rows.
  EXPECT_FALSE(decoder->ReadLines(1, 1, row.data()));
  EXPECT_STREQ(module.GetLastError(), "Error Input Pass Number");
  EXPECT_FALSE(decoder->ReadLines(0, 9, row.data()));
  EXPECT_STREQ(module.GetLastError(), "Error Input Line Number");

  // Cut in the image data: the read fails, and a later row request starts
  // over rather than going on in the failed state.
  const Bytes cut(png.begin(), png.end() - 30);
  Decoder broken(module.CreateDecoderFromBuffer(cut.data(), static_cast<uint32_t>(cut.size()), nullptr));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->ReadImage(), nullptr);
  EXPECT_STREQ(module.GetLastError(), "Read Error, Not Enough Buffer");
  EXPECT_EQ(broken->ReadImage(), nullptr);

  // Past the user limits: refused at the header.
  Bytes wide = WritePng(1, 1, PNG_COLOR_TYPE_GRAY, 8);
  // The IHDR width sits in bytes 16 to 19, after the signature, the length and the type;
  // 0x001E8480 is 2,000,000.
  wide[16] = 0x00;
  wide[17] = 0x1E;  // 2,000,000 pixels wide
  wide[18] = 0x84;
  wide[19] = 0x80;
  // The CRC is recomputed over the type and the 13 data bytes (17 bytes from offset 12) and stored
  // in bytes 29 to 32. The file therefore fails on the size limit and not on the checksum.
  const uLong crc = crc32(0, wide.data() + 12, 17);
  wide[29] = static_cast<uint8_t>(crc >> 24);
  wide[30] = static_cast<uint8_t>(crc >> 16);
  wide[31] = static_cast<uint8_t>(crc >> 8);
  wide[32] = static_cast<uint8_t>(crc);
  EXPECT_FALSE(module.CreateDecoderFromBuffer(wide.data(), static_cast<uint32_t>(wide.size()), nullptr));
  EXPECT_STREQ(module.GetLastError(), "Invalid IHDR data");
  // A huge ancillary chunk is skipped, not held: no block past the cap is
  // asked for.
  Bytes huge_text = WritePng(1, 1, PNG_COLOR_TYPE_GRAY, 8);
  // An iTXt chunk header that claims 0x3FFFFFFF bytes, about 1 GiB, followed by only "k" and a
  // zero byte of data.
  const Bytes header = {0x3F, 0xFF, 0xFF, 0xFF, 'i', 'T', 'X', 't', 'k', 0};
  huge_text.insert(huge_text.begin() + 33, header.begin(), header.end());
  // It is static so that the captureless lambdas, which must convert to plain function pointers,
  // can reach it.
  static size_t largest;
  largest = 0;
  // Each hook that is passed a block size records the largest one seen; the last hook, which gets
  // no size, does nothing.
  ZV_HeapObserver observer = {
      [](ZV_HeapManager*, void*, size_t size, uint32_t) { largest = std::max(largest, size); },
      [](ZV_HeapManager*, void*, size_t size, uint32_t, const char*, int) { largest = std::max(largest, size); },
      [](ZV_HeapManager*, void*, void*, size_t size, uint32_t) { largest = std::max(largest, size); },
      [](ZV_HeapManager*, void*, void*, size_t size, uint32_t, const char*, int) { largest = std::max(largest, size); },
      [](ZV_HeapManager*, void*, uint32_t) {}};
  // The observer is installed only around this one call, so allocations elsewhere do not count.
  ZV_GetHeapManager()->observer = &observer;
  EXPECT_FALSE(module.CreateDecoderFromBuffer(huge_text.data(), static_cast<uint32_t>(huge_text.size()), nullptr));
  ZV_GetHeapManager()->observer = nullptr;
  // The largest block asked for stays under 32 MiB, far below the length the chunk claims.
  EXPECT_LT(largest, size_t{1} << 25);
}

// A source with the geometry and format the test sets.
class CustomSource : public CZV_DIBSource {
 public:
  // Sets the base class's geometry fields directly. Every row is the same 64 zero bytes, so a huge
  // height needs no pixel memory.
  CustomSource(int32_t width, int32_t height, int32_t bpp, int32_t flags) {
    width_ = width;
    height_ = height;
    bpp_ = bpp;
    flags_ = flags;
  }
  const uint8_t* GetScanline(int32_t) const override { return row_; }
  void ResampleScanline(int32_t, uint8_t*, int32_t, int32_t, bool, int32_t, int32_t) const override {}

 private:
  uint8_t row_[64] = {};
};

std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter> MakeBitmap(int32_t width, int32_t height, int32_t format) {
  // Each byte of every row, pitch padding included, is i*11 + y*29, so neighbouring channels and
  // rows differ.
  std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter> bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t i = 0; i < bitmap->GetPitch(); ++i) row[i] = static_cast<uint8_t>(i * 11 + y * 29);
  }
  return bitmap;
}

TEST(PngEncoderTest, FormatsReadBackAndPassPngcheck) {
  CCodec_PngModule module;
  oracle::ScratchFolder folder;
  struct Case {
    int32_t format;
    bool palette;
    int colour_type, depth, channels;
  } cases[] = {
      {ZV_FMT_RGB24, false, PNG_COLOR_TYPE_RGB, 8, 3},        {ZV_FMT_RGB32, false, PNG_COLOR_TYPE_RGB, 8, 3},
      {ZV_FMT_ARGB32, false, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4}, {ZV_FMT_RGB8, false, PNG_COLOR_TYPE_GRAY, 8, 1},
      {ZV_FMT_RGB8, true, PNG_COLOR_TYPE_PALETTE, 8, 1},      {ZV_FMT_RGB1, true, PNG_COLOR_TYPE_PALETTE, 1, 1},
      {ZV_FMT_RGB1, false, PNG_COLOR_TYPE_GRAY, 1, 1},        {ZV_FMT_MASK8, false, PNG_COLOR_TYPE_GRAY, 8, 1},
      {ZV_FMT_MASK1, false, PNG_COLOR_TYPE_GRAY, 1, 1},
  };
  CCodec_ImageAttributes attributes;
  attributes.x_resolution = 11811;
  attributes.y_resolution = 11811;
  attributes.resolution_unit = kCodecUnitMetre;
  attributes.author = "The codec tests";
  // Copies the 19 characters and their terminator, filling the 20-byte field.
  std::memcpy(attributes.time, "2024:05:06 07:08:09", 20);
  for (const Case& c : cases) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(std::to_string(c.format) + (c.palette ? " palette" : "") + (interlace ? " interlaced" : ""));
      auto bitmap = MakeBitmap(13, 11, c.format);
      if (c.palette) {
        for (int32_t i = 0; i < bitmap->GetPaletteSize(); ++i) {
          // Alpha 255, red i, green 255 - i and blue i/2, so that entries differ and a wrong index
          // shows in red or blue.
          bitmap->SetPaletteColour(i, ZV_ArgbEncode(255, i, 255 - i, i / 2));
        }
      }
      uint8_t* out = nullptr;
      uint32_t size = 0;
      ASSERT_TRUE(module.EncodeToMemory(bitmap.get(), &out, &size, interlace, &attributes));
      const Bytes png = codec_test::Take(out, size);
      oracle::WriteFile(folder / "out.png", png);
      // pngcheck's verbose report is searched for its success line and for the chunks the encoder
      // wrote from the attributes.
      const std::string check = oracle::Capture("pngcheck -v '" + (folder / "out.png") + "' 2>&1");
      EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
      EXPECT_NE(check.find("keyword: Time"), std::string::npos);
      EXPECT_NE(check.find("keyword: Author"), std::string::npos);
      EXPECT_NE(check.find("11811x11811 pixels/meter"), std::string::npos);
      EXPECT_NE(check.find("bKGD"), std::string::npos);
      // The pixels as libpng reads them, palettes expanded.
      const image_oracle::Image read = image_oracle::Read(png);
      ASSERT_TRUE(read.ok);
      for (int32_t y = 0; y < 11; ++y) {
        const uint8_t* source = bitmap->GetScanline(y);
        for (int32_t x = 0; x < 13; ++x) {
          const uint8_t* pixel = read.Row(y) + x * read.channels;
          // Palette and 1-bit pixels are checked through their index. For 1 bit, the index is bit
          // 7 - x%8 of byte x/8, the most significant bit first.
          if (c.colour_type == PNG_COLOR_TYPE_PALETTE || c.depth == 1) {
            const int index = c.depth == 1 ? source[x / 8] >> (7 - x % 8) & 1 : source[x];
            if (c.palette) {
              const uint32_t colour = bitmap->GetPalette()[index];
              // Only red and blue are compared; they come from bits 16 to 23 and 0 to 7 of the
              // ARGB entry.
              EXPECT_EQ(pixel[0], colour >> 16 & 0xFF);
              EXPECT_EQ(pixel[2], colour & 0xFF);
            } else {
              // 1-bit data with no palette is grey, with 1 reading back as 255.
              EXPECT_EQ(pixel[0], index ? 255 : 0);
            }
          } else {
            // 3 bytes per pixel for RGB24, 4 for RGB32 and ARGB32, and 1 for RGB8 and MASK8.
            const int32_t bytes = ZV_FormatBpp(c.format) / 8;
            const uint8_t* in = source + x * bytes;
            if (c.channels == 1) {
              EXPECT_EQ(pixel[0], in[0]);
            } else {  // B, G, R (, A) in; R, G, B (, A) out
              EXPECT_EQ(pixel[0], in[2]);
              EXPECT_EQ(pixel[1], in[1]);
              EXPECT_EQ(pixel[2], in[0]);
              if (c.channels == 4) {
                EXPECT_EQ(pixel[3], in[3]);
              }
            }
          }
        }
      }
      // libpng's read expands a palette to 3 channels, and RGB32 reads back as 3, since no alpha
      // is written for it.
      EXPECT_EQ(read.channels, c.colour_type == PNG_COLOR_TYPE_PALETTE ? 3 : c.channels);
      // Our own reader gives the attributes back.
      CCodec_ImageAttributes back;
      Decoder decoder(module.CreateDecoderFromBuffer(png.data(), size, &back));
      ASSERT_TRUE(decoder);
      EXPECT_STREQ(back.time, "2024:05:06 07:08:09");
      EXPECT_EQ(back.author, attributes.author);
      EXPECT_EQ(back.x_resolution, 11811);
    }
  }
  CustomSource sixteen(4, 4, 16, 0);
  uint8_t* out = nullptr;
  uint32_t size = 0;
  // 16 bits per pixel is not an encodable format.
  EXPECT_FALSE(module.EncodeToMemory(&sixteen, &out, &size, false, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Source DIB Format Error");
  auto cmyk = MakeBitmap(4, 4, ZV_FMT_CMYK32);
  EXPECT_FALSE(module.EncodeToMemory(cmyk.get(), &out, &size, false, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Source DIB Format Error");
  // 2^30 rows of one 24-bit pixel are refused as too large, and no output buffer is handed back.
  CustomSource tall(1, 1073741824, 24, 0);
  EXPECT_FALSE(module.EncodeToMemory(&tall, &out, &size, false, nullptr));
  EXPECT_STREQ(module.GetLastError(), "Image Too Large");
  EXPECT_EQ(out, nullptr);
  auto small = MakeBitmap(4, 4, ZV_FMT_RGB24);
  // A path below a file: no folder can be made there, whoever runs the test.
  oracle::WriteFile(folder / "a-file", Bytes{1});
  // Nothing can be made below a regular file, so opening fails for any user.
  EXPECT_FALSE(module.EncodeToPath(small.get(), (folder / "a-file/out.png").c_str(), false, nullptr));
  EXPECT_STREQ(module.GetLastError(), "File Open Failed!");
  ASSERT_TRUE(module.EncodeToPath(small.get(), (folder / "path.png").c_str(), false, nullptr));
  EXPECT_TRUE(image_oracle::Read(oracle::ReadFile(folder / "path.png")).ok);
}

// The progressive reader's user, keeping the rows it asked for.
struct ProgressiveUser {
  // The wanted colour type and gamma are the answers the header callback gives. go_on = false
  // makes it stop the decoding.
  int32_t wanted_type = PNG_COLOR_TYPE_RGB_ALPHA;
  double gamma = 1.0;
  bool go_on = true;
  int32_t width = 0, height = 0, passes = 0;
  size_t row_bytes = 0;
  Bytes image;
  int rows_done = 0;

  static int Header(void* context, int32_t width, int32_t height, int32_t bits, int32_t passes, int32_t* type,
                    double* gamma) {
    auto* self = static_cast<ProgressiveUser*>(context);
    EXPECT_EQ(bits, 8);
    // The module offers gamma 1.0, and the callback replaces it with the user's.
    EXPECT_EQ(*gamma, 1.0);
    *gamma = self->gamma;
    self->width = width;
    self->height = height;
    self->passes = passes;
    *type = self->wanted_type;
    // Channels per PNG colour type: grey 1, RGB 3, palette 3, grey-alpha 2, RGBA 4; types 1 and 5
    // do not exist. With 8-bit samples, row_bytes is width times this.
    static const int kChannels[7] = {1, 0, 3, 3, 2, 0, 4};
    self->row_bytes = static_cast<size_t>(width) * kChannels[self->wanted_type];
    self->image.assign(self->row_bytes * static_cast<size_t>(height), 0);
    // Zero stops the decoding after the header.
    return self->go_on;
  }
  static int AskBuffer(void* context, int32_t row, uint8_t** buffer) {
    auto* self = static_cast<ProgressiveUser*>(context);
    *buffer = self->image.data() + self->row_bytes * static_cast<size_t>(row);
    return 1;
  }
  // RowDone is called once per row per pass, so an interlaced file counts height times passes.
  static void RowDone(void* context, int32_t, int32_t) { ++static_cast<ProgressiveUser*>(context)->rows_done; }
};

bool FeedProgressively(CCodec_PngModule& module, ProgressiveUser& user, const Bytes& file, uint32_t seed,
                       CCodec_ImageAttributes* attributes = nullptr) {
  // The callbacks are set on the module at each call, and the user goes in as their context, so
  // one module serves many users in turn.
  module.header_callback = ProgressiveUser::Header;
  module.ask_buffer_callback = ProgressiveUser::AskBuffer;
  module.row_done_callback = ProgressiveUser::RowDone;
  CCodec_PngProgressive* context = module.StartProgressive(&user);
  EXPECT_NE(context, nullptr);
  std::mt19937 random(seed);
  bool ok = true;
  // Feeding stops at the first failed piece, and FinishProgressive runs whether or not feeding
  // succeeded.
  for (size_t offset = 0; offset < file.size() && ok;) {
    // Seed 0 feeds the whole file at once. Any other seed gives pieces of 1 to 300 bytes, the last
    // cut to what remains, and the same seed always gives the same cuts.
    const size_t piece = seed ? std::min<size_t>(1 + random() % 300, file.size() - offset) : file.size();
    ok = module.FeedInput(context, file.data() + offset, static_cast<uint32_t>(piece), attributes);
    offset += piece;
  }
  module.FinishProgressive(context);
  return ok;
}

TEST(PngProgressiveTest, RandomChunksGiveTheSameImageAsOneFeed) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : {"pngsuite/basn2c08.png", "pngsuite/ibasn6a08.png", "pngsuite/ibasn3p04.png",
                           "pngsuite/basn0g16.png", "pngsuite/ftbrn2c08.png", "buggie.png"}) {
    SCOPED_TRACE(name);
    const Bytes file = testdata::Read(std::string("png/") + name);
    CCodec_PngModule module;
    ProgressiveUser once;
    ASSERT_TRUE(FeedProgressively(module, once, file, 0));
    EXPECT_EQ(once.rows_done, once.height * once.passes);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      ProgressiveUser chunked;
      ASSERT_TRUE(FeedProgressively(module, chunked, file, seed));
      // However the file is split, the image must equal the one fed in a single piece.
      EXPECT_EQ(chunked.image, once.image);
    }
    // 8-bit RGB and RGBA files at a gamma that cancels theirs: libpng's own
    // samples in B, G, R, A order, alpha 255 where the file has none (a tRNS
    // colour key is alpha in both).
    const image_oracle::Image reference = image_oracle::Read(file);
    // Only 8-bit files with colour are compared sample by sample.
    if (reference.bit_depth != 8 || reference.channels < 3) continue;
    ProgressiveUser exact;
    exact.gamma = 1 / image_oracle::FileGamma(file);
    ASSERT_TRUE(FeedProgressively(module, exact, file, 4));
    for (uint32_t y = 0; y < reference.height; ++y) {
      for (uint32_t x = 0; x < reference.width; ++x) {
        const uint8_t* theirs = reference.Row(y) + x * reference.channels;
        const uint8_t* ours = exact.image.data() + exact.row_bytes * y + x * 4;
        // Our samples are in B, G, R, A order and libpng's in R, G, B, A order.
        ASSERT_EQ(ours[0], theirs[2]) << x << "," << y;
        ASSERT_EQ(ours[1], theirs[1]);
        ASSERT_EQ(ours[2], theirs[0]);
        ASSERT_EQ(ours[3], reference.channels == 4 ? theirs[3] : 255);
      }
    }
  }
}

// A tRNS colour key in an RGB or grey file asked for with alpha: the keyed
// pixels are transparent and the rest opaque, as libpng expands them, at
// every depth (16-bit samples are stripped to 8).
TEST(PngProgressiveTest, ColourKeyBecomesAlpha) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* name;
    int32_t wanted;
  } cases[] = {
      {"ftbrn2c08", PNG_COLOR_TYPE_RGB_ALPHA}, {"ftbbn2c16", PNG_COLOR_TYPE_RGB_ALPHA},
      {"ftbwn0g16", PNG_COLOR_TYPE_RGB_ALPHA}, {"ftbwn0g16", PNG_COLOR_TYPE_GRAY_ALPHA},
      {"ftbbn0g04", PNG_COLOR_TYPE_RGB_ALPHA}, {"ftbrn2c08", PNG_COLOR_TYPE_GRAY_ALPHA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as type " + std::to_string(c.wanted));
    const Bytes file = testdata::Read(std::string("png/pngsuite/") + c.name + ".png");
    const image_oracle::Image reference = image_oracle::Read(file);
    ASSERT_TRUE(reference.ok);
    // The oracle's read already has alpha, since it expands the tRNS key.
    ASSERT_TRUE(reference.channels == 2 || reference.channels == 4);
    CCodec_PngModule module;
    ProgressiveUser user;
    user.wanted_type = c.wanted;
    user.gamma = 1 / image_oracle::FileGamma(file);
    ASSERT_TRUE(FeedProgressively(module, user, file, 5));
    // RGBA gives 4 channels and grey-alpha 2; alpha is the last of them.
    const size_t channels = c.wanted == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 2;
    const int sample = reference.bit_depth / 8;
    int transparent = 0;
    for (uint32_t y = 0; y < reference.height; ++y) {
      for (uint32_t x = 0; x < reference.width; ++x) {
        // Points at the first byte of libpng's alpha sample. For 16-bit samples this is the high
        // byte, which is what stripping to 8 bits keeps.
        const uint8_t* theirs = reference.Row(y) + (x * reference.channels + reference.channels - 1) * sample;
        const uint8_t ours = user.image[user.row_bytes * y + x * channels + channels - 1];
        ASSERT_EQ(ours, theirs[0]) << x << "," << y;
        transparent += ours == 0;
        // 8-bit colour keeps libpng's samples.
        if (reference.bit_depth == 8 && reference.channels == 4 && channels == 4) {
          const uint8_t* colour = reference.Row(y) + x * 4;
          const uint8_t* pixel = &user.image[user.row_bytes * y + x * 4];
          ASSERT_EQ(Bytes(pixel, pixel + 3), Bytes({colour[2], colour[1], colour[0]})) << x << "," << y;
        }
      }
    }
    // Some pixels but not all are transparent, so the key matched and was not applied to
    // everything.
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, static_cast<int>(reference.width * reference.height));
  }
}

TEST(PngProgressiveTest, HeaderStopAndRefusedPalette) {
  const Bytes base = WritePng(6, 5, PNG_COLOR_TYPE_RGB, 8);
  const Bytes png = WithChunk(base, "tEXt", Text("Author", "Progressive"));
  CCodec_PngModule module;
  // A header callback that answers 0 stops after the header; the metadata is
  // still read.
  ProgressiveUser stop;
  stop.go_on = false;
  CCodec_ImageAttributes attributes;
  // The feed fails because the header callback answered 0. The tEXt chunk lies before the image
  // data, so the author was still read.
  EXPECT_FALSE(FeedProgressively(module, stop, png, 0, &attributes));
  EXPECT_STREQ(module.GetLastError(), "Read Header Callback Error");
  EXPECT_EQ(attributes.author, CZV_String8("Progressive"));
  EXPECT_EQ(stop.rows_done, 0);

  ProgressiveUser palette;
  palette.wanted_type = PNG_COLOR_TYPE_PALETTE;
  // A palette asked for as output is refused.
  EXPECT_FALSE(FeedProgressively(module, palette, png, 0));
  EXPECT_STREQ(module.GetLastError(), "Not Support Output Palette Now");

  // Grey from colour (libpng weighs in linear light: within a few levels of
  // the plain weighting), colour from grey.
  ProgressiveUser grey;
  grey.wanted_type = PNG_COLOR_TYPE_GRAY;
  grey.gamma = 1 / 0.45455;
  ASSERT_TRUE(FeedProgressively(module, grey, png, 2));
  const image_oracle::Image rgb = image_oracle::Read(png);
  for (uint32_t i = 0; i < 6; ++i) {
    const uint8_t* p = rgb.Row(2) + i * 3;
    // The grey is within 3 levels of 0.299 R + 0.587 G + 0.114 B on row 2.
    EXPECT_NEAR(grey.image[grey.row_bytes * 2 + i], 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2], 3.01);
  }
  const Bytes grey_png = WritePng(6, 5, PNG_COLOR_TYPE_GRAY, 8);
  ProgressiveUser colour;
  colour.wanted_type = PNG_COLOR_TYPE_RGB_ALPHA;
  colour.gamma = 1 / 0.45455;
  ASSERT_TRUE(FeedProgressively(module, colour, grey_png, 3));
  const image_oracle::Image grey_read = image_oracle::Read(grey_png);
  // Row 3, pixel 2, green (offset 4*2 + 1) equals the grey file's sample, and alpha (offset 4*2 +
  // 3) is 255.
  EXPECT_EQ(colour.image[colour.row_bytes * 3 + 4 * 2 + 1], grey_read.Row(3)[2]);
  EXPECT_EQ(colour.image[colour.row_bytes * 3 + 4 * 2 + 3], 255);  // the filler
}

}  // namespace
