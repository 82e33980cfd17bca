// Whole-file helpers over the wide-character file calls; paths are UTF-8.
#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/unicode.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// Paths are UTF-8; the calls take them as UTF-16.
std::u16string Wide(const std::string& path) { return Utf16FromUtf8(path); }

// Builds "<what> <path>: system error <code>" from the thread's last Win32 error, so it must be
// called straight after the failing call.
std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": system error " + std::to_string(GetLastError());
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Keeps the separator when the folder is a root. "C:\a\b.txt" gives "C:\a", "C:\b.txt" gives
// "C:\", "\x" gives "\", and a bare "b.txt" gives ".". A root maps to itself, which ends
// MakeDirectories' recursion.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Can be called early to learn whether the close succeeded, a result the destructor throws away.
  // Later calls, and a handle that never opened, report true.
  bool Close() {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// Loops because WriteFile may write less than asked. Each call is capped at 0x40000000 bytes so
// the count fits a DWORD. A call that writes nothing counts as failure, so the loop cannot spin
// forever.
bool WriteAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

// Missing is returned only when the file or a folder on its path is absent, and error is left
// alone then. Every other failure fills error when it is given, and every failure leaves bytes
// empty. The size is checked before reading and again while reading, because the sharing flags let
// another process grow the file meanwhile.
ReadResult ReadWholeFile(const std::string& path, uint64_t max_bytes, std::string* bytes, std::string* error) {
  bytes->clear();
  FileHandle file(CreateFileW(WideZ(Wide(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return ReadResult::Missing;
    if (error) *error = Describe("cannot open", path);
    return ReadResult::Failed;
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    if (error) *error = path + " is not a regular file";
    return ReadResult::Failed;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > max_bytes) {
    if (error) *error = path + " is larger than " + std::to_string(max_bytes) + " bytes";
    return ReadResult::Failed;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      if (error) *error = Describe("cannot read", path);
      bytes->clear();
      return ReadResult::Failed;
    }
    if (got == 0) break;
    // bytes never exceeds max_bytes, so the subtraction cannot wrap. With max_bytes 100 and 90
    // bytes held, a 20-byte chunk fails because 20 > 10.
    if (got > max_bytes - bytes->size()) {
      if (error) *error = path + " is larger than " + std::to_string(max_bytes) + " bytes";
      bytes->clear();
      return ReadResult::Failed;
    }
    bytes->append(buffer, got);
  }
  return ReadResult::Ok;
}

// Returns true with exists still false when the file or its folder is absent. False means some
// other error, such as access denied, and the stamp stays empty.
bool GetFileStamp(const std::string& path, FileStamp* stamp) {
  *stamp = FileStamp{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WideZ(Wide(path)), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  stamp->exists = true;
  stamp->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // 100-nanosecond units; the file's identity is not told here.
  const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
  stamp->modified_ns = static_cast<int64_t>(written) * 100;
  return true;
}

// Creates the folder and any missing parents, outermost first. Trailing separators are trimmed,
// except one right after a drive letter: "C:\a\" becomes "C:\a" while "C:\" stays. Drive roots,
// "." and the empty string count as existing.
bool MakeDirectories(const std::string& path, std::string* error) {
  std::string folder = path;
  while (folder.size() > 1 && IsSeparator(folder.back()) && folder[folder.size() - 2] != ':') folder.pop_back();
  if (folder.empty() || folder == "." || (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':')) return true;
  const DWORD attributes = GetFileAttributesW(WideZ(Wide(folder)));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    if (error) *error = "not a folder " + folder;
    return false;
  }
  const std::string parent = Folder(folder);
  // A root such as "\" is its own Folder, which stops the recursion.
  if (parent != folder && !MakeDirectories(parent, error)) return false;
  // ERROR_ALREADY_EXISTS is accepted, so a folder made by someone else in the meantime still
  // counts as success.
  if (!CreateDirectoryW(WideZ(Wide(folder)), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    if (error) *error = Describe("cannot create folder", folder);
    return false;
  }
  return true;
}

// True when the path is absent, or names a non-folder without the read-only attribute. Any other
// lookup error, such as access denied, gives false.
bool MayReplaceFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideZ(Wide(path)));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  }
  return !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

namespace {

// Writes a new temporary file beside the target, flushes it, then renames it over the target with
// write-through, so a reader sees either the old content or all of the new. Any failure after the
// temporary is made deletes it.
bool ReplaceAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  if (!MayReplaceFile(path)) {
    if (error) *error = "may not replace " + path;
    return false;
  }
  if (!MakeDirectories(Folder(path), error)) return false;
  // A name of our own beside the target, so the rename stays on one volume.
  const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                           std::to_string(GetTickCount()) + ".tmp";
  const std::u16string temp_wide = Wide(temp);
  FileHandle file(CreateFileW(WideZ(temp_wide), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    if (error) *error = Describe("cannot create temporary file for", path);
    return false;
  }
  bool ok = WriteAll(file.get(), bytes.data(), bytes.size()) && FlushFileBuffers(file.get());
  // Close runs even when the write failed. It must come before the move, because the temporary was
  // opened without sharing.
  ok = file.Close() && ok;
  ok = ok && MoveFileExW(WideZ(temp_wide), WideZ(Wide(path)), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    if (error) *error = Describe("cannot write", path);
    DeleteFileW(WideZ(temp_wide));
    return false;
  }
  return true;
}

// Whether the open file is no disk file: a device (NUL, CON, COM1) or a pipe.
bool IsDeviceOrPipe(const FileHandle& file) { return file.ok() && GetFileType(file.get()) != FILE_TYPE_DISK; }


// The file's volume and index (its identity); false when it cannot be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // Backup semantics: a folder opens too. No access asked: only the
  // identity is read, so a file open elsewhere without sharing still tells.
  FileHandle file(CreateFileW(WideZ(Wide(path)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.ok() && GetFileInformationByHandle(file.get(), info);
}

}  // namespace

// Two paths name one file when the volume serial and the 64-bit file index both match, so
// different spellings of one path compare equal. If either path cannot be opened, the answer is
// false.
bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return FileIdentity(a, &first) && FileIdentity(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// A folder, a device or a pipe is not regular. A path that does not exist counts as regular: the
// attribute lookup fails and the open yields no handle, so both tests pass. The temporary
// FileHandle is closed at the end of the expression.
bool CheckRegularFile(const std::string& path, std::string* error) {
  const DWORD attributes = GetFileAttributesW(WideZ(Wide(path)));
  // No access asked: a device is told by its type without being used.
  const bool regular = !(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
                       !IsDeviceOrPipe(FileHandle(CreateFileW(WideZ(Wide(path)), 0,
                                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                              nullptr, OPEN_EXISTING, 0, nullptr)));
  if (regular) return true;
  if (error) *error = path + " is not a regular file";
  return false;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  // A device (NUL, CON) or a pipe takes the bytes where it is: renaming
  // over it would fail, or make a file of that name.
  {
    // Opening fails for a missing file or one without write access, and either way the atomic
    // replace runs. The block closes this handle before the replace, since the handle grants no
    // delete sharing and would block the rename.
    FileHandle existing(CreateFileW(WideZ(Wide(path)), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (IsDeviceOrPipe(existing)) {
      if (WriteAll(existing.get(), bytes.data(), bytes.size())) return true;
      if (error) *error = Describe("cannot write", path);
      return false;
    }
  }
  return ReplaceAtomically(path, bytes, error);
}

bool WriteRegularFileAtomically(std::u16string_view wide_path, std::string_view bytes, std::string* error) {
  std::string path;
  // A NUL would end the path early once it is passed as a terminated string. Text that is not
  // valid UTF-16 cannot become UTF-8. Both are refused.
  if (wide_path.find(u'\0') != std::u16string_view::npos || !Utf16ToUtf8(wide_path, &path)) {
    if (error) *error = "malformed path";
    return false;
  }
  if (!CheckRegularFile(path, error)) return false;
  // Here the containing folder must already exist; a missing one is an error rather than being
  // created.
  const DWORD folder = GetFileAttributesW(WideZ(Wide(Folder(path))));
  if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) {
    if (error) *error = Describe("no folder for", path);
    return false;
  }
  return ReplaceAtomically(path, bytes, error);
}

// Takes an exclusive lock on one byte at offset 0 of a sibling "<path>.lock" file, creating the
// file when missing, so callers locking the same path take turns. Any lock this object held is
// released first. Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is free. Release
// leaves the lock file on disk.
bool FileLock::Acquire(const std::string& path) {
  Release();
  const std::string lock_path = path + ".lock";
  if (!MakeDirectories(Folder(lock_path), nullptr)) return false;
  HANDLE file = CreateFileW(WideZ(Wide(lock_path)), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at = {};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    CloseHandle(file);
    return false;
  }
  // Kept as an integer, with -1 (the value of INVALID_HANDLE_VALUE) meaning no lock is held.
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

void FileLock::Release() {
  if (handle_ == -1) return;
  // Closing the handle drops its lock.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace platform
