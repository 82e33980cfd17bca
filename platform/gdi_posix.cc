// The GDI stand-in over cairo image surfaces.
#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "platform/gdi.h"
#include "platform/gdi_font.h"

#ifndef ZV_DEFAULT_SYSTEM_DIR
// Build-time default for the system module directory. At run time the ZV_SYSTEM_DIR environment
// variable takes precedence.
#define ZV_DEFAULT_SYSTEM_DIR "/usr/lib/zelvo/system"
#endif

// The text of a call is made only while the log is on: it costs more than
// many of the calls it describes.
#define ZV_LOG(...)                                   \
  do {                                                \
    if (::platform::GdiCallLogOn()) Log(__VA_ARGS__); \
  } while (0)
// Works like ZV_LOG but calls LogGdiCall directly, for code that is not a GdiContext member and so
// has no Log to call.
#define ZV_LOG_CALL(...)                                                 \
  do {                                                                   \
    if (::platform::GdiCallLogOn()) ::platform::LogGdiCall(__VA_ARGS__); \
  } while (0)

namespace platform {
namespace {

// Largest width, and largest height of either sign, accepted for a DIB section and for a DIB
// passed in.
constexpr int32_t kMaxSide = 32768;
// Cap on a DIB section's pixel bytes, 1 GiB. For example, 32768 by 32768 at 32 bpp needs 4 GiB and
// is refused.
constexpr int64_t kMaxBytes = int64_t{1} << 30;

// Call text is appended only while logging is on, and read back through GdiCalls.
std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

// Holds the objects made by the factories here, the stock font included. DeleteGdiObject,
// SelectBitmap and SelectFont refuse pointers not in this set. GdiBrush::Null is never added to
// it.
std::unordered_set<const GdiObject*>& LiveObjects() {
  static std::unordered_set<const GdiObject*> live;
  return live;
}

void Track(const GdiObject* object) { LiveObjects().insert(object); }

void Select(const GdiObject* object, int delta) {
  // Selection counts are what keep a selected object from being deleted. A null object is ignored.
  if (object) object->CountSelection(delta);
}

std::string Num(double v) {
  char text[32];
  // %g keeps six significant digits, so a ColorRef of 16777215 logs as 1.67772e+07.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

std::string RectText(int32_t l, int32_t t, int32_t r, int32_t b) {
  return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

const char* RopName(RasterOp rop) {
  switch (rop) {
    case RasterOp::SrcCopy: return "SRCCOPY";
    case RasterOp::SrcAnd: return "SRCAND";
    case RasterOp::SrcPaint: return "SRCPAINT";
  }
  return "?";
}

// A ColorRef keeps red in its low byte, while bitmap words keep blue there. The bytes are swapped,
// so 0x0000FF (red) becomes 0xFF0000.
uint32_t RgbOfColorRef(ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

void SetCairoColor(cairo_t* cr, ColorRef c) {
  // Red comes from the ColorRef's low byte and blue from its third byte.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0);
}

// The nearest entry of a palette of B, G, R, X words.
int32_t NearestIndex(const std::vector<uint32_t>& palette, uint32_t rgb) {
  // Uses the squared distance over the three channels. Ties keep the lower index, and an empty
  // palette answers 0.
  int32_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int32_t dr = static_cast<int32_t>(palette[i] >> 16 & 0xFF) - static_cast<int32_t>(rgb >> 16 & 0xFF);
    const int32_t dg = static_cast<int32_t>(palette[i] >> 8 & 0xFF) - static_cast<int32_t>(rgb >> 8 & 0xFF);
    const int32_t db = static_cast<int32_t>(palette[i] & 0xFF) - static_cast<int32_t>(rgb & 0xFF);
    const int64_t distance = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// Little-endian, the order of the DIB header fields.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A DIB as StretchDIBits and SetDIBitsToDevice read it.
struct DibView {
  int32_t width = 0;
  int32_t rows = 0;
  bool top_down = false;
  int32_t bpp = 0;
  // Bytes per row, each row rounded up to a multiple of 4.
  int32_t pitch = 0;
  const uint8_t* bits = nullptr;
  // Holds up to 256 palette entries; entries the header does not supply stay 0.
  uint32_t palette[256] = {};

  bool Parse(const void* info_bytes, const void* pixel_bits) {
    const auto* info = static_cast<const uint8_t*>(info_bytes);
    // The header size must be at least 40. Width is read at offset 4, height at 8, bit count at
    // 14, compression at 16 and colours-used at 32. The palette follows the first 40 bytes.
    if (!info || !pixel_bits || ReadLe32(info) < 40) return false;
    width = static_cast<int32_t>(ReadLe32(info + 4));
    const int32_t height = static_cast<int32_t>(ReadLe32(info + 8));
    bpp = info[14] | info[15] << 8;
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // Only uncompressed DIBs, with compression 0, are read.
    if (ReadLe32(info + 16) != 0) return false;  // compressed
    top_down = height < 0;
    rows = top_down ? -height : height;
    // Rows are rounded up to 32 bits. A width of 10 takes 4 bytes per row at 1 bpp and 32 bytes at
    // 24 bpp.
    pitch = static_cast<int32_t>((int64_t{width} * bpp + 31) / 32 * 4);
    bits = static_cast<const uint8_t*>(pixel_bits);
    if (bpp <= 8) {
      uint32_t used = ReadLe32(info + 32);
      const uint32_t full = 1u << bpp;
      // A colours-used count of 0, or one larger than the bit depth allows, means the full 2^bpp
      // entries.
      if (used == 0 || used > full) used = full;
      // Each entry's fourth byte is dropped, leaving 0x00RRGGBB like the pixels of 24 and 32 bpp.
      for (uint32_t i = 0; i < used; ++i) palette[i] = ReadLe32(info + 40 + 4 * i) & 0xFFFFFF;
    }
    return true;
  }
  // Row r counted from the top.
  const uint8_t* Row(int32_t r) const { return bits + static_cast<size_t>(top_down ? r : rows - 1 - r) * pitch; }
  uint32_t Pixel(int32_t x, int32_t r) const {
    // No bounds are checked here; callers keep x below width and r below rows. At 1 bpp the high
    // bit is the leftmost pixel, so x = 10 reads bit 5 of byte 1.
    const uint8_t* row = Row(r);
    switch (bpp) {
      case 1: return palette[row[x >> 3] >> (7 - (x & 7)) & 1];
      case 8: return palette[row[x]];
      case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      default: return ReadLe32(row + 4 * x) & 0xFFFFFF;
    }
  }
};

uint32_t ApplyRop(uint32_t dest, uint32_t src, RasterOp rop) {
  // Only AND and OR combine with the destination. SRCCOPY, and any other value, yields the source.
  switch (rop) {
    case RasterOp::SrcAnd: return dest & src;
    case RasterOp::SrcPaint: return dest | src;
    default: return src;
  }
}

// The source spans of one destination pixel for an area-averaging stretch:
// source positions first..last with weights in 1/65536. An enlarged axis
// gives each source pixel whole destination pixels (the one under a
// destination pixel's centre), so two-colour sources stay two-coloured; a
// reduced axis averages the area each destination pixel covers.
struct AreaSpan {
  // The first source index, counted from the source rectangle's origin, together with one weight
  // per source pixel from there on.
  int64_t first;
  std::vector<int32_t> weights;
};

// Spans of destination pixels first..first+count-1 of `dest`, mapping `src`
// source pixels, each cut to the source positions lo..hi-1 that hold pixels
// (the others weigh nothing).
std::vector<AreaSpan> AreaSpans(int64_t dest, int64_t src, int64_t first, int64_t count, int64_t lo, int64_t hi) {
  std::vector<AreaSpan> spans(static_cast<size_t>(count));
  // For enlarging, each destination pixel takes the source pixel under its centre,
  // floor((2i+1)*src/(2*dest)). With dest 4 and src 2, pixels 0 and 1 read source 0 while pixels 2
  // and 3 read source 1. These spans are not cut to lo..hi; the caller's fetch skips missing
  // pixels.
  if (dest >= src) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t s = (2 * (first + i) + 1) * src / (2 * dest);
      spans[static_cast<size_t>(i)] = AreaSpan{s, {65536}};
    }
    return spans;
  }
  // When reducing, destination pixel i covers source [i*scale, (i+1)*scale). With src 3 and dest 2
  // (scale 1.5), pixel 0 weighs source 0 at 43691 and source 1 at 21845.
  const double scale = static_cast<double>(src) / static_cast<double>(dest);
  for (int64_t i = 0; i < count; ++i) {
    const double a = static_cast<double>(first + i) * scale;
    const double b = std::min(static_cast<double>(first + i + 1) * scale, static_cast<double>(src));
    const int64_t from = std::max(static_cast<int64_t>(std::floor(a)), lo);
    // `to` is kept at least `from` and then cut to hi - 1. A span lying wholly outside the DIB
    // gets no weights, and its destination pixel is left unchanged.
    const int64_t to = std::min(std::max(from, static_cast<int64_t>(std::ceil(b)) - 1), hi - 1);
    AreaSpan span{from, {}};
    int32_t total = 0;
    for (int64_t s = from; s <= to; ++s) {
      const double overlap = std::min(b, s + 1.0) - std::max(a, static_cast<double>(s));
      const int32_t w = static_cast<int32_t>(std::lround(std::max(overlap, 0.0) / (b - a) * 65536));
      span.weights.push_back(w);
      total += w;
    }
    // The rounding remainder goes to the last weight only when the span was not cut. Cut spans are
    // normalised later by dividing by their total weight.
    const bool whole = from == static_cast<int64_t>(std::floor(a)) && to == static_cast<int64_t>(std::ceil(b)) - 1;
    if (whole && total != 65536 && !span.weights.empty()) span.weights.back() += 65536 - total;
    spans[static_cast<size_t>(i)] = std::move(span);
  }
  return spans;
}

// A rectangle from edges summed in 64 bits, clamped to 32 bits, so
// positions near the limits of an int do not overflow.
Rect ClampedRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  auto clamp = [](int64_t v) {
    // For example, x = INT32_MAX - 5 with width 100 gives a right edge of INT32_MAX instead of
    // wrapping negative.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return Rect{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

// Stays default-constructed until SetWindowsVersion stores a version.
WindowsVersion g_version;

}  // namespace

// ---- Log, objects

const std::vector<std::string>& GdiCalls() { return CallLog(); }
// Only empties the recorded calls; whether logging is on stays as it was.
void ClearGdiCalls() { CallLog().clear(); }
namespace {
// Logging starts off.
bool g_log_on = false;
}  // namespace
void SetGdiCallLog(bool on) { g_log_on = on; }
bool GdiCallLogOn() { return g_log_on; }
void LogGdiCall(std::string text) {
  // Callers of LogGdiCall build their text even when logging is off. Only the ZV_ macros skip that
  // work.
  if (g_log_on) CallLog().push_back(std::move(text));
}
// Drawing here is never batched: only the call is logged.
void GdiFlush() { LogGdiCall("GdiFlush"); }

// The count includes the default pen and brush and the stock font once they exist, since each is
// tracked when made.
int32_t LiveGdiObjects() { return static_cast<int32_t>(LiveObjects().size()); }

bool DeleteGdiObject(GdiObject* object) {
  // Unknown or already deleted pointers answer false and are never touched.
  if (!object || !LiveObjects().count(object)) return false;
  if (object == GdiBrush::Null() || object == GdiFont::Stock()) return true;  // stock objects stay
  // Indexed by the object's kind, so GdiObjectKind's values must run from 0 in this order.
  const char* kinds[] = {"bitmap", "pen", "brush", "region", "font"};
  // An object selected in any context, or held by a saved state, is kept and the call answers
  // false.
  if (object->selections() > 0) {
    ZV_LOG_CALL(std::string("DeleteObject ") + kinds[static_cast<int>(object->kind())] + " (selected: kept)");
    return false;
  }
  ZV_LOG_CALL(std::string("DeleteObject ") + kinds[static_cast<int>(object->kind())]);
  LiveObjects().erase(object);
  delete object;
  return true;
}

// ---- Bitmaps

GdiBitmap* GdiBitmap::CreateDibSection(int32_t width, int32_t height, int32_t bpp, const uint32_t* palette) {
  // A negative height makes the bitmap top-down, and its magnitude is the row count.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return nullptr;
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  // A width of 100 at 24 bpp is 2400 bits, giving a pitch of 300 bytes.
  const int64_t pitch = (int64_t{width} * bpp + 31) / 32 * 4;
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // Oversized bitmaps are refused before any allocation.
  if (pitch * rows > kMaxBytes) return nullptr;
  auto* bitmap = new GdiBitmap;
  bitmap->width_ = width;
  bitmap->height_ = height;
  bitmap->bpp_ = bpp;
  bitmap->pitch_ = static_cast<int32_t>(pitch);
  // Pixels start zeroed, which is black in the default palettes.
  bitmap->bits_.assign(static_cast<size_t>(pitch * rows), 0);
  if (bpp <= 8) {
    const int32_t count = 1 << bpp;
    for (int32_t i = 0; i < count; ++i) {
      // Without a palette, a grey ramp from black to white is made: 0 and 255 at 1 bpp, and i
      // itself at 8 bpp.
      const uint32_t grey = static_cast<uint32_t>(i * 255 / (count - 1));
      // A given palette must hold 2^bpp entries. Each entry is masked to 24 bits.
      bitmap->palette_.push_back(palette ? palette[i] & 0xFFFFFF : grey << 16 | grey << 8 | grey);
    }
  }
  Track(bitmap);
  ZV_LOG_CALL("CreateDIBSection " + std::to_string(width) + "x" + std::to_string(height) + "x" +
             std::to_string(bpp));
  return bitmap;
}

GdiBitmap* GdiBitmap::CreateMonochrome(int32_t width, int32_t height) {
  // Black is index 0 and white index 1, so SetPixel sets a bit for colours nearer white.
  const uint32_t palette[2] = {0, 0xFFFFFF};
  return CreateDibSection(width, height, 1, palette);
}

uint8_t* GdiBitmap::Row(int32_t y) {
  // y counts from the top. A bottom-up bitmap stores its top row last.
  return bits_.data() + static_cast<size_t>(top_down() ? y : rows() - 1 - y) * static_cast<size_t>(pitch_);
}
// The const overload reuses the non-const one, so both map rows the same way.
const uint8_t* GdiBitmap::Row(int32_t y) const { return const_cast<GdiBitmap*>(this)->Row(y); }

uint32_t GdiBitmap::PixelAt(int32_t x, int32_t y) const {
  // Reads outside the bitmap answer black (0). SetPixel likewise ignores writes outside it.
  if (x < 0 || y < 0 || x >= width_ || y >= rows()) return 0;
  const uint8_t* row = Row(y);
  switch (bpp_) {
    case 1: return palette_[static_cast<size_t>(row[x >> 3] >> (7 - (x & 7)) & 1)];
    case 8: return palette_[row[x]];
    case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    default: return ReadLe32(row + 4 * x) & 0xFFFFFF;
  }
}

void GdiBitmap::SetPixel(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= rows()) return;
  uint8_t* row = Row(y);
  switch (bpp_) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // A bit is set when palette index 1 is nearest. With the monochrome palette, 0x808080 is
      // 48387 from white and 49152 from black, so it sets the bit.
      if (NearestIndex(palette_, rgb)) row[x >> 3] |= bit; else row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    // At 8 bpp the nearest palette index is stored, so colours not in the palette are snapped.
    case 8: row[x] = static_cast<uint8_t>(NearestIndex(palette_, rgb)); break;
    case 24:
      row[3 * x] = rgb & 0xFF;
      row[3 * x + 1] = rgb >> 8 & 0xFF;
      row[3 * x + 2] = rgb >> 16 & 0xFF;
      break;
    default:
      row[4 * x] = rgb & 0xFF;
      row[4 * x + 1] = rgb >> 8 & 0xFF;
      row[4 * x + 2] = rgb >> 16 & 0xFF;
      // The fourth byte is cleared, matching what PixelAt's mask and the fast copy paths produce.
      row[4 * x + 3] = 0;
  }
}

GdiPen* GdiPen::Create(int32_t width, ColorRef color) {
  auto* pen = new GdiPen;
  pen->width = width;
  // The top byte of the ColorRef is dropped, as KeptPen and PenStillSet compare the masked colour.
  pen->color = color & 0xFFFFFF;
  Track(pen);
  ZV_LOG_CALL("CreatePen " + std::to_string(width) + " " + Num(color));
  return pen;
}

GdiPen* GdiPen::CreateExtended(uint32_t flags, int32_t width, ColorRef color, std::vector<uint32_t> dashes) {
  auto* pen = new GdiPen;
  pen->flags = flags;
  pen->width = width;
  pen->color = color & 0xFFFFFF;
  // Dashes are kept only for a user-styled pen, whose style is the low nibble. Otherwise they are
  // ignored and cairo strokes solid. cairo_dashes is the same list as doubles for cairo_set_dash.
  if ((flags & 0xF) == kPenUserStyle) {
    pen->dashes = std::move(dashes);
    pen->cairo_dashes.assign(pen->dashes.begin(), pen->dashes.end());
  }
  Track(pen);
  if (GdiCallLogOn()) {
    std::string text = "ExtCreatePen flags=0x" + Hex(flags) + " width=" + std::to_string(width);
    if (!pen->dashes.empty()) {
      text += " dashes=";
      for (size_t i = 0; i < pen->dashes.size(); ++i) text += (i ? "," : "") + std::to_string(pen->dashes[i]);
    }
    LogGdiCall(std::move(text));
  }
  return pen;
}

GdiBrush* GdiBrush::CreateSolid(ColorRef color) {
  auto* brush = new GdiBrush;
  brush->color = color & 0xFFFFFF;
  Track(brush);
  ZV_LOG_CALL("CreateSolidBrush " + Num(color));
  return brush;
}

GdiFont* GdiFont::Create(const GdiFontRequest& request) {
  // The constructor cuts the face to 31 bytes, so the log line shows the cut name.
  auto* font = new GdiFont(request);
  Track(font);
  ZV_LOG_CALL("CreateFontIndirectA \"" + font->request().face + "\" " + std::to_string(request.weight) +
             (request.italic ? " italic" : "") + " charset " + std::to_string(request.charset));
  return font;
}

GdiFont* GdiFont::Stock() {
  // Made and tracked on first call, so it counts in LiveGdiObjects from then on. DeleteGdiObject
  // never deletes it. Weight 700 is what GetTextMetrics reports on a context with no font
  // selected.
  static GdiFont* font = [] {
    GdiFontRequest request;
    request.face = "System";
    request.weight = 700;
    auto* f = new GdiFont(request);
    Track(f);
    return f;
  }();
  return font;
}

GdiBrush* GdiBrush::Null() {
  // The null brush is never tracked. SelectBrush still accepts it, and DeleteGdiObject answers
  // false for it.
  static GdiBrush* brush = [] {
    auto* b = new GdiBrush;
    b->null_brush = true;
    return b;
  }();
  return brush;
}

GdiRegion* GdiRegion::Create(const Rect& rect) {
  auto* region = new GdiRegion;
  // An empty rectangle yields a region with no rectangles, which KindOf calls Null.
  if (!rect.IsEmpty()) region->rects.push_back(rect);
  Track(region);
  ZV_LOG_CALL("CreateRectRgn " + RectText(rect.left, rect.top, rect.right, rect.bottom));
  return region;
}

Rect GdiRegion::Box() const {
  Rect box;
  // Starts from a default Rect, so a region without rectangles answers that default.
  for (const Rect& r : rects) box = Union(box, r);
  return box;
}

// ---- Contexts

struct GdiContext::State {
  // A SaveDC snapshot. Its pen, brush and font each hold a selection count of their own until the
  // level is restored or the context is destroyed.
  bool has_clip;
  std::vector<Rect> clip;
  GdiPen* pen;
  GdiBrush* brush;
  GdiFont* font;
  StretchMode stretch_mode;
  PolyFill fill_mode;
  float miter_limit;
};

struct GdiContext::PathData {
  enum Op { Move, Line, Curve, Close };
  struct Step {
    Op op;
    // Move and Line use index 0 only. Curve uses all three: two control points, then the end
    // point.
    double x[3], y[3];
  };
  // building runs from BeginPath to EndPath. ready runs from EndPath until the path is drawn, made
  // the clip or aborted.
  bool building = false;
  bool ready = false;
  std::vector<Step> steps;
  // Set by WidenPath together with a snapshot of the pen's flags, width and dashes at that moment.
  // Later pen changes do not alter the widened path.
  bool widened = false;
  uint32_t widen_flags = 0;
  int32_t widen_width = 1;
  std::vector<double> widen_dashes;
};

// What the last line drawn left set on the kept cairo context, one saved
// level above its fresh state: a run of lines with the same pen (each made
// anew by its caller), clip and miter limit sets them once, as a caller
// stroking many lines through one cairo context does.
struct GdiContext::KeptPen {
  // When set, a cairo_save is open on the kept context with this pen, miter limit and clip
  // applied.
  bool set = false;
  uint32_t flags = 0;
  int32_t width = 0;
  ColorRef color = 0;
  std::vector<double> dashes;
  float miter_limit = 0;
  bool has_clip = false;
  std::vector<Rect> clip;
};

namespace {
GdiPen* DefaultPen() {
  // A one-pixel black pen, made once and tracked. Every context selects it at construction, so it
  // is never deleted while a context lives.
  static GdiPen* pen = GdiPen::Create(1, 0);
  return pen;
}
GdiBrush* DefaultBrush() {
  // A white solid brush, shared by every context in the same way as the default pen.
  static GdiBrush* brush = GdiBrush::CreateSolid(0xFFFFFF);
  return brush;
}
}  // namespace

GdiContext::GdiContext(GdiContextType type, GdiTechnology technology)
    : type_(type), technology_(technology), pen_(DefaultPen()), brush_(DefaultBrush()), path_(new PathData),
      kept_pen_(new KeptPen) {
  // font_ starts null, which every font method reads as the stock font.
  Select(pen_, 1);
  Select(brush_, 1);
}

GdiContext::~GdiContext() {
  // Releases the selection counts of the current objects and of every saved level. own_ belongs to
  // the context and is deleted with it.
  Select(pen_, -1);
  Select(brush_, -1);
  Select(font_, -1);
  Select(bitmap_, -1);
  for (State& s : saved_) {
    Select(s.pen, -1);
    Select(s.brush, -1);
    Select(s.font, -1);
  }
  if (own_) {
    LiveObjects().erase(own_);
    delete own_;
  }
  delete path_;
  // DropCairo writes kept_pen_->set, so it must run before kept_pen_ is deleted.
  DropCairo();
  delete kept_pen_;
}

GdiContext* GdiContext::CreateDisplay(int32_t width, int32_t height) {
  // The screen is a top-down 32-bit bitmap, so drawing on it takes Draw's in-place path.
  GdiBitmap* pixels = GdiBitmap::CreateDibSection(width, -height, 32);
  if (!pixels) return nullptr;
  auto* dc = new GdiContext(GdiContextType::Display, GdiTechnology::RasterDisplay);
  dc->own_ = pixels;
  // Filled with 0xFF bytes, so the screen starts white.
  for (int32_t y = 0; y < height; ++y) std::memset(pixels->Row(y), 0xFF, static_cast<size_t>(pixels->pitch()));
  ZV_LOG_CALL("CreateDisplayDC " + std::to_string(width) + "x" + std::to_string(height));
  return dc;
}

GdiContext* GdiContext::CreateMemory() {
  auto* dc = new GdiContext(GdiContextType::Memory, GdiTechnology::RasterDisplay);
  // A memory context starts with a 1x1 monochrome bitmap, both owned and selected, as GDI's
  // compatible context does. Target is bitmap_ for memory contexts.
  dc->own_ = GdiBitmap::CreateMonochrome(1, 1);
  dc->bitmap_ = dc->own_;
  Select(dc->bitmap_, 1);
  ZV_LOG_CALL("CreateCompatibleDC");
  return dc;
}

GdiContext* GdiContext::CreatePrinter(const PrinterProfile& profile) {
  GdiBitmap* page = GdiBitmap::CreateDibSection(profile.width, -profile.height, 32);
  if (!page) return nullptr;
  // Typed Display so that Target is the owned page. The technology comes from the profile.
  auto* dc = new GdiContext(GdiContextType::Display,
                            profile.plotter ? GdiTechnology::Plotter : GdiTechnology::RasterPrinter);
  dc->profile_ = profile;
  dc->own_ = page;
  // The page starts white.
  for (int32_t y = 0; y < page->rows(); ++y) std::memset(page->Row(y), 0xFF, static_cast<size_t>(page->pitch()));
  ZV_LOG_CALL("CreatePrinterDC");
  return dc;
}

GdiContext* GdiContext::CreateEnhancedMetafile() {
  // A metafile context has no bitmap, so Target is null. Drawing, clipping to the device and
  // GetDeviceCaps' sizes fall to their no-target answers.
  auto* dc = new GdiContext(GdiContextType::EnhancedMetafile, GdiTechnology::RasterDisplay);
  ZV_LOG_CALL("CreateEnhMetaFile");
  return dc;
}

void GdiContext::Log(std::string text) const { LogGdiCall(std::move(text)); }

int32_t GdiContext::GetDeviceCaps(GdiCap cap) const {
  const bool printer = technology_ == GdiTechnology::RasterPrinter || technology_ == GdiTechnology::Plotter;
  int32_t value = 0;
  switch (cap) {
    case GdiCap::Technology: value = static_cast<int32_t>(technology_); break;
    // Printers answer from the profile, and a display from its own bitmap. Memory and metafile
    // contexts report fixed 1920x1080 pixels and 508x286 mm.
    case GdiCap::HorzRes: value = printer ? profile_.width : own_ && type_ == GdiContextType::Display ? own_->width() : 1920; break;
    case GdiCap::VertRes: value = printer ? profile_.height : own_ && type_ == GdiContextType::Display ? own_->rows() : 1080; break;
    case GdiCap::BitsPixel: value = printer ? profile_.bpp : 32; break;
    case GdiCap::HorzSize: value = printer ? profile_.width_mm : 508; break;
    case GdiCap::VertSize: value = printer ? profile_.height_mm : 286; break;
  }
  ZV_LOG("GetDeviceCaps " + std::to_string(static_cast<int>(cap)) + " = " + std::to_string(value));
  return value;
}

GdiBitmap* GdiContext::SelectBitmap(GdiBitmap* bitmap) {
  // Only memory contexts accept a bitmap, and it must be live. The first call returns the 1x1
  // bitmap the context started with.
  if (type_ != GdiContextType::Memory || !bitmap || !LiveObjects().count(bitmap)) return nullptr;
  ZV_LOG("SelectObject bitmap " + std::to_string(bitmap->width()) + "x" + std::to_string(bitmap->height()) + "x" +
      std::to_string(bitmap->bpp()));
  GdiBitmap* old = bitmap_;
  Select(old, -1);
  bitmap_ = bitmap;
  Select(bitmap_, 1);
  return old;
}

GdiPen* GdiContext::SelectPen(GdiPen* pen) {
  // Pens and brushes are not checked against the live set, only for null.
  if (!pen) return nullptr;
  ZV_LOG("SelectObject pen");
  GdiPen* old = pen_;
  Select(old, -1);
  pen_ = pen;
  Select(pen_, 1);
  return old;
}

GdiBrush* GdiContext::SelectBrush(GdiBrush* brush) {
  if (!brush) return nullptr;
  ZV_LOG(brush->null_brush ? "SelectObject null brush" : "SelectObject brush");
  GdiBrush* old = brush_;
  Select(old, -1);
  brush_ = brush;
  Select(brush_, 1);
  return old;
}

GdiFont* GdiContext::SelectFont(GdiFont* font) {
  if (!font || !LiveObjects().count(font)) return nullptr;
  ZV_LOG("SelectObject font");
  GdiFont* old = font_;
  Select(old, -1);
  font_ = font;
  Select(font_, 1);
  // The stock system font stands for "none selected" (null).
  return old ? old : GdiFont::Stock();
}

GdiBitmap* GdiContext::CreateCompatibleBitmap(int32_t width, int32_t height) {
  ZV_LOG("CreateCompatibleBitmap " + std::to_string(width) + "x" + std::to_string(height));
  GdiBitmap* bitmap = GdiBitmap::CreateDibSection(width, -height, 32);
  // A top-down 32-bit bitmap, so drawing on it once selected goes in place. It is flagged as not a
  // DIB section.
  if (bitmap) bitmap->dib_section_ = false;
  return bitmap;
}

int32_t GdiContext::SaveDC() {
  // The new level takes its own counts on the current pen, brush and font, so these cannot be
  // deleted until the level goes. The answer is the new depth, starting at 1.
  saved_.push_back(State{has_clip_, clip_, pen_, brush_, font_, stretch_mode_, fill_mode_, miter_limit_});
  Select(pen_, 1);
  Select(brush_, 1);
  Select(font_, 1);
  ZV_LOG("SaveDC = " + std::to_string(saved_.size()));
  return static_cast<int32_t>(saved_.size());
}

bool GdiContext::RestoreDC(int32_t level) {
  const int32_t count = static_cast<int32_t>(saved_.size());
  // With three saved levels, level -1 returns to level 3 and level 2 returns to level 2,
  // discarding levels 2 and 3.
  const int32_t target = level < 0 ? count + level + 1 : level;  // the state to return to, 1-based
  if (target < 1 || target > count || level == 0) {
    ZV_LOG("RestoreDC " + std::to_string(level) + " = 0");
    return false;
  }
  State state = saved_[static_cast<size_t>(target - 1)];
  // Counts are released for every discarded level, the target level included, since its state
  // becomes current below.
  for (int32_t i = target - 1; i < count; ++i) {
    Select(saved_[static_cast<size_t>(i)].pen, -1);
    Select(saved_[static_cast<size_t>(i)].brush, -1);
    Select(saved_[static_cast<size_t>(i)].font, -1);
  }
  saved_.resize(static_cast<size_t>(target - 1));
  // The current objects' counts are released before the restored ones are taken. An object in both
  // ends with its count unchanged.
  Select(pen_, -1);
  Select(brush_, -1);
  Select(font_, -1);
  has_clip_ = state.has_clip;
  clip_ = state.clip;
  pen_ = state.pen;
  brush_ = state.brush;
  font_ = state.font;
  Select(pen_, 1);
  Select(brush_, 1);
  Select(font_, 1);
  stretch_mode_ = state.stretch_mode;
  fill_mode_ = state.fill_mode;
  miter_limit_ = state.miter_limit;
  ZV_LOG("RestoreDC " + std::to_string(level) + " = 1");
  return true;
}

StretchMode GdiContext::SetStretchBltMode(StretchMode mode) {
  ZV_LOG(mode == StretchMode::Halftone ? "SetStretchBltMode HALFTONE" : "SetStretchBltMode COLORONCOLOR");
  const StretchMode old = stretch_mode_;
  stretch_mode_ = mode;
  return old;
}

PolyFill GdiContext::SetPolyFillMode(PolyFill mode) {
  ZV_LOG(mode == PolyFill::Winding ? "SetPolyFillMode WINDING" : "SetPolyFillMode ALTERNATE");
  const PolyFill old = fill_mode_;
  fill_mode_ = mode;
  return old;
}

float GdiContext::SetMiterLimit(float limit) {
  ZV_LOG("SetMiterLimit " + Num(limit));
  const float old = miter_limit_;
  // The kept pen compares the miter limit, so a new limit takes effect on the next line drawn.
  miter_limit_ = limit;
  return old;
}

// ---- Clipping

namespace {

std::vector<Rect> IntersectRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  // Every pairwise intersection is kept, sorted by top then left. Nothing is merged, so
  // overlapping input can give overlapping output.
  std::vector<Rect> out;
  for (const Rect& x : a)
    for (const Rect& y : b) {
      const Rect r = Intersect(x, y);
      if (!r.IsEmpty()) out.push_back(r);
    }
  std::sort(out.begin(), out.end(), [](const Rect& p, const Rect& q) {
    return p.top != q.top ? p.top < q.top : p.left < q.left;
  });
  return out;
}

RegionKind KindOf(const std::vector<Rect>& rects) {
  return rects.empty() ? RegionKind::Null : rects.size() == 1 ? RegionKind::Simple : RegionKind::Complex;
}

}  // namespace

std::vector<Rect> GdiContext::ClipRects() const {
  GdiBitmap* target = Target();
  const Rect device{0, 0, target ? target->width() : 0, target ? target->rows() : 0};
  // Without a clip, the answer is the whole device rectangle. With one, the clip rectangles are
  // cut to it. No target gives an empty device and no rectangles.
  if (!has_clip_) return device.IsEmpty() ? std::vector<Rect>{} : std::vector<Rect>{device};
  return IntersectRects(clip_, {device});
}

RegionKind GdiContext::SelectClipRgn(const GdiRegion* region) {
  if (region) {
    has_clip_ = true;
    // The region's rectangles are copied, so later changes to the region do not move the clip. The
    // answer is the kind after cutting to the device.
    clip_ = region->rects;
  } else {
    has_clip_ = false;
    clip_.clear();
  }
  ZV_LOG(region ? "SelectClipRgn " + std::to_string(clip_.size()) + " rects" : "SelectClipRgn null");
  return KindOf(ClipRects());
}

int32_t GdiContext::GetClipRgn(GdiRegion* region) const {
  ZV_LOG(std::string("GetClipRgn = ") + (has_clip_ ? "1" : "0"));
  if (!has_clip_ || !region) return 0;
  // The stored clip is copied as it is, not cut to the device.
  region->rects = clip_;
  return 1;
}

RegionKind GdiContext::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ZV_LOG("IntersectClipRect " + RectText(left, top, right, bottom));
  const Rect r{left, top, right, bottom};
  // Without a clip, the intersection starts from the device rectangle, so the result never reaches
  // beyond the bitmap.
  clip_ = IntersectRects(has_clip_ ? clip_ : ClipRects(), {r});
  has_clip_ = true;
  return KindOf(clip_);
}

