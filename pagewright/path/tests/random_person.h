// A person at random, written for the path and shell modules' sessions:
// shapes drawn and cut short (a zoom, a turn of the view, a save, a tool
// change, a key, a double click, the host's Undo while the shape is drawn,
// the end of the run), path and clip sessions with their own steps and the
// host's undo inside them, "Add clip path" of every kind from the context
// menu and the ribbon (from the select tool and from a clip session), ended
// the same ways, straight lines, a one-point path and an image of no width
// turned and resized, texts converted to shapes and pressed where they were,
// selections built on two pages through an Undo under a held press, nudges,
// copy-drags and the clipboard. After each action the selection holds only
// objects of the current page. After each action that leaves the select tool
// quiet (no button held, no edit open) the steps it added undo to the pages
// it began on and redo to the pages it left, and an action that added none
// changed nothing; at the end every step of the list, undone and redone one
// by one, changes something, and undoing them all gives the pages as they
// were loaded.
#pragma once

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright::testing {

// Two 300 x 250 pages; at zoom 1 the first lies at device (10..310,
// 10..260), the second at (10..310, 270..520). Beside the shapes, a text, an
// image and a shading, each page has a straight line; the first also a
// vertical one, a one-point path and an image of no width.
inline constexpr char kTwoPagesForPeople[] = R"({"pages": [
  {"width": 300, "height": 250, "objects": [
    {"type": "path", "path": "M 30 30 L 110 30 L 110 90 L 30 90 Z", "fill": [1, 0, 0]},
    {"type": "path", "path": "M 140 40 C 160 120 200 20 260 90", "lineWidth": 3, "stroke": [0, 0, 1]},
    {"type": "text", "text": "Hello world", "size": 18, "matrix": [1, 0, 0, 1, 40, 180]},
    {"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]], "matrix": [60, 0, 0, 40, 180, 120],
     "clip": "M 170 130 L 230 130 L 230 170 L 170 170 Z"},
    {"type": "shading", "box": [200, 20, 280, 60]},
    {"type": "path", "path": "M 160 220 L 260 220", "lineWidth": 1},
    {"type": "path", "path": "M 280 110 L 280 190", "lineWidth": 2},
    {"type": "path", "path": "M 20 220 L 20 220", "lineWidth": 3},
    {"type": "image", "format": 24, "pixels": [[255]], "matrix": [0, 0, 0, 30, 140, 130]}]},
  {"width": 300, "height": 250, "objects": [
    {"type": "path", "path": "M 35 30 L 115 30 L 115 90 L 35 90 Z", "fill": [0, 1, 0]},
    {"type": "path", "path": "M 145 40 C 165 120 205 20 265 90", "lineWidth": 3, "stroke": [0, 0, 1]},
    {"type": "text", "text": "Second", "size": 18, "matrix": [1, 0, 0, 1, 45, 180]},
    {"type": "path", "path": "M 150 200 L 250 200", "lineWidth": 1}]}]})";

class RandomPerson {
 public:
  enum class Mix { Path, Shell };
  RandomPerson(uint64_t seed, Mix mix) : random_(seed), mix_(mix) {}

  // One action's script: a few lines.
  std::string Next() {
    const int pick = Int(0, 99);
    if (mix_ == Mix::Path) {
      if (pick < 22) return Shape();
      if (pick < 38) return Session();
      if (pick < 56) return ClipShape();
      if (pick < 62) return TwoPages();
      if (pick < 68) return Flat();
      if (pick < 72) return Convert();
      if (pick < 79) return Keys();
      if (pick < 85) return Clicks();
      if (pick < 93) return UndoRedo();
      return View();
    }
    if (pick < 18) return TwoPages();
    if (pick < 32) return Keys();
    if (pick < 46) return Clicks();
    if (pick < 58) return Flat();
    if (pick < 64) return Convert();
    if (pick < 71) return Shape();
    if (pick < 76) return Session();
    if (pick < 85) return UndoRedo();
    if (pick < 92) return HeldCommand();
    return View();
  }

