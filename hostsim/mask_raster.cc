/*
 * Turns a path into a coverage mask of width × height bytes, 1 where a pixel is marked. Curves are
 * flattened into polylines, and each figure is filled as if closed by crossing its edges with the
 * row through the pixel centres. Segments are stroked by testing each pixel centre's distance to
 * them. Fill and stroke mark the same mask, so a path can have both.
 */
#include "hostsim/mask_raster.h"

#include <algorithm>
#include <cmath>

namespace hostsim {
namespace {

// A straight piece from (x0, y0) to (x1, y1), in pixel coordinates.
struct Segment {
  double x0, y0, x1, y1;
};

// Flattened figures: each a polyline and whether it was closed.
struct Figure {
  std::vector<std::pair<double, double>> points;
  bool closed = false;
};

// A BezierTo uses its own point and the next two as control, control and end, starting from the
// figure's last point, sampled at 16 steps. A first point that is not a MoveTo still opens a
// figure, and a BezierTo too near the end becomes a line to its point.
std::vector<Figure> Flatten(const std::vector<platform::PathPoint>& points) {
  constexpr int kCurveSteps = 16;
  std::vector<Figure> figures;
  for (size_t i = 0; i < points.size(); ++i) {
    const platform::PathPoint& p = points[i];
    if (p.verb == platform::PathVerb::MoveTo || figures.empty()) {
      figures.emplace_back();
      figures.back().points.emplace_back(p.x, p.y);
    } else if (p.verb == platform::PathVerb::BezierTo && i + 2 < points.size()) {
      const auto [x0, y0] = figures.back().points.back();
      const platform::PathPoint& c1 = points[i];
      const platform::PathPoint& c2 = points[i + 1];
      const platform::PathPoint& e = points[i + 2];
      for (int k = 1; k <= kCurveSteps; ++k) {
        const double t = static_cast<double>(k) / kCurveSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        figures.back().points.emplace_back(a * x0 + b * c1.x + c * c2.x + d * e.x, a * y0 + b * c1.y + c * c2.y + d * e.y);
      }
      i += 2;
    } else {
      figures.back().points.emplace_back(p.x, p.y);
    }
    // After a curve, i has moved to its end point, so that point's close flag decides.
    if (points[i].close_figure) figures.back().closed = true;
  }
  return figures;
}

// Pixels whose centre lies in [from, to) along a row.
void MarkSpan(double from, double to, int32_t width, uint8_t* row) {
  // From 2.3 to 5.5, first is ceil(1.8) = 2 and end is ceil(5.0) = 5, marking pixels 2, 3 and 4,
  // whose centres are 2.5 to 4.5.
  const double first = std::max(0.0, std::ceil(from - 0.5));
  const double end = std::min(static_cast<double>(width), std::ceil(to - 0.5));
  for (int32_t x = static_cast<int32_t>(first); x < end; ++x) row[x] = 1;
}

void Fill(const std::vector<Segment>& edges, platform::FillRule rule, int32_t width, int32_t height,
          std::vector<uint8_t>* cover) {
  std::vector<std::pair<double, int>> crossings;
  for (int32_t y = 0; y < height; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (const Segment& e : edges) {
      // Half-open in y, so a vertex shared by two edges counts once.
      if ((e.y0 <= cy) == (e.y1 <= cy)) continue;
      // The edge's x where it meets the row's centre line.
      const double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      // +1 for an edge running down the image, −1 for one running up, for the nonzero winding
      // count.
      crossings.emplace_back(x, e.y1 > e.y0 ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    uint8_t* row = cover->data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    int winding = 0;
    // Each span lies between neighbouring crossings: even-odd fills after every even-indexed
    // crossing, nonzero wherever the running winding count is not 0.
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      const bool inside = rule == platform::FillRule::EvenOdd ? (k % 2) == 0 : winding != 0;
      if (inside) MarkSpan(crossings[k].first, crossings[k + 1].first, width, row);
    }
  }
}

// Marks each pixel whose centre lies within `half` of a segment, giving round ends, and looks only
// at the segment's box widened by `half` and clipped to the mask.
void Stroke(const std::vector<Segment>& segments, double half, int32_t width, int32_t height,
            std::vector<uint8_t>* cover) {
  for (const Segment& s : segments) {
    // Clamped before the casts: far-away points stay defined.
    const auto pixel = [](double v, int32_t limit) {
      return static_cast<int32_t>(std::clamp(v, -1.0, static_cast<double>(limit)));
    };
    const int32_t left = std::max(0, pixel(std::floor(std::min(s.x0, s.x1) - half), width));
    const int32_t right = std::min(width - 1, pixel(std::ceil(std::max(s.x0, s.x1) + half), width));
    const int32_t top = std::max(0, pixel(std::floor(std::min(s.y0, s.y1) - half), height));
    const int32_t bottom = std::min(height - 1, pixel(std::ceil(std::max(s.y0, s.y1) + half), height));
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, length2 = dx * dx + dy * dy;
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) {
        const double px = x + 0.5 - s.x0, py = y + 0.5 - s.y0;
        // The centre's nearest point on the segment, clamped to its ends; a zero-length segment
        // marks a round dot.
        const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
        const double ex = px - t * dx, ey = py - t * dy;
        if (ex * ex + ey * ey <= half * half) (*cover)[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = 1;
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> RasterisePath(const std::vector<platform::PathPoint>& points, platform::FillRule rule,
                                   bool stroke, float line_width, int32_t width, int32_t height) {
  // A negative size counts as zero, so the mask is then empty.
  std::vector<uint8_t> cover(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
  if (width <= 0 || height <= 0) return cover;
  std::vector<Segment> edges, drawn;
  for (const platform::PathPoint& p : points) {
    // A single infinite or NaN coordinate leaves the whole mask unmarked.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return cover;  // nothing drawable
  }
  for (const Figure& f : Flatten(points)) {
    for (size_t i = 0; i + 1 < f.points.size(); ++i) {
      const Segment s{f.points[i].first, f.points[i].second, f.points[i + 1].first, f.points[i + 1].second};
      edges.push_back(s);
      drawn.push_back(s);
    }
    // The closing edge always joins the fill's edges, so an open figure fills as if closed, but it
    // is stroked only when the figure was closed.
    const Segment closing{f.points.back().first, f.points.back().second, f.points.front().first,
                          f.points.front().second};
    edges.push_back(closing);
    if (f.closed) drawn.push_back(closing);
  }
  if (rule != platform::FillRule::None) Fill(edges, rule, width, height, &cover);
  // Half the width is at least 0.5, so a line width of 0.2 still strokes a line one pixel across.
  if (stroke) Stroke(drawn, std::max(0.5, line_width / 2.0), width, height, &cover);
  return cover;
}

}  // namespace hostsim
