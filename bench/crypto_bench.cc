// Digests, ciphers and modular exponentiation against OpenSSL's libcrypto,
// each row of ours followed by its peer: SHA-1 and SHA-256 over 1 MiB (the
// chosen compression, and the portable one), MD5 over Crypto++, AES-128 and
// AES-256 in CBC mode and RC4 over 1 MiB, and ModExp with 2048-bit moduli, for
// a public exponent and for a full-size one, as a signature check and a
// private-key operation need them.
//
// The AES rows come twice, both through the shared pairing: our chosen
// routines (the AES instructions where the processor has them) beside
// OpenSSL's EVP with its default paths (BM_AesCbcRatio), and our portable
// routines beside OpenSSL with its hardware paths masked
// (OPENSSL_ia32cap="~0x200000200000000:~0x20000000": no AES-NI, PCLMUL or
// SHA; BM_AesCbcPortableRatio). The mask is read when libcrypto loads, so the
// masked pair runs whole in a child process of this program.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_clock.h"
#include "bench/bench_pair.h"
#include "core/aes.h"
#include "core/aes_blocks.h"
#include "core/big_number.h"
#include "core/md5.h"
#include "core/rc4.h"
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

// ---- Ciphers ----

const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr const char* kOpenSslMask = "~0x200000200000000:~0x20000000";

// OpenSSL's EVP AES-CBC context keyed once, no padding, as ours is keyed
// once: each pass then sets only the vector, on both sides.
EVP_CIPHER_CTX* OpenSslAesKeyed(int key_length, bool decrypt) {
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(cipher, key_length == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), nullptr, kKey, kKey,
                    decrypt ? 0 : 1);
  EVP_CIPHER_CTX_set_padding(cipher, 0);
  return cipher;
}

// One pass of OpenSSL's EVP AES-CBC over the buffer, in place, from the
// vector on.
void OpenSslAesPass(EVP_CIPHER_CTX* cipher, std::vector<uint8_t>& buffer) {
  EVP_CipherInit_ex(cipher, nullptr, nullptr, nullptr, kKey, -1);
  int out = 0;
  EVP_CipherUpdate(cipher, buffer.data(), &out, buffer.data(), static_cast<int>(buffer.size()));
}

// Ours (the chosen routines, or the portable ones) beside OpenSSL's EVP
// through the shared pairing; arguments: key bytes (16 or 32), decrypt (0 or
// 1). Both are keyed once, before the row, and set their vector on each pass.
// Both work in place on their own copy of the same data, so the two
// buffers stay equal pass after pass and are compared before the clock.
void AesCbcPair(benchmark::State& state, bool portable) {
  const auto key_length = static_cast<int32_t>(state.range(0));
  const bool decrypt = state.range(1) != 0;
  std::vector<uint8_t> mine = Data(), theirs = Data();
  ZV_AESContext context;
  ZV_AES_SetKey(&context, 16, kKey, key_length);
  EVP_CIPHER_CTX* cipher = OpenSslAesKeyed(key_length, decrypt);
  const auto ours = [&] {
    ZV_AES_SetIV(&context, kKey);
    if (portable) {
      (decrypt ? ZV_AES_DecryptCBCPortable : ZV_AES_EncryptCBCPortable)(&context, mine.data(), mine.data(),
                                                                         mine.size() / 16);
    } else {
      (decrypt ? ZV_AES_DecryptCBC : ZV_AES_EncryptCBC)(&context, mine.data(), mine.data(), mine.size());
    }
    benchmark::DoNotOptimize(mine.data());
  };
  const auto peer = [&] {
    OpenSslAesPass(cipher, theirs);
    benchmark::DoNotOptimize(theirs.data());
  };
  PairOptions options;
  options.same = [&] { return mine == theirs; };
  options.mismatch = "the two sides made different bytes";
  RunPair(state, PairSide{"ours", ours}, PairSide{"openssl", peer}, options);
  EVP_CIPHER_CTX_free(cipher);
}

void BM_AesCbcRatio(benchmark::State& state) { AesCbcPair(state, false); }

bool OpenSslMasked() {
  const char* mask = std::getenv("OPENSSL_ia32cap");
  return mask && std::strcmp(mask, kOpenSslMask) == 0;
}

