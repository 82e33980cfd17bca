// Part of graphics_bench: ours and a peer timed in turn, each iteration, with
// both times and ours over the peer's as `ratio`.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "bench/bench_clock.h"

// The calling thread's processor time, as a std::chrono clock: the times of
// ours and the peer's leave out what other programs on a loaded machine took.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;
  static time_point now() { return time_point(duration(BenchThreadNanoseconds())); }
};

// `after` runs after each pair, outside the times.
inline void RunOursBesidePeer(benchmark::State& state, const std::function<void()>& ours,
                              const std::function<void()>& peer, const std::function<void()>& after = {}) {
  using Clock = ThreadCpuClock;
  double ours_seconds = 0, peer_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    ours();
    const auto middle = Clock::now();
    peer();
    peer_seconds += std::chrono::duration<double>(Clock::now() - middle).count();
    ours_seconds += std::chrono::duration<double>(middle - start).count();
    if (after) after();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_seconds * 1e3 / n;
  state.counters["peer_ms"] = peer_seconds * 1e3 / n;
  state.counters["ratio"] = ours_seconds / peer_seconds;
}
