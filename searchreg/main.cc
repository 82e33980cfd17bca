#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry_file.h"
#include "searchreg/registration_tool.h"

namespace {

constexpr char kUsage[] = "usage: searchreg -i | -u   (install or remove the search filter's registration)\n";

}  // namespace

int main(int argc, char** argv) {
  // The tool itself has no help and no console; the Linux program says how
  // it is run and what went wrong, on standard error.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The runtime hands over the command line without the program name.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line.append(argv[i]);
  }
  std::string report;
  const int code = searchreg::RunRegistrationTool(line.c_str(), &report);
  if (code == searchreg::kExitNoSwitch) {
    std::fprintf(stderr, "searchreg: %s\n%s", line.empty() ? "no switch" : "no valid switch in the command line",
                 kUsage);
    return code;
  }
  // The tool takes the first switch and the letter after it.
  const size_t first = line.find_first_of("-/");
  if (line.find_first_of("-/", first + 2) != std::string::npos) {
    std::fprintf(stderr, "searchreg: the first switch, %c%c, is the one taken; the rest is ignored\n", line[first],
                 line[first + 1]);
  }
  if (code != searchreg::kExitDone) {
    for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1) {
      std::fprintf(stderr, "searchreg: %s\n", report.substr(at, end - at).c_str());
    }
    std::fprintf(stderr, "searchreg: the registry is the file %s\n", platform::DefaultRegistryFilePath().c_str());
  }
  return code;
}
