// AES-CBC over the x86 AES instructions, chosen at run time when the
// processor reports them (CPUID leaf 1, ECX bit 25, with SSSE3 for the byte
// shuffles). The context keeps its round keys and vector as big-endian words;
// each call turns them into the byte order the instructions take. The
// decryption schedule already is the equivalent inverse cipher's, which is
// what AESDEC expects. Decryption runs ten blocks at a time: CBC deciphers
// every block independently, so the rounds of eight blocks overlap; sixteen
// where the processor has the 256-bit AES instructions.
#include "core/aes_blocks.h"

#include "platform/cpu_limit.h"

bool ZV_AES_InstructionsReported(uint32_t leaf1_ecx) { return ((leaf1_ecx >> 25) & 1) && ((leaf1_ecx >> 9) & 1); }

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>

#include <type_traits>

#define ZV_AES_TARGET __attribute__((target("aes,ssse3")))

namespace {

ZV_AES_TARGET inline __m128i WordSwap() { return _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3); }

ZV_AES_TARGET inline __m128i LoadWords(const uint32_t* words) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), WordSwap());
}

ZV_AES_TARGET inline void StoreWords(uint32_t* words, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_shuffle_epi8(value, WordSwap()));
}

ZV_AES_TARGET inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ZV_AES_TARGET inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// NR rounds; a template so that the round and lane loops unroll fully and
// the states stay in registers.
// Each block's dependency chain is its rounds alone: the next plaintext
// block and the first round key (both known ahead) are folded into the last
// round's key, so AESENCLAST hands out the next block's whitened state, and
// the ciphertext is recovered from it by an xor that nothing waits on.
template <int NR>
ZV_AES_TARGET void EncryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  if (blocks == 0) return;
  __m128i k[NR + 1];
  #pragma GCC unroll 16
  for (int r = 0; r <= NR; ++r) k[r] = LoadWords(context->encrypt_keys + 4 * r);
  __m128i state = _mm_xor_si128(LoadWords(context->chaining), _mm_xor_si128(Load(input), k[0]));
  for (; blocks > 1; --blocks, input += 16, output += 16) {
    #pragma GCC unroll 16
    for (int r = 1; r < NR; ++r) state = _mm_aesenc_si128(state, k[r]);
    const __m128i next = _mm_xor_si128(Load(input + 16), k[0]);
    state = _mm_aesenclast_si128(state, _mm_xor_si128(k[NR], next));
    Store(output, _mm_xor_si128(state, next));
  }
  #pragma GCC unroll 16
  for (int r = 1; r < NR; ++r) state = _mm_aesenc_si128(state, k[r]);
  state = _mm_aesenclast_si128(state, k[NR]);
  Store(output, state);
  StoreWords(context->chaining, state);
}

// One decryption round of ten blocks. The round key is taken from memory
// into a register once, by the statement itself: left to the compiler, the
// ten states, eleven to fifteen round keys and the chaining terms do not fit
// sixteen vector registers, and it spilled states and keys around the AES
// instructions. A load a round costs nothing beside ten AESDECs.
#define ZV_AESDEC_TEN(key, s)                                                                              \
  do {                                                                                                     \
    __m128i round_key;                                                                                     \
    __asm__("movdqa %[k], %[t]\n\t"                                                                        \
            "aesdec %[t], %[s0]\n\taesdec %[t], %[s1]\n\taesdec %[t], %[s2]\n\taesdec %[t], %[s3]\n\t"     \
            "aesdec %[t], %[s4]\n\taesdec %[t], %[s5]\n\taesdec %[t], %[s6]\n\taesdec %[t], %[s7]\n\t"     \
            "aesdec %[t], %[s8]\n\taesdec %[t], %[s9]"                                                     \
            : [t] "=&x"(round_key), [s0] "+x"(s[0]), [s1] "+x"(s[1]), [s2] "+x"(s[2]), [s3] "+x"(s[3]),     \
              [s4] "+x"(s[4]), [s5] "+x"(s[5]), [s6] "+x"(s[6]), [s7] "+x"(s[7]), [s8] "+x"(s[8]),          \
              [s9] "+x"(s[9])                                                                              \
            : [k] "m"(key));                                                                               \
  } while (0)

// Ten blocks in flight: at a latency of four cycles, eight just keep a
// core's two AES units busy, and two more leave slack for the loads, xors
// and stores around the rounds. The states stay in ten registers from the
// first round to the last; the first and last round keys and the chaining
// vector take three more. The chaining xor is folded into the last round's
// key (AESDECLAST ends by xoring its key), so that it lies beside each
// block's rounds, not after them.
template <int NR>
ZV_AES_TARGET void DecryptCBC(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  constexpr int kLanes = 10;
  alignas(16) __m128i k[NR + 1];
  #pragma GCC unroll 16
  for (int r = 0; r <= NR; ++r) k[r] = LoadWords(context->decrypt_keys + 4 * r);
  __m128i vector = LoadWords(context->chaining);
  for (; blocks >= kLanes; blocks -= kLanes, input += 16 * kLanes, output += 16 * kLanes) {
    __m128i s[kLanes];
    #pragma GCC unroll 16
    for (int i = 0; i < kLanes; ++i) s[i] = _mm_xor_si128(Load(input + 16 * i), k[0]);
    #pragma GCC unroll 16
    for (int r = 1; r < NR; ++r) ZV_AESDEC_TEN(k[r], s);
    // The cipher blocks are read again rather than held in registers; last
    // to first, so that when output is input each is read before its block
    // is overwritten.
    const __m128i last = k[NR];
    const __m128i next = Load(input + 16 * (kLanes - 1));
    #pragma GCC unroll 16
    for (int i = kLanes - 1; i > 0; --i) {
      Store(output + 16 * i, _mm_aesdeclast_si128(s[i], _mm_xor_si128(last, Load(input + 16 * (i - 1)))));
    }
    Store(output, _mm_aesdeclast_si128(s[0], _mm_xor_si128(last, vector)));
    vector = next;
  }
  for (; blocks > 0; --blocks, input += 16, output += 16) {
    const __m128i cipher = Load(input);
    __m128i s = _mm_xor_si128(cipher, k[0]);
    #pragma GCC unroll 16
    for (int r = 1; r < NR; ++r) s = _mm_aesdec_si128(s, k[r]);
    Store(output, _mm_aesdeclast_si128(s, _mm_xor_si128(k[NR], vector)));
    vector = cipher;
  }
  StoreWords(context->chaining, vector);
}

