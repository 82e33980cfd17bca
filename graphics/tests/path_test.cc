#include "graphics/path.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/tests/heap_fault.h"

namespace {

std::vector<int32_t> Flags(const CZV_Path& path) {
  std::vector<int32_t> flags;
  for (int32_t i = 0; i < path.GetPointCount(); ++i) flags.push_back(path.GetPoints()[i].flags);
  return flags;
}

void ExpectBox(const CZV_FloatBox& box, float left, float right, float bottom, float top) {
  EXPECT_FLOAT_EQ(box.left, left);
  EXPECT_FLOAT_EQ(box.right, right);
  EXPECT_FLOAT_EQ(box.bottom, bottom);
  EXPECT_FLOAT_EQ(box.top, top);
}

TEST(PathTest, CountsAndStorage) {
  CZV_Path path;
  ASSERT_TRUE(path.SetPointCount(3));
  path.SetPoint(0, 1, 2, ZV_PT_MOVETO);
  // AddPointCount keeps the points; SetPointCount past the capacity loses them.
  ASSERT_TRUE(path.AddPointCount(2));
  EXPECT_EQ(path.GetPointCount(), 5);
  EXPECT_EQ(path.GetPoints()[0].x, 1);
  const ZV_PathPoint* before = path.GetPoints();
  ASSERT_TRUE(path.SetPointCount(4));  // within the capacity: nothing moves
  EXPECT_EQ(path.GetPoints(), before);
  path.TrimPoints(2);
  EXPECT_EQ(path.GetPointCount(), 2);
  path.TrimPoints(7);  // not below the count: no change
  path.TrimPoints(-1);
  EXPECT_EQ(path.GetPointCount(), 2);
  {
    ScopedHeapFault heap;
    ASSERT_TRUE(path.SetPointCount(100));
    EXPECT_EQ(heap.sizes.back(), 1200u);  // 12-byte points, exactly the count
  }
  // Counts whose bytes overflow are refused without an allocation.
  ScopedHeapFault heap;
  EXPECT_FALSE(path.SetPointCount(0x7FFFFFFF / 12 + 1));
  EXPECT_FALSE(path.SetPointCount(-1));
  EXPECT_FALSE(path.Reserve(0x7FFFFFFF));
  EXPECT_FALSE(path.AddPointCount(0x7FFFFFFF - 50));
  EXPECT_FALSE(path.AddPointCount(-3));
  EXPECT_EQ(heap.allocations, 0);
  EXPECT_EQ(path.GetPointCount(), 100);
  // A failed allocation leaves the path as it was.
  heap.FailAfter(0, true);
  EXPECT_FALSE(path.SetPointCount(1000));
  EXPECT_FALSE(path.AddPointCount(1000));
  EXPECT_EQ(path.GetPointCount(), 100);
}

TEST(PathTest, AllocatorHooksAndCopy) {
  struct Counting {
    ZV_AllocatorHooks hooks;
    int allocations = 0, releases = 0;
  } counting{*ZV_GetDefaultHooks()};
  counting.hooks.allocate = [](ZV_AllocatorHooks* hooks, size_t size) {
    ++reinterpret_cast<Counting*>(hooks)->allocations;
    return ZV_HookAllocate(hooks, size);
  };
  counting.hooks.release = [](ZV_AllocatorHooks* hooks, void* block) {
    ++reinterpret_cast<Counting*>(hooks)->releases;
    ZV_HookRelease(hooks, block);
  };
  {
    CZV_Path path(&counting.hooks);
    ASSERT_TRUE(path.AppendRect(0, 0, 4, 3));
    ASSERT_TRUE(path.AppendRect(1, 1, 2, 2));  // grows, keeps the first rectangle
    EXPECT_EQ(counting.allocations, 2);
    EXPECT_EQ(counting.releases, 1);
    // The copy has no allocator and exactly the points.
    CZV_Path copy(path);
    EXPECT_EQ(counting.allocations, 2);
    ASSERT_EQ(copy.GetPointCount(), 10);
    EXPECT_EQ(Flags(copy), Flags(path));
    EXPECT_EQ(copy.GetPoints()[7].x, 2);
  }
  EXPECT_EQ(counting.releases, 2);
}

// Points in the path's own block: usable as any path's, grown into a block
// of their own (the first is not released), copied, and freed with the path
// (the sanitizer build checks the blocks).
TEST(PathTest, PointsInThePathsOwnBlock) {
  EXPECT_EQ(CZV_Path::CreateWithPoints(0), nullptr);
  EXPECT_EQ(CZV_Path::CreateWithPoints(-1), nullptr);
  EXPECT_EQ(CZV_Path::CreateWithPoints(0x7FFFFFFF), nullptr);
  std::unique_ptr<CZV_Path> path(CZV_Path::CreateWithPoints(5));
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->GetPointCount(), 5);
  for (int32_t i = 0; i < 5; ++i) path->SetPoint(i, static_cast<float>(i), 1, i ? ZV_PT_LINETO : ZV_PT_MOVETO);
  CZV_Path copy(*path);
  ASSERT_EQ(copy.GetPointCount(), 5);
  EXPECT_EQ(copy.GetPoints()[4].x, 4);
  // Shrinking and growing within the block keeps it.
  ZV_PathPoint* inside = path->GetPoints();
  ASSERT_TRUE(path->SetPointCount(3));
  ASSERT_TRUE(path->SetPointCount(5));
  EXPECT_EQ(path->GetPoints(), inside);
  ASSERT_TRUE(path->AppendRect(0, 0, 4, 3));
  EXPECT_NE(path->GetPoints(), inside);
  ASSERT_EQ(path->GetPointCount(), 10);
  EXPECT_EQ(path->GetPoints()[3].x, 3);
  EXPECT_EQ(path->GetPoints()[9].flags, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE);
  ASSERT_TRUE(path->Reserve(1000));
  EXPECT_EQ(path->GetPoints()[4].x, 4);
}

