// Our fax decoding of data that others encoded (libtiff, Pillow, and the CCITT
// TIFF files of another project), against the references libtiff made of the
// same images (PBM, 1 = black).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/fax_module.h"
#include "codec/scanline_decoder.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The rows of a PBM file (P4), (width + 7) / 8 bytes each, 1 = black.
struct Pbm {
  int width = 0;
  int height = 0;
  Bytes rows;
};

Pbm ReadPbm(const std::string& relative) {
  const Bytes file = testdata::Read(relative);
  Pbm pbm;
  size_t i = 0;
  auto number = [&]() {
    while (i < file.size() && (file[i] == ' ' || file[i] == '\n' || file[i] == '\r' || file[i] == '\t')) ++i;
    int value = 0;
    while (i < file.size() && file[i] >= '0' && file[i] <= '9') value = value * 10 + (file[i++] - '0');
    return value;
  };
  if (file.size() < 2 || file[0] != 'P' || file[1] != '4') return pbm;
  i = 2;
  pbm.width = number();
  pbm.height = number();
  ++i;  // the one whitespace before the rows
  pbm.rows.assign(file.begin() + static_cast<std::ptrdiff_t>(i), file.end());
  return pbm;
}

// The decoder's rows as PBM rows: `row_bytes` of each, pad bits cleared, 1 =
// black (inverted when the decoder gives 1 = white).
Bytes DecodeToPbmRows(const uint8_t* source, uint32_t size, int32_t width, int32_t rows, int32_t k, bool end_of_line,
                      bool byte_align, bool black_is_1, bool invert) {
  CCodec_FaxModule module;
  ICodec_ScanlineDecoder* decoder =
      module.CreateDecoder(source, size, width, rows, k, end_of_line, byte_align, black_is_1, 0, 0);
  Bytes out;
  if (!decoder) return out;
  const int32_t row_bytes = (width + 7) / 8;
  const uint8_t last_mask = static_cast<uint8_t>(width % 8 ? 0xFF << (8 - width % 8) : 0xFF);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) break;
    for (int32_t i = 0; i < row_bytes; ++i) {
      uint8_t byte = invert ? static_cast<uint8_t>(~row[i]) : row[i];
      if (i == row_bytes - 1) byte &= last_mask;
      out.push_back(byte);
    }
  }
  delete decoder;
  return out;
}

// Each stream decoded with every EndOfLine and EncodedByteAlign that
// describe it (EOLs are always accepted; the fill streams put zero bits
// before each EOL, so that every row begins on a byte boundary), asking for
// more rows than it holds: exactly its 100 rows come out.
TEST(FaxRealDataTest, BareStreams) {
  ZV_REQUIRE_TESTDATA();
  const std::string folder = "tiff/generated/streams/";
  const Bytes black1 = testdata::Read(folder + "text-1bit-black1.raw");
  ASSERT_EQ(black1.size(), 50u * 100u);
  const std::vector<bool> both = {false, true};
  const struct {
    const char* stream;
    int32_t k;
    std::vector<bool> end_of_line, byte_align;
  } cases[] = {
      {"text.g4", -1, {false}, {false}},      {"text-1d.g3", 0, both, {false}}, {"text-1d-fill.g3", 0, both, both},
      {"text-2d.g3", 2, both, {false}},       {"text-2d-fill.g3", 2, both, both}, {"text.mh", 0, {false}, {true}},
  };
  for (const auto& c : cases) {
    const Bytes source = testdata::Read(folder + c.stream);
    ASSERT_FALSE(source.empty());
    for (bool end_of_line : c.end_of_line) {
      for (bool byte_align : c.byte_align) {
        SCOPED_TRACE(testing::Message() << c.stream << " EndOfLine " << end_of_line << " EncodedByteAlign "
                                        << byte_align);
        // BlackIs1 gives the reference's polarity directly; without it, every
        // bit is the other way round.
        for (bool black_is_1 : {true, false}) {
          const Bytes rows = DecodeToPbmRows(source.data(), static_cast<uint32_t>(source.size()), 400, 110, c.k,
                                             end_of_line, byte_align, black_is_1, !black_is_1);
          size_t wrong = 0;
          for (size_t i = 0; i < std::min(rows.size(), black1.size()); ++i) wrong += rows[i] != black1[i];
          EXPECT_TRUE(rows == black1) << "BlackIs1 " << black_is_1 << ": " << rows.size() << " bytes, " << wrong
                                      << " wrong";
        }
      }
    }
  }
  const Bytes g4 = testdata::Read(folder + "text.g4");
  Bytes rows(black1.size());
  int64_t position = 0;
  ASSERT_TRUE(FaxG4Decode(g4.data(), static_cast<uint32_t>(g4.size()), &position, rows.data(), 400, 100, 0));
  for (uint8_t& byte : rows) byte = static_cast<uint8_t>(~byte);
  EXPECT_TRUE(rows == black1);
  // The rows end where the EOFB (two EOLs, then fill to a byte) begins.
  const int64_t end = static_cast<int64_t>(g4.size()) * 8;
  EXPECT_LE(position, end - 24);
  EXPECT_GT(position, end - 32);
}

