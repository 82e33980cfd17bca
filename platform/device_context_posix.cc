// Surfaces and device contexts over cairo image surfaces; fonts matched with
// fontconfig and read with FreeType.
#include "platform/device_context.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/fontconfig_config.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Largest width or height a surface may have: 32768 pixels.
constexpr int32_t kMaxSurfaceSide = 1 << 15;
// Largest pixel count, 2^28, which is 1 GiB at four bytes per pixel. A 32768 by 32768 request is
// 2^30 pixels and is refused. 32768 by 8192 is exactly 2^28 and is allowed.
constexpr int64_t kMaxSurfacePixels = int64_t{1} << 28;

// The headers keep cairo objects as void pointers; these casts restore their types without any
// check.
cairo_t* AsCairo(void* p) { return static_cast<cairo_t*>(p); }
cairo_surface_t* AsSurface(void* p) { return static_cast<cairo_surface_t*>(p); }

// Takes the 8-bit channel at the shift and scales it to 0..1, so 0xFF gives 1.0 and 0x80 about
// 0.502.
double Channel(uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

// The word is read as alpha in bits 24–31, then red, green and blue. For example, 0x80FF0000 sets
// a half-transparent red source.
void SetArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), Channel(argb, 24));
}

// Writes left,top,right,bottom as the call log shows a rectangle, e.g. "0,0,10,20".
std::string RectText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// %g keeps at most six significant digits and drops trailing zeros, so 2.0f is logged as "2" and
// 1.5f as "1.5".
std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Initialised once, on the first call, by a function-local static. If FreeType fails, the null
// result is kept for the rest of the process, so Font::Create then returns null.
FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
    return lib;
  }();
  return library;
}

// Only the address of this key matters: it names the user-data slot on a cairo font face that
// holds the FreeType face it was built from.
const cairo_user_data_key_t kFaceKey{};

// One font configuration for the process, kept for its whole life.
FcConfig* FontConfiguration() { return ProcessFontConfiguration(); }

// Destroy callback cairo runs when the font face carrying kFaceKey loses its last reference; it
// frees the FreeType face.
void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The enum's numeric value is taken as an OpenType weight, which fontconfig converts with
// FcWeightFromOpenType.
int OpenTypeWeight(FontWeight weight) { return static_cast<int>(weight); }

// The code point at *i, moving *i past it; an unpaired surrogate is U+FFFD.
char32_t NextCodePoint(const std::u16string& text, size_t* i) {
  // Precondition: *i < text.size(). Each call consumes one or two units.
  const char16_t unit = text[(*i)++];
  // A high surrogate counts as a pair only when a low surrogate follows within the string. A high
  // surrogate at the end is left alone.
  if (unit >= 0xD800 && unit < 0xDC00 && *i < text.size() && text[*i] >= 0xDC00 && text[*i] < 0xE000) {
    const char16_t low = text[(*i)++];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  // Either half of a surrogate standing alone becomes U+FFFD. Every other unit is its own code
  // point.
  return unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit;
}

// Replaces the context's path with the points.
void AppendPath(cairo_t* cr, const std::vector<PathPoint>& points) {
  // Clearing first matters because cairo_rectangle and cairo_arc add to whatever path is pending.
  // The fill, stroke or clip that follows must see only these points.
  cairo_new_path(cr);
  for (size_t i = 0; i < points.size(); ++i) {
    const PathPoint& p = points[i];
    // A BezierTo consumes three points: two control points and the end point. With fewer than two
    // points after it, the point is handled as a line or move instead.
    if (p.verb == PathVerb::BezierTo && i + 2 < points.size()) {
      cairo_curve_to(cr, p.x, p.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
      i += 2;
      // For a curve, the close flag is read from its end point, the third of the three.
      if (points[i].close_figure) cairo_close_path(cr);
      continue;
    }
    // With no current point yet, for example a path whose first verb is LineTo, the point starts a
    // figure rather than drawing from nowhere.
    if (p.verb == PathVerb::MoveTo || !cairo_has_current_point(cr)) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
    if (p.close_figure) cairo_close_path(cr);
  }
}

// GDI's dash for a pen of that width: 18 on, 6 off, scaled by the width;
// its dot 3 on, 3 off.
void SetDash(cairo_t* cr, PenStyle style, int32_t width) {
  // For example, a dash pen 2 pixels wide gives 36 on and 12 off, and a dot pen 3 wide gives 9 on
  // and 9 off. Offset 0 restarts the pattern at each stroke.
  const double run = style == PenStyle::Dot ? 3.0 : 18.0;
  const double gap = style == PenStyle::Dot ? 3.0 : 6.0;
  const double dashes[] = {run * width, gap * width};
  cairo_set_dash(cr, dashes, 2, 0);
}

}  // namespace

// Only the low 24 bits are printed, as six hex digits; anything in the top byte is dropped.
std::string ColorRefText(ColorRef color) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return text;
}

// All eight hex digits, so the alpha byte shows first.
std::string ArgbText(uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
  return text;
}

// ---- Surface

