// The GDI+ stand-in, built as "GDIPLUS.DLL" in the system folder: the flat
// entry points the engine's renderers call, drawing with cairo on a device
// context's pixels, anti-aliased as the smoothing mode says. It carries no
// copy of the platform layer: the device context's pixels and clip and the
// call log come from the loading program's exports (ZV_GdiTargetOf,
// ZV_GdiLogCall), found at run time. The other names of the table answer
// NotImplemented.
#include <cairo.h>
#include <dlfcn.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdiplus_flat.h"

using namespace gdiplus_flat;

namespace {

// The export's own declaration: a call through a pointer of another type
// (even a copy of the struct) is undefined.
using Rect32 = platform::Rect;
using Target = ZV_GdiTarget;
using TargetOf = decltype(&ZV_GdiTargetOf);
using LogCall = decltype(&ZV_GdiLogCall);

// Whether the program keeps its call log: the text of a call is made only
// then (it costs more than many of the calls it describes).
bool LogOn() {
  static auto log_on = reinterpret_cast<decltype(&ZV_GdiLogOn)>(dlsym(RTLD_DEFAULT, "ZV_GdiLogOn"));
  return log_on && log_on() != 0;
}
#define ZV_LOG(...)                \
  do {                             \
    if (LogOn()) Log(__VA_ARGS__); \
  } while (0)

// Runs only while the program keeps its log (ZV_LOG), so a plain string serves.
void Log(const std::string& text) {
  static auto log = reinterpret_cast<LogCall>(dlsym(RTLD_DEFAULT, "ZV_GdiLogCall"));
  if (log) log(("Gdip " + text).c_str());
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

bool g_started = false;

}  // namespace

struct gdiplus_flat::GpGraphics {
  cairo_surface_t* surface;
  cairo_t* cr;
  bool kept = false;  // cr is the kept context, saved on creation
  int unit = UnitWorld;
  bool smooth = false;
  bool half_offset = false;
  int interpolation = InterpolationModeBilinear;
  cairo_matrix_t world;
};
struct gdiplus_flat::GpPath {
  std::vector<PointF> points;
  std::vector<uint8_t> types;
  int fill_mode;
};
struct gdiplus_flat::GpBrush {
  uint32_t argb;
};
struct gdiplus_flat::GpPen {
  uint32_t argb;
  float width;
  int unit;
  int start_cap = LineCapFlat, end_cap = LineCapFlat, dash_cap = DashCapFlat;
  int join = LineJoinMiter;
  std::vector<float> dashes;
  float dash_offset = 0;
  float miter_limit = 10;
};
struct gdiplus_flat::GpMatrix {
  cairo_matrix_t m;
};
struct gdiplus_flat::GpImage {
  int width, height, stride;
  int32_t format;
  uint8_t* scan0;
  uint32_t palette[256];
};

namespace {

void SetArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// Positions: without the half-pixel offset, pixel centres sit on whole numbers.
void ApplyWorld(GpGraphics* g) {
  cairo_identity_matrix(g->cr);
  if (!g->half_offset) cairo_translate(g->cr, 0.5, 0.5);
  cairo_transform(g->cr, &g->world);
  cairo_set_antialias(g->cr, g->smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void AddFigures(cairo_t* cr, const GpPath* path) {
  cairo_new_path(cr);
  for (size_t i = 0; i < path->points.size(); ++i) {
    const PointF& p = path->points[i];
    const int type = path->types[i] & 7;
    if (type == PathPointTypeStart) {
      cairo_move_to(cr, p.x, p.y);
    } else if (type == PathPointTypeBezier && i + 2 < path->points.size()) {
      const PointF& q = path->points[i + 1];
      const PointF& r = path->points[i + 2];
      cairo_curve_to(cr, p.x, p.y, q.x, q.y, r.x, r.y);
      i += 2;
      if (path->types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
      continue;
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
    if (path->types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

void ApplyPen(GpGraphics* g, const GpPen* pen) {
  cairo_t* cr = g->cr;
  double width = pen->width;
  if (pen->unit == UnitPixel) {
    // A width in device pixels: the outline is stroked under the identity.
    cairo_identity_matrix(cr);
    if (!g->half_offset) cairo_translate(cr, 0.5, 0.5);
  }
  cairo_set_line_width(cr, width > 0 ? width : 0.0001);
  auto cap = [](int c) {
    return c == LineCapRound ? CAIRO_LINE_CAP_ROUND : c == LineCapSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
  };
  cairo_set_line_cap(cr, cap(pen->start_cap));
  cairo_set_line_join(cr, pen->join == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                          : pen->join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, pen->miter_limit);
  // Dash lengths and the offset count in pen widths. The dashes take the
  // dash cap, drawn inside each dash's length.
  std::vector<double> dashes;
  double offset = pen->dash_offset * width;
  if (!pen->dashes.empty()) {
    const bool round = pen->dash_cap == DashCapRound;
    cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    for (size_t i = 0; i < pen->dashes.size(); ++i) {
      double d = pen->dashes[i] * width;
      if (round) d = i % 2 == 0 ? std::max(d - width, 0.0) : d + width;
      dashes.push_back(d);
    }
    if (round) offset -= width / 2;
  }
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
  SetArgb(cr, pen->argb);
}

// The device context's clip. One rectangle over the whole surface clips
// nothing, and cairo draws faster without a clip than through it.
void ClipTo(cairo_t* cr, const Target& t) {
  if (t.clip_count == 1 && t.clip[0].left <= 0 && t.clip[0].top <= 0 && t.clip[0].right >= t.width &&
      t.clip[0].bottom >= t.height)
    return;
  cairo_new_path(cr);
  for (int32_t i = 0; i < t.clip_count; ++i)
    cairo_rectangle(cr, t.clip[i].left, t.clip[i].top, t.clip[i].right - t.clip[i].left,
                    t.clip[i].bottom - t.clip[i].top);
  cairo_clip(cr);
}

// One cairo context, clipped, kept from one graphics object to the next on
// the same pixels and clip (a renderer makes a graphics object for each
// drawing): making the surface, context and clip each time costs more than
// a short stroke. A graphics object made while it is taken gets its own.
struct KeptContext {
  cairo_t* cr = nullptr;
  Target target{};
  std::vector<Rect32> clip;
  bool in_use = false;

  // Whether the kept context draws on `t`; if not, it becomes one that does.
  bool Fits(const Target& t) {
    const bool same = cr && target.pixels == t.pixels && target.width == t.width && target.height == t.height &&
                      target.stride == t.stride && clip.size() == static_cast<size_t>(std::max(t.clip_count, 0)) &&
                      std::equal(clip.begin(), clip.end(), t.clip, [](const Rect32& a, const Rect32& b) {
                        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
                      });
    if (same) return true;
    Drop();
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(t.pixels, CAIRO_FORMAT_RGB24, t.width, t.height, t.stride);
    cairo_t* made = cairo_create(surface);
    cairo_surface_destroy(surface);  // the context holds it
    ClipTo(made, t);
    if (cairo_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(made);
      return false;
    }
    cr = made;
    target = t;
    clip.assign(t.clip, t.clip + std::max(t.clip_count, 0));
    target.clip = nullptr;
    return true;
  }
  void Drop() {
    if (cr) cairo_destroy(cr);
    cr = nullptr;
  }
};

KeptContext g_kept;

}  // namespace

extern "C" {

#define ZV_EXPORT __attribute__((visibility("default")))

ZV_EXPORT Status GdiplusStartup(uintptr_t* token, const StartupInput* input, void*) {
  if (!input || input->version != 1) return InvalidParameter;
  g_started = true;
  if (token) *token = 1;
  ZV_LOG("GdiplusStartup");
  return Ok;
}

ZV_EXPORT Status GdipCreateFromHDC(void* dc, GpGraphics** graphics) {
  static auto target_of = reinterpret_cast<TargetOf>(dlsym(RTLD_DEFAULT, "ZV_GdiTargetOf"));
  Target t{};
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  if (!g_started || !target_of || !target_of(dc, &t)) {
    ZV_LOG("CreateFromHDC = Win32Error");
    return Win32Error;
  }
  auto* g = new (std::nothrow) GpGraphics;
  if (!g) return OutOfMemory;
  if (!g_kept.in_use && g_kept.Fits(t)) {
    g->kept = true;
    g_kept.in_use = true;
    g->cr = g_kept.cr;
    g->surface = cairo_get_target(g->cr);
    // The pixels may have changed since: cairo must not trust what it held.
    cairo_surface_mark_dirty(g->surface);
    cairo_save(g->cr);
  } else {
    g->surface = cairo_image_surface_create_for_data(t.pixels, CAIRO_FORMAT_RGB24, t.width, t.height, t.stride);
    g->cr = cairo_create(g->surface);
    ClipTo(g->cr, t);
  }
  cairo_matrix_init_identity(&g->world);
  ApplyWorld(g);
  *graphics = g;
  ZV_LOG("CreateFromHDC");
  return Ok;
}

ZV_EXPORT Status GdipDeleteGraphics(GpGraphics* g) {
  if (!g) return InvalidParameter;
  if (g->kept) {
    // Back to the clipped state it was kept in; one in error is made anew.
    cairo_restore(g->cr);
    cairo_new_path(g->cr);
    cairo_surface_flush(g->surface);
    if (cairo_status(g->cr) != CAIRO_STATUS_SUCCESS) g_kept.Drop();
    g_kept.in_use = false;
  } else {
    cairo_destroy(g->cr);
    cairo_surface_flush(g->surface);
    cairo_surface_destroy(g->surface);
  }
  delete g;
  ZV_LOG("DeleteGraphics");
  return Ok;
}

ZV_EXPORT Status GdipSetPageUnit(GpGraphics* g, int unit) {
  if (!g || unit != UnitPixel) return g ? NotImplemented : InvalidParameter;
  g->unit = unit;
  ZV_LOG("SetPageUnit " + std::to_string(unit));
  return Ok;
}

ZV_EXPORT Status GdipSetSmoothingMode(GpGraphics* g, int mode) {
  if (!g) return InvalidParameter;
  g->smooth = mode == SmoothingModeAntiAlias;
  ApplyWorld(g);
  ZV_LOG("SetSmoothingMode " + std::to_string(mode));
  return Ok;
}

ZV_EXPORT Status GdipSetPixelOffsetMode(GpGraphics* g, int mode) {
  if (!g) return InvalidParameter;
  g->half_offset = mode == PixelOffsetModeHalf;
  ApplyWorld(g);
  ZV_LOG("SetPixelOffsetMode " + std::to_string(mode));
  return Ok;
}

ZV_EXPORT Status GdipSetInterpolationMode(GpGraphics* g, int mode) {
  if (!g) return InvalidParameter;
  g->interpolation = mode;
  ZV_LOG("SetInterpolationMode " + std::to_string(mode));
  return Ok;
}

ZV_EXPORT Status GdipCreateMatrix2(float a, float b, float c, float d, float e, float f, GpMatrix** matrix) {
  if (!matrix) return InvalidParameter;
  *matrix = new (std::nothrow) GpMatrix;
  if (!*matrix) return OutOfMemory;
  cairo_matrix_init(&(*matrix)->m, a, b, c, d, e, f);
  ZV_LOG("CreateMatrix2 " + Num(a) + "," + Num(b) + "," + Num(c) + "," + Num(d) + "," + Num(e) + "," + Num(f));
  return Ok;
}

ZV_EXPORT Status GdipDeleteMatrix(GpMatrix* matrix) {
  delete matrix;
  ZV_LOG("DeleteMatrix");
  return Ok;
}

ZV_EXPORT Status GdipSetWorldTransform(GpGraphics* g, GpMatrix* matrix) {
  if (!g || !matrix) return InvalidParameter;
  cairo_matrix_t probe = matrix->m;
  if (cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  g->world = matrix->m;
  ApplyWorld(g);
  ZV_LOG("SetWorldTransform");
  return Ok;
}

ZV_EXPORT Status GdipCreatePath2(const PointF* points, const uint8_t* types, int count, int fill_mode,
                                 GpPath** path) {
  if (!path || !points || !types || count <= 0) return InvalidParameter;
  auto* p = new (std::nothrow) GpPath;
  if (!p) return OutOfMemory;
  p->points.assign(points, points + count);
  p->types.assign(types, types + count);
  p->fill_mode = fill_mode;
  *path = p;
  ZV_LOG("CreatePath2 " + std::to_string(count) + (fill_mode == FillModeAlternate ? " alternate" : " winding"));
  return Ok;
}

ZV_EXPORT Status GdipDeletePath(GpPath* path) {
  delete path;
  ZV_LOG("DeletePath");
  return Ok;
}

ZV_EXPORT Status GdipCreateSolidFill(uint32_t argb, GpBrush** brush) {
  if (!brush) return InvalidParameter;
  *brush = new (std::nothrow) GpBrush{argb};
  if (!*brush) return OutOfMemory;
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X", argb);
  ZV_LOG(std::string("CreateSolidFill ") + text);
  return Ok;
}

ZV_EXPORT Status GdipDeleteBrush(GpBrush* brush) {
  delete brush;
  ZV_LOG("DeleteBrush");
  return Ok;
}

ZV_EXPORT Status GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path) {
  if (!g || !brush || !path) return InvalidParameter;
  AddFigures(g->cr, path);
  cairo_set_fill_rule(g->cr, path->fill_mode == FillModeAlternate ? CAIRO_FILL_RULE_EVEN_ODD
                                                                  : CAIRO_FILL_RULE_WINDING);
  SetArgb(g->cr, brush->argb);
  cairo_fill(g->cr);
  ZV_LOG("FillPath");
  return Ok;
}

ZV_EXPORT Status GdipCreatePen1(uint32_t argb, float width, int unit, GpPen** pen) {
  if (!pen || (unit != UnitWorld && unit != UnitPixel)) return InvalidParameter;
  *pen = new (std::nothrow) GpPen;
  if (!*pen) return OutOfMemory;
  (*pen)->argb = argb;
  (*pen)->width = width;
  (*pen)->unit = unit;
  ZV_LOG("CreatePen1 width=" + Num(width) + " unit=" + std::to_string(unit));
  return Ok;
}

ZV_EXPORT Status GdipDeletePen(GpPen* pen) {
  delete pen;
  ZV_LOG("DeletePen");
  return Ok;
}

ZV_EXPORT Status GdipSetPenLineCap197819(GpPen* pen, int start_cap, int end_cap, int dash_cap) {
  if (!pen) return InvalidParameter;
  pen->start_cap = start_cap;
  pen->end_cap = end_cap;
  pen->dash_cap = dash_cap;
  ZV_LOG("SetPenLineCap " + std::to_string(start_cap) + "," + std::to_string(end_cap) + "," + std::to_string(dash_cap));
  return Ok;
}

ZV_EXPORT Status GdipSetPenLineJoin(GpPen* pen, int join) {
  if (!pen) return InvalidParameter;
  pen->join = join;
  ZV_LOG("SetPenLineJoin " + std::to_string(join));
  return Ok;
}

ZV_EXPORT Status GdipSetPenDashArray(GpPen* pen, const float* dashes, int count) {
  if (!pen || !dashes || count <= 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) {
    if (!(dashes[i] >= 0)) return InvalidParameter;
  }
  pen->dashes.assign(dashes, dashes + count);
  if (LogOn()) {
    std::string text = "SetPenDashArray";
    for (int i = 0; i < count; ++i) text += (i ? "," : " ") + Num(dashes[i]);
    Log(text);
  }
  return Ok;
}

ZV_EXPORT Status GdipSetPenDashOffset(GpPen* pen, float offset) {
  if (!pen) return InvalidParameter;
  pen->dash_offset = offset;
  ZV_LOG("SetPenDashOffset " + Num(offset));
  return Ok;
}

ZV_EXPORT Status GdipSetPenMiterLimit(GpPen* pen, float limit) {
  if (!pen) return InvalidParameter;
  pen->miter_limit = limit < 1 ? 1 : limit;
  ZV_LOG("SetPenMiterLimit " + Num(limit));
  return Ok;
}

ZV_EXPORT Status GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path) {
  if (!g || !pen || !path) return InvalidParameter;
  cairo_save(g->cr);
  AddFigures(g->cr, path);
  ApplyPen(g, pen);
  cairo_stroke(g->cr);
  cairo_restore(g->cr);
  ZV_LOG("DrawPath");
  return Ok;
}

ZV_EXPORT Status GdipDrawLineI(GpGraphics* g, GpPen* pen, int x1, int y1, int x2, int y2) {
  if (!g || !pen) return InvalidParameter;
  cairo_save(g->cr);
  cairo_new_path(g->cr);
  cairo_move_to(g->cr, x1, y1);
  cairo_line_to(g->cr, x2, y2);
  ApplyPen(g, pen);
  cairo_stroke(g->cr);
  cairo_restore(g->cr);
  ZV_LOG("DrawLineI " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
      std::to_string(y2));
  return Ok;
}

ZV_EXPORT Status GdipCreateBitmapFromScan0(int width, int height, int stride, int32_t format, uint8_t* scan0,
                                           GpImage** bitmap) {
  if (!bitmap || width <= 0 || height <= 0 || !scan0) return InvalidParameter;
  const int bpp = format >> 8 & 0xFF;
  if (format != PixelFormat1bppIndexed && format != PixelFormat8bppIndexed && format != PixelFormat24bppRGB &&
      format != PixelFormat32bppRGB && format != PixelFormat32bppARGB)
    return InvalidParameter;
  if (stride < (static_cast<int64_t>(width) * bpp + 7) / 8) return InvalidParameter;
  auto* image = new (std::nothrow) GpImage{width, height, stride, format, scan0, {}};
  if (!image) return OutOfMemory;
  for (int i = 0; i < 256; ++i) image->palette[i] = 0xFF000000u | (i * 0x010101u);
  if (format == PixelFormat1bppIndexed) image->palette[1] = 0xFFFFFFFF;
  *bitmap = image;
  ZV_LOG("CreateBitmapFromScan0 " + std::to_string(width) + "x" + std::to_string(height) + " format=" +
      std::to_string(format));
  return Ok;
}

ZV_EXPORT Status GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  if (!image || !palette || palette->count > 256) return InvalidParameter;
  for (uint32_t i = 0; i < palette->count; ++i) image->palette[i] = palette->entries[i];
  ZV_LOG("SetImagePalette " + std::to_string(palette->count));
  return Ok;
}

ZV_EXPORT Status GdipDisposeImage(GpImage* image) {
  delete image;
  ZV_LOG("DisposeImage");
  return Ok;
}

// A straight ARGB pixel premultiplied as cairo draws it: each channel
// (c * a + 127) / 255, alpha 255 leaving it as it is. Blue and red go
// together as two 16-bit fields (each product stays below 2^16), and
// (x + (x >> 8) + 1) >> 8 is x / 255 for every x up to 65152: no branch, no
// division. Rows of ARGB pixels go four at a time where SSE2 is there.
namespace {

inline uint32_t Premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  uint32_t rb = (argb & 0x00FF00FFu) * a + 0x007F007Fu;
  rb = (rb + (rb >> 8 & 0x00FF00FFu) + 0x00010001u) >> 8 & 0x00FF00FFu;
  uint32_t g = (argb >> 8 & 0xFFu) * a + 127;
  g = (g + (g >> 8) + 1) >> 8;
  return a << 24 | g << 8 | rb;
}

#if defined(__SSE2__)
// Two pixels' channels as 16-bit lanes, premultiplied the same way (alpha
// too, which the caller puts back).
inline __m128i PremultipliedWords(__m128i words) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xFF), 0xFF);
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(words, alpha), _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), _mm_set1_epi16(1)), 8);
}
#endif

void PremultiplyRow(const uint8_t* in, uint32_t* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
    const __m128i colours = _mm_packus_epi16(PremultipliedWords(_mm_unpacklo_epi8(v, zero)),
                                             PremultipliedWords(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_andnot_si128(alpha_bytes, colours), _mm_and_si128(alpha_bytes, v)));
  }
#endif
  for (; x < count; ++x) {
    uint32_t argb;
    std::memcpy(&argb, in + 4 * x, 4);
    out[x] = Premultiplied(argb);
  }
}

}  // namespace

