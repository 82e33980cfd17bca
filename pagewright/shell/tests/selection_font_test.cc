// The selection's font through the simulated host with the plug-in loaded:
// the name the selected objects share, and a new font for every selected text
// object as one step that undoes and redoes, each object changed whole or
// not at all.
#include "pagewright/shell/selection_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/text_objects.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_entry.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Objects of the page, bottom to top.
enum Place {
  kHello,      // Helvetica
  kHanHi,      // "Hi" in a composite font that maps its codes to Unicode
  kShape,      // a path
  kHanMixed,   // "Aé中": the last character has no one-byte code
  kHanThorn,   // U+00FE, the last character a one-byte font can take
  kHanYDots,   // U+00FF, the first it cannot
  kVertical,   // "中文" written down, in a GB2312 composite font
  kOdd,        // an embedded font
  kTimes,      // Times-Roman
};

class SelectionFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const json file = json::parse(R"({
      "fonts": {
        "Han": {"base": "WenQuanYi Micro Hei", "type": "composite", "charset": 134},
        "HanV": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V", "charset": 134},
        "Odd": {"base": "Odd", "embedded": true}
      },
      "pages": [{"width": 600, "height": 800, "objects": [
        {"type": "text", "text": "Hello", "matrix": [1, 0, 0, 1, 20, 700]},
        {"type": "text", "text": "Hi", "font": "Han", "matrix": [1, 0, 0, 1, 20, 650]},
        {"type": "path", "path": "M 20 600 L 80 620"},
        {"type": "text", "text": "Aé中", "font": "Han", "matrix": [1, 0, 0, 1, 20, 550]},
        {"type": "text", "text": "þ", "font": "Han", "matrix": [1, 0, 0, 1, 20, 500]},
        {"type": "text", "text": "ÿ", "font": "Han", "matrix": [1, 0, 0, 1, 80, 500]},
        {"type": "text", "text": "中文", "font": "HanV", "matrix": [1, 0, 0, 1, 300, 700]},
        {"type": "text", "items": [[72, 100], [-1, 250], [105, 0]], "font": "Odd", "matrix": [1, 0, 0, 1, 20, 400]},
        {"type": "text", "text": "Hi", "font": "Times-Roman", "matrix": [1, 0, 0, 1, 20, 350]}]}]})");
    std::string error;
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", &host_, &document_, &error)) << error;
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&PlugInMain)) << ::testing::PrintToString(host_.errors());
    page_ = document_->pages()[0].get();
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), IsEmpty());
    EXPECT_EQ(host_.loose_object_count(), 0u);
  }

  const hostsim::PageObject& At(Place place) const {
    return *std::next(page_->slots().begin(), static_cast<std::ptrdiff_t>(place))->object;
  }
  ZPD_PageObject Object(Place place) const { return hostsim::ToHandle<ZPD_PageObject>(At(place).handle); }
  const hostsim::TextData& TextOf(Place place) const { return std::get<hostsim::TextData>(At(place).data); }
  std::string Decoded(Place place) const {
    const hostsim::TextData& text = TextOf(place);
    return hostsim::DecodeText(hostsim::TextFont(text), text.items);
  }
  std::string FontOf(Place place) const { return hostsim::TextFont(TextOf(place)).desc().base; }
  json ObjectJson(Place place) const { return PageJson()[static_cast<size_t>(place)]; }
  json PageJson() const { return hostsim::DocumentToJson(*document_)["pages"][0]["objects"]; }
  void Select(const std::vector<Place>& places) {
    App().SetCurrentPageView(
        hostsim::ToHandle<ZPD_PageView>(document_->current_view()->FindPageView(page_)->handle()), false);
    App().ClearSelection(false);
    for (Place place : places) App().AddToSelection(Object(place), false);
    ASSERT_EQ(App().selection.size(), places.size());
  }
  std::vector<std::string> UndoTitles() const {
    std::vector<std::string> titles;
    for (const auto& step : document_->undo.steps()) titles.push_back(platform::Utf8FromUtf16(step.title));
    return titles;
  }
  // Sets the font and answers (result, nothing needed).
  std::pair<int32_t, int32_t> Set(const std::u16string& face, int32_t bold = 0, int32_t italic = 0) {
    int32_t nothing_needed = -1;
    const int32_t result = SetSelectionFont(&App(), face, bold, italic, 0, &nothing_needed);
    return {result, nothing_needed};
  }

  hostsim::Host host_;
  hostsim::Document* document_ = nullptr;
  hostsim::Page* page_ = nullptr;
};

TEST_F(SelectionFontTest, TheNameIsTheOneEverySelectedObjectShares) {
  struct Case {
    std::vector<Place> places;
    const char16_t* name;
  } const cases[] = {
      {{kHello}, u"Helvetica"},
      {{kHanHi, kHanMixed, kHanThorn}, u"WenQuanYi Micro Hei"},
      {{kOdd}, u"(Embedded Font) Odd"},
      {{kHello, kTimes}, u""},
      {{kHello, kShape}, u""},  // a path object has the empty name
      {{kShape}, u""},
      {{}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf8FromUtf16(c.name));
    Select(c.places);
    EXPECT_EQ(GetSelectionFontName(&App()), c.name);
  }
}

