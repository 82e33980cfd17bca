// Debug output on Windows goes to the debugger, as the system passes it.
#include <windows.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/win32_text.h"

namespace platform {

void WriteDebugOutput(std::u16string_view text) {
  const std::u16string line(text);
  OutputDebugStringW(WideZ(line));
}

}  // namespace platform
