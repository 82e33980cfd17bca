// Runs of random person's actions with the select tool over a page of every
// object kind, through the real plug-in: clicks and drags with Ctrl and
// Shift, arrows held and released, the clipboard and Delete keys, every
// command of the object's context menu and of the classic menus, the
// ribbon, path-editor sessions with their own context menu, zoom, view
// rotation, tool changes and the host's undo and redo, also in the middle
// of gestures while a button is held. The host must see no fault; every
// step undoes to the page it was taken on and redoes to the page it made,
// and undoing every step gives the page as it was loaded.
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

// The same page in a host with classic menus: the plug-in's items go into
// "Edit" after "Insert".
std::string ClassicPage() {
  std::string page = kPage;
  page.insert(1, R"("host": {"ui": "classic", "menus": {"Edit": ["Insert", "Copy"]}}, )");
  return page;
}

// The commands of the object's context menu; those that open an editor or
// a window leave the select tool, which the action takes again.
constexpr int kContextCommands[] = {32771, 32772, 32773, 32774, 32775, 32776, 32777, 32778, 32779, 32780, 32781,
                                    32782, 32783, 32784, 32785, 32786, 32787, 32788, 32789, 32790, 32791, 32793,
                                    32794, 32795, 32796, 32797, 32824, 32825, 32847, 32855, 32856, 32857, 32858,
                                    32859, 32860, 32861};
// The classic menus' items of the plug-in, by their path.
constexpr const char* kMenuItems[] = {"Edit Shear",           "Edit Clip Rectangle", "Edit Clip Ellipse",
                                      "Edit Clip RRectangle", "Edit Clip Polygon",   "Edit Clip Curve",
                                      "Edit Clip Drawing",    "Edit Clip EditClip",  "Edit Clip ClearClip",
                                      "Edit Edit_Panel_EditPageObject"};
// The path editor's context menu.
constexpr int kPathCommands[] = {32799, 32800, 32801, 32802, 32803, 32804, 32819, 32820, 32821, 32822, 32823};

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
  // Something that cuts into a gesture: a zoom, a turn, a tool change, a
  // key, a command of the host's or a menu's, the host's undo or redo.
  std::string Interruption(bool* tolerated) {
    switch (Pick(10)) {
      case 0: return "zoom " + std::string(Pick(2) != 0 ? "2" : "1") + "\n";
      case 1: return "rotate " + std::to_string(90 * static_cast<int>(Pick(4))) + "\n";
      case 2: return "tool Pagewright_TextTool\ntool Pagewright_SelectTool\n";
      case 3: return "tool Pagewright_DrawPathTool\ntool Pagewright_SelectTool\n";
      case 4: return std::string("key ") + (Pick(3) == 0 ? "X" : Pick(2) != 0 ? "C" : "V") + " ctrl\n";
      case 5: return Pick(2) != 0 ? "key Delete\n" : "command delete\n";
      case 6: return document_->undo.CanUndo() ? "undo\n" : "command cut\n";
      case 7: return document_->undo.CanRedo() ? "redo\n" : "command selectall\n";
      case 8: return ContextCommand(tolerated);
      default: return MenuCommand(tolerated);
    }
  }
  // A command chosen from the object's context menu at a point (refused
  // when the menu does not offer it there).
  std::string ContextCommand(bool* tolerated) {
    *tolerated = true;
    const std::string at = Point();
    return "choose " + std::to_string(kContextCommands[Pick(std::size(kContextCommands))]) + "\nrdown " + at +
           "\nrup " + at + "\ntool Pagewright_SelectTool\n";
  }
  // An item of the classic menus (refused while disabled), where the host has them.
  std::string MenuCommand(bool* tolerated) {
    if (!classic_) return ContextCommand(tolerated);
    *tolerated = true;
    return std::string("menu ") + kMenuItems[Pick(std::size(kMenuItems))] + "\n";
  }
  // A session of the path editor on the red rectangle: point and side drags,
  // its context menu (also while a point is held), Delete and undo.
  std::string PathSession() {
    std::string lines = "dblclick 140 85\n";
    for (size_t n = 1 + Pick(4); n > 0; --n) {
      static const char* const kSpotsOnPath[] = {"110 60", "190 60", "190 110", "150 60", "150 85", "110 85"};
      const std::string from = kSpotsOnPath[Pick(std::size(kSpotsOnPath))];
      const std::string menu = "choose " + std::to_string(kPathCommands[Pick(std::size(kPathCommands))]) +
                               "\nrdown " + from + "\nrup " + from + "\n";
      switch (Pick(5)) {
        case 0: lines += "drag " + from + " " + Point() + "\n"; break;
        case 1: lines += "down " + from + "\nmove " + Point() + "\n" + menu + "move " + Point() + "\nup " + Point() + "\n"; break;
        case 2: lines += menu + "drag 40 240 60 260\n"; break;
        case 3: lines += "move " + from + "\nkey Delete\n"; break;
        default: lines += document_->undo.CanUndo() ? "undo\n" : "move " + from + "\n"; break;
      }
    }
    return lines + "tool Pagewright_SelectTool\n";
  }

  // One action of the person, as script lines; `tolerated` when the host may
  // refuse it (a ribbon element disabled for the selection).
  std::string Next(bool* tolerated) {
    static const char* const kArrows[] = {"Left", "Right", "Up", "Down"};
    static const char* const kRibbon[] = {"Edit_Panel_LineCap_Round", "Edit_Panel_LineJoin_Bevel",
                                          "Edit_Panel_Rotate_CW",     "Edit_Panel_Rotate_CCW",
                                          "Edit_Panel_Foreground",    "Edit_Panel_Background"};
    *tolerated = false;
    switch (Pick(19)) {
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
        if (Pick(2) != 0) lines += Interruption(tolerated);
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
      case 6: return Interruption(tolerated);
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
      case 14: {
        // A press, or the right button, held while something else arrives.
        const std::string at = Point(), keys = Keys();
        const bool right = Pick(3) == 0;
        return std::string(right ? "rdown " : "down ") + at + keys + "\n" + Interruption(tolerated) +
               (right ? "rup " : "up ") + at + keys + "\n";
      }
      case 15: return ContextCommand(tolerated);
      case 16: return MenuCommand(tolerated);
      case 17: *tolerated = true; return PathSession();
      default: return "move " + Point() + "\nwait 600\n";
    }
  }

  bool classic_ = false;
  std::mt19937 rng_;
  std::set<std::string> held_;
};

TEST_F(RandomActionsTest, FiveHundredActionsLeaveNoFaultAndEveryStepUndoesAndRedoesExactly) {
  for (uint32_t seed : {1u, 64u, 2026u, 7u, 99u, 5u, 13u}) {
    SCOPED_TRACE(seed);
    rng_.seed(seed);
    held_.clear();
    classic_ = seed % 2 == 1;
    Start(classic_ ? ClassicPage() : std::string(kPage));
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
      // A refused choice or item ends the action where it stood; a choice
      // for a menu that did not open is not left for the next one.
      if (!ran) Run("tool Pagewright_SelectTool\n");
      host_->popup_menus().DropPending();
      ASSERT_THAT(host_->errors(), IsEmpty());
      // Steps undone or redone within the action leave nothing to compare.
      if (lines.find("undo") != std::string::npos || lines.find("redo") != std::string::npos) continue;
      if (document_->undo.done_count() < done) continue;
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
