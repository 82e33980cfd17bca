#include "codec/flate_module.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/flate_scanline_decoder.h"
#include "codec/predictor.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"

namespace {

using codec_test::Bytes;
using codec_test::Take;

// Text-like data: words from a small vocabulary, so it compresses about 4:1.
Bytes Words(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"codec ", "flate ", "row ", "predictor ", "zlib ", "stream ", "pixel ",
                                       "table ", "\n", "0123 ", "xyzzy "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const char* word = kWords[random() % 11];
    out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    if (random() % 5 == 0) out.push_back(static_cast<uint8_t>(random()));
  }
  out.resize(size);
  return out;
}

// Numbered lines of text: compresses about 10:1.
Bytes Lines(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "row " + std::to_string(line) + " of the image\n";
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// zlib's own one-shot compression: the reference for our encoder.
Bytes Compress2(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(size);
  return out;
}

// EncodeWithPredictor's output; empty when it failed.
Bytes EncodePredicted(const Bytes& data, int32_t predictor, int32_t colours, int32_t bits, int32_t columns) {
  CCodec_FlateModule module;
  uint8_t* encoded = nullptr;
  uint32_t size = 0;
  if (!module.EncodeWithPredictor(data.data(), static_cast<uint32_t>(data.size()), predictor, colours, bits, columns,
                                  &encoded, &size)) {
    return Bytes();
  }
  return Take(encoded, size);
}

int32_t Decode(const Bytes& source, int32_t predictor, int32_t colours, int32_t bits, int32_t columns, Bytes* out,
               uint32_t estimate = 0) {
  CCodec_FlateModule module;
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  const int32_t consumed = module.DecodeToBuffer(false, source.data(), static_cast<uint32_t>(source.size()), false,
                                                 predictor, colours, bits, columns, estimate, &buffer, &size);
  *out = Take(buffer, size);
  return consumed;
}

TEST(FlateModuleTest, EncodeIsZlibsCompress2) {
  CCodec_FlateModule module;
  for (size_t size : {0, 1, 100, 70000}) {
    const Bytes data = Words(size, 5);
    uint8_t* out = nullptr;
    uint32_t out_size = 0;
    ASSERT_TRUE(module.Encode(data.data(), static_cast<uint32_t>(size), &out, &out_size));
    EXPECT_EQ(Take(out, out_size), Compress2(data)) << size;
  }
}

TEST(FlateModuleTest, DeflateContextMatchesOneShotCompression) {
  CCodec_FlateModule module;
  const Bytes data = Words(50000, 6);
  void* context = module.CreateDeflateContext();
  ASSERT_NE(context, nullptr);
  Bytes out;
  uint8_t chunk[1000];
  // Input in pieces of 7000 bytes, output in pieces of 1000.
  for (size_t start = 0; start < data.size(); start += 7000) {
    module.SetDeflateInput(context, data.data() + start,
                           static_cast<uint32_t>(std::min<size_t>(7000, data.size() - start)));
    do {
      uint32_t size = sizeof(chunk);
      EXPECT_EQ(module.DeflateStep(context, chunk, &size, false), Z_OK);
      out.insert(out.end(), chunk, chunk + size);
    } while (module.GetDeflateOutputSpace(context) == 0);
  }
  int result = Z_OK;
  while (result == Z_OK) {
    uint32_t size = sizeof(chunk);
    result = module.DeflateStep(context, chunk, &size, true);
    out.insert(out.end(), chunk, chunk + size);
  }
  EXPECT_EQ(result, Z_STREAM_END);
  module.DestroyDeflateContext(context);
  EXPECT_EQ(out, Compress2(data));
}

TEST(FlateModuleTest, EncodeFailuresAreReported) {
  CCodec_FlateModule module;
  const Bytes data = Words(1000, 7);
  ScopedHeapFault heap;
  for (int successes = 0; successes < 8; ++successes) {
    heap.FailAfter(successes);
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 9;
    const bool encoded = module.EncodeWithPredictor(data.data(), 1000, 12, 1, 8, 100, &out, &size);
    if (!encoded) {
      EXPECT_EQ(out, nullptr) << successes;
      EXPECT_EQ(size, 0u);
    } else {
      ZV_Release(out, 0);
    }
    heap.FailAfter(-1);
  }
  heap.FailAfter(0, true);
  EXPECT_EQ(module.CreateDeflateContext(), nullptr);
}

TEST(FlateModuleTest, PredictorsRoundTrip) {
  const struct {
    int32_t predictor, colours, bits, columns;
  } cases[] = {{2, 3, 8, 50},  {2, 1, 16, 33}, {2, 2, 4, 15}, {10, 3, 8, 50}, {11, 4, 8, 31},
               {12, 1, 1, 99}, {13, 3, 16, 7}, {14, 3, 8, 50}, {15, 1, 8, 64}, {1, 3, 8, 50}};
  const Bytes data = Words(7777, 8);
  for (const auto& c : cases) {
    const Bytes compressed = EncodePredicted(data, c.predictor, c.colours, c.bits, c.columns);
    ASSERT_FALSE(compressed.empty());
    Bytes decoded;
    EXPECT_EQ(Decode(compressed, c.predictor, c.colours, c.bits, c.columns, &decoded),
              static_cast<int32_t>(compressed.size()));
    EXPECT_EQ(decoded, data) << "predictor " << c.predictor;
  }
}

// Large sources undo the predictor on rows as they are inflated: the same
// bytes as the plain pass over the whole inflated buffer, for PNG rows of
// every filter type and TIFF rows whose sizes do not divide the inflate
// chunks, with a short last row (or a lone filter byte), with and without an
// exact estimate.
TEST(FlateModuleTest, RowsAsTheyComeMatchTheWholeBufferPass) {
  const struct {
    int32_t predictor, colours, bits, columns;
    size_t rows, tail;
  } cases[] = {{15, 3, 8, 1001, 700, 17}, {15, 1, 8, 777, 1500, 1}, {15, 4, 8, 5000, 40, 0},
               {15, 3, 16, 333, 300, 5}, {15, 1, 1, 999, 4000, 0},  {2, 3, 8, 1001, 600, 100},
               {2, 1, 16, 555, 900, 0},  {2, 2, 4, 301, 2000, 7}};
  std::mt19937 random(67);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.predictor) + " x " + std::to_string(c.columns));
    CCodec_PredictorGeometry geometry;
    ASSERT_TRUE(geometry.Init(c.colours, c.bits, c.columns));
    const size_t row = static_cast<size_t>(geometry.row_bytes) + (c.predictor == 15 ? 1 : 0);
    Bytes raw(row * c.rows + c.tail);
    for (size_t i = 0; i < raw.size(); ++i) {
      raw[i] = c.predictor == 15 && i % row == 0 ? static_cast<uint8_t>(i / row % 5) : static_cast<uint8_t>(random() % 23);
    }
    Bytes plain = raw;
    uint32_t length = static_cast<uint32_t>(plain.size());
    if (c.predictor == 15) {
      length = Codec_PngUnpredictBuffer(plain.data(), length, geometry);
    } else {
      Codec_TiffUnpredictBuffer(plain.data(), length, geometry);
    }
    plain.resize(length);
    const Bytes compressed = Compress2(raw);
    ASSERT_GE(compressed.size(), 10240u);
    for (uint32_t estimate : {0u, static_cast<uint32_t>(raw.size())}) {
      Bytes decoded;
      EXPECT_EQ(Decode(compressed, c.predictor, c.colours, c.bits, c.columns, &decoded, estimate),
                static_cast<int32_t>(compressed.size()));
      EXPECT_TRUE(decoded == plain) << "estimate " << estimate;
    }
  }
}

