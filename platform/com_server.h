// What an in-process COM server is built on: GUIDs as text, the reference
// count of an object, the module's lock count, the object map and the class
// factory that creates its classes.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace platform::com {

// "{C5269811-4A29-4818-A4BB-111F9FC63A5F}": braces, upper-case hexadecimal.
std::u16string GuidToText(const GUID& guid);
// The same form (either case); false for anything else.
bool GuidFromText(std::u16string_view text, GUID* guid);

// An object's reference count, safe between threads.
class RefCount {
 public:
  explicit RefCount(ULONG initial = 1) : count_(initial) {}
  ULONG Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The count left; the caller destroys the object at 0.
  ULONG Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<ULONG> count_;
};

// The server module's lock count: each live object, each live class factory
// and each IClassFactory::LockServer(TRUE) holds one; the server may be
// unloaded when none is held.
class ComModule {
 public:
  void Lock() { locks_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { locks_.fetch_sub(1, std::memory_order_acq_rel); }
  long GetLockCount() const { return locks_.load(std::memory_order_acquire); }

 private:
  std::atomic<long> locks_{0};
};

// One class of the object map.
struct ObjectMapEntry {
  const CLSID* clsid;
  // A new object with one reference, answered for the interface; the usual
  // COM failures otherwise.
  HRESULT (*create)(REFIID iid, void** object);
  // Adds (true) or removes the class's registry keys.
  HRESULT (*update_registry)(bool do_register);
};

// The class factory of the entry (answered for the interface), which holds a
// lock on the module while it lives. CLASS_E_CLASSNOTAVAILABLE for a class
// that is not in the map, E_POINTER for a null out pointer.
HRESULT GetClassObject(ComModule* module, const ObjectMapEntry* map, size_t count, REFCLSID clsid, REFIID iid,
                       void** object);

}  // namespace platform::com