// Our portable routines beside OpenSSL with its hardware paths masked. The
// mask is read when libcrypto loads, so the whole pair runs in a child: this
// program again, started with the mask, running this very row, whose
// counters (each side's milliseconds and the ratio, as the shared pairing
// gives them) become this row's.
void BM_AesCbcPortableRatio(benchmark::State& state) {
  if (OpenSslMasked()) return AesCbcPair(state, true);
  const std::string row = "^BM_AesCbcPortableRatio/key:" + std::to_string(state.range(0)) +
                          "/decrypt:" + std::to_string(state.range(1)) + "$";
  BenchRowInChild(state, std::string("OPENSSL_ia32cap='") + kOpenSslMask + "'", row,
                  {"ours_ms", "openssl_ms", "ratio"});
}

void CipherArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"key", "decrypt"})->Args({16, 0})->Args({16, 1})->Args({32, 0})->Args({32, 1});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AesCbcRatio)->Apply(CipherArgs);

// A fresh key schedule for each pass on both sides; `portable` runs our
// plain C++ path in place of the x86-64 kernel.
void OurRC4(std::vector<uint8_t>& buffer, bool portable) {
  ZV_RC4State rc4;
  ZV_RC4_Setup(&rc4, kKey, 16);
  (portable ? ZV_RC4_CryptPortable : ZV_RC4_Crypt)(&rc4, buffer.data(), buffer.size());
}

void BM_RC4(benchmark::State& state) {
  std::vector<uint8_t> buffer = Data();
  for (auto _ : state) {
    OurRC4(buffer, state.range(0) != 0);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_RC4)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// RC4 lives in OpenSSL's legacy provider; null when it is missing.
EVP_CIPHER* OpenSslRC4Cipher() {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  return legacy && fallback ? EVP_CIPHER_fetch(nullptr, "RC4", nullptr) : nullptr;
}

void OpenSslRC4(EVP_CIPHER_CTX* cipher, const EVP_CIPHER* rc4, std::vector<uint8_t>& buffer) {
  EVP_EncryptInit_ex(cipher, rc4, nullptr, kKey, nullptr);
  int out = 0;
  EVP_EncryptUpdate(cipher, buffer.data(), &out, buffer.data(), static_cast<int>(buffer.size()));
}

void BM_OpenSslRC4(benchmark::State& state) {
  EVP_CIPHER* rc4 = OpenSslRC4Cipher();
  if (!rc4) {
    state.SkipWithError("OpenSSL's legacy provider has no RC4 here");
    return;
  }
  std::vector<uint8_t> buffer = Data();
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    OpenSslRC4(cipher, rc4, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  EVP_CIPHER_CTX_free(cipher);
  EVP_CIPHER_free(rc4);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_OpenSslRC4)->Unit(benchmark::kMicrosecond);

// Both through the shared pairing: ours over OpenSSL's as `ratio`, the two
// key streams compared before the clock.
void BM_RC4Ratio(benchmark::State& state) {
  EVP_CIPHER* rc4 = OpenSslRC4Cipher();
  if (!rc4) {
    state.SkipWithError("OpenSSL's legacy provider has no RC4 here");
    return;
  }
  const bool portable = state.range(0) != 0;
  std::vector<uint8_t> ours = Data(), theirs = Data();
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  PairOptions options;
  options.same = [&] { return ours == theirs; };
  options.mismatch = "the key streams differ";
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     OurRC4(ours, portable);
                     benchmark::DoNotOptimize(ours.data());
                   }},
          PairSide{"openssl",
                   [&] {
                     OpenSslRC4(cipher, rc4, theirs);
                     benchmark::DoNotOptimize(theirs.data());
                   }},
          options);
  EVP_CIPHER_CTX_free(cipher);
  EVP_CIPHER_free(rc4);
}
BENCHMARK(BM_RC4Ratio)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Modular exponentiation ----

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

int main(int argc, char** argv) {
  // In the masked child the row runs the pair itself, for as many
  // iterations as any row; in this program it runs the child once.
  auto* portable = benchmark::RegisterBenchmark("BM_AesCbcPortableRatio", BM_AesCbcPortableRatio)->Apply(CipherArgs);
  if (!OpenSslMasked()) portable->UseManualTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