ClipBox GdiContext::GetClipBox() const {
  const std::vector<Rect> rects = ClipRects();
  Rect box;
  for (const Rect& r : rects) box = Union(box, r);
  ZV_LOG("GetClipBox " + RectText(box.left, box.top, box.right, box.bottom));
  return ClipBox{KindOf(rects), box};
}

std::vector<Rect> GdiContext::GetRegionData() const { return ClipRects(); }

bool GdiContext::InClip(int32_t x, int32_t y) const {
  // Tests the stored clip only. Device bounds are not checked here.
  if (!has_clip_) return true;
  for (const Rect& r : clip_)
    if (r.Contains(Point{x, y})) return true;
  return false;
}

void GdiContext::ClipToRegion(void* cairo) const {
  if (!has_clip_) return;
  auto* cr = static_cast<cairo_t*>(cairo);
  cairo_new_path(cr);
  // All rectangles go into one path filled with the winding rule, so overlapping rectangles clip
  // as their union.
  for (const Rect& r : clip_) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

// Memory contexts draw on their selected bitmap, and the others on the bitmap they own.
GdiBitmap* GdiContext::Target() const { return type_ == GdiContextType::Memory ? bitmap_ : own_; }

uint32_t GdiContext::PixelAt(int32_t x, int32_t y) const {
  GdiBitmap* target = Target();
  return target ? target->PixelAt(x, y) : 0;
}

namespace {

// A cairo surface holding a copy of the bitmap's pixels, or null when cairo
// cannot make one of its size.
cairo_surface_t* FilledSurface(const GdiBitmap& target) {
  // RGB24 ignores each word's top byte. PixelAt already gives 0x00RRGGBB for every bit depth, so
  // any bitmap converts to cairo's layout.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, target.width(), target.rows());
  uint8_t* data = cairo_image_surface_get_data(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !data) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < target.rows(); ++y)
    for (int32_t x = 0; x < target.width(); ++x) {
      const uint32_t v = target.PixelAt(x, y);
      std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride) + 4 * static_cast<size_t>(x), &v, 4);
    }
  // The data was written directly, so cairo is told before drawing on or encoding it.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

