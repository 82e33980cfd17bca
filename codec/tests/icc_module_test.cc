// The ICC module against Little CMS's own transicc program on the profiles of
// the shared test data, and on profiles Little CMS builds itself (Lab, XYZ,
// N-colour), with its caches, channel rules and damaged input.
#include "codec/icc_module.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/tests/oracle_tools.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A profile Little CMS builds, as bytes.
Bytes Saved(cmsHPROFILE profile) {
  Bytes bytes;
  cmsUInt32Number size = 0;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// An output profile for an N-colour space (signature MCHn or nCLR): PCS Lab
// to N channels through a 2-point table, channel i of a corner being the
// corner's L, a or b bit and i's bit pattern mixed, so every channel differs.
Bytes MultiColourProfile(int channels, cmsColorSpaceSignature space) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, space);
  cmsSetPCS(profile, cmsSigLabData);
  std::vector<cmsUInt16Number> table(8 * static_cast<size_t>(channels));
  for (int corner = 0; corner < 8; ++corner) {
    for (int i = 0; i < channels; ++i) {
      table[static_cast<size_t>(corner * channels + i)] = static_cast<cmsUInt16Number>(((corner * 7 + i * 13) % 16) * 4369);
    }
  }
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, static_cast<cmsUInt32Number>(channels));
  cmsPipelineInsertStage(pipeline, cmsAT_END,
                         cmsStageAllocCLut16bit(nullptr, 2, 3, static_cast<cmsUInt32Number>(channels), table.data()));
  cmsWriteTag(profile, cmsSigBToA0Tag, pipeline);
  cmsWriteTag(profile, cmsSigBToA1Tag, pipeline);
  cmsPipelineFree(pipeline);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  return Saved(profile);
}

IccProfileDescription FromBytes(const Bytes& bytes, uint32_t format = 0) {
  return {0, kIccSourceBytes, format, bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
}

IccProfileDescription BuiltIn(int32_t family, double gamma = 0, uint32_t format = 0) {
  return {family, kIccSourceBuiltIn, format, nullptr, 0, gamma};
}

// transicc's unrounded answers for lines of input values (its units: RGB and
// grey 0 to 255, CMYK 0 to 100), one row of numbers each. It computes in
// floating point, as Little CMS's 8-bit transforms do when asked not to
// precalculate (cmsFLAGS_NOOPTIMIZE) nor to force white on white
// (cmsFLAGS_NOWHITEONWHITEFIXUP); by default they do both, which moves a
// CMYK colour by up to 2 levels and the grey scanner profile's white by 15.
std::vector<std::vector<double>> Transicc(const std::string& arguments, const std::vector<std::vector<double>>& rows) {
  oracle::ScratchFolder folder;
  std::ostringstream input;
  for (const auto& row : rows) {
    for (double value : row) input << value << ' ';
    input << '\n';
  }
  oracle::WriteText(folder / "in.txt", input.str());
  const std::string text = oracle::Capture("transicc -n " + arguments + " < '" + (folder / "in.txt") + "' 2>/dev/null");
  std::vector<std::vector<double>> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    for (double value; numbers >> value;) row.push_back(value);
    if (!row.empty()) out.push_back(row);
  }
  return out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Sample colours of each input kind, as our bytes and transicc's lines.
struct Samples {
  Bytes bytes;                           // channels per pixel, our order
  std::vector<std::vector<double>> tool;  // transicc's input lines
};

Samples RgbSamples() {
  Samples samples;
  const int values[] = {0, 37, 128, 200, 255};
  for (int r : values) {
    for (int g : values) {
      for (int b : values) {
        samples.bytes.insert(samples.bytes.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
        samples.tool.push_back({static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)});
      }
    }
  }
  return samples;
}

Samples GraySamples() {
  Samples samples;
  for (int v = 0; v < 256; v += 15) {
    samples.bytes.push_back(static_cast<uint8_t>(v));
    samples.tool.push_back({static_cast<double>(v)});
  }
  return samples;
}

Samples CmykSamples() {
  Samples samples;
  const int values[] = {0, 64, 160, 255};
  for (int c : values) {
    for (int m : values) {
      for (int y : values) {
        for (int k : values) {
          samples.bytes.insert(samples.bytes.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(m),
                                                     static_cast<uint8_t>(y), static_cast<uint8_t>(k)});
          samples.tool.push_back({c * 100.0 / 255, m * 100.0 / 255, y * 100.0 / 255, k * 100.0 / 255});
        }
      }
    }
  }
  return samples;
}

