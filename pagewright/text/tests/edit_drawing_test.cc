// The edit control drawn through the simulated host, read back from the
// host's log of drawing calls: selection boxes and white text, matrices of
// scaled and rotated words, mask characters, decoration bands, wavy lines
// under words the host's Hunspell rejects, and the text's glyph outlines
// against HarfBuzz's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/text/edit_drawing.h"
#include "pagewright/text/tests/harfbuzz_outline.h"
#include "pagewright/text/tests/host_font_map.h"
#include "pagewright/text/text_edit.h"
#include "platform/device_context.h"

namespace pagewright {
namespace testing {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kWhite = 0xFFFFFFFF;
// Display to device: y flipped, shifted.
constexpr HostMatrixRecord kM{2, 0, 0, -2, 10, 400};

// A font map that keeps the font index a word asks for, with or without a
// font behind it.
class FixedIndexMap : public HostFontMap {
 public:
  using HostFontMap::HostFontMap;
  // Returns the index the word asks for and ignores the character and charset, with a negative
  // index taken as 0, so a word put at index 1 keeps it even where the map holds nullptr there.
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t index) override { return index < 0 ? 0 : index; }
};

// A closed rectangle as five path points: bottom-left flagged 6 (the flag the wave tests count as
// a figure's start), then bottom-right, top-right and top-left flagged 2, and bottom-left again
// flagged 3.
std::vector<HostPathPoint> RectPoints(float left, float bottom, float right, float top) {
  return {{left, bottom, 6}, {right, bottom, 2}, {right, top, 2}, {left, top, 2}, {left, bottom, 3}};
}

// Loads a document at zoom 2 whose font table holds the composite "Hei", loads the test plug-in
// into the simulated host, and wraps a 300 x 300 surface's device context in a host render device
// that each test draws to.
class EditDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tracing has to be on before anything is drawn, or render_calls() and text_calls() stay
    // empty.
    host_.SetCallTracing(true);
    auto file = nlohmann::ordered_json::parse(R"({
      "view": {"zoom": 2},
      "pages": [{"width": 400, "height": 400, "objects": []}],
      "fonts": {"Hei": {"base": "WenQuanYi Micro Hei", "type": "composite"}}})");
    std::string error;
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main));
    surface_ = platform::Surface::Create(300, 300);
    dc_ = std::make_unique<platform::DeviceContext>(surface_.get());
    // The device wraps dc_, which must outlive it; TearDown destroys the device before the plug-in
    // is unloaded.
    device_ = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(dc_.get()));
  }
  // The edit goes before the map it holds a raw pointer to. Any error the host logged during the
  // test fails it here.
  void TearDown() override {
    edit_.reset();
    map_.reset();
    HostRenderDeviceDestroy(device_);
    host_.UnloadPlugIn();
    EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
  }
  // Font names a face the host knows by name, TableFont one from the document's font table, the
  // only place "Hei" is defined.
  ZPD_Font Font(const char* name) { return reinterpret_cast<ZPD_Font>(host_.FontHandle(name)); }
  ZPD_Font TableFont(const char* name) {
    return reinterpret_cast<ZPD_Font>(host_.FontHandle(document_->fonts, name));
  }
  // Each call replaces the previous map and edit. With vertical set, width moves to the plate's
  // other extent and 300 to the first, so a word-wrap limit of width still applies along the text
  // direction.
  CTextEdit& Edit(std::vector<ZPD_Font> fonts, float width = 300, int32_t vertical = 0) {
    map_ = std::make_unique<FixedIndexMap>(std::move(fonts));
    edit_ = std::make_unique<CTextEdit>();
    edit_->SetFontMap(map_.get());
    edit_->SetFontSize(12, 0);
    edit_->SetMultiLine(1, 0);
    edit_->SetAutoWrap(1, 0);
    edit_->SetPlateRect(vertical ? CVTFloatRect{0, 300, 0, -width} : CVTFloatRect{0, width, 0, -300}, vertical, 0);
    edit_->Initialize(nullptr, nullptr);
    return *edit_;
  }
  // Walks the edit's own iterator from place 0 and keeps each word GetWord returns; each character
  // is one word, so "abc" gives three, in the same order the edit draws them.
  std::vector<CVTWord> Words() {
    std::vector<CVTWord> words;
    IEditIterator* it = edit_->GetIterator();
    it->SetAt(0);
    while (it->NextWord()) {
      CVTWord word;
      if (it->GetWord(word)) words.push_back(word);
    }
    return words;
  }
  // Converts the host's points to HostPathPoint so they can be compared with RectPoints and the
  // HarfBuzz outlines.
  std::vector<HostPathPoint> Points(const hostsim::RenderCall& call) {
    std::vector<HostPathPoint> points;
    for (const hostsim::PathPoint& p : call.points) points.push_back(HostPathPoint{p.x, p.y, p.flag});
    return points;
  }

  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
  hostsim::Document* document_ = nullptr;
  std::unique_ptr<platform::Surface> surface_;
  std::unique_ptr<platform::DeviceContext> dc_;
  ZPD_RenderDevice device_ = nullptr;
  std::unique_ptr<FixedIndexMap> map_;
  std::unique_ptr<CTextEdit> edit_;
};

