// fontconfig's own lister as an oracle for the machine's faces.
#pragma once

#include <cstdio>
#include <string>

namespace platform::testing {

// Whether fc-list lists any font for the pattern.
inline bool FcListFinds(const std::string& pattern) {
  const std::string command = "fc-list '" + pattern + "' family 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512];
  const bool any = fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return any;
}

// Whether any font of the family covers the language, as fc-list says.
inline bool FcListCovers(const std::string& family, const std::string& language) {
  return FcListFinds(family + ":lang=" + language);
}

// Whether any font of the family has a glyph for the character, as fc-list
// says.
// A styled face name ("DejaVu Serif,Bold") asks for its family's files of
// that style.
inline bool FcListShows(const std::string& face, char32_t character) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(character));
  const size_t comma = face.find(',');
  std::string pattern = face.substr(0, comma);
  if (comma != std::string::npos) {
    const std::string style = face.substr(comma + 1);
    if (style.find("Bold") != std::string::npos) pattern += ":weight=[180 1000]";
    if (style.find("Italic") != std::string::npos) pattern += ":slant=[100 110]";
  }
  return FcListFinds(pattern + ":charset=" + hex);
}

}  // namespace platform::testing
