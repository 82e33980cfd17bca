// Tool options and brush meters: the fixed and computed dab masks against a
// numpy computation of the same formulas, the Eraser's and Spot Healing's
// masks, the per-tool settings and the stroke step.
#include "pagewright/image/brush_meters.h"

#include <algorithm>
#include <cmath>

#include "pagewright/image/tests/image_fixture.h"
#include "pagewright/image/tool_options.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::Le;
using MeterTest = testing::ImageTest;

// Widens the mask's bytes to int, so the matchers compare and print numbers.
std::vector<int> Values(const DabMask& mask) { return std::vector<int>(mask.values.begin(), mask.values.end()); }
std::vector<int> Flags(const DabMask& mask) { return std::vector<int>(mask.flags.begin(), mask.flags.end()); }

// Diameter 1 takes a 2-wide table. At 128 in the first argument each weight scales by 128/255 and
// truncates: 51 becomes 25 (from 25.6).
TEST(BrushMeterTest, SmallDiametersUseTheFixedTablesScaledByTheFlow) {
  CIE_DIBufPaintMeter meter;
  meter.BuildBrushMask(255, 255, 1, 1, 0, 255, 0.25);
  EXPECT_EQ(meter.mask.width, 2);
  EXPECT_THAT(Values(meter.mask), ElementsAre(128, 51, 51, 26));
  meter.BuildBrushMask(128, 255, 1, 1, 0, 255, 0.25);
  EXPECT_THAT(Values(meter.mask), ElementsAre(64, 25, 25, 13));
  EXPECT_THAT(Flags(meter.mask), Each(1));
  meter.BuildBrushMask(255, 255, 3, 3, 0, 0, 0.25);
  EXPECT_EQ(meter.mask.width, 5);
  // Index 12 is the centre of the 5 x 5 table.
  EXPECT_EQ(meter.mask.values[12], 255);
}

TEST(BrushMeterTest, DiametersZeroAndFourAreComputedDiscs) {
  CIE_DIBufPaintMeter meter;
  meter.BuildBrushMask(255, 255, 0, 0, 0, 255, 0.25);
  EXPECT_EQ(meter.mask.width, 3);
  // Diameter 0 gives a 3 x 3 mask whose only set cells are the lower-right 2 x 2 block, each
  // weighing 96.
  EXPECT_THAT(Values(meter.mask), ElementsAre(0, 0, 0, 0, 96, 96, 0, 96, 96));
  EXPECT_THAT(Flags(meter.mask), ElementsAre(0, 0, 0, 0, 1, 1, 0, 1, 1));
  meter.BuildBrushMask(255, 255, 4, 4, 0, 0, 0.25);
  ASSERT_EQ(meter.mask.width, 7);
  // Inside when the distance from (3.5, 3.5) is below 3.
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      // Cells are measured from their corner, so the disc centres between cells 3 and 4: cell (3,
      // 1) lies 2.55 away and is inside, while cell (3, 0) lies 3.54 away and is outside.
      const bool inside = std::hypot(c - 3.5, r - 3.5) < 3;
      EXPECT_EQ(meter.mask.flags[r * 7 + c], inside ? 1 : 0) << c << "," << r;
    }
  }
}

TEST(BrushMeterTest, HardnessRaisesTheWeightsToTheFullFlow) {
  EXPECT_EQ(HardnessThreshold(24, 255), 239);
  CIE_DIBufPaintMeter meter;
  meter.BuildBrushMask(200, 255, 21, 21, 0, 255, 0.25);
  ASSERT_EQ(meter.mask.width, 24);
  for (size_t i = 0; i < meter.mask.values.size(); ++i) {
    if (meter.mask.flags[i] == 0) continue;
    const int r = static_cast<int>(i) / 24, c = static_cast<int>(i) % 24;
    const double w = RaisedCosineWeight(24, std::hypot(c - 12.0, r - 12.0));
    // Any set cell whose weight passes 1 - 239/255, about 0.063, must carry the full first
    // argument, 200.
    if (w > 1 - 239 / 255.0) {
      EXPECT_EQ(meter.mask.values[i], 200) << i;
    }
  }
  // Soft: never above 0.9 of the flow beyond size 16.
  meter.BuildBrushMask(255, 255, 50, 50, 0, 0, 0.25);
  EXPECT_THAT(Values(meter.mask), Each(Le(229)));
  // 0.9 x 255 = 229.5 truncates to 229, and the soft mask reaches that peak.
  EXPECT_EQ(*std::max_element(meter.mask.values.begin(), meter.mask.values.end()), 229);
}

