// Editing paths and clip paths with the real plug-in as a person does:
// sessions opened from the select tool, drags of points and sub-paths, the
// join prompt, the context menu, the Delete key, the steps on the undo list
// and what the session writes back when it ends.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of 300 x 200 at zoom 1: device (x, y) is page (x - 10, 210 - y).
// The red square spans device (50, 50) to (150, 150), its closing side drawn.
constexpr char kSquare[] = "M 40 60 L 140 60 L 140 160 L 40 160 L 40 60 Z";

std::string Page(const std::string& objects, const std::string& host = "{}") {
  return R"({"host": )" + host + R"(, "pages": [{"width": 300, "height": 200, "objects": [)" + objects + "]}]}";
}
std::string RedSquare() { return R"({"type": "path", "path": ")" + std::string(kSquare) + R"(", "fill": [1, 0, 0]})"; }

// Opens the path tool on the object under the device point, as a double
// click of the select tool does.
constexpr char kEditAt100[] = "tool Pagewright_SelectTool\ndblclick 100 100\n";

size_t Figures(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), 'M')); }

class PathEditingTest : public PlugInHostTest {
 protected:
  // The popup menu shown last; an empty record (dismissed, no items) when none was.
  hostsim::PopupMenuRecord LastMenu() const {
    const auto& shown = host_->popup_menus().shown();
    return shown.empty() ? hostsim::PopupMenuRecord{} : shown.back();
  }
  // Whether the item with the command (in a submenu too) was grey.
  static bool Grey(const std::vector<hostsim::PopupMenuItemRecord>& items, uint32_t command) {
    for (const auto& item : items) {
      if (item.kind == platform::MenuItemKind::Command && item.command == command) return item.grayed;
      if (item.kind == platform::MenuItemKind::Popup && !item.grayed && !Grey(item.items, command)) return false;
    }
    return true;
  }
  std::vector<uint32_t> Enabled(const hostsim::PopupMenuRecord& menu) const {
    std::vector<uint32_t> enabled;
    for (uint32_t command : {32799u, 32800u, 32801u, 32802u, 32803u, 32804u, 32819u, 32820u, 32821u, 32822u, 32823u}) {
      if (!Grey(menu.items, command)) enabled.push_back(command);
    }
    return enabled;
  }
};

