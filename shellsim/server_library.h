// An in-process server's shared library, loaded the way the shell loads one:
// mapped with its symbols kept to itself, its five entry points looked up by
// name.
#pragma once

#include <string>

#include "sendpdf/exports.h"

namespace shellsim {

class ServerLibrary {
 public:
  ServerLibrary() = default;
  ~ServerLibrary() { Close(); }
  ServerLibrary(const ServerLibrary&) = delete;
  ServerLibrary& operator=(const ServerLibrary&) = delete;

  // False, with *error saying why, when the library cannot be loaded or
  // lacks an entry point.
  bool Open(const std::string& path, std::string* error);
  // Forgets the library; its image stays loaded for the process's life.
  void Close();
  bool is_open() const { return handle_ != nullptr; }

  sendpdf::DllGetClassObjectFn get_class_object = nullptr;
  sendpdf::DllCanUnloadNowFn can_unload_now = nullptr;
  sendpdf::DllRegisterServerFn register_server = nullptr;
  sendpdf::DllUnregisterServerFn unregister_server = nullptr;
  sendpdf::DllInstallFn install = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace shellsim
