// Locks of the core: a recursive critical section (a thread that holds it may
// enter it again), the object that owns one, and a scoped lock.
#pragma once

#include <cstdint>

#include "core/memory.h"

// Storage for the platform's recursive mutex; initialised by ZV_LockInit.
struct ZV_CriticalSection {
  alignas(16) unsigned char opaque[64];
};

// The platform layer (pthread recursive mutex, or the Windows critical section).
// LockInit returns false when the platform could not initialise the section.
bool ZVCRT_LockInit(ZV_CriticalSection* section);
void ZVCRT_LockDelete(ZV_CriticalSection* section);
int ZVCRT_LockTryEnter(ZV_CriticalSection* section);  // nonzero when entered
void ZVCRT_LockEnter(ZV_CriticalSection* section);
void ZVCRT_LockLeave(ZV_CriticalSection* section);

// The same calls; each ignores a null section, and try-enter of null gives 0.
bool ZV_LockInit(ZV_CriticalSection* section);
void ZV_LockDelete(ZV_CriticalSection* section);
void ZV_LockDestroy(ZV_CriticalSection* section);
void ZV_LockEnter(ZV_CriticalSection* section);
void ZV_LockLeave(ZV_CriticalSection* section);
int ZV_LockTryEnter(ZV_CriticalSection* section);

// Owns one critical section for its lifetime. No virtual operations; classes
// that guard their state derive from it.
class CZV_LockObject : public CZV_Object {
 public:
  CZV_LockObject() { ZV_LockInit(&section_); }
  ~CZV_LockObject() { ZV_LockDestroy(&section_); }
  CZV_LockObject(const CZV_LockObject&) = delete;
  CZV_LockObject& operator=(const CZV_LockObject&) = delete;

  ZV_CriticalSection* GetSection() { return &section_; }
  void Lock() { ZV_LockEnter(&section_); }
  void Unlock() { ZV_LockLeave(&section_); }
  bool TryLock() { return ZV_LockTryEnter(&section_) != 0; }

 private:
  ZV_CriticalSection section_;
};

enum class ZV_LockMode { Wait, Try };

// Enters the section when constructed (waiting, or only trying) and leaves it
// when destroyed; a null section is never entered.
class CZV_LockGuard {
 public:
  explicit CZV_LockGuard(ZV_CriticalSection* section, ZV_LockMode mode = ZV_LockMode::Wait);
  explicit CZV_LockGuard(CZV_LockObject* object, ZV_LockMode mode = ZV_LockMode::Wait)
      : CZV_LockGuard(object ? object->GetSection() : nullptr, mode) {}
  ~CZV_LockGuard();
  CZV_LockGuard(const CZV_LockGuard&) = delete;
  CZV_LockGuard& operator=(const CZV_LockGuard&) = delete;

  // Whether the guard holds its section (always true for a wait on a non-null one).
  bool IsLocked() const { return section_ != nullptr; }

 private:
  ZV_CriticalSection* section_;
};
