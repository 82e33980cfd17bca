// The point of a stroke walk: integer pixel and exact position.
#pragma once

#include <cstdint>
#include <memory>

namespace pagewright {

// How a segment runs: kind 0 horizontal, 1 diagonal at 45 degrees, 2 shallow
// (|slope| below 1), 3 steep, 4 vertical; x sense 0 increasing, 1
// decreasing; y sense 2 increasing, 3 decreasing.
struct StepDirection {
  uint8_t kind;
  uint8_t x_sense;
  uint8_t y_sense;
};

class CIE_Point {
 public:
  CIE_Point() = default;
  CIE_Point(int32_t px, int32_t py) : x(px), y(py), fx(px), fy(py) {}
  // x and y are the exact position + 0.5, truncated toward zero.
  CIE_Point(double pfx, double pfy)
      : x(static_cast<int32_t>(pfx + 0.5)), y(static_cast<int32_t>(pfy + 0.5)), fx(pfx), fy(pfy) {}

  static double Distance(const CIE_Point& a, const CIE_Point& b);
  // The next dab position `step` from `current` towards `target`: writes the
  // exact position into this point's fx, fy and answers the integer point;
  // null when the target is closer than the step.
  std::unique_ptr<CIE_Point> NextStepPoint(const CIE_Point& current, const CIE_Point& target,
                                           const StepDirection& direction, double step, double slope);

  int32_t x = 0;
  int32_t y = 0;
  double fx = 0;
  double fy = 0;
};

}  // namespace pagewright