 private:
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <size_t N>
  const char* Of(const char* const (&items)[N]) {
    return items[static_cast<size_t>(Int(0, static_cast<int>(N) - 1))];
  }
  // Mostly near an object (at zoom 1, unturned), else anywhere in the view.
  std::string Point() {
    static const int kNear[][2] = {{80, 200}, {40, 170}, {120, 230}, {200, 200}, {150, 220}, {270, 180},
                                   {60, 72},  {220, 110}, {190, 90}, {250, 230}, {85, 460}, {45, 430},
                                   {205, 460}, {60, 332}, {150, 300}, {250, 510}, {220, 40}, {290, 110},
                                   {30, 40},  {150, 115}, {200, 320}};
    int x = 0;
    int y = 0;
    if (Int(0, 9) < 7) {
      const auto& near = kNear[Int(0, static_cast<int>(std::size(kNear)) - 1)];
      x = near[0] + Int(-12, 12);
      y = near[1] + Int(-12, 12);
    } else {
      x = Int(0, 330);
      y = Int(0, 540);
    }
    return std::to_string(x) + " " + std::to_string(y);
  }
  std::string Keys(const char* keys) { return keys[0] != '\0' ? std::string(" ") + keys : std::string(); }

  // How a gesture is cut short or ended.
  std::string Interruption() {
    static const char* const kWays[] = {"zoom 2",    "zoom 1",     "rotate 90", "rotate 0", "save",
                                        "tool Pagewright_SelectTool", "tool Pagewright_PathTool",
                                        "key Return", "key Escape", "undo",      "redo",     "",
                                        "wait 1500",  "dblclick"};
    const std::string way = Of(kWays);
    if (way == "dblclick") return way + " " + Point() + "\n";
    return way.empty() ? way : way + "\n";
  }

  // The clicks or the drag of a shape of the kind; now and then the host's
  // Undo comes while it is drawn, the button held or between clicks.
  std::string ShapeGesture(int kind) {
    std::ostringstream s;
    const bool undo = Int(0, 5) == 0;
    if (kind <= 3) {
      if (undo) {
        s << "down " << Point() << "\nmove " << Point() << "\nundo\nmove " << Point() << "\nup " << Point() << "\n";
      } else {
        s << "drag " << Point() << " " << Point() << Keys(Int(0, 4) == 0 ? "shift" : "") << "\n";
      }
    } else if (kind <= 7) {
      for (int i = Int(1, 4); i > 0; --i) {
        const std::string p = Point();
        s << "move " << p << "\ndown " << p << "\n" << (undo && i == 1 && Int(0, 1) == 0 ? "undo\n" : "") << "up "
          << p << "\n";
      }
      if (undo) s << "undo\n";
    } else {
      const std::string p = Point();
      s << "down " << p << "\nmove " << Point() << "\n" << (undo ? "undo\n" : "") << "move " << Point() << "\nup "
        << Point() << "\n";
    }
    return s.str();
  }

  std::string Shape() {
    const int kind = Int(0, 8);
    return "tool Pagewright_SelectTool\ngallery Button_Shapes " + std::to_string(kind) + "\n" + ShapeGesture(kind) +
           Interruption();
  }

