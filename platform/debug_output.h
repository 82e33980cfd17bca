// Debug output: text for a debugger, which nobody sees without one. Here the
// environment variable ZV_DEBUG_OUTPUT plays the debugger: it names a file
// that each text is appended to as one line ("-" for the standard error).
#pragma once

#include <string_view>

namespace platform {

void WriteDebugOutput(std::u16string_view text);

}  // namespace platform
