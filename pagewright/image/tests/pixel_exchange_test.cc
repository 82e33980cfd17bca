// Packed DIBs and BMP files of the image editor, checked against Pillow and
// netpbm's bmptopnm reading the same bytes.
#include "pagewright/image/pixel_exchange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace pagewright {
namespace {

// Writes v little-endian into the 4 bytes from at; the caller must have sized the vector.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reads the 4 bytes from at as a little-endian value.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// A packed DIB with random pixels: header, `colours` table entries, rows.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, int bits, uint32_t colours, uint32_t seed,
                             uint32_t compression = kDibRgb) {
  // BITFIELDS puts three 4-byte masks after the header; otherwise each colour entry takes 4 bytes.
  const uint32_t table = compression == kDibBitFields ? 12 : colours * 4;
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so (72 + 31) / 32 * 4
  // = 12 bytes.
  const size_t row = (size_t(width) * bits + 31) / 32 * 4;
  // A negative (top-down) height counts its magnitude; widening to int64 first keeps INT_MIN from
  // overflowing.
  const size_t rows = row * size_t(height < 0 ? -int64_t{height} : height);
  std::vector<uint8_t> dib(40 + table + rows);
  std::mt19937 random(seed);
  // The table and rows are random, then the header fields are written over the first 40 bytes.
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(random());
  Put32(&dib, 0, 40);
  Put32(&dib, 4, static_cast<uint32_t>(width));
  Put32(&dib, 8, static_cast<uint32_t>(height));
  // Planes at byte 12 and bit count at byte 14; both fields are 16 bits wide.
  dib[12] = 1;
  dib[14] = static_cast<uint8_t>(bits);
  Put32(&dib, 16, compression);
  Put32(&dib, 20, static_cast<uint32_t>(rows));
  // A colour count is written only for indexed depths; deeper ones get 0.
  Put32(&dib, 32, bits <= 8 ? colours : 0);
  // The masks replace the first 12 random bytes after the header: red 0xFF0000, green 0xFF00, blue
  // 0xFF.
  if (compression == kDibBitFields) Put32(&dib, 40, 0xFF0000), Put32(&dib, 44, 0xFF00), Put32(&dib, 48, 0xFF);
  return dib;
}

// Returns nothing when ParseDib refuses. Otherwise it returns a zero-filled, tightly packed
// 4-byte-per-pixel buffer that DecodeDibPixels fills, and the parsed layout goes to the caller if
// one was asked for.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& dib, DibLayout* layout = nullptr) {
  DibLayout own;
  if (layout == nullptr) layout = &own;
  if (ParseDib(dib.data(), dib.size(), layout) != DibStatus::kOk) return {};
  std::vector<uint8_t> argb(size_t(layout->width) * layout->height * 4, 0);
  DecodeDibPixels(dib.data(), *layout,
                  BitmapView{kImageFormatArgb32, layout->width, layout->height, layout->width * 4, argb.data()});
  return argb;
}

std::string TempFile(const char* stem) {
  // mkstemp replaces the X's and creates the file; the descriptor is closed at once and only the
  // name is kept.
  std::string name = ::testing::TempDir() + stem + "_XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) close(fd);
  return name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // Inside a void function, ASSERT_NE returns from the function on failure, and the calling test
  // is marked failed.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Collects everything the command writes to standard output until EOF; it is empty if the pipe
// could not be opened.
std::vector<uint8_t> ReadCommand(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  for (int c; (c = std::fgetc(pipe)) != EOF;) out.push_back(static_cast<uint8_t>(c));
  pclose(pipe);
  return out;
}

// True when the shell command exits with status 0.
bool Have(const char* check) { return std::system(check) == 0; }

// A missing tool skips the test, except when the CI variable is set, where it fails instead. what
// must be a string literal so it can join " missing".
#define NEED(check, what)                                        \
  do {                                                           \
    if (!Have(check)) {                                          \
      if (std::getenv("CI") != nullptr) FAIL() << what " missing"; \
      GTEST_SKIP() << what " missing";                            \
    }                                                            \
  } while (0)
#define NEED_PIL() NEED("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1", "python3-pil")
#define NEED_BMPTOPNM() NEED("command -v bmptopnm >/dev/null 2>&1", "netpbm's bmptopnm")

// Pillow's reading of a BMP file: red, green, blue of each pixel, top row
// first (alpha dropped).
std::vector<uint8_t> PillowRgb(const std::string& path) {
  // Pillow's RGB bytes are written raw to standard output; the path is single-quoted for the
  // shell.
  return ReadCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                     "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
                     path + "'");
}