TEST(FlateModuleTest, RefusedPredictorParameters) {
  const Bytes compressed = Compress2(Words(300, 9));
  const struct {
    int32_t predictor, colours, bits, columns;
  } cases[] = {{2, 0, 8, 10},  {12, 3, 8, 0},  {12, -1, 8, 10},         {2, 3, 7, 10},
               {15, 3, 32, 1}, {10, 1, 8, -5}, {11, 0x7FFFFFFF, 16, 0x7FFFFFFF}};
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(compressed, c.predictor, c.colours, c.bits, c.columns, &out), -1) << c.predictor;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(EncodePredicted(compressed, c.predictor, c.colours, c.bits, c.columns).empty());
  }
  // Predictors that select nothing ignore the parameters.
  Bytes out;
  EXPECT_GT(Decode(compressed, 1, -1, -1, -1, &out), 0);
  EXPECT_EQ(out, Words(300, 9));
}

TEST(FlateModuleTest, WholeBufferGrowth) {
  const struct {
    const char* name;
    size_t size;
    bool noise;  // every byte random
    uint32_t estimate;
    bool large_source;  // 10240 bytes or more
  } cases[] = {
      {"small source, growing buffer", 60000, false, 0, false},
      {"small source, estimate too small", 60000, false, 1000, false},
      {"small source, exact estimate", 60000, false, 60000, false},
      {"large source, joined buffers", 400000, false, 0, true},
      {"large source, one buffer", 30000, true, 0, true},
  };
  for (const auto& c : cases) {
    Bytes data = c.large_source ? Words(c.size, 10) : Lines(c.size);
    if (c.noise) {
      std::mt19937 random(3);
      for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    }
    const Bytes compressed = Compress2(data);
    ASSERT_EQ(compressed.size() >= 10240, c.large_source) << c.name;
    ScopedHeapFault heap;
    Bytes out;
    EXPECT_EQ(Decode(compressed, 0, 0, 0, 0, &out, c.estimate), static_cast<int32_t>(compressed.size())) << c.name;
    EXPECT_EQ(out, data) << c.name;
    // A large source's buffer that grows past its first piece (twice the
    // source) grows to little more than its output (so that the same
    // output asks for the same pages the next time), in few steps.
    if (c.large_source && data.size() > 2 * compressed.size()) {
      EXPECT_LE(*std::max_element(heap.sizes.begin(), heap.sizes.end()), data.size() + data.size() / 8 + 1) << c.name;
      EXPECT_LE(heap.allocations + heap.reallocations, 8) << c.name;
    }
  }
}

