// The PostScript page writer on the exact text it writes: the prolog, the
// caches, paths, images with their filters, Type 3 fonts, and the refusals.
// Every job that draws is also rendered by Ghostscript, which must accept it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "codec/basic_module.h"
#include "codec/jpeg_module.h"
#include "codec/scanline_decoder.h"
#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/render_device.h"
#include "graphics/tests/postscript_fixtures.h"

namespace {

using ps_test::Bitmap;
using ps_test::Capture;
using ps_test::Library;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class WriterTest : public ::testing::Test {
 protected:
  void Init(int32_t level = 3, bool cmyk = false) { writer_.Init(&out_, level, 200, 100, cmyk); }
  // What was written after the prolog.
  std::string Body() const {
    const std::string prolog = kZV_PSProlog;
    if (out_.text_.compare(0, prolog.size(), prolog) != 0) return "<no prolog>" + out_.text_;
    return out_.text_.substr(prolog.size());
  }
  size_t Mark() const { return out_.text_.size(); }
  std::string Since(size_t mark) const { return out_.text_.substr(mark); }
  // The job closed and rendered by Ghostscript, which must accept it.
  ps_test::Picture Render() {
    writer_.End();
    if (ps_test::Ghostscript().empty()) return {};
    return ps_test::RenderJob(ps_test::JobOf(out_.text_, 200, 100), 200, 100);
  }
  static CZV_Path Rect(float x1, float y1, float x2, float y2) {
    CZV_Path path;
    path.AppendRect(x1, y1, x2, y2);
    return path;
  }

  Library library_;
  Capture out_;
  CZV_PSPageWriter writer_;
};

TEST_F(WriterTest, PrologOnceAndNothingForEndAlone) {
  EXPECT_EQ(std::string(kZV_PSProlog).size(), 605u);
  EXPECT_EQ(std::string(kZV_PSType3Header).size(), 408u);
  Init();
  writer_.End();
  EXPECT_EQ(out_.text_, "");
  const CZV_Path path = Rect(0, 0, 10, 20);
  EXPECT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFFFF0000, 0, 2, 0, nullptr));
  EXPECT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFFFF0000, 0, 2, 0, nullptr));
  EXPECT_EQ(out_.text_.find("save\n/im"), 1u);
  EXPECT_EQ(out_.text_.find("save\n/im", 2), std::string::npos);
  writer_.End();
  EXPECT_EQ(out_.text_.substr(out_.text_.size() - 9), "\nrestore\n");
  Render();
}

TEST_F(WriterTest, RedRectangleAndColourCache) {
  Init();
  const CZV_Path path = Rect(0, 0, 10, 20);
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFFFF0000, 0, 2, 0, nullptr));
  EXPECT_EQ(Body(), "0 0 m 0 20 l 10 20 l 10 0 l 0 0 l h 1 0 0 rg\nf\n");
  // The same colour again is not written; after RestoreState it is.
  const size_t mark = Mark();
  writer_.SaveState();
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFFFF0000, 0, 1, 0, nullptr));
  writer_.RestoreState(false);
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFFFF0000, 0, 2, 0, nullptr));
  EXPECT_EQ(Since(mark),
            "q\n0 0 m 0 20 l 10 20 l 10 0 l 0 0 l h F\nQ\n0 0 m 0 20 l 10 20 l 10 0 l 0 0 l h 1 0 0 rg\nf\n");
  Render();
}

// A colour written in the other space leaves the cache invalid: the next
// colour equal to the cached word is written again.
TEST_F(WriterTest, ColourOfTheOtherSpaceInvalidatesTheCache) {
  Init();
  writer_.SetColour(0xFF0000FF, 0, nullptr);
  writer_.SetColour(0x00FF0000, ZV_AlphaFlag(255, true, 255, true), nullptr);
  writer_.SetColour(0xFF0000FF, 0, nullptr);
  EXPECT_EQ(Body(), "0 0 1 rg\n0 1 0 0 k\n0 0 1 rg\n");
  Render();
}

