// Painting text with the glyphs of a host font: a run of glyphs placed in a
// text space, mapped to device pixels by a matrix, and filled, stroked or
// added to a clip by the PDF text rendering mode (ISO 32000-1 9.3.6).
//
// The glyphs are drawn from their outlines (the FreeType face behind the
// font, unhinted), so text is exact at any size, rotation or shear.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/document.h"
#include "hostsim/fonts.h"
#include "hostsim/geometry.h"
#include "platform/device_context.h"

namespace hostsim {

// The PDF text rendering modes (Tr): 0 fill, 1 stroke, 2 fill then stroke,
// 3 neither, and 4 to 7 the same four adding the glyphs to the clip.
enum class TextRenderMode : int32_t {
  Fill = 0,
  Stroke = 1,
  FillStroke = 2,
  Invisible = 3,
  FillClip = 4,
  StrokeClip = 5,
  FillStrokeClip = 6,
  Clip = 7,
};
// The mode of a number 0 to 7; false for any other number.
bool TextRenderModeFrom(int32_t value, TextRenderMode* mode);

// One glyph: a code of the font and the origin it is drawn from, in the
// run's text space.
struct PlacedGlyph {
  uint32_t code;
  float x;
  float y;
};

// Glyphs of one font at one size. A glyph's outline, in thousandths of the
// em, is scaled by size / 1000 into the text space, moved to its origin and
// mapped to device pixels by `to_device`.
struct GlyphRun {
  const HostFont* font = nullptr;
  float size = 0;
  Matrix to_device = kIdentity;
  std::vector<PlacedGlyph> glyphs;
};

// Colours are 0xAARRGGBB; alpha 0 paints nothing. The stroke is
// `line_width` device pixels wide (0 or less: the thinnest line, one pixel).
struct TextPaint {
  TextRenderMode mode = TextRenderMode::Fill;
  uint32_t fill_argb = 0xFF000000;
  uint32_t stroke_argb = 0xFF000000;
  float line_width = 0;
};

// The codes of encoded text (one byte each, or two big-endian for a
// composite font; a trailing half code is dropped) laid out from the text
// space's origin with the glyphs' advances: along x, or, for vertical
// writing (Identity-V), down the y axis one em a glyph with each glyph's
// vertical origin on the line (ISO 32000-1 9.7.4.3, the default DW2).
std::vector<PlacedGlyph> LayOutCodes(const HostFont& font, const std::string& bytes, float size);

// Appends the outline of the code's glyph at the size, its origin at
// (x, y), in host path points (curves as cubic Bezier points); nothing for
// a glyph without ink. False when the font has no glyph for the code.
bool AppendGlyphOutline(const HostFont& font, uint32_t code, float size, float x, float y,
                        std::vector<PathPoint>* out);

// The outlines of the run's glyphs in device pixels, one figure list;
// glyphs the font lacks add nothing. Empty for a run without a font or with
// a matrix or size that is not finite. With `within`, glyphs whose device
// box, grown by `margin` pixels, misses that rectangle are left out.
std::vector<platform::PathPoint> GlyphRunOutline(const GlyphRun& run, const platform::Rect* within = nullptr,
                                                 float margin = 0);

// The glyphs shown in a clip mode between the start and the end of one text
// object. PDF intersects the clip with their union only when the text
// object ends, so they are gathered here and applied once.
class TextClip {
 public:
  void Add(const std::vector<platform::PathPoint>& outline);
  // Whether a clip-mode run was added (even one without glyphs).
  bool used() const { return used_; }
  // Narrows the device's clip to the union of the gathered glyphs (nonzero
  // winding); text that clipped without glyphs leaves nothing visible.
  // Nothing happens when no clip-mode run was added.
  void Apply(platform::DeviceContext& dc) const;

 private:
  bool used_ = false;
  std::vector<platform::PathPoint> outline_;
};

// Paints the run by the paint's mode; the clip modes add its outline to
// `clip` as well (null: they only paint).
void PaintGlyphRun(platform::DeviceContext& dc, const GlyphRun& run, const TextPaint& paint, TextClip* clip);

}  // namespace hostsim
