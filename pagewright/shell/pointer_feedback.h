// What the select tool and the object handler share while they follow the
// pointer: the keys held at the time of a call, the cursor, the tip of a page
// view's window, redraws of parts of that window, and the type filter.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

class CPagewrightApp;

// The keyboard state at the time of the call.
bool IsControlHeld();
bool IsShiftHeld();

// Cursor numbers as IApp::GetCursor takes them.
enum : int32_t {
  kCursorArrow = 8,
  kCursorCopy = 9,
  kCursorMove = 10,
  kCursorRefused = 11,
};
// Shows the cursor of that number unless it is shown already.
void SetToolCursor(CPagewrightApp* app, int32_t number);
// Shows the system's standard arrow unless it is shown already.
void SetStandardArrowCursor();

// The tip of the page view's window: hidden; or showing the text at the
// pointer, at once or after the tip's delay. Nothing without a page view.
void HideTip(CPagewrightApp* app, ZPD_PageView view);
void ShowTip(CPagewrightApp* app, ZPD_PageView view, const std::u16string& text, DevicePoint point, bool delayed);

// Marks the rectangle of the page view's window for repainting.
enum class Erase { No, Yes };
void InvalidateViewRect(ZPD_PageView view, const HostDeviceRect& rect, Erase erase);
void InvalidateViewWindow(ZPD_PageView view, Erase erase);

// Whether the select tool's type filter takes the object: -1 takes every
// type, 1 to 3 only that type.
bool PassesTypeFilter(const CPagewrightApp& app, ZPD_PageObject object);

// The tip text of an object by its type; empty for other types and none.
std::u16string GetObjectDescription(const CPagewrightApp& app, ZPD_PageObject object);

}  // namespace pagewright
