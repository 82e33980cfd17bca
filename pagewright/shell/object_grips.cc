/*
 * Computes where the focus object's grips lie in device pixels. GetObjectGrips puts eight small
 * boxes on the device box's corners and edge middles, then adds a larger one around the point from
 * GetRotationHandlePoint. That function turns the object's up vector into device space and hands
 * the ray from the box centre to ExtendRayToBoxBorder. ExtendRayToBoxBorder finds where the ray
 * crosses a box edge through IntersectSegmentWithEdge, then pushes that point 20 pixels outward.
 * No state is kept between calls.
 */
#include "pagewright/shell/object_grips.h"

#include <algorithm>
#include <cmath>

#include "pagewright/host/host_calls.h"

namespace pagewright {
namespace {

constexpr int32_t kResizeGripHalf = 3;
constexpr int32_t kRotationGripHalf = 7;
constexpr float kPushOut = 20;
constexpr double kTolerance = 1e-8;

// The sum is taken in 64 bits so it cannot overflow; division truncates toward zero, so Half(-3,
// 0) is -1.
int32_t Half(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }

HostDeviceRect Around(DevicePoint p, int32_t half) {
  return InflateDeviceBox(HostDeviceRect{p.x, p.y, p.x, p.y}, half);
}

// Areas this close to zero count as collinear, so a point that lies on a line gets sign 0.
int SignWithTolerance(double value) {
  if (std::fabs(value) < kTolerance) return 0;
  return value > 0 ? 1 : -1;
}

// Twice the signed area of the triangle o, p, q.
double SignedArea(DevicePoint o, DevicePoint p, DevicePoint q) {
  // Differences are taken in double so extreme coordinates do not overflow int32.
  const double px = p.x == o.x ? 0 : static_cast<double>(p.x) - o.x;
  const double py = p.y == o.y ? 0 : static_cast<double>(p.y) - o.y;
  const double qx = q.x == o.x ? 0 : static_cast<double>(q.x) - o.x;
  const double qy = q.y == o.y ? 0 : static_cast<double>(q.y) - o.y;
  return px * qy - py * qx;
}

int32_t Truncate(double value) {
  // A NaN gives 0, and clamping keeps the cast within int32's range.
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Keeps a candidate that lies on the edge, placed exactly on its line.
bool OnEdge(DevicePoint a, DevicePoint b, DevicePoint* p) {
  // A zero-length edge holds no candidate.
  if (a.x == b.x && a.y == b.y) return false;
  if (a.x == b.x) {
    if (p->y < std::min(a.y, b.y) || p->y > std::max(a.y, b.y)) return false;
    p->x = a.x;
    return true;
  }
  if (a.y == b.y) {
    if (p->x < std::min(a.x, b.x) || p->x > std::max(a.x, b.x)) return false;
    p->y = a.y;
    return true;
  }
  // The edges from ExtendRayToBoxBorder are axis-parallel, so this bounding-box test is reached
  // only for other callers.
  return p->x >= std::min(a.x, b.x) && p->x <= std::max(a.x, b.x) && p->y >= std::min(a.y, b.y) &&
         p->y <= std::max(a.y, b.y);
}

}  // namespace

DevicePoint DeviceBoxCentre(const HostDeviceRect& box) {
  return DevicePoint{Half(box.left, box.right), Half(box.top, box.bottom)};
}

void GetObjectGrips(ZPD_PageView view, ZPD_PageObject object, std::vector<HostDeviceRect>* grips) {
  const HostDeviceRect b = GetObjectDeviceBox(view, object);
  const DevicePoint c = DeviceBoxCentre(b);
  const DevicePoint points[] = {{b.left, b.top},     {c.x, b.top},        {b.right, b.top}, {b.right, c.y},
                                {b.right, b.bottom}, {c.x, b.bottom},     {b.left, b.bottom}, {b.left, c.y}};
  for (const DevicePoint& p : points) grips->push_back(Around(p, kResizeGripHalf));
  grips->push_back(Around(GetRotationHandlePoint(view, object), kRotationGripHalf));
}

DevicePoint GetRotationHandlePoint(ZPD_PageView view, ZPD_PageObject object) {
  const HostDeviceRect box = GetObjectDeviceBox(view, object);
  const DevicePoint z = DeviceBoxCentre(box);
  HostPagePoint p{0, 0};
  HostPageViewDeviceToPagePoint(&p, view, z.x, z.y);

  HostMatrixRecord m = GetObjectMatrix(object);
  // Translation is dropped, so only rotation, scale and shear act on the up vector.
  m.e = 0;
  m.f = 0;
  HostPageRect page_box{0, 0, 0, 0};
  HostPageObjectGetBBox(&page_box, object);
  // The up vector (0, s) is as long as the larger side of the object's page box.
  const float s = std::max(page_box.right - page_box.left, page_box.top - page_box.bottom);
  float vx = 0, vy = s;
  HostMatrixTransformPoint(m, 0, s, &vx, &vy);
  // The object's scale divided out; a matrix that collapses space has none.
  const float k = HostMatrixTransformDistance(m, 1.0f);
  if (k > 0 && std::isfinite(k)) {
    vx /= k;
    vy /= k;
  }
  DevicePoint t{0, 0};
  HostPageViewPageToDevicePoint(view, p.x + vx, p.y + vy, &t.x, &t.y);
  return ExtendRayToBoxBorder(box, z, t);
}

DevicePoint ExtendRayToBoxBorder(const HostDeviceRect& box, DevicePoint z, DevicePoint t) {
  // For a zero-width box, z=(10,20) and t.y=30 with box bottom 40 give (10,40).
  if (box.left == box.right) {
    if (t.y == z.y) return z;
    return DevicePoint{z.x, t.y > z.y ? box.bottom : box.top};
  }
  if (box.top == box.bottom) {
    if (t.x == z.x) return z;
    return DevicePoint{t.x > z.x ? box.right : box.left, z.y};
  }
  const DevicePoint edges[4][2] = {{{box.left, box.top}, {box.right, box.top}},
                                   {{box.right, box.top}, {box.right, box.bottom}},
                                   {{box.right, box.bottom}, {box.left, box.bottom}},
                                   {{box.left, box.bottom}, {box.left, box.top}}};
  // If no edge reports exactly one crossing, the ray ends at t itself.
  DevicePoint h = t;
  for (const auto& edge : edges) {
    DevicePoint found[2];
    // An edge the segment runs along reports two points and is skipped.
    if (IntersectSegmentWithEdge(edge[0], edge[1], z, t, found) == 1) {
      h = found[0];
      break;
    }
  }
  // A vertical ray is pushed straight along y: h=(50,0) and z=(50,20) give (50,-20).
  if (h.x == z.x) return DevicePoint{h.x, Truncate(static_cast<double>(h.y) + (h.y > z.y ? kPushOut : -kPushOut))};
  const double a = std::atan2(static_cast<double>(h.y) - z.y, static_cast<double>(h.x) - z.x);
  return DevicePoint{Truncate(h.x + kPushOut * std::cos(a)), Truncate(h.y + kPushOut * std::sin(a))};
}

int32_t IntersectSegmentWithEdge(DevicePoint a, DevicePoint b, DevicePoint s, DevicePoint e, DevicePoint out[2]) {
  const double qs = SignedArea(a, b, s);
  const double qe = SignedArea(a, b, e);
  const int c = SignWithTolerance(qs);
  const int d = SignWithTolerance(qe);
  const int ea = SignWithTolerance(SignedArea(s, e, a));
  const int fb = SignWithTolerance(SignedArea(s, e, b));
  DevicePoint candidates[2];
  int32_t count = 0;
  if (c != 0) {
    if (d != 0) {
      // This is a proper crossing: s and e lie on opposite sides of the edge line, and a and b lie
      // on opposite sides of the segment line.
      if (c * d == -1 && ea * fb == c * d && SignWithTolerance(qe - qs) != 0) {
        // Interpolation to where the signed area is zero: with edge (0,0)-(10,0), s=(5,-5) and
        // e=(5,5), qs=-50 and qe=50, giving (5,0).
        const double x = s.x == e.x ? s.x : (static_cast<double>(s.x) * qe - static_cast<double>(e.x) * qs) / (qe - qs);
        const double y = s.y == e.y ? s.y : (static_cast<double>(s.y) * qe - static_cast<double>(e.y) * qs) / (qe - qs);
        candidates[count++] = DevicePoint{Truncate(x), Truncate(y)};
      }
    } else {
      // Only e lies on the edge's line.
      candidates[count++] = e;
    }
  } else {
    // s lies on the line; when e does too the segment is collinear and both ends are candidates.
    candidates[count++] = s;
    if (d == 0) candidates[count++] = e;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (OnEdge(a, b, &candidates[i])) out[kept++] = candidates[i];
  }
  return kept;
}

}  // namespace pagewright
