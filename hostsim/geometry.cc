/*
 * Does the affine arithmetic of the simulated host on its float matrix records, where a point maps
 * as x' = a x + c y + e and y' = b x + d y + f. Concat, Invert and TransformPoint are the building
 * blocks. TransformBox and UnionBox build bounding boxes from them. DisplayMatrix chains a flip, a
 * turn and a shift into the page-to-device matrix. The page-space helpers hold numbers within plus
 * or minus kPageSpaceLimit, and RoundToInt turns floats into saturated 32-bit integers.
 */
#include "hostsim/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostsim {

Matrix Concat(const Matrix& a, const Matrix& b) {
  // Row-vector product: the linear parts multiply, and a's translation goes through b's linear
  // part before b's translation is added. For example, a scale by 2 followed by a move of (5, 0)
  // maps the point (1, 1) to (7, 2).
  return Matrix{a.a * b.a + a.b * b.c, a.a * b.b + a.b * b.d,       a.c * b.a + a.d * b.c,
                a.c * b.b + a.d * b.d, a.e * b.a + a.f * b.c + b.e, a.e * b.b + a.f * b.d + b.f};
}

bool Invert(const Matrix& m, Matrix* out) {
  // The determinant is worked in double, so the two float products keep their precision before
  // they are subtracted.
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  // A zero or non-finite determinant has no usable inverse, and *out keeps its old contents.
  if (det == 0 || !std::isfinite(det)) return false;
  // The inverse of the 2x2 linear part. The translation below is the original one sent back
  // through that inverse and negated, so m followed by the result maps each point to itself.
  const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  *out = Matrix{static_cast<float>(ia),
                static_cast<float>(ib),
                static_cast<float>(ic),
                static_cast<float>(id),
                static_cast<float>(-(m.e * ia + m.f * ic)),
                static_cast<float>(-(m.e * ib + m.f * id))};
  return true;
}

void TransformPoint(const Matrix& m, float x, float y, float* out_x, float* out_y) {
  *out_x = m.a * x + m.c * y + m.e;
  *out_y = m.b * x + m.d * y + m.f;
}

Box TransformBox(const Matrix& m, const Box& box) {
  // The corners in order are bottom-left, bottom-right, top-right and top-left. A turn or a shear
  // can make any one of them the extreme, so all four are transformed.
  const float xs[4] = {box.left, box.right, box.right, box.left};
  const float ys[4] = {box.bottom, box.bottom, box.top, box.top};
  Box out{};
  for (int i = 0; i < 4; ++i) {
    float x, y;
    TransformPoint(m, xs[i], ys[i], &x, &y);
    // The first corner seeds the box, so the min/max steps never compare against the zeros of the
    // default box.
    if (i == 0) {
      out = Box{x, y, x, y};
    } else {
      out.left = std::min(out.left, x);
      out.right = std::max(out.right, x);
      out.bottom = std::min(out.bottom, y);
      out.top = std::max(out.top, y);
    }
  }
  return out;
}

// A box is empty unless it has positive width or positive height, so a zero-width box with height
// is not empty. With a NaN edge every comparison is false, so the box counts as empty.
bool IsEmptyBox(const Box& box) { return !(box.left < box.right || box.bottom < box.top); }

Box UnionBox(const Box& a, const Box& b) {
  // An empty side adds nothing, so a union onto a default box starts from the other box and not
  // from the origin.
  if (IsEmptyBox(a)) return b;
  if (IsEmptyBox(b)) return a;
  return Box{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
             std::max(a.top, b.top)};
}

// NaN and the infinities fail isfinite, so they are never in page space.
bool InPageSpace(float value) { return std::isfinite(value) && std::fabs(value) <= kPageSpaceLimit; }

bool KeepMatrixInPageSpace(const Matrix& result, Matrix* m) {
  // The linear part must lie within the limit. The translation only has to be finite, because it
  // is clamped below.
  if (!InPageSpace(result.a) || !InPageSpace(result.b) || !InPageSpace(result.c) || !InPageSpace(result.d) ||
      !std::isfinite(result.e) || !std::isfinite(result.f)) {
    return false;
  }
  *m = result;
  // Only e and f are clamped, so the scale and the turn are kept and the move stops at the edge.
  // For example, e = 2e7 becomes 1e7.
  m->e = std::clamp(m->e, -kPageSpaceLimit, kPageSpaceLimit);
  m->f = std::clamp(m->f, -kPageSpaceLimit, kPageSpaceLimit);
  return true;
}

int32_t RoundToInt(float value) {
  // NaN gives 0. The infinities pass on to the saturating tests below.
  if (std::isnan(value)) return 0;
  // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
  const double r = std::round(static_cast<double>(value));
  // The int32 bounds are exact in double, so the comparisons are exact. For example, 3e9 gives
  // 2147483647.
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

Matrix DisplayMatrix(float page_width, float page_height, float rotation, float zoom, float origin_x, float origin_y) {
  // Flip y (page space is y up, the device y down), then turn clockwise on
  // screen, then move the turned page's top-left corner to the origin.
  const Matrix flip{zoom, 0, 0, -zoom, 0, 0};
  // fmod keeps the sign of the angle, so -90 stays -90 here and is then moved into [0, 360) as
  // 270.
  double degrees = std::fmod(static_cast<double>(rotation), 360.0);
  if (degrees < 0) degrees += 360;
  float cosine, sine;
  if (degrees == 0) {  // exact for the quarter turns
    cosine = 1, sine = 0;
  } else if (degrees == 90) {
    cosine = 0, sine = 1;
  } else if (degrees == 180) {
    cosine = -1, sine = 0;
  } else if (degrees == 270) {
    cosine = 0, sine = -1;
  } else {
    // Angles that are not quarter turns go through cos and sin in double and are then narrowed to
    // float.
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    cosine = static_cast<float>(std::cos(radians));
    sine = static_cast<float>(std::sin(radians));
  }
  // With y down, (x, y) -> (x cos - y sin, x sin + y cos) turns clockwise.
  const Matrix turn{cosine, sine, -sine, cosine, 0, 0};
  Matrix m = Concat(flip, turn);
  // The page box after the flip and the turn. Its smallest x and y locate the turned page's
  // top-left corner. For example, a 100 by 200 page at zoom 1 and 0 degrees flips to y in [-200,
  // 0], so f gains origin_y + 200.
  const Box turned = TransformBox(m, Box{0, 0, page_width, page_height});
  // In device space "bottom" holds the smaller y, the top edge on screen.
  m.e += origin_x - turned.left;
  m.f += origin_y - turned.bottom;
  return m;
}

}  // namespace hostsim