bool GdiContext::WritePng(const std::string& path) const {
  // Goes through a copy, so bitmaps of any depth and either row order can be written.
  GdiBitmap* target = Target();
  if (!target) return false;
  cairo_surface_t* surface = FilledSurface(*target);
  if (!surface) return false;
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void* GdiContext::DirectCairo(GdiBitmap* target) {
  // The cached context is reused while the target's bits, size and pitch stay the same. Selecting
  // another bitmap rebuilds it.
  if (cairo_ && cairo_bits_ == target->bits() && cairo_width_ == target->width() && cairo_rows_ == target->rows() &&
      cairo_pitch_ == target->pitch()) {
    return cairo_;
  }
  DropCairo();
  // Only 32-bit top-down targets reach here. Their pitch of width*4 matches cairo's RGB24 stride,
  // so cairo draws on the bitmap's own memory.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(target->bits(), CAIRO_FORMAT_RGB24, target->width(),
                                                                 target->rows(), target->pitch());
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds it
  // Without antialiasing, strokes and fills set whole pixels as GDI does.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_ = cr;
  cairo_bits_ = target->bits();
  cairo_width_ = target->width();
  cairo_rows_ = target->rows();
  cairo_pitch_ = target->pitch();
  return cr;
}

void GdiContext::DropCairo() {
  if (cairo_) cairo_destroy(static_cast<cairo_t*>(cairo_));
  cairo_ = nullptr;
  cairo_bits_ = nullptr;
  // The save level the kept pen relied on died with the cairo context.
  kept_pen_->set = false;
}

