/*
 * Geometry behind the selection shapes. WalkRun turns a segment into integer points and feeds both
 * the polygon, which keeps integer points beside a float path, and the outline, which spreads
 * border points over eight lists by the absolute remainder of x + y over 8. A polygon collects
 * points while it is drawn; BuildPath or RebuildPath closes the loop, and FillPath writes the
 * closed path, clamped to the image and scaled to a quarter when quarter is set. Regions are plain
 * point lists, and the rectangle remembers the rubber band it last drew. The outline's From
 * builders and Remap all start from Clear.
 */
#include "pagewright/image/selection_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pagewright/image/selection.h"
#include "platform/device_context.h"

namespace pagewright {
namespace {

// Zero counts as positive. WalkRun reads a sign only for an axis whose delta is non-zero, and
// equal end points add nothing.
int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }

// The integer points of a run from (x0, y0) towards (x1, y1), the end
// excluded: vertical, horizontal, 45-degree, shallow (y truncated as it grows
// by the slope) and steep (x truncated as it moves by 1 / slope a row).
template <class Add>
void WalkRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Add add) {
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const int32_t sx = Sign(dx), sy = Sign(dy);
  if (dx == 0) {
    for (int32_t y = y0; y != y1; y += sy) add(x0, y);
  } else if (dy == 0) {
    for (int32_t x = x0; x != x1; x += sx) add(x, y0);
  } else if (std::abs(dx) == std::abs(dy)) {
    for (int32_t k = 0; k < std::abs(dx); ++k) add(x0 + sx * k, y0 + sy * k);
  } else {
    // From (0, 0) to (4, 1) the slope is 0.25, so y runs 0, 0.25, 0.5, 0.75 and every point lands
    // on row 0: (0, 0) to (3, 0). The cast truncates toward zero, so a y of -0.5 also gives row 0.
    const double slope = static_cast<double>(dy) / dx;
    if (std::fabs(slope) < 1) {
      double y = y0;
      for (int32_t x = x0; x != x1; x += sx, y += slope * sx) add(x, static_cast<int32_t>(y));
    } else {
      double x = x0;
      for (int32_t y = y0; y != y1; y += sy, x += sy / slope) add(static_cast<int32_t>(x), y);
    }
  }
}

// Bounds include the extreme points themselves, so one point at (5, 7) gives {5, 7, 5, 7}, with
// right equal to left. No points give a default box.
SelectionBox BoundsOf(const std::vector<std::unique_ptr<CIE_Point>>& points) {
  if (points.empty()) return SelectionBox{};
  SelectionBox box{points[0]->x, points[0]->y, points[0]->x, points[0]->y};
  for (const auto& p : points) {
    box.left = std::min(box.left, p->x), box.right = std::max(box.right, p->x);
    box.top = std::min(box.top, p->y), box.bottom = std::max(box.bottom, p->y);
  }
  return box;
}

void SetPoint(CIE_Point* p, int32_t x, int32_t y) { *p = CIE_Point(x, y); }

// y' = top + bottom - y (x likewise): the mirror within the box, exact for
// even and odd extents.
void MirrorY(std::vector<std::unique_ptr<CIE_Point>>* points, const SelectionBox& box) {
  for (auto& p : *points) SetPoint(p.get(), p->x, box.top + box.bottom - p->y);
}
void MirrorX(std::vector<std::unique_ptr<CIE_Point>>* points, const SelectionBox& box) {
  for (auto& p : *points) SetPoint(p.get(), box.left + box.right - p->x, p->y);
}

std::vector<std::unique_ptr<CIE_Point>> Copy(const std::vector<std::unique_ptr<CIE_Point>>& points) {
  // Each point is newly allocated, so a clone shares no point with its source.
  std::vector<std::unique_ptr<CIE_Point>> copy;
  copy.reserve(points.size());
  for (const auto& p : points) copy.push_back(std::make_unique<CIE_Point>(*p));
  return copy;
}

}  // namespace

// ---- Rectangle

