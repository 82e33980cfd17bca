#include "core/chunked_array.h"

#include <cstring>

CZV_ChunkedArray::CZV_ChunkedArray(int32_t unit_size, uint16_t units_per_segment, uint8_t index_size,
                                   ZV_AllocatorHooks* hooks)
    : hooks_(hooks),
      unit_size_(unit_size > 0 ? unit_size : 1),
      units_per_segment_(units_per_segment ? units_per_segment : 1),
      index_size_(index_size > 1 ? index_size : 2) {}

int64_t CZV_ChunkedArray::CapacityAt(int levels) const {
  int64_t capacity = units_per_segment_;
  for (int i = 0; i < levels && capacity <= INT32_MAX; ++i) capacity *= index_size_;
  return capacity;
}

void* CZV_ChunkedArray::GetAt(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  const uint32_t segment = static_cast<uint32_t>(index) / units_per_segment_;
  const uint32_t offset = static_cast<uint32_t>(index) % units_per_segment_;
  void* block = root_;
  // Descend from the top: at each level the digit of the segment number in
  // base index_size, most significant first.
  uint64_t span = 1;
  for (int i = 1; i < levels_; ++i) span *= index_size_;
  for (int level = levels_; level > 0; --level) {
    block = static_cast<void**>(block)[(segment / span) % index_size_];
    span /= index_size_;
  }
  return static_cast<uint8_t*>(block) + static_cast<size_t>(offset) * static_cast<size_t>(unit_size_);
}

void* CZV_ChunkedArray::NewBlock(size_t bytes) {
  void* block = ZV_AllocateWith(bytes, hooks_);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void* CZV_ChunkedArray::Add() {
  if (count_ == INT32_MAX) return nullptr;
  const size_t segment_bytes = static_cast<size_t>(units_per_segment_) * static_cast<size_t>(unit_size_);
  if (segment_bytes > ZV_MAX_ALLOCATION_SIZE) return nullptr;
  const size_t index_bytes = static_cast<size_t>(index_size_) * sizeof(void*);
  if (!root_) {
    root_ = NewBlock(segment_bytes);
    if (!root_) return nullptr;
  } else if (count_ == CapacityAt(levels_)) {
    // Full: a new root whose first pointer is the old tree.
    void** root = static_cast<void**>(NewBlock(index_bytes));
    if (!root) return nullptr;
    root[0] = root_;
    root_ = root;
    ++levels_;
  }
  const uint32_t segment = static_cast<uint32_t>(count_) / units_per_segment_;
  if (levels_ > 0 && count_ % units_per_segment_ == 0) {
    // The first unit of a new segment: make the missing blocks on its path.
    // Blocks made here stay in the tree on failure; they are empty, reachable
    // and freed with it.
    uint64_t span = 1;
    for (int i = 1; i < levels_; ++i) span *= index_size_;
    void** block = static_cast<void**>(root_);
    for (int level = levels_; level > 0; --level) {
      void*& child = block[(segment / span) % index_size_];
      if (!child) {
        child = NewBlock(level == 1 ? segment_bytes : index_bytes);
        if (!child) return nullptr;
      }
      block = static_cast<void**>(child);
      span /= index_size_;
    }
  }
  ++count_;
  return GetAt(count_ - 1);
}

void CZV_ChunkedArray::FreeTree(void* block, int levels) {
  if (!block) return;
  if (levels > 0) {
    void** children = static_cast<void**>(block);
    for (int i = 0; i < index_size_; ++i) FreeTree(children[i], levels - 1);
  }
  ZV_ReleaseWith(block, hooks_);
}

void CZV_ChunkedArray::RemoveAll() {
  FreeTree(root_, levels_);
  root_ = nullptr;
  levels_ = 0;
  count_ = 0;
}
