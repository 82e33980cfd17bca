// The plug-in's property pages in the host's pane, used through the hostsim
// program as a person uses them: select an object, show the panel, type,
// choose, slide, click the colour buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// A square of page box (72, 144, 216, 216), a text line and an image of
// opacity 128 on a 612 x 792 page; at zoom 1 they are at device (154, 622),
// (320, 95) and (450, 472).
constexpr char kSquare[] =
    R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", "fill": [0.25], "stroke": [1, 0, 0]})";
constexpr char kText[] =
    R"({"type": "text", "text": "Hello", "size": 20, "font": "Helvetica-Bold", "matrix": [1, 0, 0, 1, 300, 700]})";
constexpr char kImage[] =
    R"({"type": "image", "width": 4, "height": 4, "matrix": [80, 0, 0, 60, 400, 300], "opacity": 0.50196})";
constexpr char kSelectSquare[] = "tool Pagewright_SelectTool\ndown 154 622\nup 154 622\n";
constexpr char kSelectText[] = "tool Pagewright_SelectTool\ndown 320 95\nup 320 95\n";
constexpr char kSelectImage[] = "tool Pagewright_SelectTool\ndown 450 472\nup 450 472\n";

std::string Doc(const std::string& host, const std::string& objects) {
  return R"({"host": {)" + host + R"(}, "pages": [{"width": 612, "height": 792, "objects": [)" + objects + "]}]}";
}

struct RunResult {
  int code = -1;
  std::string err;
  json result;
};

RunResult RunScript(const std::string& document, const std::string& script, const std::string& png = "") {
  TempDir dir;
  std::vector<std::string> args{"run",    "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Write("doc.json", document),
                                "--script", dir.Write("script.txt", script), "--out", dir.Path("result.json")};
  if (!png.empty()) {
    args.push_back("--png");
    args.push_back(png);
  }
  const Outcome outcome = RunProgram(args, dir);
  RunResult run{outcome.code, outcome.err, json()};
  std::ifstream in(dir.Path("result.json"));
  if (in) run.result = json::parse(in, nullptr, false);
  return run;
}

const json& Object(const json& result, size_t index) { return result["document"]["pages"][0]["objects"][index]; }

// A control of the shown page; null when absent.
json Control(const json& result, int id) {
  const json& page = result["shownPropertyPage"];
  if (!page.is_object()) return nullptr;
  for (const json& c : page["controls"]) {
    if (c["id"] == id) return c;
  }
  return nullptr;
}

std::vector<std::string> UndoTitles(const json& result) {
  std::vector<std::string> titles;
  for (const json& step : result["undo"]) titles.push_back(step["title"]);
  return titles;
}

void ExpectBox(const json& object, float left, float bottom, float right, float top, const std::string& where) {
  ASSERT_TRUE(object.contains("bbox")) << where;
  EXPECT_NEAR(object["bbox"][0].get<double>(), left, 0.01) << where;
  EXPECT_NEAR(object["bbox"][1].get<double>(), bottom, 0.01) << where;
  EXPECT_NEAR(object["bbox"][2].get<double>(), right, 0.01) << where;
  EXPECT_NEAR(object["bbox"][3].get<double>(), top, 0.01) << where;
}

// ---- The panel and the pages it offers

TEST(PropertyPagesRunTest, ThePanelOffersThePagesOfTheSelectionInRegistrationOrder) {
  struct Case {
    const char* select;
    const char* page;  // named with panel page
    bool offered;
  } cases[] = {
      {kSelectSquare, "PageObject_PathApp", true},   {kSelectSquare, "PageObject_TextApp", false},
      {kSelectText, "PageObject_TextApp", true},     {kSelectText, "PageObject_ImageApp", false},
      {kSelectImage, "PageObject_ImageApp", true},   {kSelectImage, "PageObject_General", true},
      {"", "PageObject_General", false},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.page) + " after " + c.select;
    const RunResult run = RunScript(Doc("", std::string(kSquare) + "," + kText + "," + kImage),
                                    std::string(c.select) + "panel show\npanel page " + c.page + "\n");
    EXPECT_EQ(run.code, c.offered ? 0 : 2) << where << run.err;
    if (c.offered) {
      EXPECT_EQ(run.result["shownPropertyPage"]["id"], c.page) << where;
    }
  }
  // panel show brings the first offered page forward; hiding the pane shows none.
  const RunResult shown = RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\n");
  EXPECT_EQ(shown.result["shownPropertyPage"]["id"], "PageObject_General");
  EXPECT_EQ(shown.result["shownPropertyPage"]["template"], 1155);
  const RunResult hidden = RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\npanel hide\n");
  EXPECT_TRUE(hidden.result["shownPropertyPage"].is_null());
  EXPECT_THAT(hidden.result["errors"], testing::IsEmpty());
}

