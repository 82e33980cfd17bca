// Digests, ciphers and modular exponentiation against OpenSSL's libcrypto,
// each row of ours followed by its peer: SHA-1 and SHA-256 over 1 MiB (the
// chosen compression, and the portable one), MD5 over Crypto++, AES-128 and
// AES-256 in CBC mode and RC4 over 1 MiB, and ModExp with 2048-bit moduli, for
// a public exponent and for a full-size one, as a signature check and a
// private-key operation need them.
//
// The AES rows come twice: our chosen routines (the AES instructions where
// the processor has them) beside OpenSSL's EVP with its default paths, both
// in each iteration (BM_AesCbcRatio), and our portable routines beside OpenSSL with its hardware paths masked
// (OPENSSL_ia32cap="~0x200000200000000:~0x20000000": no AES-NI, PCLMUL or
// SHA). The mask is read when libcrypto loads, so the masked peer runs in a
// child process of this program that times the same work and reports back.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// Our portable routines; arguments: key bytes (16 or 32), decrypt (0 or 1).
void BM_AesCbcPortable(benchmark::State& state) {
  std::vector<uint8_t> buffer = Data();
  const auto key_length = static_cast<int32_t>(state.range(0));
  const bool decrypt = state.range(1) != 0;
  ZV_AESContext context;
  ZV_AES_SetKey(&context, 16, kKey, key_length);
  for (auto _ : state) {
    ZV_AES_SetIV(&context, kKey);
    (decrypt ? ZV_AES_DecryptCBCPortable : ZV_AES_EncryptCBCPortable)(&context, buffer.data(), buffer.data(),
                                                                       buffer.size() / 16);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

// One pass of OpenSSL's EVP AES-CBC over the buffer, in place, no padding.
void OpenSslAesPass(EVP_CIPHER_CTX* cipher, int key_length, bool decrypt, std::vector<uint8_t>& buffer) {
  EVP_CipherInit_ex(cipher, key_length == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), nullptr, kKey, kKey,
                    decrypt ? 0 : 1);
  EVP_CIPHER_CTX_set_padding(cipher, 0);
  int out = 0;
  EVP_CipherUpdate(cipher, buffer.data(), &out, buffer.data(), static_cast<int>(buffer.size()));
}

// Our chosen routines (the AES instructions where the processor has them)
// beside OpenSSL's EVP with its default paths, both in each iteration, the
// order alternating, each side timed by this thread's processor time. Both
// work in place on their own copy of the same data, so the two buffers stay
// equal pass after pass: they are compared after one pass before the clock
// runs, and again at the end.
void AesCbcRatio(benchmark::State& state) {
  const auto key_length = static_cast<int32_t>(state.range(0));
  const bool decrypt = state.range(1) != 0;
  std::vector<uint8_t> mine = Data(), theirs = Data();
  ZV_AESContext context;
  ZV_AES_SetKey(&context, 16, kKey, key_length);
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  auto ours = [&] {
    ZV_AES_SetIV(&context, kKey);
    if (decrypt) {
      ZV_AES_DecryptCBC(&context, mine.data(), mine.data(), mine.size());
    } else {
      ZV_AES_EncryptCBC(&context, mine.data(), mine.data(), mine.size());
    }
    benchmark::DoNotOptimize(mine.data());
  };
  auto peer = [&] {
    OpenSslAesPass(cipher, key_length, decrypt, theirs);
    benchmark::DoNotOptimize(theirs.data());
  };
  ours();
  peer();
  if (mine != theirs) {
    state.SkipWithError("the two sides made different bytes");
    EVP_CIPHER_CTX_free(cipher);
    return;
  }
  long long ours_ns = 0, their_ns = 0;
  bool ours_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool run_ours = (side == 0) == ours_first;
      const long long start = BenchThreadNanoseconds();
      if (run_ours) {
        ours();
      } else {
        peer();
      }
      (run_ours ? ours_ns : their_ns) += BenchThreadNanoseconds() - start;
    }
    ours_first = !ours_first;
  }
  EVP_CIPHER_CTX_free(cipher);
  if (mine != theirs) state.SkipWithError("the two sides made different bytes");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_us"] = static_cast<double>(ours_ns) * 1e-3 / iterations;
  state.counters["openssl_us"] = static_cast<double>(their_ns) * 1e-3 / iterations;
  state.counters["ratio"] = static_cast<double>(ours_ns) / static_cast<double>(their_ns);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mine.size()));
}

// The masked peer: this program again, with the mask set, timing `passes`
// passes (see ChildMain); its mean processor time per pass is this row's
// time (read it beside the CPU column of the portable rows).
void OpenSslAesCbcMasked(benchmark::State& state) {
  char path[4096] = {};
  if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) {
    state.SkipWithError("cannot find this program");
    return;
  }
  const std::string command = std::string("OPENSSL_ia32cap='") + kOpenSslMask + "' '" + path + "' --openssl-child " +
                              std::to_string(state.range(0)) + " " + std::to_string(state.range(1)) + " 200";
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    double seconds = 0;
    const bool read = child && std::fscanf(child, "%lf", &seconds) == 1;
    if (child) pclose(child);
    if (!read || seconds <= 0) {
      state.SkipWithError("the masked child failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

int ChildMain(int key_length, bool decrypt, int passes) {
  std::vector<uint8_t> buffer = Data();
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  for (int i = 0; i < 5; ++i) OpenSslAesPass(cipher, key_length, decrypt, buffer);
  // Processor time, as the CPU column of the other rows: on a shared machine
  // the wall clock of a child counts the time others took.
  timespec start, end;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  for (int i = 0; i < passes; ++i) OpenSslAesPass(cipher, key_length, decrypt, buffer);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  EVP_CIPHER_CTX_free(cipher);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
  std::printf("%.9f\n", seconds / passes);
  return 0;
}

void CipherArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"key", "decrypt"})->Args({16, 0})->Args({16, 1})->Args({32, 0})->Args({32, 1});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(AesCbcRatio)->Name("BM_AesCbcRatio")->Apply(CipherArgs);
BENCHMARK(BM_AesCbcPortable)->Apply(CipherArgs);
BENCHMARK(OpenSslAesCbcMasked)->Name("BM_OpenSslAesCbcMasked")->Apply(CipherArgs)->UseManualTime()->Iterations(1);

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
  if (argc == 5 && std::strcmp(argv[1], "--openssl-child") == 0) {
    return ChildMain(std::atoi(argv[2]), std::atoi(argv[3]) != 0, std::atoi(argv[4]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