#undef ZV_AESDEC_TEN

// Calls `kernel` with the round count (10, 12 or 14) as a compile-time
// constant, so that each kernel is built for it.
template <typename Kernel>
void ByRounds(int nr, Kernel kernel) {
  switch (nr) {
    case 10: kernel(std::integral_constant<int, 10>{}); break;
    case 12: kernel(std::integral_constant<int, 12>{}); break;
    default: kernel(std::integral_constant<int, 14>{}); break;
  }
}

#define ZV_VAES_TARGET __attribute__((target("aes,ssse3,avx2,vaes")))

ZV_VAES_TARGET inline __m256i Load2(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZV_VAES_TARGET inline void Store2(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Decryption two blocks a register with the 256-bit AES instructions, sixteen
// blocks in flight: the rounds are throughput-bound, so the wider registers
// halve their count. The tail goes to the 128-bit loop.
template <int NR>
ZV_VAES_TARGET void DecryptCBCWide(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  constexpr int kPairs = 8;
  __m256i k[NR + 1];
  #pragma GCC unroll 16
  for (int r = 0; r <= NR; ++r) k[r] = _mm256_broadcastsi128_si256(LoadWords(context->decrypt_keys + 4 * r));
  __m128i vector = LoadWords(context->chaining);
  for (; blocks >= 2 * kPairs; blocks -= 2 * kPairs, input += 32 * kPairs, output += 32 * kPairs) {
    __m256i s[kPairs];
    #pragma GCC unroll 16
    for (int i = 0; i < kPairs; ++i) s[i] = _mm256_xor_si256(Load2(input + 32 * i), k[0]);
    #pragma GCC unroll 16
    for (int r = 1; r < NR; ++r) {
      #pragma GCC unroll 16
      for (int i = 0; i < kPairs; ++i) s[i] = _mm256_aesdec_epi128(s[i], k[r]);
    }
    // Each pair is chained to the two cipher blocks before it, read before
    // the pair's own store (last pair first) so that output may be input.
    const __m128i next = Load(input + 32 * kPairs - 16);
    #pragma GCC unroll 16
    for (int i = kPairs - 1; i > 0; --i) {
      const __m256i last = _mm256_aesdeclast_epi128(s[i], k[NR]);
      Store2(output + 32 * i, _mm256_xor_si256(last, Load2(input + 32 * i - 16)));
    }
    const __m256i first = _mm256_inserti128_si256(_mm256_castsi128_si256(vector), Load(input), 1);
    const __m256i last = _mm256_aesdeclast_epi128(s[0], k[NR]);
    Store2(output, _mm256_xor_si256(last, first));
    vector = next;
  }
  _mm256_zeroupper();
  StoreWords(context->chaining, vector);
  if (blocks) DecryptCBC<NR>(context, output, input, blocks);
}

void DecryptCBCAcceleratedWide(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  ByRounds(context->nr, [&](auto rounds) { DecryptCBCWide<decltype(rounds)::value>(context, output, input, blocks); });
}

// VAES and AVX2 reported, the system saving the 256-bit registers, and the
// project's switch not keeping the kernels to a processor without VAES.
bool WideReported() {
  if (!platform::Avx512AndVaesAllowed()) return false;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !((c >> 27) & 1) || !((c >> 28) & 1)) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ((b >> 5) & 1) && ((c >> 9) & 1);
}

void EncryptCBCAccelerated(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  ByRounds(context->nr, [&](auto rounds) { EncryptCBC<decltype(rounds)::value>(context, output, input, blocks); });
}

void DecryptCBCAccelerated(ZV_AESContext* context, uint8_t* output, const uint8_t* input, size_t blocks) {
  ByRounds(context->nr, [&](auto rounds) { DecryptCBC<decltype(rounds)::value>(context, output, input, blocks); });
}

}  // namespace

ZV_AESCBCRoutines ZV_AES_CBCAccelerated(bool wide) {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !ZV_AES_InstructionsReported(c)) return {nullptr, nullptr};
  return {EncryptCBCAccelerated, wide && WideReported() ? DecryptCBCAcceleratedWide : DecryptCBCAccelerated};
}

#else

ZV_AESCBCRoutines ZV_AES_CBCAccelerated(bool) { return {nullptr, nullptr}; }

#endif
