/*
 * Keeps two host paths of device-coordinate points, one to fill and one to stroke, tied to a
 * single page view. Points go into one or both paths, and rectangles go into both. Adding on a
 * different page view empties both paths first. Draw paints whatever has been collected onto a
 * device context, until Clear. The paths are made in the constructor and freed in the destructor.
 */
#include "pagewright/shell/drag_mark.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {
namespace {

// Grows the point count by one and writes the new last point. For example, a path with 4 points
// gets a count of 5 and the new point at index 4.
void AppendPoint(ZPD_Path path, DevicePoint point, int32_t flag) {
  const int32_t count = HostPathGetPointCount(path) + 1;
  HostPathSetPointCount(path, count);
  HostPathSetPoint(path, count - 1, static_cast<float>(point.x), static_cast<float>(point.y), flag);
}

}  // namespace

CPW_DragMark::CPW_DragMark() : outline_path_(HostPathNew()), area_path_(HostPathNew()) {}

CPW_DragMark::~CPW_DragMark() {
  if (outline_path_ != nullptr) HostPathDestroy(outline_path_);
  if (area_path_ != nullptr) HostPathDestroy(area_path_);
}

void CPW_DragMark::Clear() {
  page_view_ = nullptr;
  HostPathSetPointCount(outline_path_, 0);
  HostPathSetPointCount(area_path_, 0);
}

void CPW_DragMark::UsePageView(ZPD_PageView view) {
  // Only a change from one view to another clears the paths; adopting a view while page_view_ is
  // null, as after Clear, does not.
  if (page_view_ != nullptr && page_view_ != view) Clear();
  page_view_ = view;
}

void CPW_DragMark::AddPointAt(ZPD_PageView view, DevicePoint point, int32_t flag, int32_t target) {
  UsePageView(view);
  switch (target) {
    case kDragTargetBoth:
      AppendPoint(area_path_, point, flag);
      AppendPoint(outline_path_, point, flag);
      break;
    case kDragTargetArea: AppendPoint(area_path_, point, flag); break;
    case kDragTargetOutline: AppendPoint(outline_path_, point, flag); break;
    // Any other target still adopts the page view but adds no point.
    default: break;
  }
}

void CPW_DragMark::AddPoint(ZPD_PageView view, const DevicePoint& point, int32_t flag, int32_t target) {
  AddPointAt(view, point, flag, target);
}

void CPW_DragMark::AddRectAt(ZPD_PageView view, HostDeviceRect rect) {
  UsePageView(view);
  // The coordinates are turned into floats and passed as left, bottom, right, top, with the same
  // rectangle going to both paths.
  const float left = static_cast<float>(rect.left);
  const float bottom = static_cast<float>(rect.bottom);
  const float right = static_cast<float>(rect.right);
  const float top = static_cast<float>(rect.top);
  HostPathAppendRect(outline_path_, left, bottom, right, top);
  HostPathAppendRect(area_path_, left, bottom, right, top);
}

void CPW_DragMark::AddRect(ZPD_PageView view, const HostDeviceRect& rect) { AddRectAt(view, rect); }

void CPW_DragMark::Draw(ZPD_DeviceContext dc) {
  const bool has_area = HostPathGetPointCount(area_path_) > 0;
  const bool has_outline = HostPathGetPointCount(outline_path_) > 0;
  if (!has_area && !has_outline) return;
  const ZPD_RenderDevice device = HostWindowsDeviceNew(dc);
  // When no device can be made, nothing is drawn and the paths keep their points.
  if (device == nullptr) return;
  if (has_area) {
    const ZPD_GraphState state = HostGraphStateNew();
    // The area is filled with fill_color_ and not stroked, since its stroke colour is 0. The
    // identity matrix is used because the points are already in device coordinates.
    HostRenderDrawPath(device, area_path_, kIdentityMatrix, state, fill_color_, 0, kFillModeWinding, 0, 0, 0);
    HostGraphStateDestroy(state);
  }
  if (has_outline) {
    const ZPD_GraphState state = HostGraphStateNew();
    // The outline gets a fresh state of width 1 with square caps and mitred joins, and a fill
    // colour of 0. Each state is freed right after its draw.
    HostGraphStateSetLineWidth(state, 1);
    HostGraphStateSetLineCap(state, kLineCapSquare);
    HostGraphStateSetLineJoin(state, kLineJoinMiter);
    HostRenderDrawPath(device, outline_path_, kIdentityMatrix, state, 0, stroke_color_, kFillModeWinding, 0, 0, 0);
    HostGraphStateDestroy(state);
  }
  HostWindowsDeviceDestroy(device);
}

}  // namespace pagewright
