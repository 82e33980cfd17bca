// The RC4 stream cipher. Enciphering and deciphering are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZV_RC4State {
  uint32_t i;
  uint32_t j;
  uint32_t s[256];  // the permutation, values 0..255
};

// The key schedule. An empty key (length 0 or null key) is refused: the state
// becomes the identity permutation and the result is false.
bool ZV_RC4_Setup(ZV_RC4State* state, const uint8_t* key, size_t key_length);
// XORs the key stream into the buffer in place; the state carries on, so
// consecutive calls continue one key stream.
void ZV_RC4_Crypt(ZV_RC4State* state, uint8_t* buffer, size_t length);
// The same in plain C++ on every processor (ZV_RC4_Crypt runs a kernel of
// its own on x86-64); for tests and benchmarks.
void ZV_RC4_CryptPortable(ZV_RC4State* state, uint8_t* buffer, size_t length);
// A fresh state, then the buffer. False (buffer unchanged) for an empty key.
bool ZV_RC4_CryptBlock(uint8_t* buffer, size_t length, const uint8_t* key, size_t key_length);
