/*
 * Compares two page objects one aspect at a time through host getters. Each helper reads both
 * objects the same way and compares floats with SameFloat, so 0 and -0 agree and a NaN matches a
 * NaN. Path and clip points are gathered into vectors, with clip paths separated by mark points,
 * and dash arrays are read into bounded vectors. Where a state handle is missing on either side,
 * the two agree only if both are missing. SamePlace also calls SameClip and SameGraphState, so a
 * place check covers clips and line style too.
 */
#include "pagewright/shell/object_compare.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/page_geometry.h"

namespace pagewright {
namespace {

// A dash count above this, or of zero or less, is read as no dashes.
constexpr int32_t kMostDashEntries = 1024;

// -0 and 0 draw alike; a NaN stays itself.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameFloats(const std::vector<float>& x, const std::vector<float>& y) {
  // The lengths must match before std::equal compares element by element.
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), &SameFloat);
}

bool SameBox(const HostPageRect& a, const HostPageRect& b) {
  return SameFloat(a.left, b.left) && SameFloat(a.bottom, b.bottom) && SameFloat(a.right, b.right) &&
         SameFloat(a.top, b.top);
}

bool SameMatrix(const HostMatrixRecord& a, const HostMatrixRecord& b) {
  return SameFloat(a.a, b.a) && SameFloat(a.b, b.b) && SameFloat(a.c, b.c) && SameFloat(a.d, b.d) &&
         SameFloat(a.e, b.e) && SameFloat(a.f, b.f);
}

void AppendPoints(ZPD_Path path, std::vector<HostPathPoint>* points) {
  for (int32_t k = 0, n = HostPathGetPointCount(path); k < n; ++k) {
    // Zero-initialised so a point the host leaves unfilled reads as 0, 0, 0.
    HostPathPoint point{0, 0, 0};
    HostPathGetPoint(&point, path, k);
    points->push_back(point);
  }
}

bool SamePoints(const std::vector<HostPathPoint>& x, const std::vector<HostPathPoint>& y) {
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
           return SameFloat(p.x, q.x) && SameFloat(p.y, q.y) && p.flag == q.flag;
         });
}

// The points of an object's clip paths, each path's led by a mark.
std::vector<HostPathPoint> ClipPoints(ZPD_PageObject object) {
  std::vector<HostPathPoint> points;
  const ZPD_ClipPath clip = HostPageObjectHasClipPath(object) != 0 ? HostPageObjectGetClipPath(object) : nullptr;
  const int32_t count = clip != nullptr ? HostClipPathCountPaths(clip) : 0;
  for (int32_t i = 0; i < count; ++i) {
    HostOwned<HostPathDestroy> path(HostPathNew());
    // A path that cannot be made or fetched adds nothing, not even its mark.
    if (!path || HostClipPathGetPath(clip, i, path.get()) == 0) continue;
    // The -1 flag keeps path boundaries in the comparison: two clip paths of 3 points differ from
    // one of 6 points with the same coordinates.
    points.push_back(HostPathPoint{0, 0, -1});
    AppendPoints(path.get(), &points);
  }
  return points;
}

std::vector<HostPathPoint> PathPoints(ZPD_PageObject object) {
  std::vector<HostPathPoint> points;
  // Objects that are not paths give an empty list, so two of them always agree here.
  if (HostPageObjectGetType(object) != kPageObjectPath) return points;
  if (const ZPD_Path path = HostPathObjectGetPath(object)) AppendPoints(path, &points);
  return points;
}

std::vector<float> Dashes(ZPD_GraphState state) {
  const int32_t count = HostGraphStateGetDashCount(state);
  std::vector<float> entries(static_cast<size_t>(count > 0 && count <= kMostDashEntries ? count : 0));
  // The vector is cut to the count the host reports writing.
  if (!entries.empty()) entries.resize(static_cast<size_t>(HostGraphStateGetDashArray(state, entries.data(), count)));
  return entries;
}

bool SameColor(ZPD_Color a, ZPD_Color b) {
  // Two missing colours agree; one missing and one present differ.
  if (a == nullptr || b == nullptr) return a == b;
  return HostColorEqual(a, b) != 0;
}

