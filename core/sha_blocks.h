// The compression functions under core/sha.h, exposed so that tests and
// benchmarks can run each implementation: the portable one, and the one over
// the x86 SHA extensions where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

// The round constants of SHA-256 (FIPS 180-4 4.2.2).
extern const uint32_t ZV_SHA256_K[64];

// Compresses count 64-byte blocks into the state.
using ZV_SHABlockRoutine = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

void ZV_SHA1_BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count);
void ZV_SHA256_BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count);

// Null when the processor (or the build) lacks the SHA extensions.
ZV_SHABlockRoutine ZV_SHA1_BlocksAccelerated();
ZV_SHABlockRoutine ZV_SHA256_BlocksAccelerated();
