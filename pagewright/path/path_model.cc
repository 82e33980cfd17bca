/*
 * Holds an editable path as sub-paths of segments, each level owning the next through unique_ptr
 * and each point owned on its own, so a PA_POINT* taken by CollectHandles stays valid while its
 * segment lives, even when vectors grow or are reversed. LoadFromHostPath turns the host's flagged
 * point list into this model, and HostPoints/ToHostPath turn it back; a closing segment is marked
 * implicit so a round trip writes the same close bit. Hit tests draw the candidate into a 5×5 mask
 * around the pointer (HitTestPathNearPoint). DeleteLine, JoinEndPoints and InsertAt change the
 * tree in place, and SamePath compares two results the way the host would draw them.
 */
#include "pagewright/path/path_model.h"

#include <algorithm>
#include <cmath>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"

namespace pagewright {
namespace {

// The close bit rides on a LineTo or BezierTo flag, as HostPoints writes it.
constexpr int32_t kCloseFigure = kPathPointCloseFigure;

PA_POINT MapPoint(const HostMatrixRecord& matrix, const PA_POINT& point) {
  PA_POINT out{point.x, point.y};
  HostMatrixTransformPoint(matrix, point.x, point.y, &out.x, &out.y);
  return out;
}

// 2147483520 is the largest float below 2^31, so any value that passes both tests fits an int32_t.
// For example, 3e9 gives INT32_MAX, -3e9 gives INT32_MIN and NaN gives 0.
int32_t Truncate(float value) {
  // Saturates instead of overflowing for points far outside any window.
  if (!(value > -2147483520.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// A device rectangle of a box HostMatrixTransformRect mapped: in device
// space its "bottom" is the upper edge.
HostDeviceRect DeviceRectOf(const HostPageRect& mapped) {
  // Example: a mapped box with top 50 and bottom 10 becomes a device rectangle with top 10 and
  // bottom 50.
  return HostDeviceRect{Truncate(mapped.left), Truncate(mapped.bottom), Truncate(mapped.right), Truncate(mapped.top)};
}

HostDeviceRect UnionRect(const HostDeviceRect& a, const HostDeviceRect& b) {
  return HostDeviceRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                        std::max(a.bottom, b.bottom)};
}

template <class T>
std::unique_ptr<T> TakeOut(std::vector<std::unique_ptr<T>>* list, const T* element) {
  // Returns the owned element taken out of the list, or null if it is not there; a caller that
  // drops the result destroys the element.
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == element; });
  if (it == list->end()) return nullptr;
  std::unique_ptr<T> taken = std::move(*it);
  list->erase(it);
  return taken;
}

}  // namespace

// ---- CPA_Line

CPA_Line::~CPA_Line() { RemoveAllPoints(); }

std::unique_ptr<CPA_Line> CPA_Line::Straight(PA_POINT start, PA_POINT end) {
  auto line = std::make_unique<CPA_Line>();
  line->points_.push_back(std::make_unique<PA_POINT>(start));
  line->points_.push_back(std::make_unique<PA_POINT>(end));
  line->kind_ = kStraight;
  return line;
}

// Points are stored as start, control 1, control 2, end, which is the order ToStraight and
// ToBezier assume.
std::unique_ptr<CPA_Line> CPA_Line::Bezier(PA_POINT start, PA_POINT control1, PA_POINT control2, PA_POINT end) {
  auto line = std::make_unique<CPA_Line>();
  for (const PA_POINT& point : {start, control1, control2, end}) line->points_.push_back(std::make_unique<PA_POINT>(point));
  line->kind_ = kBezier;
  return line;
}

// implicit_close_ is copied too, so a cloned ring still writes its close as a bit.
std::unique_ptr<CPA_Line> CPA_Line::Clone() const {
  auto copy = std::make_unique<CPA_Line>();
  for (const auto& point : points_) copy->points_.push_back(std::make_unique<PA_POINT>(*point));
  copy->kind_ = kind_;
  copy->implicit_close_ = implicit_close_;
  return copy;
}

void CPA_Line::Offset(float dx, float dy) {
  for (const auto& point : points_) {
    point->x += dx;
    point->y += dy;
  }
}

void CPA_Line::Transform(const HostMatrixRecord& matrix) {
  for (const auto& point : points_) *point = MapPoint(matrix, *point);
}

void CPA_Line::Reverse() {
  // Swapping the owned points keeps every point object; only their order turns.
  std::reverse(points_.begin(), points_.end());
}

// Only a four-point Bezier turns straight: points 1 and 2, the controls, are dropped, and the
// start and end stay.
void CPA_Line::ToStraight() {
  if (kind_ != kBezier || points_.size() != 4) return;
  points_.erase(points_.begin() + 1, points_.begin() + 3);
  kind_ = kStraight;
}

// The controls go at one and two thirds of the chord, so the new curve draws the same straight
// line. For example, start (0,0) and end (9,3) give controls (3,1) and (6,2).
void CPA_Line::ToBezier() {
  if (kind_ != kStraight || points_.size() != 2) return;
  const PA_POINT start = *points_[0];
  const PA_POINT end = *points_[1];
  const float dx = end.x - start.x;
  const float dy = end.y - start.y;
  points_.insert(points_.begin() + 1, std::make_unique<PA_POINT>(PA_POINT{start.x + dx / 3, start.y + dy / 3}));
  points_.insert(points_.begin() + 2,
                 std::make_unique<PA_POINT>(PA_POINT{start.x + 2 * dx / 3, start.y + 2 * dy / 3}));
  kind_ = kBezier;
}

// One MoveTo for the start, then every later point with the segment's flag: one LineTo, or three
// BezierTo points.
ZPD_Path CPA_Line::ToHostPath() const {
  std::vector<ZS_PATHPOINT> points;
  points.push_back(ZS_PATHPOINT{Start()->x, Start()->y, kPathMoveTo});
  const int32_t flag = kind_ == kBezier ? kPathBezierTo : kPathLineTo;
  for (size_t i = 1; i < points_.size(); ++i) points.push_back(ZS_PATHPOINT{points_[i]->x, points_[i]->y, flag});
  return MakeHostPath(points);
}

void CPA_Line::RemoveAllPoints() { points_.clear(); }

// ---- CPA_SubPath

CPA_SubPath::~CPA_SubPath() = default;

// Returns -1 when the segment is not in this sub-path; callers use this to check membership before
// they edit.
int32_t CPA_SubPath::IndexOf(const CPA_Line* segment) const {
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i].get() == segment) return static_cast<int32_t>(i);
  }
  return -1;
}