// The issue's road: a line width of 3 is one undo step and the page shows it.
TEST(PropertyPagesRunTest, ALineWidthTypedOnThePathPageIsOneStep) {
  const RunResult run = RunScript(Doc("", kSquare), std::string(kSelectSquare) +
                                                        "panel show\npanel page PageObject_PathApp\ndlg type 1038 3\n");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Object(run.result, 0)["lineWidth"], 3.0);
  EXPECT_THAT(UndoTitles(run.result), testing::ElementsAre("Set Line Width"));
  EXPECT_EQ(run.result["shownPropertyPage"]["id"], "PageObject_PathApp");
  EXPECT_EQ(Control(run.result, 1038)["text"], "3");
  EXPECT_THAT(run.result["errors"], testing::IsEmpty());
}

// ---- General page

TEST(PropertyPagesRunTest, TheGeneralPageShowsTheBoxInTheStoredUnit) {
  struct Case {
    std::string registry;  // the "nUnit" value under Preferences\Documents, "" for none
    const char* unit;
    std::vector<std::string> shown;
  } cases[] = {
      {R"("2")", "Centimeters", {"2.54", "5.08", "5.08", "2.54"}},
      // A DWORD is its number (read as text its bytes would give points).
      {"2", "Centimeters", {"2.54", "5.08", "5.08", "2.54"}},
      {"", "Points", {"72.00", "144.00", "144.00", "72.00"}},
      {R"("1")", "Inches", {"1.00", "2.00", "2.00", "1.00"}},
      {"3", "Picas", {"6.00", "12.00", "12.00", "6.00"}},
      {"4", "Millimeters", {"25.40", "50.80", "50.80", "25.40"}},
      // A unit no page can name counts as points.
      {"7", "Points", {"72.00", "144.00", "144.00", "72.00"}},
      {R"("-1")", "Points", {"72.00", "144.00", "144.00", "72.00"}},
      // 260 bytes with no terminator: the digit, then blanks.
      {R"({"bytes": [49, )" + [] {
         std::string blanks;
         for (int i = 0; i < 259; ++i) blanks += i == 0 ? "32" : ", 32";
         return blanks;
       }() + "]}",
       "Inches",
       {"1.00", "2.00", "2.00", "1.00"}},
  };
  for (const Case& c : cases) {
    const std::string host =
        c.registry.empty() ? "" : std::string(R"("registry": {"Preferences\\Documents": {"nUnit": )") + c.registry + "}}";
    const RunResult run = RunScript(Doc(host, kSquare), std::string(kSelectSquare) + "panel show\n");
    ASSERT_EQ(run.code, 0) << c.registry << run.err;
    EXPECT_EQ(Control(run.result, 1062)["text"], c.unit) << c.registry;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Control(run.result, 1021 + i)["text"], c.shown[i]) << c.registry << " " << i;
  }
}

