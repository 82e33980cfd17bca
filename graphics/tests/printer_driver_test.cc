// The printer drivers over the printer stand-in: the pass-through packets,
// the PostScript driver's job rendered by Ghostscript beside cairo and beside
// the display driver, and the GDI printer driver's transformed bitmaps
// beside a drawing by sampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/printer_driver.h"
#include "graphics/render_device.h"
#include "graphics/tests/postscript_fixtures.h"
#include "platform/gdi.h"

namespace {

// These tests read the GDI call log, which is kept only when asked for.
[[maybe_unused]] const bool kPrinterTestsReadTheCallLog = (platform::SetGdiCallLog(true), true);

using ps_test::Bitmap;
using ps_test::Library;
using Context = std::unique_ptr<platform::GdiContext>;

// Every printer profile and display page is this size in pixels, and RenderJob renders at 72 dpi,
// so one point of a job is one pixel of its picture.
constexpr int32_t kWidth = 160, kHeight = 120;

// With the default FeatureSetting escapes the device picks the PostScript driver; the GDI printer
// tests pass None to get the GDI driver, and PostScriptDataOnly gives the level 2 job.
platform::PrinterProfile Profile(platform::PrinterEscapes escapes = platform::PrinterEscapes::FeatureSetting) {
  platform::PrinterProfile profile;
  profile.width = kWidth;
  profile.height = kHeight;
  profile.escapes = escapes;
  return profile;
}

std::vector<std::string> PassThroughLog() {
  std::vector<std::string> calls;
  for (const std::string& call : platform::GdiCalls())
    if (call.rfind("ExtEscape 19 ", 0) == 0) calls.push_back(call);
  return calls;
}

// 2500 bytes split as 1024 + 1024 + 452, so no packet is over 1024 bytes.
TEST(PSOutputTest, PacketsOfAtMost1024Bytes) {
  Context dc(platform::GdiContext::CreatePrinter(Profile()));
  // The output is made with new and given back through Release, not delete.
  auto* output = new CPSOutput(dc.get());
  ASSERT_TRUE(output->AllocateBuffer());
  std::string text(2500, 'x');
  // The repeating alphabet makes lost or reordered packets show up in the PrinterJob comparison
  // below.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  // Clearing the log leaves only the packets of this one write.
  platform::ClearGdiCalls();
  output->WriteBlock(text.data(), 2500);
  EXPECT_EQ(PassThroughLog(), (std::vector<std::string>{"ExtEscape 19 = 1024", "ExtEscape 19 = 1024",
                                                        "ExtEscape 19 = 452"}));
  // A length of -1 sends the text up to its terminating zero, so the job ends with those 11
  // characters.
  output->WriteBlock("to the zero", -1);
  EXPECT_EQ(dc->PrinterJob(), text + "to the zero");
  EXPECT_FALSE(output->HasFailed());
  output->Release();
}

// A printer that refuses data gets nothing more; the driver says so and its
// drawing calls answer false from then on.
TEST(PSOutputTest, RefusedDataStopsTheOutput) {
  Library library;
  platform::PrinterProfile profile = Profile();
  profile.accepted_bytes = 1500;
  Context dc(platform::GdiContext::CreatePrinter(profile));
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  auto* driver = static_cast<CPSPrinterDriver*>(device.GetDriver());
  ASSERT_TRUE(driver && driver->IsPostScriptDriver());
  CZV_Path path;
  path.AppendRect(0, 0, 10, 10);
  // The small rectangle fits well within the 1500 bytes, so drawing still succeeds.
  EXPECT_TRUE(driver->RenderPath(&path, nullptr, nullptr, 0xFF000000, 0, 2, 0, nullptr, 0));
  EXPECT_FALSE(driver->HasOutputFailed());
  // 30 x 30 RGB noise is 2700 bytes that no filter shrinks, so its text cannot fit in what is
  // left.
  Bitmap image = ps_test::NoiseImage(30, 30);  // its text passes the limit
  platform::ClearGdiCalls();
  EXPECT_FALSE(driver->PutBitmap(image.get(), 0, nullptr, 0, 0, 0, 0, nullptr));
  EXPECT_TRUE(driver->HasOutputFailed());
  EXPECT_EQ(PassThroughLog().back(), "ExtEscape 19 = 0");
  // These counts are taken after the failure; the drawing calls below must leave both unchanged.
  const size_t sent = dc->PrinterJob().size();
  const size_t calls = PassThroughLog().size();
  EXPECT_FALSE(driver->RenderPath(&path, nullptr, nullptr, 0xFF000000, 0, 2, 0, nullptr, 0));
  EXPECT_FALSE(driver->PushState());
  EXPECT_EQ(dc->PrinterJob().size(), sent);
  EXPECT_EQ(PassThroughLog().size(), calls);
  EXPECT_LE(sent, 1500u);
}

// The context's clip region becomes the page's first clip.
TEST(PSDriverTest, ClipRegionOfTheContext) {
  Library library;
  Context dc(platform::GdiContext::CreatePrinter(Profile()));
  // The clip is set before the device is made, because the device reads it when it starts the
  // page.
  dc->IntersectClipRect(10, 20, 50, 60);
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  // Right after construction the job is the prolog followed by the clip rectangle as a closed path
  // in y-down pixels, ending in a clip.
  EXPECT_EQ(dc->PrinterJob(), std::string(kZV_PSProlog) + "10 60 m 10 20 l 50 20 l 50 60 l 10 60 l h W n\n");
  EXPECT_EQ(device.GetClipBox(), (CZV_IntRect{10, 20, 50, 60}));
  // Everything drawn afterwards stays inside it.
  CZV_Path page;
  page.AppendRect(0, 0, kWidth, kHeight);
  // Filling the whole page black shows the clip: only the 40 x 40 square at (10, 20) may turn
  // black.
  ASSERT_TRUE(device.GetDriver()->RenderPath(&page, nullptr, nullptr, 0xFF000000, 0, 2, 0, nullptr, 0));
  device.GetDriver()->EndOutput();
  // Without Ghostscript this test still checks the job text and the clip box, and stops here
  // instead of skipping.
  if (ps_test::Ghostscript().empty()) return;
  const ps_test::Picture picture = ps_test::RenderJob(dc->PostScriptJob(), kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      ASSERT_EQ(picture.At(x, y), x >= 10 && x < 50 && y >= 20 && y < 60 ? 0u : 0xFFFFFFu) << x << "," << y;
}

// Each test gets a PostScript driver over a printer with the default profile. SetUp skips, or
// fails when CI is set, without Ghostscript. Members are destroyed in reverse order, so the device
// goes first and library_ last.
class PSPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_GHOSTSCRIPT();
    dc_.reset(platform::GdiContext::CreatePrinter(Profile()));
    device_.reset(new CZV_WindowsDevice(dc_.get(), false, false, 0));
    driver_ = device_->GetDriver();
    ASSERT_TRUE(driver_ && driver_->IsPostScriptDriver());
  }
  ps_test::Picture Render() {
    // Destroying the device finishes the job; driver_ points into it, so Render must be the last
    // use of the driver.
    device_.reset();  // closes the page
    return ps_test::RenderJob(dc_->PostScriptJob(), kWidth, kHeight);
  }

