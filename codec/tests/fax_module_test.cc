#include "codec/fax_module.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/fax_decoder.h"
#include "codec/scanline_decoder.h"
#include "codec/tests/fax_reference.h"
#include "codec/tests/libtiff_ccitt.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"

namespace {

using codec_test::Bytes;
using codec_test::Take;

// Bytes from a text of 0s and 1s (spaces ignored), the last byte completed
// with zeros.
Bytes FromBits(const std::string& text) {
  Bytes bytes;
  int count = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return bytes;
}

struct FaxParams {
  int32_t k = -1;
  bool end_of_line = false;
  bool byte_align = false;
  bool black_is_1 = false;
  int32_t columns = 8;
  int32_t rows = 1;
};

ICodec_ScanlineDecoder* MakeDecoder(const Bytes& source, const FaxParams& p) {
  CCodec_FaxModule module;
  return module.CreateDecoder(source.data(), static_cast<uint32_t>(source.size()), p.columns, p.rows, p.k,
                              p.end_of_line, p.byte_align, p.black_is_1, 0, 0);
}

// Every row the decoder gives (pitch bytes each), up to the first null.
std::vector<Bytes> DecodeRows(const Bytes& source, const FaxParams& p) {
  std::vector<Bytes> rows;
  ICodec_ScanlineDecoder* decoder = MakeDecoder(source, p);
  if (!decoder) return rows;
  const int32_t pitch = static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch();
  for (int32_t y = 0; y < p.rows; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) break;
    rows.emplace_back(row, row + pitch);
  }
  delete decoder;
  return rows;
}

Bytes EncodeG4(const Bytes& image, int32_t width, int32_t height, int32_t pitch) {
  CCodec_FaxModule module;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(module.EncodeG4(image.data(), width, height, pitch, &out, &size));
  return Take(out, size);
}

