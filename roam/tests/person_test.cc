// The driver's person: every line it writes is one the host takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/script.h"
#include "roam/person.h"
#include "roam/roam.h"

namespace roam {
namespace {

bool Parses(const std::string& lines, std::string* error) {
  std::vector<hostsim::ScriptAction> actions;
  return hostsim::ParseScript(lines, &actions, error);
}

TEST(DeviceCoordinatesTest, StayWithinWhatTheHostTakes) {
  const float most = static_cast<float>(hostsim::kMostDeviceCoordinate);
  const struct {
    float x, y;
    int shift;
    const char* want;
  } cases[] = {
      {10.4f, 20.6f, 0, "10 21"},
      {most, -most, -4, "99996 -99996"},
      {1000020.0f, -1000020.0f, 0, "100000 -100000"},
      {3e38f, -3e38f, 4, "100000 -100000"},  // rounds to the int's limits, then shifted
      {-most, most, 4, "-99996 99996"},
  };
  for (const auto& c : cases) {
    const std::string at = DeviceCoordinates(c.x, c.y, c.shift, -c.shift);
    EXPECT_EQ(at, c.want);
    std::string error;
    EXPECT_TRUE(Parses("dblclick " + at + "\ndrag " + at + " " + at + "\n", &error)) << error;
  }
}

// A text far off its page (as a real page's stray object can lie), its
// device point far beyond what the host takes: the sessions that open it,
// type into it and click at it write only lines the host takes.
TEST(PersonTest, PointsAtAFarObjectStayWithinTheHostsCoordinates) {
  const json document = json::parse(R"({"pages": [{"width": 300, "height": 300, "objects": [
      {"type": "text", "text": "Far", "size": 12, "matrix": [1, 0, 0, 1, 250000, -250000]},
      {"type": "path", "path": "M 250000 250000 L 250100 250000 L 250100 250100 Z", "fill": [1, 0, 0]}]}]})");
  int groups = 0, far = 0;
  for (const uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    Groups played;
    const Outcome outcome = PlaySession(
        PAGEWRIGHT_PLUGIN, document, "text", seed, 200,
        [&](const std::string& group, bool replaces) {
          if (replaces) played.pop_back();
          played.push_back(group);
        });
    EXPECT_NE(outcome.kind, "script") << outcome.detail;
    for (const std::string& group : played) {
      ++groups;
      if (group.find(std::to_string(hostsim::kMostDeviceCoordinate)) != std::string::npos) ++far;
      std::string error;
      EXPECT_TRUE(Parses(group, &error)) << group << error;
    }
  }
  EXPECT_GT(groups, 0);
  // The far objects were aimed at, and the points held at the edge.
  EXPECT_GT(far, 0);
}

}  // namespace
}  // namespace roam
