// The draw-path tool "Pagewright_DrawPathTool": nine kinds of shape drawn on
// a page by dragging (line, rectangle, round rectangle, ellipse), by clicking
// points (polyline, polygon, open and closed Bezier curves) or free-hand
// (free curve, ended by a pause of 1.5 s). The shape is built in drawing
// space as the mouse moves and committed when the host leaves the tool.
#include <cmath>

#include "pagewright/path/basic_shapes.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/path/path_builders.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/page_objects.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

enum : int32_t {
  kLine = 0,
  kEllipse = 3,
  kPolyline = 4,
  kPolygon = 5,
  kBezier = 6,
  kClosedCurve = 7,
  kFreeCurve = 8,
};

// A free-hand shape ends after this pause.
constexpr uint32_t kFreeCurvePause = 1500;
// IApp::GetCursor's index while shapes are drawn.
constexpr int32_t kDrawingCursor = 1;

void Drawing_OnDocumentEvent(void* module) {
  if (CPAModule* live = CPAModule::Live(module)) live->OnDrawingDocumentEvent();
}

bool IsDragKind(int32_t kind) { return kind >= kLine && kind <= kEllipse; }
bool IsClickKind(int32_t kind) { return kind >= kPolyline && kind <= kClosedCurve; }
bool IsBezierKind(int32_t kind) { return kind == kBezier || kind == kClosedCurve; }

PA_POINT MapPoint(const HostMatrixRecord& matrix, DevicePoint point) {
  PA_POINT out{0, 0};
  HostMatrixTransformPoint(matrix, static_cast<float>(point.x), static_cast<float>(point.y), &out.x, &out.y);
  return out;
}

// A straight segment from one device point to another, both in drawing
// space, appended to the sub-path at `index` (the last one for -1), made when
// the path has none; the sub-path is open.
void AppendSegment(CPA_Path* path, int32_t index, const HostMatrixRecord& inverse, DevicePoint from, DevicePoint to) {
  CPA_SubPath* sub_path = nullptr;
  if (path->CountSubPaths() == 0) {
    sub_path = path->AddSubPath();
  } else {
    sub_path = path->SubPath(index < 0 ? path->CountSubPaths() - 1 : index);
  }
  sub_path->AddLine(CPA_Line::Straight(MapPoint(inverse, from), MapPoint(inverse, to)));
  sub_path->set_closed_flag(0);
}

void ShapeTimer_OnElapsed(void* module) {
  if (CPAModule* live = CPAModule::Live(module)) live->OnShapeTimer();
}

platform::WindowHandle WindowOf(ZPD_PageView view) {
  return reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(view));
}

}  // namespace

// ---- Choosing a shape

void CPAModule::SelectShape(int32_t kind) {
  shape_kind_ = kind >= 1 && kind <= 8 ? kind : 0;
  drawing_matrix_ = kIdentityMatrix;
  ZPD_Tool active = HostAppGetActiveTool();
  UpdatePreviousTool(active);
  // Leaving a path tool for the drawing keeps the page view as it is: the
  // drawn shape joins the edited path.
  const bool from_path_tool = active != nullptr && (active == path_tool_ || active == clip_path_tool_);
  if (from_path_tool) page_update_ = 0;
  if (draw_path_tool_ != nullptr) HostAppSetActiveTool(draw_path_tool_, 1);
  if (from_path_tool) page_update_ = 1;
}

void CPAModule::UpdatePreviousTool(ZPD_Tool tool) {
  if (tool != nullptr && tool == draw_path_tool_) return;
  // A shape joins a path only when one is edited: from a path tool without
  // a session (its target no path, or gone) it is a shape object of its own.
  const bool editing = editing_active_ != 0 && (tool == path_tool_ || tool == clip_path_tool_);
  previous_path_tool_ = tool != nullptr && editing ? tool : nullptr;
}

bool CPAModule::IsFromPathTool() const {
  return previous_path_tool_ != nullptr &&
         (previous_path_tool_ == path_tool_ || previous_path_tool_ == clip_path_tool_);
}

CPA_Path* CPAModule::GetPointsPath() {
  if (!points_path_) points_path_ = std::make_unique<CPA_Path>();
  return points_path_.get();
}

CPA_Path* CPAModule::GetResultPath() {
  if (!result_path_) result_path_ = std::make_unique<CPA_Path>();
  return result_path_.get();
}

void CPAModule::ActivatePreviousOrSelectTool() {
  if (previous_path_tool_ != nullptr) {
    // The path tool's next session takes the shape as its pending shape.
    returning_to_path_tool_ = 1;
    HostAppSetActiveTool(previous_path_tool_, 1);
    returning_to_path_tool_ = 0;
  } else {
    MakeSelectToolActive();
  }
}