TEST_F(PathEditingTest, LeavingASessionAtOncePutsACopyBackInPlaceWithoutARecord) {
  Start(Page(RedSquare() + R"(, {"type": "image", "width": 4, "height": 4, "matrix": [20, 0, 0, 20, 200, 20]})"));
  Run(kEditAt100);
  EXPECT_EQ(ActiveTool(), "Pagewright_PathTool");
  // While the session lasts, the module draws the path; the page holds the rest.
  EXPECT_EQ(Objects().size(), 1u);
  Run("tool Pagewright_SelectTool\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["path"], kSquare);
  EXPECT_EQ(objects[1]["type"], "image");
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(PathEditingTest, ADraggedCornerIsOneStepAndTheSessionOneRecord) {
  // Two corner drags pass as steps while the session is open; at its end
  // they leave the list and the session's record alone holds them, so every
  // Undo of the list changes something.
  Start(Page(RedSquare()));
  Run(std::string(kEditAt100) + "drag 50 50 30 30\ndrag 150 150 160 160\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Path", "Edit Path"));
  Run("undo\n");
  const std::string moved = "M 40 60 L 140 60 L 140 160 L 20 180 L 40 60 Z";
  Run("redo\ntool Pagewright_SelectTool\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
  const json edited = Objects();
  EXPECT_NE(edited[0]["path"], moved);
  EXPECT_EQ(edited[0]["fill"], json::array({1, 0, 0}));
  Run("undo\n");
  EXPECT_EQ(Objects()[0]["path"], kSquare);
  Run("redo\n");
  EXPECT_EQ(Objects(), edited);
  TearDown();

  // Every change undone inside the session: the object is as it came and
  // the session records nothing.
  Start(Page(RedSquare()));
  Run(std::string(kEditAt100) + "drag 50 50 30 30\ndrag 150 150 160 160\nundo 2\ntool Pagewright_SelectTool\n");
  EXPECT_THAT(UndoList(), IsEmpty());
  EXPECT_EQ(Objects()[0]["path"], kSquare);
  TearDown();

  // One drag, undone and redone inside the session.
  Start(Page(RedSquare()));
  Run(std::string(kEditAt100) + "drag 50 50 30 30\nundo\nredo\ntool Pagewright_SelectTool\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
  EXPECT_EQ(Objects()[0]["path"], moved);
  Run("undo\n");
  EXPECT_EQ(Objects()[0]["path"], kSquare);
  Run("redo\n");
  EXPECT_EQ(Objects()[0]["path"], moved);
}

// A press in a session that moves nothing (on a side, a corner or inside
// the fill, in the path or the clip editor) is no step, so the person's
// undone steps can still be redone when the session ends.
TEST_F(PathEditingTest, APressThatMovesNothingLeavesTheRedoBranch) {
  // The small square spans device (210, 150) to (250, 190).
  const std::string small = R"({"type": "path", "path": "M 200 20 L 240 20 L 240 60 L 200 60 Z", "fill": [0, 0, 1]})";
  const std::string clipped = R"({"type": "path", "path": ")" + std::string(kSquare) +
                              R"(", "fill": [1, 0, 0], "clip": "M 30 50 L 150 50 L 150 170 L 30 170 Z"})";
  const struct {
    const char* what;
    std::string object;
    const char* open;
  } kCases[] = {
      {"path", RedSquare(), "dblclick 100 100\n"},
      {"clip", clipped, "down 100 100\nup 100 100\nchoose 32797\nrdown 100 100\nrup 100 100\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Start(Page(c.object + ", " + small));
    Run("tool Pagewright_SelectTool\ndown 230 170\nup 230 170\nkey Right\nundo\n");
    const std::vector<std::string> undone = UndoList();
    ASSERT_EQ(undone.size(), 1u);
    ASSERT_EQ(undone[0].front(), '(');
    const json before = Objects();
    Run(std::string(c.open) + "down 50 100\nup 50 100\ndown 50 50\nup 50 50\ndown 100 100\nup 100 100\n" +
        "tool Pagewright_SelectTool\n");
    EXPECT_EQ(UndoList(), undone);
    EXPECT_EQ(Objects(), before);
    Run("redo\n");
    EXPECT_NE(Objects(), before);
    TearDown();
  }
}

TEST_F(PathEditingTest, AStepOfAnEndedSessionLeavesTheNextSessionsPathAlone) {
  // Another square on top, right of the first: device (200, 70) to (280, 150).
  Start(Page(RedSquare() + R"(, {"type": "path", "path": "M 190 60 L 270 60 L 270 140 L 190 140 L 190 60 Z",
                                 "fill": [0, 0, 1]})"));
  Run(std::string(kEditAt100) + "drag 50 50 30 30\ntool Pagewright_SelectTool\n");
  // The first session's record undone; then a session on the other square,
  // with no step of the first session left to undo into it.
  Run("undo\ndblclick 240 110\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_PathTool");
  EXPECT_THAT(UndoList(), ElementsAre("(Edit Shape object)"));
  Run("drag 280 70 290 60\ntool Pagewright_SelectTool\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["path"], kSquare);
  EXPECT_EQ(objects[1]["path"], "M 190 60 L 270 60 L 280 150 L 190 140 L 190 60 Z");
}

TEST_F(PathEditingTest, UndoingAPageRecordDuringASessionEndsTheSessionFirst) {
  // The square at the bottom, a text above it. The square is moved, then
  // edited: while the session holds it out of the page, the move is undone.
  const std::string text = R"({"type": "text", "text": "Plan", "size": 20, "matrix": [1, 0, 0, 1, 200, 170]})";
  Start(Page(RedSquare() + ", " + text));
  Run("tool Pagewright_SelectTool\ndrag 100 100 120 80\ndblclick 120 80\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
  Run("undo\n");
  // The square is back and in its place, the text untouched, one of each.
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["path"], kSquare);
  EXPECT_EQ(objects[1]["type"], "text");
  EXPECT_THAT(UndoList(), ElementsAre("(Move Objects)"));
  Run("redo\n");
  objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["path"], "M 60 80 L 160 80 L 160 180 L 60 180 L 60 80 Z");
  EXPECT_EQ(objects[1]["type"], "text");
  TearDown();

  // A drawn rectangle edited and changed: the first undo takes the step
  // back in the session; the next ends the session, whose record it undoes;
  // the one after takes the rectangle away, and nothing comes back twice.
  Start(Page(text));
  Run("gallery Button_Shapes 1\ndrag 50 50 150 100\ndblclick 100 50\ndrag 150 100 170 120\nundo\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_PathTool");
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object", "(Edit Path)"));
  // The session changed nothing in the end: it records nothing, and the
  // same Undo takes the rectangle away.
  Run("undo\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_THAT(UndoList(), ElementsAre("(Add new shape object)"));
  objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["type"], "text");
  Run("redo\n");
  objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["path"], "M 40 160 L 140 160 L 140 110 L 40 110 L 40 160 Z");
}

