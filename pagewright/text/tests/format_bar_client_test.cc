// The text module as the format bar's client while text is edited in place,
// with the real plug-in in the simulated host: what the bar shows at the
// caret, and what its controls change.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hostsim/format_bar_use.h"
#include "pagewright/path/tests/plugin_host.h"
#include "pagewright/text/format_bar_client.h"
#include "platform/desktop.h"
#include "platform/font_catalogue.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of 300 x 200 at zoom 1: device (x, y) is page (x - 10, 210 - y).
// "Hello" at page (40, 100), device (50, 110); the edit opens with the caret
// near its middle.
std::string HelloPage(const std::string& extra = "", const std::string& font = "Helvetica") {
  return R"({"pages": [{"width": 300, "height": 200, "objects": [{"type": "text", "text": "Hello", "font": ")" +
         font + R"(", "size": 12, "matrix": [1, 0, 0, 1, 40, 100])" + extra + "}]}]}";
}
constexpr char kEdit[] = "tool Pagewright_SelectTool\ndblclick 60 106\n";
constexpr char kSelectAll[] = "key A ctrl\n";
constexpr char kCommit[] = "down 250 190\nup 250 190\n";

class FormatBarClientTest : public PlugInHostTest {
 protected:
  json Bar() const { return hostsim::FormatBarToJson(*host_); }
};

TEST_F(FormatBarClientTest, RegisteringEnablesTheTextItemsAndShowsTheObjectsFormat) {
  Start(HelloPage(R"(, "charSpace": 1.5, "textMatrix": [0.5, 0, 0, 1])"));
  Run(kEdit);
  const json bar = Bar();
  EXPECT_EQ(bar["enabled"], true);
  EXPECT_EQ(bar["client"], true);
  for (int item : {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(bar["items"][std::to_string(item)], true) << item;
  for (int item : {4, 5, 18, 19, 21}) EXPECT_EQ(bar["items"][std::to_string(item)], false) << item;
  // Helvetica is a standard font: the system has no styled faces of it.
  EXPECT_EQ(bar["items"]["6"], false);
  EXPECT_EQ(bar["items"]["7"], false);
  EXPECT_EQ(bar["boldEnabled"], false);
  EXPECT_EQ(bar["fontName"], "Helvetica");
  EXPECT_EQ(bar["fontSize"], 12.0);
  EXPECT_EQ(bar["charSpace"], 1.5);
  EXPECT_EQ(bar["horzScale"], 50);
  EXPECT_EQ(bar["textColor"], "000000");
  Run(kCommit);
  EXPECT_EQ(Bar()["client"], true);  // the select tool's, now
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(FormatBarClientTest, SizesShowAsOnThePage) {
  // A text matrix that doubles the height: 12 points look like 24.
  Start(HelloPage(R"(, "textMatrix": [1, 0, 0, 2])"));
  Run(kEdit);
  EXPECT_EQ(Bar()["fontSize"], 24.0);
  Run(std::string(kSelectAll) + "format size 36\n" + kCommit);
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["size"], 18.0);
}

TEST_F(FormatBarClientTest, AFontNameThatDiffersOnlyByBlanksCommasOrHyphensChangesNothing) {
  Start(HelloPage("", "Times New Roman"));
  Run(std::string(kEdit) + kSelectAll);
  EXPECT_EQ(Bar()["fontName"], "Times New Roman");
  for (const char* name : {"Times New Roman", "Times,New-Roman", "TimesNewRoman"}) {
    SCOPED_TRACE(name);
    Run(std::string("format font ") + name + "\n");
    EXPECT_THAT(UndoList(), IsEmpty());
  }
  Run(kCommit);
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(FormatBarClientTest, BoldAndItalicAreUsableForFacesWithStyledSystemFaces) {
  Start(HelloPage());
  Run(std::string(kEdit) + kSelectAll + "format font Arial\n");
  json bar = Bar();
  EXPECT_EQ(bar["items"]["6"], true);
  EXPECT_EQ(bar["items"]["7"], true);
  EXPECT_EQ(bar["boldEnabled"], true);
  EXPECT_EQ(bar["italicEnabled"], true);
  Run("format bold on\nformat italic on\n");
  bar = Bar();
  EXPECT_EQ(bar["fontName"], "Arial");
  EXPECT_EQ(bar["bold"], true);
  EXPECT_EQ(bar["italic"], true);
  Run(kCommit);
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["font"]["base"], "Arial,BoldItalic");
}

TEST_F(FormatBarClientTest, ChoosingAFontGivesTheKeysBackToThePage) {
  Start(HelloPage());
  Run(std::string(kEdit) + "key End\n");
  // The bar's font list took the keyboard focus when the person opened it.
  platform::Desktop& desktop = host_->desktop();
  platform::WindowHandler list_handler;
  platform::WindowCreateParams params;
  params.class_name = desktop.RegisterWindowClass(platform::WindowClass{});
  params.visibility = platform::Visibility::Shown;
  params.rect = platform::Rect{0, 0, 200, 20};
  const platform::WindowHandle list = desktop.Create(params, &list_handler);
  ASSERT_NE(list, nullptr);
  desktop.SetFocus(list);
  Run("format font Arial\n");
  EXPECT_EQ(desktop.GetFocus(), document_->current_view()->window());
  // Home reaches the edit: X goes before "Hello" in its font.
  Run(std::string("key Home\ntype X\n") + kCommit);
  desktop.Destroy(list);
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["text"], "XHello");
}

TEST_F(FormatBarClientTest, SuperscriptThenSubscriptGivesSubscriptAndOffGivesNormal) {
  Start(HelloPage());
  // The caret moves back into the text after each change, so the bar shows
  // what the text now holds.
  Run(std::string(kEdit) + kSelectAll + "format superscript on\nformat subscript on\nkey End\n");
  EXPECT_EQ(Bar()["superscript"], false);
  EXPECT_EQ(Bar()["subscript"], true);
  Run(std::string(kSelectAll) + "format subscript off\nkey End\n");
  EXPECT_EQ(Bar()["superscript"], false);
  EXPECT_EQ(Bar()["subscript"], false);
  Run(std::string(kSelectAll) + "format superscript on\nkey End\n");
  EXPECT_EQ(Bar()["superscript"], true);
}

TEST_F(FormatBarClientTest, AColourWithoutASelectionColoursOnlyWhatIsTypedNext) {
  Start(HelloPage());
  Run(std::string(kEdit) + "key End\nformat textcolor FF0000\ntype X\n" + kCommit);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["text"], "Hello");
  // Untouched, the text keeps its colour as it was: none of its own.
  EXPECT_FALSE(objects[0].contains("fill"));
  EXPECT_EQ(objects[1]["text"], "X");
  EXPECT_EQ(objects[1]["fill"], json::array({1.0, 0.0, 0.0}));
}

