/*
 * Implements the platform lock calls with a Windows critical section placed in the section's
 * opaque storage. Such a section lets the thread that owns it enter again.
 */
#include <windows.h>

#include <new>

#include "core/lock.h"

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(ZV_CriticalSection::opaque), "section storage too small");
static_assert(alignof(CRITICAL_SECTION) <= alignof(ZV_CriticalSection), "section storage misaligned");

CRITICAL_SECTION* Native(ZV_CriticalSection* section) {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(section->opaque));
}

}  // namespace

bool ZVCRT_LockInit(ZV_CriticalSection* section) {
  auto* native = new (section->opaque) CRITICAL_SECTION;
  // A spin count of 0 makes a contended enter wait at once rather than spin first. The call
  // reports failure as zero.
  return InitializeCriticalSectionAndSpinCount(native, 0) != 0;
}

void ZVCRT_LockDelete(ZV_CriticalSection* section) { DeleteCriticalSection(Native(section)); }

int ZVCRT_LockTryEnter(ZV_CriticalSection* section) { return TryEnterCriticalSection(Native(section)) != 0; }

void ZVCRT_LockEnter(ZV_CriticalSection* section) { EnterCriticalSection(Native(section)); }

void ZVCRT_LockLeave(ZV_CriticalSection* section) { LeaveCriticalSection(Native(section)); }
