/*
 * Stores path points with their type flags in one array, which is either held on the heap through
 * an optional allocator or through ZV_Allocate, or placed inline after the object by
 * CreateWithPoints, which inline_points_ marks. Resizing, appending, transforming and bounding
 * boxes all work on that array up to point_count_. StrokeBox widens a box around the line, caps
 * and miter joins during the walk of the points. CZV_StrokeStyle owns a dash array sized by
 * SetDashCount.
 */
#include "graphics/path.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The largest point count whose bytes the memory manager hands out.
constexpr int32_t kMaxPoints = 0x7FFFFFFF / static_cast<int32_t>(sizeof(ZV_PathPoint));

// Exact float equality on both coordinates.
bool SamePosition(const ZV_PathPoint& a, const ZV_PathPoint& b) { return a.x == b.x && a.y == b.y; }

// True when the two points lie on one horizontal or vertical line.
bool ShareXOrY(const ZV_PathPoint& a, const ZV_PathPoint& b) { return a.x == b.x || a.y == b.y; }

bool IsLineTo(const ZV_PathPoint& p) { return (p.flags & ZV_PT_TYPE) == ZV_PT_LINETO; }

// Either corner order gives the same box, because Normalize orders the sides.
CZV_FloatBox BoxOf(const ZV_PathPoint& a, const ZV_PathPoint& b) {
  CZV_FloatBox box{a.x, b.x, a.y, b.y};
  box.Normalize();
  return box;
}

// The stroke box as it grows. w is the whole line width; the arithmetic is
// done in double (slopes of steep segments cancel badly in float).
class StrokeBox {
 public:
  explicit StrokeBox(float w) : w_(w) {}

  // Points are added in float, after the geometry was worked in double.
  void Add(double x, double y) { box_.UpdateRect(static_cast<float>(x), static_cast<float>(y)); }

  // The square cap at `at` of the segment from `from`.
  void Cap(const ZV_PathPoint& from, const ZV_PathPoint& at) {
    // The cap adds two corners w beyond `at` along the segment, spread w to either side; for
    // example, from (0,0) to (10,0) with w 2 it adds (12,2) and (12,-2). A zero-length segment
    // adds the corners of a square of half-side w.
    const double dx = static_cast<double>(at.x) - from.x, dy = static_cast<double>(at.y) - from.y;
    if (dx != 0 && dy != 0) {
      const double length = std::sqrt(dx * dx + dy * dy);
      const double mx = w_ * dx / length, my = w_ * dy / length;
      Add(at.x + mx - my, at.y + my + mx);
      Add(at.x + mx + my, at.y + my - mx);
    } else if (dx != 0) {
      const double x = dx > 0 ? at.x + w_ : at.x - w_;
      Add(x, at.y + w_);
      Add(x, at.y - w_);
    } else if (dy != 0) {
      const double y = dy > 0 ? at.y + w_ : at.y - w_;
      Add(at.x + w_, y);
      Add(at.x - w_, y);
    } else {
      Add(at.x + w_, at.y + w_);
      Add(at.x - w_, at.y - w_);
    }
  }

