#include "pagewright/shell/object_handler.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/clipboard_exchange.h"
#include "pagewright/shell/drag_geometry.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/move_objects.h"
#include "pagewright/shell/object_context_menu.h"
#include "pagewright/shell/object_grips.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/pointer_feedback.h"
#include "pagewright/shell/select_tool.h"
#include "pagewright/shell/selection_transforms.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

constexpr uint32_t kProbeColor = 0xFFFF0000;
constexpr int32_t kProbeSize = 5;
constexpr int32_t kProbeCentre = 2;
constexpr float kEditScrollMargin = 10;
constexpr uint32_t kPasteTitle = 7136;  // "Paste"

CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

bool Contains(const HostDeviceRect& r, int32_t x, int32_t y, bool inclusive) {
  if (inclusive) return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool SamePoint(DevicePoint a, DevicePoint b) { return a.x == b.x && a.y == b.y; }

std::vector<HostDeviceRect> Grips(ZPD_PageView view, ZPD_PageObject object) {
  std::vector<HostDeviceRect> grips;
  grips.reserve(kGripCount);
  GetObjectGrips(view, object, &grips);
  return grips;
}

ZPD_Document DocumentOf(ZPD_PageView view) { return HostPageViewGetDocument(view); }

// The object an event names, when the view's page holds it; else none. A
// press under a held one comes with the held press's object (the capture's
// data), which may stand on another page than the one pressed: the
// selection holds objects of the current page only.
ZPD_PageObject OnPageOf(ZPD_PageView view, ZPD_PageObject object) {
  if (object == nullptr || view == nullptr) return nullptr;
  return FindObjectPosition(HostPageViewGetPage(view), object) != nullptr ? object : nullptr;
}

// Keeps only the axis along which the pointer moved further from the down
// point; on a tie the horizontal movement is dropped.
DevicePoint KeepLongerAxis(DevicePoint down, DevicePoint p) {
  if (std::llabs(int64_t{p.x} - down.x) > std::llabs(int64_t{p.y} - down.y)) return DevicePoint{p.x, down.y};
  return DevicePoint{down.x, p.y};
}

// Where a move drag released or shown at a point lands.
struct Drop {
  ZPD_PageView target = nullptr;
  HostDeviceRect box{0, 0, 0, 0};  // the selection's box before the move
  DevicePoint offset{0, 0};        // of the centres
  bool refused = false;
};

// Shift keeps the longer axis; the target is the candidate, else the page
// view under the point, else the current one. A move of two or more objects
// onto a page rectangle narrower or lower than the moved box is refused; one
// object goes there whatever its size.
Drop ResolveDrop(CPagewrightApp* app, ZPD_PageView candidate, DevicePoint point) {
  if (IsShiftHeld()) point = KeepLongerAxis(app->down_point, point);
  Drop drop;
  const ZPD_PageView current = app->current_page_view;
  drop.target = candidate;
  if (drop.target == nullptr) drop.target = HostDocViewGetPageViewAtPoint(HostPageViewGetDocView(current), point.x, point.y);
  if (drop.target == nullptr) drop.target = current;
  drop.box = app->GetSelectionDeviceBox();
  const DevicePoint delta{point.x - app->down_point.x, point.y - app->down_point.y};
  const HostDeviceRect moved = OffsetDeviceBox(drop.box, delta);
  HostDeviceRect page{0, 0, 0, 0};
  HostPageViewGetDeviceRect(drop.target, &page);
  const bool too_small = int64_t{page.right} - page.left < int64_t{moved.right} - moved.left ||
                         int64_t{page.bottom} - page.top < int64_t{moved.bottom} - moved.top;
  drop.refused = app->GetSelectionCount() >= 2 && too_small;
  const DevicePoint from = DeviceBoxCentre(drop.box);
  const DevicePoint to = DeviceBoxCentre(moved);
  drop.offset = DevicePoint{to.x - from.x, to.y - from.y};
  return drop;
}

void ClearFeedback(CPagewrightApp* app) {
  app->ClearPreview();
  app->GetDragMark()->Clear();
}

void ShowMoveFeedback(CPagewrightApp* app, DevicePoint point) {
  const Drop drop = ResolveDrop(app, nullptr, point);
  if (drop.refused) {
    // The drag mark keeps the last accepted outline.
    SetToolCursor(app, kCursorRefused);
    return;
  }
  ClearFeedback(app);
  const ZPD_PageView current = app->current_page_view;
  IDragMark* mark = app->GetDragMark();
  HostDeviceRect changed{0, 0, 0, 0};
  for (int32_t i = app->GetSelectionCount() - 1; i >= 0; --i) {
    const ZPD_PageObject object = app->GetSelectedObject(i);
    const HostDeviceRect box = GetObjectDeviceBox(current, object);
    const HostDeviceRect moved = OffsetDeviceBox(box, drop.offset);
    mark->AddRect(drop.target, moved);
    changed = UnionDeviceBoxes(changed, InflateDeviceBox(OffsetDeviceBox(box, app->last_move_offset), 1));
    changed = UnionDeviceBoxes(changed, InflateDeviceBox(moved, 1));
  }
  if (app->GetSelectionCount() == 1) {
    const ZPD_PageObject object = app->GetSelectedObject(0);
    const HostDeviceRect box = GetObjectDeviceBox(current, object);
    app->SetPreview(drop.target, object,
                    DeviceBoxToBoxMatrix(current, object, box, drop.target, OffsetDeviceBox(box, drop.offset)));
  }
  InvalidateViewRect(drop.target, InflateDeviceBox(changed, 4), Erase::No);
  app->last_move_offset = drop.offset;
  SetToolCursor(app, IsControlHeld() ? kCursorCopy : kCursorMove);
}

std::u16string AngleText(float angle) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", AngleToDegrees(angle));
  std::u16string result;
  for (const char* c = text; *c != '\0'; ++c) result.push_back(static_cast<char16_t>(*c));
  return result + u"\u309C";
}

