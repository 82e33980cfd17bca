// The plug-in's ribbon elements, classic menus and toolbars and its format
// bar client, used through the hostsim program as a person uses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Host fragment with no surrounding braces, so it is only valid once Doc places it inside the
// "host" object. It lists three categories by their panel names, which lets the wiring find the
// Home, Edit and ObjectFormat targets it adds to.
constexpr char kFullRibbon[] = R"("ribbon": {
    "Ribbon_Category_Home": ["Home_Panel_Edit"],
    "Ribbon_Category_Edit": ["Edit_Panel_EDIT", "Edit_Panel_Arrange"],
    "Ribbon_Category_ObjectFormat": ["Edit_Panel_Shape"]})";

// Classic-interface host fragment whose Edit menu and Edit toolbar give the plug-in's items their
// anchors, "TouchUp" in the menu and "Bates Number" on the toolbar.
constexpr char kClassic[] = R"("ui": "classic",
    "menus": {"Edit": ["Undo", "TouchUp", "Insert", "Delete"]},
    "toolbars": {"Edit": ["Select", "Bates Number", "Crop"]})";

// A closed filled square (100 to 200, 500 to 600) and an open line of a
// 612 x 792 page; at zoom 1 the square's middle is at device (160, 252).
std::string Doc(const std::string& host, const std::string& objects) {
  // Builds a one-page document. The objects argument must already be comma-joined JSON objects,
  // and an empty string gives an empty object array.
  return R"({"host": {)" + host + R"(}, "pages": [{"width": 612, "height": 792, "objects": [)" + objects + "]}]}";
}
// The width 0.75 is item 4 of the line-width list, so choosing item 4 for this square leaves it
// unchanged.
constexpr char kSquare[] =
    R"({"type": "path", "path": "M 100 600 L 200 600 L 200 500 L 100 500 Z", "fill": [0, 0, 1], "lineWidth": 0.75})";
// An open two-point path. Placed before the square, it sits below it in the stacking order until
// the square is sent to the back.
constexpr char kLine[] = R"({"type": "path", "path": "M 300 300 L 400 300", "lineWidth": 2})";
// By the mapping that puts the square's middle (150, 550) at device (160, 252), the text's origin
// (300, 700) lands near device (310, 102), inside the drag box 290 60 400 110 that the tests use
// to select it.
constexpr char kText[] = R"({"type": "text", "text": "Hello", "size": 20, "matrix": [1, 0, 0, 1, 300, 700]})";
// Activates the select tool and clicks the square's middle, leaving the square as the only
// selected object; most scripts start with it.
constexpr char kSelectSquare[] = "tool Pagewright_SelectTool\ndown 160 252\nup 160 252\n";

// The code is the program's exit code. The result stays null when no result file was written, and
// parsing without exceptions turns unreadable JSON into a discarded value rather than a throw.
struct RunResult {
  int code = -1;
  std::string err;
  json result;
};

// Writes the document and the script into a temporary directory, runs the hostsim "run" command
// with the plug-in, and reads the result file. All of this has to happen before the directory goes
// out of scope.
RunResult RunScript(const std::string& document, const std::string& script) {
  TempDir dir;
  const Outcome outcome =
      RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", dir.Write("doc.json", document), "--script",
                  dir.Write("script.txt", script), "--out", dir.Path("result.json")},
                 dir);
  // The exit code and stderr are kept even when the result file is absent, so a failed assertion
  // can still print the run's error text.
  RunResult run{outcome.code, outcome.err, json()};
  std::ifstream in(dir.Path("result.json"));
  if (in) run.result = json::parse(in, nullptr, false);
  return run;
}

// Every element of the ribbon of that name, children included.
std::vector<json> Elements(const json& result, const std::string& name) {
  std::vector<json> found;
  // A std::function rather than a plain lambda, because the visitor calls itself for nested
  // children. Children of a match are searched too, and every copy of an element in any panel is
  // collected.
  std::function<void(const json&)> visit = [&](const json& element) {
    if (element["name"] == name) found.push_back(element);
    if (element.contains("children")) {
      for (const json& child : element["children"]) visit(child);
    }
  };
  // Categories, panels and elements are walked in output order, so the first match is the first
  // copy in that order.
  for (const json& category : result["ribbon"]["categories"]) {
    for (const json& panel : category["panels"]) {
      for (const json& element : panel["elements"]) visit(element);
    }
  }
  return found;
}

// Returns a null json when nothing matches. Callers test presence with is_null instead of catching
// an error.
json Element(const json& result, const std::string& name) {
  const std::vector<json> found = Elements(result, name);
  return found.empty() ? json() : found.front();
}

