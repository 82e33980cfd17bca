// roam: random person's sessions over the plug-in in the simulated host.
//
//   roam play --plugin PATH [--module M|all] [--seeds LIST | --seconds S [--first N]]
//             [--count N] [--doc NAME|FILE] [--out DIR] [--shrink TRIALS] [--log FILE] [--each 1]
//   roam replay --plugin PATH --doc FILE --script FILE [--each 1]
//   roam docs DIR
//
// `play` runs one session a seed (each in a child process) and checks the
// property after each; a failing session is shrunk and written to DIR as
// document.json, script (groups ended by "#-") and outcome.txt; --log keeps
// every session's script; --each 1 also checks each action's own steps
// (roam::Checks::each_action). Exit 0 when
// every session passed, 1 when one failed, 2 on bad arguments.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "roam/roam.h"

namespace {

using roam::json;
using Clock = std::chrono::steady_clock;

int Usage(std::ostream& out = std::cerr, int code = 2) {
  out << "usage: roam play --plugin PATH [--module M|all] [--seeds LIST | --seconds S [--first N]]\n"
               "                 [--count N] [--doc NAME|FILE] [--out DIR] [--shrink TRIALS] [--log FILE] [--each 1]\n"
               "       roam replay --plugin PATH --doc FILE --script FILE [--each 1]\n"
               "       roam docs DIR\n";
  return code;
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// A built-in document by name, or a document file.
bool LoadDocument(const std::string& name, json* document) {
  *document = roam::MakeDocument(name);
  if (!document->is_null()) return true;
  std::string text, error;
  if (!ReadText(name, &text) || !hostsim::ParseJsonText(text, document, &error)) {
    std::cerr << "roam: " << name << ": no such document" << (error.empty() ? "" : ": " + error) << "\n";
    return false;
  }
  return true;
}

void WriteCase(const std::string& folder, const json& document, const roam::Groups& groups,
               const roam::Outcome& outcome, const std::string& origin) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/document.json") << document.dump(1) << "\n";
  std::ofstream(folder + "/script") << roam::GroupsToScript(groups);
  std::ofstream(folder + "/outcome.txt") << outcome.kind << ": " << outcome.detail << "\n" << origin << "\n";
}

int Play(const std::map<std::string, std::string>& args) {
  const auto get = [&](const std::string& key, const std::string& fallback) {
    const auto it = args.find(key);
    return it != args.end() ? it->second : fallback;
  };
  const std::string plugin = get("plugin", "");
  if (plugin.empty()) return Usage();
  std::vector<std::string> modules;
  const std::string module = get("module", "all");
  if (module == "all") {
    modules = roam::Modules();
  } else if (roam::IsModule(module)) {
    modules = {module};
  } else {
    std::cerr << "roam: unknown module " << module << "\n";
    return 2;
  }
  const int count = std::atoi(get("count", "200").c_str());
  const int shrink = std::atoi(get("shrink", "300").c_str());
  const std::string out = get("out", "roam-found");
  roam::Checks checks;
  checks.each_action = get("each", "0") == "1";
  // --seeds: a list of seeds and ranges ("1,4,9-12"); --seconds: new seeds
  // from --first on until the time is up.
  std::vector<uint64_t> seeds;
  const double seconds = std::atof(get("seconds", "0").c_str());
  if (args.count("seeds") != 0) {
    std::istringstream list(args.at("seeds"));
    for (std::string item; std::getline(list, item, ',');) {
      const size_t dash = item.find('-');
      const uint64_t from = std::strtoull(item.c_str(), nullptr, 10);
      const uint64_t to = dash == std::string::npos ? from : std::strtoull(item.c_str() + dash + 1, nullptr, 10);
      if (to < from || to - from > 1000000) return Usage();
      for (uint64_t seed = from; seed <= to; ++seed) seeds.push_back(seed);
    }
  } else if (seconds <= 0) {
    return Usage();
  }
  if (count < 1) return Usage();
  uint64_t next = std::strtoull(get("first", "1").c_str(), nullptr, 10);
  size_t listed = 0;
  const Clock::time_point start = Clock::now();
  int failures = 0;
  uint64_t sessions = 0, actions = 0;
  for (;;) {
    uint64_t seed = next++;
    if (seconds > 0) {
      if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) break;
    } else {
      if (listed == seeds.size()) break;
      seed = seeds[listed++];
    }
    for (const std::string& each : modules) {
      const std::vector<std::string> names = roam::DocumentsFor(each);
      const std::string doc_name = get("doc", names[seed % names.size()]);
      json document;
      if (!LoadDocument(doc_name, &document)) return 2;
      const Clock::time_point began = Clock::now();
      roam::Groups groups;
      const roam::Outcome outcome = roam::Isolated(
          [&](const auto& sink) { return roam::PlaySession(plugin, document, each, seed, count, sink, checks); }, &groups);
      ++sessions;
      actions += groups.size();
      const double took = std::chrono::duration<double>(Clock::now() - began).count();
      std::cout << each << " seed " << seed << " " << doc_name << " " << groups.size() << " actions "
                << (outcome.failed ? "FAILED " + outcome.kind + ": " + outcome.detail : "passed") << " ("
                << static_cast<int>(took * 10) / 10.0 << " s)\n"
                << std::flush;
      if (args.count("log") != 0) {
        std::ofstream(args.at("log"), std::ios::app) << "# " << each << " seed " << seed << " " << doc_name << "\n"
                                                     << roam::GroupsToScript(groups);
      }
      if (!outcome.failed) continue;
      ++failures;
      const std::string origin = "roam play --module " + each + " --seeds " + std::to_string(seed) + " --count " +
                                 std::to_string(count) + " --doc " + doc_name + (checks.each_action ? " --each 1" : "");
      const std::string folder = out + "/" + each + "-" + std::to_string(seed);
      roam::Outcome shrunk = outcome;
      if (shrink > 0) {
        shrunk = roam::ShrinkCase(plugin, outcome, &document, &groups, shrink, checks);
      }
      WriteCase(folder, document, groups, shrunk, origin);
      std::cout << "  shrunk to " << groups.size() << " actions: " << folder << "\n" << std::flush;
    }
  }
  std::cout << sessions << " sessions, " << actions << " actions, " << failures << " failed, "
            << static_cast<int>(std::chrono::duration<double>(Clock::now() - start).count()) << " s\n";
  return failures == 0 ? 0 : 1;
}