// Draws the image into the parallelogram of three points: its top-left,
// top-right and bottom-left corners.
ZV_EXPORT Status GdipDrawImagePointsI(GpGraphics* g, GpImage* image, const PointI* points, int count) {
  if (!g || !image || !points || count != 3) return InvalidParameter;
  // The source as premultiplied ARGB, as cairo draws it, written whole
  // below. Images up to 16 MB reuse the module's buffer when no other draw
  // holds it: a fresh one is cleared and faulted in page by page on every
  // draw. (Not a thread_local: clang's leak checker faults walking the
  // dynamic thread storage of a module loaded at run time.)
  constexpr size_t kKeptBytes = size_t{16} << 20;
  static std::vector<uint32_t> kept;
  static std::atomic<bool> kept_busy{false};
  struct Hold {
    bool held = !kept_busy.exchange(true, std::memory_order_acquire);
    ~Hold() {
      if (held) kept_busy.store(false, std::memory_order_release);
    }
  } hold;
  const int out_stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image->width);
  const size_t bytes = static_cast<size_t>(std::max(out_stride, 0)) * static_cast<size_t>(std::max(image->height, 0));
  cairo_surface_t* source;
  if (hold.held && out_stride > 0 && bytes > 0 && bytes <= kKeptBytes) {
    if (kept.size() * 4 < bytes) kept.resize(bytes / 4);
    source = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(kept.data()), CAIRO_FORMAT_ARGB32,
                                                 image->width, image->height, out_stride);
  } else {
    source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
  }
  if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(source);
    return OutOfMemory;
  }
  uint8_t* data = cairo_image_surface_get_data(source);
  const int bpp = image->format >> 8 & 0xFF;
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* row = image->scan0 + static_cast<int64_t>(y) * image->stride;
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<int64_t>(y) * out_stride);
    // One loop per format, so the common ones carry no per-pixel switch and
    // vectorise.
    switch (bpp) {
      case 1:
        for (int x = 0; x < image->width; ++x) out[x] = Premultiplied(image->palette[row[x >> 3] >> (7 - (x & 7)) & 1]);
        break;
      case 8:
        for (int x = 0; x < image->width; ++x) out[x] = Premultiplied(image->palette[row[x]]);
        break;
      case 24:
        for (int x = 0; x < image->width; ++x)
          out[x] = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
        break;
      default:
        if (image->format == PixelFormat32bppARGB) {
          PremultiplyRow(row, out, image->width);
        } else {
          for (int x = 0; x < image->width; ++x) {
            uint32_t argb;
            std::memcpy(&argb, row + 4 * x, 4);
            out[x] = argb | 0xFF000000u;
          }
        }
    }
  }
  cairo_surface_mark_dirty(source);
  const double w = image->width, h = image->height;
  cairo_matrix_t place;
  cairo_matrix_init(&place, (points[1].x - points[0].x) / w, (points[1].y - points[0].y) / w,
                    (points[2].x - points[0].x) / h, (points[2].y - points[0].y) / h, points[0].x, points[0].y);
  cairo_t* cr = g->cr;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_transform(cr, &g->world);
  cairo_transform(cr, &place);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, g->interpolation == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
                                    : g->interpolation == InterpolationModeBilinear      ? CAIRO_FILTER_BILINEAR
                                                                                         : CAIRO_FILTER_GOOD);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  // Finished, a snapshot the target took of the source gets its own copy, so
  // the kept buffer is free for the next draw.
  cairo_surface_finish(source);
  cairo_surface_destroy(source);
  ZV_LOG("DrawImagePointsI " + std::to_string(points[0].x) + "," + std::to_string(points[0].y) + " " +
      std::to_string(points[1].x) + "," + std::to_string(points[1].y) + " " + std::to_string(points[2].x) + "," +
      std::to_string(points[2].y));
  return Ok;
}

