// A line of several text objects edited as a person edits it in the host:
// adjoining objects of the document with states of their own, lines an
// earlier edit split by a format change or a face, spacings that apply to
// some codes only, characters no face shows, and edits that come to nothing.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of 600 x 300 at zoom 1: device (x, y) is page (x - 10, 310 - y).
std::string Page(const std::string& objects, const std::string& fonts = "{}") {
  return R"({"fonts": )" + fonts + R"(, "pages": [{"width": 600, "height": 300, "objects": [)" + objects + "]}]}";
}
// A 16-point Helvetica text at page (x, 200), with more fields.
std::string Text(const std::string& text, float x, const std::string& extra = "") {
  return R"({"type": "text", "text": ")" + text + R"(", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, )" +
         std::to_string(x) + ", 200]" + extra + "}";
}
constexpr char kClickOutside[] = "down 590 290\nup 590 290\n";
// "Hello " in 16-point Helvetica is 40.896 wide.
constexpr float kHelloEnd = 40 + 40.896f;

class LineRunsTest : public PlugInHostTest {
 protected:
  // The middle of an object's box, as a device point.
  std::string Middle(const json& object) const {
    const json& box = object["bbox"];
    const float x = (box[0].get<float>() + box[2].get<float>()) / 2,
                y = (box[1].get<float>() + box[3].get<float>()) / 2;
    return std::to_string(std::lround(x + 10)) + " " + std::to_string(std::lround(310 - y));
  }
  std::string Open(size_t text) const { return "dblclick " + Middle(TextObjects()[text]) + "\n"; }
  // Every text starts where the one before it ends, on one baseline.
  void ExpectOneLine() const {
    const std::vector<json> texts = TextObjects();
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_NEAR(texts[i]["matrix"][4].get<float>(), texts[i - 1]["bbox"][2].get<float>(), 0.01) << i;
      EXPECT_EQ(texts[i]["matrix"][5], texts[0]["matrix"][5]) << i;
    }
  }
  // Each object opened and closed again: the page as it was, and no step.
  void ExpectOpeningEachChangesNothing(std::initializer_list<size_t> objects) {
    const json before = Objects();
    const size_t steps = UndoList().size();
    for (size_t opened : objects) {
      Run(Open(opened) + kClickOutside);
      EXPECT_EQ(Objects(), before) << opened;
    }
    EXPECT_EQ(UndoList().size(), steps);
  }
  // An object without the fields an edit writes: what it carries besides.
  static json Carried(json object) {
    for (const char* field : {"text", "items", "matrix", "bbox"}) object.erase(field);
    return object;
  }
};

// ---- Objects of the document that adjoin on one line

TEST_F(LineRunsTest, AnAdjoiningObjectKeepsEverythingItCarriesAndOneNotReachedComesBackAsItWas) {
  // "world" starts where "Hello " ends, in the same font, size and colour,
  // with a state of its own each time.
  const char* carried[] = {
      R"(, "opacity": 0.4, "clip": "M 100 190 L 200 190 L 200 215 L 100 215 Z")",
      R"(, "strokeOpacity": 0.3, "renderMode": 2, "stroke": [1, 0, 0])",
      R"(, "renderMode": 1, "stroke": [0, 0, 1], "lineWidth": 2.5, "dash": [3, 1])",
      R"(, "fill": [0, 0, 0, 1])",
  };
  struct Where {
    const char* keys;
    const char* written;
  };
  // At the line's end the typed text joins "world" and "Hello " is not
  // reached; after "Hello " it joins "Hello " and "world" moves on whole.
  const Where wheres[] = {
      {"key End\n", "Hello world!"},
      {"key Home\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n", "Hello !world"}};
  for (const char* extra : carried) {
    for (const Where& where : wheres) {
      SCOPED_TRACE(std::string(extra) + " " + where.keys);
      Start(Page(Text("Hello ", 40) + ", " + Text("world", kHelloEnd, extra)));
      const json before = Objects();
      Run("tool Pagewright_SelectTool\n" + Open(0));
      ASSERT_THAT(TextObjects(), IsEmpty()) << "the line opens whole";
      Run(std::string(where.keys) + "type !\n" + kClickOutside);
      EXPECT_EQ(AllText(), where.written);
      const std::vector<json> texts = TextObjects();
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(Carried(texts[0]), Carried(before[0]));
      EXPECT_EQ(Carried(texts[1]), Carried(before[1]));
      if (where.written[6] == 'w') {
        EXPECT_EQ(texts[0], before[0]);
      }
      ExpectOneLine();
      EXPECT_THAT(UndoList(), ElementsAre("Edit Text object"));
      Run("undo\n");
      EXPECT_EQ(Objects(), before);
      TearDown();
    }
  }
}

