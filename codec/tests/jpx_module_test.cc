// The JPEG 2000 module: images made by opj_compress and decoded by
// opj_decompress as the reference, the channel layout Decode writes, the
// refusals that keep it inside the caller's buffer, hostile headers, and JP2
// header boxes put together here.
#include "codec/jpx_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/module_set.h"
#include "codec/tests/jpx_test_support.h"
#include "core/tests/oracle_tools.h"

namespace {

using jpx_test::Bytes;

// The 8-bit rule written out plainly: unsigned below 8 bits scaled by
// 255 / (2^p - 1) and rounded, above 8 shifted with rounding, signed offset
// by 2^(p-1) first.
uint8_t To8Bits(int64_t value, int32_t precision, bool is_signed) {
  if (is_signed) value += int64_t{1} << (precision - 1);
  if (precision < 8) return static_cast<uint8_t>((value * 255 + ((1 << precision) - 1) / 2) / ((1 << precision) - 1));
  if (precision == 8) return static_cast<uint8_t>(value);
  const int64_t shifted = (value + (int64_t{1} << (precision - 9))) >> (precision - 8);
  return static_cast<uint8_t>(shifted > 255 ? 255 : shifted);
}

struct Made {
  const char* name;
  int32_t width, height, components, precision;
  bool is_signed;
  const char* sampling;  // opj_compress's @... part, or ""
  const char* options;   // more opj_compress options
  const char* extension;
  int offset_x = 0, offset_y = 0;  // of the image on the grid
};

std::vector<std::pair<int, int>> Subsampling(const Made& image) {
  std::vector<std::pair<int, int>> subs(static_cast<size_t>(image.components), {1, 1});
  const char* at = image.sampling;
  for (auto& sub : subs) {
    if (*at == '@' || *at == ':') ++at;
    if (!*at) break;
    sub.first = *at - '0';
    sub.second = at[2] - '0';
    at += 3;
  }
  return subs;
}

// Grid positions from the image origin to the first sample of a component.
int Border(int origin, int sub) { return (origin + sub - 1) / sub * sub - origin; }

// Random samples for every component at its sub-sampled size.
Bytes RandomRaw(const Made& image, std::mt19937& random) {
  std::vector<int32_t> samples;
  const std::vector<std::pair<int, int>> subs = Subsampling(image);
  const int32_t low = image.is_signed ? -(1 << (image.precision - 1)) : 0;
  const int32_t high = image.is_signed ? (1 << (image.precision - 1)) - 1 : (1 << image.precision) - 1;
  std::uniform_int_distribution<int32_t> value(low, high);
  for (const auto& sub : subs) {
    const int32_t count = (image.width + sub.first - 1) / sub.first * ((image.height + sub.second - 1) / sub.second);
    for (int32_t i = 0; i < count; ++i) samples.push_back(value(random));
  }
  return jpx_test::RawSamples(samples, image.precision);
}

TEST(JpxModuleTest, ImagesOfOpjCompressDecodeAsOpjDecompressDoes) {
  const Made images[] = {
      {"rgb12", 45, 31, 3, 12, false, "", "-n 3", "jp2"},
      {"grey16", 40, 30, 1, 16, false, "", "-n 3", "j2k"},
      {"signed12", 33, 20, 2, 12, true, "", "-n 3", "j2k"},
      {"signed16", 29, 17, 1, 16, true, "", "-n 3", "jp2"},
      {"signed8", 21, 19, 3, 8, true, "", "-n 2", "j2k"},
      {"grey3", 26, 14, 1, 3, false, "", "-n 2", "j2k"},
      // 4:2:0 chroma between full-size components, tiles on even edges
      // (decoded tile by tile) and on odd ones (decoded whole).
      {"yuva420-tiles", 70, 50, 4, 8, false, "@1x1:2x2:2x2:1x1", "-n 2 -t 32,16", "j2k"},
      {"yuva420-odd-tiles", 70, 50, 4, 8, false, "@1x1:2x2:2x2:1x1", "-n 2 -t 31,17", "j2k"},
      {"grey-half-width", 41, 22, 2, 8, false, "@1x1:2x1", "-n 2", "j2k"},
      // Image and tile grid offsets.
      {"rgb-tiled-offset", 64, 48, 3, 8, false, "", "-n 2 -t 16,16 -T 2,1", "jp2", 5, 3},
      {"yuva420-offset", 50, 40, 4, 10, false, "@1x1:2x2:2x2:1x1", "-n 2", "j2k", 3, 5},
      {"yuva420-tiles-offset", 50, 40, 4, 8, false, "@1x1:2x2:2x2:1x1", "-n 2 -t 16,16", "j2k", 3, 5},
  };
  oracle::ScratchFolder folder;
  std::mt19937 random(32);
  for (const Made& image : images) {
    SCOPED_TRACE(image.name);
    const std::string raw = folder / (std::string(image.name) + ".raw");
    const std::string coded = folder / (std::string(image.name) + "." + image.extension);
    const std::string decoded = folder / (std::string(image.name) + ".out.raw");
    oracle::WriteFile(raw, RandomRaw(image, random));
    const std::string format = std::to_string(image.width) + "," + std::to_string(image.height) + "," +
                               std::to_string(image.components) + "," + std::to_string(image.precision) + "," +
                               (image.is_signed ? "s" : "u") + image.sampling;
    const std::string offset = " -d " + std::to_string(image.offset_x) + "," + std::to_string(image.offset_y);
    ASSERT_TRUE(oracle::Run("opj_compress -i " + raw + " -o " + coded + " -F " + format + offset + " " + image.options +
                            " > /dev/null 2>&1"));
    ASSERT_TRUE(oracle::Run("opj_decompress -upsample -i " + coded + " -o " + decoded + " > /dev/null 2>&1"));
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    const std::vector<std::pair<int, int>> subs = Subsampling(image);
    const std::vector<int32_t> reference =
        jpx_test::ReadOpjRaw(oracle::ReadFile(decoded), pixels * image.components, image.precision, image.is_signed);
    ASSERT_FALSE(reference.empty());
    const jpx_test::Decoded ours = jpx_test::Decode(oracle::ReadFile(coded));
    ASSERT_TRUE(ours.opened);
    EXPECT_EQ(ours.result, 1);
    ASSERT_EQ(ours.width, static_cast<uint32_t>(image.width));
    ASSERT_EQ(ours.height, static_cast<uint32_t>(image.height));
    ASSERT_EQ(ours.channels, static_cast<uint32_t>(image.components));
    size_t wrong = 0;
    for (size_t c = 0; c < static_cast<size_t>(image.components); ++c) {
      for (size_t i = 0; i < pixels; ++i) {
        // opj_decompress leaves zeros where the image origin falls between
        // two samples of a sub-sampled component; ours repeats the first.
        const int x = static_cast<int>(i % image.width), y = static_cast<int>(i / image.width);
        const int border_x = Border(image.offset_x, subs[c].first), border_y = Border(image.offset_y, subs[c].second);
        const size_t from = static_cast<size_t>(std::max(y, border_y) * image.width + std::max(x, border_x));
        wrong += ours.pixels[i * image.components + c] !=
                 To8Bits(reference[c * pixels + from], image.precision, image.is_signed);
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A twenty-bit component (four bytes a sample in OpenJPEG's tile data),
// through PGX, which keeps every bit.
TEST(JpxModuleTest, TwentyBitSamples) {
  oracle::ScratchFolder folder;
  std::mt19937 random(20);
  const int width = 23, height = 11;
  Bytes pgx;
  const std::string head = "PG ML +20 " + std::to_string(width) + " " + std::to_string(height) + "\n";
  pgx.assign(head.begin(), head.end());
  for (int i = 0; i < width * height; ++i) jpx_test::Put32(pgx, random() & 0xFFFFF);
  oracle::WriteFile(folder / "in.pgx", pgx);
  ASSERT_TRUE(oracle::Run("opj_compress -i " + (folder / "in.pgx") + " -o " + (folder / "x.j2k") +
                          " -n 2 > /dev/null 2>&1"));
  ASSERT_TRUE(oracle::Run("opj_decompress -i " + (folder / "x.j2k") + " -o " + (folder / "out.pgx") +
                          " > /dev/null 2>&1"));
  const Bytes reference = oracle::ReadFile(folder / "out_0.pgx");
  ASSERT_GE(reference.size(), static_cast<size_t>(width * height * 4));
  const uint8_t* samples = reference.data() + reference.size() - width * height * 4;
  const jpx_test::Decoded ours = jpx_test::Decode(oracle::ReadFile(folder / "x.j2k"));
  ASSERT_EQ(ours.result, 1);
  for (int i = 0; i < width * height; ++i) {
    const uint32_t value = static_cast<uint32_t>(samples[4 * i]) << 24 | samples[4 * i + 1] << 16 |
                           samples[4 * i + 2] << 8 | samples[4 * i + 3];
    ASSERT_EQ(ours.pixels[i], To8Bits(value, 20, false)) << i;
  }
}

// An RGB image of opj_compress, kept for the tests below.
class JpxMadeImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle::ScratchFolder folder;
    Bytes ppm;
    const std::string head = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) ppm.insert(ppm.end(), {uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)});
    }
    oracle::WriteFile(folder / "in.ppm", ppm);
    rgb_ = new Bytes(ppm.end() - kWidth * kHeight * 3, ppm.end());
    oracle::Run("opj_compress -i " + (folder / "in.ppm") + " -o " + (folder / "x.jp2") + " -n 3 > /dev/null 2>&1");
    oracle::Run("opj_compress -i " + (folder / "in.ppm") + " -o " + (folder / "t.j2k") +
                " -n 2 -t 16,16 > /dev/null 2>&1");
    jp2_ = new Bytes(oracle::ReadFile(folder / "x.jp2"));
    tiled_ = new Bytes(oracle::ReadFile(folder / "t.j2k"));
  }
  static void TearDownTestSuite() {
    delete rgb_;
    delete jp2_;
    delete tiled_;
  }
  static constexpr int kWidth = 50;
  static constexpr int kHeight = 40;
  static inline Bytes* rgb_ = nullptr;    // the pixels, R G B
  static inline Bytes* jp2_ = nullptr;    // lossless JP2
  static inline Bytes* tiled_ = nullptr;  // lossless code-stream of 16 x 16 tiles
};

TEST_F(JpxMadeImageTest, ChannelOffsetsPlaceTheChannels) {
  CCodec_JpxModule module;
  JpxDecodeContext* context = module.CreateDecoder(jp2_->data(), static_cast<uint32_t>(jp2_->size()), false);
  ASSERT_NE(context, nullptr);
  // Blue, green, red order; rows padded to a pitch of 3 x width + 5.
  const int32_t pitch = kWidth * 3 + 5;
  Bytes out(static_cast<size_t>(pitch) * kHeight, 0xAB);
  const uint8_t offsets[] = {2, 1, 0};
  ASSERT_EQ(module.Decode(context, out.data(), static_cast<uint32_t>(out.size()), pitch, false, offsets, 3), 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* rgb = rgb_->data() + (y * kWidth + x) * 3;
      const uint8_t* bgr = out.data() + y * pitch + x * 3;
      ASSERT_EQ(bgr[0], rgb[2]);
      ASSERT_EQ(bgr[1], rgb[1]);
      ASSERT_EQ(bgr[2], rgb[0]);
    }
    // The padding is left alone.
    for (int i = kWidth * 3; i < pitch; ++i) ASSERT_EQ(out[y * pitch + i], 0xAB);
  }
  // A second decode of the same context gives the same.
  Bytes again(out.size(), 0);
  ASSERT_EQ(module.Decode(context, again.data(), static_cast<uint32_t>(again.size()), pitch, false, offsets, 3), 1);
  for (int y = 0; y < kHeight; ++y) {
    ASSERT_EQ(std::memcmp(again.data() + y * pitch, out.data() + y * pitch, kWidth * 3), 0);
  }
  module.DestroyDecoder(context);
}

