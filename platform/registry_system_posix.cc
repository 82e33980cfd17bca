// The process's registry on Linux: the ".reg" file store.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/registry_file.h"
#include "platform/registry_system.h"

namespace platform {
namespace {

// Every call fails: the store could not be read, and must not be overwritten.
class UnusableRegistry : public Registry {
 public:
  // Each method answers BadDatabase and changes nothing, so every caller fails instead of working
  // on an empty registry.
  RegStatus OpenKey(RegKey, std::u16string_view, RegAccess, RegKey*) override { return RegStatus::BadDatabase; }
  RegStatus CreateKey(RegKey, std::u16string_view, RegAccess, RegKey*, RegDisposition*) override {
    return RegStatus::BadDatabase;
  }
  RegStatus CloseKey(RegKey) override { return RegStatus::BadDatabase; }
  RegStatus QueryValue(RegKey, std::u16string_view, RegType*, void*, uint32_t*) override {
    return RegStatus::BadDatabase;
  }
  RegStatus SetValue(RegKey, std::u16string_view, RegType, const void*, uint32_t) override {
    return RegStatus::BadDatabase;
  }
  RegStatus DeleteValue(RegKey, std::u16string_view) override { return RegStatus::BadDatabase; }
  RegStatus DeleteKey(RegKey, std::u16string_view) override { return RegStatus::BadDatabase; }
  RegStatus DeleteTree(RegKey, std::u16string_view) override { return RegStatus::BadDatabase; }
  RegStatus EnumKey(RegKey, uint32_t, std::u16string*) override { return RegStatus::BadDatabase; }
  RegStatus EnumValue(RegKey, uint32_t, std::u16string*, RegType*, std::vector<uint8_t>*) override {
    return RegStatus::BadDatabase;
  }
};

}  // namespace

// Built once, on the first call. The file registry is released into a pointer that is never freed,
// so it lasts for the whole process. A failed open is reported once on stderr, and from then on
// every call gets the UnusableRegistry.
Registry& NativeSystemRegistry() {
  static Registry* registry = [] () -> Registry* {
    std::string error;
    const std::string path = DefaultRegistryFilePath();
    if (auto file = FileRegistry::Open(path, &error)) return file.release();
    std::fprintf(stderr, "registry unusable: %s\n", error.c_str());
    return new UnusableRegistry();
  }();
  return *registry;
}

// Picks the store in this order: ZV_REGISTRY_FILE when set and non-empty, used as given. Then
// XDG_DATA_HOME, but only when it is an absolute path; /data gives /data/zvreg/registry.reg.
// Otherwise the home directory from HOME, or from the password database when HOME is unset or
// empty, with .local/share/zvreg/registry.reg below it.
std::string DefaultRegistryFilePath() {
  if (const char* file = std::getenv("ZV_REGISTRY_FILE"); file && *file) return file;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    return std::string(data) + "/zvreg/registry.reg";
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid())) {
    home = pw->pw_dir;
  }
  return home + "/.local/share/zvreg/registry.reg";
}

}  // namespace platform