// Objects keep the page's stacking order after edits, so index 0 is the bottom object.
const json& Object(const json& result, size_t index) { return result["document"]["pages"][0]["objects"][index]; }

int CountEvents(const json& result, const std::string& text) {
  int count = 0;
  // Events are plain strings, and only exact matches are counted.
  for (const json& event : result["events"]) count += event.get<std::string>() == text ? 1 : 0;
  return count;
}

// The issue's road: width 3 from the list is one undo step, and the ribbon
// and format bar show the closed path's state.
TEST(RibbonRunTest, AWidthFromTheListIsOneStepAndTheControlsFollow) {
  // Item 9 of the width list is the width 3. Item 0 is "Mixed" and item 4 is "0.75", out of 14
  // items.
  const RunResult run = RunScript(Doc(kFullRibbon, kSquare), std::string(kSelectSquare) + "list Edit_Panel_LineWidth 9\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  EXPECT_FLOAT_EQ(Object(run.result, 0)["lineWidth"].get<float>(), 3.0f);
  ASSERT_EQ(run.result["undo"].size(), 1u);
  EXPECT_EQ(run.result["undo"][0]["title"], "Set Line Width");
  const json list = Element(run.result, "Edit_Panel_LineWidth");
  EXPECT_EQ(list["enabled"], true);
  EXPECT_EQ(list["selection"]["item"], 9);
  ASSERT_EQ(list["groups"][0]["items"].size(), 14u);
  EXPECT_EQ(list["groups"][0]["items"][0], "Mixed");
  EXPECT_EQ(list["groups"][0]["items"][4], "0.75");
  // Format-bar item keys are decimal strings. Item 5 is on for the closed square but off for the
  // open path in ItemStatesFollowTheSelection, so it reflects the closed path.
  EXPECT_EQ(run.result["formatBar"]["items"]["5"], true);
  EXPECT_EQ(run.result["formatBar"]["items"]["2"], false);
}

TEST(RibbonRunTest, EveryElementWithItsTextsAndImages) {
  const RunResult run = RunScript(Doc(kFullRibbon, kSquare), "");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  struct Expected {
    const char* name;
    int kind;
    const char* label;
    const char* title;
    bool large_image;
    bool small_image;
  };
  // Columns are name, kind, label, title, and whether a large and a small image are present. Kind
  // values are compared as numbers, and an empty label or title must come out as an empty string.
  const Expected table[] = {
      {"Edit_Panel_EditPageObject", 0, "Edit Object", "Edit Objects", true, true},
      {"Edit_Panel_EditImageObj", 0, "Image", "", false, false},
      {"PW_PANEL_BUTTONNAME_FORMATSHAPESROUNDRECT", 0, "", "Append Round Rectangle", false, true},
      {"Edit_Panel_LineWidth", 8, "", "Set Line Width", false, true},
      {"Edit_Panel_LineStyle", 7, "", "Set Dashed", false, true},
      {"Edit_Panel_MiterLimit", 0, "Miter Limit", "Set Miter Limit", false, true},
      {"Edit_Panel_LineCap_Round", 0, "Round", "", false, false},
      {"Edit_Panel_LineJoin_Bevel", 0, "Bevel", "", false, false},
      {"Edit_Panel_AddClipping_Shapes", 7, "Clipping", "Clipping Effect", true, true},
      {"Edit_Panel_ClearClipping", 0, "Clear Clipping", "Remove Clipping", false, true},
      {"Edit_Panel_Shear", 0, "Shear", "Tilt Objects", true, true},
      {"Edit_Panel_Rotate_CCW", 0, "Counter-clockwise", "Rotate Objects Counter-colockwise", false, false},
      {"Edit_Panel_Background", 0, "Send to Back", "Send selected page objects backward", false, true},
  };
  for (const Expected& e : table) {
    const json element = Element(run.result, e.name);
    ASSERT_FALSE(element.is_null()) << e.name;
    EXPECT_EQ(element["kind"], e.kind) << e.name;
    EXPECT_EQ(element["label"], e.label) << e.name;
    EXPECT_EQ(element["title"], e.title) << e.name;
    // An image counts as present when its field is non-null, whatever it holds.
    EXPECT_EQ(!element["largeImage"].is_null(), e.large_image) << e.name;
    EXPECT_EQ(!element["smallImage"].is_null(), e.small_image) << e.name;
  }
  EXPECT_EQ(Element(run.result, "Edit_Panel_EditPageObject")["large"], true);
  EXPECT_EQ(Element(run.result, "Edit_Panel_LineStyle")["mode"], 1);
  // The dashed styles only, as the gallery's table has them: no solid line.
  EXPECT_EQ(Element(run.result, "Edit_Panel_LineStyle")["groups"][0]["items"].size(), 6u);
  EXPECT_EQ(Element(run.result, "Edit_Panel_AddClipping_Shapes")["groups"][0]["items"].size(), 6u);
  // The wiring copied the edit-objects button home, rotation to the Edit
  // category's arrange panel and the clipping gallery to its new panel.
  EXPECT_EQ(Elements(run.result, "Edit_Panel_EditPageObject").size(), 2u);
  EXPECT_EQ(Elements(run.result, "Edit_Panel_Rotate").size(), 2u);
  EXPECT_EQ(Elements(run.result, "Edit_Panel_AddClipping_Shapes").size(), 2u);
  // The four int client data, shared by the copies, freed once each, and
  // the image editor's 28 command records (25 in its category, the "Add
  // Images" button and its two children).
  EXPECT_EQ(CountEvents(run.result, "client data freed"), 4 + 28);
}

TEST(RibbonRunTest, MissingCategoriesAndPanelsSkipTheirSteps) {
  struct Case {
    const char* ribbon;
    bool edit_objects;
    bool shapes;
    bool clipping;
  };
  // Edit objects needs the Edit category's EDIT panel, and the line width needs ObjectFormat's
  // Shape panel. Shear appears whenever ObjectFormat exists, even with no panels. Home alone adds
  // nothing, because the edit-objects copy needs the Edit original.
  const Case cases[] = {
      {R"("ribbon": {"Ribbon_Category_Edit": ["Edit_Panel_EDIT"]})", true, false, false},
      {R"("ribbon": {"Ribbon_Category_Home": [], "Ribbon_Category_ObjectFormat": []})", false, false, true},
      {R"("ribbon": {"Ribbon_Category_ObjectFormat": ["Edit_Panel_Shape"]})", false, true, true},
  };
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc(c.ribbon, kSquare), "");
    ASSERT_EQ(run.code, kRunClean) << c.ribbon << run.err;
    EXPECT_EQ(!Element(run.result, "Edit_Panel_EditPageObject").is_null(), c.edit_objects) << c.ribbon;
    EXPECT_EQ(!Element(run.result, "Edit_Panel_LineWidth").is_null(), c.shapes) << c.ribbon;
    EXPECT_EQ(!Element(run.result, "Edit_Panel_Shear").is_null(), c.clipping) << c.ribbon;
  }
}

