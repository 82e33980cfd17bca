// Objects placed in memory from allocator hooks, or made with the core's
// operator new when there are none: streams, file access, block accessors.
// An object made one way is destroyed the same way, with the same hooks.
#pragma once

#include <new>
#include <utility>

#include "core/memory.h"

// Null when the memory cannot be had (no constructor runs then).
template <typename T, typename... Args>
T* ZV_NewWith(ZV_AllocatorHooks* hooks, Args&&... args) {
  if (!hooks) return new T(std::forward<Args>(args)...);
  void* memory = ZV_AllocateWith(sizeof(T), hooks);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// A class with a private destructor names this function a friend.
template <typename T>
void ZV_DeleteWith(T* object, ZV_AllocatorHooks* hooks) {
  if (!object) return;
  if (!hooks) {
    delete object;
    return;
  }
  object->~T();
  ZV_ReleaseWith(object, hooks);
}
