// The driver's checks fail where they must: the host, asked to, makes one
// fault of each kind a check exists for, and a short session played over it
// must end with that check's failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/page_images.h"
#include "hostsim/script.h"
#include "roam/person.h"
#include "roam/roam.h"

namespace roam {
namespace {

// A 300 x 300 page (device y is 300 less the page's y): a red square a drag
// moves (one step), a small picture, a text, and a 20 x 20 picture the image
// editor opens on (centred in its 800 x 600 view).
json Document(const json& faults) {
  json document = json::parse(R"({"pages": [{"width": 300, "height": 300, "objects": [
      {"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]},
      {"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]],
       "matrix": [40, 0, 0, 40, 220, 20]},
      {"type": "text", "text": "Hi", "size": 12, "matrix": [1, 0, 0, 1, 30, 30]},
      {"type": "image", "width": 20, "height": 20, "matrix": [40, 0, 0, 40, 20, 230]}]}]})");
  json rows = json::array();
  for (int y = 0; y < 20; ++y) {
    json row = json::array();
    for (unsigned x = 0; x < 20; ++x) row.push_back(x * 0x0C0000u + static_cast<unsigned>(y) * 0x000C00u + 0x40u);
    rows.push_back(row);
  }
  document["pages"][0]["objects"][3]["format"] = 24;
  document["pages"][0]["objects"][3]["pixels"] = rows;
  if (!faults.is_null()) document["faults"] = faults;
  return document;
}

const char* kSelect = "tool Pagewright_SelectTool\n";
const char* kMoveSquare = "drag 150 75 170 95\n";
// A text placed with the add-text tool, typed and committed; the marker
// names what the pages must gain.
const char* kTypedText =
    "tool Pagewright_AddTextTool\ndown 150 160\nup 150 160\ntype Abc\ntool Pagewright_TextTool\n"
    "tool Pagewright_SelectTool\n# roam typed Abc\n";
// A press and release on the page's empty middle: no change, no step.
const char* kEmptyClick = "down 60 200\nup 60 200\n";
// The image editor opened on the 20 x 20 picture, and a flip in it (one
// step of the editor's).
const char* kEditPicture = "tool Pagewright_SelectTool\ndblclick 40 50\n";
const char* kFlip = "ribbon Image_Images_FlipHori\n";
// A stroke of the editor's brush across the picture, its press held over
// three actions.
const char* kBrush = "ribbon Image_Tools_Brush16\n";
const char* kStrokeDown = "down 395 295\n";
const char* kStrokeMove = "move 405 305\n";
const char* kStrokeUp = "up 405 305\n";

Outcome Replay(const json& faults, const Groups& groups, bool each_action) {
  Checks checks;
  checks.each_action = each_action;
  return ReplaySession(PAGEWRIGHT_PLUGIN, Document(faults), groups, nullptr, checks);
}

// Without a fault each session passes: the failures below are the faults'.
TEST(CheckerTest, EachSessionPassesWithoutItsFault) {
  for (const Groups& groups : std::vector<Groups>{{kSelect, kMoveSquare},
                                                  {kSelect, kMoveSquare, "close\n"},
                                                  {kTypedText},
                                                  {kSelect, kEmptyClick},
                                                  {kEditPicture, kFlip, kFlip, "undo\n"},
                                                  {kEditPicture, kBrush, kStrokeDown, kStrokeMove, kStrokeUp}}) {
    for (const bool each : {false, true}) {
      const Outcome outcome = Replay(json(), groups, each);
      EXPECT_FALSE(outcome.failed) << groups[0] << outcome.kind << ": " << outcome.detail;
      EXPECT_EQ(outcome.note, "");
    }
  }
}

