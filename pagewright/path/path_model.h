// The path module's own model of a path: a CPA_Path is a list of sub-paths
// (CPA_SubPath), each a list of segments (CPA_Line), each straight (two
// points) or a cubic Bezier curve (four points). It converts from and to the
// host's flat point lists, builds the editing handles (PA_CTRLPOINT) and
// makes the structural edits of the editing tool. Coordinates are in the
// path's own space; callers pass the matrix to device space where one is
// needed. A path owns its sub-paths, a sub-path its segments, a segment its
// points; copies are deep. Operations that take a segment, point or handle
// expect one of the path they are called on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pagewright/host/host_types.h"

namespace pagewright {

// The host's path point: x, y and a flag (6 move-to, 2 line-to, 4 Bezier
// point; bit 0 set on the point that closes the figure).
using ZS_PATHPOINT = HostPathPoint;
inline constexpr int32_t kPathMoveTo = 6;
inline constexpr int32_t kPathLineTo = 2;
inline constexpr int32_t kPathBezierTo = 4;

struct PA_POINT {
  float x, y;
};

class CPA_Line;
class CPA_SubPath;

// One editing handle.
struct PA_CTRLPOINT {
  CPA_SubPath* sub_path = nullptr;
  // The point in device space, minus and plus 3 on each axis, truncated.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  PA_POINT* point = nullptr;
  // The coincident point of the neighbouring segment (or, at the start of a
  // closed sub-path, the end of its last segment); none for control points
  // and open ends.
  PA_POINT* second_point = nullptr;
  CPA_Line* segment_a = nullptr;  // owns point
  CPA_Line* segment_b = nullptr;  // owns second_point, or none
  int32_t anchor = 1;             // 1 an end point of a segment, 0 a Bezier control point
  int32_t end = 0;                // 1 the sub-path's first point or its last segment's end
};

class CPA_Line {
 public:
  enum : int32_t { kStraight = 0, kBezier = 1 };

  CPA_Line() = default;
  CPA_Line(const CPA_Line&) = delete;
  CPA_Line& operator=(const CPA_Line&) = delete;
  virtual ~CPA_Line();

  static std::unique_ptr<CPA_Line> Straight(PA_POINT start, PA_POINT end);
  static std::unique_ptr<CPA_Line> Bezier(PA_POINT start, PA_POINT control1, PA_POINT control2, PA_POINT end);

  int32_t kind() const { return kind_; }
  // Set on the straight segment a loaded ring's close added: written back, as
  // long as it still closes the ring, by the close bit alone, as it came.
  bool implicit_close() const { return implicit_close_; }
  void set_implicit_close(bool implicit) { implicit_close_ = implicit; }
  int32_t CountPoints() const { return static_cast<int32_t>(points_.size()); }
  PA_POINT* Point(int32_t index) const { return points_[static_cast<size_t>(index)].get(); }
  PA_POINT* Start() const { return points_.front().get(); }
  PA_POINT* End() const { return points_.back().get(); }

  std::unique_ptr<CPA_Line> Clone() const;
  void Offset(float dx, float dy);
  // Maps every point through the host's matrix.
  void Transform(const HostMatrixRecord& matrix);
  // Straight: swaps the points; Bezier: start with end, control with control.
  void Reverse();
  // Bezier only: drops both control points.
  void ToStraight();
  // Straight only: control points at a third and two thirds of the chord.
  void ToBezier();
  // A new host path of this segment alone; the caller destroys it.
  ZPD_Path ToHostPath() const;
  void RemoveAllPoints();

 private:
  std::vector<std::unique_ptr<PA_POINT>> points_;
  int32_t kind_ = kStraight;
  bool implicit_close_ = false;
};

class CPA_SubPath {
 public:
  CPA_SubPath() = default;
  CPA_SubPath(const CPA_SubPath&) = delete;
  CPA_SubPath& operator=(const CPA_SubPath&) = delete;
  virtual ~CPA_SubPath();

  int32_t CountLines() const { return static_cast<int32_t>(segments_.size()); }
  CPA_Line* Line(int32_t index) const { return segments_[static_cast<size_t>(index)].get(); }
  // The segment's index, -1 when it is not one of this sub-path's.
  int32_t IndexOf(const CPA_Line* segment) const;
  int32_t closed() const { return closed_; }
  void set_closed_flag(int32_t closed) { closed_ = closed; }

