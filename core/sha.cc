/*
 * Computes SHA-1 and SHA-256 digests in streaming Start, Update and Finish form, with one-shot
 * Digest wrappers. Update adds the length to a 64-bit byte counter kept as two 32-bit halves, then
 * passes the bytes through Absorb. Absorb fills the context's 64-byte block and compresses whole
 * blocks with a routine chosen once per algorithm: the accelerated one when available, otherwise
 * the portable one. Finish pads the waiting bytes through Pad and writes the state words
 * big-endian. Start must be called first, and because Finish does not reset the context, it must
 * be started again before reuse.
 */
#include "core/sha.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/sha_blocks.h"

namespace {

// Callers pass counts from 1 to 31 only; a count of 0 or 32 would shift by the full width.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

ZV_SHABlockRoutine SHA1Routine() {
  // The static is initialised once, on first use, and thread-safely, so the accelerated probe runs
  // only once.
  static const ZV_SHABlockRoutine routine = [] {
    const ZV_SHABlockRoutine fast = ZV_SHA1_BlocksAccelerated();
    return fast ? fast : ZV_SHA1_BlocksPortable;
  }();
  return routine;
}

ZV_SHABlockRoutine SHA256Routine() {
  static const ZV_SHABlockRoutine routine = [] {
    const ZV_SHABlockRoutine fast = ZV_SHA256_BlocksAccelerated();
    return fast ? fast : ZV_SHA256_BlocksPortable;
  }();
  return routine;
}

// The last block or two: 0x80, zeros to 56 mod 64, the bit length big-endian
// (FIPS 180-4 5.1.1). tail holds the waiting bytes.
void Pad(ZV_SHABlockRoutine compress, uint32_t* state, const uint8_t* tail, size_t waiting, uint64_t bytes) {
  // Padding never needs more than two blocks.
  uint8_t last[128];
  std::memcpy(last, tail, waiting);
  last[waiting] = 0x80;
  // Example: with 55 waiting bytes, 0x80 goes at 55 and the length at 56 to 63, giving one block.
  // With 56 waiting bytes there is no room left for the 8-byte length, so it goes in a second
  // block at 120 to 127.
  const size_t total = waiting < 56 ? 64 : 128;
  std::memset(last + waiting + 1, 0, total - waiting - 1);
  // The length field counts bits, so 3 bytes give 24.
  const uint64_t bits = bytes << 3;
  ZV_StoreBigEndian32(last + total - 8, static_cast<uint32_t>(bits >> 32));
  ZV_StoreBigEndian32(last + total - 4, static_cast<uint32_t>(bits));
  compress(state, last, total / 64);
}


// Feeds the bytes through the block buffer: its waiting bytes filled first,
// then whole blocks straight from the data, the rest kept waiting.
void Absorb(ZV_SHABlockRoutine compress, uint32_t* state, uint8_t* block, size_t waiting, const uint8_t* data,
            size_t length) {
  if (waiting > 0) {
    // Example: with 60 waiting and 10 new bytes, 4 are taken to fill the block, the block is
    // compressed, and the remaining 6 are kept at the start of the block.
    const size_t take = length < 64 - waiting ? length : 64 - waiting;
    std::memcpy(block + waiting, data, take);
    waiting += take;
    data += take;
    length -= take;
    // The block is still short, so nothing is compressed and the bytes stay waiting.
    if (waiting < 64) return;
    compress(state, block, 1);
  }
  if (length >= 64) {
    // Whole blocks are compressed straight from the caller's data, without copying.
    compress(state, data, length / 64);
    data += length & ~size_t{63};
    length &= 63;
  }
  // The rest, under 64 bytes, waits at the start of the block; the block's earlier contents have
  // already been compressed.
  std::memcpy(block, data, length);
}

// The message length in bytes, moved on by length; the bytes waiting before.
size_t CountBytes(uint32_t* low, uint32_t* high, size_t length) {
  // The waiting count is taken from the low half before the addition. The low half is enough
  // because 64 divides 2^32.
  const size_t waiting = *low & 63;
  // The sum is done in 64 bits so that a carry out of the low half reaches the high half.
  const uint64_t total = (static_cast<uint64_t>(*high) << 32 | *low) + static_cast<uint64_t>(length);
  *low = static_cast<uint32_t>(total);
  *high = static_cast<uint32_t>(total >> 32);
  return waiting;
}

}  // namespace

// The 64 round constants, indexed by round number in the SHA-256 round macro.
const uint32_t ZV_SHA256_K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// FIPS 180-4 6.1.2, with the schedule kept in a ring of 16 words.
void ZV_SHA1_BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
  uint32_t w[16];
  for (; count > 0; --count, blocks += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// For t >= 16, the word for round t overwrites slot t & 15, which held w[t-16]. Slots (t+13)&15,
// (t+8)&15 and (t+2)&15 hold w[t-3], w[t-8] and w[t-14]. For example, t = 20 reads slots 1, 12, 6
// and 4.
#define ZV_SHA1_W(t)                                                       \
  ((t) < 16 ? (w[(t)&15] = ZV_LoadBigEndian32(blocks + 4 * ((t)&15))) \
            : (w[(t)&15] = Rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1)))