// Matches when the counts agree, each coordinate is within 1e-3 and each flag is equal.
MATCHER_P(PointsAre, expected, "") {
  if (arg.size() != expected.size()) return false;
  for (size_t i = 0; i < arg.size(); ++i) {
    if (std::abs(arg[i].x - expected[i].x) > 1e-3f || std::abs(arg[i].y - expected[i].y) > 1e-3f ||
        arg[i].flag != expected[i].flag) {
      return false;
    }
  }
  return true;
}

TEST_F(EditDrawingTest, SelectedWordsAreWhiteOnTheSelectionBox) {
  CTextEdit& edit = Edit({Font("Helvetica")});
  CVTWordProps props(0, 12);
  props.fill_color = static_cast<int32_t>(0xFF112233);
  edit.InsertText(u"ab", 0, nullptr, &props, 1);
  // The props are reused, so "c" gets the fill as well as the stroke, while "a" and "b" have only
  // the fill.
  props.stroke_color = static_cast<int32_t>(0xFF445566);
  edit.InsertText(u"c", 0, nullptr, &props, 1);
  edit.SetSel(1, 3);
  edit.DrawEdit(device_, nullptr, kM, nullptr);
  const std::vector<CVTWord> words = Words();
  ASSERT_EQ(words.size(), 3u);

  // Only the selected b and c get a box, one render call each in word order, drawn before the
  // three text calls.
  ASSERT_EQ(host_.render_calls().size(), 2u);  // the boxes of b and c
  for (size_t i = 0; i < 2; ++i) {
    const hostsim::RenderCall& box = host_.render_calls()[i];
    const CVTFloatRect& r = words[i + 1].box;
    EXPECT_THAT(Points(box), PointsAre(RectPoints(r.left, r.bottom, r.right, r.top)));
    EXPECT_EQ(box.fill_argb, kSelectionBoxColor);
    EXPECT_EQ(box.stroke_argb, 0u);
    EXPECT_EQ(box.fill_mode, 2);
    EXPECT_EQ(box.state.line_width, 1.0f);
    EXPECT_EQ(box.matrix.a, kM.a);
    EXPECT_EQ(box.matrix.f, kM.f);
  }
  ASSERT_EQ(host_.text_calls().size(), 3u);
  const struct {
    const char* bytes;
    uint32_t fill, stroke;
  } expected[] = {{"a", 0xFF112233, 0}, {"b", kWhite, 0}, {"c", kWhite, kWhite}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const hostsim::TextCall& call = host_.text_calls()[i];
    EXPECT_EQ(call.bytes, expected[i].bytes);
    EXPECT_EQ(call.fill_argb, expected[i].fill);
    EXPECT_EQ(call.stroke_argb, expected[i].stroke);
    // The text goes through M: x = 2 * point.x + 10 and y = -2 * point.y + 400, so a word point of
    // (5, -12) lands at (20, 424).
    EXPECT_FLOAT_EQ(call.x, kM.a * words[i].point.x + kM.e);
    EXPECT_FLOAT_EQ(call.y, kM.d * words[i].point.y + kM.f);
    EXPECT_EQ(call.size, 12);
    EXPECT_EQ(call.option_flags, 1);
    EXPECT_EQ(call.option_mode, 0);
  }
  // The device's state is saved first and restored last.
  ASSERT_FALSE(dc_->calls().empty());
  EXPECT_EQ(dc_->calls().front(), "SaveState");
  EXPECT_EQ(dc_->calls().back(), "RestoreState");
}

