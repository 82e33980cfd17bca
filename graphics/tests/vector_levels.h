// Shared by the tests of the vector kernels, which run each level in turn.
#pragma once

namespace vector_levels {

// A level is capped to what the processor has: a test asking for AVX2
// where it is missing would compare the SSE2 loops a second time.
inline bool ProcessorHasAvx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace vector_levels
