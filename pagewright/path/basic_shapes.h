// The shapes drawn by dragging: a line, a rectangle, a round rectangle and an
// ellipse from the point where the drag started to the pointer, Shift
// snapping the line to 45 degrees and making the others square.
#pragma once

#include <cstdint>

#include "pagewright/path/path_model.h"

namespace pagewright {

// Appends to the result path the sub-path of the shape of that kind (0 line,
// 1 rectangle, 2 round rectangle, 3 ellipse; other kinds add nothing) from
// the start to the current device point, both mapped through the inverse
// matrix into drawing space. An ellipse of no extent adds nothing.
void BuildBasicShape(CPA_Path* result, const HostMatrixRecord& inverse, int32_t start_x, int32_t start_y,
                     int32_t current_x, int32_t current_y, int32_t kind, bool shift);

}  // namespace pagewright