// The largest difference between our bytes and transicc's values as bytes
// (clipped to 0 to 255); `reversed` when ours are in the opposite order (B, G,
// R; K, Y, M, C).
double LargestDifference(const Bytes& ours, int channels, bool reversed, const std::vector<std::vector<double>>& tool,
                         double tool_full_scale) {
  if (tool.size() * static_cast<size_t>(channels) != ours.size()) return 1000;
  double largest = 0;
  for (size_t pixel = 0; pixel < tool.size(); ++pixel) {
    if (tool[pixel].size() != static_cast<size_t>(channels)) return 1000;
    for (int i = 0; i < channels; ++i) {
      const double expected = std::clamp(tool[pixel][static_cast<size_t>(i)] * 255 / tool_full_scale, 0.0, 255.0);
      const int ours_index = reversed ? channels - 1 - i : i;
      const double got = ours[pixel * static_cast<size_t>(channels) + static_cast<size_t>(ours_index)];
      largest = std::max(largest, std::fabs(got - expected));
    }
  }
  return largest;
}

Bytes Translate(CCodec_IccModule& module, IccTransform* transform, const Bytes& source, int out_channels) {
  const size_t pixels = source.size() / static_cast<size_t>(transform->input_channels);
  Bytes out(pixels * static_cast<size_t>(out_channels));
  module.TranslateScanline(transform, out.data(), source.data(), static_cast<int32_t>(pixels));
  return out;
}

struct ProfileCase {
  const char* path;  // under the test data, or absolute
  int32_t code;      // colour-space code
};

const ProfileCase kProfiles[] = {
    {"icc/extracted/buggie-cmyk.jpg.icc", kIccColourSpaceCmyk},
    {"icc/extracted/buggie-gray.jpf.1.icc", kIccColourSpaceGray},
    {"icc/extracted/buggie-gray.jpf.2.icc", kIccColourSpaceGray},
    {"icc/extracted/extended-lossless.webp.icc", kIccColourSpaceRgb},
    {"icc/extracted/icc-v2.png.icc", kIccColourSpaceRgb},
    {"icc/extracted/icc-v4.jpg.icc", kIccColourSpaceRgb},
    {"icc/extracted/icc.tiff.icc", kIccColourSpaceRgb},
    {"icc/extracted/kakadu-lossy-rgba-u8-prog0-layers1-res6-mct.jp2.icc", kIccColourSpaceRgb},
    {"icc/extracted/wide-gamut-only.png.icc", kIccColourSpaceRgb},
    {"icc/p3-v4.icc", kIccColourSpaceRgb},
    {"icc/pcs-v2.icc", kIccColourSpaceGray},
    {"icc/oss-fuzz-testcase-57426.icc", kIccColourSpaceOther},
    {"icc/oss-fuzz-testcase-59551.icc", kIccColourSpaceOther},
    {"icc/oss-fuzz-testcase-60281.icc", kIccColourSpaceOther},
};