std::unique_ptr<Surface> Surface::Create(int32_t width, int32_t height) {
  // Both sides must be positive and within kMaxSurfaceSide, and the area within kMaxSurfacePixels.
  // The area is computed in 64 bits.
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
      int64_t{width} * height > kMaxSurfacePixels) {
    return nullptr;
  }
  // ARGB32 holds premultiplied alpha in native 32-bit words, and a new image surface starts as
  // transparent black.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // On failure cairo hands back an error surface, not null. That surface still has to be
  // destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // The Surface owns the cairo surface from here and destroys it in its destructor.
  return std::unique_ptr<Surface>(new Surface(surface, width, height));
}

Surface::~Surface() { cairo_surface_destroy(AsSurface(native_)); }

uint32_t Surface::PixelAt(int32_t x, int32_t y) const {
  // A pixel outside the surface reads as 0, transparent black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_t* surface = AsSurface(native_);
  // The flush makes drawing still pending in cairo reach memory before the bytes are read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  uint32_t pixel;
  // Each pixel is one native-order 32-bit word, so alpha is in the top byte on any byte order.
  std::memcpy(&pixel, data + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4, 4);
  const uint32_t a = pixel >> 24;
  if (a == 0) return 0;
  if (a == 255) return pixel;
  // Un-premultiplies with rounding, clamped to 255. For example, a stored channel of 64 at alpha
  // 128 gives (64·255 + 64) / 128 = 128.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((pixel >> 16) & 0xFF) << 16) | (un((pixel >> 8) & 0xFF) << 8) | un(pixel & 0xFF);
}

ColorRef Surface::ColorAt(int32_t x, int32_t y) const {
  const uint32_t argb = PixelAt(x, y);
  // Drops alpha and keeps the straight red, green and blue, so a fully transparent pixel reads as
  // black.
  return MakeColorRef(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
}

// Row-major, straight (not premultiplied) ARGB, through PixelAt, so out-of-range rules and
// un-premultiplying match single reads.
Picture Surface::ToPicture() const {
  Picture picture{width_, height_, {}};
  picture.pixels.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) picture.pixels.push_back(PixelAt(x, y));
  }
  return picture;
}

// The SOURCE operator replaces each pixel, alpha included, instead of blending, so Fill(0) clears
// to transparent. The temporary context ignores any DeviceContext's clip.
void Surface::Fill(uint32_t argb) {
  cairo_t* cr = cairo_create(AsSurface(native_));
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetArgb(cr, argb);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// The whole PNG is encoded into memory first, so nothing is written when encoding fails. error may
// be null.
bool Surface::WritePng(const std::string& path, std::string* error) const {
  std::string bytes;
  // A lambda without captures converts to the C function pointer cairo wants. It always reports
  // success, so only the encoder can fail the stream.
  const cairo_write_func_t append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  const cairo_status_t status = cairo_surface_write_to_png_stream(AsSurface(native_), append, &bytes);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot encode the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return WriteFileAtomically(path, bytes, error);
}

// ---- Font

std::unique_ptr<Font> Font::Create(const FontRequest& request) {
  // Flow: build a fontconfig pattern, match it, open the matched file with FreeType, derive pixel
  // metrics, then wrap the face for cairo. Each failure returns null.
  FT_Library library = FreeTypeLibrary();
  FcConfig* config = FontConfiguration();
  if (library == nullptr || config == nullptr) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face_name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(OpenTypeWeight(request.weight)));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Config substitution must come before default substitution, and both before matching, as
  // fontconfig expects. The best match may be of another family, which family_name_ records.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;

  std::unique_ptr<Font> font(new Font());
  font->request_ = request;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  // These strings belong to match, so they are copied into the Font before match is destroyed
  // below.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) font->file_ = reinterpret_cast<char*>(file);
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
    font->family_name_ = reinterpret_cast<char*>(family);
  }
  // When the match has no FC_INDEX, index stays 0, the first face in the file.
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternDestroy(match);
  if (font->file_.empty()) return nullptr;

  FT_Face face = nullptr;
  if (FT_New_Face(library, font->file_.c_str(), index, &face) != 0) return nullptr;
  // A face with no units per em would divide by zero in the em and ascent arithmetic below.
  if (face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  // The cell of a logical font is the Windows ascent plus descent.
  double ascender = face->ascender;
  // FreeType gives the descender as a negative offset; negating it makes a positive distance like
  // usWinDescent.
  double descender = -face->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    ascender = os2->usWinAscent;
    descender = os2->usWinDescent;
  }
  const double units = face->units_per_EM;
  // A positive height is the cell (ascent plus descent), a negative one is the em size itself, and
  // zero keeps 12. Example: height 16 with 2048 units, winAscent 1854 and winDescent 434 gives em
  // 16·2048/2288 ≈ 14.32 and ascent round(12.96) = 13.
  double em = 12;
  if (request.height > 0 && ascender + descender > 0) {
    em = request.height * units / (ascender + descender);
  } else if (request.height < 0) {
    em = -static_cast<double>(request.height);
  }
  font->em_pixels_ = static_cast<float>(em);
  font->ascent_ = static_cast<int32_t>(std::lround(ascender * em / units));
  // For a positive height the descent is what remains (16 − 13 = 3 above), so ascent plus descent
  // is exactly the request. Otherwise it is rounded on its own.
  font->descent_ = request.height > 0 ? request.height - font->ascent_
                                   : static_cast<int32_t>(std::lround(descender * em / units));
  font->ft_face_ = face;

  // The cairo face refers to the FreeType face without owning it. The user data hands ownership to
  // cairo through DoneFace. If attaching fails no callback exists, so the face is freed here by
  // hand.
  cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_DEFAULT);
  if (cairo_font_face_set_user_data(cairo_face, &kFaceKey, face, &DoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairo_face);
    FT_Done_Face(face);
    return nullptr;
  }
  font->cairo_face_ = cairo_face;
  return font;
}