bool GdiContext::PenStillSet() const {
  const KeptPen& kept = *kept_pen_;
  // Settings are compared by value, not by pen identity. A new pen with the same settings, as
  // callers making a pen per line produce, reuses the kept state.
  return kept.set && kept.flags == pen_->flags && kept.width == pen_->width && kept.color == pen_->color &&
         kept.dashes == pen_->cairo_dashes && kept.miter_limit == miter_limit_ && kept.has_clip == has_clip_ &&
         kept.clip == clip_;
}

void GdiContext::ReleasePen(void* cairo) {
  if (!kept_pen_->set) return;
  // Closes the save opened when the pen was kept, returning the context to its fresh state.
  cairo_restore(static_cast<cairo_t*>(cairo));
  kept_pen_->set = false;
}

// Runs `fn` with a cairo context on the target, clipped, without
// anti-aliasing. A 32-bit top-down target is drawn on in place, others
// through a copy.
template <typename Fn>
void GdiContext::Draw(Fn&& fn, bool with_pen) {
  GdiBitmap* target = Target();
  if (!target) return;
  if (target->bpp() == 32 && target->top_down()) {
    // Each drawing starts from a fresh context's state: what it sets is
    // undone by the restore, but for a line's pen and clip, kept for the
    // lines after it while they stay the same.
    auto* cr = static_cast<cairo_t*>(DirectCairo(target));
    cairo_surface_t* surface = cairo_get_target(cr);
    // Pixels may have been written directly since the last drawing, by SetPixel or the memcpy
    // paths, so cairo is told before it draws.
    cairo_surface_mark_dirty(surface);
    // Drawing without a pen always releases a kept pen and opens a fresh save. Drawing with a pen
    // does so only when its settings, clip or miter limit differ from the kept ones.
    if (!with_pen || !PenStillSet()) {
      ReleasePen(cr);
      cairo_save(cr);
      cairo_new_path(cr);
      ClipToRegion(cr);
      if (with_pen) {
        ApplyPen(cr);
        KeptPen& kept = *kept_pen_;
        kept.set = true;
        kept.flags = pen_->flags;
        kept.width = pen_->width;
        kept.color = pen_->color;
        kept.dashes = pen_->cairo_dashes;
        kept.miter_limit = miter_limit_;
        kept.has_clip = has_clip_;
        kept.clip = clip_;
      }
    }
    fn(cr);
    // Drawing with a pen leaves its save open for the next line. The next mismatch or the next
    // drawing without a pen closes it through ReleasePen.
    if (!with_pen) cairo_restore(cr);
    // Clears whatever path fn left, so a reused context starts the next drawing with none.
    cairo_new_path(cr);
    // Flushed so that direct reads of the bitmap see what cairo drew.
    cairo_surface_flush(surface);
    // A context in error draws nothing more: the next drawing makes another.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) DropCairo();
    return;
  }
  // Other targets are drawn on through a copy.
  cairo_surface_t* surface = FilledSurface(*target);
  if (!surface) return;
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ClipToRegion(cr);
  if (with_pen) ApplyPen(cr);
  fn(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Every pixel is written back through SetPixel. On a palette bitmap each pixel snaps to its
  // nearest entry, so a 1 bpp target stays two-coloured.
  for (int32_t y = 0; y < target->rows(); ++y)
    for (int32_t x = 0; x < target->width(); ++x) {
      uint32_t v;
      std::memcpy(&v, data + static_cast<size_t>(y) * static_cast<size_t>(stride) + 4 * static_cast<size_t>(x), 4);
      target->SetPixel(x, y, v & 0xFFFFFF);
    }
  cairo_surface_destroy(surface);
}

// ---- Paths

bool GdiContext::BeginPath() {
  ZV_LOG("BeginPath");
  // Any earlier path, even a ready one, is discarded.
  path_->steps.clear();
  path_->building = true;
  path_->ready = false;
  path_->widened = false;
  return true;
}

bool GdiContext::EndPath() {
  ZV_LOG("EndPath");
  // EndPath with no BeginPath before it fails and leaves the path as it was.
  if (!path_->building) return false;
  path_->building = false;
  path_->ready = true;
  return true;
}

bool GdiContext::AbortPath() {
  path_->steps.clear();
  path_->building = path_->ready = false;
  return true;
}

bool GdiContext::MoveTo(int32_t x, int32_t y) {
  current_ = Point{x, y};
  // While a path is being built, the move is recorded as a step and is not logged.
  if (path_->building) path_->steps.push_back({PathData::Move, {double(x)}, {double(y)}});
  else ZV_LOG("MoveToEx " + std::to_string(x) + "," + std::to_string(y));
  return true;
}

void GdiContext::ApplyPen(void* cairo) const {
  auto* cr = static_cast<cairo_t*>(cairo);
  const bool geometric = (pen_->flags & kPenGeometric) != 0;
  // Cosmetic pens are one pixel wide with butt caps and miter joins. Geometric pens use their
  // width, at least 1.
  cairo_set_line_width(cr, geometric ? std::max(pen_->width, 1) : 1);
  // Cap bits sit in 0xF00 and join bits in 0xF000. A value not matched becomes round.
  const uint32_t cap = pen_->flags & 0xF00, join = pen_->flags & 0xF000;
  cairo_set_line_cap(cr, !geometric ? CAIRO_LINE_CAP_BUTT
                         : cap == kPenEndCapFlat ? CAIRO_LINE_CAP_BUTT
                         : cap == kPenEndCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, !geometric ? CAIRO_LINE_JOIN_MITER
                          : join == kPenJoinMiter ? CAIRO_LINE_JOIN_MITER
                          : join == kPenJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                  : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, miter_limit_);
  // An empty dash list strokes solid.
  cairo_set_dash(cr, pen_->cairo_dashes.data(), static_cast<int>(pen_->cairo_dashes.size()), 0);
  SetCairoColor(cr, pen_->color);
}

bool GdiContext::LineTo(int32_t x, int32_t y) {
  if (path_->building) {
    // While a path is being built, the line is only recorded, in integer coordinates, and nothing
    // is drawn.
    path_->steps.push_back({PathData::Line, {double(x)}, {double(y)}});
    current_ = Point{x, y};
    return true;
  }
  ZV_LOG("LineTo " + std::to_string(x) + "," + std::to_string(y));
  const Point from = current_;
  current_ = Point{x, y};
  // A null pen moves the current position without drawing.
  if (pen_->null_pen) return true;
  // Thin lines are offset by half a pixel, so a one-pixel stroke between integer points covers one
  // row or column. A line from (0,0) to (10,0) runs along y = 0.5 and fills row 0. Geometric pens
  // wider than one pixel are not offset.
  const bool geometric = (pen_->flags & kPenGeometric) != 0 && pen_->width > 1;
  const double offset = geometric ? 0 : 0.5;
  Draw(
      [&](cairo_t* cr) {
        cairo_move_to(cr, from.x + offset, from.y + offset);
        cairo_line_to(cr, x + offset, y + offset);
        cairo_stroke(cr);
      },
      true);
  return true;
}

bool GdiContext::PolyBezierTo(const Point* points, int32_t count) {
  // Points come in threes: two control points and an end point. Any other count fails without
  // adding steps.
  if (!path_->building || count % 3 != 0) return false;
  for (int32_t i = 0; i < count; i += 3)
    path_->steps.push_back({PathData::Curve,
                            {double(points[i].x), double(points[i + 1].x), double(points[i + 2].x)},
                            {double(points[i].y), double(points[i + 1].y), double(points[i + 2].y)}});
  // A count of 0 succeeds without adding anything and leaves the current position.
  if (count) current_ = points[count - 1];
  return true;
}

bool GdiContext::CloseFigure() {
  if (!path_->building) return false;
  path_->steps.push_back({PathData::Close, {0}, {0}});
  return true;
}

bool GdiContext::WidenPath() {
  ZV_LOG("WidenPath");
  // Only a finished path can be widened. The pen is snapshotted now, and the widening itself
  // happens when the path is filled or made the clip.
  if (!path_->ready) return false;
  path_->widened = true;
  path_->widen_flags = pen_->flags;
  path_->widen_width = pen_->width;
  path_->widen_dashes = pen_->cairo_dashes;
  return true;
}

bool GdiContext::DrawPath(bool fill, bool stroke) {
  if (!path_->ready) return false;
  PathData* path = path_;
  // The offset is the same half pixel that LineTo uses for thin strokes. Fills replay with no
  // offset.
  auto replay = [path](cairo_t* cr, double offset) {
    cairo_new_path(cr);
    for (const PathData::Step& s : path->steps) {
      switch (s.op) {
        case PathData::Move: cairo_move_to(cr, s.x[0] + offset, s.y[0] + offset); break;
        case PathData::Line: cairo_line_to(cr, s.x[0] + offset, s.y[0] + offset); break;
        case PathData::Curve:
          cairo_curve_to(cr, s.x[0] + offset, s.y[0] + offset, s.x[1] + offset, s.y[1] + offset, s.x[2] + offset,
                         s.y[2] + offset);
          break;
        case PathData::Close: cairo_close_path(cr); break;
      }
    }
  };
  // A null brush skips the fill and a null pen skips the stroke. The path is still consumed.
  const bool do_fill = fill && !brush_->null_brush;
  const bool do_stroke = stroke && !pen_->null_pen;
  Draw([&](cairo_t* cr) {
    if (do_fill) {
      SetCairoColor(cr, brush_->color);
      // A widened path is filled by stroking its outline in the brush colour. Only the snapshot's
      // width and dashes are applied; caps and joins keep the fresh context's defaults.
      if (path->widened) {
        replay(cr, 0);
        cairo_set_line_width(cr, std::max(path->widen_width, 1));
        cairo_set_dash(cr, path->widen_dashes.data(), static_cast<int>(path->widen_dashes.size()), 0);
        cairo_stroke(cr);
      } else {
        replay(cr, 0);
        // WINDING maps to cairo's winding rule and ALTERNATE to even-odd.
        cairo_set_fill_rule(cr, fill_mode_ == PolyFill::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
      }
    }
    if (do_stroke) {
      const bool geometric = (pen_->flags & kPenGeometric) != 0 && pen_->width > 1;
      // The stroke comes after the fill, so the outline draws over the filled area.
      replay(cr, geometric ? 0 : 0.5);
      ApplyPen(cr);
      cairo_stroke(cr);
    }
  });
  // The path is consumed even when both null objects left nothing to draw.
  path_->ready = false;
  path_->steps.clear();
  return true;
}

bool GdiContext::FillPath() {
  ZV_LOG("FillPath " + std::to_string(path_->steps.size()) + " steps");
  return DrawPath(true, false);
}
bool GdiContext::StrokePath() {
  ZV_LOG("StrokePath " + std::to_string(path_->steps.size()) + " steps");
  return DrawPath(false, true);
}
bool GdiContext::StrokeAndFillPath() {
  ZV_LOG("StrokeAndFillPath " + std::to_string(path_->steps.size()) + " steps");
  return DrawPath(true, true);
}

bool GdiContext::SelectClipPath() {
  ZV_LOG("SelectClipPath RGN_AND");
  GdiBitmap* target = Target();
  if (!path_->ready || !target) return false;
  // The mask covers the target, so the resulting clip never reaches beyond it.
  const int32_t w = target->width(), h = target->rows();
  // The path's inside as a mask, read back as bands of rectangles.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Opaque ink: inside pixels get a nonzero alpha byte and outside pixels stay 0.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for (const PathData::Step& s : path_->steps) {
    switch (s.op) {
      case PathData::Move: cairo_move_to(cr, s.x[0], s.y[0]); break;
      case PathData::Line: cairo_line_to(cr, s.x[0], s.y[0]); break;
      case PathData::Curve: cairo_curve_to(cr, s.x[0], s.y[0], s.x[1], s.y[1], s.x[2], s.y[2]); break;
      case PathData::Close: cairo_close_path(cr); break;
    }
  }
  // Unlike DrawPath, the clip applies the snapshot's caps, joins and the context's miter limit to
  // a widened path.
  if (path_->widened) {
    cairo_set_line_width(cr, std::max(path_->widen_width, 1));
    const uint32_t cap = path_->widen_flags & 0xF00, join = path_->widen_flags & 0xF000;
    cairo_set_line_cap(cr, cap == kPenEndCapFlat ? CAIRO_LINE_CAP_BUTT
                           : cap == kPenEndCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == kPenJoinMiter ? CAIRO_LINE_JOIN_MITER
                            : join == kPenJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                    : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, miter_limit_);
    cairo_set_dash(cr, path_->widen_dashes.data(), static_cast<int>(path_->widen_dashes.size()), 0);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, fill_mode_ == PolyFill::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const uint8_t* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<Rect> inside;
  std::vector<std::pair<int32_t, int32_t>> previous;
  std::vector<size_t> open;  // indices in `inside` of the previous row's bands
  // Each row's runs of nonzero bytes become spans. A row identical to the one before extends the
  // open rectangles' bottoms instead of adding new ones, so a 10x10 square gives one rectangle,
  // not ten.
  for (int32_t y = 0; y < h; ++y) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    const uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int32_t x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < w && row[x]) ++x;
      spans.emplace_back(start, x);
    }
    // A row equal to the previous one but with no open rectangles (two empty rows) adds nothing,
    // and open stays empty.
    if (spans == previous && !open.empty()) {
      for (size_t i : open) inside[i].bottom = y + 1;
    } else {
      open.clear();
      for (const auto& s : spans) {
        open.push_back(inside.size());
        inside.push_back(Rect{s.first, y, s.second, y + 1});
      }
    }
    previous = std::move(spans);
  }
  cairo_surface_destroy(mask);
  // The new clip is the old clip AND the path. With no old clip, the device rectangle stands in.
  clip_ = IntersectRects(has_clip_ ? clip_ : ClipRects(), inside);
  has_clip_ = true;
  // The path is consumed, as DrawPath consumes it.
  path_->ready = false;
  path_->steps.clear();
  return true;
}