TEST_F(FormatBarClientTest, ACaretMoveIntoOtherFormattingUpdatesEveryControl) {
  Start(HelloPage());
  Run(std::string(kEdit) +
      "key End\nformat size 30\nformat textcolor 00FF00\nformat underline on\nformat strikeout on\n"
      "format charspace 2\nformat wordspace 3\nformat scale 150\ntype XY\n");
  // Into "Hello": every control shows its format again.
  Run("key Home\n");
  json bar = Bar();
  EXPECT_EQ(bar["fontSize"], 12.0);
  EXPECT_EQ(bar["textColor"], "000000");
  EXPECT_EQ(bar["underline"], false);
  EXPECT_EQ(bar["strikeOut"], false);
  EXPECT_EQ(bar["charSpace"], 0.0);
  EXPECT_EQ(bar["wordSpace"], 0.0);
  EXPECT_EQ(bar["horzScale"], 100);
  EXPECT_EQ(bar["fontName"], "Helvetica");
  Run("key End\n");
  bar = Bar();
  EXPECT_EQ(bar["fontSize"], 30.0);
  EXPECT_EQ(bar["textColor"], "00FF00");
  EXPECT_EQ(bar["underline"], true);
  EXPECT_EQ(bar["strikeOut"], true);
  EXPECT_EQ(bar["charSpace"], 2.0);
  EXPECT_EQ(bar["wordSpace"], 3.0);
  EXPECT_EQ(bar["horzScale"], 150);
  Run(kCommit);
  EXPECT_EQ(UndoList().back(), "Edit Text object");
}

TEST_F(FormatBarClientTest, AlignmentAndLineSpacingFollowTheParagraph) {
  Start(HelloPage());
  Run(std::string(kEdit) + "format textalign 1\nformat linespacing 20\nkey End\nkey Home\n");
  EXPECT_EQ(Bar()["alignment"], 1);
  EXPECT_EQ(Bar()["lineSpacing"], 20.0);
}

// ---- Faults