TEST_F(JpxMadeImageTest, RefusalsWriteNothing) {
  CCodec_JpxModule module;
  JpxDecodeContext* context = module.CreateDecoder(jp2_->data(), static_cast<uint32_t>(jp2_->size()), false);
  ASSERT_NE(context, nullptr);
  uint32_t channels = 0;
  module.GetImageInfo(context, nullptr, nullptr, nullptr, nullptr, nullptr, &channels);
  ASSERT_EQ(channels, 3u);
  const int32_t pitch = kWidth * 3;
  const uint8_t in_order[] = {0, 1, 2};
  const uint8_t past_the_channels[] = {0, 1, 3};
  const struct {
    const char* what;
    uint32_t size;
    int32_t pitch;
    const uint8_t* offsets;
    int32_t offset_count;
  } cases[] = {
      {"a buffer one byte short", pitch * kHeight - 1, pitch, in_order, 3},
      {"too few offsets", pitch * kHeight, pitch, in_order, 2},
      {"an offset at the channel count", pitch * kHeight, pitch, past_the_channels, 3},
      {"a pitch below width x channels", pitch * kHeight, pitch - 1, in_order, 3},
      {"a negative pitch", pitch * kHeight, -pitch, in_order, 3},
      {"no offsets", pitch * kHeight, pitch, nullptr, 3},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.what);
    Bytes out(static_cast<size_t>(pitch) * kHeight + 64, 0x5A);
    EXPECT_EQ(module.Decode(context, out.data(), refused.size, refused.pitch, false, refused.offsets,
                            refused.offset_count),
              0);
    EXPECT_EQ(out, Bytes(out.size(), 0x5A));
  }
  Bytes exact(static_cast<size_t>(pitch) * kHeight);
  EXPECT_EQ(module.Decode(context, exact.data(), static_cast<uint32_t>(exact.size()), pitch, false, in_order, 3), 1);
  EXPECT_EQ(exact, *rgb_);
  EXPECT_EQ(module.Decode(nullptr, exact.data(), 1, pitch, false, in_order, 3), 0);
  module.DestroyDecoder(context);
  module.DestroyDecoder(nullptr);
}

