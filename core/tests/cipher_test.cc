#include <gtest/gtest.h>
#include <mcrypt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/aes.h"
#include "core/aes_blocks.h"
#include "core/rc4.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// RFC 6229, key 0x0102030405: the key stream at several offsets; the 128-bit
// key's first 32 bytes as the openssl command line gives them.
TEST(RC4Test, KeyStreamVectors) {
  struct Case {
    std::string key;
    size_t offset;
    std::string stream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 496, "42b7d0cdd918a8a33dd51781c81f4041"},
      {"0102030405", 512, "6459844432a7da923cfb3eb4980661f6"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    const Bytes key = Hex(c.key);
    Bytes buffer(c.offset + c.stream.size() / 2, 0);
    ASSERT_TRUE(ZV_RC4_CryptBlock(buffer.data(), buffer.size(), key.data(), key.size()));
    EXPECT_EQ(ToHex(Bytes(buffer.begin() + static_cast<long>(c.offset), buffer.end())), c.stream)
        << c.key << " @" << c.offset;
  }
}

TEST(RC4Test, SplitCallsContinueAndEmptyKeyIsRefused) {
  const uint8_t key[] = {1, 2, 3, 4, 5};
  Bytes whole = Random(10, 1);
  Bytes split = whole;
  const Bytes original = whole;
  ZV_RC4State state;
  ASSERT_TRUE(ZV_RC4_Setup(&state, key, 5));
  ZV_RC4_Crypt(&state, whole.data(), 10);
  ASSERT_TRUE(ZV_RC4_Setup(&state, key, 5));
  ZV_RC4_Crypt(&state, split.data(), 3);
  ZV_RC4_Crypt(&state, split.data() + 3, 7);
  EXPECT_EQ(whole, split);
  ASSERT_TRUE(ZV_RC4_CryptBlock(whole.data(), whole.size(), key, 5));
  EXPECT_EQ(whole, original);

  EXPECT_FALSE(ZV_RC4_CryptBlock(whole.data(), whole.size(), key, 0));
  EXPECT_FALSE(ZV_RC4_CryptBlock(whole.data(), whole.size(), nullptr, 5));
  EXPECT_EQ(whole, original);
  EXPECT_FALSE(ZV_RC4_Setup(&state, key, 0));
  for (uint32_t k = 0; k < 256; ++k) ASSERT_EQ(state.s[k], k);
}

// The word-at-a-time kernel and the portable path against the textbook
// byte loop, over random keys, lengths and call splits: the splits leave i
// at every offset, so the batches that wrap the permutation's end are run.
TEST(RC4Test, KernelsMatchTheByteLoop) {
  std::mt19937 rng(67);
  for (int round = 0; round < 200; ++round) {
    const Bytes key = Random(1 + rng() % 32, rng());
    const Bytes data = Random(rng() % 3000, rng());
    ZV_RC4State plain;
    ASSERT_TRUE(ZV_RC4_Setup(&plain, key.data(), key.size()));
    Bytes expected = data;
    uint32_t i = 0, j = 0;
    for (uint8_t& b : expected) {
      i = (i + 1) & 0xFF;
      j = (j + plain.s[i]) & 0xFF;
      std::swap(plain.s[i], plain.s[j]);
      b ^= static_cast<uint8_t>(plain.s[(plain.s[i] + plain.s[j]) & 0xFF]);
    }
    for (auto crypt : {ZV_RC4_Crypt, ZV_RC4_CryptPortable}) {
      ZV_RC4State state;
      ASSERT_TRUE(ZV_RC4_Setup(&state, key.data(), key.size()));
      Bytes out = data;
      for (size_t at = 0; at < out.size();) {
        const size_t part = std::min<size_t>(out.size() - at, rng() % 700);
        crypt(&state, out.data() + at, part);
        at += part;
      }
      ASSERT_EQ(out, expected) << "round " << round;
      EXPECT_EQ(std::vector<uint32_t>(state.s, state.s + 256), std::vector<uint32_t>(plain.s, plain.s + 256));
      EXPECT_EQ(state.i, i);
      EXPECT_EQ(state.j, j);
    }
  }
}

