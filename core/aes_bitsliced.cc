// CBC decryption without tables: the blocks' bits sliced into eight words,
// bit i of every byte in word i, so that each step of the inverse cipher
// (FIPS 197 5.3) is the same sequence of and, xor, not and shifts whatever
// the key and the data: no index and no branch depends on them.
//
// Layout (the one of the 64-bit constant-time kernels in the literature):
// four blocks to a 64-bit lane, bit 16 row + 4 column + block of a word
// holding byte (row, column) of that block. A row is then 16 bits, so
// InvShiftRows rotates nibbles within each 16-bit group and InvMixColumns
// combines a word with itself rotated by 16, 32 and 48. Wider words are GNU
// vectors of such lanes: 16 blocks at once in four lanes.
#include "core/aes_blocks.h"

#include <cstring>

namespace {

// Four lanes where the compiler has vector types, one elsewhere.
#if defined(__GNUC__)
using Lanes4 = uint64_t __attribute__((vector_size(32)));
#else
using Lanes4 = uint64_t;
#endif

#define ZV_AES_INLINE __attribute__((always_inline)) inline

inline uint32_t LoadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void StoreLittle32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
}

// Byte i of x to byte 2 i of the result.
inline uint64_t Spread(uint32_t x) {
  uint64_t v = x;
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  return (v | v << 8) & 0x00FF00FF00FF00FFull;
}

// Byte 2 i of v to byte i of the result.
inline uint32_t Gather(uint64_t v) {
  v &= 0x00FF00FF00FF00FFull;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>(v | v >> 16);
}

// Word j (4 (column & 1) + block) of a lane before Transpose: byte k holds
// byte (k / 2, 2 (k & 1) + (column & 1)) of the block, that is block bytes
// 0, 8, 1, 9, 2, 10, 3, 11 in word `block` and 4, 12, 5, 13, ... in word
// block + 4.
inline void LoadBlock(const uint8_t* b, uint64_t* even, uint64_t* odd) {
  *even = Spread(LoadLittle32(b)) | Spread(LoadLittle32(b + 8)) << 8;
  *odd = Spread(LoadLittle32(b + 4)) | Spread(LoadLittle32(b + 12)) << 8;
}

inline void StoreBlock(uint8_t* b, uint64_t even, uint64_t odd) {
  StoreLittle32(b, Gather(even));
  StoreLittle32(b + 8, Gather(even >> 8));
  StoreLittle32(b + 4, Gather(odd));
  StoreLittle32(b + 12, Gather(odd >> 8));
}

// Exchanges the bits of x under `low` with those of y shifted by s.
template <class W>
ZV_AES_INLINE void SwapBits(W& x, W& y, uint64_t low, int s) {
  const W a = x, b = y;
  x = (a & low) | ((b & low) << s);
  y = ((a >> s) & low) | (b & ~low);
}

// Transposes each byte position's 8 x 8 bits between the words and the bits
// within the byte: bit j of byte k of word i trades places with bit i of
// byte k of word j. Its own inverse.
template <class W>
ZV_AES_INLINE void Transpose(W* q) {
  static constexpr uint64_t kLow[3] = {0x5555555555555555ull, 0x3333333333333333ull, 0x0F0F0F0F0F0F0F0Full};
  // Word index bit d against bit d of the bit index within the byte.
#pragma GCC unroll 3
  for (int level = 0; level < 3; ++level) {
    const int d = 1 << level;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      if ((i & d) == 0) SwapBits(q[i], q[i + d], kLow[level], d);
    }
  }
}

