// Glyph outlines: GetGlyphPath of every glyph of a face, cold (each outline
// made anew), beside FreeType's own load and decompose of the same glyphs
// into the same cubic points, each outline kept in a block of its own; and the face cache's lookups of outlines already made
// beside making them. BM_GlyphPathColdRatio runs through the shared pairing
// and gives ours over FreeType's as `ratio` (the two make the same cubic
// points: the glyph tests compare them); BM_GlyphCacheRatio gives cold over
// cached as `speedup`.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_pair.h"
#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"

namespace {


std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    uint8_t block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
  }
  return bytes;
}

// A face of Liberation Sans (hinted TrueType) or of built-in program 4 (the
// Helvetica stand-in: unhinted CFF), alive for the whole run.
CZV_FontFace* Face(bool truetype) {
  static CZV_FontFace* faces[2] = {};
  CZV_FontFace*& face = faces[truetype ? 1 : 0];
  if (face) return face;
  if (!CZV_GraphicsModule::Get()) CZV_GraphicsModule::Create();
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  face = new CZV_FontFace;
  if (truetype) {
    static const std::vector<uint8_t> bytes = ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    if (!bytes.empty())
      face->SetFace(repository->LoadFaceFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), false);
  } else {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (repository->GetStandardFontData(4, &data, &size))
      face->SetFace(repository->LoadFaceFromMemory(data, size, 0), false);
  }
  return face;
}

uint32_t GlyphCount(CZV_FontFace* face) { return face->GetFace() ? static_cast<uint32_t>(face->GetFace()->num_glyphs) : 0; }

bool OursCold(CZV_FontFace* face) {
  size_t points = 0;
  for (uint32_t glyph = 0, count = GlyphCount(face); glyph < count; ++glyph) {
    std::unique_ptr<CZV_Path> path(face->GetGlyphPath(glyph, 0));
    if (path) points += static_cast<size_t>(path->GetPointCount());
  }
  benchmark::DoNotOptimize(points);
  return points > 0;
}

// FreeType's own: the same load, decomposed into an array of points, each
// conic turned into the cubic a path holds (as ours does), and each outline
// kept in a block of its own, as a caller that keeps outlines needs: the same
// output as ours, so that the ratio is what our route adds.
struct PlainPoint {
  int kind;
  float x, y;
};

struct PlainSink {
  std::vector<PlainPoint> points;
  FT_Vector current{0, 0};
  void Add(int kind, FT_Pos x, FT_Pos y) { points.push_back({kind, x / 4096.0f, y / 4096.0f}); }
};

void FreeTypePeer(CZV_FontFace* face, PlainSink& sink) {
  static const FT_Outline_Funcs funcs = {
      [](const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->current = *to;
        out->Add(6, to->x, to->y);
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->current = *to;
        out->Add(2, to->x, to->y);
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        const FT_Vector p0 = out->current;
        out->Add(4, p0.x + (c->x - p0.x) * 2 / 3, p0.y + (c->y - p0.y) * 2 / 3);
        out->Add(4, c->x + (to->x - c->x) / 3, c->y + (to->y - c->y) / 3);
        out->Add(4, to->x, to->y);
        out->current = *to;
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->Add(4, c1->x, c1->y);
        out->Add(4, c2->x, c2->y);
        out->Add(4, to->x, to->y);
        out->current = *to;
        return 0;
      },
      0, 0};
  FT_Face ft = face->GetFace();
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (!FT_IS_SFNT(ft)) flags |= FT_LOAD_NO_HINTING;
  size_t total = 0;
  for (uint32_t glyph = 0, count = GlyphCount(face); glyph < count; ++glyph) {
    sink.points.clear();
    if (FT_Load_Glyph(ft, glyph, flags) != 0 || FT_Outline_Decompose(&ft->glyph->outline, &funcs, &sink) != 0 ||
        sink.points.empty()) {
      continue;
    }
    std::unique_ptr<PlainPoint[]> kept(new PlainPoint[sink.points.size()]);
    std::memcpy(kept.get(), sink.points.data(), sink.points.size() * sizeof(PlainPoint));
    benchmark::DoNotOptimize(kept.get());
    total += sink.points.size();
  }
  benchmark::DoNotOptimize(total);
}

void BM_GlyphPathCold(benchmark::State& state) {
  CZV_FontFace* face = Face(state.range(0) != 0);
  if (!face->GetFace()) return state.SkipWithError("no face");
  for (auto _ : state) OursCold(face);
  state.counters["glyphs"] = GlyphCount(face);
}

void BM_GlyphFreeType(benchmark::State& state) {
  CZV_FontFace* face = Face(state.range(0) != 0);
  if (!face->GetFace()) return state.SkipWithError("no face");
  PlainSink sink;
  sink.points.reserve(4096);
  for (auto _ : state) FreeTypePeer(face, sink);
}

void BM_GlyphPathColdRatio(benchmark::State& state) {
  CZV_FontFace* face = Face(state.range(0) != 0);
  if (!face->GetFace()) return state.SkipWithError("no face");
  PlainSink sink;
  sink.points.reserve(4096);
  RunPair(state, PairSide{"ours", [&] { OursCold(face); }}, PairSide{"freetype", [&] { FreeTypePeer(face, sink); }});
}

// Every outline through a face cache: made anew in a fresh cache (cold), then
// looked up again (cached).
void BM_GlyphCacheRatio(benchmark::State& state) {
  CZV_FontFace* face = Face(state.range(0) != 0);
  if (!face->GetFace()) return state.SkipWithError("no face");
  const uint32_t count = GlyphCount(face);
  double cold = 0, cached = 0;
  for (auto _ : state) {
    CZV_FaceGlyphCache cache(face->GetFace());
    const double start = BenchThreadSeconds();
    for (uint32_t glyph = 0; glyph < count; ++glyph) benchmark::DoNotOptimize(cache.GetGlyphPath(face, glyph, 0));
    const double middle = BenchThreadSeconds();
    for (uint32_t glyph = 0; glyph < count; ++glyph) benchmark::DoNotOptimize(cache.GetGlyphPath(face, glyph, 0));
    cold += middle - start;
    cached += BenchThreadSeconds() - middle;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cold_ms"] = cold * 1e3 / iterations;
  state.counters["cached_ms"] = cached * 1e3 / iterations;
  state.counters["speedup"] = cold / cached;
}

// Argument 1: Liberation Sans (TrueType, hinted); 0: Nimbus Sans (CFF).
BENCHMARK(BM_GlyphPathCold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphFreeType)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphPathColdRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphCacheRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
