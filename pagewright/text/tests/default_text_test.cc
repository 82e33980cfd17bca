// New text objects in the stored default format, made by a double click with
// the select tool or a click with the add-text tool, and the text preview that
// drags and text-to-shape conversion draw and outline through, all with the
// real plug-in in the simulated host.
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"
#include "pagewright/text/tests/harfbuzz_outline.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kPreviewColor = 0xFF759DB8;

// A page of 300 x 200 at zoom 1: device (x, y) is page (x - 10, 210 - y).
std::string Document(const std::string& cosmarel, const std::string& objects = "",
                     const std::string& view = R"({"rotation": 0})") {
  return R"({"view": )" + view + R"(, "host": {"preferences": {"Cosmarel": )" + cosmarel +
         R"(}}, "pages": [{"width": 300, "height": 200, "objects": [)" + objects + "]}]}";
}
constexpr char kTypeAndCommit[] = "type Hi\ndown 250 190\nup 250 190\n";

class DefaultTextTest : public PlugInHostTest {
 protected:
  // Double-clicks the empty page at device (100, 100), page (90, 110), types
  // and commits; the one object written back.
  json AddedObject(const std::string& cosmarel, const std::string& view = R"({"rotation": 0})") {
    Start(Document(cosmarel, "", view));
    Run("tool Pagewright_SelectTool\ndblclick 100 100\n");
    EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
    Run(kTypeAndCommit);
    const json objects = Objects();
    EXPECT_EQ(objects.size(), 1u);
    return objects.empty() ? json() : objects[0];
  }
};

TEST_F(DefaultTextTest, WithoutAStoredFormatItIsHelvetica12BlackAtTheClickedPoint) {
  const json object = AddedObject("{}");
  EXPECT_EQ(object["text"], "Hi");
  EXPECT_EQ(object["font"], "Helvetica");
  EXPECT_EQ(object["size"], 12.0);
  EXPECT_EQ(object["matrix"], json::array({1.0, 0.0, 0.0, 1.0, 90.0, 110.0}));
  EXPECT_EQ(object["fill"], json::array({0.0, 0.0, 0.0}));
  EXPECT_EQ(object["stroke"], json::array({0.0, 0.0, 0.0}));
  EXPECT_FALSE(object.contains("opacity"));
  EXPECT_FALSE(object.contains("renderMode"));
  // The addition and its typing are one step; the edit's own steps left the
  // list when it closed.
  EXPECT_THAT(UndoList(), ElementsAre("Add new text object"));
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
}

