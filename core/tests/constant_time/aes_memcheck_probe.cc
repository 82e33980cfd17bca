// Run under valgrind's memcheck by AESTest.PortableDecryptionUnderMemcheck:
// the key, the vector and the cipher text are marked undefined, so memcheck
// reports every branch and every address that depends on them, in the key
// schedule and in the portable CBC decryption (both word widths, every batch
// length and tail). Exits 0 when the plain texts are right (memcheck's own
// exit code says whether it saw anything); with the argument `control`, it
// first indexes a table with an undefined byte, which memcheck must report,
// so that a run that reports nothing is known to have watched.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "core/aes.h"
#include "core/aes_blocks.h"

int main(int argc, char** argv) {
  std::mt19937 rng(7);
  const auto random = [&rng](size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
  };
  constexpr size_t kMost = 21;  // one batch of 16 and a tail of 5, and each shorter length
  if (argc > 1 && std::strcmp(argv[1], "control") == 0) {
    static const uint8_t table[256] = {1};
    std::vector<uint8_t> secret = random(1);
    VALGRIND_MAKE_MEM_UNDEFINED(secret.data(), 1);
    volatile uint8_t read = table[secret[0]];
    (void)read;
  }
  for (const int32_t key_length : {16, 24, 32}) {
    std::vector<uint8_t> key = random(static_cast<size_t>(key_length)), vector = random(16);
    std::vector<uint8_t> cipher = random(16 * kMost);
    // The plain texts, from defined bytes.
    ZV_AESContext context;
    ZV_AES_SetKey(&context, 16, key.data(), key_length);
    std::vector<std::vector<uint8_t>> want;
    for (size_t blocks = 1; blocks <= kMost; ++blocks) {
      ZV_AES_SetIV(&context, vector.data());
      want.emplace_back(16 * blocks);
      ZV_AES_DecryptCBCSliced(&context, want.back().data(), cipher.data(), blocks, false);
    }
    VALGRIND_MAKE_MEM_UNDEFINED(key.data(), key.size());
    VALGRIND_MAKE_MEM_UNDEFINED(vector.data(), vector.size());
    VALGRIND_MAKE_MEM_UNDEFINED(cipher.data(), cipher.size());
    ZV_AES_SetKey(&context, 16, key.data(), key_length);
    for (const bool avx2 : {false, true}) {
      for (size_t blocks = 1; blocks <= kMost; ++blocks) {
        ZV_AES_SetIV(&context, vector.data());
        std::vector<uint8_t> plain(16 * blocks);
        ZV_AES_DecryptCBCSliced(&context, plain.data(), cipher.data(), blocks, avx2);
        VALGRIND_MAKE_MEM_DEFINED(plain.data(), plain.size());
        if (plain != want[blocks - 1]) {
          std::fprintf(stderr, "key %d, %zu blocks%s: wrong plain text\n", key_length, blocks, avx2 ? ", AVX2" : "");
          return 1;
        }
      }
    }
  }
  return 0;
}
