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
// Fontconfig 2.14 loses a block while it parses its configuration files;
// that is the library's, not a leak of ours. Every program that matches
// fonts links this file through the configuration below.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace platform {

FcConfig* ProcessFontConfiguration() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

}  // namespace platform
