/*
 * Loads libraries with LoadLibraryExW on Windows from a path joined with a backslash, and finds
 * entry points with GetProcAddress.
 */
#include <windows.h>

#include <string>

#include "platform/shared_library.h"
#include "platform/win32_text.h"

namespace platform {

bool IsAbsolutePath(std::u16string_view path) {
  auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  // Drive form is a letter, a colon and a separator, as in "C:\". "C:lib" is relative to a drive's
  // current folder, so it falls through to the server check and is refused.
  if (path.size() >= 3 && path[1] == u':' && separator(path[2])) {
    const char16_t drive = path[0];
    return (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
  }
  return path.size() >= 3 && separator(path[0]) && separator(path[1]);  // \\server\share
}

bool SharedLibrary::Load(std::u16string_view folder, std::u16string_view name) {
  std::u16string path;
  if (handle_ || !JoinLibraryPath(folder, name, u'\\', &path)) return false;
  // The library's own dependencies are looked for beside it first.
  handle_ = LoadLibraryExW(WideZ(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return handle_ != nullptr;
}

void* SharedLibrary::GetSymbol(const char* name) const {
  // GetProcAddress returns a function pointer type, so it is cast to void* to match the shared
  // declaration.
  return handle_ && name ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void SharedLibrary::Unload() {
  if (!handle_) return;
  FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace platform