TEST_F(EditDrawingTest, ScaleScriptMaskAndLineWidthReachTheText) {
  CTextEdit& edit = Edit({Font("Helvetica"), TableFont("Hei")});
  CVTWordProps props(0, 20);
  props.horz_scale = 50;
  props.script = kScriptSuper;
  props.stroke_color = static_cast<int32_t>(0xFF000000);
  edit.InsertText(u"A", 0, nullptr, &props, 1);
  props = CVTWordProps(1, 20);
  edit.InsertText(u"B", 0, nullptr, &props, 1);
  edit.SetTextLineWidth(3);
  edit.DrawEdit(device_, nullptr, kM, nullptr);
  ASSERT_EQ(host_.text_calls().size(), 2u);
  const hostsim::TextCall& scaled = host_.text_calls()[0];
  // (0.5, 0, 0, 1) then M: x halved, the position still the word's point.
  EXPECT_FLOAT_EQ(scaled.matrix.a, 1);
  EXPECT_FLOAT_EQ(scaled.matrix.d, -2);
  EXPECT_FLOAT_EQ(scaled.matrix.b, 0);
  EXPECT_FLOAT_EQ(scaled.matrix.c, 0);
  EXPECT_EQ(scaled.size, 10);          // superscript: half the size
  EXPECT_FLOAT_EQ(scaled.line_width, 6);  // 3 display units at zoom 2
  const std::vector<CVTWord> words = Words();
  EXPECT_FLOAT_EQ(scaled.x, kM.a * words[0].point.x + kM.e);
  // The composite font's B by its glyph, two bytes.
  const hostsim::TextCall& composite = host_.text_calls()[1];
  // Hei's glyph goes out as a two-byte code while Helvetica's "A" is one byte, and the composite
  // word keeps M's a unscaled.
  EXPECT_EQ(composite.bytes.size(), 2u);
  EXPECT_EQ(composite.matrix.a, kM.a);

  // A mask character draws its own code's bytes in every font, unmapped.
  host_.text_calls().clear();
  // With a mask character set, each word draws '*' without a glyph lookup; the composite font's
  // call carries it as the two bytes "\0*".
  edit.SetMaskChar(u'*', 0);
  edit.DrawEdit(device_, nullptr, kM, nullptr);
  ASSERT_EQ(host_.text_calls().size(), 2u);
  EXPECT_EQ(host_.text_calls()[0].bytes, "*");
  EXPECT_EQ(host_.text_calls()[1].bytes, std::string("\0*", 2));
}

// Underline bands run from 10% to 15% of the box's height above its bottom and strike-out from 45%
// to 50%: a box 10 high gets 1 to 1.5 and 4.5 to 5. For rotated words the same fractions are
// measured across the width from the left.
TEST_F(EditDrawingTest, UnderlineAndStrikeOutBandsOfUprightAndRotatedWords) {
  for (int32_t vertical : {0, 1}) {
    SCOPED_TRACE(vertical);
    host_.render_calls().clear();
    CTextEdit& edit = Edit({Font("Helvetica")}, 300, vertical);
    CVTWordProps props(0, 12);
    props.fill_color = static_cast<int32_t>(0xFF0000AA);
    props.style_flags = kWordStyleUnderline | kWordStyleStrikeOut;
    edit.InsertText(u"W", 0, nullptr, &props, 1);
    edit.DrawEdit(device_, nullptr, kM, nullptr);
    const std::vector<CVTWord> words = Words();
    ASSERT_EQ(words.size(), 1u);
    // A vertical plate makes each word rotated.
    EXPECT_EQ(words[0].rotated, vertical);
    const CVTFloatRect& b = words[0].box;
    const float h = std::abs(b.top - b.bottom), w = b.right - b.left;
    ASSERT_EQ(host_.render_calls().size(), 2u);
    if (!vertical) {
      EXPECT_THAT(Points(host_.render_calls()[0]),
                  PointsAre(RectPoints(b.left, b.bottom + h * 0.1f, b.right, b.bottom + h * 0.15f)));
      EXPECT_THAT(Points(host_.render_calls()[1]),
                  PointsAre(RectPoints(b.left, b.bottom + h * 0.45f, b.right, b.bottom + h * 0.5f)));
    } else {
      EXPECT_THAT(Points(host_.render_calls()[0]),
                  PointsAre(RectPoints(b.left + w * 0.1f, b.bottom, b.left + w * 0.15f, b.top)));
      EXPECT_THAT(Points(host_.render_calls()[1]),
                  PointsAre(RectPoints(b.left + w * 0.45f, b.bottom, b.left + w * 0.5f, b.top)));
      // The rotated glyph turns a quarter: (0, -1, 1, 0) then M.
      const hostsim::TextCall& call = host_.text_calls().back();
      EXPECT_FLOAT_EQ(call.matrix.a, 0);
      // The quarter turn (0, -1, 1, 0) times M (2, 0, 0, -2) gives a = 0, b = -1 * -2 = 2, c = 1 *
      // 2 = 2 and d = 0.
      EXPECT_FLOAT_EQ(call.matrix.b, 2);
      EXPECT_FLOAT_EQ(call.matrix.c, 2);
      EXPECT_FLOAT_EQ(call.matrix.d, 0);
    }
    for (const hostsim::RenderCall& band : host_.render_calls()) {
      EXPECT_EQ(band.fill_argb, 0xFF0000AAu);
      // M's b is 0, while the rotated word's own text matrix has b = 2.
      EXPECT_EQ(band.matrix.b, kM.b);  // the bands go through M, not the word matrix
    }
  }
}

