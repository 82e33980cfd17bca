// Part of graphics_bench: the render device's GDI display driver on a 2048 x
// 2048 memory context beside cairo and pixman drawing the same directly.
//   RenderPathFill{Gdi,Gdiplus}: a filled path of 10,000 line segments,
//     against cairo filling it (without anti-aliasing the points GDI takes,
//     rounded to whole pixels, on the same pixels, the pages the same
//     bytes; with it the points as they are);
//   RenderPathDashes{Gdi,Gdiplus}: 1,000 dashed two-point strokes, against
//     cairo stroking each on the same pixels (one context, its pen set once);
//     the two pages must come out byte for byte the same;
//   PutStretched{Gdi,Gdiplus}: a 1000 x 1000 ARGB image stretched to 3000 x
//     3000 over the context, against pixman's bilinear scaled OVER composite
//     of the same pixels onto the context's own 2048 x 2048 pixels. The GDI route is
//     asked for bilinear smoothing (flag 0x20), so both sides filter alike;
//     the GDI+ route takes flags 0 and draws through GDI+'s own filter.
//   PutStretchedNearestGdi: the same with flags 0, which for an enlargement
//     of more than eight times the area samples the nearest pixel, against
//     pixman's nearest filter.
// Each entry runs through the shared pairing and gives ours over the peer's
// as `ratio`; the two pages are compared before the clock runs (the dashes
// and the GDI star byte for byte, the GDI+ star and the stretched image by
// their mean difference in levels a byte, over the page and over each row:
// `mean_difference`, `worst_row_difference`, with `max_difference`). The GDI routes run without the GDI+ stand-in loaded, the
// GDI+ routes with it.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_pair.h"
#include "core/number.h"
#include "graphics/dib.h"
#include "graphics/gdi_driver.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "platform/gdi.h"

namespace {

constexpr int32_t kSide = 2048;

// The graphics module with or without GDI+.
void UseGdiplus(bool on) {
  CZV_GraphicsModule::Destroy();
  if (on) unsetenv("ZV_SYSTEM_DIR");
  else setenv("ZV_SYSTEM_DIR", "/nonexistent-system-folder", 1);
  CZV_GraphicsModule::Create();
}

struct Canvas {
  Canvas() {
    dc.reset(platform::GdiContext::CreateMemory());
    bitmap = platform::GdiBitmap::CreateDibSection(kSide, -kSide, 32);
    old = dc->SelectBitmap(bitmap);
    driver.reset(new CGdiDisplayDriver(dc.get()));
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  }
  ~Canvas() {
    driver.reset();
    dc->SelectBitmap(old);
    platform::DeleteGdiObject(bitmap);
    cairo_surface_destroy(surface);
  }
  std::unique_ptr<platform::GdiContext> dc;
  platform::GdiBitmap* bitmap;
  platform::GdiBitmap* old;
  std::unique_ptr<CGdiDisplayDriver> driver;
  cairo_surface_t* surface;
};

// The GDI stand-in's call log is emptied before each of our runs, untimed.
void Ratio(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
           const std::function<bool()>& same) {
  PairOptions options;
  options.same = same;
  RunPair(state, PairSide{"ours", ours, [] { platform::ClearGdiCalls(); }}, PairSide{"peer", peer}, options);
}

// Both pages' colour bytes (32-bit pixels, the fourth byte left out) lie on
// average less than `limit` levels apart, and so does every row's on its own
// (a row left undrawn, or drawn from the wrong place, is far apart from the
// other's however few such rows the page holds).
bool PagesAgree(benchmark::State& state, const uint8_t* ours, const uint8_t* peer, double limit) {
  double total = 0, worst_row = 0;
  int largest = 0;
  std::vector<uint8_t> a(3 * static_cast<size_t>(kSide)), b(a.size());
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const size_t i = static_cast<size_t>(y) * kSide + static_cast<size_t>(x);
      std::memcpy(&a[3 * static_cast<size_t>(x)], ours + 4 * i, 3);
      std::memcpy(&b[3 * static_cast<size_t>(x)], peer + 4 * i, 3);
    }
    const PairDifference d = ComparePairBytes(a.data(), b.data(), a.size());
    total += d.mean;
    worst_row = std::max(worst_row, d.mean);
    largest = std::max(largest, d.largest);
  }
  const double mean = total / kSide;
  state.counters["mean_difference"] = mean;
  state.counters["worst_row_difference"] = worst_row;
  state.counters["max_difference"] = largest;
  return mean < limit && worst_row < limit;
}

// A closed star of 10,000 segments over the whole context.
void StarPath(CZV_Path& path) {
  const int32_t n = 10000;
  path.SetPointCount(n + 1);
  for (int32_t i = 0; i <= n; ++i) {
    const double angle = 2 * M_PI * (i % n) * 4999 / n;
    const double radius = 1000 - (i % 7) * 40;
    path.SetPoint(i, static_cast<float>(1024 + radius * std::cos(angle)),
                  static_cast<float>(1024 + radius * std::sin(angle)),
                  i == 0 ? ZV_PT_MOVETO : i == n ? (ZV_PT_LINETO | ZV_PT_CLOSEFIGURE) : ZV_PT_LINETO);
  }
}