TEST(PropertyPagesRunTest, TypingOnTheGeneralPageMovesOrSizesTheObject) {
  struct Case {
    const char* name;
    const char* unit;
    int field;
    const char* typing;  // after "dlg "
    std::vector<float> box;  // left, bottom, right, top afterwards
    size_t steps;
    const char* field_text;  // the field's text afterwards
  } cases[] = {
      {"width in inches", "1", 1023, "type 1023 3", {72, 144, 288, 216}, 1, "3"},
      {"negative position", "0", 1021, "type 1021 -1", {-1, 144, 143, 216}, 1, "-1"},
      {"minus in width refused", "0", 1023, "type 1023 -", {72, 144, 216, 216}, 0, "144.00"},
      // Texts that are not numbers yet apply nothing.
      {"lone minus", "0", 1022, "type 1022 -", {72, 144, 216, 216}, 0, "-"},
      {"lone separator", "0", 1021, "type 1021 .", {72, 144, 216, 216}, 0, "."},
      // A zero size would collapse the object for good.
      {"zero width", "0", 1023, "type 1023 0", {72, 144, 216, 216}, 0, "0"},
      {"zero height", "2", 1024, "type 1024 0.00", {72, 144, 216, 216}, 0, "0.00"},
      // The typing of a field is one step, however many keystrokes moved
      // something; the panel's refresh does not rewrite the field.
      {"each keystroke", "0", 1022, "type 1022 150", {72, 150, 216, 222}, 1, "150"},
      // "2." and "2.50" are the height "2" and "2.5" gave.
      {"keystrokes moving nothing", "0", 1024, "type 1024 2.50", {72, 144, 216, 146.5f}, 1, "2.50"},
      // "7" and "72." moved the object, "72.0" put it back: no step.
      {"back where it was", "0", 1021, "type 1021 72.0", {72, 144, 216, 216}, 0, "72.0"},
  };
  for (const Case& c : cases) {
    const RunResult run =
        RunScript(Doc(std::string(R"("registry": {"Preferences\\Documents": {"nUnit": )") + c.unit + "}}", kSquare),
                  std::string(kSelectSquare) + "panel show\ndlg " + c.typing + "\n");
    ASSERT_EQ(run.code, 0) << c.name << run.err;
    ExpectBox(Object(run.result, 0), c.box[0], c.box[1], c.box[2], c.box[3], c.name);
    const std::vector<std::string> titles = UndoTitles(run.result);
    EXPECT_EQ(titles, std::vector<std::string>(c.steps, "Resize Objects")) << c.name;
    EXPECT_EQ(Control(run.result, c.field)["text"], c.field_text) << c.name;
    EXPECT_THAT(run.result["errors"], testing::IsEmpty()) << c.name;
  }
}

TEST(PropertyPagesRunTest, HugeTypedValuesKeepTheObjectsSizeAndReachTheHostFinite) {
  // A position far out keeps the object's size; digits beyond where it can
  // keep it move it no further.
  for (int field : {1021, 1022}) {
    const RunResult run = RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\ndlg type " +
                                                          std::to_string(field) + " 999999999999\n");
    ASSERT_EQ(run.code, 0) << field << run.err;
    const json& box = Object(run.result, 0)["bbox"];
    EXPECT_NEAR(box[2].get<double>() - box[0].get<double>(), 144, 0.2) << field;
    EXPECT_NEAR(box[3].get<double>() - box[1].get<double>(), 72, 0.2) << field;
    EXPECT_THAT(run.result["errors"], testing::IsEmpty()) << field;
  }
  // A width or limit beyond what a float holds (and more digits than a
  // double holds) is refused, never handed over infinite or taken as 0.
  for (int field : {1038, 1039}) {
    for (size_t digits : {39, 320}) {
      const RunResult run =
          RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\ndlg type " +
                                          std::to_string(field) + " " + std::string(digits, '9') + "\n");
      ASSERT_EQ(run.code, 0) << field << run.err;
      EXPECT_THAT(run.result["errors"], testing::IsEmpty()) << field;
      const json& object = Object(run.result, 0);
      EXPECT_GT(object.value(field == 1038 ? "lineWidth" : "miterLimit", 1.0), 1.0) << field << " " << digits;
    }
  }
}

TEST(PropertyPagesRunTest, EachGeneralStepUndoesToTheBoxBefore) {
  const RunResult run = RunScript(Doc("", kSquare), std::string(kSelectSquare) +
                                                        "panel show\ndlg type 1023 50\ndlg key 1023 Return\nundo\n");
  ASSERT_EQ(run.code, 0) << run.err;
  // "5" then "50", ended by Enter: the undo takes back the whole typing.
  ExpectBox(Object(run.result, 0), 72, 144, 216, 216, "after one undo");
}

// ---- A field's typing is one step, settled by whatever ends it

struct Step {
  std::string title;
  bool done;
  bool operator==(const Step& other) const { return title == other.title && done == other.done; }
};
std::ostream& operator<<(std::ostream& out, const Step& step) {
  return out << step.title << (step.done ? " (done)" : " (undone)");
}
std::vector<Step> Steps(const json& result) {
  std::vector<Step> steps;
  for (const json& step : result["undo"]) steps.push_back(Step{step["title"], step["done"]});
  return steps;
}

