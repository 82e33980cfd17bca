// One open file with a current position: the file layer under the core's
// file streams. Positions and sizes are 64-bit here; the core narrows them.
// Sharing follows Windows' share modes where the system has them; elsewhere
// nothing locks the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

enum class FileOpenMode {
  ReadOnly,      // the file must exist
  ReadWrite,     // opened for reading and writing, created when missing
  CreateAlways,  // the same, emptied when it exists
  CreateNew,     // a new file only: fails when the name exists, also as a
                 // link; readable and writable by the user alone
};

// Who else may open the file while it is open: others may read and write it
// (Windows' read-and-write share mode), or nobody (share mode 0).
enum class FileShare { ReadWrite, None };

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // False when a file is already open, the path is empty, holds a zero byte or
  // names a folder or a pipe, or the system refuses. The byte path is in the system's
  // narrow encoding (the ANSI code page on Windows, the bytes themselves
  // elsewhere); the wide path is UTF-16 (malformed text is refused). Outside
  // Windows a backslash is taken as a folder separator, so a Windows-style
  // relative path names the same file.
  bool Open(std::string_view path, FileOpenMode mode, FileShare share = FileShare::ReadWrite);
  bool OpenWide(std::u16string_view path, FileOpenMode mode, FileShare share = FileShare::ReadWrite);
  bool IsOpen() const;
  void Close();

  // -1 when closed or failing.
  int64_t GetSize() const;
  int64_t GetPosition() const;
  // The new position, -1 when closed, negative or failing.
  int64_t SetPosition(int64_t position);
  // Transfers at the current position, looping over short counts and
  // interruptions; the count transferred (fewer at the end of the file or on
  // an error), 0 when closed.
  size_t Read(void* buffer, size_t size);
  size_t Write(const void* data, size_t size);
  // Pushes the written data to the device.
  bool Flush();
  // Positions at size, then ends the file there.
  bool Truncate(int64_t size);

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace platform