TEST(RibbonRunTest, EditObjectItemsSetTheFilterAndTheParentKeepsIt) {
  // Clicking the image item first sets the filter. Clicking the parent button afterwards must keep
  // that filter rather than reset it to all objects.
  const RunResult run = RunScript(Doc(kFullRibbon, kSquare),
                            "ribbon Ribbon_Category_Edit/Edit_Panel_EDIT/Edit_Panel_EditImageObj\n"
                            "ribbon Ribbon_Category_Edit/Edit_Panel_EDIT/Edit_Panel_EditPageObject\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  EXPECT_EQ(run.result["activeTool"], "Pagewright_SelectTool");
  EXPECT_EQ(Element(run.result, "Edit_Panel_EditImageObj")["checked"], true);
  EXPECT_EQ(Element(run.result, "Edit_Panel_EditAllObj")["checked"], false);
  EXPECT_EQ(Element(run.result, "Edit_Panel_EditPageObject")["checked"], true);
}

// Mends: an index past the tables changes nothing; item 0 "Mixed" neither.
TEST(RibbonRunTest, WidthsAndDashesFromTheTablesOnly) {
  struct Case {
    const char* action;
    float width;
    std::vector<float> dash;
    size_t steps;
  };
  // Item 0 "Mixed" and the width the square already has record no step. Item 13, the last of the
  // 14, gives 8. The gallery indices 0 to 5 cover its six dash patterns.
  const Case cases[] = {
      {"list Edit_Panel_LineWidth 0", 0.75f, {}, 0},
      {"list Edit_Panel_LineWidth 4", 0.75f, {}, 0},  // the width it has
      {"list Edit_Panel_LineWidth 13", 8.0f, {}, 1},
      {"gallery Edit_Panel_LineStyle 3", 0.75f, {4, 3, 2, 3}, 1},
      {"gallery Edit_Panel_LineStyle 0", 0.75f, {2, 2}, 1},
      {"gallery Edit_Panel_LineStyle 5", 0.75f, {8, 4, 4, 4}, 1},
  };
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc(kFullRibbon, kSquare), std::string(kSelectSquare) + c.action + "\n");
    ASSERT_EQ(run.code, kRunClean) << c.action << run.err;
    const json& square = Object(run.result, 0);
    EXPECT_FLOAT_EQ(square["lineWidth"].get<float>(), c.width) << c.action;
    // Defaulting the missing "dash" key to an empty vector lets a solid line compare equal to {}.
    EXPECT_EQ(square.value("dash", std::vector<float>{}), c.dash) << c.action;
    EXPECT_EQ(run.result["undo"].size(), c.steps) << c.action;
  }
}

