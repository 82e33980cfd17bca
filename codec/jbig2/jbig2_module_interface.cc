/*
 * Implements the decoder's memory and work callbacks over the core heap. Every block from Take is
 * recorded with its size in an open-addressed table, so Free and Reallocate can subtract exactly
 * what was added to live_. A request is refused once live_ plus the request would pass
 * memory_limit_. Spend and SetWorkLimit keep a separate pixel budget whose exhaustion sticks until
 * ResetAccounting. ResetAccounting forgets every record without releasing any block, so it belongs
 * between decodes.
 */
#include "codec/jbig2/jbig2_module_interface.h"

#include <cstring>

CJBig2_BlockSizes::~CJBig2_BlockSizes() { ZV_Release(entries_, 0); }

size_t CJBig2_BlockSizes::Slot(void* block) const {
  // Fibonacci hashing of the address; blocks are at least 16-byte aligned.
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) >> 4;
  // The top bits of the product are the best mixed. capacity_ is nonzero whenever this runs:
  // Insert grows first, Remove returns on count 0, and Grow sets capacity_ before rehashing.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (capacity_ - 1);
}

// Doubles the table (64 on first use) and rehashes every entry into the new storage; when the
// storage cannot be had, the old table stays as it was and false is returned.
bool CJBig2_BlockSizes::Grow() {
  const size_t capacity = capacity_ ? capacity_ * 2 : 64;
  auto* entries = static_cast<Entry*>(ZV_Allocate(capacity, sizeof(Entry), ZV_ALLOC_MAY_FAIL));
  if (!entries) return false;
  std::memset(entries, 0, capacity * sizeof(Entry));
  Entry* old = entries_;
  const size_t old_capacity = capacity_;
  // The new storage and capacity go in before rehashing, because Slot masks with capacity_.
  entries_ = entries;
  capacity_ = capacity;
  for (size_t i = 0; i < old_capacity; ++i) {
    if (!old[i].block) continue;
    size_t slot = Slot(old[i].block);
    while (entries_[slot].block) slot = (slot + 1) & (capacity_ - 1);
    entries_[slot] = old[i];
  }
  ZV_Release(old, 0);
  return true;
}

bool CJBig2_BlockSizes::Insert(void* block, size_t size) {
  // At most half full, so probes stay short.
  if ((count_ + 1) * 2 > capacity_ && !Grow()) return false;
  size_t slot = Slot(block);
  while (entries_[slot].block && entries_[slot].block != block) slot = (slot + 1) & (capacity_ - 1);
  if (!entries_[slot].block) ++count_;
  entries_[slot] = Entry{block, size};
  return true;
}

bool CJBig2_BlockSizes::Remove(void* block, size_t* size) {
  if (!block || count_ == 0) return false;
  const size_t mask = capacity_ - 1;
  size_t slot = Slot(block);
  while (entries_[slot].block != block) {
    // An empty slot before the block means the block was never recorded.
    if (!entries_[slot].block) return false;
    slot = (slot + 1) & mask;
  }
  *size = entries_[slot].size;
  --count_;
  // Backward-shift deletion: later entries of the probe run move up into the
  // hole when their home slot allows, so no tombstones are left behind.
  size_t hole = slot;
  for (size_t next = (hole + 1) & mask; entries_[next].block; next = (next + 1) & mask) {
    const size_t home = Slot(entries_[next].block);
    // Cyclic distances: the entry moves only when its home slot is at or before the hole, so it
    // stays reachable from home without crossing an empty slot.
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      entries_[hole] = entries_[next];
      hole = next;
    }
  }
  // The last hole of the run becomes the empty slot.
  entries_[hole] = Entry{nullptr, 0};
  return true;
}

void CJBig2_BlockSizes::Clear() {
  // Blocks are only forgotten here, never released.
  if (entries_) std::memset(entries_, 0, capacity_ * sizeof(Entry));
  count_ = 0;
}

void* CPDF_Jbig2Interface::Take(size_t size) {
  // The first test keeps the subtraction in the second from wrapping. Example: with the
  // 419430400-byte bound and live_ 419430300, a 100-byte request is above 419430400 - 32 -
  // 419430300 = 68 and is refused, with no out-of-memory report.
  if (live_ + kBlockOverhead > memory_limit_ || size > memory_limit_ - kBlockOverhead - live_) return nullptr;
  void* block = ZV_Allocate(size, 1, 0);
  if (!block) return nullptr;
  // A block that cannot be recorded is released at once, so every block handed out is counted.
  if (!blocks_.Insert(block, size)) {
    ZV_Release(block, 0);
    return nullptr;
  }
  live_ += size + kBlockOverhead;
  if (live_ > peak_) peak_ = live_;
  return block;
}

