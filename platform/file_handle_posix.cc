#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/file_handle.h"
#include "platform/posix_path.h"
#include "platform/unicode.h"

namespace platform {
namespace {

int OpenFlags(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::ReadOnly:
      return O_RDONLY;
    case FileOpenMode::ReadWrite:
      return O_RDWR | O_CREAT;
    case FileOpenMode::CreateAlways:
      return O_RDWR | O_CREAT | O_TRUNC;
    case FileOpenMode::CreateNew:
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// Single transfers stay below what read and write take at once.
constexpr size_t kMaxTransfer = 0x40000000;

}  // namespace

bool FileHandle::Open(std::string_view path, FileOpenMode mode, FileShare) {
  if (fd_ >= 0 || path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string native = NativePath(path);
  // A folder or a pipe opens here but never as a file on Windows; O_TRUNC
  // would empty the file before it could be checked, so truncate afterwards.
  // Opened without blocking, as a pipe would wait for its other end.
  const int flags = OpenFlags(mode);
  int fd;
  do {
    fd = ::open(native.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                mode == FileOpenMode::CreateNew ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      ((flags & O_TRUNC) && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileHandle::OpenWide(std::u16string_view path, FileOpenMode mode, FileShare share) {
  std::string bytes;
  if (fd_ >= 0 || !Utf16ToUtf8(path, &bytes)) return false;
  return Open(bytes, mode, share);
}

bool FileHandle::IsOpen() const { return fd_ >= 0; }

void FileHandle::Close() {
  if (fd_ < 0) return;
  ::close(fd_);  // not retried on EINTR: the descriptor is gone either way
  fd_ = -1;
}

int64_t FileHandle::GetSize() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t FileHandle::GetPosition() const {
  if (fd_ < 0) return -1;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t FileHandle::SetPosition(int64_t position) {
  if (fd_ < 0 || position < 0) return -1;
  const off_t at = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
  return at < 0 ? -1 : static_cast<int64_t>(at);
}

namespace {

// Repeats the transfer over short counts and interruptions until all is done,
// the end is reached or the system fails.
template <typename Buffer, typename Transfer>
size_t TransferAll(Buffer* bytes, size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const size_t chunk = size - done < kMaxTransfer ? size - done : kMaxTransfer;
    const ssize_t n = transfer(bytes + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

size_t FileHandle::Read(void* buffer, size_t size) {
  if (fd_ < 0) return 0;
  return TransferAll(static_cast<char*>(buffer), size, [this](char* at, size_t n) { return ::read(fd_, at, n); });
}

size_t FileHandle::Write(const void* data, size_t size) {
  if (fd_ < 0) return 0;
  return TransferAll(static_cast<const char*>(data), size,
                     [this](const char* at, size_t n) { return ::write(fd_, at, n); });
}

bool FileHandle::Flush() {
  if (fd_ < 0) return false;
  int result;
  do {
    result = ::fsync(fd_);
  } while (result != 0 && errno == EINTR);
  // Devices and pipes cannot be synced; there is nothing to push.
  return result == 0 || errno == EINVAL || errno == EROFS;
}

bool FileHandle::Truncate(int64_t size) {
  if (SetPosition(size) < 0) return false;
  int result;
  do {
    result = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace platform
