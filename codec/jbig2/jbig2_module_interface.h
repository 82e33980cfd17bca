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
  // The work of one decode, in pixels that bitmap operations make, fill or
  // compose (decoding a pixel comes with making it). Spend adds to it, or
  // answers false when that would pass the limit; from then on the work
  // counts as used up, the decoder draws nothing more and fails.
  virtual bool Spend(uint64_t pixels) = 0;
  virtual void SetWorkLimit(uint64_t pixels) = 0;
  virtual bool IsWorkExhausted() const = 0;

 protected:
  ~CJBig2_Module() = default;
};

// Sizes of the blocks one decode holds, by address (open addressing with
// linear probing), in storage of its own from the core heap.
class CJBig2_BlockSizes {
 public:
  CJBig2_BlockSizes() = default;
  ~CJBig2_BlockSizes();
  CJBig2_BlockSizes(const CJBig2_BlockSizes&) = delete;
  CJBig2_BlockSizes& operator=(const CJBig2_BlockSizes&) = delete;

  // False when the table cannot grow. Growing happens only when the count
  // passes what it held before, so an Insert right after a Remove never fails.
  bool Insert(void* block, size_t size);
  // Forgets the block and gives its size; false for a block not held.
  bool Remove(void* block, size_t* size);
  void Clear();
  size_t Count() const { return count_; }

 private:
  struct Entry {
    void* block;
    size_t size;
  };
  size_t Slot(void* block) const;
  bool Grow();

  Entry* entries_ = nullptr;
  size_t capacity_ = 0;  // a power of two, or 0
  size_t count_ = 0;
};

// The callbacks over the core memory manager (flags 0: a failed request is
// reported to the out-of-memory callback); reports are dropped.
//
// One object serves one decode at a time and bounds all the memory that
// decode holds at once, dictionaries, patterns, symbols and page together:
// kMaxDecodeBytes, four times the largest pixel block a bitmap may have. A
// request that would pass it fails as an exhausted heap would (without the
// out-of-memory report: it is the input's fault, not the machine's), so no
// input can make a decode hold more, whatever the page it produces.
class CPDF_Jbig2Interface : public CZV_Object, public CJBig2_Module {
 public:
  static constexpr size_t kMaxDecodeBytes = 4 * size_t{104857600};
  // What each block costs besides its bytes: the heap's own record and the
  // entry that remembers its size. Many small blocks count for what they hold.
  static constexpr size_t kBlockOverhead = 32;

  CPDF_Jbig2Interface() = default;
  virtual ~CPDF_Jbig2Interface() = default;

  void* Allocate(size_t size) override;
  void* AllocateArray(uint32_t count, uint32_t unit_size) override;
  void* AllocateArray3(uint32_t unit_size, uint32_t width, uint32_t height) override;
  void* Reallocate(void* block, size_t size) override;
  void Free(void* block) override;
  void ReportError(const char* format, ...) override;
  void ReportWarning(const char* text) override;
  bool Spend(uint64_t pixels) override;
  void SetWorkLimit(uint64_t pixels) override;
  bool IsWorkExhausted() const override { return work_exhausted_; }

  // The work done (what was refused is not in it).
  uint64_t GetWork() const { return work_; }
  // A ceiling on every work limit the decoder sets (it keeps across decodes;
  // none at first): for callers, such as a fuzz target, that want every page
  // held to a small page's work.
  void SetWorkCeiling(uint64_t pixels) { work_ceiling_ = pixels; }
  // Bytes held now and at most so far, each block with its overhead.
  // The bound may be set lower (not higher) than kMaxDecodeBytes.
  void SetMemoryLimit(size_t bytes) { memory_limit_ = bytes < kMaxDecodeBytes ? bytes : kMaxDecodeBytes; }
  size_t GetLiveBytes() const { return live_; }
  size_t GetPeakBytes() const { return peak_; }
  // Starts the counts of a new decode (no work limit until one is set, but
  // the ceiling). Blocks still held (a page handed to the caller) are the
  // caller's from here on and no longer counted.
  void ResetAccounting();

 private:
  // Allocates `size` bytes when the bound leaves room, and records them.
  void* Take(size_t size);

  CJBig2_BlockSizes blocks_;
  size_t memory_limit_ = kMaxDecodeBytes;
  size_t live_ = 0;
  size_t peak_ = 0;
  uint64_t work_ = 0;
  uint64_t work_limit_ = UINT64_MAX;
  uint64_t work_ceiling_ = UINT64_MAX;
  bool work_exhausted_ = false;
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