TEST_F(LineRunsTest, AnAdjoiningObjectDrawnTallerOrSlantedIsPartOfTheLine) {
  // Glyphs drawn taller or slanted still advance along the line: typed text
  // never lands on them, and each object keeps its own axes.
  struct Case {
    std::string hello, world;
  };
  const Case cases[] = {
      {Text("Hello ", 40), Text("world", kHelloEnd, R"(, "textMatrix": [1, 0, 0, 1.1])")},
      {Text("Hello ", 40), Text("world", kHelloEnd, R"(, "textMatrix": [1, 0, 0.3, 1])")},
      {Text("Hello ", 40, R"(, "textMatrix": [1, 0, 0, 1.1])"), Text("world", kHelloEnd)},
      {Text("Hello ", 40),
       R"({"type": "text", "text": "world", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1.1, )" +
           std::to_string(kHelloEnd) + ", 200]}"},
  };
  const char* wheres[] = {"key End\n", "key Home\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n"};
  for (const Case& c : cases) {
    for (const char* where : wheres) {
      SCOPED_TRACE(c.hello + c.world + where);
      Start(Page(c.hello + ", " + c.world));
      const json before = Objects();
      Run("tool Pagewright_SelectTool\n" + Open(0));
      ASSERT_THAT(TextObjects(), IsEmpty()) << "the line opens whole";
      Run(std::string(where) + "type XX\n" + kClickOutside);
      EXPECT_THAT(AllText(), ::testing::AnyOf("Hello worldXX", "Hello XXworld"));
      const std::vector<json> texts = TextObjects();
      ASSERT_EQ(texts.size(), 2u);
      ExpectOneLine();
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(texts[i].value("textMatrix", json()), before[i].value("textMatrix", json())) << i;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(texts[i]["matrix"][k], before[i]["matrix"][k]) << i;
      }
      Run("undo\n");
      EXPECT_EQ(Objects(), before);
      TearDown();
    }
  }
  // A new horizontal scale widens the taller run against its height (its
  // glyphs drawn 1.1 times as tall are as wide as at 91%), and leaves its
  // height.
  Start(Page(Text("Hello ", 40) + ", " + Text("world", kHelloEnd, R"(, "textMatrix": [1, 0, 0, 1.1])")));
  const json before = Objects();
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\n");
  Run("key Left shift\nkey Left shift\nkey Left shift\nkey Left shift\nkey Left shift\nformat scale 150\n" +
      std::string(kClickOutside));
  ASSERT_EQ(TextObjects().size(), 2u);
  const json world = TextObjects()[1];
  EXPECT_NEAR(world["bbox"][3].get<float>() - world["bbox"][1].get<float>(),
              before[1]["bbox"][3].get<float>() - before[1]["bbox"][1].get<float>(), 0.01);
  EXPECT_NEAR(world["bbox"][2].get<float>() - world["bbox"][0].get<float>(),
              1.5f * 1.1f * (before[1]["bbox"][2].get<float>() - before[1]["bbox"][0].get<float>()), 0.05);
  ExpectOneLine();
}

