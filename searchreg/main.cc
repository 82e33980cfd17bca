#include <cstdio>
#include <cstring>
#include <string>

#include "searchreg/registration_tool.h"

int main(int argc, char** argv) {
  // The tool itself has no help; the Linux program says how it is run.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs("usage: searchreg -i | -u   (install or remove the search filter's registration)\n", stdout);
    return 0;
  }
  // The runtime hands over the command line without the program name.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line.append(argv[i]);
  }
  return searchreg::RegistrationToolMain(nullptr, nullptr, line.c_str());
}