// The host's calls of the document callback, as its events tell them.
std::vector<std::string> CallbackEvents(const json& result) {
  std::vector<std::string> calls;
  for (const json& event : result["events"]) {
    const std::string text = event.get<std::string>();
    if (text.rfind("document callback", 0) == 0) calls.push_back(text);
  }
  return calls;
}

// "2.5" in the height field: "2" and "2.5" move the square, "2." does not.
// Each ending records one "Resize Objects" step as it comes (the typing is
// no longer open when the run ends, or the host's call ended it), and the
// step's undo gives the height from before the first keystroke.
TEST(PropertyPagesRunTest, ATypedHeightIsOneStepWhateverEndsTheTyping) {
  const std::string typed = std::string(kSelectSquare) + "panel show\ndlg type 1024 2.5\n";
  const struct {
    const char* ending;
    const char* callback;  // the host's call that ended the typing, "" for none
  } cases[] = {
      {"", "document callback before ending the run with doc.json"},
      {"save", "document callback before saving doc.json"},
      {"dlg key 1024 Return", ""},
      {"dlg key 1024 Escape", ""},
      {"dlg key 1024 Tab", ""},
      {"dlg click 1023", ""},
      {"panel hide", ""},
      {"command selectnone", ""},
      {"tool Pagewright_SelectTool\ndown 500 300\nup 500 300", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    const RunResult ended = RunScript(Doc("", kSquare), typed + c.ending + "\n");
    ASSERT_EQ(ended.code, 0) << ended.err;
    ExpectBox(Object(ended.result, 0), 72, 144, 216, 146.5f, "typed");
    EXPECT_EQ(Steps(ended.result), (std::vector<Step>{{"Resize Objects", true}}));
    EXPECT_EQ(CallbackEvents(ended.result), std::vector<std::string>(*c.callback != 0 ? 1 : 0, c.callback));
    EXPECT_THAT(ended.result["errors"], testing::IsEmpty());

    // Still open, the typing ends as the Undo asks for it, and is undone.
    const RunResult undone = RunScript(Doc("", kSquare), typed + c.ending + "\nundo\n");
    ASSERT_EQ(undone.code, 0) << undone.err;
    ExpectBox(Object(undone.result, 0), 72, 144, 216, 216, "undone");
    EXPECT_EQ(Steps(undone.result), (std::vector<Step>{{"Resize Objects", false}}));
    const char* undo_callback = *c.ending == 0 ? "document callback before an undo with no step done" : c.callback;
    EXPECT_EQ(CallbackEvents(undone.result), std::vector<std::string>(*undo_callback != 0 ? 1 : 0, undo_callback));
  }
}

// The issue's road: "100" typed into the opacity field of an opaque square
// after an undone "Set Opacity" passes through 1 % and 10 % and ends where
// it began: nothing is recorded, and the redo branch is still there.
TEST(PropertyPagesRunTest, RetypingTheShownValueKeepsTheRedoBranch) {
  const std::string start = std::string(kSelectSquare) + "opacity 40\nundo\npanel show\npanel page PageObject_PathApp\n";
  for (const char* ending : {"redo", "dlg key 1043 Return\nredo", "dlg click 1038\nredo"}) {
    SCOPED_TRACE(ending);
    const RunResult run = RunScript(Doc("", kSquare), start + "dlg type 1043 100\n" + ending + "\n");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NEAR(Object(run.result, 0).value("opacity", 1.0), 102.0 / 255, 1e-4);
    EXPECT_EQ(Steps(run.result), (std::vector<Step>{{"Set Opacity", true}}));
  }
  // A typing that does change the opacity cuts the branch as one step.
  const RunResult changed = RunScript(Doc("", kSquare), start + "dlg type 1043 70\nredo\n");
  ASSERT_EQ(changed.code, 0) << changed.err;
  EXPECT_NEAR(Object(changed.result, 0).value("opacity", 1.0), 178.0 / 255, 1e-4);
  EXPECT_EQ(Steps(changed.result), (std::vector<Step>{{"Set Opacity", true}}));
}

// Undo pressed while the field is being typed undoes the whole typing, and
// only it; Redo gives it back.
TEST(PropertyPagesRunTest, UndoWhileTypingUndoesTheTypingAsOneStep) {
  const std::string typing =
      std::string(kSelectSquare) + "opacity 40\npanel show\ndlg type 1024 2.5\nundo\n";
  const RunResult undone = RunScript(Doc("", kSquare), typing);
  ASSERT_EQ(undone.code, 0) << undone.err;
  ExpectBox(Object(undone.result, 0), 72, 144, 216, 216, "undone");
  EXPECT_NEAR(Object(undone.result, 0)["opacity"].get<double>(), 102.0 / 255, 1e-4);
  EXPECT_EQ(Steps(undone.result), (std::vector<Step>{{"Set Opacity", true}, {"Resize Objects", false}}));
  EXPECT_EQ(Control(undone.result, 1024)["text"], "72.00");
  EXPECT_EQ(CallbackEvents(undone.result), std::vector<std::string>{"document callback before a page record is undone"});
  EXPECT_THAT(undone.result["errors"], testing::IsEmpty());

  const RunResult redone = RunScript(Doc("", kSquare), typing + "redo\n");
  ExpectBox(Object(redone.result, 0), 72, 144, 216, 146.5f, "redone");
  EXPECT_EQ(Steps(redone.result), (std::vector<Step>{{"Set Opacity", true}, {"Resize Objects", true}}));
}

// Closing the document ends the typing before the close: the document
// closes with the typed height, and nothing of the plug-in is left open.
TEST(PropertyPagesRunTest, ClosingWhileTypingKeepsTheTypedValue) {
  const RunResult run =
      RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\ndlg type 1024 2.5\nclose\n");
  ASSERT_EQ(run.code, 0) << run.err;
  ExpectBox(Object(run.result, 0), 72, 144, 216, 146.5f, "closed");
  EXPECT_THAT(run.result["closed"]["events"], testing::Contains("document callback before closing doc.json"));
  EXPECT_THAT(run.result["errors"], testing::IsEmpty());
}

// Fields and controls used one after another: each typing is its own step,
// in the order they were made, and an undo takes back the last alone.
TEST(PropertyPagesRunTest, EachFieldTypedInTurnIsItsOwnStep) {
  const std::string show = std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\n";
  const RunResult run =
      RunScript(Doc("", kSquare), show + "dlg type 1038 12\ndlg type 1043 40\ndlg select 1041 1\nundo\n");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Steps(run.result), (std::vector<Step>{{"Set Line Width", true}, {"Set Opacity", true},
                                                  {"Set Line Cap", false}}));
  EXPECT_EQ(Object(run.result, 0)["lineWidth"], 12.0);
  EXPECT_NEAR(Object(run.result, 0)["opacity"].get<double>(), 102.0 / 255, 1e-4);

  // On the General page: the height, then the width; one undo takes back
  // the width. Enter ends the typing, not the page: the width still types.
  for (const char* between : {"", "dlg key 1024 Return\n"}) {
    const RunResult general =
        RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\ndlg type 1024 2.5\n" + between +
                                        "dlg type 1023 50\nundo\n");
    ASSERT_EQ(general.code, 0) << between << general.err;
    ExpectBox(Object(general.result, 0), 72, 144, 216, 146.5f, std::string("the width undone ") + between);
    EXPECT_EQ(Steps(general.result), (std::vector<Step>{{"Resize Objects", true}, {"Resize Objects", false}}))
        << between;
    EXPECT_EQ(Control(general.result, 1023)["text"], "144.00") << between;
  }
}

