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
// some. Before the clock both sides' pages are rendered by Ghostscript and
// compared (`pixels_apart` of `inked_pixels`): the image pixel for pixel,
// the path and the glyphs up to the pixels along their edges. cairo's surface is one document for the whole entry, a page a pass
// (as ours writes a page a pass; cairo keeps its pages in a file of its own
// and writes them out when the document ends): its prologue, and its font
// subsets, which it writes once at the end, fall outside the clock, so the
// glyph row's peer does less than ours, which defines its glyphs on the page.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <string>
#include <cstdlib>
#include <cstring>
#include <cstdio>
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

// Our writer's output kept whole, for the comparison before the clock.
class KeptOutput final : public IZV_PSOutput {
 public:
  void WriteBlock(const char* text, int32_t length) override {
    text_.append(text, length < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(length));
  }
  void Release() override {}
  // A whole job of the page: a page of width x height points, y down, as
  // the printer's job header sets it up.
  std::string Job(int32_t width, int32_t height) const {
    return "%!PS\n<</PageSize[" + std::to_string(width) + " " + std::to_string(height) + "]>>setpagedevice 0 " +
           std::to_string(height) + " translate 1 -1 scale\n" + text_ + "\nshowpage\n";
  }

 private:
  std::string text_;
};

cairo_status_t KeepBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One page drawn by `draw` on cairo's PostScript surface, as a whole job.
std::string CairoJob(const std::function<void(cairo_t*)>& draw) {
  std::string job;
  cairo_surface_t* surface = cairo_ps_surface_create_for_stream(KeepBytes, &job, 1000, 1000);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return job;
}

