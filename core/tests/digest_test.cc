/*
 * Checks the SHA-1, SHA-256 and MD5 routines against published test vectors and against the
 * sha1sum, sha256sum and md5sum tools. Each digest is checked from a one-shot call and from the
 * start/update/finish context fed in pieces, and rendered as hex through oracle::ToHex so failures
 * are readable. Further tests compare the processor-accelerated block routines with the portable
 * ones from random chaining states. The last test checks that the byte count in a context carries
 * from its low word into its high word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/md5.h"
#include "core/sha.h"
#include "core/sha_blocks.h"
#include "core/tests/oracle_tools.h"

namespace {

using oracle::Bytes;

// Copies the characters byte for byte with no terminating zero, so "abc" is three bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Sha1(const Bytes& data) {
  uint8_t digest[20];
  ZV_SHA1_Digest(data.data(), data.size(), digest);
  return oracle::ToHex(digest, 20);
}

std::string Sha256(const Bytes& data) {
  uint8_t digest[32];
  ZV_SHA256_Digest(data.data(), data.size(), digest);
  return oracle::ToHex(digest, 32);
}

std::string Md5(const Bytes& data) {
  uint8_t digest[16];
  // The MD5 call takes the output buffer first, unlike the SHA calls above.
  ZV_MD5Digest(digest, data.data(), data.size());
  return oracle::ToHex(digest, 16);
}

// The data fed in pieces of the given size.
std::string Sha1Pieces(const Bytes& data, size_t piece) {
  // piece must be nonzero, or at never advances. The last Update takes only what remains: 1000
  // bytes in pieces of 65 are 15 full updates of 975 bytes and one of 25. An empty message makes
  // no Update call, so Finish alone must give the empty digest.
  ZV_SHA1Context context;
  ZV_SHA1_Start(&context);
  for (size_t at = 0; at < data.size(); at += piece) {
    ZV_SHA1_Update(&context, data.data() + at, std::min(piece, data.size() - at));
  }
  uint8_t digest[20];
  ZV_SHA1_Finish(&context, digest);
  return oracle::ToHex(digest, 20);
}

// Same chunking as Sha1Pieces, through the SHA-256 context.
std::string Sha256Pieces(const Bytes& data, size_t piece) {
  ZV_SHA256Context context;
  ZV_SHA256_Start(&context);
  for (size_t at = 0; at < data.size(); at += piece) {
    ZV_SHA256_Update(&context, data.data() + at, std::min(piece, data.size() - at));
  }
  uint8_t digest[32];
  ZV_SHA256_Finish(&context, digest);
  return oracle::ToHex(digest, 32);
}

// FIPS 180-2 Appendices A and B (and the empty message): one block, the
// 56-byte message whose padding takes a second block, a million "a".
TEST(DigestTest, Fips180Examples) {
  struct Case {
    Bytes message;
    const char* sha1;
    const char* sha256;
  };
  const Case cases[] = {
      {Bytes(), "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Piece sizes 65 and 63 sit one past and one short of the 64-byte block, so updates end off
  // block boundaries and the context must carry partial blocks between calls.
  for (const Case& c : cases) {
    EXPECT_EQ(Sha1(c.message), c.sha1) << c.message.size();
    EXPECT_EQ(Sha256(c.message), c.sha256) << c.message.size();
    EXPECT_EQ(Sha1Pieces(c.message, 65), c.sha1);
    EXPECT_EQ(Sha256Pieces(c.message, 63), c.sha256);
  }
}

// RFC 1321 A.5, the test suite.
TEST(DigestTest, Md5Rfc1321Suite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Text drops the terminating zero, so the empty string gives zero bytes.
  for (const auto& c : cases) EXPECT_EQ(Md5(Text(c.first)), c.second) << c.first;
}

// Every length from 0 to 1000 against coreutils, whole and fed in pieces of
// 1, 63, 64 and 65 bytes, which put block boundaries everywhere.
TEST(DigestTest, LengthsAgainstCoreutils) {
  oracle::ScratchFolder folder;
  // The shell commands below cd into this path, so it must not be empty.
  ASSERT_FALSE(folder.path().empty());
  std::vector<Bytes> messages;
  for (size_t length = 0; length <= 1000; ++length) {
    // Seeding with the length makes each message reproducible, so one failing length can be rerun
    // alone; the files are named m0 to m1000.
    messages.push_back(oracle::Random(length, static_cast<uint32_t>(length)));
    oracle::WriteFile(folder / ("m" + std::to_string(length)), messages.back());
  }
  std::map<std::string, std::map<std::string, std::string>> expected;  // tool -> file -> digest
  for (const char* tool : {"sha1sum", "sha256sum", "md5sum"}) {
    int status = -1;
    // Each output line is a digest then a file name; the loop below splits them on whitespace,
    // which works because the names hold no spaces.
    std::istringstream lines(oracle::Capture(std::string("cd '") + folder.path() + "' && " + tool + " m*", &status));
    ASSERT_EQ(status, 0) << tool;
    std::string digest, file;
    while (lines >> digest >> file) expected[tool][file] = digest;
    // One entry per message, 1001 in all, so a missing or unparsed line fails here instead of
    // comparing against an empty string created by the lookups below.
    ASSERT_EQ(expected[tool].size(), messages.size()) << tool;
  }
  for (size_t length = 0; length < messages.size(); ++length) {
    const Bytes& m = messages[length];
    const std::string name = "m" + std::to_string(length);
    const std::string sha1 = expected["sha1sum"][name];
    const std::string sha256 = expected["sha256sum"][name];
    ASSERT_EQ(Sha1(m), sha1) << length;
    ASSERT_EQ(Sha256(m), sha256) << length;
    ASSERT_EQ(Md5(m), expected["md5sum"][name]) << length;
    // Size 1 feeds byte by byte, 64 lands exactly on block boundaries, and 63 and 65 fall just
    // before and after them.
    for (size_t piece : {1, 63, 64, 65}) {
      ASSERT_EQ(Sha1Pieces(m, piece), sha1) << length << " in pieces of " << piece;
      ASSERT_EQ(Sha256Pieces(m, piece), sha256) << length << " in pieces of " << piece;
    }
  }
}

// The processor's SHA instructions and the portable rounds compress alike,
// so the vectors above, which ran through the one chosen, hold for both.
TEST(DigestTest, AcceleratedBlocksMatchPortable) {
  const ZV_SHABlockRoutine sha1 = ZV_SHA1_BlocksAccelerated();
  const ZV_SHABlockRoutine sha256 = ZV_SHA256_BlocksAccelerated();
  // Each routine is null when the processor lacks the instructions, leaving nothing to compare.
  if (!sha1 || !sha256) GTEST_SKIP() << "no SHA extensions on this processor";
  for (uint32_t seed = 0; seed < 200; ++seed) {
    // Seeds 0 to 199 give 1 to 7 blocks; seed 9 gives 3 blocks, 192 bytes. The start state is
    // random rather than the standard initial values, so every state word is exercised.
    const size_t blocks = 1 + seed % 7;
    const Bytes data = oracle::Random(64 * blocks, seed);
    const Bytes start = oracle::Random(32, seed + 1000);
    uint32_t a[8], b[8];
    std::memcpy(a, start.data(), 32);
    std::memcpy(b, start.data(), 32);
    ZV_SHA1_BlocksPortable(a, data.data(), blocks);
    sha1(b, data.data(), blocks);
    // SHA-1 keeps five 32-bit words of state, so only the first 20 bytes are compared.
    ASSERT_EQ(0, std::memcmp(a, b, 20)) << seed;
    // Both arrays are reset because the SHA-1 runs changed their first five words.
    std::memcpy(a, start.data(), 32);
    std::memcpy(b, start.data(), 32);
    ZV_SHA256_BlocksPortable(a, data.data(), blocks);
    sha256(b, data.data(), blocks);
    ASSERT_EQ(0, std::memcmp(a, b, 32)) << seed;
  }
}

// The byte count of a message past 4 GiB carries into its high word.
TEST(DigestTest, LengthCarriesIntoHighWord) {
  ZV_SHA256Context context;
  ZV_SHA256_Start(&context);
  // 0xFFFFFFC0 is 4 GiB minus 64; adding 128 gives 0x1_00000040, so the high word becomes 1 and
  // the low word 0x40.
  context.length_low = 0xFFFFFFC0;  // a whole number of blocks, nothing waiting
  const Bytes data(128, 0x61);
  ZV_SHA256_Update(&context, data.data(), data.size());
  EXPECT_EQ(context.length_high, 1u);
  EXPECT_EQ(context.length_low, 0x40u);
  ZV_SHA1Context sha1;
  ZV_SHA1_Start(&sha1);
  // 0xFFFFFFFF plus 2 bytes is 0x1_00000001: high word 1, low word 1.
  sha1.length_low = 0xFFFFFFFF;
  ZV_SHA1_Update(&sha1, data.data(), 2);
  EXPECT_EQ(sha1.length_high, 1u);
  EXPECT_EQ(sha1.length_low, 1u);
}

}  // namespace