// Small sources whose output fits the 16 KB scratch come back in one block
// of exactly their length and a terminating zero, asked for once; output
// past the scratch goes on in the growing buffer; the limit holds on both
// sides of the scratch.
TEST(FlateModuleTest, SmallSourcesAroundTheScratch) {
  const struct {
    size_t size;
    uint64_t limit;
    bool fits;  // within the limit
  } cases[] = {
      {1, kCodecMaxDecodedSize, true},       {1356, kCodecMaxDecodedSize, true},
      {16383, kCodecMaxDecodedSize, true},   {16384, kCodecMaxDecodedSize, true},
      {16385, kCodecMaxDecodedSize, true},   {50000, kCodecMaxDecodedSize, true},
      {1356, 1355, false},                   {1356, 1356, true},
      {16384, 16383, false},                 {20000, 16384, false},
      {20000, 30000, true},                  {20000, 19999, false},
  };
  for (const auto& c : cases) {
    const Bytes data = Lines(c.size);
    const Bytes compressed = Compress2(data);
    ASSERT_LT(compressed.size(), 10240u);
    ScopedHeapFault heap;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    const int32_t consumed =
        Codec_FlateUncompressWhole(compressed.data(), static_cast<uint32_t>(compressed.size()), 0, c.limit, &out, &size);
    const std::string what = std::to_string(c.size) + " limit " + std::to_string(c.limit);
    if (!c.fits) {
      EXPECT_EQ(consumed, -1) << what;
      EXPECT_EQ(out, nullptr) << what;
      continue;
    }
    EXPECT_EQ(consumed, static_cast<int32_t>(compressed.size())) << what;
    ASSERT_NE(out, nullptr) << what;
    EXPECT_TRUE(size == data.size() && std::equal(data.begin(), data.end(), out)) << what;
    EXPECT_EQ(out[size], 0) << what;
    if (c.size <= 16384) {
      EXPECT_EQ(heap.reallocations, 0) << what;
      EXPECT_NE(std::find(heap.sizes.begin(), heap.sizes.end(), c.size + 1), heap.sizes.end()) << what;
    }
    ZV_Release(out, 0);
  }
}

