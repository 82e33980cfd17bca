// The select tool driven as a person drives it: the host routes each mouse
// event of its document view to the tool, the object handler or the capture
// handler, with the keys held, and repaints between events.
#pragma once

#include <string>
#include <vector>

#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/pointer_feedback.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "platform/device_context.h"
#include "platform/unicode.h"

namespace pagewright::testing {

using hostsim::KeyModifiers;
using hostsim::MouseEvent;

// A page box within 0.02 units of the one expected.
inline void ExpectBoxNear(const hostsim::Box& box, float left, float bottom, float right, float top) {
  EXPECT_NEAR(box.left, left, 0.02);
  EXPECT_NEAR(box.bottom, bottom, 0.02);
  EXPECT_NEAR(box.right, right, 0.02);
  EXPECT_NEAR(box.top, top, 0.02);
}

class PointerTest : public ShellTest {
 protected:
  explicit PointerTest(hostsim::HostOptions options = {}) : ShellTest(options) {}

  // Loads the plug-in over a view at that zoom and picks the select tool.
  void Start(float zoom = 1, float rotation = 0) {
    Load(zoom, rotation);
    host_.ActivateTool(host_.registries().FindRegisteredTool("Pagewright_SelectTool"));
    ASSERT_NE(host_.active_tool(), nullptr);
  }

  // The device point of a page point in this view.
  DevicePoint At(const hostsim::Page* page, float x, float y) const {
    float dx, dy;
    hostsim::TransformPoint(HostPageView(page)->DisplayMatrix(), x, y, &dx, &dy);
    return DevicePoint{hostsim::RoundToInt(dx), hostsim::RoundToInt(dy)};
  }

  hostsim::MouseReceiver Send(MouseEvent event, DevicePoint p, KeyModifiers keys = KeyModifiers::None) {
    const hostsim::MouseReceiver receiver = host_.SendMouse(view_, event, p.x, p.y, keys);
    host_.PaintPending();
    return receiver;
  }
  void Click(DevicePoint p, KeyModifiers keys = KeyModifiers::None) {
    Send(MouseEvent::LButtonDown, p, keys);
    Send(MouseEvent::LButtonUp, p, keys);
  }
  // Down at `from`, moves in `steps` steps, up at `to`.
  void Drag(DevicePoint from, DevicePoint to, KeyModifiers keys = KeyModifiers::None, int steps = 3) {
    Send(MouseEvent::LButtonDown, from, keys);
    for (int i = 1; i <= steps; ++i) {
      Send(MouseEvent::MouseMove,
           DevicePoint{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, keys);
    }
    Send(MouseEvent::LButtonUp, to, keys);
  }

  static const std::vector<ZPD_PageObject>& Selection() { return App().selection; }
  // The page box of an object as the host keeps it.
  static Box BoxOf(ZPD_PageObject object) { return ObjectOf(object)->BoundingBox(); }
  // The titles of the active document's undo steps, oldest first.
  std::vector<std::string> UndoTitles() const {
    std::vector<std::string> titles;
    for (const auto& step : document_->undo.steps()) titles.push_back(platform::Utf8FromUtf16(step.title));
    return titles;
  }
  // The view's pixels as the host last painted them.
  platform::ColorRef Pixel(int32_t x, int32_t y) {
    return host_.desktop().SurfaceOf(view_->window())->ColorAt(x, y);
  }
  // The cursor the plug-in shows, as IApp::GetCursor numbers it.
  platform::CursorHandle Cursor(int32_t number) { return App().GetServiceObject()->GetCursor(number); }
  platform::CursorHandle ShownCursor() { return host_.desktop().cursor(); }
};

}  // namespace pagewright::testing
