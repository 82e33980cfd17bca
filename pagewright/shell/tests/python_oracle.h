// Python's colorsys as an independent oracle: a script prints one line of
// numbers per case; without python3 the rows are empty and the test skips
// (fails under CI).
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace pagewright::testing {

inline std::vector<std::vector<double>> RunPython(const std::string& script) {
  const std::string command = "python3 -c '" + script + "'";
  std::vector<std::vector<double>> rows;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return rows;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::vector<double> row;
    for (double x; in >> x;) row.push_back(x);
    rows.push_back(row);
  }
  pclose(pipe);
  return rows;
}

// The swatch grid's colours: item, red, green, blue (0 to 255, unrounded),
// from HLS on the 0-240 scale.
inline constexpr const char* kSwatchGridScript =
    "import colorsys\n"
    "for c in range(13):\n"
    " for r in range(7):\n"
    "  h,l,s=(0,240-40*r,0) if c==12 else (20*c,210-30*r,240)\n"
    "  x=colorsys.hls_to_rgb(h/240,l/240,s/240)\n"
    "  print(1+7*c+r,x[0]*255,x[1]*255,x[2]*255)\n";

}  // namespace pagewright::testing
