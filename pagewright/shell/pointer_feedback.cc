/*
 * Gives the select tool and the object handler their pointer feedback, each call acting on the
 * current desktop or on the window the host reports for a page view. The cursor helpers ignore a
 * null cursor and skip a change to the cursor already shown. Each public call that takes a page
 * view returns at once when the view is null. Tips go through the application object's tip for the
 * view's window, and the type filter and object descriptions read only the host's type of the
 * object.
 */
#include "pagewright/shell/pointer_feedback.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/service_object.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

// The host's window handle is reinterpreted as the platform's, with no conversion.
platform::WindowHandle WindowOf(ZPD_PageView view) {
  return reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(view));
}

// Skipping the cursor already shown keeps calls made on every pointer move from resetting it.
void ShowCursor(platform::CursorHandle cursor) {
  platform::Desktop& desktop = platform::Desktop::Current();
  if (cursor != nullptr && desktop.cursor() != cursor) desktop.SetCursor(cursor);
}

}  // namespace

bool IsControlHeld() { return platform::Desktop::Current().IsKeyDown(platform::VirtualKey::Control); }

bool IsShiftHeld() { return platform::Desktop::Current().IsKeyDown(platform::VirtualKey::Shift); }

void SetToolCursor(CPagewrightApp* app, int32_t number) {
  // Without a service object the cursor stays as it is; the number is one of the kCursor values.
  if (CAppEx* service = app->GetServiceObject()) ShowCursor(service->GetCursor(number));
}

void SetStandardArrowCursor() { ShowCursor(platform::StockCursor(platform::StockCursorId::Arrow)); }

void HideTip(CPagewrightApp* app, ZPD_PageView view) {
  if (view == nullptr) return;
  // Show(0, 0) hides the tip; ShowTip passes 1 as the first argument to show it.
  app->GetTip(HostPageViewGetWindow(view))->Show(0, 0);
}

void ShowTip(CPagewrightApp* app, ZPD_PageView view, const std::u16string& text, DevicePoint point, bool delayed) {
  if (view == nullptr) return;
  ITip* tip = app->GetTip(HostPageViewGetWindow(view));
  // Text and position are set before Show, so the tip appears with them; Show's second argument
  // picks the delayed showing.
  tip->SetText(text);
  tip->SetPosition(point);
  tip->Show(1, delayed ? 1 : 0);
}

void InvalidateViewRect(ZPD_PageView view, const HostDeviceRect& rect, Erase erase) {
  if (view == nullptr) return;
  // The host's rectangle is copied edge by edge into the platform's.
  const platform::Rect area{rect.left, rect.top, rect.right, rect.bottom};
  platform::Desktop::Current().Invalidate(WindowOf(view), &area,
                                          erase == Erase::Yes ? platform::EraseMode::Erase : platform::EraseMode::Keep);
}

void InvalidateViewWindow(ZPD_PageView view, Erase erase) {
  // Passing no rectangle marks the whole window, unlike InvalidateViewRect.
  if (view == nullptr) return;
  platform::Desktop::Current().Invalidate(WindowOf(view), nullptr,
                                          erase == Erase::Yes ? platform::EraseMode::Erase : platform::EraseMode::Keep);
}

bool PassesTypeFilter(const CPagewrightApp& app, ZPD_PageObject object) {
  // A filter of -1 takes every object; any other value must equal the host's type exactly, so a
  // filter of kPageObjectPath passes only paths.
  return app.type_filter == -1 || HostPageObjectGetType(object) == app.type_filter;
}

std::u16string GetObjectDescription(const CPagewrightApp& app, ZPD_PageObject object) {
  // A null object and any type outside these five give empty text.
  if (object == nullptr) return std::u16string();
  switch (HostPageObjectGetType(object)) {
    case kPageObjectText: return app.LoadResourceString(7106);     // "text object"
    case kPageObjectPath: return app.LoadResourceString(7104);     // "shape object"
    case kPageObjectImage: return app.LoadResourceString(7105);    // "image object"
    case kPageObjectShading: return app.LoadResourceString(7108);  // "shading object"
    case kPageObjectForm: return app.LoadResourceString(7107);     // "form object"
    default: return std::u16string();
  }
}

}  // namespace pagewright