  // The outer miter point at p2 of the join p1 -> p2 -> p3. Segments whose x
  // difference is below 0.05 count as vertical.
  void Miter(const ZV_PathPoint& p1, const ZV_PathPoint& p2, const ZV_PathPoint& p3) {
    const double dx1 = static_cast<double>(p2.x) - p1.x, dx2 = static_cast<double>(p3.x) - p2.x;
    const double dy1 = static_cast<double>(p2.y) - p1.y, dy2 = static_cast<double>(p3.y) - p2.y;
    // Each segment's slope and intercept is formed only when its x difference is at least 0.05, so
    // the division by dx stays away from zero.
    const bool vertical1 = std::fabs(dx1) < 0.05, vertical2 = std::fabs(dx2) < 0.05;
    if (vertical1 && vertical2) {
      // With both segments vertical, the corners are placed w past p2 in the direction of travel
      // from p1.
      const double y = p1.y < p2.y ? p2.y + w_ : p2.y - w_;
      Add(p2.x + w_, y);
      Add(p2.x - w_, y);
      return;
    }
    // Slope, intercept through p2, and the vertical offset of a parallel at
    // distance w.
    double m1 = 0, b1 = 0, o1 = 0, m2 = 0, b2 = 0, o2 = 0;
    if (!vertical1) {
      m1 = dy1 / dx1;
      b1 = p2.y - m1 * p2.x;
      // w times length over |dx| is the vertical shift that puts a parallel line at perpendicular
      // distance w; for a horizontal segment it is just w.
      o1 = std::fabs(w_ * std::sqrt(dx1 * dx1 + dy1 * dy1) / dx1);
    }
    if (!vertical2) {
      m2 = dy2 / dx2;
      b2 = p2.y - m2 * p2.x;
      o2 = std::fabs(w_ * std::sqrt(dx2 * dx2 + dy2 * dy2) / dx2);
    }
    if (vertical1) {
      // With the first segment vertical, x lies w to the side away from p3, and y lies on the
      // parallel of the second segment on the side away from p1.
      const double x = p1.x > p3.x ? p1.x + w_ : p1.x - w_;
      Add(x, p1.y < m2 * p1.x + b2 ? b2 + m2 * x + o2 : b2 + m2 * x - o2);
    } else if (vertical2) {
      const double x = p1.x < p3.x ? p3.x + w_ : p3.x - w_;
      Add(x, p3.y < m1 * p3.x + b1 ? b1 + m1 * x + o1 : b1 + m1 * x - o1);
    } else if (std::fabs(m1 - m2) < 0.05) {
      // Nearly parallel: a reversal gets the cap of the first segment.
      if ((p1.x < p2.x) != (p3.x > p2.x)) {
        Cap(p1, p2);
      } else {
        Cap(p2, p3);
      }
    } else {
      // Each parallel is taken on the side away from the other segment's far point, and the miter
      // point is where the two parallels cross: x = (c2 - c1) / (m1 - m2).
      const double c1 = p3.y < m1 * p3.x + b1 ? b1 + o1 : b1 - o1;
      const double c2 = p1.y < m2 * p1.x + b2 ? b2 + o2 : b2 - o2;
      const double x = (c2 - c1) / (m1 - m2);
      Add(x, c1 + m1 * x);
    }
  }

  const CZV_FloatBox& box() const { return box_; }

 private:
  double w_;
  // The first point sets both sides.
  CZV_FloatBox box_{100000, -100000, 100000, -100000};
};

}  // namespace

CZV_Path::CZV_Path(const CZV_Path& other) {
  // An empty or failed copy leaves the new path's points unset.
  if (other.point_count_ <= 0) return;
  points_ = AllocatePoints(other.point_count_);
  if (!points_) return;
  std::memcpy(points_, other.points_, sizeof(ZV_PathPoint) * static_cast<size_t>(other.point_count_));
  point_count_ = alloc_points_ = other.point_count_;
}

CZV_Path::~CZV_Path() { FreePoints(points_); }

CZV_Path* CZV_Path::CreateWithPoints(int32_t count) {
  if (count <= 0 || count > kMaxPoints) return nullptr;
  // The object and count points share one block, and the points follow the object uninitialised;
  // FreePoints never releases them separately.
  void* block = ::operator new(sizeof(CZV_Path) + sizeof(ZV_PathPoint) * static_cast<size_t>(count), std::nothrow);
  if (!block) return nullptr;
  CZV_Path* path = new (block) CZV_Path;
  path->points_ = path->InlinePoints();
  path->inline_points_ = true;
  path->point_count_ = path->alloc_points_ = count;
  return path;
}

ZV_PathPoint* CZV_Path::AllocatePoints(int32_t count) {
  if (count <= 0 || count > kMaxPoints) return nullptr;
  const size_t size = sizeof(ZV_PathPoint) * static_cast<size_t>(count);
  // With an allocator set, its allocate and release functions are used, each called with the
  // allocator itself.
  if (allocator_) return static_cast<ZV_PathPoint*>(allocator_->allocate(allocator_, size));
  return static_cast<ZV_PathPoint*>(ZV_Allocate(static_cast<size_t>(count), sizeof(ZV_PathPoint), 0));
}