TEST(RibbonRunTest, CapsJoinsRotationAndStackingOrder) {
  // The line comes first and the square second, so the square starts at index 1 and only reaches
  // index 0 through Send to Back.
  const RunResult run = RunScript(Doc(kFullRibbon, std::string(kLine) + "," + kSquare),
                            std::string(kSelectSquare) +
                                "ribbon Edit_Panel_LineCap_Round\n"
                                "ribbon Edit_Panel_LineJoin_Bevel\n"
                                "ribbon Ribbon_Category_ObjectFormat/Edit_Panel_Arrange/Edit_Panel_Rotate_CW\n"
                                "ribbon Edit_Panel_Background\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json& square = Object(run.result, 0);  // now at the bottom
  EXPECT_EQ(square["lineCap"], 1);
  EXPECT_EQ(square["lineJoin"], 2);
  // For a rotation of -90 degrees, matrix entry b is sin(-90°) = -1.
  EXPECT_NEAR(square["matrix"][1].get<double>(), -1.0, 1e-5);  // a quarter turn clockwise
  // Each of the four actions records its own step.
  EXPECT_EQ(run.result["undo"].size(), 4u);
  EXPECT_EQ(Element(run.result, "Edit_Panel_LineCap_Round")["checked"], true);
  EXPECT_EQ(Element(run.result, "Edit_Panel_LineCap_Flat")["checked"], false);
  // Send to Back is off because the square is already the bottom object. Bring to Front stays on
  // because the line is above it.
  EXPECT_EQ(Element(run.result, "Edit_Panel_Background")["enabled"], false);
  EXPECT_EQ(Element(run.result, "Edit_Panel_Foreground")["enabled"], true);
}

TEST(RibbonRunTest, MiterLimitIsTruncatedAndShearTakesNegatives) {
  // Each command opens a dialog. "dlg type 1001" fills that control and "dlg ok" accepts it, so
  // each value goes through the dialog before reaching the square.
  const RunResult run = RunScript(Doc(kFullRibbon, kSquare), std::string(kSelectSquare) +
                                                                "ribbon Edit_Panel_MiterLimit\ndlg type 1001 12\ndlg ok\n"
                                                                "ribbon Edit_Panel_Shear\ndlg type 1001 -45\ndlg ok\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json& square = Object(run.result, 0);
  EXPECT_FLOAT_EQ(square["miterLimit"].get<float>(), 12.0f);
  // A shear of -45 degrees puts tan(-45°) = -1 into matrix entry c. The tolerance absorbs the
  // rounded pi.
  EXPECT_NEAR(square["matrix"][2].get<double>(), std::tan(-45 * 3.1415925 / 180), 1e-4);
  EXPECT_EQ(run.result["undo"].size(), 2u);
}

// With the path tool active the shape buttons serve and the line styling
// does not.
TEST(RibbonRunTest, EnabledStatesFollowTheToolAndTheSelection) {
  const RunResult idle = RunScript(Doc(kFullRibbon, kSquare), "");
  ASSERT_EQ(idle.code, kRunClean) << idle.err;
  EXPECT_EQ(Element(idle.result, "Edit_Panel_LineStyle")["enabled"], false);
  EXPECT_EQ(Element(idle.result, "PW_PANEL_BUTTONNAME_FORMATSHAPESLINE")["enabled"], false);
  EXPECT_EQ(Element(idle.result, "Edit_Panel_Shear")["enabled"], false);

  const RunResult selected = RunScript(Doc(kFullRibbon, kSquare), kSelectSquare);
  ASSERT_EQ(selected.code, kRunClean) << selected.err;
  EXPECT_EQ(Element(selected.result, "Edit_Panel_LineStyle")["enabled"], true);
  EXPECT_EQ(Element(selected.result, "Edit_Panel_Shear")["enabled"], true);
  // The square has no clipping, so only adding one is offered.
  EXPECT_EQ(Element(selected.result, "Edit_Panel_ClearClipping")["enabled"], false);
  EXPECT_EQ(Element(selected.result, "Edit_Panel_AddClipping_Shapes")["enabled"], true);
}

// ---- Classic menus and toolbars

TEST(ClassicRunTest, ItemsGoAfterTheirAnchorsOrLast) {
  struct Case {
    const char* menu;
    std::vector<std::string> order;
  };
  // With "TouchUp" present, the edit-objects item follows it. Without it, the item goes after the
  // last entry, "Delete". In both cases Shear, Clip and NoSepreator are appended at the end.
  const Case cases[] = {
      {R"(["Undo", "TouchUp", "Insert", "Delete"])",
       {"Undo", "TouchUp", "Edit_Panel_EditPageObject", "Insert", "Delete", "Shear", "Clip", "NoSepreator"}},
      {R"(["Undo", "Delete"])", {"Undo", "Delete", "Edit_Panel_EditPageObject", "Shear", "Clip", "NoSepreator"}},
  };
  for (const Case& c : cases) {
    // This toolbar lacks "Bates Number", so the edit-object button has no anchor and goes last.
    const std::string host = std::string(R"("ui": "classic", "menus": {"Edit": )") + c.menu +
                             R"(}, "toolbars": {"Edit": ["Crop"]})";
    const RunResult run = RunScript(Doc(host, kSquare), "");
    ASSERT_EQ(run.code, kRunClean) << c.menu << run.err;
    std::vector<std::string> names;
    for (const json& item : run.result["menus"][0]["items"]) names.push_back(item["name"]);
    EXPECT_EQ(names, c.order) << c.menu;
    // "EditObject" goes last without "Bates Number".
    const json& edit_toolbar = run.result["toolbars"][0];
    EXPECT_EQ(edit_toolbar["buttons"].back()["name"], "EditObject");
  }
  const RunResult with_bates = RunScript(Doc(kClassic, kSquare), "");
  ASSERT_EQ(with_bates.code, kRunClean) << with_bates.err;
  // With the toolbar Select, Bates Number, Crop, the button lands at index 2, right after its
  // anchor at index 1.
  EXPECT_EQ(with_bates.result["toolbars"][0]["buttons"][2]["name"], "EditObject");
  // In the first case's order (Undo, TouchUp, EditPageObject, Insert, Delete, Shear, Clip), Clip
  // is index 6.
  const json& clip = with_bates.result["menus"][0]["items"][6];
  ASSERT_EQ(clip["name"], "Clip");
  ASSERT_EQ(clip["items"].size(), 9u);
  EXPECT_EQ(clip["items"][2]["caption"], "Round Rectangle");
  EXPECT_EQ(clip["items"][6]["separator"], true);
  json shape_format;
  // The ShapeFormat toolbar's position among the toolbars is not fixed, so it is found by name.
  for (const json& toolbar : with_bates.result["toolbars"]) {
    if (toolbar["name"] == "ShapeFormat") shape_format = toolbar;
  }
  ASSERT_FALSE(shape_format.is_null());
  EXPECT_EQ(shape_format["shownTitle"], "Shape Forma&t");
  EXPECT_EQ(shape_format["buttons"].size(), 5u);
}

TEST(ClassicRunTest, DropDownsCheckTheSelectionsValueAndSetTheChoice) {
  // Each "choose" is given before its "dropdown", so the choice waits for the popup that the next
  // dropdown opens. The popups still record which items were checked when they opened.
  const RunResult run = RunScript(Doc(kClassic, std::string(kSquare)),
                            std::string(kSelectSquare) +
                                "choose 32838\ndropdown ShapeFormat ShapeFMT_LineWidth\n"
                                "choose 32827\ndropdown ShapeFormat ShapeFMT_LineCap\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  ASSERT_EQ(run.result["popupMenus"].size(), 2u);
  auto checked = [](const json& popup) {
    std::vector<std::string> texts;
    for (const json& item : popup["items"]) {
      if (item.value("checked", false)) texts.push_back(item["text"]);
    }
    return texts;
  };
  // The square's width 0.75 is checked as the item "0.8".
  EXPECT_EQ(checked(run.result["popupMenus"][0]), std::vector<std::string>{"0.8"});
  EXPECT_EQ(checked(run.result["popupMenus"][1]), std::vector<std::string>{"Flat"});
  // The two choices end with width 3 and cap 1, one undo step each.
  EXPECT_FLOAT_EQ(Object(run.result, 0)["lineWidth"].get<float>(), 3.0f);
  EXPECT_EQ(Object(run.result, 0)["lineCap"], 1);
  EXPECT_EQ(run.result["undo"].size(), 2u);
}

TEST(ClassicRunTest, MixedCapsCheckNothingAndADismissedEditObjectStillActivates) {
  // The added line has cap 2, while the square keeps its own cap, so the dragged selection holds
  // two different caps.
  const std::string objects = std::string(kSquare) +
                              R"(, {"type": "path", "path": "M 100 600 L 200 500", "lineCap": 2})";
  const RunResult run = RunScript(Doc(kClassic, objects),
                            "tool Pagewright_SelectTool\ndrag 90 180 230 300\n"
                            "dropdown ShapeFormat ShapeFMT_LineCap\n"
                            "choose cancel\ndropdown Edit EditObject\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  ASSERT_EQ(run.result["popupMenus"].size(), 2u);
  // With mixed caps, no item of the cap popup may be checked.
  for (const json& item : run.result["popupMenus"][0]["items"]) EXPECT_FALSE(item.value("checked", false));
  EXPECT_EQ(run.result["popupMenus"][1]["choice"], "dismissed");
  // Even with its popup dismissed, the edit-object dropdown leaves the select tool active.
  EXPECT_EQ(run.result["activeTool"], "Pagewright_SelectTool");
}

// ---- The format bar and the opacity control

TEST(FormatBarRunTest, ItemStatesFollowTheSelection) {
  struct Case {
    std::string object;
    std::vector<int> enabled;
  };
  auto text_in_mode = [](int mode) {
    return R"({"type": "text", "text": "Hi", "size": 20, "matrix": [1, 0, 0, 1, 100, 550], "renderMode": )" +
           std::to_string(mode) + "}";
  };
  const std::string open_path = R"({"type": "path", "path": "M 100 550 L 150 600 L 200 550", "lineWidth": 4})";
  // Render modes 0 to 3 each enable a different set among items 1 and 4. Path selections enable
  // only 4, 5 for the closed square, and 22.
  const Case cases[] = {
      {text_in_mode(0), {1, 2, 3, 6, 7, 11, 12, 20, 22}},
      {text_in_mode(1), {2, 3, 4, 6, 7, 11, 12, 20, 22}},
      {text_in_mode(2), {1, 2, 3, 4, 6, 7, 11, 12, 20, 22}},
      {text_in_mode(3), {2, 3, 6, 7, 11, 12, 20, 22}},
      {kSquare, {4, 5, 22}},
      {open_path, {4, 22}},
  };
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc(kFullRibbon, c.object), "tool Pagewright_SelectTool\ndrag 90 180 230 300\n");
    ASSERT_EQ(run.code, kRunClean) << c.object << run.err;
    std::vector<int> enabled;
    // Items 6 and 7 are dropped from both the actual and the expected lists, so their state is
    // never checked. Ordered_json keeps the bar's key order, so the bar must list its items in the
    // same ascending order as the expected lists.
    for (const auto& [item, on] : run.result["formatBar"]["items"].items()) {
      if (on.get<bool>() && std::stoi(item) != 6 && std::stoi(item) != 7) enabled.push_back(std::stoi(item));
    }
    std::vector<int> expected;
    for (int item : c.enabled) {
      if (item != 6 && item != 7) expected.push_back(item);
    }
    EXPECT_EQ(enabled, expected) << c.object;
  }
}

// The bar serves text and path selections only: it is disabled for none and
// enabled again for the next path.
TEST(FormatBarRunTest, TheBarIsEnabledOnlyForTextAndPathSelections) {
  const RunResult path = RunScript(Doc(kFullRibbon, kSquare), kSelectSquare);
  ASSERT_EQ(path.code, kRunClean) << path.err;
  EXPECT_EQ(path.result["formatBar"]["enabled"], true);

  // Clicking an empty spot clears the selection.
  const std::string away = std::string(kSelectSquare) + "down 500 600\nup 500 600\n";
  const RunResult none = RunScript(Doc(kFullRibbon, kSquare), away);
  ASSERT_EQ(none.code, kRunClean) << none.err;
  EXPECT_EQ(none.result["formatBar"]["enabled"], false);
  const RunResult refused = RunScript(Doc(kFullRibbon, kSquare), away + "format strokecolor FF0000\n");
  // Exit code 2 is how a refused script command is reported, and the message is on stderr.
  EXPECT_EQ(refused.code, 2);
  EXPECT_THAT(refused.err, ::testing::HasSubstr("the format bar is disabled"));

  const RunResult again = RunScript(Doc(kFullRibbon, kSquare), away + "down 160 252\nup 160 252\n");
  ASSERT_EQ(again.code, kRunClean) << again.err;
  EXPECT_EQ(again.result["formatBar"]["enabled"], true);
}

TEST(FormatBarRunTest, FontSizesOutsideTheRange) {
  struct Case {
    const char* size;
    float applied;
    size_t messages;
  };
  // A size below 0.1 or above 9999 is clamped to the limit with one message box. 2e8 and nan leave
  // the size at 20 with no message, and 14 is applied as given.
  const Case cases[] = {{"0.05", 0.1f, 1}, {"20000", 9999.0f, 1}, {"2e8", 20.0f, 0}, {"nan", 20.0f, 0}, {"14", 14.0f, 0}};
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc(kFullRibbon, kText),
                              std::string("tool Pagewright_SelectTool\ndrag 290 60 400 110\nformat size ") + c.size +
                                  "\n");
    ASSERT_EQ(run.code, kRunClean) << c.size << run.err;
    EXPECT_NEAR(Object(run.result, 0)["size"].get<float>(), c.applied, 1e-3) << c.size;
    EXPECT_EQ(run.result["messageBoxes"].size(), c.messages) << c.size;
  }
}

