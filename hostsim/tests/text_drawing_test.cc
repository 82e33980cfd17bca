// Text painted with real glyphs: the render modes and their clip, the host's
// text drawing operation as a plug-in calls it, glyph outlines as paths, and
// the bytes of a device bitmap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/page_rendering.h"
#include "hostsim/tests/test_plugin.h"
#include "hostsim/text_objects.h"
#include "hostsim/text_painting.h"
#include "pagewright/host/host_calls.h"
#include "platform/device_context.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// The box of the pixels that are not white; empty (right < left) for none.
struct Ink {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
};
Ink InkOf(const platform::Surface& surface, uint32_t background = kWhite) {
  Ink ink;
  for (int32_t y = 0; y < surface.height(); ++y) {
    for (int32_t x = 0; x < surface.width(); ++x) {
      if (surface.PixelAt(x, y) == background) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

// "H" at 100 units a em, its baseline at y = 110 of a 140 x 140 surface.
class GlyphRunTest : public ::testing::Test {
 protected:
  GlyphRunTest() : font_(DefaultFontDesc("Helvetica")) {
    surface_ = platform::Surface::Create(140, 140);
    surface_->Fill(kWhite);
    dc_ = std::make_unique<platform::DeviceContext>(surface_.get());
    run_.font = &font_;
    run_.size = 100;
    run_.to_device = Matrix{1, 0, 0, -1, 10, 110};  // y up in text space
    run_.glyphs = LayOutCodes(font_, "H", 100);
    stem_x_ = 10 + font_.CharBBox('H').left / 10 + 4;  // inside the left stem
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return surface_->PixelAt(x, y); }

  HostFont font_;
  std::unique_ptr<platform::Surface> surface_;
  std::unique_ptr<platform::DeviceContext> dc_;
  GlyphRun run_;
  int32_t stem_x_ = 0;
};

// Each case repaints the fixture's H in one render mode, with a red fill, a blue stroke and a line
// width of 1, and checks three results: the colour at the stem centre, whether any pixel is inked,
// and whether the clip took glyphs.
TEST_F(GlyphRunTest, RenderModesFillStrokeOrHide) {
  ASSERT_NE(font_.face(), nullptr);
  struct Case {
    int32_t mode;
    uint32_t stem_centre;  // the stem is 9 pixels wide: a 1-pixel stroke leaves its centre
    bool edges_inked;
  };
  // Modes 0, 2, 4 and 6 fill, so the stem centre turns red. Modes 1 and 5 only stroke a 1-pixel
  // outline, which inks the edges but leaves the centre white. Modes 3 and 7 paint nothing. Modes
  // 4 to 7 also record the glyphs into the clip, which clip.used() shows.
  const Case cases[] = {{0, kRed, true}, {1, kWhite, true}, {2, kRed, true}, {3, kWhite, false},
                        {4, kRed, true}, {5, kWhite, true}, {6, kRed, true}, {7, kWhite, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Refilling before each mode keeps ink from the previous case out of InkOf and the stem pixel.
    surface_->Fill(kWhite);
    TextPaint paint;
    ASSERT_TRUE(TextRenderModeFrom(c.mode, &paint.mode));
    paint.fill_argb = kRed;
    paint.stroke_argb = kBlue;
    paint.line_width = 1;
    // A fresh clip for each case makes used() report only this mode's effect.
    TextClip clip;
    PaintGlyphRun(*dc_, run_, paint, &clip);
    EXPECT_EQ(Pixel(stem_x_, 80), c.stem_centre);
    EXPECT_EQ(!InkOf(*surface_).empty(), c.edges_inked);
    EXPECT_EQ(clip.used(), c.mode >= 4);
  }
  // Only 0 to 7 convert: 8 and -1 are refused.
  TextRenderMode mode;
  EXPECT_FALSE(TextRenderModeFrom(8, &mode));
  EXPECT_FALSE(TextRenderModeFrom(-1, &mode));
}

TEST_F(GlyphRunTest, ClipModesGatherGlyphsUntilTheTextEnds) {
  TextPaint paint;
  paint.mode = TextRenderMode::Clip;
  TextClip clip;
  PaintGlyphRun(*dc_, run_, paint, &clip);
  // The copy keeps the font and glyphs, so only its translation differs.
  GlyphRun second = run_;
  // e is the x translation, so the second H's left stem lands at stem_x_ + 60, which the blue
  // check at stem_x_ + 60 relies on.
  second.to_device.e += 60;  // a second run beside the first adds to the same clip
  PaintGlyphRun(*dc_, second, paint, &clip);
  EXPECT_TRUE(InkOf(*surface_).empty());  // mode 7 paints nothing itself
  // SaveState and RestoreState bracket the clip, so the fill is limited to the glyphs and dc_ is
  // unclipped again afterwards.
  dc_->SaveState();
  clip.Apply(*dc_);
  dc_->FillSolidRect(platform::Rect{0, 0, 140, 140}, platform::MakeColorRef(0, 0, 0xFF));
  dc_->RestoreState();
  EXPECT_EQ(Pixel(stem_x_, 80), kBlue);
  EXPECT_EQ(Pixel(stem_x_ + 60, 80), kBlue);
  EXPECT_EQ(Pixel(2, 2), kWhite);  // outside every glyph
  EXPECT_EQ(Pixel(stem_x_ + 20, 80), kWhite);  // between the stems of H

  // Clip-mode text without glyphs leaves nothing visible; no clip text at all
  // changes nothing.
  for (bool with_clip_text : {true, false}) {
    surface_->Fill(kWhite);
    TextClip none;
    GlyphRun empty = run_;
    empty.glyphs.clear();
    // With clip text, the run marks the clip as used but adds no glyph, so Apply shuts out the
    // whole fill and (70, 70) stays white. With a default TextPaint, the blue result shows the
    // clip stays unused and Apply restricts nothing.
    PaintGlyphRun(*dc_, empty, with_clip_text ? paint : TextPaint{}, &none);
    dc_->SaveState();
    none.Apply(*dc_);
    dc_->FillSolidRect(platform::Rect{0, 0, 140, 140}, platform::MakeColorRef(0, 0, 0xFF));
    dc_->RestoreState();
    EXPECT_EQ(Pixel(70, 70), with_clip_text ? kWhite : kBlue);
  }
}

// The host keeps each page object in its own graphics state, as the content
// it generates brackets each: a text object in a clip mode paints as its
// painting twin and clips nothing drawn after it.
TEST_F(GlyphRunTest, PageTextInClipModesPaintsAsItsTwinAndClipsNothingAfter) {
  PageObject text;
  TextData data;
  data.size = 100;
  std::string why;
  // EncodeText turns "H" into items through the font that TextFont selects for this data, as
  // loading a document would.
  ASSERT_TRUE(EncodeText(TextFont(data), "H", &data.items, &why)) << why;
  PageObject cover;
  PathData square;
  // A closed 20 x 20 square in object space, filled rather than stroked.
  ASSERT_TRUE(ParsePathData("M 0 0 L 20 0 L 20 20 L 0 20 Z", &square.points, &why)) << why;
  square.fill = true;
  cover.data = square;
  const Matrix to_device{1, 0, 0, -1, 10, 110};
  // Indexed by mode; only slots 0, 3, 4 and 7 are filled, each with 19600 pixels captured before
  // the square is drawn.
  std::vector<uint32_t> shown[8];
  for (int32_t mode : {0, 3, 4, 7}) {
    SCOPED_TRACE(mode);
    surface_->Fill(kWhite);
    data.render_mode = mode;
    text.data = data;
    RenderObject(text, to_device, *dc_);
    for (int32_t y = 0; y < 140; ++y) {
      for (int32_t x = 0; x < 140; ++x) shown[mode].push_back(Pixel(x, y));
    }
    // The square below the baseline, outside every glyph, is painted whole.
    RenderObject(cover, Matrix{1, 0, 0, -1, 0, 140}, *dc_);
    EXPECT_NE(Pixel(5, 135), kWhite);
  }
  EXPECT_FALSE(InkOf(*surface_).empty());
  // A clip mode must match its painting twin pixel for pixel: 4 with 0, and 7 with 3. Mode 3 must
  // leave all 140 x 140 pixels white.
  EXPECT_EQ(shown[4], shown[0]);
  EXPECT_EQ(shown[7], shown[3]);
  EXPECT_NE(shown[0], shown[3]);
  EXPECT_EQ(std::count(shown[3].begin(), shown[3].end(), kWhite), 140 * 140);
}

TEST_F(GlyphRunTest, HostileRunsDrawNothing) {
  const float kInf = std::numeric_limits<float>::infinity();
  GlyphRun bad = run_;
  bad.size = kInf;
  // GlyphRunOutline yields no outline for an infinite size, a NaN translation or a null font.
  EXPECT_TRUE(GlyphRunOutline(bad).empty());
  bad = run_;
  bad.to_device.e = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(GlyphRunOutline(bad).empty());
  bad = run_;
  bad.font = nullptr;
  EXPECT_TRUE(GlyphRunOutline(bad).empty());
  // A trailing half code of a composite font is dropped, not read past.
  FontDesc composite;
  composite.base = "WenQuanYi Micro Hei";
  composite.kind = FontKind::Composite;
  composite.encoding = FontEncoding::IdentityH;
  const HostFont hei(composite);
  // Identity-H codes are two bytes, so the three bytes form one whole code plus one trailing byte.
  // LayOutCodes returns exactly one glyph.
  EXPECT_EQ(LayOutCodes(hei, std::string("\x00\x21\x00", 3), 10).size(), 1u);
}

class TextDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tracing is on before any call, so host_.text_calls() records every HostRenderDrawText made
    // in a test.
    host_.SetCallTracing(true);
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(R"({
      "pages": [{"width": 200, "height": 200, "objects": []}],
      "fonts": {"HeiV": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"},
                "Flagged": {"base": "Helvetica", "missing": [65], "inkless": [66]}}})");
    std::string error;
    // The table adds two fonts. HeiV is a vertical composite font. Flagged is Helvetica with code
    // 65 listed as missing and code 66 as inkless, which the glyph path test depends on.
    ASSERT_TRUE(LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    // LoadPlugIn drives TestPlugIn::Main and then Setup, which binds the Host... wrappers used
    // below to host_.
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
    surface_ = platform::Surface::Create(200, 200);
    surface_->Fill(kWhite);
    dc_ = std::make_unique<platform::DeviceContext>(surface_.get());
    // The device wraps dc_ through a cast of its pointer, so drawing on device_ paints into
    // surface_.
    device_ = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(dc_.get()));
  }
  void TearDown() override {
    // A test that destroys the device itself sets device_ to null, which skips this second
    // destroy.
    if (device_ != nullptr) HostRenderDeviceDestroy(device_);
  }
  // The name is looked up in this document's font table, not by a base font name as
  // FontHandle("Helvetica") is.
  ZPD_Font Font(const std::string& name) { return ToHandle<ZPD_Font>(host_.FontHandle(document_->fonts, name)); }
  ZPD_ByteString Bytes(const std::string& bytes) {
    // Despite its name, this takes raw bytes and a byte count.
    return HostByteStringFromWide(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Draws at size 40 in opaque black with no graph state and no options, and destroys the byte
  // string before returning. The tests expect 1 when something was drawn and 0 otherwise.
  int Draw(ZPD_Font font, const std::string& bytes, float x, float y, HostMatrixRecord matrix,
           uint32_t stroke = 0) {
    const ZPD_ByteString text = Bytes(bytes);
    const int drawn =
        HostRenderDrawText(device_, x, y, font, 40, matrix, text, 0xFF000000, stroke, nullptr, nullptr);
    HostByteStringDestroy(text);
    return drawn;
  }

  // plugin_ is declared first, so it is constructed before host_ and destroyed after it; its hooks
  // are cleared on both sides of the host's life.
  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
  std::unique_ptr<platform::Surface> surface_;
  std::unique_ptr<platform::DeviceContext> dc_;
  // device_ is created in SetUp and released in TearDown unless a test has already destroyed it
  // and set it to null.
  ZPD_RenderDevice device_ = nullptr;
};

TEST_F(TextDrawingTest, DrawsAtThePointThroughTheMatrixAndLogsTheCall) {
  const ZPD_Font helvetica = ToHandle<ZPD_Font>(host_.FontHandle("Helvetica"));
  const ZPD_RenderOptions options = HostRenderOptionsNew();
  // Flags 1 and 4, set by separate calls, are expected to accumulate into option_flags 5, while
  // the mode is recorded as given.
  HostRenderOptionsSetFlag(options, 1);
  HostRenderOptionsSetFlag(options, 4);
  HostRenderOptionsSetMode(options, 2);
  const ZPD_GraphState state = HostGraphStateNew();
  HostGraphStateSetLineWidth(state, 2.5f);
  const ZPD_ByteString text = Bytes("HH");
  ASSERT_EQ(HostRenderDrawText(device_, 20, 100, helvetica, 40, HostMatrixRecord{1, 0, 0, -1, 0, 0}, text, 0xFF000000,
                               0xFF00FF00, state, options),
            1);
  HostByteStringDestroy(text);
  HostGraphStateDestroy(state);
  HostRenderOptionsRelease(options);

  // Tracing logs one TextCall per draw, holding the arguments exactly as passed.
  ASSERT_EQ(host_.text_calls().size(), 1u);
  const TextCall& call = host_.text_calls()[0];
  EXPECT_EQ(call.bytes, "HH");
  EXPECT_EQ(call.x, 20);
  EXPECT_EQ(call.y, 100);
  EXPECT_EQ(call.size, 40);
  EXPECT_EQ(call.fill_argb, 0xFF000000u);
  EXPECT_EQ(call.stroke_argb, 0xFF00FF00u);
  EXPECT_EQ(call.line_width, 2.5f);
  EXPECT_EQ(call.option_flags, 5);
  EXPECT_EQ(call.option_mode, 2);

  // Two H's from x = 20 on the baseline y = 100: the ink spans the glyph
  // boxes at 40/1000 of their thousandths, the second one advance further.
  const HostFont& font = *host_.Resolve<FontObject>(FromHandle(helvetica), HandleKind::Font, "test")->font;
  const HostFontBox box = font.CharBBox('H');
  // Glyph metrics are in thousandths of an em, so size 40 scales them by 0.04. An advance of 500
  // would move 20 pixels.
  const float advance = font.CharWidth('H') * 0.04f;
  const Ink ink = InkOf(*surface_);
  EXPECT_NEAR(ink.left, 20 + box.left * 0.04f, 2);
  EXPECT_NEAR(ink.right, 20 + advance + box.right * 0.04f, 2);
  // With y flipped, a glyph's top sits above the baseline: row 100 - top * 0.04.
  EXPECT_NEAR(ink.top, 100 - box.top * 0.04f, 2);
  EXPECT_NEAR(ink.bottom, 100 - box.bottom * 0.04f, 2);

  // Half the width through the matrix, from the same point.
  surface_->Fill(kWhite);
  // The ink is still expected to start at x = 20, so only the matrix's linear part applies. The
  // 99, 99 translation is ignored, and x scales by 0.5 to 0.02 per thousandth.
  ASSERT_EQ(Draw(helvetica, "HH", 20, 100, HostMatrixRecord{0.5f, 0, 0, -1, 99, 99}), 1);
  const Ink half = InkOf(*surface_);
  EXPECT_NEAR(half.left, 20 + box.left * 0.02f, 2);
  EXPECT_NEAR(half.right, 20 + advance / 2 + box.right * 0.02f, 2);
  EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
}

TEST_F(TextDrawingTest, VerticalFontsRunDownOneEmAGlyph) {
  const ZPD_Font hei = Font("HeiV");
  const HostFont& font = *host_.Resolve<FontObject>(FromHandle(hei), HandleKind::Font, "test")->font;
  const uint32_t one = font.CharMapToGlyph(0x4E00);  // a single horizontal stroke
  ASSERT_NE(one, 0u);
  // Identity-V codes are two-byte glyph indices, high byte first. A glyph index of 0x1234 would
  // become the bytes 0x12 and 0x34.
  const std::string code{static_cast<char>(one >> 8), static_cast<char>(one & 0xFF)};
  ASSERT_EQ(Draw(hei, code + code, 100, 20, HostMatrixRecord{1, 0, 0, -1, 0, 0}), 1);
  // Two strokes one below the other, each centred on x = 100, both under
  // the vertical origin at y = 20 and one em (40 pixels) apart.
  std::vector<int32_t> rows;  // the first row of each inked band
  // A row counts as inked if any of its pixels is not white. A row is recorded only when the row
  // above it was blank, so each stroke contributes only its first row.
  bool above_inked = false;
  for (int32_t y = 0; y < 200; ++y) {
    bool inked = false;
    for (int32_t x = 0; x < 200; ++x) inked = inked || surface_->PixelAt(x, y) != kWhite;
    if (inked && !above_inked) rows.push_back(y);
    above_inked = inked;
  }
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  // Vertical text hangs below its origin, so the first stroke must start lower than y = 20.
  EXPECT_GT(rows[0], 20);
  // At size 40, one em is 40 pixels, which is the step between consecutive glyphs.
  EXPECT_NEAR(rows[1] - rows[0], 40, 1);
  const Ink ink = InkOf(*surface_);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
}

TEST_F(TextDrawingTest, NothingToDrawAndFaults) {
  const ZPD_Font helvetica = ToHandle<ZPD_Font>(host_.FontHandle("Helvetica"));
  // Empty text returns 0 without any entry in the error list checked below.
  EXPECT_EQ(Draw(helvetica, "", 10, 10, HostMatrixRecord{1, 0, 0, 1, 0, 0}), 0);
  EXPECT_EQ(Draw(nullptr, "A", 10, 10, HostMatrixRecord{1, 0, 0, 1, 0, 0}), 0);
  EXPECT_EQ(Draw(helvetica, "A", std::numeric_limits<float>::quiet_NaN(), 10, HostMatrixRecord{1, 0, 0, 1, 0, 0}), 0);
  EXPECT_EQ(Draw(helvetica, "A", 10, 10, HostMatrixRecord{std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0}), 0);
  EXPECT_TRUE(InkOf(*surface_).empty());
  // These options are never released, and the expected errors show the host reports them when the
  // plug-in unloads, as the last entry.
  const ZPD_RenderOptions leaked = HostRenderOptionsNew();
  const ZPD_RenderOptions twice = HostRenderOptionsNew();
  HostRenderOptionsRelease(twice);
  // Only the second release of the same options is expected to log the HostRenderOptionsRelease
  // error.
  HostRenderOptionsRelease(twice);
  (void)leaked;
  HostRenderDeviceDestroy(device_);
  device_ = nullptr;
  // The device is destroyed first, so at unload the host finds only the unreleased options still
  // outstanding.
  host_.UnloadPlugIn();
  // The errors must appear in this order: the null font, the NaN x, the infinite matrix, the
  // double release and the leftover options.
  EXPECT_THAT(host_.errors(),
              ElementsAre(HasSubstr("HostRenderDrawText: null handle where a font"), HasSubstr("not finite"), HasSubstr("not finite"),
                          HasSubstr("HostRenderOptionsRelease"), HasSubstr("render options")));
}

TEST_F(TextDrawingTest, GlyphPathsAreOneEmOutlines) {
  const ZPD_Font flagged = Font("Flagged");
  // A code listed as missing yields no path. A code listed as inkless yields a path with zero
  // points.
  EXPECT_EQ(HostFontGetGlyphPath(flagged, 'A', 0), nullptr);  // missing
  const ZPD_Path inkless = HostFontGetGlyphPath(flagged, 'B', 0);
  ASSERT_NE(inkless, nullptr);
  EXPECT_EQ(HostPathGetPointCount(inkless), 0);
  HostPathDestroy(inkless);

  const ZPD_Path h = HostFontGetGlyphPath(flagged, 'H', 0);
  ASSERT_NE(h, nullptr);
  HostPageRect bounds{};
  // The bounds are in ems: each box value in thousandths divided by 1000, with no size applied.
  HostPathGetBoundingBox(&bounds, h);
  const HostFont& font = *host_.Resolve<FontObject>(FromHandle(flagged), HandleKind::Font, "test")->font;
  const HostFontBox box = font.CharBBox('H');
  EXPECT_NEAR(bounds.left, box.left / 1000.0, 1e-3);
  EXPECT_NEAR(bounds.right, box.right / 1000.0, 1e-3);
  EXPECT_NEAR(bounds.top, box.top / 1000.0, 1e-3);
  EXPECT_NEAR(bounds.bottom, box.bottom / 1000.0, 1e-3);
  HostPathPoint first{};
  HostPathGetPoint(&first, h, 0);
  EXPECT_EQ(first.flag, 6);
  HostPathDestroy(h);

  // Flags 1 is refused with a null path, and it accounts for the one error logged in this test.
  EXPECT_EQ(HostFontGetGlyphPath(flagged, 'H', 1), nullptr);
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("HostFontGetGlyphPath: flags 1")));
}

TEST_F(TextDrawingTest, BitmapBytesShowWhereTheGlyphPainted) {
  const ZPD_Font helvetica = ToHandle<ZPD_Font>(host_.FontHandle("Helvetica"));
  const ZPD_RenderDevice device = HostBitmapDeviceNew();
  // A 30 x 20 device, created before its bitmap is fetched; the test uses 0x108 only as given.
  ASSERT_EQ(HostBitmapDeviceCreate(device, 30, 20, 0x108, 0), 1);
  const ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(device);
  HostBitmapClear(bitmap, 0);
  // A pitch of 30 for a width of 30 means one byte per pixel with no padding, so the byte for (x,
  // y) sits at y * 30 + x.
  ASSERT_EQ(HostBitmapGetPitch(bitmap), 30);
  const uint8_t* bytes = HostBitmapGetBuffer(bitmap);
  ASSERT_NE(bytes, nullptr);
  EXPECT_TRUE(std::all_of(bytes, bytes + 30 * 20, [](uint8_t b) { return b == 0; }));

  const ZPD_ByteString text = Bytes("I");
  // Size 20, baseline at y = 18 with y flipped, origin at x = 5, and red fill with no stroke.
  ASSERT_EQ(HostRenderDrawText(device, 5, 18, helvetica, 20, HostMatrixRecord{1, 0, 0, -1, 0, 0}, text, 0xFFFF0000, 0,
                               nullptr, nullptr),
            1);
  HostByteStringDestroy(text);
  // The buffer is fetched again after drawing rather than reusing the earlier pointer.
  bytes = HostBitmapGetBuffer(bitmap);
  // The I's stem: rows 4 to 17 under x = 7, nothing right of x = 12.
  EXPECT_NE(bytes[10 * 30 + 7], 0);
  // Column 20 lies right of x = 12, so every one of its 20 rows must stay 0.
  for (int32_t row = 0; row < 20; ++row) EXPECT_EQ(bytes[row * 30 + 20], 0) << row;
  HostBitmapDeviceDestroy(device);
  EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
}

}  // namespace
}  // namespace hostsim