void CPAModule::PrepareDrawingFromPathTool() {
  if (!IsFromPathTool()) return;
  ZPD_PageObject target = app_->GetTargetObject();
  if (target == nullptr) return;
  kept_copy_.reset(ClonePageObject(target));
  kept_target_ = target;
  ZPD_PageView view = app_->GetTargetPageView();
  kept_index_ = view != nullptr ? GetObjectIndexInPage(HostPageViewGetPage(view), target) : -1;
  HostPageObjectCalcBoundingBox(target);
  // An undo or redo of the host's while the shape is drawn would change the
  // page under the kept copy: the host tells the drawing first.
  if (kept_copy_ && view != nullptr) WatchDrawingDocument(HostPageViewGetDocument(view));
}

void CPAModule::WatchDrawingDocument(ZPD_Document document) {
  if (document == nullptr || drawing_callback_document_ != nullptr) return;
  HostAppSetDocumentCallback(document, &Drawing_OnDocumentEvent, this);
  drawing_callback_document_ = document;
}

void CPAModule::ClearDrawingCallback() {
  if (drawing_callback_document_ != nullptr) HostAppClearDocumentCallback(drawing_callback_document_);
  drawing_callback_document_ = nullptr;
}

void CPAModule::OnDrawingDocumentEvent() {
  // The host is about to undo or redo a page record, to save or close the
  // document, or to end its work on it. The shape being drawn is the
  // person's: it is committed as leaving the tool commits it (joined to its
  // object's path or clip when drawn for one) before the page changes, so
  // an Undo takes that shape back and the step before it keeps its redo.
  drawing_callback_document_ = nullptr;  // the host cleared it to call it
  const bool drawing_tool = HostAppGetActiveTool() == draw_path_tool_;
  if (drawing_tool) MakeSelectToolActive();
  if (!drawing_tool || HostAppGetActiveTool() == draw_path_tool_) OnShapeToolDeactivate();
}

bool CPAModule::DrawingInverse(ZPD_PageView view, HostMatrixRecord* inverse) const {
  if (view == nullptr) return false;
  HostMatrixRecord display{};
  HostPageViewGetDisplayMatrix(&display, view);
  HostMatrixRecord device{};
  HostMatrixConcat(&device, drawing_matrix_, display);
  HostMatrixInverse(inverse, device);
  return true;
}

ITimer* CPAModule::RestartFreeCurveTimer() {
  if (!free_curve_timer_) {
    free_curve_timer_.reset(app_->CreateTimer(&ShapeTimer_OnElapsed, this));
  } else {
    free_curve_timer_->Stop();
  }
  if (free_curve_timer_) free_curve_timer_->Start(kFreeCurvePause);
  return free_curve_timer_.get();
}

// ---- The tool's words

void CPAModule::OnShapeToolActivate() {
  if (!IsFromPathTool()) return;
  drawing_page_view_ = app_->GetTargetPageView();
  PrepareDrawingFromPathTool();
}

int CPAModule::OnShapeToolDeactivate() {
  CloseClosedShape();
  const bool join_now = IsFromPathTool() && returning_to_path_tool_ == 0;
  const CPA_Path* pending_before = pending_shape_.get();
  CommitDrawnShape();
  // Left for another tool than the one it was drawn for, the shape would wait
  // unseen for a session that may never come: it joins its object now.
  if (join_now && pending_shape_ && pending_shape_.get() != pending_before) JoinPendingShapeNow();
  return 1;
}

void CPAModule::CloseClosedShape() {
  if ((shape_kind_ == kPolygon || shape_kind_ == kClosedCurve) && result_path_) result_path_->SetClosed(1);
}

void CPAModule::StopForPageView() {
  if (editing_active_ != 0) {
    EndPathEditing();
    CommitDrawnShape();
    return;
  }
  // A shape being drawn is the person's work: a zoom, a turn of the view or
  // a save commits it as leaving the tool does, before anything is reset.
  if (drawing_started_ != 0 && IsFromPathTool() && HostAppGetActiveTool() == draw_path_tool_) {
    ActivatePreviousOrSelectTool();
    return;
  }
  CloseClosedShape();
  CommitDrawnShape();
}

void CPAModule::JoinPendingShapeNow() {
  const ZPD_Tool tool = pending_tool_;
  if (tool == nullptr || (tool != path_tool_ && tool != clip_path_tool_)) return;
  const int32_t clip_mode = clip_mode_;
  clip_mode_ = tool == clip_path_tool_ ? 1 : 0;
  BeginPathEditing();
  EndPathEditing();
  clip_mode_ = clip_mode;
}