  // A path or clip session on what is under a point, changed, undone and
  // redone inside, left some way.
  std::string Session() {
    std::ostringstream s;
    // On a path (or the clipped image).
    static const char* const kPaths[] = {"40 200", "120 170", "150 205", "180 182", "200 110", "45 460",
                                         "125 440", "155 475"};
    // "Edit Object" (or "Edit clip path") of the object's context menu opens
    // the session: a double click on empty space would start a text.
    const std::string p = Of(kPaths);
    s << "tool Pagewright_SelectTool\nchoose " << (Int(0, 3) == 0 ? "32797" : "32791") << "\nrdown " << p << "\nrup "
      << p << "\n";
    for (int i = Int(1, 4); i > 0; --i) {
      switch (Int(0, 5)) {
        case 0:
        case 1: s << "drag " << Point() << " " << Point() << "\n"; break;
        case 2: s << "undo\n"; break;
        case 3: s << "redo\n"; break;
        case 4: s << "move " << Point() << "\nkey Delete\n"; break;
        default: {
          static const char* const kCommands[] = {"32799", "32800", "32802", "32803", "32804", "32820", "32823"};
          const std::string p = Point();
          s << "choose " << Of(kCommands) << "\nrdown " << p << "\nrup " << p << "\n";
          if (Int(0, 1) == 0) s << ShapeGesture(1);
        }
      }
    }
    return s.str() + Interruption();
  }

  // "Add clip path" of every kind, drawn and ended some way: from the
  // object's context menu, or from the ribbon's gallery with the object
  // selected or its clip session open.
  std::string ClipShape() {
    const std::string p = Point();
    const int item = Int(0, 5);
    std::string road;
    int kind = 0;
    if (Int(0, 1) == 0) {
      static const int kMenuKinds[] = {1, 3, 2, 5, 7, 8};
      road = "choose " + std::to_string(32855 + item) + "\nrdown " + p + "\nrup " + p + "\n";
      kind = kMenuKinds[item];
    } else {
      static const int kGalleryKinds[] = {2, 3, 1, 5, 7, 8};
      road = (Int(0, 1) == 0 ? "down " + p + "\nup " + p + "\n" : "choose 32797\nrdown " + p + "\nrup " + p + "\n") +
             "tab Ribbon_Category_ObjectFormat\ngallery Ribbon_Category_ObjectFormat/Edit_Panel_Clipping/"
             "Edit_Panel_AddClipping_Shapes " + std::to_string(item) + "\n";
      kind = kGalleryKinds[item];
    }
    return "tool Pagewright_SelectTool\n" + road + ShapeGesture(kind) + Interruption();
  }

  // A straight line, the one-point path or the image of no width (or a line
  // just drawn with the Line tool) selected, then turned, resized, moved or
  // sized to another object.
  std::string Flat() {
    // Where each lies, and a band around it.
    static const char* const kAt[][2] = {{"220 40", "drag 160 30 280 50"},   {"290 110", "drag 280 60 300 160"},
                                         {"30 40", "drag 20 30 40 50"},      {"150 115", "drag 140 95 160 135"},
                                         {"200 320", "drag 150 310 270 330"}};
    static const char* const kChanges[] = {"key Right ctrl", "key Left ctrl", "key Up ctrl", "key Down ctrl shift",
                                           "keydown Right ctrl\nkeydown Right ctrl\nkeyup Right ctrl",
                                           "key Right", "key Up shift", "ribbon Edit_Panel_Rotate_CW",
                                           "ribbon Edit_Panel_Rotate_CCW", "grip", "size"};
    const auto& at = kAt[Int(0, static_cast<int>(std::size(kAt)) - 1)];
    std::ostringstream s;
    s << "tool Pagewright_SelectTool\n";
    std::string p = at[0];
    if (Int(0, 4) == 0) {
      // A line of the Line tool, along an axis; it is selected when the tool is left.
      const int x = Int(40, 200);
      const int y = Int(30, 240);
      const bool across = Int(0, 1) == 0;
      s << "gallery Button_Shapes 0\ndrag " << x << " " << y << " " << (across ? x + 60 : x) << " "
        << (across ? y : y + 60) << "\ntool Pagewright_SelectTool\n";
      p = std::to_string(x) + " " + std::to_string(y);
    } else if (Int(0, 1) == 0) {
      s << "down " << p << "\nup " << p << "\n";
    } else {
      s << at[1] << "\n";
    }
    const std::string change = Of(kChanges);
    if (change == "grip") {
      // From the object's place (its grips gather there) some way off.
      s << "drag " << p << " " << Point() << "\n";
    } else if (change == "size") {
      // Another object joins by Shift; the flat one, right-clicked last, is
      // the reference, or the other way round.
      const std::string other = Point();
      const std::string last = Int(0, 1) == 0 ? p : other;
      s << "down " << other << " shift\nup " << other << " shift\nchoose " << Int(32786, 32788) << "\nrdown " << last
        << "\nrup " << last << "\n";
    } else {
      s << change << "\n";
    }
    return s.str();
  }

