// A plug-in's shared library, opened the way the host loads one: the library
// is mapped and its one export, PlugInMain, looked up by name.
#pragma once

#include <string>

#include "pagewright/host/plugin_binding.h"

namespace hostsim {

class PlugInLibrary {
 public:
  PlugInLibrary() = default;
  ~PlugInLibrary() { Close(); }
  PlugInLibrary(const PlugInLibrary&) = delete;
  PlugInLibrary& operator=(const PlugInLibrary&) = delete;

  // False, with *error saying why, when the library cannot be loaded or has no
  // PlugInMain.
  bool Open(const std::string& path, std::string* error);
  void Close();
  bool is_open() const { return handle_ != nullptr; }
  PlugInMainFn main() const { return main_; }
  // Whether the library exports a symbol of that name.
  bool Exports(const char* symbol) const;

 private:
  void* handle_ = nullptr;
  PlugInMainFn main_ = nullptr;
};

}  // namespace hostsim