// FIPS 197 Appendix C: one block, keys 00 01 02 ... of 16, 24 and 32 bytes.
TEST(AESTest, Fips197AppendixC) {
  const Bytes plain = Hex("00112233445566778899aabbccddeeff");
  const std::string expected[] = {"69c4e0d86a7b0430d8cdb78070b4c55a", "dda97ca4864cdfe06eaf70a0ec0d7191",
                                  "8ea2b7ca516745bfeafc49904b496089"};
  for (int i = 0; i < 3; ++i) {
    const int32_t key_length = 16 + 8 * i;
    Bytes key(static_cast<size_t>(key_length));
    for (int32_t k = 0; k < key_length; ++k) key[static_cast<size_t>(k)] = static_cast<uint8_t>(k);
    ZV_AESContext context;
    ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), key_length));
    EXPECT_EQ(context.nr, 10 + 2 * i);
    // CBC with a zero vector over one block is the bare cipher.
    const Bytes zero(16, 0);
    ZV_AES_SetIV(&context, zero.data());
    Bytes cipher(16);
    ASSERT_TRUE(ZV_AES_EncryptCBC(&context, cipher.data(), plain.data(), 16));
    EXPECT_EQ(ToHex(cipher), expected[i]);
    ZV_AES_SetIV(&context, zero.data());
    Bytes back(16);
    ASSERT_TRUE(ZV_AES_DecryptCBC(&context, back.data(), cipher.data(), 16));
    EXPECT_EQ(back, plain);
  }
}

// SP 800-38A F.2: CBC over four blocks, enciphered in one call and deciphered
// in place in two calls (the vector carries over).
TEST(AESTest, Sp80038aCbc) {
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b"
      "17ad2b417be66c3710");
  struct Case {
    std::string key;
    std::string cipher;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac0"
       "9120eca307586e1a7"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e279885988"
       "81d920a9e64f5615cd"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9"
       "fcda6c19078c6a9d1b"},
  };
  for (const Case& c : cases) {
    const Bytes key = Hex(c.key);
    ZV_AESContext context;
    ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), static_cast<int32_t>(key.size())));
    ZV_AES_SetIV(&context, iv.data());
    Bytes buffer(plain.size());
    ASSERT_TRUE(ZV_AES_EncryptCBC(&context, buffer.data(), plain.data(), plain.size()));
    EXPECT_EQ(ToHex(buffer), c.cipher);
    ZV_AES_SetIV(&context, iv.data());
    ASSERT_TRUE(ZV_AES_DecryptCBC(&context, buffer.data(), buffer.data(), 16));
    ASSERT_TRUE(ZV_AES_DecryptCBC(&context, buffer.data() + 16, buffer.data() + 16, 48));
    EXPECT_EQ(buffer, plain);
  }
}

// The implementations the calls choose between, each run directly: the
// portable one always, the one over the AES instructions where the processor
// has them (a processor whose /proc/cpuinfo lists "aes" must get it), and the
// 256-bit decryption where the processor has VAES and ZV_NO_AVX512 is unset.
// Whatever did not run says so in the output, so that a pass on a machine
// without those instructions is not read as their pass.
std::vector<std::pair<std::string, ZV_AESCBCRoutines>> CbcImplementations() {
  std::vector<std::pair<std::string, ZV_AESCBCRoutines>> out = {
      {"portable", {ZV_AES_EncryptCBCPortable, ZV_AES_DecryptCBCPortable}}};
  const ZV_AESCBCRoutines accelerated = ZV_AES_CBCAccelerated();
  const ZV_AESCBCRoutines narrow = ZV_AES_CBCAccelerated(false);
  if (!narrow.encrypt) {
    std::printf("NOT RUN: the AES-NI routines (the processor or the build lacks them)\n");
    return out;
  }
  out.push_back({"AES-NI, 128-bit", narrow});
  if (accelerated.decrypt != narrow.decrypt) {
    out.push_back({"VAES, 256-bit", accelerated});
  } else {
    std::printf("NOT RUN: the 256-bit (VAES) decryption (%s)\n",
                std::getenv("ZV_NO_AVX512") ? "ZV_NO_AVX512 is set" : "the processor lacks VAES");
  }
  return out;
}

bool CpuInfoListsAes() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) == 0) return (line + " ").find(" aes ") != std::string::npos;
  }
  return false;
}

