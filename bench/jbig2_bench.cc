// The JBIG2 module against jbig2dec's library on the full pages of
// ../shared/testdata/jbig2/large/ (jbig2enc): generic-region pages (template
// 0, with and without TPGDON) and symbol-mode pages (symbol dictionaries and
// text regions), as files and as the embedded streams a PDF holds (symbol
// pages with their globals stream). Each decode starts from the bytes in
// memory and ends with the whole page: ours through the module's one-shot
// entries (a file's page handed out; an embedded page into a caller's buffer,
// inverted), jbig2dec's to its page image. Ratio/ entries run both through
// the shared pairing, their pages compared first, and give ours over
// jbig2dec's as `ratio`.
// Hostile/ entries are small inputs that ask for work or memory out of all
// proportion to their page (see codec/tests/jbig2_hostile.h): ours must end
// them at once, decoded or refused.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "bench/bench_pair.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/tests/jbig2_hostile.h"
#include "core/memory_stream.h"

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

// What one benchmark decodes: a file (no globals), or an embedded page
// stream of a known size with its globals stream ("" for none).
struct Input {
  std::string stream;
  const char* globals;  // null: a file
  int32_t width;
  int32_t height;
};

void Ours(benchmark::State& state, const Input& input) {
  const Bytes& data = File(input.stream);
  const Bytes& globals = input.globals && *input.globals ? File(input.globals) : File(input.stream);
  if (data.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  CCodec_Jbig2Module module;
  const int32_t pitch = (input.width + 7) / 8;
  std::vector<uint8_t> buffer(input.globals ? static_cast<size_t>(pitch) * input.height : 0);
  int64_t pixels = 0;
  for (auto _ : state) {
    if (!input.globals) {
      IZV_MemoryStream* file = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false);
      int32_t width = 0;
      int32_t height = 0;
      int32_t stride = 0;
      uint8_t* page = nullptr;
      if (!module.DecodeFile(file, &width, &height, &stride, &page, nullptr)) {
        state.SkipWithError("decoding failed");
      } else {
        pixels += static_cast<int64_t>(width) * height;
        benchmark::DoNotOptimize(page[0]);
      }
      ZV_Release(page, 0);
      file->Release();
    } else {
      const bool has_globals = *input.globals != 0;
      if (!module.DecodeEmbedded(input.width, input.height, data.data(), static_cast<uint32_t>(data.size()),
                                 has_globals ? globals.data() : nullptr,
                                 has_globals ? static_cast<uint32_t>(globals.size()) : 0, buffer.data(), pitch,
                                 nullptr)) {
        state.SkipWithError("decoding failed");
      } else {
        pixels += static_cast<int64_t>(input.width) * input.height;
        benchmark::DoNotOptimize(buffer[0]);
      }
    }
    if (state.error_occurred()) break;
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// jbig2dec's decoding of one input; `use` sees its page (null when it gave
// none) before the page is released.
template <class Use>
void DecodeWithJbig2dec(const Input& input, const Bytes& data, const Bytes* globals, Use use) {
  const auto options = input.globals ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0);
  Jbig2GlobalCtx* global_ctx = nullptr;
  if (globals) {
    Jbig2Ctx* global = jbig2_ctx_new(nullptr, options, nullptr, nullptr, nullptr);
    jbig2_data_in(global, globals->data(), globals->size());
    global_ctx = jbig2_make_global_ctx(global);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, options, global_ctx, nullptr, nullptr);
  jbig2_data_in(ctx, data.data(), data.size());
  jbig2_complete_page(ctx);
  Jbig2Image* page = jbig2_page_out(ctx);
  use(page);
  if (page) jbig2_release_page(ctx, page);
  jbig2_ctx_free(ctx);
  if (global_ctx) jbig2_global_ctx_free(global_ctx);
}

void Jbig2dec(benchmark::State& state, const Input& input) {
  const Bytes& data = File(input.stream);
  const bool has_globals = input.globals && *input.globals;
  const Bytes& globals = has_globals ? File(input.globals) : data;
  if (data.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    DecodeWithJbig2dec(input, data, has_globals ? &globals : nullptr, [&](Jbig2Image* page) {
      if (!page) return state.SkipWithError("jbig2dec gave no page");
      pixels += static_cast<int64_t>(page->width) * page->height;
      benchmark::DoNotOptimize(page->data[0]);
    });
    if (state.error_occurred()) break;
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// One hostile input through the module: an embedded stream into a 64 x 64
// buffer, or a file.
// A page as rows of whole bytes, the bits past the width cleared, black 1.
struct Page {
  int32_t width = 0, height = 0;
  Bytes rows;
};

Page PageOf(const uint8_t* data, int32_t width, int32_t height, int32_t stride, bool inverted) {
  Page page{width, height, {}};
  const int32_t bytes = (width + 7) / 8;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < bytes; ++x) {
      uint8_t b = data[static_cast<size_t>(y) * stride + x];
      if (inverted) b = static_cast<uint8_t>(~b);
      if (x == bytes - 1 && width % 8) b &= static_cast<uint8_t>(0xFF << (8 - width % 8));
      page.rows.push_back(b);
    }
  }
  return page;
}

// Ours and jbig2dec's decoding of the same input through the shared pairing,
// their pages compared before the clock.
void Ratio(benchmark::State& state, const Input& input) {
  const Bytes& data = File(input.stream);
  const bool has_globals = input.globals && *input.globals;
  const Bytes& globals = has_globals ? File(input.globals) : data;
  if (data.empty()) return state.SkipWithError("test data missing");
  CCodec_Jbig2Module module;
  const int32_t pitch = (input.width + 7) / 8;
  std::vector<uint8_t> buffer(input.globals ? static_cast<size_t>(pitch) * input.height : 0);
  Page ours, theirs;
  bool keep = true;
  const auto our_side = [&] {
    if (!input.globals) {
      IZV_MemoryStream* file = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false);
      int32_t width = 0, height = 0, stride = 0;
      uint8_t* page = nullptr;
      if (module.DecodeFile(file, &width, &height, &stride, &page, nullptr) && keep) {
        ours = PageOf(page, width, height, stride, false);
      }
      ZV_Release(page, 0);
      file->Release();
    } else if (module.DecodeEmbedded(input.width, input.height, data.data(), static_cast<uint32_t>(data.size()),
                                     has_globals ? globals.data() : nullptr,
                                     has_globals ? static_cast<uint32_t>(globals.size()) : 0, buffer.data(), pitch,
                                     nullptr) &&
               keep) {
      ours = PageOf(buffer.data(), input.width, input.height, pitch, true);
    }
  };
  const auto their_side = [&] {
    DecodeWithJbig2dec(input, data, has_globals ? &globals : nullptr, [&](Jbig2Image* page) {
      if (page && keep) {
        theirs = PageOf(page->data, static_cast<int32_t>(page->width), static_cast<int32_t>(page->height),
                        static_cast<int32_t>(page->stride), false);
      }
    });
  };
  PairOptions options;
  options.same = [&] {
    keep = false;
    return !ours.rows.empty() && ours.width == theirs.width && ours.height == theirs.height &&
           ours.rows == theirs.rows;
  };
  options.mismatch = "the pages differ";
  RunPair(state, PairSide{"ours", our_side}, PairSide{"jbig2dec", their_side}, options);
}