// ---- Image page

TEST(PropertyPagesRunTest, TheImagePageShowsAndSetsTheOpacity) {
  const std::string show = std::string(kSelectImage) + "panel show\npanel page PageObject_ImageApp\n";
  const RunResult shown = RunScript(Doc("", kImage), show);
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(Control(shown.result, 1041)["text"], "50");
  EXPECT_EQ(Control(shown.result, 1042)["position"], 50);

  // A slider released at 50: one step, opacity 127.
  const RunResult slid = RunScript(Doc("", kImage), show + "dlg slide 1042 20\ndlg slide 1042 50\n");
  EXPECT_NEAR(Object(slid.result, 0)["opacity"].get<double>(), 127.0 / 255, 1e-4);
  EXPECT_THAT(UndoTitles(slid.result), testing::ElementsAre("Set Opacity", "Set Opacity"));
  EXPECT_EQ(Control(slid.result, 1041)["text"], "50");

  // "101" is refused with the range message and leaves the bound.
  const RunResult refused = RunScript(Doc("", kImage), show + "dlg type 1041 101\n");
  ASSERT_EQ(refused.result["messageBoxes"].size(), 1u);
  EXPECT_EQ(refused.result["messageBoxes"][0]["text"], "Sorry, values must be between 0 and 100.");
  EXPECT_EQ(Control(refused.result, 1041)["text"], "100");
  EXPECT_EQ(Control(refused.result, 1042)["position"], 100);
  EXPECT_NEAR(Object(refused.result, 0).value("opacity", 1.0), 1.0, 1e-4);
}

