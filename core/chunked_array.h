// A segmented array whose units never move once stored: segments of a fixed
// number of units, reached through a tree of index blocks. With 0 levels the
// root is a single segment; each level adds an index block of index-size
// pointers above it.
#pragma once

#include <cstdint>

#include "core/memory.h"

class CZV_ChunkedArray {
 public:
  // units_per_segment and index_size of 0 count as 1; an index size of 1
  // counts as 2 (an index block must hold more than one pointer to grow).
  CZV_ChunkedArray(int32_t unit_size, uint16_t units_per_segment, uint8_t index_size,
                   ZV_AllocatorHooks* hooks = nullptr);
  ~CZV_ChunkedArray() { RemoveAll(); }
  CZV_ChunkedArray(const CZV_ChunkedArray&) = delete;
  CZV_ChunkedArray& operator=(const CZV_ChunkedArray&) = delete;

  int32_t GetSize() const { return count_; }
  int32_t GetUnitSize() const { return unit_size_; }
  int GetLevels() const { return levels_; }
  // The unit's address, null outside 0..count-1.
  void* GetAt(int32_t index) const;
  // Appends a zeroed unit and returns its address; null (array unchanged) when
  // storage cannot be had or the count would pass the int range.
  void* Add();
  // Frees the tree bottom-up; root, levels and count become 0.
  void RemoveAll();

 private:
  // Units the tree holds with the given number of levels.
  int64_t CapacityAt(int levels) const;
  void* NewBlock(size_t bytes);
  void FreeTree(void* block, int levels);

  ZV_AllocatorHooks* hooks_;
  int32_t unit_size_;
  uint16_t units_per_segment_;
  uint8_t index_size_;
  uint8_t levels_ = 0;
  int32_t count_ = 0;
  void* root_ = nullptr;
};
