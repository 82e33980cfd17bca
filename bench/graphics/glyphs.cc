// Glyph outlines: GetGlyphPath of every glyph of a face, cold (each outline
// made anew), beside FreeType's own load and decompose of the same glyphs
// into the same cubic points, each outline kept in a block of its own; and
// the face cache's lookups of outlines already made beside making them.
// BM_GlyphPathColdRatio runs through the shared pairing and gives ours over
// FreeType's as `ratio`, every glyph's points of both sides compared before
// the clock; BM_GlyphCacheRatio gives cold over cached as `speedup`.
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
#include "graphics/glyph_outline.h"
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

// FreeType's own: the same load, decomposed into an array of points as a
// path holds them (each conic turned into the cubic, each figure's last
// point closing it, a figure of one point dropped, as ours does), and each
// outline kept in a block of its own, as a caller that keeps outlines needs:
// the same output as ours, so that the ratio is what our route adds.
struct PlainSink {
  std::vector<ZV_PathPoint> points;
  ZV_OutlinePoint current{0, 0};
  void Add(FT_Pos x, FT_Pos y, int32_t flags) { points.push_back({x / 4096.0f, y / 4096.0f, flags}); }
  void EndFigure() {
    auto count = static_cast<int32_t>(points.size());
    ZV_DropDegenerateFigure(points.data(), &count);
    points.resize(static_cast<size_t>(count));
    if (count > 0) points.back().flags |= ZV_PT_CLOSEFIGURE;
  }
};

// Every glyph's points as each side made them, for the comparison before
// the clock (a glyph without an outline holds none).
using Outlines = std::vector<std::vector<ZV_PathPoint>>;

void FreeTypePeer(CZV_FontFace* face, PlainSink& sink, Outlines* made = nullptr) {
  static const FT_Outline_Funcs funcs = {
      [](const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->EndFigure();
        out->Add(to->x, to->y, ZV_PT_MOVETO);
        out->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->Add(to->x, to->y, ZV_PT_LINETO);
        out->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        ZV_OutlinePoint c1, c2;
        ZV_ConicToCubic(out->current, {c->x, c->y}, {to->x, to->y}, &c1, &c2);
        out->Add(c1.x, c1.y, ZV_PT_BEZIERTO);
        out->Add(c2.x, c2.y, ZV_PT_BEZIERTO);
        out->Add(to->x, to->y, ZV_PT_BEZIERTO);
        out->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* out = static_cast<PlainSink*>(user);
        out->Add(c1->x, c1->y, ZV_PT_BEZIERTO);
        out->Add(c2->x, c2->y, ZV_PT_BEZIERTO);
        out->Add(to->x, to->y, ZV_PT_BEZIERTO);
        out->current = {to->x, to->y};
        return 0;
      },
      0, 0};
  FT_Face ft = face->GetFace();
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (!FT_IS_SFNT(ft)) flags |= FT_LOAD_NO_HINTING;
  size_t total = 0;
  if (made) made->assign(GlyphCount(face), {});
  for (uint32_t glyph = 0, count = GlyphCount(face); glyph < count; ++glyph) {
    sink.points.clear();
    if (FT_Load_Glyph(ft, glyph, flags) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
        FT_Outline_Decompose(&ft->glyph->outline, &funcs, &sink) != 0) {
      continue;
    }
    sink.EndFigure();
    if (sink.points.empty()) continue;
    std::unique_ptr<ZV_PathPoint[]> kept(new ZV_PathPoint[sink.points.size()]);
    std::memcpy(kept.get(), sink.points.data(), sink.points.size() * sizeof(ZV_PathPoint));
    benchmark::DoNotOptimize(kept.get());
    if (made) (*made)[glyph].assign(kept.get(), kept.get() + sink.points.size());
    total += sink.points.size();
  }
  benchmark::DoNotOptimize(total);
}

// Our outlines of every glyph, as the comparison takes them.
Outlines OursMade(CZV_FontFace* face) {
  Outlines made(GlyphCount(face));
  for (uint32_t glyph = 0; glyph < made.size(); ++glyph) {
    std::unique_ptr<CZV_Path> path(face->GetGlyphPath(glyph, 0));
    if (path) made[glyph].assign(path->GetPoints(), path->GetPoints() + path->GetPointCount());
  }
  return made;
}

// Whether both sides made the same points for every glyph, bit for bit.
bool SameOutlines(CZV_FontFace* face, PlainSink& sink) {
  Outlines theirs;
  FreeTypePeer(face, sink, &theirs);
  const Outlines ours = OursMade(face);
  if (ours.size() != theirs.size()) return false;
  for (size_t glyph = 0; glyph < ours.size(); ++glyph) {
    if (ours[glyph].size() != theirs[glyph].size() ||
        (!ours[glyph].empty() &&
         std::memcmp(ours[glyph].data(), theirs[glyph].data(), ours[glyph].size() * sizeof(ZV_PathPoint)) != 0)) {
      return false;
    }
  }
  return true;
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
  PairOptions options;
  options.same = [&] { return SameOutlines(face, sink); };
  options.mismatch = "the two sides made different outlines";
  RunPair(state, PairSide{"ours", [&] { OursCold(face); }}, PairSide{"freetype", [&] { FreeTypePeer(face, sink); }},
          options);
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