// bmptopnm's reading: the raster of its binary PPM.
std::vector<uint8_t> NetpbmRgb(const std::string& path) {
  std::vector<uint8_t> ppm = ReadCommand("bmptopnm '" + path + "' 2>/dev/null");
  // "P6\n<w> <h>\n<max>\n" then the raster.
  int fields = 0;
  size_t i = 0;
  // Skips the four whitespace-separated header tokens (P6, width, height, maximum); the raster
  // starts after one more whitespace byte.
  while (i < ppm.size() && fields < 4) {
    while (i < ppm.size() && std::isspace(ppm[i])) ++i;
    while (i < ppm.size() && !std::isspace(ppm[i])) ++i;
    ++fields;
  }
  // Fewer than four tokens, or no byte after them, yields an empty result.
  if (fields < 4 || i >= ppm.size()) return {};
  return std::vector<uint8_t>(ppm.begin() + static_cast<ptrdiff_t>(i) + 1, ppm.end());
}

// Blue, green, red, alpha pixels as red, green, blue.
std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& pixels, int bytes_per_pixel) {
  std::vector<uint8_t> rgb;
  // Takes bytes 2, 1, 0 of each pixel and drops any fourth; a partial pixel at the end is ignored.
  for (size_t i = 0; i + bytes_per_pixel <= pixels.size(); i += bytes_per_pixel) {
    rgb.insert(rgb.end(), {pixels[i + 2], pixels[i + 1], pixels[i]});
  }
  return rgb;
}

