// The select tool on large pages through the real plug-in in the simulated
// host, on 1,000 and on 8,000 small paths: select all, one nudge and its
// undo (BM_SelectNudgeUndoRatio); select all, then all but one, each time
// with the ribbon's enabled procedures asked as the host asks them on an
// update, and Send to back (BM_SelectAllSendToBackRatio). Each runs both
// sizes through the shared pairing and gives the larger's processor time over
// the smaller's as `ratio` (8 when every step is linear in the page's
// objects), and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pair.h"
#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"
#include "hostsim/ui_use.h"

namespace {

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
  // The gesture's parts; the ribbon's enabled procedures are asked after each.
  std::vector<std::vector<hostsim::ScriptAction>> parts;
  bool ask_ribbon = false;
};

// A host with the plug-in loaded and the page open, ready for the gesture.
std::unique_ptr<Run> Prepare(const json& file, const std::vector<std::string>& parts, bool ask_ribbon) {
  auto run = std::make_unique<Run>();
  run->host = std::make_unique<hostsim::Host>(hostsim::HostOptions{});
  run->ask_ribbon = ask_ribbon;
  std::string error;
  hostsim::Document* document = nullptr;
  if (!run->host->LoadPlugIn(PAGEWRIGHT_PLUGIN) || !hostsim::LoadDocument(file, "d", run->host.get(), &document, &error)) {
    return nullptr;
  }
  run->host->SetActiveDocument(document);
  std::vector<hostsim::ScriptAction> start;
  if (!hostsim::ParseScript("tool Pagewright_SelectTool\ndown 615 15\nup 615 15\n", &start, &error) ||
      !hostsim::RunScript(start, run->host.get(), &error)) {
    return nullptr;
  }
  for (const std::string& part : parts) {
    run->parts.emplace_back();
    if (!hostsim::ParseScript(part, &run->parts.back(), &error)) return nullptr;
  }
  return run;
}

// The gesture on a page of 8,000 squares over one of 1,000, through the shared
// pairing: each on a host made for it, untimed.
void RunRatio(benchmark::State& state, const std::vector<std::string>& parts, bool ask_ribbon) {
  const json small = PageOf(1000), large = PageOf(8000);
  // One host at a time: the plug-in is loaded once in the process.
  std::unique_ptr<Run> run;
  bool ok = true;
  const auto side = [&](const json* page, const char* name) {
    return PairSide{name,
                    [&] {
                      std::string error;
                      ok = ok && run;
                      for (size_t i = 0; ok && i < run->parts.size(); ++i) {
                        ok = hostsim::RunScript(run->parts[i], run->host.get(), &error);
                        if (run->ask_ribbon) benchmark::DoNotOptimize(hostsim::RibbonToJson(*run->host));
                      }
                    },
                    [&, page] {
                      run.reset();
                      run = Prepare(*page, parts, ask_ribbon);
                    }};
  };
  PairOptions options;
  options.same = [&] { return ok; };
  options.mismatch = "the plug-in or the page could not be loaded, or a script action was refused";
  RunPair(state, side(&large, "n8000"), side(&small, "n1000"), options);
  run.reset();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SelectNudgeUndoRatio(benchmark::State& state) {
  RunRatio(state, {"command selectall\nkeydown Right\nkeyup Right\nundo\n"}, false);
}
BENCHMARK(BM_SelectNudgeUndoRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ctrl+click takes the bottom square (device 15 to 19 both ways) out of the
// selection; the rest then goes under it.
void BM_SelectAllSendToBackRatio(benchmark::State& state) {
  RunRatio(state, {"command selectall\n", "down 17 17 ctrl\nup 17 17 ctrl\n", "ribbon Edit_Panel_Background\n"},
           true);
}
BENCHMARK(BM_SelectAllSendToBackRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
