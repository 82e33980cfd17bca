// Programs on Windows are started with CreateProcessW: the program's path is
// named apart from the command line (so no search decides what runs), and
// the command line is the arguments quoted the way the program's runtime
// splits them back (JoinCommandLine). No command interpreter is involved.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/launcher.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

bool HasZero(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

class Win32Launcher final : public Launcher {
 public:
  bool Start(std::u16string_view program, const std::vector<std::u16string>& arguments) override {
    if (program.empty() || HasZero(program)) return false;
    std::vector<std::u16string> line_arguments;
    line_arguments.emplace_back(program);
    for (const std::u16string& argument : arguments) {
      if (HasZero(argument)) return false;
      line_arguments.push_back(argument);
    }
    const std::u16string path(program);
    // CreateProcessW may write into the command line: a private copy.
    std::u16string command_line = JoinCommandLine(line_arguments);
    if (command_line.size() >= 32767) return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(WideZ(path), WideBuffer(&command_line[0]), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return false;
    }
    // The program runs on its own; nothing waits for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
};

}  // namespace

Launcher& NativeSystemLauncher() {
  static Win32Launcher launcher;
  return launcher;
}

}  // namespace platform
