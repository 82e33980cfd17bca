// The core runtime against the standard library: byte strings (copy, append,
// search, format), number text and the memory manager.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/memory.h"
#include "core/number.h"
#include "core/string8.h"

namespace {

std::string Haystack(size_t length) {
  std::mt19937 rng(1);
  std::string text(length, ' ');
  for (char& c : text) c = "nedl"[rng() % 4];  // the first letter is frequent
  return text + "needle";
}

// Copying shares the block; std::string copies the bytes.
void BM_String8Copy(benchmark::State& state) {
  const CZV_String8 source(std::string(static_cast<size_t>(state.range(0)), 'x').c_str());
  for (auto _ : state) {
    CZV_String8 copy = source;
    benchmark::DoNotOptimize(copy.c_str());
  }
}
BENCHMARK(BM_String8Copy)->Arg(16)->Arg(1024);

void BM_StdStringCopy(benchmark::State& state) {
  const std::string source(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::string copy = source;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopy)->Arg(16)->Arg(1024);

// One byte at a time: the byte string grows by exactly one each time.
void BM_String8AppendChar(benchmark::State& state) {
  for (auto _ : state) {
    CZV_String8 s;
    for (int64_t i = 0; i < state.range(0); ++i) s.AppendChar('a');
    benchmark::DoNotOptimize(s.c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_String8AppendChar)->Arg(100)->Arg(10000);

void BM_StdStringAppendChar(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int64_t i = 0; i < state.range(0); ++i) s.push_back('a');
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdStringAppendChar)->Arg(100)->Arg(10000);

void BM_String8AppendText(benchmark::State& state) {
  const std::string chunk(64, 'c');
  for (auto _ : state) {
    CZV_String8 s;
    for (int i = 0; i < 100; ++i) s.AppendText(chunk.c_str());
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_String8AppendText);

void BM_StdStringAppendText(benchmark::State& state) {
  const std::string chunk(64, 'c');
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 100; ++i) s += chunk.c_str();
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_StdStringAppendText);

void BM_String8FindText(benchmark::State& state) {
  const CZV_String8 text(Haystack(static_cast<size_t>(state.range(0))).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.FindText("needle"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_String8FindText)->Arg(1 << 16);

void BM_StdStringFind(benchmark::State& state) {
  const std::string text = Haystack(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text.find("needle"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdStringFind)->Arg(1 << 16);

void BM_String8Format(benchmark::State& state) {
  CZV_String8 s;
  for (auto _ : state) {
    s.Format("%d:%s:%.3f:%08X", 12345, "name", 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_String8Format);

void BM_Snprintf(benchmark::State& state) {
  char buffer[64];
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer, "%d:%s:%.3f:%08X", 12345, "name", 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Snprintf);

void BM_FloatToText(benchmark::State& state) {
  char text[ZV_FLOAT_TEXT_SIZE];
  float value = 0.001f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZV_FloatToText(value, text));
    value = value * 1.0001f + 0.37f;
    if (value > 1e6f) value = 0.001f;
  }
}
BENCHMARK(BM_FloatToText);

void BM_SnprintfFloat(benchmark::State& state) {
  char text[32];
  float value = 0.001f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%g", double(value)));
    value = value * 1.0001f + 0.37f;
    if (value > 1e6f) value = 0.001f;
  }
}
BENCHMARK(BM_SnprintfFloat);

void BM_AllocateRelease(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = ZV_Allocate(size, 1, 0);
    benchmark::DoNotOptimize(block);
    ZV_Release(block, 0);
  }
}
BENCHMARK(BM_AllocateRelease)->Arg(16)->Arg(4096);

void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::malloc(size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
