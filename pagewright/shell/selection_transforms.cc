/*
 * Turns, resizes and shears page objects, each through ChangeSelection or ChangeSelectionIfChanged
 * so that one call is one undo step under its title, and refreshes the property panel only when a
 * change was recorded. Single-object calls work from the object's own device box; selection calls
 * loop over a copy of app->selection.
 */
#include "pagewright/shell/selection_transforms.h"

#include <cmath>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/object_grips.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_change.h"

namespace pagewright {
namespace {

constexpr uint32_t kRotateTitle = 7141;  // "Rotate Objects"
constexpr uint32_t kResizeTitle = 7142;  // "Resize Objects"
constexpr uint32_t kShearTitle = 7146;   // "Shear Objects"

}  // namespace

void RotateObject(CPagewrightApp* app, ZPD_PageObject object, float angle) {
  if (angle == 0 || object == nullptr) return;
  // The centre is taken from the device box in the view ChangeSelection passes in.
  const bool changed = ChangeSelection(app, kRotateTitle, Recording::Step, [&](ZPD_PageView view) {
    RotateObjectAboutDevicePoint(object, view, DeviceBoxCentre(GetObjectDeviceBox(view, object)), angle);
  });
  if (changed) RefreshPropertyPanel();
}

void ResizeObject(CPagewrightApp* app, ZPD_PageObject object, const HostDeviceRect& new_box) {
  if (object == nullptr) return;
  // A grip of a straight line dragged across it changes nothing: no step.
  const bool changed = ChangeSelectionIfChanged(app, kResizeTitle, [&](ZPD_PageView view) {
    return TransformObjectBetweenDeviceBoxes(object, view, GetObjectDeviceBox(view, object), new_box);
  });
  if (!changed) return;
  ShowSelectionFontSize(*app);
  RefreshPropertyPanel();
}

void RotateSelection(CPagewrightApp* app, float angle) {
  // The joint centre is taken once, before any object turns, so every object turns about the same
  // point.
  const DevicePoint centre = DeviceBoxCentre(app->GetSelectionDeviceBox());
  if (angle == 0) return;
  const bool changed = ChangeSelection(app, kRotateTitle, Recording::Step, [&](ZPD_PageView view) {
    const std::vector<ZPD_PageObject> objects = app->selection;
    for (ZPD_PageObject object : objects) RotateObjectAboutDevicePoint(object, view, centre, angle);
  });
  if (changed) RefreshPropertyPanel();
}

void ShearSelection(CPagewrightApp* app, float angle) {
  if (angle == 0) return;
  const bool changed = ChangeSelection(app, kShearTitle, Recording::Step, [&](ZPD_PageView view) {
    // Each object is sheared about its own box's bottom-left corner, so the objects do not shear
    // as one group.
    const std::vector<ZPD_PageObject> objects = app->selection;
    for (ZPD_PageObject object : objects) {
      const HostDeviceRect box = GetObjectDeviceBox(view, object);
      ShearObjectAboutDevicePoint(object, view, DevicePoint{box.left, box.bottom}, angle);
    }
  });
  if (changed) RefreshPropertyPanel();
}

float ShearDegreesToRadians(double degrees) {
  // NaN is the only value not equal to itself; it gives no shear.
  if (!(degrees == degrees)) return 0;
  // Clamped to ±89 degrees, then truncated: 30.7 gives 30 degrees, about 0.5236 radians, and 120
  // gives 89.
  const double whole = std::trunc(std::fmax(-89.0, std::fmin(89.0, degrees)));
  return static_cast<float>(whole * kPi / 180);
}

}  // namespace pagewright