// A cairo context that still has this face selected keeps it alive after the Font is gone.
Font::~Font() {
  // The FreeType face goes with cairo's last reference to its font face.
  if (cairo_face_ != nullptr) cairo_font_face_destroy(static_cast<cairo_font_face_t*>(cairo_face_));
}

// One glyph per code point, with no kerning or shaping; a missing character becomes glyph 0. The
// size is set on every call because it is state on the face itself.
std::vector<Font::Glyph> Font::Layout(const std::u16string& text) const {
  std::vector<Glyph> glyphs;
  FT_Face face = static_cast<FT_Face>(ft_face_);
  if (face == nullptr) return glyphs;
  // At 72 dpi one point equals one pixel, and the size is in 26.6 fixed point. For example, an em
  // of 14.32 becomes 916.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em_pixels_ * 64.0)), 72, 72);
  size_t i = 0;
  while (i < text.size()) {
    const char32_t code = NextCodePoint(text, &i);
    FT_UInt index = FT_Get_Char_Index(face, code);
    // The semi-voiced mark the system's fonts show as a degree sign, which
    // the stand-in fonts have only as the degree sign itself.
    if (index == 0 && code == 0x309C) index = FT_Get_Char_Index(face, 0x00B0);
    int32_t advance = 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
      // The advance is in 26.6; adding 32 before the shift rounds to the nearest pixel, so 7.5 px
      // (480) becomes 8. A glyph that fails to load advances 0.
      advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }
    glyphs.push_back(Glyph{index, advance});
  }
  return glyphs;
}

// The width is the sum of the same rounded advances DrawTextAt uses, so a measured box matches the
// drawn text.
Size Font::Measure(const std::u16string& text) const {
  int32_t width = 0;
  for (const Glyph& glyph : Layout(text)) width += glyph.advance;
  return Size{width, height()};
}

// ---- Device context

DeviceContext::DeviceContext(Surface* surface) : surface_(surface) {
  // The context draws into the surface but does not own it; only the cairo context is destroyed
  // with it.
  cairo_ = cairo_create(AsSurface(surface->native()));
}

DeviceContext::~DeviceContext() { cairo_destroy(AsCairo(cairo_)); }

// Replaces every earlier clip, including those set by IntersectClip and ClipToPath, with this one
// rectangle.
void DeviceContext::SetClip(const Rect& clip) {
  cairo_t* cr = AsCairo(cairo_);
  cairo_reset_clip(cr);
  cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
  cairo_clip(cr);
}

// The new_path drops any leftover path so it cannot join the clip. A negative width or height
// becomes 0, which clips everything away.
void DeviceContext::IntersectClip(const Rect& clip) {
  if (recording_) calls_.push_back("IntersectClip " + RectText(clip));
  cairo_t* cr = AsCairo(cairo_);
  cairo_new_path(cr);
  cairo_rectangle(cr, clip.left, clip.top, std::max(clip.Width(), 0), std::max(clip.Height(), 0));
  cairo_clip(cr);
}

