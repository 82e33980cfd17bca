// The Rijndael block cipher with block and key lengths of 16, 24 or 32 bytes
// (AES is the 16-byte block), and cipher-block chaining over 16-byte blocks.
// Words are formed from bytes big-endian (the first byte in the top bits).
#pragma once

#include <cstddef>
#include <cstdint>

struct ZV_AESContext;

// One block of Nb * 4 bytes; input and output may be the same.
using ZV_AESBlockRoutine = void (*)(const ZV_AESContext* context, const uint8_t* input, uint8_t* output);

struct ZV_AESContext {
  uint32_t encrypt_keys[120];
  uint32_t decrypt_keys[120];  // the equivalent inverse cipher's schedule
  ZV_AESBlockRoutine encrypt_block;
  ZV_AESBlockRoutine decrypt_block;
  uint32_t chaining[8];
  int32_t nb;  // block length in words: 4, 6 or 8; 0 while no key is set
  int32_t nr;  // rounds
};

// Expands the key. A block or key length other than 16, 24 or 32 bytes (or a
// null key) is refused: false, and the context holds no key (nb 0, null
// routines), so the CBC calls refuse it too.
bool ZV_AES_SetKey(ZV_AESContext* context, int32_t block_length, const uint8_t* key, int32_t key_length);
// Loads Nb words of chaining vector (Nb * 4 bytes).
void ZV_AES_SetIV(ZV_AESContext* context, const uint8_t* vector);
// Cipher-block chaining over length / 16 blocks. The final vector stays in
// the context, so a message may be processed in several calls. Output and
// input may be the same buffer. False, with nothing written and the vector
// unchanged, when the length is not a multiple of 16 (a partial block would
// have to be read and written past buffers of the exact size), when the
// context holds no key, or when its block length is not 16 bytes.
bool ZV_AES_EncryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t length);
bool ZV_AES_DecryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t length);
