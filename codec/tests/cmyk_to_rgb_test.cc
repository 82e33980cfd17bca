// The built-in CMYK conversion: the grid's published nodes, the one-step
// rule and its cache, and how far it strays from a full Little CMS transform
// through the press profile the grid was sampled from.
#include "codec/cmyk_to_rgb.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

struct Node {
  int c, m, y, k;
  Rgb rgb;
};

// The nodes the conversion was published with.
const Node kListedNodes[] = {
    {0, 0, 0, 0, {255, 255, 255}}, {8, 0, 0, 0, {0, 174, 239}},  {0, 8, 0, 0, {237, 0, 140}},
    {0, 0, 8, 0, {255, 241, 0}},   {0, 0, 0, 8, {34, 30, 31}},   {0, 0, 0, 4, {147, 149, 152}},
    {8, 8, 0, 0, {46, 48, 146}},   {0, 8, 8, 0, {238, 28, 35}},  {8, 0, 8, 0, {0, 165, 79}},
    {4, 4, 4, 4, {82, 74, 71}},    {2, 3, 5, 1, {174, 141, 101}}, {8, 8, 8, 8, {0, 0, 0}},
};

constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

Rgb GridNode(int c, int m, int y, int k) {
  const uint8_t* entry = kCodec_CmykGrid + c * 2187 + m * 243 + y * 27 + k * 3;
  return {entry[0], entry[1], entry[2]};
}

Rgb Convert(int c, int m, int y, int k) {
  uint8_t r = 0, g = 0, b = 0;
  Codec_CmykToRgb(static_cast<uint8_t>(c), static_cast<uint8_t>(m), static_cast<uint8_t>(y), static_cast<uint8_t>(k),
                  r, g, b);
  return {r, g, b};
}

int NodeInk(int node) { return std::min(node * 32, 255); }

int Distance(const Rgb& a, const Rgb& b) {
  int distance = 0;
  for (int i = 0; i < 3; ++i) distance = std::max(distance, std::abs(a[i] - b[i]));
  return distance;
}

TEST(CodecCmykToRgbTest, GridHoldsTheListedNodes) {
  for (const Node& node : kListedNodes) {
    EXPECT_EQ(GridNode(node.c, node.m, node.y, node.k), node.rgb) << node.c << node.m << node.y << node.k;
  }
}

TEST(CodecCmykToRgbTest, WhiteAndBlack) {
  // White is the cache's starting result, and stays white after other inks.
  EXPECT_EQ(Convert(0, 0, 0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(Convert(255, 255, 255, 255), (Rgb{0, 0, 0}));
  EXPECT_EQ(Convert(0, 0, 0, 0), (Rgb{255, 255, 255}));
}

TEST(CodecCmykToRgbTest, OneStepAlongEachInkFromTheNearestNode) {
  // Below byte 256 every node but the last is exact.
  for (int node = 0; node < 8; ++node) {
    EXPECT_EQ(Convert(NodeInk(node), 0, 0, 0), GridNode(node, 0, 0, 0));
    EXPECT_EQ(Convert(0, 0, NodeInk(node), NodeInk(node)), GridNode(0, 0, node, node));
  }
  // Cyan 16 lies halfway: node 1, a half step back toward node 0.
  const Rgb node0 = GridNode(0, 0, 0, 0);
  const Rgb node1 = GridNode(1, 0, 0, 0);
  Rgb halfway;
  for (int i = 0; i < 3; ++i) halfway[i] = (32 * node1[i] + 16 * (node0[i] - node1[i])) >> 5;
  EXPECT_EQ(Convert(16, 0, 0, 0), halfway);
  // Cyan 15 is nearer node 0 and steps toward node 1.
  Rgb forward;
  for (int i = 0; i < 3; ++i) forward[i] = (32 * node0[i] + 15 * (node1[i] - node0[i])) >> 5;
  EXPECT_EQ(Convert(15, 0, 0, 0), forward);
  // The steps of several inks add up, each from the same nearest node.
  const Rgb base = GridNode(2, 3, 5, 1);
  const Rgb c = GridNode(3, 3, 5, 1), k = GridNode(2, 3, 5, 0);
  Rgb both;
  for (int i = 0; i < 3; ++i) both[i] = (32 * base[i] + 4 * (c[i] - base[i]) + 3 * (k[i] - base[i])) >> 5;
  EXPECT_EQ(Convert(68, 96, 160, 29), both);
}

TEST(CodecCmykToRgbTest, CacheGivesTheSameResultAsAFreshConversion) {
  const Rgb first = Convert(10, 200, 30, 90);
  const Rgb other = Convert(90, 30, 200, 10);
  EXPECT_EQ(Convert(10, 200, 30, 90), first);
  EXPECT_EQ(Convert(10, 200, 30, 90), first);
  EXPECT_EQ(Convert(90, 30, 200, 10), other);
}

// Against Little CMS through the press profile at the grid's own setting.
// At the nodes the grid is that profile's sampling (within 1 where the
// published values differ), so within 2; between the nodes the one-step rule
// is no full interpolation, and the bound pins what it measures.
TEST(CodecCmykToRgbTest, FollowsThePressProfile) {
  cmsHPROFILE press = cmsOpenProfileFromFile(kPressProfile, "r");
  ASSERT_NE(press, nullptr) << kPressProfile << " missing (Debian libgs-common)";
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION);
  cmsCloseProfile(press);
  cmsCloseProfile(srgb);
  ASSERT_NE(transform, nullptr);
  const auto reference = [transform](int c, int m, int y, int k) {
    const uint8_t inks[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(m), static_cast<uint8_t>(y),
                             static_cast<uint8_t>(k)};
    uint8_t rgb[3];
    cmsDoTransform(transform, inks, rgb, 1);
    return Rgb{rgb[0], rgb[1], rgb[2]};
  };

  int node_error = 0;
  for (int c = 0; c < 9; ++c) {
    for (int m = 0; m < 9; ++m) {
      for (int y = 0; y < 9; ++y) {
        for (int k = 0; k < 9; ++k) {
          const int error = Distance(Convert(NodeInk(c), NodeInk(m), NodeInk(y), NodeInk(k)),
                                     reference(NodeInk(c), NodeInk(m), NodeInk(y), NodeInk(k)));
          node_error = std::max(node_error, error);
        }
      }
    }
  }
  EXPECT_LE(node_error, 2);

  // Every eighth ink byte and the full ink on each axis.
  std::vector<int> inks;
  for (int v = 0; v < 256; v += 8) inks.push_back(v);
  inks.push_back(255);
  int between_error = 0;
  double total = 0;
  long count = 0;
  for (int c : inks) {
    for (int m : inks) {
      for (int y : inks) {
        for (int k : inks) {
          const int error = Distance(Convert(c, m, y, k), reference(c, m, y, k));
          between_error = std::max(between_error, error);
          total += error;
          ++count;
        }
      }
    }
  }
  cmsDeleteTransform(transform);
  std::printf("CMYK grid against the press profile: nodes within %d, between nodes within %d (mean %.2f)\n",
              node_error, between_error, total / static_cast<double>(count));
  EXPECT_LE(between_error, 33);
}

}  // namespace