TEST_F(FormatBarClientTest, AFlatTextMatrixNeitherDividesByZeroNorLosesTheSize) {
  // Font height 0: the bar's size goes to the edit as shown.
  // Its box is a line: the double click is on it.
  Start(HelloPage(R"(, "textMatrix": [1, 0, 0, 0])"));
  Run(std::string("tool Pagewright_SelectTool\ndblclick 55 110\n") + kSelectAll + "format size 36\n" + kCommit);
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["size"], 36.0);
  TearDown();
  // Font width 0: the scale is taken as shown, and the text stays; as no
  // width scaled is still none, the edit changed nothing and is no step.
  Start(HelloPage(R"(, "textMatrix": [0, 0, 0, 1])"));
  Run(std::string("tool Pagewright_SelectTool\ndblclick 50 106\n") + kSelectAll + "format scale 150\n" + kCommit);
  EXPECT_THAT(UndoList(), IsEmpty());
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["text"], "Hello");
}

TEST_F(FormatBarClientTest, ValuesThatAreNotNumbersChangeNothing) {
  Start(HelloPage());
  Run(std::string(kEdit) + kSelectAll + "format size nan\nformat charspace nan\nformat wordspace nan\n" +
      "format linespacing nan\n" + kCommit);
  EXPECT_THAT(UndoList(), IsEmpty());
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["size"], 12.0);
}

// A size of zero or less draws no text: the bar's value changes nothing,
// and no such size reaches the host when the edit is written back.
TEST_F(FormatBarClientTest, ASizeOfZeroOrLessChangesNothing) {
  for (const char* size : {"0", "-3"}) {
    for (const char* select : {kSelectAll, "down 50 106\nmove 70 106\n"}) {
      SCOPED_TRACE(std::string(size) + " " + select);
      Start(HelloPage());
      Run(std::string(kEdit) + select + "format size " + size + "\n" + kCommit);
      EXPECT_THAT(host_->errors(), IsEmpty());
      EXPECT_THAT(UndoList(), IsEmpty());
      ASSERT_EQ(Objects().size(), 1u);
      EXPECT_EQ(Objects()[0]["size"], 12.0);
    }
  }
}

// Values beyond what a text holds are kept to its range, as the select
// tool's client keeps them, and the person is told; a size beyond 1e8 is a
// slip and changes nothing. None reaches the host out of range.
TEST_F(FormatBarClientTest, ValuesOutOfRangeAreKeptToTheirLimitsAndTold) {
  struct Case {
    const char* control;
    const char* value;
    const char* field;  // in the written object
    double written;
    size_t boxes;
  };
  const Case cases[] = {
      {"size", "1e10", "size", 12, 0},
      {"size", "20000", "size", 9999, 1},
      {"size", "0.01", "size", 0.1, 1},
      {"charspace", "1e30", "charSpace", 1000, 1},
      {"charspace", "-5000", "charSpace", -1000, 1},
      {"wordspace", "1e30", "wordSpace", 1000, 1},
      {"linespacing", "1e30", "size", 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.value);
    Start(HelloPage());
    Run(std::string(kEdit) + kSelectAll + "format " + c.control + " " + c.value + "\nkey End\ntype x\ntool Pagewright_SelectTool\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(host_->message_boxes().shown().size(), c.boxes);
    ASSERT_FALSE(TextObjects().empty());
    EXPECT_FLOAT_EQ(TextObjects()[0][c.field].get<float>(), static_cast<float>(c.written));
    TearDown();
  }
}

// Every character of a long text on a line of its own (the page leaves no
// room beside its origin), 9999 points tall, at the largest zoom: the edit's
// frame lies far beyond what a device coordinate holds and is kept within it.
TEST_F(FormatBarClientTest, AnEditReachingFarBeyondTheWindowKeepsItsFrameInDeviceCoordinates) {
  Start(R"({"view": {"zoom": 64}, "pages": [{"width": 1, "height": 10, "objects": [{"type": "text", "text": ")" +
        std::string(4000, 'W') + R"(", "size": 12, "matrix": [1, 0, 0, 1, 0.5, 2]}]}]})");
  Run("tool Pagewright_SelectTool\ndblclick 60 266\n" + std::string(kSelectAll) + "format size 9999\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_TextTool");
  Run("key End\ntype x\nmove 60 266\nkey Z ctrl\nkey Z ctrl\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
}

