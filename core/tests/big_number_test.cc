/*
 * Checks ZV_BigNumber arithmetic against Python and pins its edge rules. NumberSource makes
 * operands shaped to stress carries, Hex renders each number as signed hex, and PythonOracle
 * gathers one line per operation, handed with kChecker to Python at the end. Further tests pin the
 * edge rules directly: division signs and zero divisors, powers and inverses that have no answer,
 * sizes and byte layouts, blob entries, and heap failures injected through ScopedHeapFault, which
 * must make results invalid rather than wrong.
 */
#include "core/big_number.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/big_number_words.h"
#include "core/tests/heap_fault.h"
#include "core/tests/oracle_tools.h"

namespace {

using oracle::Bytes;

// Signed hex as Python reads it: "-0x1f", "0x0".
std::string Hex(const ZV_BigNumber& n) {
  // A failed number prints as text that is not hex, so it cannot pass as any value.
  if (!n.IsValid()) return "FAILED";
  Bytes bytes(n.GetByteCount());
  EXPECT_TRUE(n.GetBytes(bytes.data(), bytes.size()));
  // Zero has no bytes. Others give two digits per byte, so -4 prints as "-0x04".
  const std::string digits = bytes.empty() ? "0" : oracle::ToHex(bytes);
  return (n.IsNegative() ? "-0x" : "0x") + digits;
}

// words[0] is the least significant word; each word goes out as four big-endian bytes, most
// significant word first, so {1, 2} gives 2 * 2^32 + 1.
ZV_BigNumber FromWords(const std::vector<uint32_t>& words, bool negative) {
  Bytes bytes;
  for (size_t i = words.size(); i-- > 0;) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(words[i] >> shift));
  }
  ZV_BigNumber n(bytes.data(), bytes.size());
  return negative ? n.Negated() : n;
}

// Numbers that stress carries and borrows: zero, single words, word edges,
// runs of all-ones words, sparse words and random ones, of either sign.
class NumberSource {
 public:
  explicit NumberSource(uint32_t seed) : rng_(seed) {}

  ZV_BigNumber Next(uint32_t max_words, bool allow_negative = true) {
    std::vector<uint32_t> words;
    // Kinds 5 to 7 all fall to random words, so three draws in eight are fully random.
    const uint32_t kind = rng_() % 8;
    const uint32_t count = 1 + rng_() % max_words;
    switch (kind) {
      case 0:
        break;  // zero
      case 1:
        words.push_back(1 + rng_() % 1000);
        break;
      case 2:
        // Runs of all-ones words make every addition carry through the whole number.
        words.assign(count, 0xFFFFFFFFu);
        break;
      case 3:
        words.assign(count, 0);
        // With count 3 this is 2^64; with count 1 it is just 1.
        words.back() = 1;  // a power of 2^32
        break;
      case 4:
        words.assign(count, 0);
        words[rng_() % count] = rng_();
        // The top bit keeps the number exactly count words long.
        words.back() |= 0x80000000u;
        break;
      default:
        for (uint32_t i = 0; i < count; ++i) words.push_back(rng_());
        break;
    }
    // rng_() is drawn for the sign only when negatives are allowed, so later draws depend on that
    // flag.
    return FromWords(words, allow_negative && (rng_() & 1));
  }

  uint32_t Below(uint32_t limit) { return rng_() % limit; }

 private:
  std::mt19937 rng_;
};

// Python checks every line: "op operands... results..." in signed hex.
const char* kChecker = R"PY(
def euclid(a, b):
    r = a % abs(b)
    return (a - r) // b, r
def magnitude_shift(a, k, left):
    m = abs(a) << k if left else abs(a) >> k
    return -m if a < 0 else m
def inverse(a, m):
    try:
        return pow(a, -1, m)
    except ValueError:
        return 0
def check(words):
    op, v = words[0], [int(x, 16) for x in words[1:]]
    if op == 'add': return v[0] + v[1] == v[2]
    if op == 'sub': return v[0] - v[1] == v[2]
    if op == 'mul': return v[0] * v[1] == v[2]
    if op == 'divmod': return euclid(v[0], v[1]) == (v[2], v[3])
    if op == 'shl': return magnitude_shift(v[0], v[1], True) == v[2]
    if op == 'shr': return magnitude_shift(v[0], v[1], False) == v[2]
    if op == 'word': return euclid(v[0], v[1]) == (v[2], v[3]) and v[3] == v[4]
    if op == 'modexp': return pow(v[0], v[1], v[2]) == v[3]
    if op == 'inverse': return inverse(v[0], v[1]) == v[2]
    return False
)PY";