std::u16string SizeText(const HostPageRect& box) {
  const std::string text =
      "size: " + FormatSizeValue(box.right - box.left) + " x " + FormatSizeValue(box.top - box.bottom);
  return std::u16string(text.begin(), text.end());
}

void ShowGripFeedback(CPagewrightApp* app, ZPD_PageObject object, DevicePoint point) {
  ClearFeedback(app);
  const ZPD_PageView view = app->current_page_view;
  const HostDeviceRect box = GetObjectDeviceBox(view, object);
  const int32_t grip = app->drag_grip;
  IDragMark* mark = app->GetDragMark();
  if (grip == kGripRotation) {
    const DevicePoint centre = DeviceBoxCentre(box);
    const float angle = RotationFeedback(box, GetRotationHandlePoint(view, object), point, IsShiftHeld());
    app->SetPreview(view, object, RotationAboutDevicePoint(view, centre, angle));
    mark->AddPoint(view, centre, kDragPointMoveTo, kDragTargetBoth);
    mark->AddPoint(view, point, kDragPointLineTo, kDragTargetBoth);
    ShowTip(app, view, AngleText(angle), point, false);
    InvalidateViewWindow(view, Erase::Yes);
  } else {
    const HostDeviceRect new_box = ResizeBoxByGrip(box, grip, point);
    const HostDeviceRect previous = ResizeBoxByGrip(box, grip, app->last_drag_point);
    app->SetPreview(view, object, DeviceBoxToBoxMatrix(view, object, box, view, new_box));
    mark->AddRect(view, new_box);
    InvalidateViewRect(view, InflateDeviceBox(UnionDeviceBoxes(UnionDeviceBoxes(box, previous), new_box), 3),
                       Erase::Yes);
    ShowTip(app, view, SizeText(DeviceRectToPageRect(view, new_box)), point, false);
  }
  SetToolCursor(app, GripCursor(grip));
}