  Library library_;
  Context dc_;
  std::unique_ptr<CZV_WindowsDevice> device_;
  IZV_RenderDeviceDriver* driver_ = nullptr;
};

// Images at 1:1 on whole pixels equal exactly: raw, RunLength, flate and G4.
TEST_F(PSPageTest, ImagesAtOneToOneAreExact) {
  // 20 x 10 x 3 bytes.
  Bitmap raw = ps_test::TestImage(20, 10);    // 600 bytes: raw
  // 60 x 40 x 3 = 7200 bytes of bands and ramp, which the job must send flate-encoded.
  Bitmap flate = ps_test::TestImage(60, 40);  // flate at level 3
  Bitmap grey(new CZV_DIBitmap);
  grey->Create(40, 30, ZV_FMT_RGB24);
  grey->Clear(0xFF555555);
  // A checkerboard of 3-wide, 2-tall cells: (0, 0) is off, (3, 0) and (0, 2) are on.
  auto on = [](int32_t x, int32_t y) { return ((x / 3) ^ (y / 2)) & 1; };
  // In the RGB1 bitmap set bits draw white and clear bits black, as the reference drawn below
  // shows.
  Bitmap mono = ps_test::OneBit(37, 21, ZV_FMT_RGB1, on);
  // In the mask, set bits take the colour passed to PutBitmap and clear bits leave the page as it
  // was.
  Bitmap mask = ps_test::OneBit(33, 17, ZV_FMT_MASK1, on);
  ASSERT_TRUE(driver_->PutBitmap(raw.get(), 0, nullptr, 3, 4, 0, 0, nullptr));
  ASSERT_TRUE(driver_->PutBitmap(flate.get(), 0, nullptr, 30, 4, 0, 0, nullptr));
  ASSERT_TRUE(driver_->PutBitmap(mono.get(), 0, nullptr, 3, 60, 0, 0, nullptr));
  ASSERT_TRUE(driver_->PutBitmap(mask.get(), 0xFFC02010, nullptr, 50, 60, 0, 0, nullptr));
  // The source rectangle alone is drawn, at (left, top).
  const CZV_IntRect part{10, 5, 30, 25};
  ASSERT_TRUE(driver_->PutBitmap(flate.get(), 0, &part, 100, 4, 0, 0, nullptr));
  const std::string job = dc_->PostScriptJob();
  // The filter names in the job show that the flate and G4 paths were taken, not only that the
  // picture matches.
  EXPECT_NE(job.find("/FlateDecode"), std::string::npos);
  EXPECT_NE(job.find("/CCITTFaxDecode"), std::string::npos);
  const ps_test::Picture page = Render();
  // Not smooth, so every reference pixel is one exact colour and the comparison below can demand
  // zero differences.
  ps_test::CairoPage want(kWidth, kHeight);
  want.Image(*raw, 3, 4);
  want.Image(*flate, 30, 4);
  Bitmap cut(flate->Clone(&part));
  want.Image(*cut, 100, 4);
  cairo_t* cr = want.cr();
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      // Set bits white, clear bits black, pixel by pixel.
      cairo_set_source_rgb(cr, on(x, y) ? 1 : 0, on(x, y) ? 1 : 0, on(x, y) ? 1 : 0);
      cairo_rectangle(cr, 3 + x, 60 + y, 1, 1);
      cairo_fill(cr);
    }
  cairo_set_source_rgb(cr, 0xC0 / 255.0, 0x20 / 255.0, 0x10 / 255.0);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 33; ++x)
      if (on(x, y)) cairo_rectangle(cr, 50 + x, 60 + y, 1, 1);
  // One fill paints every rectangle gathered for the set mask cells.
  cairo_fill(cr);
  const ps_test::Difference d = ps_test::Compare(page, want.picture());
  EXPECT_EQ(d.total, 0) << d.first;

  // RunLength at level 2.
  platform::PrinterProfile level2 = Profile(platform::PrinterEscapes::PostScriptDataOnly);
  // A second job with PostScriptDataOnly escapes, where the uniform grey image must go out
  // RunLength-encoded.
  Context dc2(platform::GdiContext::CreatePrinter(level2));
  {
    // The inner block destroys the device, closing the page before the job is read.
    CZV_WindowsDevice device(dc2.get(), false, false, 0);
    ASSERT_TRUE(device.GetDriver()->PutBitmap(grey.get(), 0, nullptr, 7, 8, 0, 0, nullptr));
  }
  EXPECT_NE(dc2->PostScriptJob().find("/RunLengthDecode"), std::string::npos);
  const ps_test::Picture page2 = ps_test::RenderJob(dc2->PostScriptJob(), kWidth, kHeight);
  ps_test::CairoPage want2(kWidth, kHeight);
  want2.Image(*grey, 7, 8);
  EXPECT_EQ(ps_test::Compare(page2, want2.picture()).total, 0);
}