// A change that changes nothing the person sees is no step: with nothing
// selected it reaches only what is typed next; over a selection that has it
// already it changes nothing.
TEST_F(FormatBarClientTest, AChangeThatChangesNothingIsNoStep) {
  Start(HelloPage());
  // A selection undone by a key: nothing is selected.
  Run(std::string(kEdit) + kSelectAll + "key End\nformat size 24\nformat textcolor FF0000\nformat underline on\n");
  EXPECT_THAT(UndoList(), IsEmpty());
  Run("type x\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Text"));
  // "ll" in blue, then selected again with the caret before it, where the
  // bar shows the black of "e": blue again changes nothing.
  Run("key Home\nkey Right\nkey Right\nkey Right shift\nkey Right shift\nformat textcolor 0000FF\nkey Right\n"
      "key Left shift\nkey Left shift\nformat textcolor 0000FF\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Text", "Edit Text"));
  Run(kCommit);
  ASSERT_EQ(TextObjects().size(), 4u);
  EXPECT_EQ(TextObjects()[1]["text"], "ll");
  EXPECT_EQ(TextObjects()[1]["fill"], json::array({0, 0, 1}));
  EXPECT_EQ(TextObjects()[3]["text"], "x");
  EXPECT_EQ(TextObjects()[3]["size"], 24.0);
}

// The bar shows sizes and scales in the text's own axes, rounded: the value
// it shows, set over the whole text, changes nothing and keeps the host's
// Redo.
TEST_F(FormatBarClientTest, TheValueTheBarShowsChangesNothingHoweverTheAxesRoundIt) {
  for (const char* axes : {"[1, 0, 0.4, 1]", "[0.555, 0, 0, 1]", "[1, 0, 0, 1.13]"}) {
    SCOPED_TRACE(axes);
    Start(HelloPage(std::string(R"(, "textMatrix": )") + axes));
    Run(std::string(kEdit) + "key End\ntype !\n" + kCommit + "undo\n");
    const json before = Objects();
    const std::vector<std::string> steps = UndoList();
    Run(std::string(kEdit) + kSelectAll);
    const json bar = Bar();
    Run("format scale " + std::to_string(bar["horzScale"].get<int>()) + "\nformat size " +
        std::to_string(bar["fontSize"].get<float>()) + "\n" + kCommit);
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(UndoList(), steps);
    TearDown();
  }
}

// Over a selection whose characters differ, a value the bar shows (the
// caret's) applies to all of them.
TEST_F(FormatBarClientTest, AValueTheBarShowsAppliesToASelectionWhoseCharactersDiffer) {
  Start(HelloPage());
  Run(std::string(kEdit) + "key Home\nkey Right shift\nkey Right shift\nformat textcolor FF0000\nformat size 20\n" +
      "format charspace 2\nformat scale 150\n" + kSelectAll);
  const json bar = Bar();
  Run("format textcolor " + bar["textColor"].get<std::string>() + "\nformat size " +
      std::to_string(bar["fontSize"].get<float>()) + "\nformat charspace " +
      std::to_string(bar["charSpace"].get<float>()) + "\nformat scale " + std::to_string(bar["horzScale"].get<int>()) +
      "\n" + kCommit);
  // One format for the whole text: one object.
  ASSERT_EQ(TextObjects().size(), 1u);
  EXPECT_EQ(TextObjects()[0]["text"], "Hello");
}

TEST(FormatBarFactorTest, ZeroOrNonFiniteQuotientsAreOneAndConversionsSaturate) {
  EXPECT_EQ(SafeFactor(24, 12), 2);
  EXPECT_EQ(SafeFactor(12, 0), 1);
  EXPECT_EQ(SafeFactor(0, 0), 1);
  EXPECT_EQ(SafeFactor(1e300, 1e-300), 1);
  EXPECT_EQ(SafeFactor(std::nan(""), 2), 1);
  EXPECT_EQ(SaturatingInt(150.9), 150);
  EXPECT_EQ(SaturatingInt(-2.5), -2);
  EXPECT_EQ(SaturatingInt(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturatingInt(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturatingInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturatingInt(std::nan("")), 0);
}

TEST_F(FormatBarClientTest, AFontThatCannotBeMadeLeavesTheTextAndItsFontAlone) {
  Start(HelloPage());
  // The typing font is Courier, the edit's second font.
  Run(std::string(kEdit) + "key End\nformat font Courier\n");
  platform::FontCatalogue& catalogue = platform::FontCatalogue::System();
  catalogue.Clear();
  // Without a selection the typing font stays: X is typed in Courier.
  Run("format font Arial\ntype X\n");
  // With one, the selection keeps its fonts: no step is recorded.
  const std::vector<std::string> steps = UndoList();
  Run(std::string(kSelectAll) + "format font Arial\n");
  EXPECT_EQ(UndoList(), steps);
  catalogue.LoadSystemFaces();
  Run(kCommit);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["text"], "Hello");
  EXPECT_EQ(objects[0]["font"], "Helvetica");
  EXPECT_EQ(objects[1]["text"], "X");
  EXPECT_EQ(objects[1]["font"], "Courier");
}

}  // namespace
}  // namespace pagewright::testing
