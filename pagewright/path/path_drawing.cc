// The module's drawing on a page view after the host painted it: the edited
// path of a session with its selection, handles and sub-path marks, or the
// shape in progress of the draw-path tool. Everything but the dotted frame
// lines goes through a host render device on the view's device context.
#include "pagewright/path/path_drawing.h"

#include "pagewright/path/page_helpers.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/page_objects.h"
#include "platform/device_context.h"

namespace pagewright {
namespace {

constexpr uint32_t kObjectBoxColor = 0xFFC89DB8;
constexpr uint32_t kOutlineColor = 0xFF759DB8;
constexpr uint32_t kClipFillColor = 0x7DFFFFFF;
constexpr uint32_t kFillAlpha = 0x7D000000;
constexpr uint32_t kSelectedColor = 0xFFFF0000;
constexpr uint32_t kTargetColor = 0xFF0000FF;
constexpr platform::ColorRef kDottedLineColor = 0x000000;
// The fill mode passed for even-odd filling, and the fallback for objects that are not paths.
constexpr int32_t kFillModeEvenOdd = 1;

// Resource ids of the handle images, loaded by the app on first use.
enum : uint32_t {
  kPngSubPathMark = 1034,       // 10 x 10
  kPngAnchorHandle = 1035,      // 6 x 6
  kPngControlHandle = 1061,     // 6 x 6
};

// A render device on the view's device context and a graphic state, given
// back together.
struct Drawing {
  // Both holders give back their handles when the Drawing goes out of scope, also after a failed
  // start.
  HostOwned<HostRenderDeviceDestroy> device;
  HostOwned<HostGraphStateDestroy> state;
};

// Line widths are given in device pixels: the length that many device
// units have under the inverse of the matrix the path is drawn with.
void SetDevicePixels(ZPD_GraphState state, const HostMatrixRecord& matrix, float pixels) {
  HostMatrixRecord inverse{};
  // Example: under a matrix that scales by 2, the inverse halves distances, so 1 pixel becomes a
  // width of 0.5 in path units and is drawn 1 pixel wide.
  HostMatrixInverse(&inverse, matrix);
  HostGraphStateSetLineWidth(state, HostMatrixTransformDistance(inverse, pixels));
}

bool StartDrawing(ZPD_DeviceContext dc, const HostMatrixRecord& matrix, Drawing* drawing) {
  drawing->device.reset(HostWindowsDeviceNew(dc));
  drawing->state.reset(HostGraphStateNew());
  // If either part is missing, drawing ends; whichever part was made is given back by its holder.
  if (!drawing->device || !drawing->state) return false;
  // The line starts one pixel wide; DrawEditedPath raises it to 2 for the selection.
  SetDevicePixels(drawing->state.get(), matrix, 1.0f);
  return true;
}

void DrawPath(const Drawing& drawing, ZPD_Path path, const HostMatrixRecord& matrix, uint32_t fill,
              uint32_t stroke, int32_t fill_mode, int32_t option) {
  if (path == nullptr) return;
  HostRenderDrawPath(drawing.device.get(), path, matrix, drawing.state.get(), fill, stroke, fill_mode, option, 0, 0);
}

// A sub-path or segment converted for drawing, then given back.
template <class Part>
void DrawPart(const Drawing& drawing, const Part& part, const HostMatrixRecord& matrix, uint32_t stroke,
              int32_t fill_mode) {
  // The converted path is given back when this call returns; it is drawn with fill colour 0 and
  // the given stroke colour.
  HostOwned<HostPathDestroy> path(part.ToHostPath());
  DrawPath(drawing, path.get(), matrix, 0, stroke, fill_mode, 1);
}

// The object's page box outlined through the display matrix.
void DrawObjectBox(const Drawing& drawing, ZPD_PageObject object, const HostMatrixRecord& display) {
  HostPageRect box{};
  HostPageObjectGetBBox(&box, object);
  HostOwned<HostPathDestroy> frame(HostPathNew());
  if (!frame) return;
  // The host rectangle is passed left, bottom, right, top, in the page box's field order.
  HostPathAppendRect(frame.get(), box.left, box.bottom, box.right, box.top);
  DrawPath(drawing, frame.get(), display, 0, kObjectBoxColor, kFillModeEvenOdd, 0);
}

// The fill mode of a path object; other objects (whose clip paths are
// edited) have none to ask for, and their clip paths are written even-odd.
int32_t ObjectFillMode(ZPD_PageObject object) {
  if (object == nullptr || HostPageObjectGetType(object) != kPageObjectPath) return kFillModeEvenOdd;
  return HostPathObjectGetFillMode(object);
}

platform::Point MapTruncated(const HostMatrixRecord& matrix, const PA_POINT& point) {
  float x = 0, y = 0;
  HostMatrixTransformPoint(matrix, point.x, point.y, &x, &y);
  // Coordinates are truncated to integers for the device context's pen calls.
  return platform::Point{TruncateToInt(x), TruncateToInt(y)};
}

void FrameDeviceRect(ZPD_DeviceContext dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // The edges run (x0,y0) to (x1,y0) to (x1,y1) to (x0,y1) and back, each as its own dotted line.
  DrawDottedLine(dc, platform::Point{x0, y0}, platform::Point{x1, y0}, kDottedLineColor);
  DrawDottedLine(dc, platform::Point{x1, y0}, platform::Point{x1, y1}, kDottedLineColor);
  DrawDottedLine(dc, platform::Point{x1, y1}, platform::Point{x0, y1}, kDottedLineColor);
  DrawDottedLine(dc, platform::Point{x0, y1}, platform::Point{x0, y0}, kDottedLineColor);
}

}  // namespace

void DrawDottedLine(ZPD_DeviceContext dc_handle, platform::Point from, platform::Point to, platform::ColorRef color) {
  if (dc_handle == nullptr) return;
  // The host's device-context handle is used as the platform DeviceContext itself.
  platform::DeviceContext& dc = *reinterpret_cast<platform::DeviceContext*>(dc_handle);
  // Pen and brush are saved first and restored after the line, so callers keep what they had
  // selected.
  const platform::PenStyle old_style = dc.pen_style();
  const int32_t old_width = dc.pen_width();
  const platform::ColorRef old_pen = dc.pen_color();
  const bool old_brush_null = dc.brush_is_null();
  const platform::ColorRef old_brush = dc.brush_color();
  dc.SelectPen(platform::PenStyle::Dot, 1, color);
  // The null brush keeps the line from painting any fill.
  dc.SelectNullBrush();
  dc.MoveTo(from);
  dc.LineTo(to);
  dc.SelectPen(old_style, old_width, old_pen);
  if (old_brush_null) {
    dc.SelectNullBrush();
  } else {
    dc.SelectSolidBrush(old_brush);
  }
}

// ---- Handle images, loaded once a session

ZPD_Bitmap CPAModule::GetSubPathMarkImage() {
  // A failed load leaves the holder empty, so the next call tries again; a loaded image is kept
  // until the holder is reset.
  if (!sub_path_mark_image_) sub_path_mark_image_.reset(app_->LoadPngBitmap(kPngSubPathMark));
  return sub_path_mark_image_.get();
}

ZPD_Bitmap CPAModule::GetAnchorHandleImage() {
  if (!anchor_handle_image_) anchor_handle_image_.reset(app_->LoadPngBitmap(kPngAnchorHandle));
  return anchor_handle_image_.get();
}

ZPD_Bitmap CPAModule::GetControlHandleImage() {
  if (!control_handle_image_) control_handle_image_.reset(app_->LoadPngBitmap(kPngControlHandle));
  return control_handle_image_.get();
}

// Checks from the outside in that every part the hit names is still in the edited path before any
// of it is dereferenced: the sub-path, then the segment, then that the handle's first segment is
// the hit segment and owns the point, and that the second segment, if any, is in the same
// sub-path.
bool CPAModule::IsHitCurrent(const PathHitRecord& hit) const {
  if (!edited_path_ || edited_path_->IndexOf(hit.sub_path) < 0) return false;
  if (hit.kind == PathHitRecord::kSubPath) return true;
  if (hit.sub_path->IndexOf(hit.segment) < 0) return false;
  if (hit.kind == PathHitRecord::kSegment) return true;
  const PA_CTRLPOINT& handle = hit.handle;
  if (handle.segment_a != hit.segment) return false;
  bool owns_point = false;
  // Point addresses are compared, not coordinates, and every point of the segment is checked.
  for (int32_t i = 0; i < handle.segment_a->CountPoints(); ++i) owns_point |= handle.segment_a->Point(i) == handle.point;
  return owns_point && (handle.segment_b == nullptr || hit.sub_path->IndexOf(handle.segment_b) >= 0);
}

// ---- The edited path

void CPAModule::DrawEditedPath(ZPD_DocView view, ZPD_DeviceContext dc) {
  // Draws only during an active session, and only on the doc view that shows the session's page
  // view.
  if (editing_active_ == 0 || session_page_view_ == nullptr || !edited_object_) return;
  if (HostPageViewGetDocView(session_page_view_) != view) return;
  HostMatrixRecord display{};
  // The display matrix maps the page-space object box; DeviceMatrix maps the path being edited.
  HostPageViewGetDisplayMatrix(&display, session_page_view_);
  const HostMatrixRecord matrix = DeviceMatrix();
  Drawing drawing;
  if (!StartDrawing(dc, matrix, &drawing)) return;
  const ZPD_PageObject object = edited_object_.get();
  // In clip mode the object's page box is outlined as well.
  if (clip_mode_ != 0) DrawObjectBox(drawing, object, display);

  if (host_path_) {
    // Without a host path there is no box to frame.
    HostPageRect box{};
    HostPathGetBoundingBox(&box, host_path_.get());
    HostPageRect mapped{};
    HostMatrixTransformRect(&mapped, matrix, box);
    // The mapped box is framed with dotted lines straight on the device context, outside the
    // render device.
    FrameDeviceRect(dc, TruncateToInt(mapped.left), TruncateToInt(mapped.bottom), TruncateToInt(mapped.right),
                    TruncateToInt(mapped.top));
    uint32_t fill = kClipFillColor;
    if (clip_mode_ == 0) {
      const uint32_t rgb = GetObjectFillRGB(object);  // 0x00BBGGRR
      // Example: rgb 0x00332211 gives kFillAlpha | 0x112233, with the outer bytes swapped.
      fill = kFillAlpha | (rgb & 0xFF) << 16 | (rgb >> 8 & 0xFF) << 8 | (rgb >> 16 & 0xFF);
    }
    DrawPath(drawing, host_path_.get(), matrix, fill, kOutlineColor, ObjectFillMode(object), 1);
  }

  // Selection lines are drawn two device pixels wide; the handles drawn below are bitmaps and do
  // not use this width.
  SetDevicePixels(drawing.state.get(), matrix, 2.0f);
  const int32_t fill_mode = ObjectFillMode(object);
  // A selection that fails IsHitCurrent is not drawn at all.
  if (selected_hit_.kind != PathHitRecord::kNone && IsHitCurrent(selected_hit_)) {
    const PathHitRecord& hit = selected_hit_;
    if (hit.kind == PathHitRecord::kSubPath) {
      DrawPart(drawing, *hit.sub_path, matrix, kSelectedColor, fill_mode);
    } else if (hit.kind == PathHitRecord::kSegment) {
      DrawPart(drawing, *hit.segment, matrix, kSelectedColor, fill_mode);
    } else if (hit.kind == PathHitRecord::kPoint) {
      const PA_CTRLPOINT& handle = hit.handle;
      DrawPart(drawing, *handle.segment_a, matrix, kSelectedColor, fill_mode);
      // A point joining two segments highlights both of them.
      if (handle.segment_b != nullptr) DrawPart(drawing, *handle.segment_b, matrix, kSelectedColor, fill_mode);
      // Only a control point of a four-point segment gets a dotted line to its end point.
      if (handle.anchor == 0 && handle.segment_a->CountPoints() == 4) {
        // A control point hangs on the end point of its side.
        const PA_POINT* anchor =
            handle.point == handle.segment_a->Point(1) ? handle.segment_a->Point(0) : handle.segment_a->Point(3);
        DrawDottedLine(dc, MapTruncated(matrix, *anchor), MapTruncated(matrix, *handle.point), kDottedLineColor);
      }
      // The target highlight appears only while a point is selected, and only if the target also
      // passes IsHitCurrent.
      if (target_hit_.kind == PathHitRecord::kPoint && IsHitCurrent(target_hit_)) {
        DrawPart(drawing, *target_hit_.handle.segment_a, matrix, kTargetColor, fill_mode);
      }
    }
  }

  if (edited_path_) {
    std::vector<PA_CTRLPOINT> handles;
    // Handle rectangles come back in device coordinates for the matrix, so each bitmap is placed
    // by its left and top.
    edited_path_->CollectHandles(matrix, &handles);
    for (const PA_CTRLPOINT& handle : handles) {
      // Anchor points and control points get different images; a handle whose image failed to load
      // is skipped.
      const ZPD_Bitmap image = handle.anchor != 0 ? GetAnchorHandleImage() : GetControlHandleImage();
      if (image != nullptr) HostRenderDrawBitmap(drawing.device.get(), image, handle.left, handle.top, 0);
    }
    for (int32_t i = 0; i < edited_path_->CountSubPaths(); ++i) {
      const CPA_SubPath* sub_path = edited_path_->SubPath(i);
      // A sub-path with no segments gets no mark.
      if (sub_path->CountLines() == 0) continue;
      const HostDeviceRect mark = sub_path->GetMarkRect(matrix);
      if (const ZPD_Bitmap image = GetSubPathMarkImage()) {
        HostRenderDrawBitmap(drawing.device.get(), image, mark.left, mark.top, 0);
      }
    }
  }
}

// ---- The shape in progress

void CPAModule::DrawShapeInProgress(ZPD_DocView view, ZPD_DeviceContext dc) {
  // Draws only on the doc view that shows the page view the tool draws on.
  if (drawing_page_view_ == nullptr || HostPageViewGetDocView(drawing_page_view_) != view) return;
  HostMatrixRecord display{};
  HostPageViewGetDisplayMatrix(&display, drawing_page_view_);
  HostMatrixRecord matrix{};
  // The shape's points go through the drawing matrix combined with the display matrix.
  HostMatrixConcat(&matrix, drawing_matrix_, display);
  Drawing drawing;
  if (!StartDrawing(dc, matrix, &drawing)) return;

  const ZPD_PageObject target = app_->GetTargetObject();
  // The target frame appears only when the drawing comes from the path tool and the app has a
  // target object.
  if (IsFromPathTool() && target != nullptr) {
    HostDeviceRect frame{0, 0, 0, 0};
    // When the tool is unchanged, only the target's box is framed, normalized in device space;
    // otherwise the box is outlined and the kept copy's clip paths are drawn and framed.
    if (previous_path_tool_ == path_tool_) {
      HostPageRect box{};
      HostPageObjectGetBBox(&box, target);
      HostPageViewPageRectToDevice(drawing_page_view_, &box, &frame);
      frame = NormalizeDeviceBox(frame);
    } else {
      DrawObjectBox(drawing, target, display);
      ZPD_PageObject copy = kept_copy_.get();
      ZPD_ClipPath clip = copy != nullptr && HostPageObjectHasClipPath(copy) != 0 ? HostPageObjectGetClipPath(copy)
                                                                                  : nullptr;
      // A missing copy, or one without a clip path, gives no paths and leaves the frame empty.
      const int32_t count = clip != nullptr ? HostClipPathCountPaths(clip) : 0;
      for (int32_t i = 0; i < count; ++i) {
        HostOwned<HostPathDestroy> path(HostPathNew());
        // A path the host cannot fill is skipped, and the frame does not grow for it.
        if (!path || HostClipPathGetPath(clip, i, path.get()) == 0) continue;
        HostPageRect box{};
        HostPathGetBoundingBox(&box, path.get());
        HostPageRect mapped{};
        HostMatrixTransformRect(&mapped, display, box);
        // The frame grows to cover each clip path's box in device units.
        frame = UnionDeviceBoxes(frame, HostDeviceRect{TruncateToInt(mapped.left), TruncateToInt(mapped.bottom),
                                                       TruncateToInt(mapped.right), TruncateToInt(mapped.top)});
        DrawPath(drawing, path.get(), display, kClipFillColor, kOutlineColor, ObjectFillMode(copy), 1);
      }
    }
    // An empty frame draws no dotted rectangle.
    if (!IsDeviceBoxEmpty(frame)) FrameDeviceRect(dc, frame.left, frame.top, frame.right, frame.bottom);
  }

  // The shape appears only once drawing has started and a result path exists; each sub-path is
  // drawn in the outline colour with fill colour 0.
  if (drawing_started_ != 0 && result_path_) {
    for (int32_t i = 0; i < result_path_->CountSubPaths(); ++i) {
      DrawPart(drawing, *result_path_->SubPath(i), matrix, kOutlineColor, kFillModeEvenOdd);
    }
  }
}

}  // namespace pagewright