TEST(PathTest, RectanglesAndBoxes) {
  CZV_Path path;
  ASSERT_TRUE(path.AppendRect(0, 0, 1, 1));
  EXPECT_EQ(Flags(path), (std::vector<int32_t>{6, 2, 2, 2, 3}));
  EXPECT_TRUE(path.IsRect());
  CZV_FloatBox box;
  EXPECT_TRUE(path.IsRect(nullptr, &box));
  ExpectBox(box, 0, 1, 0, 1);
  // Under a scale and a quarter turn (exact in floats) it stays one.
  const CZV_Transform turn{0, 2, -3, 0, 10, 20};
  EXPECT_TRUE(path.IsRect(&turn, &box));
  ExpectBox(box, 7, 10, 20, 22);
  // Under a slant it is not.
  const CZV_Transform slant{1, 0.5f, 0, 1, 0, 0};
  EXPECT_FALSE(path.IsRect(&slant, &box));
  // Four points without the close flag: a rectangle only with a matrix.
  path.TrimPoints(4);
  EXPECT_FALSE(path.IsRect());
  const CZV_Transform identity;
  EXPECT_TRUE(path.IsRect(&identity, nullptr));
  path.GetPoints()[3].flags |= ZV_PT_CLOSEFIGURE;
  EXPECT_TRUE(path.IsRect());
  // A diagonal, a repeated corner, a curve point: not rectangles.
  CZV_Path other;
  ASSERT_TRUE(other.AppendRect(0, 0, 1, 1));
  other.GetPoints()[2].x = 0.5f;
  EXPECT_FALSE(other.IsRect());
  other.GetPoints()[2] = {1, 1, ZV_PT_BEZIERTO};
  EXPECT_FALSE(other.IsRect());
  other.GetPoints()[2] = {0, 0, ZV_PT_LINETO};  // point 2 on point 0
  EXPECT_FALSE(other.IsRect());

  // Plain boxes include control points; Transform moves every point.
  CZV_Path curve;
  ASSERT_TRUE(curve.SetPointCount(4));
  curve.SetPoint(0, 0, 0, ZV_PT_MOVETO);
  curve.SetPoint(1, -5, 8, ZV_PT_BEZIERTO);
  curve.SetPoint(2, 12, 8, ZV_PT_BEZIERTO);
  curve.SetPoint(3, 10, 0, ZV_PT_BEZIERTO);
  ExpectBox(curve.GetBoundingBox(), -5, 12, 0, 8);
  const CZV_Transform shift{1, 0, 0, 1, 1, -1};
  curve.Transform(&shift);
  curve.Transform(nullptr);
  ExpectBox(curve.GetBoundingBox(), -4, 13, -1, 7);
  ExpectBox(CZV_Path().GetBoundingBox(), 0, 0, 0, 0);
}

