#include "codec/predictor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CCodec_PredictorGeometry Geometry(int32_t colours, int32_t bits, int32_t columns) {
  CCodec_PredictorGeometry geometry;
  EXPECT_TRUE(geometry.Init(colours, bits, columns));
  return geometry;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  // Smooth with noise, as image rows are, so every filter has work to do.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i / 3 + random() % 7);
  return bytes;
}

TEST(PredictorTest, GeometryRefusesWhatGivesNoRowOrTooLargeARow) {
  const struct {
    int32_t colours, bits, columns;
    int32_t row_bytes;  // 0: refused
    int32_t bytes_per_pixel;
  } cases[] = {
      {3, 8, 10, 30, 3},
      {1, 1, 9, 2, 1},
      {3, 4, 3, 5, 2},
      {2, 16, 5, 20, 4},
      {0, 8, 10, 0, 0},
      {-3, 8, 10, 0, 0},
      {3, 8, 0, 0, 0},
      {3, 8, -1, 0, 0},
      {3, 3, 10, 0, 0},
      {3, 32, 10, 0, 0},
      {1, 8, 0x7FFFFFFE, 0x7FFFFFFE, 1},
      {1, 8, 0x7FFFFFFF, 0, 0},  // no room for the PNG filter byte
      {0x7FFFFFFF, 16, 0x7FFFFFFF, 0, 0},
      {0x10000, 16, 0x10000, 0, 0},
  };
  for (const auto& c : cases) {
    CCodec_PredictorGeometry geometry;
    EXPECT_EQ(geometry.Init(c.colours, c.bits, c.columns), c.row_bytes != 0)
        << c.colours << " " << c.bits << " " << c.columns;
    EXPECT_EQ(geometry.row_bytes, c.row_bytes);
    EXPECT_EQ(geometry.bytes_per_pixel, c.bytes_per_pixel);
  }
}

TEST(PredictorTest, Paeth) {
  const struct {
    int left, up, upper_left, expected;
  } cases[] = {
      {10, 20, 10, 20},  // p = 20: up is exact
      {20, 10, 10, 20},  // p = 20: left
      {10, 20, 20, 10},  // p = 10: left
      {5, 5, 5, 5},
      {0, 255, 255, 0},
      {255, 0, 128, 128},  // p = 127: upper-left is nearest
      {100, 101, 100, 101},
      {3, 7, 5, 5},  // p = 5: upper-left exact
      {4, 1, 2, 4},  // p = 3: left and upper-left tie, left wins
      {1, 4, 2, 4},  // p = 3: up and upper-left tie, up wins
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Codec_PaethPredictor(c.left, c.up, c.upper_left), c.expected)
        << c.left << " " << c.up << " " << c.upper_left;
  }
}

TEST(PredictorTest, PngRowsRoundTripForEveryFilterAndPixelSize) {
  for (int32_t bpp : {1, 2, 3, 4, 6, 8}) {
    const int32_t size = 7 * bpp + 1;
    const Bytes previous = RandomBytes(size, 1);
    const Bytes row = RandomBytes(size, 2 + bpp);
    for (uint8_t filter = 0; filter <= 4; ++filter) {
      for (const uint8_t* above : {static_cast<const uint8_t*>(nullptr), previous.data()}) {
        Bytes filtered(size);
        Codec_PngFilterRow(filter, row.data(), above, filtered.data(), size, bpp);
        Bytes restored(size);
        Codec_PngUnfilterRow(filter, filtered.data(), restored.data(), above, size, bpp);
        EXPECT_EQ(restored, row) << "filter " << int{filter} << " bpp " << bpp << (above ? "" : " first row");
        // In place too.
        Codec_PngUnfilterRow(filter, filtered.data(), filtered.data(), above, size, bpp);
        EXPECT_EQ(filtered, row);
      }
    }
  }
}

TEST(PredictorTest, PngBufferDropsFilterBytesAndKeepsUnknownFilters) {
  const CCodec_PredictorGeometry geometry = Geometry(1, 8, 3);
  // Rows: Sub, unknown filter 5 (left as it is), Up, and a short last row.
  Bytes data = {1, 10, 1, 1, /**/ 5, 7, 8, 9, /**/ 2, 1, 1, 1, /**/ 0, 42};
  const uint32_t size = Codec_PngUnpredictBuffer(data.data(), static_cast<uint32_t>(data.size()), geometry);
  ASSERT_EQ(size, 10u);
  data.resize(size);
  EXPECT_EQ(data, (Bytes{10, 11, 12, 7, 8, 9, 8, 9, 10, 42}));
}

