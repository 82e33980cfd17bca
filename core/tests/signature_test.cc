#include "core/signature.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/sha.h"
#include "core/tests/heap_fault.h"
#include "core/tests/oracle_tools.h"

namespace {

using oracle::Bytes;

void AppendEntry(Bytes* blob, const Bytes& value) {
  const auto n = static_cast<uint32_t>(value.size());
  blob->insert(blob->end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  blob->insert(blob->end(), value.begin(), value.end());
}

// The hex bytes after a "Name:" line of `openssl pkey -text`, up to the next
// line that does not start with white space.
Bytes Section(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line, hex;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (inside) {
      if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
      hex += line;
    } else if (line.rfind(name + ":", 0) == 0) {
      inside = true;
    }
  }
  Bytes bytes = oracle::FromHex(hex);
  while (!bytes.empty() && bytes[0] == 0) bytes.erase(bytes.begin());
  return bytes;
}

Bytes Sha1(const Bytes& message) {
  Bytes digest(20);
  ZV_SHA1_Digest(message.data(), message.size(), digest.data());
  return digest;
}

// Each message's signature must verify; one flipped bit in it or in the
// message must not; and no prefix of the key blob verifies (the copies are
// exact-size heap blocks, so a read past one shows under ASan).
template <typename Verify>
void ExpectSoundChecks(Verify verify, const Bytes& message, const Bytes& signature, const Bytes& blob) {
  EXPECT_TRUE(verify(message, signature, blob));
  for (size_t bit : {size_t{0}, signature.size() * 4, signature.size() * 8 - 1}) {
    Bytes flipped = signature;
    flipped[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_FALSE(verify(message, flipped, blob)) << "signature bit " << bit;
  }
  Bytes changed = message;
  changed[changed.size() / 2] ^= 0x01;
  EXPECT_FALSE(verify(changed, signature, blob));
  for (size_t length = 0; length < blob.size(); ++length) {
    EXPECT_FALSE(verify(message, signature, Bytes(blob.begin(), blob.begin() + static_cast<long>(length))))
        << "blob prefix " << length;
  }
  for (size_t length = 0; length < signature.size(); ++length) {
    EXPECT_FALSE(verify(message, Bytes(signature.begin(), signature.begin() + static_cast<long>(length)), blob))
        << "signature prefix " << length;
  }
}

using CheckRoutine = bool (*)(const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*, size_t);

// The signature and blob as heap blocks of exactly their size.
template <CheckRoutine check>
bool Verify(const Bytes& message, const Bytes& signature, const Bytes& blob) {
  const std::unique_ptr<uint8_t[]> s(new uint8_t[signature.size()]);
  const std::unique_ptr<uint8_t[]> k(new uint8_t[blob.size()]);
  std::copy(signature.begin(), signature.end(), s.get());
  std::copy(blob.begin(), blob.end(), k.get());
  return check(message.data(), message.size(), s.get(), signature.size(), k.get(), blob.size());
}

const auto VerifyRsa = Verify<ZV_VerifyDigestSignature>;
const auto VerifyDsa = Verify<ZV_VerifyDsaSignature>;

// Signatures made by the openssl command line: raw RSA over the bare digest
// (rsautl -raw, the digest zero-padded to the key size).
class RsaSignatureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new oracle::ScratchFolder;
    ASSERT_TRUE(oracle::Run("openssl genrsa -out '" + (*folder_ / "key.pem") + "' 2048 2>/dev/null"));
    const std::string text = oracle::Capture("openssl pkey -in '" + (*folder_ / "key.pem") + "' -noout -text");
    modulus_ = Section(text, "modulus");
    ASSERT_EQ(modulus_.size(), 256u);
    blob_.clear();
    AppendEntry(&blob_, modulus_);
    AppendEntry(&blob_, {0x01, 0x00, 0x01});
    ASSERT_NE(text.find("publicExponent: 65537"), std::string::npos);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static Bytes Sign(const Bytes& message) {
    Bytes padded(modulus_.size() - 20, 0);
    const Bytes digest = Sha1(message);
    padded.insert(padded.end(), digest.begin(), digest.end());
    oracle::WriteFile(*folder_ / "padded", padded);
    EXPECT_TRUE(oracle::Run("openssl rsautl -sign -raw -inkey '" + (*folder_ / "key.pem") + "' -in '" +
                            (*folder_ / "padded") + "' -out '" + (*folder_ / "signature") + "' 2>/dev/null"));
    return oracle::ReadFile(*folder_ / "signature");
  }

  static oracle::ScratchFolder* folder_;
  static Bytes modulus_;
  static Bytes blob_;
};

oracle::ScratchFolder* RsaSignatureTest::folder_ = nullptr;
Bytes RsaSignatureTest::modulus_;
Bytes RsaSignatureTest::blob_;

TEST_F(RsaSignatureTest, OpenSslSignaturesVerify) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Bytes message = oracle::Random(100 + seed * 37, seed);
    const Bytes signature = Sign(message);
    ASSERT_EQ(signature.size(), 256u);
    ExpectSoundChecks(VerifyRsa, message, signature, blob_);
  }
  // A digest whose first byte is 0 is the 19-byte value s^e mod n gives.
  Bytes message = {'m', 0, 0};
  for (uint16_t counter = 0; Sha1(message)[0] != 0; ++counter) {
    message[1] = static_cast<uint8_t>(counter);
    message[2] = static_cast<uint8_t>(counter >> 8);
  }
  const Bytes signature = Sign(message);
  EXPECT_TRUE(VerifyRsa(message, signature, blob_));
  // Leading zero bytes do not change the value.
  Bytes longer(3, 0);
  longer.insert(longer.end(), signature.begin(), signature.end());
  EXPECT_TRUE(VerifyRsa(message, longer, blob_));
}