// A null segment is ignored.
void CPA_SubPath::AddLine(std::unique_ptr<CPA_Line> segment) {
  if (segment) segments_.push_back(std::move(segment));
}

// Each segment is made as soon as enough points are pending. MoveTo A, LineTo B makes A–B and
// leaves [B]; BezierTo C, D, E then makes B–C–D–E. A LineTo with no point pending only becomes the
// start.
void CPA_SubPath::LoadFromPoints(const std::vector<ZS_PATHPOINT>& points) {
  // The pending list always begins with the current start point.
  std::vector<PA_POINT> pending;
  for (const ZS_PATHPOINT& point : points) {
    const PA_POINT p{point.x, point.y};
    std::unique_ptr<CPA_Line> made;
    switch (point.flag) {
      case kPathMoveTo: pending.push_back(p); break;
      case kPathBezierTo:
      case kPathBezierTo | kCloseFigure:
        pending.push_back(p);
        if (pending.size() == 4) made = CPA_Line::Bezier(pending[0], pending[1], pending[2], pending[3]);
        break;
      case kPathLineTo:
      case kPathLineTo | kCloseFigure:
        pending.push_back(p);
        if (pending.size() >= 2) made = CPA_Line::Straight(pending[0], pending[1]);
        break;
      default: break;  // not a point of a path
    }
    if (made) {
      AddLine(std::move(made));
      // A new segment's end becomes the next segment's start.
      pending.assign(1, p);
    }
  }
}

// Adds the straight segment that a close implies, from the last point back to the first, and marks
// it so HostPoints can write it back as a bit. Nothing is added when the ends already meet or
// there are no segments.
void CPA_SubPath::AddImplicitClose() {
  if (segments_.empty()) return;
  const PA_POINT first = *GetFirstPoint();
  const PA_POINT last = *GetLastPoint();
  if (last.x == first.x && last.y == first.y) return;
  AddLine(CPA_Line::Straight(last, first));
  segments_.back()->set_implicit_close(true);
}