// SubBytes on the sliced bytes (FIPS 197 5.1.1) but for its constant: A x^-1,
// 0x63 left to the caller. The S-box circuit of Boyar and Peralta ("A
// depth-16 circuit for the AES S-box", 2011), 113 gates, without the four
// negations that add the constant; x0 is the top bit.
template <class W>
ZV_AES_INLINE void SubBytesLinear(W* q) {
  const W x0 = q[7], x1 = q[6], x2 = q[5], x3 = q[4], x4 = q[3], x5 = q[2], x6 = q[1], x7 = q[0];
  // Top linear transformation.
  const W y14 = x3 ^ x5, y13 = x0 ^ x6, y9 = x0 ^ x3, y8 = x0 ^ x5, t0 = x1 ^ x2;
  const W y1 = t0 ^ x7, y4 = y1 ^ x3, y12 = y13 ^ y14, y2 = y1 ^ x0, y5 = y1 ^ x6;
  const W y3 = y5 ^ y8, t1 = x4 ^ y12, y15 = t1 ^ x5, y20 = t1 ^ x1, y6 = y15 ^ x7;
  const W y10 = y15 ^ t0, y11 = y20 ^ y9, y7 = x7 ^ y11, y17 = y10 ^ y11, y19 = y10 ^ y8;
  const W y16 = t0 ^ y11, y21 = y13 ^ y16, y18 = x0 ^ y16;
  // Non-linear section.
  const W t2 = y12 & y15, t3 = y3 & y6, t4 = t3 ^ t2, t5 = y4 & x7, t6 = t5 ^ t2;
  const W t7 = y13 & y16, t8 = y5 & y1, t9 = t8 ^ t7, t10 = y2 & y7, t11 = t10 ^ t7;
  const W t12 = y9 & y11, t13 = y14 & y17, t14 = t13 ^ t12, t15 = y8 & y10, t16 = t15 ^ t12;
  const W t17 = t4 ^ t14, t18 = t6 ^ t16, t19 = t9 ^ t14, t20 = t11 ^ t16;
  const W t21 = t17 ^ y20, t22 = t18 ^ y19, t23 = t19 ^ y21, t24 = t20 ^ y18;
  const W t25 = t21 ^ t22, t26 = t21 & t23, t27 = t24 ^ t26, t28 = t25 & t27, t29 = t28 ^ t22;
  const W t30 = t23 ^ t24, t31 = t22 ^ t26, t32 = t31 & t30, t33 = t32 ^ t24, t34 = t23 ^ t33;
  const W t35 = t27 ^ t33, t36 = t24 & t35, t37 = t36 ^ t34, t38 = t27 ^ t36, t39 = t29 & t38;
  const W t40 = t25 ^ t39, t41 = t40 ^ t37, t42 = t29 ^ t33, t43 = t29 ^ t40, t44 = t33 ^ t37;
  const W t45 = t42 ^ t41;
  const W z0 = t44 & y15, z1 = t37 & y6, z2 = t33 & x7, z3 = t43 & y16, z4 = t40 & y1, z5 = t29 & y7;
  const W z6 = t42 & y11, z7 = t45 & y17, z8 = t41 & y10, z9 = t44 & y12, z10 = t37 & y3, z11 = t33 & y4;
  const W z12 = t43 & y13, z13 = t40 & y5, z14 = t29 & y2, z15 = t42 & y9, z16 = t45 & y14, z17 = t41 & y8;
  // Bottom linear transformation.
  const W t46 = z15 ^ z16, t47 = z10 ^ z11, t48 = z5 ^ z13, t49 = z9 ^ z10, t50 = z2 ^ z12;
  const W t51 = z2 ^ z5, t52 = z7 ^ z8, t53 = z0 ^ z3, t54 = z6 ^ z7, t55 = z16 ^ z17;
  const W t56 = z12 ^ t48, t57 = t50 ^ t53, t58 = z4 ^ t46, t59 = z3 ^ t54, t60 = t46 ^ t57;
  const W t61 = z14 ^ t57, t62 = t52 ^ t58, t63 = t49 ^ t58, t64 = z4 ^ t59, t65 = t61 ^ t62;
  const W t66 = z1 ^ t63, t67 = t64 ^ t65;
  const W s3 = t53 ^ t66;
  q[7] = t59 ^ t63;
  q[6] = t64 ^ s3;
  q[5] = t55 ^ t67;
  q[4] = s3;
  q[3] = t51 ^ t66;
  q[2] = t47 ^ t65;
  q[1] = t56 ^ t62;
  q[0] = t48 ^ t60;
}

// The bits of 0x63, the constant of SubBytes, each bit's word all ones.
constexpr uint64_t kAffineConstant[8] = {~0ull, ~0ull, 0, 0, 0, ~0ull, ~0ull, 0};

// The linear map A^-1 of FIPS 197 5.3.2. InvSubBytes(y) = (A x^-1)^-1 with x
// = A^-1 (y + 0x63): A^-1 of the circuit's output on A^-1 (y + 0x63), the
// constant added with the round key before (DecryptBatches).
template <class W>
ZV_AES_INLINE void InverseLinear(W* q) {
  const W q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3], q4 = q[4], q5 = q[5], q6 = q[6], q7 = q[7];
  q[7] = q1 ^ q4 ^ q6;
  q[6] = q0 ^ q3 ^ q5;
  q[5] = q7 ^ q2 ^ q4;
  q[4] = q6 ^ q1 ^ q3;
  q[3] = q5 ^ q0 ^ q2;
  q[2] = q4 ^ q7 ^ q1;
  q[1] = q3 ^ q6 ^ q0;
  q[0] = q2 ^ q5 ^ q7;
}