TEST_F(JpxMadeImageTest, OpeningEdges) {
  CCodec_JpxModule module;
  // Eleven bytes or less are refused; the signature box alone has no header.
  const Bytes signature(jp2_->begin(), jp2_->begin() + 12);
  EXPECT_EQ(module.CreateDecoder(signature.data(), 11, false), nullptr);
  EXPECT_EQ(module.CreateDecoder(signature.data(), 12, false), nullptr);
  EXPECT_EQ(module.CreateDecoder(nullptr, 100, false), nullptr);
  // The JP2 file's code-stream on its own opens without a JP2 header.
  const jpx_test::Decoded jp2 = jpx_test::Decode(*jp2_);
  const jpx_test::Decoded raw = jpx_test::Decode(jpx_test::CodestreamOf(*jp2_));
  ASSERT_EQ(jp2.result, 1);
  ASSERT_EQ(raw.result, 1);
  EXPECT_EQ(jp2.colour_space, 16u);  // sRGB
  EXPECT_EQ(raw.colour_space, 0u);
  EXPECT_EQ(raw.components, 3u);
  EXPECT_EQ(raw.pixels, *rgb_);
  EXPECT_EQ(jp2.pixels, *rgb_);
  // Without a JP2 header the attribute record is left alone.
  EXPECT_EQ(raw.aspect_ratio, 0.0f);
  EXPECT_EQ(jp2.aspect_ratio, 1.0f);
  // Tiles decode one by one into the same picture.
  const jpx_test::Decoded tiled = jpx_test::Decode(*tiled_);
  ASSERT_EQ(tiled.result, 1);
  EXPECT_EQ(tiled.pixels, *rgb_);
}

