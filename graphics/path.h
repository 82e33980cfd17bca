// The geometric input of the drivers: a path of points with segment flags,
// and the line parameters of a stroke.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/memory.h"

// Point flags: bit 0 closes the figure after the point; flags & 6 is the type.
enum : int32_t {
  ZV_PT_CLOSEFIGURE = 1,
  ZV_PT_LINETO = 2,
  ZV_PT_BEZIERTO = 4,  // a curve is three such points: two control points, then the end point
  ZV_PT_MOVETO = 6,
  ZV_PT_TYPE = 6,
};

// 12 bytes: x, y, flags.
struct ZV_PathPoint {
  float x;
  float y;
  int32_t flags;
};
static_assert(sizeof(ZV_PathPoint) == 12, "a path point is 12 bytes");

class CZV_Path {
 public:
  // Points come from the allocator, or from the core memory manager when null
  // (those of CreateWithPoints share the path's block, from operator new).
  explicit CZV_Path(ZV_AllocatorHooks* allocator = nullptr) : allocator_(allocator) {}
  // Copies the other's points into storage of exactly their count, from the
  // core memory manager (empty when that fails).
  CZV_Path(const CZV_Path& other);
  CZV_Path& operator=(const CZV_Path&) = delete;
  ~CZV_Path();
  // A path of `count` points (their values unset) held in the same block as
  // the path: one allocation for an outline that is made once and kept.
  // Null for a count out of range or without memory; delete frees both.
  static CZV_Path* CreateWithPoints(int32_t count);
  // Unsized: a path made by CreateWithPoints is larger than the class.
  static void operator delete(void* block) { ::operator delete(block); }

  // Sets the count; growing past the capacity discards the old points.
  bool SetPointCount(int32_t count);
  // Grows the capacity to `count`, keeping the points.
  bool Reserve(int32_t count);
  // Adds `count` points after the existing ones, which are kept.
  bool AddPointCount(int32_t count);
  // Drops the points from `count` on.
  void TrimPoints(int32_t count);

  int32_t GetPointCount() const { return point_count_; }
  ZV_PathPoint* GetPoints() { return points_; }
  const ZV_PathPoint* GetPoints() const { return points_; }
  void SetPoint(int32_t index, float x, float y, int32_t flags) { points_[index] = ZV_PathPoint{x, y, flags}; }

  // Adds a closed rectangle: (x1, y1) move-to, (x1, y2), (x2, y2), (x2, y1)
  // and (x1, y1) line-tos, the last one closing.
  bool AppendRect(float x1, float y1, float x2, float y2);
  // The box of every point, control points included; zeros when empty.
  CZV_FloatBox GetBoundingBox() const;
  // A box holding the stroke of the path with the line width (the whole
  // width, which leaves room): square caps at the ends of each subpath and
  // miter points at the joins. An empty path gives the inverted box (100000,
  // -100000, 100000, -100000). The miter limit is not used.
  CZV_FloatBox GetBoundingBoxForStroke(float line_width, float miter_limit) const;
  // Transforms every point; nothing without a matrix.
  void Transform(const CZV_Transform* matrix);
  // True for an axis-aligned rectangle of 4 points (the last one closing) or
  // of 5 (the last equal to the first).
  bool IsRect() const;
  // The same test after the matrix (4-point rectangles need no close flag),
  // with the rectangle's box out when asked.
  bool IsRect(const CZV_Transform* matrix, CZV_FloatBox* rect) const;

 private:
  ZV_PathPoint* AllocatePoints(int32_t count);
  void FreePoints(ZV_PathPoint* points);
  // Where CreateWithPoints puts the points: right after the path.
  ZV_PathPoint* InlinePoints() { return reinterpret_cast<ZV_PathPoint*>(this + 1); }

  int32_t point_count_ = 0;
  ZV_PathPoint* points_ = nullptr;
  int32_t alloc_points_ = 0;
  // The points are the ones CreateWithPoints put after the path.
  bool inline_points_ = false;
  ZV_AllocatorHooks* allocator_ = nullptr;
};

// Line parameters of a stroke. Cap and join are the device's codes (0 butt
// and miter by default).
class CZV_StrokeStyle {
 public:
  CZV_StrokeStyle() = default;
  ~CZV_StrokeStyle();
  CZV_StrokeStyle(const CZV_StrokeStyle&) = delete;
  CZV_StrokeStyle& operator=(const CZV_StrokeStyle&) = delete;

  // Copies every value and the dashes (none when they cannot be held).
  void CopyFrom(const CZV_StrokeStyle& other);
  // Replaces the dash array by `count` zero dashes; false (and no dashes)
  // when they cannot be held.
  bool SetDashCount(int32_t count);

  int32_t line_cap = 0;
  int32_t dash_count = 0;
  float* dash_array = nullptr;  // owned, dash_count entries
  float dash_phase = 0;
  int32_t line_join = 0;
  float miter_limit = 10.0f;
  float line_width = 1.0f;
};
