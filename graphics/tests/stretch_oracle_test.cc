// Stretching against independent resamplers: pixman's nearest and bilinear
// filters, netpbm's pamscale (area averaging when shrinking) and
// ImageMagick's cubic filter with b = 0, c = 1 (the cubic convolution kernel
// with a = -1).
#include <gtest/gtest.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/tests/oracle_tools.h"
#include "graphics/dib.h"
#include "graphics/tests/stretch_fixtures.h"
#include "testdata/testdata.h"

namespace {

using namespace stretch_fixtures;

// pixman's scale of `source` (ZV_FMT_RGB24 as r8g8b8, ZV_FMT_ARGB32 as
// a8r8g8b8) to width x height with the filter, edges padded; bytes in the
// bitmap's order, no row padding.
std::vector<uint8_t> PixmanScale(const CZV_DIBSource& source, int32_t width, int32_t height,
                                 pixman_filter_t filter) {
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(source.GetWidth()) / width),
                              pixman_double_to_fixed(static_cast<double>(source.GetHeight()) / height));
  return PixmanSample(source, source.GetFormat() == ZV_FMT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8, scale, filter,
                      PIXMAN_REPEAT_PAD, 0, 0, width, height);
}

void Opaque(CZV_DIBitmap& argb) {
  for (int32_t y = 0; y < argb.GetHeight(); ++y)
    for (int32_t x = 0; x < argb.GetWidth(); ++x) argb.GetWritableScanline(y)[4 * x + 3] = 255;
}

// The largest difference of two byte strings of one size.
int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// Straight ARGB to premultiplied, as pixman takes it.
Bitmap Premultiplied(const CZV_DIBSource& source) {
  Bitmap copy(source.Clone());
  for (int32_t y = 0; y < copy->GetHeight(); ++y) {
    uint8_t* p = copy->GetWritableScanline(y);
    for (int32_t x = 0; x < copy->GetWidth(); ++x, p += 4)
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * p[3] + 127) / 255);
  }
  return copy;
}

TEST(StretchOracleTest, NearestAgreesWithPixman) {
  // Odd source sizes put no sample on a pixel boundary: the position
  // size * (2p + 1) / (2 * destination) is never whole.
  const struct {
    int32_t src_width, src_height, width, height;
  } sizes[] = {{37, 29, 100, 90}, {97, 83, 40, 30}, {45, 51, 61, 23}};
  uint32_t seed = 1;
  for (const auto& s : sizes) {
    for (int32_t format : {ZV_FMT_RGB24, ZV_FMT_ARGB32}) {
      Bitmap source = Detailed(s.src_width, s.src_height, format, seed++);
      if (format == ZV_FMT_ARGB32) Opaque(*source);
      Bitmap ours(source->StretchTo(s.width, s.height, 0x100));
      ASSERT_TRUE(ours);
      EXPECT_EQ(Pixels(*ours), PixmanScale(*source, s.width, s.height, PIXMAN_FILTER_NEAREST))
          << s.src_width << "x" << s.src_height << " to " << s.width << "x" << s.height << " format " << std::hex
          << format;
    }
  }
}

// Bilinear interpolation in double precision, edges repeated: the model that
// shows whose rounding a difference from pixman is.
int WorstFromExactBilinear(const CZV_DIBSource& source, const CZV_DIBSource& stretched) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  const int32_t w = stretched.GetWidth(), h = stretched.GetHeight();
  auto at = [&](int32_t x, int32_t y, int k) {
    return Byte(source, std::min(std::max(x, 0), sw - 1), std::min(std::max(y, 0), sh - 1), k);
  };
  double worst = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double px = static_cast<double>(sw) / w * (x + 0.5) - 0.5, py = static_cast<double>(sh) / h * (y + 0.5) - 0.5;
      const int32_t x0 = static_cast<int32_t>(std::floor(px)), y0 = static_cast<int32_t>(std::floor(py));
      const double fx = px - x0, fy = py - y0;
      for (int k = 0; k < 3; ++k) {
        const double exact = (1 - fy) * ((1 - fx) * at(x0, y0, k) + fx * at(x0 + 1, y0, k)) +
                             fy * ((1 - fx) * at(x0, y0 + 1, k) + fx * at(x0 + 1, y0 + 1, k));
        worst = std::max(worst, std::fabs(Byte(stretched, x, y, k) - exact));
      }
    }
  return static_cast<int>(std::ceil(worst - 1e-9));
}