TEST(AESTest, AcceleratedRoutinesWhereTheProcessorHasThem) {
  const ZV_AESCBCRoutines accelerated = ZV_AES_CBCAccelerated();
  EXPECT_EQ(accelerated.encrypt != nullptr, accelerated.decrypt != nullptr);
  // The switch keeps decryption to the 128-bit instructions, whatever the
  // processor has.
  if (std::getenv("ZV_NO_AVX512")) {
    EXPECT_EQ(accelerated.decrypt, ZV_AES_CBCAccelerated(false).decrypt);
  }
  if (CpuInfoListsAes()) {
    EXPECT_NE(accelerated.encrypt, nullptr);
  }
  // A processor without the AES bit, or without SSSE3, gets the portable
  // routines.
  const uint32_t aes = 1u << 25, ssse3 = 1u << 9;
  EXPECT_TRUE(ZV_AES_InstructionsReported(aes | ssse3 | 1u));
  EXPECT_FALSE(ZV_AES_InstructionsReported(ssse3));
  EXPECT_FALSE(ZV_AES_InstructionsReported(aes));
  EXPECT_FALSE(ZV_AES_InstructionsReported(0xFFFFFFFFu & ~aes));
}

// SP 800-38A F.2.1/F.2.5 through each implementation, in place and not, the
// decryption split at every block boundary (the vector carries over), then
// long random messages in pieces of 1 to 19 blocks (every lane count and
// tail of the parallel loops), checked against the portable routines and
// against the round trip.
TEST(AESTest, EachImplementationAgrees) {
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b"
      "17ad2b417be66c3710");
  const std::pair<std::string, std::string> vectors[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac0"
       "9120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9"
       "fcda6c19078c6a9d1b"},
  };
  for (const auto& [name, cbc] : CbcImplementations()) {
    for (const auto& [key_hex, cipher_hex] : vectors) {
      const Bytes key = Hex(key_hex);
      ZV_AESContext context;
      ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), static_cast<int32_t>(key.size())));
      ZV_AES_SetIV(&context, iv.data());
      Bytes cipher(plain.size());
      cbc.encrypt(&context, cipher.data(), plain.data(), 4);
      EXPECT_EQ(ToHex(cipher), cipher_hex) << name;
      // The vector left behind is the last cipher block, as big-endian words.
      for (int j = 0; j < 4; ++j) {
        const uint8_t* word = cipher.data() + 48 + 4 * j;
        EXPECT_EQ(context.chaining[j], uint32_t{word[0]} << 24 | uint32_t{word[1]} << 16 | uint32_t{word[2]} << 8 | word[3])
            << name;
      }
      for (size_t split = 0; split <= 4; ++split) {
        Bytes buffer = cipher;
        ZV_AES_SetIV(&context, iv.data());
        cbc.decrypt(&context, buffer.data(), buffer.data(), split);
        cbc.decrypt(&context, buffer.data() + 16 * split, buffer.data() + 16 * split, 4 - split);
        EXPECT_EQ(buffer, plain) << name << " split " << split;
      }
    }
    uint32_t seed = 500;
    for (int32_t key_length : {16, 24, 32}) {
      const Bytes key = Random(static_cast<size_t>(key_length), ++seed);
      const Bytes vector = Random(16, ++seed);
      const Bytes message = Random(16 * 190, ++seed);
      ZV_AESContext ours, reference;
      ASSERT_TRUE(ZV_AES_SetKey(&ours, 16, key.data(), key_length));
      ASSERT_TRUE(ZV_AES_SetKey(&reference, 16, key.data(), key_length));
      for (bool decrypt : {false, true}) {
        ZV_AES_SetIV(&ours, vector.data());
        ZV_AES_SetIV(&reference, vector.data());
        Bytes got(message.size()), expected(message.size());
        (decrypt ? ZV_AES_DecryptCBCPortable : ZV_AES_EncryptCBCPortable)(&reference, expected.data(),
                                                                           message.data(), message.size() / 16);
        for (size_t done = 0, piece = 1; done < message.size() / 16; done += piece, piece = piece % 19 + 1) {
          const size_t blocks = std::min(piece, message.size() / 16 - done);
          (decrypt ? cbc.decrypt : cbc.encrypt)(&ours, got.data() + 16 * done, message.data() + 16 * done, blocks);
        }
        EXPECT_EQ(got, expected) << name << " key " << key_length << (decrypt ? " decrypt" : " encrypt");
        EXPECT_TRUE(std::equal(ours.chaining, ours.chaining + 4, reference.chaining)) << name;
        // And back, in place, in one call.
        ZV_AES_SetIV(&ours, vector.data());
        (decrypt ? cbc.encrypt : cbc.decrypt)(&ours, got.data(), got.data(), got.size() / 16);
        EXPECT_EQ(got, message) << name << " key " << key_length;
      }
    }
  }
}

