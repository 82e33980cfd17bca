// Where the focus object's grips lie: eight resize grips on the corners and
// edge middles of its device box, and the rotation grip outside the box in
// the direction of the object's up axis.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {

// Grips in list order: top-left, top-middle, top-right, right-middle,
// bottom-right, bottom-middle, bottom-left, left-middle, rotation. The
// pointer logic numbers them 2 to 10 (1 is the object's body).
inline constexpr int32_t kGripCount = 9;
inline constexpr int32_t kGripBody = 1;
inline constexpr int32_t kGripRotation = 10;

// The centre of a device box, halves truncated toward zero.
DevicePoint DeviceBoxCentre(const HostDeviceRect& box);

// Appends the nine grip rectangles (right and bottom exclusive): each resize
// grip its point +-3 pixels, the rotation grip its point +-7.
void GetObjectGrips(ZPD_PageView view, ZPD_PageObject object, std::vector<HostDeviceRect>* grips);

// The rotation grip's point: from the box centre along the object's up axis
// to the box border, then 20 pixels further.
DevicePoint GetRotationHandlePoint(ZPD_PageView view, ZPD_PageObject object);

// Where the ray from z through t leaves the box, pushed 20 pixels further
// from z; a box without width or height gives an end or the middle of its
// line, not pushed.
DevicePoint ExtendRayToBoxBorder(const HostDeviceRect& box, DevicePoint z, DevicePoint t);

// The points (up to two) where the segment s-e meets the axis-parallel edge
// a-b, edges included; answers how many it wrote to `out`.
int32_t IntersectSegmentWithEdge(DevicePoint a, DevicePoint b, DevicePoint s, DevicePoint e, DevicePoint out[2]);

}  // namespace pagewright