// An undo or redo under the draw-path tool selects what it put back, and the
// path tool picked next opens a session on the square left as its target.
// The session takes over the selection: what was selected is no longer
// changed through the opacity control while the square is out of the page,
// which would record the change at a place that shifts when the square comes
// back, and undoing every step gives the loaded page.
TEST_F(PathEditingTest, ASessionDropsASelectionAnUndoLeftUnderAnotherTool) {
  const std::string text = R"({"type": "text", "text": "Plan", "size": 20, "matrix": [1, 0, 0, 1, 200, 170]})";
  const struct {
    const char* what;
    const char* script;
  } routes[] = {
      {"an undo", "dblclick 100 100\ntool Pagewright_SelectTool\ndown 220 32\nup 220 32\nopacity 50\n"
                  "tool Pagewright_DrawPathTool\nundo\n"},
      // A text added by a double click on the empty page, then the square edited.
      {"a redo", "dblclick 250 150\ntype A\ndblclick 100 100\ntool Pagewright_DrawPathTool\nundo\nredo\n"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    Start(Page(RedSquare() + ", " + text));
    const json original = Objects();
    Run(std::string("tool Pagewright_SelectTool\n") + route.script + "tool Pagewright_PathTool\n");
    ASSERT_EQ(ActiveTool(), "Pagewright_PathTool");
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(hostsim::ParseScript("opacity 30\n", &actions, &error)) << error;
    EXPECT_FALSE(hostsim::RunScript(actions, host_.get(), &error));
    EXPECT_THAT(error, ::testing::HasSubstr("the opacity control is disabled"));
    Run("tool Pagewright_SelectTool\n");
    const std::vector<std::string> steps = UndoList();
    const auto done = std::count_if(steps.begin(), steps.end(), [](const std::string& t) { return t[0] != '('; });
    if (done > 0) Run("undo " + std::to_string(done) + "\n");
    EXPECT_EQ(Objects(), original);
    EXPECT_THAT(host_->errors(), IsEmpty());
  }
}

TEST_F(PathEditingTest, DroppingAnOpenEndOnAnotherAsksToJoinThem) {
  const std::string three = R"({"type": "path", "path": "M 40 160 L 90 160 L 90 110 L 40 110"})";
  const std::string two = R"({"type": "path", "path": "M 40 160 L 90 160 L 90 110"})";
  const struct {
    std::string object;
    std::string answer;
    std::string path;
    bool asked;
  } kCases[] = {
      {three, "answer ok\n", "M 40 160 L 90 160 L 90 110 L 40 160 Z", true},
      {three, "answer cancel\n", "M 40 160 L 90 160 L 90 110 L 40 160", true},
      // Two segments of one sub-path are not joined end to end.
      {two, "", "M 40 160 L 90 160 L 40 160", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.object + c.answer);
    Start(Page(c.object));
    // The open end: device (50, 100) for the three segments, (100, 100) for two.
    const std::string from = c.asked ? "50 100" : "100 100";
    Run("tool Pagewright_SelectTool\ndblclick 100 75\n" + c.answer + "drag " + from + " 50 50\n" +
        "tool Pagewright_SelectTool\n");
    const auto& boxes = host_->message_boxes().shown();
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, u"Connect these two lines together?");
      EXPECT_EQ(boxes[0].type, 49u);
    }
    EXPECT_EQ(Objects()[0]["path"], c.path);
    EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
    TearDown();
  }
}