// The sliced decryption against the table cipher, one block at a time, for
// every key length, both word widths, and each batch length and tail; and
// the key expansion's table-free SubWord against the S-box, every byte.
TEST(AESTest, SlicedDecryptionMatchesTheBlockCipher) {
  // FIPS 197 5.1.1 by its definition: the inverse in GF(2^8), found by
  // trying every byte, then the affine map.
  const auto multiply = [](uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (; b != 0; b >>= 1, a = (a << 1) ^ ((a & 0x80) ? 0x11B : 0)) product ^= (b & 1) ? a : 0;
    return product;
  };
  uint32_t sbox[256];
  for (uint32_t x = 0; x < 256; ++x) {
    uint32_t inverse = 0;
    for (uint32_t y = 1; y < 256 && x != 0 && inverse == 0; ++y) inverse = multiply(x, y) == 1 ? y : 0;
    sbox[x] = 0x63;
    for (int i = 0; i < 8; ++i) {
      const uint32_t bit = (inverse >> i) ^ (inverse >> ((i + 4) % 8)) ^ (inverse >> ((i + 5) % 8)) ^
                           (inverse >> ((i + 6) % 8)) ^ (inverse >> ((i + 7) % 8));
      sbox[x] ^= (bit & 1) << i;
    }
  }
  // Each byte in each place of the word.
  for (uint32_t x = 0; x < 256; ++x) {
    const uint32_t b[4] = {x, x ^ 0x5A, 255 - x, x * 7 & 0xFF};
    const uint32_t word = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
    ASSERT_EQ(ZV_AES_SubWordSliced(word), sbox[b[0]] | sbox[b[1]] << 8 | sbox[b[2]] << 16 | sbox[b[3]] << 24) << x;
  }
  uint32_t seed = 900;
  for (int32_t key_length : {16, 24, 32}) {
    const Bytes key = Random(static_cast<size_t>(key_length), ++seed);
    const Bytes vector = Random(16, ++seed);
    const Bytes cipher = Random(16 * 37, ++seed);
    ZV_AESContext context;
    ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), key_length));
    Bytes want(cipher.size());
    for (size_t b = 0; b < cipher.size() / 16; ++b) {
      context.decrypt_block(&context, cipher.data() + 16 * b, want.data() + 16 * b);
      const uint8_t* previous = b == 0 ? vector.data() : cipher.data() + 16 * (b - 1);
      for (int k = 0; k < 16; ++k) want[16 * b + k] ^= previous[k];
    }
    for (const bool avx2 : {false, true}) {
      for (size_t blocks = 1; blocks <= cipher.size() / 16; ++blocks) {
        ZV_AES_SetIV(&context, vector.data());
        Bytes got(16 * blocks);
        ZV_AES_DecryptCBCSliced(&context, got.data(), cipher.data(), blocks, avx2);
        ASSERT_EQ(got, Bytes(want.begin(), want.begin() + 16 * static_cast<ptrdiff_t>(blocks)))
            << "key " << key_length << ", " << blocks << " blocks" << (avx2 ? ", AVX2" : "");
      }
    }
  }
}

