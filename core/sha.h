// SHA-1 and SHA-256 (FIPS 180-4) as incremental contexts with one-shot
// functions. Whole 64-byte blocks are compressed straight from the caller's
// data; the processor's SHA instructions are used where it has them.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZV_SHA1Context {
  uint32_t state[5];
  uint8_t block[64];
  uint32_t buffered;     // bytes waiting in the block
  uint32_t length_low;   // message length in bytes, low word
  uint32_t length_high;  // high word
};

struct ZV_SHA256Context {
  uint32_t length_low;  // message length in bytes; the bytes waiting are length mod 64
  uint32_t length_high;
  uint32_t state[8];
  uint8_t block[64];
};

constexpr size_t ZV_SHA1_DIGEST_SIZE = 20;
constexpr size_t ZV_SHA256_DIGEST_SIZE = 32;

void ZV_SHA1_Start(ZV_SHA1Context* context);
// Any number of bytes (null data only with length 0).
void ZV_SHA1_Update(ZV_SHA1Context* context, const uint8_t* data, size_t length);
// Pads (FIPS 180-4 5.1.1) and writes the 20-byte digest; start again to reuse.
void ZV_SHA1_Finish(ZV_SHA1Context* context, uint8_t digest[20]);
void ZV_SHA1_Digest(const uint8_t* data, size_t length, uint8_t digest[20]);

void ZV_SHA256_Start(ZV_SHA256Context* context);
void ZV_SHA256_Update(ZV_SHA256Context* context, const uint8_t* data, size_t length);
void ZV_SHA256_Finish(ZV_SHA256Context* context, uint8_t digest[32]);
void ZV_SHA256_Digest(const uint8_t* data, size_t length, uint8_t digest[32]);