TEST(IccModuleTest, ColourSpaceOfProfilesFromMemoryAndStreams) {
  ZV_REQUIRE_TESTDATA();
  CCodec_IccModule module;
  for (const ProfileCase& profile : kProfiles) {
    const Bytes bytes = testdata::Read(profile.path);
    ASSERT_FALSE(bytes.empty()) << profile.path;
    EXPECT_EQ(module.GetProfileColourSpace(bytes.data(), static_cast<uint32_t>(bytes.size())), profile.code)
        << profile.path;
    IZV_FileRead* stream = ZV_CreateFileRead(testdata::Path(profile.path).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(module.GetProfileColourSpaceFromStream(stream), profile.code) << profile.path;
    stream->Release();
  }
  EXPECT_EQ(module.GetProfileColourSpaceFromStream(nullptr), kIccColourSpaceOther);
  EXPECT_EQ(module.GetProfileColourSpace(nullptr, 100), kIccColourSpaceOther);
  // Spaces the test data lacks, from Little CMS's built-in profiles.
  const Bytes lab = Saved(cmsCreateLab4Profile(nullptr));
  const Bytes xyz = Saved(cmsCreateXYZProfile());
  EXPECT_EQ(module.GetProfileColourSpace(lab.data(), static_cast<uint32_t>(lab.size())), kIccColourSpaceLab);
  EXPECT_EQ(module.GetProfileColourSpace(xyz.data(), static_cast<uint32_t>(xyz.size())), kIccColourSpaceXyz);
}

constexpr uint32_t kAsComputed = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOWHITEONWHITEFIXUP;

// Every profile of the test data (and the press profile) to sRGB at two
// intents: cached transforms computing as transicc does agree with it; direct
// transforms, which take Little CMS's default flags, give the same bytes as
// cached ones with those flags.
TEST(IccModuleTest, TransformsToSrgbAgreeWithTransicc) {
  ZV_REQUIRE_TESTDATA();
  ASSERT_EQ(std::system("command -v transicc > /dev/null"), 0) << "transicc missing (Debian liblcms2-utils)";
  std::vector<std::string> paths = {kPressProfile};
  for (const ProfileCase& profile : kProfiles) {
    if (profile.code) paths.push_back(testdata::Path(profile.path));
  }
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  for (const std::string& path : paths) {
    const Bytes bytes = oracle::ReadFile(path);
    const int32_t code = module.GetProfileColourSpace(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const Samples samples = code == kIccColourSpaceCmyk ? CmykSamples()
                            : code == kIccColourSpaceGray ? GraySamples()
                                                          : RgbSamples();
    const int channels = static_cast<int>(samples.tool[0].size());
    for (int intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
      SCOPED_TRACE(path + " intent " + std::to_string(intent));
      const auto expected = Transicc("-t" + std::to_string(intent) + " -i" + Quoted(path) + " -o'*sRGB'", samples.tool);
      const IccProfileDescription input = FromBytes(bytes);
      IccTransform* computed = module.CreateTransform(&input, &srgb, nullptr, intent, kAsComputed, 0, 0);
      ASSERT_NE(computed, nullptr);
      EXPECT_EQ(computed->input_channels, channels);
      EXPECT_EQ(computed->output_channels, 3);
      EXPECT_LE(LargestDifference(Translate(module, computed, samples.bytes, 3), 3, true, expected, 255), 1.0);

      // The direct transform takes R, G, B unless swapped; the samples are
      // B, G, R.
      IccTransform* cached = module.CreateTransform(&input, &srgb, nullptr, intent, 0, 0, 0);
      IccTransform* direct = module.CreateTransformToSrgb(bytes.data(), static_cast<uint32_t>(bytes.size()), channels,
                                                          intent, kIccFormatSwap);
      ASSERT_NE(cached, nullptr);
      ASSERT_NE(direct, nullptr);
      EXPECT_EQ(direct->input_channels, channels);
      EXPECT_EQ(Translate(module, direct, samples.bytes, 3), Translate(module, cached, samples.bytes, 3));
      module.DestroyTransform(direct);
    }
  }
}

TEST(IccModuleTest, CmykOutputAndProofingAgreeWithTransicc) {
  ZV_REQUIRE_TESTDATA();
  const std::string swop = testdata::Path("icc/extracted/buggie-cmyk.jpg.icc");
  const Bytes swop_bytes = oracle::ReadFile(swop);
  const Samples rgb = RgbSamples();
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);

  // Cached, to C, M, Y, K and (swapped) K, Y, M, C.
  const auto cmyk = Transicc("-t0 -o" + Quoted(swop), rgb.tool);
  for (uint32_t swap : {0u, kIccFormatSwap}) {
    const IccProfileDescription output = FromBytes(swop_bytes, swap);
    IccTransform* transform = module.CreateTransform(&srgb, &output, nullptr, INTENT_PERCEPTUAL, kAsComputed, 0, 0);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->output_channels, 4);
    EXPECT_LE(LargestDifference(Translate(module, transform, rgb.bytes, 4), 4, swap != 0, cmyk, 100), 1.0);
  }
  // Direct, from an RGB profile in R, G, B order, as the cached transform
  // with Little CMS's default flags.
  const Bytes srgb_bytes = Saved(cmsCreate_sRGBProfile());
  Bytes rgb_order = rgb.bytes;
  for (size_t i = 0; i < rgb_order.size(); i += 3) std::swap(rgb_order[i], rgb_order[i + 2]);
  for (uint32_t swap : {0u, kIccFormatSwap}) {
    const IccProfileDescription output = FromBytes(swop_bytes, swap);
    IccTransform* cached = module.CreateTransform(&srgb, &output, nullptr, INTENT_PERCEPTUAL, 0, 0, 0);
    IccTransform* direct = module.CreateTransformToCmyk(srgb_bytes.data(), static_cast<uint32_t>(srgb_bytes.size()), 3,
                                                        swop_bytes.data(), static_cast<uint32_t>(swop_bytes.size()),
                                                        INTENT_PERCEPTUAL, 0, swap);
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Translate(module, direct, rgb_order, 4), Translate(module, cached, rgb.bytes, 4));
    module.DestroyTransform(direct);
  }

  // Soft proofing of sRGB on the press, shown in sRGB.
  const auto proofed = Transicc("-t0 -m1 -p" + Quoted(swop), rgb.tool);
  const IccProfileDescription proof = FromBytes(swop_bytes);
  IccTransform* transform = module.CreateTransform(&srgb, &srgb, &proof, INTENT_PERCEPTUAL, 0,
                                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_SOFTPROOFING | kAsComputed);
  ASSERT_NE(transform, nullptr);
  EXPECT_LE(LargestDifference(Translate(module, transform, rgb.bytes, 3), 3, true, proofed, 255), 1.0);
  // Without a proof profile the same call is a plain transform.
  EXPECT_NE(module.CreateTransform(&srgb, &srgb, nullptr, INTENT_PERCEPTUAL, 0, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_SOFTPROOFING | kAsComputed),
            transform);
}

