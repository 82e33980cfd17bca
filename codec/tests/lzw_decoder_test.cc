#include "codec/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/flate_module.h"
#include "core/tests/heap_fault.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Codes written most significant bit first, each with its own width.
struct Code {
  uint32_t value;
  int width;
};

Bytes Pack(const std::vector<Code>& codes) {
  Bytes out;
  uint64_t bits = 0;
  int count = 0;
  for (const Code& code : codes) {
    bits = (bits << code.width) | code.value;
    count += code.width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits >> (count - 8)));
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits << (8 - count)));
  return out;
}

// `n` literal codes 0, 1, 2, ... (each adds a table entry after the first),
// growing to 10 bits after code number `switch_after`, then the end code.
Bytes Literals(int n, int switch_after) {
  std::vector<Code> codes;
  for (int i = 0; i < n; ++i) codes.push_back({static_cast<uint32_t>(i % 256), i < switch_after ? 9 : 10});
  codes.push_back({257, n < switch_after ? 9 : 10});
  return Pack(codes);
}

int32_t DecodeLzw(const Bytes& source, bool early_change, Bytes* out) {
  CCodec_FlateModule module;
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  const int32_t consumed = module.DecodeToBuffer(true, source.data(), static_cast<uint32_t>(source.size()),
                                                 early_change, 0, 0, 0, 0, 0, &buffer, &size);
  out->assign(buffer, buffer + size);
  if (buffer) {
    EXPECT_EQ(buffer[size], 0);  // terminated
  }
  ZV_Release(buffer, 0);
  return consumed;
}

TEST(LzwDecoderTest, EarlyChangeWidensOneCodeSooner) {
  Bytes expected;
  for (int i = 0; i < 300; ++i) expected.push_back(static_cast<uint8_t>(i % 256));
  // With early change the entry for code 510 (the 253rd) brings 10 bits, so
  // the 255th code is the first wide one; without, the 256th.
  const struct {
    int switch_after;
    bool early_change;
    bool matches;
  } cases[] = {{254, true, true}, {255, false, true}, {255, true, false}, {254, false, false}};
  for (const auto& c : cases) {
    Bytes out;
    DecodeLzw(Literals(300, c.switch_after), c.early_change, &out);
    EXPECT_EQ(out == expected, c.matches) << c.switch_after << " " << c.early_change;
  }
}