// Draw gets the host's "TOUCHUP" spell checker, waves each rejected word in kMisspeltColor and
// releases the checker; the ASSERT returns early if no checker is found.
class MisspeltWordsTest : public EditDrawingTest {
 protected:
  void Draw(CTextEdit& edit) {
    ZPD_SpellChecker checker = HostSpellCheckerGet("TOUCHUP");
    ASSERT_NE(checker, nullptr);
    edit.DrawMisspelledWords(device_, kM, checker, kMisspeltColor, nullptr);
    HostSpellCheckerRelease(checker);
  }
};

TEST_F(MisspeltWordsTest, AWordWrappedOverTwoLinesGetsTwoWavyLines) {
  CTextEdit& edit = Edit({Font("Helvetica")}, 25);  // "recieve" is about 40 wide at 12
  edit.InsertText(u"recieve", 0, nullptr, nullptr, 1);
  const std::vector<CVTWord> words = Words();
  ASSERT_EQ(words.front().place.line, 0);
  ASSERT_EQ(words.back().place.line, 1);
  Draw(edit);
  // All the waves go into one stroked path, each wave its own figure beginning with a point
  // flagged 6.
  ASSERT_EQ(host_.render_calls().size(), 1u);  // one stroke
  const hostsim::RenderCall& call = host_.render_calls()[0];
  EXPECT_EQ(call.stroke_argb, 0xFFFF0000u);
  EXPECT_EQ(call.fill_argb, 0u);
  EXPECT_EQ(call.fill_mode, 1);
  EXPECT_EQ(call.state.line_width, 0);
  int figures = 0;
  for (const hostsim::PathPoint& p : call.points) figures += p.flag == 6;
  EXPECT_EQ(figures, 2);
  // The first wave starts at the word's point, the second at its line's.
  EXPECT_FLOAT_EQ(call.points[0].x, words.front().point.x);

  host_.render_calls().clear();
  CTextEdit& right = Edit({Font("Helvetica")});
  right.InsertText(u"receive, don't", 0, nullptr, nullptr, 1);
  Draw(right);
  // Accepted words, the apostrophe in "don't" included, leave no render call at all, not even an
  // empty one.
  EXPECT_TRUE(host_.render_calls().empty());
}