// A face of a built-in font program and the outline of a glyph in device
// space, for cairo to fill.
struct TextRun {
  // The face, glyphs, matrix and size are what DrawGlyphRun receives and what Outlines draws for
  // cairo.
  CZV_FontFace face;
  std::vector<ZV_GlyphPos> glyphs;
  // The flip sends glyph y up to page y down; with origin_y = -y a glyph's baseline lands at page
  // y.
  CZV_Transform matrix{1, 0, 0, -1, 0, 0};  // y down on the page, up in the glyphs
  float size = 28;

  explicit TextRun(float x, float y) {
    CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    // The built-in program is chosen by its number as given; data and bytes are filled in by the
    // repository.
    repository->GetStandardFontData(4, &data, &bytes);
    face.SetFace(repository->LoadFaceFromMemory(data, bytes, 0), false);
    const uint32_t indices[] = {43, 72, 79, 79, 82, 43};  // glyph indices of the program
    // Each glyph is placed 17 units right of the previous one; g{} leaves its width zero.
    for (uint32_t index : indices) {
      ZV_GlyphPos g{};
      g.glyph_index = index;
      g.origin_x = x;
      g.origin_y = -y;
      glyphs.push_back(g);
      x += 17;
    }
  }
  // The outlines placed on the page, as one path.
  CZV_Path Outlines() {
    CZV_Path all;
    CZV_GlyphCacheStore* store = CZV_GraphicsModule::Get()->GetGlyphCacheStore();
    // The face cache taken here is handed back at the end with ReleaseFaceCache.
    CZV_FaceGlyphCache* cache = store->GetFaceCache(&face);
    for (const ZV_GlyphPos& g : glyphs) {
      const CZV_Path* outline = cache->GetGlyphPath(&face, g.glyph_index, g.width);
      // A glyph without an outline is left out of the path.
      if (!outline) continue;
      // New points go after those already in the path, so the outlines of all glyphs end up in one
      // path.
      const int32_t at = all.GetPointCount();
      all.AddPointCount(outline->GetPointCount());
      for (int32_t i = 0; i < outline->GetPointCount(); ++i) {
        ZV_PathPoint p = outline->GetPoints()[i];
        // Example: outline point (0.5, 0.7) of a glyph with origin (20, -100) gives (34, -80.4);
        // the matrix flips it to (34, 80.4), 19.6 above the baseline at 100.
        float x = p.x * size + g.origin_x, y = p.y * size + g.origin_y;
        matrix.TransformPoint(x, y);
        all.SetPoint(at + i, x, y, p.flags);
      }
    }
    store->ReleaseFaceCache(&face);
    return all;
  }
};