// Values out of range and moduli below 2 are refused before exponentiation.
TEST_F(RsaSignatureTest, OutOfRangeValuesAreRefused) {
  const Bytes message = oracle::Random(50, 9);
  EXPECT_FALSE(VerifyRsa(message, Bytes(256, 0), blob_));  // s = 0
  EXPECT_FALSE(VerifyRsa(message, modulus_, blob_));       // s = n
  Bytes above = modulus_;
  above.back() ^= 0x01;
  above.insert(above.begin(), 0x01);  // s > n
  EXPECT_FALSE(VerifyRsa(message, above, blob_));
  // With n = 1 every s^e mod n is 0; with n = 0 there is no residue: both refused.
  for (const Bytes& n : {Bytes{}, Bytes{0}, Bytes{1}, Bytes{0, 0, 1}}) {
    Bytes blob;
    AppendEntry(&blob, n);
    AppendEntry(&blob, {3});
    EXPECT_FALSE(VerifyRsa(message, Bytes{0}, blob));
    EXPECT_FALSE(VerifyRsa(message, Bytes{1}, blob));
  }
  // A byte count that runs past the blob.
  Bytes blob = blob_;
  blob[0] = 0x7F;
  EXPECT_FALSE(VerifyRsa(message, Sign(message), blob));
  EXPECT_FALSE(ZV_VerifyDigestSignature(message.data(), message.size(), nullptr, 0, blob_.data(), blob_.size()));
}

// Every allocation of a good check, failed in turn: the check answers false.
TEST_F(RsaSignatureTest, FailedAllocationFailsClosed) {
  const Bytes message = oracle::Random(64, 4);
  const Bytes signature = Sign(message);
  ASSERT_TRUE(VerifyRsa(message, signature, blob_));
  int runs = 0;
  for (int n = 0; n < 1000; ++n) {
    ScopedHeapFault fault;
    fault.FailAfter(n);
    const bool verified =
        ZV_VerifyDigestSignature(message.data(), message.size(), signature.data(), signature.size(), blob_.data(),
                                 blob_.size());
    if (fault.failures == 0) break;
    ++runs;
    EXPECT_FALSE(verified) << "allocation " << n;
  }
  EXPECT_GT(runs, 3);
}

