// Drawing stand-in: surfaces of pixels, fonts, and a device context that
// draws on a surface with pens, brushes, rectangles, ellipses, lines, text,
// bit blits and filled or stroked paths, keeping a log of its calls that
// tests read. Pixel rules follow the GDI where callers rely on them: a
// rectangle covers left to right - 1, a line leaves out its last pixel, a
// frame is one pixel inside the rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_geometry.h"
#include "platform/user_objects.h"

namespace platform {

// Pixels of one drawing area, 32 bits each, fully opaque once drawn on.
class Surface {
 public:
  // Null when the size is not positive or too large.
  static std::unique_ptr<Surface> Create(int32_t width, int32_t height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // 0xAARRGGBB, not premultiplied; 0 outside the surface.
  uint32_t PixelAt(int32_t x, int32_t y) const;
  // The pixel as a colour (its alpha dropped).
  ColorRef ColorAt(int32_t x, int32_t y) const;
  Picture ToPicture() const;
  // Sets every pixel to the colour (0xAARRGGBB), alpha included.
  void Fill(uint32_t argb);
  // Written as an output is (WriteFileAtomically); *error, when given, says
  // why it was not.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

  void* native() const { return native_; }

 private:
  Surface(void* native, int32_t width, int32_t height) : native_(native), width_(width), height_(height) {}
  void* native_;
  int32_t width_;
  int32_t height_;
};

enum class FontWeight : int32_t { Normal = 400, Bold = 700 };
enum class FontFamilyKind { DontCare, Roman, Swiss, Modern };
inline constexpr int32_t kDefaultCharset = 1;

// What a program asks for, as a logical font: a height above 0 is the cell
// height (ascent plus descent), below 0 the em height, in pixels.
struct FontRequest {
  std::string face_name;
  int32_t height = 0;
  FontWeight weight = FontWeight::Normal;
  bool italic = false;
  int32_t charset = kDefaultCharset;
  FontFamilyKind family = FontFamilyKind::DontCare;
};

// A font matched through the system's font configuration and read with
// FreeType. Advances are the hinted whole-pixel advances; text is measured
// without kerning.
class Font {
 public:
  // Null when no font file can be found or read.
  static std::unique_ptr<Font> Create(const FontRequest& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontRequest& request() const { return request_; }
  // The family that serves the request ("Liberation Sans" for "Arial") and its file.
  const std::string& family_name() const { return family_name_; }
  const std::string& file() const { return file_; }
  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }
  int32_t height() const { return ascent_ + descent_; }
  float em_pixels() const { return em_pixels_; }
  // Width (sum of advances) and height of one line of text.
  Size Measure(const std::u16string& text) const;

  struct Glyph {
    uint32_t index;
    int32_t advance;
  };
  std::vector<Glyph> Layout(const std::u16string& text) const;
  void* native_face() const { return cairo_face_; }

 private:
  Font() = default;
  FontRequest request_;
  std::string family_name_;
  std::string file_;
  float em_pixels_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  void* ft_face_ = nullptr;
  void* cairo_face_ = nullptr;
};

// A dashed pen draws lines 18 pixels on, 6 off (per pen width), as GDI's
// dash; a dotted pen 3 on, 3 off, as GDI's dot.
enum class PenStyle { Solid, Dash, None, Dot };
enum class BackgroundMode { Transparent, Opaque };
// How the pen and the brush of rectangles and of straight one-pixel lines meet
// the pixels under them: Copy paints the colour; NotXor (GDI's R2_NOTXORPEN)
// sets each pixel's red, green and blue to NOT (colour XOR pixel), so drawing
// the same thing twice gives the pixels back exactly (a black pen inverts, a
// white brush changes nothing). Ellipses, paths, text, bitmaps, solid fills
// and sloped or wide patterned lines always paint as Copy.
enum class PenMix { Copy, NotXor };

// Path data for DrawPath: points with their verbs, in surface pixels.
enum class PathVerb { MoveTo, LineTo, BezierTo };
struct PathPoint {
  float x;
  float y;
  PathVerb verb;
  bool close_figure;  // the figure ends here and is closed
};
enum class FillRule { None, EvenOdd, Winding };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
// Colours as 0xAARRGGBB; alpha 0 means nothing is drawn.
struct PathPaint {
  uint32_t fill_argb = 0;
  FillRule fill_rule = FillRule::Winding;
  uint32_t stroke_argb = 0;
  float line_width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 10;
  // Dash lengths in surface pixels, on and off in turn, and how far into
  // them the stroke starts; empty: a solid line.
  std::vector<float> dashes;
  float dash_phase = 0;
};

class DeviceContext {
 public:
  // Draws on the surface, which must outlive the context.
  explicit DeviceContext(Surface* surface);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  Surface* surface() const { return surface_; }
  // Limits drawing to a rectangle of the surface.
  void SetClip(const Rect& clip);
  // Narrows the clip to the rectangle or to the inside of a path (points in
  // surface pixels; a rule of None clips as winding).
  void IntersectClip(const Rect& clip);
  void ClipToPath(const std::vector<PathPoint>& points, FillRule rule);
  // Keeps the clip and returns to it; restores pair with saves, and one
  // without a save does nothing.
  void SaveState();
  void RestoreState();
  // The smallest rectangle holding the area drawing may reach now (GDI's
  // clip box), the whole surface without a clip.
  Rect ClipBox() const;