class PythonOracle {
 public:
  void Add(const std::string& op, std::initializer_list<std::string> values) {
    lines_ << op;
    for (const std::string& v : values) lines_ << ' ' << v;
    lines_ << '\n';
    ++count_;
  }
  // Unsigned values in lowercase hex, for example 255 gives "0xff".
  static std::string Word(uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
  }
  void Check() { oracle::ExpectPythonAgrees(kChecker, lines_.str(), count_); }

 private:
  std::ostringstream lines_;
  int count_ = 0;
};

TEST(BigNumberTest, ArithmeticAgainstPython) {
  NumberSource source(7);
  PythonOracle oracle;
  const uint32_t divisors[] = {1, 2, 3, 5, 7, 16, 10007, 0x80000000u, 0xFFFFFFFFu};
  for (int i = 0; i < 3000; ++i) {
    const ZV_BigNumber a = source.Next(12);
    // Every third round b has at most three words, so DivMod also meets divisors much shorter than
    // the dividend.
    const ZV_BigNumber b = source.Next(i % 3 == 0 ? 3 : 12);
    oracle.Add("add", {Hex(a), Hex(b), Hex(a + b)});
    oracle.Add("sub", {Hex(a), Hex(b), Hex(a - b)});
    oracle.Add("mul", {Hex(a), Hex(b), Hex(a * b)});
    // A zero divisor is refused, as DivisionEdges shows, so it is left out here.
    if (!b.IsZero()) {
      ZV_BigNumber q, r;
      ASSERT_TRUE(a.DivMod(b, &q, &r));
      oracle.Add("divmod", {Hex(a), Hex(b), Hex(q), Hex(r)});
    }
    // Shifts from 0 to 99 bits cover whole-word steps (32, 64, 96) and the bit counts between
    // them.
    const uint32_t bits = source.Below(100);
    oracle.Add("shl", {Hex(a), PythonOracle::Word(bits), Hex(a.ShiftLeft(bits))});
    oracle.Add("shr", {Hex(a), PythonOracle::Word(bits), Hex(a.ShiftRight(bits))});
    const uint32_t divisor = divisors[source.Below(9)];
    ZV_BigNumber q;
    uint32_t r = 0;
    ASSERT_TRUE(a.DivModWord(divisor, &q, &r));
    // The checker also requires ModWord to equal the remainder DivModWord gives.
    oracle.Add("word", {Hex(a), PythonOracle::Word(divisor), Hex(q), PythonOracle::Word(r),
                        PythonOracle::Word(a.ModWord(divisor))});
    ZV_BigNumber modulus = source.Next(6, false);
    // 97 replaces a zero modulus, which would leave no inverse to test.
    if (modulus.IsZero()) modulus = ZV_BigNumber(97);
    // No inverse is written as 0, which the checker's inverse also gives when pow refuses.
    oracle.Add("inverse", {Hex(a), Hex(modulus), Hex(a.ModInverse(modulus))});
  }
  oracle.Check();
}

// Every window size of the sliding window (thresholds 17, 24, 70, 197, 539
// and 1434 exponent bits, each side), odd moduli of odd and even word counts
// (the Montgomery limbs pair the words), even moduli through
// square-and-multiply, and bases of zero, one, m - 1, past m and negative.
TEST(BigNumberTest, ModExpAcrossWindowsAgainstPython) {
  NumberSource source(11);
  PythonOracle oracle;
  const uint32_t exponent_bits[] = {1, 2, 17, 18, 24, 25, 70, 71, 197, 198, 539, 540, 1434, 1435, 2048, 4096};
  const uint32_t modulus_words[] = {1, 2, 3, 5, 32, 64};
  std::mt19937 rng(3);
  auto random_number = [&](uint32_t words, bool top_bit) {
    std::vector<uint32_t> w(words);
    for (uint32_t& x : w) x = rng();
    if (top_bit) w.back() |= 0x80000000u;
    return FromWords(w, false);
  };
  for (uint32_t bits : exponent_bits) {
    // For 17 bits: one word, shifted right by 15, leaves 17 bits. If bit 16 is clear, adding 2^16
    // sets it, so the count is exactly 17.
    const uint32_t exponent_words = (bits + 31) / 32;
    ZV_BigNumber exponent = random_number(exponent_words, false).ShiftRight(exponent_words * 32 - bits);
    if (!exponent.TestBit(bits - 1)) exponent = exponent + ZV_BigNumber::PowerOfTwo(bits - 1);
    ASSERT_EQ(exponent.GetBitCount(), bits);
    for (uint32_t words : modulus_words) {
      for (bool odd : {true, false}) {
        if (!odd && bits > 2048 && words > 3) continue;  // square-and-multiply is the slow road
        // Only even word counts get the top bit set, so odd counts also yield moduli shorter than
        // their words.
        ZV_BigNumber m = random_number(words, words % 2 == 0);
        if (odd != m.IsOdd()) m = m.AddWord(1);
        // Moduli below 2 become 3 or 4, keeping the parity asked for.
        if (m.Compare(ZV_BigNumber(2)) < 0) m = ZV_BigNumber(odd ? 3 : 4);
        // The fourth base may exceed m, 3m + 5 always does, and the last is negative.
        const ZV_BigNumber bases[] = {ZV_BigNumber(), ZV_BigNumber(1), m - ZV_BigNumber(1),
                                      random_number(words, false), m.MultiplyWord(3).AddWord(5),
                                      random_number(words, false).Negated()};
        for (const ZV_BigNumber& base : bases) {
          oracle.Add("modexp", {Hex(base), Hex(exponent), Hex(m), Hex(ZV_BigNumber::ModExp(base, exponent, m))});
        }
      }
    }
  }
  // Exponent 0 and modulus 1.
  const ZV_BigNumber m = random_number(3, true).AddWord(0);
  const ZV_BigNumber odd_m = m.IsOdd() ? m : m.AddWord(1);
  // Exponent 0 over an odd modulus above 1 must give 1.
  oracle.Add("modexp", {"0x5", "0x0", Hex(odd_m), Hex(ZV_BigNumber::ModExp(ZV_BigNumber(5), ZV_BigNumber(), odd_m))});
  // Modulus 1 makes every power 0.
  oracle.Add("modexp", {"0x5", "0x3", "0x1", Hex(ZV_BigNumber::ModExp(ZV_BigNumber(5), ZV_BigNumber(3), ZV_BigNumber(1)))});
  for (int i = 0; i < 300; ++i) {
    ZV_BigNumber modulus = source.Next(8, false);
    if (modulus.IsZero()) continue;
    const ZV_BigNumber base = source.Next(10);
    // Exponents of up to three words, zero included, never negative.
    const ZV_BigNumber exponent = source.Next(3, false);
    oracle.Add("modexp", {Hex(base), Hex(exponent), Hex(modulus), Hex(ZV_BigNumber::ModExp(base, exponent, modulus))});
  }
  oracle.Check();
}

