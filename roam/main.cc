// roam: random person's sessions over the plug-in in the simulated host.
//
//   roam play --plugin PATH [--module M|all] [--seeds LIST | --seconds S [--first N]]
//             [--count N] [--doc NAME|FILE] [--out DIR] [--shrink TRIALS] [--log FILE] [--each 1]
//             [--expected FILE]
//   roam replay --plugin PATH --doc FILE --script FILE [--each 1]
//   roam docs DIR
//
// `play` runs one session a seed (each in a child process) and checks the
// property after each; a failing session is shrunk and written to DIR as
// document.json, script (groups ended by "#-") and outcome.txt; --log keeps
// every session's script; --each 1 also checks each action's own steps
// (roam::Checks::each_action). Exit 0 when every session passed, 1 when one
// failed or a case or the log could not be written (each said on standard
// error), 2 on bad arguments: among them files that cannot be read, an
// output folder or a log that cannot be written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/action_steps.h"
#include "hostsim/document_json.h"
#include "platform/files.h"
#include "roam/roam.h"

namespace {

using roam::json;
using Clock = std::chrono::steady_clock;

int Usage(std::ostream& out = std::cerr, int code = 2) {
  out << "usage: roam play --plugin PATH [--module M|all] [--seeds LIST | --seconds S [--first N]]\n"
               "                 [--count N] [--doc NAME|FILE] [--out DIR] [--shrink TRIALS] [--log FILE] [--each 1]\n"
               "                 [--expected FILE]\n"
               "       roam replay --plugin PATH --doc FILE --script FILE [--each 1]\n"
               "       roam docs DIR\n";
  return code;
}

// Whole numbers and seconds as a person writes them: all of the word, no
// sign, in range; anything else is refused.
bool ParseWhole(const std::string& word, uint64_t most, uint64_t* value) {
  if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(word.c_str(), nullptr, 10);
  return *value <= most;
}

bool ParseSeconds(const std::string& word, double* value) {
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && std::isfinite(*value) && *value > 0;
}

// "1,4,9-12": seeds and ranges, each whole.
bool ParseSeeds(const std::string& list, std::vector<uint64_t>* seeds) {
  if (list.empty()) return false;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    const size_t dash = item.find('-');
    uint64_t from = 0, to = 0;
    if (!ParseWhole(item.substr(0, dash), UINT64_MAX, &from)) return false;
    to = from;
    if (dash != std::string::npos && !ParseWhole(item.substr(dash + 1), UINT64_MAX, &to)) return false;
    if (to < from || to - from > 1000000) return false;
    for (uint64_t seed = from; seed <= to; ++seed) seeds->push_back(seed);
  }
  return list.back() != ',';
}

// A folder the cases go to: made now, before any session plays, so that a
// path that cannot be one, or that this process may not write into, is
// refused before the sessions' work is lost.
bool MakeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error && std::filesystem::is_directory(path, error)) {
    if (::access(path.c_str(), W_OK | X_OK) == 0) return true;
    std::cerr << "roam: cannot write into " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::cerr << "roam: " << path << ": cannot be a folder" << (error ? ": " + error.message() : "") << "\n";
  return false;
}

// Scripts, documents and lists are text of a few MiB at most.
constexpr uint64_t kMostFileBytes = 64u << 20;

// A regular file's text; a pipe or a folder is refused, not waited on.
bool ReadText(const std::string& path, std::string* text, std::string* error) {
  switch (platform::ReadWholeFile(path, kMostFileBytes, text, error)) {
    case platform::ReadResult::Ok: return true;
    case platform::ReadResult::Missing: *error = path + " does not exist"; return false;
    case platform::ReadResult::Failed: return false;
  }
  return false;
}

// The sessions' log, opened before any session plays: a path that cannot
// take it is refused then, and a write that fails later is told once.
class Log {
 public:
  ~Log() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    path_ = path;
    // Not blocking: a pipe nobody reads is refused, not waited on.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      std::cerr << "roam: cannot write the log " << path << ": "
                << (errno == ENXIO ? "no process reads the pipe" : std::strerror(errno)) << "\n";
      return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  bool open() const { return fd_ >= 0; }
  // False when the text could not be written: the log is then closed.
  bool Append(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::cerr << "roam: cannot write the log " << path_ << ": " << std::strerror(errno)
                  << "; the sessions that follow are not logged\n";
        ::close(fd_);
        fd_ = -1;
        return false;
      }
      at += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Sessions known to fail on a fault filed and not yet mended: a line
// "MODULE SEED KIND WORDS" each, the words as the failure's detail has
// them, "#" for a comment. Such a session failing with that kind and those
// words is expected; it is still reported, not shrunk, and does not fail
// the run.
using Expected = hostsim::ExpectedFault;
bool ReadExpected(const std::string& path, std::map<std::pair<std::string, uint64_t>, Expected>* expected) {
  std::string text, error;
  if (!ReadText(path, &text, &error)) {
    std::cerr << "roam: cannot read " << path << ": " << error << "\n";
    return false;
  }
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string module, seed_word, kind, rest;
    uint64_t seed = 0;
    words >> module >> seed_word >> kind;
    std::getline(words, rest);
    if (!roam::IsModule(module) || !ParseWhole(seed_word, UINT64_MAX, &seed) || kind.empty() ||
        rest.find_first_not_of(' ') == std::string::npos) {
      std::cerr << "roam: " << path << " line " << number << ": want MODULE SEED KIND WORDS\n";
      return false;
    }
    (*expected)[{module, seed}] = {kind, rest.substr(rest.find_first_not_of(' '))};
  }
  return true;
}

