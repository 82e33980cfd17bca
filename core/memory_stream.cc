/*
 * Implements an in-memory stream stored either in one consecutive block or in a list of equal
 * chunks of grow_size_ bytes; each public call holds lock_. ForEachPiece maps an offset and length
 * onto those blocks for CopyIn and CopyOut. Grow adds room before writes, ZeroFill covers gaps,
 * and an optional range shifts offsets and limits reads. The owned flag decides whether blocks go
 * back through the hooks when released or replaced.
 */
#include "core/memory_stream.h"

#include <cstring>

namespace {

constexpr int32_t kMinimumGrowSize = 4096;

}  // namespace

CZV_MemoryStream::CZV_MemoryStream(bool consecutive, ZV_AllocatorHooks* hooks)
    : blocks_(hooks), flags_(consecutive ? ZV_MEMORY_CONSECUTIVE | ZV_MEMORY_OWNED : ZV_MEMORY_OWNED), hooks_(hooks) {}

CZV_MemoryStream::CZV_MemoryStream(uint8_t* data, int32_t size, bool take_over, ZV_AllocatorHooks* hooks)
    : blocks_(hooks),
      flags_(take_over ? ZV_MEMORY_CONSECUTIVE | ZV_MEMORY_OWNED : ZV_MEMORY_CONSECUTIVE),
      hooks_(hooks) {
  // If data is null or the block list cannot take it, the stream stays empty with capacity 0,
  // which ZV_CreateMemoryStreamOver detects.
  if (data && blocks_.Add(data)) capacity_ = size_ = size;
}

CZV_MemoryStream::~CZV_MemoryStream() { ReleaseBlocks(); }

void CZV_MemoryStream::ReleaseBlocks() {
  // Blocks whose ownership the caller kept are only dropped from the list, never released.
  if (flags_ & ZV_MEMORY_OWNED) {
    for (uint8_t* block : blocks_) ZV_ReleaseWith(block, hooks_);
  }
  blocks_.RemoveAll();
}

void CZV_MemoryStream::Release() {
  // When count_.Drop reports true, the stream destroys itself through the same hooks it was
  // created with, matching ZV_NewWith in the factories.
  if (count_.Drop(lock_)) ZV_DeleteWith(this, hooks_);
}

IZV_FileStream* CZV_MemoryStream::Retain() {
  count_.Add(lock_);
  return this;
}

int32_t CZV_MemoryStream::GetSize() {
  CZV_LockGuard guard(&lock_);
  return SizeLocked();
}

int32_t CZV_MemoryStream::GetPosition() {
  CZV_LockGuard guard(&lock_);
  // position_ is absolute within the stored bytes; with a range set, it is reported relative to
  // the range start.
  return has_range_ ? position_ - range_offset_ : position_;
}

bool CZV_MemoryStream::IsEOF() {
  CZV_LockGuard guard(&lock_);
  return (has_range_ ? position_ - range_offset_ : position_) >= SizeLocked();
}

bool CZV_MemoryStream::SetRange(int32_t offset, int32_t size) {
  CZV_LockGuard guard(&lock_);
  // The sum is taken in 64 bits so that an offset and size near INT32_MAX cannot wrap. Setting a
  // range moves the position to its start.
  if (offset < 0 || size < 0 || int64_t{offset} + size > size_) return false;
  has_range_ = true;
  range_offset_ = offset;
  range_size_ = size;
  position_ = offset;
  return true;
}

void CZV_MemoryStream::ClearRange() {
  CZV_LockGuard guard(&lock_);
  has_range_ = false;
}

// Visits the pieces of the stored bytes [offset, offset + size) in
// order: one piece of a consecutive stream, else one per chunk touched.
template <typename Visit>
void CZV_MemoryStream::ForEachPiece(int32_t offset, size_t size, Visit visit) const {
  if (flags_ & ZV_MEMORY_CONSECUTIVE) {
    visit(blocks_[0] + offset, size);
    return;
  }
  // Example: with grow_size_ 4096, offset 5000 and size 4000, the walk starts in chunk 1 at byte
  // 904. The first piece takes 3192 bytes, and the second takes 808 from the start of chunk 2.
  int32_t chunk = offset / grow_size_;
  size_t at = static_cast<size_t>(offset % grow_size_);
  while (size > 0) {
    const size_t n = size < static_cast<size_t>(grow_size_) - at ? size : static_cast<size_t>(grow_size_) - at;
    visit(blocks_[chunk] + at, n);
    size -= n;
    ++chunk;
    at = 0;
  }
}

void CZV_MemoryStream::CopyOut(uint8_t* to, int32_t offset, size_t size) const {
  ForEachPiece(offset, size, [&](const uint8_t* piece, size_t n) {
    std::memcpy(to, piece, n);
    to += n;
  });
}

