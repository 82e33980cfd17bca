// The three spaces every operation on page objects works in, and the ways
// between them: device pixels of a page view's window, page space, and an
// object's own matrix. Matrices are composed by the host (HostMatrixConcat
// applies its first matrix first); angles are 32-bit floats in radians,
// counter-clockwise in page space, with pi held as the float 3.1415925.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

inline constexpr float kPi = 3.1415925f;
inline constexpr HostMatrixRecord kIdentityMatrix{1, 0, 0, 1, 0, 0};

// A point in device pixels of a page view's window.
struct DevicePoint {
  int32_t x, y;
};

// ---- Device boxes: (left, top, right, bottom), top above bottom on screen.
// The box with left <= right and top <= bottom.
HostDeviceRect NormalizeDeviceBox(const HostDeviceRect& box);
// Grown by `pixels` on every side, saturating at the 32-bit range.
HostDeviceRect InflateDeviceBox(const HostDeviceRect& box, int32_t pixels);
// Empty: no positive width or no positive height.
bool IsDeviceBoxEmpty(const HostDeviceRect& box);
// The smallest box holding both; an empty box counts as nothing.
HostDeviceRect UnionDeviceBoxes(const HostDeviceRect& a, const HostDeviceRect& b);
// Whether the two share a part with positive width and height.
bool DeviceBoxesOverlap(const HostDeviceRect& a, const HostDeviceRect& b);
// Moved by (dx, dy), saturating at the 32-bit range.
HostDeviceRect OffsetDeviceBox(const HostDeviceRect& box, DevicePoint offset);
// A float truncated toward zero, saturating at the 32-bit range (NaN: 0).
int32_t TruncateToInt(float value);

// ---- Matrices
HostMatrixRecord ConcatMatrices(const HostMatrixRecord& first, const HostMatrixRecord& then);
HostMatrixRecord TranslationMatrix(float x, float y);
bool IsIdentity(const HostMatrixRecord& m);

// ---- Between the spaces
// The object's page box mapped into the view's device pixels, normalised.
HostDeviceRect GetObjectDeviceBox(ZPD_PageView view, ZPD_PageObject object);
HostPageRect DeviceRectToPageRect(ZPD_PageView view, const HostDeviceRect& box);
// The object's matrix from its type's getter; the identity for other types.
HostMatrixRecord GetObjectMatrix(ZPD_PageObject object);

// ---- Angles
// The angle between two vectors, 0 to pi; 0 when either has no length.
float VectorAngle(float x1, float y1, float x2, float y2);
// The turn of the matrix's x axis (of its y axis), 0 to 2 pi. The two agree
// for a rotation with any scale and differ for shears and mirrors.
float GetMatrixRotation(const HostMatrixRecord& matrix);
float GetMatrixYAxisRotation(const HostMatrixRecord& matrix);
// The view's rotation in whole degrees, 0 to 359, from its display matrix.
int32_t GetPageViewRotation(ZPD_PageView view);

// ---- Matrices that move objects
// Turns (shears) page space by `angle` about the page point under a device
// point: a positive angle turns counter-clockwise; the shear adds tan(angle)
// times y to x.
HostMatrixRecord RotationAboutDevicePoint(ZPD_PageView view, DevicePoint point, float angle);
HostMatrixRecord ShearAboutDevicePoint(ZPD_PageView view, DevicePoint point, float angle);
void RotateObjectAboutDevicePoint(ZPD_PageObject object, ZPD_PageView view, DevicePoint point, float angle);
void ShearObjectAboutDevicePoint(ZPD_PageObject object, ZPD_PageView view, DevicePoint point, float angle);
// Takes the box's bottom-left corner to the point, turned by 0, 90, 180 or
// 270 degrees so that the turned box keeps to the positive quadrant.
HostMatrixRecord BoxToPointMatrix(const HostPageRect& box, HostPagePoint point, int32_t rotation);
// Takes the object from its device box in one view to a new device box in
// another (or the same) view, turning it by the difference of the views'
// rotations. Scale factors stay within 0.0001 to 10000 in magnitude.
HostMatrixRecord DeviceBoxToBoxMatrix(ZPD_PageView source, ZPD_PageObject object, const HostDeviceRect& old_box,
                                      ZPD_PageView target, const HostDeviceRect& new_box);
HostMatrixRecord PageBoxToBoxMatrix(ZPD_PageView source, const HostPageRect& old_box, ZPD_PageView target,
                                    const HostPageRect& new_box);
// Along an axis the object has no extent in, a resize leaves it as it is.
// The two device-box forms answer whether they changed the object (a
// matrix that moves nothing is not applied).
bool TransformObjectBetweenDeviceBoxes(ZPD_PageObject object, ZPD_PageView source, const HostDeviceRect& old_box,
                                       ZPD_PageView target, const HostDeviceRect& new_box);
bool TransformObjectBetweenDeviceBoxes(ZPD_PageObject object, ZPD_PageView view, const HostDeviceRect& old_box,
                                       const HostDeviceRect& new_box);
void TransformObjectBetweenPageBoxes(ZPD_PageObject object, ZPD_PageView source, const HostPageRect& old_box,
                                     ZPD_PageView target, const HostPageRect& new_box);

// Applies a matrix to a page object through the host: each type by its own
// transform; a path object that is not sheared or mirrored keeps a pure
// rotation as its matrix, with scale and offset moved into its points and its
// line width scaled alike; the clip path goes with every type but shading.
void TransformPageObject(ZPD_PageObject object, const HostMatrixRecord& matrix);

// Redraws every view of the page view's document: only the rectangle when
// the document has one view and a rectangle is given, else the whole view.
void RefreshDocumentViews(ZPD_PageView view, const HostDeviceRect* rect);

}  // namespace pagewright
