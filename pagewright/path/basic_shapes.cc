/*
 * Builds one dragged shape from two device points. Both points are mapped through the inverse
 * matrix, Shift constrains the mapped pair, and one sub-path is appended to the result. A line
 * goes in as a single open straight segment. Rectangles, round rectangles and ellipses are closed
 * point lists loaded through AddClosedSubPath.
 */
#include "pagewright/path/basic_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {
namespace {

enum : int32_t { kLine = 0, kRectangle = 1, kRoundRectangle = 2, kEllipse = 3 };

// Shift makes the drag square: the side is the shorter extent, whole, in
// the directions of the drag.
void MakeSquare(float x0, float y0, float* x1, float* y1) {
  const float dx = *x1 - x0;
  const float dy = *y1 - y0;
  // Example: a drag from (0,0) to (10.7,-4.2) gives a side of trunc(4.2) = 4, so the end becomes
  // (4,-4).
  const float side = std::trunc(std::min(std::fabs(dx), std::fabs(dy)));
  *x1 = x0 + (dx < 0 ? -side : side);
  *y1 = y0 + (dy < 0 ? -side : side);
}

// Shift snaps a line to the nearest multiple of 45 degrees, keeping its
// length and whole offsets from the start.
void SnapLine(float x0, float y0, float* x1, float* y1) {
  const float dx = *x1 - x0;
  const float dy = *y1 - y0;
  const float r = std::sqrt(dx * dx + dy * dy);
  // A length of 1 or less, or a NaN length, leaves the point unsnapped and keeps the division
  // below away from zero.
  if (!(r > 1)) return;
  // The clamp keeps acos defined when rounding pushes dx/r just past ±1. Since acos only gives 0
  // to π, the sign of dy restores the lower half.
  float a = std::acos(std::clamp(dx / r, -1.0f, 1.0f));
  if (dy < 0) a = -a;
  // Example: dx = 10 and dy = 4 give r ≈ 10.77 and a ≈ 0.38, which is 0.485 quarter turns and
  // rounds to 0. The end lands at (trunc(10.77), 0) = (10, 0), so the length is truncated.
  a = std::floor(a * 4 / kPi + 0.5f) * kPi / 4;
  *x1 = x0 + std::trunc(r * std::cos(a));
  *y1 = y0 + std::trunc(r * std::sin(a));
}

void AddClosedSubPath(CPA_Path* result, const std::vector<ZS_PATHPOINT>& points) {
  CPA_SubPath* sub_path = result->AddSubPath();
  sub_path->LoadFromPoints(points);
  sub_path->set_closed_flag(1);
}

std::vector<ZS_PATHPOINT> RoundRectanglePoints(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float rx = 0.2f * dx, hx = 0.1f * dx;
  const float ry = 0.2f * dy, hy = 0.1f * dy;
  // The corner arms are 0.2 and 0.1 of the signed extents, so they point inward for a drag in any
  // direction. For a width of 100, the top edge runs straight from x0+20 to x1-20, with a
  // three-point Bézier at each corner.
  return {
      {x0, y0 + ry, kPathMoveTo},      {x0, y0 + hy, kPathBezierTo},     {x0 + hx, y0, kPathBezierTo},
      {x0 + rx, y0, kPathBezierTo},    {x1 - rx, y0, kPathLineTo},       {x1 - hx, y0, kPathBezierTo},
      {x1, y0 + hy, kPathBezierTo},    {x1, y0 + ry, kPathBezierTo},     {x1, y1 - ry, kPathLineTo},
      {x1, y1 - hy, kPathBezierTo},    {x1 - hx, y1, kPathBezierTo},     {x1 - rx, y1, kPathBezierTo},
      {x0 + rx, y1, kPathLineTo},      {x0 + hx, y1, kPathBezierTo},     {x0, y1 - hy, kPathBezierTo},
      {x0, y1 - ry, kPathBezierTo},    {x0, y0 + ry, kPathLineTo},
  };
}

// Eight arcs of 45 degrees around the centre, scaled to the drag's extents.
std::vector<ZS_PATHPOINT> EllipsePoints(float x0, float y0, float x1, float y1) {
  const float w = std::fabs(x1 - x0);
  const float h = std::fabs(y1 - y0);
  // A circle of radius half the larger extent is scaled down along the shorter axis. For w = 100
  // and h = 50: r = 50, sx = 1, sy = 0.5.
  const float m = std::max(w, h);
  const float r = m / 2;
  const float k = 0.27f * r;
  const float sx = w / m;
  const float sy = h / m;
  const float cx = (x0 + x1) / 2;
  const float cy = (y0 + y1) / 2;
  // The start is angle 0, cx + sx·r = cx + w/2, which equals the larger x.
  std::vector<ZS_PATHPOINT> points{{std::max(x0, x1), cy, kPathMoveTo}};
  auto add = [&](float px, float py) { points.push_back(ZS_PATHPOINT{cx + sx * px, cy + sy * py, kPathBezierTo}); };
  for (int i = 0; i < 8; ++i) {
    const float a0 = static_cast<float>(i) * kPi / 4;
    const float a1 = static_cast<float>(i + 1) * kPi / 4;
    // Each arc is two control points offset k along the tangents at a0 and a1, then the end point.
    // Eight arcs return to angle 2π, the start.
    add(r * std::cos(a0) - k * std::sin(a0), r * std::sin(a0) + k * std::cos(a0));
    add(r * std::cos(a1) + k * std::sin(a1), r * std::sin(a1) - k * std::cos(a1));
    add(r * std::cos(a1), r * std::sin(a1));
  }
  return points;
}

}  // namespace

void BuildBasicShape(CPA_Path* result, const HostMatrixRecord& inverse, int32_t start_x, int32_t start_y,
                     int32_t current_x, int32_t current_y, int32_t kind, bool shift) {
  // Unknown kinds return before any mapping, leaving the result untouched.
  if (kind < kLine || kind > kEllipse) return;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Constraints run on the mapped points, so Shift squares and snaps in drawing space, not in
  // device pixels.
  HostMatrixTransformPoint(inverse, static_cast<float>(start_x), static_cast<float>(start_y), &x0, &y0);
  HostMatrixTransformPoint(inverse, static_cast<float>(current_x), static_cast<float>(current_y), &x1, &y1);
  switch (kind) {
    case kLine: {
      if (shift) SnapLine(x0, y0, &x1, &y1);
      result->AddSubPath()->AddLine(CPA_Line::Straight(PA_POINT{x0, y0}, PA_POINT{x1, y1}));
      return;
    }
    case kRectangle:
      if (shift) MakeSquare(x0, y0, &x1, &y1);
      // The point list ends back at the start, and the sub-path is also flagged closed.
      AddClosedSubPath(result, {{x0, y0, kPathMoveTo},
                                {x1, y0, kPathLineTo},
                                {x1, y1, kPathLineTo},
                                {x0, y1, kPathLineTo},
                                {x0, y0, kPathLineTo}});
      return;
    case kRoundRectangle:
      if (shift) MakeSquare(x0, y0, &x1, &y1);
      AddClosedSubPath(result, RoundRectanglePoints(x0, y0, x1, y1));
      return;
    case kEllipse:
      if (shift) MakeSquare(x0, y0, &x1, &y1);
      // A drag along an axis with Shift leaves no extent: there is no
      // ellipse to scale, and its points would not be numbers.
      if (!(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) > 0)) return;
      AddClosedSubPath(result, EllipsePoints(x0, y0, x1, y1));
      return;
    default: return;
  }
}

}  // namespace pagewright
