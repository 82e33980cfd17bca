/*
 * Advances a stroke walk by one step: NextStepPoint moves from a start point toward a target
 * according to the direction's kind, stores the exact result in the receiving point's fx and fy,
 * and returns a new point rounded to whole pixels; Distance measures between exact positions.
 */
#include "pagewright/image/stroke_point.h"

#include <cmath>

namespace pagewright {

double CIE_Point::Distance(const CIE_Point& a, const CIE_Point& b) {
  return std::sqrt((b.fx - a.fx) * (b.fx - a.fx) + (b.fy - a.fy) * (b.fy - a.fy));
}

std::unique_ptr<CIE_Point> CIE_Point::NextStepPoint(const CIE_Point& current, const CIE_Point& target,
                                                    const StepDirection& direction, double step, double slope) {
  // Non-finite inputs also give null.
  if (!std::isfinite(step) || !std::isfinite(slope) || !std::isfinite(Distance(current, target))) return nullptr;
  if (Distance(current, target) < step) return nullptr;
  const double sx = direction.x_sense == 0 ? 1 : -1;
  const double sy = direction.y_sense == 2 ? 1 : -1;
  double nx = current.fx, ny = current.fy;
  switch (direction.kind) {
    case 0: nx += sx * step; break;
    case 4: ny += sy * step; break;
    case 1:
      nx += sx * step / 1.414;
      // Dividing by 1.414 splits the step across both axes, so the diagonal move is about one step
      // long.
      ny += (slope >= 0 ? sx : -sx) * step / 1.414;
      break;
    case 2:
    case 3: {
      const bool shallow = direction.kind == 2;
      // One unit at a time along the long axis, until the step is covered or
      // the target's coordinate is reached.
      for (;;) {
        if (shallow) {
          nx += sx, ny += slope * sx;
        } else {
          ny += sy, nx += (slope != 0 ? sy / slope : 0);
        }
        const double dx = nx - current.fx, dy = ny - current.fy;
        // With slope 0.5 and step 2.5 the walk goes (1, 0.5), then (2, 1), then (3, 1.5), which
        // passes 2.5 and stops.
        if (dx * dx + dy * dy >= step * step) break;
        if (shallow ? (sx > 0 ? nx >= target.fx : nx <= target.fx) : (sy > 0 ? ny >= target.fy : ny <= target.fy)) {
          break;
        }
      }
      break;
    }
    default: break;
  }
  fx = nx, fy = ny;
  return std::make_unique<CIE_Point>(static_cast<int32_t>(nx + 0.5), static_cast<int32_t>(ny + 0.5));
}

}  // namespace pagewright
