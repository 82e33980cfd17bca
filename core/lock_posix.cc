/*
 * Implements the platform lock calls with a recursive pthread mutex, constructed in place inside
 * the section's opaque storage.
 */
#include <pthread.h>

#include <new>

#include "core/lock.h"

namespace {

// Both checks keep the placement in ZVCRT_LockInit within the 64 bytes and on a suitable boundary.
static_assert(sizeof(pthread_mutex_t) <= sizeof(ZV_CriticalSection::opaque), "section storage too small");
static_assert(alignof(pthread_mutex_t) <= alignof(ZV_CriticalSection), "section storage misaligned");

pthread_mutex_t* Native(ZV_CriticalSection* section) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(section->opaque));
}

}  // namespace

bool ZVCRT_LockInit(ZV_CriticalSection* section) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // Placement new starts the mutex's lifetime in the storage, and Native later reaches it through
  // std::launder.
  auto* mutex = new (section->opaque) pthread_mutex_t;
  const bool ok = pthread_mutex_init(mutex, &attributes) == 0;
  // Only pthread_mutex_init needs the attributes, so they are destroyed whether or not it
  // succeeded.
  pthread_mutexattr_destroy(&attributes);
  return ok;
}

void ZVCRT_LockDelete(ZV_CriticalSection* section) { pthread_mutex_destroy(Native(section)); }

int ZVCRT_LockTryEnter(ZV_CriticalSection* section) { return pthread_mutex_trylock(Native(section)) == 0; }

void ZVCRT_LockEnter(ZV_CriticalSection* section) { pthread_mutex_lock(Native(section)); }

void ZVCRT_LockLeave(ZV_CriticalSection* section) { pthread_mutex_unlock(Native(section)); }
