// One row of a benchmark program run whole in a child process of the same
// program, for what must hold from the process's start: a library that reads
// its environment as it loads, or glibc's heap still on its own settings (a
// process that once set them with mallopt never gets them back). The child
// runs just that row, started with the given environment; its counters
// become the row's.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A counter of a row in google-benchmark's JSON output; false when absent.
inline bool BenchJsonCounter(const std::string& json, const std::string& name, double* value) {
  const size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return false;
  char* end = nullptr;
  *value = std::strtod(json.c_str() + at + name.size() + 4, &end);
  return end != json.c_str() + at + name.size() + 4;
}

// Runs the row `row` (an anchored filter) in a child started with
// `environment` (NAME=VALUE words as a shell reads them) and hands its
// `counters` on as this row's; the first is taken as the row's time, in
// milliseconds. The row fails when the child does, or lacks a counter.
inline void BenchRowInChild(benchmark::State& state, const std::string& environment, const std::string& row,
                            const std::vector<std::string>& counters) {
  char path[4096] = {};
  if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return state.SkipWithError("cannot find this program");
  const std::string command = environment + " '" + path + "' --benchmark_format=json '--benchmark_filter=" + row +
                              "' 2>/dev/null";
  for (auto _ : state) {
    std::string json;
    if (FILE* child = popen(command.c_str(), "r")) {
      char chunk[4096];
      for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, child)) > 0;) json.append(chunk, n);
      if (pclose(child) != 0) json.clear();
    }
    std::vector<double> values(counters.size());
    bool whole = !json.empty() && json.find("\"error_occurred\": true") == std::string::npos;
    for (size_t i = 0; whole && i < counters.size(); ++i) whole = BenchJsonCounter(json, counters[i], &values[i]);
    if (!whole) return state.SkipWithError("the child failed, or its two sides differed");
    state.SetIterationTime(values[0] * 1e-3);
    for (size_t i = 0; i < counters.size(); ++i) state.counters[counters[i]] = values[i];
  }
}