TEST_F(PathEditingTest, TheContextMenuOffersWhatSuitsThePointer) {
  // A straight side, a curve and an open end: device (50, 50) to (150, 50)
  // straight, then a curve down to (150, 150).
  Start(Page(R"({"type": "path", "path": "M 40 160 L 140 160 C 180 140 180 80 140 60"})"));
  Run("tool Pagewright_SelectTool\ndblclick 100 50\n");
  const struct {
    const char* where;
    std::vector<uint32_t> enabled;
  } kCases[] = {
      // Empty space inside the edited box: only the "Add" commands and "Exit".
      {"60 120", {32819, 32820, 32821, 32822, 32823}},
      // A straight segment: delete it, or make it a curve.
      {"100 50", {32799, 32803, 32819, 32820, 32821, 32822, 32823}},
      // A curve: delete it, or make it straight.
      {"180 100", {32799, 32802, 32819, 32820, 32821, 32822, 32823}},
      // An end point: insert a segment there.
      {"50 50", {32800, 32801, 32819, 32820, 32821, 32822, 32823}},
      // A Bezier control point: nothing but the "Add" commands and "Exit".
      {"190 70", {32819, 32820, 32821, 32822, 32823}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.where);
    Run(std::string("rdown ") + c.where + "\nrup " + c.where + "\n");
    EXPECT_EQ(Enabled(LastMenu()), c.enabled);
    EXPECT_EQ(LastMenu().choice, 0u);  // nothing chosen: dismissed
  }
  // The menu opens where the pointer is, on the screen.
  EXPECT_EQ(LastMenu().position, (platform::Point{190, 70}));
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(PathEditingTest, EachModelCommandOfTheContextMenuIsOneStep) {
  const std::string open = R"({"type": "path", "path": "M 40 160 L 140 160 L 140 60"})";
  const struct {
    std::string object;
    std::string where;
    uint32_t command;
    std::string path;
    std::string edit_at = "100 50";  // a point on the path, for the double click
  } kCases[] = {
      {open, "100 50", 32799, "M 140 160 L 140 60"},                          // delete the segment
      {open, "150 100", 32803, "M 40 160 L 140 160 C 140 126.666672 140 93.3333359 140 60"},
      {open, "50 50", 32800, "M 45 155 L 40 160 L 140 160 L 140 60"},          // insert a line at the start
      {open, "150 150", 32801, "M 40 160 L 140 160 L 140 60 C 145 55 150 50 155 45"},
      {open, "100 100", 32804, "M 40 160 L 140 160 L 140 60 L 40 160 Z"},      // close it (its mark)
      // A quarter of the way along the curve, away from its sub-path's mark.
      {R"({"type": "path", "path": "M 40 160 C 60 180 120 180 140 160"})", "71 39", 32802, "M 40 160 L 140 160",
       "100 35"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    Start(Page(c.object));
    Run("tool Pagewright_SelectTool\ndblclick " + c.edit_at + "\nchoose " + std::to_string(c.command) + "\nrdown " + c.where +
        "\nrup " + c.where + "\ntool Pagewright_SelectTool\n");
    EXPECT_EQ(LastMenu().choice, c.command);
    EXPECT_EQ(Objects()[0]["path"], c.path);
    EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
    TearDown();
  }
}

// A ring closed the usual way, by the close alone, is edited as a person
// sees it: its closing side is hit, deleted and converted like the others,
// and every edit gives what the same ring with its closing side drawn gives.
// Left alone it is written back as it came.
TEST_F(PathEditingTest, TheImplicitCloseOfARingIsASideLikeTheOthers) {
  constexpr char kImplicit[] = "M 40 60 L 140 60 L 140 160 L 40 160 Z";
  const struct {
    const char* what;
    const char* gesture;
    const char* path;
  } kCases[] = {
      {"right side deleted", "choose 32799\nrdown 150 100\nrup 150 100\n", "M 140 160 L 40 160 L 40 60 L 140 60"},
      {"closing side deleted", "choose 32799\nrdown 50 100\nrup 50 100\n", "M 40 60 L 140 60 L 140 160 L 40 160"},
      {"closing side deleted by key", "move 50 100\nkey Delete\n", "M 40 60 L 140 60 L 140 160 L 40 160"},
      {"closing side made a curve", "choose 32803\nrdown 50 100\nrup 50 100\n",
       "M 40 60 L 140 60 L 140 160 L 40 160 C 40 126.666672 40 93.3333359 40 60 Z"},
  };
  for (const auto& c : kCases) {
    for (const char* ring : {kImplicit, kSquare}) {
      SCOPED_TRACE(std::string(c.what) + " of " + ring);
      Start(Page(R"({"type": "path", "path": ")" + std::string(ring) + R"(", "fill": [1, 0, 0]})"));
      Run(std::string(kEditAt100) + c.gesture + "tool Pagewright_SelectTool\n");
      EXPECT_EQ(Objects()[0]["path"], c.path);
      EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
      EXPECT_THAT(host_->errors(), IsEmpty());
      TearDown();
    }
  }
  // Opened, clicked and left, it is written back as it came.
  Start(Page(R"({"type": "path", "path": ")" + std::string(kImplicit) + R"(", "fill": [1, 0, 0]})"));
  Run(std::string(kEditAt100) + "down 150 100\nup 150 100\ntool Pagewright_SelectTool\n");
  EXPECT_EQ(Objects()[0]["path"], kImplicit);
}

TEST_F(PathEditingTest, AddCommandsDrawAShapeIntoTheEditedPath) {
  Start(Page(RedSquare()));
  // "Add rectangle", dragged beside the square; back in the path tool the
  // rectangle is part of the edited path.
  Run(std::string(kEditAt100) + "choose 32820\nrdown 60 120\nrup 60 120\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  Run("drag 200 60 260 100\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_PathTool");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Path"));
  Run("tool Pagewright_SelectTool\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);  // no new object
  EXPECT_EQ(objects[0]["path"], std::string(kSquare) + " M 190 150 L 250 150 L 250 110 L 190 110 L 190 150 Z");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
}

TEST_F(PathEditingTest, ExitLeavesForTheSelectToolAndBringsTheRibbonBack) {
  Start(Page(RedSquare()));
  hostsim::Ribbon& ribbon = host_->ribbon();
  const hostsim::RibbonCategory* before = ribbon.active_category();
  Run(kEditAt100);
  EXPECT_TRUE(ribbon.format_bar().shown);
  EXPECT_EQ(ribbon.format_bar().title, u"Text Tools");
  ASSERT_NE(ribbon.active_category(), nullptr);
  EXPECT_EQ(ribbon.active_category()->name, hostsim::Ribbon::kFormatCategory);
  Run("choose 32823\nrdown 60 120\nrup 60 120\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_FALSE(ribbon.format_bar().shown);
  EXPECT_EQ(ribbon.active_category(), before);
  EXPECT_EQ(Objects()[0]["path"], kSquare);
}

TEST_F(PathEditingTest, DeleteRemovesWhatIsUnderThePointer) {
  const std::string two = R"({"type": "path", "path": "M 40 160 L 140 160 M 40 110 L 140 110 L 140 60"})";
  const struct {
    std::string moves;
    std::string path;  // empty: nothing deleted
  } kCases[] = {
      {"move 100 50\n", "M 40 110 L 140 110 L 140 60"},        // the first sub-path's only segment
      {"move 150 125\n", "M 40 160 L 140 160 M 40 110 L 140 110"},  // a segment of the second
      {"move 50 50\n", ""},                                     // a point: nothing, the key answers 0
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moves);
    Start(Page(two));
    Run("tool Pagewright_SelectTool\ndblclick 100 50\n" + c.moves + "key Delete\ntool Pagewright_SelectTool\n");
    if (c.path.empty()) {
      EXPECT_THAT(UndoList(), IsEmpty());
      EXPECT_EQ(Objects()[0]["path"], "M 40 160 L 140 160 M 40 110 L 140 110 L 140 60");
    } else {
      EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
      EXPECT_EQ(Objects()[0]["path"], c.path);
    }
    TearDown();
  }
}

TEST_F(PathEditingTest, APathWithEverySubPathDeletedStaysAnEmptyObject) {
  Start(Page(RedSquare()));
  // The sub-path's mark lies at the middle of its box; the view repaints
  // with nothing left to frame.
  Run(std::string(kEditAt100) + "move 100 100\nkey Delete\n");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Path"));
  Run("tool Pagewright_SelectTool\n");
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["path"], "");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Shape object"));
}

TEST_F(PathEditingTest, AClipSubPathDeletedIsGoneFromTheClip) {
  // An image clipped by two rectangles: device (50, 50) to (100, 100) and
  // (150, 100) to (200, 150).
  Start(Page(R"({"type": "image", "width": 4, "height": 4, "matrix": [200, 0, 0, 150, 20, 20],
                 "clip": "M 40 110 L 90 110 L 90 160 L 40 160 Z M 140 60 L 190 60 L 190 110 L 140 110 Z"})"));
  // The double click makes the image the edit target (no image tool here).
  Run("tool Pagewright_SelectTool\ndblclick 75 75\ntool Pagewright_ClipPathTool\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_ClipPathTool");
  Run("move 75 75\nkey Delete\ntool Pagewright_SelectTool\n");
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["clip"], "M 140 60 L 190 60 L 190 110 L 140 110 Z");
  EXPECT_EQ(Figures(objects[0]["clip"]), 1u);
  EXPECT_THAT(UndoList(), ElementsAre("Edit object clippings"));
  Run("undo\n");
  EXPECT_EQ(Figures(Objects()[0]["clip"]), 2u);
}