void CairoPath(cairo_t* cr, const CZV_Path& path) {
  const ZV_PathPoint* p = path.GetPoints();
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    if ((p[i].flags & ZV_PT_TYPE) == ZV_PT_MOVETO) cairo_move_to(cr, p[i].x, p[i].y);
    else cairo_line_to(cr, p[i].x, p[i].y);
    if (p[i].flags & ZV_PT_CLOSEFIGURE) cairo_close_path(cr);
  }
}

// A cairo surface over the canvas's own pixels.
cairo_surface_t* SamePixels(const Canvas& canvas) {
  return cairo_image_surface_create_for_data(canvas.bitmap->bits(), CAIRO_FORMAT_RGB24, kSide, kSide,
                                             canvas.bitmap->pitch());
}

// Ours and the peer drawing on the same pixels (through `page`, a cairo
// surface over the canvas's, or null for a peer that needs no telling): the
// untimed round draws each once on a white page, ours kept aside, and the
// two pages must be the same bytes, or with `limit` lie on average less than
// that many levels apart.
void RunOnSamePixels(benchmark::State& state, Canvas& canvas, cairo_surface_t* page, const std::function<void()>& ours,
                     const std::function<void()>& peer, const char* mismatch, double limit = 0) {
  const size_t bytes = static_cast<size_t>(canvas.bitmap->pitch()) * kSide;
  std::vector<uint8_t> ours_pixels;
  bool first = true;
  PairOptions options;
  options.mismatch = mismatch;
  options.same = [&] {
    if (limit > 0) return PagesAgree(state, ours_pixels.data(), canvas.bitmap->bits(), limit);
    return std::equal(ours_pixels.begin(), ours_pixels.end(), canvas.bitmap->bits());
  };
  RunPair(
      state,
      PairSide{"ours", ours,
               [&] {
                 platform::ClearGdiCalls();
                 if (first) std::memset(canvas.bitmap->bits(), 0xFF, bytes);
               }},
      PairSide{"peer",
               [&] {
                 if (first) {
                   ours_pixels.assign(canvas.bitmap->bits(), canvas.bitmap->bits() + bytes);
                   std::memset(canvas.bitmap->bits(), 0xFF, bytes);
                   if (page) cairo_surface_mark_dirty(page);
                 }
                 peer();
                 if (first && page) cairo_surface_flush(page);
                 first = false;
               }},
      options);
}

void RenderPathFill(benchmark::State& state, bool gdiplus) {
  UseGdiplus(gdiplus);
  Canvas canvas;
  CZV_Path path;
  StarPath(path);
  const auto ours = [&] {
    canvas.driver->RenderPath(&path, nullptr, nullptr, 0xFF3060C0, 0, ZV_FILL_WINDING, 0, nullptr, 0);
  };
  const auto fill = [&](cairo_surface_t* page, const CZV_Path& points) {
    cairo_t* cr = cairo_create(page);
    if (!gdiplus) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    CairoPath(cr, points);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x60 / 255.0, 0xC0 / 255.0);
    cairo_fill(cr);
    cairo_destroy(cr);
  };
  if (gdiplus) {
    // GDI+ takes the points as they are, as cairo does; with anti-aliasing
    // the pages are the same.
    Ratio(
        state, ours, [&] { fill(canvas.surface, path); },
        [&] {
          cairo_surface_flush(canvas.surface);
          return PagesAgree(state, canvas.bitmap->bits(), cairo_image_surface_get_data(canvas.surface), 1);
        });
    return;
  }
  // GDI takes the path in whole pixels, the driver rounding each point:
  // cairo fills those same points on the same pixels.
  CZV_Path rounded;
  rounded.SetPointCount(path.GetPointCount());
  for (int32_t i = 0; i < path.GetPointCount(); ++i) {
    const ZV_PathPoint& p = path.GetPoints()[i];
    rounded.SetPoint(i, static_cast<float>(ZV_Round(p.x)), static_cast<float>(ZV_Round(p.y)), p.flags);
  }
  cairo_surface_t* page = SamePixels(canvas);
  RunOnSamePixels(state, canvas, page, ours, [&] { fill(page, rounded); }, "the fills differ");
  cairo_surface_destroy(page);
}

