// How every object of the JBIG2 decoder gets and returns memory and where it
// reports trouble: the decoder's callback interface CJBig2_Module, its
// implementation over the core memory manager, and the allocation helpers
// JBig2_New / JBig2_Free that all decoder objects go through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory.h"

// The decoder's callbacks. Allocations give null on failure; the decoder
// checks every one and ends the decode with its error result.
class CJBig2_Module {
 public:
  virtual void* Allocate(size_t size) = 0;
  // count * unit_size bytes; refused (null) when the product passes 32 bits.
  virtual void* AllocateArray(uint32_t count, uint32_t unit_size) = 0;
  // unit_size * width * height bytes, refused the same way.
  virtual void* AllocateArray3(uint32_t unit_size, uint32_t width, uint32_t height) = 0;
  // On failure the old block stays valid and the caller's.
  virtual void* Reallocate(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  // printf-style error texts and the one warning text of the decoder.
  virtual void ReportError(const char* format, ...) = 0;
  virtual void ReportWarning(const char* text) = 0;

 protected:
  ~CJBig2_Module() = default;
};

// The callbacks over the core memory manager (flags 0: a failed request is
// reported to the out-of-memory callback); reports are dropped.
class CPDF_Jbig2Interface : public CZV_Object, public CJBig2_Module {
 public:
  CPDF_Jbig2Interface() = default;
  virtual ~CPDF_Jbig2Interface() = default;

  void* Allocate(size_t size) override;
  void* AllocateArray(uint32_t count, uint32_t unit_size) override;
  void* AllocateArray3(uint32_t unit_size, uint32_t width, uint32_t height) override;
  void* Reallocate(void* block, size_t size) override;
  void Free(void* block) override;
  void ReportError(const char* format, ...) override;
  void ReportWarning(const char* text) override;
};

// Base of every decoder object: the module it was allocated through comes
// first, so JBig2_Free finds where to return it.
class CJBig2_Object {
 public:
  explicit CJBig2_Object(CJBig2_Module* module) : module_(module) {}
  CJBig2_Module* GetModule() const { return module_; }

 protected:
  ~CJBig2_Object() = default;

 private:
  CJBig2_Module* module_;
};

// A new T(module, args...) in a block from the module, or null when the
// block cannot be had. Constructors of decoder objects do not allocate.
template <class T, class... Args>
T* JBig2_New(CJBig2_Module* module, Args&&... args) {
  void* block = module->Allocate(sizeof(T));
  if (!block) return nullptr;
  return new (block) T(module, std::forward<Args>(args)...);
}

// Runs the destructor (which releases what the object holds) and returns the
// block through the object's module. Null is allowed.
template <class T>
void JBig2_Free(T* object) {
  if (!object) return;
  CJBig2_Module* module = object->GetModule();
  object->~T();
  module->Free(object);
}
