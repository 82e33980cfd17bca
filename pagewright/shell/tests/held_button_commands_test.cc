// Commands, keys and undo that reach the select tool while a mouse button is
// held on an object, driven through the real plug-in as a person does them.
#include <string>

#include "hostsim/script.h"
#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A 300 x 300 page at zoom 1: device (x, y) is page (x - 10, 310 - y). Each
// object covers the device point (150, 85).
constexpr const char* kObjects[] = {
    R"({"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]})",
    R"({"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]], "matrix": [80, 0, 0, 50, 100, 200]})",
    R"({"type": "text", "text": "Held", "size": 40, "matrix": [1, 0, 0, 1, 100, 210]})",
};

std::string PageWith(const std::string& object) {
  return R"({"pages": [{"width": 300, "height": 300, "objects": [)" + object + "]}]}";
}

class HeldButtonCommandsTest : public PlugInHostTest {};

// The host asks the selection whether it is busy before it runs one of its
// commands under a held button: the command does nothing, the gesture ends
// its own way and the object is neither removed nor handed back destroyed.
TEST_F(HeldButtonCommandsTest, TheHostsCommandsWaitForTheButtonAndTheGestureEndsItsOwnWay) {
  struct Case {
    const char* what;
    const char* command;
    const char* event;
  } cases[] = {
      {"Ctrl+X", "key X ctrl\n", "command cut: busy"},
      {"cut", "command cut\n", "command cut: busy"},
      {"delete", "command delete\n", "command delete: busy"},
      {"select none", "command selectnone\n", "command selectnone: busy"},
  };
  for (const char* object : kObjects) {
    for (const Case& c : cases) {
      for (bool drag : {false, true}) {
        SCOPED_TRACE(std::string(object) + " " + c.what + (drag ? " in a drag" : " in a click"));
        Start(PageWith(object));
        const json before = Objects();
        Run(std::string("tool Pagewright_SelectTool\ndown 150 85\n") + (drag ? "move 160 95\n" : "") + c.command +
            (drag ? "move 170 105\nup 170 105\n" : "up 150 85\n"));
        EXPECT_THAT(host_->errors(), IsEmpty());
        EXPECT_THAT(host_->events(), Contains(c.event));
        EXPECT_EQ(document_->capture_handler, "");
        ASSERT_EQ(Objects().size(), 1u);
        EXPECT_EQ(Objects()[0]["type"], before[0]["type"]);
        if (drag) {
          EXPECT_THAT(UndoList(), ElementsAre("Move Objects"));
          EXPECT_NE(Objects(), before);
          Run("undo\n");
        }
        EXPECT_THAT(UndoList(), ::testing::Each(::testing::StartsWith("(")));
        EXPECT_EQ(Objects(), before);
      }
    }
  }
}

// The host's Undo is not held back by a pressed button. When it takes the
// pressed object off the page (undoing its move, or the paste that made it),
// the gesture ends there: the capture goes back, nothing is recorded and the
// undone step stays on the redo branch.
TEST_F(HeldButtonCommandsTest, AnUndoThatTakesThePressedObjectAwayEndsTheGestureWithoutAStep) {
  struct Case {
    const char* what;
    const char* setup;
    const char* undone;
  } cases[] = {
      {"its move undone", "drag 150 85 150 95\n", "(Move Objects)"},
      {"its paste undone", "down 150 85\nup 150 85\nkey C ctrl\nkey V ctrl\n", "(Paste Objects)"},
  };
  for (const char* object : kObjects) {
    for (const Case& c : cases) {
      for (const char* gesture : {"", "move 160 100\n"}) {
        SCOPED_TRACE(std::string(object) + " " + c.what + " " + gesture);
        Start(PageWith(object));
        const json original = Objects();
        Run(std::string("tool Pagewright_SelectTool\n") + c.setup);
        ASSERT_EQ(UndoList().size(), 1u);
        const json made = Objects();
        Run(std::string("down 150 95\n") + gesture + "undo\nmove 170 120\nmove 180 130\nup 180 130\n");
        EXPECT_THAT(host_->errors(), IsEmpty());
        EXPECT_EQ(document_->capture_handler, "");
        EXPECT_THAT(UndoList(), ElementsAre(c.undone));
        EXPECT_EQ(Objects(), original);
        Run("redo\n");
        EXPECT_EQ(Objects(), made);
        EXPECT_THAT(host_->errors(), IsEmpty());
      }
    }
  }
}