int CPAModule::OnShapeButtonDown(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  if (IsFromPathTool() && view != app_->GetTargetPageView()) return 1;
  if (shape_kind_ == kNoShape) return 1;
  // Off every page there is no page space to draw in.
  HostMatrixRecord inverse{};
  if (!DrawingInverse(view, &inverse)) return 1;
  const DevicePoint point{x, y};
  if (drawing_started_ != 0 && IsClickKind(shape_kind_)) {
    AppendSegment(GetPointsPath(), 0, inverse, last_click_, point);
    if (IsBezierKind(shape_kind_)) {
      BuildBezierPath(*points_path_, GetResultPath());
    } else {
      GetResultPath()->CopyFrom(*points_path_);
    }
  } else if (shape_kind_ == kFreeCurve) {
    GetPointsPath()->AddSubPath();
  }
  last_click_ = point;
  last_mouse_ = point;
  drawing_button_down_ = 1;
  drawing_page_view_ = view;
  drawing_started_ = 1;
  // The host's Undo, Save or Close while the shape is drawn commits it first.
  WatchDrawingDocument(HostPageViewGetDocument(view));
  platform::Desktop::Current().SetCapture(WindowOf(view));
  return 1;
}

int CPAModule::OnShapeMouseMove(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  const DevicePoint point{x, y};
  if (point.x == last_mouse_.x && point.y == last_mouse_.y) return 1;
  if (shape_kind_ == kNoShape) return 1;
  // Points map through the page the drawing started on, also when the
  // pointer has left it.
  HostMatrixRecord inverse{};
  const bool mapped = DrawingInverse(drawing_page_view_ != nullptr ? drawing_page_view_ : view, &inverse);
  if (mapped && IsDragKind(shape_kind_) && drawing_button_down_ != 0) {
    CPA_Path* result = GetResultPath();
    result->RemoveAll();
    if (point.x != last_click_.x || point.y != last_click_.y) {
      const bool shift = platform::Desktop::Current().IsKeyDown(platform::VirtualKey::Shift);
      BuildBasicShape(result, inverse, last_click_.x, last_click_.y, x, y, shape_kind_, shift);
    }
  } else if (mapped && IsClickKind(shape_kind_) && drawing_started_ != 0) {
    // The rubber band shows the next segment.
    std::unique_ptr<CPA_Path> with_band = GetPointsPath()->Clone();
    AppendSegment(with_band.get(), 0, inverse, last_click_, point);
    if (IsBezierKind(shape_kind_)) {
      BuildBezierPath(*with_band, GetResultPath());
    } else {
      GetResultPath()->CopyFrom(*with_band);
    }
  } else if (mapped && shape_kind_ == kFreeCurve && drawing_button_down_ != 0) {
    RestartFreeCurveTimer();
    AppendSegment(GetPointsPath(), -1, inverse, last_mouse_, point);
    BuildFreeCurvePath(*points_path_, GetResultPath());
  }
  last_mouse_ = point;
  RefreshPageViewRect(drawing_page_view_ != nullptr ? drawing_page_view_ : view, nullptr);
  platform::Desktop::Current().SetCursor(app_->GetCursor(kDrawingCursor));
  return 1;
}

int CPAModule::OnShapeButtonUp(ZPD_PageView view, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  // The button is up wherever it was released: the capture goes first, so
  // that a release ignored below leaves no window holding the mouse.
  platform::Desktop::Current().ReleaseCapture();
  // A drag drawn for a path ends wherever it is released (the shape maps
  // through the page it started on): a release over another page would leave
  // it waiting for a release that has been.
  if (IsFromPathTool() && view != app_->GetTargetPageView() && drawing_button_down_ == 0) return 1;
  if (shape_kind_ == kNoShape) return 1;
  if (IsDragKind(shape_kind_) || (shape_kind_ == kFreeCurve && IsFromPathTool())) {
    ActivatePreviousOrSelectTool();
  } else if (shape_kind_ == kFreeCurve) {
    RestartFreeCurveTimer();
  }
  drawing_button_down_ = 0;
  return 1;
}

int CPAModule::OnShapeFinish(ZPD_PageView view, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  if (IsFromPathTool() && view != app_->GetTargetPageView()) return 1;
  if (IsClickKind(shape_kind_) || shape_kind_ == kFreeCurve) ActivatePreviousOrSelectTool();
  return 1;
}

void CPAModule::OnShapeTimer() { ActivatePreviousOrSelectTool(); }

}  // namespace pagewright