TEST(BrushMeterTest, EveryMaskEqualsTheNumpyComputation) {
  struct Case {
    int d, hardness, flow;
  };
  std::vector<Case> cases;
  std::vector<std::string> requests;
  // 15 diameters x 3 hardness values x 2 flows make 90 cases, sent as text requests in the same
  // order.
  for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 50, 200}) {
    for (int hardness : {0, 128, 255}) {
      for (int flow : {255, 128}) {
        cases.push_back({d, hardness, flow});
        requests.push_back("soft " + std::to_string(d) + " " + std::to_string(hardness) + " " + std::to_string(flow));
      }
    }
  }
  // One answer per request, in request order.
  const std::vector<std::vector<long>> answers = testing::AskOracle(requests);
  ASSERT_EQ(answers.size(), cases.size()) << "the numpy oracle did not run";
  CIE_DIBufPaintMeter meter;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    // The flow goes first and the diameter fills both sizes; the second, fifth and last arguments
    // stay at 255, 0 and 0.25.
    meter.BuildBrushMask(static_cast<uint8_t>(c.flow), 255, c.d, c.d, 0, c.hardness, 0.25);
    const std::vector<long>& expected = answers[k];
    const size_t n = meter.mask.values.size();
    // Each answer holds the width, one further value, then n weights and n flags: a 2 x 2 mask
    // gives 2 + 8 = 10 numbers.
    ASSERT_EQ(expected.size(), 2 + 2 * n) << c.d;
    ASSERT_EQ(expected[0], meter.mask.width);
    EXPECT_EQ(std::vector<long>(meter.mask.values.begin(), meter.mask.values.end()),
              std::vector<long>(expected.begin() + 2, expected.begin() + 2 + static_cast<long>(n)))
        << "diameter " << c.d << " hardness " << c.hardness << " flow " << c.flow;
    EXPECT_EQ(std::vector<long>(meter.mask.flags.begin(), meter.mask.flags.end()),
              std::vector<long>(expected.begin() + 2 + static_cast<long>(n), expected.end()))
        << "diameter " << c.d;
  }
}

TEST(BrushMeterTest, TheEraserHasBlockPencilAndBrushMasks) {
  CIE_DIBufEraserMeter eraser;
  eraser.BuildBrushMask(100, 90, 7, 7, 0, 200, 3.0);
  // Mode 0 lays a 20 x 20 block of full weights, although the diameter given is 7.
  EXPECT_EQ(eraser.mask.width, 20);
  EXPECT_EQ(eraser.mask.height, 20);
  EXPECT_THAT(Values(eraser.mask), Each(255));
  EXPECT_THAT(Flags(eraser.mask), Each(1));
  EXPECT_EQ(eraser.flow, 0);  // Block keeps flow, opacity and spacing
  EXPECT_EQ(eraser.GetStepSpacing(), 0);
  EXPECT_EQ(eraser.GetHardness(), 200);
  EXPECT_EQ(eraser.GetDiameter(), 7);
  EXPECT_EQ(eraser.mode(), 0);

  // Mode 1 at size 5 gives a 5 x 5 mask without its four corners, 25 - 4 = 21 set cells. Each set
  // cell weighs the second argument, 90, and the spacing takes the last argument.
  eraser.BuildBrushMask(100, 90, 5, 5, 1, 200, 3.0);
  ASSERT_EQ(eraser.mask.width, 5);
  EXPECT_EQ(std::count(eraser.mask.flags.begin(), eraser.mask.flags.end(), 1), 21);
  EXPECT_EQ(eraser.mask.flags[0], 0);
  EXPECT_EQ(eraser.mask.flags[24], 0);
  EXPECT_THAT(Values(eraser.mask), Each(90));
  EXPECT_EQ(eraser.GetStepSpacing(), 3.0);
  struct Pencil {
    int size, inside;
  } pencils[] = {{1, 1}, {2, 4}, {3, 9}, {4, 12}, {7, 37}, {6, 32}};
  for (const Pencil& p : pencils) {
    eraser.BuildBrushMask(100, 90, p.size, p.size, 1, 200, 3.0);
    EXPECT_EQ(std::count(eraser.mask.flags.begin(), eraser.mask.flags.end(), 1), p.inside) << p.size;
  }

  // Mode 2 uses the paint meter's small table, at 128 in the first argument.
  eraser.BuildBrushMask(128, 90, 1, 1, 2, 200, 3.0);
  EXPECT_THAT(Values(eraser.mask), ElementsAre(64, 25, 25, 13));
  EXPECT_EQ(eraser.mode(), 2);
}

