/*
 * Chooses the launcher that callers get and builds Windows command lines. An override installed by
 * ScopedSystemLauncher is held atomically and takes precedence over the native launcher. Each
 * scope restores what it replaced, so nested scopes unwind in reverse order.
 */
#include "platform/launcher.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Launcher*> g_override{nullptr};

bool IsPlain(std::u16string_view argument) {
  // An empty argument is not plain, so it is written as "" and still reaches the program.
  if (argument.empty()) return false;
  for (char16_t c : argument) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

Launcher& SystemLauncher() {
  if (Launcher* launcher = g_override.load()) return *launcher;
  return NativeSystemLauncher();
}

ScopedSystemLauncher::ScopedSystemLauncher(Launcher* launcher) : previous_(g_override.exchange(launcher)) {}

ScopedSystemLauncher::~ScopedSystemLauncher() { g_override.store(previous_); }

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (const std::u16string& argument : arguments) {
    if (!line.empty()) line.push_back(u' ');
    if (IsPlain(argument)) {
      line += argument;
      continue;
    }
    line.push_back(u'"');
    size_t backslashes = 0;
    for (char16_t c : argument) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal unless a quotation mark follows them.
      const size_t count = c == u'"' ? backslashes * 2 + 1 : backslashes;
      line.append(count, u'\\');
      backslashes = 0;
      line.push_back(c);
    }
    line.append(backslashes * 2, u'\\');
    line.push_back(u'"');
  }
  return line;
}

}  // namespace platform