// A built-in document by name, or a document file.
bool LoadDocument(const std::string& name, json* document) {
  *document = roam::MakeDocument(name);
  if (!document->is_null()) return true;
  std::string text, error;
  if (!ReadText(name, &text, &error)) {
    std::cerr << "roam: no such document: " << (error.empty() ? name : error) << "\n";
    return false;
  }
  if (!hostsim::ParseJsonText(text, document, &error)) {
    std::cerr << "roam: " << name << ": not a document: " << error << "\n";
    return false;
  }
  return true;
}

// Writes the case's files into the folder (made when missing); false, with
// *error naming the file and the cause, when one cannot be written.
bool WriteCaseFiles(const std::string& folder, const json& document, const roam::Groups& groups,
                    const roam::Outcome& outcome, const std::string& origin, std::string* error) {
  const std::pair<const char*, std::string> files[] = {
      {"document.json", document.dump(1) + "\n"},
      {"script", roam::GroupsToScript(groups)},
      {"outcome.txt", outcome.kind + ": " + outcome.detail + "\n" + origin + "\n"}};
  if (!platform::MakeDirectories(folder, error)) return false;
  for (const auto& [name, text] : files) {
    if (!platform::WriteFileAtomically(folder + "/" + name, text, error)) return false;
  }
  return true;
}

// The shrunk case goes to its folder; when that cannot take it (a file of
// the same name is in the way, the disk is full), to a new folder of the
// temporary folder, so that a found fault is never lost. The folder it went
// to; empty when none could take it (then its script is printed).
std::string WriteCase(const std::string& folder, const std::string& name, const json& document,
                      const roam::Groups& groups, const roam::Outcome& outcome, const std::string& origin) {
  std::string error;
  if (WriteCaseFiles(folder, document, groups, outcome, origin, &error)) return folder;
  std::cerr << "roam: cannot write the case into " << folder << ": " << error << "\n";
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/roam-" + name + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) != nullptr &&
      WriteCaseFiles(buffer.data(), document, groups, outcome, origin, &error)) {
    std::cerr << "roam: the case went to " << buffer.data() << " instead\n";
    return buffer.data();
  }
  std::cerr << "roam: the case could not be written anywhere (" << error << "); its script:\n"
            << roam::GroupsToScript(groups) << origin << "\n";
  return "";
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
  uint64_t count = 0, shrink = 0, next = 0;
  if (!ParseWhole(get("count", "200"), 1000000, &count) || count < 1 ||
      !ParseWhole(get("shrink", "300"), 1000000, &shrink) || !ParseWhole(get("first", "1"), UINT64_MAX, &next)) {
    return Usage();
  }
  const std::string out = get("out", "roam-found");
  roam::Checks checks;
  checks.each_action = get("each", "0") == "1";
  // --seeds: a list of seeds and ranges ("1,4,9-12"); --seconds: new seeds
  // from --first on until the time is up.
  std::vector<uint64_t> seeds;
  double seconds = 0;
  if (args.count("seeds") != 0) {
    if (args.count("seconds") != 0 || !ParseSeeds(args.at("seeds"), &seeds)) return Usage();
  } else if (!ParseSeconds(get("seconds", ""), &seconds)) {
    return Usage();
  }
  std::map<std::pair<std::string, uint64_t>, Expected> expected;
  if (args.count("expected") != 0 && !ReadExpected(args.at("expected"), &expected)) return 2;
  if (!MakeFolder(out)) return 2;
  Log log;
  if (args.count("log") != 0 && !log.Open(args.at("log"))) return 2;
  bool lost = false;  // a case or the log that could not be written where asked
  // A plug-in that does not load would fail every session alike.
  {
    json empty = {{"pages", json::array({{{"width", 100}, {"height", 100}, {"objects", json::array()}}})}};
    const roam::Outcome loaded =
        roam::Isolated([&](const auto&) { return roam::ReplaySession(plugin, empty, {}); }, nullptr);
    if (loaded.failed && loaded.detail.rfind("the plug-in did not load", 0) == 0) {
      std::cerr << "roam: " << plugin << ": " << loaded.detail << "\n";
      return 2;
    }
  }
  size_t listed = 0;
  const Clock::time_point start = Clock::now();
  int failures = 0, expected_failures = 0;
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
          [&](const auto& sink) {
            return roam::PlaySession(plugin, document, each, seed, static_cast<int>(count), sink, checks);
          },
          &groups);
      ++sessions;
      actions += groups.size();
      const double took = std::chrono::duration<double>(Clock::now() - began).count();
      const auto known = expected.find({each, seed});
      const bool foreseen = known != expected.end() && outcome.failed &&
                            hostsim::IsExpected({outcome.kind, outcome.detail}, {known->second});
      std::cout << each << " seed " << seed << " " << doc_name << " " << groups.size() << " actions"
                << (checks.each_action ? ", " + std::to_string(outcome.checked) + " of " +
                                             std::to_string(outcome.recorded) + " with steps checked, "
                                       : " ")
                << (outcome.failed ? (foreseen ? "FAILED as expected (" + known->second.words + ") " : "FAILED ") +
                                         outcome.kind + ": " + outcome.detail
                                   : "passed" + (outcome.note.empty() ? "" : "; " + outcome.note))
                << " (" << static_cast<int>(took * 10) / 10.0 << " s)\n"
                << std::flush;
      if (known != expected.end() && !outcome.failed) {
        std::cout << "  expected to fail (" << known->second.words << "): its entry can go\n" << std::flush;
      }
      if (log.open() && !log.Append("# " + each + " seed " + std::to_string(seed) + " " + doc_name + "\n" +
                                    roam::GroupsToScript(groups))) {
        lost = true;
      }
      if (!outcome.failed) continue;
      if (foreseen) {
        ++expected_failures;
        continue;
      }
      ++failures;
      const std::string origin = "roam play --module " + each + " --seeds " + std::to_string(seed) + " --count " +
                                 std::to_string(count) + " --doc " + doc_name + (checks.each_action ? " --each 1" : "");
      const std::string folder = out + "/" + each + "-" + std::to_string(seed);
      roam::Outcome shrunk = outcome;
      if (shrink > 0) {
        shrunk = roam::ShrinkCase(plugin, outcome, &document, &groups, static_cast<int>(shrink), checks);
      }
      const std::string written =
          WriteCase(folder, each + "-" + std::to_string(seed), document, groups, shrunk, origin);
      if (written != folder) lost = true;
      std::cout << "  shrunk to " << groups.size() << " actions: " << (written.empty() ? "not written" : written)
                << "\n"
                << std::flush;
    }
  }
  std::cout << sessions << " sessions, " << actions << " actions, " << failures << " failed, "
            << (expected_failures > 0 ? std::to_string(expected_failures) + " failed as expected, " : "")
            << static_cast<int>(std::chrono::duration<double>(Clock::now() - start).count()) << " s\n";
  return failures == 0 && !lost ? 0 : 1;
}

