// The stretcher on its own terms: weight tables, formats, the 1-bit ramp,
// steps and pauses, mirrors, clips, flat areas and failures.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "codec/scanline_decoder.h"
#include "core/tests/heap_fault.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"
#include "graphics/image_scaler.h"
#include "graphics/resample_weights.h"
#include "graphics/tests/stretch_fixtures.h"

namespace {

using namespace stretch_fixtures;

// Source pixels and weights of destination pixel p.
std::vector<int32_t> EntryOf(const CZV_ResampleWeights& table, int32_t p) {
  const CZV_ResampleWeights::Entry* entry = table.GetEntry(p);
  std::vector<int32_t> out{entry->first, entry->last};
  for (int32_t j = 0; j <= entry->last - entry->first; ++j) out.push_back(entry->weights()[j]);
  return out;
}

TEST(StretchWeightsTest, Entries) {
  using V = std::vector<int32_t>;
  const struct {
    int32_t dest_len, src_len, flags, pixel;
    V entry;  // first, last, weights
  } cases[] = {
      {2, 4, 0, 0, V{0, 1, 32768, 32768}},  // shrinking 4 to 2 averages pairs
      {2, 4, 0, 1, V{2, 3, 32768, 32768}},
      {2, 4, 0x100, 0, V{1, 1, 65536}},  // no smoothing: the nearest pixel
      {2, 4, 0x100, 1, V{3, 3, 65536}},
      {3, 2, 0x20, 0, V{0, 0, 65536}},  // bilinear, clamped at the edge
      {3, 2, 0x20, 1, V{0, 1, 32768, 32768}},
      {3, 2, 0x20, 2, V{1, 1, 65536}},
      {100, 2, 0, 49, V{0, 0, 65536}},  // nearest without flags
      {100, 2, 0, 50, V{1, 1, 65536}},
      {3, 9, 0, 1, V{3, 5, 21846, 21845, 21845}},  // thirds: the remainder goes to one weight
      {4, 2, 0x80, 1, V{0, 1, 48896, 16640}},  // bicubic taps merged at the left edge
      {-2, 4, 0, 0, V{2, 3, 32768, 32768}},        // a negative length mirrors
  };
  for (const auto& c : cases) {
    CZV_ResampleWeights table;
    const int32_t length = c.dest_len < 0 ? -c.dest_len : c.dest_len;
    ASSERT_TRUE(table.Calc(c.dest_len, 0, length, c.src_len, 0, c.src_len, c.flags)) << c.dest_len;
    const V entry = EntryOf(table, c.pixel);
    EXPECT_EQ(entry, c.entry) << c.dest_len << " from " << c.src_len << " flags " << std::hex << c.flags << " pixel "
                              << std::dec << c.pixel;
  }
}

TEST(StretchWeightsTest, EveryEntrySumsToOneAndMirrors) {
  for (int32_t flags : {0, 0x20, 0x80, 0x100}) {
    for (int32_t src : {1, 2, 7, 33, 100}) {
      for (int32_t dest : {1, 3, 16, 45, 257}) {
        CZV_ResampleWeights plain, mirrored;
        ASSERT_TRUE(plain.Calc(dest, 0, dest, src, 0, src, flags));
        ASSERT_TRUE(mirrored.Calc(-dest, 0, dest, src, 0, src, flags));
        for (int32_t p = 0; p < dest; ++p) {
          const std::vector<int32_t> entry = EntryOf(plain, p);
          int64_t sum = 0;
          for (size_t k = 2; k < entry.size(); ++k) sum += entry[k];
          EXPECT_EQ(sum, 65536) << src << " to " << dest << " flags " << flags << " pixel " << p;
          EXPECT_GE(entry[0], 0);
          EXPECT_LT(entry[1], src);
          EXPECT_EQ(EntryOf(mirrored, dest - 1 - p), entry) << src << " to -" << dest << " pixel " << p;
        }
      }
    }
  }
}

TEST(StretchWeightsTest, RefusedTables) {
  CZV_ResampleWeights table;
  EXPECT_FALSE(table.Calc(0, 0, 1, 4, 0, 4, 0));                  // no destination
  EXPECT_FALSE(table.Calc(4, 0, 4, 0, 0, 0, 0));                  // no source
  EXPECT_FALSE(table.Calc(4, 0, 5, 4, 0, 4, 0));                  // past the destination
  EXPECT_FALSE(table.Calc(4, 0, 4, 4, 2, 6, 0));                  // past the source
  // Entries of (INT_MAX / 3 + 1) * 4 + 8 bytes, three of them: over 0x3FFFFFFC.
  EXPECT_FALSE(table.Calc(3, 0, 3, INT_MAX, 0, INT_MAX, 0));
  EXPECT_TRUE(table.IsEmpty());
  // 0x3FFFFFFC / 16 entries of 16 bytes is the most a table holds.
  ScopedHeapFault heap;
  heap.SetLimit(0);  // refuse the allocation itself: only the check is wanted
  EXPECT_FALSE(table.Calc(INT_MAX, 0, 0x3FFFFFFC / 16 + 1, 2, 0, 2, 0));
  EXPECT_EQ(heap.allocations, 0);
  EXPECT_FALSE(table.Calc(INT_MAX, 0, 0x3FFFFFFC / 16, 2, 0, 2, 0));
  EXPECT_EQ(heap.allocations, 1);
  EXPECT_EQ(heap.reports, 0);  // a failure the caller handles
}

TEST(StretchWeightsTest, BicubicTable) {
  const struct {
    int index, value;
  } rows[] = {{0, 256}, {128, 160}, {256, 0}, {332, -37}, {384, -31}, {512, 0}};
  for (const auto& row : rows) EXPECT_EQ(ZV_BicubicTable[row.index], row.value) << row.index;
  int minimum = 0;
  for (int i = 0; i <= 512; ++i) minimum = ZV_BicubicTable[i] < ZV_BicubicTable[minimum] ? i : minimum;
  EXPECT_EQ(minimum, 332);
}

TEST(StretchWeightsTest, EffectiveFlagsAndFormats) {
  const struct {
    int32_t flags, dest_width, dest_height, src_width, src_height, expected;
  } cases[] = {
      {0, 3, 3, 2, 2, 0x20},        // a small enlargement is smoothed
      {0, 100, 100, 2, 2, 0},       // more than eight times the area stays nearest
      {0, 1, 1, 4, 4, 0x20},        // shrinking: bilinear flags, area weights
      {0x100, 3, 3, 2, 2, 0x100},   // no smoothing wins
      {0x104, 3, 3, 2, 2, 0x104},
      {0x80, 3, 3, 2, 2, 0x80},
      {0, 0, 3, 2, 2, 0},
      {0, -3, -3, 2, 2, 0x20},
      // The area times 8 passes 32 bits (2^35): still an enlargement of less
      // than eight times.
      {0, 1, 1, 65536, 65536, 0x20},
      {0, 0x7FFFFFFF, 0x7FFFFFFF, 65536, 65536, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZV_EffectiveStretchFlags(c.flags, c.dest_width, c.dest_height, c.src_width, c.src_height), c.expected)
        << c.src_width << "x" << c.src_height << " to " << c.dest_width << "x" << c.dest_height;
  }
  const struct {
    int32_t format;
    bool palette;
    int32_t stretched;
  } formats[] = {
      {ZV_FMT_RGB1, true, ZV_FMT_RGB8},      {ZV_FMT_RGB1, false, ZV_FMT_RGB8},
      {ZV_FMT_MASK1, false, ZV_FMT_MASK8},   {ZV_FMT_CMYK1, true, ZV_FMT_CMYK8},
      {ZV_FMT_RGB8, true, ZV_FMT_RGB24},     {ZV_FMT_RGB8, false, ZV_FMT_RGB8},
      {ZV_FMT_RGB8A, true, ZV_FMT_RGB24A},   {ZV_FMT_RGB8A, false, ZV_FMT_RGB8A},
      {ZV_FMT_CMYK8, true, ZV_FMT_CMYK32},   {ZV_FMT_CMYK8A, true, ZV_FMT_CMYK32A},
      {ZV_FMT_CMYK8A, false, ZV_FMT_CMYK8A}, {ZV_FMT_MASK8, false, ZV_FMT_MASK8},
      {ZV_FMT_RGB24, false, ZV_FMT_RGB24},   {ZV_FMT_ARGB32, false, ZV_FMT_ARGB32},
      {ZV_FMT_CMYK32A, false, ZV_FMT_CMYK32A},
  };
  for (const auto& f : formats) EXPECT_EQ(ZV_StretchedFormat(f.format, f.palette), f.stretched) << f.format;
}

TEST(StretchTest, SmallCases) {
  // 2 x 2 to 3 x 3 without flags: bilinear, the middle halfway.
  Bitmap grey = Make(2, 2, ZV_FMT_RGB8);
  grey->GetWritableScanline(0)[0] = 0;
  grey->GetWritableScanline(0)[1] = 255;
  grey->GetWritableScanline(1)[0] = 0;
  grey->GetWritableScanline(1)[1] = 255;
  Bitmap three(grey->StretchTo(3, 3, 0));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->GetFormat(), ZV_FMT_RGB8);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(Byte(*three, 0, y, 0), 0);
    EXPECT_EQ(Byte(*three, 1, y, 0), 128);  // 127.5, rounded
    EXPECT_EQ(Byte(*three, 2, y, 0), 255);
  }
  // 2 x 2 to 100 x 100: nearest, a sharp edge in the middle.
  Bitmap hundred(grey->StretchTo(100, 100, 0));
  ASSERT_TRUE(hundred);
  EXPECT_EQ(Byte(*hundred, 49, 20, 0), 0);
  EXPECT_EQ(Byte(*hundred, 50, 20, 0), 255);
  // Shrinking averages; with 0x100 it samples the nearest pixel.
  Bitmap row = Make(4, 1, ZV_FMT_RGB8);
  const uint8_t values[4] = {10, 20, 30, 40};
  std::memcpy(row->GetWritableScanline(0), values, 4);
  Bitmap averaged(row->StretchTo(2, 1, 0));
  Bitmap sampled(row->StretchTo(2, 1, 0x100));
  ASSERT_TRUE(averaged && sampled);
  EXPECT_EQ(Byte(*averaged, 0, 0, 0), 15);
  EXPECT_EQ(Byte(*averaged, 1, 0, 0), 35);
  EXPECT_EQ(Byte(*sampled, 0, 0, 0), 20);
  EXPECT_EQ(Byte(*sampled, 1, 0, 0), 40);
  // A negative width mirrors; equal sizes give a copy of the window.
  Bitmap mirrored(row->StretchTo(-2, 1, 0));
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(Byte(*mirrored, 0, 0, 0), 35);
  EXPECT_EQ(Byte(*mirrored, 1, 0, 0), 15);
  const CZV_IntRect clip{1, 0, 3, 1};
  Bitmap same(row->StretchTo(4, 1, 0, &clip));
  ASSERT_TRUE(same);
  EXPECT_EQ(Pixels(*same), (std::vector<uint8_t>{20, 30}));
  // Empty windows and sizes give nothing.
  const CZV_IntRect outside{10, 10, 20, 20};
  EXPECT_EQ(row->StretchTo(8, 2, 0, &outside), nullptr);
  EXPECT_EQ(row->StretchTo(0, 2, 0), nullptr);
  EXPECT_EQ(row->StretchTo(8, 0, 0x04), nullptr);
}

