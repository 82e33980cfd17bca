// Builders that turn a drawing's input points into the path that is drawn
// and committed: clicked points read as the control and end points of cubic
// curves, and a free-hand trace smoothed into cubic curves by the directions
// between its samples. The input is a points path whose sub-paths are chains
// of straight segments.
#pragma once

#include "pagewright/path/path_model.h"

namespace pagewright {

// Empty the result, then append for each sub-path of the points path one
// open sub-path built by BuildBezierSubPath / SmoothFreeCurve.
void BuildBezierPath(const CPA_Path& points, CPA_Path* result);
void BuildFreeCurvePath(const CPA_Path& points, CPA_Path* result);

// Append to `built` the segments of one source sub-path; fewer than two
// points add nothing.
void BuildBezierSubPath(const CPA_SubPath& source, CPA_SubPath* built);
void SmoothFreeCurve(const CPA_SubPath& source, CPA_SubPath* built);

}  // namespace pagewright