std::vector<ZS_PATHPOINT> CPA_SubPath::HostPoints() const {
  std::vector<ZS_PATHPOINT> points;
  if (segments_.empty()) return points;
  // A ring still closed by the straight segment its close became is written
  // as it came: that segment as the close bit on the point before it.
  size_t count = segments_.size();
  if (closed_ != 0 && count > 1) {
    const CPA_Line& last = *segments_.back();
    const PA_POINT& first = *segments_.front()->Start();
    if (last.implicit_close() && last.kind() == CPA_Line::kStraight && last.End()->x == first.x &&
        last.End()->y == first.y) {
      // Example: A, B, C|close loads as A–B, B–C and an implicit C–A; dropping C–A here writes A,
      // B, C|close again.
      --count;
    }
  }
  points.push_back(ZS_PATHPOINT{segments_.front()->Start()->x, segments_.front()->Start()->y, kPathMoveTo});
  for (size_t i = 0; i < count; ++i) {
    const CPA_Line& line = *segments_[i];
    // The close bit goes on the last point written, which is the end of the last counted segment.
    const int32_t close = closed_ != 0 && i + 1 == count ? kCloseFigure : 0;
    if (line.kind() == CPA_Line::kStraight) {
      points.push_back(ZS_PATHPOINT{line.End()->x, line.End()->y, kPathLineTo | close});
    } else {
      for (int32_t k = 1; k < 4; ++k) {
        points.push_back(ZS_PATHPOINT{line.Point(k)->x, line.Point(k)->y, kPathBezierTo | (k == 3 ? close : 0)});
      }
    }
  }
  return points;
}

ZPD_Path CPA_SubPath::ToHostPath() const { return MakeHostPath(HostPoints()); }

// Each segment's start equals the previous segment's end, so only the first start is added; after
// that a straight segment adds 1 point and a Bezier adds 3.
void CPA_SubPath::CollectPoints(std::vector<PA_POINT>* points) const {
  if (segments_.empty()) return;
  points->push_back(*segments_.front()->Start());
  for (const auto& line : segments_) {
    for (int32_t k = 1; k < line->CountPoints(); ++k) points->push_back(*line->Point(k));
  }
}

// Gives each point one handle, in path order: the first start, each Bezier's two controls (anchor
// 0) and each segment's end. A joint gets a single handle whose point is the earlier segment's end
// and whose second point is the later segment's start, so dragging it moves both. anchor is 1 for
// points on the outline, and end is 1 only for the first and last points.
void CPA_SubPath::CollectHandles(const HostMatrixRecord& matrix, std::vector<PA_CTRLPOINT>* handles) {
  auto handle_of = [&](PA_POINT* point, CPA_Line* segment, int32_t anchor, int32_t end) {
    const PA_POINT mapped = MapPoint(matrix, *point);
    PA_CTRLPOINT handle;
    handle.sub_path = this;
    // A 6-pixel square around the mapped point: at x 100.4 the left edge is 97 and the right edge
    // 103.
    handle.left = Truncate(mapped.x - 3);
    handle.top = Truncate(mapped.y - 3);
    handle.right = Truncate(mapped.x + 3);
    handle.bottom = Truncate(mapped.y + 3);
    handle.point = point;
    handle.segment_a = segment;
    handle.anchor = anchor;
    handle.end = end;
    return handle;
  };
  const size_t n = segments_.size();
  for (size_t i = 0; i < n; ++i) {
    CPA_Line* line = segments_[i].get();
    if (i == 0) {
      PA_CTRLPOINT start = handle_of(line->Start(), line, 1, 1);
      // In a closed ring the first point also carries the last segment's end, which meets it.
      if (closed_ != 0) {
        start.second_point = segments_.back()->End();
        start.segment_b = segments_.back().get();
      }
      handles->push_back(start);
    } else {
      // The joint: the previous segment's end handle also moves this start.
      handles->back().second_point = line->Start();
      handles->back().segment_b = line;
    }
    if (line->kind() == CPA_Line::kBezier) {
      handles->push_back(handle_of(line->Point(1), line, 0, 0));
      handles->push_back(handle_of(line->Point(2), line, 0, 0));
    }
    handles->push_back(handle_of(line->End(), line, 1, i + 1 == n ? 1 : 0));
  }
}

// closed_ is set after the copies; each segment keeps its implicit mark through Clone.
std::unique_ptr<CPA_SubPath> CPA_SubPath::Clone() const {
  auto copy = std::make_unique<CPA_SubPath>();
  copy->AppendCopies(*this);
  copy->closed_ = closed_;
  return copy;
}