TEST(IccModuleTest, CachedTransformsAreSharedByProfileContents) {
  ZV_REQUIRE_TESTDATA();
  const Bytes first = testdata::Read("icc/extracted/icc-v2.png.icc");
  const Bytes second = first;  // the same bytes in another buffer
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  const IccProfileDescription a = FromBytes(first), b = FromBytes(second);
  IccTransform* transform = module.CreateTransform(&a, &srgb, nullptr, 0, 0, 0, 0);
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(module.CreateTransform(&b, &srgb, nullptr, 0, 0, 0, 0), transform);
  // Another intent, flag or byte order is another transform.
  EXPECT_NE(module.CreateTransform(&b, &srgb, nullptr, 1, 0, 0, 0), transform);
  const IccProfileDescription swapped = FromBytes(second, kIccFormatSwap);
  IccTransform* rgb_order = module.CreateTransform(&swapped, &srgb, nullptr, 0, 0, 0, 0);
  EXPECT_NE(rgb_order, transform);
  const uint8_t bgr[3] = {30, 100, 220}, rgb[3] = {220, 100, 30};
  uint8_t out1[3], out2[3];
  module.TranslateScanline(transform, out1, bgr, 1);
  module.TranslateScanline(rgb_order, out2, rgb, 1);
  EXPECT_EQ(0, std::memcmp(out1, out2, 3));

  // Built-in grey profiles are told apart by their gamma.
  const IccProfileDescription gray22 = BuiltIn(kIccFamilyGray, 2.2), gray18 = BuiltIn(kIccFamilyGray, 1.8);
  IccTransform* t22 = module.CreateTransform(&gray22, &srgb, nullptr, 0, 0, 0, 0);
  IccTransform* t18 = module.CreateTransform(&gray18, &srgb, nullptr, 0, 0, 0, 0);
  ASSERT_NE(t22, nullptr);
  ASSERT_NE(t18, nullptr);
  EXPECT_NE(t22, t18);
  EXPECT_EQ(module.CreateTransform(&gray22, &srgb, nullptr, 0, 0, 0, 0), t22);
  const uint8_t mid = 128;
  module.TranslateScanline(t22, out1, &mid, 1);
  module.TranslateScanline(t18, out2, &mid, 1);
  EXPECT_NE(out1[0], out2[0]);
  // The grey of gamma 2.2 and D65 white is Little CMS's own *Gray22.
  const auto gray = Transicc("-t1 -i'*Gray22'", {{128}});
  ASSERT_EQ(gray.size(), 1u);
  EXPECT_NEAR(out1[0], gray[0][0], 1);
}