// Fills, strokes and Type 3 text equal cairo's drawing of the same content
// except within one pixel of an edge.
TEST_F(PSPageTest, FillsStrokesAndTextBesideCairo) {
  CZV_Path star;
  const float cx = 40, cy = 40, r = 30;
  star.SetPointCount(5);
  for (int i = 0; i < 5; ++i) {
    // Steps of 144 degrees join every second corner of a pentagon, so the edges cross and leave a
    // central pentagon that winding fills and even-odd leaves empty.
    const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
    star.SetPoint(i, static_cast<float>(cx + r * std::cos(angle)), static_cast<float>(cy + r * std::sin(angle)),
                  i == 0 ? ZV_PT_MOVETO : ZV_PT_LINETO | (i == 4 ? ZV_PT_CLOSEFIGURE : 0));
  }
  CZV_Path even_odd(star);
  // The copy moves 70 right, centred at (110, 40).
  const CZV_Transform shift{1, 0, 0, 1, 70, 0};
  even_odd.Transform(&shift);
  CZV_Path curve;
  // One cubic: the move and three points, two control points and the end.
  curve.SetPointCount(4);
  curve.SetPoint(0, 10, 110, ZV_PT_MOVETO);
  curve.SetPoint(1, 40, 70, ZV_PT_BEZIERTO);
  curve.SetPoint(2, 80, 120, ZV_PT_BEZIERTO);
  curve.SetPoint(3, 150, 80, ZV_PT_BEZIERTO);
  CZV_StrokeStyle style;
  style.line_width = 5;
  // Fill mode 2 is drawn by cairo as winding and 1 as even-odd; the colour is 0xAARRGGBB.
  ASSERT_TRUE(driver_->RenderPath(&star, nullptr, nullptr, 0xFF2040C0, 0, 2, 0, nullptr, 0));
  ASSERT_TRUE(driver_->RenderPath(&even_odd, nullptr, nullptr, 0xFF20A040, 0, 1, 0, nullptr, 0));
  // No fill colour and fill mode 0 with a style: the curve is only stroked, 5 pixels wide.
  ASSERT_TRUE(driver_->RenderPath(&curve, nullptr, &style, 0, 0xFFD02020, 0, 0, nullptr, 0));
  TextRun text(20, 100);
  ASSERT_TRUE(driver_->DrawGlyphRun(static_cast<int32_t>(text.glyphs.size()), text.glyphs.data(), &text.face,
                                    nullptr, &text.matrix, text.size, 0xFF000000, 0, nullptr));
  const ps_test::Picture page = Render();
  // Smooth, so every pixel an edge crosses is mixed and Compare can tell exactly which pixels lie
  // near an edge.
  ps_test::CairoPage want(kWidth, kHeight, true);
  cairo_t* cr = want.cr();
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  want.Trace(star);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 0xC0 / 255.0);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  want.Trace(even_odd);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0xA0 / 255.0, 0x40 / 255.0);
  cairo_fill(cr);
  want.Trace(curve);
  cairo_set_line_width(cr, 5);
  cairo_set_source_rgb(cr, 0xD0 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
  cairo_stroke(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  want.Trace(text.Outlines());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  const ps_test::Difference d = ps_test::Compare(page, want.picture());
  EXPECT_EQ(d.away_from_edges, 0) << d.first << " (" << d.total << " pixels differ in all)";
  // The even-odd star has a hole, the winding one none.
  EXPECT_EQ(page.At(40, 42), 0x2040C0u);
  EXPECT_EQ(page.At(110, 42), 0xFFFFFFu);
}

// A memory context with a 32-bit DIB section, white, and the display driver.
struct DisplayPage {
  // The negative height gives a top-down DIB section; it is painted white and selected before the
  // device is made so the device draws into it.
  DisplayPage() {
    dc.reset(platform::GdiContext::CreateMemory());
    bitmap = platform::GdiBitmap::CreateDibSection(kWidth, -kHeight, 32);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) bitmap->SetPixel(x, y, 0xFFFFFF);
    old = dc->SelectBitmap(bitmap);
    device.reset(new CZV_WindowsDevice(dc.get(), false, false, 0));
  }
  // The device goes first, then the old bitmap is selected back so ours is no longer selected when
  // it is deleted.
  ~DisplayPage() {
    device.reset();
    dc->SelectBitmap(old);
    platform::DeleteGdiObject(bitmap);
  }
  ps_test::Picture Picture() const {
    ps_test::Picture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) picture.pixels.push_back(dc->PixelAt(x, y));
    return picture;
  }
  Context dc;
  platform::GdiBitmap* bitmap;
  platform::GdiBitmap* old;
  std::unique_ptr<CZV_WindowsDevice> device;
};

