// Whole-file helpers of the platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads a regular file of at most max_bytes bytes. Anything else fails with
// *error set, without blocking or reading on: a folder, a device, a pipe, a
// file past the limit (each caller states the most it expects).
ReadResult ReadWholeFile(const std::string& path, uint64_t max_bytes, std::string* bytes, std::string* error);

// Writes the bytes to a temporary file in the same folder (created if needed),
// syncs it and renames it over the path: a reader sees the old file or the new
// one, never a mix. An existing file keeps its permission bits; a symbolic
// link stays, and the file it leads to is the one replaced. A file that
// MayReplaceFile refuses is left as it is, and the write fails.
// What is no regular file is never replaced: a device (/dev/null, a
// terminal) or a pipe is written through where it is, an open descriptor
// named by its path (/dev/stdout, /dev/fd/N) is written at its own offset,
// and a folder is refused. A pipe that no process opens for reading within
// a few seconds fails the write rather than blocking it.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// True when both paths lead to one existing file, whatever their spelling
// (links, "./", another folder's name for it): the file's identity is
// compared, not the paths.
bool IsSameFile(const std::string& a, const std::string& b);

// False, with *error, for a path that exists and is not a regular file (a
// folder, a pipe, a device), looked at without opening it: for callers whose
// reader would wait on a pipe (a library loader, a stream). True for a
// regular file and for a missing one (the opener then says so).
bool CheckRegularFile(const std::string& path, std::string* error);

// WriteFileAtomically for a UTF-16 path as the file dialogs give it (outside
// Windows a backslash is a folder separator), for a regular file only: what
// the path names when it is not one (after symbolic links), a folder, a
// device or a pipe, is left as it is and the write fails, rather than being
// written through; so does a path whose folder is missing (none is made).
bool WriteRegularFileAtomically(std::u16string_view path, std::string_view bytes, std::string* error);

// False for an existing file that this process may not write: one without
// write permission (read-only, whoever the process runs as) or that the
// system refuses to open for writing. True for a missing file.
bool MayReplaceFile(const std::string& path);

// An advisory lock that processes sharing a file hold across each
// read-modify-write of it: an exclusive lock on its lock file, the file's
// path (after symbolic links) with ".lock" appended, created when missing.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits until the lock is held. False when the lock file can be neither
  // created nor opened (a folder this process may not write to).
  bool Acquire(const std::string& path);
  void Release();

 private:
  intptr_t handle_ = -1;
};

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