// Two runs of one height, one of size 1 drawn twenty times larger, the other
// of size 20: the edit measures both in the first run's units, so that a new
// line goes one line down and the later run keeps its size and axes.
TEST_F(LineRunsTest, RunsOfOneHeightInOtherUnitsMakeOneLineHeight) {
  // "Hello " at size 1 is 2.556 wide, 51.12 drawn twenty times larger.
  const std::string first =
      R"({"type": "text", "text": "Hello ", "font": "Helvetica", "size": 1, "matrix": [20, 0, 0, 20, 40, 200]})";
  const std::string later =
      R"({"type": "text", "text": "world", "font": "Helvetica", "size": 20, "matrix": [1, 0, 0, 1, 91.12, 200]})";
  for (const char* pair : {"first later", "later first"}) {
    SCOPED_TRACE(pair);
    const bool small_first = pair[0] == 'f';
    Start(small_first ? Page(first + ", " + later) : Page(R"({"type": "text", "text": "Hello ", "font": "Helvetica",
        "size": 20, "matrix": [1, 0, 0, 1, 40, 200]}, {"type": "text", "text": "world", "font": "Helvetica",
        "size": 1, "matrix": [20, 0, 0, 20, 91.12, 200]})"));
    const json before = Objects();
    Run("tool Pagewright_SelectTool\n" + Open(1) + kClickOutside);
    EXPECT_EQ(Objects(), before);
    EXPECT_THAT(UndoList(), IsEmpty());
    Run(Open(1) + "key End\ntype !\nkey Return\ntype next\n" + kClickOutside);
    EXPECT_EQ(AllText(), "Hello world!next");
    const std::vector<json> texts = TextObjects();
    ASSERT_EQ(texts.size(), 3u);
    // "world!" in its own size and axes; "next" one line of 20 down.
    EXPECT_EQ(texts[1]["size"], before[1]["size"]);
    EXPECT_EQ(texts[1]["matrix"][0], before[1]["matrix"][0]);
    EXPECT_EQ(texts[1]["matrix"][3], before[1]["matrix"][3]);
    EXPECT_NEAR(texts[1]["matrix"][4].get<float>(), 91.12, 0.01);
    const float next_y = texts[2]["matrix"][5].get<float>();
    EXPECT_GT(next_y, 200 - 30);
    EXPECT_LT(next_y, 200 - 15);
    EXPECT_NEAR(texts[2]["size"].get<float>() * texts[2]["matrix"][3].get<float>(), 20, 0.01);
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    TearDown();
  }
}

// A neighbour whose font lacks widths, or a glyph for one of its characters,
// keeps its codes and moves on with the line instead of being written over.
TEST_F(LineRunsTest, ANeighbourWhoseFontLacksWidthsOrAGlyphMovesOnWithTheLine) {
  const std::string world = R"({"type": "text", "text": "world", "font": "F1", "size": 16, "matrix": [1, 0, 0, 1, )" +
                            std::to_string(kHelloEnd) + ", 200]}";
  for (const char* font : {R"({"F1": {"base": "Arial", "noWidths": true}})",
                           R"({"F1": {"base": "Arial", "missing": [119]}})"}) {
    SCOPED_TRACE(font);
    Start(Page(Text("Hello ", 40) + ", " + world, font));
    const json before = Objects();
    for (size_t opened : {0, 1}) {
      Run("tool Pagewright_SelectTool\n" + Open(opened) + kClickOutside);
      EXPECT_EQ(Objects(), before) << opened;
    }
    EXPECT_THAT(UndoList(), IsEmpty());
    Run("tool Pagewright_SelectTool\n" + Open(0) + "key Home\ntype Big\nkey Space\n" + kClickOutside);
    EXPECT_EQ(AllText(), "Big Hello world");
    const std::vector<json> texts = TextObjects();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts[1]["matrix"][4].get<float>(), texts[0]["bbox"][2].get<float>(), 0.01);
    EXPECT_EQ(texts[1]["items"], before[1]["items"]);
    EXPECT_EQ(Carried(texts[1]), Carried(before[1]));
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    EXPECT_THAT(host_->errors(), IsEmpty());
  }
}