struct Hostile {
  const char* name;
  Bytes (*make)();
  bool file;
};

Bytes MutatedHalftone() {
  std::ifstream in(std::string(ZV_TESTDATA_DIR) + "/jbig2/bitmap-halftone-skip-grid.jbig2", std::ios::binary);
  return jbig2_hostile::WithHalftoneGridWidth(
      Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), 6029355);
}

const Hostile kHostile[] = {
    {"halftone-grid-12000x12000-109B", jbig2_hostile::HugeHalftoneGrid, false},
    {"generic-20000x20000-37B", jbig2_hostile::HugeGenericRegion, false},
    {"skip-grid-width-6029355", MutatedHalftone, true},
    {"mmr-pattern-dictionaries-x20", [] { return jbig2_hostile::PatternDictionaries(20); }, true},
};

void OursHostile(benchmark::State& state, const Hostile& hostile) {
  const Bytes data = hostile.make();
  if (data.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  CCodec_Jbig2Module module;
  std::vector<uint8_t> buffer(8 * 64);
  int64_t decoded = 0;
  for (auto _ : state) {
    bool ok = false;
    if (hostile.file) {
      IZV_MemoryStream* file = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false);
      int32_t width = 0;
      int32_t height = 0;
      int32_t stride = 0;
      uint8_t* page = nullptr;
      ok = module.DecodeFile(file, &width, &height, &stride, &page, nullptr);
      ZV_Release(page, 0);
      file->Release();
    } else {
      ok = module.DecodeEmbedded(64, 64, data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, buffer.data(), 8,
                                 nullptr);
    }
    decoded += ok ? 1 : 0;
  }
  state.counters["decoded"] = static_cast<double>(decoded) / static_cast<double>(state.iterations());
}

const Input kInputs[] = {
    {"page1.generic.jbig2", nullptr, 0, 0},
    {"page1.generic-tpgd.jbig2", nullptr, 0, 0},
    {"page1.generic.page", "", 2550, 3300},
    {"page2.generic.jbig2", nullptr, 0, 0},
    {"page3.generic.jbig2", nullptr, 0, 0},
    {"page3.generic-tpgd.jbig2", nullptr, 0, 0},
    {"scan200.generic.jbig2", nullptr, 0, 0},
    {"page1.sym.jbig2", nullptr, 0, 0},
    {"page1.sym.page", "page1.sym.globals", 2550, 3300},
    {"page2.sym.jbig2", nullptr, 0, 0},
    {"page3.sym.jbig2", nullptr, 0, 0},
    {"page3.sym.page", "page3.sym.globals", 5100, 6600},
    {"scan200.sym.jbig2", nullptr, 0, 0},
    {"scan200.sym.page", "scan200.sym.globals", 1700, 2200},
};

const int kRegistered = [] {
  // Pages are megabytes: with glibc's default thresholds they come fresh
  // from the kernel or not depending on what ran before, and first touches
  // of fresh memory (slow on this virtual machine) would swamp the decoders
  // and favour whichever ran second. Both decoders get a warm heap.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  for (const Input& input : kInputs) {
    benchmark::RegisterBenchmark(("Ours/" + input.stream).c_str(), Ours, input)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Jbig2dec/" + input.stream).c_str(), Jbig2dec, input)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Ratio/" + input.stream).c_str(), Ratio, input)->Unit(benchmark::kMillisecond);
  }
  for (const Hostile& hostile : kHostile) {
    benchmark::RegisterBenchmark((std::string("Hostile/") + hostile.name).c_str(), OursHostile, hostile)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
