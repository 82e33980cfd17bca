// Temporary files on Windows: the user's temporary folder and the system's
// own naming, which creates the file exclusively.
#include <windows.h>

#include <vector>

#include "platform/temp_files.h"
#include "platform/win32_text.h"

namespace platform {

bool GetTempFolder(std::u16string* folder) {
  if (!folder) return false;
  // The call answers the size it needs, terminator included, when the
  // buffer is too small; the folder may change between calls.
  DWORD capacity = MAX_PATH + 1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char16_t> buffer(capacity);
    const DWORD units = GetTempPathW(capacity, WideBuffer(buffer.data()));
    if (units == 0) return false;
    if (units < capacity) {
      folder->assign(buffer.data(), units);
      return true;
    }
    capacity = units + 1;
  }
  return false;
}

bool CreateTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string* path) {
  if (!path || folder.empty() || folder.find(u'\0') != std::u16string_view::npos ||
      prefix.find(u'\0') != std::u16string_view::npos) {
    return false;
  }
  const std::u16string wide_folder(folder);
  const std::u16string wide_prefix(prefix.substr(0, 3));
  // The call fails, rather than cutting the name, when the folder leaves no
  // room for it in MAX_PATH units.
  char16_t name[MAX_PATH + 1] = {};
  if (GetTempFileNameW(WideZ(wide_folder), WideZ(wide_prefix), 0, WideBuffer(name)) == 0) return false;
  path->assign(name);
  return true;
}

bool RemoveFile(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return false;
  return DeleteFileW(WideZ(std::u16string(path))) != 0;
}

}  // namespace platform
