// The arithmetic of drags and nudges, and where the grips of a box lie.
#include "pagewright/shell/drag_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pagewright/shell/move_objects.h"
#include "pagewright/shell/object_grips.h"

namespace pagewright {
namespace {

bool Same(const HostDeviceRect& a, const HostDeviceRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const HostDeviceRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(DragGeometryTest, GripsPullTheirEdgesToThePointerAndTheBoxStaysNormalised) {
  const HostDeviceRect box{10, 20, 50, 60};
  const DevicePoint p{30, 5};
  const struct {
    int32_t grip;
    HostDeviceRect expected;
  } cases[] = {
      {1, box},                     // the body: unchanged
      {2, {30, 5, 50, 60}},         // top-left
      {3, {10, 5, 50, 60}},         // top
      {4, {10, 5, 30, 60}},         // top-right
      {5, {10, 20, 30, 60}},        // right
      {6, {10, 5, 30, 20}},         // bottom-right: the bottom passes the top
      {7, {10, 5, 50, 20}},         // bottom, flipped likewise
      {8, {30, 5, 50, 20}},         // bottom-left, flipped likewise
      {9, {30, 20, 50, 60}},        // left
      {10, box},                    // the rotation grip resizes nothing
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Same(ResizeBoxByGrip(box, c.grip, p), c.expected))
        << "grip " << c.grip << ": " << Text(ResizeBoxByGrip(box, c.grip, p));
  }
}

// A pointer on the circle through the rotation grip, turned by `degrees`
// counter-clockwise on screen from straight above the centre.
DevicePoint OnCircle(DevicePoint centre, double radius, double degrees) {
  const double a = degrees * M_PI / 180;
  return DevicePoint{static_cast<int32_t>(std::lround(centre.x - radius * std::sin(a))),
                     static_cast<int32_t>(std::lround(centre.y - radius * std::cos(a)))};
}

TEST(DragGeometryTest, RotationDragsTurnBySmallAnglesBothWaysAndSnapTowardZero) {
  const HostDeviceRect box{100, 100, 200, 160};  // centre (150, 130)
  const DevicePoint centre{150, 130};
  const DevicePoint grip{150, 80};  // straight above: measured as 3 pi / 2
  const struct {
    double degrees;
    bool snap;
    int32_t shown;
  } cases[] = {
      {5, false, 5},     {-5, false, -5},   {50, true, 45},  {-35, true, -30}, {100, true, 90},
      // A small clockwise turn snaps to 0, not to -15 (the grip's 3 pi / 2
      // against -pi / 2 beside it), and near half a turn stays near it.
      {-5, true, 0},     {-14, true, 0},    {170, true, 165}, {-170, true, -165},
  };
  for (const auto& c : cases) {
    const float angle = RotationFeedback(box, grip, OnCircle(centre, 500, c.degrees), c.snap);
    EXPECT_GT(angle, -kPi) << c.degrees;
    EXPECT_LE(angle, kPi) << c.degrees;
    EXPECT_EQ(AngleToDegrees(angle), c.shown) << c.degrees << (c.snap ? " snapped" : "");
  }
  // Straight below the centre PointAngle answers pi / 2 exactly.
  EXPECT_FLOAT_EQ(PointAngle(centre, DevicePoint{150, 300}), 1.5707963f);
  EXPECT_FLOAT_EQ(PointAngle(centre, grip), 4.712389f);
}

TEST(DragGeometryTest, AnglesShowWholeDegreesFromMinus179To180) {
  const struct {
    float radians;
    int32_t degrees;
  } cases[] = {{0, 0}, {kPi, 180}, {-kPi / 2, -90}, {3 * kPi / 2, -90}, {2 * kPi - 0.02f, -2}, {0.999f * kPi, 179}};
  for (const auto& c : cases) EXPECT_EQ(AngleToDegrees(c.radians), c.degrees) << c.radians;
}

TEST(DragGeometryTest, SizesShowTwoDecimalsAndNeverMinusZero) {
  EXPECT_EQ(FormatSizeValue(100.004f), "100.00");
  EXPECT_EQ(FormatSizeValue(-0.001f), "0.00");
  EXPECT_EQ(FormatSizeValue(-1.5f), "-1.50");
  EXPECT_EQ(FormatSizeValue(12.345f), "12.35");
}

TEST(DragGeometryTest, EachGripHasItsDoubleArrowAndTheRotationGripItsTurn) {
  const int32_t expected[] = {8, 5, 4, 3, 6, 5, 4, 3, 6, 7, 8};  // grips 1 to 11
  for (int32_t grip = 1; grip <= 11; ++grip) EXPECT_EQ(GripCursor(grip), expected[grip - 1]) << grip;
}

// The nudge tables: an arrow moves the box (or the edge shown at the right
// or bottom) the way it points on screen, whatever the view's turn.
TEST(NudgeTest, ArrowsMoveTheBoxOrAnEdgeAsTheScreenShowsIt) {
  const HostPageRect box{10, 20, 30, 60};
  const struct {
    int32_t key, rotation;
    HostPageRect moved, edge;
  } cases[] = {
      {kKeyLeft, 0, {8, 20, 28, 60}, {10, 20, 28, 60}},   {kKeyLeft, 90, {10, 18, 30, 58}, {10, 20, 30, 58}},
      {kKeyLeft, 180, {12, 20, 32, 60}, {12, 20, 30, 60}}, {kKeyLeft, 270, {10, 22, 30, 62}, {10, 22, 30, 60}},
      {kKeyUp, 0, {10, 22, 30, 62}, {10, 22, 30, 60}},     {kKeyUp, 90, {8, 20, 28, 60}, {10, 20, 28, 60}},
      {kKeyUp, 180, {10, 18, 30, 58}, {10, 20, 30, 58}},   {kKeyUp, 270, {12, 20, 32, 60}, {12, 20, 30, 60}},
      {kKeyRight, 0, {12, 20, 32, 60}, {10, 20, 32, 60}},  {kKeyRight, 90, {10, 22, 30, 62}, {10, 20, 30, 62}},
      {kKeyRight, 180, {8, 20, 28, 60}, {8, 20, 30, 60}},  {kKeyRight, 270, {10, 18, 30, 58}, {10, 18, 30, 60}},
      {kKeyDown, 0, {10, 18, 30, 58}, {10, 18, 30, 60}},   {kKeyDown, 90, {12, 20, 32, 60}, {10, 20, 32, 60}},
      {kKeyDown, 180, {10, 22, 30, 62}, {10, 20, 30, 62}}, {kKeyDown, 270, {8, 20, 28, 60}, {8, 20, 30, 60}},
      {kKeyDown, 45, {10, 20, 30, 60}, {10, 20, 30, 60}},  {41, 0, {10, 20, 30, 60}, {10, 20, 30, 60}},
  };
  auto same = [](const HostPageRect& a, const HostPageRect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(NudgeBox(box, c.key, c.rotation, 2), c.moved)) << c.key << " at " << c.rotation;
    EXPECT_TRUE(same(NudgeBoxEdge(box, c.key, c.rotation, 2), c.edge)) << c.key << " at " << c.rotation << " (edge)";
  }
  // An edge pushed past the other one swaps them.
  const HostPageRect flipped = NudgeBoxEdge(box, kKeyLeft, 0, 50);
  EXPECT_TRUE(same(flipped, HostPageRect{-20, 20, 10, 60}));
}

TEST(GripGeometryTest, RaysLeaveTheBoxThroughTheRightEdgeAndGoTwentyPixelsFurther) {
  const HostDeviceRect box{100, 100, 200, 160};
  const DevicePoint z{150, 130};
  const struct {
    DevicePoint t, expected;
  } cases[] = {
      {{150, 10}, {150, 80}},   // straight up: the top edge's middle, 20 above
      {{150, 400}, {150, 180}}, // straight down
      {{0, 130}, {80, 130}},    // left
      {{400, 130}, {220, 130}}, // right
      {{250, 30}, {194, 85}},   // up and right: the top edge at (180, 100), then 20 along the ray
      {{160, 120}, {174, 105}}, // ending inside the box: T itself, pushed along the ray
  };
  for (const auto& c : cases) {
    const DevicePoint h = ExtendRayToBoxBorder(box, z, c.t);
    EXPECT_EQ(h.x, c.expected.x) << c.t.x << "," << c.t.y;
    EXPECT_EQ(h.y, c.expected.y) << c.t.x << "," << c.t.y;
  }
  // A box without height (a horizontal line) gives an end, not pushed out;
  // without width the same along y; a pointer on the centre line gives the centre.
  const DevicePoint end = ExtendRayToBoxBorder(HostDeviceRect{100, 130, 200, 130}, z, DevicePoint{150, 10});
  EXPECT_EQ(end.x, 150);
  EXPECT_EQ(end.y, 130);
  const DevicePoint right = ExtendRayToBoxBorder(HostDeviceRect{100, 130, 200, 130}, z, DevicePoint{170, 10});
  EXPECT_EQ(right.x, 200);
  const DevicePoint top = ExtendRayToBoxBorder(HostDeviceRect{150, 100, 150, 160}, z, DevicePoint{10, 10});
  EXPECT_EQ(top.y, 100);
}

TEST(GripGeometryTest, SegmentsMeetEdgesAtOnePointOrAlongThem) {
  DevicePoint out[2];
  // A crossing.
  ASSERT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {5, -5}, {5, 5}, out), 1);
  EXPECT_EQ(out[0].x, 5);
  EXPECT_EQ(out[0].y, 0);
  // The segment ends on the edge.
  ASSERT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {5, -5}, {5, 0}, out), 1);
  EXPECT_EQ(out[0].x, 5);
  // Along the edge: both ends, when they lie on it.
  EXPECT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {2, 0}, {8, 0}, out), 2);
  EXPECT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {2, 0}, {18, 0}, out), 1);
  // Past the edge's end, parallel, or a zero-length edge: nothing.
  EXPECT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {15, -5}, {15, 5}, out), 0);
  EXPECT_EQ(IntersectSegmentWithEdge({0, 0}, {10, 0}, {0, 3}, {10, 3}, out), 0);
  EXPECT_EQ(IntersectSegmentWithEdge({4, 4}, {4, 4}, {0, 0}, {10, 10}, out), 0);
}

}  // namespace
}  // namespace pagewright
