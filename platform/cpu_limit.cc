/*
 * Reads the switch from the environment once and keeps the answer.
 */
#include "platform/cpu_limit.h"

#include <cstdlib>

namespace platform {

bool Avx512AndVaesAllowed() {
  static const bool allowed = std::getenv("ZV_NO_AVX512") == nullptr;
  return allowed;
}

}  // namespace platform