TEST_F(MisspeltWordsTest, RunsEndAtNonWordCharactersAndUnconvertibleRunsStayUnchecked) {
  CTextEdit& edit = Edit({Font("Helvetica")});
  // "Łódź" would be checked as "Aódz" through its low bytes.
  edit.InsertText(u"\u0141\u00F3d\u017A good recieve", 0, nullptr, nullptr, 1);
  Draw(edit);
  ASSERT_EQ(host_.render_calls().size(), 1u);
  int figures = 0;
  for (const hostsim::PathPoint& p : host_.render_calls()[0].points) figures += p.flag == 6;
  EXPECT_EQ(figures, 1);
  const std::vector<CVTWord> words = Words();
  // Index 10 counts the four letters of the first word, a space, "good" and a second space, so it
  // is the "r" of "recieve".
  EXPECT_FLOAT_EQ(host_.render_calls()[0].points[0].x, words[10].point.x);  // under "recieve" only

  // A character beyond the first plane ends a run and is never marked.
  host_.render_calls().clear();
  CTextEdit& emoji = Edit({Font("Helvetica")});
  emoji.InsertText(u"\U0001F600 \U0001F600recieve\U0001F600", 0, nullptr, nullptr, 1);
  Draw(emoji);
  ASSERT_EQ(host_.render_calls().size(), 1u);
  figures = 0;
  for (const hostsim::PathPoint& p : host_.render_calls()[0].points) figures += p.flag == 6;
  EXPECT_EQ(figures, 1);
  // Index 5 as the "r" counts each emoji as two words, one per UTF-16 unit: emoji, space, emoji,
  // then "recieve".
  EXPECT_FLOAT_EQ(host_.render_calls()[0].points[0].x, Words()[5].point.x);
}

TEST_F(MisspeltWordsTest, ALineWithoutFontsHasNoWaveAndEnds) {
  CTextEdit& edit = Edit({});
  CVTWordProps props(0, 12);
  props.char_space = 5;
  edit.InsertText(u"recieve", 0, nullptr, &props, 1);
  CVTLine line;
  edit.GetIterator()->SetAt(CVTWordPlace(0, 0, -1));
  ASSERT_TRUE(edit.GetIterator()->GetLine(line));
  // Words without a font are left out when written: they take no room, not
  // even their spacing, and the line has no height.
  ASSERT_EQ(line.width, 0);
  ASSERT_EQ(line.ascent - line.descent, 0);
  Draw(edit);
  EXPECT_TRUE(host_.render_calls().empty());
}

TEST_F(MisspeltWordsTest, AHairlineWaveAlongAHugeLineStaysBounded) {
  // The plate is 1e7 wide so the line never wraps. Six gaps of 1e5 make the 600000-wide line, far
  // longer than the 0.01-high glyphs, and the test checks that the wave's point count stays at or
  // below 16384.
  CTextEdit& edit = Edit({Font("Helvetica")}, 1e7f);
  CVTWordProps props(0, 0.01f);
  props.char_space = 1e5f;  // a line 600000 wide under glyphs 0.01 high
  edit.InsertText(u"recieve", 0, nullptr, &props, 1);
  Draw(edit);
  ASSERT_EQ(host_.render_calls().size(), 1u);
  EXPECT_LE(host_.render_calls()[0].points.size(), size_t{1} << 14);
}

TEST_F(EditDrawingTest, TextPathIsHarfBuzzsOutlinesAtTheWordPoints) {
  // Index 1 has no font, so "x" is expected to add nothing to the path.
  CTextEdit& edit = Edit({Font("Helvetica"), nullptr});
  CVTWordProps props(0, 30);
  edit.InsertText(u"Ag", 0, nullptr, &props, 1);
  props.font_index = 1;  // no font: skipped, never asked for a glyph
  edit.InsertText(u"x", 0, nullptr, &props, 1);
  ZPD_Path path = edit.GetTextPath();
  ASSERT_NE(path, nullptr);
  // The points are copied out before HostPathDestroy frees the path.
  std::vector<HostPathPoint> got(static_cast<size_t>(HostPathGetPointCount(path)));
  for (size_t i = 0; i < got.size(); ++i) HostPathGetPoint(&got[i], path, static_cast<int32_t>(i));
  HostPathDestroy(path);

  const HarfBuzzHelvetica helvetica(30);
  std::vector<HostPathPoint> expected;
  const std::vector<CVTWord> words = Words();
  ASSERT_EQ(words.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    // Each expected outline is HarfBuzz's Helvetica glyph at size 30, placed at that word's point;
    // "x" is left out.
    const std::vector<HostPathPoint> one = helvetica.Outline(words[i].character, words[i].point.x, words[i].point.y);
    ASSERT_FALSE(one.empty());
    expected.insert(expected.end(), one.begin(), one.end());
  }
  ExpectSamePoints(got, expected, 1e-3f);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