TEST(StretchTest, OneBitRamp) {
  const struct {
    int32_t format;
    uint32_t first, second;
  } cases[] = {
      {ZV_FMT_RGB1, 0xFF102030, 0xFF80A0C0},
      {ZV_FMT_RGB1, 0xFFFFFFFF, 0xFF000000},  // falling bytes truncate toward zero too
      {ZV_FMT_CMYK1, 0x00000000, 0x204060FF},
  };
  for (const auto& c : cases) {
    Bitmap bits = Make(16, 16, c.format);
    bits->SetPaletteColour(0, c.first);
    bits->SetPaletteColour(1, c.second);
    for (int32_t y = 0; y < 16; ++y) bits->GetWritableScanline(y)[0] = 0xFF;  // left half set
    for (int32_t flags : {0, 0x04}) {
      Bitmap stretched(bits->StretchTo(10, 10, flags));
      ASSERT_TRUE(stretched);
      EXPECT_EQ(stretched->GetFormat(), ZV_FormatIsCmyk(c.format) ? ZV_FMT_CMYK8 : ZV_FMT_RGB8);
      for (int32_t i = 0; i < 256; ++i) {
        uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const int32_t a = c.first >> shift & 0xFF, b = c.second >> shift & 0xFF;
          expected |= static_cast<uint32_t>(a + i * (b - a) / 255) << shift;
        }
        ASSERT_EQ(stretched->GetPaletteColour(i), expected) << "entry " << i;
      }
      // Set bits become index 255 (the second colour), clear ones index 0.
      EXPECT_EQ(Byte(*stretched, 1, 1, 0), 255);
      EXPECT_EQ(Byte(*stretched, 9, 9, 0), 0);
    }
  }
  // Without a palette the default black and white hold: no palette is passed.
  Bitmap plain = Make(8, 8, ZV_FMT_RGB1);
  Bitmap stretched(plain->StretchTo(4, 4, 0));
  ASSERT_TRUE(stretched);
  EXPECT_EQ(stretched->GetPalette(), nullptr);
}