  // ---- State
  void SelectPen(PenStyle style, int32_t width, ColorRef color);
  void SelectSolidBrush(ColorRef color);
  void SelectNullBrush();
  // The font must outlive its use; null selects none (text then draws nothing).
  void SelectFont(const Font* font);
  void SetTextColor(ColorRef color);
  void SetBackgroundColor(ColorRef color);
  void SetBackgroundMode(BackgroundMode mode);
  void SetPenMix(PenMix mix);
  // What is selected now, so a caller can put it back.
  PenStyle pen_style() const { return pen_style_; }
  int32_t pen_width() const { return pen_width_; }
  ColorRef pen_color() const { return pen_color_; }
  bool brush_is_null() const { return brush_null_; }
  ColorRef brush_color() const { return brush_color_; }
  PenMix pen_mix() const { return pen_mix_; }

  // ---- Drawing
  void FillSolidRect(const Rect& rect, ColorRef color);
  // Outlined with the pen, filled with the brush; a one-pixel dotted pen
  // walks the outline once round from the top-left corner, three on, three
  // off.
  void DrawRectangle(const Rect& rect);
  void DrawEllipse(const Rect& rect);
  // One-pixel frame inside the rectangle in the colour.
  void FrameRect(const Rect& rect, ColorRef color);
  void MoveTo(Point point);
  // Draws with the pen from the current point, leaving out the last pixel.
  void LineTo(Point point);
  // One line of text with its top-left at the point; in opaque mode its
  // cell is filled with the background colour first.
  void DrawTextAt(Point point, const std::u16string& text);
  // Size of the text in the selected font; (0, 0) without one.
  Size MeasureText(const std::u16string& text);
  // Copies the source's pixels at `source_origin` into `dest`.
  void CopyFrom(const Rect& dest, const DeviceContext& source, Point source_origin);
  void DrawBitmap(Point point, const Bitmap& bitmap);
  void DrawIcon(Point point, const Icon& icon);
  void DrawPath(const std::vector<PathPoint>& points, const PathPaint& paint);

  // Every call above, in order, as text ("FillSolidRect 1,1,50,18 0xA0A0A0"),
  // while recording (as a new context is).
  const std::vector<std::string>& calls() const { return calls_; }
  void SetRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }

 private:
  // Paints the picture (alpha blended) with its top-left at the point.
  void PaintPicture(Point point, const Picture& picture);
  void* Cairo() const { return cairo_; }
  void SetSourceColor(ColorRef color);
  void FillPixels(const Rect& rect, ColorRef color);
  void FramePixels(const Rect& rect, ColorRef color);
  // Pen and brush pixels, through the pen mix.
  void MixPixels(const Rect& rect, ColorRef color);
  void InvertPixels(const Rect& rect, ColorRef color);
  void DotOutline(const Rect& ring);

  Surface* surface_;
  void* cairo_ = nullptr;
  PenStyle pen_style_ = PenStyle::Solid;
  int32_t pen_width_ = 1;
  ColorRef pen_color_ = 0;
  bool brush_null_ = false;
  ColorRef brush_color_ = 0xFFFFFF;
  const Font* font_ = nullptr;
  ColorRef text_color_ = 0;
  ColorRef background_color_ = 0xFFFFFF;
  BackgroundMode background_mode_ = BackgroundMode::Opaque;
  PenMix pen_mix_ = PenMix::Copy;
  Point current_{0, 0};
  int32_t saved_states_ = 0;
  std::vector<std::string> calls_;
  bool recording_ = true;
};

// "0xBBGGRR" as six hex digits, for logs.
std::string ColorRefText(ColorRef color);
// "0xAARRGGBB".
std::string ArgbText(uint32_t argb);

}  // namespace platform
