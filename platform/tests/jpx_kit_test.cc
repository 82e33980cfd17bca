// The JPEG 2000 kit: the 8-bit rule, the JP2 boxes it reads itself, and the
// limits it checks from the size marker before OpenJPEG sets anything up.
#include "platform/jpx/jpx_kit.h"

#include <gtest/gtest.h>

#include <random>

#include <cstring>
#include <vector>

#include "platform/jpx/jpx_boxes.h"
#include "platform/jpx/jpx_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;

class VectorSource : public kdu_compressed_source {
 public:
  explicit VectorSource(Bytes data) : data_(std::move(data)) {}
  bool Close() override { return true; }
  int32_t GetCapabilities() override { return kJpxSourceSequential | kJpxSourceSeekable; }
  int32_t Read(uint8_t* buffer, int32_t count) override {
    if (count <= 0 || position_ >= data_.size()) return 0;
    const size_t copied = std::min(static_cast<size_t>(count), data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, copied);
    position_ += copied;
    return static_cast<int32_t>(copied);
  }
  bool Seek(int64_t offset) override {
    if (offset < 0) return false;
    position_ = static_cast<size_t>(offset);
    return true;
  }
  int64_t GetPosition() override { return static_cast<int64_t>(position_); }

 private:
  Bytes data_;
  size_t position_ = 0;
};

TEST(JpxKitTest, SamplesTo8Bits) {
  const struct {
    uint64_t value;
    int32_t precision;
    uint8_t expected;
  } cases[] = {
      {7, 4, 119},  {15, 4, 255}, {1, 1, 255},      {0, 1, 0},       {1, 2, 85},     {3, 3, 109},
      {200, 8, 200}, {4095, 12, 255}, {2048, 12, 128}, {2047, 12, 128}, {2039, 12, 127}, {65535, 16, 255},
      {32767, 16, 128}, {32639, 16, 127}, {(1u << 20) - 1, 20, 255}, {1u << 19, 20, 128},
  };
  for (const auto& sample : cases) {
    EXPECT_EQ(Jpx_SampleTo8Bits(sample.value, sample.precision), sample.expected)
        << sample.value << " of " << sample.precision << " bits";
  }
  // Signed samples are offset first; values outside the range are clamped.
  const JpxSampleConverter signed12(12, true);
  EXPECT_EQ(signed12(-2048), 0);
  EXPECT_EQ(signed12(0), 128);
  EXPECT_EQ(signed12(2047), 255);
  EXPECT_EQ(signed12(5000), 255);
  EXPECT_EQ(signed12(-5000), 0);
  const JpxSampleConverter signed8(8, true);
  EXPECT_EQ(signed8(-128), 0);
  EXPECT_EQ(signed8(127), 255);
  EXPECT_FALSE(signed8.IsIdentity());
  EXPECT_TRUE(JpxSampleConverter(8, false).IsIdentity());
  const JpxSampleConverter wide(24, false);
  EXPECT_EQ(wide(1 << 23), 128);
  EXPECT_EQ(wide(-1), 0);
}

void Put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Box(const char* type, const Bytes& contents, int64_t length = -1) {
  Bytes box;
  Put32(box, static_cast<uint32_t>(length >= 0 ? length : static_cast<int64_t>(contents.size() + 8)));
  box.insert(box.end(), type, type + 4);
  box.insert(box.end(), contents.begin(), contents.end());
  return box;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes kSignature(kJpx_Jp2Signature, kJpx_Jp2Signature + 12);
const Bytes kType = Box("ftyp", {'j', 'p', 'x', ' ', 0, 0, 0, 0, 'j', 'p', 'x', ' '});

// The one-pass interleaving against the converter, sample by sample, over
// random values beyond 0..255, every channel count it takes and channel
// orders, with gaps wider than the pixel.
TEST(JpxKitTest, InterleavedPlanesAreTheConvertersSamples) {
  std::mt19937 rng(67);
  const JpxSampleConverter convert(8, false);
  for (int32_t channels = 1; channels <= 5; ++channels) {
    for (int64_t width : {1, 7, 16, 33, 100}) {
      const int64_t height = 3, stride = width + 2, gap = channels + (width == 7 ? 1 : 0), row_gap = width * gap + 3;
      std::vector<std::vector<int32_t>> planes(static_cast<size_t>(channels));
      std::vector<const int32_t*> data;
      for (auto& plane : planes) {
        plane.resize(static_cast<size_t>(stride * height));
        for (int32_t& v : plane) v = static_cast<int32_t>(rng() % 700) - 200;
        data.push_back(plane.data());
      }
      std::vector<int32_t> offsets(static_cast<size_t>(channels));
      for (int32_t c = 0; c < channels; ++c) offsets[static_cast<size_t>(c)] = static_cast<int32_t>((c + width) % channels);
      std::vector<uint8_t> fast(static_cast<size_t>(row_gap * height), 0x5A), plain = fast;
      Jpx_InterleavePlanes8(data.data(), channels, width, height, stride, fast.data(), offsets.data(), gap, row_gap);
      std::vector<uint8_t> portable(fast.size(), 0x5A);
      Jpx_InterleavePlanes8Portable(data.data(), channels, width, height, stride, portable.data(), offsets.data(), gap,
                                    row_gap);
      for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
          for (int32_t c = 0; c < channels; ++c) {
            plain[static_cast<size_t>(y * row_gap + x * gap + offsets[static_cast<size_t>(c)])] =
                convert(planes[static_cast<size_t>(c)][static_cast<size_t>(y * stride + x)]);
          }
        }
      }
      ASSERT_EQ(fast, plain) << channels << " channels, width " << width;
      ASSERT_EQ(portable, plain) << channels << " channels, width " << width;
    }
  }
}