// ---- Path page

TEST(PropertyPagesRunTest, ThePathPageShowsGreyOnItsSliders) {
  struct Case {
    const char* fill;
    int position;
  } cases[] = {{"[0.25]", 74}, {"[1]", 0}, {"[0]", 100}};
  for (const Case& c : cases) {
    const std::string square = std::string(R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", )") +
                               R"("fill": )" + c.fill + R"(, "stroke": )" + c.fill + "}";
    const RunResult run =
        RunScript(Doc("", square), std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\n");
    ASSERT_EQ(run.code, 0) << run.err;
    for (int slider : {1032, 1037}) {
      EXPECT_EQ(Control(run.result, slider)["position"], c.position) << c.fill;
      EXPECT_TRUE(Control(run.result, slider)["visible"].get<bool>()) << c.fill;
    }
    EXPECT_EQ(Control(run.result, 1034)["selected"], 2) << c.fill;
    EXPECT_FALSE(Control(run.result, 1023)["enabled"].get<bool>()) << c.fill;
  }
  // Released at 74, the grey becomes 0.26: one step.
  const RunResult slid =
      RunScript(Doc("", R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", "fill": [1],
                            "stroke": [0.25]})"),
                std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\ndlg slide 1032 74\n");
  EXPECT_NEAR(Object(slid.result, 0)["stroke"][0].get<double>(), 0.26, 1e-4);
  EXPECT_THAT(UndoTitles(slid.result), testing::ElementsAre("Set Stroke Color"));
}

TEST(PropertyPagesRunTest, ThePathPageListsAndSlidersSetTheirProperty) {
  const std::string show = std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\n";
  struct Case {
    const char* gesture;
    const char* field;
    json value;
    const char* step;
  } cases[] = {
      {"dlg select 1041 0", "lineCap", 2, "Set Line Cap"},
      {"dlg select 1041 1", "lineCap", 1, "Set Line Cap"},
      {"dlg select 1040 0", "lineJoin", 1, "Set Line Join"},
      {"dlg select 1040 1", "lineJoin", 2, "Set Line Join"},
      {"dlg select 1029 1", "dash", json::array({2.0, 2.0}), "Set Miter Limit"},
      {"dlg type 1039 4", "miterLimit", 4, "Set Miter Limit"},
      {"dlg slide 1044 40", "opacity", 102.0 / 255, "Set Opacity"},
      {"dlg type 1043 0", "opacity", 0.0, "Set Opacity"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc("", kSquare), show + c.gesture + "\n");
    ASSERT_EQ(run.code, 0) << c.gesture << run.err;
    const json got = Object(run.result, 0).value(c.field, json(0));
    if (c.value.is_number_float()) {
      EXPECT_NEAR(got.get<double>(), c.value.get<double>(), 1e-4) << c.gesture;
    } else {
      EXPECT_EQ(got, c.value) << c.gesture;
    }
    EXPECT_THAT(UndoTitles(run.result), testing::ElementsAre(c.step)) << c.gesture;
  }
  // A pattern outside the seven styles leaves the dash list as it was.
  const RunResult odd = RunScript(
      Doc("", R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", "fill": [1], "dash": [7, 3]})"), show);
  EXPECT_EQ(Control(odd.result, 1029)["selected"], -1);
  const RunResult styled = RunScript(
      Doc("", R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", "fill": [1], "dash": [4, 3, 16, 3]})"), show);
  EXPECT_EQ(Control(styled.result, 1029)["selected"], 5);
}

// A list item, a slider or a field set to what the page shows already
// records no step: its Undo would change nothing.
TEST(PropertyPagesRunTest, WhatThePathPageShowsAlreadyRecordsNothing) {
  const std::string show = std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\n";
  for (const char* gesture : {"dlg select 1040 2",  // Miter, the square's join
                              "dlg select 1041 2",  // Flat, its cap
                              "dlg select 1029 0",  // solid
                              "dlg slide 1044 100", "dlg type 1038 1.0"}) {
    const RunResult run = RunScript(Doc("", kSquare), show + gesture + "\n");
    ASSERT_EQ(run.code, 0) << gesture << run.err;
    EXPECT_THAT(UndoTitles(run.result), testing::IsEmpty()) << gesture;
  }
}

TEST(PropertyPagesRunTest, ThePathPageColourModelsAndSwatches) {
  const std::string red = R"({"type": "path", "path": "M 72 144 L 216 144 L 216 216 L 72 216 Z", "fill": [0, 0, 1],
                              "stroke": [1, 0, 0]})";
  const std::string show = std::string(kSelectSquare) + "panel show\npanel page PageObject_PathApp\n";
  // "GRAY" for a red stroke: converted, the slider shown, the button off, one step.
  const RunResult grey = RunScript(Doc("", red), show + "dlg select 1034 2\n");
  ASSERT_EQ(grey.code, 0) << grey.err;
  EXPECT_EQ(Object(grey.result, 0)["stroke"].size(), 1u);
  EXPECT_THAT(UndoTitles(grey.result), testing::ElementsAre("Set Stroke Color"));
  EXPECT_TRUE(Control(grey.result, 1032)["visible"].get<bool>());
  EXPECT_FALSE(Control(grey.result, 1023)["enabled"].get<bool>());
  // The button does nothing in "GRAY".
  const RunResult grey_click = RunScript(Doc("", red), show + "dlg select 1034 2\ndlg click 1023\n");
  for (const json& dialog : grey_click.result["dialogs"]) EXPECT_NE(dialog["template"], 1005);

  // "no color" in the fill's popup turns the fill off.
  const RunResult none = RunScript(Doc("", red), show + "dlg click 1036\ndlg press 10 10\n");
  ASSERT_EQ(none.code, 0) << none.err;
  EXPECT_FALSE(Object(none.result, 0).contains("fill"));
  EXPECT_THAT(UndoTitles(none.result), testing::ElementsAre("Set Fill Color"));
  // A cell of the grid: the first column's top cell, hue 0 at luminance 210.
  const RunResult cell = RunScript(Doc("", red), show + "dlg click 1036\ndlg press 10 30\n");
  ASSERT_EQ(cell.code, 0) << cell.err;
  EXPECT_THAT(UndoTitles(cell.result), testing::ElementsAre("Set Fill Color"));
  EXPECT_EQ(Object(cell.result, 0)["fill"].size(), 3u);
  EXPECT_NEAR(Object(cell.result, 0)["fill"][0].get<double>(), 1.0, 1e-4);
  // Cancelled: nothing changes.
  const RunResult cancelled = RunScript(Doc("", red), show + "dlg click 1036\ndlg escape\n");
  EXPECT_THAT(UndoTitles(cancelled.result), testing::IsEmpty());
}

