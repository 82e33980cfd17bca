// The JBIG2 decoder against jbig2dec's library on the full generic-region
// pages of ../shared/testdata/jbig2/large/ (jbig2enc, template 0 with its
// usual AT pixels, one region per page): whole decodes from the file bytes
// in memory to the page bitmap, the same work for both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_module_interface.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& File(const std::string& name) {
  static std::vector<std::pair<std::string, Bytes>> cache;
  for (const auto& entry : cache) {
    if (entry.first == name) return entry.second;
  }
  std::ifstream in(std::string(ZV_TESTDATA_DIR) + "/jbig2/large/" + name, std::ios::binary);
  cache.emplace_back(name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  return cache.back().second;
}

// File streams have a header; `.page` streams are embedded.
bool Embedded(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".page") == 0; }

void Ours(benchmark::State& state, const std::string& name) {
  const Bytes& data = File(name);
  if (data.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  CPDF_Jbig2Interface module;
  int64_t pixels = 0;
  for (auto _ : state) {
    CJBig2_DocDecoder* decoder =
        CJBig2_DocDecoder::Create(&module, nullptr, 0, data.data(), static_cast<uint32_t>(data.size()),
                                  Embedded(name) ? CJBig2_DocDecoder::kEmbedded : CJBig2_DocDecoder::kFile, nullptr);
    CJBig2_Bitmap* page = nullptr;
    if (decoder->StartFirstPage(&page, nullptr) != 0 || !page || !page->HasPixels()) {
      state.SkipWithError("decoding failed");
    } else {
      pixels += static_cast<int64_t>(page->width) * page->height;
      benchmark::DoNotOptimize(page->data[0]);
    }
    CJBig2_DocDecoder::Destroy(decoder);
    CJBig2_Bitmap::Destroy(page);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void Jbig2dec(benchmark::State& state, const std::string& name) {
  const Bytes& data = File(name);
  if (data.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, Embedded(name) ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0),
                                  nullptr, nullptr, nullptr);
    jbig2_data_in(ctx, data.data(), data.size());
    jbig2_complete_page(ctx);
    Jbig2Image* page = jbig2_page_out(ctx);
    if (!page) {
      state.SkipWithError("jbig2dec gave no page");
    } else {
      pixels += static_cast<int64_t>(page->width) * page->height;
      benchmark::DoNotOptimize(page->data[0]);
      jbig2_release_page(ctx, page);
    }
    jbig2_ctx_free(ctx);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

const char* const kPages[] = {
    "page1.generic.jbig2",      "page1.generic-tpgd.jbig2", "page1.generic.page",   "page2.generic.jbig2",
    "page2.generic-tpgd.jbig2", "page3.generic.jbig2",      "page3.generic-tpgd.jbig2", "scan200.generic.jbig2",
};

const int kRegistered = [] {
  for (const char* page : kPages) {
    benchmark::RegisterBenchmark((std::string("Ours/") + page).c_str(), Ours, std::string(page))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Jbig2dec/") + page).c_str(), Jbig2dec, std::string(page))
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
