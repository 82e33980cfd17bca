/*
 * Gives the temporary folder from TMPDIR or /tmp, and creates temporary files by trying
 * hexadecimal numbers in turn until an exclusive open succeeds. Paths are converted between UTF-16
 * and native bytes on the way in and out.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/posix_path.h"
#include "platform/temp_files.h"

namespace platform {

bool GetTempFolder(std::u16string* folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  std::string path = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (path.back() != '/') path.push_back('/');
  return Utf8ToUtf16(path, folder);
}

bool CreateTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string* path) {
  std::string native_folder;
  std::string native_prefix;
  if (!NativePathFromWide(folder, &native_folder) || !NativePathFromWide(prefix.substr(0, 3), &native_prefix) ||
      native_prefix.find('/') != std::string::npos) {
    return false;
  }
  if (!native_folder.empty() && native_folder.back() != '/') native_folder.push_back('/');
  // Numbers are tried from a varying start, as the system does, so that
  // concurrent callers rarely meet.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const uint32_t start = static_cast<uint32_t>(now ^ (now >> 16) ^ static_cast<uint32_t>(getpid()));
  for (uint32_t attempt = 0; attempt < 0xFFFF; ++attempt) {
    // Numbers run from 1 to FFFF: a sum of 0xFFFE gives 0xFFFF ("zelFFFF.tmp"), and a sum of
    // 0xFFFF gives 1.
    const uint32_t number = (start + attempt) % 0xFFFF + 1;
    char name[16];
    std::snprintf(name, sizeof name, "%X.tmp", number);
    const std::string candidate = native_folder + native_prefix + name;
    int fd;
    do {
      // O_EXCL fails with EEXIST on any existing name, a link included; only an open interrupted
      // by a signal is retried.
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      // When the name cannot be given back as UTF-16, the new file is removed rather than left
      // behind.
      if (Utf8ToUtf16(candidate, path)) return true;
      ::unlink(candidate.c_str());
      return false;
    }
    // Any other error, such as a missing or unwritable folder, ends the search at once.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool RemoveFile(std::u16string_view path) {
  std::string native;
  return NativePathFromWide(path, &native) && ::unlink(native.c_str()) == 0;
}

}  // namespace platform
