/*
 * Draws a document view: a background fill, then each visible page filled white, clipped to its
 * rectangle, its objects drawn through the page's display matrix, and a frame one pixel outside
 * it. Each object goes through RenderContents, which sets its clip path inside a saved device
 * state and hands the object's data to ContentsRenderer through std::visit. Forms recurse back
 * into RenderContents with a depth count that stops at kDeepestForm. When the device context is
 * not recording, OutsideClip skips objects whose device box lies wholly outside the clip box.
 */
#include "hostsim/page_rendering.h"

#include <algorithm>
#include <cmath>

#include "hostsim/page_images.h"
#include "hostsim/text_objects.h"
#include "hostsim/text_painting.h"

namespace hostsim {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kTextDefault = 0xFF000000;
constexpr uint32_t kImageFill = 0xFFC8C8C8;
constexpr uint32_t kImageLines = 0xFF7A7A7A;
constexpr uint32_t kShadingDefault = 0xFF9BC5E0;
constexpr platform::ColorRef kPageFrame = platform::MakeColorRef(0x50, 0x50, 0x50);
// Forms nest at most this deep in a document file; deeper is never drawn.
constexpr int kDeepestForm = 32;

// 0xAARRGGBB of a colour at an opacity (and an extra fraction of it).
uint32_t Argb(const Color& color, float opacity, float fraction = 1) {
  // ColorToRgb failing gives mid grey. Alpha is opacity times fraction, clamped to [0, 1] and
  // scaled to 0..255 with rounding, so opacity 0.5 gives lround(127.5) = 128.
  int32_t r = 0, g = 0, b = 0;
  if (!ColorToRgb(color, &r, &g, &b)) r = g = b = 0x80;  // a pattern: grey
  const float a = std::clamp(opacity * fraction, 0.0f, 1.0f);
  return (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Scales the alpha already in argb and keeps its colour bits; alpha 0xFF at fraction 0.5 becomes
// lround(127.5) = 128, that is 0x80.
uint32_t Fade(uint32_t argb, float fraction) {
  const float a = std::clamp(static_cast<float>(argb >> 24) * fraction, 0.0f, 255.0f);
  return (static_cast<uint32_t>(std::lround(a)) << 24) | (argb & 0xFFFFFF);
}

// The box as a closed figure.
std::vector<PathPoint> BoxFigure(const Box& box) {
  // Bottom-left, bottom-right, top-right, top-left; the close flag on the last point joins it back
  // to the first.
  return {PathPoint{box.left, box.bottom, kPointMoveTo}, PathPoint{box.right, box.bottom, kPointLineTo},
          PathPoint{box.right, box.top, kPointLineTo}, PathPoint{box.left, box.top, kPointLineTo | kPointCloseFigure}};
}

void DrawFigure(platform::DeviceContext& dc, const std::vector<PathPoint>& points, const Matrix& m, uint32_t fill,
                uint32_t stroke, float width) {
  platform::PathPaint paint;
  paint.fill_argb = fill;
  // A fill of 0 means no fill at all (FillRule::None), not a transparent one.
  paint.fill_rule = fill != 0 ? platform::FillRule::Winding : platform::FillRule::None;
  paint.stroke_argb = stroke;
  paint.line_width = width;
  dc.DrawPath(ToDevicePoints(points, m), paint);
}

// Declared ahead because the form visitor below recurses into it.
void RenderContents(const PageObject& object, const Matrix& m, platform::DeviceContext& dc, int depth);

// The visitor for std::visit, one overload per kind of object data; it holds references, so it
// lives only for one call.
struct ContentsRenderer {
  const PageObject& object;
  const Matrix& m;  // the object's space to device pixels
  platform::DeviceContext& dc;
  int depth;

  void operator()(const PathData& path) const {
    platform::PathPaint paint;
    if (path.fill) {
      paint.fill_argb = Argb(object.fill_color.value_or(Color{1, {0}}), object.opacity);
      // A fill_rule of 1 selects even-odd; any other value selects winding.
      paint.fill_rule = path.fill_rule == 1 ? platform::FillRule::EvenOdd : platform::FillRule::Winding;
    } else {
      paint.fill_rule = platform::FillRule::None;
    }
    if (path.stroke) {
      // The stroke has its own opacity; with no stroke colour it falls back to black faded by that
      // opacity.
      paint.stroke_argb =
          object.stroke_color ? Argb(*object.stroke_color, object.stroke_opacity) : Fade(kBlack, object.stroke_opacity);
      // Passes m so that the width and the dashes come out in device pixels.
      SetStrokeStyle(object.graph_state, m, &paint);
    }
    dc.DrawPath(ToDevicePoints(path.points, m), paint);
  }
  void operator()(const TextData& text) const {
    // The glyphs of the line through the text matrix, by the render mode;
    // the clip modes paint as their painting twins and clip nothing here.
    GlyphRun run;
    run.font = &TextFont(text);
    run.size = text.size;
    const float* tm = text.text_matrix;
    // Only the first four text-matrix entries join m; its translation is not used here, so glyph
    // positions come from PlaceGlyphs.
    run.to_device = Concat(Matrix{tm[0], tm[1], tm[2], tm[3], 0, 0}, m);
    for (const LineGlyph& glyph : PlaceGlyphs(text)) run.glyphs.push_back(PlacedGlyph{glyph.code, glyph.x, glyph.y});
    TextPaint paint;
    TextRenderModeFrom(text.render_mode, &paint.mode);
    paint.fill_argb =
        object.fill_color ? Argb(*object.fill_color, object.opacity) : Fade(kTextDefault, object.opacity);
    paint.stroke_argb = object.stroke_color ? Argb(*object.stroke_color, object.stroke_opacity)
                                            : Fade(kTextDefault, object.stroke_opacity);
    paint.line_width = DeviceLineWidth(object.graph_state.line_width, m);
    PaintGlyphRun(dc, run, paint, nullptr);
  }
  void operator()(const ImageData& image) const {
    // Only an image with a bitmap of positive width is painted. Any other image is drawn as the
    // unit square of its own space, mapped by m, filled, outlined and crossed by both diagonals.
    if (image.image && image.image->bitmap.width > 0) {
      PaintPageImage(dc, *image.image, m, object.opacity);
      return;
    }
    const uint32_t lines = Fade(kImageLines, object.opacity);
    DrawFigure(dc, BoxFigure(Box{0, 0, 1, 1}), m, Fade(kImageFill, object.opacity), lines, 1);
    const std::vector<PathPoint> cross{PathPoint{0, 0, kPointMoveTo}, PathPoint{1, 1, kPointLineTo},
                                       PathPoint{0, 1, kPointMoveTo}, PathPoint{1, 0, kPointLineTo}};
    // A fill of 0 strokes the diagonals only.
    DrawFigure(dc, cross, m, 0, lines, 1);
  }
  void operator()(const ShadingData& shading) const {
    const uint32_t color =
        object.fill_color ? Argb(*object.fill_color, object.opacity) : Fade(kShadingDefault, object.opacity);
    // A shading is its box filled with one colour, with no stroke (stroke 0, width 0).
    DrawFigure(dc, BoxFigure(shading.box), m, color, 0, 0);
  }
  void operator()(const FormData& form) const {
    // RenderObject starts at depth 0 and each form level adds one, so forms at depths 0 to 31 draw
    // their contents and deeper ones draw nothing.
    if (depth >= kDeepestForm) return;
    for (const ObjectList::Slot& slot : form.objects->slots()) {
      const PageObject& child = *slot.object;
      // The child's matrix comes before m: child space to form space, then to device.
      RenderContents(child, Concat(child.matrix, m), dc, depth + 1);
    }
  }
};

// The object drawn through `m`, its own space to device pixels; its clip
// path lies in the container's space, `m` undone by the object's matrix.
void RenderContents(const PageObject& object, const Matrix& m, platform::DeviceContext& dc, int depth) {
  const bool clipped = !object.clip_path.empty();
  // The clip is set inside SaveState/RestoreState so it ends with this object and does not reach
  // the objects drawn after it.
  if (clipped) {
    Matrix inverse = kIdentity;
    Invert(object.matrix, &inverse);
    dc.SaveState();
    dc.ClipToPath(ToDevicePoints(object.clip_path, Concat(inverse, m)), platform::FillRule::Winding);
  }
  std::visit(ContentsRenderer{object, m, dc, depth}, object.data);
  if (clipped) dc.RestoreState();
}

// Whether the object, drawn through `display`, certainly leaves the clip
// untouched: a repaint of a small area of a full page then skips the rest.
// Paths (their strokes' miters and caps allowed for), images and shadings
// only; a text's glyphs and a form's contents may reach past their boxes.
bool OutsideClip(const PageObject& object, const Matrix& display, const platform::Rect& clip) {
  // A base slack of 2 device pixels. For a path, half the width times the miter limit (at least
  // 10) is added: a width of 2 device pixels with limit 4 gives 0.5 * 10 * 2 = 10, so the margin
  // is 12.
  float margin = 2;
  switch (object.type()) {
    case ObjectType::Path:
      // Half the width times the miter limit holds every join and cap.
      margin += 0.5f * std::max(10.0f, object.graph_state.miter_limit) *
                DeviceLineWidth(object.graph_state.line_width, Concat(object.matrix, display));
      break;
    case ObjectType::Image:
    case ObjectType::Shading: break;
    // Text, forms and other kinds always answer false and are always drawn.
    default: return false;
  }
  const Box page_box = object.BoundingBox();
  if (IsEmptyBox(page_box)) return false;
  const Box box = TransformBox(display, page_box);
  // The display matrix may flip axes, so the corners are reordered with min/max.
  const float left = std::min(box.left, box.right) - margin, right = std::max(box.left, box.right) + margin;
  const float low = std::min(box.bottom, box.top) - margin, high = std::max(box.bottom, box.top) + margin;
  // Non-finite bounds cannot be compared, so such objects are drawn.
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(low) || !std::isfinite(high)) return false;
  // True only when the grown box lies wholly to one side of the clip rectangle.
  return right < static_cast<float>(clip.left) || left > static_cast<float>(clip.right) ||
         high < static_cast<float>(clip.top) || low > static_cast<float>(clip.bottom);
}

}  // namespace

std::vector<platform::PathPoint> ToDevicePoints(const std::vector<PathPoint>& points, const Matrix& matrix) {
  std::vector<platform::PathPoint> out;
  out.reserve(points.size());
  AppendDevicePoints(points, matrix, &out);
  return out;
}

void AppendDevicePoints(const std::vector<PathPoint>& points, const Matrix& matrix,
                        std::vector<platform::PathPoint>* out_points) {
  std::vector<platform::PathPoint>& out = *out_points;
  for (const PathPoint& p : points) {
    platform::PathPoint q{};
    TransformPoint(matrix, p.x, p.y, &q.x, &q.y);
    // The close bit is stripped before the kind is tested; any kind other than move or Bézier
    // becomes a line.
    const int32_t kind = p.flag & ~kPointCloseFigure;
    q.verb = kind == kPointMoveTo     ? platform::PathVerb::MoveTo
             : kind == kPointBezierTo ? platform::PathVerb::BezierTo
                                      : platform::PathVerb::LineTo;
    q.close_figure = (p.flag & kPointCloseFigure) != 0;
    out.push_back(q);
  }
}

float DeviceLineWidth(float width, const Matrix& matrix) {
  // A zero, negative or NaN width gives the one-pixel line.
  if (!(width > 0)) return 1;
  // The width is scaled by the square root of the matrix's area factor: a = d = 2 gives det 4 and
  // a factor of 2, so a width of 1.5 becomes 3. A non-finite result falls back to 1.
  const float scaled = width * std::sqrt(std::fabs(matrix.a * matrix.d - matrix.b * matrix.c));
  return std::isfinite(scaled) ? scaled : 1;
}

void SetStrokeStyle(const GraphState& state, const Matrix& matrix, platform::PathPaint* paint) {
  paint->line_width = DeviceLineWidth(state.line_width, matrix);
  // Out-of-range cap and join values are clamped to the nearest of the three enum values.
  paint->cap = static_cast<platform::LineCap>(std::clamp(state.line_cap, 0, 2));
  paint->join = static_cast<platform::LineJoin>(std::clamp(state.line_join, 0, 2));
  paint->miter_limit = state.miter_limit;
  const float scale = std::sqrt(std::fabs(matrix.a * matrix.d - matrix.b * matrix.c));
  paint->dashes.clear();
  // Dash lengths scale by the same area factor as the width.
  for (float dash : state.dashes) paint->dashes.push_back(dash * scale);
  paint->dash_phase = 0;  // the host's graph states start every dash at its beginning
}

void RenderObject(const PageObject& object, const Matrix& to_device, platform::DeviceContext& dc) {
  // The object's own matrix comes before to_device, so RenderContents receives object space to
  // device.
  RenderContents(object, Concat(object.matrix, to_device), dc, 0);
}

void RenderPage(const PageView& page_view, platform::DeviceContext& dc) {
  const HostDeviceRect r = page_view.DeviceRect();
  const platform::Rect rect{r.left, r.top, r.right, r.bottom};
  // The white fill comes before the clip. IntersectClip inside Save/Restore keeps objects within
  // the page, and the frame is drawn after Restore so it can lie just outside.
  dc.FillSolidRect(rect, platform::MakeColorRef(0xFF, 0xFF, 0xFF));
  dc.SaveState();
  dc.IntersectClip(rect);
  const Matrix display = page_view.DisplayMatrix();
  // A recorded paint lists every object's call, as tests read it.
  const bool cull = !dc.recording();
  // Read after IntersectClip, so the box lies within the page rectangle.
  const platform::Rect clip = dc.ClipBox();
  for (const ObjectList::Slot& slot : page_view.page()->slots()) {
    if (cull && OutsideClip(*slot.object, display, clip)) continue;
    RenderObject(*slot.object, display, dc);
  }
  dc.RestoreState();
  dc.FrameRect(platform::Rect{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, kPageFrame);
}

void RenderDocView(const DocView& view, platform::DeviceContext& dc) {
  // The background goes first; pages then paint in the order VisiblePageViews gives.
  dc.FillSolidRect(platform::Rect{0, 0, view.window_width(), view.window_height()}, kViewBackground);
  for (PageView* page_view : view.VisiblePageViews()) RenderPage(*page_view, dc);
}

}  // namespace hostsim