TEST(JpxKitTest, Jp2Boxes) {
  const Bytes icc_colour = Box("colr", {2, 0, 0, 'I', 'C', 'C', '!'});
  const Bytes lab_colour = Box("colr", {1, 0, 0, 0, 0, 0, 14, 1, 2, 3, 4});
  const Bytes grey_colour = Box("colr", {1, 0, 0, 0, 0, 0, 17});
  const Bytes palette = Box("pclr", {0, 2, 3, 7, 7, 7, 1, 2, 3, 4, 5, 6});
  const Bytes mapping = Box("cmap", {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2});
  const Bytes codestream = Box("jp2c", {0xFF, 0x4F}, 0);  // to the end
  JpxHeaderInfo info;
  // The first enumerated colour box counts, after an ICC one; the palette
  // and its mapping are seen; the code-stream's place is found.
  const Bytes header = Box("jp2h", Join({icc_colour, lab_colour, grey_colour, palette, mapping}));
  VectorSource file(Join({kSignature, kType, Box("uuid", Bytes(20, 1)), header, codestream}));
  ASSERT_TRUE(Jpx_ReadJp2Boxes(&file, &info));
  EXPECT_EQ(info.colour_space, 14);
  EXPECT_TRUE(info.has_palette);
  EXPECT_EQ(info.palette_columns, 3);
  EXPECT_TRUE(info.has_component_mapping);
  EXPECT_EQ(info.mapped_channels, 3);
  EXPECT_FALSE(info.has_channel_definition);
  EXPECT_EQ(info.codestream_offset, static_cast<int64_t>(file.GetLength() - 2));
  EXPECT_EQ(info.codestream_length, 2);

  // Cut short: false, not an error, until the code-stream box is reached.
  const Bytes whole = Join({kSignature, kType, header, Box("jp2c", {0xFF, 0x4F, 0xFF, 0x51})});
  for (size_t keep : {size_t{12}, size_t{30}, kSignature.size() + kType.size() + 10}) {
    VectorSource cut(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_FALSE(Jpx_ReadJp2Boxes(&cut, &info)) << keep;
  }
  // A code-stream box cut short is still found.
  VectorSource truncated(Bytes(whole.begin(), whole.end() - 2));
  EXPECT_TRUE(Jpx_ReadJp2Boxes(&truncated, &info));

  // Malformed boxes raise the kit's error.
  const Bytes malformed[] = {
      Join({Bytes(12, 0), kType}),                                                           // no signature
      Join({kSignature, kType, Box("jp2c", {0xFF, 0x4F})}),                                  // no header
      Join({kSignature, kType, Box("jp2h", {}, 4), codestream}),                             // shorter than 8
      Join({kSignature, kType, Box("jp2h", Box("colr", {1, 0, 0, 0}, 40), 16), codestream}),  // past its parent
      Join({kSignature, kType, Box("jp2h", Box("colr", {1, 0})), codestream}),               // colour box short
  };
  for (const Bytes& bad : malformed) {
    VectorSource source(bad);
    EXPECT_THROW(Jpx_ReadJp2Boxes(&source, &info), JpxKitError);
  }
}

// A size marker: image and tiles of the given size, components 8-bit with
// the given sub-sampling.
Bytes SizeMarker(uint32_t width, uint32_t height, uint32_t tile_width, uint32_t tile_height, int components,
                 uint8_t sub = 1) {
  Bytes out = {0xFF, 0x4F, 0xFF, 0x51};
  const uint32_t length = 38 + 3 * static_cast<uint32_t>(components);
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), {0, 0});
  for (uint32_t value : {width, height, 0u, 0u, tile_width, tile_height, 0u, 0u}) Put32(out, value);
  out.push_back(static_cast<uint8_t>(components >> 8));
  out.push_back(static_cast<uint8_t>(components));
  for (int c = 0; c < components; ++c) out.insert(out.end(), {7, sub, sub});
  return out;
}

