// Part of graphics_bench: the PostScript page writer beside the floor of its
// work and beside cairo's PostScript surface writing the same.
//   PostScriptImageLevel3: a 3000 x 2000 RGB image written at level 3 (flate
//     and ASCII85), against compress2 at the default level plus ASCII85 of
//     the same rows;
//   PostScriptPath: a filled path of 100,000 line segments, against cairo's
//     PostScript surface filling it;
//   PostScriptGlyphs: a run of 10,000 glyphs of a built-in font program as
//     Type 3 text, against cairo's PostScript surface showing them.
// Each entry runs through the shared pairing and gives ours over the peer's
// as `ratio`. The text goes to an output that only counts; ours must write
// some. cairo's surface is one document for the whole entry, a page a pass
// (as ours writes a page a pass; cairo keeps its pages in a file of its own
// and writes them out when the document ends): its prologue, and its font
// subsets, which it writes once at the end, fall outside the clock, so the
// glyph row's peer does less than ours, which defines its glyphs on the page.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_pair.h"
#include "codec/basic_module.h"
#include "codec/module_set.h"
#include "core/memory.h"
#include "graphics/dib.h"
#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/ps_page_writer.h"

namespace {

class CountingOutput final : public IZV_PSOutput {
 public:
  void WriteBlock(const char* text, int32_t length) override {
    bytes += length < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(length);
  }
  void Release() override {}
  size_t bytes = 0;
};

cairo_status_t CountBytes(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}


// cairo's PostScript surface of 1000 x 1000 pages, its output counted: a
// page through `draw` each Page().
class CairoPostScript {
 public:
  CairoPostScript() : surface_(cairo_ps_surface_create_for_stream(CountBytes, &bytes_, 1000, 1000)) {}
  ~CairoPostScript() {
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
  }
  void Page(const std::function<void(cairo_t*)>& draw) {
    cairo_t* cr = cairo_create(surface_);
    draw(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    benchmark::DoNotOptimize(bytes_);
  }
 private:
  size_t bytes_ = 0;
  cairo_surface_t* surface_;
};

// Our page and the peer's through the shared pairing; ours must write.
void Pair(benchmark::State& state, const std::function<size_t()>& ours, const std::function<void()>& peer) {
  size_t ours_bytes = 0;
  PairOptions options;
  options.same = [&] { return ours_bytes > 0; };
  options.mismatch = "nothing written";
  RunPair(state, PairSide{"ours", [&] { ours_bytes = ours(); }}, PairSide{"peer", peer}, options);
}

// The library with its codecs, for the length of an entry.
struct Library {
  Library() {
    codecs = CCodec_ModuleSet::Create();
    CZV_GraphicsModule::Destroy();
    CZV_GraphicsModule::Create();
    CZV_GraphicsModule::Get()->SetCodecModule(codecs);
  }
  ~Library() {
    CZV_GraphicsModule::Destroy();
    CZV_GraphicsModule::Create();
    CCodec_ModuleSet::Destroy(codecs);
  }
  CCodec_ModuleSet* codecs;
};

void BM_PostScriptImageLevel3(benchmark::State& state) {
  Library library;
  const int32_t width = 3000, height = 2000;
  CZV_DIBitmap image;
  image.Create(width, height, ZV_FMT_RGB24);
  // A photo-like picture: smooth ramps with a little noise.
  uint32_t noise = 1;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image.GetWritableScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>(noise >> 29);
      row[3 * x] = static_cast<uint8_t>(x * 255 / width + n);
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height + n);
      row[3 * x + 2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
    }
  }
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 3);
  ICodec_BasicModule* basic = library.codecs->GetBasicModule();
  Pair(
      state,
      [&] {
        CountingOutput out;
        CZV_PSPageWriter writer;
        writer.Init(&out, 3, width, height, false);
        writer.SetDIBits(&image, 0, 0, 0, 0, nullptr);
        writer.End();
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] {
        for (int32_t y = 0; y < height; ++y) {
          const uint8_t* in = image.GetScanline(y);
          uint8_t* out = rows.data() + static_cast<size_t>(y) * width * 3;
          for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
          }
        }
        uLongf size = compressBound(rows.size());
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, rows.data(), rows.size(), Z_DEFAULT_COMPRESSION);
        uint8_t* text = nullptr;
        uint32_t text_size = 0;
        basic->Ascii85Encode(packed.data(), static_cast<uint32_t>(size), &text, &text_size);
        benchmark::DoNotOptimize(text_size);
        ZV_Release(text, 0);
      });
}

void BM_PostScriptPath(benchmark::State& state) {
  Library library;
  const int32_t count = 100000;
  CZV_Path path;
  path.SetPointCount(count + 1);
  for (int32_t i = 0; i <= count; ++i) {
    const double t = i * 2 * M_PI / count;
    const double r = 300 + 200 * std::sin(37 * t);
    path.SetPoint(i, static_cast<float>(500 + r * std::cos(t)), static_cast<float>(500 + r * std::sin(t)),
                  i == 0 ? ZV_PT_MOVETO : i == count ? ZV_PT_LINETO | ZV_PT_CLOSEFIGURE : ZV_PT_LINETO);
  }
  CairoPostScript document;
  Pair(
      state,
      [&] {
        CountingOutput out;
        CZV_PSPageWriter writer;
        writer.Init(&out, 3, 1000, 1000, false);
        writer.DrawPath(&path, nullptr, nullptr, 0xFF2050C0, 0, 2, 0, nullptr);
        writer.End();
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] {
        document.Page([&](cairo_t* cr) {
          const ZV_PathPoint* p = path.GetPoints();
          cairo_move_to(cr, p[0].x, p[0].y);
          for (int32_t i = 1; i <= count; ++i) cairo_line_to(cr, p[i].x, p[i].y);
          cairo_close_path(cr);
          cairo_set_source_rgb(cr, 0x20 / 255.0, 0x50 / 255.0, 0xC0 / 255.0);
          cairo_fill(cr);
        });
      });
}

void BM_PostScriptGlyphs(benchmark::State& state) {
  Library library;
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  repository->GetStandardFontData(4, &data, &size);
  CZV_FontFace face;
  face.SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
  FT_Face ft = face.GetFace();
  const int32_t count = 10000;
  std::vector<ZV_GlyphPos> run(count);
  std::vector<cairo_glyph_t> glyphs(count);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t index = 36 + static_cast<uint32_t>(i * 7 % 52);  // letters of the program
    const float x = 20.0f + (i % 100) * 9.0f, y = 20.0f + (i / 100) * 9.0f;
    run[i] = ZV_GlyphPos{};
    run[i].glyph_index = index;
    run[i].origin_x = x;
    run[i].origin_y = -y;
    glyphs[i] = cairo_glyph_t{index, x, y};
  }
  const CZV_Transform flip{1, 0, 0, -1, 0, 0};
  cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  CairoPostScript document;
  Pair(
      state,
      [&] {
        CountingOutput out;
        CZV_PSPageWriter writer;
        writer.Init(&out, 3, 1000, 1000, false);
        writer.DrawText(count, run.data(), &face, nullptr, &flip, 8, 0xFF000000, 0, nullptr);
        writer.End();
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] {
        document.Page([&](cairo_t* cr) {
          cairo_set_font_face(cr, cairo_face);
          cairo_set_font_size(cr, 8);
          cairo_set_source_rgb(cr, 0, 0, 0);
          cairo_show_glyphs(cr, glyphs.data(), count);
        });
      });
  cairo_font_face_destroy(cairo_face);
}

}  // namespace

BENCHMARK(BM_PostScriptImageLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostScriptPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostScriptGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();