void CPA_SubPath::Offset(float dx, float dy) {
  for (const auto& line : segments_) line->Offset(dx, dy);
}

void CPA_SubPath::Transform(const HostMatrixRecord& matrix) {
  for (const auto& line : segments_) line->Transform(matrix);
}

HostPageRect CPA_SubPath::GetBoundingBox() const {
  HostPageRect box{0, 0, 0, 0};
  // An empty sub-path or a failed host path leaves the box all zero.
  HostOwned<HostPathDestroy> path(ToHostPath());
  if (path) HostPathGetBoundingBox(&box, path.get());
  return box;
}

// A 10-pixel square centred on the mapped bounding box: a centre of (100, 40) gives left 95, top
// 35, right 105 and bottom 45.
HostDeviceRect CPA_SubPath::GetMarkRect(const HostMatrixRecord& matrix) const {
  HostPageRect mapped{0, 0, 0, 0};
  HostMatrixTransformRect(&mapped, matrix, GetBoundingBox());
  const int32_t x = Truncate((mapped.left + mapped.right) * 0.5f);
  const int32_t y = Truncate((mapped.top + mapped.bottom) * 0.5f);
  return HostDeviceRect{x - 5, y - 5, x + 5, y + 5};
}

PA_POINT* CPA_SubPath::GetFirstPoint() const { return segments_.empty() ? nullptr : segments_.front()->Start(); }

PA_POINT* CPA_SubPath::GetLastPoint() const { return segments_.empty() ? nullptr : segments_.back()->End(); }

// Returns the first segment whose outline alone, without fill, touches the 5×5 square around the
// point.
CPA_Line* CPA_SubPath::HitTestLine(const HostMatrixRecord& matrix, int32_t x, int32_t y) const {
  for (const auto& line : segments_) {
    HostOwned<HostPathDestroy> path(line->ToHostPath());
    if (path && HitTestPathNearPoint(path.get(), matrix, x, y, 0) != 0) return line.get();
  }
  return nullptr;
}

// Removing a middle segment splits the sub-path. With five segments, removing index 2 keeps
// segments 0 and 1 here and returns 3 and 4 as a new tail. Removing the first or last segment only
// shortens the sub-path and returns null, as does a segment that is not in it.
std::unique_ptr<CPA_SubPath> CPA_SubPath::RemoveLine(CPA_Line* segment) {
  const int32_t index = IndexOf(segment);
  if (index < 0) return nullptr;
  const size_t i = static_cast<size_t>(index);
  std::unique_ptr<CPA_SubPath> tail;
  if (i != 0 && i + 1 != segments_.size()) {
    tail = std::make_unique<CPA_SubPath>();
    for (size_t k = i + 1; k < segments_.size(); ++k) tail->segments_.push_back(std::move(segments_[k]));
  }
  // When there is a tail, the moved-from slots after the index are erased as well.
  segments_.erase(segments_.begin() + index, tail ? segments_.end() : segments_.begin() + index + 1);
  return tail;
}

// The new segment starts at the handle's point. If that point is its segment's start, the new
// segment is reversed to end there and goes before; otherwise it goes after. A neighbour sharing
// the joint (second_point) moves to the free end: at joint P between segments 0 and 1, the new P→Q
// goes in at index 1 and the old segment 1, now third, starts at Q.
void CPA_SubPath::InsertAt(const PA_CTRLPOINT& handle, std::unique_ptr<CPA_Line> segment) {
  const int32_t index = IndexOf(handle.segment_a);
  if (index < 0 || handle.point == nullptr) return;
  // The free end, where a coincident neighbour point follows.
  const PA_POINT free_end = *segment->End();
  const bool at_start = handle.point == handle.segment_a->Start();
  if (at_start) segment->Reverse();  // so that it ends at the handle's point
  segments_.insert(segments_.begin() + (at_start ? index : index + 1), std::move(segment));
  if (handle.second_point != nullptr) *handle.second_point = free_end;
}

void CPA_SubPath::InsertStraightAt(const PA_CTRLPOINT& handle) {
  if (handle.point == nullptr) return;
  const PA_POINT p = *handle.point;
  InsertAt(handle, CPA_Line::Straight(p, PA_POINT{p.x + 5, p.y - 5}));
}

