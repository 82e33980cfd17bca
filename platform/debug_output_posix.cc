#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Said once a process: the debug output cannot go where it was sent.
void TellLost(const char* target, const char* why) {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  std::fprintf(stderr, "ZV_DEBUG_OUTPUT: %s: %s; the debug output is dropped\n", target, why);
}

}  // namespace

void WriteDebugOutput(std::u16string_view text) {
  const char* target = std::getenv("ZV_DEBUG_OUTPUT");
  if (!target || !*target) return;
  std::string line = Utf8FromUtf16(text);
  line.push_back('\n');
  const bool to_stderr = std::strcmp(target, "-") == 0;
  // Not blocking: a pipe that nobody reads would otherwise hold the
  // extension at its first line for ever.
  const int fd =
      to_stderr ? STDERR_FILENO : ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    TellLost(target, errno == ENXIO ? "a pipe no process reads" : std::strerror(errno));
    return;
  }
  struct stat st;
  if (!to_stderr && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    ::close(fd);
    TellLost(target, "not a regular file");
    return;
  }
  // One write per line, so lines of several writers do not interleave.
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
  if (!to_stderr) ::close(fd);
}

}  // namespace platform