TEST_F(WriterTest, StrokeStateAndDashes) {
  Init();
  CZV_StrokeStyle style;
  style.line_width = 2;
  style.SetDashCount(2);
  style.dash_array[0] = 6;
  style.dash_array[1] = 3;
  const CZV_Path path = Rect(10, 10, 90, 60);
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, &style, 0, 0xFF0000FF, 0, 0, nullptr));
  EXPECT_EQ(Body(), "0 J\n[6 3 ]0 d\n0 j\n2 w\n10 M\n10 10 m 10 60 l 90 60 l 90 10 l 10 10 l h 0 0 1 rg\ns\n");
  // Unchanged dashes are not written again; a change of width is.
  size_t mark = Mark();
  style.line_width = 3;
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, &style, 0xFF00FF00, 0xFF0000FF, 2, 0, nullptr));
  EXPECT_EQ(Since(mark), "3 w\n10 10 m 10 60 l 90 60 l 90 10 l 10 10 l h 0 1 0 rg\nq f Q 0 0 1 rg\ns\n");
  // No dashes: "[" then "]", the phase and " d".
  mark = Mark();
  style.SetDashCount(0);
  const CZV_Transform matrix{2, 0, 0, 2, 5, 5};
  ASSERT_TRUE(writer_.DrawPath(&path, &matrix, &style, 0, 0xFF0000FF, 0, 0, nullptr));
  EXPECT_EQ(Since(mark), "[]0 d\nmx Cm [2 0 0 2 5 5]cm 10 10 m 10 60 l 90 60 l 90 10 l 10 10 l h s sm\n");
  // A phase change alone is written; dashes a printer refuses draw solid.
  mark = Mark();
  style.SetDashCount(2);
  style.dash_phase = 1;
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, &style, 0, 0xFF0000FF, 0, 0, nullptr));
  EXPECT_EQ(Since(mark).substr(0, 8), "[]1 d\n10");
  Render();
}

TEST_F(WriterTest, CurvesClipsAndFiguresWithoutMove) {
  Init();
  CZV_Path path;
  path.SetPointCount(5);
  path.SetPoint(0, 10, 10, ZV_PT_LINETO);  // no move first: written as one
  path.SetPoint(1, 50, 10, ZV_PT_LINETO);
  path.SetPoint(2, 60, 30, ZV_PT_BEZIERTO);
  path.SetPoint(3, 40, 50, ZV_PT_BEZIERTO);
  path.SetPoint(4, 10, 40, ZV_PT_BEZIERTO | ZV_PT_CLOSEFIGURE);
  ASSERT_TRUE(writer_.SetClipPathFill(&path, nullptr, 1));
  EXPECT_EQ(Body(), "10 10 m 50 10 l 60 30 40 50 10 40 c h\nW* n\n");
  EXPECT_EQ(writer_.GetClipBox(), (CZV_IntRect{10, 10, 60, 50}));
  // The clip box goes back with RestoreState; without a saved state nothing
  // is written and the box stays.
  writer_.SaveState();
  const CZV_Path small = Rect(20, 20, 30, 30);
  const CZV_Transform matrix{2, 0, 0, 2, 0, 0};
  ASSERT_TRUE(writer_.SetClipPathFill(&small, &matrix, 2));
  EXPECT_EQ(writer_.GetClipBox(), (CZV_IntRect{40, 40, 60, 50}));
  writer_.RestoreState(true);
  EXPECT_EQ(writer_.GetClipBox(), (CZV_IntRect{10, 10, 60, 50}));
  writer_.RestoreState(false);
  const std::string before = out_.text_;
  writer_.RestoreState(false);
  EXPECT_EQ(out_.text_, before);
  EXPECT_EQ(writer_.GetClipBox(), (CZV_IntRect{10, 10, 60, 50}));
  CZV_StrokeStyle style;
  style.line_width = 4;
  ASSERT_TRUE(writer_.SetClipPathStroke(&small, &matrix, &style));
  EXPECT_NE(out_.text_.find("mx Cm [2 0 0 2 0 0]cm 20 20 m 20 30 l 30 30 l 30 20 l 20 20 l h strokepath W n sm\n"),
            std::string::npos);
  Render();
}

