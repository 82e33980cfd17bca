// The arithmetic of the select tool's drags: boxes pulled by a grip, angles
// of a rotation drag with their snapping and display, and the size shown
// while resizing.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

// The box with the edges of grip 2 to 9 moved to the point, normalised; any
// other grip leaves the box as it is.
HostDeviceRect ResizeBoxByGrip(const HostDeviceRect& box, int32_t grip, DevicePoint point);

// The direction from c to p in device space, radians; straight down is
// pi/2, straight up 3 pi/2.
float PointAngle(DevicePoint c, DevicePoint p);

// The turn of a rotation drag about the box centre from the start point to
// the pointer, in (-pi, pi]: positive counter-clockwise on screen. With snap,
// whole degrees truncated toward zero to a multiple of 15.
float RotationFeedback(const HostDeviceRect& box, DevicePoint start, DevicePoint pointer, bool snap);

// Whole degrees of an angle, -179 to 180.
int32_t AngleToDegrees(float angle);

// "%.02f" of the value, with "-0.00" shown as "0.00".
std::string FormatSizeValue(float value);

// The cursor number (as IApp::GetCursor takes it) of grip 2 to 10; 8, the
// standard arrow, for the body and anything else.
int32_t GripCursor(int32_t grip);

}  // namespace pagewright