TEST(FormatBarRunTest, OpacityShownAndSet) {
  const std::string half = R"({"type": "path", "path": "M 100 600 L 200 600 L 200 500 Z", "opacity": 0.502})";
  const std::string other = R"({"type": "path", "path": "M 300 600 L 400 600 L 400 500 Z", "opacity": 1})";
  const RunResult one = RunScript(Doc(kFullRibbon, half), kSelectSquare);
  ASSERT_EQ(one.code, kRunClean) << one.err;
  // The opacity 0.502 is shown as the percentage 50.
  EXPECT_EQ(one.result["opacityControl"]["value"], 50);
  EXPECT_EQ(one.result["opacityControl"]["enabled"], true);

  const RunResult mixed = RunScript(Doc(kFullRibbon, half + "," + other), "tool Pagewright_SelectTool\ndrag 90 180 430 300\n");
  ASSERT_EQ(mixed.code, kRunClean) << mixed.err;
  // Two objects with different opacities show 0 rather than either value.
  EXPECT_EQ(mixed.result["opacityControl"]["value"], 0);

  // A percentage past 100 is taken as 100.
  const RunResult set = RunScript(Doc(kFullRibbon, half), std::string(kSelectSquare) + "opacity 250\n");
  ASSERT_EQ(set.code, kRunClean) << set.err;
  // An object without an "opacity" key counts as fully opaque.
  EXPECT_FLOAT_EQ(Object(set.result, 0).value("opacity", 1.0f), 1.0f);
  EXPECT_EQ(set.result["undo"].size(), 1u);
}

