// The shapes an image selection keeps: rectangle, lasso and polygon points
// with their host path, magic-wand border points, and the outline points from
// which the moving dashed border is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/image/path_object.h"
#include "pagewright/image/stroke_point.h"

namespace platform {
class DeviceContext;
}

namespace pagewright {

// left, top, right, bottom.
using SelectionBox = HostDeviceRect;

struct OutlinePoint {
  int32_t x;
  int32_t y;
  bool operator==(const OutlinePoint& o) const { return x == o.x && y == o.y; }
};

class CIE_SelectionRect {
 public:
  // Stores a non-empty rectangle moved by (dx, dy).
  void SetFromRect(const SelectionBox& rect, int32_t dx, int32_t dy);
  void Offset(int32_t dx, int32_t dy);
  void Clear() { rect = rubber_band = SelectionBox{}; }
  // Erases the band drawn last and draws (x0, y0, x1, y1), ordered, with a
  // dotted pen that inverts what it crosses; the context's pen and mix are
  // put back.
  void DrawRubberBand(platform::DeviceContext* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  SelectionBox rect{};         // the selection rectangle
  SelectionBox rubber_band{};  // what the rubber band drew last
};

// Freehand or polygon points in drawing order, with the host path that holds
// them closed (count + 1 points).
class CIE_SelectionPolygon {
 public:
  void AddPoint(int32_t x, int32_t y);
  // The integer points from p0 towards p1, p1 excluded.
  void AddLine(const CIE_Point& p0, const CIE_Point& p1);
  // Closes the list and builds the path inside the image: 1, or 0 without
  // points.
  int BuildPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter);
  // Joins the points with lines again and builds the path: 0 when a single
  // point was left (the list is emptied), 1 otherwise.
  int RebuildPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter);
  void PointsFromPath(int32_t dx, int32_t dy, int quarter);
  void OffsetShape(int32_t dx, int32_t dy, int quarter);
  void FlipVertical(const SelectionBox& box);
  void FlipHorizontal(const SelectionBox& box);
  // Smallest and largest point coordinates (inclusive); zero without points.
  SelectionBox GetPointBounds() const;
  // The path's box, rounded and ordered.
  SelectionBox GetPathBounds() const;
  void ClearPath();
  void ClearPoints();
  void Reset() {
    ClearPath();
    ClearPoints();
  }
  std::unique_ptr<CIE_SelectionPolygon> Clone() const;

  int32_t count() const { return static_cast<int32_t>(points.size()); }
  const CIE_PathObject& path() const { return path_; }
  CIE_PathObject& path() { return path_; }

  std::vector<std::unique_ptr<CIE_Point>> points;

 private:
  void FillPath(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter);
  CIE_PathObject path_;
};

// The border pixels of a magic-wand area.
class CIE_SelectionRegion {
 public:
  void AddPoint(int32_t x, int32_t y) { points.push_back(std::make_unique<CIE_Point>(x, y)); }
  void Offset(int32_t dx, int32_t dy);
  void FlipVertical(const SelectionBox& box);
  void FlipHorizontal(const SelectionBox& box);
  SelectionBox GetBounds() const;
  void Clear() { points.clear(); }
  std::unique_ptr<CIE_SelectionRegion> Clone() const;
  int32_t count() const { return static_cast<int32_t>(points.size()); }

  std::vector<std::unique_ptr<CIE_Point>> points;
};

// Border points in eight lists, a point (x, y) in list |(x + y) rem 8|, so
// that the lists can be drawn in turn as phases of a moving dashed border.
class CIE_SelectionOutline {
 public:
  void AddPoint(int32_t x, int32_t y);
  void AddLine(const CIE_Point& p0, const CIE_Point& p1);
  void FromRect(const SelectionBox& rect);
  void FromRegion(const CIE_SelectionRegion& region, int32_t dx, int32_t dy);
  void FromPolygon(const CIE_SelectionPolygon& shape);
  void Offset(int32_t dx, int32_t dy);
  void FlipVertical(const SelectionBox& box);
  void FlipHorizontal(const SelectionBox& box);
  SelectionBox GetBounds() const;
  void Clear();

  std::array<std::vector<OutlinePoint>, 8> lists;
  int32_t total = 0;

 private:
  template <class F>
  void Remap(F f);
};

}  // namespace pagewright
