// The driver's record of a session: what it writes replays what was played.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "roam/roam.h"

namespace roam {
namespace {

// A 300 x 300 page with a red square that a drag moves: one step to undo.
const char* kDocument = R"({"pages": [{"width": 300, "height": 300, "objects": [
    {"type": "path", "path": "M 100 250 L 180 250 L 180 200 L 100 200 Z", "fill": [1, 0, 0]}]}]})";

Groups Played(const json& document, const Groups& groups, Outcome* outcome) {
  Groups played;
  *outcome = ReplaySession(PAGEWRIGHT_PLUGIN, document, groups, [&](const std::string& group, bool replaces) {
    if (replaces) played.pop_back();
    played.push_back(group);
  });
  return played;
}

// "undo 4" with one step done undoes it, then is refused: the group ends
// there, but the line acted, so the record keeps it (and drops the line
// after it, which never ran). Written without it, the replay would leave the
// step done and no longer be the session played.
TEST(SessionRecordTest, ARefusedLineThatActedStaysInTheRecord) {
  const json document = json::parse(kDocument);
  const Groups groups = {"tool Pagewright_SelectTool\ndrag 150 85 170 105\n", "undo 4\nkey Right\n", "redo\n"};
  Outcome outcome;
  const Groups played = Played(document, groups, &outcome);
  EXPECT_FALSE(outcome.failed) << outcome.kind << ": " << outcome.detail;
  EXPECT_THAT(played, ::testing::ElementsAre(groups[0], "undo 4\n", "redo\n"));
  // The record played again is the same session: a redo follows the undo.
  Outcome again;
  EXPECT_EQ(Played(document, ScriptToGroups(GroupsToScript(played)), &again), played);
  EXPECT_FALSE(again.failed) << again.kind << ": " << again.detail;
}

// A failure the session does not give again (as a shrunk one may not) is
// not written shrunk: the case kept is the session as played, replayed.
TEST(SessionRecordTest, ACaseThatNoLongerFailsKeepsTheSessionPlayed) {
  json document = json::parse(kDocument);
  const json loaded = document;
  Groups groups = {"tool Pagewright_SelectTool\ndrag 150 85 170 105\n", "undo 4\nkey Right\n"};
  Outcome claimed;
  claimed.failed = true;
  claimed.kind = "undo";
  claimed.detail = "page 0 object 0 [path matrix]: want a got b";
  const Outcome kept = ShrinkCase(PAGEWRIGHT_PLUGIN, claimed, &document, &groups, 20);
  EXPECT_FALSE(kept.failed);
  EXPECT_EQ(document, loaded);
  EXPECT_THAT(groups, ::testing::ElementsAre("tool Pagewright_SelectTool\ndrag 150 85 170 105\n", "undo 4\n"));
}

}  // namespace
}  // namespace roam