void CIE_SelectionRect::SetFromRect(const SelectionBox& r, int32_t dx, int32_t dy) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  rect = SelectionBox{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void CIE_SelectionRect::Offset(int32_t dx, int32_t dy) {
  rect.left += dx, rect.right += dx, rect.top += dy, rect.bottom += dy;
}

void CIE_SelectionRect::DrawRubberBand(platform::DeviceContext* dc, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1) {
  // The pen is saved, set to a one-wide dotted pen in NotXor mix, and restored afterwards. Drawing
  // the stored band again removes it, so rubber_band has to hold what was last drawn on this
  // device context. The new band is stored with its corners ordered: (50, 20) to (10, 40) becomes
  // {10, 20, 50, 40}.
  if (dc == nullptr) return;
  const platform::PenStyle old_style = dc->pen_style();
  const int32_t old_width = dc->pen_width();
  const platform::ColorRef old_colour = dc->pen_color();
  const platform::PenMix old_mix = dc->pen_mix();
  dc->SelectPen(platform::PenStyle::Dot, 1, 0);
  dc->SetPenMix(platform::PenMix::NotXor);
  const auto draw = [dc](const SelectionBox& r) { dc->DrawRectangle(platform::Rect{r.left, r.top, r.right, r.bottom}); };
  // Drawn again, the last band inverts back.
  draw(rubber_band);
  rubber_band = SelectionBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  draw(rubber_band);
  dc->SetPenMix(old_mix);
  dc->SelectPen(old_style, old_width, old_colour);
}

// ---- Polygon

void CIE_SelectionPolygon::AddPoint(int32_t x, int32_t y) { points.push_back(std::make_unique<CIE_Point>(x, y)); }

void CIE_SelectionPolygon::AddLine(const CIE_Point& p0, const CIE_Point& p1) {
  // p1 itself is not added, so consecutive lines sharing an end point add it once, from the line
  // that starts there.
  WalkRun(p0.x, p0.y, p1.x, p1.y, [this](int32_t x, int32_t y) { AddPoint(x, y); });
}

void CIE_SelectionPolygon::FillPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter) {
  // The path gets one point per integer point plus a closing copy of the first. Each path point is
  // dx + p scaled by 0.25 with quarter, else by 1.
  const int32_t n = count();
  path_.SetPointCount(n + 1);
  const double scale = quarter ? 0.25 : 1.0;
  const int32_t x_limit = quarter ? width / 4 : width, y_limit = quarter ? height / 4 : height;
  for (int32_t i = 0; i < n; ++i) {
    CIE_Point& p = *points[static_cast<size_t>(i)];
    double px = (dx + p.x) * scale, py = (dy + p.y) * scale;
    // Held inside the image; the integer point follows.
    int32_t x = p.x, y = p.y;
    // A point outside the image moves in both forms. Without quarter, with width 200 and dx 0, p.x
    // = 250 gives path x 201 and integer x 200, while p.x = -4 gives path x 0 and integer x -dx.
    if (px < 0) {
      px = 0, x = -dx;
    } else if (px >= x_limit) {
      px = quarter ? width / 4 - 1 : width + 1, x = width - dx;
    }
    if (py < 0) {
      py = 0, y = -dy;
    } else if (py >= y_limit) {
      py = quarter ? height / 4 - 1 : height + 1, y = height - dy;
    }
    SetPoint(&p, x, y);
    path_.SetPoint(i, static_cast<float>(px), static_cast<float>(py), i == 0 ? kPathMoveTo : kPathLineTo);
  }
  path_.SetPoint(n, path_.GetPointX(0), path_.GetPointY(0), kPathLineTo);
}

int CIE_SelectionPolygon::BuildPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter) {
  // The run from the last point back to the first is appended, with the first point excluded, and
  // then the path is written. No points return 0 and leave the path alone.
  if (points.empty()) return 0;
  const CIE_Point last = *points.back(), first = *points.front();
  AddLine(last, first);
  FillPath(width, height, dx, dy, quarter);
  return 1;
}

int CIE_SelectionPolygon::RebuildPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter) {
  // With no points this returns 1 and changes nothing, and a single point is dropped with 0.
  // Otherwise each pair, last to first included, becomes its run, so the points turn into a dense
  // closed border and a point equal to its successor adds nothing.
  if (points.empty()) return 1;
  if (points.size() == 1) {
    ClearPoints();
    return 0;
  }
  std::vector<std::unique_ptr<CIE_Point>> old = std::move(points);
  points.clear();
  for (size_t i = 0; i < old.size(); ++i) AddLine(*old[i], *old[(i + 1) % old.size()]);
  FillPath(width, height, dx, dy, quarter);
  return 1;
}