// A font without widths is laid out by the advances the host measures: a
// run typed in another colour before its text pushes that text on.
TEST_F(LineRunsTest, ALineInAFontWithoutWidthsIsSplitWhereItsRunsEnd) {
  Start(Page(R"({"type": "text", "text": "Hello", "font": "F1", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})",
             R"({"F1": {"base": "Arial", "noWidths": true}})"));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key Home\nformat textcolor FF0000\ntype Big\n" + kClickOutside);
  EXPECT_EQ(AllText(), "BigHello");
  ASSERT_EQ(TextObjects().size(), 2u);
  EXPECT_GT(TextObjects()[1]["matrix"][4].get<float>(), 60);
  ExpectOneLine();
  // The split line opens whole and closes as it was.
  ExpectOpeningEachChangesNothing({0, 1});
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(LineRunsTest, ObjectsOfTheLineOpenedAndClosedComeBackAsTheyWereWithNoStep) {
  Start(Page(Text("Hello ", 40) + ", " + Text("world", kHelloEnd, R"(, "opacity": 0.4)")));
  const json before = Objects();
  for (size_t opened : {0, 1}) {
    Run("tool Pagewright_SelectTool\n" + Open(opened) + kClickOutside);
    EXPECT_EQ(Objects(), before);
  }
  EXPECT_THAT(UndoList(), IsEmpty());
}

// ---- Lines an earlier edit wrote as several runs

TEST_F(LineRunsTest, ALineSplitByAFormatChangeOpensWholeAndTypedTextLandsAtItsEnd) {
  for (const char* change : {"textcolor FF0000", "size 24", "scale 150", "charspace 3"}) {
    SCOPED_TRACE(change);
    Start(Page(Text("Hello", 40)));
    Run("tool Pagewright_SelectTool\n" + Open(0) + "key Home\nkey Right shift\nkey Right shift\nformat " + change +
        "\n" + kClickOutside);
    ASSERT_EQ(TextObjects().size(), 2u);
    const json split = Objects();
    // Opened on either run and closed, the line is as it was.
    for (size_t opened : {0, 1}) {
      Run(Open(opened));
      EXPECT_THAT(TextObjects(), IsEmpty());
      Run(kClickOutside);
      EXPECT_EQ(Objects(), split);
    }
    // In the line's face and in another: each run where the one before ends.
    Run(Open(0) + "key End\ntype XYZЖ\n" + kClickOutside);
    EXPECT_EQ(AllText(), "HelloXYZЖ");
    ExpectOneLine();
    // "He" comes back as it was, in its format; the text typed after "llo"
    // joins it, in its format.
    EXPECT_EQ(TextObjects()[0], split[0]);
    EXPECT_EQ(Carried(TextObjects()[1]), Carried(split[1]));
    EXPECT_EQ(UndoList().back(), "Edit Text object");
    Run("undo\n");
    EXPECT_EQ(Objects(), split);
    TearDown();
  }
}

// The edit lays its characters out where they are written: a click on the
// right half of the last character's written box puts the caret after it.
std::string ClickAfter(const json& object) {
  const json& box = object["bbox"];
  const float x = box[0].get<float>() + (box[2].get<float>() - box[0].get<float>()) * 0.8f;
  const float y = (box[1].get<float>() + box[3].get<float>()) / 2;
  const std::string at = std::to_string(std::lround(x + 10)) + " " + std::to_string(std::lround(310 - y));
  return "down " + at + "\nup " + at + "\n";
}

TEST_F(LineRunsTest, WordSpacingWidensOnlyAOneByteSpace) {
  // PDF adds word spacing after the one-byte code 32 alone: a space of a
  // composite face takes none, in the edit as on the page.
  Start(Page(Text("A", 40, R"(, "wordSpace": 20)")));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\ntype Ж Ж中\n" + kClickOutside);
  EXPECT_EQ(AllText(), "AЖ Ж中");
  ASSERT_EQ(TextObjects().size(), 3u);
  ExpectOneLine();
  Run(Open(0) + ClickAfter(TextObjects()[2]) + "type XYZ\n" + kClickOutside);
  EXPECT_EQ(AllText(), "AЖ Ж中XYZ");
  ExpectOneLine();
  // In a one-byte face the space keeps its word spacing.
  TearDown();
  Start(Page(Text("A", 40, R"(, "wordSpace": 20)")));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\nkey Space\ntype B\n" + kClickOutside);
  ASSERT_EQ(TextObjects().size(), 1u);
  EXPECT_NEAR(TextObjects()[0]["bbox"][2].get<float>() - 40, (667 + 278 + 667) * 0.016 + 20, 0.01);
}

TEST_F(LineRunsTest, ACharacterNoFaceShowsTakesNoRoom) {
  struct Case {
    const char* keys;
    const char* written;
  };
  // क: no installed face shows it. Character spacing 2.
  const Case cases[] = {{"key End\ntype Жक中\n", "AЖ中"}, {"key Home\ntype कक\n", "A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(Page(Text("A", 40, R"(, "charSpace": 2)")));
    const json before = Objects();
    Run("tool Pagewright_SelectTool\n" + Open(0) + c.keys + kClickOutside);
    EXPECT_EQ(AllText(), c.written);
    ASSERT_EQ(host_->message_boxes().shown().size(), 1u);
    EXPECT_FLOAT_EQ(TextObjects()[0]["matrix"][4].get<float>(), 40);
    ExpectOneLine();
    if (TextObjects().size() == 1) {
      // Nothing but what was left out: the text is as it was, and no step.
      EXPECT_EQ(Objects(), before);
      EXPECT_THAT(UndoList(), IsEmpty());
      TearDown();
      continue;
    }
    Run(Open(0) + ClickAfter(TextObjects().back()) + "type XYZ\n" + kClickOutside);
    EXPECT_EQ(AllText(), std::string(c.written) + "XYZ");
    ExpectOneLine();
    TearDown();
  }
}

// ---- Lines the edit wrote one below the other

TEST_F(LineRunsTest, LinesTheEditWroteOpenTogetherAndWhatIsTypedPushesTheLinesBelowOn) {
  // 260 points to the page's edge: the edit wraps before "seven".
  Start(Page(Text("Hello", 340)));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\ntype one two three four five six seven eight\n" +
      kClickOutside);
  ASSERT_EQ(TextObjects().size(), 2u);
  const json wrapped = Objects();
  ExpectOpeningEachChangesNothing({0, 1});
  // Typed at the end of either line, the words after it move on rather
  // than being written over.
  for (size_t opened : {0, 1}) {
    Run(Open(opened) + "key End\ntype XYZ ABCDEF\n" + kClickOutside);
    const std::vector<json> texts = TextObjects();
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = i + 1; j < texts.size(); ++j) {
        const json &a = texts[i]["bbox"], &b = texts[j]["bbox"];
        const bool apart = a[2].get<float>() <= b[0].get<float>() + 0.01f ||
                           b[2].get<float>() <= a[0].get<float>() + 0.01f ||
                           a[3].get<float>() <= b[1].get<float>() + 0.01f ||
                           b[3].get<float>() <= a[1].get<float>() + 0.01f;
        EXPECT_TRUE(apart) << opened << ": " << texts[i]["text"] << " over " << texts[j]["text"];
      }
    }
  }
  EXPECT_EQ(AllText(), "Helloone two three four five six XYZ ABCDEFseven eightXYZ ABCDEF");
  Run("undo\nundo\n");
  EXPECT_EQ(Objects(), wrapped);
  TearDown();
  // Lines the person broke with Return open together and stay lines of
  // their own: a new line pushes the ones below it down.
  Start(Page(Text("Hello", 40)));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\nkey Return\ntype world\n" + kClickOutside);
  ASSERT_EQ(TextObjects().size(), 2u);
  const json lines = Objects();
  ExpectOpeningEachChangesNothing({0, 1});
  Run(Open(0) + "key End\ntype !\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Hello!world");
  EXPECT_EQ(TextObjects()[1], lines[1]);
  const float pitch = lines[0]["matrix"][5].get<float>() - lines[1]["matrix"][5].get<float>();
  Run(Open(0) + "key End\nkey Return\ntype new\n" + kClickOutside);
  ASSERT_EQ(TextObjects().size(), 3u);
  EXPECT_EQ(TextObjects()[1]["text"], "new");
  EXPECT_FLOAT_EQ(TextObjects()[2]["matrix"][5].get<float>(), lines[0]["matrix"][5].get<float>() - 2 * pitch);
  TearDown();
  // A line of the document that only comes near where the edit would put
  // it is no line of the edit's: typed into, it stays where it stands.
  const std::string near = R"({"type": "text", "text": "world", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, )" +
                           std::to_string(200 - pitch + 0.2f) + "]}";
  Start(Page(Text("Hello", 40) + ", " + near));
  const json document = Objects();
  Run("tool Pagewright_SelectTool\n" + Open(1) + "key End\ntype !\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Helloworld!");
  EXPECT_EQ(TextObjects()[0], document[0]);
  EXPECT_EQ(TextObjects()[1]["matrix"], document[1]["matrix"]);
}