// Two 300 x 300 pages: the image of the second lies at device (110..190,
// 370..420); where the first page stands, its box would be (110..190, 60..110).
// Selected and then left by a Ctrl+press on the first page, it is no longer
// the focus there: a press at its would-be grip on the first page selects
// nothing, and the selection commands, run under that press or after it,
// leave the second page alone; every step done undoes to the loaded pages.
TEST_F(HeldButtonCommandsTest, AFocusLeftOnAnotherPageIsNotPressedOrChangedFromThisOne) {
  const std::string document = R"({"pages": [{"width": 300, "height": 300, "objects": []},
      {"width": 300, "height": 300, "objects": [)" + std::string(kObjects[1]) + "]}]}";
  const char* commands[] = {"ribbon \"Edit_Panel_Rotate_CCW\"\n", "ribbon \"Edit_Panel_Rotate_CW\"\n", "key Right\n",
                            "ribbon \"Edit_Panel_Foreground\"\n", "command delete\n"};
  for (const char* command : commands) {
    for (bool held : {true, false}) {
      SCOPED_TRACE(std::string(command) + (held ? " under the press" : " after it"));
      Start(document);
      const json loaded = Objects(1);
      Run("tool Pagewright_SelectTool\ndown 150 395\nup 150 395\ndown 50 250 ctrl\nup 50 250 ctrl\ndown 110 60\n");
      // With nothing selected the command may be disabled: the host refuses it.
      std::vector<hostsim::ScriptAction> actions;
      std::string error;
      ASSERT_TRUE(hostsim::ParseScript(held ? std::string(command) + "up 110 60\n" : "up 110 60\n" + std::string(command),
                                       &actions, &error));
      hostsim::RunScript(actions, host_.get(), &error);
      if (host_->mouse_buttons() != 0) Run("up 110 60\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      EXPECT_EQ(Objects(1), loaded);
      for (size_t done = document_->undo.done_count(); done > 0; --done) Run("undo\n");
      EXPECT_EQ(Objects(0), json::array());
      EXPECT_EQ(Objects(1), loaded);
    }
  }
}

// Two 300 x 250 pages, the second's top at device y 270. The red square of
// the first is dragged onto the second; a press on the second page's empty
// bottom, held through the host's Undo (which puts the square back on the
// first page and selects it there), is moved over the first page and
// released: its band would meet the second page's blue square. The selection
// stays on one page, and every arrow nudge (and a copy-drag) after it undoes
// to both pages as they were before it.
TEST_F(HeldButtonCommandsTest, AnUndoUnderAHeldBandLeavesTheSelectionOnOnePage) {
  const std::string document = R"({"pages": [
      {"width": 300, "height": 250, "objects": [{"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]}]},
      {"width": 300, "height": 250, "objects": [{"type": "path", "path": "M 140 40 L 200 40 L 200 90 L 140 90 Z", "fill": [0, 0, 1]}]}]})";
  for (const char* key : {"key Up shift", "key Left", "key Right ctrl", "key Down ctrl shift",
                          "keydown Up\nkeydown Up\nkeyup Up",
                          "down 80 200 ctrl shift\nmove 90 190 ctrl shift\nup 100 180 ctrl shift"}) {
    for (const char* band : {"", " shift"}) {
      SCOPED_TRACE(std::string(key) + band);
      Start(document);
      Run("tool Pagewright_SelectTool\ndrag 80 200 80 460\n");
      ASSERT_EQ(Objects(1).size(), 2u);
      Run(std::string("down 250 510") + band + "\nundo\nmove 200 300" + band + "\nmove 120 100" + band +
          "\nup 120 100" + band + "\n");
      const json first = Objects(0);
      const json second = Objects(1);
      ASSERT_EQ(first.size(), 1u);
      ASSERT_EQ(second.size(), 1u);
      Run(std::string(key) + "\n");
      EXPECT_THAT(host_->errors(), IsEmpty());
      const json nudged_first = Objects(0);
      const json nudged_second = Objects(1);
      // The nudge moved something, and its own undo puts both pages back.
      EXPECT_NE(nudged_first, first);
      EXPECT_EQ(nudged_second, second);
      Run("undo\n");
      EXPECT_EQ(Objects(0), first);
      EXPECT_EQ(Objects(1), second);
      Run("redo\n");
      EXPECT_EQ(Objects(0), nudged_first);
      EXPECT_EQ(Objects(1), nudged_second);
    }
  }
}