// The rest of the table: present, not drawn by this stand-in.
#define ZV_NOT_IMPLEMENTED(name) \
  ZV_EXPORT Status name(...) {   \
    ZV_LOG(#name " = NotImplemented"); \
    return NotImplemented;       \
  }
ZV_NOT_IMPLEMENTED(GdipSetPenDashStyle)
ZV_NOT_IMPLEMENTED(GdipSetPenDashCap197819)
ZV_NOT_IMPLEMENTED(GdipSetPenWidth)
ZV_NOT_IMPLEMENTED(GdipCreateBitmapFromFileICM)
ZV_NOT_IMPLEMENTED(GdipCreateBitmapFromStreamICM)
ZV_NOT_IMPLEMENTED(GdipGetImageHeight)
ZV_NOT_IMPLEMENTED(GdipGetImageWidth)
ZV_NOT_IMPLEMENTED(GdipGetImagePixelFormat)
ZV_NOT_IMPLEMENTED(GdipBitmapLockBits)
ZV_NOT_IMPLEMENTED(GdipGetImagePaletteSize)
ZV_NOT_IMPLEMENTED(GdipGetImagePalette)
ZV_NOT_IMPLEMENTED(GdipBitmapUnlockBits)
ZV_NOT_IMPLEMENTED(GdipFillRectangle)
ZV_NOT_IMPLEMENTED(GdipCreateBitmapFromGdiDib)
ZV_NOT_IMPLEMENTED(GdipResetClip)
ZV_NOT_IMPLEMENTED(GdipCreatePath)
ZV_NOT_IMPLEMENTED(GdipAddPathPath)
ZV_NOT_IMPLEMENTED(GdipSetPathFillMode)
ZV_NOT_IMPLEMENTED(GdipSetClipPath)
ZV_NOT_IMPLEMENTED(GdipGetClip)
ZV_NOT_IMPLEMENTED(GdipCreateRegion)
ZV_NOT_IMPLEMENTED(GdipGetClipBoundsI)
ZV_NOT_IMPLEMENTED(GdipSetClipRegion)
ZV_NOT_IMPLEMENTED(GdipWidenPath)
ZV_NOT_IMPLEMENTED(GdipAddPathLine)
ZV_NOT_IMPLEMENTED(GdipAddPathRectangle)
ZV_NOT_IMPLEMENTED(GdipDeleteRegion)
ZV_NOT_IMPLEMENTED(GdipGetDC)
ZV_NOT_IMPLEMENTED(GdipReleaseDC)
ZV_NOT_IMPLEMENTED(GdipResetPath)
ZV_NOT_IMPLEMENTED(GdipCreateRegionPath)
ZV_NOT_IMPLEMENTED(GdipCreateFont)
ZV_NOT_IMPLEMENTED(GdipGetFontSize)
ZV_NOT_IMPLEMENTED(GdipCreateFontFamilyFromName)
ZV_NOT_IMPLEMENTED(GdipSetTextRenderingHint)
ZV_NOT_IMPLEMENTED(GdipDrawDriverString)
ZV_NOT_IMPLEMENTED(GdipResetWorldTransform)
ZV_NOT_IMPLEMENTED(GdipDeleteFontFamily)
ZV_NOT_IMPLEMENTED(GdipDeleteFont)
ZV_NOT_IMPLEMENTED(GdipNewPrivateFontCollection)
ZV_NOT_IMPLEMENTED(GdipDeletePrivateFontCollection)
ZV_NOT_IMPLEMENTED(GdipPrivateAddMemoryFont)
ZV_NOT_IMPLEMENTED(GdipGetFontCollectionFamilyList)
ZV_NOT_IMPLEMENTED(GdipGetFontCollectionFamilyCount)
ZV_NOT_IMPLEMENTED(GdipSetTextContrast)
ZV_NOT_IMPLEMENTED(GdipGetImageGraphicsContext)
ZV_NOT_IMPLEMENTED(GdipDrawImageI)
ZV_NOT_IMPLEMENTED(GdipDrawImageRectI)
ZV_NOT_IMPLEMENTED(GdipDrawString)
// The build for the loader's failure test leaves this one out.
#ifndef ZV_GDIPLUS_WITHOUT_LAST
ZV_NOT_IMPLEMENTED(GdipSetPenTransform)
#endif

}  // extern "C"