// ---- An edit whose result is what was there

TEST_F(LineRunsTest, AnEditThatComesToNothingRecordsNoStep) {
  const char* edits[] = {
      "key End\ntype x\nkey Backspace\n",
      "key Home\nkey Right shift\nformat textcolor FF0000\nformat textcolor 000000\n",
      "key Home\nkey Right shift\nkey Right shift\nformat size 24\nformat size 16\n",
      "key End\ntype abc\nkey Backspace\nkey Backspace\nkey Backspace\n",
  };
  for (const char* keys : edits) {
    SCOPED_TRACE(keys);
    // A line of two runs, and a step before.
    Start(
        Page(Text("Hello ", 40) + ", " + Text("world", kHelloEnd, R"(, "opacity": 0.4)") + ", " + Text("Other", 300)));
    Run("tool Pagewright_SelectTool\n" + Open(2) + "key End\ntype !\n" + kClickOutside);
    const json before = Objects();
    // Either run of the line, or the text alone on its own.
    for (size_t opened : {0, 1, 2}) {
      Run(Open(opened) + keys + kClickOutside);
      EXPECT_EQ(Objects(), before);
      EXPECT_THAT(UndoList(), ElementsAre("Edit Text object"));
    }
    // The step before is the next to undo.
    Run("undo\n");
    EXPECT_EQ(AllText(), "Hello worldOther");
    TearDown();
  }
  // The last character of a run in another face deleted and typed again:
  // it is written as the run it was, and nothing changed.
  Start(Page(Text("Mix:", 40)));
  Run("tool Pagewright_SelectTool\n" + Open(0) + "key End\ntype Ж\n" + kClickOutside);
  ASSERT_EQ(TextObjects().size(), 2u);
  const json split = Objects();
  Run(Open(0) + "key End\nkey Backspace\ntype Ж\n" + kClickOutside);
  EXPECT_EQ(Objects(), split);
  EXPECT_THAT(UndoList(), ElementsAre("Edit Text object"));
  TearDown();
  // A text opened with the text tool, a character typed and taken back.
  Start(R"({"pages": [{"width": 300, "height": 300, "objects": [)"
        R"({"type": "text", "text": "Hello", "size": 24, "matrix": [1, 0, 0, 1, 50, 150]}]}]})");
  const json before = Objects();
  Run("tool Pagewright_SelectTool\ntool Pagewright_TextTool\ndblclick 70 142\nkey End\ntype x\nkey Backspace\n"
      "tool Pagewright_SelectTool\n");
  EXPECT_EQ(Objects(), before);
  EXPECT_THAT(UndoList(), IsEmpty());
}

}  // namespace
}  // namespace pagewright::testing