void FinishMoveDrag(CPagewrightApp* app, ZPD_PageView candidate, DevicePoint point, int32_t record_undo) {
  const Drop drop = ResolveDrop(app, candidate, point);
  if (drop.refused) {
    SetToolCursor(app, kCursorRefused);
    app->GetDragMark()->Clear();
    return;
  }
  ClearFeedback(app);
  MoveSelectedObjects(app, app->current_page_view, drop.target, drop.offset, record_undo);
  SetToolCursor(app, kCursorArrow);
}

// Ctrl was held at the release: a copy stays where the objects were and the
// objects move. A refused drop is decided before anything changes, so a
// refusal copies and duplicates nothing.
void FinishCopyDrag(CPagewrightApp* app, ZPD_PageView candidate, DevicePoint point) {
  // A press that came while another held the button finds nothing selected:
  // there is nothing to copy, and a step would change nothing.
  if (app->GetSelectionCount() == 0) {
    ClearFeedback(app);
    SetToolCursor(app, kCursorArrow);
    return;
  }
  // Objects of another page than the current one would be moved without a
  // step that puts them back.
  if (ResolveDrop(app, candidate, point).refused || !CPW_PageState(*app).HoldsAll()) {
    SetToolCursor(app, kCursorRefused);
    app->GetDragMark()->Clear();
    return;
  }
  ClearFeedback(app);
  // The selection also goes on the clipboard, before the duplicates are made.
  CopySelectionToClipboard(app);
  DuplicateSelectionInPlace();
  FinishMoveDrag(app, candidate, point, 0);
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return;
  auto moved = std::make_unique<CPW_PageState>(*app);
  auto* record = new (std::nothrow) CPWUndoItem(app, view, nullptr, moved.get(), kUndoModeAdded);
  const std::u16string title = app->LoadResourceString(kPasteTitle);
  PushUndoItem(DocumentOf(view), title.c_str(), record);
}

void FinishGripDrag(CPagewrightApp* app, ZPD_PageObject object, DevicePoint point) {
  ClearFeedback(app);
  const ZPD_PageView view = app->current_page_view;
  if (view != nullptr && object != nullptr) {
    const HostDeviceRect box = GetObjectDeviceBox(view, object);
    if (app->drag_grip == kGripRotation) {
      RotateObject(app, object, RotationFeedback(box, GetRotationHandlePoint(view, object), point, IsShiftHeld()));
    } else {
      ResizeObject(app, object, ResizeBoxByGrip(box, app->drag_grip, point));
    }
  }
  SetToolCursor(app, kCursorArrow);
}

// Takes the mouse for the capture handler, which hands every event back.
void TakeCapture(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object) {
  app->TakeGestureCapture(DocumentOf(view), object);
}

void ReleaseCapture(CPagewrightApp* app) {
  if (app->capture_document != nullptr) {
    app->ReleaseGestureCapture();
  } else if (app->current_page_view != nullptr) {
    HostDocReleaseCapture(DocumentOf(app->current_page_view));
  }
}

// Scrolls the object's page box, grown by 10, into the view.
void BringIntoView(ZPD_PageView view, ZPD_PageObject object) {
  HostPageRect box{0, 0, 0, 0};
  HostPageObjectGetBBox(&box, object);
  HostDocViewScrollToRect(HostPageViewGetDocView(view), HostPageViewGetPageIndex(view), box.left - kEditScrollMargin,
                          box.bottom - kEditScrollMargin, box.right + kEditScrollMargin, box.top + kEditScrollMargin);
}

void ActivateToolByName(const char* name) {
  if (ZPD_Tool tool = HostAppGetToolByName(name)) HostAppSetActiveTool(tool, 1);
}