// Intersects with the current clip. The fill rule set here stays on the context; DrawPath sets its
// own before filling.
void DeviceContext::ClipToPath(const std::vector<PathPoint>& points, FillRule rule) {
  if (recording_) calls_.push_back("ClipToPath " + std::to_string(points.size()) + " points" +
                   (rule == FillRule::EvenOdd ? " even-odd" : " winding"));
  cairo_t* cr = AsCairo(cairo_);
  AppendPath(cr, points);
  cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

// Rounds outward to whole pixels, so clip extents 0.5..10.25 give 0..11.
Rect DeviceContext::ClipBox() const {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(AsCairo(cairo_), &x1, &y1, &x2, &y2);
  return Rect{static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
              static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
}

// The counter lets RestoreState skip a restore with no matching save, which cairo would treat as
// an error on the context.
void DeviceContext::SaveState() {
  if (recording_) calls_.push_back("SaveState");
  cairo_save(AsCairo(cairo_));
  ++saved_states_;
}

// Logged even when there is nothing to restore.
void DeviceContext::RestoreState() {
  if (recording_) calls_.push_back("RestoreState");
  if (saved_states_ == 0) return;
  cairo_restore(AsCairo(cairo_));
  --saved_states_;
}

void DeviceContext::SetSourceColor(ColorRef color) {
  // Always opaque; only red, green and blue are read from the ColorRef.
  cairo_set_source_rgb(AsCairo(cairo_), RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0);
}

// Paints through cairo with the current clip and operator. Since the colour is opaque, the covered
// pixels take it outright.
void DeviceContext::FillPixels(const Rect& rect, ColorRef color) {
  if (rect.IsEmpty()) return;
  cairo_t* cr = AsCairo(cairo_);
  SetSourceColor(color);
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr);
}

void DeviceContext::SelectPen(PenStyle style, int32_t width, ColorRef color) {
  pen_style_ = style;
  // Width is at least 1, so a zero-width pen draws one-pixel lines. The style names are picked by
  // the enum's value.
  pen_width_ = std::max(width, 1);
  pen_color_ = color;
  static const char* const kStyles[] = {"solid ", "dash ", "none ", "dot "};
  if (recording_) calls_.push_back(std::string("SelectPen ") + kStyles[static_cast<int>(style)] +
                   std::to_string(pen_width_) + " " + ColorRefText(color));
}

void DeviceContext::SetPenMix(PenMix mix) {
  pen_mix_ = mix;
  if (recording_) calls_.push_back(mix == PenMix::NotXor ? "SetPenMix notxor" : "SetPenMix copy");
}

// Every pen and brush drawing that honours the mix goes through here: the copy mix paints, and
// NotXor flips bits.
void DeviceContext::MixPixels(const Rect& rect, ColorRef color) {
  if (pen_mix_ == PenMix::Copy) {
    FillPixels(rect, color);
  } else {
    InvertPixels(rect, color);
  }
}

void DeviceContext::InvertPixels(const Rect& rect, ColorRef color) {
  // The area is clamped to the surface because pixels are written directly in memory below.
  const Rect on{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, surface_->width()),
                std::min(rect.bottom, surface_->height())};
  if (on.IsEmpty()) return;
  cairo_t* cr = AsCairo(cairo_);
  cairo_surface_t* surface = AsSurface(surface_->native());
  // The flush before the writes and the dirty mark at the end keep cairo's view of the memory in
  // step with them.
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  if (data == nullptr) return;
  const ptrdiff_t stride = cairo_image_surface_get_stride(surface);
  // NOT (colour XOR pixel) is pixel XOR (NOT colour); alpha is kept, so the
  // second drawing restores every bit.
  const uint32_t flip =
      ~(static_cast<uint32_t>(RedOf(color)) << 16 | static_cast<uint32_t>(GreenOf(color)) << 8 |
        static_cast<uint32_t>(BlueOf(color))) &
      0xFFFFFFu;
  const auto invert = [&](const Rect& part, bool test_each) {
    for (int32_t y = part.top; y < part.bottom; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + stride * y);
      for (int32_t x = part.left; x < part.right; ++x) {
        // With a clip that is not rectangles, each pixel centre is tested against it.
        if (test_each && !cairo_in_clip(cr, x + 0.5, y + 0.5)) continue;
        row[x] ^= flip;
      }
    }
  };
  // The clip as rectangles when it is one; pixel by pixel when it is a path.
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  if (clips->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < clips->num_rectangles; ++i) {
      const cairo_rectangle_t& c = clips->rectangles[i];
      // Clip edges round inward, so only pixels wholly inside a clip rectangle flip. A clip x of
      // 2.5 with width 5 covers pixels 3..6.
      const Rect part{std::max(on.left, static_cast<int32_t>(std::ceil(c.x))),
                      std::max(on.top, static_cast<int32_t>(std::ceil(c.y))),
                      std::min(on.right, static_cast<int32_t>(std::floor(c.x + c.width))),
                      std::min(on.bottom, static_cast<int32_t>(std::floor(c.y + c.height)))};
      if (!part.IsEmpty()) invert(part, false);
    }
  } else {
    invert(on, true);
  }
  cairo_rectangle_list_destroy(clips);
  cairo_surface_mark_dirty_rectangle(surface, on.left, on.top, on.Width(), on.Height());
}

void DeviceContext::SelectSolidBrush(ColorRef color) {
  brush_null_ = false;
  brush_color_ = color;
  if (recording_) calls_.push_back("SelectBrush " + ColorRefText(color));
}

void DeviceContext::SelectNullBrush() {
  brush_null_ = true;
  if (recording_) calls_.push_back("SelectBrush none");
}

void DeviceContext::SelectFont(const Font* font) {
  font_ = font;
  if (recording_) calls_.push_back(font != nullptr ? "SelectFont " + font->request().face_name + " " + std::to_string(font->request().height)
                                   : std::string("SelectFont none"));
}

void DeviceContext::SetTextColor(ColorRef color) {
  text_color_ = color;
  if (recording_) calls_.push_back("SetTextColor " + ColorRefText(color));
}

