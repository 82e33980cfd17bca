/*
 * Implements the integer rectangle, float box and six-float affine matrix. Rectangle and box
 * operations normalise their edges before combining them. A float box becomes an integer rectangle
 * by rounding outward or inward, and is mapped through a matrix by transforming its four corners
 * and taking their extremes. Matrix products all go through ZV_ConcatTransforms, and every matrix
 * result is computed in double and rounded to float once.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

void CZV_IntRect::Normalize() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

// {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}; with {20,20,30,30} right 10 < left 20, so the
// result is all zeros. Touching edges keep a zero-width rectangle.
void CZV_IntRect::Intersect(const CZV_IntRect& other) {
  CZV_IntRect o = other;
  o.Normalize();
  Normalize();
  left = std::max(left, o.left);
  top = std::max(top, o.top);
  right = std::min(right, o.right);
  bottom = std::min(bottom, o.bottom);
  if (right < left || bottom < top) *this = CZV_IntRect();
}

void CZV_FloatBox::Normalize() {
  if (right < left) std::swap(left, right);
  if (top < bottom) std::swap(bottom, top);
}

CZV_IntRect CZV_FloatBox::GetOuterRect() const {
  // Aggregate order is left, top, right, bottom, so the box's bottom becomes the rectangle's top;
  // box left 0.5, right 2.5, bottom 1.2, top 3.7 gives outer {0,1,3,4}.
  CZV_IntRect rect{ZV_SaturateToInt(std::floor(left)), ZV_SaturateToInt(std::floor(bottom)),
                   ZV_SaturateToInt(std::ceil(right)), ZV_SaturateToInt(std::ceil(top))};
  rect.Normalize();
  return rect;
}

CZV_IntRect CZV_FloatBox::GetInnerRect() const {
  // The same box gives inner {1,2,2,3}: edges rounded toward the inside.
  CZV_IntRect rect{ZV_SaturateToInt(std::ceil(left)), ZV_SaturateToInt(std::ceil(bottom)),
                   ZV_SaturateToInt(std::floor(right)), ZV_SaturateToInt(std::floor(top))};
  rect.Normalize();
  return rect;
}

void CZV_FloatBox::UpdateRect(float x, float y) {
  if (x < left) left = x;
  if (x > right) right = x;
  if (y < bottom) bottom = y;
  if (y > top) top = y;
}

void CZV_FloatBox::Transform(const CZV_Transform& matrix) { matrix.TransformRect(left, right, top, bottom); }

void CZV_Transform::Set(float a_, float b_, float c_, float d_, float e_, float f_) {
  a = a_;
  b = b_;
  c = c_;
  d = d_;
  e = e_;
  f = f_;
}

void CZV_Transform::SetReverse(const CZV_Transform& m) {
  // Products of two floats are exact in double, so det is 0 exactly when
  // a*d == c*b.
  const double det = double(m.a) * m.d - double(m.c) * m.b;
  // A singular matrix has no inverse, so the matrix keeps its old values.
  if (det == 0) return;
  const CZV_Transform src = m;  // m may be this matrix
  // Scale 2 and 4 with offset (10,20), det 8: a 0.5, d 0.25, e (0*20-4*10)/8 = -5, f (0*10-2*20)/8
  // = -5; x 1 maps to 12 and back to 0.5*12-5 = 1.
  a = static_cast<float>(src.d / det);
  b = static_cast<float>(-src.b / det);
  c = static_cast<float>(-src.c / det);
  d = static_cast<float>(src.a / det);
  e = static_cast<float>((double(src.c) * src.f - double(src.d) * src.e) / det);
  f = static_cast<float>((double(src.b) * src.e - double(src.a) * src.f) / det);
}

void ZV_ConcatTransforms(const CZV_Transform& first, CZV_Transform& result, const CZV_Transform& second) {
  // All inputs are copied to doubles before any result field is written, which is what lets result
  // be first or second.
  const double fa = first.a, fb = first.b, fc = first.c, fd = first.d, fe = first.e, ff = first.f;
  const double sa = second.a, sb = second.b, sc = second.c, sd = second.d, se = second.e, sf = second.f;
  result.a = static_cast<float>(fa * sa + fc * sb);
  result.b = static_cast<float>(fb * sa + fd * sb);
  result.c = static_cast<float>(fa * sc + fc * sd);
  result.d = static_cast<float>(fb * sc + fd * sd);
  // Second's offset mapped through first's linear part, plus first's offset.
  result.e = static_cast<float>(fa * se + fc * sf + fe);
  result.f = static_cast<float>(fb * se + fd * sf + ff);
}

void CZV_Transform::Concat(const CZV_Transform& other, bool prepend) {
  if (prepend) {
    // With prepend, first = this and second = other, so points pass through other before this
    // matrix.
    ZV_ConcatTransforms(*this, *this, other);
  } else {
    ZV_ConcatTransforms(other, *this, *this);
  }
}

void CZV_Transform::Concat(float a_, float b_, float c_, float d_, float e_, float f_, bool prepend) {
  Concat(CZV_Transform{a_, b_, c_, d_, e_, f_}, prepend);
}

void CZV_Transform::Translate(float x, float y, bool prepend) {
  if (prepend) {
    // The offset is mapped through the linear part, as if the translation came before the matrix.
    e = static_cast<float>(double(a) * x + double(c) * y + e);
    f = static_cast<float>(double(b) * x + double(d) * y + f);
  } else {
    e += x;
    f += y;
  }
}

void CZV_Transform::Scale(float sx, float sy, bool prepend) {
  // After the matrix (no prepend), x' = sx*(a x + c y + e) scales a, c, e by sx and b, d, f by sy;
  // before it, the input x scales a and b, y scales c and d, and offsets are untouched.
  a *= sx;
  d *= sy;
  if (prepend) {
    b *= sx;
    c *= sy;
  } else {
    b *= sy;
    c *= sx;
    e *= sx;
    f *= sy;
  }
}

namespace {

float Length(float x, float y) {
  // An axis-aligned vector gives its exact magnitude without a square root.
  if (y == 0) return std::fabs(x);
  if (x == 0) return std::fabs(y);
  return static_cast<float>(std::sqrt(double(x) * x + double(y) * y));
}

}  // namespace

float CZV_Transform::GetXUnit() const { return Length(a, b); }

float CZV_Transform::GetYUnit() const { return Length(c, d); }

// Twice the Heron area of the triangle (0, (a,b), (a+c,b+d)) is exactly this,
// without the NaN that rounding gives Heron's formula on degenerate matrices.
float CZV_Transform::GetUnitArea() const {
  return static_cast<float>(std::fabs(double(a) * d - double(b) * c));
}

float CZV_Transform::TransformDistance(float distance) const {
  // Mean of the two unit lengths; scale 2 and 4 maps distance 1 to 3.
  return static_cast<float>(double(distance) * (double(GetXUnit()) + GetYUnit()) / 2);
}

void CZV_Transform::TransformPoint(float& x, float& y) const {
  const double px = x, py = y;
  x = static_cast<float>(a * px + c * py + e);
  y = static_cast<float>(b * px + d * py + f);
}

void CZV_Transform::TransformRect(float& left, float& right, float& top, float& bottom) const {
  // Corners (left,top), (left,bottom), (right,top), (right,bottom); a rotation can move any of
  // them to an extreme.
  float xs[4] = {left, left, right, right};
  float ys[4] = {top, bottom, top, bottom};
  for (int i = 0; i < 4; ++i) TransformPoint(xs[i], ys[i]);
  left = *std::min_element(xs, xs + 4);
  right = *std::max_element(xs, xs + 4);
  bottom = *std::min_element(ys, ys + 4);
  top = *std::max_element(ys, ys + 4);
}

CZV_FloatBox CZV_Transform::GetUnitRect() const {
  // Aggregate order is left, right, bottom, top: the square from (0,0) to (1,1).
  CZV_FloatBox box{0, 1, 0, 1};
  box.Transform(*this);
  return box;
}