// Large sources with an estimate: the estimate is the first buffer, whole
// (a block that grows is fresh pages on every call), up to what the source
// can inflate to. Output that fits it exactly comes back in it, terminated,
// without a second request; output one byte past it grows the buffer by
// little; an estimate far above the output is cut to the output.
TEST(FlateModuleTest, WholeBufferWithAnEstimate) {
  const struct {
    const char* name;
    size_t size;
    int64_t estimate;  // above 0: size + this; else this much below 2^31
    std::vector<int64_t> requests;  // the output's (100,000 bytes up); -1: any size up to a sixteenth more
  } cases[] = {
      {"fits exactly", 300000, 0, {300001}},
      {"one byte over", 300000, -1, {300000, -1}},
      {"larger than ten million bytes", 12000000, 0, {12000001}},
      {"far above the output", 300000, -16, {0, 300001}},  // 0: the source's bound
  };
  for (const auto& c : cases) {
    const Bytes data = Words(c.size, 12);
    const Bytes compressed = Compress2(data);
    ASSERT_GE(compressed.size(), 10240u) << c.name;
    ScopedHeapFault heap;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    const auto estimate = static_cast<uint32_t>(c.estimate >= -1 ? static_cast<int64_t>(c.size) + c.estimate
                                                                 : int64_t{0x7FFFFFFF} + c.estimate);
    EXPECT_EQ(Codec_FlateUncompressWhole(compressed.data(), static_cast<uint32_t>(compressed.size()), estimate,
                                         kCodecMaxDecodedSize, &out, &size),
              static_cast<int32_t>(compressed.size()))
        << c.name;
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_TRUE(size == data.size() && std::equal(data.begin(), data.end(), out)) << c.name;
    EXPECT_EQ(out[size], 0) << c.name;
    std::vector<size_t> requests;
    std::copy_if(heap.sizes.begin(), heap.sizes.end(), std::back_inserter(requests),
                 [](size_t s) { return s >= 100000; });
    ASSERT_EQ(requests.size(), c.requests.size()) << c.name;
    for (size_t i = 0; i < requests.size(); ++i) {
      if (c.requests[i] == -1) {
        EXPECT_GT(requests[i], c.size) << c.name;
        EXPECT_LE(requests[i], c.size + c.size / 16 + 1) << c.name;
      } else if (c.requests[i] == 0) {
        EXPECT_EQ(requests[i], (compressed.size() + 1) * 1032 + 1) << c.name;
      } else {
        EXPECT_EQ(requests[i], static_cast<size_t>(c.requests[i])) << c.name;
      }
    }
    ZV_Release(out, 0);
  }
}

TEST(FlateModuleTest, DecompressionBombStopsWithAFailure) {
  // A bomb of each inflating road: 16 MB of zeros compresses to about 16 KB
  // (the large-source road), 2 MB to under 10240 bytes (the small-source
  // one). Each fails one byte under its size, at half its size, and decodes
  // at its exact size.
  const Bytes big(16 << 20, 0);
  const Bytes compressed = Compress2(big);
  const Bytes small_bomb = Compress2(Bytes(2 << 20, 0));
  ASSERT_GE(compressed.size(), 10240u);
  ASSERT_LT(small_bomb.size(), 10240u);
  for (const Bytes* source : {&compressed, &small_bomb}) {
    const uint32_t whole = source == &compressed ? static_cast<uint32_t>(big.size()) : 2u << 20;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    for (uint32_t limit : {whole / 2, whole - 1}) {
      EXPECT_EQ(Codec_FlateUncompressWhole(source->data(), static_cast<uint32_t>(source->size()), 0, limit, &out,
                                           &size),
                -1)
          << limit;
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(size, 0u);
    }
    // The output buffer grows geometrically: a few dozen reallocations at
    // most, where growing by a fixed step takes hundreds of copies.
    static int reallocations;
    reallocations = 0;
    auto counted = [](ZV_HeapManager*, void*, void*, size_t, uint32_t) { ++reallocations; };
    auto counted_debug = [](ZV_HeapManager*, void*, void*, size_t, uint32_t, const char*, int) { ++reallocations; };
    ZV_HeapObserver observer = {[](ZV_HeapManager*, void*, size_t, uint32_t) {},
                                [](ZV_HeapManager*, void*, size_t, uint32_t, const char*, int) {}, counted,
                                counted_debug, [](ZV_HeapManager*, void*, uint32_t) {}};
    ZV_GetHeapManager()->observer = &observer;
    const int32_t used =
        Codec_FlateUncompressWhole(source->data(), static_cast<uint32_t>(source->size()), 0, whole, &out, &size);
    ZV_GetHeapManager()->observer = nullptr;
    EXPECT_GT(used, 0);
    EXPECT_LE(reallocations, 24);
    EXPECT_EQ(size, whole);
    EXPECT_TRUE(out != nullptr && std::all_of(out, out + size, [](uint8_t b) { return b == 0; }));
    ZV_Release(out, 0);
  }
}

