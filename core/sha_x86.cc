// SHA-1 and SHA-256 compression over the x86 SHA extensions (SHA-NI), chosen
// at run time when the processor reports them (CPUID leaf 7, EBX bit 29, with
// SSSE3 and SSE4.1). The message schedule runs four words at a time in four
// registers that take turns; group g of four rounds uses register g mod 4.
#include "core/sha_blocks.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>

// Lets the compiler emit SHA, SSE4.1 and SSSE3 instructions only inside the marked functions, so
// those functions may run only after HasShaExtensions has answered true.
#define ZV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

// Leaf 1 reports SSSE3 and SSE4.1 in ECX bits 9 and 19. When the processor lacks a leaf,
// __get_cpuid fails and the answer is false.
bool HasShaExtensions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && ((b >> 29) & 1);
}

ZV_SHA_TARGET void SHA1Blocks(uint32_t* state, const uint8_t* blocks, size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // sha1rnds4 takes a in the highest lane, so the lane order is reversed. e sits alone in the
  // highest lane of e0.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1;
  for (; count > 0; --count, blocks += 64) {
    const __m128i abcd_saved = abcd;
    const __m128i e_saved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
    }
    // Rounds 0-3 add e straight; later groups fold the rotated a into the
    // next words with sha1nexte, alternating between the two e registers.
    e0 = _mm_add_epi32(e0, m[0]);
    // e1 keeps abcd from before these rounds, because sha1nexte in the next group turns its
    // rotated a into that group's e.
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
// Group g runs rounds 4g..4g+3 on m[g % 4], with f = g / 5 picking the round function. sha1msg1
// runs for groups 1-16, the xor for 2-17 and sha1msg2 for 3-18, so words 16..79 are ready just as
// groups 4..19 use them.
#define ZV_SHA1_GROUP(g, e_this, e_next, f)                                                   \
  e_this = _mm_sha1nexte_epu32(e_this, m[(g) % 4]);                                           \
  e_next = abcd;                                                                              \
  if ((g) >= 3 && (g) <= 18) m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4], m[(g) % 4]); \
  abcd = _mm_sha1rnds4_epu32(abcd, e_this, f);                                                \
  if ((g) >= 1 && (g) <= 16) m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4], m[(g) % 4]); \
  if ((g) >= 2 && (g) <= 17) m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], m[(g) % 4])
    ZV_SHA1_GROUP(1, e1, e0, 0);
    ZV_SHA1_GROUP(2, e0, e1, 0);
    ZV_SHA1_GROUP(3, e1, e0, 0);
    ZV_SHA1_GROUP(4, e0, e1, 0);
    ZV_SHA1_GROUP(5, e1, e0, 1);
    ZV_SHA1_GROUP(6, e0, e1, 1);
    ZV_SHA1_GROUP(7, e1, e0, 1);
    ZV_SHA1_GROUP(8, e0, e1, 1);
    ZV_SHA1_GROUP(9, e1, e0, 1);
    ZV_SHA1_GROUP(10, e0, e1, 2);
    ZV_SHA1_GROUP(11, e1, e0, 2);
    ZV_SHA1_GROUP(12, e0, e1, 2);
    ZV_SHA1_GROUP(13, e1, e0, 2);
    ZV_SHA1_GROUP(14, e0, e1, 2);
    ZV_SHA1_GROUP(15, e1, e0, 3);
    ZV_SHA1_GROUP(16, e0, e1, 3);
    ZV_SHA1_GROUP(17, e1, e0, 3);
    ZV_SHA1_GROUP(18, e0, e1, 3);
    ZV_SHA1_GROUP(19, e1, e0, 3);
#undef ZV_SHA1_GROUP
    // Adds the rotated a of the last group to the e saved at the block's start, giving the block's
    // new e.
    e0 = _mm_sha1nexte_epu32(e0, e_saved);
    abcd = _mm_add_epi32(abcd, abcd_saved);
  }
  // Reverses the lanes back into state order and takes e from the highest lane.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

// The state travels as the register pair ABEF / CDGH that sha256rnds2 takes.
ZV_SHA_TARGET void SHA256Blocks(uint32_t* state, const uint8_t* blocks, size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // Lane reversals and pair swaps, then a half of each register, build ABEF and CDGH. The final
  // store undoes these same steps.
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
  __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_saved = abef;
    const __m128i cdgh_saved = cdgh;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
    }
// sha256rnds2 does two rounds from the low pair of words plus constants, and the shuffle brings
// the high pair down for the next two. sha256msg1 runs for groups 1-12, and the alignr add with
// sha256msg2 for 3-14, making words 16..63 just before groups 4..15 use them.
#define ZV_SHA256_GROUP(g)                                                                           \
  {                                                                                                  \
    __m128i words = _mm_add_epi32(m[(g) % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(ZV_SHA256_K + 4 * (g)))); \
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);                                                 \
    if ((g) >= 3 && (g) <= 14) {                                                                     \
      m[((g) + 1) % 4] = _mm_add_epi32(m[((g) + 1) % 4], _mm_alignr_epi8(m[(g) % 4], m[((g) + 3) % 4], 4)); \
      m[((g) + 1) % 4] = _mm_sha256msg2_epu32(m[((g) + 1) % 4], m[(g) % 4]);                        \
    }                                                                                                \
    words = _mm_shuffle_epi32(words, 0x0E);                                                          \
    abef = _mm_sha256rnds2_epu32(abef, cdgh, words);                                                 \
    if ((g) >= 1 && (g) <= 12) m[((g) + 3) % 4] = _mm_sha256msg1_epu32(m[((g) + 3) % 4], m[(g) % 4]); \
  }
    ZV_SHA256_GROUP(0) ZV_SHA256_GROUP(1) ZV_SHA256_GROUP(2) ZV_SHA256_GROUP(3)
    ZV_SHA256_GROUP(4) ZV_SHA256_GROUP(5) ZV_SHA256_GROUP(6) ZV_SHA256_GROUP(7)
    ZV_SHA256_GROUP(8) ZV_SHA256_GROUP(9) ZV_SHA256_GROUP(10) ZV_SHA256_GROUP(11)
    ZV_SHA256_GROUP(12) ZV_SHA256_GROUP(13) ZV_SHA256_GROUP(14) ZV_SHA256_GROUP(15)
#undef ZV_SHA256_GROUP
    abef = _mm_add_epi32(abef, abef_saved);
    // Each block's result is added to the state it began from.
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

// CPUID is queried on each call, so the answer is worth keeping.
ZV_SHABlockRoutine ZV_SHA1_BlocksAccelerated() { return HasShaExtensions() ? SHA1Blocks : nullptr; }
ZV_SHABlockRoutine ZV_SHA256_BlocksAccelerated() { return HasShaExtensions() ? SHA256Blocks : nullptr; }

#else

// Other processors or compilers get null here, leaving only the portable routines.
ZV_SHABlockRoutine ZV_SHA1_BlocksAccelerated() { return nullptr; }
ZV_SHABlockRoutine ZV_SHA256_BlocksAccelerated() { return nullptr; }

#endif