// The same drawing calls through the display driver and through the
// PostScript driver rendered by Ghostscript give the same picture but
// within one pixel of edges.
TEST_F(PSPageTest, TwoRasterisersAgree) {
  // The graphics module is rebuilt after the variable is set and linked again to the fixture's
  // codecs, so the display device below is made under the new module.
  setenv("ZV_SYSTEM_DIR", "/nonexistent-system-folder", 1);  // the display draws without GDI+
  CZV_GraphicsModule::Destroy();
  CZV_GraphicsModule::Create();
  CZV_GraphicsModule::Get()->SetCodecModule(library_.codecs());
  DisplayPage display;
  Bitmap image = ps_test::TestImage(50, 30);
  Bitmap mask = ps_test::OneBit(40, 20, ZV_FMT_MASK1, [](int32_t x, int32_t y) { return (x / 4 + y / 4) % 2; });
  CZV_Path rect, tri;
  rect.AppendRect(10, 10, 70, 50);
  tri.SetPointCount(3);
  tri.SetPoint(0, 90, 10, ZV_PT_MOVETO);
  tri.SetPoint(1, 150, 30, ZV_PT_LINETO);
  tri.SetPoint(2, 100, 60, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE);
  CZV_StrokeStyle style;
  style.line_width = 3;
  TextRun text(10, 110);
  const CZV_Path outlines = text.Outlines();
  // The same calls go first through the display driver and then through the PostScript driver of
  // the fixture.
  for (IZV_RenderDeviceDriver* driver : {display.device->GetDriver(), driver_}) {
    ASSERT_TRUE(driver->RenderPath(&rect, nullptr, nullptr, 0xFFE0C020, 0, 2, 0, nullptr, 0));
    ASSERT_TRUE(driver->RenderPath(&tri, nullptr, &style, 0xFF3050A0, 0xFF000000, 1, 0, nullptr, 0));
    const CZV_IntRect whole_image{0, 0, 50, 30}, whole_mask{0, 0, 40, 20};
    ASSERT_TRUE(driver->PutBitmap(image.get(), 0, &whole_image, 20, 60, 0, 0, nullptr));
    ASSERT_TRUE(driver->PutBitmap(mask.get(), 0xFF008000, &whole_mask, 100, 65, 0, 0, nullptr));
    // The display driver draws no glyph runs: its caller fills the outlines.
    if (!driver->DrawGlyphRun(static_cast<int32_t>(text.glyphs.size()), text.glyphs.data(), &text.face, nullptr,
                              &text.matrix, text.size, 0xFF800080, 0, nullptr)) {
      // Without smoothing the display's fill of the outlines is not anti-aliased, as Ghostscript
      // renders with alpha bits 1.
      ASSERT_TRUE(driver->RenderPath(&outlines, nullptr, nullptr, 0xFF800080, 0, 2 | ZV_FILL_NO_SMOOTHING, 0,
                                     nullptr, 0));
    }
  }
  const ps_test::Picture page = Render();
  // The display picture is the reference, so edges are judged by its colour changes.
  const ps_test::Difference d = ps_test::Compare(page, display.Picture());
  EXPECT_EQ(d.away_from_edges, 0) << d.first << " (" << d.total << " pixels differ in all)";
  unsetenv("ZV_SYSTEM_DIR");
}

// ---- The GDI printer driver

