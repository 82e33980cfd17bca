#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/unicode.h"

namespace platform {

void WriteDebugOutput(std::u16string_view text) {
  const char* target = std::getenv("ZV_DEBUG_OUTPUT");
  if (!target || !*target) return;
  std::string line = Utf8FromUtf16(text);
  line.push_back('\n');
  const bool to_stderr = std::strcmp(target, "-") == 0;
  const int fd = to_stderr ? STDERR_FILENO : ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write per line, so lines of several writers do not interleave.
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
  if (!to_stderr) ::close(fd);
}

}  // namespace platform