// A press on the first page's text is held and moved over the second page;
// a second press comes there on empty space with Ctrl and Shift, as when the
// first release went astray, and drags: nothing is selected to copy, so the
// copy-drag leaves the pages and the undo list as they were.
TEST_F(HeldButtonCommandsTest, ACopyDragOfASecondPressUnderAHeldOneRecordsNothing) {
  Start(R"({"pages": [
      {"width": 300, "height": 250, "objects": [{"type": "text", "text": "Abc", "size": 20, "matrix": [1, 0, 0, 1, 30, 170]}]},
      {"width": 300, "height": 250, "objects": [{"type": "path", "path": "M 140 40 L 200 40 L 200 90 L 140 90 Z", "fill": [0, 0, 1]}]}]})");
  Run("tool Pagewright_SelectTool\ndown 43 79\nmove 71 398\n");
  const json first = Objects(0);
  const json second = Objects(1);
  Run("drag 186 427 70 395 ctrl shift\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_THAT(UndoList(), IsEmpty());
  EXPECT_EQ(Objects(0), first);
  EXPECT_EQ(Objects(1), second);
}

// A second press (Ctrl) under a held one on another page makes that other
// page current: the held press's object, on the page left, is neither
// selected by the second press's drag or release nor joined there by a
// Ctrl+click, a Ctrl+Shift+click or Select All. The selection stays on the
// current page, and Delete acts on what it holds.
TEST_F(HeldButtonCommandsTest, ASecondPressUnderAHeldOneLeavesTheSelectionOnTheCurrentPage) {
  // Two 300 x 250 pages, the second's top at device y 270: a red square on
  // each (device (40..120, 170..230) and (40..120, 430..490)), a blue one
  // beside the first (device (170..240, 170..220)).
  const std::string document = R"({"pages": [
      {"width": 300, "height": 250, "objects": [
        {"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]},
        {"type": "path", "path": "M 160 40 L 230 40 L 230 90 L 160 90 Z", "fill": [0, 0, 1]}]},
      {"width": 300, "height": 250, "objects": [
        {"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]}]}]})";
  struct Case {
    const char* what;
    const char* script;
    size_t selected;  // objects of the first page selected at the end
  } cases[] = {
      {"on empty space, moved", "down 80 460\ndown 290 20 ctrl\nmove 280 30 ctrl\nup 280 30 ctrl\n", 0},
      {"on an object", "down 80 460\ndown 80 200 ctrl\nup 80 200 ctrl\n", 0},
      {"then Ctrl+click", "down 80 460\ndown 80 200 ctrl\nup 80 200 ctrl\ndown 200 200 ctrl\nup 200 200 ctrl\n", 1},
      {"then Ctrl+Shift+click",
       "down 80 460\ndown 80 200 ctrl\nup 80 200 ctrl\ndown 200 200 ctrl shift\nup 200 200 ctrl shift\n", 1},
      {"then Select All", "down 80 460\ndown 80 200 ctrl\nup 80 200 ctrl\ncommand selectall\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(document);
    const json second = Objects(1);
    Run(std::string("tool Pagewright_SelectTool\n") + c.script);
    if (host_->mouse_buttons() != 0) Run("up 0 0\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(SelectionFault(), "");
    EXPECT_EQ(SelectionPage(), 0);
    EXPECT_EQ(Selection().size(), c.selected);
    Run("key Delete\n");
    EXPECT_EQ(Objects(0).size(), 2 - c.selected);
    EXPECT_EQ(Objects(1), second);
  }
}

}  // namespace
}  // namespace pagewright