std::vector<uint8_t> AsBmpFile(const std::vector<uint8_t>& dib, uint32_t pixels_offset) {
  // A 14-byte BMP file header: "BM", the total size at byte 2, and at byte 10 the pixel offset
  // counted from the file start. The reserved bytes stay zero.
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B', file[1] = 'M';
  Put32(&file, 2, static_cast<uint32_t>(14 + dib.size()));
  Put32(&file, 10, 14 + pixels_offset);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

TEST(DibParse, RefusesHostileHeaders) {
  // 3 x 2 at 24 bits: 9 bytes per row padded to 12, as the next check confirms.
  const std::vector<uint8_t> good = MakeDib(3, 2, 24, 0, 1);
  DibLayout layout;
  ASSERT_EQ(ParseDib(good.data(), good.size(), &layout), DibStatus::kOk);
  EXPECT_EQ(layout.row_size, 12u);

  struct Case {
    const char* name;
    size_t field;  // a 32-bit field to set (SIZE_MAX: none)
    uint32_t value;
    size_t cut;  // bytes dropped from the end
    DibStatus expected;
  };
  // The field at byte 12 holds planes in its low 16 bits and depth in its high 16, so 0x00020001
  // is one plane of depth 2. Width 5 needs 16-byte rows, 32 bytes for two, more than the 24
  // present.
  const Case cases[] = {
      {"header of 39", 0, 39, 0, DibStatus::kBadHeader},
      {"header past the block", 0, 4000, 0, DibStatus::kBadHeader},
      {"zero width", 4, 0, 0, DibStatus::kBadHeader},
      {"negative width", 4, 0xFFFFFFFF, 0, DibStatus::kBadHeader},
      {"zero height", 8, 0, 0, DibStatus::kBadHeader},
      {"height INT_MIN", 8, 0x80000000u, 0, DibStatus::kBadHeader},
      {"no depth", 12, 0x00000001, 0, DibStatus::kBadHeader},
      {"depth 2", 12, 0x00020001, 0, DibStatus::kBadHeader},
      {"RLE8", 16, 1, 0, DibStatus::kUnsupported},
      {"RLE4", 16, 2, 0, DibStatus::kUnsupported},
      {"JPEG", 16, 4, 0, DibStatus::kUnsupported},
      {"PNG", 16, 5, 0, DibStatus::kUnsupported},
      {"one row short", SIZE_MAX, 0, 1, DibStatus::kTruncated},
      {"width past the rows", 4, 5, 0, DibStatus::kTruncated},
      {"huge width", 4, 0x7FFFFFFF, 0, DibStatus::kTooLarge},
      {"huge colour count", 32, 0x40000000, 0, DibStatus::kTruncated},
      {"wide and tall", 8, 0x7FFFFFFF, 0, DibStatus::kTooLarge},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = good;
    if (c.field != SIZE_MAX) Put32(&dib, c.field, c.value);
    // A cut of 0 keeps the block whole.
    dib.resize(dib.size() - c.cut);
    EXPECT_EQ(ParseDib(dib.data(), dib.size(), &layout), c.expected) << c.name;
  }
  // 39 bytes cannot hold the 40-byte header.
  EXPECT_EQ(ParseDib(good.data(), 39, &layout), DibStatus::kBadHeader);
  const std::vector<uint8_t> fields8 = MakeDib(4, 4, 8, 0, 2, kDibBitFields);
  // Colour masks on an 8-bit DIB are refused as unsupported.
  EXPECT_EQ(ParseDib(fields8.data(), fields8.size(), &layout), DibStatus::kUnsupported);
  // A 4-bit DIB whose colour table would reach past the block.
  std::vector<uint8_t> table = MakeDib(2, 1, 4, 16, 3);
  // 16 entries need 64 table bytes, but only 30 remain after the header.
  table.resize(40 + 30);
  EXPECT_EQ(ParseDib(table.data(), table.size(), &layout), DibStatus::kTruncated);
}

TEST(DibDecode, BottomUpAndTopDownGiveTheSameImage) {
  for (int bits : {24, 32, 8}) {
    std::vector<uint8_t> up = MakeDib(5, 3, bits, bits == 8 ? 256 : 0, 7);
    std::vector<uint8_t> down = up;
    // A negative height marks the rows as stored top-down.
    Put32(&down, 8, static_cast<uint32_t>(-3));
    // Reverse the rows of the top-down copy.
    DibLayout layout;
    ASSERT_EQ(ParseDib(up.data(), up.size(), &layout), DibStatus::kOk);
    for (int32_t r = 0; r < 3; ++r) {
      // Row r of the bottom-up copy goes to row 2 - r, so both blocks describe the same picture.
      std::copy_n(up.begin() + static_cast<ptrdiff_t>(layout.pixels_offset + layout.row_size * r), layout.row_size,
                  down.begin() + static_cast<ptrdiff_t>(layout.pixels_offset + layout.row_size * (2 - r)));
    }
    EXPECT_EQ(Decode(up), Decode(down)) << bits;
  }
}

// Pillow reads the same block as a BMP file; every depth that has pixels
// must give its picture. Indexed depths go through their colour table.
TEST(DibDecode, MatchesPillow) {
  NEED_PIL();
  struct Case {
    int32_t width, height;
    int bits;
    uint32_t colours;
    uint32_t compression;
  };
  // Negative heights are top-down; 20 colours is a short table; 13 pixels at 4 bits are 52 bits,
  // so 8 bytes; 17 and 33 pixels at 1 bit cross a 32-bit row word.
  const Case cases[] = {{7, 5, 24, 0, kDibRgb},  {6, -4, 24, 0, kDibRgb}, {9, 3, 8, 256, kDibRgb},
                        {9, 3, 8, 20, kDibRgb},  {13, 4, 4, 16, kDibRgb}, {5, -3, 4, 16, kDibRgb},
                        {17, 3, 1, 2, kDibRgb},  {33, 2, 1, 2, kDibRgb},  {4, 3, 32, 0, kDibBitFields}};
  const std::string path = TempFile("dib_pillow") + ".bmp";
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = MakeDib(c.width, c.height, c.bits, c.colours, 11 + c.bits);
    if (c.bits == 8 && c.colours < 256) {
      // Indices past the table are not a valid file; keep them inside.
      for (size_t i = 40 + c.colours * 4; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(dib[i] % c.colours);
    }
    // The BITFIELDS case is rebuilt with MakeDib's standard masks.
    if (c.compression == kDibBitFields) dib = MakeDib(c.width, c.height, c.bits, 0, 5, kDibBitFields);
    DibLayout layout;
    const std::vector<uint8_t> ours = Decode(dib, &layout);
    ASSERT_FALSE(ours.empty());
    // The file header points past any colour table, using the offset ParseDib found.
    WriteFile(path, AsBmpFile(dib, static_cast<uint32_t>(layout.pixels_offset)));
    // Bytes 2, 1, 0 of each decoded pixel are compared with Pillow's red, green, blue.
    EXPECT_EQ(RgbOf(ours, 4), PillowRgb(path)) << c.width << "x" << c.height << " at " << c.bits;
  }
  std::remove(path.c_str());
}

TEST(DibDecode, IndexedWithoutTableIsAGreyRampAndAlphaIsOpaque) {
  struct Case {
    int bits;
    uint8_t byte;
    std::vector<uint8_t> greys;  // the pixels of a row of that byte
  };
  // 0xA5 is 10100101, read most significant bit first as white or black. 0x3C holds nibbles 3 and
  // 12, giving 3 * 17 = 51 and 12 * 17 = 204 on a 16-step ramp. 0x80 at 8 bits is 128.
  const Case cases[] = {{1, 0xA5, {255, 0, 255, 0, 0, 255, 0, 255}}, {4, 0x3C, {51, 204}}, {8, 0x80, {128}}};
  for (const Case& c : cases) {
    const int32_t width = static_cast<int32_t>(c.greys.size());
    std::vector<uint8_t> dib = MakeDib(width, 1, c.bits, 0, 1);
    // Each case's row is 8 bits, padded to one 4-byte word, so 44 bytes is header plus rows with
    // no table.
    dib.resize(40 + 4);  // the row follows the header: no table
    std::fill(dib.begin() + 40, dib.end(), c.byte);
    const std::vector<uint8_t> argb = Decode(dib);
    ASSERT_EQ(argb.size(), c.greys.size() * 4) << c.bits;
    for (size_t x = 0; x < c.greys.size(); ++x) {
      // The first and third bytes carry the grey level, and byte 3 is opaque alpha.
      EXPECT_EQ(argb[x * 4], c.greys[x]) << c.bits << " at " << x;
      EXPECT_EQ(argb[x * 4 + 2], c.greys[x]);
      EXPECT_EQ(argb[x * 4 + 3], 255);
    }
    // One byte more is neither a table nor rows alone.
    dib.push_back(0);
    DibLayout layout;
    EXPECT_EQ(ParseDib(dib.data(), dib.size(), &layout), DibStatus::kTruncated) << c.bits;
  }
  // An index past a short table is black.
  std::vector<uint8_t> dib = MakeDib(2, 1, 8, 1, 1);
  dib[40] = dib[41] = dib[42] = 200;
  dib[44] = 0, dib[45] = 1;
  EXPECT_EQ(Decode(dib), std::vector<uint8_t>({200, 200, 200, 255, 0, 0, 0, 255}));
}

// 16-bit DIBs, with or without masks, and 32-bit masks other than the standard ones all parse. The
// expectation is that nothing is written, so the zero-filled buffer from Decode stays all zero.
TEST(DibDecode, SixteenBitsAndOddMasksLeaveTheImageAsCreated) {
  for (const std::vector<uint8_t>& dib :
       {MakeDib(3, 2, 16, 0, 4), MakeDib(3, 2, 16, 0, 4, kDibBitFields), [] {
          std::vector<uint8_t> d = MakeDib(3, 2, 32, 0, 4, kDibBitFields);
          Put32(&d, 40, 0xFF);  // red in the low byte
          return d;
        }()}) {
    const std::vector<uint8_t> argb = Decode(dib);
    ASSERT_EQ(argb.size(), 3u * 2 * 4);
    EXPECT_EQ(argb, std::vector<uint8_t>(argb.size(), 0));
  }
}

// A 24-bit view with a pitch wider than its padded rows, so a writer that
// copies the pitch shows.
struct Picture {
  int32_t width, height, pitch;
  std::vector<uint8_t> bytes;
  BitmapView View(int32_t format = kImageFormatRgb24) { return {format, width, height, pitch, bytes.data()}; }
};
Picture RandomPicture(int32_t width, int32_t height, int32_t bytes_per_pixel, uint32_t seed) {
  // The pitch has 9 extra bytes per row, random like the pixels, so an encoder that copies whole
  // pitch rows puts wrong bytes in the file.
  Picture p{width, height, width * bytes_per_pixel + 9, {}};
  p.bytes.resize(size_t(p.pitch) * height);
  std::mt19937 random(seed);
  for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(random());
  return p;
}
// Keeps only width * bytes_per_pixel bytes of each row, dropping the padding, and converts them to
// red, green, blue.
std::vector<uint8_t> RgbRows(const Picture& p, int bytes_per_pixel) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < p.height; ++y) {
    const std::vector<uint8_t> row(p.bytes.begin() + y * p.pitch,
                                   p.bytes.begin() + y * p.pitch + p.width * bytes_per_pixel);
    const std::vector<uint8_t> r = RgbOf(row, bytes_per_pixel);
    rgb.insert(rgb.end(), r.begin(), r.end());
  }
  return rgb;
}

