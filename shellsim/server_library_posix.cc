#include <dlfcn.h>

#include <type_traits>

#include "platform/files.h"
#include "shellsim/server_library.h"

namespace shellsim {

bool ServerLibrary::Open(const std::string& path, std::string* error) {
  Close();
  // The loader would wait on a pipe for ever.
  if (!platform::CheckRegularFile(path, error)) {
    *error = "cannot load " + path + ": not a regular file";
    return false;
  }
  // RTLD_LOCAL: the server's symbols stay its own, as a DLL's do.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  auto find = [&](const char* name, auto* out) {
    *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(dlsym(handle_, name));
    if (!*out && error->empty()) *error = path + " does not export " + name;
  };
  error->clear();
  find("DllGetClassObject", &get_class_object);
  find("DllCanUnloadNow", &can_unload_now);
  find("DllRegisterServer", &register_server);
  find("DllUnregisterServer", &unregister_server);
  find("DllInstall", &install);
  if (!error->empty()) {
    Close();
    return false;
  }
  return true;
}

void ServerLibrary::Close() {
  // The image stays mapped: what the server keeps for the process's life
  // (its registry store) stays reachable, and a reload finds it again.
  handle_ = nullptr;
  get_class_object = nullptr;
  can_unload_now = nullptr;
  register_server = nullptr;
  unregister_server = nullptr;
  install = nullptr;
}

}  // namespace shellsim
