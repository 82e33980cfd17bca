// fontconfig's own lister as an oracle for the machine's faces.
#pragma once

#include <cstdio>
#include <string>

namespace platform::testing {

// Whether any font of the family covers the language, as fc-list says.
inline bool FcListCovers(const std::string& family, const std::string& language) {
  const std::string command = "fc-list '" + family + ":lang=" + language + "' family 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512];
  const bool any = fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return any;
}

}  // namespace platform::testing