TEST(BmpFile, ReadBackByNetpbmAndPillow) {
  NEED_PIL();
  NEED_BMPTOPNM();
  const std::string path = TempFile("bmp_write") + ".bmp";
  for (int32_t width : {1, 2, 3, 4, 5, 11}) {
    for (int bpp : {3, 4}) {
      Picture p = RandomPicture(width, 3, bpp, static_cast<uint32_t>(width * 10 + bpp));
      const std::vector<uint8_t> file = EncodeBmp24(p.View(bpp == 3 ? kImageFormatRgb24 : kImageFormatArgb32));
      ASSERT_FALSE(file.empty());
      // Rows of 3 bytes per pixel padded to 4: width 5 gives 15, so 16.
      const uint32_t row = static_cast<uint32_t>((width * 3 + 3) / 4 * 4);
      // 54 is the 14-byte file header plus the 40-byte info header, with no colour table.
      EXPECT_EQ(file.size(), 54u + row * 3);
      EXPECT_EQ(Get32(file, 2), file.size());
      EXPECT_EQ(Get32(file, 34), row * 3);
      // A height of -3 at byte 22 writes the rows top-down.
      EXPECT_EQ(static_cast<int32_t>(Get32(file, 22)), -3);
      WriteFile(path, file);
      const std::vector<uint8_t> expected = RgbRows(p, bpp);
      EXPECT_EQ(NetpbmRgb(path), expected) << width << " wide";
      EXPECT_EQ(PillowRgb(path), expected) << width << " wide";
    }
  }
  std::remove(path.c_str());
  Picture grey = RandomPicture(2, 2, 1, 1);
  // An 8-bit view is refused with an empty result.
  EXPECT_TRUE(EncodeBmp24(grey.View(kImageFormat8Bit)).empty());
  // Past 2 GB of rows: refused before anything is allocated.
  uint8_t byte = 0;
  // Rows of 1440000 bytes times 480000 rows; a single byte of storage is enough because the view
  // must be refused before it is read.
  EXPECT_TRUE(EncodeBmp24(BitmapView{kImageFormatRgb24, 480000, 480000, 1440000, &byte}).empty());
}