// Refusals answer false without writing anything, not even the prolog.
TEST_F(WriterTest, RefusalsWriteNothing) {
  Init();
  const CZV_Path square = Rect(0, 0, 10, 10);
  CZV_Path nan_path = Rect(0, 0, 10, 10);
  nan_path.GetPoints()[2].x = kNaN;
  CZV_Path inf_path = Rect(0, 0, 10, 10);
  inf_path.GetPoints()[1].y = -kInf;
  const CZV_Transform nan_matrix{1, 0, 0, kNaN, 0, 0};
  const CZV_Transform inf_matrix{1, 0, 0, 1, kInf, 0};
  const CZV_StrokeStyle style;
  Bitmap mask8(new CZV_DIBitmap);
  mask8->Create(4, 4, ZV_FMT_MASK8);
  Bitmap argb(new CZV_DIBitmap);
  argb->Create(4, 4, ZV_FMT_ARGB32);
  Bitmap mask1 = ps_test::OneBit(8, 8, ZV_FMT_MASK1, [](int32_t, int32_t) { return true; });
  const CZV_Transform unit{8, 0, 0, -8, 0, 8};
  ZV_GlyphPos glyph{};
  glyph.origin_x = kNaN;
  struct Case {
    const char* name;
    bool result;
  } cases[] = {
      {"fill alpha 128", writer_.DrawPath(&square, nullptr, nullptr, 0x80FF0000, 0, 2, 0, nullptr)},
      {"fill and stroke alpha 0", writer_.DrawPath(&square, nullptr, &style, 0x00FF0000, 0x000000FF, 2, 0, nullptr)},
      {"stroke alpha 128", writer_.DrawPath(&square, nullptr, &style, 0, 0x800000FF, 0, 0, nullptr)},
      {"NaN point", writer_.DrawPath(&nan_path, nullptr, nullptr, 0xFFFF0000, 0, 2, 0, nullptr)},
      {"infinite point", writer_.DrawPath(&inf_path, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr)},
      {"NaN matrix", writer_.DrawPath(&square, &nan_matrix, nullptr, 0xFFFF0000, 0, 2, 0, nullptr)},
      {"NaN stroke matrix", writer_.DrawPath(&square, &nan_matrix, &style, 0, 0xFF000000, 0, 0, nullptr)},
      {"clip NaN point", writer_.SetClipPathFill(&nan_path, nullptr, 2)},
      {"clip infinite matrix", writer_.SetClipPathFill(&square, &inf_matrix, 2)},
      {"stroke clip NaN point", writer_.SetClipPathStroke(&nan_path, nullptr, &style)},
      {"stroke clip infinite matrix", writer_.SetClipPathStroke(&square, &inf_matrix, &style)},
      {"8-bit mask", writer_.DrawBitmap(mask8.get(), 0xFF000000, &unit, 0, 0, nullptr)},
      {"bitmap with alpha", writer_.DrawBitmap(argb.get(), 0, &unit, 0, 0, nullptr)},
      {"mask alpha 254", writer_.DrawBitmap(mask1.get(), 0xFE000000, &unit, 0, 0, nullptr)},
      {"image under infinite matrix", writer_.DrawBitmap(mask1.get(), 0xFF000000, &inf_matrix, 0, 0, nullptr)},
      {"image without matrix", writer_.DrawBitmap(mask1.get(), 0xFF000000, nullptr, 0, 0, nullptr)},
      {"text alpha 128", writer_.DrawText(0, nullptr, nullptr, nullptr, nullptr, 10, 0x80000000, 0, nullptr)},
      {"text NaN matrix", writer_.DrawText(0, nullptr, nullptr, nullptr, &nan_matrix, 10, 0xFF000000, 0, nullptr)},
      {"text infinite size", writer_.DrawText(0, nullptr, nullptr, nullptr, nullptr, kInf, 0xFF000000, 0, nullptr)},
      {"glyph at NaN", writer_.DrawText(1, &glyph, nullptr, nullptr, nullptr, 10, 0xFF000000, 0, nullptr)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.name;
  EXPECT_EQ(out_.text_, "");
  // A degenerate matrix draws nothing and succeeds.
  const CZV_Transform flat{0, 0, 1, 1, 0, 0};
  EXPECT_TRUE(writer_.DrawBitmap(mask1.get(), 0xFF000000, &flat, 0, 0, nullptr));
  EXPECT_EQ(out_.text_, "");
}

// A bitmap whose size passes 0x7FFFFFFF bytes is refused before a row is read.
class HugeSource final : public CZV_DIBSource {
 public:
  HugeSource(int32_t width, int32_t height, int32_t format) {
    width_ = width;
    height_ = height;
    bpp_ = format & 0xFF;
    flags_ = format >> 8;
  }
  const uint8_t* GetScanline(int32_t) const override {
    ADD_FAILURE() << "a row was read";
    return nullptr;
  }
  void ResampleScanline(int32_t, uint8_t*, int32_t, int32_t, bool, int32_t, int32_t) const override {}
};

TEST_F(WriterTest, ImageSizesPastTheLimitAreRefused) {
  Init();
  const CZV_Transform unit{10, 0, 0, -10, 0, 10};
  const HugeSource mono(140000, 140000, ZV_FMT_MASK1);    // 17500 x 140000 bytes
  const HugeSource rgb(30000, 30000, ZV_FMT_RGB24);       // 2.7e9 bytes
  const HugeSource cmyk(0x7FFFFFFF, 2, ZV_FMT_CMYK32);    // 4 x W x H past 2^33
  EXPECT_FALSE(writer_.DrawBitmap(&mono, 0xFF000000, &unit, 0, 0, nullptr));
  EXPECT_FALSE(writer_.DrawBitmap(&rgb, 0, &unit, 0, 0, nullptr));
  EXPECT_FALSE(writer_.DrawBitmap(&cmyk, 0, &unit, 0, 0, nullptr));
  EXPECT_EQ(out_.text_, "");
}

// Image placements whose matrix has an entry past the signed 32-bit range
// are refused whole; the largest entries that have a number text still make a
// job Ghostscript runs.
TEST_F(WriterTest, ImageMatricesPastTheNumberRangeAreRefused) {
  Init();
  Bitmap image = ps_test::TestImage(4, 4);
  Bitmap mask = ps_test::OneBit(8, 8, ZV_FMT_MASK1, [](int32_t x, int32_t) { return x % 2; });
  const float largest = 2147483520.0f;  // the float below 2^31
  EXPECT_FALSE(writer_.StretchDIBits(image.get(), 0, 100, 100, INT32_MIN, 10, 0, 0, nullptr));
  EXPECT_FALSE(writer_.StretchDIBits(image.get(), 0, 100, 100, 10, INT32_MIN, 0, 0, nullptr));
  EXPECT_FALSE(writer_.StretchDIBits(mask.get(), 0xFF000000, 100, 100, INT32_MAX, 10, 0, 0, nullptr));
  EXPECT_FALSE(writer_.StretchDIBits(image.get(), 0, 0, INT32_MAX, 10, 10, 0, 0, nullptr));  // top + height
  const CZV_Transform past[] = {{3e9f, 0, 0, -10, 0, 10}, {10, -2147483648.0f, 0, -10, 0, 10},
                                {10, 0, 0, -10, 0, 1e10f}, {10, 0, 0, -10, -1e10f, 10}};
  for (const CZV_Transform& m : past) EXPECT_FALSE(writer_.DrawBitmap(mask.get(), 0xFF000000, &m, 0, 0, nullptr));
  EXPECT_EQ(out_.text_, "");
  const CZV_Transform edge{-largest, 0, 0, -10, largest, 20};
  EXPECT_TRUE(writer_.DrawBitmap(mask.get(), 0xFF000000, &edge, 0, 0, nullptr));
  EXPECT_NE(Body().find("[-2147483520 0 0 -10 2147483520 20]cm"), std::string::npos) << Body();
  EXPECT_TRUE(writer_.StretchDIBits(image.get(), 0, 100, 100, -1000000000, 10, 0, 0, nullptr));
  Render();
}

// 1-bit images: raw up to 128 pixels, CCITT G4 beyond.
TEST_F(WriterTest, MasksRawOrG4) {
  Init();
  auto checker = [](int32_t x, int32_t y) { return (x + y) % 3 == 0; };
  Bitmap small = ps_test::OneBit(8, 16, ZV_FMT_MASK1, checker);
  Bitmap large = ps_test::OneBit(9, 16, ZV_FMT_MASK1, checker);
  ASSERT_TRUE(writer_.SetDIBits(small.get(), 0xFF102030, 10, 20, 0, nullptr));
  const std::string raw =
      "q\n0.062745 0.12549 0.188235 rg\n[8 0 0 -16 10 36]cm 8 16 true[8 0 0 -16 0 16]currentfile/ASCII85Decode "
      "filter iM\n";
  EXPECT_EQ(Body().substr(0, raw.size()), raw);
  size_t mark = Mark();
  ASSERT_TRUE(writer_.SetDIBits(large.get(), 0xFF102030, 30, 20, 0, nullptr));
  // The mask's colour left the cache: it is written again.
  const std::string g4 =
      "q\n0.062745 0.12549 0.188235 rg\n[9 0 0 -16 30 36]cm 9 16 true[9 0 0 -16 0 16]currentfile/ASCII85Decode "
      "filter <</K -1/EndOfBlock false/Columns 9/Rows 16>>/CCITTFaxDecode filter iM\n";
  EXPECT_EQ(Since(mark).substr(0, g4.size()), g4);
  EXPECT_EQ(out_.text_.substr(out_.text_.size() - 5), "~>\nQ\n");
  Bitmap image = ps_test::OneBit(40, 30, ZV_FMT_RGB1, checker);
  mark = Mark();
  ASSERT_TRUE(writer_.SetDIBits(image.get(), 0, 60, 20, 0, nullptr));
  EXPECT_NE(Since(mark).find(" 1[40 0 0 -30 0 30]currentfile/ASCII85Decode filter <</K -1/EndOfBlock false/Columns "
                             "40/Rows 30>>/CCITTFaxDecode filter false 1 colorimage\n"),
            std::string::npos);
  const ps_test::Picture page = Render();
  if (page.width == 0) return;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const uint32_t ink = 0x102030, paper = 0xFFFFFF;
      ASSERT_EQ(page.At(10 + x % 8, 20 + y), checker(x % 8, y) ? ink : paper) << x << "," << y;
      ASSERT_EQ(page.At(30 + x, 20 + y), checker(x, y) ? ink : paper) << x << "," << y;
    }
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(page.At(60 + x, 20 + y), checker(x, y) ? 0xFFFFFFu : 0u);
}

// Colour images: raw under 1024 bytes, then flate at level 3 and RunLength
// below, when that is smaller.
TEST_F(WriterTest, ImageFilterByLevel) {
  struct Case {
    int32_t level, width, height;
    const char* filter;
  } cases[] = {
      {2, 20, 10, "currentfile/ASCII85Decode filter false 3 colorimage"},
      {3, 20, 10, "currentfile/ASCII85Decode filter false 3 colorimage"},
      {3, 40, 20, "currentfile/ASCII85Decode filter /FlateDecode filter false 3 colorimage"},
      {2, 40, 20, "currentfile/ASCII85Decode filter /RunLengthDecode filter false 3 colorimage"},
  };
  for (const Case& c : cases) {
    out_.text_.clear();
    CZV_PSPageWriter writer;
    writer.Init(&out_, c.level, 200, 100, false);
    Bitmap image(new CZV_DIBitmap);
    image->Create(c.width, c.height, ZV_FMT_RGB24);
    image->Clear(0xFF777777);
    ASSERT_TRUE(writer.SetDIBits(image.get(), 0, 5, 6, 0, nullptr));
    const std::string head = "q\n[" + std::to_string(c.width) + " 0 0 -" + std::to_string(c.height) + " 5 " +
                             std::to_string(6 + c.height) + "]cm " + std::to_string(c.width) + " " +
                             std::to_string(c.height) + " 8[" + std::to_string(c.width) + " 0 0 -" +
                             std::to_string(c.height) + " 0 " + std::to_string(c.height) + "]" + c.filter + "\n";
    EXPECT_EQ(out_.text_.substr(605, head.size()), head) << c.level << " " << c.width;
    writer.End();
    if (!ps_test::Ghostscript().empty()) {
      const ps_test::Picture page = ps_test::RenderJob(ps_test::JobOf(out_.text_, 200, 100), 200, 100);
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(page.At(5 + x, 6 + y), 0x777777u);
      EXPECT_EQ(page.At(4, 6), 0xFFFFFFu);
      EXPECT_EQ(page.At(5 + c.width, 6 + c.height - 1), 0xFFFFFFu);
    }
  }
}

// Image data goes row by row through the compressor and the ASCII85 text:
// the text must be that of zlib's one-call compression of the whole rows
// (or of the rows themselves where that is not smaller), for odd sizes, both
// sides of the 1024-byte threshold, incompressible noise and data whose
// compressed form spans many output chunks.
TEST_F(WriterTest, ImageTextIsThatOfTheWholeRows) {
  struct Case {
    int32_t level, width, height, format;
    int noise_bits;  // random low bits in each byte: 8 is incompressible
  } cases[] = {
      {3, 1, 1, ZV_FMT_RGB24, 2},    {3, 341, 1, ZV_FMT_RGB24, 2},  {3, 1, 1024, ZV_FMT_RGB8, 2},
      {3, 7, 333, ZV_FMT_RGB24, 2},  {3, 333, 7, ZV_FMT_RGB32, 2},  {3, 97, 13, ZV_FMT_CMYK32, 2},
      {3, 513, 11, ZV_FMT_RGB8, 8},  {3, 211, 37, ZV_FMT_RGB24, 8}, {3, 1201, 301, ZV_FMT_RGB24, 2},
      {3, 777, 555, ZV_FMT_RGB24, 8}, {2, 101, 17, ZV_FMT_RGB24, 2}, {2, 101, 17, ZV_FMT_RGB24, 8},
      // Rows whose packed form fills the compressor's output more than once.
      {3, 70001, 3, ZV_FMT_RGB24, 6},
  };
  ICodec_BasicModule* basic = library_.codecs()->GetBasicModule();
  std::mt19937 random(51);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.width << "x" << c.height << " format " << c.format);
    Bitmap image(new CZV_DIBitmap);
    ASSERT_TRUE(image->Create(c.width, c.height, c.format));
    const int32_t bytes = image->GetBPP() / 8;
    for (int32_t y = 0; y < c.height; ++y) {
      uint8_t* row = image->GetWritableScanline(y);
      for (int32_t x = 0; x < c.width * bytes; ++x)
        row[x] = static_cast<uint8_t>((((x / 5 + y * 3) & 0xFF) << c.noise_bits) ^ (random() & ((1 << c.noise_bits) - 1)));
    }
    // The rows as the page wants them: R, G, B; RGB32 loses its fourth byte.
    const int32_t components = c.format == ZV_FMT_RGB32 ? 3 : bytes;
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < c.height; ++y) {
      const uint8_t* row = image->GetScanline(y);
      for (int32_t x = 0; x < c.width; ++x) {
        const uint8_t* pixel = row + x * bytes;
        if (components == 3) rows.insert(rows.end(), {pixel[2], pixel[1], pixel[0]});
        else rows.insert(rows.end(), pixel, pixel + components);
      }
    }
    std::vector<uint8_t> data = rows;
    std::string filter;
    if (rows.size() >= 1024 && c.level == 3) {
      uLongf size = compressBound(rows.size());
      std::vector<uint8_t> packed(size);
      ASSERT_EQ(compress2(packed.data(), &size, rows.data(), rows.size(), Z_DEFAULT_COMPRESSION), Z_OK);
      if (size < rows.size()) {
        data.assign(packed.begin(), packed.begin() + size);
        filter = "/FlateDecode filter ";
      }
    } else if (rows.size() >= 1024) {
      uint8_t* packed = nullptr;
      uint32_t size = 0;
      ASSERT_TRUE(basic->RunLengthEncode(rows.data(), static_cast<uint32_t>(rows.size()), &packed, &size));
      if (size < rows.size()) {
        data.assign(packed, packed + size);
        filter = "/RunLengthDecode filter ";
      }
      ZV_Release(packed, 0);
    }
    uint8_t* text = nullptr;
    uint32_t text_size = 0;
    ASSERT_TRUE(basic->Ascii85Encode(data.data(), static_cast<uint32_t>(data.size()), &text, &text_size));
    const std::string expected = "currentfile/ASCII85Decode filter " + filter + "false " + std::to_string(components) +
                                 " colorimage\n" + std::string(reinterpret_cast<char*>(text), text_size) + "\nQ\n";
    ZV_Release(text, 0);
    out_.text_.clear();
    CZV_PSPageWriter writer;
    writer.Init(&out_, c.level, 2000, 1000, false);
    ASSERT_TRUE(writer.SetDIBits(image.get(), 0, 0, 0, 0, nullptr));
    const size_t at = out_.text_.find("currentfile/");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(out_.text_.compare(at, std::string::npos, expected) == 0) << "filter " << filter;
  }
}

