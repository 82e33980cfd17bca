// fontconfig's own answer, from its command-line tool: the independent
// oracle of which file a font pattern stands on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace hostsim_test {

// The file fontconfig matches for a pattern ("Liberation Sans:bold").
inline std::string FcMatch(const std::string& pattern) {
  const std::string command = "fc-match -f '%{file}' '" + pattern + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

}  // namespace hostsim_test