TEST(BmpFile, NameGetsTheExtensionOnce) {
  // ".bmp" in any letter case is kept; any other ending, or "bmp" with no dot, gets ".bmp"
  // appended, and an empty name becomes ".bmp".
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/tmp/a", u"/tmp/a.bmp"},         {u"/tmp/a.bmp", u"/tmp/a.bmp"}, {u"/tmp/a.BMP", u"/tmp/a.BMP"},
      {u"/tmp/a.Bmp", u"/tmp/a.Bmp"},     {u"/tmp/a.png", u"/tmp/a.png.bmp"}, {u"/tmp/abmp", u"/tmp/abmp.bmp"},
      {u"bmp", u"bmp.bmp"},               {u"", u".bmp"}};
  for (const auto& [chosen, saved] : cases) EXPECT_EQ(BmpFileName(chosen), saved);
}

TEST(ClipboardDib, WholeImageIsBottomUpAndReadsBackThroughPillow) {
  NEED_PIL();
  Picture p = RandomPicture(5, 4, 3, 21);
  std::vector<uint8_t> header(40, 0);
  Put32(&header, 24, 3780);  // pixels per metre survive from the saved header
  // Five pixels of 3 bytes pad to 16 bytes, so there are 64 bytes of rows after the 40-byte
  // header.
  std::vector<uint8_t> dib = NewDib24(header.data(), header.size(), 5, 4);
  ASSERT_EQ(dib.size(), 40u + 16 * 4);
  EXPECT_EQ(Get32(dib, 20), 64u);
  EXPECT_EQ(Get32(dib, 24), 3780u);
  // A positive height marks the rows as bottom-up.
  EXPECT_EQ(Get32(dib, 8), 4u);
  // No mask and zero offsets copy the whole picture from its top-left corner.
  FillDibRows(&dib, p.View(), 0, 0, nullptr, 0, 0);
  const std::string path = TempFile("dib_whole") + ".bmp";
  // With no colour table the pixels start right after the 40-byte header.
  WriteFile(path, AsBmpFile(dib, 40));
  EXPECT_EQ(PillowRgb(path), RgbRows(p, 3));
  std::remove(path.c_str());
  // Our own paste reads it back to the same pixels.
  const std::vector<uint8_t> argb = Decode(dib);
  EXPECT_EQ(RgbOf(argb, 4), RgbRows(p, 3));
}

