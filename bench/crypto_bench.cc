// Digests and modular exponentiation against OpenSSL's libcrypto: SHA-1 and
// SHA-256 over 1 MiB (the chosen compression, and the portable one), MD5 over
// Crypto++, and ModExp with 2048-bit moduli, for a public exponent and for a
// full-size one, as a signature check and a private-key operation need them.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "core/big_number.h"
#include "core/md5.h"
#include "core/sha.h"
#include "core/sha_blocks.h"

namespace {

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> out(1 << 20);
    std::mt19937 rng(1);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
    return out;
  }();
  return data;
}

void BM_SHA1(benchmark::State& state) {
  uint8_t digest[20];
  for (auto _ : state) ZV_SHA1_Digest(Data().data(), Data().size(), digest);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_SHA1)->Unit(benchmark::kMicrosecond);

void BM_SHA1Portable(benchmark::State& state) {
  uint32_t words[5] = {1, 2, 3, 4, 5};
  for (auto _ : state) ZV_SHA1_BlocksPortable(words, Data().data(), Data().size() / 64);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_SHA1Portable)->Unit(benchmark::kMicrosecond);

void BM_SHA256(benchmark::State& state) {
  uint8_t digest[32];
  for (auto _ : state) ZV_SHA256_Digest(Data().data(), Data().size(), digest);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_SHA256)->Unit(benchmark::kMicrosecond);

void BM_SHA256Portable(benchmark::State& state) {
  uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) ZV_SHA256_BlocksPortable(words, Data().data(), Data().size() / 64);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_SHA256Portable)->Unit(benchmark::kMicrosecond);

void BM_MD5(benchmark::State& state) {
  uint8_t digest[16];
  for (auto _ : state) ZV_MD5Digest(digest, Data().data(), Data().size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_MD5)->Unit(benchmark::kMicrosecond);

void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) EVP_Digest(Data().data(), Data().size(), digest, &length, md, nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}
void BM_OpenSslSHA1(benchmark::State& state) { OpenSslDigest(state, EVP_sha1()); }
void BM_OpenSslSHA256(benchmark::State& state) { OpenSslDigest(state, EVP_sha256()); }
void BM_OpenSslMD5(benchmark::State& state) { OpenSslDigest(state, EVP_md5()); }
BENCHMARK(BM_OpenSslSHA1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslSHA256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslMD5)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  std::mt19937 rng(seed);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// An odd 2048-bit modulus, a base below it, and an exponent of 17 bits
// (65537) or of 2048 bits.
struct Operands {
  std::vector<uint8_t> modulus = RandomBytes(256, 1);
  std::vector<uint8_t> base = RandomBytes(256, 2);
  std::vector<uint8_t> exponent;
  explicit Operands(bool full) {
    modulus[0] |= 0x80;
    modulus[255] |= 1;
    base[0] &= 0x7F;
    exponent = full ? RandomBytes(256, 3) : std::vector<uint8_t>{0x01, 0x00, 0x01};
  }
};

void ModExp(benchmark::State& state) {
  const Operands o(state.range(0) != 0);
  const ZV_BigNumber m(o.modulus.data(), o.modulus.size());
  const ZV_BigNumber b(o.base.data(), o.base.size());
  const ZV_BigNumber e(o.exponent.data(), o.exponent.size());
  for (auto _ : state) benchmark::DoNotOptimize(ZV_BigNumber::ModExp(b, e, m).GetSize());
}
BENCHMARK(ModExp)->Name("BM_ModExp2048")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void OpenSslModExp(benchmark::State& state) {
  const Operands o(state.range(0) != 0);
  BIGNUM* m = BN_bin2bn(o.modulus.data(), static_cast<int>(o.modulus.size()), nullptr);
  BIGNUM* b = BN_bin2bn(o.base.data(), static_cast<int>(o.base.size()), nullptr);
  BIGNUM* e = BN_bin2bn(o.exponent.data(), static_cast<int>(o.exponent.size()), nullptr);
  BIGNUM* r = BN_new();
  BN_CTX* context = BN_CTX_new();
  for (auto _ : state) BN_mod_exp(r, b, e, m, context);
  BN_CTX_free(context);
  BN_free(r);
  BN_free(e);
  BN_free(b);
  BN_free(m);
}
BENCHMARK(OpenSslModExp)->Name("BM_OpenSslModExp2048")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