// ---- Pixels

bool GdiContext::FillRect(const Rect& rect, const GdiBrush* brush) {
  ZV_LOG("FillRect " + RectText(rect.left, rect.top, rect.right, rect.bottom));
  // A null brush paints nothing and answers true. A null pointer answers false.
  if (!brush || brush->null_brush) return brush != nullptr;
  GdiBitmap* target = Target();
  if (!target) return true;
  // The brush colour is turned into the bitmap's word layout once, before any pixels are set.
  const uint32_t rgb = RgbOfColorRef(brush->color);
  // Painted pixel by pixel through SetPixel within each clip rectangle, so palette bitmaps receive
  // their nearest index.
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, rect);
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) target->SetPixel(x, y, rgb);
  }
  return true;
}

void GdiContext::PutPixel(int32_t x, int32_t y, uint32_t rgb, RasterOp rop) {
  GdiBitmap* target = Target();
  // AND and OR read the destination first. On a palette bitmap the combined colour is snapped to
  // the nearest entry. Callers ensure a target exists.
  target->SetPixel(x, y, rop == RasterOp::SrcCopy ? rgb : ApplyRop(target->PixelAt(x, y), rgb, rop));
}

int32_t GdiContext::SetDIBitsToDevice(int32_t x, int32_t y, int32_t width, int32_t height, int32_t src_x,
                                      int32_t src_y, int32_t start_scan, int32_t lines, const void* bits,
                                      const void* info) {
  DibView dib;
  // A negative destination width or height is refused, as is a DIB that fails to parse.
  if (!dib.Parse(info, bits) || width < 0 || height < 0) {
    ZV_LOG("SetDIBitsToDevice (bad arguments) = 0");
    return 0;
  }
  ZV_LOG("SetDIBitsToDevice " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
      std::to_string(height) + " <- " + std::to_string(src_x) + "," + std::to_string(src_y) + " h=" +
      std::to_string(dib.top_down ? -dib.rows : dib.rows) + " bpp=" + std::to_string(dib.bpp));
  GdiBitmap* target = Target();
  // With no target, the answer is `lines` as if every row had been set.
  if (!target) return lines;
  // Rows present: start_scan to start_scan + lines, counted from the bottom.
  const int32_t first_scan = std::max(start_scan, 0);
  // last_scan is exclusive and capped at the DIB's row count.
  const int32_t last_scan = std::min<int64_t>(int64_t{start_scan} + lines, dib.rows);
  const bool fast = target->bpp() == 32;
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, ClampedRect(x, y, int64_t{x} + width, int64_t{y} + height));
    for (int32_t dy = r.top; dy < r.bottom; ++dy) {
      // Destination row dy shows source row src_y + (height - 1 - (dy - y)) from the bottom.
      const int64_t scan = int64_t{src_y} + (height - 1 - (int64_t{dy} - y));
      // Rows outside the band of scans supplied leave the destination untouched.
      if (scan < first_scan || scan >= last_scan) continue;
      // The scan counts from the bottom; DibView::Row wants a row counted from the top.
      const int32_t row = dib.rows - 1 - static_cast<int32_t>(scan);
      uint8_t* out = fast ? target->Row(dy) : nullptr;
      if (fast && dib.bpp >= 24) {
        // True-colour rows onto 32-bit pixels: only the columns the source has.
        const int64_t lo = std::max<int64_t>(r.left, int64_t{x} - src_x);
        const int64_t hi = std::min<int64_t>(r.right, int64_t{x} - src_x + dib.width);
        if (lo >= hi) continue;
        const int32_t bytes = dib.bpp / 8;
        const uint8_t* in = dib.Row(row) + (lo + src_x - x) * bytes;
        uint8_t* o = out + 4 * lo;
        if (bytes == 4) {
          // Whole words, so the loop vectorises.
          for (int64_t dx = lo; dx < hi; ++dx, in += 4, o += 4) {
            uint32_t v;
            std::memcpy(&v, in, 4);
            // The source's fourth byte is dropped, as PixelAt and GetDIBits expect 0 there.
            v &= 0xFFFFFFu;
            std::memcpy(o, &v, 4);
          }
          continue;
        }
        // A 24-bit source is copied three bytes at a time into 4-byte words whose top byte is
        // cleared.
        for (int64_t dx = lo; dx < hi; ++dx, in += bytes, o += 4) {
          o[0] = in[0];
          o[1] = in[1];
          o[2] = in[2];
          o[3] = 0;
        }
        continue;
      }
      // Palette DIBs and targets that are not 32-bit go pixel by pixel. A source column outside
      // the DIB leaves the destination unchanged.
      for (int32_t dx = r.left; dx < r.right; ++dx) {
        const int64_t sx = int64_t{src_x} + (int64_t{dx} - x);
        if (sx < 0 || sx >= dib.width) continue;
        const uint32_t v = dib.Pixel(static_cast<int32_t>(sx), row);
        if (fast) std::memcpy(out + 4 * static_cast<size_t>(dx), &v, 4);
        else target->SetPixel(dx, dy, v);
      }
    }
  }
  // Bottom-up: the scan lines up to the top of the source rectangle.
  if (!dib.top_down) return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(lines, int64_t{src_y} + height - start_scan)));
  // For example, with 10 lines, src_y 0, height 4 and start_scan 0, a bottom-up DIB answers 4.
  return lines;
}

