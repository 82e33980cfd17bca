/*
 * Checks and joins the folder and file name that each platform's Load turns into one library path.
 */
#include "platform/shared_library.h"

namespace platform {

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u'\0' || c == u':') return false;
  }
  return true;
}

bool JoinLibraryPath(std::u16string_view folder, std::u16string_view name, char16_t separator,
                     std::u16string* path) {
  if (!IsAbsolutePath(folder) || !IsPlainFileName(name) || folder.find(u'\0') != std::u16string_view::npos) {
    return false;
  }
  path->assign(folder);
  // IsAbsolutePath has already refused an empty folder, so back() has a unit to read; "C:\lib"
  // gets the separator, but "C:\lib\" does not.
  if (path->back() != u'/' && path->back() != u'\\') *path += separator;
  *path += name;
  return true;
}

}  // namespace platform
