// A simulated host with the host wrappers bound to it through a test
// plug-in, for the path model's host conversions, boxes and hit tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/path/path_model.h"

namespace pagewright::testing {

class PathHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main)); }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), ::testing::IsEmpty());
  }

  // A host path of "M x y L x y C ... Z" data; the caller destroys it.
  static ZPD_Path HostPath(const std::string& data) {
    std::vector<hostsim::PathPoint> points;
    std::string error;
    EXPECT_TRUE(hostsim::ParsePathData(data, &points, &error)) << error;
    std::vector<ZS_PATHPOINT> host_points;
    for (const hostsim::PathPoint& p : points) host_points.push_back(ZS_PATHPOINT{p.x, p.y, p.flag});
    return MakeHostPath(host_points);
  }
  // The points of a host path as path data.
  static std::string DataOf(ZPD_Path path) {
    std::vector<hostsim::PathPoint> points;
    for (int32_t i = 0; i < HostPathGetPointCount(path); ++i) {
      HostPathPoint p{};
      HostPathGetPoint(&p, path, i);
      points.push_back(hostsim::PathPoint{p.x, p.y, p.flag});
    }
    return hostsim::FormatPathData(points);
  }

  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
};

}  // namespace pagewright::testing