// Stretches through a scaler, driving Continue with the pause object.
class Stepper {
 public:
  Stepper(const CZV_DIBSource* source, int32_t width, int32_t height, int32_t flags, IZV_PauseCheck* pause,
          const CZV_IntRect* clip = nullptr) {
    const CZV_IntRect window = clip ? *clip : CZV_IntRect{0, 0, std::abs(width), std::abs(height)};
    more = scaler.Start(&storer, source, width, height, window, flags);
    started_more = more;
    while (more && continues < 100000) {
      more = scaler.Continue(pause);
      ++continues;
    }
  }
  CZV_BitmapStorer storer;
  CZV_ImageScaler scaler;
  bool more = false;
  bool started_more = false;
  int continues = 0;
};

class AlwaysPause : public IZV_PauseCheck {
 public:
  bool ShouldPause() override {
    ++asked;
    return true;
  }
  int asked = 0;
};

TEST(StretchTest, StepsAndPauses) {
  // 1000 x 1000 is not finished by Start; 999 x 1000 is.
  Bitmap big = Noise(1000, 1000, ZV_FMT_RGB8, 3);
  Bitmap almost = Noise(999, 1000, ZV_FMT_RGB8, 4);
  {
    Stepper big_run(big.get(), 300, 300, 0, nullptr);
    EXPECT_TRUE(big_run.started_more);
    EXPECT_EQ(big_run.continues, 1);
    Stepper almost_run(almost.get(), 300, 300, 0, nullptr);
    EXPECT_FALSE(almost_run.started_more);
    EXPECT_EQ(almost_run.continues, 0);
    EXPECT_TRUE(SameBitmap(almost_run.storer.GetBitmap(), Bitmap(almost->StretchTo(300, 300, 0)).get()));
  }
  // A pause object that always answers yes: ten rows a call, polled before
  // every tenth row, and the same bitmap as one run, in each mode.
  for (int32_t flags : {0, 0x20, 0x80, 0x100, 0x04}) {
    AlwaysPause pause;
    Stepper run(big.get(), -350, 270, flags, &pause);
    ASSERT_FALSE(run.scaler.Failed());
    if (flags != 0x04) {
      EXPECT_EQ(run.continues, 100) << flags;
      EXPECT_EQ(pause.asked, 99) << flags;
    }
    Bitmap whole(big->StretchTo(-350, 270, flags));
    EXPECT_TRUE(SameBitmap(run.storer.GetBitmap(), whole.get())) << "flags " << flags;
  }
}