// The writer keeps the level it was made with, whatever a later device sets
// as the process-wide level.
TEST_F(WriterTest, LevelIsTheWritersOwn) {
  ZV_SetPostScriptLevel(2);
  Init(2);
  ZV_SetPostScriptLevel(3);
  Bitmap image(new CZV_DIBitmap);
  image->Create(40, 20, ZV_FMT_RGB24);
  image->Clear(0xFF777777);
  ASSERT_TRUE(writer_.SetDIBits(image.get(), 0, 0, 0, 0, nullptr));
  EXPECT_NE(out_.text_.find("/RunLengthDecode filter"), std::string::npos);
  EXPECT_EQ(out_.text_.find("/FlateDecode"), std::string::npos);
  EXPECT_EQ(ZV_GetPostScriptLevel(), 3);
  ZV_SetPostScriptLevel(0);
}

// With flag 0x1000 a colour image goes as JPEG; Ghostscript's picture lies
// within the JPEG round trip's own error of the original.
TEST_F(WriterTest, JpegImages) {
  Init();
  Bitmap image = ps_test::TestImage(64, 48);
  ASSERT_TRUE(writer_.StretchDIBits(image.get(), 0, 20, 30, 64, 48, ZV_PS_JPEG_IMAGES, 0, nullptr));
  EXPECT_NE(Body().find("currentfile/ASCII85Decode filter /DCTDecode filter false 3 colorimage\n"), std::string::npos);
  // The round trip through the codec's own JPEG decoder.
  ICodec_JpegModule* jpeg = library_.codecs()->GetJpegModule();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(jpeg->Encode(image.get(), &data, &size, 75, nullptr, 0, nullptr));
  std::unique_ptr<ICodec_ScanlineDecoder> decoder(jpeg->CreateDecoder(data, size, 64, 48, 3, false));
  ASSERT_NE(decoder, nullptr);
  int32_t round_trip_error = 0;
  std::vector<std::vector<uint8_t>> decoded;
  for (int32_t y = 0; y < 48; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    decoded.emplace_back(row, row + 3 * 64);
    for (int32_t x = 0; x < 3 * 64; ++x)
      round_trip_error = std::max(round_trip_error, std::abs(row[x] - image->GetScanline(y)[x ^ (x % 3 == 1 ? 0 : 2)]));
  }
  decoder.reset();
  ZV_Release(data, 0);
  const ps_test::Picture page = Render();
  if (page.width == 0) return;
  int32_t worst = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t got = page.At(20 + x, 30 + y);
      const uint8_t* want = image->GetScanline(y) + 3 * x;  // B, G, R
      worst = std::max({worst, std::abs(static_cast<int>(got >> 16) - want[2]),
                        std::abs(static_cast<int>(got >> 8 & 0xFF) - want[1]),
                        std::abs(static_cast<int>(got & 0xFF) - want[0])});
    }
  EXPECT_GT(round_trip_error, 0);
  EXPECT_LE(worst, round_trip_error + 2);
}

