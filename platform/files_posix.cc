#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix_path.h"

namespace platform {
namespace {

std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The path that symbolic links at its end lead to (the path itself when it
// is no link, or missing); a relative link is taken from the link's folder.
std::string FinalTarget(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return at;
    std::string next(target.data(), static_cast<size_t>(n));
    at = next[0] == '/' ? next : Folder(at) + "/" + next;
  }
  return at;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ReadResult ReadWholeFile(const std::string& path, uint64_t max_bytes, std::string* bytes, std::string* error) {
  bytes->clear();
  // Not blocking: opening a pipe for reading would wait for a writer.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    if (error) *error = Describe("cannot open", path);
    return ReadResult::Failed;
  }
  struct stat st;
  if (::fstat(file.get(), &st) != 0) {
    if (error) *error = Describe("cannot examine", path);
    return ReadResult::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = path + " is not a regular file";
    return ReadResult::Failed;
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    if (error) *error = path + " is larger than " + std::to_string(max_bytes) + " bytes";
    return ReadResult::Failed;
  }
  // A file that grows while it is read is refused at the limit too.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Describe("cannot read", path);
      bytes->clear();
      return ReadResult::Failed;
    }
    if (static_cast<uint64_t>(n) > max_bytes - bytes->size()) {
      if (error) *error = path + " is larger than " + std::to_string(max_bytes) + " bytes";
      bytes->clear();
      return ReadResult::Failed;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  return ReadResult::Ok;
}

bool GetFileStamp(const std::string& path, FileStamp* stamp) {
  *stamp = FileStamp{};
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  stamp->exists = true;
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool MakeDirectories(const std::string& path, std::string* error) {
  if (path.empty()) return true;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    if (error) *error = Describe("not a folder", path);
    return false;
  }
  const std::string parent = Folder(path);
  if (parent != path && !MakeDirectories(parent, error)) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = Describe("cannot create folder", path);
    return false;
  }
  return true;
}

bool MayReplaceFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  // The permission bits first: a process of the superuser passes the access check.
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error) {
  const std::string path = FinalTarget(target);
  if (!MayReplaceFile(path)) {
    errno = EACCES;
    if (error) *error = Describe("may not replace", target);
    return false;
  }
  const std::string folder = Folder(path);
  if (!MakeDirectories(folder, error)) return false;
  std::string temp_name = path + ".XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Describe("cannot create temporary file for", path);
    return false;
  }
  struct stat st;
  bool ok = true;
  if (::stat(path.c_str(), &st) == 0) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.data(), path.c_str()) != 0) ok = false;
  if (!ok) {
    if (error) *error = Describe("cannot write", path);
    ::unlink(temp.data());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool WriteRegularFileAtomically(std::u16string_view wide_path, std::string_view bytes, std::string* error) {
  std::string path;
  if (!NativePathFromWide(wide_path, &path)) {
    if (error) *error = "malformed path";
    return false;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (error) *error = path + " is not a regular file";
    return false;
  }
  if (::stat(Folder(FinalTarget(path)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = Describe("no folder for", path);
    return false;
  }
  return WriteFileAtomically(path, bytes, error);
}

bool FileLock::Acquire(const std::string& path) {
  Release();
  const std::string lock_path = FinalTarget(path) + ".lock";
  if (!MakeDirectories(Folder(lock_path), nullptr)) return false;
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file made by another account may still be opened for reading.
  if (fd < 0 && errno == EACCES) fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

void FileLock::Release() {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));  // closing the descriptor drops its lock
  handle_ = -1;
}

}  // namespace platform
