/*
 * Host callbacks for the page selection: select all or none, delete, clipboard copy, cut and
 * paste, and arrow-key nudging. A nudge starts at the first arrow key down, which takes the
 * gesture capture and remembers the key. Each repeat adds a step to nudge_distance and redraws the
 * drag mark and preview through ShowNudgeFeedback. The matching key up releases the capture and
 * applies the whole distance once through FinishKeyNudge. While a mouse button is down, key
 * handling and the busy state defer to the mouse.
 */
#include "pagewright/shell/selection_handler.h"

#include <unordered_set>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/clipboard_exchange.h"
#include "pagewright/shell/delete_objects.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/move_objects.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/pointer_feedback.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

// Distance added per key repeat, in page-space units, since it goes to the page-box nudge helpers;
// Shift uses the larger step.
constexpr float kStep = 1;
constexpr float kShiftStep = 10;
// Pixels added on each side of the device area invalidated for each nudge step.
constexpr int32_t kNudgeRedrawPixels = 4;

CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

bool IsArrow(uint32_t key) { return key >= kKeyLeft && key <= kKeyDown; }

bool MouseIsDown(const CPagewrightApp& app) { return app.left_button_down != 0 || app.right_button_down != 0; }

// The object's page box moved by distance in the key's on-screen direction at this rotation, or
// with resize nonzero only one edge moved, then converted to a normalized device rectangle.
HostDeviceRect NudgedDeviceBox(ZPD_PageView view, ZPD_PageObject object, uint32_t key, int32_t rotation,
                               float distance, int32_t resize) {
  const auto k = static_cast<int32_t>(key);
  const HostPageRect box = resize != 0 ? NudgePageBoxEdge(object, k, rotation, distance)
                                       : NudgePageBox(object, k, rotation, distance);
  HostDeviceRect device{0, 0, 0, 0};
  HostPageViewPageRectToDevice(view, &box, &device);
  return NormalizeDeviceBox(device);
}

}  // namespace

const char* PageSelection_GetName(void* /*owner*/) { return kSelectionHandlerName; }

int PageSelection_HasPageView(void* owner) { return AppOf(owner)->current_page_view != nullptr ? 1 : 0; }

void PageSelection_SelectAll(void* owner) { SelectAllObjects(AppOf(owner)); }

int PageSelection_HasSelection(void* owner) {
  const CPagewrightApp* app = AppOf(owner);
  return app->current_page_view != nullptr && app->GetSelectionCount() > 0 ? 1 : 0;
}

void PageSelection_Delete(void* owner) { DeleteSelectedObjects(AppOf(owner)); }

void PageSelection_Copy(void* owner) { CopySelectionToClipboard(AppOf(owner)); }

// The copy runs first, so the clipboard holds the objects the delete then removes.
void PageSelection_Cut(void* owner) {
  CopySelectionToClipboard(AppOf(owner));
  DeleteSelectedObjects(AppOf(owner));
}

int PageSelection_CanPaste(void* owner) {
  const CPagewrightApp* app = AppOf(owner);
  // Pasting is offered only while the app's own select tool is the host's active tool.
  const bool tool_active = app->select_tool != nullptr && HostAppGetActiveTool() == app->select_tool;
  return tool_active && app->current_page_view != nullptr && CanPasteFromClipboard(AppOf(owner)) != 0 ? 1 : 0;
}

void PageSelection_Paste(void* owner, ZPD_Document argument) {
  CPagewrightApp* app = AppOf(owner);
  int32_t x = 0, y = 0;
  // The message point is in screen coordinates; it is converted to the view window's client
  // coordinates and stored in paste_point before PasteFromClipboard runs. Without a point, the
  // previous paste_point stays.
  if (app->current_page_view != nullptr && HostAppGetMessagePoint(&x, &y) != 0) {
    const auto window = reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(app->current_page_view));
    const platform::Point client = platform::Desktop::Current().ScreenToClient(window, platform::Point{x, y});
    app->paste_point = DevicePoint{client.x, client.y};
  }
  PasteFromClipboard(app, argument);
}