// The selection rule without Ctrl: Shift adds and extends; a plain click on
// an unselected object selects it alone. Answers whether it acted.
bool SelectWithoutControl(CPagewrightApp* app, ZPD_PageObject object) {
  if (IsShiftHeld()) {
    if (!app->IsSelected(object)) app->AddToSelection(object, true);
    ExtendSelectionToBox(app);
    return true;
  }
  if (app->IsSelected(object)) return false;
  app->ClearSelection(true);
  app->AddToSelection(object, true);
  return true;
}

// The selection rule of a press: Ctrl decides at the release.
void ApplyPressRule(CPagewrightApp* app, ZPD_PageObject object, int32_t plain_show_category) {
  if (IsControlHeld()) return;
  const int32_t show_category = IsShiftHeld() ? 0 : plain_show_category;
  if (SelectWithoutControl(app, object)) app->OnSelectionChanged(show_category);
}

}  // namespace

// ---- Hit testing

ZPD_PageObject PageObject_FindAt(void* owner, ZPD_PageView view, int32_t x, int32_t y) {
  return FindObjectAtPoint(AppOf(owner), view, x, y);
}

ZPD_PageObject FindObjectAtPoint(CPagewrightApp* app, ZPD_PageView view, int32_t x, int32_t y) {
  if (view == nullptr) return nullptr;
  const ZPD_PageObject focus = app->focus_object;
  if (view == app->current_page_view && focus != nullptr) {
    for (const HostDeviceRect& grip : Grips(view, focus)) {
      if (Contains(InflateDeviceBox(grip, 1), x, y, true)) return focus;
    }
  }
  const ZPD_Page page = HostPageViewGetPage(view);
  for (ZPD_Position position = HostPageGetTailPosition(page); position != nullptr;) {
    const ZPD_PageObject object = HostPageGetPrevObject(page, &position);
    if (object == nullptr || !PassesTypeFilter(*app, object)) continue;
    const int32_t type = HostPageObjectGetType(object);
    if (type != kPageObjectText && type != kPageObjectImage && type != kPageObjectPath) continue;
    if (!Contains(InflateDeviceBox(GetObjectDeviceBox(view, object), 1), x, y, true)) continue;
    if (type == kPageObjectPath && object != focus && !PathObjectHitsPoint(view, object, x, y)) continue;
    return object;
  }
  return nullptr;
}

bool PathObjectHitsPoint(ZPD_PageView view, ZPD_PageObject object, int32_t x, int32_t y) {
  const ZPD_Path path = HostPathObjectGetPath(object);
  if (path == nullptr) return false;
  const ZPD_RenderDevice device = HostBitmapDeviceNew();
  if (device == nullptr) return false;
  bool hit = false;
  if (HostBitmapDeviceCreate(device, kProbeSize, kProbeSize, kBitmapFormatMask, 0) != 0) {
    const ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(device);
    HostBitmapClear(bitmap, 0);
    HostMatrixRecord path_matrix = kIdentityMatrix;
    HostPathObjectGetMatrix(object, &path_matrix);
    HostMatrixRecord display = kIdentityMatrix;
    HostPageViewGetDisplayMatrix(&display, view);
    HostMatrixRecord matrix = ConcatMatrices(path_matrix, display);
    // The probed point falls on pixel (2, 2).
    HostMatrixTranslate(&matrix, matrix, static_cast<float>(kProbeCentre - x), static_cast<float>(kProbeCentre - y));
    HostRenderDrawPath(device, path, matrix, HostPageObjectGetGraphState(object), kProbeColor, kProbeColor,
                       HostPathObjectGetFillMode(object), 1, 0, 0);
    for (int32_t row = 0; row < kProbeSize && !hit; ++row) {
      const uint8_t* line = HostBitmapGetScanline(bitmap, row);
      for (int32_t i = 0; line != nullptr && i < kProbeSize && !hit; ++i) hit = line[i] != 0;
    }
  }
  HostBitmapDeviceDestroy(device);
  return hit;
}