void CZV_Path::FreePoints(ZV_PathPoint* points) {
  // Points held in the path's own block go with it.
  if (!points) return;
  if (inline_points_ && points == InlinePoints()) return;
  if (allocator_) {
    allocator_->release(allocator_, points);
  } else {
    ZV_Release(points, 0);
  }
}

bool CZV_Path::SetPointCount(int32_t count) {
  if (count < 0 || count > kMaxPoints) return false;
  // Growth replaces the array without copying, so existing points are lost; shrinking only lowers
  // the count and keeps the storage.
  if (alloc_points_ < count) {
    ZV_PathPoint* points = AllocatePoints(count);
    if (!points) return false;
    FreePoints(points_);
    points_ = points;
    alloc_points_ = count;
  }
  point_count_ = count;
  return true;
}

bool CZV_Path::Reserve(int32_t count) {
  if (count > kMaxPoints) return false;
  // Unlike SetPointCount, growing here copies the points already in use.
  if (alloc_points_ >= count) return true;
  ZV_PathPoint* points = AllocatePoints(count);
  if (!points) return false;
  if (point_count_ > 0) std::memcpy(points, points_, sizeof(ZV_PathPoint) * static_cast<size_t>(point_count_));
  FreePoints(points_);
  points_ = points;
  alloc_points_ = count;
  return true;
}

bool CZV_Path::AddPointCount(int32_t count) {
  // The limit is written as a subtraction so point_count_ + count cannot overflow.
  if (count < 0 || count > kMaxPoints - point_count_) return false;
  if (!Reserve(point_count_ + count)) return false;
  point_count_ += count;
  return true;
}

void CZV_Path::TrimPoints(int32_t count) {
  // Only shrinks; a negative count or one that is not smaller than the current count is ignored.
  if (count >= 0 && count < point_count_) point_count_ = count;
}

bool CZV_Path::AppendRect(float x1, float y1, float x2, float y2) {
  const int32_t at = point_count_;
  // Five points: the corners in the order (x1,y1), (x1,y2), (x2,y2), (x2,y1), then back to the
  // start with the close flag, the form IsRect accepts.
  if (!AddPointCount(5)) return false;
  points_[at] = {x1, y1, ZV_PT_MOVETO};
  points_[at + 1] = {x1, y2, ZV_PT_LINETO};
  points_[at + 2] = {x2, y2, ZV_PT_LINETO};
  points_[at + 3] = {x2, y1, ZV_PT_LINETO};
  points_[at + 4] = {x1, y1, ZV_PT_LINETO | ZV_PT_CLOSEFIGURE};
  return true;
}

CZV_FloatBox CZV_Path::GetBoundingBox() const {
  // Every point counts, curve control points included; an empty path gives a default box.
  if (point_count_ <= 0) return CZV_FloatBox{};
  CZV_FloatBox box{points_[0].x, points_[0].x, points_[0].y, points_[0].y};
  for (int32_t i = 1; i < point_count_; ++i) box.UpdateRect(points_[i].x, points_[i].y);
  return box;
}

CZV_FloatBox CZV_Path::GetBoundingBoxForStroke(float line_width, float) const {
  StrokeBox stroke(line_width);
  const int32_t count = point_count_;
  const ZV_PathPoint* p = points_;
  for (int32_t i = 0; i < count; ++i) {
    // Flags are compared whole, so a point with extra bits set, such as close-figure, is walked as
    // a line point.
    if (p[i].flags == ZV_PT_MOVETO) {
      // The start cap; a move-to with nothing after it is a dot.
      stroke.Cap(i + 1 < count ? p[i + 1] : p[i], p[i]);
      continue;
    }
    if (p[i].flags == ZV_PT_BEZIERTO) {
      // A curve cut short (without its two followers) ends the walk.
      if (count - i < 3) break;
      // Both control points go into the box as they are, and the walk moves to the curve's end,
      // which is then joined or capped against the second control point.
      stroke.Add(p[i].x, p[i].y);
      stroke.Add(p[i + 1].x, p[i + 1].y);
      i += 2;
    }
    // A subpath ends before a move-to, and before a curve cut short, which
    // is not drawn.
    const bool end = i + 1 == count || p[i + 1].flags == ZV_PT_MOVETO ||
                     (p[i + 1].flags == ZV_PT_BEZIERTO && count - (i + 1) < 3);
    // Each remaining point gets a start cap, an end cap or a miter join, decided by its
    // neighbours.
    if (i == 0) {
      // No point before: the path starts here as after a move-to.
      stroke.Cap(end ? p[i] : p[i + 1], p[i]);
    } else if (end) {
      stroke.Cap(p[i - 1], p[i]);
    } else {
      stroke.Miter(p[i - 1], p[i], p[i + 1]);
    }
  }
  return stroke.box();
}

