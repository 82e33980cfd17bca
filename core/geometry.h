// Geometry records of the core: an integer rectangle (y down), a float box
// (y up) and a 2-D affine matrix of six floats.
#pragma once

#include <cstdint>

#include "core/number.h"

struct CZV_Transform;

// Left, top, right, bottom; y points down (top <= bottom when normalised).
struct CZV_IntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  // Swaps left/right and top/bottom where they are reversed.
  void Normalize();
  // The overlap of both rectangles (each normalised first); all zero when empty.
  void Intersect(const CZV_IntRect& other);

  friend bool operator==(const CZV_IntRect& a, const CZV_IntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const CZV_IntRect& a, const CZV_IntRect& b) { return !(a == b); }
};

// Left, right, bottom, top; y points up (bottom <= top when normalised).
struct CZV_FloatBox {
  float left = 0;
  float right = 0;
  float bottom = 0;
  float top = 0;

  void Normalize();
  // The smallest integer rectangle holding the box, and the largest one inside
  // it, in y-down terms (top from bottom). Coordinates beyond the int range
  // saturate and NaN gives 0.
  CZV_IntRect GetOuterRect() const;
  CZV_IntRect GetInnerRect() const;
  // Widens the box to hold the point.
  void UpdateRect(float x, float y);
  // The bounding box of the four transformed corners.
  void Transform(const CZV_Transform& matrix);

  friend bool operator==(const CZV_FloatBox& a, const CZV_FloatBox& b) {
    return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
  }
  friend bool operator!=(const CZV_FloatBox& a, const CZV_FloatBox& b) { return !(a == b); }
};

// Maps x' = a*x + c*y + e, y' = b*x + d*y + f. Default: the identity.
// Arithmetic is done in double and rounded to float once per result.
struct CZV_Transform {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float e = 0;
  float f = 0;

  void Set(float a, float b, float c, float d, float e, float f);
  // Becomes the inverse of the matrix; unchanged when its determinant is 0.
  void SetReverse(const CZV_Transform& matrix);
  // Without prepend, points go through this matrix and then through the other;
  // with prepend, through the other first.
  void Concat(const CZV_Transform& other, bool prepend = false);
  void Concat(float a, float b, float c, float d, float e, float f, bool prepend = false);
  // Without prepend the offset is added after the mapping; with prepend it goes
  // through the linear part first.
  void Translate(float x, float y, bool prepend = false);
  void Scale(float sx, float sy, bool prepend = false);

  // Lengths of the images of the unit vectors (a, b) and (c, d).
  float GetXUnit() const;
  float GetYUnit() const;
  // Area of the transformed unit square, |ad - bc|.
  float GetUnitArea() const;
  // distance * (x unit + y unit) / 2.
  float TransformDistance(float distance) const;
  void TransformPoint(float& x, float& y) const;
  // Transforms the four corners; left/right become the least and greatest x,
  // bottom/top the least and greatest y.
  void TransformRect(float& left, float& right, float& top, float& bottom) const;
  // The bounding box of the transformed unit square.
  CZV_FloatBox GetUnitRect() const;

  friend bool operator==(const CZV_Transform& m, const CZV_Transform& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.e == n.e && m.f == n.f;
  }
  friend bool operator!=(const CZV_Transform& m, const CZV_Transform& n) { return !(m == n); }
};

// result maps a point through second and then through first; result may be
// either input.
void ZV_ConcatTransforms(const CZV_Transform& first, CZV_Transform& result, const CZV_Transform& second);