TEST_F(PathEditingTest, ARectangleDrawnFromTheClipToolJoinsTheClipAtTheNextSession) {
  Start(Page(R"({"type": "image", "width": 4, "height": 4, "matrix": [200, 0, 0, 150, 20, 20],
                 "clip": "M 40 110 L 90 110 L 90 160 L 40 160 Z"})"));
  Run("tool Pagewright_SelectTool\ndblclick 75 75\ntool Pagewright_ClipPathTool\nchoose 32820\nrdown 75 75\n"
      "rup 75 75\ndrag 150 100 200 150\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_ClipPathTool");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Path"));
  Run("tool Pagewright_SelectTool\n");
  EXPECT_EQ(Objects()[0]["clip"], "M 40 110 L 90 110 L 90 160 L 40 160 Z M 140 110 L 190 110 L 190 60 L 140 60 L 140 110 Z");
  EXPECT_THAT(UndoList(), ElementsAre("Edit object clippings"));
}

TEST_F(PathEditingTest, APlugInLeavingDuringASessionPutsTheObjectBack) {
  Start(Page(RedSquare()));
  Run(kEditAt100);
  EXPECT_TRUE(Objects().empty());
  // The host lets the plug-in go while the document is still open.
  host_->UnloadPlugIn(hostsim::ExitOrder::PlugInFirst);
  EXPECT_THAT(host_->errors(), IsEmpty());
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Objects()[0]["path"], kSquare);
}

// A 300 x 300 page at zoom 1: device (x, y) is page (x - 10, 310 - y). The
// rectangle spans device (110, 60) to (190, 110).
constexpr char kRectangle[] = "M 100 250 L 180 250 L 180 200 L 100 200 Z";

std::string Page300(const std::string& objects, const std::string& host = "{}") {
  return R"({"host": )" + host + R"(, "pages": [{"width": 300, "height": 300, "objects": [)" + objects + "]}]}";
}

class HeldPathEditingTest : public PlugInHostTest {};

// A right click while the left button drags a point of the edited path (or
// clip path) opens no menu: a "Delete" of what is dragged would leave the
// drag writing into freed points. The drag goes on to its one step.
TEST_F(HeldPathEditingTest, TheContextMenuWaitsWhileAPointIsDragged) {
  struct Case {
    const char* what;
    const char* object;
    const char* open;
    const char* field;
  } cases[] = {
      {"path", R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]})",
       "dblclick 150 85\n", "path"},
      {"clip path",
       R"({"type": "image", "width": 4, "height": 4, "matrix": [260, 0, 0, 260, 20, 20],
           "clip": "M 100 250 L 180 250 L 180 200 L 100 200 Z"})",
       "dblclick 150 85\ntool Pagewright_ClipPathTool\n", "clip"},
  };
  for (const Case& c : cases) {
    for (const char* at : {"150 60", "150 85"}) {  // on a side, inside the figure
      SCOPED_TRACE(std::string(c.what) + " at " + at);
      Start(Page300(c.object));
      Run(std::string("tool Pagewright_SelectTool\n") + c.open + "down 190 60\nmove 195 55\nchoose 32799\nrdown " + at +
          "\nrup " + at + "\nmove 200 50\nmove 205 45\nup 205 45\nchoose cancel\ntool Pagewright_SelectTool\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      EXPECT_THAT(host_->popup_menus().shown(), IsEmpty());
      ASSERT_EQ(Objects().size(), 1u);
      EXPECT_EQ(Objects()[0][c.field], "M 100 250 L 195 265 L 180 200 L 100 200 Z");
      ASSERT_EQ(UndoList().size(), 1u);
      Run("undo\n");
      EXPECT_EQ(Objects()[0][c.field], std::string(kRectangle));
    }
  }
}