TEST(JpxKitTest, SizeMarkerLimits) {
  JpxLimits limits;
  limits.max_samples = 1000;
  limits.max_tiles = 10;
  limits.max_tile_components = 20;
  const struct {
    Bytes marker;
    bool accepted;
  } cases[] = {
      {SizeMarker(10, 100, 10, 100, 1), true},       // 1000 samples
      {SizeMarker(10, 101, 10, 101, 1), false},      // 1010
      {SizeMarker(20, 20, 20, 20, 2), true},         // 800
      {SizeMarker(20, 20, 20, 20, 3), false},        // 1200
      {SizeMarker(40, 40, 40, 40, 2, 2), true},      // sub-sampled: 800
      {SizeMarker(40, 40, 40, 40, 3, 2), false},     // 1200
      {SizeMarker(20, 20, 10, 4, 1), true},          // 10 tiles
      {SizeMarker(20, 20, 4, 10, 1), true},          // 10 tiles
      {SizeMarker(20, 20, 5, 5, 1), false},          // 16 tiles
      {SizeMarker(20, 20, 10, 5, 2), true},          // 8 tiles x 2 components
      {SizeMarker(20, 20, 10, 5, 3), false},         // 8 x 3
      {SizeMarker(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1), false},
      {SizeMarker(10, 10, 10, 10, 0), false},        // no components
      {SizeMarker(10, 10, 10, 10, 1, 0), false},     // sub-sampling 0
      {SizeMarker(10, 10, 0, 10, 1), false},         // tile width 0
  };
  for (const auto& with : cases) {
    VectorSource source(with.marker);
    if (with.accepted) {
      EXPECT_NO_THROW(Jpx_ReadSizeMarker(&source, 0, limits));
    } else {
      EXPECT_THROW(Jpx_ReadSizeMarker(&source, 0, limits), JpxKitError);
    }
  }
  // A marker cut short, or no code-stream at the offset.
  Bytes cut = SizeMarker(10, 10, 10, 10, 3);
  cut.pop_back();
  VectorSource short_source(cut);
  EXPECT_THROW(Jpx_ReadSizeMarker(&short_source, 0, limits), JpxKitError);
  VectorSource elsewhere(SizeMarker(10, 10, 10, 10, 1));
  EXPECT_THROW(Jpx_ReadSizeMarker(&elsewhere, 1, limits), JpxKitError);
  const JpxCodestreamInfo info = [] {
    VectorSource source(SizeMarker(40, 30, 16, 16, 3, 2));
    return Jpx_ReadSizeMarker(&source, 0, JpxLimits());
  }();
  EXPECT_EQ(info.tiles_across, 3u);
  EXPECT_EQ(info.tiles_down, 2u);
  EXPECT_EQ(info.samples, 3u * 20 * 15);
}

// A COD marker: levels, code-block exponents, layers, and precinct
// exponents for every level when given.
Bytes CodMarker(uint8_t levels, uint8_t block_x, uint8_t block_y, uint16_t layers, uint8_t precinct = 0) {
  Bytes body = {static_cast<uint8_t>(precinct ? 1 : 0), 0, static_cast<uint8_t>(layers >> 8),
                static_cast<uint8_t>(layers), 0, levels, static_cast<uint8_t>(block_x - 2),
                static_cast<uint8_t>(block_y - 2), 0, 1};
  if (precinct) body.insert(body.end(), levels + 1u, static_cast<uint8_t>(precinct << 4 | precinct));
  return Join({Bytes{0xFF, 0x52, 0, static_cast<uint8_t>(body.size() + 2)}, body});
}

// A tile-part of tile `tile` whose header holds `markers`, with 4 bytes of data.
Bytes TilePart(uint16_t tile, const Bytes& markers) {
  const uint32_t length = static_cast<uint32_t>(12 + markers.size() + 2 + 4);
  Bytes out = {0xFF, 0x90, 0, 10, static_cast<uint8_t>(tile >> 8), static_cast<uint8_t>(tile)};
  Put32(out, length);
  out.insert(out.end(), {0, 1});
  out.insert(out.end(), markers.begin(), markers.end());
  out.insert(out.end(), {0xFF, 0x93, 0, 0, 0, 0});
  return out;
}

