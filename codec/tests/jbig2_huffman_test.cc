// Huffman tables: the standard tables, tables segments and decoding values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codec/jbig2/jbig2_huffman.h"
#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"

namespace {

using jbig2_test::Bytes;
using jbig2_test::RecordingModule;

// Bits most significant first.
class BitWriter {
 public:
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  Bytes bytes;

 private:
  size_t used_ = 0;
};

struct Decoding {
  int32_t result;
  int32_t value;
};

std::vector<Decoding> DecodeAll(const CJBig2_CodeTable* table, const Bytes& data, size_t count) {
  RecordingModule module;
  CJBig2_BitReader reader(&module, data.data(), static_cast<uint32_t>(data.size()));
  CJBig2_CodeTableReader huffman(&module, &reader);
  std::vector<Decoding> out;
  for (size_t i = 0; i < count; ++i) {
    Decoding d = {0, 0};
    d.result = huffman.Decode(table, &d.value);
    out.push_back(d);
  }
  return out;
}

// Every standard table is a complete prefix code: its code lengths fill the
// code space exactly (Kraft sum 1), the range lines sit where they should and
// the line counts are the standard's.
TEST(Jbig2HuffmanTest, StandardTablesAreCompletePrefixCodes) {
  const uint32_t kCounts[15] = {5, 8, 9, 7, 8, 14, 15, 21, 22, 21, 14, 14, 14, 7, 13};
  const bool kOob[15] = {false, true, true, false, false, false, false, true, true, true,
                         false, false, false, false, false};
  for (int32_t n = 1; n <= 15; ++n) {
    const JBig2StandardTable& table = JBig2_GetStandardTable(n);
    EXPECT_EQ(table.count, kCounts[n - 1]) << "B." << n;
    EXPECT_EQ(table.HTOOB, kOob[n - 1]) << "B." << n;
    double kraft = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
      if (table.lines[i].PREFLEN > 0) kraft += std::ldexp(1.0, -table.lines[i].PREFLEN);
    }
    EXPECT_EQ(kraft, 1.0) << "B." << n;
    const uint32_t lower = table.count - (table.HTOOB ? 3 : 2);
    EXPECT_EQ(table.lines[lower].RANGELEN, 32) << "B." << n;
    EXPECT_EQ(table.lines[lower + 1].RANGELEN, 32) << "B." << n;
  }
}