TEST(LzwDecoderTest, CodeStreams) {
  const struct {
    const char* name;
    std::vector<Code> codes;
    int32_t consumed;  // -1: refused
    Bytes expected;
  } cases[] = {
      // The code not yet in the table: the previous string and its first byte.
      {"KwKwK", {{65, 9}, {258, 9}, {257, 9}}, 4, {65, 65, 65}},
      {"table string", {{65, 9}, {66, 9}, {258, 9}, {259, 9}, {257, 9}}, 6, {65, 66, 65, 66, 66, 65}},
      {"clear resets", {{65, 9}, {256, 9}, {66, 9}, {258, 9}, {257, 9}}, 6, {65, 66, 66, 66}},
      {"no end code", {{1, 9}, {2, 9}}, 3, {1, 2}},
      {"bytes after the end", {{7, 9}, {257, 9}, {0x1FF, 9}, {0x1FF, 9}}, 3, {7}},
      {"table code first", {{258, 9}, {65, 9}}, -1, {}},
      {"table code after a clear", {{65, 9}, {256, 9}, {259, 9}}, -1, {}},
      {"only an end code", {{257, 9}}, -1, {}},
      {"under nine bits", {{0xFF, 8}}, -1, {}},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(DecodeLzw(Pack(c.codes), true, &out), c.consumed) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(LzwDecoderTest, OutputLimits) {
  // KwKwK codes grow each string by one: 1 + 2 + ... + 30 bytes.
  std::vector<Code> codes = {{0, 9}};
  for (uint32_t code = 258; code < 258 + 29; ++code) codes.push_back({code, 9});
  codes.push_back({257, 9});
  const Bytes source = Pack(codes);
  const auto size = static_cast<uint32_t>(source.size());
  CCodec_LzwDecoder decoder(true);
  uint64_t length = 0;
  uint32_t consumed = 0;
  EXPECT_EQ(decoder.Decode(source.data(), size, nullptr, UINT64_MAX, &length, &consumed), CCodec_LzwDecoder::kOk);
  EXPECT_EQ(length, 465u);
  Bytes buffer(465);
  EXPECT_EQ(decoder.Decode(source.data(), size, buffer.data(), 465, &length, &consumed), CCodec_LzwDecoder::kOk);
  EXPECT_EQ(decoder.Decode(source.data(), size, buffer.data(), 464, &length, &consumed),
            CCodec_LzwDecoder::kOutputFull);
  EXPECT_EQ(decoder.Decode(source.data(), size, nullptr, 100, &length, &consumed), CCodec_LzwDecoder::kOutputFull);
  uint8_t* grown = nullptr;
  EXPECT_EQ(decoder.DecodeToNewBuffer(source.data(), size, 464, &grown, &length, &consumed),
            CCodec_LzwDecoder::kOutputFull);
  ZV_Release(grown, 0);
  EXPECT_EQ(decoder.DecodeToNewBuffer(source.data(), size, 465, &grown, &length, &consumed), CCodec_LzwDecoder::kOk);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(Bytes(grown, grown + length), Bytes(465, 0));
  ZV_Release(grown, 0);
}

TEST(LzwDecoderTest, FullTableStopsAddingEntries) {
  // 4000 literal codes fill the table (4094 entries less early change, codes
  // widening to 12 bits); later literals still decode.
  std::vector<Code> codes;
  Bytes expected;
  int entries = 0;
  int width = 9;
  for (int i = 0; i < 4300; ++i) {
    codes.push_back({static_cast<uint32_t>(i % 251), width});
    expected.push_back(static_cast<uint8_t>(i % 251));
    if (i > 0 && entries + 1 < 4094) {
      ++entries;
      if (entries + 1 == 254) width = 10;
      if (entries + 1 == 766) width = 11;
      if (entries + 1 == 1790) width = 12;
    }
  }
  codes.push_back({257, width});
  Bytes out;
  DecodeLzw(Pack(codes), true, &out);
  EXPECT_EQ(out, expected);
}

// Zeros as KwKwK codes until the table is full (the string of code n is n -
// 256 bytes long), then the longest string, 4095, `repeats` times.
Bytes Zeros(int repeats) {
  std::vector<Code> codes = {{0, 9}};
  int entries = 0;
  int width = 9;
  auto added = [&] {
    if (entries + 1 >= 4094) return;
    ++entries;
    if (entries + 1 == 254) width = 10;
    if (entries + 1 == 766) width = 11;
    if (entries + 1 == 1790) width = 12;
  };
  for (uint32_t code = 258; code < 4096; ++code) {
    codes.push_back({code, width});
    added();
  }
  for (int i = 0; i < repeats; ++i) {
    codes.push_back({4095, width});
    added();
  }
  codes.push_back({257, width});
  return Pack(codes);
}

// The whole-buffer decoder counts first and asks for exactly count + 1 bytes,
// so every output up to the codec's limit decodes, also past 2^30 bytes. The
// request past 1 GB is watched, not made: the test heap refuses it unmade.
TEST(LzwDecoderTest, WholeBufferAsksForTheCountedSizeOnly) {
  for (int repeats : {10, 479000}) {
    const Bytes source = Zeros(repeats);
    CCodec_LzwDecoder decoder(true);
    uint64_t count = 0;
    uint32_t consumed = 0;
    ASSERT_EQ(decoder.Decode(source.data(), static_cast<uint32_t>(source.size()), nullptr, UINT64_MAX, &count,
                             &consumed),
              CCodec_LzwDecoder::kOk);
    EXPECT_EQ(count, 3839u * 3840 / 2 + 3839u * repeats);  // 1 + 2 + ... + 3839, then the repeats
    ASSERT_LE(count, kCodecMaxDecodedSize);
    ScopedHeapFault heap;
    Bytes out;
    const int32_t result = DecodeLzw(source, true, &out);
    ASSERT_FALSE(heap.sizes.empty());
    EXPECT_EQ(*std::max_element(heap.sizes.begin(), heap.sizes.end()), count + 1) << repeats;
    EXPECT_EQ(std::count(heap.sizes.begin(), heap.sizes.end(), count + 1), 1) << repeats;
    if (count < (1u << 30)) {
      EXPECT_EQ(result, static_cast<int32_t>(source.size()));
      EXPECT_EQ(out, Bytes(count, 0));
    } else {
      EXPECT_EQ(result, -1);  // the test heap's refusal
    }
  }
}

// With a size estimate the codes are decoded once: straight into a buffer
// of the estimate when it is right, into one that grows (the table's strings
// moving with it) when it falls short, cut to the output when it was far too
// large, and never larger than the source can make. Every estimate decodes
// what counting first does.
TEST(LzwDecoderTest, AnEstimateDecodesInOnePass) {
  const Bytes source = Zeros(30);  // table strings, KwKwK codes and growth to 12 bits
  const auto size = static_cast<uint32_t>(source.size());
  CCodec_LzwDecoder decoder(true);
  uint64_t count = 0;
  uint32_t consumed = 0;
  ASSERT_EQ(decoder.Decode(source.data(), size, nullptr, UINT64_MAX, &count, &consumed), CCodec_LzwDecoder::kOk);
  const uint64_t bound = (uint64_t{size} * 8 / 9 + 1) * 4096;
  const struct {
    uint64_t estimate;
    std::vector<size_t> requests;  // every allocation and reallocation, in order
  } cases[] = {
      {count, {count + 1}},
      {count + 1, {count + 2}},
      {count * 2 + 2, {count * 2 + 3, count + 1}},  // less than half used: cut
      {count - 1, {count, count * 2 - 1}},  // short by a byte: grown, no more than doubled
      {1, {}},                              // grown over and over, at least doubling
      {uint64_t{1} << 40, {bound + 1, count + 1}},
  };
  for (const auto& c : cases) {
    ScopedHeapFault heap;
    uint8_t* out = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(decoder.DecodeToNewBuffer(source.data(), size, kCodecMaxDecodedSize, &out, &length, &consumed,
                                        c.estimate),
              CCodec_LzwDecoder::kOk)
        << c.estimate;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(length, count);
    EXPECT_EQ(consumed, size);
    EXPECT_EQ(Bytes(out, out + length), Bytes(count, 0)) << c.estimate;
    EXPECT_EQ(out[length], 0);
    if (!c.requests.empty()) {
      EXPECT_EQ(heap.sizes, c.requests) << c.estimate;
    }
    EXPECT_LE(heap.sizes.size(), 1 + 64u) << c.estimate;
    ZV_Release(out, 0);
  }
  // Through the module, strings of table codes and literals alike.
  CCodec_FlateModule module;
  const Bytes mixed = Pack({{65, 9}, {66, 9}, {258, 9}, {259, 9}, {260, 9}, {67, 9}, {262, 9}, {257, 9}});
  Bytes expected;
  ASSERT_GT(DecodeLzw(mixed, true, &expected), 0);
  for (uint32_t estimate : {1u, 3u, static_cast<uint32_t>(expected.size()), 1000u}) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(module.DecodeToBuffer(true, mixed.data(), static_cast<uint32_t>(mixed.size()), true, 0, 0, 0, 0,
                                    estimate, &out, &length),
              static_cast<int32_t>(mixed.size()));
    EXPECT_EQ(Bytes(out, out + length), expected) << estimate;
    ZV_Release(out, 0);
  }
}

// The limit holds with an estimate too, and a failed growth is no memory,
// the buffer given back.
TEST(LzwDecoderTest, AnEstimateKeepsTheLimitAndFailsCleanly) {
  const Bytes source = Zeros(30);
  const auto size = static_cast<uint32_t>(source.size());
  CCodec_LzwDecoder decoder(true);
  uint64_t count = 0;
  uint32_t consumed = 0;
  ASSERT_EQ(decoder.Decode(source.data(), size, nullptr, UINT64_MAX, &count, &consumed), CCodec_LzwDecoder::kOk);
  uint8_t* out = nullptr;
  uint64_t length = 0;
  EXPECT_EQ(decoder.DecodeToNewBuffer(source.data(), size, count - 1, &out, &length, &consumed, 100),
            CCodec_LzwDecoder::kOutputFull);
  EXPECT_LE(length, count - 1);
  ZV_Release(out, 0);
  ScopedHeapFault heap;
  heap.FailAfter(1);
  out = nullptr;
  EXPECT_EQ(decoder.DecodeToNewBuffer(source.data(), size, kCodecMaxDecodedSize, &out, &length, &consumed, 100),
            CCodec_LzwDecoder::kNoMemory);
  // What decoded before the failure comes back, whole.
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Bytes(out, out + length), Bytes(length, 0));
  EXPECT_EQ(out[length], 0);
  ZV_Release(out, 0);
}

}  // namespace
