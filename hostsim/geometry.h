// Matrices and boxes of the simulated host, in the host's own float records.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace hostsim {

using Matrix = HostMatrixRecord;
using Box = HostPageRect;  // left, bottom, right, top

inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// a applied first, then b.
Matrix Concat(const Matrix& a, const Matrix& b);
// False when the matrix cannot be inverted (the out matrix is left alone).
bool Invert(const Matrix& m, Matrix* out);
void TransformPoint(const Matrix& m, float x, float y, float* out_x, float* out_y);
// The box enclosing the four transformed corners.
Box TransformBox(const Matrix& m, const Box& box);
// Smallest box holding both; an empty (default) box counts as nothing.
Box UnionBox(const Box& a, const Box& b);
bool IsEmptyBox(const Box& box);

// The page space: every coordinate, matrix number and line width a document
// holds lies within +-kPageSpaceLimit, as its file form reads and writes them.
inline constexpr float kPageSpaceLimit = 1e7f;
bool InPageSpace(float value);
inline float ClampToPageSpace(float value) {
  return value < -kPageSpaceLimit ? -kPageSpaceLimit : value > kPageSpaceLimit ? kPageSpaceLimit : value;
}
// A matrix taking an object where its numbers stay in the page space. A
// result whose translation alone leaves it has the translation clamped (a
// move stops at the edge); false, with *m untouched, when its linear part
// leaves it or a number is not finite.
bool KeepMatrixInPageSpace(const Matrix& result, Matrix* m);

// The nearest whole number, saturated to the 32-bit range (NaN gives 0).
int32_t RoundToInt(float value);

// Page space to device pixels: the page of the given size, turned clockwise on
// screen by `rotation` degrees (any angle; views use multiples of 90), scaled
// by `zoom` device pixels per page unit, with the top-left of its turned
// bounding box at (origin_x, origin_y).
Matrix DisplayMatrix(float page_width, float page_height, float rotation, float zoom, float origin_x, float origin_y);

}  // namespace hostsim
