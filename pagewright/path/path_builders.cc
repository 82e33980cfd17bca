/*
 * Turns the point chains of a points path into cubic Bezier sub-paths. One builder reads the
 * points three at a time as two controls and an end point. The other walks a free-hand trace,
 * bending through samples whose steps keep one direction quadrant and cutting straight segments
 * where the direction changes. Both go through a shared wrapper that empties the result and gives
 * each source sub-path its own output sub-path, in order. The vector helpers at the top are used
 * only by the free-hand builder.
 */
#include "pagewright/path/path_builders.h"

#include <cmath>
#include <vector>

#include "pagewright/shell/page_geometry.h"

namespace pagewright {
namespace {

// pi / 3 as a 32-bit float: two headings further apart than this make a
// corner.
constexpr float kCornerAngle = 1.0471974611282349f;
constexpr float kShortest = 0.001f;

// A Bezier segment that looks straight: control points at a third and two
// thirds of the chord.
std::unique_ptr<CPA_Line> StraightCubic(const PA_POINT& a, const PA_POINT& b) {
  // Example: a = (0,0) and b = (3,6) give controls (1,2) and (2,4), so the curve lies on the
  // chord.
  return CPA_Line::Bezier(a, PA_POINT{(2 * a.x + b.x) / 3, (2 * a.y + b.y) / 3},
                          PA_POINT{(a.x + 2 * b.x) / 3, (a.y + 2 * b.y) / 3}, b);
}

PA_POINT Minus(const PA_POINT& a, const PA_POINT& b) { return PA_POINT{a.x - b.x, a.y - b.y}; }

// The unsigned angle between the vector and the x axis; 0 for a vector too
// short to have a direction.
float Heading(const PA_POINT& d) {
  if (std::sqrt(d.x * d.x + d.y * d.y) < kShortest) return 0;
  return VectorAngle(d.x, d.y, 1, 0);
}

int Sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Zero is its own sign, so a step of (1,0) and one of (1,1) fall in different quadrants.
bool SameQuadrant(const PA_POINT& a, const PA_POINT& b) { return Sign(a.x) == Sign(b.x) && Sign(a.y) == Sign(b.y); }

template <class BuildSubPath>
void BuildPath(const CPA_Path& points, CPA_Path* result, BuildSubPath build) {
  result->RemoveAll();
  // A sub-path is added even when the builder appends nothing, so a source sub-path of one point
  // leaves an empty sub-path in the result.
  for (int32_t i = 0; i < points.CountSubPaths(); ++i) build(*points.SubPath(i), result->AddSubPath());
}

}  // namespace

void BuildBezierSubPath(const CPA_SubPath& source, CPA_SubPath* built) {
  std::vector<PA_POINT> p;
  source.CollectPoints(&p);
  const size_t n = p.size();
  if (n < 2) return;
  PA_POINT start = p[0];
  for (size_t i = 1; i < n;) {
    const size_t left = n - i;
    // Trace for 6 points: i = 1 leaves 5, so Bezier(p0, p1, p2, p3); then i = 4 leaves 2, which
    // the next branch handles.
    if (left == 1) {
      built->AddLine(CPA_Line::Straight(start, p[i]));
      return;
    }
    if (left == 2) {
      // With two points left, the middle one serves as both controls, e.g. Bezier(p3, p4, p4, p5).
      built->AddLine(CPA_Line::Bezier(start, p[i], p[i], p[i + 1]));
      start = p[i + 1];
      i += 2;
    } else {
      built->AddLine(CPA_Line::Bezier(start, p[i], p[i + 1], p[i + 2]));
      start = p[i + 2];
      i += 3;
    }
  }
}

void SmoothFreeCurve(const CPA_SubPath& source, CPA_SubPath* built) {
  std::vector<PA_POINT> p;
  source.CollectPoints(&p);
  const size_t n = p.size();
  if (n < 2) return;
  PA_POINT start = p[0];
  for (size_t i = 1; i < n;) {
    // A single remaining point gets a straight-looking cubic rather than a plain line.
    if (i == n - 1) {
      built->AddLine(StraightCubic(start, p[i]));
      return;
    }
    if (i == n - 2) {
      // Example: a step heading 0 followed by one straight up (heading pi/2) turns about 1.571,
      // above kCornerAngle, so a straight piece goes to p[i] and the next pass adds another
      // straight piece to the last point.
      const float turn = std::fabs(Heading(Minus(p[i], start)) - Heading(Minus(p[i + 1], p[i])));
      if (turn > kCornerAngle) {
        built->AddLine(StraightCubic(start, p[i]));
        start = p[i];
        i += 1;
        continue;
      }
      built->AddLine(CPA_Line::Bezier(start, p[i], p[i], p[i + 1]));
      return;
    }
    const PA_POINT d1 = Minus(p[i], start);
    const PA_POINT d2 = Minus(p[i + 1], p[i]);
    const PA_POINT d3 = Minus(p[i + 2], p[i + 1]);
    // A change of quadrant between any two of the three steps closes the curve so far with a
    // straight piece to p[i]; p[i] becomes the start, so a Bezier that follows has its first
    // control on its start.
    if (!SameQuadrant(d1, d2) || !SameQuadrant(d2, d3)) {
      built->AddLine(StraightCubic(start, p[i]));
      start = p[i];
    }
    // When d2 and d3 agree, three points are consumed as one curve; otherwise a straight piece to
    // p[i+1] consumes two.
    if (SameQuadrant(d2, d3)) {
      built->AddLine(CPA_Line::Bezier(start, p[i], p[i + 1], p[i + 2]));
      start = p[i + 2];
      i += 3;
    } else {
      built->AddLine(StraightCubic(start, p[i + 1]));
      start = p[i + 1];
      i += 2;
    }
  }
}

void BuildBezierPath(const CPA_Path& points, CPA_Path* result) { BuildPath(points, result, &BuildBezierSubPath); }

void BuildFreeCurvePath(const CPA_Path& points, CPA_Path* result) { BuildPath(points, result, &SmoothFreeCurve); }

}  // namespace pagewright