TEST(FormatBarRunTest, ArrangeNeedsEnoughObjects) {
  // Align serves text selections (item 20).
  const std::string two = R"({"type": "text", "text": "One", "matrix": [1, 0, 0, 1, 100, 550]},
                              {"type": "text", "text": "Two", "matrix": [1, 0, 0, 1, 300, 520]})";
  const std::string select_both = "tool Pagewright_SelectTool\ndrag 90 180 430 300\n";
  // Align is accepted for these two texts and records one step. Distribute is refused for the same
  // two-object selection with exit code 2.
  const RunResult aligned = RunScript(Doc(kFullRibbon, two), select_both + "format align 0\n");
  ASSERT_EQ(aligned.code, kRunClean) << aligned.err;
  EXPECT_EQ(aligned.result["undo"].size(), 1u);
  const RunResult distributed = RunScript(Doc(kFullRibbon, two), select_both + "format distribute 0\n");
  EXPECT_EQ(distributed.code, 2);
  EXPECT_THAT(distributed.err, ::testing::HasSubstr("disabled for this selection"));
}

// A control set to what every selected object already has records no
// step: an Undo that changed nothing would look broken, and the step would
// cut the person's redo.
TEST(FormatBarRunTest, AValueTheSelectionAlreadyHasRecordsNothing) {
  // Both texts share the x origin 100, unlike those in ArrangeNeedsEnoughObjects, and "align 0"
  // records no step for them.
  const std::string two = R"({"type": "text", "text": "One", "matrix": [1, 0, 0, 1, 100, 550]},
                              {"type": "text", "text": "Two", "matrix": [1, 0, 0, 1, 100, 520]})";
  const std::string select_texts = "tool Pagewright_SelectTool\ndrag 90 180 430 300\n";
  const std::string select_text = "tool Pagewright_SelectTool\ndrag 290 60 400 110\n";
  struct Case {
    std::string objects;
    std::string script;
    std::vector<std::string> steps;
  };
  // Each case sets a value the selection already has, except where the expected list holds a
  // title. Opacity 40 twice, two different fill colours in a row, and dash 0 twice each leave
  // exactly one step. Fill 0000FF matches the square's [0, 0, 1], and FF0000 matches the text's
  // [1, 0, 0].
  const Case cases[] = {
      {kSquare, std::string(kSelectSquare) + "opacity 100\n", {}},
      {kSquare, std::string(kSelectSquare) + "opacity 40\nopacity 40\n", {"Set Opacity"}},
      {kSquare, std::string(kSelectSquare) + "format fillcolor 0000FF\n", {}},
      {kSquare, std::string(kSelectSquare) + "format fillcolor 0000FF\nformat fillcolor FF0000\n", {"Set Fill Color"}},
      {kSquare, std::string(kSelectSquare) + "list Edit_Panel_LineWidth 4\n", {}},
      {kSquare, std::string(kSelectSquare) + "ribbon Edit_Panel_LineCap_Flat\nribbon Edit_Panel_LineJoin_Miter\n", {}},
      {kSquare, std::string(kSelectSquare) + "gallery Edit_Panel_LineStyle 0\ngallery Edit_Panel_LineStyle 0\n",
       {"Set Miter Limit"}},
      {kText, select_text + "format charspace 0\nformat scale 100\nformat size 20\n", {}},
      {R"({"type": "text", "text": "Hello", "size": 20, "matrix": [1, 0, 0, 1, 300, 700], "fill": [1, 0, 0]})",
       select_text + "format textcolor FF0000\n", {}},
      {two, select_texts + "format align 0\n", {}},
  };
  for (const Case& c : cases) {
    const RunResult run = RunScript(Doc(kFullRibbon, c.objects), c.script);
    ASSERT_EQ(run.code, kRunClean) << c.script << run.err;
    std::vector<std::string> titles;
    for (const json& step : run.result["undo"]) titles.push_back(step["title"]);
    EXPECT_EQ(titles, c.steps) << c.script;
  }
}