TEST(StretchOracleTest, BilinearEnlargementAgreesWithPixman) {
  // pixman interpolates with 7-bit weights, truncated from its positions: at
  // power-of-two scales they are exact and the two agree within 2 a channel.
  // Elsewhere its truncated weights alone put it over 3 from exact bilinear
  // across steps of 240 levels (1/128 of a step is 1.9 levels, and its own
  // rounding adds to that; 37 x 29 to 100 x 90 shows it), so the two agree
  // within 4 there, while ours stays within 1 of exact.
  const struct {
    int32_t src_width, src_height, width, height, tolerance;
  } sizes[] = {
      {37, 29, 74, 116, 2}, {64, 48, 512, 96, 2}, {51, 40, 204, 320, 2},
      {37, 29, 100, 90, 4}, {51, 40, 70, 61, 4},
  };
  uint32_t seed = 7;
  for (const auto& s : sizes) {
    Bitmap source = Detailed(s.src_width, s.src_height, ZV_FMT_RGB24, seed++);
    Bitmap ours(source->StretchTo(s.width, s.height, 0x20));
    ASSERT_TRUE(ours);
    EXPECT_LE(Worst(Pixels(*ours), PixmanScale(*source, s.width, s.height, PIXMAN_FILTER_BILINEAR)), s.tolerance)
        << s.src_width << "x" << s.src_height << " to " << s.width << "x" << s.height;
    EXPECT_LE(WorstFromExactBilinear(*source, *ours), 1)
        << s.src_width << "x" << s.src_height << " to " << s.width << "x" << s.height;
  }
  // With alpha, at twice and four times the size: compared premultiplied
  // where alpha is at least 32 (colours weighted by alpha pass through 8-bit
  // bytes, which costs them precision under low alpha).
  Bitmap source = Noise(37, 29, ZV_FMT_ARGB32, 99);
  Bitmap ours(source->StretchTo(74, 116, 0x20));
  ASSERT_TRUE(ours);
  const std::vector<uint8_t> mine = Pixels(*Premultiplied(*ours));
  const std::vector<uint8_t> theirs = PixmanScale(*Premultiplied(*source), 74, 116, PIXMAN_FILTER_BILINEAR);
  int worst_alpha = 0, worst_colour = 0;
  for (size_t i = 0; i < mine.size(); i += 4) {
    worst_alpha = std::max(worst_alpha, std::abs(mine[i + 3] - theirs[i + 3]));
    if (theirs[i + 3] < 32) continue;
    for (int k = 0; k < 3; ++k) worst_colour = std::max(worst_colour, std::abs(mine[i + k] - theirs[i + k]));
  }
  EXPECT_LE(worst_alpha, 2);
  EXPECT_LE(worst_colour, 3);
}

std::string Tool(const char* path) {
  if (path[0] == '/' && access(path, X_OK) == 0) return path;
  return std::string();
}

// A ZV_FMT_RGB24 bitmap as a binary PPM, and back.
oracle::Bytes ToPpm(const CZV_DIBSource& bitmap) {
  const std::string head =
      "P6\n" + std::to_string(bitmap.GetWidth()) + " " + std::to_string(bitmap.GetHeight()) + "\n255\n";
  oracle::Bytes out(head.begin(), head.end());
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
  }
  return out;
}

// The R, G, B bytes of a binary PPM of the size given (maxval 255); empty
// when it is not one.
std::vector<uint8_t> PpmPixels(const oracle::Bytes& file, int32_t width, int32_t height) {
  size_t at = 0;
  auto token = [&]() {
    std::string word;
    while (at < file.size()) {
      const char c = static_cast<char>(file[at]);
      if (c == '#') {
        while (at < file.size() && file[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
        if (!word.empty()) break;
      } else {
        word += c;
        ++at;
      }
    }
    return word;
  };
  if (token() != "P6" || token() != std::to_string(width) || token() != std::to_string(height) ||
      token() != "255")
    return {};
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (file.size() - at != size) return {};
  return std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(at), file.end());
}

// Our R, G, B bytes, in the order of a PPM.
std::vector<uint8_t> RgbBytes(const CZV_DIBSource& bitmap) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      for (int k = 2; k >= 0; --k) out.push_back(static_cast<uint8_t>(Byte(bitmap, x, y, k)));
  return out;
}

