// hostsim run --plugin PATH --doc DOC.json [--script ACTIONS] --out RESULT.json [--png FILE]
//             [--images DIR]
#include <cstring>
#include <iostream>
#include <string>

#include "hostsim/run_command.h"

namespace {

int Usage() {
  std::cerr << "usage: hostsim run --plugin PATH --doc DOC.json [--script ACTIONS] --out RESULT.json [--png FILE]\n"
               "       [--images DIR]\n";
  return hostsim::kRunBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "run") != 0) return Usage();
  hostsim::RunOptions options;
  for (int i = 2; i < argc; ++i) {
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
  return hostsim::RunHostsim(options, std::cout, std::cerr);
}