TEST(IccModuleTest, MissingOrUnusableProfilesGiveNoTransform) {
  ZV_REQUIRE_TESTDATA();
  CCodec_IccModule module;
  const Bytes damaged = testdata::Read("icc/oss-fuzz-testcase-59551.icc");
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  const IccProfileDescription none = {0, kIccSourceNone, 0, nullptr, 0, 0};
  const IccProfileDescription bad = FromBytes(damaged);
  const IccProfileDescription other_family = BuiltIn(3);
  const IccProfileDescription empty = FromBytes(Bytes());
  for (const IccProfileDescription* input : {&none, &bad, &other_family, &empty}) {
    EXPECT_EQ(module.CreateTransform(input, &srgb, nullptr, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(module.CreateTransform(&srgb, input, nullptr, 0, 0, 0, 0), nullptr);
    // A twice-failed profile is not opened again (the failure is cached).
    EXPECT_EQ(module.CreateTransform(input, &srgb, nullptr, 0, 0, 0, 0), nullptr);
  }
  EXPECT_EQ(module.CreateTransform(nullptr, &srgb, nullptr, 0, 0, 0, 0), nullptr);
  // A proof that does not open leaves a plain transform.
  EXPECT_NE(module.CreateTransform(&srgb, &srgb, &bad, 0, 0, 0, 0), nullptr);
  // An intent Little CMS does not know.
  EXPECT_EQ(module.CreateTransform(&srgb, &srgb, nullptr, 77, 0, 0, 0), nullptr);
  EXPECT_EQ(module.CreateTransformToSrgb(damaged.data(), static_cast<uint32_t>(damaged.size()), 3, 0, 0), nullptr);
  EXPECT_EQ(module.CreateTransformToSrgb(nullptr, 0, 3, 0, 0), nullptr);
  module.DestroyTransform(nullptr);
  // Null transforms and buffers are ignored.
  float colour[4] = {};
  uint8_t pixel[4] = {};
  module.TranslateColour(nullptr, colour, colour, 4);
  module.TranslateScanline(nullptr, pixel, pixel, 1);
}

// The channel counts the direct transforms accept for each colour space.
TEST(IccModuleTest, DirectTransformChannelRules) {
  ZV_REQUIRE_TESTDATA();
  const Bytes gray = testdata::Read("icc/pcs-v2.icc");
  const Bytes rgb = testdata::Read("icc/icc-v4.jpg") .empty() ? Bytes() : testdata::Read("icc/extracted/icc-v4.jpg.icc");
  const Bytes cmyk = oracle::ReadFile(kPressProfile);
  const Bytes lab = Saved(cmsCreateLab4Profile(nullptr));
  const Bytes xyz = Saved(cmsCreateXYZProfile());
  struct Case {
    const Bytes* profile;
    int32_t channels;
    bool valid;
  };
  const Case cases[] = {
      {&gray, 1, true},  {&gray, 2, true},   {&gray, 3, false}, {&gray, 0, false},
      {&rgb, 1, true},   {&rgb, 3, true},    {&rgb, 15, true},  {&rgb, 16, false}, {&rgb, -1, false},
      {&cmyk, 4, true},  {&cmyk, 1, true},   {&cmyk, 15, true}, {&cmyk, 16, false},
      {&lab, 3, true},   {&lab, 15, true},   {&lab, 2, false},
      {&xyz, 3, true},   {&xyz, 4, false},
  };
  CCodec_IccModule module;
  for (const Case& c : cases) {
    IccTransform* transform =
        module.CreateTransformToSrgb(c.profile->data(), static_cast<uint32_t>(c.profile->size()), c.channels, 0, 0);
    EXPECT_EQ(transform != nullptr, c.valid) << c.profile->size() << " bytes, " << c.channels << " channels";
    if (transform) {
      EXPECT_EQ(transform->input_channels, c.channels);
      EXPECT_EQ(transform->output_channels, 3);
      EXPECT_EQ(transform->lab_input, c.profile == &lab ? 1 : 0);
    }
    module.DestroyTransform(transform);
  }
  // CMYK output wants a 4-channel CMYK profile: neither RGB, grey nor none.
  for (const Bytes* output : {&rgb, &gray, static_cast<const Bytes*>(nullptr)}) {
    EXPECT_EQ(module.CreateTransformToCmyk(rgb.data(), static_cast<uint32_t>(rgb.size()), 3,
                                           output ? output->data() : nullptr,
                                           output ? static_cast<uint32_t>(output->size()) : 0, 0, 0, 0),
              nullptr);
  }
}

TEST(IccModuleTest, TranslateColourLimitsItsInputs) {
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  IccTransform* transform = module.CreateTransform(&srgb, &srgb, nullptr, 0, 0, 0, 0);
  ASSERT_NE(transform, nullptr);
  // 1.5 counts as 1, below 0 (and NaN) as 0; other values truncate to bytes.
  // The inputs fill the transform's B, G, R bytes in order; the outputs come
  // back as R, G, B.
  const float input[3] = {1.5f, -0.5f, 0.5f};
  float output[3] = {};
  module.TranslateColour(transform, input, output, 3);
  EXPECT_FLOAT_EQ(output[0], 127 / 255.0f);
  EXPECT_FLOAT_EQ(output[1], 0.0f);
  EXPECT_FLOAT_EQ(output[2], 1.0f);
  const float nan_input[3] = {1, 1, std::nanf("")};
  module.TranslateColour(transform, nan_input, output, 3);
  EXPECT_FLOAT_EQ(output[0], 0.0f);
  EXPECT_FLOAT_EQ(output[1], 1.0f);
}

TEST(IccModuleTest, TranslateColourFromLabAndToXyz) {
  CCodec_IccModule module;
  const Bytes lab = Saved(cmsCreateLab4Profile(nullptr));
  const Bytes xyz = Saved(cmsCreateXYZProfile());
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  // Lab input: doubles, L, a, b as they are (transicc gives 118.91 for L 50
  // in sRGB).
  const IccProfileDescription lab_input = FromBytes(lab, kIccFormatSpaceLab << 16);
  IccTransform* from_lab = module.CreateTransform(&lab_input, &srgb, nullptr, 1, 0, 0, 0);
  ASSERT_NE(from_lab, nullptr);
  EXPECT_EQ(from_lab->lab_input, 1);
  const float grey[3] = {50, 0, 0};
  float rgb[3] = {};
  module.TranslateColour(from_lab, grey, rgb, 3);
  for (float value : rgb) EXPECT_NEAR(value * 255, 118.91, 1);

  // XYZ output is three 16-bit words (1.0 is 0x8000): white's Y is 1.
  const IccProfileDescription xyz_output = FromBytes(xyz);
  IccTransform* to_xyz = module.CreateTransform(&srgb, &xyz_output, nullptr, 1, 0, 0, 0);
  ASSERT_NE(to_xyz, nullptr);
  const float white[3] = {1, 1, 1};
  float out[4] = {0, 0, 0, -7};
  module.TranslateColour(to_xyz, white, out, 4);
  EXPECT_NEAR(out[1] * 65535, 0x8000, 8);
  EXPECT_EQ(out[3], -7);
}

// TranslateColour writes every channel of a 5- to 12-colour output in order
// (the bytes past the fourth were lost, and the pixel outgrew its buffer), and
// never more floats than the caller's array holds.
TEST(IccModuleTest, TranslateColourToManyChannels) {
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  struct Case {
    int channels;
    cmsColorSpaceSignature space;
  };
  const Case cases[] = {
      {5, cmsSigMCH5Data}, {6, cmsSigMCH6Data}, {8, cmsSigMCH8Data}, {12, cmsSigMCHCData}, {7, cmsSig7colorData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    const Bytes profile = MultiColourProfile(c.channels, c.space);
    ASSERT_FALSE(profile.empty());
    const IccProfileDescription output = FromBytes(profile);
    IccTransform* transform = module.CreateTransform(&srgb, &output, nullptr, INTENT_PERCEPTUAL, 0, 0, 0);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->output_channels, c.channels);

    const float colour[3] = {0.2f, 0.6f, 0.9f};
    const uint8_t pixel[3] = {51, 153, 229};  // the same colour in the transform's bytes
    uint8_t expected[16] = {};
    module.TranslateScanline(transform, expected, pixel, 1);
    std::vector<float> out(16, -1.0f);
    module.TranslateColour(transform, colour, out.data(), c.channels);
    bool all_equal = true;
    for (int i = 1; i < c.channels; ++i) all_equal = all_equal && expected[i] == expected[0];
    EXPECT_FALSE(all_equal);
    for (int i = 0; i < c.channels; ++i) EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], expected[i] / 255.0f) << i;
    for (size_t i = static_cast<size_t>(c.channels); i < out.size(); ++i) EXPECT_EQ(out[i], -1.0f) << i;

    // A shorter array gets its own length.
    std::vector<float> short_out(16, -1.0f);
    module.TranslateColour(transform, colour, short_out.data(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(short_out[static_cast<size_t>(i)], expected[i] / 255.0f);
    for (size_t i = 3; i < short_out.size(); ++i) EXPECT_EQ(short_out[i], -1.0f) << i;

    // The swap flag reverses every N-colour space but the 6-colour one.
    const IccProfileDescription swapped_output = FromBytes(profile, kIccFormatSwap);
    IccTransform* swapped = module.CreateTransform(&srgb, &swapped_output, nullptr, INTENT_PERCEPTUAL, 0, 0, 0);
    ASSERT_NE(swapped, nullptr);
    uint8_t reversed[16] = {};
    module.TranslateScanline(swapped, reversed, pixel, 1);
    for (int i = 0; i < c.channels; ++i) {
      EXPECT_EQ(reversed[i], expected[c.channels == 6 ? i : c.channels - 1 - i]) << i;
    }
  }
}

// A system heap for the test below: counts blocks, and fails the N-th of the
// allocations that must not fail quietly (without ZV_ALLOC_MAY_FAIL): the
// module's own records, cache entries and keys. Little CMS asks with
// ZV_ALLOC_MAY_FAIL; it is left alone, since Little CMS 2.14 itself reads
// through null after some of its own failed allocations.
class OwnBlockFault {
 public:
  explicit OwnBlockFault(int fail_at) : fail_at_(fail_at) {
    table_.heap = {Allocate, AllocateDebug, Reallocate, ReallocateDebug, nullptr, nullptr, Release, nullptr};
    table_.owner = this;
    saved_ = *ZV_GetHeapManager();
    ZV_GetHeapManager()->system_heap = &table_.heap;
  }
  ~OwnBlockFault() { *ZV_GetHeapManager() = saved_; }
  OwnBlockFault(const OwnBlockFault&) = delete;
  OwnBlockFault& operator=(const OwnBlockFault&) = delete;

  int library_blocks = 0;  // asked with ZV_ALLOC_MAY_FAIL
  int own_blocks = 0;      // asked without it
  int live = 0;

 private:
  struct Table {
    ZV_SystemHeap heap;
    OwnBlockFault* owner;
  };
  static OwnBlockFault* Of(ZV_SystemHeap* heap) { return reinterpret_cast<Table*>(heap)->owner; }

  static void* Allocate(ZV_SystemHeap* heap, size_t size, uint32_t flags) {
    OwnBlockFault* self = Of(heap);
    if (flags & ZV_ALLOC_MAY_FAIL) {
      ++self->library_blocks;
    } else if (self->own_blocks++ == self->fail_at_) {
      return nullptr;
    }
    void* block = ZV_SystemAllocate(ZV_GetDefaultSystemHeap(), size, flags);
    if (block) ++self->live;
    return block;
  }
  static void* AllocateDebug(ZV_SystemHeap* heap, size_t size, uint32_t flags, const char*, int) {
    return Allocate(heap, size, flags);
  }
  static void* Reallocate(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags) {
    void* moved = ZV_SystemReallocate(ZV_GetDefaultSystemHeap(), block, size, flags);
    if (!block && moved) ++Of(heap)->live;
    return moved;
  }
  static void* ReallocateDebug(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags, const char*, int) {
    return Reallocate(heap, block, size, flags);
  }
  static void Release(ZV_SystemHeap* heap, void* block, uint32_t flags) {
    if (block) --Of(heap)->live;
    ZV_SystemRelease(ZV_GetDefaultSystemHeap(), block, flags);
  }

  Table table_;
  ZV_HeapManager saved_;
  int fail_at_;
};

// Cached and direct transforms of a CMYK profile, a grey built-in and a
// profile read from a stream; every block back when the module is gone.
int UseTheModule(const Bytes& cmyk) {
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  const IccProfileDescription input = FromBytes(cmyk);
  const IccProfileDescription gray = BuiltIn(kIccFamilyGray, 2.2);
  int made = 0;
  for (int round = 0; round < 2; ++round) {
    for (const IccProfileDescription* from : {&input, &gray}) {
      IccTransform* cached = module.CreateTransform(from, &srgb, nullptr, 0, 0, 0, 0);
      if (!cached) continue;
      ++made;
      const uint8_t inks[4] = {10, 20, 30, 40};
      uint8_t out[3];
      module.TranslateScanline(cached, out, inks, 1);
    }
  }
  IccTransform* direct = module.CreateTransformToSrgb(cmyk.data(), static_cast<uint32_t>(cmyk.size()), 4, 0, 0);
  made += direct != nullptr;
  module.DestroyTransform(direct);
  IZV_FileRead* stream = ZV_CreateFileRead(testdata::Path("icc/extracted/buggie-cmyk.jpg.icc").c_str());
  if (stream) {
    made += module.GetProfileColourSpaceFromStream(stream) == kIccColourSpaceCmyk;
    stream->Release();
  }
  return made;
}

TEST(IccModuleTest, AllocatesThroughTheCoreHeap) {
  ZV_REQUIRE_TESTDATA();
  const Bytes cmyk = testdata::Read("icc/extracted/buggie-cmyk.jpg.icc");
  int own_blocks = 0;
  {
    OwnBlockFault heap(-1);
    EXPECT_EQ(UseTheModule(cmyk), 6);
    EXPECT_GT(heap.library_blocks, 100);  // Little CMS's, through the plug-in
    EXPECT_EQ(heap.live, 0);
    own_blocks = heap.own_blocks;
  }
  std::printf("blocks of the module's own: %d\n", own_blocks);
  ASSERT_GT(own_blocks, 5);
  // Each of the module's own blocks failing in turn (cache entries, their
  // keys and map storage, transform records, the stream) leaves fewer
  // transforms and no leak.
  for (int fail_at = 0; fail_at < own_blocks; ++fail_at) {
    OwnBlockFault heap(fail_at);
    EXPECT_LE(UseTheModule(cmyk), 6);
    EXPECT_EQ(heap.live, 0) << "failing block " << fail_at;
  }
}

// Cut and flipped profiles are refused or converted, never a crash.
TEST(IccModuleTest, DamagedProfiles) {
  ZV_REQUIRE_TESTDATA();
  CCodec_IccModule module;
  const IccProfileDescription srgb = BuiltIn(kIccFamilySrgb);
  for (const char* path : {"icc/extracted/icc-v2.png.icc", "icc/extracted/buggie-gray.jpf.2.icc", "icc/p3-v4.icc"}) {
    const Bytes original = testdata::Read(path);
    std::vector<Bytes> variants;
    for (size_t cut : {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{131}, original.size() / 2,
                       original.size() - 1}) {
      variants.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    // A colour space no signature names (bytes 16 to 19 of the header).
    Bytes unknown_space = original;
    const uint8_t space[4] = {0xFF, 0xFF, 0x60, 0x00};
    std::copy(space, space + 4, unknown_space.begin() + 16);
    EXPECT_EQ(module.GetProfileColourSpace(unknown_space.data(), static_cast<uint32_t>(unknown_space.size())),
              kIccColourSpaceOther);
    variants.push_back(unknown_space);
    for (size_t at = 0; at < original.size(); at += 7) {
      Bytes flipped = original;
      flipped[at] ^= static_cast<uint8_t>(0x5A + at);
      variants.push_back(flipped);
    }
    for (const Bytes& bytes : variants) {
      module.GetProfileColourSpace(bytes.data(), static_cast<uint32_t>(bytes.size()));
      const IccProfileDescription input = FromBytes(bytes);
      IccTransform* transform = module.CreateTransform(&input, &srgb, nullptr, 0, 0, 0, 0);
      uint8_t pixels[12] = {0, 0, 0, 255, 255, 255, 9, 99, 199, 128, 64, 32};
      if (transform) {
        module.TranslateScanline(transform, pixels, pixels, 4);  // in place, same pixel size
        float colour[16] = {0.1f, 0.5f, 0.9f};
        module.TranslateColour(transform, colour, colour, 16);
      }
      module.DestroyTransform(module.CreateTransformToSrgb(bytes.data(), static_cast<uint32_t>(bytes.size()), 3, 0, 0));
    }
  }
}

}  // namespace
