/*
 * Forwards each lock call to the platform layer after a null check, and builds the scoped guard on
 * the same platform calls.
 */
#include "core/lock.h"

bool ZV_LockInit(ZV_CriticalSection* section) { return section ? ZVCRT_LockInit(section) : false; }

void ZV_LockDelete(ZV_CriticalSection* section) {
  if (section) ZVCRT_LockDelete(section);
}

void ZV_LockDestroy(ZV_CriticalSection* section) { ZV_LockDelete(section); }

void ZV_LockEnter(ZV_CriticalSection* section) {
  if (section) ZVCRT_LockEnter(section);
}

void ZV_LockLeave(ZV_CriticalSection* section) {
  if (section) ZVCRT_LockLeave(section);
}

int ZV_LockTryEnter(ZV_CriticalSection* section) { return section ? ZVCRT_LockTryEnter(section) : 0; }

CZV_LockGuard::CZV_LockGuard(ZV_CriticalSection* section, ZV_LockMode mode) : section_(section) {
  if (!section_) return;
  if (mode == ZV_LockMode::Try) {
    // A failed try clears section_, so IsLocked reports false and the destructor does not leave a
    // section it never entered.
    if (!ZVCRT_LockTryEnter(section_)) section_ = nullptr;
  } else {
    ZVCRT_LockEnter(section_);
  }
}

CZV_LockGuard::~CZV_LockGuard() {
  if (section_) ZVCRT_LockLeave(section_);
}