// A JPEG encoder that fails after DCT was chosen leaves the rows, compressed,
// with no DCT filter (JPEG holds no image 70000 pixels wide).
TEST_F(WriterTest, FailedJpegFallsBackToTheRows) {
  Init();
  Bitmap image(new CZV_DIBitmap);
  ASSERT_TRUE(image->Create(70000, 1, ZV_FMT_RGB24));
  image->Clear(0xFF808080);
  ASSERT_TRUE(writer_.StretchDIBits(image.get(), 0, 0, 0, 200, 1, ZV_PS_JPEG_IMAGES, 0, nullptr));
  EXPECT_EQ(Body().find("DCTDecode"), std::string::npos);
  EXPECT_NE(Body().find("currentfile/ASCII85Decode filter /FlateDecode filter false 3 colorimage\n"),
            std::string::npos);
  Render();
}

// Without an ASCII85 encoder no image can be written: nothing of it goes
// out (the bytes as they are would corrupt the page), and the call fails.
TEST(WriterWithoutCodecs, ImagesAreRefusedWhole) {
  Library library(false);
  Capture out;
  CZV_PSPageWriter writer;
  writer.Init(&out, 3, 100, 100, false);
  Bitmap image = ps_test::TestImage(40, 20);
  Bitmap mask = ps_test::OneBit(9, 16, ZV_FMT_MASK1, [](int32_t x, int32_t) { return x % 2 == 0; });
  EXPECT_FALSE(writer.SetDIBits(image.get(), 0, 0, 0, 0, nullptr));
  EXPECT_FALSE(writer.SetDIBits(mask.get(), 0xFF000000, 0, 0, 0, nullptr));
  EXPECT_EQ(out.text_, "");
  // Paths need no encoder.
  CZV_Path path;
  path.AppendRect(0, 0, 5, 5);
  EXPECT_TRUE(writer.DrawPath(&path, nullptr, nullptr, 0xFF000000, 0, 2, 0, nullptr));
}