  // A text converted to a shape from its context menu, then a press where it
  // was (by its left edge, where its grips stood), perhaps copied and pasted.
  std::string Convert() {
    // A point on each page's text and its left edge.
    static const int kTexts[][3] = {{80, 72, 50}, {80, 332, 55}};
    const auto& text = kTexts[Int(0, 1)];
    const std::string on = std::to_string(text[0]) + " " + std::to_string(text[1]);
    const std::string edge = std::to_string(text[2] - Int(0, 2)) + " " + std::to_string(text[1] - Int(0, 8));
    static const char* const kKeys[] = {"", " ctrl", " shift"};
    const char* keys = Of(kKeys);
    std::ostringstream s;
    s << "tool Pagewright_SelectTool\nchoose 32847\nrdown " << on << "\nrup " << on << "\n";
    if (Int(0, 1) == 0) {
      s << "down " << edge << keys << "\nup " << edge << keys << "\n";
    } else {
      s << "drag " << edge << " " << Point() << keys << "\n";
    }
    if (Int(0, 1) == 0) s << "command copy\nmove " << Point() << "\ncommand paste\n";
    return s.str();
  }

  // A selection built through an Undo under a held press: an object moved
  // (perhaps onto the other page), then a press held through one or two
  // Undos, moved over the other page and released; then a change of what
  // is selected.
  std::string TwoPages() {
    static const char* const kChanges[] = {"key Up shift", "key Left", "key Right ctrl", "key Down ctrl shift",
                                           "keydown Up\nkeydown Up\nkeyup Up", "key Delete", "key X ctrl",
                                           "key C ctrl\nkey V ctrl", "ribbon Edit_Panel_Rotate_CW",
                                           "ribbon Edit_Panel_Foreground", "opacity 40"};
    const char* band = Int(0, 1) == 0 ? "" : " shift";
    std::ostringstream s;
    s << "tool Pagewright_SelectTool\ndrag " << Point() << " " << Point() << "\ndown " << Point() << band
      << "\nundo " << Int(1, 2) << "\nmove " << Point() << band << "\nup " << Point() << band << "\n";
    if (Int(0, 2) == 0) {
      const std::string p = Point();
      s << "down " << p << " ctrl shift\nmove " << Point() << " ctrl shift\nup " << Point() << " ctrl shift\n";
    } else {
      s << Of(kChanges) << "\n";
    }
    return s.str();
  }

  std::string Keys() {
    static const char* const kKeys[] = {"key Up",        "key Down shift",         "key Left ctrl", "key Right ctrl shift",
                                        "keydown Down\nkeydown Down\nkeyup Down", "key Delete",    "key C ctrl",
                                        "key V ctrl",    "key X ctrl"};
    return std::string("tool Pagewright_SelectTool\n") + Of(kKeys) + "\n";
  }

  std::string Clicks() {
    static const char* const kKeys[] = {"", "shift", "ctrl", "ctrl shift"};
    const char* keys = Of(kKeys);
    if (Int(0, 1) == 0) return "tool Pagewright_SelectTool\ndown " + Point() + Keys(keys) + "\nup " + Point() + Keys(keys) + "\n";
    return "tool Pagewright_SelectTool\ndrag " + Point() + " " + Point() + Keys(keys) + "\n";
  }