void CZV_MemoryStream::CopyIn(const uint8_t* from, int32_t offset, size_t size) {
  ForEachPiece(offset, size, [&](uint8_t* piece, size_t n) {
    std::memcpy(piece, from, n);
    from += n;
  });
}

void CZV_MemoryStream::ZeroFill(int32_t from, int32_t to) {
  // A shared block of zeros lets the gap be written in pieces of up to 4096 bytes through CopyIn,
  // whatever the storage layout.
  static const uint8_t kZeros[4096] = {};
  while (from < to) {
    const int32_t n = to - from < 4096 ? to - from : 4096;
    CopyIn(kZeros, from, static_cast<size_t>(n));
    from += n;
  }
}

size_t CZV_MemoryStream::ReadBlock(void* buffer, size_t size) {
  CZV_LockGuard guard(&lock_);
  // position_ is absolute, so it is compared with size_ directly; a range then caps what is left
  // at the range's end.
  if (!buffer || position_ >= size_) return 0;
  int64_t left = int64_t{size_} - position_;
  if (has_range_) {
    const int64_t in_range = int64_t{range_offset_} + range_size_ - position_;
    if (in_range < left) left = in_range;
  }
  if (left <= 0) return 0;
  if (static_cast<uint64_t>(left) < size) size = static_cast<size_t>(left);
  CopyOut(static_cast<uint8_t*>(buffer), position_, size);
  position_ += static_cast<int32_t>(size);
  return size;
}

bool CZV_MemoryStream::ReadBlockAt(void* buffer, int32_t offset, size_t size) {
  CZV_LockGuard guard(&lock_);
  if (!buffer || size == 0 || offset < 0) return false;
  // Within the range, as the file stream reads, and within the data.
  if (has_range_) {
    // With a range, the offset is checked against the range size first and then shifted to an
    // absolute offset.
    if (!ZV_FitsWithin(offset, size, range_size_)) return false;
    offset += range_offset_;
  }
  if (!ZV_FitsWithin(offset, size, size_)) return false;
  CopyOut(static_cast<uint8_t*>(buffer), offset, size);
  position_ = offset + static_cast<int32_t>(size);
  return true;
}

// Room up to end. A failure leaves the stream as it was: the old block and
// its bytes stay.
bool CZV_MemoryStream::Grow(int64_t end) {
  if (end <= capacity_) return true;
  const int64_t grow = grow_size_;
  if (flags_ & ZV_MEMORY_CONSECUTIVE) {
    // The end is rounded up to a whole number of grow steps, capped at INT32_MAX; for example, end
    // 5000 with grow 4096 gives 8192.
    int64_t rounded = (end + grow - 1) / grow * grow;
    if (rounded > INT32_MAX) rounded = INT32_MAX;
    uint8_t* old = blocks_.GetSize() ? blocks_[0] : nullptr;
    uint8_t* block;
    if (old && (flags_ & ZV_MEMORY_OWNED)) {
      // An owned block is reallocated and keeps its bytes; on failure the old block is still in
      // blocks_[0].
      block = static_cast<uint8_t*>(ZV_ReallocateWith(old, static_cast<size_t>(rounded), hooks_));
      if (!block) return false;
      blocks_[0] = block;
    } else {
      // The caller's data is never reallocated behind its back: the stream
      // moves to a block of its own.
      block = static_cast<uint8_t*>(ZV_AllocateWith(static_cast<size_t>(rounded), hooks_));
      if (!block) return false;
      if (old) {
        // Only size_ bytes are copied; the rest of the new block is filled later by writes or
        // ZeroFill.
        std::memcpy(block, old, static_cast<size_t>(size_));
        blocks_[0] = block;
      } else if (!blocks_.Add(block)) {
        ZV_ReleaseWith(block, hooks_);
        return false;
      }
      flags_ |= ZV_MEMORY_OWNED;
    }
    capacity_ = rounded;
    return true;
  }
  // Chunked storage adds whole chunks one at a time. Chunks added before a failure stay in the
  // list and count in capacity_.
  while (capacity_ < end) {
    auto* chunk = static_cast<uint8_t*>(ZV_AllocateWith(static_cast<size_t>(grow), hooks_));
    if (!chunk) return false;
    if (!blocks_.Add(chunk)) {
      ZV_ReleaseWith(chunk, hooks_);
      return false;
    }
    capacity_ += grow;
  }
  return true;
}

bool CZV_MemoryStream::WriteBlockAt(const void* data, int32_t offset, size_t size) {
  CZV_LockGuard guard(&lock_);
  if (!data || size == 0 || offset < 0) return false;
  if (has_range_) {
    // The shift to an absolute offset is checked first, so offset plus range_offset_ cannot exceed
    // INT32_MAX.
    if (offset > INT32_MAX - range_offset_) return false;
    offset += range_offset_;
  }
  // Checked as a subtraction, so offset plus size cannot pass INT32_MAX.
  if (size > static_cast<size_t>(INT32_MAX - offset)) return false;
  const int32_t end = offset + static_cast<int32_t>(size);
  if (!Grow(end)) return false;
  // Never expose what the heap held before.
  if (offset > size_) ZeroFill(size_, offset);
  CopyIn(static_cast<const uint8_t*>(data), offset, size);
  if (end > size_) size_ = end;
  position_ = end;
  return true;
}