// r and s from a DER Dss-Sig-Value, each left-padded to m bytes.
Bytes DsaSignature(const Bytes& der, size_t m) {
  size_t at = 2;
  if (der.size() > 1 && der[1] & 0x80) at += der[1] & 0x7F;
  Bytes out;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(der.at(at), 0x02);
    const size_t length = der.at(at + 1);
    Bytes value(der.begin() + static_cast<long>(at + 2), der.begin() + static_cast<long>(at + 2 + length));
    while (!value.empty() && value[0] == 0) value.erase(value.begin());
    EXPECT_LE(value.size(), m);
    out.insert(out.end(), m - value.size(), 0);
    out.insert(out.end(), value.begin(), value.end());
    at += 2 + length;
  }
  return out;
}

// DSA keys and signatures of the openssl command line (dgst -sha1 -sign) for
// domain sizes 1024/160, 2048/224 and 2048/256.
TEST(DsaSignatureTest, OpenSslSignaturesVerify) {
  oracle::ScratchFolder folder;
  const std::pair<int, int> sizes[] = {{1024, 160}, {2048, 224}, {2048, 256}};
  for (const auto& size : sizes) {
    const std::string tag = std::to_string(size.first) + "/" + std::to_string(size.second);
    const std::string params = folder / "params.pem";
    const std::string key = folder / "key.pem";
    ASSERT_TRUE(oracle::Run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:" +
                            std::to_string(size.first) + " -pkeyopt dsa_paramgen_q_bits:" +
                            std::to_string(size.second) + " -out '" + params + "' 2>/dev/null"));
    ASSERT_TRUE(oracle::Run("openssl genpkey -paramfile '" + params + "' -out '" + key + "' 2>/dev/null"));
    const std::string text = oracle::Capture("openssl pkey -in '" + key + "' -noout -text");
    const Bytes p = Section(text, "P"), q = Section(text, "Q"), g = Section(text, "G"), y = Section(text, "pub");
    ASSERT_EQ(q.size() * 8, static_cast<size_t>(size.second)) << tag;
    Bytes blob;
    for (const Bytes* value : {&p, &q, &g, &y}) AppendEntry(&blob, *value);

    for (uint32_t seed : {1u, 2u}) {
      const Bytes message = oracle::Random(200 + seed, seed);
      oracle::WriteFile(folder / "message", message);
      ASSERT_TRUE(oracle::Run("openssl dgst -sha1 -sign '" + key + "' -out '" + (folder / "sig") + "' '" +
                              (folder / "message") + "'"));
      const Bytes signature = DsaSignature(oracle::ReadFile(folder / "sig"), q.size());
      SCOPED_TRACE(tag);
      ExpectSoundChecks(VerifyDsa, message, signature, blob);

      // r and s must lie strictly between 0 and q.
      const Bytes r(signature.begin(), signature.begin() + static_cast<long>(q.size()));
      const Bytes s(signature.begin() + static_cast<long>(q.size()), signature.end());
      const Bytes zero(q.size(), 0);
      auto join = [](const Bytes& a, const Bytes& b) {
        Bytes out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
      };
      EXPECT_FALSE(VerifyDsa(message, join(zero, s), blob));
      EXPECT_FALSE(VerifyDsa(message, join(q, s), blob));
      EXPECT_FALSE(VerifyDsa(message, join(r, zero), blob));
      EXPECT_FALSE(VerifyDsa(message, join(r, q), blob));
    }
  }
}

// Small domains by hand: moduli below 2 are refused, and a q for which s has
// no inverse must not let v = 1 through (g^0 y^0 = 1 would match r = 1).
TEST(DsaSignatureTest, DegenerateKeysAreRefused) {
  const Bytes message = {'x'};
  auto blob_of = [](std::initializer_list<Bytes> values) {
    Bytes blob;
    for (const Bytes& v : values) AppendEntry(&blob, v);
    return blob;
  };
  EXPECT_FALSE(VerifyDsa(message, {1, 1}, blob_of({{0}, {7}, {2}, {3}})));
  EXPECT_FALSE(VerifyDsa(message, {1, 1}, blob_of({{1}, {7}, {2}, {3}})));
  EXPECT_FALSE(VerifyDsa(message, {0, 0}, blob_of({{23}, {1}, {2}, {3}})));
  // q = 9 and s = 3 share a factor: r = 1 would pass with w = 0.
  EXPECT_FALSE(VerifyDsa(message, {1, 3}, blob_of({{23}, {9}, {2}, {3}})));
}

}  // namespace