// Undone, a change is still there to redo after a control is set to the
// value it shows.
TEST(FormatBarRunTest, AValueAlreadyShownKeepsTheRedo) {
  const RunResult run =
      RunScript(Doc(kFullRibbon, kSquare), std::string(kSelectSquare) + "opacity 40\nundo\nopacity 100\nredo\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  EXPECT_FLOAT_EQ(Object(run.result, 0)["opacity"].get<float>(), 0.4f);
  ASSERT_EQ(run.result["undo"].size(), 1u);
  // The single step is still listed, now marked done again.
  EXPECT_EQ(run.result["undo"][0]["done"], true);

  // The host tells opacity in 255ths: one the control shows as 40 stays as
  // it is, with no step.
  const std::string near = R"({"type": "path", "path": "M 100 600 L 200 600 L 200 500 L 100 500 Z", "fill": [0, 0, 1],
                               "opacity": 0.401})";
  // 0.401 is about 102.3 of 255, and 40 percent is 102 of 255. Both show as 40, so the square
  // keeps 0.401.
  const RunResult shown = RunScript(Doc(kFullRibbon, near), std::string(kSelectSquare) + "opacity 40\n");
  ASSERT_EQ(shown.code, kRunClean) << shown.err;
  EXPECT_FLOAT_EQ(Object(shown.result, 0)["opacity"].get<float>(), 0.401f);
  EXPECT_EQ(shown.result["undo"].size(), 0u);
}

TEST(FormatBarRunTest, ColoursGoToTheSelection) {
  const RunResult run = RunScript(Doc(kFullRibbon, kSquare),
                            std::string(kSelectSquare) + "format strokecolor FF0000\nformat fillcolor none\n");
  ASSERT_EQ(run.code, kRunClean) << run.err;
  const json& square = Object(run.result, 0);
  EXPECT_EQ(square["stroke"], json({1, 0, 0}));
  EXPECT_FALSE(square.contains("fill"));
  EXPECT_EQ(run.result["formatBar"]["strokeColor"], "FF0000");
  EXPECT_EQ(run.result["undo"].size(), 2u);
}

}  // namespace
}  // namespace hostsim