TEST(PathTest, StrokeBoxCases) {
  struct Point {
    float x, y;
    int32_t flags;
  };
  const struct {
    const char* name;
    std::vector<Point> points;
    float width;
    float left, right, bottom, top;
  } cases[] = {
      {"horizontal line", {{0, 0, 6}, {10, 0, 2}}, 1, -1, 11, -1, 1},
      {"vertical line", {{0, 0, 6}, {0, -10, 2}}, 2, -2, 2, -12, 2},
      {"empty", {}, 1, 100000, -100000, 100000, -100000},
      {"a lone move-to is a dot", {{3, 4, 6}}, 1, 2, 4, 3, 5},
      // A right angle: the miter corner (10 + w, -w) and the caps.
      {"right angle", {{0, 0, 6}, {10, 0, 2}, {10, 10, 2}}, 1, -1, 11, -1, 11},
      // No move-to first: point 0 starts the path (no point -1 is read).
      {"starts with a line-to", {{0, 0, 2}, {10, 0, 2}}, 1, -1, 11, -1, 1},
      // A curve cut short ends the walk (nothing past the end is read).
      {"cut-short curve", {{0, 0, 6}, {10, 0, 2}, {20, 5, 4}}, 1, -1, 11, -1, 1},
      {"cut-short curve of two", {{0, 0, 6}, {10, 0, 2}, {20, 5, 4}, {30, 5, 4}}, 1, -1, 11, -1, 1},
      // A whole curve: control points as they are, the end cap beyond.
      {"curve", {{0, 0, 6}, {0, 10, 4}, {10, 10, 4}, {10, 0, 4}}, 1, -1, 11, -1, 10},
  };
  for (const auto& c : cases) {
    CZV_Path path;
    ASSERT_TRUE(path.SetPointCount(static_cast<int32_t>(c.points.size())));
    for (size_t i = 0; i < c.points.size(); ++i)
      path.SetPoint(static_cast<int32_t>(i), c.points[i].x, c.points[i].y, c.points[i].flags);
    SCOPED_TRACE(c.name);
    ExpectBox(path.GetBoundingBoxForStroke(c.width, 10), c.left, c.right, c.bottom, c.top);
  }
}

// cairo's stroke extents of the polyline stroked 2 x w wide with square caps
// and miter joins (limit 1000, never reached at the joins used here), as
// left, right, bottom, top. cairo rounds the outline to 1/256 of a device
// unit, which moves a sharp miter by several of them: at 64 device units to
// the unit its extents are good to a few ten-thousandths.
CZV_FloatBox CairoStrokeExtents(const CZV_Path& path, float w) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 64, 64);
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    const ZV_PathPoint& p = path.GetPoints()[i];
    if (i == 0) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
  }
  cairo_set_line_width(cr, 2.0 * w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 1000);
  double x1, y1, x2, y2;
  cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return CZV_FloatBox{static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(y1), static_cast<float>(y2)};
}

// Random open polylines whose joins lie between 20 and 160 degrees: the
// stroke box (the whole width as offset, so the exact miter points) holds
// cairo's extents of the same path stroked 2 x w wide. Points lie on cairo's
// 1/256 grid so that both stroke the very same path.
TEST(PathTest, StrokeBoxHoldsCairosStrokeExtents) {
  std::mt19937 random(47);
  std::uniform_real_distribution<double> unit(0, 1);
  const float slack = 1e-3f;
  for (int trial = 0; trial < 2000; ++trial) {
    const int points = 2 + static_cast<int>(unit(random) * 6);
    const float w = static_cast<float>(std::round((0.25 + unit(random) * 6) * 256) / 256);
    CZV_Path path;
    ASSERT_TRUE(path.SetPointCount(points));
    double x = std::round(unit(random) * 200 * 256) / 256 - 100, y = std::round(unit(random) * 200 * 256) / 256 - 100;
    double heading = unit(random) * 2 * M_PI;
    path.SetPoint(0, static_cast<float>(x), static_cast<float>(y), ZV_PT_MOVETO);
    for (int i = 1; i < points; ++i) {
      double nx, ny;
      do {
        // The join angle is 180 degrees less the turn.
        const double turn = (20 + unit(random) * 140) * M_PI / 180;
        const double next_heading = i > 1 ? heading + (unit(random) < 0.5 ? turn : -turn) : heading;
        const double length = 2 + unit(random) * 60;
        nx = std::round((x + length * std::cos(next_heading)) * 256) / 256;
        ny = std::round((y + length * std::sin(next_heading)) * 256) / 256;
        if (i > 1) heading = next_heading;
        // Segments that are nearly but not quite vertical are the known
        // counterexample below.
      } while (std::fabs(nx - x) > 0 && std::fabs(nx - x) < 0.05);
      x = nx;
      y = ny;
      path.SetPoint(i, static_cast<float>(x), static_cast<float>(y), ZV_PT_LINETO);
    }
    const CZV_FloatBox theirs = CairoStrokeExtents(path, w);
    const CZV_FloatBox box = path.GetBoundingBoxForStroke(w, 10);
    EXPECT_LE(box.left, theirs.left + slack) << "trial " << trial;
    EXPECT_GE(box.right, theirs.right - slack) << "trial " << trial;
    EXPECT_LE(box.bottom, theirs.bottom + slack) << "trial " << trial;
    EXPECT_GE(box.top, theirs.top - slack) << "trial " << trial;
  }
}