void CPA_SubPath::InsertBezierAt(const PA_CTRLPOINT& handle) {
  if (handle.point == nullptr) return;
  const PA_POINT p = *handle.point;
  InsertAt(handle, CPA_Line::Bezier(p, PA_POINT{p.x + 5, p.y - 5}, PA_POINT{p.x + 10, p.y - 10},
                                    PA_POINT{p.x + 15, p.y - 15}));
}

// Reversing the order alone would leave each segment running backwards, so each segment's points
// are reversed as well.
void CPA_SubPath::Reverse() {
  std::reverse(segments_.begin(), segments_.end());
  for (const auto& line : segments_) line->Reverse();
}

// All clones are made before anything is inserted, so other may also be this sub-path; they go
// before the first segment in their original order.
void CPA_SubPath::PrependCopies(const CPA_SubPath& other) {
  std::vector<std::unique_ptr<CPA_Line>> copies;
  for (const auto& line : other.segments_) copies.push_back(line->Clone());
  segments_.insert(segments_.begin(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

void CPA_SubPath::AppendCopies(const CPA_SubPath& other) {
  const size_t count = other.segments_.size();  // the other may be this sub-path
  for (size_t i = 0; i < count; ++i) segments_.push_back(other.segments_[i]->Clone());
}

// Closing adds a plain straight segment back to the first point when the ends differ. It is not
// marked implicit, so HostPoints writes it as a LineTo before the close bit. Opening only clears
// the flag.
void CPA_SubPath::SetClosed(int32_t closed) {
  closed_ = closed;
  if (closed == 0 || segments_.empty()) return;
  const PA_POINT first = *GetFirstPoint();
  const PA_POINT last = *GetLastPoint();
  if (last.x != first.x || last.y != first.y) AddLine(CPA_Line::Straight(last, first));
}

// Unlike SetClosed, this adds no segment: the end point is moved onto the other point, which
// closes the gap.
void CPA_SubPath::CloseAtPoint(PA_POINT* end_point, const PA_POINT& other) {
  if (end_point != nullptr) *end_point = other;
  closed_ = 1;
}

// ---- Host paths

ZPD_Path MakeHostPath(const std::vector<ZS_PATHPOINT>& points) {
  // Returns null for an empty list, a count that int32_t cannot hold or a failed allocation;
  // otherwise the caller owns the path.
  if (points.empty() || points.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  ZPD_Path path = HostPathNew();
  if (path == nullptr) return nullptr;
  // The count is set before the points are written by index.
  HostPathSetPointCount(path, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    HostPathSetPoint(path, static_cast<int32_t>(i), points[i].x, points[i].y, points[i].flag);
  }
  return path;
}

// Draws the path with line width 0 into a 5×5 mask bitmap and counts any painted pixel as a hit,
// which gives a tolerance of 2 pixels each way. with_fill also paints the interior. Failing to get
// a device, bitmap or state returns 0.
int32_t HitTestPathNearPoint(ZPD_Path path, const HostMatrixRecord& matrix, int32_t x, int32_t y, int32_t with_fill) {
  constexpr int32_t kSide = 5;
  constexpr uint32_t kRed = 0xFFFF0000u;
  HostOwned<HostBitmapDeviceDestroy> device(HostBitmapDeviceNew());
  if (!device || HostBitmapDeviceCreate(device.get(), kSide, kSide, kBitmapFormatMask, 0) == 0) return 0;
  ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(device.get());
  if (bitmap == nullptr) return 0;
  HostBitmapClear(bitmap, 0);
  // The point falls on pixel (2, 2).
  HostMatrixRecord shifted = matrix;
  // Example: x 120 shifts the drawing by -118, so device x 120 lands in column 2.
  HostMatrixTranslate(&shifted, matrix, 2.0f - static_cast<float>(x), 2.0f - static_cast<float>(y));
  HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
  if (!state) return 0;
  HostGraphStateSetLineWidth(state.get(), 0);
  HostRenderDrawPath(device.get(), path, shifted, state.get(), with_fill != 0 ? kRed : 0, kRed, kFillModeWinding, 1, 0,
                     0);
  for (int32_t row = 0; row < kSide; ++row) {
    const uint8_t* line = HostBitmapGetScanline(bitmap, row);
    if (line == nullptr) continue;
    for (int32_t column = 0; column < kSide; ++column) {
      if (line[column] != 0) return 1;
    }
  }
  return 0;
}

// ---- CPA_Path

CPA_Path::~CPA_Path() { RemoveAll(); }

int32_t CPA_Path::IndexOf(const CPA_SubPath* sub_path) const {
  for (size_t i = 0; i < sub_paths_.size(); ++i) {
    if (sub_paths_[i].get() == sub_path) return static_cast<int32_t>(i);
  }
  return -1;
}

// A null argument adds an empty sub-path; the returned pointer stays valid while the sub-path is
// in the list.
CPA_SubPath* CPA_Path::AddSubPath(std::unique_ptr<CPA_SubPath> sub_path) {
  if (!sub_path) sub_path = std::make_unique<CPA_SubPath>();
  sub_paths_.push_back(std::move(sub_path));
  return sub_paths_.back().get();
}

// Splits the host list into runs: a MoveTo starts a run, a point with the close bit ends one as
// closed, and the end of the list ends an open one. M A, L B, L C|close, M D, L E gives a closed
// A–B–C with its implicit C–A, and an open D–E.
void CPA_Path::LoadFromHostPath(ZPD_Path path) {
  std::vector<ZS_PATHPOINT> running;
  auto flush = [&](int32_t closed) {
    if (running.empty()) return;
    CPA_SubPath* sub_path = AddSubPath();
    sub_path->LoadFromPoints(running);
    sub_path->set_closed_flag(closed);
    if (closed != 0) sub_path->AddImplicitClose();
    running.clear();
  };
  const int32_t count = HostPathGetPointCount(path);
  for (int32_t i = 0; i < count; ++i) {
    ZS_PATHPOINT point{0, 0, 0};
    HostPathGetPoint(&point, path, i);
    if (point.flag == kPathMoveTo) {
      flush(0);
      running.push_back(point);
    } else if ((point.flag & kCloseFigure) != 0) {
      running.push_back(point);
      flush(1);
    } else {
      running.push_back(point);
    }
  }
  flush(0);
}

// Returns null when there are no sub-paths; a sub-path whose own host path fails is left out.
ZPD_Path CPA_Path::ToHostPath() const {
  if (sub_paths_.empty()) return nullptr;
  ZPD_Path result = HostPathNew();
  if (result == nullptr) return nullptr;
  for (const auto& sub_path : sub_paths_) {
    HostOwned<HostPathDestroy> part(sub_path->ToHostPath());
    if (part) HostPathAppend(result, part.get(), nullptr);
  }
  return result;
}

std::unique_ptr<CPA_Path> CPA_Path::Clone() const {
  auto copy = std::make_unique<CPA_Path>();
  copy->AppendPath(*this);
  return copy;
}

// Without the self check, RemoveAll would empty the source before it is copied.
void CPA_Path::CopyFrom(const CPA_Path& other) {
  if (&other == this) return;
  RemoveAll();
  AppendPath(other);
}

void CPA_Path::AppendPath(const CPA_Path& other) {
  const size_t count = other.sub_paths_.size();  // the other may be this path
  for (size_t i = 0; i < count; ++i) sub_paths_.push_back(other.sub_paths_[i]->Clone());
}

void CPA_Path::Transform(const HostMatrixRecord& matrix) {
  for (const auto& sub_path : sub_paths_) sub_path->Transform(matrix);
}

void CPA_Path::SetClosed(int32_t closed) {
  for (const auto& sub_path : sub_paths_) sub_path->SetClosed(closed);
}

// The device box around every sub-path that has segments; all zero when there are none.
HostDeviceRect CPA_Path::GetBoundingBox(const HostMatrixRecord& matrix) const {
  HostDeviceRect box{0, 0, 0, 0};
  bool any = false;
  for (const auto& sub_path : sub_paths_) {
    if (sub_path->CountLines() == 0) continue;
    HostPageRect mapped{0, 0, 0, 0};
    HostMatrixTransformRect(&mapped, matrix, sub_path->GetBoundingBox());
    const HostDeviceRect rect = DeviceRectOf(mapped);
    box = any ? UnionRect(box, rect) : rect;
    any = true;
  }
  return box;
}

void CPA_Path::CollectHandles(const HostMatrixRecord& matrix, std::vector<PA_CTRLPOINT>* handles) const {
  for (const auto& sub_path : sub_paths_) sub_path->CollectHandles(matrix, handles);
}

// The outputs are left untouched when no segment hits, so callers must set them first.
void CPA_Path::HitTestLine(const HostMatrixRecord& matrix, int32_t x, int32_t y, CPA_SubPath** sub_path,
                           CPA_Line** segment) const {
  for (const auto& candidate : sub_paths_) {
    if (CPA_Line* line = candidate->HitTestLine(matrix, x, y)) {
      *sub_path = candidate.get();
      *segment = line;
      return;
    }
  }
}

// Unlike the outline test, the fill counts here, so a point inside a closed shape hits.
CPA_SubPath* CPA_Path::HitTestSubPath(const HostMatrixRecord& matrix, int32_t x, int32_t y) const {
  for (const auto& candidate : sub_paths_) {
    HostOwned<HostPathDestroy> path(candidate->ToHostPath());
    if (path && HitTestPathNearPoint(path.get(), matrix, x, y, 1) != 0) return candidate.get();
  }
  return nullptr;
}

// The removed sub-path is destroyed at once, and pointers into it are no longer valid.
void CPA_Path::RemoveSubPath(CPA_SubPath* sub_path) { TakeOut(&sub_paths_, sub_path); }

// Nothing happens unless both belong. Otherwise the sub-path always ends up open, and one left
// without segments is removed.
void CPA_Path::DeleteLine(CPA_SubPath* sub_path, CPA_Line* segment) {
  const int32_t index = IndexOf(sub_path);
  if (index < 0 || sub_path->IndexOf(segment) < 0) return;
  // For a ring s0..s4 losing s2, s3 and s4 are prepended as copies, giving the open chain s3, s4,
  // s0, s1, which starts and ends at the gap. An open sub-path keeps s0 and s1, and the tail
  // becomes a new sub-path right after it.
  if (std::unique_ptr<CPA_SubPath> tail = sub_path->RemoveLine(segment)) {
    if (sub_path->closed() != 0) {
      // The ring opens at the deleted segment.
      sub_path->PrependCopies(*tail);
    } else {
      sub_paths_.insert(sub_paths_.begin() + index + 1, std::move(tail));
    }
  }
  sub_path->set_closed_flag(0);
  if (sub_path->CountLines() == 0) RemoveSubPath(sub_path);
}

// A join within one sub-path closes it by moving a onto b. Between two sub-paths, a is moved onto
// b and A is reversed if both are first or both are last points. A's copies go before B when b is
// B's first point, and after it otherwise; then A is removed. For example, with a last in A and b
// first in B, there is no reverse and A is prepended, ending where B starts.
void CPA_Path::JoinEndPoints(CPA_SubPath* a_path, CPA_Line* /*a_segment*/, PA_POINT* a, CPA_SubPath* b_path,
                             CPA_Line* /*b_segment*/, PA_POINT* b) {
  if (a == nullptr || b == nullptr || IndexOf(a_path) < 0 || IndexOf(b_path) < 0) return;
  if (a_path == b_path) {
    a_path->CloseAtPoint(a, *b);
    return;
  }
  *a = *b;
  const bool a_first = a == a_path->GetFirstPoint();
  const bool b_first = b == b_path->GetFirstPoint();
  // Reverse keeps the point objects, so a still points at the point that was just moved.
  if (a_first == b_first) a_path->Reverse();
  if (b_first) {
    b_path->PrependCopies(*a_path);
  } else {
    b_path->AppendCopies(*a_path);
  }
  RemoveSubPath(a_path);
}

void CPA_Path::RemoveAll() { sub_paths_.clear(); }

// Paths are compared point by point, as the host will draw them.
bool SamePath(const CPA_Path& a, const CPA_Path& b) {
  // Compares every point and flag with exact float equality, plus each closed flag, in order;
  // PushPathEditUndo uses it to drop steps that changed nothing.
  if (a.CountSubPaths() != b.CountSubPaths()) return false;
  for (int32_t i = 0; i < a.CountSubPaths(); ++i) {
    const std::vector<ZS_PATHPOINT> pa = a.SubPath(i)->HostPoints();
    const std::vector<ZS_PATHPOINT> pb = b.SubPath(i)->HostPoints();
    if (a.SubPath(i)->closed() != b.SubPath(i)->closed() || pa.size() != pb.size()) return false;
    for (size_t k = 0; k < pa.size(); ++k) {
      if (pa[k].x != pb[k].x || pa[k].y != pb[k].y || pa[k].flag != pb[k].flag) return false;
    }
  }
  return true;
}

}  // namespace pagewright