TEST_F(JpxMadeImageTest, ResolutionBoxesGiveTheAspectRatio) {
  const Bytes codestream = jpx_test::CodestreamOf(*jp2_);
  const Bytes display = jpx_test::ResolutionBox("resd", 3, 1, 2, 1, 2, 2);   // 300 over 200
  const Bytes capture = jpx_test::ResolutionBox("resc", 1, 4, 1, 1, 0, 0);   // 0.25 over 1
  const Bytes skewed = jpx_test::ResolutionBox("resc", 72, 1, 144, 1, 1, 0);  // 720 over 144
  const struct {
    const char* what;
    Bytes boxes;
    float aspect_ratio;
  } cases[] = {
      {"display", jpx_test::Box("res ", display), 1.5f},
      {"capture alone", jpx_test::Box("res ", capture), 0.25f},
      {"display before capture", jpx_test::Box("res ", [&] {
         Bytes both = capture;
         both.insert(both.end(), display.begin(), display.end());
         return both;
       }()), 1.5f},
      {"exponents differ", jpx_test::Box("res ", skewed), 5.0f},
      {"none", {}, 1.0f},
  };
  for (const auto& with : cases) {
    SCOPED_TRACE(with.what);
    const Bytes file = jpx_test::WrapJp2(codestream, kWidth, kHeight, 3, 18, with.boxes);
    const jpx_test::Decoded decoded = jpx_test::Decode(file);
    ASSERT_EQ(decoded.result, 1);
    EXPECT_FLOAT_EQ(decoded.aspect_ratio, with.aspect_ratio);
    EXPECT_EQ(decoded.colour_space, 18u);  // as the colour box says
    EXPECT_EQ(decoded.pixels, *rgb_);
  }
}