TEST(PredictorTest, TiffRows) {
  const struct {
    int32_t colours, bits, columns;
    Bytes encoded, decoded;
  } cases[] = {
      // 8 bits, three colours: each byte adds the byte one pixel before.
      {3, 8, 3, {10, 20, 30, 1, 2, 3, 255, 1, 1}, {10, 20, 30, 11, 22, 33, 10, 23, 34}},
      // 16 bits, big-endian, with the carry into the high byte.
      {1, 16, 3, {0x00, 0xFF, 0x00, 0x01, 0xFF, 0x00}, {0x00, 0xFF, 0x01, 0x00, 0x00, 0x00}},
      // 4 bits, two colours: each sample adds the same colour of the pixel before.
      {2, 4, 3, {0x12, 0x11, 0x11}, {0x12, 0x23, 0x34}},
      // 1 bit: a running parity.
      {1, 1, 8, {0b10000001}, {0b11111110}},
      // 2 bits, modulo 4.
      {1, 2, 4, {0b11011111}, {0b11001110}},
  };
  for (const auto& c : cases) {
    const CCodec_PredictorGeometry geometry = Geometry(c.colours, c.bits, c.columns);
    Bytes row = c.encoded;
    Codec_TiffUndifferenceRow(row.data(), static_cast<int32_t>(row.size()), geometry);
    EXPECT_EQ(row, c.decoded) << c.bits << " bits";
    Codec_TiffDifferenceRow(row.data(), static_cast<int32_t>(row.size()), geometry);
    EXPECT_EQ(row, c.encoded) << c.bits << " bits";
  }
}

// 8-bit TIFF rows for every pixel size the decoder has its own loop for, and
// one beyond, against the definition (each byte adds the byte one pixel
// before), with rows shorter than a pixel and rows that end inside one.
TEST(PredictorTest, TiffEightBitRowsAgainstTheDefinition) {
  for (int32_t colours = 1; colours <= 5; ++colours) {
    const CCodec_PredictorGeometry geometry = Geometry(colours, 8, 9);
    for (int32_t size : {0, 1, colours - 1, colours, colours + 1, 5 * colours + 2, geometry.row_bytes}) {
      if (size < 0) continue;
      Bytes row = RandomBytes(size, static_cast<uint32_t>(colours * 100 + size));
      Bytes expected = row;
      for (int32_t i = colours; i < size; ++i) expected[i] = static_cast<uint8_t>(expected[i] + expected[i - colours]);
      Codec_TiffUndifferenceRow(row.data(), size, geometry);
      EXPECT_EQ(row, expected) << colours << " colours, " << size << " bytes";
    }
  }
}

TEST(PredictorTest, BuffersRoundTripWithShortLastRows) {
  const struct {
    int32_t colours, bits, columns;
  } geometries[] = {{1, 1, 13}, {3, 2, 5}, {2, 4, 7}, {1, 8, 1}, {3, 8, 11}, {4, 8, 5}, {1, 16, 9}, {3, 16, 4}};
  for (const auto& g : geometries) {
    const CCodec_PredictorGeometry geometry = Geometry(g.colours, g.bits, g.columns);
    const Bytes data = RandomBytes(static_cast<size_t>(geometry.row_bytes) * 5 + geometry.row_bytes / 2 + 1, 9);
    const auto size = static_cast<uint32_t>(data.size());
    Bytes tiff = data;
    Codec_TiffPredictBuffer(tiff.data(), size, geometry);
    Codec_TiffUnpredictBuffer(tiff.data(), size, geometry);
    EXPECT_EQ(tiff, data) << g.colours << "x" << g.bits;
    for (int32_t predictor = 10; predictor <= 15; ++predictor) {
      Bytes png(Codec_PngPredictedSize(size, geometry));
      Codec_PngPredictBuffer(data.data(), size, predictor, geometry, png.data());
      const uint8_t filter = predictor <= 14 ? static_cast<uint8_t>(predictor - 10) : 0;
      EXPECT_EQ(png[0], filter);
      png.resize(Codec_PngUnpredictBuffer(png.data(), static_cast<uint32_t>(png.size()), geometry));
      EXPECT_EQ(png, data) << g.colours << "x" << g.bits << " predictor " << predictor;
    }
  }
}

}  // namespace