// A shape drawn from the path editor while the host's Undo changed the page:
// the Undo ends the drawing first, so no stale copy of the edited object
// comes back over whatever stands in its place.
TEST_F(HeldPathEditingTest, TheHostsUndoWhileAShapeIsDrawnFromTheEditorEndsTheDrawing) {
  // A blue square to the right, above the red one.
  const std::string blue =
      R"({"type": "path", "path": "M 200 100 L 260 100 L 260 40 L 200 40 Z", "fill": [0, 0, 1]})";
  const std::string red = R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]})";
  for (int undos : {1, 2}) {
    SCOPED_TRACE(undos);
    Start(Page300(red + ", " + blue));
    const json original = Objects();
    // The blue square to the back, then the red one's corner dragged and
    // "Add rectangle" chosen from its editor.
    Run("tool Pagewright_SelectTool\ndown 230 240\nup 230 240\nribbon Edit_Panel_Background\n"
        "dblclick 150 85\ndrag 190 60 205 45\nchoose 32820\nrdown 150 85\nrup 150 85\n");
    ASSERT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
    const json edited = Objects();
    Run("undo " + std::to_string(undos) + "\n");
    EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
    Run("drag 20 20 60 40\ntool Pagewright_SelectTool\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    const json after = Objects();
    ASSERT_EQ(after.size(), 2u);
    if (undos == 2) {
      EXPECT_EQ(after, original);
    } else {
      // The corner move is undone; the blue square stays at the back.
      EXPECT_EQ(after[0]["fill"], original[1]["fill"]);
      EXPECT_EQ(after[1]["path"], original[0]["path"]);
    }
    Run("redo " + std::to_string(undos) + "\n");
    EXPECT_EQ(Objects(), edited);
    EXPECT_THAT(host_->errors(), IsEmpty());
  }
}

// "Add clip path" from the object's context menu, the classic menu and the
// ribbon's gallery: the rectangle the person draws becomes the object's clip
// (beside the clip it had), recorded as one page step.
TEST_F(HeldPathEditingTest, AnAddedClipShapeBecomesTheObjectsClip) {
  const char* objects[] = {
      R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0])",
      R"({"type": "image", "width": 2, "height": 2, "matrix": [80, 0, 0, 50, 100, 200])",
      R"({"type": "text", "text": "Held", "size": 40, "matrix": [1, 0, 0, 1, 100, 210])",
  };
  struct Route {
    const char* what;
    const char* host;
    const char* script;
  } routes[] = {
      {"context menu", "{}", "choose 32855\nrdown 150 89\nrup 150 89\n"},
      {"classic menu", R"({"ui": "classic", "menus": {"Edit": ["Insert"]}})",
       "down 150 89\nup 150 89\nmenu Edit Clip Rectangle\n"},
      {"ribbon", "{}", "down 150 89\nup 150 89\ntab Ribbon_Category_ObjectFormat\ngallery Ribbon_Category_ObjectFormat/Edit_Panel_Clipping/Edit_Panel_AddClipping_Shapes 2\n"},
  };
  const std::string drawn = "M 110 240 L 160 240 L 160 210 L 110 210 L 110 240 Z";
  const std::string old_clip = "M 90 190 L 200 190 L 200 260 L 90 260 Z";
  for (const char* object : objects) {
    for (const Route& route : routes) {
      for (bool clipped : {false, true}) {
        SCOPED_TRACE(std::string(object) + " " + route.what + (clipped ? " clipped" : ""));
        Start(Page300(std::string(object) + (clipped ? R"(, "clip": ")" + old_clip + "\"}" : "}"), route.host));
        const json original = Objects();
        Run(std::string("tool Pagewright_SelectTool\n") + route.script + "drag 120 70 170 100\ntool Pagewright_SelectTool\n");
        EXPECT_THAT(host_->errors(), IsEmpty());
        ASSERT_EQ(Objects().size(), 1u);
        EXPECT_EQ(Objects()[0]["clip"], clipped ? old_clip + " " + drawn : drawn);
        EXPECT_THAT(UndoList(), ElementsAre("Edit object clippings"));
        Run("undo\n");
        EXPECT_EQ(Objects(), original);
      }
    }
  }
}