TEST(StretchTest, NegativeSizesMirrorExactly) {
  const int32_t formats[] = {ZV_FMT_RGB24, ZV_FMT_ARGB32, ZV_FMT_RGB24A, ZV_FMT_RGB8, ZV_FMT_RGB1, ZV_FMT_CMYK32};
  const struct {
    int32_t width, height;
  } sizes[] = {{23, 17}, {61, 45}, {150, 130}, {7, 90}};
  uint32_t seed = 11;
  for (int32_t format : formats) {
    Bitmap source = Noise(37, 29, format, seed++, ZV_FormatBpp(format) == 8);
    for (int32_t flags : {0, 0x20, 0x80, 0x100}) {
      for (const auto& s : sizes) {
        Bitmap plain(source->StretchTo(s.width, s.height, flags));
        ASSERT_TRUE(plain);
        const struct {
          bool x, y;
        } mirrors[] = {{true, false}, {false, true}, {true, true}};
        for (const auto& m : mirrors) {
          Bitmap mirrored(source->StretchTo(m.x ? -s.width : s.width, m.y ? -s.height : s.height, flags));
          EXPECT_TRUE(SameBitmap(mirrored.get(), Mirror(*plain, m.x, m.y).get()))
              << "format " << std::hex << format << " flags " << flags << std::dec << " " << s.width << "x"
              << s.height << " mirrored " << m.x << m.y;
        }
      }
    }
  }
}