// ---- Text page

TEST(PropertyPagesRunTest, TheTextPageFontListAndModes) {
  const std::string show = std::string(kSelectText) + "panel show\npanel page PageObject_TextApp\n";
  // Without a format bar the list holds the selection's own font alone.
  const RunResult bare = RunScript(Doc(R"("formatBar": false)", kText), show);
  ASSERT_EQ(bare.code, 0) << bare.err;
  const json fonts = Control(bare.result, 1022);
  ASSERT_EQ(fonts["items"].size(), 1u);
  EXPECT_EQ(fonts["selected"], 0);
  // With the bar, its names come first in its order.
  const RunResult listed = RunScript(Doc("", kText), show);
  EXPECT_GT(Control(listed.result, 1022)["items"].size(), 1u);
  EXPECT_EQ(Control(listed.result, 1022)["items"][Control(listed.result, 1022)["selected"].get<size_t>()],
            fonts["items"][0]);

  struct Mode {
    int index;
    bool fill;
    bool stroke;
  } modes[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}};
  for (const Mode& m : modes) {
    const RunResult run = RunScript(Doc("", kText), show + "dlg select 1023 " + std::to_string(m.index) + "\n");
    ASSERT_EQ(run.code, 0) << run.err;
    for (int id : {1030, 1031}) EXPECT_EQ(Control(run.result, id)["enabled"], m.fill) << m.index << " " << id;
    for (int id : {1024, 1025}) EXPECT_EQ(Control(run.result, id)["enabled"], m.stroke) << m.index << " " << id;
    EXPECT_EQ(Object(run.result, 0).value("renderMode", 0), m.index);
    // Mode 0 is the text's own: no step.
    EXPECT_EQ(UndoTitles(run.result), std::vector<std::string>(m.index != 0 ? 1 : 0, "Set Text mode")) << m.index;
  }
}