TEST(JpxKitTest, CodingStyleLimits) {
  // Counted as the kit counts them: code-blocks and precincts of each tile,
  // packets as layers times precincts.
  const struct {
    const char* what;
    Bytes codestream;
    uint64_t pieces;
    uint64_t packets;
  } cases[] = {
      // 64 x 64, one level of 16 x 16 blocks: 16 blocks and a precinct.
      {"no decomposition", Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 4, 4, 10), TilePart(0, {})}), 17, 10},
      // One decomposition: 4 blocks at 32 x 32, three bands of 4 at 64 x 64.
      {"one level", Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(1, 4, 4, 3), TilePart(0, {})}), 18, 6},
      // The tile's own style of 4 x 4 blocks.
      {"tile style", Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 4, 4, 1), TilePart(0, CodMarker(0, 2, 2, 2))}),
       257, 2},
      // Precincts of 8 x 8: 64 of them, blocks held to their size.
      {"small precincts", Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 6, 6, 5, 3), TilePart(0, {})}), 128,
       320},
      // Four tiles of 32 x 32, one 16 x 16 block level each.
      {"four tiles", Join({SizeMarker(64, 64, 32, 32, 1), CodMarker(0, 4, 4, 1), TilePart(3, {})}), 20, 4},
  };
  for (const auto& with : cases) {
    SCOPED_TRACE(with.what);
    VectorSource source(with.codestream);
    const JpxCodestreamInfo info = Jpx_ReadSizeMarker(&source, 0, JpxLimits());
    JpxLimits limits;
    limits.max_code_blocks = with.pieces;
    limits.max_packets = with.packets;
    EXPECT_NO_THROW(Jpx_CheckCodingStyles(&source, 0, info, limits));
    limits.max_code_blocks = with.pieces - 1;
    EXPECT_THROW(Jpx_CheckCodingStyles(&source, 0, info, limits), JpxKitError);
    limits.max_code_blocks = with.pieces;
    limits.max_packets = with.packets - 1;
    EXPECT_THROW(Jpx_CheckCodingStyles(&source, 0, info, limits), JpxKitError);
  }
  // Headers without a coding style, cut short, or naming a tile or
  // component that is not there.
  const Bytes cod = CodMarker(0, 4, 4, 1);
  const Bytes malformed[] = {
      Join({SizeMarker(64, 64, 64, 64, 1), TilePart(0, {})}),
      Join({SizeMarker(64, 64, 64, 64, 1), Bytes(cod.begin(), cod.end() - 3)}),
      Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 4, 4, 1), TilePart(1, {})}),
      Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 4, 4, 1), Bytes{0xFF, 0x53, 0, 9, 1, 0, 0, 4, 4, 0, 1}}),
      Join({SizeMarker(64, 64, 64, 64, 1), CodMarker(0, 11, 2, 1), TilePart(0, {})}),  // blocks past 2^12 samples
  };
  for (const Bytes& bad : malformed) {
    VectorSource source(bad);
    const JpxCodestreamInfo info = Jpx_ReadSizeMarker(&source, 0, JpxLimits());
    EXPECT_THROW(Jpx_CheckCodingStyles(&source, 0, info, JpxLimits()), JpxKitError);
  }
}

TEST(JpxKitTest, ErrorsAreRaised) {
  VectorSource not_jp2(Bytes(40, 7));
  JpxFamilySource family;
  EXPECT_THROW(family.Open(&not_jp2), JpxKitError);
  JpxSource jp2;
  EXPECT_THROW(jp2.Open(&family), JpxKitError);
  JpxCodestream codestream;
  EXPECT_THROW(codestream.Create(&not_jp2), JpxKitError);
  EXPECT_THROW(codestream.Create(static_cast<JpxSource*>(nullptr)), JpxKitError);
  JpxChannelMapping mapping;
  EXPECT_THROW(mapping.Configure(codestream, JpxMappingMode::kWholeCodestream), JpxKitError);
  // A size marker without the rest of a main header: OpenJPEG's own error.
  VectorSource bare(SizeMarker(10, 10, 10, 10, 1));
  try {
    codestream.Create(&bare);
    ADD_FAILURE() << "no error raised";
  } catch (const JpxKitError& error) {
    EXPECT_NE(std::string(error.what()), "");
  }
  EXPECT_FALSE(codestream.Exists());
  JpxRegionDecompressor decompressor;
  const int32_t offsets[] = {0};
  uint8_t pixel = 0;
  EXPECT_FALSE(decompressor.Start(codestream, mapping, JpxOutput{&pixel, offsets, 1, 1}));
  EXPECT_FALSE(decompressor.Process(1));
  EXPECT_FALSE(decompressor.Finish());
}

}  // namespace