  std::string UndoRedo() { return std::string(Int(0, 1) == 0 ? "undo " : "redo ") + std::to_string(Int(1, 3)) + "\n"; }

  std::string HeldCommand() {
    static const char* const kCommands[] = {"undo", "undo 2", "redo", "command delete", "command cut", "zoom 2",
                                            "rotate 180", "key Up"};
    return "tool Pagewright_SelectTool\ndown " + Point() + "\nmove " + Point() + "\n" + Of(kCommands) + "\nmove " +
           Point() + "\nup " + Point() + "\n";
  }

  std::string View() {
    static const char* const kViews[] = {"zoom 1", "zoom 2", "zoom 0.5", "rotate 0", "rotate 90", "rotate 180",
                                         "rotate 270", "save"};
    return std::string(Of(kViews)) + "\n";
  }

  std::mt19937_64 random_;
  Mix mix_;
};

// Plays sessions of a random person and checks every action's steps.
class RandomPersonTest : public PlugInHostTest {
 protected:
  json Pages() const {
    const json document = hostsim::DocumentToJson(*document_);
    json pages = json::array();
    for (const json& page : document["pages"]) pages.push_back(page["objects"]);
    return pages;
  }
  size_t Done() const { return document_->undo.done_count(); }
  size_t Steps() const { return document_->undo.steps().size(); }
  bool Quiet() const {
    return host_->mouse_buttons() == 0 && ActiveTool() == "Pagewright_SelectTool" &&
           document_->document_callback == nullptr;
  }
  // Runs what of the script the host takes; a refused line ends it.
  void Try(const std::string& script) {
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    if (!hostsim::ParseScript(script, &actions, &error)) {
      ADD_FAILURE() << error << "\n" << script;
      return;
    }
    hostsim::RunScript(actions, host_.get(), &error);
    if (host_->mouse_buttons() != 0) {
      actions.clear();
      hostsim::ParseScript("up 0 0\n", &actions, &error);
      hostsim::RunScript(actions, host_.get(), &error);
    }
  }
  // The end of a run, as the host ends its work on a document.
  void EndRun() {
    host_->EndOpenEdits(document_, "ending the run with");
    if (const hostsim::Tool* tool = host_->active_tool()) {
      const ToolCallbacks callbacks = tool->callbacks;
      if (callbacks.IsTracking != nullptr && host_->CallPlugIn(callbacks.IsTracking, callbacks.owner) != 0) {
        host_->ActivateTool(nullptr);
        host_->EndOpenEdits(document_, "ending the run with");
      }
    }
  }

  // Replays a written script, then undoes and redoes every step: what
  // changed nothing is named.
  std::string Replay(const std::string& script) {
    Start(kTwoPagesForPeople);
    // Each action as it was tried, the "#" lines between them.
    std::istringstream lines(script);
    std::string line;
    std::string action;
    while (std::getline(lines, line)) {
      if (line == "#") {
        Try(action);
        action.clear();
      } else {
        action += line + "\n";
      }
    }
    Try(action);
    EndRun();
    Try("tool Pagewright_SelectTool\n");
    std::string found;
    for (size_t done = Done(); done > 0; --done) {
      const json before = Pages();
      Try("undo\n");
      if (Pages() == before) found += "undo " + UndoList()[done - 1] + ";";
    }
    return found;
  }

  // The sessions of a few seeds, 40 actions each, until one fails.
  void PlaySeeds(RandomPerson::Mix mix, const std::vector<uint64_t>& seeds) {
    for (const uint64_t seed : seeds) {
      SCOPED_TRACE(seed);
      Play(seed, mix, 40);
      if (HasFailure()) return;
      TearDown();
    }
  }

