// How large blocks come back from the heap in the paired codec benchmarks.
#pragma once

#include <malloc.h>

// How large blocks come back from the heap. Warm: freed pages stay mapped
// (no mmap, no trimming), so each side decodes into pages already touched.
// Cold: every block of 64 KB or more is fresh pages from the system, so each
// side pays the first touch of its whole output, as a process decoding one
// image does. glibc's defaults are back afterwards. System: glibc's heap
// on its own settings, with the mmap threshold that rises as large blocks are
// freed; only a process that never set them has it (bench/bench_child.h).
enum class Heap { kWarm, kCold, kSystem };

inline void SetHeap(Heap heap) {
  if (heap == Heap::kSystem) return;
  if (heap == Heap::kWarm) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  } else {
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
  }
}

// After a warm or cold heap; a process on the system's settings keeps them.
inline void RestoreHeap() {
  mallopt(M_MMAP_MAX, 65536);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  malloc_trim(0);
}
