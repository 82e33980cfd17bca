// The thread's locale is what uselocale set; the system default is the
// process's global locale.
#include <locale.h>

#include "platform/thread_locale.h"

namespace platform {

ScopedSystemLocale::ScopedSystemLocale() : previous_(uselocale(LC_GLOBAL_LOCALE)) {}

ScopedSystemLocale::~ScopedSystemLocale() {
  if (previous_) uselocale(static_cast<locale_t>(previous_));
}

}  // namespace platform