int32_t GdiContext::StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t src_x, int32_t src_y,
                                  int32_t src_width, int32_t src_height, const void* bits, const void* info,
                                  RasterOp rop) {
  DibView dib;
  // Zero sizes are refused, while negative sizes are allowed and mirror the picture.
  if (!dib.Parse(info, bits) || width == 0 || height == 0 || src_width == 0 || src_height == 0) {
    ZV_LOG("StretchDIBits (bad arguments) = 0");
    return 0;
  }
  ZV_LOG("StretchDIBits " + RectText(x, y, width, height) + " <- " + RectText(src_x, src_y, src_width, src_height) +
      " h=" + std::to_string(dib.top_down ? -dib.rows : dib.rows) + " bpp=" + std::to_string(dib.bpp) + " " +
      (stretch_mode_ == StretchMode::Halftone ? "HALFTONE" : "COLORONCOLOR") + " " + RopName(rop));
  // Raster operations other than a copy answer the header's height, as GDI does.
  const int32_t answer = rop != RasterOp::SrcCopy && dib.top_down ? -dib.rows : dib.rows;
  GdiBitmap* target = Target();
  if (!target) return dib.rows;
  // A negative size on either side mirrors. Sizes and edges are taken in 64
  // bits: positions near the limits of an int must not overflow.
  const bool flip_x = (width < 0) != (src_width < 0);
  const bool flip_y = (height < 0) != (src_height < 0);
  const int64_t dw = std::abs(int64_t{width}), dh = std::abs(int64_t{height});
  const int64_t sw = std::abs(int64_t{src_width}), sh = std::abs(int64_t{src_height});
  // A negative destination size covers x + width + 1 to x, as GDI mirrors.
  const int64_t dx0 = width < 0 ? int64_t{x} + width + 1 : x;
  const int64_t dy0 = height < 0 ? int64_t{y} + height + 1 : y;
  // A negative source width makes src_x + src_width the left edge. With src_x 10 and src_width -4,
  // the source covers columns 6 to 9.
  const int64_t sx0 = src_width < 0 ? int64_t{src_x} + src_width : src_x;
  // The source rectangle from the lower-left corner, as rows from the top.
  const int64_t sy_bottom = src_height < 0 ? int64_t{src_y} + src_height : src_y;
  // With 100 rows, a bottom edge of 0 and a source height of 10, sy0 is 90, so the bottom ten rows
  // are read.
  const int64_t sy0 = dib.rows - sy_bottom - sh;
  // -1 marks positions outside the DIB. Such pixels leave the destination unchanged.
  auto fetch = [&](int64_t sx, int64_t sy) -> int64_t {
    if (sx < 0 || sy < 0 || sx >= dib.width || sy >= dib.rows) return -1;
    return dib.Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
  };
  const Rect dest = ClampedRect(dx0, dy0, dx0 + dw, dy0 + dh);
  const bool halftone = stretch_mode_ == StretchMode::Halftone;
  // The filter's spans for the destination columns and rows the clip shows,
  // from the first shown index on, cut to the source pixels the DIB has.
  std::vector<AreaSpan> xs, ys;
  int64_t ix_first = 0, iy_first = 0;
  if (halftone) {
    // The filter's spans are worked out once, over the bounding box of every clipped part of the
    // destination.
    Rect shown{};
    for (const Rect& c : ClipRects()) shown = Union(shown, Intersect(c, dest));
    if (shown.IsEmpty()) return answer;
    auto index_range = [](int64_t lo, int64_t hi, int64_t origin, int64_t size, bool flip, int64_t* first) {
      *first = flip ? size - (hi - origin) : lo - origin;
      return hi - lo;
    };
    const int64_t nx = index_range(shown.left, shown.right, dx0, dw, flip_x, &ix_first);
    const int64_t ny = index_range(shown.top, shown.bottom, dy0, dh, flip_y, &iy_first);
    // lo and hi place the DIB's pixels in source-rectangle coordinates, so columns outside the DIB
    // get no weight.
    xs = AreaSpans(dw, sw, ix_first, nx, -sx0, dib.width - sx0);
    ys = AreaSpans(dh, sh, iy_first, ny, -sy0, dib.rows - sy0);
  }
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, dest);
    for (int32_t py = r.top; py < r.bottom; ++py) {
      int64_t iy = py - dy0;
      if (flip_y) iy = dh - 1 - iy;
      for (int32_t px = r.left; px < r.right; ++px) {
        int64_t ix = px - dx0;
        if (flip_x) ix = dw - 1 - ix;
        int64_t value;
        if (!halftone) {
          // GDI samples each destination pixel's left (top) edge.
          const int64_t sx = sx0 + ix * sw / dw;
          const int64_t sy = sy0 + iy * sh / dh;
          value = fetch(sx, sy);
        } else {
          // px lies inside the shown box, so ix - ix_first is always within the spans computed
          // above.
          const AreaSpan& ax = xs[static_cast<size_t>(ix - ix_first)];
          const AreaSpan& ay = ys[static_cast<size_t>(iy - iy_first)];
          int64_t acc[3] = {0, 0, 0};
          int64_t weight = 0;
          for (size_t j = 0; j < ay.weights.size(); ++j)
            for (size_t i = 0; i < ax.weights.size(); ++i) {
              const int64_t v = fetch(sx0 + ax.first + static_cast<int64_t>(i), sy0 + ay.first + static_cast<int64_t>(j));
              if (v < 0) continue;
              // The weight is the product of the two axes' weights, up to 2^32, accumulated in 64
              // bits.
              const int64_t w = int64_t{ax.weights[i]} * ay.weights[j];
              acc[0] += (v >> 16 & 0xFF) * w;
              acc[1] += (v >> 8 & 0xFF) * w;
              acc[2] += (v & 0xFF) * w;
              weight += w;
            }
          // When no weighted source pixel exists, the destination pixel is left as it was.
          if (weight == 0) continue;
          // Each channel is divided by the total weight, rounding to nearest. This also normalises
          // spans that were cut at the DIB's edges.
          value = (acc[0] + weight / 2) / weight << 16 | (acc[1] + weight / 2) / weight << 8 |
                  (acc[2] + weight / 2) / weight;
        }
        if (value < 0) continue;
        PutPixel(px, py, static_cast<uint32_t>(value), rop);
      }
    }
  }
  return answer;
}