TEST(BrushMeterTest, DodgeAndBurnStayUnderTheirStrength) {
  CIE_DIBufDodgeMeter dodge;
  CIE_DIBufBurnMeter burn;
  EXPECT_EQ(dodge.GetToolNumber(), 12);
  EXPECT_EQ(burn.GetToolNumber(), 13);
  burn.strength = 51;
  for (int d : {1, 3, 9, 30}) {
    // Burn stays at or below the strength set above, 51; dodge, left at its defaults, stays at or
    // below 17.
    dodge.BuildBrushMask(d, d, 100, 2, 0, 0.25);
    burn.BuildBrushMask(d, d, 100, 0, 255, 0.25);
    EXPECT_THAT(Values(dodge.mask()), Each(Le(17))) << d;
    EXPECT_THAT(Values(burn.mask()), Each(Le(51))) << d;
  }
  // After the loop the burn mask is the one for diameter 30, whose peak equals the strength and
  // whose width is 33.
  EXPECT_EQ(*std::max_element(burn.mask().values.begin(), burn.mask().values.end()), 51);
  // Exposure and range read back the third and fourth arguments of the last build.
  EXPECT_EQ(burn.GetExposure(), 100);
  EXPECT_EQ(burn.GetRange(), 0);
  EXPECT_EQ(burn.GetMaskWidth(), 33);
  burn.SetUserValue(2.5);
  burn.SetUserPointer(7);
  EXPECT_EQ(burn.GetUserValue(), 2.5);
  EXPECT_EQ(burn.GetUserPointer(), 7u);
  // The other meters answer the base values.
  CIE_DIBufPaintMeter brush;
  brush.SetUserValue(2.5);
  EXPECT_EQ(brush.GetUserValue(), 0.0);
  EXPECT_EQ(brush.GetMaskFlags(), nullptr);
  EXPECT_EQ(brush.GetStrength(), 0);
  EXPECT_EQ(CIE_DIBufSpothealingMeter().SoftEdgeWeight(20, 1), 0.0);
}

TEST_F(MeterTest, TheSpotHealingMaskIsTheFilledEllipseWithCosineWeights) {
  struct Size {
    int w, h;
  } sizes[] = {{100, 100}, {30, 20}, {9, 15}};
  std::vector<std::string> requests;
  for (const Size& s : sizes) requests.push_back("cosine " + std::to_string(s.w) + " " + std::to_string(s.h));
  const std::vector<std::vector<long>> answers = testing::AskOracle(requests);
  ASSERT_EQ(answers.size(), 3u) << "the numpy oracle did not run";
  for (size_t k = 0; k < 3; ++k) {
    const Size& s = sizes[k];
    CIE_DIBufSpothealingMeter meter;
    meter.BuildBrushMask(s.w, s.h);
    ASSERT_EQ(meter.mask.values.size(), static_cast<size_t>(s.w * s.h));
    int inside = 0;
    for (int r = 0; r < s.h; ++r) {
      for (int c = 0; c < s.w; ++c) {
        const size_t i = static_cast<size_t>(r * s.w + c);
        // The ellipse is drawn filled and stroked one pixel wide: pixels
        // more than a pixel inside or outside it are certain.
        const auto within = [&](double grow) {
          // s.w / 2 is integer division: for width 9 the centre is 4 while the semi-axis is 4.5 +
          // grow.
          const double ex = (c + 0.5 - s.w / 2) / (s.w / 2.0 + grow), ey = (r + 0.5 - s.h / 2) / (s.h / 2.0 + grow);
          return ex * ex + ey * ey <= 1;
        };
        // A grow of -1 shrinks both semi-axes by a pixel; cells between the -1 and +1 ellipses go
        // unchecked.
        if (within(-1)) {
          EXPECT_EQ(meter.mask.flags[i], 1) << c << "," << r;
        }
        if (!within(1)) {
          EXPECT_EQ(meter.mask.flags[i], 0) << c << "," << r;
        }
        if (meter.mask.flags[i] == 1) {
          ++inside;
          EXPECT_EQ(meter.mask.values[i], answers[k][i]) << c << "," << r;
        } else {
          EXPECT_EQ(meter.mask.values[i], 0);
        }
      }
    }
    // A filled ellipse covers π/4, about 0.785, of its box.
    EXPECT_GT(inside, s.w * s.h / 2);
  }
}