TEST(BigNumberTest, DivisionEdges) {
  // -7 = -4 * 2 + 1: the remainder is never negative.
  ZV_BigNumber q, r;
  ASSERT_TRUE(ZV_BigNumber(7).Negated().DivMod(ZV_BigNumber(2), &q, &r));
  EXPECT_EQ(Hex(q), "-0x04");
  EXPECT_EQ(Hex(r), "0x01");
  // A negative divisor keeps 0 <= r < |d| too: 7 = -3 * -2 + 1.
  ASSERT_TRUE(ZV_BigNumber(7).DivMod(ZV_BigNumber(2).Negated(), &q, &r));
  EXPECT_EQ(Hex(q), "-0x03");
  EXPECT_EQ(Hex(r), "0x01");

  // A zero divisor is refused and the outputs stay as they were.
  q = ZV_BigNumber(11);
  r = ZV_BigNumber(12);
  EXPECT_FALSE(ZV_BigNumber(5).DivMod(ZV_BigNumber(), &q, &r));
  EXPECT_EQ(q, ZV_BigNumber(11));
  EXPECT_EQ(r, ZV_BigNumber(12));
  uint32_t rest = 9;
  EXPECT_FALSE(ZV_BigNumber(5).DivModWord(0, &q, &rest));
  EXPECT_EQ(rest, 9u);
  // ModWord has no failure result, so a zero divisor yields 0.
  EXPECT_EQ(ZV_BigNumber(5).ModWord(0), 0u);

  // Moduli below 1 and negative exponents have no power; no inverse gives 0.
  EXPECT_FALSE(ZV_BigNumber::ModExp(ZV_BigNumber(3), ZV_BigNumber(5), ZV_BigNumber()).IsValid());
  EXPECT_FALSE(ZV_BigNumber::ModExp(ZV_BigNumber(3), ZV_BigNumber(5), ZV_BigNumber(7).Negated()).IsValid());
  EXPECT_FALSE(ZV_BigNumber::ModExp(ZV_BigNumber(3), ZV_BigNumber(5).Negated(), ZV_BigNumber(7)).IsValid());
  // 6 and 9 share the factor 3, so no inverse exists.
  EXPECT_TRUE(ZV_BigNumber(6).ModInverse(ZV_BigNumber(9)).IsZero());
  EXPECT_TRUE(ZV_BigNumber(6).ModInverse(ZV_BigNumber(1)).IsZero());
  EXPECT_TRUE(ZV_BigNumber(6).ModInverse(ZV_BigNumber()).IsZero());

  // A negative number shifted to nothing is a positive zero.
  const ZV_BigNumber gone = ZV_BigNumber(3).Negated().ShiftRight(2);
  EXPECT_TRUE(gone.IsZero());
  EXPECT_FALSE(gone.IsNegative());
  // Order follows the signed value: -100 < -1 < 0.
  EXPECT_LT(ZV_BigNumber(1).Negated(), ZV_BigNumber());
  EXPECT_LT(ZV_BigNumber(100).Negated(), ZV_BigNumber(1).Negated());
}

