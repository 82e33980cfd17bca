/*
 * Turns runs of font codes into device-space outlines and paints them as a text render mode asks.
 * LayOutCodes places codes along a pen. GlyphRunOutline maps each glyph's outline through the
 * run's device matrix and can drop glyphs that miss an area. PaintGlyphRun fills, strokes or does
 * neither; in a clip mode with a TextClip it also adds the outline there, which Apply later turns
 * into the device's clip.
 */
#include "hostsim/text_painting.h"

#include <algorithm>
#include <cmath>

#include "hostsim/document.h"
#include "hostsim/page_rendering.h"

namespace hostsim {
namespace {

// ISO 32000-1 9.7.4.3: without a DW2 entry a vertical font's glyphs have
// their vertical origin 880 thousandths above the baseline and advance
// 1000 thousandths down.
constexpr float kVerticalOriginY = 0.88f;

bool IsFinite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

bool Fills(TextRenderMode mode) {
  return mode == TextRenderMode::Fill || mode == TextRenderMode::FillStroke || mode == TextRenderMode::FillClip ||
         mode == TextRenderMode::FillStrokeClip;
}

bool Strokes(TextRenderMode mode) {
  return mode == TextRenderMode::Stroke || mode == TextRenderMode::FillStroke ||
         mode == TextRenderMode::StrokeClip || mode == TextRenderMode::FillStrokeClip;
}

// Relies on the enumerators keeping PDF's numbers, in which 4 to 7 are the clip modes;
// TextRenderModeFrom casts any value from 0 to 7.
bool Clips(TextRenderMode mode) { return static_cast<int32_t>(mode) >= 4; }

}  // namespace

bool TextRenderModeFrom(int32_t value, TextRenderMode* mode) {
  if (value < 0 || value > 7) return false;
  *mode = static_cast<TextRenderMode>(value);
  return true;
}

std::vector<PlacedGlyph> LayOutCodes(const HostFont& font, const std::string& bytes, float size) {
  std::vector<PlacedGlyph> glyphs;
  // Fonts with a char map read two bytes per code, high byte first, and a trailing odd byte is not
  // read: "ABC" gives one code, 0x4142.
  const size_t step = font.UsesCharMap() ? 2 : 1;
  glyphs.reserve(bytes.size() / step);
  float pen = 0;
  for (size_t i = 0; i + step <= bytes.size(); i += step) {
    const char* code_bytes = bytes.data() + i;
    uint32_t code = static_cast<uint8_t>(code_bytes[0]);
    if (step == 2) code = (code << 8) | static_cast<uint8_t>(code_bytes[1]);
    // MeasureText answers thousandths: 500 at size 12 gives an advance of 6.
    const float advance = static_cast<float>(font.MeasureText(code_bytes, static_cast<int32_t>(step))) * size / 1000;
    if (font.IsVertical()) {
      // A vertical glyph is centred on x = 0 and hung 0.88 em below the pen, and each code moves
      // the pen down one em whatever its width.
      glyphs.push_back(PlacedGlyph{code, -advance / 2, pen - kVerticalOriginY * size});
      pen -= size;
    } else {
      glyphs.push_back(PlacedGlyph{code, pen, 0});
      pen += advance;
    }
  }
  return glyphs;
}

bool AppendGlyphOutline(const HostFont& font, uint32_t code, float size, float x, float y,
                        std::vector<PathPoint>* out) {
  const platform::ScalableFace* face = font.face();
  const int32_t index = font.Glyph(code);
  // No face or no glyph fails; a code listed as inkless succeeds but adds no points.
  if (face == nullptr || index < 0) return false;
  if (font.desc().inkless.count(code) != 0) return true;
  std::vector<platform::OutlinePoint> points;
  if (!face->Outline(static_cast<uint32_t>(index), &points)) return false;
  // Converts font units to text units: 1000 units per em at size 12 gives a scale of 0.012.
  const float scale = size / static_cast<float>(face->units_per_em());
  for (const platform::OutlinePoint& p : points) out->push_back(PathPoint{x + p.x * scale, y + p.y * scale, p.flag});
  return true;
}

std::vector<platform::PathPoint> GlyphRunOutline(const GlyphRun& run, const platform::Rect* within, float margin) {
  // A run without a font, or with a non-finite size or matrix, gives no outline.
  if (run.font == nullptr || !std::isfinite(run.size) || !IsFinite(run.to_device)) return {};
  std::vector<PathPoint> glyph_points;
  std::vector<platform::PathPoint> out;
  for (const PlacedGlyph& glyph : run.glyphs) {
    glyph_points.clear();
    AppendGlyphOutline(*run.font, glyph.code, run.size, glyph.x, glyph.y, &glyph_points);
    // A failed or inkless glyph adds nothing and is skipped before any box is measured, since the
    // box reads out[start].
    if (glyph_points.empty()) continue;
    const size_t start = out.size();
    AppendDevicePoints(glyph_points, run.to_device, &out);
    if (within == nullptr) continue;
    // A curve stays inside its control points' box, so a glyph whose box
    // misses the area cannot change a pixel of it.
    float left = out[start].x, right = left, top = out[start].y, bottom = top;
    for (size_t i = start; i < out.size(); ++i) {
      left = std::min(left, out[i].x);
      right = std::max(right, out[i].x);
      top = std::min(top, out[i].y);
      bottom = std::max(bottom, out[i].y);
    }
    if (right + margin < static_cast<float>(within->left) || left - margin > static_cast<float>(within->right) ||
        bottom + margin < static_cast<float>(within->top) || top - margin > static_cast<float>(within->bottom)) {
      // The box is in device units, with top less than bottom; a glyph that misses the area is cut
      // back off the output.
      out.resize(start);
    }
  }
  return out;
}

void TextClip::Add(const std::vector<platform::PathPoint>& outline) {
  // The clip is marked used even for an empty outline, so a clip-mode run without ink still clips.
  used_ = true;
  outline_.insert(outline_.end(), outline.begin(), outline.end());
}

void TextClip::Apply(platform::DeviceContext& dc) const {
  if (!used_) return;
  if (outline_.empty()) {
    // A used clip with no outline hides everything drawn after it.
    dc.IntersectClip(platform::Rect{0, 0, 0, 0});
    return;
  }
  dc.ClipToPath(outline_, platform::FillRule::Winding);
}

void PaintGlyphRun(platform::DeviceContext& dc, const GlyphRun& run, const TextPaint& paint, TextClip* clip) {
  // A repaint of part of a view draws only the glyphs that reach it (a long
  // line is mostly outside); a clip-mode run keeps every glyph for the clip,
  // and a logged paint lists every point, as tests read it.
  const bool cull = !(Clips(paint.mode) && clip != nullptr) && !dc.recording();
  const platform::Rect area = cull ? dc.ClipBox() : platform::Rect{};
  // Half the stroke width times the miter limit holds every join.
  const float margin = 2 + (Strokes(paint.mode) ? 5 * std::max(paint.line_width, 1.0f) : 0);
  const std::vector<platform::PathPoint> outline = GlyphRunOutline(run, cull ? &area : nullptr, margin);
  // The clip receives the outline before the mode checks below, so Clip mode adds to it without
  // drawing.
  if (Clips(paint.mode) && clip != nullptr) clip->Add(outline);
  if (outline.empty() || paint.mode == TextRenderMode::Invisible || paint.mode == TextRenderMode::Clip) return;
  platform::PathPaint path_paint;
  // Stroke-only modes get no fill rule and a zero fill colour; fill-only modes get a zero stroke
  // colour.
  path_paint.fill_rule = Fills(paint.mode) ? platform::FillRule::Winding : platform::FillRule::None;
  path_paint.fill_argb = Fills(paint.mode) ? paint.fill_argb : 0;
  path_paint.stroke_argb = Strokes(paint.mode) ? paint.stroke_argb : 0;
  // A zero, negative or non-finite width is drawn as 1.
  path_paint.line_width = paint.line_width > 0 && std::isfinite(paint.line_width) ? paint.line_width : 1;
  dc.DrawPath(outline, path_paint);
}

}  // namespace hostsim
