#include "pagewright/shell/select_tool.h"

#include <algorithm>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_stubs.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/format_controls.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/pointer_feedback.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/tip.h"
#include "pagewright/text/text_preview.h"

namespace pagewright {
namespace {

// Rectangles are redrawn with this margin, for the outline drawn around them.
constexpr int32_t kRectangleMargin = 3;

CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

// Whether two spans share a stretch; one of no extent (a straight line's
// box seen across) shares one where it lies within or on the other.
bool SpansMeet(int32_t low_a, int32_t high_a, int32_t low_b, int32_t high_b) {
  if (low_a == high_a) return low_a >= low_b && low_a <= high_b;
  return std::max(low_a, low_b) < std::min(high_a, high_b);
}

// Whether an object's box meets a band: a straight line, a point, an image
// of no width meet it where they lie within or on it. A band of no extent
// (a click on empty page area) meets nothing.
bool MeetsBand(const HostDeviceRect& box, const HostDeviceRect& band) {
  return !IsDeviceBoxEmpty(band) && SpansMeet(box.left, box.right, band.left, band.right) &&
         SpansMeet(box.top, box.bottom, band.top, band.bottom);
}

enum class Close { Select, Cancel };

// Selects what the open rectangle meets, or only takes it away, and closes it.
void CloseRectangle(CPagewrightApp* app, Close how = Close::Select) {
  CPagewrightApp::RectangleSelection& r = app->rectangle;
  if (r.open != 0) {
    app->GetDragMark()->Clear();
    if (r.page_view != nullptr) {
      // The selection holds objects of the current page view only: a band
      // on a page that is no longer current would join two pages' objects.
      if (how == Close::Select && r.page_view == app->current_page_view) SelectObjectsInRect(app, r.page_view, r.rect);
      InvalidateViewRect(r.page_view, InflateDeviceBox(r.rect, kRectangleMargin), Erase::No);
    }
  }
  r = CPagewrightApp::RectangleSelection{};
}

// Selects the modules' edit target again when a module hands back to this
// tool: only when its page view is still open and its object still on the
// page view's page.
void SelectEditTarget(CPagewrightApp* app) {
  CAppEx* service = app->GetServiceObject();
  if (service == nullptr) return;
  const ZPD_PageView view = service->GetTargetPageView();
  if (view == nullptr) return;
  const ZPD_PageObject object = service->GetTargetObject();
  if (object != nullptr && IsPageViewAlive(view) && GetObjectIndexInPage(HostPageViewGetPage(view), object) >= 0) {
    app->SetCurrentPageView(view, false);
    app->AddToSelection(object, false);
    app->OnSelectionChanged(1);
    app->SetFocusObject(object, true);
  } else {
    app->SetCurrentPageView(nullptr, false);
    app->SetFocusObject(nullptr, false);
  }
}

}  // namespace

void CancelSelectionRectangle(CPagewrightApp* app) { CloseRectangle(app, Close::Cancel); }

bool IsSelectToolActive(const CPagewrightApp& app) {
  return app.select_tool != nullptr && HostAppGetActiveTool() == app.select_tool;
}

void SelectTool_OnActivate(void* owner) {
  CPagewrightApp* app = AppOf(owner);
  FormatBarCallbacks format_bar_client{};
  FillFormatBarCallbacks(app, &format_bar_client);
  if (ZPD_FormatBar bar = HostFormatBarGet()) HostFormatBarRegisterClient(bar, &format_bar_client);
  OpacityControlCallbacks opacity_client{};
  FillOpacityControlCallbacks(app, &opacity_client);
  if (ZPD_OpacityControl control = HostOpacityControlGet()) HostOpacityControlRegisterClient(control, &opacity_client);
  SelectEditTarget(app);
  if (app->type_filter == 0) app->type_filter = -1;
}

int SelectTool_OnDeactivate(void* owner) {
  CPagewrightApp* app = AppOf(owner);
  app->AbandonGesture();
  app->rectangle = CPagewrightApp::RectangleSelection{};
  // A hover tip still waiting for its delay belongs to this tool.
  if (CTip* tip = app->tip()) tip->Show(0, 0);
  app->ClearSelection(true);
  app->OnSelectionChanged(1);
  app->SetCurrentPageView(nullptr, true);
  app->SetFocusObject(nullptr, true);
  app->SetHoverObject(nullptr, nullptr);
  app->GetDragMark()->Clear();

  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr) return 0;
  // The font names this tool added to the bar's list go back to the host.
  const ZPD_WideStringArray names = HostWideStringArrayNew();
  for (const std::u16string& name : app->added_font_names) HostWideStringArrayAdd(names, name.c_str());
  HostFormatBarSetFontListStrings(bar, names);
  HostWideStringArrayDestroy(names);
  app->added_font_names.clear();
  return HostFormatBarShow(bar, 0, 0);
}

