/*
 * Backs Mutex on Windows with a CRITICAL_SECTION built in place in the object's byte buffer. The
 * constructor initializes it and the destructor deletes it, so every lock call needs a live Mutex.
 */
#include "platform/lock.h"

#include <windows.h>

namespace platform {
namespace {

// Fails the build when the header's pointer-aligned 40-byte buffer cannot hold a critical section
// on this target.
static_assert(sizeof(CRITICAL_SECTION) <= 40 && alignof(CRITICAL_SECTION) <= alignof(void*),
              "Mutex storage does not fit a critical section");

}  // namespace

Mutex::Mutex() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
Mutex::~Mutex() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void Mutex::lock() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
void Mutex::unlock() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)); }
bool Mutex::try_lock() { return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)) != 0; }

}  // namespace platform
