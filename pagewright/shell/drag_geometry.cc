#include "pagewright/shell/drag_geometry.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace pagewright {
namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr float kThreeHalvesPi = 4.712389f;
constexpr int32_t kSnapDegrees = 15;
constexpr int32_t kArrowCursor = 8;

}  // namespace

HostDeviceRect ResizeBoxByGrip(const HostDeviceRect& box, int32_t grip, DevicePoint p) {
  HostDeviceRect r = box;
  switch (grip) {
    case 2: r.left = p.x, r.top = p.y; break;
    case 3: r.top = p.y; break;
    case 4: r.top = p.y, r.right = p.x; break;
    case 5: r.right = p.x; break;
    case 6: r.right = p.x, r.bottom = p.y; break;
    case 7: r.bottom = p.y; break;
    case 8: r.left = p.x, r.bottom = p.y; break;
    case 9: r.left = p.x; break;
    default: return box;
  }
  return NormalizeDeviceBox(r);
}

float PointAngle(DevicePoint c, DevicePoint p) {
  if (p.x == c.x) return p.y > c.y ? kHalfPi : kThreeHalvesPi;
  return static_cast<float>(std::atan2(static_cast<double>(p.y) - c.y, static_cast<double>(p.x) - c.x));
}

float RotationFeedback(const HostDeviceRect& box, DevicePoint start, DevicePoint pointer, bool snap) {
  const DevicePoint c{static_cast<int32_t>((int64_t{box.left} + box.right) / 2),
                      static_cast<int32_t>((int64_t{box.top} + box.bottom) / 2)};
  float angle = PointAngle(c, start) - PointAngle(c, pointer);
  if (!std::isfinite(angle)) return 0;
  // The grip straight above the centre measures 3 pi/2 while the points
  // beside it measure near -pi/2: the difference is brought into (-pi, pi]
  // so that a small turn either way is a small angle, snapped toward zero.
  while (angle > kPi) angle -= 2 * kPi;
  while (angle <= -kPi) angle += 2 * kPi;
  if (snap) {
    int32_t degrees = TruncateToInt(angle * 180.0f / kPi);
    degrees = degrees / kSnapDegrees * kSnapDegrees;
    angle = static_cast<float>(degrees) * kPi / 180.0f;
  }
  return angle;
}

int32_t AngleToDegrees(float angle) {
  const int32_t degrees = ((TruncateToInt(angle * 180.0f / kPi) % 360) + 360) % 360;
  return degrees > 180 ? degrees - 360 : degrees;
}

std::string FormatSizeValue(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.02f", static_cast<double>(value));
  const std::string result = text;
  return result == "-0.00" ? "0.00" : result;
}

int32_t GripCursor(int32_t grip) {
  // Corners and edge middles as their double arrows point, then the turn.
  static constexpr int32_t kCursors[] = {5, 4, 3, 6, 5, 4, 3, 6, 7};
  const int32_t index = grip - 2;
  return index >= 0 && index < static_cast<int32_t>(std::size(kCursors)) ? kCursors[index] : kArrowCursor;
}

}  // namespace pagewright