TEST(CheckerTest, EachFaultFailsItsCheck) {
  const struct {
    const char* name;
    const char* faults;
    Groups groups;
    bool each;
    const char* kind;
    const char* detail;  // how the detail begins
  } cases[] = {
      // The walk back to the loaded pages, and forward to the end.
      {"undo does nothing", R"({"undoIgnored": 1})", {kSelect, kMoveSquare}, false, "undo",
       "the session's steps undone: page 0 object 0 [path"},
      {"redo does nothing", R"({"redoIgnored": 1})", {kSelect, kMoveSquare}, false, "redo",
       "the session's steps redone (redo 1 of 1)"},
      {"pixel left by the undo", R"({"pixelLeft": 1})", {kSelect, kMoveSquare}, false, "undo",
       "the session's steps undone: page 0 object 1 [image"},
      // A step that changes nothing, at the end and as its action ends;
      // pushed after an undo it cut the redo branch, and the walk back and
      // forth alone passes.
      {"step that changes nothing", R"({"noopStep": 1})", {kSelect, kEmptyClick}, false, "empty",
       "the session's step 1 of 1 (\"No-op step\") changed nothing"},
      {"step that changes nothing, each action", R"({"noopStep": 1})", {kSelect, kEmptyClick}, true, "empty",
       "an action's step 1 of 1 (\"No-op step\") changed nothing"},
      {"step that changes nothing, cutting the redo", R"({"noopStep": 2})", {kSelect, kMoveSquare, "undo\n", kEmptyClick},
       true, "empty", "an action's step 1 of 1 (\"No-op step\") changed nothing"},
      // A session ending with a close is checked as it stood before.
      {"undo does nothing, then close", R"({"undoIgnored": 1})", {kSelect, kMoveSquare, "close\n"}, false, "undo",
       "the session's steps undone: page 0 object 0 [path"},
      {"redo does nothing, then close", R"({"redoIgnored": 1})", {kSelect, kMoveSquare, "close\n"}, false, "redo",
       "the session's steps redone (redo 1 of 1)"},
      // The typed text, in insert mode, exactly.
      {"typed character lost", R"({"typedDropped": 2})", {kTypedText}, false, "typed", "typed \"Abc\""},
      {"typed character twice", R"({"typedTwice": 3})", {kTypedText}, false, "typed", "typed \"Abc\""},
      // A step of the text edit pushed after the edit ended.
      {"stray step", R"({"strayStep": 1})", {kTypedText}, false, "stray", "a step of an edit"},
      // Each action's own steps and changes.
      {"undo does nothing, each action", R"({"undoIgnored": 1})", {kSelect, kMoveSquare}, true, "undo",
       "an action's steps undone"},
      {"redo does nothing, each action", R"({"redoIgnored": 1})", {kSelect, kMoveSquare}, true, "redo",
       "an action's steps redone"},
      {"pixel changed with no step", R"({"pixelChanged": 1})", {kSelect, kEmptyClick}, true, "unrecorded",
       "an action recorded no step, yet changed: page 0 object 1 [image"},
      // Each action's own steps inside an image edit, which the pages do not
      // show until the edit ends: the editor's picture.
      {"editor's undo does nothing", R"({"undoIgnored": 1})", {kEditPicture, kFlip}, true, "undo",
       "an action's steps undone: the image editor's picture 0 differs"},
      {"editor's redo does nothing", R"({"redoIgnored": 1})", {kEditPicture, kFlip}, true, "redo",
       "an action's steps redone (redo 1 of 1): the image editor's picture 0 differs"},
      {"pixel left by an editor's undo", R"({"panePixelLeft": 1})", {kEditPicture, kFlip}, true, "undo",
       "an action's steps undone: the image editor's picture 0 differs: 1 pixels"},
      // A press held over several actions: its step is checked as it ends.
      {"pixel left by the undo of a held stroke", R"({"panePixelLeft": 1})",
       {kEditPicture, kBrush, kStrokeDown, kStrokeMove, kStrokeUp}, true, "undo",
       "an action's steps undone: the image editor's picture 0 differs: 1 pixels"},
      // After an undo of the person's in the edit, every step of the edit:
      // the third undo is the person's.
      {"pixel left by the person's undo in the edit", R"({"panePixelLeft": 3})",
       {kEditPicture, kFlip, kFlip, "undo\n"}, true, "undo",
       "the edit's steps undone: the image editor's picture 0 differs: 1 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Replay(json::parse(c.faults), c.groups, c.each);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.kind, c.kind) << outcome.detail;
    EXPECT_THAT(outcome.detail, ::testing::StartsWith(c.detail));
  }
}

// The stray step is found as the action that pushed it ends, whatever
// comes after: a redo branch it cut is gone by the end.
TEST(CheckerTest, AStrayStepIsFoundByTheActionThatPushedIt) {
  const Outcome outcome = Replay(json::parse(R"({"strayStep": 1})"), {kTypedText, "undo\n", kSelect, kMoveSquare},
                                 false);
  EXPECT_EQ(outcome.kind, "stray") << outcome.detail;
}

// A typed text whose click opened no edit is not checked, and the outcome
// says so.
TEST(CheckerTest, ATypedTextLeftUncheckedIsSaid) {
  const Outcome outcome = Replay(json(), {"tool Pagewright_AddTextTool\ndown 600 600\nup 600 600\ntype Abc\n"
                                          "tool Pagewright_TextTool\ntool Pagewright_SelectTool\n# roam typed Abc\n"},
                                 false);
  EXPECT_FALSE(outcome.failed) << outcome.kind << ": " << outcome.detail;
  EXPECT_EQ(outcome.note, "1 of 1 typed texts unchecked: their click opened no text edit");
}

TEST(CheckerTest, TheHostRefusesAnUnknownFault) {
  hostsim::Host host;
  std::string error;
  EXPECT_FALSE(hostsim::ApplyHostSettings(json::parse(R"({"faults": {"undoIgnord": 1}})"), &host, &error));
  EXPECT_EQ(error, "faults.undoIgnord: no such fault");
  EXPECT_FALSE(hostsim::ApplyHostSettings(json::parse(R"({"faults": {"undoIgnored": -1}})"), &host, &error));
  EXPECT_FALSE(hostsim::ApplyHostSettings(json::parse(R"({"faults": [1]})"), &host, &error));
}

// A group cut at a refused line after its press leaves the button held:
// the person sees it held and lets it go, so that the session can settle
// and each action be checked again.
TEST(PersonTest, AButtonLeftHeldByACutGroupIsLetGo) {
  hostsim::Host host;
  host.message_boxes().set_blind_answers(true);
  ASSERT_TRUE(host.LoadPlugIn(PAGEWRIGHT_PLUGIN));
  std::string error;
  hostsim::Document* document = nullptr;
  ASSERT_TRUE(hostsim::LoadDocument(Document(json()), "roam.json", &host, &document, &error)) << error;
  host.SetActiveDocument(document);
  std::vector<hostsim::ScriptAction> actions;
  ASSERT_TRUE(hostsim::ParseScript("tool Pagewright_SelectTool\ndown 150 75\nmove 160 80\n", &actions, &error));
  ASSERT_TRUE(hostsim::RunScript(actions, &host, &error)) << error;
  ASSERT_NE(host.mouse_buttons(), 0u);
  // Whatever the person does first, no press comes before the release.
  int pointer_groups = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    Person person(&host, seed % 2 == 0 ? "shell" : "path", seed);
    std::istringstream lines(person.Next());
    for (std::string line; std::getline(lines, line);) {
      const std::string verb = line.substr(0, line.find(' '));
      if (verb != "up" && verb != "down" && verb != "drag" && verb != "dblclick") continue;
      ++pointer_groups;
      EXPECT_EQ(verb, "up") << "seed " << seed;
      break;
    }
  }
  EXPECT_GT(pointer_groups, 5);
  actions.clear();
  ASSERT_TRUE(hostsim::ParseScript("up 160 80\n", &actions, &error));
  ASSERT_TRUE(hostsim::RunScript(actions, &host, &error)) << error;
  host.UnloadPlugIn();
}

}  // namespace
}  // namespace roam