// CMYK colours and images at a CMYK writer.
TEST_F(WriterTest, CmykColoursAndImages) {
  Init(3, true);
  const CZV_Path path = Rect(0, 0, 50, 50);
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, nullptr, 0xFF000000, 0, 2, ZV_AlphaFlag(255, true, 255, true), nullptr));
  EXPECT_EQ(Body(), "0 0 m 0 50 l 50 50 l 50 0 l 0 0 l h 1 0 0 0 k\nf\n");
  Bitmap image(new CZV_DIBitmap);
  image->Create(10, 10, ZV_FMT_CMYK32);
  image->Clear(0x00FF0000);  // magenta
  ASSERT_TRUE(writer_.SetDIBits(image.get(), 0, 60, 10, 0, nullptr));
  EXPECT_NE(Body().find("false 4 colorimage\n"), std::string::npos);
  const ps_test::Picture page = Render();
  if (page.width == 0) return;
  const uint32_t cyan = page.At(25, 25), magenta = page.At(65, 15);
  EXPECT_LT(cyan >> 16, 0x40u);
  EXPECT_GT(cyan & 0xFF, 0xC0u);
  EXPECT_LT(magenta >> 8 & 0xFF, 0x40u);
  EXPECT_GT(magenta >> 16, 0xC0u);
}

