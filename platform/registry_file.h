// The registry kept in a ".reg" text file ("Windows Registry Editor Version
// 5.00"; read in UTF-8 or, after a byte-order mark, UTF-16LE; written in
// UTF-8). Processes share it: each change is made under the file's lock
// (platform/files.h FileLock) on the file as read afresh, and written
// atomically; a read takes in what another process changed since.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry_tree.h"

namespace platform {

// Parses the text (UTF-8, or UTF-16LE after a byte-order mark) into hives;
// false with a message naming the line otherwise.
bool ParseRegText(std::string_view text, RegHives* hives, std::string* error);
// Every key (empty ones too, so they survive) and value, in UTF-8; line
// breaks in value names are written as \n and \r. False when a name cannot
// be written in the format.
bool FormatRegText(const RegHives& hives, std::string* text);

class FileRegistry : public TreeRegistry {
 public:
  // Reads the file (a missing file is an empty registry, created at the first
  // change). Null with *error set when the file cannot be read or is malformed.
  // A change to a file this process may not write (MayReplaceFile) is
  // refused with AccessDenied.
  static std::unique_ptr<FileRegistry> Open(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }

 protected:
  RegStatus Refresh() override;
  RegStatus BeginChange() override;
  void EndChange() override;
  RegStatus Commit() override;

 private:
  explicit FileRegistry(std::string path) : path_(std::move(path)) {}
  // Reads the file into the hives; a missing file is an empty registry.
  bool Load(std::string* error);

  std::string path_;
  FileStamp stamp_;  // of the file as last read or written
  FileLock lock_;    // held from BeginChange to EndChange
};

// ZV_REGISTRY_FILE, else $XDG_DATA_HOME/zvreg/registry.reg, else
// ~/.local/share/zvreg/registry.reg.
std::string DefaultRegistryFilePath();

}  // namespace platform
