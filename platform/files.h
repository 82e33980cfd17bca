// Whole-file helpers of the platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Writes the bytes to a temporary file in the same folder (created if needed),
// syncs it and renames it over the path: a reader sees the old file or the new
// one, never a mix. An existing file keeps its permission bits.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// What shows that a file was replaced or changed: its identity (where the
// system tells it), size and modification time. A missing file has a stamp
// too, with exists false.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified_ns == b.modified_ns;
  }
  friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};
// False when the system cannot tell (a missing file is not a failure).
bool GetFileStamp(const std::string& path, FileStamp* stamp);

// Creates the folder and its parents (mode 0700 for new ones).
bool MakeDirectories(const std::string& path, std::string* error);

}  // namespace platform