#define ZV_SHA1_ROUND(t, f, k)                                   \
  do {                                                           \
    const uint32_t temp = Rotl(a, 5) + (f) + e + (k) + ZV_SHA1_W(t); \
    e = d;                                                       \
    d = c;                                                       \
    c = Rotl(b, 30);                                             \
    b = a;                                                       \
    a = temp;                                                    \
  } while (0)
// Chooses c where b is 1 and d where b is 0, which equals (b & c) | (~b & d) with one operation
// fewer.
#define ZV_SHA1_CH (d ^ (b & (c ^ d)))
#define ZV_SHA1_PARITY (b ^ c ^ d)
// Majority of b, c and d: each bit is set when at least two of the three are set.
#define ZV_SHA1_MAJ ((b & c) | (d & (b | c)))
#define ZV_SHA1_FIVE(t, f, k) \
  ZV_SHA1_ROUND(t, f, k);     \
  ZV_SHA1_ROUND(t + 1, f, k); \
  ZV_SHA1_ROUND(t + 2, f, k); \
  ZV_SHA1_ROUND(t + 3, f, k); \
  ZV_SHA1_ROUND(t + 4, f, k)
    // Rounds 0 to 19, 20 to 39, 40 to 59 and 60 to 79 each use their own function and constant.
    ZV_SHA1_FIVE(0, ZV_SHA1_CH, 0x5a827999);
    ZV_SHA1_FIVE(5, ZV_SHA1_CH, 0x5a827999);
    ZV_SHA1_FIVE(10, ZV_SHA1_CH, 0x5a827999);
    ZV_SHA1_FIVE(15, ZV_SHA1_CH, 0x5a827999);
    ZV_SHA1_FIVE(20, ZV_SHA1_PARITY, 0x6ed9eba1);
    ZV_SHA1_FIVE(25, ZV_SHA1_PARITY, 0x6ed9eba1);
    ZV_SHA1_FIVE(30, ZV_SHA1_PARITY, 0x6ed9eba1);
    ZV_SHA1_FIVE(35, ZV_SHA1_PARITY, 0x6ed9eba1);
    ZV_SHA1_FIVE(40, ZV_SHA1_MAJ, 0x8f1bbcdc);
    ZV_SHA1_FIVE(45, ZV_SHA1_MAJ, 0x8f1bbcdc);
    ZV_SHA1_FIVE(50, ZV_SHA1_MAJ, 0x8f1bbcdc);
    ZV_SHA1_FIVE(55, ZV_SHA1_MAJ, 0x8f1bbcdc);
    ZV_SHA1_FIVE(60, ZV_SHA1_PARITY, 0xca62c1d6);
    ZV_SHA1_FIVE(65, ZV_SHA1_PARITY, 0xca62c1d6);
    ZV_SHA1_FIVE(70, ZV_SHA1_PARITY, 0xca62c1d6);
    ZV_SHA1_FIVE(75, ZV_SHA1_PARITY, 0xca62c1d6);
#undef ZV_SHA1_FIVE
#undef ZV_SHA1_MAJ
#undef ZV_SHA1_PARITY
#undef ZV_SHA1_CH
#undef ZV_SHA1_ROUND
#undef ZV_SHA1_W
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