int SelectTool_IsAvailable(void* /*owner*/) {
  const ZPD_Document document = HostAppGetActiveDocument();
  if (document == nullptr) return 1;
  if (HostDocIsReadOnly(document) != 0) return 0;
  return HostDocCheckPermission(document, kPermissionModifyContents) != 0 ? 1 : 0;
}

int SelectTool_OnLButtonDown(void* owner, ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (!IsControlHeld() && !IsShiftHeld() && app->GetSelectionCount() > 0) {
    app->ClearSelection(true);
    app->OnSelectionChanged(1);
    app->SetFocusObject(nullptr, true);
  }
  app->GetDragMark()->Clear();
  app->rectangle = CPagewrightApp::RectangleSelection{1, view, DevicePoint{x, y}, HostDeviceRect{0, 0, 0, 0}};
  app->SetCurrentPageView(view, true);
  return 1;
}

int SelectTool_OnMouseMove(void* owner, ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  SetStandardArrowCursor();
  CPagewrightApp::RectangleSelection& r = app->rectangle;
  if (r.open != 0) {
    const HostDeviceRect rect = NormalizeDeviceBox(HostDeviceRect{r.start.x, r.start.y, x, y});
    if (rect.left != r.rect.left || rect.top != r.rect.top || rect.right != r.rect.right ||
        rect.bottom != r.rect.bottom) {
      const HostDeviceRect old_rect = r.rect;
      r.rect = rect;
      IDragMark* mark = app->GetDragMark();
      mark->Clear();
      mark->AddRect(r.page_view, rect);
      InvalidateViewRect(r.page_view, InflateDeviceBox(old_rect, kRectangleMargin), Erase::No);
      InvalidateViewRect(r.page_view, InflateDeviceBox(rect, kRectangleMargin), Erase::No);
    }
  }
  app->SetHoverObject(nullptr, nullptr);
  HideTip(app, view);
  return 1;
}

int SelectTool_OnLButtonUp(void* owner, ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  CloseRectangle(AppOf(owner));
  return 1;
}

int SelectTool_OnRButtonDown(void* owner, ZPD_PageView view, uint32_t /*flags*/, int32_t /*x*/, int32_t /*y*/) {
  CPagewrightApp* app = AppOf(owner);
  app->SetCurrentPageView(view, true);
  // The selection holds objects of the current page view only: pressed off
  // every page, or on another page view, the rectangle goes selecting nothing.
  if (app->rectangle.open != 0) {
    CloseRectangle(app, view != nullptr && view == app->rectangle.page_view ? Close::Select : Close::Cancel);
  }
  return 0;
}

int SelectTool_OnLButtonDblClk(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y) {
  CPagewrightApp* app = AppOf(owner);
  if (app->type_filter == -1 || app->type_filter == kPageObjectText) {
    InsertDefaultTextObject(app->GetServiceObject(), view, flags, x, y);
  }
  return 1;
}

int SelectTool_IsTracking(void* owner) { return AppOf(owner)->rectangle.open; }

HostDeviceRect AddObjectsMeetingBox(CPagewrightApp* app, ZPD_PageView view, const HostDeviceRect& rect) {
  const ZPD_Page page = HostPageViewGetPage(view);
  HostDeviceRect met{0, 0, 0, 0};
  for (ZPD_Position position = HostPageGetTailPosition(page); position != nullptr;) {
    const ZPD_PageObject object = HostPageGetPrevObject(page, &position);
    if (object == nullptr || !IsSelectablePageObject(object) || !PassesTypeFilter(*app, object)) continue;
    const HostDeviceRect box = GetObjectDeviceBox(view, object);
    if (!MeetsBand(box, rect)) continue;
    app->AddToSelection(object, false);
    met = UnionDeviceBoxes(met, InflateDeviceBox(box, 1));
  }
  return met;
}

void SelectObjectsInRect(CPagewrightApp* app, ZPD_PageView view, const HostDeviceRect& rect) {
  const HostDeviceRect changed = AddObjectsMeetingBox(app, view, rect);
  app->OnSelectionChanged(0);
  if (!IsDeviceBoxEmpty(changed)) InvalidateViewRect(view, InflateDeviceBox(changed, kRectangleMargin), Erase::No);
}

}  // namespace pagewright