  // One session of `count` actions; a failure names the seed and the script
  // so far.
  void Play(uint64_t seed, RandomPerson::Mix mix, int count) {
    Start(kTwoPagesForPeople);
    const json loaded = Pages();
    RandomPerson person(seed, mix);
    // The clipboard is the process's: each session starts with it empty.
    std::string script = "clipboard clear\n";
    Try(script);
    json quiet_pages = Pages();
    size_t quiet_done = Done();
    bool full = false;
    // Whether an action took the host's Undo or Redo itself: a new step then
    // cuts what it undid, and the list no longer leads to the end.
    bool history_seen = false;
    // An Undo or Redo taken while the person was not quiet (a shape still
    // being drawn, an edit open) moved the list before the steps that come
    // after it: the next quiet point starts afresh.
    bool history_since_quiet = false;
    for (int i = 0; i < count; ++i) {
      const std::string action = person.Next();
      script += "#\n" + action;
      // An action that takes the host's Undo or Redo is checked at the end.
      const std::string lines = "\n" + action;
      const bool history = lines.find("\nundo") != std::string::npos || lines.find("\nredo") != std::string::npos;
      history_seen = history_seen || history;
      history_since_quiet = history_since_quiet || history;
      Try(action);
      ASSERT_THAT(host_->errors(), ::testing::IsEmpty()) << "seed " << seed << "\n" << script;
      ASSERT_EQ(SelectionFault(), "") << "seed " << seed << "\n" << script;
      full = full || Steps() >= 100;
      if (!Quiet()) continue;
      const json pages = Pages();
      if (!history_since_quiet && !full && quiet_done <= Done()) {
        const size_t added = Done() - quiet_done;
        if (added == 0) {
          EXPECT_EQ(pages, quiet_pages) << "no step, yet a change; seed " << seed << "\n" << script;
        } else {
          const std::string undo = "undo " + std::to_string(added) + "\n";
          const std::string redo = "redo " + std::to_string(added) + "\n";
          script += "#\n" + undo + "#\n" + redo;
          Try(undo);
          EXPECT_EQ(Pages(), quiet_pages) << "its steps' undo; seed " << seed << "\n" << script;
          Try(redo);
          EXPECT_EQ(Pages(), pages) << "its steps' redo; seed " << seed << "\n" << script;
        }
      }
      quiet_pages = Pages();
      quiet_done = Done();
      history_since_quiet = false;
    }
    EndRun();
    Try("tool Pagewright_SelectTool\n");
    ASSERT_THAT(host_->errors(), ::testing::IsEmpty()) << "seed " << seed << "\n" << script;
    if (full || Steps() >= 100) return;
    const json end = Pages();
    // Every step changes something, whichever way it is taken.
    for (size_t done = Done(); done > 0; --done) {
      const json before = Pages();
      Try("undo\n");
      EXPECT_NE(Pages(), before) << "an Undo that changed nothing, step " << done << " of "
                                 << ::testing::PrintToString(UndoList()) << "; seed " << seed << "\n" << script;
    }
    EXPECT_EQ(Pages(), loaded) << "every step undone; seed " << seed << "\n" << script;
    while (Done() < Steps()) {
      const json before = Pages();
      Try("redo\n");
      EXPECT_NE(Pages(), before) << "a Redo that changed nothing, step " << Done() << " of "
                                 << ::testing::PrintToString(UndoList()) << "; seed " << seed << "\n" << script;
    }
    // A text the text module started (a double click on empty space) is its
    // own to check: its steps are left out of this one.
    const std::vector<std::string> list = UndoList();
    const bool text = std::find(list.begin(), list.end(), "Add new text object") != list.end();
    if (!text && !history_seen) {
      EXPECT_EQ(Pages(), end) << "every step redone of " << ::testing::PrintToString(UndoList()) << "; seed "
                              << seed << "\n" << script;
    }
    ASSERT_THAT(host_->errors(), ::testing::IsEmpty()) << "seed " << seed << "\n" << script;
  }
};

}  // namespace pagewright::testing