// The bitmap drawn by sampling: each device pixel shows the source pixel
// under its centre, through the inverse of the matrix (the image's first
// row at the unit square's top).
ps_test::Picture Sampled(const CZV_DIBSource& image, const CZV_Transform& matrix, int32_t width, int32_t height) {
  // Each pixel centre is mapped back into the unit square: u across, v up, with v = 1 the first
  // row. Example: {2, 0, 0, -3, 10, 20} on a 2 x 3 image takes (10.5, 17.5) to u = 0.25, v = 0.83,
  // giving source pixel (0, 0).
  CZV_Transform inverse;
  inverse.SetReverse(matrix);
  ps_test::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      float u = x + 0.5f, v = y + 0.5f;
      inverse.TransformPoint(u, v);
      uint32_t rgb = 0xFFFFFF;
      // Half-open so each source pixel covers exactly its own stretch of u and v, and a centre on
      // the square's edge is counted once.
      if (u >= 0 && u < 1 && v > 0 && v <= 1) {
        const auto sx = static_cast<int32_t>(u * image.GetWidth());
        const auto sy = static_cast<int32_t>((1 - v) * image.GetHeight());
        const uint8_t* p = image.GetScanline(sy) + 3 * sx;
        // The scanline holds B, G, R; packed here as 0xRRGGBB.
        rgb = static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
      }
      picture.pixels.push_back(rgb);
    }
  return picture;
}

ps_test::Picture PrinterPicture(const platform::GdiContext& dc) {
  ps_test::Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) picture.pixels.push_back(dc.PixelAt(x, y));
  return picture;
}

TEST(GdiPrinterTest, TransformedBitmapsAsStretches) {
  Library library;
  Bitmap small = ps_test::TestImage(2, 3);
  Bitmap large = ps_test::TestImage(16, 12);
  // call is the prefix of the logged StretchDIBits with its destination x, y, width and height.
  // Example: {0, -64, -48, 0, 90, 100} spans x from 42 to 90 and y from 36 to 100, so 42,36,48,64.
  struct Case {
    const char* name;
    const CZV_DIBSource* image;
    CZV_Transform matrix;
    const char* call;  // what reaches GDI
  } cases[] = {
      {"stretch", small.get(), {2, 0, 0, -3, 10, 20}, "StretchDIBits 10,17,2,3"},
      {"quarter turn", small.get(), {0, 2, 3, 0, 0, 0}, "StretchDIBits 0,0,3,2"},
      {"stretch enlarged", large.get(), {64, 0, 0, -48, 20, 80}, "StretchDIBits 20,32,64,48"},
      {"mirrored", large.get(), {-64, 0, 0, 48, 100, 30}, "StretchDIBits 36,30,64,48"},
      {"quarter turn enlarged", large.get(), {0, 64, 48, 0, 30, 20}, "StretchDIBits 30,20,48,64"},
      {"quarter turn the other way", large.get(), {0, -64, -48, 0, 90, 100}, "StretchDIBits 42,36,48,64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::PrinterProfile profile = Profile(platform::PrinterEscapes::None);
    Context dc(platform::GdiContext::CreatePrinter(profile));
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    ASSERT_FALSE(device.GetDriver()->IsPostScriptDriver());
    platform::ClearGdiCalls();
    // The handle starts non-null, so the check below shows the driver writes nullptr.
    void* handle = &device;
    ASSERT_TRUE(device.GetDriver()->BeginTransformedBitmap(c.image, 255, 0, &c.matrix, 0, &handle, 0, nullptr, 0));
    EXPECT_EQ(handle, nullptr);
    bool called = false;
    // Any logged call with the expected prefix counts.
    for (const std::string& call : platform::GdiCalls()) called = called || call.rfind(c.call, 0) == 0;
    EXPECT_TRUE(called) << c.call;
    const ps_test::Difference d =
        ps_test::Compare(PrinterPicture(*dc), Sampled(*c.image, c.matrix, kWidth, kHeight));
    // The stretch must match the sampled drawing pixel for pixel, not only near edges.
    EXPECT_EQ(d.total, 0) << d.first;
  }
}

// A 1-bit image under 45 degrees is rendered through the matrix and clipped
// to the unit square's image.
TEST(GdiPrinterTest, OneBitImageUnderAnyMatrix) {
  Library library;
  Context dc(platform::GdiContext::CreatePrinter(Profile(platform::PrinterEscapes::None)));
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  auto on = [](int32_t x, int32_t y) { return ((x / 8) ^ (y / 8)) & 1; };
  Bitmap mono = ps_test::OneBit(32, 32, ZV_FMT_RGB1, on);
  // s = 60 / sqrt(2) makes each side of the turned unit square 60 pixels long.
  const float s = 60 / std::sqrt(2.0f);
  const CZV_Transform matrix{s, s, s, -s, 50, 60};
  void* handle = nullptr;
  ASSERT_TRUE(device.GetDriver()->BeginTransformedBitmap(mono.get(), 255, 0, &matrix, 0, &handle, 0, nullptr, 0));
  CZV_Transform inverse;
  inverse.SetReverse(matrix);
  int32_t outside_painted = 0, inside = 0, inside_wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      float u = x + 0.5f, v = y + 0.5f;
      inverse.TransformPoint(u, v);
      const uint32_t got = dc->PixelAt(x, y);
      // Since a side is 60 pixels, this margin is a pixel and a half.
      const float margin = 1.5f / 60;  // a pixel and a half in the unit square
      if (u < -margin || u > 1 + margin || v < -margin || v > 1 + margin) {
        outside_painted += got != 0xFFFFFF;
        continue;
      }
      // 32 source pixels across 60 device pixels: each 8-pixel cell is 15 device pixels wide.
      const float fx = u * 32, fy = (1 - v) * 32;
      // Pixels within 1.5 source pixels of a cell boundary, or near the square's border, are
      // skipped, where the sampled cell may be either neighbour.
      const bool near_edge = std::fmod(fx + 1.5f, 8.0f) < 3 || std::fmod(fy + 1.5f, 8.0f) < 3 || u < margin ||
                             u > 1 - margin || v < margin || v > 1 - margin;
      if (near_edge) continue;
      ++inside;
      // Set bits should come out white, clear bits black.
      inside_wrong += got != (on(static_cast<int32_t>(fx), static_cast<int32_t>(fy)) ? 0xFFFFFFu : 0u);
    }
  EXPECT_EQ(outside_painted, 0);
  // Enough pixels are checked that the test cannot pass by skipping them all.
  EXPECT_GT(inside, 500);
  EXPECT_EQ(inside_wrong, 0);
  EXPECT_EQ(device.GetDriver()->QueryCapability(ZV_CAP_RENDER_CAPS), 0x02);
}