bool SameColorOf(ZPD_PageObject a, ZPD_PageObject b, bool fill) {
  if (HostPageObjectGetType(a) == kPageObjectPath) {
    // For path objects, the fill check also needs the same fill mode and the stroke check the same
    // stroking flag. Other types compare colours only.
    if (fill ? HostPathObjectGetFillMode(a) != HostPathObjectGetFillMode(b)
             : HostPathObjectIsStroke(a) != HostPathObjectIsStroke(b)) {
      return false;
    }
  }
  const ZPD_ColorState x = HostPageObjectGetColorState(a), y = HostPageObjectGetColorState(b);
  if (x == nullptr || y == nullptr) return x == y;
  return fill ? SameColor(HostColorStateGetFillColor(x), HostColorStateGetFillColor(y))
              : SameColor(HostColorStateGetStrokeColor(x), HostColorStateGetStrokeColor(y));
}

}  // namespace

bool SamePlace(ZPD_PageObject a, ZPD_PageObject b) {
  // The checks stop at the first difference, and objects of different types never match.
  if (HostPageObjectGetType(a) != HostPageObjectGetType(b)) return false;
  HostPageRect box_a{0, 0, 0, 0}, box_b{0, 0, 0, 0};
  HostPageObjectGetBBox(&box_a, a);
  HostPageObjectGetBBox(&box_b, b);
  return SameBox(box_a, box_b) && SameMatrix(GetObjectMatrix(a), GetObjectMatrix(b)) &&
         SamePoints(PathPoints(a), PathPoints(b)) && SameClip(a, b) && SameGraphState(a, b);
}

bool SameGraphState(ZPD_PageObject a, ZPD_PageObject b) {
  const ZPD_GraphState x = HostPageObjectGetGraphState(a), y = HostPageObjectGetGraphState(b);
  if (x == nullptr || y == nullptr) return x == y;
  return SameFloat(HostGraphStateGetLineWidth(x), HostGraphStateGetLineWidth(y)) &&
         HostGraphStateGetLineJoin(x) == HostGraphStateGetLineJoin(y) &&
         HostGraphStateGetLineCap(x) == HostGraphStateGetLineCap(y) &&
         SameFloat(HostGraphStateGetMiterLimit(x), HostGraphStateGetMiterLimit(y)) && SameFloats(Dashes(x), Dashes(y));
}

bool SameTextState(ZPD_PageObject a, ZPD_PageObject b) {
  const ZPD_TextState x = HostPageObjectGetTextState(a), y = HostPageObjectGetTextState(b);
  if (x == nullptr || y == nullptr) return x == y;
  const float* mx = HostTextStateGetMatrix(x);
  const float* my = HostTextStateGetMatrix(y);
  // One text matrix missing and one present differ. When both are present, their first 4 values
  // are compared.
  if ((mx == nullptr) != (my == nullptr)) return false;
  for (int i = 0; i < 4 && mx != nullptr; ++i) {
    if (!SameFloat(mx[i], my[i])) return false;
  }
  return SameFloat(HostTextStateGetCharSpace(x), HostTextStateGetCharSpace(y)) &&
         SameFloat(HostTextStateGetWordSpace(x), HostTextStateGetWordSpace(y)) &&
         HostTextStateGetRenderMode(x) == HostTextStateGetRenderMode(y) &&
         SameFloat(HostTextStateGetFontSize(x), HostTextStateGetFontSize(y));
}

bool SameAlpha(ZPD_PageObject a, ZPD_PageObject b) {
  const ZPD_GeneralState x = HostPageObjectGetGeneralState(a), y = HostPageObjectGetGeneralState(b);
  if (x == nullptr || y == nullptr) return x == y;
  return HostGeneralStateGetAlpha(x, 0) == HostGeneralStateGetAlpha(y, 0) &&
         HostGeneralStateGetAlpha(x, 1) == HostGeneralStateGetAlpha(y, 1);
}

bool SameStroke(ZPD_PageObject a, ZPD_PageObject b) { return SameColorOf(a, b, false); }

bool SameFill(ZPD_PageObject a, ZPD_PageObject b) { return SameColorOf(a, b, true); }

// Objects without clip paths give empty lists and so agree.
bool SameClip(ZPD_PageObject a, ZPD_PageObject b) { return SamePoints(ClipPoints(a), ClipPoints(b)); }

}  // namespace pagewright