// A decode that fails part-way leaves the destination white and answers 0.
TEST_F(JpxMadeImageTest, FailurePartWayLeavesWhite) {
  for (const Bytes* file : {tiled_, jp2_}) {
    for (size_t keep : {file->size() / 2, file->size() - 3}) {
      SCOPED_TRACE(keep);
      const Bytes cut(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(keep));
      CCodec_JpxModule module;
      JpxDecodeContext* context = module.CreateDecoder(cut.data(), static_cast<uint32_t>(cut.size()), false);
      ASSERT_NE(context, nullptr);
      Bytes out(static_cast<size_t>(kWidth) * 3 * kHeight, 0x12);
      const uint8_t offsets[] = {0, 1, 2};
      EXPECT_EQ(module.Decode(context, out.data(), static_cast<uint32_t>(out.size()), kWidth * 3, false, offsets, 3),
                0);
      EXPECT_EQ(out, Bytes(out.size(), 0xFF));
      module.DestroyDecoder(context);
    }
  }
}

// Size-marker fields patched into a real code-stream: what OpenJPEG would
// set up for them is refused from the header, before it reads further.
TEST_F(JpxMadeImageTest, HostileSizesAreRefusedFromTheHeader) {
  const Bytes& codestream = *tiled_;
  ASSERT_GE(codestream.size(), 50u);
  auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields) {
    Bytes out = codestream;
    for (const auto& field : fields) {
      for (int i = 0; i < 4; ++i) out[field.first + i] = static_cast<uint8_t>(field.second >> (24 - 8 * i));
    }
    return out;
  };
  // Offsets in the size marker: Xsiz 8, Ysiz 12, XOsiz 16, YOsiz 20,
  // XTsiz 24, YTsiz 28, XTOsiz 32, YTOsiz 36.
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"4 billion squared", patched({{8, 0xFFFFFFFF}, {12, 0xFFFFFFFF}, {24, 0xFFFFFFFF}, {28, 0xFFFFFFFF}})},
      {"just over the sample limit", patched({{8, 11586}, {12, 11586}, {24, 11586}, {28, 11586}})},
      {"one-pixel tiles", patched({{8, 4096}, {12, 4096}, {24, 1}, {28, 1}})},
      {"zero tile width", patched({{24, 0}})},
      {"tile origin past the image origin", patched({{16, 4}, {32, 5}})},
      {"empty image", patched({{16, 50}})},
      {"three components past the limit together", patched({{8, 7000}, {12, 7000}, {24, 7000}, {28, 7000}})},
  };
  CCodec_JpxModule module;
  for (const auto& hostile : cases) {
    SCOPED_TRACE(hostile.what);
    EXPECT_EQ(module.CreateDecoder(hostile.data.data(), static_cast<uint32_t>(hostile.data.size()), false), nullptr);
    const Bytes jp2 = jpx_test::WrapJp2(hostile.data, 1, 1, 3, 16);
    EXPECT_EQ(module.CreateDecoder(jp2.data(), static_cast<uint32_t>(jp2.size()), true), nullptr);
  }
  // Below the limits an untiled image of that kind opens (and fails when
  // decoded, its data being that of a smaller image).
  Bytes big = jpx_test::CodestreamOf(*jp2_);
  for (const auto& field : std::vector<std::pair<size_t, uint32_t>>{{8, 6000}, {12, 6000}, {24, 6000}, {28, 6000}}) {
    for (int i = 0; i < 4; ++i) big[field.first + i] = static_cast<uint8_t>(field.second >> (24 - 8 * i));
  }
  JpxDecodeContext* context = module.CreateDecoder(big.data(), static_cast<uint32_t>(big.size()), false);
  ASSERT_NE(context, nullptr);
  uint32_t width = 0, height = 0;
  module.GetImageInfo(context, &width, &height, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(width, 6000u);
  EXPECT_EQ(height, 6000u);
  module.DestroyDecoder(context);
}