// FIPS 180-4 6.2.2. The working variables rotate by renaming: round t uses
// the letters shifted by t, so eight rounds bring them back to their places.
void ZV_SHA256_BlocksPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
  uint32_t w[16];
  for (; count > 0; --count, blocks += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#define ZV_SHA256_S0(x) (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22))
#define ZV_SHA256_S1(x) (Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25))
#define ZV_SHA256_s0(x) (Rotr(x, 7) ^ Rotr(x, 18) ^ ((x) >> 3))
#define ZV_SHA256_s1(x) (Rotr(x, 17) ^ Rotr(x, 19) ^ ((x) >> 10))
// Instead of shifting all eight variables, a round updates only d, which becomes the next e, and
// h, which becomes the next a. The next round is called with the names rotated by one, so h plays
// a.
#define ZV_SHA256_ROUND(a, b, c, d, e, f, g, h, t, word)                                \
  do {                                                                                  \
    const uint32_t t1 = h + ZV_SHA256_S1(e) + (g ^ (e & (f ^ g))) + ZV_SHA256_K[t] + (word); \
    const uint32_t t2 = ZV_SHA256_S0(a) + ((a & b) | (c & (a | b)));                    \
    d += t1;                                                                            \
    h = t1 + t2;                                                                        \
  } while (0)
#define ZV_SHA256_EIGHT(t, W)                      \
  ZV_SHA256_ROUND(a, b, c, d, e, f, g, h, t, W(t));         \
  ZV_SHA256_ROUND(h, a, b, c, d, e, f, g, t + 1, W(t + 1)); \
  ZV_SHA256_ROUND(g, h, a, b, c, d, e, f, t + 2, W(t + 2)); \
  ZV_SHA256_ROUND(f, g, h, a, b, c, d, e, t + 3, W(t + 3)); \
  ZV_SHA256_ROUND(e, f, g, h, a, b, c, d, t + 4, W(t + 4)); \
  ZV_SHA256_ROUND(d, e, f, g, h, a, b, c, t + 5, W(t + 5)); \
  ZV_SHA256_ROUND(c, d, e, f, g, h, a, b, t + 6, W(t + 6)); \
  ZV_SHA256_ROUND(b, c, d, e, f, g, h, a, t + 7, W(t + 7))
// Rounds 0 to 15 take the block's words directly, read big-endian.
#define ZV_SHA256_LOAD(t) (w[t] = ZV_LoadBigEndian32(blocks + 4 * (t)))
// w[t & 15] still holds w[t-16], and slots (t+14)&15, (t+9)&15 and (t+1)&15 hold w[t-2], w[t-7]
// and w[t-15]. For example, t = 16 reads slots 14, 9 and 1 into slot 0.
#define ZV_SHA256_NEXT(t)                                                                            \
  (w[(t) & 15] += ZV_SHA256_s1(w[((t) + 14) & 15]) + w[((t) + 9) & 15] + ZV_SHA256_s0(w[((t) + 1) & 15]))
    ZV_SHA256_EIGHT(0, ZV_SHA256_LOAD);
    ZV_SHA256_EIGHT(8, ZV_SHA256_LOAD);
    // Each pass runs sixteen rounds, so t = 16, 32 and 48 cover rounds 16 to 63.
    for (int t = 16; t < 64; t += 16) {
      ZV_SHA256_EIGHT(t, ZV_SHA256_NEXT);
      ZV_SHA256_EIGHT(t + 8, ZV_SHA256_NEXT);
    }
#undef ZV_SHA256_NEXT
#undef ZV_SHA256_LOAD
#undef ZV_SHA256_EIGHT
#undef ZV_SHA256_ROUND
#undef ZV_SHA256_s1
#undef ZV_SHA256_s0
#undef ZV_SHA256_S1
#undef ZV_SHA256_S0
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

void ZV_SHA1_Start(ZV_SHA1Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  context->state[4] = 0xC3D2E1F0;
  context->buffered = 0;
  context->length_low = 0;
  context->length_high = 0;
}

void ZV_SHA1_Update(ZV_SHA1Context* context, const uint8_t* data, size_t length) {
  // An empty update changes nothing, not even the counters.
  if (length == 0) return;
  CountBytes(&context->length_low, &context->length_high, length);
  Absorb(SHA1Routine(), context->state, context->block, context->buffered, data, length);
  // SHA-1 tracks the waiting count in its own field, so CountBytes' answer goes unused. (buffered
  // + length) & 63 equals the new total length mod 64.
  context->buffered = static_cast<uint32_t>((context->buffered + length) & 63);
}

void ZV_SHA1_Finish(ZV_SHA1Context* context, uint8_t digest[20]) {
  // The 64-bit byte count is rebuilt from its two halves for the length field.
  const uint64_t bytes = static_cast<uint64_t>(context->length_high) << 32 | context->length_low;
  Pad(SHA1Routine(), context->state, context->block, context->buffered, bytes);
  // Each of the five state words is written big-endian, filling the 20-byte digest.
  for (int i = 0; i < 5; ++i) ZV_StoreBigEndian32(digest + 4 * i, context->state[i]);
}

void ZV_SHA1_Digest(const uint8_t* data, size_t length, uint8_t digest[20]) {
  ZV_SHA1Context context;
  ZV_SHA1_Start(&context);
  ZV_SHA1_Update(&context, data, length);
  ZV_SHA1_Finish(&context, digest);
}

void ZV_SHA256_Start(ZV_SHA256Context* context) {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  context->length_low = 0;
  context->length_high = 0;
  std::memcpy(context->state, kInitial, sizeof kInitial);
}

void ZV_SHA256_Update(ZV_SHA256Context* context, const uint8_t* data, size_t length) {
  if (length == 0) return;
  // SHA-256 keeps no separate waiting count; the low half of the length, mod 64, serves as one.
  const size_t waiting = CountBytes(&context->length_low, &context->length_high, length);
  Absorb(SHA256Routine(), context->state, context->block, waiting, data, length);
}

void ZV_SHA256_Finish(ZV_SHA256Context* context, uint8_t digest[32]) {
  const uint64_t bytes = static_cast<uint64_t>(context->length_high) << 32 | context->length_low;
  // length_low & 63 is the number of bytes still waiting in the block.
  Pad(SHA256Routine(), context->state, context->block, context->length_low & 63, bytes);
  for (int i = 0; i < 8; ++i) ZV_StoreBigEndian32(digest + 4 * i, context->state[i]);
}

void ZV_SHA256_Digest(const uint8_t* data, size_t length, uint8_t digest[32]) {
  ZV_SHA256Context context;
  ZV_SHA256_Start(&context);
  ZV_SHA256_Update(&context, data, length);
  ZV_SHA256_Finish(&context, digest);
}