// A PostScript job rendered by Ghostscript at 72 dpi times `scale` into
// (width x height) times `scale` pixels of R, G, B, without anti-aliasing
// and with every fill taking the pixels whose centres it covers (no fill
// adjustment, which a font rasteriser does not have either: glyphs drawn
// as paths and glyphs of an embedded font then come out alike); empty when
// it fails.
std::vector<uint8_t> Rendered(const std::string& job, int32_t page_width, int32_t page_height, int32_t scale) {
  const int32_t width = page_width * scale, height = page_height * scale;
  char name[] = "/tmp/zv_ps_bench_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  const bool written = write(fd, job.data(), job.size()) == static_cast<ssize_t>(job.size());
  close(fd);
  std::vector<uint8_t> out;
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(72 * scale) +
                              " -dFIXEDMEDIA -g" +
                              std::to_string(width) + "x" + std::to_string(height) +
                              " -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sOutputFile=- -c '0 0 .setfilladjust2' -f '" + name +
                              "' 2>/dev/null";
  if (written) {
    if (FILE* gs = popen(command.c_str(), "r")) {
      char chunk[65536];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, gs)) > 0;) out.insert(out.end(), chunk, chunk + n);
      if (pclose(gs) != 0) out.clear();
    }
  }
  std::remove(name);
  // "P6", the width, the height and 255 (comments between them), one
  // blank, then the pixels.
  size_t at = 2;
  int32_t numbers[3] = {};
  for (int32_t& number : numbers) {
    while (at < out.size() && (std::isspace(out[at]) || out[at] == '#')) {
      if (out[at] == '#') {
        while (at < out.size() && out[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    for (; at < out.size() && std::isdigit(out[at]) && number < 100000; ++at) number = number * 10 + (out[at] - '0');
  }
  const size_t pixels = static_cast<size_t>(width) * height * 3;
  if (out.size() < 2 || out[0] != 'P' || out[1] != '6' || numbers[0] != width || numbers[1] != height ||
      numbers[2] != 255 || out.size() != at + 1 + pixels) {
    return {};
  }
  return std::vector<uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(at + 1), out.end());
}

// How two renderings of a page differ: pixels not white in either, and
// pixels whose colours lie more than 16 levels apart in any channel.
struct Pages {
  size_t inked = 0;
  size_t differ = 0;
};

Pages ComparePages(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Pages p;
  if (a.empty() || a.size() != b.size()) return {0, a.size() + b.size() + 1};
  for (size_t i = 0; i < a.size(); i += 3) {
    bool white = true, apart = false;
    for (size_t c = 0; c < 3; ++c) {
      white = white && a[i + c] == 255 && b[i + c] == 255;
      apart = apart || std::abs(int{a[i + c]} - int{b[i + c]}) > 16;
    }
    p.inked += !white;
    p.differ += apart;
  }
  return p;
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

// Our page and the peer's through the shared pairing; ours must write, and
// `same` compares what the two make before the clock.
void Pair(benchmark::State& state, const std::function<size_t()>& ours, const std::function<void()>& peer,
          const std::function<bool()>& same) {
  size_t ours_bytes = 0;
  PairOptions options;
  options.same = [&] { return ours_bytes > 0 && same(); };
  options.mismatch = "nothing written, or the two pages differ";
  RunPair(state, PairSide{"ours", [&] { ours_bytes = ours(); }}, PairSide{"peer", peer}, options);
}

// The rendered pages compared (at `scale` times 72 dpi): both inked, and no
// more than `most` of the inked pixels apart (edges a rasteriser places a
// pixel differently).
bool SamePages(benchmark::State& state, const std::string& ours, const std::string& theirs, int32_t width,
               int32_t height, int32_t scale, double most) {
  const Pages p = ComparePages(Rendered(ours, width, height, scale), Rendered(theirs, width, height, scale));
  state.counters["inked_pixels"] = static_cast<double>(p.inked);
  state.counters["pixels_apart"] = static_cast<double>(p.differ);
  return p.inked > 0 && static_cast<double>(p.differ) <= most * static_cast<double>(p.inked);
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
  const auto write = [&](IZV_PSOutput* out) {
    CZV_PSPageWriter writer;
    writer.Init(out, 3, width, height, false);
    writer.SetDIBits(&image, 0, 0, 0, 0, nullptr);
    writer.End();
  };
  // The peer's image data (flate, then ASCII85), to `kept` when asked.
  const auto peer = [&](std::string* kept) {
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
    if (kept && text) kept->assign(reinterpret_cast<const char*>(text), text_size);
    ZV_Release(text, 0);
  };
  // Both pages rendered: ours as written, the peer's data as the image of a
  // page of the same size.
  const auto same = [&] {
    KeptOutput ours;
    write(&ours);
    std::string data;
    peer(&data);
    const std::string w = std::to_string(width), h = std::to_string(height);
    const std::string theirs = "%!PS\n<</PageSize[" + w + " " + h + "]>>setpagedevice " + w + " " + h +
                               " scale /DeviceRGB setcolorspace <</ImageType 1/Width " + w + "/Height " + h +
                               "/BitsPerComponent 8/Decode[0 1 0 1 0 1]/ImageMatrix[" + w + " 0 0 -" + h + " 0 " + h +
                               "]/DataSource currentfile/ASCII85Decode filter/FlateDecode filter>>image\n" + data +
                               "\nshowpage\n";
    return SamePages(state, ours.Job(width, height), theirs, width, height, 1, 0.001);
  };
  Pair(
      state,
      [&] {
        CountingOutput out;
        write(&out);
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] { peer(nullptr); }, same);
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
  const auto write = [&](IZV_PSOutput* out) {
    CZV_PSPageWriter writer;
    writer.Init(out, 3, 1000, 1000, false);
    writer.DrawPath(&path, nullptr, nullptr, 0xFF2050C0, 0, 2, 0, nullptr);
    writer.End();
  };
  const auto draw = [&](cairo_t* cr) {
    const ZV_PathPoint* p = path.GetPoints();
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int32_t i = 1; i <= count; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0x20 / 255.0, 0x50 / 255.0, 0xC0 / 255.0);
    cairo_fill(cr);
  };
  CairoPostScript document;
  Pair(
      state,
      [&] {
        CountingOutput out;
        write(&out);
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] { document.Page(draw); },
      [&] {
        KeptOutput ours;
        write(&ours);
        return SamePages(state, ours.Job(1000, 1000), CairoJob(draw), 1000, 1000, 1, 0.01);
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
  const auto write = [&](IZV_PSOutput* out) {
    CZV_PSPageWriter writer;
    writer.Init(out, 3, 1000, 1000, false);
    writer.DrawText(count, run.data(), &face, nullptr, &flip, 8, 0xFF000000, 0, nullptr);
    writer.End();
  };
  const auto draw = [&](cairo_t* cr) {
    cairo_set_font_face(cr, cairo_face);
    cairo_set_font_size(cr, 8);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_show_glyphs(cr, glyphs.data(), count);
  };
  CairoPostScript document;
  Pair(
      state,
      [&] {
        CountingOutput out;
        write(&out);
        benchmark::DoNotOptimize(out.bytes);
        return out.bytes;
      },
      [&] { document.Page(draw); },
      [&] {
        KeptOutput ours;
        write(&ours);
        return SamePages(state, ours.Job(1000, 1000), CairoJob(draw), 1000, 1000, 4, 0.05);
      });
  cairo_font_face_destroy(cairo_face);
}

}  // namespace

BENCHMARK(BM_PostScriptImageLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostScriptPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostScriptGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();
