// hostsim run --plugin PATH --doc DOC.json [--script ACTIONS] --out RESULT.json|- [--png FILE]
//             [--images DIR]
#include <cstring>
#include <iostream>
#include <string>

#include "hostsim/run_command.h"

namespace {

constexpr char kUsage[] =
    "usage: hostsim run --plugin PATH --doc DOC.json [--script ACTIONS] --out RESULT.json|- [--png FILE]\n"
    "       [--images DIR]\n"
    "  --out -  writes the result to the standard output (and not the registrations);\n"
    "           --out /dev/null discards it\n";

int Usage() {
  std::cerr << kUsage;
  return hostsim::kRunBadInput;
}

int Help() {
  std::cout << kUsage;
  return 0;
}

bool AsksForHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && AsksForHelp(argv[1])) return Help();
  if (argc < 2 || std::strcmp(argv[1], "run") != 0) return Usage();
  hostsim::RunOptions options;
  for (int i = 2; i < argc; ++i) {
    if (AsksForHelp(argv[i])) return Help();
    const std::string flag = argv[i];
    std::string* target = flag == "--plugin"   ? &options.plugin
                          : flag == "--doc"    ? &options.doc
                          : flag == "--script" ? &options.script
                          : flag == "--out"    ? &options.out
                          : flag == "--png"    ? &options.png
                          : flag == "--images" ? &options.images
                                               : nullptr;
    if (target == nullptr || i + 1 >= argc) return Usage();
    *target = argv[++i];
  }
  if (options.plugin.empty() || options.doc.empty() || options.out.empty()) return Usage();
  // A bare file name is a file of the current folder, as for every other
  // path here: the loader would otherwise search its library folders.
  if (options.plugin.find('/') == std::string::npos) options.plugin = "./" + options.plugin;
  return hostsim::RunHostsim(options, std::cout, std::cerr);
}