TEST(FlateModuleTest, BadDataGivesWhatDecoded) {
  Bytes compressed = Compress2(Words(5000, 11));
  Bytes out;
  // Truncated: the part before the cut.
  const Bytes head(compressed.begin(), compressed.begin() + compressed.size() / 2);
  EXPECT_EQ(Decode(head, 0, 0, 0, 0, &out), static_cast<int32_t>(head.size()));
  EXPECT_FALSE(out.empty());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), Words(5000, 11).begin()));
  // Not zlib data at all: nothing, and no buffer.
  EXPECT_GE(Decode(Bytes{1, 2, 3, 4, 5}, 0, 0, 0, 0, &out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_GE(Decode(Bytes{}, 15, 3, 8, 10, &out), 0);
  EXPECT_TRUE(out.empty());
  // A lone PNG filter byte decodes to nothing: no buffer either.
  EXPECT_GT(Decode(Compress2(Bytes{2}), 15, 3, 8, 10, &out), 0);
  EXPECT_TRUE(out.empty());
}

std::vector<Bytes> Rows(ICodec_ScanlineDecoder* decoder) {
  std::vector<Bytes> rows;
  for (int32_t row = 0; row < decoder->GetOutputHeight(); ++row) {
    const uint8_t* line = decoder->GetScanline(row);
    EXPECT_NE(line, nullptr);
    if (!line) break;
    rows.emplace_back(line, line + static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch());
  }
  return rows;
}

TEST(FlateScanlineDecoderTest, RowsMatchTheWholeBufferDecoder) {
  // Image rows of 60 bytes from predictor rows of other lengths, and of the
  // same length.
  const struct {
    int32_t predictor, colours, bits, columns;
  } cases[] = {{12, 3, 8, 20}, {14, 3, 8, 40}, {15, 1, 8, 7}, {2, 3, 8, 20}, {2, 1, 8, 45}, {0, 0, 0, 0}};
  CCodec_FlateModule module;
  const Bytes image = Words(60 * 30, 12);
  for (const auto& c : cases) {
    const Bytes compressed = EncodePredicted(image, c.predictor, c.colours, c.bits, c.columns);
    const auto size = static_cast<uint32_t>(compressed.size());
    ICodec_ScanlineDecoder* decoder = module.CreateDecoder(compressed.data(), size, 20, 30, 3, 8, c.predictor,
                                                           c.colours, c.bits, c.columns);
    ASSERT_NE(decoder, nullptr);
    const std::vector<Bytes> rows = Rows(decoder);
    ASSERT_EQ(rows.size(), 30u);
    for (int32_t row = 0; row < 30; ++row) {
      EXPECT_EQ(rows[row], Bytes(image.begin() + row * 60, image.begin() + row * 60 + 60))
          << "predictor " << c.predictor << " columns " << c.columns << " row " << row;
    }
    EXPECT_GT(decoder->GetSourceOffset(), 0);
    EXPECT_LE(decoder->GetSourceOffset(), static_cast<int32_t>(size));
    // Going back restarts the predictor from zeros.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 60, decoder->GetScanline(0)));
    static_cast<CCodec_FlateScanlineDecoder*>(decoder)->Release();
  }
}

TEST(FlateScanlineDecoderTest, RowsPastTheDataAreZeroAndOddGeometryIsRefused) {
  CCodec_FlateModule module;
  const Bytes compressed = Compress2(Bytes(10, 0xAB));
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(compressed.data(), static_cast<uint32_t>(compressed.size()),
                                                         4, 5, 1, 8, 0, 0, 0, 0);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(Bytes(decoder->GetScanline(1), decoder->GetScanline(1) + 4), Bytes(4, 0xAB));
  EXPECT_EQ(Bytes(decoder->GetScanline(3), decoder->GetScanline(3) + 4), Bytes(4, 0));
  EXPECT_EQ(decoder->GetScanline(5), nullptr);
  delete decoder;

  const struct {
    int32_t width, height, components, bits, predictor, colours, predictor_bits, columns;
  } refused[] = {
      {0, 5, 1, 8, 0, 0, 0, 0},
      {4, -5, 1, 8, 0, 0, 0, 0},
      {0x7FFFFFFF, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0},
      {0x40000000, 1, 2, 8, 0, 0, 0, 0},
      {4, 5, 1, 8, 12, -3, 8, 4},
      {4, 5, 1, 8, 2, 1, 5, 4},
      {4, 5, 1, 3, 12, 0, 0, 0},  // the image's 3 bits have no predictor
  };
  for (const auto& r : refused) {
    EXPECT_EQ(module.CreateDecoder(compressed.data(), static_cast<uint32_t>(compressed.size()), r.width, r.height,
                                   r.components, r.bits, r.predictor, r.colours, r.predictor_bits, r.columns),
              nullptr)
        << r.width << "x" << r.height;
  }
}

}  // namespace
