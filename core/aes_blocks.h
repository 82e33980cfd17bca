// The CBC loops under core/aes.h, exposed so that tests and benchmarks can run
// each implementation: the portable ones (encryption over round tables,
// decryption over sliced bits), and the ones over the x86 AES instructions
// where the processor has them. Both take a context
// keyed for 16-byte blocks and whole blocks only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/aes.h"

// Chains `blocks` 16-byte blocks and keeps the final vector in the context.
// Output and input may be the same buffer.
using ZV_AESCBCRoutine = void (*)(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks);

void ZV_AES_EncryptCBCPortable(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks);
// Decryption without tables (core/aes_bitsliced.cc): no index and no branch
// depends on the key or the data. The portable routine takes AVX2 words where
// the processor has them; the sliced one only with `avx2`.
void ZV_AES_DecryptCBCPortable(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks);
void ZV_AES_DecryptCBCSliced(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks,
                             bool avx2);
// SubWord of the key expansion without a table.
uint32_t ZV_AES_SubWordSliced(uint32_t word);

struct ZV_AESCBCRoutines {
  ZV_AESCBCRoutine encrypt;
  ZV_AESCBCRoutine decrypt;
};

// Whether CPUID leaf 1's ECX reports what the accelerated routines need: the
// AES instructions (bit 25) and SSSE3 (bit 9).
bool ZV_AES_InstructionsReported(uint32_t leaf1_ecx);
// The accelerated routines, or nulls when the processor (or the build) lacks
// the instructions. With `wide`, decryption uses the 256-bit AES instructions
// where the processor has them and ZV_NO_AVX512 is not set
// (platform/cpu_limit.h); without, the 128-bit ones only.
ZV_AESCBCRoutines ZV_AES_CBCAccelerated(bool wide = true);