void DeviceContext::SetBackgroundColor(ColorRef color) {
  background_color_ = color;
  if (recording_) calls_.push_back("SetBackgroundColor " + ColorRefText(color));
}

void DeviceContext::SetBackgroundMode(BackgroundMode mode) {
  background_mode_ = mode;
  if (recording_) calls_.push_back(mode == BackgroundMode::Opaque ? "SetBackgroundMode opaque" : "SetBackgroundMode transparent");
}

// Always a plain fill, whatever the pen mix.
void DeviceContext::FillSolidRect(const Rect& rect, ColorRef color) {
  if (recording_) calls_.push_back("FillSolidRect " + RectText(rect) + " " + ColorRefText(color));
  FillPixels(rect, color);
}

void DeviceContext::FrameRect(const Rect& rect, ColorRef color) {
  if (recording_) calls_.push_back("FrameRect " + RectText(rect) + " " + ColorRefText(color));
  FramePixels(rect, color);
}

void DeviceContext::FramePixels(const Rect& rect, ColorRef color) {
  // Four one-pixel strips whose corners overlap; that is harmless for a fill but would undo an
  // inversion, so the mix path in DrawRectangle does not use it.
  if (rect.IsEmpty()) return;
  FillPixels(Rect{rect.left, rect.top, rect.right, rect.top + 1}, color);
  FillPixels(Rect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  FillPixels(Rect{rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  FillPixels(Rect{rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

void DeviceContext::DrawRectangle(const Rect& rect) {
  if (recording_) calls_.push_back("Rectangle " + RectText(rect));
  if (rect.IsEmpty()) return;
  // Only a one-pixel dotted pen is stepped dot by dot; wider dot pens use the solid rings below.
  const bool dotted = pen_style_ == PenStyle::Dot && pen_width_ == 1;
  if (pen_mix_ == PenMix::Copy && !dotted) {
    if (!brush_null_) FillPixels(rect, brush_color_);
    if (pen_style_ == PenStyle::None) return;
    // Nested rings inset by one pixel each, stopping before they cross the middle. For example, a
    // 3-pixel pen on a 5 by 4 rectangle draws 2 rings, as 2·2 < 4 fails.
    for (int32_t i = 0; i < pen_width_ && 2 * i < std::min(rect.Width(), rect.Height()); ++i) {
      FramePixels(Rect{rect.left + i, rect.top + i, rect.right - i, rect.bottom - i}, pen_color_);
    }
    return;
  }
  // Every pixel is met once: a mix that inverts must not meet one twice.
  const int64_t across = std::min<int64_t>(int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top);
  const int32_t rings =
      pen_style_ == PenStyle::None ? 0 : static_cast<int32_t>(std::min<int64_t>(pen_width_, (across + 1) / 2));
  if (!brush_null_) {
    // The brush fills only inside the rings, so no pixel is met by both brush and pen.
    MixPixels(Rect{rect.left + rings, rect.top + rings, rect.right - rings, rect.bottom - rings}, brush_color_);
  }
  for (int32_t i = 0; i < rings; ++i) {
    const Rect ring{rect.left + i, rect.top + i, rect.right - i, rect.bottom - i};
    if (dotted) {
      DotOutline(ring);
      continue;
    }
    MixPixels(Rect{ring.left, ring.top, ring.right, ring.top + 1}, pen_color_);
    // A ring one row high has only its top strip, and one column wide only its left strip. The
    // side strips skip the top and bottom rows.
    if (ring.Height() > 1) MixPixels(Rect{ring.left, ring.bottom - 1, ring.right, ring.bottom}, pen_color_);
    MixPixels(Rect{ring.left, ring.top + 1, ring.left + 1, ring.bottom - 1}, pen_color_);
    if (ring.Width() > 1) MixPixels(Rect{ring.right - 1, ring.top + 1, ring.right, ring.bottom - 1}, pen_color_);
  }
}

void DeviceContext::DotOutline(const Rect& ring) {
  // Clockwise from the top-left pixel, the pattern running on round the
  // corners. Only the part of each side on the surface is walked.
  const int64_t l = ring.left, t = ring.top, r = ring.right - 1, b = ring.bottom - 1;
  const int64_t width = surface_->width(), height = surface_->height();
  int64_t index = 0;
  // A side of n pixels whose k-th is (x0 + k * dx, y0 + k * dy).
  const auto side = [&](int64_t x0, int64_t y0, int64_t dx, int64_t dy, int64_t n) {
    int64_t k0 = 0, k1 = n;
    // Narrows k to the steps whose coordinate lies in [0, limit). For a step of −1, x0 − k ≥ 0
    // gives k ≤ x0, and x0 − k < limit gives k > x0 − limit.
    const auto keep = [&](int64_t start, int64_t delta, int64_t limit) {
      if (delta == 0) {
        if (start < 0 || start >= limit) k1 = k0;
      } else if (delta > 0) {
        k0 = std::max(k0, -start), k1 = std::min(k1, limit - start);
      } else {
        k0 = std::max(k0, start - limit + 1), k1 = std::min(k1, start + 1);
      }
    };
    keep(x0, dx, width);
    keep(y0, dy, height);
    for (int64_t k = k0; k < k1; ++k) {
      if ((index + k) % 6 >= 3) continue;
      const int32_t x = static_cast<int32_t>(x0 + k * dx), y = static_cast<int32_t>(y0 + k * dy);
      MixPixels(Rect{x, y, x + 1, y + 1}, pen_color_);
    }
    index += n;
  };
  // Sides run top (r − l + 1), right (b − t), bottom (r − l) and left (b − t − 1). For a 4 by 3
  // ring that is 4 + 2 + 3 + 1 = 10 pixels, each met once.
  side(l, t, 1, 0, r - l + 1);
  side(r, t + 1, 0, 1, b - t);
  if (b > t) side(r - 1, b, -1, 0, r - l);
  if (r > l) side(l, b - 1, 0, -1, b - t - 1);
}

void DeviceContext::DrawEllipse(const Rect& rect) {
  if (recording_) calls_.push_back("Ellipse " + RectText(rect));
  if (rect.IsEmpty()) return;
  cairo_t* cr = AsCairo(cairo_);
  // The ellipse is inset by half the pen width so the stroke stays inside the rectangle. For
  // example, 20 by 10 with a pen of 2 gives radii 9 and 4.
  const double half = pen_style_ == PenStyle::None ? 0 : pen_width_ / 2.0;
  const double rx = std::max(rect.Width() / 2.0 - half, 0.5);
  const double ry = std::max(rect.Height() / 2.0 - half, 0.5);
  cairo_save(cr);
  cairo_translate(cr, rect.left + rect.Width() / 2.0, rect.top + rect.Height() / 2.0);
  // The arc is built under a scaled matrix that is restored before stroking, so the line width is
  // not stretched with the ellipse.
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  if (!brush_null_) {
    SetSourceColor(brush_color_);
    cairo_fill_preserve(cr);
  }
  if (pen_style_ != PenStyle::None) {
    SetSourceColor(pen_color_);
    cairo_set_line_width(cr, pen_width_);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

void DeviceContext::MoveTo(Point point) {
  if (recording_) calls_.push_back("MoveTo " + std::to_string(point.x) + "," + std::to_string(point.y));
  // Only sets the start of the next LineTo; nothing is drawn or clipped.
  current_ = point;
}

void DeviceContext::LineTo(Point point) {
  if (recording_) calls_.push_back("LineTo " + std::to_string(point.x) + "," + std::to_string(point.y));
  const Point from = current_;
  // The current point moves even when nothing is drawn, such as with no pen or a zero-length line.
  current_ = point;
  if (pen_style_ == PenStyle::None || from == point) return;
  // lead centres a thick line. Width 3 gives lead 1, covering rows y−1..y+1; width 4 covers
  // y−1..y+2.
  const int32_t lead = (pen_width_ - 1) / 2;
  if (pen_style_ == PenStyle::Dot && pen_width_ == 1) {
    // A cosmetic dotted line, pixel by pixel as GDI steps it: three on,
    // three off, from the first pixel.
    const int64_t dx = static_cast<int64_t>(point.x) - from.x;
    const int64_t dy = static_cast<int64_t>(point.y) - from.y;
    // One step per pixel along the longer axis. The end point, step `steps`, is never drawn.
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t width = surface_->width();
    const int64_t height = surface_->height();
    // Only the steps that fall on the surface are walked, so a line from far
    // outside costs no more than one across it.
    int64_t first = 0;
    int64_t last = steps;
    // Solves start + i·delta/steps ∈ [0, limit−1] for i, widened by one step before and two after
    // against floating-point rounding. The per-pixel test below drops any extra steps.
    auto keep_within = [&](int64_t start, int64_t delta, int64_t limit) {
      if (delta == 0) {
        if (start < 0 || start >= limit) last = first;
        return;
      }
      double a = static_cast<double>(-start) * static_cast<double>(steps) / static_cast<double>(delta);
      double b = static_cast<double>(limit - 1 - start) * static_cast<double>(steps) / static_cast<double>(delta);
      if (delta < 0) std::swap(a, b);
      first = std::max(first, static_cast<int64_t>(std::max(std::floor(a) - 1, -1.0)));
      last = std::min(last, static_cast<int64_t>(std::min(std::ceil(b) + 2, static_cast<double>(steps))));
    };
    keep_within(from.x, dx, width);
    keep_within(from.y, dy, height);
    // first may be −1 after widening, so the walk starts at 0 at the earliest. Counting i from the
    // start point keeps the dot pattern's phase when early steps are skipped.
    for (int64_t i = std::max<int64_t>(first, 0); i < last; ++i) {
      if (i % 6 >= 3) continue;
      // i / steps of the way, rounded half away from zero (exact in 128 bits).
      const auto along = [&](int64_t start, int64_t delta) {
        // Rounds i·delta/steps half away from zero by truncating (2·i·delta ± steps) / (2·steps).
        // For example, delta 3, steps 4, i 2 gives 16/8 = 2. Both factors can near 2^32, so 64
        // bits could overflow.
        const __int128 twice = static_cast<__int128>(2) * i * delta + (delta < 0 ? -steps : steps);
        return start + static_cast<int64_t>(twice / (2 * static_cast<__int128>(steps)));
      };
      const int64_t x = along(from.x, dx);
      const int64_t y = along(from.y, dy);
      // Points far outside the surface are passed over without drawing.
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const int32_t px = static_cast<int32_t>(x);
      const int32_t py = static_cast<int32_t>(y);
      MixPixels(Rect{px, py, px + 1, py + 1}, pen_color_);
    }
  } else if (pen_style_ == PenStyle::Dash || pen_style_ == PenStyle::Dot) {
    cairo_t* cr = AsCairo(cairo_);
    // save and restore keep the dash, width and cap from reaching later drawings. The half-pixel
    // offset puts the line through pixel centres.
    cairo_save(cr);
    SetSourceColor(pen_color_);
    cairo_set_line_width(cr, pen_width_);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    SetDash(cr, pen_style_, pen_width_);
    cairo_new_path(cr);
    cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr, point.x + 0.5, point.y + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else if (from.y == point.y) {
    // The end pixel is excluded in either direction. From x 2 to 5 fills 2..4; from 5 to 2 fills
    // 3..5.
    const int32_t x0 = point.x > from.x ? from.x : point.x + 1;
    const int32_t x1 = point.x > from.x ? point.x : from.x + 1;
    MixPixels(Rect{x0, from.y - lead, x1, from.y - lead + pen_width_}, pen_color_);
  } else if (from.x == point.x) {
    const int32_t y0 = point.y > from.y ? from.y : point.y + 1;
    const int32_t y1 = point.y > from.y ? point.y : from.y + 1;
    MixPixels(Rect{from.x - lead, y0, from.x - lead + pen_width_, y1}, pen_color_);
  } else {
    // The width and cap set here stay on the context; the later cairo drawings shown set their own
    // width before stroking.
    cairo_t* cr = AsCairo(cairo_);
    SetSourceColor(pen_color_);
    cairo_set_line_width(cr, pen_width_);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr, point.x + 0.5, point.y + 0.5);
    cairo_stroke(cr);
  }
}

void DeviceContext::DrawTextAt(Point point, const std::u16string& text) {
  // Logged before the checks, so empty text and text with no font still appear in the log.
  if (recording_) calls_.push_back("DrawText " + std::to_string(point.x) + "," + std::to_string(point.y) + " \"" +
                   Utf8FromUtf16(text) + "\"");
  if (font_ == nullptr || text.empty()) return;
  const std::vector<Font::Glyph> layout = font_->Layout(text);
  int32_t width = 0;
  for (const Font::Glyph& g : layout) width += g.advance;
  if (background_mode_ == BackgroundMode::Opaque) {
    // The opaque box spans the summed advances by the font's height, from the given top-left
    // point.
    FillPixels(Rect{point.x, point.y, point.x + width, point.y + font_->height()}, background_color_);
  }
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(layout.size());
  double x = point.x;
  // The point is the top-left of the text cell, so the baseline sits one ascent below it.
  const double baseline = point.y + font_->ascent();
  for (const Font::Glyph& g : layout) {
    glyphs.push_back(cairo_glyph_t{g.index, x, baseline});
    x += g.advance;
  }
  cairo_t* cr = AsCairo(cairo_);
  cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(font_->native_face()));
  // The cairo font size in pixels equals the em size given to FreeType at 72 dpi, so the glyphs
  // match the advances from Layout.
  cairo_set_font_size(cr, font_->em_pixels());
  SetSourceColor(text_color_);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

Size DeviceContext::MeasureText(const std::u16string& text) {
  if (recording_) calls_.push_back("MeasureText \"" + Utf8FromUtf16(text) + "\"");
  // With no font selected the size is 0 by 0.
  return font_ != nullptr ? font_->Measure(text) : Size{};
}

void DeviceContext::CopyFrom(const Rect& dest, const DeviceContext& source, Point source_origin) {
  if (recording_) calls_.push_back("CopyFrom " + RectText(dest) + " from " + std::to_string(source_origin.x) + "," +
                   std::to_string(source_origin.y));
  if (dest.IsEmpty()) return;
  cairo_t* cr = AsCairo(cairo_);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The offset puts the source_origin pixel at dest's top-left. For example, dest starting at
  // 10,10 with origin 3,4 copies source pixel 3,4 there. SOURCE replaces pixels, alpha included,
  // within dest and the clip.
  cairo_set_source_surface(cr, AsSurface(source.surface_->native()), dest.left - source_origin.x,
                           dest.top - source_origin.y);
  cairo_rectangle(cr, dest.left, dest.top, dest.Width(), dest.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

void DeviceContext::DrawBitmap(Point point, const Bitmap& bitmap) {
  const Picture& picture = bitmap.picture();
  if (recording_) calls_.push_back("DrawBitmap " + std::to_string(point.x) + "," + std::to_string(point.y) + " " +
                   std::to_string(picture.width) + "x" + std::to_string(picture.height));
  PaintPicture(point, picture);
}

void DeviceContext::DrawIcon(Point point, const Icon& icon) {
  const Picture& picture = icon.picture();
  if (recording_) calls_.push_back("DrawIcon " + std::to_string(point.x) + "," + std::to_string(point.y) + " " +
                   std::to_string(picture.width) + "x" + std::to_string(picture.height));
  PaintPicture(point, picture);
}

void DeviceContext::PaintPicture(Point point, const Picture& picture) {
  // A picture that Surface::Create refuses, such as an empty one, is skipped without drawing.
  std::unique_ptr<Surface> copy = Surface::Create(picture.width, picture.height);
  if (copy == nullptr) return;
  cairo_surface_t* surface = AsSurface(copy->native());
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.At(x, y);
      const uint32_t a = p >> 24;
      // Premultiplies for cairo with rounding. For example, 0x80FF0000 stores red (255·128 + 127)
      // / 255 = 128.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      const uint32_t value =
          (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
      std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4, &value, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_t* cr = AsCairo(cairo_);
  cairo_set_source_surface(cr, surface, point.x, point.y);
  // Painted with the context's current operator and clip, so translucent pixels blend over what is
  // there.
  cairo_paint(cr);
}

namespace {

// The dashes as the call log shows them: nothing for a solid line.
std::string DashText(const PathPaint& paint) {
  if (paint.dashes.empty()) return "";
  std::string text = " dash";
  for (float length : paint.dashes) text += " " + FloatText(length);
  return text + " phase " + FloatText(paint.dash_phase);
}

// Dash lengths cairo can paint, or none (a solid line) for an array that
// has no length to show (every length 0, one not finite or negative) or
// whose cycle is under a pixel: such a line looks solid, and thousands of
// dashes a pixel along a long path would stall the picture.
std::vector<double> PaintableDashes(const std::vector<float>& lengths) {
  // A dash cycle is the sum of its lengths. An empty array sums to 0, which means a solid line.
  double cycle = 0;
  for (float length : lengths) {
    if (!std::isfinite(length) || length < 0) return {};
    cycle += length;
  }
  // cairo repeats an odd-length array with on and off swapped, so the real cycle is twice the sum.
  // {0.3} gives 0.6 and is dropped; {0.3, 0.4, 0.5} gives 2.4 and is kept.
  if (lengths.size() % 2 != 0) cycle *= 2;
  if (!(cycle >= 1)) return {};
  return std::vector<double>(lengths.begin(), lengths.end());
}

}  // namespace

void DeviceContext::DrawPath(const std::vector<PathPoint>& points, const PathPaint& paint) {
  // These names are indexed by the enums' values, in the order the log prints them.
  static const char* const kRules[] = {"none", "even-odd", "winding"};
  static const char* const kCaps[] = {"butt", "round", "square"};
  static const char* const kJoins[] = {"miter", "round", "bevel"};
  if (recording_) calls_.push_back("DrawPath " + std::to_string(points.size()) + " points fill " + ArgbText(paint.fill_argb) + " " +
                   kRules[static_cast<int>(paint.fill_rule)] + " stroke " + ArgbText(paint.stroke_argb) + " width " +
                   FloatText(paint.line_width) + " cap " + kCaps[static_cast<int>(paint.cap)] + " join " +
                   kJoins[static_cast<int>(paint.join)] + DashText(paint));
  if (points.empty()) return;
  cairo_t* cr = AsCairo(cairo_);
  AppendPath(cr, points);
  // A fill needs a rule and a nonzero alpha. The path is preserved so the stroke can use it.
  if (paint.fill_rule != FillRule::None && (paint.fill_argb >> 24) != 0) {
    cairo_set_fill_rule(cr, paint.fill_rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    SetArgb(cr, paint.fill_argb);
    cairo_fill_preserve(cr);
  }
  // A width that is zero, negative or NaN fails the test, so there is no stroke.
  if ((paint.stroke_argb >> 24) != 0 && paint.line_width > 0) {
    static const cairo_line_cap_t kCairoCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t kCairoJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                    CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_width(cr, paint.line_width);
    cairo_set_line_cap(cr, kCairoCaps[static_cast<int>(paint.cap)]);
    cairo_set_line_join(cr, kCairoJoins[static_cast<int>(paint.join)]);
    // A miter limit below 1 means none longer than the line is wide.
    cairo_set_miter_limit(cr, std::isfinite(paint.miter_limit) ? std::max(paint.miter_limit, 1.0f) : 10.0);
    const std::vector<double> dashes = PaintableDashes(paint.dashes);
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()),
                   dashes.empty() || !std::isfinite(paint.dash_phase) ? 0.0 : paint.dash_phase);
    SetArgb(cr, paint.stroke_argb);
    cairo_stroke_preserve(cr);
    // The context's other lines are solid, with the default limit.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_miter_limit(cr, 10);
  }
  // Clears the path so the next drawing or clip does not pick it up.
  cairo_new_path(cr);
}

}  // namespace platform