// The portable decryption's constant-time claim, checked the way such
// kernels are: run under valgrind's memcheck with the key, the vector and the
// cipher text marked undefined (core/tests/constant_time), memcheck reports
// no branch and no address that depends on them, in the key schedule or the
// decryption; and a control run that indexes a table with a secret byte is
// reported, so the silence means something.
TEST(AESTest, PortableDecryptionShowsMemcheckNoSecretBranchOrAddress) {
  ZV_REQUIRE(std::system("valgrind --version > /dev/null 2>&1") == 0, "valgrind");
  const std::string probe = ZV_AES_MEMCHECK_PROBE;
  ZV_REQUIRE(!probe.empty(), "valgrind's headers (the memcheck probe was not built)");
  const auto run = [&probe](const std::string& args, std::string* output) {
    const std::string command = "valgrind --tool=memcheck --error-exitcode=99 -q '" + probe + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output->append(chunk, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output, control;
  EXPECT_EQ(run("", &output), 0) << output;
  EXPECT_EQ(run("control", &control), 99) << control;
  EXPECT_NE(control.find("uninitialised"), std::string::npos) << control;
}

// A length that is not a multiple of 16 is refused whole: nothing is read
// or written (ASan watches the exact-size heap buffers) and the vector stays,
// so the next call chains on as if the refused one had not been made.
TEST(AESTest, PartialBlocksAreRefused) {
  const Bytes key = Random(16, 2);
  const Bytes iv = Random(16, 3);
  const Bytes message = Random(32, 4);
  ZV_AESContext context;
  ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), 16));
  for (size_t length : {1, 15, 17, 31}) {
    for (bool decrypt : {false, true}) {
      ZV_AES_SetIV(&context, iv.data());
      uint32_t vector[8];
      std::memcpy(vector, context.chaining, sizeof vector);
      auto* in = new uint8_t[length];
      auto* out = new uint8_t[length];
      std::memcpy(in, message.data(), length);
      std::memset(out, 0xA5, length);
      EXPECT_FALSE(decrypt ? ZV_AES_DecryptCBC(&context, out, in, length)
                           : ZV_AES_EncryptCBC(&context, out, in, length))
          << length << (decrypt ? " decrypt" : " encrypt");
      EXPECT_EQ(Bytes(out, out + length), Bytes(length, 0xA5)) << length;
      EXPECT_EQ(0, std::memcmp(vector, context.chaining, sizeof vector)) << length;
      delete[] in;
      delete[] out;
    }
  }
  // Whole blocks around the refusal chain as one message.
  ZV_AESContext whole;
  ASSERT_TRUE(ZV_AES_SetKey(&whole, 16, key.data(), 16));
  ZV_AES_SetIV(&whole, iv.data());
  Bytes expected(32);
  ASSERT_TRUE(ZV_AES_EncryptCBC(&whole, expected.data(), message.data(), 32));
  ZV_AES_SetIV(&context, iv.data());
  Bytes pieces(32);
  ASSERT_TRUE(ZV_AES_EncryptCBC(&context, pieces.data(), message.data(), 16));
  EXPECT_FALSE(ZV_AES_EncryptCBC(&context, pieces.data() + 16, message.data() + 16, 1));
  ASSERT_TRUE(ZV_AES_EncryptCBC(&context, pieces.data() + 16, message.data() + 16, 16));
  EXPECT_EQ(pieces, expected);
  // An empty message is whole blocks: nothing to do.
  EXPECT_TRUE(ZV_AES_EncryptCBC(&context, pieces.data(), message.data(), 0));
  EXPECT_EQ(pieces, expected);
}

TEST(AESTest, BadLengthsAreRefused) {
  const Bytes key = Random(32, 5);
  ZV_AESContext context;
  const int32_t bad[] = {0, 8, 15, 17, 20, 31, 33, 64, -16};
  for (int32_t length : bad) {
    EXPECT_FALSE(ZV_AES_SetKey(&context, 16, key.data(), length)) << length;
    EXPECT_FALSE(ZV_AES_SetKey(&context, length, key.data(), 16)) << length;
    EXPECT_EQ(context.encrypt_block, nullptr);
  }
  EXPECT_FALSE(ZV_AES_SetKey(&context, 16, nullptr, 16));
  Bytes buffer(32, 7);
  EXPECT_FALSE(ZV_AES_EncryptCBC(&context, buffer.data(), buffer.data(), 32));
  EXPECT_FALSE(ZV_AES_DecryptCBC(&context, buffer.data(), buffer.data(), 32));
  EXPECT_EQ(buffer, Bytes(32, 7));
  // CBC chains 16-byte blocks only.
  ASSERT_TRUE(ZV_AES_SetKey(&context, 32, key.data(), 16));
  EXPECT_FALSE(ZV_AES_EncryptCBC(&context, buffer.data(), buffer.data(), 32));
}

