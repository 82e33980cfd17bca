// The select tool on large pages through the real plug-in in the simulated
// host: select all, one nudge and its undo, on 1,000 and on 8,000 small
// paths. BM_SelectNudgeUndoRatio runs both sizes in every iteration and
// gives the larger's processor time over the smaller's as `ratio` (8 when
// every step is linear in the page's objects; the thread's own time, since
// on a shared machine the wall clock counts others' too), the wall-clock
// ratio beside it, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::ordered_json;

// A page of `count` small squares in rows of 100 from the top of the page
// down, every one inside the view (up to 8,000) at both sizes: a repaint
// leaves out what lies outside the view, so rows below its edge would be
// work the smaller page skips and the larger does, and the ratio would
// measure the view's edge rather than the growth with the page.
json PageOf(int count) {
  json objects = json::array();
  for (int i = 0; i < count; ++i) {
    const int x = 5 + (i % 100) * 6, y = 611 - (i / 100) * 6;
    objects.push_back({{"type", "path"},
                       {"path", "M " + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + 4) +
                                    " " + std::to_string(y) + " L " + std::to_string(x + 4) + " " +
                                    std::to_string(y + 4) + " Z"},
                       {"fill", {0, 0, 1}}});
  }
  return {{"pages", {{{"width", 620}, {"height", 620}, {"objects", objects}}}}};
}

struct Run {
  std::unique_ptr<hostsim::Host> host;
  std::vector<hostsim::ScriptAction> actions;
};

// A host with the plug-in loaded and the page open, ready for the gesture.
std::unique_ptr<Run> Prepare(const json& file) {
  auto run = std::make_unique<Run>();
  run->host = std::make_unique<hostsim::Host>(hostsim::HostOptions{});
  std::string error;
  hostsim::Document* document = nullptr;
  if (!run->host->LoadPlugIn(PAGEWRIGHT_PLUGIN) || !hostsim::LoadDocument(file, "d", run->host.get(), &document, &error)) {
    return nullptr;
  }
  run->host->SetActiveDocument(document);
  std::vector<hostsim::ScriptAction> start;
  if (!hostsim::ParseScript("tool Pagewright_SelectTool\ndown 615 15\nup 615 15\n", &start, &error) ||
      !hostsim::RunScript(start, run->host.get(), &error) ||
      !hostsim::ParseScript("command selectall\nkeydown Right\nkeyup Right\nundo\n", &run->actions, &error)) {
    return nullptr;
  }
  return run;
}

struct Times {
  double cpu = 0, wall = 0;
};

bool Gesture(Run* run, Times* times) {
  std::string error;
  const double cpu = BenchThreadSeconds();
  const Clock::time_point wall = Clock::now();
  const bool ok = hostsim::RunScript(run->actions, run->host.get(), &error);
  times->cpu += BenchThreadSeconds() - cpu;
  times->wall += std::chrono::duration<double>(Clock::now() - wall).count();
  return ok;
}

void BM_SelectNudgeUndoRatio(benchmark::State& state) {
  const json small = PageOf(1000), large = PageOf(8000);
  Times small_times, large_times;
  for (auto _ : state) {
    // One host at a time: the plug-in is loaded once in the process.
    for (const json* page : {&small, &large}) {
      state.PauseTiming();
      std::unique_ptr<Run> run = Prepare(*page);
      if (!run) {
        state.SkipWithError("the plug-in or the page could not be loaded");
        return;
      }
      state.ResumeTiming();
      if (!Gesture(run.get(), page == &small ? &small_times : &large_times)) {
        state.SkipWithError("a script action was refused");
        return;
      }
      state.PauseTiming();
      run.reset();
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(state.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["ms_1000"] = small_times.cpu * 1e3 / n;
  state.counters["ms_8000"] = large_times.cpu * 1e3 / n;
  state.counters["ratio"] = large_times.cpu / small_times.cpu;
  state.counters["wall_ratio"] = large_times.wall / small_times.wall;
  state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SelectNudgeUndoRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