TEST(StretchOracleTest, AreaShrinkingAgreesWithPamscale) {
  const std::string pamscale = Tool(ZV_PAMSCALE);
  ZV_REQUIRE(!pamscale.empty(), std::string("pamscale at ") + ZV_PAMSCALE);
  oracle::ScratchFolder folder;
  const struct {
    int32_t src_width, src_height, width, height;
  } sizes[] = {{200, 150, 77, 61}, {131, 97, 50, 40}, {300, 64, 113, 23}};
  uint32_t seed = 5;
  for (const auto& s : sizes) {
    Bitmap source = Detailed(s.src_width, s.src_height, ZV_FMT_RGB24, seed++);
    oracle::WriteFile(folder / "in.ppm", ToPpm(*source));
    // -linear: the samples are averaged as they are, not as light.
    ASSERT_TRUE(oracle::Run("'" + pamscale + "' -linear -xsize " + std::to_string(s.width) + " -ysize " +
                            std::to_string(s.height) + " '" + folder / "in.ppm" + "' > '" + folder / "out.ppm" +
                            "' 2>/dev/null"));
    const std::vector<uint8_t> theirs = PpmPixels(oracle::ReadFile(folder / "out.ppm"), s.width, s.height);
    ASSERT_FALSE(theirs.empty());
    Bitmap ours(source->StretchTo(s.width, s.height, 0));
    ASSERT_TRUE(ours);
    const std::vector<uint8_t> mine = RgbBytes(*ours);
    int worst = 0;
    int64_t bias = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
      worst = std::max(worst, std::abs(mine[i] - theirs[i]));
      bias += mine[i] - theirs[i];
    }
    // Both round: no lean to either side (two truncating passes put three
    // samples in four one level below).
    EXPECT_LT(std::abs(static_cast<double>(bias)) / mine.size(), 0.1);
    EXPECT_LE(worst, 1) << s.src_width << "x" << s.src_height << " to " << s.width << "x" << s.height;
  }
}

TEST(StretchOracleTest, BicubicEnlargementAgreesWithImageMagick) {
  const std::string magick = Tool(ZV_IMAGEMAGICK);
  ZV_REQUIRE(!magick.empty(), std::string("ImageMagick at ") + ZV_IMAGEMAGICK);
  oracle::ScratchFolder folder;
  const struct {
    int32_t src_width, src_height, width, height;
  } sizes[] = {{37, 29, 100, 90}, {64, 48, 150, 101}, {50, 50, 51, 77}};
  uint32_t seed = 9;
  for (const auto& s : sizes) {
    // Values kept within 71..184, where no sum of the kernel (whose
    // negative lobes reach 0.625 of the range in two dimensions) needs
    // clamping: a clamped overshoot depends on which pass runs first, which
    // ImageMagick chooses by the sizes.
    Bitmap source = Detailed(s.src_width, s.src_height, ZV_FMT_RGB24, seed++);
    for (int32_t y = 0; y < s.src_height; ++y)
      for (int32_t i = 0; i < s.src_width * 3; ++i) {
        uint8_t& v = source->GetWritableScanline(y)[i];
        v = static_cast<uint8_t>(71 + v * 113 / 255);
      }
    oracle::WriteFile(folder / "in.ppm", ToPpm(*source));
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height) + "!";
    ASSERT_TRUE(oracle::Run("'" + magick + "' '" + folder / "in.ppm" +
                            "' -filter Cubic -define filter:b=0 -define filter:c=1 -resize " + size + " '" +
                            folder / "out.ppm" + "' 2>/dev/null"));
    const std::vector<uint8_t> theirs = PpmPixels(oracle::ReadFile(folder / "out.ppm"), s.width, s.height);
    ASSERT_FALSE(theirs.empty());
    Bitmap ours(source->StretchTo(s.width, s.height, 0x80));
    ASSERT_TRUE(ours);
    const std::vector<uint8_t> mine = RgbBytes(*ours);
    // Away from the pixels whose taps reach past the image's edge, where
    // ImageMagick drops the taps and we repeat the edge pixel.
    auto inside = [](int32_t p, int32_t length, int32_t src_length) {
      const double pos = static_cast<double>(src_length) / length * (p + 0.5);
      const double start = std::floor(pos - 0.5);
      return start - 1 >= 0 && start + 2 <= src_length - 1;
    };
    int worst = 0, compared = 0;
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) {
        if (!inside(x, s.width, s.src_width) || !inside(y, s.height, s.src_height)) continue;
        ++compared;
        for (int k = 0; k < 3; ++k) {
          const size_t i = (static_cast<size_t>(y) * s.width + x) * 3 + k;
          worst = std::max(worst, std::abs(mine[i] - theirs[i]));
        }
      }
    EXPECT_GT(compared, s.width * s.height / 2);
    EXPECT_LE(worst, 3) << s.src_width << "x" << s.src_height << " to " << s.width << "x" << s.height;
  }
}

}  // namespace