// libmcrypt's rijndael-192 and rijndael-256 are Rijndael with 24- and
// 32-byte blocks: every block and key length against it, and back again.
TEST(AESTest, WideBlocksAgainstLibmcrypt) {
  struct Algorithm {
    const char* name;
    int32_t block;
  };
  for (const Algorithm& algorithm : {Algorithm{"rijndael-128", 16}, Algorithm{"rijndael-192", 24},
                                      Algorithm{"rijndael-256", 32}}) {
    ASSERT_EQ(mcrypt_module_self_test(const_cast<char*>(algorithm.name), nullptr), 0) << algorithm.name;
    for (int32_t key_length : {16, 24, 32}) {
      const Bytes key = Random(static_cast<size_t>(key_length), static_cast<uint32_t>(key_length + algorithm.block));
      const Bytes plain = Random(static_cast<size_t>(algorithm.block) * 4, 9);
      MCRYPT td = mcrypt_module_open(const_cast<char*>(algorithm.name), nullptr, const_cast<char*>("ecb"), nullptr);
      ASSERT_TRUE(td != MCRYPT_FAILED);
      Bytes mkey = key;
      ASSERT_EQ(mcrypt_generic_init(td, mkey.data(), key_length, nullptr), 0);
      Bytes expected = plain;
      ASSERT_EQ(mcrypt_generic(td, expected.data(), static_cast<int>(expected.size())), 0);
      mcrypt_generic_deinit(td);
      mcrypt_module_close(td);

      ZV_AESContext context;
      ASSERT_TRUE(ZV_AES_SetKey(&context, algorithm.block, key.data(), key_length));
      EXPECT_EQ(context.nr, std::max(key_length, algorithm.block) / 4 + 6);
      Bytes cipher(plain.size());
      for (size_t at = 0; at < plain.size(); at += static_cast<size_t>(algorithm.block)) {
        context.encrypt_block(&context, plain.data() + at, cipher.data() + at);
      }
      EXPECT_EQ(ToHex(cipher), ToHex(expected)) << algorithm.name << " key " << key_length;
      for (size_t at = 0; at < cipher.size(); at += static_cast<size_t>(algorithm.block)) {
        context.decrypt_block(&context, cipher.data() + at, cipher.data() + at);
      }
      EXPECT_EQ(cipher, plain) << algorithm.name << " key " << key_length;
    }
  }
}

// The openssl command line as an independent implementation of CBC: random
// keys, vectors and messages of several lengths, both directions.
class OpenSslCbc : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE(std::system("openssl version > /dev/null 2>&1") == 0, "the openssl command");
    char name[] = "/tmp/zv_cbc_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  Bytes Run(const std::string& mode, const Bytes& key, const Bytes& iv, const Bytes& input) {
    {
      std::ofstream out(dir_ + "/in", std::ios::binary);
      out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    const std::string command = "openssl enc " + mode + " -aes-" + std::to_string(key.size() * 8) + "-cbc -nopad -K " +
                                ToHex(key) + " -iv " + ToHex(iv) + " -in '" + dir_ + "/in' -out '" + dir_ + "/out'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir_ + "/out", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

TEST_F(OpenSslCbc, AgreesBothWays) {
  uint32_t seed = 100;
  for (size_t key_length : {16, 24, 32}) {
    for (size_t length : {16, 48, 4096}) {
      const Bytes key = Random(key_length, ++seed);
      const Bytes iv = Random(16, ++seed);
      const Bytes plain = Random(length, ++seed);
      ZV_AESContext context;
      ASSERT_TRUE(ZV_AES_SetKey(&context, 16, key.data(), static_cast<int32_t>(key_length)));
      ZV_AES_SetIV(&context, iv.data());
      Bytes cipher(length);
      ASSERT_TRUE(ZV_AES_EncryptCBC(&context, cipher.data(), plain.data(), length));
      EXPECT_EQ(cipher, Run("-e", key, iv, plain)) << key_length << "/" << length;
      const Bytes foreign = Random(length, ++seed);  // deciphering any bytes
      ZV_AES_SetIV(&context, iv.data());
      Bytes back(length);
      ASSERT_TRUE(ZV_AES_DecryptCBC(&context, back.data(), foreign.data(), length));
      const Bytes theirs = Run("-d", key, iv, foreign);
      EXPECT_EQ(back, theirs) << key_length << "/" << length;
      // The portable decryption too, in both word widths.
      for (const bool avx2 : {false, true}) {
        ZV_AES_SetIV(&context, iv.data());
        ZV_AES_DecryptCBCSliced(&context, back.data(), foreign.data(), length / 16, avx2);
        EXPECT_EQ(back, theirs) << key_length << "/" << length << (avx2 ? " AVX2" : " portable");
      }
    }
  }
}

}  // namespace