TEST_F(MeterTest, DefaultsBuildEveryMeterAndSettingsBelongToTheirTools) {
  CIE_ImageToolOption options;
  EXPECT_EQ(options.current_tool, 8);
  EXPECT_EQ(options.background_color, 0xFFFFFF);
  EXPECT_EQ(options.brush_meter.mask.width, 2);
  EXPECT_EQ(options.brush_meter.GetStepSpacing(), 0.25);
  EXPECT_EQ(options.eraser_meter.mask.width, 20);
  EXPECT_EQ(options.clone_stamp_meter.mask.width, 2);
  EXPECT_EQ(options.dodge_meter.GetExposure(), 128);
  EXPECT_EQ(options.spot_healing_meter.mask.width, 100);

  // Getters answer -1 for a tool that lacks the setting: tool 4 has no opacity.
  EXPECT_EQ(options.GetOpacity(4), -1);
  EXPECT_EQ(options.GetOpacity(7), 255);
  // Tool 8 keeps no tolerance, so this set is dropped; tool 9's value leaves tool 4's 32
  // untouched.
  options.SetTolerance(8, 5);
  EXPECT_EQ(options.GetTolerance(8), -1);
  EXPECT_EQ(options.GetTolerance(4), 32);
  options.SetTolerance(9, 5);
  EXPECT_EQ(options.GetTolerance(9), 5);
  EXPECT_EQ(options.GetTolerance(4), 32);
  EXPECT_EQ(options.GetSpacingDiameter(7), -1.0);
  EXPECT_EQ(options.GetRange(12), 2);
  EXPECT_EQ(options.GetEraserMode(8), -1);
  EXPECT_EQ(options.GetAligned(10), 0);
  EXPECT_EQ(options.GetBlendMode(6), -1);
  EXPECT_EQ(options.GetFlow(7), -1);
  options.SetAutoErase(7, 1);
  EXPECT_EQ(options.pencil_auto_erase, 1);

  struct Spacing {
    int diameter;
    double spacing;
  } spacings[] = {{1, 0}, {3, 0}, {4, 4}, {7, 4}, {16, 16}, {19, 16}, {20, 20}, {23, 23}, {200, 200}};
  for (const Spacing& s : spacings) {
    options.SetDiameter(11, s.diameter);
    EXPECT_EQ(options.GetSpacingDiameter(11), s.spacing) << s.diameter;
    EXPECT_EQ(options.GetDiameter(11), s.diameter);
  }
  options.SetDiameter(4, 9);
  // Tool 4 has no diameter, so the setter is ignored.
  EXPECT_EQ(options.GetDiameter(4), -1);
}

TEST(StrokePointTest, StepsTowardsTheTargetByTheDirection) {
  CIE_Point result;
  const CIE_Point near(10.0, 5.0), close(11.0, 5.0);
  // The target lies 1 away, less than the step of 3.
  EXPECT_EQ(result.NextStepPoint(near, close, StepDirection{0, 1, 2}, 3, 0), nullptr);
  EXPECT_EQ(CIE_Point::Distance(CIE_Point(0.0, 0.0), CIE_Point(3.0, 4.0)), 5.0);

  std::unique_ptr<CIE_Point> next = result.NextStepPoint(near, CIE_Point(0.0, 5.0), StepDirection{0, 1, 2}, 3, 0);
  ASSERT_NE(next, nullptr);
  // Kind 0 with x sense 1 moves x down by the whole step: 10 - 3 = 7.
  EXPECT_EQ(result.fx, 7.0);
  EXPECT_EQ(result.fy, 5.0);
  EXPECT_EQ(next->x, 7);
  EXPECT_EQ(next->y, 5);

  // Vertical, decreasing y.
  next = result.NextStepPoint(near, CIE_Point(10.0, -5.0), StepDirection{4, 0, 3}, 2, 0);
  // Kind 4 with y sense 3 moves y down: 5 - 2 = 3.
  EXPECT_EQ(result.fy, 3.0);
  // Diagonal with a negative slope: y runs against x.
  next = result.NextStepPoint(CIE_Point(0.0, 0.0), CIE_Point(10.0, -10.0), StepDirection{1, 0, 3}, 1.414, -1);
  // 1.414 / 1.414 = 1 on each axis; the slope of -1 turns y against x's positive sense.
  EXPECT_DOUBLE_EQ(result.fx, 1.0);
  EXPECT_DOUBLE_EQ(result.fy, -1.0);
  // Shallow: whole units of x until the step is covered.
  next = result.NextStepPoint(CIE_Point(0.0, 0.0), CIE_Point(10.0, 5.0), StepDirection{2, 0, 2}, 2.5, 0.5);
  // (2, 1) is √5 ≈ 2.24 away, short of 2.5, so a third unit step is taken; 1.5 then rounds to 2.
  EXPECT_DOUBLE_EQ(result.fx, 3.0);
  EXPECT_DOUBLE_EQ(result.fy, 1.5);
  EXPECT_EQ(next->y, 2);
  // Steep, decreasing y, stops at the target's y.
  next = result.NextStepPoint(CIE_Point(0.0, 0.0), CIE_Point(-1.0, -2.0), StepDirection{3, 1, 3}, 2.2, 2);
  // Two y steps of -1, each moving x by -1/2, reach (-1, -2), which is √5 ≈ 2.24 away and covers
  // the step of 2.2.
  EXPECT_DOUBLE_EQ(result.fy, -2.0);
  EXPECT_DOUBLE_EQ(result.fx, -1.0);
}

}  // namespace
}  // namespace pagewright
