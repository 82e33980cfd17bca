// Runs of random person's actions with the select tool over a page of every
// object kind, through the real plug-in: clicks and drags with Ctrl and
// Shift, arrows held and released, the clipboard keys, context menus, the
// ribbon, zoom, view rotation and tool changes in the middle of gestures,
// undo and redo. The host must see no fault; every step undoes to the page
// it was taken on and redoes to the page it made, and undoing every step
// gives the page as it was loaded.
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::IsEmpty;

// A 300 x 300 page at zoom 1: device (x, y) is page (x - 10, 310 - y).
constexpr char kPage[] = R"({"pages": [{"width": 300, "height": 300, "objects": [
    {"type": "text", "text": "Abc", "size": 24, "matrix": [1, 0, 0, 1, 30, 250]},
    {"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0], "lineWidth": 2},
    {"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]], "mask": [[255, 128], [64, 0]],
     "matrix": [60, 0, 0, 60, 30, 100]},
    {"type": "shading", "box": [120, 100, 200, 160]},
    {"type": "form", "objects": [{"type": "path", "path": "M 220 60 L 280 60 L 280 20 Z", "fill": [0, 0, 1]}]}]}]})";

// Device points on or near the objects, and anywhere on and off the page.
constexpr int kSpots[][2] = {{50, 55}, {140, 85}, {175, 100}, {60, 180}, {200, 180}, {260, 270}, {150, 150}, {5, 5}};

class RandomActionsTest : public PlugInHostTest {
 protected:
  std::string Point() {
    const int* spot = kSpots[Pick(std::size(kSpots))];
    const int jitter = static_cast<int>(Pick(21)) - 10;
    return std::to_string(spot[0] + jitter) + " " + std::to_string(spot[1] - jitter);
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  std::string Keys() {
    static const char* const kKeys[] = {"", "", "", " ctrl", " shift", " ctrl shift"};
    return kKeys[Pick(std::size(kKeys))];
  }
  // Something that cuts into a gesture: a zoom, a turn or a tool change.
  std::string Interruption() {
    switch (Pick(4)) {
      case 0: return "zoom " + std::string(Pick(2) != 0 ? "2" : "1") + "\n";
      case 1: return "rotate " + std::to_string(90 * static_cast<int>(Pick(4))) + "\n";
      case 2: return "tool Pagewright_TextTool\ntool Pagewright_SelectTool\n";
      default: return "tool Pagewright_DrawPathTool\ntool Pagewright_SelectTool\n";
    }
  }

  // One action of the person, as script lines; `tolerated` when the host may
  // refuse it (a ribbon element disabled for the selection).
  std::string Next(bool* tolerated) {
    static const char* const kArrows[] = {"Left", "Right", "Up", "Down"};
    static const char* const kRibbon[] = {"Edit_Panel_LineCap_Round", "Edit_Panel_LineJoin_Bevel",
                                          "Edit_Panel_Rotate_CW",     "Edit_Panel_Rotate_CCW",
                                          "Edit_Panel_Foreground",    "Edit_Panel_Background"};
    *tolerated = false;
    switch (Pick(15)) {
      case 0:
      case 1: {
        const std::string at = Point(), keys = Keys();
        return "down " + at + keys + "\nup " + at + keys + "\n";
      }
      case 2: return "drag " + Point() + " " + Point() + Keys() + "\n";
      case 3: {
        // A drag by hand, maybe cut short in its middle.
        const std::string keys = Keys();
        std::string lines = "down " + Point() + keys + "\nmove " + Point() + keys + "\n";
        if (Pick(2) != 0) lines += Interruption();
        return lines + "move " + Point() + keys + "\nup " + Point() + keys + "\n";
      }
      case 4: {
        const char* arrow = kArrows[Pick(4)];
        held_.insert(arrow);
        return std::string("keydown ") + arrow + Keys() + "\n";
      }
      case 5: {
        if (held_.empty()) return "key Delete\n";
        const std::string arrow = *held_.begin();
        held_.erase(held_.begin());
        return "keyup " + arrow + "\n";
      }
      case 6: return Interruption();
      case 7: return std::string("key ") + (Pick(3) == 0 ? "X" : Pick(2) != 0 ? "C" : "V") + " ctrl\n";
      case 8: {
        const std::string at = Point();
        return "rdown " + at + "\nrup " + at + "\n";
      }
      case 9:
        *tolerated = true;
        return std::string("ribbon ") + kRibbon[Pick(std::size(kRibbon))] + "\n";
      case 10: return document_->undo.CanUndo() ? "undo\n" : "command selectall\n";
      case 11: return document_->undo.CanRedo() ? "redo\n" : "command selectnone\n";
      case 12: return Pick(2) != 0 ? "command selectall\n" : "command selectnone\n";
      case 13: return "key Delete\n";
      default: return "move " + Point() + "\nwait 600\n";
    }
  }

  std::mt19937 rng_;
  std::set<std::string> held_;
};

TEST_F(RandomActionsTest, FiveHundredActionsLeaveNoFaultAndEveryStepUndoesAndRedoesExactly) {
  for (uint32_t seed : {1u, 64u, 2026u}) {
    SCOPED_TRACE(seed);
    rng_.seed(seed);
    held_.clear();
    Start(kPage);
    // Every step stays on the list, so that all of them can be undone.
    document_->undo.set_depth(100000);
    const json original = Objects();
    Run("tool Pagewright_SelectTool\n");
    for (int action = 0; action < 500; ++action) {
      bool tolerated = false;
      const std::string lines = Next(&tolerated);
      SCOPED_TRACE(lines);
      const json before = Objects();
      const size_t done = document_->undo.done_count();
      std::vector<hostsim::ScriptAction> actions;
      std::string error;
      ASSERT_TRUE(hostsim::ParseScript(lines, &actions, &error)) << error;
      const bool ran = hostsim::RunScript(actions, host_.get(), &error);
      ASSERT_TRUE(ran || tolerated) << error;
      ASSERT_THAT(host_->errors(), IsEmpty());
      if (lines == "undo\n" || lines == "redo\n") continue;
      const size_t steps = document_->undo.done_count() - done;
      if (steps == 0) {
        EXPECT_EQ(Objects(), before) << "the page changed without a step";
        continue;
      }
      const json after = Objects();
      Run("undo " + std::to_string(steps) + "\n");
      ASSERT_EQ(Objects(), before) << UndoList().back();
      Run("redo " + std::to_string(steps) + "\n");
      ASSERT_EQ(Objects(), after);
      ASSERT_THAT(host_->errors(), IsEmpty());
    }
    std::string release;
    for (const std::string& arrow : held_) release += "keyup " + arrow + "\n";
    Run(release + "tool Pagewright_SelectTool\n");
    const size_t done = document_->undo.done_count();
    if (done > 0) Run("undo " + std::to_string(done) + "\n");
    EXPECT_EQ(Objects(), original);
    EXPECT_THAT(host_->errors(), IsEmpty());
    TearDown();
  }
}

}  // namespace
}  // namespace pagewright
