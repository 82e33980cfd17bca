// Starting another program: its path and its arguments go to the system as
// an argument vector, never through a command interpreter, so no character
// of an argument can change what is run. The caller does not wait for the
// program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the program with the arguments (the program's path itself goes
  // first, as its argument 0). False when it could not be started: a
  // missing or non-executable file, malformed text, or no process.
  virtual bool Start(std::u16string_view program, const std::vector<std::u16string>& arguments) = 0;
};

// The launcher of this process: the one a test installed, otherwise the system's.
Launcher& SystemLauncher();

// Installs a launcher as the system launcher for the lifetime of the object.
class ScopedSystemLauncher {
 public:
  explicit ScopedSystemLauncher(Launcher* launcher);
  ~ScopedSystemLauncher();
  ScopedSystemLauncher(const ScopedSystemLauncher&) = delete;
  ScopedSystemLauncher& operator=(const ScopedSystemLauncher&) = delete;

 private:
  Launcher* previous_;
};

// The arguments as one Windows command-line text, which the program's runtime
// splits back into the same arguments: an argument of letters, digits and
// hyphens goes as it is, any other between quotation marks, with backslashes
// before a quotation mark (and before the closing one) doubled and a
// quotation mark inside escaped. {"-converttopdf", "C:\T\zel1.tmp"} gives
// -converttopdf "C:\T\zel1.tmp".
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

// Within the platform layer: the system's own launcher.
Launcher& NativeSystemLauncher();

}  // namespace platform
