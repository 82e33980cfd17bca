#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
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
      // A descriptor handed over non-blocking (a shared pipe) waits its turn.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait = {fd, POLLOUT, 0};
        if (::poll(&wait, 1, -1) >= 0 || errno == EINTR) continue;
      }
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

// The descriptor of this process that a path names through /dev/fd or
// /proc/self/fd, as /dev/stdout does by its link; -1 for any other path.
int DescriptorNamedBy(const std::string& path) {
  std::string at = path;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (int hops = 0; hops < 40; ++hops) {
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
      if (at.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string number = at.substr(prefix.size());
      if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
      }
      return std::stoi(number);
    }
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return -1;
    std::string next(target.data(), static_cast<size_t>(n));
    at = next[0] == '/' ? next : Folder(at) + "/" + next;
  }
  return -1;
}

// Keeps a write to a pipe whose reader has gone from ending the process:
// the write fails with EPIPE instead, and the signal it raised is taken.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    already_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~PipeSignalHeld() {
    const int saved = errno;
    sigset_t pending;
    if (!already_pending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now = {0, 0};
      while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_, old_;
  bool already_pending_ = false;
};

bool WriteToDescriptor(int fd, const std::string& path, std::string_view bytes, std::string* error) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    if (flags >= 0) errno = EBADF;
    if (error) *error = Describe("cannot write", path);
    return false;
  }
  const PipeSignalHeld held;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    if (error) *error = errno == EPIPE ? path + ": the reading end was closed" : Describe("cannot write", path);
    return false;
  }
  return true;
}

// How long a write to a pipe waits for a process to open it for reading.
constexpr std::chrono::seconds kPipeReaderWait{3};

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
    if (error) *error = path + " is not a folder";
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
  // Missing, or below a file (where making its folder then fails).
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  // The permission bits first: a process of the superuser passes the access check.
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

namespace {

// The process's file mode mask, read without changing it (changing it, even
// for a moment, would race with other threads creating files).
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  static const mode_t once = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
  }();
  return once;
}

bool ReplaceAtomically(const std::string& target, std::string_view bytes, std::string* error) {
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
  // The temporary file is the owner's alone; what takes the name gets the
  // mode of the file it replaces, or a new file's under the mask.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  ok = ::fchmod(fd, mode) == 0;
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

// A device or a pipe takes the bytes where it is; a folder is refused.
bool WriteThrough(const std::string& path, const struct stat& st, std::string_view bytes, std::string* error) {
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    if (error) *error = Describe("cannot write", path);
    return false;
  }
  if ((st.st_mode & 0222) == 0) {
    errno = EACCES;
    if (error) *error = Describe("may not write", path);
    return false;
  }
  // Not blocking: opening a pipe for writing would wait for a reader.
  const auto give_up = std::chrono::steady_clock::now() + kPipeReaderWait;
  int fd;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != ENXIO || !S_ISFIFO(st.st_mode) || std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) {
    if (error) {
      *error = errno == ENXIO && S_ISFIFO(st.st_mode) ? "no process reads the pipe " + path
                                                      : Describe("cannot open", path);
    }
    return false;
  }
  const Descriptor file(fd);
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    if (error) *error = Describe("cannot examine", path);
    return false;
  }
  // Replaced by a regular file since it was looked at: that one is replaced
  // as a regular file is.
  if (S_ISREG(opened.st_mode)) return ReplaceAtomically(path, bytes, error);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return WriteToDescriptor(fd, path, bytes, error);
}

}  // namespace

bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error) {
  const int descriptor = DescriptorNamedBy(target);
  if (descriptor >= 0) return WriteToDescriptor(descriptor, target, bytes, error);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return WriteThrough(target, st, bytes, error);
  return ReplaceAtomically(target, bytes, error);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool CheckRegularFile(const std::string& path, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  if (error) *error = path + " is not a regular file";
  return false;
}

bool WriteRegularFileAtomically(std::u16string_view wide_path, std::string_view bytes, std::string* error) {
  std::string path;
  if (!NativePathFromWide(wide_path, &path)) {
    if (error) *error = "malformed path";
    return false;
  }
  if (!CheckRegularFile(path, error)) return false;
  struct stat st;
  if (::stat(Folder(FinalTarget(path)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = Describe("no folder for", path);
    return false;
  }
  return ReplaceAtomically(path, bytes, error);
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