// Text: Type 3 fonts of 256 glyphs, defined on first use and reused.
class TextTest : public WriterTest {
 protected:
  void SetUp() override {
    CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(repository->GetStandardFontData(4, &data, &size));
    face_.SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
    ASSERT_NE(face_.GetFace(), nullptr);
  }
  static ZV_GlyphPos Glyph(uint32_t index, float x, float y) {
    ZV_GlyphPos g{};
    g.glyph_index = index;
    g.origin_x = x;
    g.origin_y = y;
    return g;
  }
  CZV_FontFace face_;
};

TEST_F(TextTest, GlyphsBecomeType3Fonts) {
  Init();
  const CZV_Transform matrix{1, 0, 0, -1, 0, 0};
  const ZV_GlyphPos run[] = {Glyph(36, 10, -50), Glyph(37, 40, -50), Glyph(36, 70, -50)};
  ASSERT_TRUE(writer_.DrawText(3, run, &face_, nullptr, &matrix, 30, 0xFF000000, 0, nullptr));
  const std::string body = Body();
  EXPECT_EQ(body.substr(0, 9), "0 0 0 rg\n");
  EXPECT_EQ(body.substr(9, 408), kZV_PSType3Header);
  EXPECT_EQ(body.substr(417, 29), "/X0 exch definefont pop\n/X0 F");
  EXPECT_NE(body.find("/X0 Ff/CharProcs get begin/0{n "), std::string::npos);
  EXPECT_NE(body.find("f}bind def end\n/X0 Ff/Encoding get 0/0 put\n"), std::string::npos);
  EXPECT_NE(body.find("/X0 Ff/Encoding get 1/1 put\n"), std::string::npos);
  EXPECT_EQ(body.find("/X0 Ff/Encoding get 2/2 put\n"), std::string::npos);
  EXPECT_NE(body.find("q[1 0 0 -1 0 0]cm\n/X0 Ff 30 Fs Sf 10 -50 m<00>Tj\n40 -50 m<01>Tj\n70 -50 m<00>Tj\nQ\n"),
            std::string::npos);
  // The same glyphs again define nothing more.
  const size_t mark = Mark();
  ASSERT_TRUE(writer_.DrawText(1, run, &face_, nullptr, &matrix, 30, 0xFF000000, 0, nullptr));
  EXPECT_EQ(Since(mark), "q[1 0 0 -1 0 0]cm\n/X0 Ff 30 Fs Sf 10 -50 m<00>Tj\nQ\n");
  Render();
}

