#include <dlfcn.h>

#include "hostsim/plugin_library.h"
#include "platform/files.h"

namespace hostsim {

bool PlugInLibrary::Open(const std::string& path, std::string* error) {
  Close();
  // The loader would wait on a pipe for ever.
  if (!platform::CheckRegularFile(path, error)) {
    *error = "cannot load " + path + ": not a regular file";
    return false;
  }
  // RTLD_LOCAL: the plug-in's symbols stay its own, as a DLL's do.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
    return false;
  }
  void* symbol = dlsym(handle_, kPlugInMainSymbol);
  if (symbol == nullptr) {
    *error = path + " does not export " + kPlugInMainSymbol;
    Close();
    return false;
  }
  main_ = reinterpret_cast<PlugInMainFn>(symbol);
  return true;
}

void PlugInLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  main_ = nullptr;
}

bool PlugInLibrary::Exports(const char* symbol) const {
  return handle_ != nullptr && dlsym(handle_, symbol) != nullptr;
}

}  // namespace hostsim
