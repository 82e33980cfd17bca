// Bitmap transforms that turn a drawing under a matrix into plain bitmaps a
// device can stretch: a fixed-point matrix and the rendering of a 1-bit image
// through any matrix. The quarter turn is CZV_DIBSource::SwapXY.
#pragma once

#include <cstdint>

#include "core/geometry.h"

class CZV_DIBSource;
class CZV_DIBitmap;

// A matrix in fixed point: each value times the unit (2^bits), rounded half
// away from zero.
struct CZV_FixedTransform {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t d = 0;
  int32_t e = 0;
  int32_t f = 0;
  int32_t unit = 0;

  // bits from 0 to 30; other values leave every field 0.
  void Set(const CZV_Transform& matrix, int32_t bits);
};

// The geometry of ZV_TransformMonoBitmap for a w x h image: the result's
// rectangle (about w * h pixels in area under the matrix) and the fixed-point
// inverse (8 bits) that takes a result position to its source position.
// False for a matrix without an inverse, a rectangle too large, or an inverse
// whose step passes 2^22 source pixels a result pixel.
bool ZV_GetMonoTransformGeometry(const CZV_Transform& matrix, int32_t w, int32_t h, CZV_IntRect& rect,
                                 CZV_FixedTransform& inverse);

// Renders the 1-bit `source` through `matrix` (which maps the image onto the
// unit square's image) into a new 1-bit bitmap of about the source's pixel
// count, in the source's format and palette; each result pixel shows the
// source pixel under its centre. A mask source gives set bits on a clear
// background, any other clear bits on a set one. Null for a source
// that is not 1-bit, no matrix or one without an inverse, or a result too
// large.
CZV_DIBitmap* ZV_TransformMonoBitmap(const CZV_Transform* matrix, const CZV_DIBSource* source);
