#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "pagewright/path/path_builders.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;

// A points path of one chain of straight segments through the samples.
std::unique_ptr<CPA_Path> Samples(const std::vector<PA_POINT>& points) {
  auto path = std::make_unique<CPA_Path>();
  CPA_SubPath* chain = path->AddSubPath();
  for (size_t i = 1; i < points.size(); ++i) chain->AddLine(CPA_Line::Straight(points[i - 1], points[i]));
  return path;
}

// Each segment of the first sub-path: "S x,y x,y" or "B x,y x,y x,y x,y".
std::vector<std::string> Segments(const CPA_Path& path) {
  std::vector<std::string> out;
  if (path.CountSubPaths() == 0) return out;
  const CPA_SubPath& sub_path = *path.SubPath(0);
  for (int32_t i = 0; i < sub_path.CountLines(); ++i) {
    const CPA_Line& line = *sub_path.Line(i);
    std::ostringstream text;
    text << (line.kind() == CPA_Line::kBezier ? "B" : "S");
    for (int32_t k = 0; k < line.CountPoints(); ++k) text << ' ' << line.Point(k)->x << ',' << line.Point(k)->y;
    out.push_back(text.str());
  }
  return out;
}

std::vector<std::string> Bezier(const std::vector<PA_POINT>& clicks) {
  CPA_Path result;
  BuildBezierPath(*Samples(clicks), &result);
  return Segments(result);
}

std::vector<std::string> FreeCurve(const std::vector<PA_POINT>& samples) {
  CPA_Path result;
  BuildFreeCurvePath(*Samples(samples), &result);
  return Segments(result);
}

TEST(BezierBuilderTest, ClickedPointsAreReadAsControlAndEndPoints) {
  const PA_POINT a{0, 0}, b{10, 20}, c{30, 20}, d{40, 0}, e{50, 10};
  EXPECT_THAT(Bezier({a}), ElementsAre());
  EXPECT_THAT(Bezier({a, b}), ElementsAre("S 0,0 10,20"));
  EXPECT_THAT(Bezier({a, b, c}), ElementsAre("B 0,0 10,20 10,20 30,20"));
  EXPECT_THAT(Bezier({a, b, c, d}), ElementsAre("B 0,0 10,20 30,20 40,0"));
  EXPECT_THAT(Bezier({a, b, c, d, e}), ElementsAre("B 0,0 10,20 30,20 40,0", "S 40,0 50,10"));
}

TEST(BezierBuilderTest, EachSubPathBecomesOneOpenSubPathOfTheResult) {
  const std::unique_ptr<CPA_Path> points = Samples({{0, 0}, {1, 1}});
  CPA_SubPath* second = points->AddSubPath();
  second->AddLine(CPA_Line::Straight({5, 5}, {6, 6}));
  second->AddLine(CPA_Line::Straight({6, 6}, {7, 5}));
  points->AddSubPath();  // without points: an empty sub-path
  CPA_Path result;
  result.AddSubPath(std::make_unique<CPA_SubPath>());  // emptied first
  BuildBezierPath(*points, &result);
  ASSERT_EQ(result.CountSubPaths(), 3);
  EXPECT_EQ(result.SubPath(1)->CountLines(), 1);
  EXPECT_EQ(result.SubPath(1)->Line(0)->kind(), CPA_Line::kBezier);
  EXPECT_EQ(result.SubPath(1)->closed(), 0);
  EXPECT_EQ(result.SubPath(2)->CountLines(), 0);
}

TEST(FreeCurveTest, TwoSamplesMakeOneStraightCubic) {
  EXPECT_THAT(FreeCurve({{0, 0}, {30, 60}}), ElementsAre("B 0,0 10,20 20,40 30,60"));
  EXPECT_THAT(FreeCurve({{0, 0}}), ElementsAre());
}

TEST(FreeCurveTest, ASharpTurnLeavesACornerAndAGentleOneACurve) {
  // 90 degrees: two straight cubics meeting at the corner.
  EXPECT_THAT(FreeCurve({{0, 0}, {9, 0}, {9, 9}}), ElementsAre("B 0,0 3,0 6,0 9,0", "B 9,0 9,3 9,6 9,9"));
  // 30 degrees: one cubic with both control points at the middle sample.
  EXPECT_THAT(FreeCurve({{0, 0}, {10, 0}, {18.660254f, 5}}), ElementsAre("B 0,0 10,0 10,0 18.6603,5"));
  // A sample that does not move has no heading (0): the turn is measured
  // from the x axis.
  EXPECT_THAT(FreeCurve({{0, 0}, {0.0001f, 0}, {0, 10}}).size(), 2u);
}

TEST(FreeCurveTest, StepsThatKeepTheirQuadrantBecomeOneCurve) {
  // Heading right and up in four samples: the samples are the control points.
  EXPECT_THAT(FreeCurve({{0, 0}, {4, 1}, {8, 3}, {11, 7}}), ElementsAre("B 0,0 4,1 8,3 11,7"));
  // Seven samples right and up: two curves.
  EXPECT_THAT(FreeCurve({{0, 0}, {1, 1}, {2, 3}, {4, 4}, {6, 5}, {7, 7}, {10, 10}}),
              ElementsAre("B 0,0 1,1 2,3 4,4", "B 4,4 6,5 7,7 10,10"));
}

TEST(FreeCurveTest, AZeroComponentIsAQuadrantOfItsOwn) {
  // A horizontal run, then a rising step: the run ends in a corner and a
  // straight cubic. The rise and the fall after it are both 45 degrees from
  // the x axis (the angle is unsigned), so they make one curve.
  EXPECT_THAT(FreeCurve({{0, 0}, {5, 0}, {10, 0}, {15, 5}, {20, 0}}),
              ElementsAre("B 0,0 1.66667,0 3.33333,0 5,0", "B 5,0 6.66667,0 8.33333,0 10,0", "B 10,0 15,5 15,5 20,0"));
}

}  // namespace
}  // namespace pagewright
