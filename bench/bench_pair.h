// The one way every paired row of the benchmark programs is taken: both
// sides in every iteration, twice, in both orders (first, second, second,
// first), each run timed by this thread's processor time, after an untimed
// round whose outputs are compared before the clock runs. The row gives each
// side's milliseconds a run (`<name>_ms`) and the first side's time over the
// second's as `ratio`.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"

struct PairSide {
  std::string name;  // the counters' prefix: "ours", "pixman", "n65536"...
  std::function<void()> run;
  // Untimed, right before each run of this side (inputs made as they were).
  std::function<void()> prepare = {};
};

struct PairOptions {
  // Called after the untimed round, before the clock: false when the two
  // sides made different outputs (the row then stops with `mismatch`).
  std::function<bool()> same = {};
  const char* mismatch = "the two sides made different outputs";
  // Each side starts with none of its bytes in the cache, as a picture that
  // waits in memory between edits.
  bool cold = false;
  // Each side's pages first touched (minor faults) per run, `<name>_faults`.
  bool faults = false;
};

// Reads through a buffer larger than the last-level cache, so that a side
// neither finds its bytes there nor pays for writing back the other's.
inline void BenchChillCache() {
  static std::vector<uint8_t> cold(96u << 20, 1);
  uint64_t sum = 0;
  for (size_t i = 0; i < cold.size(); i += 64) sum += cold[i];
  benchmark::DoNotOptimize(sum);
}

inline void RunPair(benchmark::State& state, const PairSide& first, const PairSide& second,
                    const PairOptions& options = {}) {
  const PairSide* sides[2] = {&first, &second};
  double seconds[2] = {0, 0};
  long faults[2] = {0, 0};
  const auto run = [&](int k, bool timed) {
    const PairSide& side = *sides[k];
    if (side.prepare) side.prepare();
    if (options.cold) BenchChillCache();
    const long touched = BenchMinorFaults();
    const long long start = BenchThreadNanoseconds();
    side.run();
    if (!timed) return;
    seconds[k] += static_cast<double>(BenchThreadNanoseconds() - start) * 1e-9;
    faults[k] += BenchMinorFaults() - touched;
  };
  // The untimed round: neither side's first touch of its buffers or warm-up
  // of its tables is timed, and its outputs are those compared.
  run(0, false);
  run(1, false);
  if (options.same && !options.same()) return state.SkipWithError(options.mismatch);
  // Both orders in every iteration, as each side may leave the cache (or the
  // heap) in a state that helps or burdens the one after it: a slow row of a
  // single iteration is as fair as a fast one of thousands.
  for (auto _ : state) {
    run(0, true);
    run(1, true);
    run(1, true);
    run(0, true);
  }
  const double n = 2.0 * static_cast<double>(state.iterations());
  for (int k = 0; k < 2; ++k) {
    state.counters[sides[k]->name + "_ms"] = seconds[k] * 1e3 / n;
    if (options.faults) state.counters[sides[k]->name + "_faults"] = static_cast<double>(faults[k]) / n;
  }
  state.counters["ratio"] = seconds[0] / seconds[1];
}

// How far two outputs of n bytes lie apart: the largest difference of a byte,
// and the mean over all of them.
struct PairDifference {
  int largest = 0;
  double mean = 0;
};

inline PairDifference ComparePairBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  PairDifference d;
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    const int step = std::abs(int{a[i]} - int{b[i]});
    d.largest = step > d.largest ? step : d.largest;
    total += step;
  }
  d.mean = n ? total / static_cast<double>(n) : 0;
  return d;
}