// The page's restore takes back its fonts, colours, stroke state and clips:
// a page started again defines and writes them again.
TEST_F(TextTest, APageStartedAgainStartsFromNothing) {
  Init();
  const CZV_Transform matrix{1, 0, 0, -1, 0, 0};
  const ZV_GlyphPos glyph = Glyph(36, 10, -50);
  CZV_StrokeStyle style;
  const CZV_Path path = Rect(5, 5, 20, 20);
  writer_.SaveState();
  ASSERT_TRUE(writer_.SetClipPathFill(&path, nullptr, 2));
  ASSERT_TRUE(writer_.DrawText(1, &glyph, &face_, nullptr, &matrix, 30, 0xFF000000, 0, nullptr));
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr));
  writer_.End();
  EXPECT_EQ(writer_.GetClipBox(), (CZV_IntRect{0, 0, 200, 100}));
  const size_t mark = Mark();
  writer_.RestoreState(false);  // its state went with the restore
  ASSERT_TRUE(writer_.DrawText(1, &glyph, &face_, nullptr, &matrix, 30, 0xFF000000, 0, nullptr));
  ASSERT_TRUE(writer_.DrawPath(&path, nullptr, &style, 0, 0xFF000000, 0, 0, nullptr));
  const std::string again = Since(mark);
  EXPECT_EQ(again.find(kZV_PSProlog), 0u);
  EXPECT_NE(again.find("0 0 0 rg\n8 dict begin"), std::string::npos);
  EXPECT_NE(again.find("/X0 exch definefont pop\n"), std::string::npos);
  EXPECT_NE(again.find("0 J\n"), std::string::npos);
  EXPECT_EQ(again.substr(605, 9), "0 0 0 rg\n");  // no "Q" for the state the restore took
  Render();
}

TEST_F(TextTest, The257thGlyphStartsFontX1) {
  Init();
  std::vector<ZV_GlyphPos> run;
  for (uint32_t i = 0; i < 257; ++i) run.push_back(Glyph(i + 1, static_cast<float>(i % 20) * 9, 10 + (i / 20) * 7.f));
  const CZV_Transform matrix{1, 0, 0, -1, 0, 100};
  ASSERT_TRUE(writer_.DrawText(257, run.data(), &face_, nullptr, &matrix, 8, 0xFF000000, 0, nullptr));
  const std::string body = Body();
  EXPECT_NE(body.find("/X1 exch definefont pop\n"), std::string::npos);
  EXPECT_NE(body.find("/X0 Ff/Encoding get 255/255 put\n"), std::string::npos);
  EXPECT_NE(body.find("/X1 Ff/Encoding get 0/0 put\n"), std::string::npos);
  EXPECT_NE(body.find("m<FF>Tj\n/X1 Ff 8 Fs Sf "), std::string::npos);
  EXPECT_EQ(body.find("/X2 "), std::string::npos);
  Render();
}

// A face freed and another made (perhaps at the same address) does not get
// the first face's glyphs.
TEST_F(TextTest, FacesAreNotKnownByAddress) {
  Init();
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(repository->GetStandardFontData(8, &data, &size));
  const ZV_GlyphPos glyph = Glyph(40, 10, 10);
  auto* first = new CZV_FontFace;
  first->SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
  const void* address = first;
  ASSERT_TRUE(writer_.DrawText(1, &glyph, first, nullptr, nullptr, 10, 0xFF000000, 0, nullptr));
  delete first;
  // Allocations of the same size usually come back at the same address.
  std::vector<std::unique_ptr<CZV_FontFace>> later;
  for (int i = 0; i < 8; ++i) {
    later.emplace_back(new CZV_FontFace);
    if (later.back().get() == address) break;
  }
  CZV_FontFace* second = later.back().get();
  second->SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
  const size_t mark = Mark();
  ASSERT_TRUE(writer_.DrawText(1, &glyph, second, nullptr, nullptr, 10, 0xFF000000, 0, nullptr));
  EXPECT_NE(Since(mark).find("/X0 Ff/CharProcs get begin/1{"), std::string::npos) << out_.text_;
  EXPECT_NE(Since(mark).find("m<01>Tj"), std::string::npos);
  Render();
}

}  // namespace
