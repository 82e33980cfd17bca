#include "core/rc4.h"

bool ZV_RC4_Setup(ZV_RC4State* state, const uint8_t* key, size_t key_length) {
  state->i = state->j = 0;
  for (uint32_t k = 0; k < 256; ++k) state->s[k] = k;
  if (!key || key_length == 0) return false;
  uint32_t j = 0;
  size_t key_index = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t t = state->s[k];
    j = (j + t + key[key_index]) & 0xFF;
    state->s[k] = state->s[j];
    state->s[j] = t;
    if (++key_index == key_length) key_index = 0;
  }
  return true;
}

void ZV_RC4_Crypt(ZV_RC4State* state, uint8_t* buffer, size_t length) {
  uint32_t* const s = state->s;
  uint32_t i = state->i;
  uint32_t j = state->j;
  for (size_t n = 0; n < length; ++n) {
    i = (i + 1) & 0xFF;
    const uint32_t si = s[i];
    j = (j + si) & 0xFF;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    buffer[n] ^= static_cast<uint8_t>(s[(si + sj) & 0xFF]);
  }
  state->i = i;
  state->j = j;
}

bool ZV_RC4_CryptBlock(uint8_t* buffer, size_t length, const uint8_t* key, size_t key_length) {
  ZV_RC4State state;
  if (!ZV_RC4_Setup(&state, key, key_length)) return false;
  ZV_RC4_Crypt(&state, buffer, length);
  return true;
}