TEST(ClipboardDib, MaskChoosesBetweenPixelsAndWhiteAndThePictureEdgeLeavesZero) {
  // A 4 x 3 picture of distinct pixels; a 3 x 3 box at (2, 1) whose mask is
  // empty in its top-left corner.
  Picture p{4, 3, 12, {}};
  // Bytes 1..36 make every channel of every pixel distinct; the pitch is 12, so there is no
  // padding.
  for (int i = 0; i < 36; ++i) p.bytes.push_back(static_cast<uint8_t>(i + 1));
  std::vector<uint8_t> mask_bytes(9, 1);
  mask_bytes[0] = 0;
  const MaskView mask{mask_bytes.data(), 3, 3, 3};
  std::vector<uint8_t> dib = NewDib24(nullptr, 0, 3, 3);
  // The picture is read from (2, 1) and the mask is laid at (2, 1), so DIB pixel (x, y) comes from
  // picture (2 + x, 1 + y).
  FillDibRows(&dib, p.View(), 2, 1, &mask, 2, 1);
  const std::vector<uint8_t> argb = Decode(dib);
  auto pixel = [&](int x, int y) {
    const uint8_t* q = &argb[(y * 3 + x) * 4];
    return std::vector<uint8_t>{q[0], q[1], q[2]};
  };
  auto source = [&](int x, int y) {
    const uint8_t* q = &p.bytes[y * 12 + x * 3];
    return std::vector<uint8_t>{q[0], q[1], q[2]};
  };
  // Mask byte 0 is zero, so the top-left pixel becomes white instead of picture (2, 1).
  EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(pixel(1, 0), source(3, 1));
  EXPECT_EQ(pixel(0, 1), source(2, 2));
  EXPECT_EQ(pixel(2, 0), (std::vector<uint8_t>{0, 0, 0}));  // past the right edge
  EXPECT_EQ(pixel(0, 2), (std::vector<uint8_t>{0, 0, 0}));  // past the bottom edge
  // Far-away places do not wrap into the picture.
  std::vector<uint8_t> far = NewDib24(nullptr, 0, 2, 2);
  // Offsets near the int32 limits must not wrap into the picture: all four pixels come out black
  // with opaque alpha.
  FillDibRows(&far, p.View(), INT32_MAX - 1, INT32_MIN, &mask, INT32_MIN, INT32_MAX);
  EXPECT_EQ(Decode(far), std::vector<uint8_t>({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  // Zero width, or rows too large, give an empty DIB.
  EXPECT_TRUE(NewDib24(nullptr, 0, 0, 3).empty());
  EXPECT_TRUE(NewDib24(nullptr, 0, 480000, 480000).empty());
}

}  // namespace
}  // namespace pagewright