int Replay(const std::map<std::string, std::string>& args) {
  if (args.count("plugin") == 0 || args.count("doc") == 0 || args.count("script") == 0) return Usage();
  json document;
  std::string script, error;
  if (!LoadDocument(args.at("doc"), &document)) return 2;
  if (!ReadText(args.at("script"), &script, &error)) {
    std::cerr << "roam: cannot read the script: " << error << "\n";
    return 2;
  }
  const roam::Groups groups = roam::ScriptToGroups(script);
  const std::string plugin = args.at("plugin");
  roam::Checks checks;
  checks.each_action = args.count("each") != 0 && args.at("each") == "1";
  const roam::Outcome outcome = roam::Isolated(
      [&](const auto&) { return roam::ReplaySession(plugin, document, groups, nullptr, checks); }, nullptr);
  if (outcome.failed && outcome.detail.rfind("the plug-in did not load", 0) == 0) {
    std::cerr << "roam: " << plugin << ": " << outcome.detail << "\n";
    return 2;
  }
  std::cout << groups.size() << " actions "
            << (outcome.failed ? "FAILED " + outcome.kind + ": " + outcome.detail
                               : "passed" + (outcome.note.empty() ? "" : "; " + outcome.note))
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
    if (!MakeFolder(argv[2])) return 2;
    for (const std::string& name : roam::DocumentNames()) {
      std::string error;
      if (!platform::WriteFileAtomically(std::string(argv[2]) + "/" + name + ".json",
                                         roam::MakeDocument(name).dump(1) + "\n", &error)) {
        std::cerr << "roam: " << error << "\n";
        return 1;
      }
    }
    return 0;
  }
  // Each command's flags: a misspelt one is refused, never ignored.
  static const std::map<std::string, std::set<std::string>> kFlags = {
      {"play",
       {"plugin", "module", "seeds", "seconds", "first", "count", "doc", "out", "shrink", "log", "each", "expected"}},
      {"replay", {"plugin", "doc", "script", "each"}}};
  const auto flags = kFlags.find(command);
  if (flags == kFlags.end()) return Usage();
  std::map<std::string, std::string> args;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
    const std::string name = flag.substr(2);
    if (flags->second.count(name) == 0 || args.count(name) != 0) {
      std::cerr << "roam: " << command << " takes no " << flag << (args.count(name) != 0 ? " twice" : "") << "\n";
      return Usage();
    }
    args[name] = argv[++i];
  }
  if (args.count("each") != 0 && args.at("each") != "0" && args.at("each") != "1") return Usage();
  if (command == "play") return Play(args);
  return Replay(args);
}