TEST(FaxDecoderTest, EdgeCases) {
  const struct {
    const char* name;
    const char* bits;
    FaxParams params;
    std::vector<uint8_t> first_bytes;  // of each row; the rest of a row is white
  } cases[] = {
      {"an all-white T.6 row is the single code 1", "1 1", {-1, false, false, false, 8, 2}, {0xFF, 0xFF}},
      {"T.6 rows against the row above", "001 0111 0010 1 1", {-1, false, false, false, 8, 2}, {0xC0, 0xC0}},
      {"an EOL of 11 zeros and a 1 is skipped", "000000000001 0111 0010", {0, false, false, false, 8, 1}, {0xC0}},
      {"10 zeros and a 1 are data, which matches no code: 12 bits go, and the row ends after the next 1",
       "00000000001 0 1 0111 0010", {0, false, false, false, 8, 2}, {0xFF, 0xC0}},
      {"a tag bit 1 selects 1-D, 0 selects 2-D", "1 0111 0010 0 1 1", {2, false, false, false, 8, 2}, {0xC0, 0xC0}},
      {"a one-dimensional row: white 2, black 6", "0111 0010", {0, false, false, false, 8, 1}, {0xC0}},
      {"fill bits with a 1 turn byte alignment off for the rest", "10011 000 00110101 000101 10011 0111 0010",
       {0, false, true, false, 8, 4}, {0xFF, 0x00, 0xFF, 0xC0}},
      {"BlackIs1 inverts the row with its pad bits", "1", {-1, false, false, true, 5, 1}, {0x00}},
      {"BlackIs1 off leaves the pad bits white", "1", {-1, false, false, false, 5, 1}, {0xFF}},
      {"an EOL after each row", "0111 0010 000000000001 10011", {0, true, false, false, 8, 2}, {0xC0, 0xFF}},
      {"rows after the data are null", "11111111", {-1, false, false, false, 8, 10}, Bytes(8, 0xFF)},
      {"a row begun in the last fill bits decodes nothing: the data has ended", "1", {-1, false, false, false, 8, 3},
       {0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> rows = DecodeRows(FromBits(c.bits), c.params);
    ASSERT_EQ(rows.size(), c.first_bytes.size());
    for (size_t y = 0; y < rows.size(); ++y) {
      EXPECT_EQ(rows[y][0], c.first_bytes[y]) << "row " << y;
      for (size_t i = 1; i < rows[y].size(); ++i) EXPECT_EQ(rows[y][i], c.params.black_is_1 ? 0x00 : 0xFF);
    }
  }
}

// A pass over the image that turned alignment off must not change the next
// pass: going back to a row decodes it as the first pass did.
TEST(FaxDecoderTest, RewindRestoresByteAlignment) {
  const Bytes source = FromBits("10011 000 00110101 000101 10011 0111 0010");
  ICodec_ScanlineDecoder* decoder = MakeDecoder(source, {0, false, true, false, 8, 4});
  ASSERT_NE(decoder, nullptr);
  for (int32_t y = 0; y < 4; ++y) ASSERT_NE(decoder->GetScanline(y), nullptr);
  // Row 1 starts after the aligned fill of row 0; read from inside the fill
  // it would be white.
  EXPECT_EQ(decoder->GetScanline(1)[0], 0x00);
  EXPECT_EQ(decoder->GetScanline(3)[0], 0xC0);
  delete decoder;
}

// Damaged one-dimensional rows, worked out by hand from the rule for a bit
// sequence that matches no code: the code's bits up to the table's longest
// length (12 white, 13 black) are consumed, reading goes on up to and past
// the next 1 bit, and the row ends with what it had decoded. Rows 8 pixels
// wide, K 0, two asked for.
TEST(FaxDecoderTest, DamagedOneDimensionalRows) {
  const struct {
    const char* name;
    const char* bits;
    std::vector<uint8_t> rows;  // 1 = white
  } cases[] = {
      // 0000 0000 1010 is no white code; the next 1 after those 12 bits is
      // bit 13. Row 1: white 2, black 6.
      {"a bad white code", "00000000 1010 0 1  0111 0010", {0xFF, 0xC0}},
      // White 2, then 13 bits that are no black code; the next 1 after them
      // is the third bit on. The black run never ended: row 0 is white.
      // Row 1: white 3, black 3, white 2.
      {"a bad black code after a white run", "0111 00000000 10101 001  1000 10 0111", {0xFF, 0xE3}},
      // White 3, then the data ends inside a black code: there is no row 1.
      {"the data ending in a bad code", "1000 000000", {0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> rows = DecodeRows(FromBits(c.bits), {0, false, false, false, 8, 2});
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t y = 0; y < rows.size(); ++y) EXPECT_EQ(rows[y][0], c.rows[y]) << "row " << y;
  }
}

// The coded data ends at its last bit, at two EOLs in a row (T.6 EOFB, T.4
// RTC; in mixed coding each EOL of the RTC has its tag bit), and where a row
// would begin in the last byte's fill bits: rows asked for from there on are
// null, however many are asked for.
TEST(FaxDecoderTest, RowsEndWithTheCodedData) {
  const std::string eol = "000000000001";
  const std::string row = "0111 0010";  // white 2, black 6
  const std::string g4 = "001 0111 0010 1 1";  // the same row, horizontal mode, then again (vertical 0 twice)
  std::string rtc;
  std::string rtc_tagged;
  for (int i = 0; i < 6; ++i) {
    rtc += eol;
    rtc_tagged += eol + "1";
  }
  const struct {
    const char* name;
    std::string bits;
    FaxParams params;
    size_t rows;
  } cases[] = {
      {"T.6 rows, then EOFB", g4 + eol + eol, {-1, false, false, false, 8, 10}, 2},
      {"T.6 rows, then EOFB, asking for EOLs", g4 + eol + eol, {-1, true, false, false, 8, 10}, 2},
      {"T.4 rows after EOLs, then RTC", eol + row + eol + row + rtc, {0, false, false, false, 8, 10}, 2},
      {"the same, asking for EOLs", eol + row + eol + row + rtc, {0, true, false, false, 8, 10}, 2},
      {"mixed coding, then RTC with tag bits", eol + "1" + row + eol + "0 1 1" + rtc_tagged,
       {2, false, false, false, 8, 10}, 2},
      {"fill bits after the last row", row + "0000000", {0, false, false, false, 8, 10}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> rows = DecodeRows(FromBits(c.bits), c.params);
    ASSERT_EQ(rows.size(), c.rows);
    for (const Bytes& r : rows) EXPECT_EQ(r[0], 0xC0);
  }
}

TEST(FaxDecoderTest, Geometry) {
  CCodec_FaxModule module;
  const Bytes source = FromBits("1 1 1");
  // Columns and Rows 0 take the width and height; pitch in whole 32-bit words.
  ICodec_ScanlineDecoder* decoder =
      module.CreateDecoder(source.data(), static_cast<uint32_t>(source.size()), 33, 3, -1, false, false, false, 0, 0);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->GetOutputWidth(), 33);
  EXPECT_EQ(decoder->GetOutputHeight(), 3);
  EXPECT_EQ(decoder->GetComponentCount(), 1);
  EXPECT_EQ(decoder->GetBitsPerComponent(), 1);
  EXPECT_EQ(static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch(), 8);
  EXPECT_EQ(decoder->GetSourceOffset(), 0);
  ASSERT_NE(decoder->GetScanline(1), nullptr);
  EXPECT_EQ(decoder->GetSourceOffset(), 1);  // two bits read
  delete decoder;
  decoder = module.CreateDecoder(source.data(), 1, 33, 3, -1, false, false, false, 100, 7);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->GetOutputWidth(), 100);
  EXPECT_EQ(decoder->GetOutputHeight(), 7);
  EXPECT_EQ(static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch(), 16);
  delete decoder;

  // Sizes that give no rows are refused.
  const struct {
    int32_t width, height, columns, rows;
  } refused[] = {{0, 5, 0, 0}, {5, 0, 0, 0}, {5, 5, -1, 0}, {5, 5, 0, -3}, {INT32_MIN, 5, 0, 0}};
  for (const auto& r : refused) {
    EXPECT_EQ(module.CreateDecoder(source.data(), 1, r.width, r.height, -1, false, false, false, r.columns, r.rows),
              nullptr);
  }
  EXPECT_EQ(module.CreateDecoder(nullptr, 4, 8, 8, -1, false, false, false, 0, 0), nullptr);
}

// The widest rows: the pitch is worked out in 64 bits ((INT32_MAX + 31) / 32 *
// 4 bytes, not a wrapped value), and when memory cannot hold the row the
// decoder is refused without leaking.
TEST(FaxDecoderTest, WidestRowsAreAskedForInFull) {
  CCodec_FaxModule module;
  const Bytes source = FromBits("1");
  ScopedHeapFault heap;
  heap.SetLimit(size_t{1} << 20);
  EXPECT_EQ(module.CreateDecoder(source.data(), 1, INT32_MAX, INT32_MAX, -1, false, false, false, 0, 0), nullptr);
  bool asked = false;
  for (size_t size : heap.sizes) asked |= size == (size_t{INT32_MAX} + 31) / 32 * 4;
  EXPECT_TRUE(asked);
  EXPECT_EQ(heap.allocations - heap.failures, heap.releases);
}

TEST(FaxDecoderTest, FailedAllocationsGiveNoDecoder) {
  CCodec_FaxModule module;
  const Bytes source = FromBits("1");
  for (int successes = 0; successes < 5; ++successes) {
    ScopedHeapFault heap;
    heap.FailAfter(successes);
    ICodec_ScanlineDecoder* decoder = module.CreateDecoder(source.data(), 1, 8, 8, -1, false, false, false, 0, 0);
    EXPECT_EQ(decoder == nullptr, successes < 4) << successes;  // decoder, row, two change lists
    delete decoder;
    EXPECT_EQ(heap.allocations - heap.failures, heap.releases);
  }
}

TEST(FaxG4DecodeTest, Parameters) {
  const Bytes source = FromBits("001 0111 0010 1 1");  // a row 0xC0, then its copy
  struct Call {
    const char* name;
    const uint8_t* source;
    uint32_t size;
    int64_t position;
    int width, height, pitch;
    bool ok;
  };
  const Call calls[] = {
      {"default pitch", source.data(), 2, 0, 8, 2, 0, true},
      {"wider pitch", source.data(), 2, 0, 8, 2, 3, true},
      {"no rows", source.data(), 2, 0, 8, 0, 0, true},
      {"position at the end: white rows", source.data(), 2, 16, 8, 2, 0, true},
      {"pitch below the row", source.data(), 2, 0, 9, 2, 1, false},
      {"negative pitch", source.data(), 2, 0, 8, 2, -1, false},
      {"no width", source.data(), 2, 0, 0, 2, 0, false},
      {"negative height", source.data(), 2, 0, 8, -1, 0, false},
      {"negative position", source.data(), 2, -1, 8, 2, 0, false},
      {"position past the end", source.data(), 2, 17, 8, 2, 0, false},
      {"no source", nullptr, 2, 0, 8, 2, 0, false},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    Bytes dest(8, 0x5A);
    int64_t position = c.position;
    EXPECT_EQ(FaxG4Decode(c.source, c.size, &position, dest.data(), c.width, c.height, c.pitch), c.ok);
    if (!c.ok || c.height == 0) {
      EXPECT_EQ(dest, Bytes(8, 0x5A));
      EXPECT_EQ(position, c.position);
      continue;
    }
    const int pitch = c.pitch ? c.pitch : 1;
    const bool at_end = c.position == 16;
    EXPECT_EQ(dest[0], at_end ? 0xFF : 0xC0);
    EXPECT_EQ(dest[pitch], at_end ? 0xFF : 0xC0);
    EXPECT_EQ(position, at_end ? 16 : 13);
    if (pitch == 3) {
      EXPECT_EQ(dest[1], 0x5A);  // bytes between rows are the caller's
    }
  }
  EXPECT_FALSE(FaxG4Decode(source.data(), 2, nullptr, Bytes(2).data(), 8, 2, 0));
  int64_t position = 0;
  EXPECT_FALSE(FaxG4Decode(source.data(), 2, &position, nullptr, 8, 2, 0));
}

// Damaged and hostile data decode exactly as the bit-by-bit decoder does, and
// never write outside the rows: streams made by flipping and cutting our own
// coding of random images, and plain random bytes, under every parameter.
TEST(FaxDecoderTest, AgreesWithBitByBitDecoding) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int32_t width = 1 + static_cast<int32_t>(random() % (round % 4 == 0 ? 3000 : 70));
    const int32_t height = 1 + static_cast<int32_t>(random() % 12);
    const int32_t row_bytes = (width + 7) / 8;
    Bytes source;
    if (round % 3 == 2) {
      source.resize(random() % 64);
      const uint32_t bias = random() % 3;  // plain, mostly zeros, mostly ones
      for (uint8_t& byte : source) {
        byte = static_cast<uint8_t>(random());
        if (bias == 1) byte &= static_cast<uint8_t>(random());
        if (bias == 2) byte |= static_cast<uint8_t>(random());
      }
    } else {
      Bytes image(static_cast<size_t>(row_bytes) * height);
      for (uint8_t& byte : image) byte = static_cast<uint8_t>(random() % 4 ? 0xFF : random());
      source = EncodeG4(image, width, height, row_bytes);
      for (uint32_t flips = random() % 4; flips > 0 && !source.empty(); --flips) {
        source[random() % source.size()] ^= static_cast<uint8_t>(1 << (random() % 8));
      }
      if (random() % 2 && !source.empty()) source.resize(random() % source.size());
    }
    static const int32_t kKs[] = {-1, 0, 1, 3};
    const FaxParams p{kKs[random() % 4], random() % 2 == 0, random() % 2 == 0, random() % 2 == 0, width, height};
    SCOPED_TRACE(testing::Message() << "round " << round << " K " << p.k << " eol " << p.end_of_line << " align "
                                    << p.byte_align << " width " << width);

    fax_reference::Decoder reference(source.data(), static_cast<uint32_t>(source.size()), p.k, p.end_of_line,
                                     p.byte_align, p.black_is_1, width);
    ICodec_ScanlineDecoder* decoder = MakeDecoder(source, p);
    ASSERT_NE(decoder, nullptr);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* expected = reference.Next();
      const uint8_t* row = decoder->GetScanline(y);
      ASSERT_EQ(row == nullptr, expected == nullptr) << "row " << y;
      if (!row) break;
      ASSERT_EQ(Bytes(row, row + reference.pitch()), Bytes(expected, expected + reference.pitch())) << "row " << y;
      ASSERT_EQ(decoder->GetSourceOffset(), (reference.position() + 7) / 8);
    }
    delete decoder;

    const int64_t start = source.empty() ? 0 : static_cast<int64_t>(random() % (source.size() * 8));
    Bytes expected;
    const int64_t expected_end = fax_reference::G4Decode(source.data(), static_cast<uint32_t>(source.size()), start,
                                                         width, height, &expected);
    Bytes dest(expected.size() + 1, 0x5A);  // a guard byte after the rows
    int64_t position = start;
    ASSERT_TRUE(FaxG4Decode(source.data(), static_cast<uint32_t>(source.size()), &position, dest.data(), width,
                            height, 0));
    EXPECT_EQ(dest.back(), 0x5A);
    dest.pop_back();
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(position, expected_end);
  }
}

