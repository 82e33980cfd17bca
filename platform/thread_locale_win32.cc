// The calling thread's locale on Windows.
#include <windows.h>

#include <cstdint>

#include "platform/thread_locale.h"

namespace platform {

// LCID is an integer, so it is carried through the void* member by way of uintptr_t, and unpacked
// the same way in the destructor.
ScopedSystemLocale::ScopedSystemLocale()
    : previous_(reinterpret_cast<void*>(static_cast<uintptr_t>(GetThreadLocale()))) {
  SetThreadLocale(GetSystemDefaultLCID());
}

ScopedSystemLocale::~ScopedSystemLocale() {
  SetThreadLocale(static_cast<LCID>(reinterpret_cast<uintptr_t>(previous_)));
}

}  // namespace platform