TEST_F(SelectionFontTest, OneStepChangesEachObjectWholeOrNotAtAllAndUndoesAndRedoes) {
  const json before = PageJson();
  Select({kHello, kHanHi, kShape, kHanMixed, kHanThorn, kHanYDots});
  EXPECT_EQ(Set(u"Times Roman", 1, 1), std::make_pair(1, 0));
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Font"));
  EXPECT_TRUE(document_->changed);

  // Codes of a one-byte font carry over; a composite font's go through
  // their Unicode text.
  for (Place changed : {kHello, kHanHi, kHanThorn}) EXPECT_EQ(FontOf(changed), "Times-BoldItalic");
  EXPECT_EQ(Decoded(kHello), "Hello");
  EXPECT_EQ(Decoded(kHanHi), "Hi");
  EXPECT_EQ(Decoded(kHanThorn), "þ");
  EXPECT_EQ(TextOf(kHanThorn).items[0].code, 0xFE);
  // "A" and "é" would fit, "中" not: the object keeps all three.
  for (Place kept : {kShape, kHanMixed, kHanYDots}) EXPECT_EQ(ObjectJson(kept), before[kept]);
  const json after = PageJson();
  // The font made for the name is the one the changed objects now have; the
  // others still need it.
  EXPECT_EQ(Set(u"Times Roman", 1, 1), std::make_pair(0, 0));
  Select({kHello, kHanHi, kHanThorn});
  EXPECT_EQ(Set(u"Times Roman", 1, 1), std::make_pair(0, 1));
  EXPECT_THAT(UndoTitles(), ElementsAre("Set Font"));

  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(PageJson(), before);
  ASSERT_TRUE(host_.Redo(document_));
  EXPECT_EQ(PageJson(), after);
}

TEST_F(SelectionFontTest, NothingNeededRecordsNothing) {
  struct Case {
    std::vector<Place> places;
    const char16_t* face;
  } const cases[] = {
      {{}, u"Courier"},
      {{kShape}, u"Courier"},
      {{kHello}, u"Helvetica"},
      {{kTimes, kShape}, u"Times Roman"},
  };
  const int generated = page_->content_generations;
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf8FromUtf16(c.face));
    Select(c.places);
    // As the format bar does before the person picks a face: the fonts
    // shown are found again by their names.
    GetSelectionFontName(&App());
    EXPECT_EQ(Set(c.face), std::make_pair(0, 1));
  }
  // A font needed where none can be made, and one no object can take.
  Select({kHello});
  EXPECT_EQ(Set(u"No Such Face"), std::make_pair(0, 0));
  Select({kHanMixed});
  EXPECT_EQ(Set(u"Courier"), std::make_pair(0, 0));
  EXPECT_THAT(UndoTitles(), IsEmpty());
  EXPECT_FALSE(document_->changed);
  EXPECT_EQ(page_->content_generations, generated);
}

TEST_F(SelectionFontTest, AFontRecordedUnderItsNameIsTakenBeforeOneIsMade) {
  // The embedded font is known only by the name the selection gave it.
  Select({kHello});
  EXPECT_EQ(Set(u"(Embedded Font) Odd"), std::make_pair(0, 0));
  Select({kOdd});
  ASSERT_EQ(GetSelectionFontName(&App()), u"(Embedded Font) Odd");
  const ZPD_Font odd = HostTextObjectGetFont(Object(kOdd));
  Select({kHello});
  EXPECT_EQ(Set(u"(Embedded Font) Odd", 1, 1), std::make_pair(1, 0));
  EXPECT_EQ(HostTextObjectGetFont(Object(kHello)), odd);
  EXPECT_EQ(Decoded(kHello), "Hello");
}

TEST_F(SelectionFontTest, ACompositeObjectKeepsItsCharsetDirectionAndKerning) {
  Select({kVertical, kOdd});
  EXPECT_EQ(Set(u"SimSun"), std::make_pair(1, 0));
  const ZPD_Font font = HostTextObjectGetFont(Object(kVertical));
  EXPECT_EQ(HostFontEncodingIsVertical(font), 1);
  EXPECT_EQ(HostFontGetCharset(HostFontGetSubstFont(font)), 134);
  EXPECT_EQ(Decoded(kVertical), "中文");
  // The embedded one-byte font's codes carry over; the kerning after a
  // character stays, a kerning alone goes with the old font's widths.
  EXPECT_EQ(Decoded(kOdd), "Hi");
  EXPECT_EQ(TextOf(kOdd).items, (std::vector<hostsim::TextItem>{{72, 100}, {105, 0}}));
}

}  // namespace
}  // namespace pagewright
