// Part of graphics_bench: ours and a peer timed in turn, each iteration, with
// both times and ours over the peer's as `ratio`.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

// `after` runs after each pair, outside the times.
inline void RunOursBesidePeer(benchmark::State& state, const std::function<void()>& ours,
                              const std::function<void()>& peer, const std::function<void()>& after = {}) {
  using Clock = std::chrono::steady_clock;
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
