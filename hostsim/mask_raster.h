// Paths drawn into masks without anti-aliasing: a pixel counts by its centre.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device_context.h"

namespace hostsim {

// Marks (value 1) every pixel of a width x height grid that the path covers:
// filled pixels have their centre inside by the rule (figures close for the
// fill), stroked ones their centre within half the line width (at least half
// a pixel) of a drawn segment. Curves are flattened.
std::vector<uint8_t> RasterisePath(const std::vector<platform::PathPoint>& points, platform::FillRule rule,
                                   bool stroke, float line_width, int32_t width, int32_t height);

}  // namespace hostsim
