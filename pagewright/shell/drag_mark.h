// The drag mark: outlines in device coordinates of one page view that the
// select tool and the modules collect while the user drags (moved and
// resized boxes, the rotation line), drawn when the page view is painted.
#pragma once

#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

// Host path flags of the points added (HostPathSetPoint).
enum : int32_t {
  kDragPointLineTo = 2,
  kDragPointLineToClose = 3,
  kDragPointMoveTo = 6,
};
// Which path a point goes to.
enum : int32_t {
  kDragTargetBoth = 0,
  kDragTargetArea = 1,
  kDragTargetOutline = 2,
};

class IDragMark {
 public:
  virtual void Clear() = 0;
  virtual void AddPoint(ZPD_PageView view, const DevicePoint& point, int32_t flag, int32_t target) = 0;
  virtual void AddRect(ZPD_PageView view, const HostDeviceRect& rect) = 0;
  virtual void Draw(ZPD_DeviceContext dc) = 0;
  virtual void SetFillColor(uint32_t argb) = 0;
  virtual void SetStrokeColor(uint32_t argb) = 0;
  virtual ~IDragMark() = default;
  virtual void AddPointAt(ZPD_PageView view, DevicePoint point, int32_t flag, int32_t target) = 0;
  virtual void AddRectAt(ZPD_PageView view, HostDeviceRect rect) = 0;
  virtual ZPD_PageView GetPageView() = 0;
};

inline constexpr uint32_t kDragMarkFillColor = 0x329BC5CE;
inline constexpr uint32_t kDragMarkStrokeColor = 0xFF759DB8;

class CPW_DragMark : public IDragMark {
 public:
  // Makes both host paths.
  CPW_DragMark();
  // Gives both paths back to the host.
  ~CPW_DragMark() override;
  CPW_DragMark(const CPW_DragMark&) = delete;
  CPW_DragMark& operator=(const CPW_DragMark&) = delete;

  // Forgets the page view and empties both paths.
  void Clear() override;
  // Starting on another page view empties the mark first. Target 0 appends
  // to the area path, then the outline path; other targets do nothing.
  void AddPoint(ZPD_PageView view, const DevicePoint& point, int32_t flag, int32_t target) override;
  // Appends the rectangle as a closed figure to the outline, then the area path.
  void AddRect(ZPD_PageView view, const HostDeviceRect& rect) override;
  // Fills the area path and strokes the outline through a host device on the
  // device context; nothing when both paths are empty.
  void Draw(ZPD_DeviceContext dc) override;
  void SetFillColor(uint32_t argb) override { fill_color_ = argb; }
  void SetStrokeColor(uint32_t argb) override { stroke_color_ = argb; }
  void AddPointAt(ZPD_PageView view, DevicePoint point, int32_t flag, int32_t target) override;
  void AddRectAt(ZPD_PageView view, HostDeviceRect rect) override;
  ZPD_PageView GetPageView() override { return page_view_; }

  ZPD_Path outline_path() const { return outline_path_; }
  ZPD_Path area_path() const { return area_path_; }

 private:
  void UsePageView(ZPD_PageView view);

  ZPD_PageView page_view_ = nullptr;
  ZPD_Path outline_path_;
  ZPD_Path area_path_;
  uint32_t fill_color_ = kDragMarkFillColor;
  uint32_t stroke_color_ = kDragMarkStrokeColor;
};

}  // namespace pagewright