// Hand-made hostile rows: codes that would move a0 back or before the row,
// vertical codes past the width, pass mode from the start of a row on a
// black reference, extension codes, an EOL inside a row. The rows stay whole.
TEST(FaxG4DecodeTest, HostileCodesStayInsideTheRow) {
  const struct {
    const char* name;
    const char* bits;
  } cases[] = {
      {"left 3 at column 0", "001 00110101 010 1  0000010 0000010 0000010"},
      {"vertical right past the width", "0000011 0000011 0000011 0000011 0000011"},
      {"left after right", "011 0000010 0000010"},
      {"pass from the start", "001 00110101 0000110111 0001 0001 0001 1"},
      {"extension codes", "0000001111 0000001000 1"},
      {"EOL inside a row", "011 000000000001 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = FromBits(std::string(c.bits) + c.bits);
    for (int width : {1, 5, 8, 40}) {
      Bytes expected;
      const int64_t end = fax_reference::G4Decode(source.data(), static_cast<uint32_t>(source.size()), 0, width, 4,
                                                  &expected);
      Bytes dest(expected.size() + 1, 0x5A);
      int64_t position = 0;
      ASSERT_TRUE(FaxG4Decode(source.data(), static_cast<uint32_t>(source.size()), &position, dest.data(), width, 4,
                              0));
      EXPECT_EQ(dest.back(), 0x5A);
      dest.pop_back();
      EXPECT_EQ(dest, expected) << width;
      EXPECT_EQ(position, end) << width;
    }
  }
}

// A run of 2560 make-up codes whose sum passes 32 bits saturates at the row:
// the row is white, and the next row is read where the codes end.
TEST(FaxG4DecodeTest, MakeUpCodesPastThirtyTwoBits) {
  constexpr int64_t kCodes = 900000;  // 2560 x 900000 > 2^31
  Bytes source;
  std::string tail = "001";
  for (int64_t i = 0; i < kCodes; ++i) tail += "000000011111";
  tail += "00110101 0000110111 011";  // white 0 ends the run, black 0; then right 1 on row 2
  source = FromBits(tail);
  Bytes rows(2, 0);
  int64_t position = 0;
  ASSERT_TRUE(FaxG4Decode(source.data(), static_cast<uint32_t>(source.size()), &position, rows.data(), 8, 2, 0));
  EXPECT_EQ(rows[0], 0xFF);
  EXPECT_EQ(position, 3 + 12 * kCodes + 8 + 10 + 3);
  EXPECT_EQ(rows[1], 0xFF);  // right 1 of b1 = 8 ends the row
}

TEST(FaxEncodeTest, EdgeCases) {
  // Two all-white rows against all-white references: one bit 1 each.
  EXPECT_EQ(EncodeG4(Bytes(2 * 4, 0xFF), 30, 2, 4), FromBits("1 1"));
  // A first row of 3000 white pixels, then 100 black: horizontal mode, one
  // 2560 code, the white make-up code of 384 and the terminating code of 56,
  // then black 64 + 36.
  const int32_t width = 3100;
  Bytes row((width + 7) / 8, 0xFF);
  for (int32_t x = 3000; x < width; ++x) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  EXPECT_EQ(EncodeG4(row, width, 1, static_cast<int32_t>(row.size())),
            FromBits("001 000000011111 00110111 01011001 0000001111 000011010100"));
  // ..XXXX.. then ...XXXX. then ........ : horizontal mode, then vertical
  // right 1 twice, then pass mode; V0 ends each row.
  EXPECT_EQ(EncodeG4({0xC3, 0xE1, 0xFF}, 8, 3, 1), FromBits("001 0111 011 1  011 011 1  0001 1"));
}

TEST(FaxEncodeTest, Failures) {
  CCodec_FaxModule module;
  const Bytes image(64, 0x0F);
  const struct {
    const uint8_t* source;
    int32_t width, height, pitch;
  } refused[] = {{nullptr, 8, 8, 1}, {image.data(), 0, 8, 1}, {image.data(), 8, 0, 1}, {image.data(), 9, 8, 1},
                 {image.data(), 8, 8, -1}};
  for (const auto& r : refused) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_FALSE(module.EncodeG4(r.source, r.width, r.height, r.pitch, &out, &size));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
  }
  // Memory running out at each allocation: the change lists, then the output.
  for (int successes = 0; successes < 3; ++successes) {
    ScopedHeapFault heap;
    heap.FailAfter(successes);
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_FALSE(module.EncodeG4(image.data(), 64, 8, 8, &out, &size)) << successes;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(heap.allocations + heap.reallocations - heap.failures, heap.releases);
  }
}

