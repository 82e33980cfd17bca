// A stream over memory: one consecutive block, or a list of chunks of the grow
// size (64 KiB unless changed before the first chunk). Bytes between the old
// size and a write at a later offset read as zero. Offsets and sizes stay
// within 0x7FFFFFFF; anything that would pass it is refused.
#pragma once

#include <cstdint>

#include "core/hooked_object.h"
#include "core/lock.h"
#include "core/stream.h"
#include "core/stream_count.h"
#include "core/unit_array.h"

// Flag bit 0: consecutive (all data in the first block); bit 1: owned (the
// blocks are released with the stream).
constexpr uint32_t ZV_MEMORY_CONSECUTIVE = 1;
constexpr uint32_t ZV_MEMORY_OWNED = 2;

class CZV_MemoryStream final : public IZV_MemoryStream {
 public:
  // An empty stream that owns what it allocates.
  CZV_MemoryStream(bool consecutive, ZV_AllocatorHooks* hooks);
  // A consecutive stream over the caller's data (null data: no block), owned
  // when taken over (it must then come from the hooks, or the core's
  // allocator without them).
  CZV_MemoryStream(uint8_t* data, int32_t size, bool take_over, ZV_AllocatorHooks* hooks);

  void Release() override;
  IZV_FileStream* Retain() override;
  bool IsEOF() override;
  int32_t GetPosition() override;
  size_t ReadBlock(void* buffer, size_t size) override;
  int32_t GetSize() override;
  bool SetRange(int32_t offset, int32_t size) override;
  void ClearRange() override;
  bool ReadBlockAt(void* buffer, int32_t offset, size_t size) override;
  bool Flush() override { return true; }
  bool WriteBlockAt(const void* data, int32_t offset, size_t size) override;
  bool WriteBlock(const void* data, size_t size) override;
  bool IsConsecutive() override;
  // For a consecutive stream without a block, allocates a first block of
  // max(initial size, 4096) bytes; the grow size becomes max(grow size, 4096)
  // (for a chunked stream only while it has no chunk).
  void EstimateSize(int32_t initial_size, int32_t grow_size) override;
  uint8_t* GetBuffer() override;
  // Consecutive streams only: the data becomes the only block (the previous
  // blocks are released when owned), owned when taken over; position 0, no
  // range. A size past 0x7FFFFFFF, or null data with a size, is ignored.
  void AttachBuffer(uint8_t* data, size_t size, bool take_over) override;
  // Consecutive streams only: hands the block to the caller and leaves an
  // empty chunked stream that owns what it allocates.
  void DetachBuffer() override;

  // Bytes allocated (or attached), the chunk size and the flags.
  int64_t GetCapacity();
  int32_t GetGrowSize();
  uint32_t GetFlags();

 private:
  template <typename T>
  friend void ZV_DeleteWith(T* object, ZV_AllocatorHooks* hooks);
  ~CZV_MemoryStream();
  int32_t SizeLocked() const { return has_range_ ? range_size_ : size_; }
  bool Grow(int64_t end);
  template <typename Visit>
  void ForEachPiece(int32_t offset, size_t size, Visit visit) const;
  void CopyOut(uint8_t* to, int32_t offset, size_t size) const;
  void CopyIn(const uint8_t* from, int32_t offset, size_t size);
  void ZeroFill(int32_t from, int32_t to);
  void ReleaseBlocks();

  CZV_LockObject lock_;
  CZV_ArrayOf<uint8_t*> blocks_;
  CZV_StreamCount count_;
  int64_t capacity_ = 0;
  int32_t size_ = 0;
  int32_t position_ = 0;
  int32_t grow_size_ = 0x10000;
  uint32_t flags_;
  bool has_range_ = false;
  int32_t range_offset_ = 0;
  int32_t range_size_ = 0;
  ZV_AllocatorHooks* hooks_;
};

// Each holds one reference; null when memory is exhausted. Objects and blocks
// come from the hooks (null: the core's allocator).
// An empty stream: consecutive (flags 3) or chunked (flags 2).
IZV_MemoryStream* ZV_CreateMemoryStream(bool consecutive, ZV_AllocatorHooks* hooks = nullptr);
// A stream over the caller's data, whose first block it is; flags 3 with take
// over (the stream releases the data), 1 without. Null for a size past
// 0x7FFFFFFF.
IZV_MemoryStream* ZV_CreateMemoryStreamOver(uint8_t* data, size_t size, bool take_over,
                                            ZV_AllocatorHooks* hooks = nullptr);