int PageSelection_OnKeyDown(void* owner, ZPD_DocView /*view*/, uint32_t /*repeat*/, uint32_t key, uint32_t /*flags*/) {
  CPagewrightApp* app = AppOf(owner);
  // While a button is down, every key answers 1 and nothing else happens.
  if (MouseIsDown(*app)) return 1;
  // Other keys answer 1 only while a nudge is running.
  if (!IsArrow(key) && key != kKeyDelete) return app->key_nudge;
  // The host may route keys here while no page view holds the selection.
  if (app->current_page_view == nullptr) return app->key_nudge;
  // During a nudge, a second arrow or Delete is ignored; only the key that started it continues or
  // ends it.
  if (app->key_nudge != 0 && key != app->nudge_key) return 1;
  if (key == kKeyDelete) {
    // With nothing selected there is nothing to remove, and no step.
    if (app->key_nudge == 0 && app->GetSelectionCount() != 0) DeleteSelectedObjects(app);
    return 1;
  }
  if (app->key_nudge == 0) {
    app->nudge_key = key;
    app->TakeGestureCapture(HostPageViewGetDocument(app->current_page_view), app->GetSelectedObject(0));
  }
  // The total grows with each repeat: three presses with Shift give 10, then 20, then 30. The
  // stored total only advances when the feedback answers nonzero.
  const float distance = app->nudge_distance + (IsShiftHeld() ? kShiftStep : kStep);
  // Control nudges one edge, resizing, instead of moving the whole box.
  const int32_t resize = IsControlHeld() ? 1 : 0;
  if (ShowNudgeFeedback(app, key, distance, resize) != 0) app->nudge_distance = distance;
  app->key_nudge = 1;
  app->nudge_resize = resize;
  return 1;
}

int PageSelection_OnKeyUp(void* owner, ZPD_DocView /*view*/, uint32_t /*repeat*/, uint32_t key, uint32_t /*flags*/) {
  CPagewrightApp* app = AppOf(owner);
  if (MouseIsDown(*app)) return 1;
  if (!IsArrow(key) && key != kKeyDelete) return app->key_nudge;
  // A key up with no nudge running answers 0.
  if (app->key_nudge == 0) return 0;
  if (key != app->nudge_key) return 1;
  app->ReleaseGestureCapture();
  app->ClearPreview();
  app->key_nudge = 0;
  // A nudge that never advanced its distance applies nothing.
  if (app->nudge_distance > 0) FinishKeyNudge(app, static_cast<int32_t>(key), app->nudge_resize);
  app->nudge_distance = 0;
  return 1;
}

int PageSelection_IsBusy(void* owner) { return MouseIsDown(*AppOf(owner)) ? 1 : 0; }

void PageSelection_SelectNone(void* owner) {
  CPagewrightApp* app = AppOf(owner);
  app->ClearSelection(true);
  app->OnSelectionChanged(0);
}

void SelectAllObjects(CPagewrightApp* app) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return;
  const ZPD_Page page = HostPageViewGetPage(view);
  // What AddToSelection does for each object; the selection is looked up in
  // a hash set, so a page of many objects is selected in time in line with
  // their number.
  EndFieldTyping(app);
  std::unordered_set<ZPD_PageObject> selected(app->selection.begin(), app->selection.end());
  // The walk runs from the page's tail position back to its head, appending each newly selected
  // object in that order.
  for (ZPD_Position position = HostPageGetTailPosition(page); position != nullptr;) {
    const ZPD_PageObject object = HostPageGetPrevObject(page, &position);
    if (object == nullptr || selected.count(object) != 0 || !PassesTypeFilter(*app, object) ||
        !IsSelectablePageObject(object)) {
      continue;
    }
    selected.insert(object);
    app->selection.push_back(object);
  }
  // Any held preview snapshot is dropped once the selection has grown.
  app->DropHeldPageState();
  app->OnSelectionChanged(0);
  RefreshDocumentViews(view, nullptr);
}

int32_t ShowNudgeFeedback(CPagewrightApp* app, uint32_t key, float new_distance, int32_t resize) {
  IDragMark* mark = app->GetDragMark();
  mark->Clear();
  const ZPD_PageView view = app->current_page_view;
  // Without a page view, the mark stays cleared and the answer is still 1.
  if (view == nullptr) return 1;
  const int32_t rotation = GetPageViewRotation(view);
  const int32_t count = app->GetSelectionCount();
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_PageObject object = app->GetSelectedObject(i);
    // The old box uses the distance already shown and the new box the proposed one. Their union,
    // inflated, is invalidated so both the stale and the new outlines repaint.
    const HostDeviceRect old_box = NudgedDeviceBox(view, object, key, rotation, app->nudge_distance, resize);
    const HostDeviceRect new_box = NudgedDeviceBox(view, object, key, rotation, new_distance, resize);
    // Only a single selected object gets a live preview, mapped from its current device box to the
    // nudged one; with several objects, only the mark's rectangles show.
    if (count == 1) {
      app->SetPreview(view, object,
                      DeviceBoxToBoxMatrix(view, object, GetObjectDeviceBox(view, object), view, new_box));
    }
    mark->AddRect(view, new_box);
    InvalidateViewRect(view, InflateDeviceBox(UnionDeviceBoxes(old_box, new_box), kNudgeRedrawPixels), Erase::No);
  }
  return 1;
}

}  // namespace pagewright
