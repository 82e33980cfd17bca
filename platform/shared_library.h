// A library loaded at run time from one file named by folder and file name,
// with its entry points looked up by name. It is never searched for: the
// folder must be absolute (a relative one, the current folder included, is
// refused, so nothing planted beside the process's working folder loads), and
// the name a plain file name. Outside Windows a backslash in the folder is a
// separator, as in file paths.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "/..." here; "C:\..." or "\\server\..." on Windows.
bool IsAbsolutePath(std::u16string_view path);

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Unload(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // False when a library is already loaded, the folder is not absolute, the
  // name is empty, "." or "..", or holds a separator or a zero unit, or the
  // system cannot load the file.
  bool Load(std::u16string_view folder, std::u16string_view name);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The entry point, null when it (or the library) is missing.
  void* GetSymbol(const char* name) const;
  void Unload();

 private:
  void* handle_ = nullptr;
};

// Whether the name is one file name (see Load).
bool IsPlainFileName(std::u16string_view name);
// The folder and the name joined with the separator, when Load takes them.
bool JoinLibraryPath(std::u16string_view folder, std::u16string_view name, char16_t separator,
                     std::u16string* path);

}  // namespace platform