TEST(PropertyPagesRunTest, TheTextPageFieldsAndOpacity) {
  const std::string show = std::string(kSelectText) + "panel show\npanel page PageObject_TextApp\n";
  const RunResult shown = RunScript(Doc("", kText), show);
  EXPECT_EQ(Control(shown.result, 1026)["text"], "20.00");
  EXPECT_EQ(Control(shown.result, 1027)["text"], "100");

  // "0" in the font size: the range message, and the minimum in the field.
  const RunResult zero = RunScript(Doc("", kText), show + "dlg type 1026 0\n");
  ASSERT_EQ(zero.result["messageBoxes"].size(), 1u);
  EXPECT_EQ(zero.result["messageBoxes"][0]["text"], "Sorry, values must be between 0.00 and 9999.00.");
  EXPECT_EQ(Control(zero.result, 1026)["text"], "0.00");

  // A drag of the opacity slider from 100 to 40: one step, opacity 102.
  const RunResult dragged = RunScript(Doc("", kText), show + "dlg slide 1035 40\n");
  EXPECT_THAT(UndoTitles(dragged.result), testing::ElementsAre("Set Opacity"));
  EXPECT_NEAR(Object(dragged.result, 0)["opacity"].get<double>(), 102.0 / 255, 1e-4);
  EXPECT_EQ(Control(dragged.result, 1032)["text"], "40");

  const RunResult spaced = RunScript(Doc("", kText), show + "dlg type 1028 2\n");
  EXPECT_NEAR(Object(spaced.result, 0)["charSpace"].get<double>(), 2.0, 1e-4);
  EXPECT_THAT(UndoTitles(spaced.result), testing::ElementsAre("Set Char Space"));
}

// The fill-grey slider commits at the end of the drag as every other slider:
// a key on it is one step, and after a drag, an undo and another committed
// change, undoing again restores the colour from before the drag.
TEST(PropertyPagesRunTest, TheTextFillGreySliderCommitsAtTheEndOfTheDrag) {
  const std::string grey_text =
      R"({"type": "text", "text": "Hello", "size": 20, "matrix": [1, 0, 0, 1, 300, 700], "fill": [0.5]})";
  const std::string show = std::string(kSelectText) + "panel show\npanel page PageObject_TextApp\n";
  const RunResult key = RunScript(Doc("", grey_text), show + "dlg key 1034 Left\n");
  ASSERT_EQ(key.code, 0) << key.err;
  EXPECT_THAT(UndoTitles(key.result), testing::ElementsAre("Set Fill Color"));
  EXPECT_NEAR(Object(key.result, 0)["fill"][0].get<double>(), 0.52, 1e-4);

  const RunResult run = RunScript(Doc("", grey_text), show + "dlg slide 1034 80\nundo\ndlg slide 1035 40\nundo\n");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NEAR(Object(run.result, 0)["fill"][0].get<double>(), 0.5, 1e-4);
  EXPECT_NEAR(Object(run.result, 0).value("opacity", 1.0), 1.0, 1e-4);
}

TEST(PropertyPagesRunTest, SnapshotsPictureThePaneBesideTheView) {
  TempDir dir;
  const std::string png = dir.Path("panel.png");
  const RunResult run = RunScript(Doc("", kSquare), std::string(kSelectSquare) + "panel show\n", png);
  ASSERT_EQ(run.code, 0) << run.err;
  std::ifstream in(png, std::ios::binary);
  char header[24] = {};
  in.read(header, sizeof header);
  ASSERT_TRUE(in.good());
  const auto width = (static_cast<uint8_t>(header[16]) << 24) | (static_cast<uint8_t>(header[17]) << 16) |
                     (static_cast<uint8_t>(header[18]) << 8) | static_cast<uint8_t>(header[19]);
  EXPECT_EQ(width, 800 + 620);
}

}  // namespace
}  // namespace hostsim