// The path tool edits a path object only. A clip session (every route to
// one) leaves its object the edit target, an image or a text; the path tool
// picked next opens no session on it, changes nothing and hands the host no
// such object as a path. Under a held left button "Add clip path" waits.
TEST_F(HeldPathEditingTest, ThePathToolPickedAfterAClipSessionLeavesAnObjectThatIsNoPathAlone) {
  const char* objects[] = {
      R"({"type": "image", "width": 2, "height": 2, "matrix": [80, 0, 0, 50, 100, 200])",
      R"({"type": "text", "text": "Held", "size": 40, "matrix": [1, 0, 0, 1, 100, 210])",
  };
  constexpr char kClip[] = R"(, "clip": "M 90 190 L 200 190 L 200 260 L 90 260 Z"})";
  constexpr char kClassic[] = R"({"ui": "classic", "menus": {"Edit": ["Insert"]}})";
  constexpr char kGallery[] =
      "tab Ribbon_Category_ObjectFormat\ngallery Ribbon_Category_ObjectFormat/Edit_Panel_Clipping/"
      "Edit_Panel_AddClipping_Shapes 2\n";
  struct Route {
    const char* what;
    const char* host;
    std::string script;
  } routes[] = {
      {"context menu", "{}", "choose 32855\nrdown 150 89\nrup 150 89\n"},
      {"context menu, edit clip", "{}", "choose 32797\nrdown 150 89\nrup 150 89\n"},
      {"classic menu", kClassic, "down 150 89\nup 150 89\nmenu Edit Clip Rectangle\n"},
      {"classic menu, held", kClassic, "down 150 89\nmenu Edit Clip Rectangle\nup 150 89\n"},
      {"classic menu, held in a drag", kClassic, "down 150 89\nmove 155 92\nmenu Edit Clip Rectangle\nup 150 89\n"},
      {"ribbon", "{}", std::string("down 150 89\nup 150 89\n") + kGallery},
      {"ribbon, held", "{}", std::string("down 150 89\n") + kGallery + "up 150 89\n"},
      {"right after an undo", "{}", "choose 32797\nrdown 150 89\nrup 150 89\nmove 150 120\nkey Delete\nundo\n"},
  };
  for (const char* object : objects) {
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(object) + " " + route.what);
      Start(Page300(object + std::string(kClip), route.host));
      const json original = Objects();
      Run(std::string("tool Pagewright_SelectTool\n") + route.script);
      if (std::string(route.what).find("held") != std::string::npos) {
        EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
      }
      Run("tool Pagewright_PathTool\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      // Nothing to edit: a press leaves for the select tool.
      Run("down 150 89\nup 150 89\ntool Pagewright_SelectTool\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      EXPECT_EQ(Objects(), original);
      const std::vector<std::string> steps = UndoList();
      const auto done = std::count_if(steps.begin(), steps.end(), [](const std::string& t) { return t[0] != '('; });
      if (done > 0) Run("undo " + std::to_string(done) + "\n");
      EXPECT_EQ(Objects(), original);
      EXPECT_THAT(host_->errors(), IsEmpty());
    }
  }
}

// A shape drawn for one object's clip and left by another tool becomes that
// object's clip at once, one step, and joins no other object's path.
TEST_F(HeldPathEditingTest, AClipShapeLeftForAnotherToolBecomesItsObjectsClip) {
  Start(Page300(R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]},
                   {"type": "image", "width": 4, "height": 4, "matrix": [60, 0, 0, 60, 250, 150]})"));
  const json original = Objects();
  // "Add clip path", polygon (32858) or closed curve (32859), on the image;
  // two sides clicked; another tool taken; then the red square's points
  // edited and left unchanged.
  for (const char* command : {"32858", "32859"}) {
    for (const char* leave : {"tool Pagewright_SelectTool", "tool Pagewright_PathTool"}) {
      SCOPED_TRACE(std::string(command) + " " + leave);
      Start(Page300(R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]},
                       {"type": "image", "width": 4, "height": 4, "matrix": [60, 0, 0, 60, 250, 150]})"));
      Run(std::string("tool Pagewright_SelectTool\nchoose ") + command +
          "\nrdown 290 120\nrup 290 120\ndown 260 100\nup 260 100\n"
          "down 320 100\nup 320 100\ndown 300 130\nup 300 130\n" + leave +
          "\ntool Pagewright_SelectTool\ndblclick 150 85\ntool Pagewright_SelectTool\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      const json objects = Objects();
      ASSERT_EQ(objects.size(), 2u);
      EXPECT_EQ(objects[0], original[0]);
      ASSERT_TRUE(objects[1].contains("clip"));
      EXPECT_EQ(Figures(objects[1]["clip"]), 1u);
      EXPECT_THAT(UndoList(), ElementsAre("Edit object clippings"));
      Run("undo\n");
      EXPECT_EQ(Objects(), original);
      Run("redo\n");
      EXPECT_EQ(Objects(), objects);
      TearDown();
    }
  }
}