  void AddLine(std::unique_ptr<CPA_Line> segment);
  // Appends the segments the points describe.
  void LoadFromPoints(const std::vector<ZS_PATHPOINT>& points);
  // Makes the ring's close a segment of its own, as a person sees it: a
  // straight segment from the last point back to the first, when they
  // differ, marked as the implicit close.
  void AddImplicitClose();
  // None without a segment; the caller destroys it.
  ZPD_Path ToHostPath() const;
  // The points in the host's form, as ToHostPath writes them.
  std::vector<ZS_PATHPOINT> HostPoints() const;
  // The first segment's start, then every other point of every segment.
  void CollectPoints(std::vector<PA_POINT>* points) const;
  void CollectHandles(const HostMatrixRecord& matrix, std::vector<PA_CTRLPOINT>* handles);
  std::unique_ptr<CPA_SubPath> Clone() const;
  void Offset(float dx, float dy);
  void Transform(const HostMatrixRecord& matrix);
  // The host's box of the sub-path's points, in path space; all zero
  // without a segment.
  HostPageRect GetBoundingBox() const;
  // A 10 x 10 device square centred on the mapped bounding box.
  HostDeviceRect GetMarkRect(const HostMatrixRecord& matrix) const;
  PA_POINT* GetFirstPoint() const;
  PA_POINT* GetLastPoint() const;
  // The first segment whose outline passes near the device point; none.
  CPA_Line* HitTestLine(const HostMatrixRecord& matrix, int32_t x, int32_t y) const;
  // Takes the segment out and deletes it; a segment inside the sub-path
  // splits it: the segments after it move to the returned (open) sub-path.
  std::unique_ptr<CPA_SubPath> RemoveLine(CPA_Line* segment);
  // A new segment at the handle's end point, its free end five units right
  // and down; a coincident second point follows the free end.
  void InsertStraightAt(const PA_CTRLPOINT& handle);
  void InsertBezierAt(const PA_CTRLPOINT& handle);
  void Reverse();
  // Copies of the other's segments in front of the first / after the last.
  void PrependCopies(const CPA_SubPath& other);
  void AppendCopies(const CPA_SubPath& other);
  // Closing a sub-path whose last point is not its first adds a straight
  // closing segment.
  void SetClosed(int32_t closed);
  // The end point takes the other end point's place; the sub-path closes.
  void CloseAtPoint(PA_POINT* end_point, const PA_POINT& other);

 private:
  void InsertAt(const PA_CTRLPOINT& handle, std::unique_ptr<CPA_Line> segment);

  std::vector<std::unique_ptr<CPA_Line>> segments_;
  int32_t closed_ = 0;
};

// A new host path with exactly these points; none for an empty list.
ZPD_Path MakeHostPath(const std::vector<ZS_PATHPOINT>& points);
// 1 when the path, drawn through the matrix one device pixel wide (and
// filled with `with_fill`), touches the 5 x 5 device pixels centred on the
// point, else 0. Drawn by the host into a small mask bitmap.
int32_t HitTestPathNearPoint(ZPD_Path path, const HostMatrixRecord& matrix, int32_t x, int32_t y, int32_t with_fill);

class CPA_Path {
 public:
  CPA_Path() = default;
  CPA_Path(const CPA_Path&) = delete;
  CPA_Path& operator=(const CPA_Path&) = delete;
  virtual ~CPA_Path();

  int32_t CountSubPaths() const { return static_cast<int32_t>(sub_paths_.size()); }
  CPA_SubPath* SubPath(int32_t index) const { return sub_paths_[static_cast<size_t>(index)].get(); }
  // The sub-path's index, -1 when it is not one of this path's.
  int32_t IndexOf(const CPA_SubPath* sub_path) const;
  // Appends a sub-path (a new empty one when none is given) and answers it.
  CPA_SubPath* AddSubPath(std::unique_ptr<CPA_SubPath> sub_path = nullptr);

  // Appends the sub-paths of a host path.
  void LoadFromHostPath(ZPD_Path path);
  // Every sub-path's points in order; none without a sub-path.
  ZPD_Path ToHostPath() const;
  std::unique_ptr<CPA_Path> Clone() const;
  void CopyFrom(const CPA_Path& other);
  void AppendPath(const CPA_Path& other);
  void Transform(const HostMatrixRecord& matrix);
  void SetClosed(int32_t closed);
  // The union of the sub-paths' boxes in device space, truncated; all zero
  // without a sub-path that has segments.
  HostDeviceRect GetBoundingBox(const HostMatrixRecord& matrix) const;
  void CollectHandles(const HostMatrixRecord& matrix, std::vector<PA_CTRLPOINT>* handles) const;
  // The first sub-path with a segment passing near the point; the outputs
  // stay unchanged when there is none.
  void HitTestLine(const HostMatrixRecord& matrix, int32_t x, int32_t y, CPA_SubPath** sub_path,
                   CPA_Line** segment) const;
  // The first sub-path whose filled outline touches the point; none.
  CPA_SubPath* HitTestSubPath(const HostMatrixRecord& matrix, int32_t x, int32_t y) const;
  void RemoveSubPath(CPA_SubPath* sub_path);
  // Deletes the segment: an open sub-path splits in two, a closed one opens
  // at the segment; a sub-path left without segments goes.
  void DeleteLine(CPA_SubPath* sub_path, CPA_Line* segment);
  // Joins point a of sub-path A to point b of sub-path B (both open ends);
  // the segments are not used.
  void JoinEndPoints(CPA_SubPath* a_path, CPA_Line* a_segment, PA_POINT* a, CPA_SubPath* b_path,
                     CPA_Line* b_segment, PA_POINT* b);
  void RemoveAll();

 private:
  std::vector<std::unique_ptr<CPA_SubPath>> sub_paths_;
};

// Whether two paths have the same sub-paths with the same points.
bool SamePath(const CPA_Path& a, const CPA_Path& b);

}  // namespace pagewright