// Matrices a hostile page could carry: the call ends promptly, drawing at
// most the device's pixels, and a matrix that is not finite is refused.
TEST(GdiPrinterTest, HostileMatrices) {
  Library library;
  Bitmap image = ps_test::TestImage(16, 12);
  Bitmap mono = ps_test::OneBit(16, 16, ZV_FMT_RGB1, [](int32_t x, int32_t) { return x % 2; });
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    const CZV_DIBSource* image;
    CZV_Transform matrix;
  } cases[] = {
      {"huge stretch", image.get(), {1e9f, 0, 0, -1e9f, -5e8f, 5e8f}},
      {"tiny stretch", image.get(), {1e-9f, 0, 0, -1e-9f, 5, 5}},
      {"huge quarter turn", image.get(), {0, 3e9f, 3e9f, 0, -1e9f, -1e9f}},
      {"far away", image.get(), {10, 0, 0, -10, 2e9f, 2e9f}},
      {"huge rotation of a 1-bit image", mono.get(), {1e8f, 1e8f, 1e8f, -1e8f, 0, 0}},
      {"tiny rotation of a 1-bit image", mono.get(), {1e-6f, 1e-6f, 1e-6f, -1e-6f, 5, 5}},
  };
  // The return values are not checked: each call only has to come back, however the matrix is
  // scaled or placed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Context dc(platform::GdiContext::CreatePrinter(Profile(platform::PrinterEscapes::None)));
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    void* handle = nullptr;
    device.GetDriver()->BeginTransformedBitmap(c.image, 255, 0, &c.matrix, 0, &handle, 0, nullptr, 0);
  }
  Context dc(platform::GdiContext::CreatePrinter(Profile(platform::PrinterEscapes::None)));
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  const CZV_Transform not_finite{nan, 0, 0, -10, 0, 0};
  void* handle = nullptr;
  // One NaN coefficient is enough for the call to be refused.
  EXPECT_FALSE(device.GetDriver()->BeginTransformedBitmap(image.get(), 255, 0, &not_finite, 0, &handle, 0, nullptr,
                                                          0));
}

