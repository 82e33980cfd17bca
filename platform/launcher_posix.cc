// Programs are started with fork and exec, twice forked so that the program
// is never this process's child to be waited for. A close-on-exec pipe tells
// whether exec succeeded.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "platform/launcher.h"
#include "platform/posix_path.h"

namespace platform {
namespace {

class PosixLauncher final : public Launcher {
 public:
  bool Start(std::u16string_view program, const std::vector<std::u16string>& arguments) override;
};

// Only async-signal-safe calls from here on: the process may have threads.
[[noreturn]] void RunProgram(const char* path, char* const* argv, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fresh = {};
  fresh.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &fresh, nullptr);
  // Nothing of this process's open files goes to the program.
#if defined(CLOSE_RANGE_CLOEXEC)
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
  setsid();
  execv(path, argv);
  const int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

bool PosixLauncher::Start(std::u16string_view program, const std::vector<std::u16string>& arguments) {
  std::string path;
  if (!NativePathFromWide(program, &path) || path.empty()) return false;
  std::vector<std::string> texts;
  texts.push_back(path);
  for (const std::u16string& argument : arguments) {
    std::string text;
    if (argument.find(u'\0') != std::u16string::npos || !Utf16ToUtf8(argument, &text)) return false;
    texts.push_back(std::move(text));
  }
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    close(report[0]);
    const pid_t child = fork();
    if (child == 0) RunProgram(path.c_str(), argv.data(), report[1]);
    _exit(child < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Nothing read: exec closed the pipe, the program runs.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace

Launcher& NativeSystemLauncher() {
  static PosixLauncher launcher;
  return launcher;
}

}  // namespace platform