TEST(StretchTest, QuickModeSamplesTopLeftCorners) {
  // Quick mode takes source index = output index * source size /
  // destination size; a negative height gives the mirrored rows, a negative
  // width the columns width - 1 - x.
  Bitmap source = Noise(37, 29, ZV_FMT_RGB24, 5);
  for (const auto& size : {std::pair<int32_t, int32_t>{100, 70}, {20, 11}, {-100, 70}, {100, -70}}) {
    Bitmap quick(source->StretchTo(size.first, size.second, 0x04));
    ASSERT_TRUE(quick);
    const int32_t w = std::abs(size.first), h = std::abs(size.second);
    for (int32_t y = 0; y < h; ++y) {
      const int32_t row = size.second < 0 ? (h - 1 - y) * 29 / h : y * 29 / h;
      for (int32_t x = 0; x < w; ++x) {
        const int32_t column = size.first < 0 ? 37 - 1 - x * 37 / w : x * 37 / w;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(Byte(*quick, x, y, k), Byte(*source, column, row, k)) << x << "," << y << " size " << size.first;
      }
    }
  }
}

TEST(StretchTest, ClippedEqualsWindowOfWhole) {
  uint32_t seed = 21;
  Bitmap source = Noise(53, 41, ZV_FMT_RGB24, 7);
  Bitmap argb = Noise(53, 41, ZV_FMT_ARGB32, 8);
  for (const CZV_DIBitmap* src : {source.get(), argb.get()}) {
    for (int32_t flags : {0x04, 0x100, 0}) {  // 0 shrinks by area
      for (const auto& size : {std::pair<int32_t, int32_t>{120, 90}, {-31, 17}, {40, -33}}) {
        if (flags == 0 && size.first > 53) continue;  // enlarging without flags is bilinear
        Bitmap whole(src->StretchTo(size.first, size.second, flags));
        ASSERT_TRUE(whole);
        for (int i = 0; i < 8; ++i) {
          const int32_t w = std::abs(size.first), h = std::abs(size.second);
          CZV_IntRect clip{static_cast<int32_t>(Random(seed) % w), static_cast<int32_t>(Random(seed) % h), 0, 0};
          clip.right = clip.left + 1 + static_cast<int32_t>(Random(seed) % (w - clip.left));
          clip.bottom = clip.top + 1 + static_cast<int32_t>(Random(seed) % (h - clip.top));
          Bitmap part(src->StretchTo(size.first, size.second, flags, &clip));
          Bitmap window(whole->Clone(&clip));
          EXPECT_TRUE(SameBitmap(part.get(), window.get()))
              << "flags " << flags << " " << size.first << "x" << size.second << " clip " << clip.left << ","
              << clip.top << "," << clip.right << "," << clip.bottom;
        }
      }
    }
  }
}

