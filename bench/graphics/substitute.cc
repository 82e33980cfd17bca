// Font substitution beside fontconfig: FindSubstitute of 1,000 PDF font names
// and FcFontMatch of the same names as fc-match asks, on the same fonts, each
// after an untimed round of its own (our faces cached, fontconfig's
// configuration and caches loaded). BM_SubstituteRatio runs both through the
// shared pairing, each finding a face for every name (their families
// compared before the clock, `same_family` of them agreeing), and gives ours
// over fontconfig's as `ratio`.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_pair.h"
#include "graphics/font_mapper.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"

namespace {

struct Request {
  std::string name;
  int32_t code_page;
};

// 25 families x 10 spellings of a style x 4 code pages.
const std::vector<Request>& Requests() {
  static const std::vector<Request> requests = [] {
    const char* families[25] = {"Arial",        "TimesNewRoman", "CourierNew",   "Verdana",     "Tahoma",
                                "LiberationSans", "LiberationSerif", "DejaVuSerif", "DejaVuSansMono", "NimbusRoman",
                                "NimbusSans",   "MSGothic",      "MSMincho",     "SimSun",      "SimHei",
                                "Gulim",        "MingLiU",       "Garamond",     "MyriadPro",   "BrushScript",
                                "Helvetica",    "Courier",       "Frutiger",     "Ryumin",      "ArialBlack"};
    const char* styles[10] = {"",      ",Bold",    ",Italic",  ",BoldItalic", "-Bold",
                              "-BoldItalic", "-Regular", "-Light", "MT",          "PS-BoldMT"};
    const int32_t code_pages[4] = {0, 1252, 932, 936};
    std::vector<Request> out;
    for (const char* family : families)
      for (const char* style : styles)
        for (int32_t code_page : code_pages) out.push_back({std::string(family) + style, code_page});
    return out;
  }();
  return requests;
}

CZV_FontMapper* Mapper() {
  if (!CZV_GraphicsModule::Get()) CZV_GraphicsModule::Create();
  return CZV_GraphicsModule::Get()->GetFontRepository()->GetFontMapper();
}

// Each name's face as a side found it: its family, empty for none. Kept
// only when asked (the untimed round's comparison).
using Families = std::vector<std::string>;

size_t OursRound(CZV_FontMapper* mapper, Families* found = nullptr) {
  size_t faces = 0;
  if (found) found->clear();
  for (const Request& r : Requests()) {
    ZV_SubstRecord record;
    const FT_Face face = mapper->FindSubstitute(r.name.c_str(), false, 0, 0, 0, r.code_page, &record);
    faces += face != nullptr;
    if (found) found->push_back(face && face->family_name ? face->family_name : "");
  }
  return faces;
}

size_t FontconfigRound(Families* found = nullptr) {
  size_t faces = 0;
  if (found) found->clear();
  for (const Request& r : Requests()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.name.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    faces += match != nullptr;
    FcChar8* family = nullptr;
    if (found) {
      found->push_back(match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                           ? reinterpret_cast<const char*>(family)
                           : "");
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  return faces;
}

void BM_Substitute(benchmark::State& state) {
  CZV_FontMapper* mapper = Mapper();
  for (auto _ : state) benchmark::DoNotOptimize(OursRound(mapper));
  state.counters["names"] = static_cast<double>(Requests().size());
}

void BM_SubstituteFcFontMatch(benchmark::State& state) {
  FcInit();
  for (auto _ : state) benchmark::DoNotOptimize(FontconfigRound());
  state.counters["names"] = static_cast<double>(Requests().size());
}

void BM_SubstituteRatio(benchmark::State& state) {
  CZV_FontMapper* mapper = Mapper();
  FcInit();
  size_t ours = 0, theirs = 0;
  PairOptions options;
  // Both sides' faces, name by name: each found a face with a family for
  // every name. The two substitute by their own rules (the PDF standard
  // names to the metric-compatible faces, East Asian names by code page, the
  // rest to the engine's own Sans on our side), so the families need not
  // agree: `same_family` tells for how many names they do.
  options.same = [&] {
    Families mine, fontconfig;
    OursRound(mapper, &mine);
    FontconfigRound(&fontconfig);
    size_t agree = 0;
    for (size_t i = 0; i < mine.size() && i < fontconfig.size(); ++i) agree += mine[i] == fontconfig[i];
    state.counters["same_family"] = static_cast<double>(agree);
    const auto named = [](const std::string& family) { return !family.empty(); };
    return ours == Requests().size() && theirs == Requests().size() && mine.size() == Requests().size() &&
           fontconfig.size() == Requests().size() && std::all_of(mine.begin(), mine.end(), named) &&
           std::all_of(fontconfig.begin(), fontconfig.end(), named);
  };
  options.mismatch = "a name found no face";
  RunPair(state, PairSide{"ours", [&] { ours = OursRound(mapper); }},
          PairSide{"fontconfig", [&] { theirs = FontconfigRound(); }}, options);
}

}  // namespace

BENCHMARK(BM_Substitute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstituteFcFontMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstituteRatio)->Unit(benchmark::kMillisecond);