// InvSubBytes of bytes already offset by 0x63.
template <class W>
ZV_AES_INLINE void InvSubBytesOffset(W* q) {
  InverseLinear(q);
  SubBytesLinear(q);
  InverseLinear(q);
}

// FIPS 197 5.3.1: row r of column c takes row r of column c - r, a rotation
// of the row's 16 bits left by 4 r.
template <class W>
ZV_AES_INLINE void InvShiftRows(W* q) {
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const W x = q[i];
    q[i] = (x & 0x000000000000FFFFull) | ((x & 0x000000000FFF0000ull) << 4) | ((x & 0x00000000F0000000ull) >> 12) |
           ((x & 0x000000FF00000000ull) << 8) | ((x & 0x0000FF0000000000ull) >> 8) |
           ((x & 0x000F000000000000ull) << 12) | ((x & 0xFFF0000000000000ull) >> 4);
  }
}

// Multiplication by x in GF(2^8) on sliced bytes (FIPS 197 4.2.1).
template <class W>
ZV_AES_INLINE void Times2(const W* a, W* b) {
  b[0] = a[7];
  b[1] = a[0] ^ a[7];
  b[2] = a[1];
  b[3] = a[2] ^ a[7];
  b[4] = a[3] ^ a[7];
  b[5] = a[4];
  b[6] = a[5];
  b[7] = a[6];
}

// Row r of each column from the column's row r + 1 (mod 4).
template <class W>
ZV_AES_INLINE void NextRow(W& x) {
  x = (x >> 16) | (x << 48);
}

// FIPS 197 5.3.3: each column's row r becomes 14 a_r + 11 a_r+1 + 13 a_r+2
// + 9 a_r+3, taken as 14 a + next(11 a + next(13 a + next(9 a))).
template <class W>
ZV_AES_INLINE void InvMixColumns(W* q) {
  W two[8], four[8], eight[8];
  Times2(q, two);
  Times2(two, four);
  Times2(four, eight);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const W nine = eight[i] ^ q[i];
    const W thirteen = nine ^ four[i], eleven = nine ^ two[i];
    const W fourteen = eight[i] ^ four[i] ^ two[i];
    W x = nine;
    NextRow(x);
    x ^= thirteen;
    NextRow(x);
    x ^= eleven;
    NextRow(x);
    q[i] = fourteen ^ x;
  }
}

// Slices `lanes` times four 16-byte blocks into q (missing blocks read as
// zeros).
template <class W>
ZV_AES_INLINE void Slice(const uint8_t* blocks, size_t count, W* q) {
  constexpr int kLanes = sizeof(W) / sizeof(uint64_t);
  uint64_t words[8][kLanes];
  for (int lane = 0; lane < kLanes; ++lane) {
    for (int b = 0; b < 4; ++b) {
      const size_t at = static_cast<size_t>(4 * lane + b);
      if (at < count) {
        LoadBlock(blocks + 16 * at, &words[b][lane], &words[b + 4][lane]);
      } else {
        words[b][lane] = words[b + 4][lane] = 0;
      }
    }
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) std::memcpy(&q[i], words[i], sizeof(W));
  Transpose(q);
}

template <class W>
ZV_AES_INLINE void Unslice(W* q, uint8_t* blocks, size_t count) {
  constexpr int kLanes = sizeof(W) / sizeof(uint64_t);
  Transpose(q);
  uint64_t words[8][kLanes];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) std::memcpy(words[i], &q[i], sizeof(W));
  for (int lane = 0; lane < kLanes; ++lane) {
    for (int b = 0; b < 4; ++b) {
      const size_t at = static_cast<size_t>(4 * lane + b);
      if (at < count) StoreBlock(blocks + 16 * at, words[b][lane], words[b + 4][lane]);
    }
  }
}