// Bilinear and bicubic taps are clamped into the clip's source window: the
// clipped stretch is the same window of a stretch of the source with every
// pixel outside that window replaced by the window's nearest edge pixel.
TEST(StretchTest, ClippedSmoothingClampsIntoTheSourceWindow) {
  Bitmap source = Noise(41, 37, ZV_FMT_RGB24, 9);
  uint32_t seed = 5;
  for (int32_t flags : {0x20, 0x80}) {
    for (int i = 0; i < 12; ++i) {
      const int32_t width = i % 2 ? 97 : -97, height = 89;
      CZV_IntRect clip{static_cast<int32_t>(Random(seed) % 60), static_cast<int32_t>(Random(seed) % 60), 0, 0};
      clip.right = clip.left + 5 + static_cast<int32_t>(Random(seed) % 30);
      clip.bottom = clip.top + 5 + static_cast<int32_t>(Random(seed) % 25);
      CZV_BitmapStorer storer;
      CZV_ImageScaler scaler;
      scaler.Start(&storer, source.get(), width, height, clip, flags);
      ASSERT_FALSE(scaler.Failed());
      ASSERT_TRUE(scaler.GetEngine());
      const CZV_IntRect window = scaler.GetEngine()->GetSourceClip();
      Bitmap padded = Make(41, 37, ZV_FMT_RGB24);
      for (int32_t y = 0; y < 37; ++y) {
        const int32_t sy = std::min(std::max(y, window.top), window.bottom - 1);
        for (int32_t x = 0; x < 41; ++x) {
          const int32_t sx = std::min(std::max(x, window.left), window.right - 1);
          std::memcpy(padded->GetWritableScanline(y) + 3 * x, source->GetScanline(sy) + 3 * sx, 3);
        }
      }
      Bitmap whole(padded->StretchTo(width, height, flags));
      Bitmap expected(whole->Clone(&clip));
      const CZV_DIBitmap* got = storer.GetBitmap();
      ASSERT_TRUE(got && expected);
      ASSERT_EQ(got->GetWidth(), expected->GetWidth());
      EXPECT_TRUE(SameBitmap(got, expected.get()))
          << "flags " << flags << " clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
    }
  }
}

TEST(StretchTest, FlatAreasStayFlat) {
  // Every mode's weights sum to one, so a flat area keeps its value; alpha
  // too. Colours under partial alpha pass through 8-bit bytes weighted by
  // alpha, which costs them up to 255 / alpha levels.
  const struct {
    int32_t format;
    uint32_t colour;
    int colour_tolerance;
  } cases[] = {
      {ZV_FMT_RGB24, 0xFFFFFFFF, 0}, {ZV_FMT_RGB24, 0xFF808081, 0}, {ZV_FMT_MASK8, 0xFF000000, 0},
      {ZV_FMT_CMYK32, 0x11223344, 0}, {ZV_FMT_ARGB32, 0xFFFFFFFF, 0}, {ZV_FMT_ARGB32, 0xC8102030, 2},
      {ZV_FMT_ARGB32, 0x01FFFFFF, 255},
  };
  for (const auto& c : cases) {
    Bitmap flat = Make(30, 30, c.format);
    flat->Clear(c.colour);
    for (int32_t flags : {0, 0x20, 0x80}) {
      for (int32_t size : {7, 11, 20, 29, 31, 47, 200}) {
        Bitmap stretched(flat->StretchTo(size, size + 3, flags));
        ASSERT_TRUE(stretched);
        for (int32_t y = 0; y < stretched->GetHeight(); ++y)
          for (int32_t x = 0; x < size; ++x)
            for (int32_t k = 0; k < stretched->GetBPP() / 8; ++k) {
              const bool alpha = c.format == ZV_FMT_ARGB32 && k == 3;
              ASSERT_NEAR(Byte(*stretched, x, y, k), Byte(*flat, 0, 0, k), alpha ? 0 : c.colour_tolerance)
                  << std::hex << c.colour << std::dec << " flags " << flags << " size " << size << " byte " << k;
            }
      }
    }
  }
}