TEST_F(DefaultTextTest, StoredValuesShapeTheNewObject) {
  struct Case {
    const char* cosmarel;
    const char* field;
    json expected;  // null: the field is left out
  };
  const Case cases[] = {
      {R"({"TextSize": 30})", "size", 30.0},
      // No text has a size of zero or less: the stored one is passed over.
      {R"({"TextSize": 0})", "size", 12.0},
      {R"({"TextSize": -3})", "size", 12.0},
      {R"({"TextFont": "Courier"})", "font", "Courier"},
      // The scale is the text state's: it goes to the text matrix.
      {R"({"HorzScale": 250})", "textMatrix", json::array({2.5, 0.0, 0.0, 1.0})},
      {R"({"HorzScale": 0})", "textMatrix", json::array({0.01, 0.0, 0.0, 1.0})},
      {R"({"HorzScale": -40})", "textMatrix", json::array({0.01, 0.0, 0.0, 1.0})},
      {R"({"CharSpace": -3})", "charSpace", -3.0},
      {R"({"WordSpace": 4})", "wordSpace", 4.0},
      {R"({"TextMode": 2})", "renderMode", 2},
      {R"({"TextMode": 8})", "renderMode", nullptr},
      {R"({"TextOpacity": 128})", "opacity", 128.0 / 255.0},
      {R"({"TextOpacity": 0})", "opacity", nullptr},
      {R"({"TextOpacity": 256})", "opacity", nullptr},
      // Model 99 sets no stroke: the new colour state has none.
      {R"({"TextSColorSpace": 99, "TextSColor": 255})", "stroke", nullptr},
      {R"({"TextFColorSpace": 2, "TextFColor": 0})", "fill", json::array({0.0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cosmarel);
    const json object = AddedObject(c.cosmarel);
    if (c.expected.is_null()) {
      EXPECT_FALSE(object.contains(c.field)) << object.dump();
    } else if (c.expected.is_number_float()) {
      ASSERT_TRUE(object.contains(c.field)) << object.dump();
      EXPECT_NEAR(object[c.field].get<double>(), c.expected.get<double>(), 1e-6);
    } else if (c.expected.is_array()) {
      ASSERT_TRUE(object.contains(c.field)) << object.dump();
      ASSERT_EQ(object[c.field].size(), c.expected.size());
      for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(object[c.field][i].get<double>(), c.expected[i].get<double>(), 1e-6);
      }
    } else {
      EXPECT_EQ(object[c.field], c.expected) << object.dump();
    }
    TearDown();
  }
}

// Text pasted from another program takes the stored size too, passed over
// when it is none a text can have.
TEST_F(DefaultTextTest, PastedTextTakesAStoredSizeOnlyAboveZero) {
  for (const char* size : {"20", "0", "-3"}) {
    SCOPED_TRACE(size);
    Start(Document(std::string(R"({"TextSize": )") + size + "}"));
    Run("tool Pagewright_SelectTool\ndown 100 100\nup 100 100\nclipboard text Hi\ncommand paste\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]["size"], std::string(size) == "20" ? 20.0 : 12.0);
  }
}

TEST_F(DefaultTextTest, ATurnedViewTurnsTheTextUprightOnTheScreen) {
  const json object = AddedObject(R"({"HorzScale": 250})", R"({"rotation": 180})");
  // The device point (100, 100) is page (210, 90) in the view turned round.
  EXPECT_EQ(object["textMatrix"], json::array({-2.5, 0.0, 0.0, -1.0}));
  EXPECT_EQ(object["matrix"], json::array({1.0, 0.0, 0.0, 1.0, 210.0, 90.0}));
}

TEST_F(DefaultTextTest, OffThePageNothingIsMade) {
  Start(Document("{}"));
  Run("tool Pagewright_SelectTool\ndblclick 5 5\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_THAT(Objects(), IsEmpty());
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(DefaultTextTest, AStoredFaceThatCannotBeMadeFallsBackToHelveticaAndWithoutItNothingIsMade) {
  const json object = AddedObject(R"({"TextFont": "No Such Face"})");
  EXPECT_EQ(object["font"], "Helvetica");
  TearDown();
  // Without the standard faces not even Helvetica is made: an object without
  // a font could be neither edited nor written back.
  Start(R"({"host": {"standardFonts": false, "preferences": {"Cosmarel": {"TextFont": "No Such Face"}}},
            "pages": [{"width": 300, "height": 200, "objects": []}]})");
  Run("tool Pagewright_SelectTool\ndblclick 100 100\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_THAT(Objects(), IsEmpty());
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(DefaultTextTest, TheAddTextToolMakesTheObjectWhereItIsClicked) {
  Start(Document(R"({"TextSize": 20})"));
  Run("ribbon \"Add Text\"\ndown 60 150\nup 60 150\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
  Run(kTypeAndCommit);
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["matrix"], json::array({1.0, 0.0, 0.0, 1.0, 50.0, 60.0}));
  EXPECT_EQ(Objects()[0]["size"], 20.0);
  EXPECT_EQ(UndoList().front(), "Add new text object");
}

// A text is added when the person writes one: Add Text clicked and left with
// no text shows nothing and leaves nothing, and one Undo takes back the whole
// addition.
TEST_F(DefaultTextTest, AnAddedTextIsOneStepAndOneLeftWithNoTextLeavesNothing) {
  const std::string kHello = R"({"type": "text", "text": "Hello", "size": 12, "matrix": [1, 0, 0, 1, 20, 150]})";
  const struct {
    const char* what;
    const char* script;
    bool typed;  // typing cut the redo branch, as in any edit
  } empty_ways[] = {
      {"Add Text, another tool", "ribbon \"Add Text\"\ndown 60 150\nup 60 150\ntool Pagewright_SelectTool\n", false},
      {"a double click, a click elsewhere", "tool Pagewright_SelectTool\ndblclick 100 100\ndown 250 190\nup 250 190\n",
       false},
      {"typed, then rubbed out",
       "ribbon \"Add Text\"\ndown 60 150\nup 60 150\ntype Hi\nkey Backspace\nkey Backspace\ntool Pagewright_SelectTool\n",
       true},
      {"typed, then taken back",
       "ribbon \"Add Text\"\ndown 60 150\nup 60 150\ntype Hi\nkey Z ctrl\nkey Z ctrl\ntool Pagewright_SelectTool\n", true},
      {"typed, then the host's Undo", "ribbon \"Add Text\"\ndown 60 150\nup 60 150\ntype Hi\nundo 2\ntool Pagewright_SelectTool\n",
       true},
      {"only characters no face shows",
       "ribbon \"Add Text\"\ndown 60 150\nup 60 150\ntype \xee\x80\x80\ntool Pagewright_SelectTool\n", true},
  };
  for (const auto& way : empty_ways) {
    SCOPED_TRACE(way.what);
    // A step undone before: an addition that comes to nothing keeps its redo.
    Start(Document("{}", kHello));
    const json original = Objects();
    Run("tool Pagewright_SelectTool\ndown 30 55\nup 30 55\nopacity 50\nundo\n");
    ASSERT_THAT(UndoList(), ElementsAre(::testing::StartsWith("(")));
    Run(way.script);
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(Objects(), original);
    EXPECT_THAT(UndoList(), ::testing::Each(::testing::StartsWith("(")));
    if (!way.typed) EXPECT_EQ(UndoList().size(), 1u);
    TearDown();
  }

  Start(Document("{}", kHello));
  const json original = Objects();
  Run("ribbon \"Add Text\"\ndown 60 150\nup 60 150\n" + std::string(kTypeAndCommit));
  ASSERT_EQ(Objects().size(), 2u);
  const json added = Objects();
  EXPECT_THAT(UndoList(), ElementsAre("Add new text object"));
  Run("undo\n");
  EXPECT_EQ(Objects(), original);
  Run("redo\n");
  EXPECT_EQ(Objects(), added);
  EXPECT_THAT(host_->errors(), IsEmpty());
}

// ---- The preview

class TextPreviewTest : public DefaultTextTest {
 protected:
  // The preview's text draws of the last move while "Hello" in the render
  // mode is dragged, and where the drop puts the object's origin in device
  // pixels.
  std::vector<hostsim::TextCall> PreviewCalls(int mode, float* drop_x = nullptr, float* drop_y = nullptr) {
    Start(Document("{}", R"({"type": "text", "text": "Hello", "size": 20, "renderMode": )" + std::to_string(mode) +
                             R"(, "matrix": [1, 0, 0, 1, 40, 100]})"));
    Run("tool Pagewright_SelectTool\ndown 55 105\nmove 90 140\n");
    host_->text_calls().clear();
    Run("move 120 160\n");
    std::vector<hostsim::TextCall> calls;
    for (const hostsim::TextCall& call : host_->text_calls()) {
      if (call.fill_argb == kPreviewColor || call.stroke_argb == kPreviewColor) calls.push_back(call);
    }
    Run("up 120 160\n");
    if (drop_x != nullptr) *drop_x = Objects()[0]["matrix"][4].get<float>() + 10;
    if (drop_y != nullptr) *drop_y = 210 - Objects()[0]["matrix"][5].get<float>();
    return calls;
  }
};

TEST_F(TextPreviewTest, TheRenderModeDecidesFillAndOutlineInThePreviewColour) {
  float x = 0, y = 0;
  const std::vector<hostsim::TextCall> filled = PreviewCalls(0, &x, &y);
  // "Hello" in one call, where the drop puts the text.
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].bytes, "Hello");
  EXPECT_NEAR(filled[0].x, x, 0.01);
  EXPECT_NEAR(filled[0].y, y, 0.01);
  EXPECT_GT(x, 50);
  for (const auto& call : filled) {
    EXPECT_EQ(call.fill_argb, kPreviewColor);
    EXPECT_EQ(call.stroke_argb >> 24, 0u);
  }
  TearDown();
  const std::vector<hostsim::TextCall> outlined = PreviewCalls(1);
  ASSERT_EQ(outlined.size(), 1u);
  for (const auto& call : outlined) {
    EXPECT_EQ(call.stroke_argb, kPreviewColor);
    EXPECT_EQ(call.fill_argb >> 24, 0u);
  }
  TearDown();
  EXPECT_THAT(PreviewCalls(3), IsEmpty());
}

// ---- Text to shape

TEST_F(TextPreviewTest, ConvertedTextIsHarfBuzzsOutlinesPlacedOnThePage) {
  Start(Document("{}", R"({"type": "text", "text": "Hi", "size": 20, "matrix": [1, 0, 0, 1, 40, 100]})"));
  // 32847: the context menu's "Convert to Shape".
  Run("tool Pagewright_SelectTool\ndown 55 105\nup 55 105\nchoose 32847\nrdown 55 105\nrup 55 105\n");
  ASSERT_EQ(Objects().size(), 1u);
  ASSERT_EQ(Objects()[0]["type"], "path");
  const auto& got = std::get<hostsim::PathData>(Object(0).data).points;

  const HarfBuzzHelvetica helvetica(20);
  std::vector<HostPathPoint> expected;
  float x = 40;
  for (char16_t c : {u'H', u'i'}) {
    const std::vector<HostPathPoint> one = helvetica.Outline(c, x, 100);
    ASSERT_FALSE(one.empty());
    expected.insert(expected.end(), one.begin(), one.end());
    x += helvetica.Advance(c);
  }
  ExpectSamePoints(got, expected, 2e-3f);
}

}  // namespace
}  // namespace pagewright::testing
