// The JBIG2 module on real files that others encoded, against the pages
// their references hold (see ../shared/testdata/README.md and
// jbig2/large/README.md for where each reference comes from: jbig2dec's
// output, or the source bitmap where jbig2dec is wrong).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"
#include "testdata/testdata.h"

namespace {

using jbig2_test::AlwaysPause;
using jbig2_test::Bytes;
using jbig2_test::DecodeFirstPage;
using jbig2_test::Decoded;
using jbig2_test::ModuleDecodeEmbedded;
using jbig2_test::ModuleDecodeFile;
using jbig2_test::ModuleDecoded;
using jbig2_test::Page;
using jbig2_test::ParsePbm;
using jbig2_test::RecordingModule;

Bytes Read(const std::string& name) { return testdata::Read("jbig2/" + name); }

// Every file of jbig2/ (symbol dictionaries and text regions, arithmetic and
// Huffman, with refinement and aggregation, custom tables, context reuse,
// halftones over pattern dictionaries, generic and refinement regions,
// stripes) gives its reference page through the module: in one call, and
// progressively with a pause object that asks to pause at every row and
// segment. annex-h.jbig2 holds three pages; the first is decoded.
TEST(Jbig2RealDataTest, EveryFileMatchesItsReferenceThroughTheModule) {
  ZV_REQUIRE_TESTDATA();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testdata::Path("jbig2"))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".jbig2") names.push_back(name.substr(0, name.size() - 6));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 82u);
  CCodec_Jbig2Module module;
  for (const std::string& name : names) {
    const Bytes file = Read(name + ".jbig2");
    const Page expected = ParsePbm(Read(name == "annex-h" ? "annex-h.page1.pbm" : name + ".pbm"));
    ASSERT_GT(expected.width, 0) << name;
    const ModuleDecoded whole = ModuleDecodeFile(&module, file, nullptr, true);
    EXPECT_EQ(whole.status, 4) << name;
    EXPECT_TRUE(whole.page == expected) << name;
    AlwaysPause pause;
    const ModuleDecoded paused = ModuleDecodeFile(&module, file, &pause);
    EXPECT_EQ(paused.status, 4) << name;
    EXPECT_TRUE(paused.page == expected) << name;
  }
}

// Full pages by jbig2enc in generic and symbol mode: files with a header,
// and the embedded streams a PDF holds (a page stream, with a globals stream
// holding the symbol dictionary in symbol mode; no end of page). Embedded
// pages go into buffers with a padded pitch and with the tightest one, in
// one call and paused at every chance.
TEST(Jbig2RealDataTest, LargePagesMatchTheirReferences) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* stream;
    const char* globals;  // null: a file with a header
    const char* reference;
  } cases[] = {
      {"page1.generic.jbig2", nullptr, "page1.pbm"},
      {"page1.generic-tpgd.jbig2", nullptr, "page1.pbm"},
      {"page1.generic.page", "", "page1.pbm"},
      {"page2.generic.jbig2", nullptr, "page2.pbm"},
      {"page2.generic-tpgd.jbig2", nullptr, "page2.pbm"},
      {"page3.generic.jbig2", nullptr, "page3.pbm"},
      {"page3.generic-tpgd.jbig2", nullptr, "page3.pbm"},
      {"scan200.generic.jbig2", nullptr, "scan200.pbm"},
      {"page1.sym.jbig2", nullptr, "page1.pbm"},
      {"page1.sym.page", "page1.sym.globals", "page1.pbm"},
      {"page2.sym.jbig2", nullptr, "page2.pbm"},
      {"page2.sym.page", "page2.sym.globals", "page2.pbm"},
      {"page3.sym.jbig2", nullptr, "page3.pbm"},
      {"page3.sym.page", "page3.sym.globals", "page3.pbm"},
      {"pages12.sym.jbig2", nullptr, "page1.pbm"},
      {"pages12.sym.page1", "pages12.sym.globals", "page1.pbm"},
      {"pages12.sym.page2", "pages12.sym.globals", "page2.pbm"},
      {"scan200.sym.jbig2", nullptr, "scan200.sym.pbm"},
      {"scan200.sym.page", "scan200.sym.globals", "scan200.sym.pbm"},
  };
  CCodec_Jbig2Module module;
  for (const auto& c : cases) {
    const Bytes stream = Read(std::string("large/") + c.stream);
    const Page expected = ParsePbm(Read(std::string("large/") + c.reference));
    ASSERT_GT(expected.width, 0) << c.reference;
    if (!c.globals) {
      const ModuleDecoded decoded = ModuleDecodeFile(&module, stream, nullptr, true);
      EXPECT_EQ(decoded.status, 4) << c.stream;
      EXPECT_TRUE(decoded.page == expected) << c.stream;
      continue;
    }
    const Bytes globals = *c.globals ? Read(std::string("large/") + c.globals) : Bytes{};
    for (const int32_t pitch : {CJBig2_Bitmap::StrideFor(expected.width), expected.RowBytes()}) {
      const ModuleDecoded decoded =
          ModuleDecodeEmbedded(&module, stream, &globals, expected.width, expected.height, pitch, nullptr, true);
      EXPECT_EQ(decoded.status, 4) << c.stream << " pitch " << pitch;
      EXPECT_TRUE(decoded.page == expected) << c.stream << " pitch " << pitch;
    }
    // Progressively, asked to pause at every row and segment, into rows of
    // the tightest pitch.
    AlwaysPause pause;
    const ModuleDecoded paused =
        ModuleDecodeEmbedded(&module, stream, &globals, expected.width, expected.height, expected.RowBytes(), &pause);
    EXPECT_EQ(paused.status, 4) << c.stream;
    EXPECT_GT(pause.asked, 0) << c.stream;
    EXPECT_TRUE(paused.page == expected) << c.stream;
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