TEST(StretchTest, AlphaWeightedColoursAreStraightAgain) {
  // Colours are averaged weighted by alpha, then divided back: a colour under
  // partial alpha keeps its value, and a transparent neighbour does not
  // darken it.
  const int32_t formats[] = {ZV_FMT_RGB8A, ZV_FMT_RGB24A, ZV_FMT_ARGB32, ZV_FMT_CMYK32A};
  for (int32_t format : formats) {
    Bitmap source = Make(8, 8, format);
    const int32_t bytes = source->GetBPP() / 8;
    for (int32_t y = 0; y < 8; ++y) {
      uint8_t* row = source->GetWritableScanline(y);
      uint8_t* alpha = source->GetAlphaMask() ? source->GetAlphaMask()->GetWritableScanline(y) : nullptr;
      for (int32_t x = 0; x < 8; ++x) {
        const int a = x < 4 ? 128 : 0;  // the right half transparent (and black)
        for (int32_t k = 0; k < bytes; ++k) row[x * bytes + k] = x < 4 ? 200 : 0;
        if (format == ZV_FMT_ARGB32) row[x * 4 + 3] = static_cast<uint8_t>(a);
        if (alpha) alpha[x] = static_cast<uint8_t>(a);
      }
    }
    for (int32_t flags : {0, 0x20, 0x80}) {
      Bitmap stretched(source->StretchTo(flags == 0 ? 5 : 13, 5, flags));
      ASSERT_TRUE(stretched);
      const int32_t colour_bytes = format == ZV_FMT_ARGB32 ? 3 : bytes;
      for (int32_t x = 0; x < stretched->GetWidth(); ++x) {
        const int a = format == ZV_FMT_ARGB32 ? Byte(*stretched, x, 2, 3) : stretched->GetAlphaMask()->GetScanline(2)[x];
        if (a < 8) continue;
        for (int32_t k = 0; k < colour_bytes; ++k)
          EXPECT_NEAR(Byte(*stretched, x, 2, k), 200, 2) << std::hex << format << std::dec << " flags " << flags
                                                         << " x " << x << " alpha " << a;
      }
    }
  }
}

TEST(StretchTest, EngineAgreesWithQuickSamplingInEveryFormat) {
  // At twice the size, nearest sampling through the engine (0x100) and the
  // quick rows (0x04) pick the same pixels; the engine weights colours by
  // alpha and divides back, which loses precision under low alpha.
  const struct {
    int32_t format;
    bool palette;
  } formats[] = {
      {ZV_FMT_RGB1, true},    {ZV_FMT_MASK1, false}, {ZV_FMT_CMYK1, false}, {ZV_FMT_RGB8, false},
      {ZV_FMT_RGB8, true},    {ZV_FMT_MASK8, false}, {ZV_FMT_MASK8, true},  {ZV_FMT_RGB8A, false},
      {ZV_FMT_RGB8A, true},
      {ZV_FMT_CMYK8, true},   {ZV_FMT_CMYK8A, true}, {ZV_FMT_RGB24, false}, {ZV_FMT_RGB32, false},
      {ZV_FMT_RGB24A, false}, {ZV_FMT_ARGB32, false}, {ZV_FMT_CMYK32, false}, {ZV_FMT_CMYK32A, false},
  };
  uint32_t seed = 31;
  for (const auto& f : formats) {
    Bitmap source = Noise(19, 13, f.format, seed++, f.palette);
    Bitmap engine(source->StretchTo(38, 26, 0x100));
    Bitmap quick(source->StretchTo(38, 26, 0x04));
    ASSERT_TRUE(engine && quick);
    ASSERT_EQ(engine->GetFormat(), quick->GetFormat());
    ASSERT_EQ(engine->GetFormat(), ZV_StretchedFormat(f.format, f.palette));
    const bool alpha = source->GetAlphaMask() || f.format == ZV_FMT_ARGB32;
    if (f.format == ZV_FMT_RGB32) {
      // The engine sets the unused fourth byte to 255; quick rows copy it.
      for (int32_t y = 0; y < 26; ++y)
        for (int32_t x = 0; x < 38; ++x) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(Byte(*engine, x, y, k), Byte(*quick, x, y, k));
          ASSERT_EQ(Byte(*engine, x, y, 3), 255);
        }
      continue;
    }
    if (!alpha) {
      EXPECT_TRUE(SameBitmap(engine.get(), quick.get())) << std::hex << f.format;
      continue;
    }
    const int32_t bytes = engine->GetBPP() / 8;
    for (int32_t y = 0; y < 26; ++y) {
      for (int32_t x = 0; x < 38; ++x) {
        const int a = f.format == ZV_FMT_ARGB32 ? Byte(*quick, x, y, 3) : quick->GetAlphaMask()->GetScanline(y)[x];
        const int b = f.format == ZV_FMT_ARGB32 ? Byte(*engine, x, y, 3) : engine->GetAlphaMask()->GetScanline(y)[x];
        ASSERT_EQ(a, b) << std::hex << f.format << std::dec << " at " << x << "," << y;
        if (a < 128) continue;
        for (int32_t k = 0; k < (f.format == ZV_FMT_ARGB32 ? 3 : bytes); ++k)
          ASSERT_NEAR(Byte(*engine, x, y, k), Byte(*quick, x, y, k), 2) << std::hex << f.format << std::dec << " at "
                                                                        << x << "," << y << " alpha " << a;
      }
    }
  }
}