// The counterexample: a segment whose x difference is below 0.05 counts as
// vertical, and the miter at its join is put at x = x1 + w (x1 of the
// segment's start) on the second segment's offset line. The true offset line
// of the first segment leans by 0.004 a unit: at the miter's height (about
// 12.4) it lies 0.0496 further right, so the miter point, and with it the
// box's right and top, fall about 0.05 short (the second segment's slope is
// 1).
TEST(PathTest, StrokeBoxOfANearlyVerticalSegmentFallsShort) {
  CZV_Path path;
  ASSERT_TRUE(path.SetPointCount(3));
  path.SetPoint(0, 0, 0, ZV_PT_MOVETO);
  path.SetPoint(1, 0.04f, 10, ZV_PT_LINETO);
  path.SetPoint(2, -9.96f, 0, ZV_PT_LINETO);
  const CZV_FloatBox theirs = CairoStrokeExtents(path, 1);
  const CZV_FloatBox box = path.GetBoundingBoxForStroke(1, 10);
  EXPECT_NEAR(theirs.right - box.right, 0.0496, 1e-3);
  EXPECT_NEAR(theirs.top - box.top, 0.0496, 1e-3);
  EXPECT_LE(box.left, theirs.left);
  EXPECT_LE(box.bottom, theirs.bottom);
}

TEST(StrokeStyleTest, DefaultsAndCopy) {
  CZV_StrokeStyle style;
  EXPECT_EQ(style.line_cap, 0);
  EXPECT_EQ(style.dash_count, 0);
  EXPECT_EQ(style.dash_array, nullptr);
  EXPECT_EQ(style.dash_phase, 0);
  EXPECT_EQ(style.line_join, 0);
  EXPECT_EQ(style.miter_limit, 10.0f);
  EXPECT_EQ(style.line_width, 1.0f);
  CZV_StrokeStyle dashed;
  ASSERT_TRUE(dashed.SetDashCount(3));
  dashed.dash_array[0] = 4;
  dashed.dash_array[2] = 1.5f;
  dashed.line_cap = 2;
  dashed.dash_phase = 0.5f;
  dashed.line_join = 1;
  dashed.miter_limit = 4;
  dashed.line_width = 3;
  style.CopyFrom(dashed);
  EXPECT_EQ(style.line_cap, 2);
  EXPECT_EQ(style.line_join, 1);
  EXPECT_EQ(style.dash_phase, 0.5f);
  EXPECT_EQ(style.miter_limit, 4);
  EXPECT_EQ(style.line_width, 3);
  ASSERT_EQ(style.dash_count, 3);
  EXPECT_NE(style.dash_array, dashed.dash_array);  // an own copy
  EXPECT_EQ(style.dash_array[2], 1.5f);
  style.CopyFrom(style);  // onto itself: unchanged
  EXPECT_EQ(style.dash_array[0], 4);
  // Copying a style without dashes frees the own ones.
  CZV_StrokeStyle plain;
  style.CopyFrom(plain);
  EXPECT_EQ(style.dash_count, 0);
  EXPECT_EQ(style.dash_array, nullptr);
  // A dash array that cannot be held leaves none.
  ScopedHeapFault heap;
  heap.FailAfter(0);
  style.CopyFrom(dashed);
  EXPECT_EQ(style.dash_count, 0);
  EXPECT_EQ(style.dash_array, nullptr);
  EXPECT_EQ(style.line_width, 3);
}

}  // namespace
