// The MQ decoder and the integer and symbol-ID decoding procedures.
#include <gtest/gtest.h>

#include <vector>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"

namespace {

using jbig2_test::Bytes;
using jbig2_test::MqEncoder;
using jbig2_test::RecordingModule;

// The test sequence of T.88 H.2: 256 decisions, all in one context, and the
// bytes an encoder makes of them.
const Bytes kH2Decisions = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                            0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                            0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const Bytes kH2Coded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                        0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

TEST(Jbig2ArithTest, DecodesTheStandardTestSequence) {
  RecordingModule module;
  CJBig2_BitReader reader(&module, kH2Coded.data(), static_cast<uint32_t>(kH2Coded.size()));
  CJBig2_MQDecoder decoder(&module, &reader);
  CJBig2_ArithContext cx = {0, 0};
  Bytes decoded(kH2Decisions.size(), 0);
  for (size_t i = 0; i < kH2Decisions.size() * 8; ++i) {
    decoded[i / 8] |= static_cast<uint8_t>(decoder.Decode(&cx) << (7 - i % 8));
  }
  EXPECT_EQ(decoded, kH2Decisions);
  EXPECT_FALSE(decoder.IsExhausted());
  // The test encoder makes the same bytes, so streams it writes are sound.
  MqEncoder encoder;
  CJBig2_ArithContext ecx = {0, 0};
  for (size_t i = 0; i < kH2Decisions.size() * 8; ++i) encoder.Encode((kH2Decisions[i / 8] >> (7 - i % 8)) & 1, &ecx);
  EXPECT_EQ(encoder.Finish(), kH2Coded);
}

// BYTEIN after a 0xFF: a following byte above 0x8F is a marker, and the
// decoder then feeds 1 bits without moving; at most 0x8F it is data.
TEST(Jbig2ArithTest, MarkerAfterFFStopsTheDecoder) {
  const struct {
    uint8_t after_ff;
    bool moves;
  } cases[] = {{0x90, false}, {0xAC, false}, {0xFF, false}, {0x8F, true}, {0x00, true}};
  for (const auto& c : cases) {
    RecordingModule module;
    const Bytes data = {0xFF, c.after_ff, 0x12, 0x34};
    CJBig2_BitReader reader(&module, data.data(), static_cast<uint32_t>(data.size()));
    CJBig2_MQDecoder decoder(&module, &reader);
    const CJBig2_MQDecoder::State& s = decoder.GetState();
    EXPECT_EQ(s.pos, c.moves ? 1u : 0u) << int(c.after_ff);
    EXPECT_EQ(s.ct, c.moves ? 0 : 1) << int(c.after_ff);  // 7 or 8, less the 7 INITDEC shifts
    EXPECT_EQ(s.fill, c.moves ? 0u : 1u) << int(c.after_ff);
    // More decoding past a marker never moves on either.
    CJBig2_ArithContext cx = {0, 0};
    for (int i = 0; i < 200; ++i) decoder.Decode(&cx);
    if (!c.moves) {
      EXPECT_EQ(s.pos, 0u);
    }
  }
}

// Data that ends early decodes on from 1 bits; past the fill limit the data
// counts as exhausted.
TEST(Jbig2ArithTest, FillPastTheEndIsCountedAgainstTheLimit) {
  RecordingModule module;
  CJBig2_BitReader reader(&module, nullptr, 0);
  CJBig2_MQDecoder decoder(&module, &reader, 64);
  std::vector<CJBig2_ArithContext> contexts(4096, CJBig2_ArithContext{0, 0});
  int decisions = 0;
  while (!decoder.IsExhausted() && decisions < 1000000) decoder.Decode(&contexts[decisions++ % 4096]);
  EXPECT_TRUE(decoder.IsExhausted());
  EXPECT_LT(decisions, 1000000);
  CJBig2_MQDecoder unlimited(&module, &reader);
  for (int i = 0; i < decisions; ++i) unlimited.Decode(&contexts[i % 4096]);
  EXPECT_FALSE(unlimited.IsExhausted());
}

// Integers through the IAx procedure at the edges of each prefix range, the
// 32-bit range and out-of-band; a decoded value that passes 32 bits wraps.
TEST(Jbig2ArithTest, IntegerDecodingProcedure) {
  const struct {
    int64_t value;
    bool oob;
    int32_t expected;
    int32_t result;
  } cases[] = {
      {0, false, 0, 0},          {3, false, 3, 0},          {4, false, 4, 0},
      {19, false, 19, 0},        {20, false, 20, 0},        {83, false, 83, 0},
      {84, false, 84, 0},        {339, false, 339, 0},      {340, false, 340, 0},
      {4435, false, 4435, 0},    {4436, false, 4436, 0},    {-1, false, -1, 0},
      {-4436, false, -4436, 0},  {INT32_MAX, false, INT32_MAX, 0},
      {-static_cast<int64_t>(INT32_MAX) - 1, false, INT32_MIN, 0},
      {4436 + 0xFFFFFFFFll, false, 4435, 0},  // 32 value bits all 1: wraps
      {0, true, 0, 1},
  };
  MqEncoder encoder;
  std::vector<CJBig2_ArithContext> encode_contexts(512, CJBig2_ArithContext{0, 0});
  for (const auto& c : cases) jbig2_test::EncodeInteger(encoder, encode_contexts.data(), c.value, c.oob);
  const Bytes coded = encoder.Finish();

  RecordingModule module;
  CJBig2_BitReader reader(&module, coded.data(), static_cast<uint32_t>(coded.size()));
  CJBig2_MQDecoder decoder(&module, &reader);
  CJBig2_IntDecoder* integers = CJBig2_IntDecoder::Create(&module);
  ASSERT_NE(integers, nullptr);
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(integers->Decode(&decoder, &value), c.result) << c.value;
    EXPECT_EQ(value, c.expected) << c.value;
  }
  CJBig2_IntDecoder::Destroy(integers);
}

TEST(Jbig2ArithTest, SymbolIdDecodingProcedure) {
  const std::vector<uint32_t> ids = {0, 1, 5, 31, 17, 0, 31};
  MqEncoder encoder;
  std::vector<CJBig2_ArithContext> encode_contexts(32, CJBig2_ArithContext{0, 0});
  for (uint32_t id : ids) jbig2_test::EncodeSymbolId(encoder, encode_contexts.data(), 5, id);
  const Bytes coded = encoder.Finish();

  RecordingModule module;
  CJBig2_BitReader reader(&module, coded.data(), static_cast<uint32_t>(coded.size()));
  CJBig2_MQDecoder decoder(&module, &reader);
  CJBig2_SymbolIdDecoder* symbols = CJBig2_SymbolIdDecoder::Create(&module, 5);
  ASSERT_NE(symbols, nullptr);
  for (uint32_t id : ids) EXPECT_EQ(symbols->Decode(&decoder), id);
  CJBig2_SymbolIdDecoder::Destroy(symbols);
  EXPECT_EQ(CJBig2_SymbolIdDecoder::Create(&module, 31), nullptr);
}

}  // namespace
