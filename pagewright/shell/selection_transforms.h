// Turning, resizing and shearing: one object by a grip drag, the whole
// selection by a quarter turn or a shear of whole degrees. Each is one undo
// step.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

// Turns the object about the centre of its device box; an angle of exactly
// 0 does nothing.
void RotateObject(CPagewrightApp* app, ZPD_PageObject object, float angle);
// Takes the object from its device box to the new one.
void ResizeObject(CPagewrightApp* app, ZPD_PageObject object, const HostDeviceRect& new_box);
// Turns every selected object about the centre of their joint device box.
void RotateSelection(CPagewrightApp* app, float angle);
// Shears each selected object about the bottom-left corner of its own box.
void ShearSelection(CPagewrightApp* app, float angle);

// A quarter turn as the ribbon and the context menu pass it.
inline constexpr float kQuarterTurn = 1.5707963f;
// Whole degrees of a shear as the number dialog gives them, in radians.
float ShearDegreesToRadians(double degrees);

}  // namespace pagewright