TEST(StretchTest, WideProductsStayInside) {
  // Quick rows: source height times the output row passes 32 bits.
  Bitmap tall = Make(1, 50000, ZV_FMT_RGB1);
  tall->GetWritableScanline(49995)[0] = 0x80;
  const CZV_IntRect rows{0, 99990, 1, 100000};
  Bitmap quick(tall->StretchTo(1, 100000, 0x04, &rows));
  ASSERT_TRUE(quick);
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(quick->GetScanline(y)[0], y / 2 == 0 ? 0xFF : 0x00) << y;
  // A huge destination with a small clip needs weights for the clip only.
  Bitmap two = Make(2, 2, ZV_FMT_RGB8);
  two->GetWritableScanline(1)[1] = 99;
  const CZV_IntRect corner{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX};
  for (int32_t flags : {0, 0x04, 0x20}) {
    Bitmap huge(two->StretchTo(INT_MAX, INT_MAX, flags, &corner));
    ASSERT_TRUE(huge) << flags;
    EXPECT_EQ(Byte(*huge, 2, 2, 0), 99) << flags;
  }
  // INT_MIN has no mirror.
  EXPECT_EQ(two->StretchTo(INT_MIN, 4, 0), nullptr);
  EXPECT_EQ(two->StretchTo(4, INT_MIN, 0x04), nullptr);
  CZV_BitmapStorer storer;
  CZV_ImageScaler scaler;
  EXPECT_FALSE(scaler.Start(&storer, two.get(), INT_MIN, 4, CZV_IntRect{0, 0, 4, 4}, 0));
  EXPECT_TRUE(scaler.Failed());
  EXPECT_EQ(storer.GetBitmap(), nullptr);
}

TEST(StretchTest, AFailedStepGivesNoBitmap) {
  // Weights the size check refuses: entries of about 360 MB for a 2^28-pixel
  // row shrunk to 3.
  std::vector<uint8_t> row(1u << 25, 0xFF);
  CZV_DIBitmap wide;
  ASSERT_TRUE(wide.Create(1 << 28, 1, ZV_FMT_RGB1, row.data()));
  EXPECT_EQ(wide.StretchTo(3, 1, 0), nullptr);
  // An intermediate of 60000 bytes a row for 40000 source rows: over
  // 0x20000000 bytes.
  Bitmap tall = Make(1, 40000, ZV_FMT_RGB24);
  EXPECT_EQ(tall->StretchTo(20000, 2, 0), nullptr);
  // Each allocation in turn fails: the stretch gives nothing or the whole
  // bitmap, never a partly composed one.
  Bitmap source = Noise(40, 30, ZV_FMT_RGB24A, 13);
  for (int32_t flags : {0, 0x20, 0x04}) {
    Bitmap expected(source->StretchTo(55, 23, flags));
    ASSERT_TRUE(expected);
    int failed = 0;
    for (int n = 0; n < 40; ++n) {
      ScopedHeapFault heap;
      heap.FailAfter(n);
      Bitmap got(source->StretchTo(55, 23, flags));
      if (heap.failures == 0) break;
      ++failed;
      if (got) {
        EXPECT_TRUE(SameBitmap(got.get(), expected.get())) << "allocation " << n << " flags " << flags;
      }
    }
    EXPECT_GT(failed, 3) << flags;
  }
}

}  // namespace
