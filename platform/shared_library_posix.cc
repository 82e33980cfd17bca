/*
 * Loads libraries with dlopen on POSIX systems. JoinLibraryPath first checks the folder and name
 * and joins them with a slash, then the result is converted to a native byte path.
 */
#include <dlfcn.h>

#include <string>

#include "platform/posix_path.h"
#include "platform/shared_library.h"

namespace platform {

// A leading backslash counts as a separator here too, so "\opt\lib" is taken as absolute.
bool IsAbsolutePath(std::u16string_view path) { return !path.empty() && (path[0] == u'/' || path[0] == u'\\'); }

bool SharedLibrary::Load(std::u16string_view folder, std::u16string_view name) {
  std::u16string wide;
  std::string path;
  if (handle_ || !JoinLibraryPath(folder, name, u'/', &wide) || !NativePathFromWide(wide, &path)) return false;
  // A path with a slash is opened as it stands, never searched for.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* SharedLibrary::GetSymbol(const char* name) const { return handle_ && name ? dlsym(handle_, name) : nullptr; }

void SharedLibrary::Unload() {
  if (!handle_) return;
  dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