int32_t HitTestGrip(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, int32_t x, int32_t y) {
  if (object == nullptr || object != app->focus_object || view == nullptr) return kGripBody;
  const std::vector<HostDeviceRect> grips = Grips(view, object);
  for (size_t i = 0; i < grips.size(); ++i) {
    if (Contains(grips[i], x, y, false)) return static_cast<int32_t>(i) + 2;
  }
  return kGripBody;
}

void ExtendSelectionToBox(CPagewrightApp* app) {
  if (app->GetSelectionCount() < 2 || app->current_page_view == nullptr) return;
  AddObjectsMeetingBox(app, app->current_page_view, app->GetSelectionDeviceBox());
}

// ---- The left button

int PageObject_OnLButtonDown(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t /*flags*/, int32_t x,
                             int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0) return 1;
  if (view == nullptr) return 0;
  app->SetCurrentPageView(view, true);
  object = OnPageOf(view, object);
  ApplyPressRule(app, object, 1);
  HideTip(app, view);
  app->down_point = DevicePoint{x, y};
  app->last_drag_point = DevicePoint{0, 0};
  app->last_move_offset = DevicePoint{0, 0};
  app->left_button_down = 1;
  TakeCapture(app, view, object);
  return 1;
}

int PageObject_OnMouseMove(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t /*flags*/, int32_t x,
                           int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0) return 1;
  const DevicePoint point{x, y};
  if (SamePoint(point, app->last_mouse_point)) return 1;
  const bool at_down_point = SamePoint(point, app->down_point);
  // A drag moves what the press found on the current page.
  object = OnPageOf(app->left_button_down != 0 ? app->current_page_view : view, object);

  if (app->left_button_down == 0 || at_down_point) {
    const int32_t grip = object != nullptr && app->IsSelected(object) ? HitTestGrip(app, view, object, x, y)
                                                                       : kGripBody;
    SetToolCursor(app, grip != kGripBody ? GripCursor(grip) : kCursorArrow);
    if (view != nullptr && object != nullptr) {
      app->SetHoverObject(view, object);
      ShowTip(app, view, GetObjectDescription(*app, object), point, true);
    }
  }

  if (app->left_button_down != 0 && !at_down_point && object != nullptr) {
    app->SetHoverObject(nullptr, nullptr);
    const bool first = app->dragging == 0;
    if (first) {
      app->drag_grip = HitTestGrip(app, app->current_page_view, object, app->down_point.x, app->down_point.y);
      app->dragging = 1;
      app->AddToSelection(object, true);
      app->OnSelectionChanged(0);
    }
    if (app->drag_grip == kGripBody) {
      ShowMoveFeedback(app, point);
      HideTip(app, app->current_page_view);
    } else {
      ShowGripFeedback(app, object, point);
    }
    if (!first) app->last_drag_point = point;
  }
  app->last_mouse_point = point;
  return 1;
}

int PageObject_OnLButtonUp(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t /*flags*/, int32_t x,
                           int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0) return 1;
  const DevicePoint point{x, y};
  object = OnPageOf(app->current_page_view, object);
  // Read now: a move onto another page view takes the object out of its page.
  const std::u16string description = GetObjectDescription(*app, object);
  app->SetFocusObject(object, true);
  if (app->left_button_down != 0) {
    // The gesture is over before it is applied: a move to another page takes
    // objects out of theirs, which must not read as a gesture cut short.
    const bool dragged = app->dragging != 0;
    app->left_button_down = 0;
    app->dragging = 0;
    if (dragged) {
      if (app->drag_grip == kGripBody) {
        if (IsControlHeld()) {
          FinishCopyDrag(app, view, point);
        } else {
          FinishMoveDrag(app, view, point, 1);
        }
      } else if (!SamePoint(point, app->down_point)) {
        FinishGripDrag(app, object, point);
      }
    } else if (SamePoint(point, app->down_point) && object != nullptr) {
      if (IsControlHeld()) {
        if (app->IsSelected(object)) {
          app->RemoveFromSelection(object, true);
        } else {
          app->AddToSelection(object, true);
        }
      } else {
        SelectWithoutControl(app, object);
      }
      app->OnSelectionChanged(0);
    }
  }
  ReleaseCapture(app);
  if (view != nullptr) ShowTip(app, view, description, point, true);
  return 1;
}