// Both printer drivers refuse 8-bit masks, alpha below 255 and sizes of
// INT_MIN, drawing nothing.
TEST(GdiPrinterTest, BothDriversRefuseWhatTheyCannotDraw) {
  Library library;
  Bitmap mask8(new CZV_DIBitmap);
  mask8->Create(8, 8, ZV_FMT_MASK8);
  Bitmap image = ps_test::TestImage(8, 8);
  const CZV_Transform matrix{16, 0, 0, -16, 0, 16};
  // None gives the GDI printer driver and FeatureSetting the PostScript one.
  for (auto escapes : {platform::PrinterEscapes::None, platform::PrinterEscapes::FeatureSetting}) {
    Context dc(platform::GdiContext::CreatePrinter(Profile(escapes)));
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    IZV_RenderDeviceDriver* driver = device.GetDriver();
    void* handle = nullptr;
    // An 8-bit mask and an alpha of 254 are each refused before anything is drawn.
    EXPECT_FALSE(driver->BeginTransformedBitmap(mask8.get(), 255, 0xFF000000, &matrix, 0, &handle, 0, nullptr, 0));
    EXPECT_FALSE(driver->BeginTransformedBitmap(image.get(), 254, 0, &matrix, 0, &handle, 0, nullptr, 0));
    // A mirror of INT_MIN has no size.
    EXPECT_FALSE(driver->PutStretchedBitmap(image.get(), 0, 100, 100, INT32_MIN, 10, nullptr, 0, 0, nullptr, 0));
    EXPECT_FALSE(driver->PutStretchedBitmap(image.get(), 0, 100, 100, 10, INT32_MIN, nullptr, 0, 0, nullptr, 0));
    // Neither driver sent any job text, and the page is still white everywhere.
    EXPECT_EQ(dc->PrinterJob(), "");
    EXPECT_EQ(PrinterPicture(*dc).pixels, std::vector<uint32_t>(kWidth * kHeight, 0xFFFFFF));
  }
}

// The GDI printer draws the source rectangle of a mask, at (left, top).
TEST(GdiPrinterTest, MaskSourceRectangle) {
  Library library;
  Context dc(platform::GdiContext::CreatePrinter(Profile(platform::PrinterEscapes::None)));
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  // Every bit set; the 10 x 20 part at (50, 60) must paint exactly 200 pixels.
  Bitmap mask = ps_test::OneBit(40, 40, ZV_FMT_MASK1, [](int32_t, int32_t) { return true; });
  const CZV_IntRect part{10, 10, 20, 30};
  ASSERT_TRUE(device.GetDriver()->PutBitmap(mask.get(), 0xFF0000FF, &part, 50, 60, 0, 0, nullptr));
  int32_t painted = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool in = x >= 50 && x < 60 && y >= 60 && y < 80;
      EXPECT_EQ(dc->PixelAt(x, y), in ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
      painted += in;
      // Stops at the first wrong pixel instead of reporting up to 19200 of them.
      if (::testing::Test::HasFailure()) return;
    }
  EXPECT_EQ(painted, 200);
}

// A mask stretched by a factor that is not whole keeps two colours: the
// first pass blackens the covered pixels, the second adds the colour, and
// every pixel shows the mask cell under its centre.
TEST(GdiPrinterTest, StretchedMaskKeepsTwoColours) {
  Library library;
  Context dc(platform::GdiContext::CreatePrinter(Profile(platform::PrinterEscapes::None)));
  CZV_WindowsDevice device(dc.get(), false, false, 0);
  // Cells 3 source pixels wide and 5 tall.
  auto on = [](int32_t x, int32_t y) { return ((x / 3) ^ (y / 5)) & 1; };
  Bitmap mask = ps_test::OneBit(16, 16, ZV_FMT_MASK1, on);
  // 16 x 16 onto 120 x 60: factors 7.5 and 3.75, neither whole.
  constexpr int32_t kLeft = 20, kTop = 30, kW = 120, kH = 60;
  ASSERT_TRUE(device.GetDriver()->PutStretchedBitmap(mask.get(), 0xFF2080E0, kLeft, kTop, kW, kH, nullptr, 0, 0,
                                                     nullptr, 0));
  int32_t wrong = 0;
  std::string first;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inside = x >= kLeft && x < kLeft + kW && y >= kTop && y < kTop + kH;
      // The source cell under the pixel's centre, in integers: (2d + 1) * 16 / (2 * size). For x =
      // 27, d = 7 gives 240 / 240 = column 1; d = 6 gives 208 / 240 = column 0.
      const bool set = inside && on((2 * (x - kLeft) + 1) * 16 / (2 * kW), (2 * (y - kTop) + 1) * 16 / (2 * kH));
      const uint32_t want = set ? 0x2080E0u : 0xFFFFFFu;
      // The position is kept only for the first wrong pixel, while wrong is still 0.
      if (dc->PixelAt(x, y) != want && !wrong++) first = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(wrong, 0) << "first at " << first;
}

}  // namespace