uint8_t Reversed(uint8_t byte) {
  byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
  byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
  return static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// Every strip of every CCITT TIFF file, its raw bytes decoded by our decoder
// with the parameters its tags give, against the file's PBM reference.
TEST(FaxRealDataTest, TiffStrips) {
  ZV_REQUIRE_TESTDATA();
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const char* files[] = {
      "tiff/ccitt3",
      "tiff/ccitt3_1d_fill",
      "tiff/ccitt3_2d",
      "tiff/ccitt3_no_tags",
      "tiff/ccitt4",
      "tiff/generated/text-ccittrle-minisblack",
      "tiff/generated/text-ccittrle",
      "tiff/generated/text-g3-1d-fill",
      "tiff/generated/text-g3-1d-lsb2msb",
      "tiff/generated/text-g3-1d",
      "tiff/generated/text-g3-2d-fill",
      "tiff/generated/text-g3-2d-strips16",
      "tiff/generated/text-g3-2d",
      "tiff/generated/text-g4-lsb2msb",
      "tiff/generated/text-g4-minisblack",
      "tiff/generated/text-g4-strips16",
      "tiff/generated/text-g4",
  };
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string base = name;
    const bool generated = base.find("generated") != std::string::npos;
    TIFF* tiff = TIFFOpen(testdata::Path(base + (generated ? ".tif" : ".tiff")).c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint16_t compression = 0, photometric = PHOTOMETRIC_MINISWHITE, fill_order = FILLORDER_MSB2LSB;
    uint32_t width = 0, height = 0, rows_per_strip = 0, t4_options = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill_order);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (compression == COMPRESSION_CCITTFAX3) TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &t4_options);
    // Modified Huffman: 1-D rows, each starting on a byte. Group 3: optional
    // EOLs before rows (with zero fill before them), a tag bit with 2-D
    // coding. Group 4: pure 2-D.
    // Group 3 with fill bits has every row begin on a byte boundary: it is
    // decoded with and without EncodedByteAlign.
    int32_t k = -1;
    std::vector<bool> byte_aligns = {false};
    if (compression == COMPRESSION_CCITTRLE) {
      k = 0;
      byte_aligns = {true};
    } else if (compression == COMPRESSION_CCITTFAX3) {
      k = (t4_options & GROUP3OPT_2DENCODING) ? 1 : 0;
      if (t4_options & GROUP3OPT_FILLBITS) byte_aligns = {false, true};
    } else {
      ASSERT_EQ(compression, COMPRESSION_CCITTFAX4);
    }
    // Our rows with BlackIs1 are 1 = black where the coded white is the
    // image's white (min-is-white); min-is-black images code black as white.
    const bool black_is_1 = photometric == PHOTOMETRIC_MINISWHITE;

    const Pbm pbm = ReadPbm(base + ".pbm");
    ASSERT_EQ(static_cast<uint32_t>(pbm.width), width);
    ASSERT_EQ(static_cast<uint32_t>(pbm.height), height);
    const size_t row_bytes = (width + 7) / 8;
    uint64_t* byte_counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &byte_counts));
    for (bool byte_align : byte_aligns) {
      SCOPED_TRACE(testing::Message() << "EncodedByteAlign " << byte_align);
      Bytes decoded;
      for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
        Bytes raw(byte_counts[strip]);
        ASSERT_EQ(TIFFReadRawStrip(tiff, strip, raw.data(), static_cast<tmsize_t>(raw.size())),
                  static_cast<tmsize_t>(raw.size()));
        if (fill_order == FILLORDER_LSB2MSB) {
          for (uint8_t& byte : raw) byte = Reversed(byte);
        }
        const uint32_t first = strip * rows_per_strip;
        const uint32_t rows = height - first < rows_per_strip ? height - first : rows_per_strip;
        const Bytes strip_rows =
            DecodeToPbmRows(raw.data(), static_cast<uint32_t>(raw.size()), static_cast<int32_t>(width),
                            static_cast<int32_t>(rows), k, false, byte_align, black_is_1, false);
        EXPECT_EQ(strip_rows.size(), rows * row_bytes) << "strip " << strip;
        decoded.insert(decoded.end(), strip_rows.begin(), strip_rows.end());
      }
      EXPECT_TRUE(decoded == pbm.rows) << decoded.size() << " bytes against " << pbm.rows.size();
    }
    TIFFClose(tiff);
  }
}

}  // namespace