int PageObject_OnLButtonDblClk(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t /*flags*/, int32_t x,
                               int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0) return 1;
  object = OnPageOf(view, object);
  EditObjectWithTool(app, view, object != nullptr ? object : app->focus_object, DevicePoint{x, y});
  return 1;
}

// ---- The right button

int PageObject_OnRButtonDown(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t /*flags*/,
                             int32_t /*x*/, int32_t /*y*/) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0 || app->left_button_down != 0 || app->dragging != 0) return 1;
  if (view == nullptr) return 1;
  app->SetCurrentPageView(view, true);
  object = OnPageOf(view, object);
  ApplyPressRule(app, object, 0);
  app->right_button_down = 1;
  TakeCapture(app, view, object);
  return 1;
}

int PageObject_OnRButtonUp(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                           int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->key_nudge != 0) return 1;
  if (app->dragging != 0) return PageObject_OnLButtonUp(owner, view, object, flags, x, y);
  if (app->left_button_down != 0) return 1;
  ReleaseCapture(app);
  app->SetFocusObject(OnPageOf(app->current_page_view, object), true);
  app->right_button_down = 0;
  return ShowObjectContextMenu(app, view, x, y);
}

int PageObject_IsTracking(void* owner) {
  const CPagewrightApp* app = AppOf(owner);
  return app->left_button_down != 0 || app->dragging != 0 || app->key_nudge != 0 ? 1 : 0;
}

int PageObject_HideTip(void* owner, ZPD_PageView view) {
  CPagewrightApp* app = AppOf(owner);
  if (app->left_button_down != 0 || app->right_button_down != 0 || app->key_nudge != 0) return 1;
  HideTip(app, view);
  return 0;
}

// ---- Editing modules

void EditObjectWithTool(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, DevicePoint point) {
  HideTip(app, view);
  if (object == nullptr) return;
  app->SetEditTarget(view, object, point);
  const char* tool = nullptr;
  switch (HostPageObjectGetType(object)) {
    case kPageObjectText: tool = "Pagewright_TextTool"; break;
    case kPageObjectPath:
      tool = "Pagewright_PathTool";
      if (view != nullptr) {
        if (CAppEx* service = app->GetServiceObject()) service->BeginPageUpdate(view);
        BringIntoView(view, object);
      }
      break;
    case kPageObjectImage: tool = "Pagewright_ImageTool"; break;
    // No module registers a shading tool: only a host that has one acts.
    case kPageObjectShading: tool = "Pagewright_ShadingTool"; break;
    default: return;
  }
  ActivateToolByName(tool);
}

void EditClipPathWithTool(CPagewrightApp* app, ZPD_PageView view, ZPD_PageObject object, DevicePoint point,
                          int32_t ask_for_shape, int32_t shape_kind) {
  // A command that arrives under a held left button (the context menu comes
  // on the right one) would take the tools from under the press, as the path
  // editor's menu would under a held point.
  if (app->left_button_down != 0 || app->dragging != 0) return;
  HideTip(app, view);
  if (object == nullptr) return;
  app->SetEditTarget(view, object, point);
  ActivateToolByName("Pagewright_ClipPathTool");
  if (ask_for_shape != 0 && app->path_module != nullptr) {
    app->path_module->OnToolRequest("Pagewright_DrawPathTool", shape_kind);
  }
  if (view == nullptr) return;
  CAppEx* service = app->GetServiceObject();
  if (service == nullptr) return;
  service->BeginPageUpdate(view);
  // A session that ended on the way to the drawing tool put a copy in the
  // object's place and made it the target: the object given may be gone.
  if (ZPD_PageObject target = service->GetTargetObject()) BringIntoView(view, target);
}

}  // namespace pagewright
