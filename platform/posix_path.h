// Within the platform layer's Linux implementations: paths as the system
// takes them. A backslash is taken as a folder separator, so a Windows-style
// path names the same file; wide paths are UTF-16 and become UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/unicode.h"

namespace platform {

inline std::string NativePath(std::string_view path) {
  std::string native(path);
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