void* CPDF_Jbig2Interface::Allocate(size_t size) { return size == 0 ? nullptr : Take(size); }

void* CPDF_Jbig2Interface::AllocateArray(uint32_t count, uint32_t unit_size) {
  // Refused with an out-of-memory report, unlike a refusal by the bound in Take; a count or unit
  // size of 0 gives null without one.
  if (unit_size != 0 && count >= 0xFFFFFFFFu / unit_size) {
    ZV_GetHeapManager()->ReportOutOfMemory();
    return nullptr;
  }
  const size_t size = static_cast<size_t>(count) * unit_size;
  return size == 0 ? nullptr : Take(size);
}

void* CPDF_Jbig2Interface::AllocateArray3(uint32_t unit_size, uint32_t width, uint32_t height) {
  // width * height is only computed once the first test shows it fits in 32 bits.
  if ((height != 0 && width >= 0xFFFFFFFFu / height) ||
      (width * height != 0 && unit_size >= 0xFFFFFFFFu / (width * height))) {
    ZV_GetHeapManager()->ReportOutOfMemory();
    return nullptr;
  }
  const size_t size = static_cast<size_t>(unit_size) * width * height;
  return size == 0 ? nullptr : Take(size);
}

void* CPDF_Jbig2Interface::Reallocate(void* block, size_t size) {
  if (!block) return Allocate(size);
  size_t old_size = 0;
  // Size 0 gives null and leaves the block recorded; a block not in the table (also one held over
  // a ResetAccounting) gives null untouched.
  if (size == 0 || !blocks_.Remove(block, &old_size)) return nullptr;  // not a block of this decode
  // held is live_ without this block; the room test is Take's with held in place of live_.
  const size_t held = live_ - (old_size + kBlockOverhead);
  const bool room = held + kBlockOverhead <= memory_limit_ && size <= memory_limit_ - kBlockOverhead - held;
  // A request past the bound never reaches the heap, so it fails without the out-of-memory report.
  void* grown = room ? ZV_Reallocate(block, size, 1, 0) : nullptr;
  // Back under its old or its new address: the entry just freed takes it.
  blocks_.Insert(grown ? grown : block, grown ? size : old_size);
  // On a refused or failed request the old block stays recorded under its old size and live_ is
  // unchanged.
  if (!grown) return nullptr;
  live_ = held + size + kBlockOverhead;
  if (live_ > peak_) peak_ = live_;
  return grown;
}

void CPDF_Jbig2Interface::Free(void* block) {
  if (!block) return;
  size_t size = 0;
  // A block not recorded (held over a ResetAccounting) is still released, only not subtracted from
  // live_.
  if (blocks_.Remove(block, &size)) live_ -= size + kBlockOverhead;
  ZV_Release(block, 0);
}

void CPDF_Jbig2Interface::ResetAccounting() {
  blocks_.Clear();
  live_ = 0;
  peak_ = 0;
  work_ = 0;
  work_limit_ = work_ceiling_;
  work_exhausted_ = false;
}

bool CPDF_Jbig2Interface::Spend(uint64_t pixels) {
  // The exhausted test comes first: once SetWorkLimit has put the limit under work_, work_limit_ -
  // work_ would wrap. Example: limit 1000, work_ 900, Spend(200) sees 200 > 100, marks the work
  // used up and leaves work_ at 900; every later Spend fails.
  if (work_exhausted_ || pixels > work_limit_ - work_) {
    work_exhausted_ = true;
    return false;
  }
  work_ += pixels;
  return true;
}

void CPDF_Jbig2Interface::SetWorkLimit(uint64_t pixels) {
  // Clamped to the ceiling; a limit under the work already done exhausts the work at once.
  work_limit_ = pixels < work_ceiling_ ? pixels : work_ceiling_;
  if (work_ > work_limit_) work_exhausted_ = true;
}

// Both reports are discarded.
void CPDF_Jbig2Interface::ReportError(const char*, ...) {}

void CPDF_Jbig2Interface::ReportWarning(const char*) {}
