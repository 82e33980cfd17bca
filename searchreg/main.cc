#include <string>

#include "searchreg/registration_tool.h"

int main(int argc, char** argv) {
  // The runtime hands over the command line without the program name.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line.append(argv[i]);
  }
  return searchreg::RegistrationToolMain(nullptr, nullptr, line.c_str());
}
