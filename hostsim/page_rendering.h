// How the simulated host draws what a document view shows: the grey area
// around the pages, each page white with a thin frame, and its objects drawn
// simply (paths filled and stroked, text with its glyphs by its render mode,
// images as crossed boxes, shadings as filled boxes, forms through their
// contents), each clipped by its clip path and faded by its opacity. Each
// object stands in its own graphics state, so text in a clip mode paints as
// its painting twin and clips nothing drawn after it.
#pragma once

#include <cstdint>
#include <vector>

#include "hostsim/document.h"
#include "platform/device_context.h"

namespace hostsim {

inline constexpr platform::ColorRef kViewBackground = platform::MakeColorRef(0x9A, 0x9A, 0x9A);

// Path points mapped through the matrix into device pixels.
std::vector<platform::PathPoint> ToDevicePoints(const std::vector<PathPoint>& points, const Matrix& matrix);
// The same, appended to `out`.
void AppendDevicePoints(const std::vector<PathPoint>& points, const Matrix& matrix,
                        std::vector<platform::PathPoint>* out);
// A line width of a path's own space in device pixels through the matrix
// (scaled by the square root of its area factor); width 0 is the thinnest
// line, one pixel.
float DeviceLineWidth(float width, const Matrix& matrix);
// The stroke's width, caps, joins, miter limit and dashes as the graph state
// holds them, lengths in device pixels through the matrix.
void SetStrokeStyle(const GraphState& state, const Matrix& matrix, platform::PathPaint* paint);

void RenderDocView(const DocView& view, platform::DeviceContext& dc);
void RenderPage(const PageView& page_view, platform::DeviceContext& dc);
// One object; `to_device` maps its container's space to device pixels.
void RenderObject(const PageObject& object, const Matrix& to_device, platform::DeviceContext& dc);

}  // namespace hostsim