// Code-blocks of 4 x 4 in precincts of 8 x 8 cost OpenJPEG about a kilobyte
// for every 16 samples: an image of that style within the sample limit, or
// with thousands of layers, is refused from its headers.
TEST(JpxModuleTest, SmallCodeBlocksAndManyLayersAreRefusedFromTheHeader) {
  oracle::ScratchFolder folder;
  Bytes pgm;
  const std::string head = "P5\n256 256\n255\n";
  pgm.assign(head.begin(), head.end());
  for (int i = 0; i < 256 * 256; ++i) pgm.push_back(static_cast<uint8_t>(i * 7 ^ i >> 8));
  oracle::WriteFile(folder / "in.pgm", pgm);
  ASSERT_TRUE(oracle::Run("opj_compress -i " + (folder / "in.pgm") + " -o " + (folder / "x.j2k") +
                          " -n 3 -b 4,4 -c [8,8] > /dev/null 2>&1"));
  const Bytes small = oracle::ReadFile(folder / "x.j2k");
  ASSERT_GT(small.size(), 60u);
  const jpx_test::Decoded decoded = jpx_test::Decode(small);
  ASSERT_EQ(decoded.result, 1);
  EXPECT_EQ(decoded.pixels, Bytes(pgm.end() - 256 * 256, pgm.end()));
  // Patched into 8192 x 8192 (a single tile): 4 million code-blocks.
  Bytes large = small;
  for (size_t at : {8, 12, 24, 28}) {
    large[at] = 0;
    large[at + 1] = 0;
    large[at + 2] = 0x20;
    large[at + 3] = 0;
  }
  // 65535 layers of some 1400 precincts.
  Bytes layered = small;
  const size_t cod = 4 + (small[4] << 8 | small[5]);
  ASSERT_EQ(small[cod], 0xFF);
  ASSERT_EQ(small[cod + 1], 0x52);
  layered[cod + 6] = 0xFF;
  layered[cod + 7] = 0xFF;
  CCodec_JpxModule module;
  EXPECT_EQ(module.CreateDecoder(large.data(), static_cast<uint32_t>(large.size()), false), nullptr);
  EXPECT_EQ(module.CreateDecoder(layered.data(), static_cast<uint32_t>(layered.size()), false), nullptr);
}

TEST(JpxModuleTest, JoinsTheModuleSet) {
  CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->GetJpxModule(), nullptr);
  CCodec_ModuleSet::Destroy(set);
}

TEST(JpxModuleTest, MemorySource) {
  const uint8_t data[] = {1, 2, 3, 4, 5};
  kdu_simple_mem_source source(data, 5);
  EXPECT_EQ(source.GetCapabilities(), 3);
  uint8_t out[8] = {};
  EXPECT_EQ(source.Read(out, 3), 3);
  EXPECT_EQ(source.GetPosition(), 3);
  EXPECT_EQ(source.Read(out, 8), 2);  // what is left
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(source.Read(out, 1), 0);
  EXPECT_TRUE(source.Seek(100));
  EXPECT_EQ(source.Read(out, 1), 0);  // past the end
  EXPECT_FALSE(source.Seek(-1));      // refused, the position kept
  EXPECT_EQ(source.GetPosition(), 100);
  EXPECT_TRUE(source.Seek(1));
  EXPECT_EQ(source.Read(out, -1), 0);
  EXPECT_EQ(source.GetLength(), 5);
  EXPECT_EQ(source.GetPosition(), 1);
  EXPECT_TRUE(source.Skip(2));
  EXPECT_EQ(source.Read(out, 1), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_TRUE(source.Close());
  EXPECT_EQ(source.GetPosition(), -1);
  EXPECT_EQ(source.Read(out, 1), 0);
}

}  // namespace