void CIE_SelectionPolygon::PointsFromPath(int32_t dx, int32_t dy, int quarter) {
  // Integer point i is read back from path point i, scaled by 4 with quarter, shifted, and
  // truncated toward zero: path x 12.6 with quarter and dx = 3 gives 53.
  const double scale = quarter ? 4.0 : 1.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    SetPoint(points[i].get(), static_cast<int32_t>(path_.GetPointX(index) * scale + dx),
             static_cast<int32_t>(path_.GetPointY(index) * scale + dy));
  }
}

void CIE_SelectionPolygon::OffsetShape(int32_t dx, int32_t dy, int quarter) {
  // Integer points move by the full offset; with quarter the path moves by a quarter of it, by
  // integer division, so dx = 6 moves the points 6 and the path 1.
  for (auto& p : points) SetPoint(p.get(), p->x + dx, p->y + dy);
  const float pdx = static_cast<float>(quarter ? dx / 4 : dx), pdy = static_cast<float>(quarter ? dy / 4 : dy);
  for (int32_t i = 0; i < path_.GetPointCount(); ++i) {
    path_.SetPoint(i, path_.GetPointX(i) + pdx, path_.GetPointY(i) + pdy, path_.GetPointFlag(i));
  }
}

void CIE_SelectionPolygon::FlipVertical(const SelectionBox& box) { MirrorY(&points, box); }
void CIE_SelectionPolygon::FlipHorizontal(const SelectionBox& box) { MirrorX(&points, box); }
SelectionBox CIE_SelectionPolygon::GetPointBounds() const { return BoundsOf(points); }