bool GdiContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const GdiContext& source, int32_t src_x,
                        int32_t src_y, RasterOp rop) {
  ZV_LOG("BitBlt " + RectText(x, y, width, height) + " <- " + std::to_string(src_x) + "," + std::to_string(src_y) +
      " " + RopName(rop));
  GdiBitmap* target = Target();
  GdiBitmap* from = source.Target();
  if (!target || !from) return false;
  // Blitting a bitmap onto itself answers false without copying.
  if (target == from) return false;
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, ClampedRect(x, y, int64_t{x} + width, int64_t{y} + height));
    // Source position = destination position + (src - dest).
    const int64_t shift_x = int64_t{src_x} - x, shift_y = int64_t{src_y} - y;
    // With SRCCOPY between two 32-bit bitmaps, rows are copied with memcpy, fourth byte included.
    if (rop == RasterOp::SrcCopy && target->bpp() == 32 && from->bpp() == 32) {
      // Rows of 32-bit pixels copy as they are.
      for (int32_t py = r.top; py < r.bottom; ++py) {
        const int64_t sy = py + shift_y;
        // Only the destination columns whose source column lies inside the source bitmap are
        // copied.
        const int64_t first = std::max<int64_t>(r.left, -shift_x);
        const int64_t last = std::min<int64_t>(r.right, from->width() - shift_x);
        if (sy < 0 || sy >= from->rows() || first >= last) continue;
        std::memcpy(target->Row(py) + 4 * static_cast<size_t>(first),
                    from->Row(static_cast<int32_t>(sy)) + 4 * static_cast<size_t>(first + shift_x),
                    4 * static_cast<size_t>(last - first));
      }
      continue;
    }
    for (int32_t py = r.top; py < r.bottom; ++py)
      for (int32_t px = r.left; px < r.right; ++px) {
        const int64_t sx = px + shift_x, sy = py + shift_y;
        // Source pixels outside the source bitmap leave the destination unchanged.
        if (sx < 0 || sy < 0 || sx >= from->width() || sy >= from->rows()) continue;
        PutPixel(px, py, from->PixelAt(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), rop);
      }
  }
  return true;
}

