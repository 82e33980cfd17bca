#include "core/rc4.h"

#include <cstring>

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

namespace {

// One step of the generator, its entry i at `at` (already advanced): the
// next key-stream byte. j is a byte, so that its update is one 8-bit add: the
// chain from one step to the next is j alone.
inline uint32_t Step(uint32_t* s, uint32_t* at, uint8_t& j) {
  const uint32_t si = *at;
  j = static_cast<uint8_t>(j + si);
  const uint32_t sj = s[j];
  *at = sj;
  s[j] = si;
  return s[(si + sj) & 0xFF];
}

// Eight key-stream bytes, the first in the low byte, for i + 8 <= 255: the
// eight entries i are constant offsets from one base.
inline uint64_t EightSteps(uint32_t* s, uint32_t i, uint8_t& j) {
  uint32_t* const t = s + i;
  uint64_t stream = Step(s, t + 1, j);
  stream |= static_cast<uint64_t>(Step(s, t + 2, j)) << 8;
  stream |= static_cast<uint64_t>(Step(s, t + 3, j)) << 16;
  stream |= static_cast<uint64_t>(Step(s, t + 4, j)) << 24;
  stream |= static_cast<uint64_t>(Step(s, t + 5, j)) << 32;
  stream |= static_cast<uint64_t>(Step(s, t + 6, j)) << 40;
  stream |= static_cast<uint64_t>(Step(s, t + 7, j)) << 48;
  stream |= static_cast<uint64_t>(Step(s, t + 8, j)) << 56;
  return stream;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Sixteen steps at a time with j and i + j kept in the low bytes of zeroed
// registers (an 8-bit add wraps them, no zero-extension on the way to the
// next load), and each key-stream byte loaded into the low byte of a
// rotating word: one word for each four bytes, two words in turn, so that
// the rotate-and-merge chains overlap.
//
// Each step loads the next step's S[i] before its own swap. Issued after
// the swap, that load waits on the swap's store, whose address is the j just
// computed, and the chain from one j to the next grows from an add to a store
// and a load. The one store it can miss is this step's to S[j], when j is the
// next i: then the value is the one stored, and a rarely taken branch puts it
// in place.
//
// `batches` runs of sixteen steps from index i (i + 16 x batches <= 255),
// each XORed into the next sixteen bytes of the buffer, in one loop.
inline void BatchesX86(uint32_t* s, uint32_t i, uint8_t& j, uint8_t* buffer, uint64_t batches) {
  uint64_t y = j, x = i, tx0, tx1, ty, low, high, next_i;
#define ZV_RC4_SWAP(k, now, gather)                          \
  "movl (%[s],%[y],4), %k[ty]\n\t"                           \
  "movl %k[" #now "], (%[s],%[y],4)\n\t"                     \
  "movl %k[ty], 4*" #k "(%[s],%[x],4)\n\t"                   \
  "addb %b[" #now "], %b[ty]\n\t"                            \
  gather
// Step k with the next step's S[i] loaded ahead into `next`; label 8k
// (out of line) mends it when this step's j is that i.
#define ZV_RC4_STEP(k, now, next, gather)                    \
  "addb %b[" #now "], %b[y]\n\t"                             \
  "movl 4*" #k "+4(%[s],%[x],4), %k[" #next "]\n\t"          \
  "leaq " #k "+1(%[x]), %[next_i]\n\t"                       \
  "cmpq %[next_i], %[y]\n\t"                                 \
  "je 8" #k "f\n\t"                                          \
  "9" #k ":\n\t"                                             \
  ZV_RC4_SWAP(k, now, gather)
#define ZV_RC4_MEND(k, now, next) "8" #k ": movl %k[" #now "], %k[" #next "]\n\t" "jmp 9" #k "b\n\t"
#define ZV_RC4_FIRST(word) "movzbl (%[s],%[ty],4), %k[" #word "]\n\t"
#define ZV_RC4_NEXT(word) "rorl $8, %k[" #word "]\n\t" "movb (%[s],%[ty],4), %b[" #word "]\n\t"
// Steps a to d, their key-stream bytes gathered into `word`.
#define ZV_RC4_FOUR(a, b, c, d, word)                        \
  ZV_RC4_STEP(a, tx0, tx1, ZV_RC4_FIRST(word))               \
  ZV_RC4_STEP(b, tx1, tx0, ZV_RC4_NEXT(word))                \
  ZV_RC4_STEP(c, tx0, tx1, ZV_RC4_NEXT(word))                \
  ZV_RC4_STEP(d, tx1, tx0, ZV_RC4_NEXT(word))
#define ZV_RC4_MEND_FOUR(a, b, c, d) \
  ZV_RC4_MEND(a, tx0, tx1) ZV_RC4_MEND(b, tx1, tx0) ZV_RC4_MEND(c, tx0, tx1) ZV_RC4_MEND(d, tx1, tx0)
// The eight bytes gathered in low and high, XORed into the buffer at `at`.
#define ZV_RC4_XOR8(at)                                      \
  "rorl $8, %k[low]\n\t"                                    \
  "rorl $8, %k[high]\n\t"                                   \
  "shlq $32, %[high]\n\t"                                   \
  "orq %[high], %[low]\n\t"                                 \
  "xorq " #at "(%[p]), %[low]\n\t"                          \
  "movq %[low], " #at "(%[p])\n\t"
  __asm__(
      // The loop starts a cache line, so its speed does not depend on
      // where the linker put it.
      ".p2align 6\n\t"
      "1:\n\t"
      "movl 4(%[s],%[x],4), %k[tx0]\n\t"
      ZV_RC4_FOUR(1, 2, 3, 4, low)
      ZV_RC4_FOUR(5, 6, 7, 8, high)
      ZV_RC4_XOR8(0)
      ZV_RC4_FOUR(9, 10, 11, 12, low)
      ZV_RC4_STEP(13, tx0, tx1, ZV_RC4_FIRST(high))
      ZV_RC4_STEP(14, tx1, tx0, ZV_RC4_NEXT(high))
      ZV_RC4_STEP(15, tx0, tx1, ZV_RC4_NEXT(high))
      "addb %b[tx1], %b[y]\n\t"
      ZV_RC4_SWAP(16, tx1, ZV_RC4_NEXT(high))
      ZV_RC4_XOR8(8)
      "addq $16, %[p]\n\t"
      "addq $16, %[x]\n\t"
      "decq %[n]\n\t"
      "jnz 1b\n\t"
      "jmp 2f\n\t"
      ZV_RC4_MEND_FOUR(1, 2, 3, 4) ZV_RC4_MEND_FOUR(5, 6, 7, 8) ZV_RC4_MEND_FOUR(9, 10, 11, 12)
      ZV_RC4_MEND(13, tx0, tx1) ZV_RC4_MEND(14, tx1, tx0) ZV_RC4_MEND(15, tx0, tx1)
      "2:\n\t"
      : [y] "+&r"(y), [x] "+&r"(x), [p] "+&r"(buffer), [n] "+&r"(batches), [tx0] "=&r"(tx0), [tx1] "=&r"(tx1),
        [ty] "=&r"(ty), [low] "=&r"(low), [high] "=&r"(high), [next_i] "=&r"(next_i)
      : [s] "r"(s)
      : "memory", "cc");
#undef ZV_RC4_XOR8
#undef ZV_RC4_MEND_FOUR
#undef ZV_RC4_FOUR
#undef ZV_RC4_NEXT
#undef ZV_RC4_FIRST
#undef ZV_RC4_MEND
#undef ZV_RC4_STEP
#undef ZV_RC4_SWAP
  j = static_cast<uint8_t>(y);
}
#endif

template <bool kPortable>
void Crypt(ZV_RC4State* state, uint8_t* buffer, size_t length) {
  uint32_t* const s = state->s;
  uint32_t i = state->i & 0xFF;
  uint8_t j = static_cast<uint8_t>(state->j);
  size_t n = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight key-stream bytes gathered into one word, then one load, XOR and
  // store of the buffer: the byte-wise loop spends as many memory operations
  // on the buffer as on the permutation.
  while (n + 8 <= length) {
    uint64_t stream = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (!kPortable && i < 240 && n + 16 <= length) {
      // Every batch before i wraps, in one run of the kernel.
      const uint64_t wrap = (239 - i) / 16 + 1, left = (length - n) / 16;
      const uint64_t batches = wrap < left ? wrap : left;
      BatchesX86(s, i, j, buffer + n, batches);
      i += static_cast<uint32_t>(batches * 16);
      n += static_cast<size_t>(batches * 16);
      continue;
    }
#endif
    if (i < 248) {
      stream = EightSteps(s, i, j);
      i += 8;
    } else {
      for (int k = 0; k < 64; k += 8) {
        i = (i + 1) & 0xFF;
        stream |= static_cast<uint64_t>(Step(s, s + i, j)) << k;
      }
    }
    uint64_t word;
    std::memcpy(&word, buffer + n, 8);
    word ^= stream;
    std::memcpy(buffer + n, &word, 8);
    n += 8;
  }
#endif
  for (; n < length; ++n) {
    i = (i + 1) & 0xFF;
    buffer[n] ^= static_cast<uint8_t>(Step(s, s + i, j));
  }
  state->i = i;
  state->j = j;
}

}  // namespace

void ZV_RC4_Crypt(ZV_RC4State* state, uint8_t* buffer, size_t length) { Crypt<false>(state, buffer, length); }

void ZV_RC4_CryptPortable(ZV_RC4State* state, uint8_t* buffer, size_t length) {
  Crypt<true>(state, buffer, length);
}

bool ZV_RC4_CryptBlock(uint8_t* buffer, size_t length, const uint8_t* key, size_t key_length) {
  ZV_RC4State state;
  if (!ZV_RC4_Setup(&state, key, key_length)) return false;
  ZV_RC4_Crypt(&state, buffer, length);
  return true;
}