// CBC decryption in batches of as many blocks as W holds (the last batch
// may be short); round keys are the cipher's, sliced (rk[8 r + i]).
template <class W>
ZV_AES_INLINE void DecryptBatches(const uint64_t* rk, int nr, uint32_t* chaining, uint8_t* output,
                                  const uint8_t* input, size_t blocks) {
  constexpr size_t kBatch = 4 * sizeof(W) / sizeof(uint64_t);
  uint8_t vector[16];
  for (int j = 0; j < 4; ++j) {
    vector[4 * j] = static_cast<uint8_t>(chaining[j] >> 24), vector[4 * j + 1] = static_cast<uint8_t>(chaining[j] >> 16);
    vector[4 * j + 2] = static_cast<uint8_t>(chaining[j] >> 8), vector[4 * j + 3] = static_cast<uint8_t>(chaining[j]);
  }
  while (blocks > 0) {
    const size_t count = blocks < kBatch ? blocks : kBatch;
    // The cipher blocks are kept, as output may overwrite input.
    uint8_t cipher[16 * kBatch];
    std::memcpy(cipher, input, 16 * count);
    W q[8];
    Slice(cipher, count, q);
    // Round keys 1 ... nr carry the 0x63 of the InvSubBytes after them (it
    // passes unchanged through InvShiftRows and InvMixColumns, whose
    // coefficients sum to 1).
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) q[i] ^= rk[8 * nr + i];
    for (int round = nr - 1; round > 0; --round) {
      InvShiftRows(q);
      InvSubBytesOffset(q);
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) q[i] ^= rk[8 * round + i];
      InvMixColumns(q);
    }
    InvShiftRows(q);
    InvSubBytesOffset(q);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) q[i] ^= rk[i];
    Unslice(q, output, count);
    for (size_t b = 0; b < count; ++b) {
      const uint8_t* previous = b == 0 ? vector : cipher + 16 * (b - 1);
      uint64_t p[2], o[2];
      std::memcpy(p, previous, 16);
      std::memcpy(o, output + 16 * b, 16);
      o[0] ^= p[0], o[1] ^= p[1];
      std::memcpy(output + 16 * b, o, 16);
    }
    std::memcpy(vector, cipher + 16 * (count - 1), 16);
    input += 16 * count, output += 16 * count, blocks -= count;
  }
  for (int j = 0; j < 4; ++j) {
    chaining[j] = uint32_t{vector[4 * j]} << 24 | uint32_t{vector[4 * j + 1]} << 16 |
                  uint32_t{vector[4 * j + 2]} << 8 | vector[4 * j + 3];
  }
}

// The cipher's round keys (big-endian words, FIPS 197 5.2) sliced as a state
// of four equal blocks.
void SliceRoundKeys(const ZV_AESContext* context, uint64_t* rk) {
  for (int round = 0; round <= context->nr; ++round) {
    uint8_t key[16];
    for (int j = 0; j < 4; ++j) {
      const uint32_t w = context->encrypt_keys[4 * round + j];
      key[4 * j] = static_cast<uint8_t>(w >> 24), key[4 * j + 1] = static_cast<uint8_t>(w >> 16);
      key[4 * j + 2] = static_cast<uint8_t>(w >> 8), key[4 * j + 3] = static_cast<uint8_t>(w);
    }
    uint8_t four[64];
    for (int b = 0; b < 4; ++b) std::memcpy(four + 16 * b, key, 16);
    Slice<uint64_t>(four, 4, rk + 8 * round);
    if (round > 0) {
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) rk[8 * round + i] ^= kAffineConstant[i];
    }
  }
}

void DecryptPlain(const uint64_t* rk, int nr, uint32_t* chaining, uint8_t* output, const uint8_t* input,
                  size_t blocks) {
  DecryptBatches<Lanes4>(rk, nr, chaining, output, input, blocks);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void DecryptAvx2(const uint64_t* rk, int nr, uint32_t* chaining, uint8_t* output,
                                                 const uint8_t* input, size_t blocks) {
  DecryptBatches<Lanes4>(rk, nr, chaining, output, input, blocks);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void ZV_AES_DecryptCBCSliced(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks,
                             bool avx2) {
  if (blocks == 0) return;
  uint64_t rk[8 * 15];
  SliceRoundKeys(context, rk);
#if defined(__x86_64__) && defined(__GNUC__)
  if (avx2 && HasAvx2()) return DecryptAvx2(rk, context->nr, context->chaining, output, input, blocks);
#else
  (void)avx2;
#endif
  DecryptPlain(rk, context->nr, context->chaining, output, input, blocks);
}

void ZV_AES_DecryptCBCPortable(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  ZV_AES_DecryptCBCSliced(context, output, input, blocks, true);
}

// SubWord of the key expansion (FIPS 197 5.2) on the sliced bytes: no table.
uint32_t ZV_AES_SubWordSliced(uint32_t word) {
  uint64_t q[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    uint64_t plane = 0;
    for (int b = 0; b < 4; ++b) plane |= uint64_t{(word >> (8 * b + i)) & 1} << b;
    q[i] = plane;
  }
  SubBytesLinear(q);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) q[i] ^= kAffineConstant[i];
  uint32_t out = 0;
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 4; ++b) out |= static_cast<uint32_t>((q[i] >> b) & 1) << (8 * b + i);
  }
  return out;
}