int32_t GdiContext::GetDIBits(const GdiBitmap& bitmap, int32_t start_scan, int32_t lines, void* bits,
                              const void* info) const {
  const auto* header = static_cast<const uint8_t*>(info);
  // Width is read at offset 4, height at 8 and bit count at 14 of the caller's header. A null
  // header reads as zeros and fails the checks below.
  const int32_t width = header ? static_cast<int32_t>(ReadLe32(header + 4)) : 0;
  const int32_t height = header ? static_cast<int32_t>(ReadLe32(header + 8)) : 0;
  const int32_t bpp = header ? (header[14] | header[15] << 8) : 0;
  ZV_LOG("GetDIBits " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bpp));
  // The header's width must equal the bitmap's, and only 24- and 32-bit output is written.
  if (!bits || width != bitmap.width() || (bpp != 24 && bpp != 32) || height == 0 || start_scan < 0 || lines < 0)
    return 0;
  // At most the smaller of the bitmap's and the header's row counts are copied.
  const int32_t rows = std::min(bitmap.rows(), height < 0 ? -height : height);
  const int64_t pitch = (int64_t{width} * bpp + 31) / 32 * 4;
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{start_scan} + lines, rows));
  int32_t copied = 0;
  // Scan lines count from the bottom of the picture.
  for (int32_t scan = start_scan; scan < end; ++scan) {
    const int32_t source_row = rows - 1 - scan;
    // A negative header height asks for top-down output, so the last scan copied goes first. With
    // start 0 and end 3, scans 0, 1 and 2 land in rows 2, 1 and 0.
    const int64_t out_row = height < 0 ? end - 1 - scan : scan - start_scan;
    auto* out = static_cast<uint8_t*>(bits) + out_row * pitch;
    if (bitmap.bpp() == 32) {
      const uint8_t* in = bitmap.Row(source_row);
      if (bpp == 32) {
        for (int32_t x = 0; x < width; ++x) {
          uint32_t v;
          std::memcpy(&v, in + 4 * x, 4);
          v &= 0xFFFFFFu;  // the fourth byte reads as 0
          std::memcpy(out + 4 * x, &v, 4);
        }
      } else {
        // 24-bit output takes the first three bytes of each 32-bit word: blue, green and red.
        for (int32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
      }
      ++copied;
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      // Other bitmaps go through PixelAt, which resolves palette indices into colours.
      const uint32_t v = bitmap.PixelAt(x, source_row);
      uint8_t* p = out + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8);
      p[0] = v & 0xFF;
      p[1] = v >> 8 & 0xFF;
      p[2] = v >> 16 & 0xFF;
      if (bpp == 32) p[3] = 0;
    }
    ++copied;
  }
  return copied;
}

// ---- Printers

int32_t GdiContext::ExtEscape(int32_t escape, const void* in, int32_t in_size, void* out, int32_t out_size) {
  auto read_in = [&]() -> int32_t {
    int32_t value = 0;
    // Reads the first four input bytes as an int, or 0 when the input is shorter.
    if (in && in_size >= 4) std::memcpy(&value, in, 4);
    return value;
  };
  const bool printer = technology_ == GdiTechnology::RasterPrinter || technology_ == GdiTechnology::Plotter;
  // Which escapes are supported depends on the profile: none at all, the two data escapes only, or
  // those plus feature setting and identify. Contexts that are not printers support none.
  auto supported = [&](int32_t code) {
    if (!printer) return false;
    switch (profile_.escapes) {
      case PrinterEscapes::None: return false;
      case PrinterEscapes::PostScriptDataOnly: return code == kEscPostScriptData || code == kEscPassThrough;
      case PrinterEscapes::FeatureSetting:
      case PrinterEscapes::Identify:
        return code == kEscPostScriptData || code == kEscPassThrough || code == kEscGetPsFeatureSetting ||
               code == kEscPostScriptIdentify;
    }
    return false;
  };
  int32_t answer = 0;
  if (escape == kEscQuerySupport) {
    // The query answers whether the escape code given in the input is supported.
    answer = supported(read_in()) ? 1 : 0;
    ZV_LOG("ExtEscape QUERYESCSUPPORT " + std::to_string(read_in()) + " = " + std::to_string(answer));
    return answer;
  }
  if (!supported(escape)) {
    ZV_LOG("ExtEscape " + std::to_string(escape) + " = 0");
    return 0;
  }
  switch (escape) {
    case kEscGetPsFeatureSetting:
      // Only the input value 2 is answered. It needs a FeatureSetting profile, or an Identify
      // profile after an identify escape has switched it to GDI-centric. The profile's level is
      // written as four bytes.
      if (read_in() == 2 && out && out_size >= 4 &&
          (profile_.escapes == PrinterEscapes::FeatureSetting || gdi_centric_)) {
        std::memcpy(out, &profile_.level, 4);
        answer = 1;
      }
      break;
    case kEscPostScriptIdentify:
      // Input 0 on an Identify profile sets gdi_centric_, which from then on lets the feature
      // query answer too.
      if (profile_.escapes == PrinterEscapes::Identify && read_in() == 0) {
        gdi_centric_ = true;
        answer = 1;
      }
      break;
    case kEscPostScriptData:
    case kEscPassThrough: {
      if (!in || in_size < 2) break;
      const auto* bytes = static_cast<const uint8_t*>(in);
      // The first two bytes give a little-endian count, capped at the bytes actually present. An
      // in_size of 10 with a count of 100 appends 8 bytes.
      const int32_t count = std::min(bytes[0] | bytes[1] << 8, in_size - 2);
      // A negative accepted_bytes means no limit. Otherwise a block that would take the job past
      // the limit is refused whole and answers 0.
      if (profile_.accepted_bytes >= 0 && static_cast<int64_t>(job_.size()) + count > profile_.accepted_bytes) break;
      job_.append(reinterpret_cast<const char*>(bytes + 2), static_cast<size_t>(count));
      answer = count;
      break;
    }
    default: break;
  }
  ZV_LOG("ExtEscape " + std::to_string(escape) + " = " + std::to_string(answer));
  return answer;
}

std::string GdiContext::PostScriptJob() const {
  const std::string w = std::to_string(profile_.width), h = std::to_string(profile_.height);
  // Sets the page size, then moves the origin to the top and flips the y axis, so job coordinates
  // run downward as GDI's do.
  return "%!PS\n<</PageSize[" + w + " " + h + "]>>setpagedevice 0 " + h + " translate 1 -1 scale\n" + job_ +
         "\nshowpage\n";
}

// ---- Settings and modules

WindowsVersion GetWindowsVersion() {
  ZV_LOG_CALL("GetVersionExA " + std::to_string(g_version.major) + "." + std::to_string(g_version.minor));
  return g_version;
}
void SetWindowsVersion(WindowsVersion version) { g_version = version; }

std::string SystemDirectory() {
  // An empty ZV_SYSTEM_DIR counts as unset.
  const char* dir = std::getenv("ZV_SYSTEM_DIR");
  return dir && *dir ? dir : ZV_DEFAULT_SYSTEM_DIR;
}

namespace {
// The platform's own GDI32 entries by name: the font-memory pair.
struct Gdi32Table {
  const char* name;
  void* entry;
};
// Names are matched exactly, case included, by GetModuleEntry.
const Gdi32Table kGdi32[] = {
    {"AddFontMemResourceEx", reinterpret_cast<void*>(&AddFontMemResource)},
    {"RemoveFontMemResourceEx", reinterpret_cast<void*>(&RemoveFontMemResource)},
};
// Its address stands for the GDI32 module handle. That handle is never passed to dlopen or dlsym.
int g_gdi32_marker;
}  // namespace

void* LoadSystemModule(const std::string& name) {
  // Only this exact spelling of the name, case included, gives the built-in module.
  if (name == "GDI32.DLL") return &g_gdi32_marker;
  // Names containing a separator, and dot names, are refused, so only files directly inside the
  // system directory load.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..")
    return nullptr;
  const std::string path = SystemDirectory() + "/" + name;
  // With RTLD_NOW a module with unresolved symbols fails to load here instead of at first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ZV_LOG_CALL("LoadLibraryA " + name + (module ? "" : " = null"));
  return module;
}

void* GetModuleEntry(void* module, const char* name) {
  if (!module || !name) return nullptr;
  // The built-in module answers only the font-memory pair, and answers null for every other name.
  if (module == &g_gdi32_marker) {
    for (const Gdi32Table& entry : kGdi32)
      if (*entry.name && std::strcmp(entry.name, name) == 0) return entry.entry;
    return nullptr;
  }
  return dlsym(module, name);
}

}  // namespace platform

// Hands out the target's pixels directly, for 32-bit top-down targets only. The clip rectangles
// are cut to the device.
extern "C" __attribute__((visibility("default"))) int ZV_GdiTargetOf(void* context, ZV_GdiTarget* target) {
  auto* dc = static_cast<platform::GdiContext*>(context);
  if (!dc || !target) return 0;
  platform::GdiBitmap* pixels = dc->Target();
  if (!pixels || pixels->bpp() != 32 || !pixels->top_down()) return 0;
  // The clip lives in thread-local storage, so target->clip stays valid until the next call on the
  // same thread.
  static thread_local std::vector<platform::Rect> clip;
  clip = dc->GetRegionData();
  target->pixels = pixels->bits();
  target->width = pixels->width();
  target->height = pixels->rows();
  target->stride = pixels->pitch();
  target->clip = clip.data();
  target->clip_count = static_cast<int32_t>(clip.size());
  return 1;
}

extern "C" __attribute__((visibility("default"))) int ZV_GdiLogOn(void) { return platform::GdiCallLogOn() ? 1 : 0; }

extern "C" __attribute__((visibility("default"))) void ZV_GdiLogCall(const char* text) {
  // A null text is logged as an empty entry. As with LogGdiCall, nothing is recorded while logging
  // is off.
  platform::LogGdiCall(text ? text : "");
}