SelectionBox CIE_SelectionPolygon::GetPathBounds() const {
  // The float bounds are rounded by adding 0.5 and truncating toward zero, so 3.5 gives 4 but -0.7
  // gives 0. Right and bottom are the extreme points, not one past them.
  if (path_.GetPointCount() == 0) return SelectionBox{};
  float left, top, right, bottom;
  path_.GetBounds(&left, &top, &right, &bottom);
  const int32_t x0 = static_cast<int32_t>(left + 0.5f), x1 = static_cast<int32_t>(right + 0.5f);
  const int32_t y0 = static_cast<int32_t>(top + 0.5f), y1 = static_cast<int32_t>(bottom + 0.5f);
  return SelectionBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void CIE_SelectionPolygon::ClearPath() {
  if (path_.GetPointCount() > 0) path_.SetPointCount(0);
}

void CIE_SelectionPolygon::ClearPoints() { points.clear(); }

std::unique_ptr<CIE_SelectionPolygon> CIE_SelectionPolygon::Clone() const {
  auto copy = std::make_unique<CIE_SelectionPolygon>();
  const int32_t n = path_.GetPointCount();
  copy->path_.SetPointCount(n);
  for (int32_t i = 0; i < n; ++i) copy->path_.SetPoint(i, path_.GetPointX(i), path_.GetPointY(i), path_.GetPointFlag(i));
  copy->points = Copy(points);
  return copy;
}

// ---- Region

void CIE_SelectionRegion::Offset(int32_t dx, int32_t dy) {
  for (auto& p : points) SetPoint(p.get(), p->x + dx, p->y + dy);
}
void CIE_SelectionRegion::FlipVertical(const SelectionBox& box) { MirrorY(&points, box); }
void CIE_SelectionRegion::FlipHorizontal(const SelectionBox& box) { MirrorX(&points, box); }
SelectionBox CIE_SelectionRegion::GetBounds() const { return BoundsOf(points); }

std::unique_ptr<CIE_SelectionRegion> CIE_SelectionRegion::Clone() const {
  auto copy = std::make_unique<CIE_SelectionRegion>();
  copy->points = Copy(points);
  return copy;
}

// ---- Outline

void CIE_SelectionOutline::AddPoint(int32_t x, int32_t y) {
  // The remainder keeps the dividend's sign; its absolute value picks the list.
  lists[static_cast<size_t>(std::abs((static_cast<int64_t>(x) + y) % 8))].push_back(OutlinePoint{x, y});
  // Every add is counted, duplicates included; FromRect adds each corner twice. For the list
  // choice, x = -3 and y = 1 leave remainder -2 and go to list 2.
  ++total;
}

void CIE_SelectionOutline::AddLine(const CIE_Point& p0, const CIE_Point& p1) {
  const auto add = [this](int32_t x, int32_t y) { AddPoint(x, y); };
  // For a vertical run the end kept is p1, and for other runs it is the left end; the other end is
  // left to the neighbouring run or to an AddPoint.
  if (p0.x == p1.x) {
    // From p1's row towards p0's, p0's row excluded.
    WalkRun(p1.x, p1.y, p0.x, p0.y, add);
    return;
  }
  // Left to right, so that a run drawn either way gives the same points.
  const CIE_Point& a = p0.x < p1.x ? p0 : p1;
  const CIE_Point& b = p0.x < p1.x ? p1 : p0;
  WalkRun(a.x, a.y, b.x, b.y, add);
}

void CIE_SelectionOutline::FromRect(const SelectionBox& rect) {
  // Both edges are inclusive: {0, 0, 2, 1} adds columns 0 to 2 on rows 0 and 1, and rows 0 to 1 on
  // columns 0 and 2, ten adds for six distinct points.
  Clear();
  for (int32_t x = rect.left; x <= rect.right; ++x) AddPoint(x, rect.top), AddPoint(x, rect.bottom);
  for (int32_t y = rect.top; y <= rect.bottom; ++y) AddPoint(rect.left, y), AddPoint(rect.right, y);
}

void CIE_SelectionOutline::FromRegion(const CIE_SelectionRegion& region, int32_t dx, int32_t dy) {
  Clear();
  for (const auto& p : region.points) AddPoint(p->x - dx, p->y - dy);
}

void CIE_SelectionOutline::FromPolygon(const CIE_SelectionPolygon& shape) {
  // A pair closer than kJoin adds only its first point, and a pair farther apart adds its whole
  // run. The last point is added on its own, and the loop is closed with a run only when the first
  // and last points are far apart.
  Clear();
  const auto& points = shape.points;
  if (points.empty()) return;
  constexpr double kJoin = 1.42;  // farther apart than diagonal neighbours
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    if (CIE_Point::Distance(*points[i], *points[i + 1]) >= kJoin) {
      AddLine(*points[i], *points[i + 1]);
    } else {
      AddPoint(points[i]->x, points[i]->y);
    }
  }
  AddPoint(points.back()->x, points.back()->y);
  if (CIE_Point::Distance(*points.front(), *points.back()) >= kJoin) AddLine(*points.front(), *points.back());
}

template <class F>
void CIE_SelectionOutline::Remap(F f) {
  // All points are gathered before Clear and re-added through AddPoint, because the list a moved
  // point belongs to depends on its new x + y.
  std::vector<OutlinePoint> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  Clear();
  for (const OutlinePoint& p : all) {
    const OutlinePoint q = f(p);
    AddPoint(q.x, q.y);
  }
}

void CIE_SelectionOutline::Offset(int32_t dx, int32_t dy) {
  Remap([&](OutlinePoint p) { return OutlinePoint{p.x + dx, p.y + dy}; });
}
void CIE_SelectionOutline::FlipVertical(const SelectionBox& box) {
  Remap([&](OutlinePoint p) { return OutlinePoint{p.x, box.top + box.bottom - p.y}; });
}
void CIE_SelectionOutline::FlipHorizontal(const SelectionBox& box) {
  Remap([&](OutlinePoint p) { return OutlinePoint{box.left + box.right - p.x, p.y}; });
}

SelectionBox CIE_SelectionOutline::GetBounds() const {
  bool any = false;
  SelectionBox box{};
  for (const auto& list : lists) {
    for (const OutlinePoint& p : list) {
      if (!any) box = SelectionBox{p.x, p.y, p.x, p.y}, any = true;
      box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
      box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
  }
  return box;
}

void CIE_SelectionOutline::Clear() {
  for (auto& list : lists) list.clear();
  total = 0;
}

}  // namespace pagewright