void RenderPathDashes(benchmark::State& state, bool gdiplus) {
  UseGdiplus(gdiplus);
  Canvas canvas;
  CZV_StrokeStyle style;
  style.line_width = 3;
  style.SetDashCount(2);
  style.dash_array[0] = 12;
  style.dash_array[1] = 6;
  std::vector<CZV_Path> lines(1000);
  for (int32_t i = 0; i < 1000; ++i) {
    lines[static_cast<size_t>(i)].SetPointCount(2);
    lines[static_cast<size_t>(i)].SetPoint(0, 10.0f + i * 2, 10, ZV_PT_MOVETO);
    lines[static_cast<size_t>(i)].SetPoint(1, 2040.0f - i, 2000, ZV_PT_LINETO);
  }
  const auto ours = [&] {
    for (const CZV_Path& line : lines)
      canvas.driver->RenderPath(&line, nullptr, &style, 0, 0xFF102030, 0, 0, nullptr, 0);
  };
  // cairo strokes onto the pixels ours draws on: each stroke crosses some
  // 2,000 rows, a page each, so where two buffers lie in memory (and how the
  // system maps them) swung the ratio by a third between runs.
  cairo_surface_t* same = SamePixels(canvas);
  const auto peer = [&] {
    cairo_t* cr = cairo_create(same);
    if (!gdiplus) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const double dashes[2] = {12, 6};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0);
    for (const CZV_Path& line : lines) {
      const ZV_PathPoint* p = line.GetPoints();
      cairo_move_to(cr, p[0].x, p[0].y);
      cairo_line_to(cr, p[1].x, p[1].y);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
  };
  RunOnSamePixels(state, canvas, same, ours, peer, "the strokes differ");
  cairo_surface_destroy(same);
}

void PutStretched(benchmark::State& state, bool gdiplus, uint32_t flags, pixman_filter_t filter) {
  UseGdiplus(gdiplus);
  Canvas canvas;
  CZV_DIBitmap image;
  image.Create(1000, 1000, ZV_FMT_ARGB32);
  uint8_t* p = image.GetPixelBuffer();
  for (int32_t y = 0; y < 1000; ++y)
    for (int32_t x = 0; x < 1000; ++x) {
      uint8_t* px = p + static_cast<size_t>(y) * image.GetPitch() + 4 * static_cast<size_t>(x);
      px[0] = static_cast<uint8_t>(x);
      px[1] = static_cast<uint8_t>(y);
      px[2] = static_cast<uint8_t>(x + y);
      px[3] = static_cast<uint8_t>(64 + (x ^ y) % 192);
    }
  // pixman's source: the same pixels, premultiplied as pixman composites them.
  std::vector<uint32_t> premultiplied(1000 * 1000);
  for (int32_t i = 0; i < 1000 * 1000; ++i) {
    const uint8_t* px = p + static_cast<size_t>(i / 1000) * image.GetPitch() + 4 * static_cast<size_t>(i % 1000);
    const uint32_t a = px[3];
    premultiplied[static_cast<size_t>(i)] = a << 24 | (px[2] * a / 255) << 16 | (px[1] * a / 255) << 8 | px[0] * a / 255;
  }
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, 1000, 1000, premultiplied.data(), 1000 * 4);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(1000.0 / 3000), pixman_double_to_fixed(1000.0 / 3000));
  pixman_image_set_transform(source, &scale);
  pixman_image_set_filter(source, filter, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  // pixman composites onto the pixels ours draws on. Both start from a white
  // page; later passes lay the image over again.
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSide, kSide,
                                                  reinterpret_cast<uint32_t*>(canvas.bitmap->bits()),
                                                  canvas.bitmap->pitch());
  const CZV_IntRect clip{0, 0, kSide, kSide};
  RunOnSamePixels(
      state, canvas, nullptr,
      [&] { canvas.driver->PutStretchedBitmap(&image, 0, 0, 0, 3000, 3000, &clip, flags, 0, nullptr, 0); },
      [&] { pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kSide, kSide); },
      "the stretched images differ", 4);
  pixman_image_unref(source);
  pixman_image_unref(dest);
}

void BM_RenderPathFillGdi(benchmark::State& state) { RenderPathFill(state, false); }
void BM_RenderPathFillGdiplus(benchmark::State& state) { RenderPathFill(state, true); }
void BM_RenderPathDashesGdi(benchmark::State& state) { RenderPathDashes(state, false); }
void BM_RenderPathDashesGdiplus(benchmark::State& state) { RenderPathDashes(state, true); }
void BM_PutStretchedGdi(benchmark::State& state) {
  PutStretched(state, false, ZV_STRETCH_BILINEAR, PIXMAN_FILTER_BILINEAR);
}
void BM_PutStretchedGdiplus(benchmark::State& state) { PutStretched(state, true, 0, PIXMAN_FILTER_BILINEAR); }
void BM_PutStretchedNearestGdi(benchmark::State& state) { PutStretched(state, false, 0, PIXMAN_FILTER_NEAREST); }

BENCHMARK(BM_RenderPathFillGdi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPathFillGdiplus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPathDashesGdi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPathDashesGdiplus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutStretchedGdi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutStretchedGdiplus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutStretchedNearestGdi)->Unit(benchmark::kMillisecond);

}  // namespace