void CZV_Path::Transform(const CZV_Transform* matrix) {
  if (!matrix) return;
  for (int32_t i = 0; i < point_count_; ++i) matrix->TransformPoint(points_[i].x, points_[i].y);
}

bool CZV_Path::IsRect() const {
  const int32_t n = point_count_;
  // Four points are accepted, or five whose last point repeats the first; for four points, the
  // last must carry the close flag (checked at the end).
  if (n != 4 && !(n == 5 && SamePosition(points_[4], points_[0]))) return false;
  const ZV_PathPoint* p = points_;
  // Equal opposite corners mean a degenerate shape; p3 must also differ from p1 and line up with
  // p0.
  if (SamePosition(p[0], p[2])) return false;
  if (SamePosition(p[3], p[1]) || !ShareXOrY(p[3], p[0])) return false;
  for (int32_t i = 1; i <= 3; ++i) {
    if (!IsLineTo(p[i]) || !ShareXOrY(p[i], p[i - 1])) return false;
  }
  return n == 5 || (p[3].flags & ZV_PT_CLOSEFIGURE) != 0;
}

bool CZV_Path::IsRect(const CZV_Transform* matrix, CZV_FloatBox* rect) const {
  if (!matrix) {
    if (!IsRect()) return false;
    // Points 0 and 2 are opposite corners, so they span the box.
    if (rect) *rect = BoxOf(points_[0], points_[2]);
    return true;
  }
  const int32_t n = point_count_;
  if (n != 4 && !(n == 5 && SamePosition(points_[4], points_[0]))) return false;
  const ZV_PathPoint* p = points_;
  if (SamePosition(p[3], p[1])) return false;
  // Axis alignment is checked after the transform, so a turned rectangle that the matrix maps back
  // onto the axes passes. Diagonals and the close flag are not checked here.
  if (n == 4 && !ShareXOrY(p[3], p[0])) return false;
  ZV_PathPoint turned[5];
  for (int32_t i = 0; i < n; ++i) {
    turned[i] = p[i];
    matrix->TransformPoint(turned[i].x, turned[i].y);
    // Type flags come from the untransformed points, and alignment from the transformed ones; with
    // five points, the repeat of the first point is checked too.
    if (i > 0 && (!IsLineTo(p[i]) || !ShareXOrY(turned[i], turned[i - 1]))) return false;
  }
  if (rect) *rect = BoxOf(turned[0], turned[2]);
  return true;
}

CZV_StrokeStyle::~CZV_StrokeStyle() { ZV_Release(dash_array, 0); }

bool CZV_StrokeStyle::SetDashCount(int32_t count) {
  ZV_Release(dash_array, 0);
  dash_array = nullptr;
  dash_count = 0;
  // A negative count fails and zero succeeds, both leaving no array; a new array starts as zeros.
  if (count <= 0) return count == 0;
  dash_array = static_cast<float*>(ZV_Allocate(static_cast<size_t>(count), sizeof(float), 0));
  if (!dash_array) return false;
  std::memset(dash_array, 0, sizeof(float) * static_cast<size_t>(count));
  dash_count = count;
  return true;
}

void CZV_StrokeStyle::CopyFrom(const CZV_StrokeStyle& other) {
  if (&other == this) return;
  line_cap = other.line_cap;
  dash_phase = other.dash_phase;
  line_join = other.line_join;
  miter_limit = other.miter_limit;
  line_width = other.line_width;
  // A missing source array counts as no dashes. If the allocation fails, the other fields are
  // still copied and the dashes stay empty.
  const int32_t count = other.dash_array ? other.dash_count : 0;
  if (SetDashCount(count) && count > 0)
    std::memcpy(dash_array, other.dash_array, sizeof(float) * static_cast<size_t>(count));
}