TEST(Jbig2HuffmanTest, DecodesStandardTables) {
  RecordingModule module;
  const struct {
    int32_t table;
    uint64_t code;
    int code_bits;
    int32_t result, value;
  } cases[] = {
      {1, 0b0'0101, 5, 0, 5},                       // 0 + 4 bits
      {1, 0b10'00000100, 10, 0, 20},                // 16 + 8 bits
      {1, (0b111ull << 32) | 7, 35, 0, 65815},      // upper range line
      {2, 0b111111, 6, 1, 0},                       // out-of-band: no range bits read
      {2, (0b111110ull << 32) | 5, 38, 0, 80},
      {3, (0b11111111ull << 32) | 5, 40, 0, -262},  // lower range line: below -256
      {3, 0b11111110'00000000, 16, 0, -256},
      {15, 0b0, 1, 0, 0},
      {15, (0b1111110ull << 32) | 1, 39, 0, -26},
      {14, 0b100, 3, 0, -2},
  };
  for (const auto& c : cases) {
    CJBig2_CodeTable* table = CJBig2_CodeTable::CreateStandard(&module, c.table);
    ASSERT_NE(table, nullptr);
    BitWriter bits;
    bits.Put(c.code, c.code_bits);
    const Decoding d = DecodeAll(table, bits.bytes, 1)[0];
    EXPECT_EQ(d.result, c.result) << "B." << c.table << " " << c.code_bits;
    if (c.result == 0) {
      EXPECT_EQ(d.value, c.value) << "B." << c.table << " " << c.code_bits;
    }
    CJBig2_CodeTable::Destroy(table);
  }
}

Bytes TableSegment(uint8_t flags, int32_t low, int32_t high, const std::vector<std::pair<uint32_t, uint32_t>>& lines,
                   int htps, int htrs, const std::vector<uint32_t>& tail) {
  Bytes out = {flags};
  jbig2_test::PutU32(out, static_cast<uint32_t>(low));
  jbig2_test::PutU32(out, static_cast<uint32_t>(high));
  BitWriter bits;
  for (const auto& line : lines) {
    bits.Put(line.first, htps);
    bits.Put(line.second, htrs);
  }
  for (uint32_t preflen : tail) bits.Put(preflen, htps);
  out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
  return out;
}

// A user table with an out-of-band line: lines for 0..3, 4..7 and 8..9, then
// the lower and upper range lines and the out-of-band line last.
TEST(Jbig2HuffmanTest, TablesSegmentWithOutOfBand) {
  RecordingModule module;
  // HTOOB 1, HTPS 3 (field 2), HTRS 2 (field 1).
  const Bytes segment = TableSegment(0x01 | (2 << 1) | (1 << 4), 0, 10, {{1, 2}, {2, 2}, {3, 1}}, 3, 2, {4, 5, 5});
  CJBig2_BitReader reader(&module, segment.data(), static_cast<uint32_t>(segment.size()));
  CJBig2_CodeTable* table = CJBig2_CodeTable::CreateFromSegment(&module, &reader);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table->IsValid());
  ASSERT_EQ(table->count, 6u);
  EXPECT_EQ(table->lines[3].RANGELOW, -1);
  EXPECT_EQ(table->lines[4].RANGELOW, 10);
  EXPECT_EQ(table->LowerRangeIndex(), 3);

  BitWriter bits;
  bits.Put(0b0'11, 3);                        // 3
  bits.Put(0b10'01, 4);                       // 5
  bits.Put(0b110'1, 4);                       // 9
  bits.Put((0b1110ull << 32) | 5, 36);        // lower: -1 - 5
  bits.Put((0b11110ull << 32) | 7, 37);       // upper: 10 + 7
  bits.Put(0b11111, 5);                       // out-of-band
  const std::vector<Decoding> got = DecodeAll(table, bits.bytes, 6);
  const Decoding expected[] = {{0, 3}, {0, 5}, {0, 9}, {0, -6}, {0, 17}, {1, 0}};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].result, expected[i].result) << i;
    if (expected[i].result == 0) {
      EXPECT_EQ(got[i].value, expected[i].value) << i;
    }
  }
  // Data that ends before a prefix is complete is a failure.
  EXPECT_EQ(DecodeAll(table, Bytes{}, 1)[0].result, -1);
  CJBig2_CodeTable::Destroy(table);
}

// Tables segments that would have looped, overflowed or built codes wider
// than 32 bits: each ends as a table marked invalid, or a sound one.
TEST(Jbig2HuffmanTest, HostileTablesSegments) {
  const struct {
    const char* name;
    Bytes segment;
    bool valid;
    uint32_t lines;
  } cases[] = {
      // Lines of range length 0 cover one value each: two billion of them
      // would be needed, and the data ends after a few.
      {"data ends in the line loop", TableSegment(0x00, 0, 0x7FFFFFFF, {{1, 0}, {1, 0}, {1, 0}}, 1, 1, {}), false, 0},
      {"header cut short", Bytes{0x00, 0, 0, 0}, false, 0},
      // CURRANGELOW passes the 32-bit range after the first line.
      {"range low past 32 bits",
       TableSegment(0x0E | 0x40 | 0x30, 0x7FFFFFF0, 0x7FFFFFFF, {{1, 31}}, 8, 8, {2, 2}), true, 3},
      {"prefix length 40", TableSegment(0x0E | 0x70, 0, 4, {{40, 2}}, 8, 8, {1, 1}), false, 0},
      {"lower line prefix 33", TableSegment(0x0E | 0x70, 0, 4, {{1, 2}}, 8, 8, {33, 1}), false, 0},
  };
  for (const auto& c : cases) {
    RecordingModule module;
    CJBig2_BitReader reader(&module, c.segment.data(), static_cast<uint32_t>(c.segment.size()));
    CJBig2_CodeTable* table = CJBig2_CodeTable::CreateFromSegment(&module, &reader);
    ASSERT_NE(table, nullptr) << c.name;
    EXPECT_EQ(table->IsValid(), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(table->count, c.lines) << c.name;
    }
    CJBig2_CodeTable::Destroy(table);
  }
}

}  // namespace