int Replay(const std::map<std::string, std::string>& args) {
  if (args.count("plugin") == 0 || args.count("doc") == 0 || args.count("script") == 0) return Usage();
  json document;
  std::string script;
  if (!LoadDocument(args.at("doc"), &document)) return 2;
  if (!ReadText(args.at("script"), &script)) {
    std::cerr << "roam: cannot read " << args.at("script") << "\n";
    return 2;
  }
  const roam::Groups groups = roam::ScriptToGroups(script);
  const std::string plugin = args.at("plugin");
  roam::Checks checks;
  checks.each_action = args.count("each") != 0 && args.at("each") == "1";
  const roam::Outcome outcome = roam::Isolated(
      [&](const auto&) { return roam::ReplaySession(plugin, document, groups, nullptr, checks); }, nullptr);
  std::cout << groups.size() << " actions " << (outcome.failed ? "FAILED " + outcome.kind + ": " + outcome.detail : "passed")
            << "\n";
  return outcome.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(std::cout, 0);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "docs") {
    if (argc != 3) return Usage();
    std::filesystem::create_directories(argv[2]);
    for (const std::string& name : roam::DocumentNames()) {
      std::ofstream(std::string(argv[2]) + "/" + name + ".json") << roam::MakeDocument(name).dump(1) << "\n";
    }
    return 0;
  }
  std::map<std::string, std::string> args;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
    args[flag.substr(2)] = argv[++i];
  }
  if (command == "play") return Play(args);
  if (command == "replay") return Replay(args);
  return Usage();
}
