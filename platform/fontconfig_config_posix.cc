#include "platform/fontconfig_config.h"

#include <fontconfig/fontconfig.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_PLATFORM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZV_PLATFORM_ASAN 1
#endif

#if defined(ZV_PLATFORM_ASAN)
#include <sanitizer/lsan_interface.h>
// Fontconfig 2.14 loses a block while it parses its configuration files;
// that is the library's, not a leak of ours. Every program that matches
// fonts links this file through the configuration below.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace platform {
namespace {

// The blocks the parse loses are left out of the leak check as they are
// made: a suppression alone has every test program read the sanitizer's own
// debug information at exit to match it, a fifth of a short test's time.
FcConfig* LoadConfiguration() {
#if defined(ZV_PLATFORM_ASAN)
  __lsan_disable();
#endif
  FcConfig* config = FcInitLoadConfigAndFonts();
#if defined(ZV_PLATFORM_ASAN)
  __lsan_enable();
#endif
  return config;
}

}  // namespace

FcConfig* ProcessFontConfiguration() {
  static FcConfig* config = LoadConfiguration();
  return config;
}

}  // namespace platform
