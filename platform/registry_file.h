// The registry kept in a ".reg" text file ("Windows Registry Editor Version
// 5.00", UTF-8): read when opened, written atomically after each change, and
// read again when another process has changed it (checked before an operation
// while no key is open).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry_tree.h"

namespace platform {

// Parses the text into hives; false with a message naming the line otherwise.
bool ParseRegText(std::string_view text, RegHives* hives, std::string* error);
// Every key (empty ones too, so they survive) and value; false when a name
// cannot be written in the format.
bool FormatRegText(const RegHives& hives, std::string* text);

class FileRegistry : public TreeRegistry {
 public:
  // Reads the file (a missing file is an empty registry, created at the first
  // change). Null with *error set when the file cannot be read or is malformed.
  static std::unique_ptr<FileRegistry> Open(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }

 protected:
  bool Commit() override;
  RegStatus Refresh() override;

 private:
  explicit FileRegistry(std::string path) : path_(std::move(path)) {}
  // Reads the file into the hives; a missing file is an empty registry.
  bool Load(std::string* error);

  std::string path_;
  FileStamp stamp_;  // of the file as last read or written
};

// ZV_REGISTRY_FILE, else $XDG_DATA_HOME/zvreg/registry.reg, else
// ~/.local/share/zvreg/registry.reg.
std::string DefaultRegistryFilePath();

}  // namespace platform