bool CZV_MemoryStream::WriteBlock(const void* data, size_t size) {
  CZV_LockGuard guard(&lock_);
  // The lock is recursive, so WriteBlockAt can take it again while this guard holds it. The write
  // starts at SizeLocked().
  return WriteBlockAt(data, SizeLocked(), size);
}

bool CZV_MemoryStream::IsConsecutive() {
  CZV_LockGuard guard(&lock_);
  return (flags_ & ZV_MEMORY_CONSECUTIVE) != 0;
}

void CZV_MemoryStream::EstimateSize(int32_t initial_size, int32_t grow_size) {
  CZV_LockGuard guard(&lock_);
  const int32_t grow = grow_size > kMinimumGrowSize ? grow_size : kMinimumGrowSize;
  if (flags_ & ZV_MEMORY_CONSECUTIVE) {
    if (blocks_.GetSize() == 0) {
      const int32_t first = initial_size > kMinimumGrowSize ? initial_size : kMinimumGrowSize;
      auto* block = static_cast<uint8_t*>(ZV_AllocateWith(static_cast<size_t>(first), hooks_));
      // A first block from EstimateSize is owned; if the list cannot take it, it goes back to the
      // hooks.
      if (block && blocks_.Add(block)) {
        flags_ |= ZV_MEMORY_OWNED;
      } else {
        ZV_ReleaseWith(block, hooks_);
      }
    }
    grow_size_ = grow;
  } else if (blocks_.GetSize() == 0) {
    grow_size_ = grow;
  }
}

uint8_t* CZV_MemoryStream::GetBuffer() {
  CZV_LockGuard guard(&lock_);
  return blocks_.GetSize() ? blocks_[0] : nullptr;
}

void CZV_MemoryStream::AttachBuffer(uint8_t* data, size_t size, bool take_over) {
  CZV_LockGuard guard(&lock_);
  if (!(flags_ & ZV_MEMORY_CONSECUTIVE) || size > static_cast<size_t>(INT32_MAX) || (!data && size)) return;
  // The previous blocks go when owned, unless the caller hands one back.
  if (flags_ & ZV_MEMORY_OWNED) {
    for (uint8_t* block : blocks_) {
      // A block equal to data stays alive, because the caller is passing it in again.
      if (block != data) ZV_ReleaseWith(block, hooks_);
    }
  }
  blocks_.RemoveAll();
  capacity_ = size_ = 0;
  if (data && blocks_.Add(data)) capacity_ = size_ = static_cast<int32_t>(size);
  flags_ = take_over ? ZV_MEMORY_CONSECUTIVE | ZV_MEMORY_OWNED : ZV_MEMORY_CONSECUTIVE;
  position_ = 0;
  has_range_ = false;
}

void CZV_MemoryStream::DetachBuffer() {
  CZV_LockGuard guard(&lock_);
  if (!(flags_ & ZV_MEMORY_CONSECUTIVE)) return;
  // The blocks are dropped without release, so any buffer obtained from GetBuffer is left to the
  // caller. The stream is then empty and grows in chunks.
  blocks_.RemoveAll();
  capacity_ = 0;
  size_ = position_ = 0;
  flags_ = ZV_MEMORY_OWNED;
  has_range_ = false;
}

int64_t CZV_MemoryStream::GetCapacity() {
  CZV_LockGuard guard(&lock_);
  return capacity_;
}

int32_t CZV_MemoryStream::GetGrowSize() {
  CZV_LockGuard guard(&lock_);
  return grow_size_;
}

uint32_t CZV_MemoryStream::GetFlags() {
  CZV_LockGuard guard(&lock_);
  return flags_;
}

IZV_MemoryStream* ZV_CreateMemoryStream(bool consecutive, ZV_AllocatorHooks* hooks) {
  return ZV_NewWith<CZV_MemoryStream>(hooks, consecutive, hooks);
}

IZV_MemoryStream* ZV_CreateMemoryStreamOver(uint8_t* data, size_t size, bool take_over, ZV_AllocatorHooks* hooks) {
  if (size > static_cast<size_t>(INT32_MAX) || (!data && size)) return nullptr;
  IZV_MemoryStream* stream = ZV_NewWith<CZV_MemoryStream>(hooks, data, static_cast<int32_t>(size), take_over, hooks);
  // Comparing the buffer with data shows whether the constructor could list it. With null data and
  // size 0 both are null, and the empty stream is kept.
  if (stream && stream->GetBuffer() != data) {  // the block list could not be had
    stream->Release();
    return nullptr;
  }
  return stream;
}