// ---- Our coding, decoded by libtiff ----

// libtiff's decoding of G4 data wrapped in a one-strip TIFF (min-is-white, so
// its rows are 1 = black), with any error or warning it reported.
struct LibtiffResult {
  Bytes rows;  // (width + 7) / 8 bytes each
  std::string messages;
};

std::string* g_messages = nullptr;

void CollectMessage(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof(text), format, args);
  if (g_messages) *g_messages += std::string(module ? module : "") + ": " + text + "\n";
}

LibtiffResult LibtiffDecodeG4(const Bytes& coded, int32_t width, int32_t height) {
  LibtiffResult result;
  g_messages = &result.messages;
  const TIFFErrorHandler old_error = TIFFSetErrorHandler(CollectMessage);
  const TIFFErrorHandler old_warning = TIFFSetWarningHandler(CollectMessage);
  const std::string path = codec_test::WriteOneStripTiff(width, height, COMPRESSION_CCITTFAX4, 0, coded, true);
  TIFF* in = TIFFOpen(path.c_str(), "r");
  result.rows.assign(static_cast<size_t>((width + 7) / 8) * height, 0);
  if (in) {
    TIFFReadEncodedStrip(in, 0, result.rows.data(), static_cast<tmsize_t>(result.rows.size()));
    TIFFClose(in);
  }
  std::remove(path.c_str());
  TIFFSetErrorHandler(old_error);
  TIFFSetWarningHandler(old_warning);
  g_messages = nullptr;
  return result;
}