TEST(BigNumberTest, SizesAndBytes) {
  // Each size is the least power of two at or above the word count, at least 2: 17 words give 32.
  const uint32_t expected[] = {2, 2, 2, 4, 4, 8, 8, 8, 8, 16, 16, 32, 64, 64, 128, 128, 1024};
  const uint32_t words[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 33, 64, 65, 128, 1000};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
    EXPECT_EQ(ZV_BigNumber::RoundedSize(words[i]), expected[i]) << words[i];
  }
  // Leading zero bytes are skipped; the size is the rounded word count.
  const Bytes nine = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const ZV_BigNumber n(nine.data(), nine.size());
  EXPECT_EQ(n.GetSize(), 4u);
  // Nine bytes fill three 32-bit words, rounded up to a size of 4.
  EXPECT_EQ(n.GetWordCount(), 3u);
  EXPECT_EQ(n.GetByteCount(), 9u);
  // The top byte 0x01 sits at bits 64 to 71, so its only set bit is 64 and the count is 65.
  EXPECT_EQ(n.GetBitCount(), 65u);
  EXPECT_TRUE(n.TestBit(64));
  EXPECT_FALSE(n.TestBit(1000));
  Bytes out(9);
  EXPECT_TRUE(n.GetBytes(out.data(), 9));
  EXPECT_EQ(out, Bytes(nine.begin() + 3, nine.end()));
  // Eight bytes cannot hold the nine the number needs.
  EXPECT_FALSE(n.GetBytes(out.data(), 8));

  // Blob entries: a count, then the bytes; one that runs past the data is refused.
  const Bytes blob = {0, 0, 0, 2, 0x12, 0x34, 0, 0, 0, 3, 1};
  ZV_BigNumber entry;
  // A four-byte big-endian count of 2, then 0x12 0x34: six bytes read.
  EXPECT_EQ(entry.ReadBlob(blob.data(), blob.size()), 6u);
  EXPECT_EQ(entry, ZV_BigNumber(0x1234));
  // At offset 6 the count says 3, but one byte is left.
  EXPECT_EQ(entry.ReadBlob(blob.data() + 6, blob.size() - 6), 0u);
  // Three bytes cannot hold the count itself.
  EXPECT_EQ(entry.ReadBlob(blob.data(), 3), 0u);
  // Each refused read leaves the number as it was.
  EXPECT_EQ(entry, ZV_BigNumber(0x1234));
}

// A failed allocation anywhere makes the result failed, never a wrong number.
TEST(BigNumberTest, FailedAllocationFailsClosed) {
  std::mt19937 rng(5);
  std::vector<uint32_t> words(40);
  for (uint32_t& w : words) w = rng();
  const ZV_BigNumber a = FromWords(words, false);
  // Adding 1 to an even a makes the modulus odd.
  const ZV_BigNumber m = a.AddWord(a.IsOdd() ? 0 : 1);
  const ZV_BigNumber base = a.ShiftRight(7);
  const ZV_BigNumber power = ZV_BigNumber::ModExp(base, a, m);
  const ZV_BigNumber inverse = base.ModInverse(m);
  ASSERT_TRUE(power.IsValid());
  ASSERT_TRUE(inverse.IsValid());
  int runs_with_failure = 0;
  for (int n = 0; n < 2000; ++n) {
    ScopedHeapFault fault;
    // Each n moves the injected failure one allocation later, so successive runs fail at different
    // points of both calls.
    fault.FailAfter(n);
    const ZV_BigNumber power_now = ZV_BigNumber::ModExp(base, a, m);
    const ZV_BigNumber inverse_now = base.ModInverse(m);
    // A run that saw no failure means both calls finished before the injected one; later n would
    // not fail either.
    if (fault.failures == 0) break;
    ++runs_with_failure;
    // A result made under a failure is either invalid or the exact reference value.
    EXPECT_TRUE(!power_now.IsValid() || power_now == power) << n;
    EXPECT_TRUE(!inverse_now.IsValid() || inverse_now == inverse) << n;
  }
  // Over ten distinct failure points must have been reached.
  EXPECT_GT(runs_with_failure, 10);
  // Operands that failed pass it on.
  ScopedHeapFault fault;
  fault.FailAfter(0, true);
  const ZV_BigNumber lost(5);
  // Even a one-word number fails when its allocation does.
  EXPECT_FALSE(lost.IsValid());
  EXPECT_FALSE((lost + ZV_BigNumber()).IsValid());
  // A failed number compares equal to nothing, itself included.
  EXPECT_FALSE(lost == lost);
  EXPECT_GT(fault.reports, 0);
}

}  // namespace
