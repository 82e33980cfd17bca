// The JBIG2 decoder on real files that others encoded, against the pages
// their references hold (see ../shared/testdata/README.md for where each
// reference comes from: jbig2dec's output, or the source bitmap where
// jbig2dec is wrong).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <string>

#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"
#include "testdata/testdata.h"

namespace {

using jbig2_test::Bytes;
using jbig2_test::DecodeFirstPage;
using jbig2_test::Decoded;
using jbig2_test::ParsePbm;
using jbig2_test::RecordingModule;

// Files of jbig2/ whose segments are generic regions, refinement regions,
// stripes, unknown page heights, end-of-stripe or trailing data, extension
// segments and composite operators.
const char* const kGenericFiles[] = {
    "bitmap",
    "bitmap-composite-and-xnor",
    "bitmap-composite-and-xnor-refine",
    "bitmap-composite-or-xor-replace",
    "bitmap-composite-or-xor-replace-refine",
    "bitmap-customat-tpgdon",
    "bitmap-initially-unknown-size",
    "bitmap-p32-eof",
    "bitmap-refine",
    "bitmap-refine-customat",
    "bitmap-refine-page-subrect",
    "bitmap-refine-refine",
    "bitmap-refine-template1",
    "bitmap-refine-template1-tpgron",
    "bitmap-refine-tpgron",
    "bitmap-stripe",
    "bitmap-stripe-initially-unknown-height",
    "bitmap-stripe-single",
    "bitmap-template1",
    "bitmap-template1-customat",
    "bitmap-template1-customat-tpgdon",
    "bitmap-template1-tpgdon",
    "bitmap-template2-customat",
    "bitmap-template2-customat-tpgdon",
    "bitmap-template2-tpgdon",
    "bitmap-template3",
    "bitmap-template3-customat",
    "bitmap-template3-tpgdon",
    "bitmap-tpgdon",
    "bitmap-trailing-7fff-stripped",
    "bitmap-trailing-7fff-stripped-harder-refine",
};

// Deferred until symbol dictionaries, text regions, pattern dictionaries and
// halftone regions are decoded: every other file of jbig2/ (annex-h,
// bitmap-symbol-*, bitmap-halftone-*, bitmap-composite-and-xnor-halftone,
// bitmap-composite-or-xor-replace-text) and the *.sym.* files of jbig2/large/.
// MMR generic regions: none of these files has one (the one MMR file,
// bitmap-halftone-10bpp-mmr, is a halftone region); MmrRegionsOfRealG4Data
// takes real MMR data from a G4 TIFF instead.

Bytes Read(const std::string& name) { return testdata::Read("jbig2/" + name); }

TEST(Jbig2RealDataTest, GenericAndRefinementFilesMatchTheirReferences) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : kGenericFiles) {
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, Read(std::string(name) + ".jbig2"), 0);
    EXPECT_EQ(decoded.result, 0) << name;
    EXPECT_EQ(decoded.status, 4) << name;
    EXPECT_TRUE(decoded.page == ParsePbm(Read(std::string(name) + ".pbm"))) << name;
    EXPECT_TRUE(module.errors.empty()) << name << ": " << (module.errors.empty() ? "" : module.errors[0]);
  }
}

// Full pages by jbig2enc: files with a header, and the embedded page stream
// a PDF holds (no end of page: the page ends with the data).
TEST(Jbig2RealDataTest, LargeGenericPagesMatchTheirReferences) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* stream;
    int32_t organisation;
    const char* reference;
  } cases[] = {
      {"page1.generic.jbig2", 0, "page1.pbm"},      {"page1.generic-tpgd.jbig2", 0, "page1.pbm"},
      {"page1.generic.page", 3, "page1.pbm"},       {"page2.generic.jbig2", 0, "page2.pbm"},
      {"page2.generic-tpgd.jbig2", 0, "page2.pbm"}, {"page3.generic.jbig2", 0, "page3.pbm"},
      {"page3.generic-tpgd.jbig2", 0, "page3.pbm"}, {"scan200.generic.jbig2", 0, "scan200.pbm"},
  };
  for (const auto& c : cases) {
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, Read(std::string("large/") + c.stream), c.organisation);
    EXPECT_EQ(decoded.status, 4) << c.stream;
    EXPECT_TRUE(decoded.page == ParsePbm(Read(std::string("large/") + c.reference))) << c.stream;
  }
}

// MMR generic regions are T.6 data: the G4 strips of a TIFF that libtiff
// wrote, each wrapped in an MMR region at its strip's rows, give the page
// libtiff reads from the TIFF.
TEST(Jbig2RealDataTest, MmrRegionsOfRealG4Data) {
  ZV_REQUIRE_TESTDATA();
  TIFF* tiff = TIFFOpen(testdata::Path("tiff/ccitt4.tiff").c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rows_per_strip = 0;
  uint16_t fill_order = FILLORDER_MSB2LSB;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill_order);
  ASSERT_EQ(fill_order, FILLORDER_MSB2LSB);
  Bytes stream = jbig2_test::Segment(0, 48, jbig2_test::PageInfo(width, height));
  for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
    Bytes coded(static_cast<size_t>(TIFFRawStripSize(tiff, strip)));
    ASSERT_EQ(TIFFReadRawStrip(tiff, strip, coded.data(), static_cast<tmsize_t>(coded.size())),
              static_cast<tmsize_t>(coded.size()));
    const uint32_t top = strip * rows_per_strip;
    const uint32_t rows = std::min(rows_per_strip, height - top);
    Bytes data = jbig2_test::RegionInfo(width, rows, 0, top);
    data.push_back(0x01);  // MMR
    data.insert(data.end(), coded.begin(), coded.end());
    const Bytes segment = jbig2_test::Segment(1 + strip, 38, data);
    stream.insert(stream.end(), segment.begin(), segment.end());
  }
  TIFFClose(tiff);
  RecordingModule module;
  const Decoded decoded = DecodeFirstPage(&module, stream, 3);
  EXPECT_EQ(decoded.status, 4);
  EXPECT_TRUE(decoded.page == ParsePbm(testdata::Read("tiff/ccitt4.pbm")));
}

}  // namespace