// The image's pixels with 1 = white and pad bits set, as our decoders leave
// them; `black_is_1` rows are inverted first.
Bytes Normalised(const Bytes& rows, int32_t width, int32_t height, bool black_is_1) {
  const int32_t row_bytes = (width + 7) / 8;
  Bytes out(rows);
  const uint8_t pad = static_cast<uint8_t>(width % 8 ? 0xFF >> (width % 8) : 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * row_bytes;
    if (black_is_1) {
      for (int32_t i = 0; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
    row[row_bytes - 1] |= pad;
  }
  return out;
}

void CheckRoundTrip(const Bytes& image, int32_t width, int32_t height, const char* what) {
  SCOPED_TRACE(what);
  const int32_t row_bytes = (width + 7) / 8;
  const Bytes coded = EncodeG4(image, width, height, row_bytes);
  const Bytes expected = Normalised(image, width, height, false);
  const LibtiffResult libtiff = LibtiffDecodeG4(coded, width, height);
  EXPECT_EQ(libtiff.messages, "");
  EXPECT_TRUE(Normalised(libtiff.rows, width, height, true) == expected) << "libtiff decodes something else";
  // Our decoders read it back too.
  Bytes rows(expected.size());
  int64_t position = 0;
  ASSERT_TRUE(FaxG4Decode(coded.data(), static_cast<uint32_t>(coded.size()), &position, rows.data(), width, height, 0));
  EXPECT_TRUE(rows == expected);
  EXPECT_EQ((position + 7) / 8, static_cast<int64_t>(coded.size()));
  ICodec_ScanlineDecoder* decoder = MakeDecoder(coded, {-1, false, false, true, width, height});
  ASSERT_NE(decoder, nullptr);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    ASSERT_NE(row, nullptr);
    Bytes line(row, row + row_bytes);
    EXPECT_TRUE(Normalised(line, width, 1, true) == Bytes(expected.begin() + y * row_bytes,
                                                           expected.begin() + (y + 1) * row_bytes))
        << "row " << y;
  }
  delete decoder;
}

void SetBlack(Bytes& image, int32_t row_bytes, int32_t x, int32_t y) {
  image[static_cast<size_t>(y) * row_bytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

// Every white run from 0 and every black run from 1 up to twice 2560 and
// more, each in horizontal mode (the rows between are white).
TEST(FaxEncodeTest, EveryRunLengthThroughLibtiff) {
  constexpr int32_t kLongest = 2 * 2560 + 130;
  constexpr int32_t kWidth = kLongest + 10;
  constexpr int32_t kHeight = 2 * kLongest;
  constexpr int32_t kRowBytes = (kWidth + 7) / 8;
  Bytes image(static_cast<size_t>(kRowBytes) * kHeight, 0xFF);
  for (int32_t i = 0; i < kLongest; ++i) {
    for (int32_t x = i; x < kLongest; ++x) SetBlack(image, kRowBytes, x, 2 * i + 1);  // white i, black kLongest - i
  }
  CheckRoundTrip(image, kWidth, kHeight, "runs");
}

TEST(FaxEncodeTest, ImagesThroughLibtiff) {
  std::mt19937 random(11);
  for (int32_t width : {1, 7, 8, 9, 33, 250, 1731}) {
    const int32_t height = 37;
    const int32_t row_bytes = (width + 7) / 8;
    Bytes noise(static_cast<size_t>(row_bytes) * height);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    CheckRoundTrip(noise, width, height, "noise");
    // Blocks and strokes that shift a little from row to row, as on a page:
    // vertical, pass and horizontal modes all occur.
    Bytes shapes(static_cast<size_t>(row_bytes) * height, 0xFF);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const int32_t shift = (y * 3) / 5;
        if (((x + shift) / 6) % 4 == 1 || (x % 97 > 40 && x % 97 < 44 + y % 5) || (y % 13 == 0 && x % 29 > 3)) {
          SetBlack(shapes, row_bytes, x, y);
        }
      }
    }
    CheckRoundTrip(shapes, width, height, "shapes");
  }
  CheckRoundTrip(Bytes(4 * 3, 0x00), 32, 3, "all black");
}

// ---- libtiff's coding, decoded by ours ----

// G3 data as libtiff writes it (an EOL before every row), with and without
// fill bits that end each EOL on a byte boundary, one- and two-dimensional,
// G4 data ending with EOFB, and modified Huffman rows (byte-aligned, no
// EOLs): decoded with every EndOfLine and EncodedByteAlign that describe
// them, each gives the image and exactly its rows, at every bit alignment the
// rows end on. Blank rows of the widest images begin with a make-up code of
// seven leading zeros, which the padding before it must not turn into an EOL.
TEST(FaxDecoderTest, LibtiffCodingWithEveryDescribingParameter) {
  std::mt19937 random(5);
  for (int32_t width : {13, 64, 300, 1731, 2600}) {
    const int32_t height = 23;
    const int32_t row_bytes = (width + 7) / 8;
    Bytes image(static_cast<size_t>(row_bytes) * height, 0x00);  // 1 = black
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (y % 4 == 3) break;  // blank
        if (((x + y * 3) / (1 + y % 7)) % 5 == 1 || random() % 29 == 0) {
          image[static_cast<size_t>(y) * row_bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    const Bytes black1 = Normalised(image, width, height, true);  // 1 = white, as our rows without BlackIs1
    const struct {
      const char* name;
      uint16_t compression;
      uint32_t options;
      int32_t k;
      std::vector<bool> end_of_line, byte_align;
    } codings[] = {
        {"G3 1-D", COMPRESSION_CCITTFAX3, 0, 0, {false, true}, {false}},
        {"G3 1-D with fill", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, 0, {false, true}, {false, true}},
        {"G3 2-D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 2, {false, true}, {false}},
        {"G3 2-D with fill", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, 2, {false, true},
         {false, true}},
        {"G4", COMPRESSION_CCITTFAX4, 0, -1, {false}, {false}},
        {"modified Huffman", COMPRESSION_CCITTRLE, 0, 0, {false}, {true}},
    };
    for (const auto& coding : codings) {
      const Bytes coded = codec_test::LibtiffEncode(image, width, height, coding.compression, coding.options);
      ASSERT_FALSE(coded.empty());
      for (bool end_of_line : coding.end_of_line) {
        for (bool byte_align : coding.byte_align) {
          SCOPED_TRACE(testing::Message() << coding.name << " width " << width << " EndOfLine " << end_of_line
                                          << " EncodedByteAlign " << byte_align);
          const std::vector<Bytes> rows =
              DecodeRows(coded, {coding.k, end_of_line, byte_align, false, width, height + 10});
          ASSERT_EQ(rows.size(), static_cast<size_t>(height));
          Bytes decoded;
          for (const Bytes& row : rows) decoded.insert(decoded.end(), row.begin(), row.begin() + row_bytes);
          EXPECT_TRUE(Normalised(decoded, width, height, false) == black1);
        }
      }
    }
  }
}

}  // namespace
