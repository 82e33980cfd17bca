// Within the platform layer's Linux implementations: paths as the system
// takes them. A backslash is taken as a folder separator, so a Windows-style
// path names the same file; wide paths are UTF-16 and become UTF-8. A path
// from the root of the current drive ("\lang\x") starts at the folder
// ZV_DRIVE_ROOT names, else at "/".
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/unicode.h"

namespace platform {

inline std::string NativePath(std::string_view path) {
  std::string native;
  const char* drive_root = std::getenv("ZV_DRIVE_ROOT");
  if (path.size() >= 2 && path[0] == '\\' && path[1] != '\\' && drive_root && *drive_root) native = drive_root;
  native.append(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// False for malformed UTF-16 or a path holding a zero unit.
inline bool NativePathFromWide(std::u16string_view path, std::string* out) {
  if (path.find(u'\0') != std::u16string_view::npos || !Utf16ToUtf8(path, out)) return false;
  *out = NativePath(*out);
  return true;
}

}  // namespace platform