// "Add clip path" by a click-built shape (polygon, closed curve) or by an
// ellipse dragged from the square's page and released over the next one
// (the release ends the drag: the pointer moved on after it draws nothing):
// whatever ends the drawing (the host's Save, Close or end of its work, a
// key, a double click, another tool, a zoom), the drawn clip becomes the
// square's, one "Edit object clippings" step that undoes to the page loaded.
TEST_F(HeldPathEditingTest, AClipDrawnForAddClipPathIsKeptHoweverTheDrawingEnds) {
  // Two 300 x 250 pages, the second's top at device y 270; the red square of
  // the first covers device (40..120, 170..230).
  constexpr char kPages[] = R"({"pages": [
      {"width": 300, "height": 250, "objects": [
        {"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]}]},
      {"width": 300, "height": 250, "objects": []}]})";
  const std::string clicks = "down 50 180\nup 50 180\ndown 110 185\nup 110 185\ndown 80 225\nup 80 225\n";
  struct Drawing {
    const char* command;
    std::string gesture;
  } drawings[] = {{"32858", clicks}, {"32859", clicks}, {"32856", "drag 50 200 110 300\nmove 250 150\n"}};
  // The right end of a clip's figure on the page: the drawing reached page x 100.
  auto right = [](const std::string& clip) {
    std::istringstream words(clip);
    std::string word;
    double most = 0;
    for (bool x = true; words >> word;) {
      if (std::isalpha(static_cast<unsigned char>(word[0])) != 0) continue;
      if (x) most = std::max(most, std::stod(word));
      x = !x;
    }
    return most;
  };
  for (const Drawing& d : drawings) {
    for (const char* ending : {"save", "close", "key Escape", "key Return", "", "dblclick 80 225",
                               "tool Pagewright_SelectTool", "zoom 2"}) {
      SCOPED_TRACE(std::string(d.command) + " " + ending);
      Start(kPages);
      const json loaded = Objects();
      json closed;
      host_->WatchClosingDocuments([&](const hostsim::Host::DocumentClosing& closing) {
        closed = hostsim::DocumentToJson(closing.document)["pages"][0]["objects"];
      });
      Run(std::string("tool Pagewright_SelectTool\ndown 80 200\nup 80 200\nchoose ") + d.command +
          "\nrdown 80 200\nrup 80 200\n" + d.gesture + ending + "\n");
      host_->WatchClosingDocuments(nullptr);
      if (std::string(ending) == "close") {
        EXPECT_THAT(host_->errors(), IsEmpty());
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(Figures(closed[0].value("clip", "")), 1u);
        EXPECT_LE(right(closed[0].value("clip", "")), 101);
        continue;
      }
      // The host ends its work on the document as at the end of a run.
      host_->EndOpenEdits(document_, "ending the run with");
      EXPECT_THAT(host_->errors(), IsEmpty());
      const json objects = Objects();
      ASSERT_EQ(objects.size(), 1u);
      EXPECT_EQ(Figures(objects[0].value("clip", "")), 1u);
      EXPECT_LE(right(objects[0].value("clip", "")), 101);
      EXPECT_THAT(UndoList(), ElementsAre("Edit object clippings"));
      Run("tool Pagewright_SelectTool\nundo\n");
      EXPECT_EQ(Objects(), loaded);
      Run("redo\n");
      EXPECT_EQ(Objects(), objects);
    }
  }
}

// A shape button of the ribbon pressed while the path tool edits nothing
// (its target an image a clip session left) draws a shape object of its own,
// one step, as from the select tool: there is no edited path to join.
TEST_F(HeldPathEditingTest, AShapeDrawnFromAPathToolThatEditsNothingIsAnObjectOfItsOwn) {
  constexpr char kRibbon[] =
      R"({"ribbon": {"Ribbon_Category_Home": [], "Ribbon_Category_Edit": ["Edit_Panel_EDIT"],
                     "Ribbon_Category_ObjectFormat": ["Edit_Panel_Shape", "Edit_Panel_Clipping"]}})";
  Start(Page300(R"({"type": "image", "width": 2, "height": 2, "matrix": [80, 0, 0, 50, 100, 100],
                    "clip": "M 90 90 L 200 90 L 200 160 L 90 160 Z"})",
                kRibbon));
  const json original = Objects();
  Run("tool Pagewright_SelectTool\nchoose 32797\nrdown 150 185\nrup 150 185\ntool Pagewright_PathTool\n"
      "tab Ribbon_Category_ObjectFormat\nribbon PW_PANEL_BUTTONNAME_FORMATSHAPESRECTANGLE\ndrag 30 30 60 50\n"
      "tool Pagewright_SelectTool\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  ASSERT_EQ(Objects().size(), 2u);
  EXPECT_EQ(Objects()[0], original[0]);
  EXPECT_EQ(Objects()[1]["path"], "M 20 280 L 50 280 L 50 260 L 20 260 L 20 280 Z");
  EXPECT_THAT(UndoList(), ElementsAre("Add new shape object"));
  Run("undo\n");
  EXPECT_EQ(Objects(), original);
}

}  // namespace
}  // namespace pagewright::testing
