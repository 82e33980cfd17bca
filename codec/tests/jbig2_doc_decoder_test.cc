// The document decoder: file and embedded organisations, segment headers,
// page information, the segment dispatch, generic and refinement region
// segments and pausing, on streams made here and checked against jbig2dec.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "codec/fax_module.h"
#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/tests/jbig2_encoder.h"
#include "codec/tests/jbig2_test_support.h"
#include "core/tests/heap_fault.h"
#include "testdata/testdata.h"

namespace {

using jbig2_test::AlwaysPause;
using jbig2_test::Bytes;
using jbig2_test::Concat;
using jbig2_test::DecodeFirstPage;
using jbig2_test::Decoded;
using jbig2_test::GenericRegionData;
using jbig2_test::NominalAt;
using jbig2_test::Page;
using jbig2_test::PageOf;
using jbig2_test::PageInfo;
using jbig2_test::RandomImage;
using jbig2_test::RecordingModule;
using jbig2_test::RegionInfo;
using jbig2_test::Segment;
using jbig2_test::SequentialFile;
using jbig2_test::TestImage;

// The page a region image makes on a white page of the given size, composed
// with OR at (x, y).
Page Expected(int32_t width, int32_t height, const TestImage& image, int32_t x, int32_t y) {
  TestImage page(width, height);
  for (int32_t j = 0; j < image.height; ++j) {
    for (int32_t i = 0; i < image.width; ++i) {
      if (x + i < width && y + j < height && image.Get(i, j)) page.Set(x + i, y + j, 1);
    }
  }
  Page out;
  out.width = width;
  out.height = height;
  out.rows = page.Packed();
  return out;
}

// Generic regions of every template, nominal and other AT pixels (also ones
// in the row being decoded, and one pointing forward, which reads white),
// typical prediction, composed onto pages with and without a default
// pixel: our page equals jbig2dec's, and equals the image where that is known.
TEST(Jbig2DocDecoderTest, GeneratedGenericRegionsMatchJbig2dec) {
  const int8_t kCurrentRowAt[8] = {-1, 0, -3, -1, 2, -2, -5, 0};
  const int8_t kFarAt[8] = {-128, -1, 127, -3, -9, -7, 5, -128};
  const int8_t kForwardAt[8] = {4, 0, 0, 0, 0, 0, 0, 0};
  const int8_t kT3At[8] = {-8, 0, 0, 0, 0, 0, 0, 0};
  TestImage with_blank_top = RandomImage(61, 23, 9);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 61; ++x) with_blank_top.Set(x, y, 0);
  }
  const struct {
    const char* name;
    TestImage image;
    int32_t gbtemplate;
    const int8_t* at;
    bool tpgdon;
    uint32_t x, y;
    uint8_t op;
    uint8_t page_flags;
  } cases[] = {
      {"template 0", RandomImage(77, 31, 1), 0, NominalAt(0), false, 0, 0, 0, 0},
      {"template 1", RandomImage(77, 31, 2), 1, NominalAt(1), false, 3, 5, 0, 0},
      {"template 2", RandomImage(64, 40, 3), 2, NominalAt(2), false, 0, 0, 0, 0},
      {"template 3", RandomImage(9, 50, 4), 3, NominalAt(3), false, 11, 0, 0, 0},
      {"template 0 TPGDON", RandomImage(100, 30, 5), 0, NominalAt(0), true, 0, 0, 0, 0},
      {"template 2 TPGDON", RandomImage(33, 30, 6), 2, NominalAt(2), true, 0, 0, 0, 0},
      {"blank first rows, TPGDON", with_blank_top, 1, NominalAt(1), true, 0, 0, 0, 0},
      {"AT in the current row", RandomImage(70, 20, 7), 0, kCurrentRowAt, false, 0, 0, 0, 0},
      {"AT far away", RandomImage(70, 20, 8), 0, kFarAt, true, 0, 0, 0, 0},
      {"AT pointing forward", RandomImage(70, 20, 10), 1, kForwardAt, false, 0, 0, 0, 0},
      {"template 3 AT", RandomImage(40, 12, 11), 3, kT3At, false, 0, 0, 0, 0},
      {"XOR on a black page", RandomImage(50, 20, 12), 0, NominalAt(0), false, 7, 3, 2, 4},
      {"partly outside", RandomImage(50, 20, 13), 2, NominalAt(2), false, 90, 40, 0, 0},
  };
  for (const auto& c : cases) {
    const Bytes file = SequentialFile({
        Segment(0, 48, PageInfo(100, 50, c.page_flags)),
        Segment(1, 38, GenericRegionData(c.image, c.x, c.y, c.op, c.gbtemplate, c.at, c.tpgdon)),
        Segment(2, 49, {}),
        Segment(3, 51, {}),
    });
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, file, 0);
    EXPECT_EQ(decoded.status, 4) << c.name;
    // An AT pixel pointing forward is outside the standard: no other
    // decoder's answer is to be relied on there.
    if (c.at != kForwardAt) {
      EXPECT_TRUE(decoded.page == jbig2_test::Jbig2decPage(file)) << c.name;
    }
    if (c.page_flags == 0 && c.op == 0) {
      EXPECT_TRUE(decoded.page == Expected(100, 50, c.image, c.x, c.y)) << c.name;
    }
  }
}

// An MMR region (T.6 coded by the fax module's encoder) of an image.
Bytes MmrRegionData(const TestImage& image, uint32_t x, uint32_t y, uint8_t op) {
  Bytes white_is_1 = image.Packed();
  for (uint8_t& b : white_is_1) b = static_cast<uint8_t>(~b);
  CCodec_FaxModule fax;
  uint8_t* coded = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(fax.EncodeG4(white_is_1.data(), image.width, image.height, (image.width + 7) / 8, &coded, &size));
  Bytes out = RegionInfo(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), x, y, op);
  out.push_back(0x01);
  out.insert(out.end(), coded, coded + size);
  ZV_Release(coded, 0);
  return out;
}

// MMR regions arrive 1 = black, at any bit alignment and with any operator,
// and the segments after them are read where they begin.
TEST(Jbig2DocDecoderTest, MmrRegionsMatchJbig2dec) {
  const TestImage first = RandomImage(45, 20, 71);
  const TestImage second = RandomImage(33, 25, 72);
  const TestImage third = RandomImage(20, 9, 73);
  const Bytes file = SequentialFile({
      Segment(0, 48, PageInfo(100, 50)),
      Segment(1, 38, MmrRegionData(first, 3, 2, 0)),
      Segment(2, 38, MmrRegionData(second, 37, 20, 2)),
      Segment(3, 38, GenericRegionData(third, 60, 1, 0, 0, NominalAt(0), false)),
      Segment(4, 49, {}),
  });
  RecordingModule module;
  const Decoded decoded = DecodeFirstPage(&module, file, 0);
  EXPECT_EQ(decoded.status, 4);
  EXPECT_TRUE(decoded.page == jbig2_test::Jbig2decPage(file));
  Page expected = Expected(100, 50, first, 3, 2);
  const Page third_page = Expected(100, 50, third, 60, 1);
  for (size_t i = 0; i < expected.rows.size(); ++i) expected.rows[i] |= third_page.rows[i];
  for (int32_t y = 0; y < 25; ++y) {
    for (int32_t x = 0; x < 33; ++x) {
      if (second.Get(x, y)) expected.rows[(y + 20) * 13 + (x + 37) / 8] ^= static_cast<uint8_t>(0x80 >> ((x + 37) % 8));
    }
  }
  EXPECT_TRUE(decoded.page == expected);
}

// Region data with its declared height replaced.
Bytes WithHeight(Bytes region_data, uint32_t height) {
  for (int i = 0; i < 4; ++i) region_data[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  return region_data;
}

// A generic region of unknown data length (T.88 7.2.7) ends with a marker,
// 0x00 0x00 after MMR data and 0xFF 0xAC after arithmetic data, then the
// count of rows coded: the region is that many rows high whatever its
// header declares, and the segment after it is read where it begins. Here
// 30 rows are declared and 20 coded; the last MMR case ends its data with a
// zero byte (its last code's trailing zeros), right before the marker, a
// case jbig2dec (which decodes the others the same) reads another way.
TEST(Jbig2DocDecoderTest, UnknownDataLengthEndsAtTheRowCount) {
  const TestImage coded = RandomImage(37, 20, 81);
  const TestImage after = RandomImage(10, 6, 82);
  TestImage ends_in_zero(742, 1);  // horizontal mode, white 704 + 29, black 9 ("000100"): 0x00 last
  for (int32_t x = 733; x < 742; ++x) ends_in_zero.Set(x, 0, 1);
  Bytes row_count;
  jbig2_test::PutU32(row_count, 20);
  Bytes one_row;
  jbig2_test::PutU32(one_row, 1);
  const Bytes zero_ending = MmrRegionData(ends_in_zero, 2, 3, 0);
  ASSERT_EQ(zero_ending.back(), 0x00);
  const struct {
    const char* name;
    Bytes region;  // segment data
    const TestImage* image;
    bool jbig2dec;
  } cases[] = {
      {"MMR", Concat({WithHeight(MmrRegionData(coded, 2, 3, 0), 30), Bytes{0x00, 0x00}, row_count}), &coded, true},
      {"arithmetic", Concat({WithHeight(GenericRegionData(coded, 2, 3, 0, 0, NominalAt(0), false), 30), row_count}),
       &coded, true},
      {"MMR ending in a zero byte", Concat({WithHeight(zero_ending, 3), Bytes{0x00, 0x00}, one_row}), &ends_in_zero,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = SequentialFile({
        Segment(0, 48, PageInfo(800, 40)),
        Segment(1, 38, c.region, {}, 0xFFFFFFFF),
        Segment(2, 38, GenericRegionData(after, 45, 30, 0, 0, NominalAt(0), false)),
        Segment(3, 49, {}),
    });
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, file, 0);
    EXPECT_EQ(decoded.status, 4);
    Page expected = Expected(800, 40, *c.image, 2, 3);
    const Page second = Expected(800, 40, after, 45, 30);
    for (size_t i = 0; i < expected.rows.size(); ++i) expected.rows[i] |= second.rows[i];
    EXPECT_TRUE(decoded.page == expected);
    if (c.jbig2dec) {
      EXPECT_TRUE(jbig2_test::Jbig2decPage(file) == expected);
    }
  }
}

// A raw segment header: number, flags, the referred-to count field (short
// or long form), referred numbers of the given width, page byte, length.
Bytes RawHeader(uint32_t number, uint8_t flags, uint32_t count, int width, uint32_t first_referred,
                uint32_t length = 0) {
  Bytes out;
  jbig2_test::PutU32(out, number);
  out.push_back(flags);
  if (count <= 4) {
    out.push_back(static_cast<uint8_t>(count << 5));
  } else {
    jbig2_test::PutU32(out, 0xE0000000u | count);
    out.insert(out.end(), (count + 8) / 8, 0);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = first_referred + i;
    for (int b = width - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(r >> (8 * b)));
  }
  out.push_back(1);
  jbig2_test::PutU32(out, length);
  return out;
}

TEST(Jbig2DocDecoderTest, SegmentHeaders) {
  const struct {
    const char* name;
    Bytes stream;
    int32_t result;
    const char* error;
  } cases[] = {
      {"64 referred segments", RawHeader(100, 62, 64, 1, 10), 0, nullptr},
      {"65 referred segments", RawHeader(100, 62, 65, 1, 10), -6, "Too many referred segments."},
      {"reference to itself", RawHeader(20, 62, 1, 1, 20), -2,
       "The referred segment number is greater than this segment number."},
      {"reference to a later one", RawHeader(300, 62, 3, 2, 298), -2, "header too short."},
      {"cut short", Bytes{0, 0, 0, 1, 0x40 | 62, 0, 0, 0, 1, 0, 0, 0}, -2, "header too short."},
  };
  for (const auto& c : cases) {
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, c.stream, 3);
    EXPECT_EQ(decoded.result, c.result) << c.name;
    EXPECT_EQ(decoded.status, c.result == 0 ? 4 : -1) << c.name;
    if (c.error) {
      EXPECT_TRUE(module.Reported(c.error)) << c.name;
    }
  }
}

// Referred-to numbers take 1 byte up to segment number 256, 2 up to 65536,
// else 4.
TEST(Jbig2DocDecoderTest, ReferredNumberWidths) {
  const struct {
    uint32_t number;
    int width;
    uint32_t first;
  } cases[] = {{5, 1, 0}, {256, 1, 250}, {257, 2, 254}, {300, 2, 290}, {65536, 2, 65000}, {70000, 4, 65537}};
  for (const auto& c : cases) {
    // Two segments, so a misread width would misplace the second.
    const Bytes stream = Concat({RawHeader(c.number, 62, 2, c.width, c.first), RawHeader(c.number + 1, 62, 0, 1, 0)});
    RecordingModule module;
    CJBig2_DocDecoder* decoder = CJBig2_DocDecoder::Create(&module, nullptr, 0, stream.data(),
                                                           static_cast<uint32_t>(stream.size()), 3, nullptr);
    CJBig2_Bitmap* page = nullptr;
    EXPECT_EQ(decoder->StartFirstPage(&page, nullptr), 0) << c.number;
    const CJBig2_SegmentRecord* segment = decoder->FindSegment(c.number);
    ASSERT_NE(segment, nullptr) << c.number;
    ASSERT_EQ(segment->referred_count, 2u);
    EXPECT_EQ(segment->referred[0], c.first);
    EXPECT_EQ(segment->referred[1], c.first + 1);
    EXPECT_NE(decoder->FindSegment(c.number + 1), nullptr) << c.number;
    CJBig2_DocDecoder::Destroy(decoder);
  }
}

// File headers, streams too short to hold a segment, and what a page
// information segment decides.
TEST(Jbig2DocDecoderTest, OrganisationAndPageLevel) {
  const Bytes id = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  const TestImage image = RandomImage(20, 10, 3);
  const Bytes region = GenericRegionData(image, 0, 0, 0, 0, NominalAt(0), false);
  const struct {
    const char* name;
    Bytes stream;
    int32_t organisation;
    int32_t result;
    int32_t status;
    const char* error;
    bool page;
  } cases[] = {
      {"not a JBIG2 file", Bytes{0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0B, 1, 0, 0, 0, 0}, 0, -4, -1,
       "not jbig2 file", false},
      {"file id cut short", Bytes{0x97, 0x4A, 0x42}, 0, -2, -1, "file header too short.", false},
      {"no flags", id, 0, -2, -1, "file header too short.", false},
      {"page count cut short", Concat({id, Bytes{0x00, 0, 0}}), 0, -2, -1, "file header too short.", false},
      {"empty embedded stream", Bytes{}, 3, 3, -1, nullptr, false},
      {"embedded stream of 10 bytes", Bytes(10, 0), 3, 0, 4, nullptr, false},
      {"file with 10 bytes after its header", Concat({id, Bytes{0x03}, Bytes(10, 0)}), 0, 0, 4, nullptr, false},
      {"region before the page", Segment(1, 38, region), 3, -3, -1, "segment syntax error.", false},
      {"unknown type skipped", Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 60, Bytes(7, 0xAA)),
                                        Segment(2, 38, region)}),
       3, 0, 4, nullptr, true},
      {"second page information", Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 48, PageInfo(20, 10))}), 3,
       0, 4, nullptr, true},
      {"page information cut short", Segment(0, 48, Bytes(18, 0)), 3, -2, -1, "segment data too short.", false},
      {"negative region width",
       Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 38, Concat({RegionInfo(0x80000000u, 1, 0, 0), {0}}))}),
       3, -1, -1, "generic region segment : wrong data.", true},
      {"region of height 0",
       Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 38, Concat({RegionInfo(5, 0, 0, 0), Bytes(9, 0)}))}), 3,
       -3, -1, nullptr, true},
      {"MMR region of height 0",
       Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 38, Concat({RegionInfo(5, 0, 0, 0), Bytes{1, 0, 0}}))}), 3,
       -3, -1, "Generic region decoding procedure: Create Image Failed with width = 5, height = 0\n", true},
      {"segments after the end of page are not read",
       Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 49, {}), Bytes(30, 0xFF)}), 3, 0, 4, nullptr, true},
      {"region header cut short", Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 38, Bytes(19, 0))}), 3, -2,
       -1, "generic region segment : data header too short.", true},
      // A length near 0xFFFFFFFF must not wrap the next position backwards.
      {"huge data length", Concat({Segment(0, 48, PageInfo(20, 10)), Segment(1, 62, Bytes(4, 0), {}, 0xFFFFFFF0u),
                                   Segment(2, 62, Bytes(20, 0), {}, 0xFFFFFFF0u)}),
       3, 0, 4, nullptr, true},
  };
  for (const auto& c : cases) {
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, c.stream, c.organisation);
    EXPECT_EQ(decoded.result, c.result) << c.name;
    EXPECT_EQ(decoded.status, c.status) << c.name;
    EXPECT_EQ(!decoded.page.rows.empty(), c.page) << c.name;
    if (c.error) {
      EXPECT_TRUE(module.Reported(c.error)) << c.name;
    }
  }
}

// A page of unknown height starts at its largest stripe and grows with each
// region that reaches below it, new rows in the default pixel; the warning
// is given when the striped bit is missing.
TEST(Jbig2DocDecoderTest, UnknownHeightGrowsWithRegions) {
  const TestImage top = RandomImage(30, 8, 21);
  const TestImage bottom = RandomImage(30, 8, 22);
  for (bool striped : {true, false}) {
    const Bytes stream = Concat({
        Segment(0, 48, PageInfo(30, 0xFFFFFFFF, 0, striped ? 0x8000 | 8 : 0)),
        Segment(1, 38, GenericRegionData(top, 0, 0, 0, 0, NominalAt(0), false)),
        Segment(2, 38, GenericRegionData(bottom, 0, 20, 0, 0, NominalAt(0), false)),
    });
    RecordingModule module;
    const Decoded decoded = DecodeFirstPage(&module, stream, 3);
    ASSERT_EQ(decoded.status, 4) << decoded.result << (module.errors.empty() ? "" : module.errors[0]);
    EXPECT_EQ(decoded.page.height, 28);
    Page expected = Expected(30, 28, top, 0, 0);
    const Page lower = Expected(30, 28, bottom, 0, 20);
    for (size_t i = 0; i < expected.rows.size(); ++i) expected.rows[i] |= lower.rows[i];
    EXPECT_TRUE(decoded.page == expected);
    EXPECT_EQ(module.warnings.size(), striped ? 0u : 1u);
    if (!striped) {
      EXPECT_EQ(module.warnings[0], "page height = 0xffffffff buf stripe field is 0");
    }
  }
  // Growth stays within the bitmap size cap: a region far below adds no rows.
  const Bytes far = Concat({
      Segment(0, 48, PageInfo(30, 0xFFFFFFFF, 0, 0x8000 | 8)),
      Segment(1, 38, GenericRegionData(top, 0, 0x3FFFFFFF, 0, 0, NominalAt(0), false)),
  });
  RecordingModule module;
  ScopedHeapFault heap;
  const Decoded decoded = DecodeFirstPage(&module, far, 3);
  EXPECT_EQ(decoded.status, 4);
  EXPECT_EQ(decoded.page.height, 8);
  EXPECT_LT(*std::max_element(heap.sizes.begin(), heap.sizes.end()), size_t{1} << 20);
}

// A striped page whose height is known keeps it (T.88 7.4.8.2; only a page
// of unknown height grows): a region reaching below it is clipped, decoded
// in one call or paused at every chance through the module, and as jbig2dec
// decodes it.
TEST(Jbig2DocDecoderTest, StripedPageOfKnownHeightKeepsIt) {
  const TestImage image = RandomImage(50, 20, 91);
  Bytes stripe_end;
  jbig2_test::PutU32(stripe_end, 29);
  const Bytes file = SequentialFile({
      Segment(0, 48, PageInfo(64, 30, 0, 0x8000 | 16)),
      Segment(1, 38, GenericRegionData(image, 3, 20, 0, 0, NominalAt(0), false)),
      Segment(2, 50, stripe_end),
      Segment(3, 49, {}),
  });
  const Page expected = Expected(64, 30, image, 3, 20);
  CCodec_Jbig2Module module;
  AlwaysPause pause;
  const jbig2_test::ModuleDecoded whole = jbig2_test::ModuleDecodeFile(&module, file, nullptr, true);
  const jbig2_test::ModuleDecoded paused = jbig2_test::ModuleDecodeFile(&module, file, &pause);
  EXPECT_EQ(whole.status, 4);
  EXPECT_EQ(paused.status, 4);
  EXPECT_GT(paused.pauses, 0);
  EXPECT_TRUE(whole.page == expected);
  EXPECT_TRUE(paused.page == expected);
  EXPECT_TRUE(jbig2_test::Jbig2decPage(file) == expected);
}

// A second page information segment before the first page ends replaces the
// page: what was drawn goes, and the page takes the new size and default
// pixel. Through the module, a paused file decode has handed its page's
// block to the caller already: the new page fills that block when the sizes
// agree, and the decode fails when they do not.
TEST(Jbig2DocDecoderTest, SecondPageInformationReplacesThePage) {
  const TestImage first = RandomImage(30, 10, 93);
  const TestImage second = RandomImage(20, 8, 94);
  for (const bool same_size : {true, false}) {
    SCOPED_TRACE(same_size ? "same size" : "another size");
    const uint32_t width = same_size ? 40 : 48;
    const uint32_t height = same_size ? 20 : 24;
    const Bytes file = SequentialFile({
        Segment(0, 48, PageInfo(40, 20, 4)),
        Segment(1, 38, GenericRegionData(first, 0, 0, 0, 0, NominalAt(0), false)),
        Segment(2, 48, PageInfo(width, height)),
        Segment(3, 38, GenericRegionData(second, 5, 4, 0, 0, NominalAt(0), false)),
        Segment(4, 49, {}),
    });
    const Page expected = Expected(static_cast<int32_t>(width), static_cast<int32_t>(height), second, 5, 4);
    RecordingModule recording;
    const Decoded decoded = DecodeFirstPage(&recording, file, 0);
    EXPECT_EQ(decoded.status, 4);
    EXPECT_TRUE(decoded.page == expected);
    CCodec_Jbig2Module module;
    AlwaysPause pause;
    const jbig2_test::ModuleDecoded whole = jbig2_test::ModuleDecodeFile(&module, file, nullptr, true);
    const jbig2_test::ModuleDecoded paused = jbig2_test::ModuleDecodeFile(&module, file, &pause);
    EXPECT_EQ(whole.status, 4);
    EXPECT_TRUE(whole.page == expected);
    EXPECT_EQ(paused.status, same_size ? 4 : -1);
    if (same_size) {
      EXPECT_TRUE(paused.page == expected);
    }
  }
}

// Into a caller's buffer: the page information fills the caller's rows with
// the default pixel whatever the page's size; regions draw 1 = black.
TEST(Jbig2DocDecoderTest, IntoCallersBuffer) {
  const TestImage image = RandomImage(16, 4, 31);
  const Bytes stream = Concat({
      Segment(0, 48, PageInfo(100, 100, 4)),
      Segment(1, 38, GenericRegionData(image, 8, 1, 2, 0, NominalAt(0), false)),  // XOR
  });
  RecordingModule module;
  const int32_t pitch = 7;  // more than the 3 bytes of a 24-pixel row, not a word multiple
  Bytes buffer(pitch * 6 + 1, 0x5A);
  CJBig2_DocDecoder* decoder = CJBig2_DocDecoder::Create(&module, nullptr, 0, stream.data(),
                                                         static_cast<uint32_t>(stream.size()), 3, nullptr);
  EXPECT_EQ(decoder->StartIntoBuffer(buffer.data(), 24, 6, pitch, nullptr), 0);
  EXPECT_EQ(decoder->GetStatus(), 4);
  CJBig2_DocDecoder::Destroy(decoder);
  EXPECT_EQ(buffer.back(), 0x5A);  // nothing written past the caller's rows
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      const uint32_t inside = x >= 8 && y >= 1 && y < 5 ? image.Get(x - 8, y - 1) : 0;
      EXPECT_EQ((buffer[y * pitch + x / 8] >> (7 - x % 8)) & 1, 1 - inside) << x << "," << y;
    }
    EXPECT_EQ(buffer[y * pitch + 6], 0xFF);  // the whole pitch took the default pixel
  }
  // A pause asked for at once comes back before anything is decoded.
  AlwaysPause pause;
  decoder = CJBig2_DocDecoder::Create(&module, nullptr, 0, stream.data(), static_cast<uint32_t>(stream.size()), 3,
                                      &pause);
  EXPECT_EQ(decoder->StartIntoBuffer(buffer.data(), 24, 6, pitch, &pause), 0);
  EXPECT_EQ(decoder->GetStatus(), 3);
  while (decoder->GetStatus() == 3) decoder->Continue(&pause);
  EXPECT_EQ(decoder->GetStatus(), 4);
  CJBig2_DocDecoder::Destroy(decoder);
}

// The same segments in random-access organisation (all headers, then all
// data parts) give the same page, also when a handler reads less than its
// segment's length; a refinement whose intermediate region's data comes
// later fails cleanly.
TEST(Jbig2DocDecoderTest, RandomAccessOrganisation) {
  const TestImage image = RandomImage(40, 20, 41);
  const TestImage other = RandomImage(40, 20, 42);
  const Bytes region = GenericRegionData(image, 0, 0, 0, 0, NominalAt(0), false);
  Bytes padded_region = GenericRegionData(other, 10, 5, 2, 1, NominalAt(1), false);
  padded_region.insert(padded_region.end(), 9, 0x00);  // data past what the handler reads
  const std::vector<std::pair<Bytes, Bytes>> segments = {
      {RawHeader(0, 48, 0, 1, 0, 19), PageInfo(64, 32)},
      {RawHeader(1, 60, 0, 1, 0, 3), Bytes{1, 2, 3}},
      {RawHeader(2, 38, 0, 1, 0, static_cast<uint32_t>(region.size())), region},
      {RawHeader(3, 38, 0, 1, 0, static_cast<uint32_t>(padded_region.size())), padded_region},
      {RawHeader(4, 49, 0, 1, 0, 0), Bytes{}},
  };
  Bytes sequential = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 1};
  Bytes random_access = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0, 0, 0, 1};
  for (const auto& s : segments) sequential = Concat({sequential, s.first, s.second});
  for (const auto& s : segments) random_access = Concat({random_access, s.first});
  random_access = Concat({random_access, RawHeader(5, 51, 0, 1, 0, 0)});
  for (const auto& s : segments) random_access = Concat({random_access, s.second});

  RecordingModule module;
  const Decoded a = DecodeFirstPage(&module, sequential, 0);
  const Decoded b = DecodeFirstPage(&module, random_access, 0);
  EXPECT_EQ(a.status, 4);
  EXPECT_EQ(b.status, 4);
  EXPECT_TRUE(a.page == b.page);
  EXPECT_TRUE(a.page == jbig2_test::Jbig2decPage(sequential));
  EXPECT_TRUE(b.page == jbig2_test::Jbig2decPage(random_access));
  // Paused after every header, before any page exists: the page is taken
  // from the decoder once it is made.
  AlwaysPause pause;
  const Decoded paused = DecodeFirstPage(&module, random_access, 0, &pause);
  EXPECT_GT(paused.pauses, 5);
  EXPECT_TRUE(paused.page == b.page);

  // Segment 3 refines intermediate region 2, whose header (and so data)
  // comes after it.
  const Bytes intermediate = GenericRegionData(image, 0, 0, 0, 0, NominalAt(0), false);
  Bytes refine = Concat({RegionInfo(40, 20, 0, 0), Bytes{0x01}, Bytes(8, 0)});
  Bytes later = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0, 0, 0, 1};
  later = Concat({later, RawHeader(0, 48, 0, 1, 0, 19), RawHeader(3, 42, 1, 1, 2, static_cast<uint32_t>(refine.size())),
                  RawHeader(2, 36, 0, 1, 0, static_cast<uint32_t>(intermediate.size())), RawHeader(9, 51, 0, 1, 0),
                  PageInfo(64, 32), refine, intermediate});
  RecordingModule later_module;
  const Decoded c = DecodeFirstPage(&later_module, later, 0);
  EXPECT_EQ(c.result, -3);
  EXPECT_EQ(c.status, -1);
  EXPECT_TRUE(later_module.Reported("generic refinement region segment : can't find refered to intermediate region"));
}

// Segment numbers are looked up in the global segments first, and within
// one list the earlier segment wins; tables segments hold their table.
TEST(Jbig2DocDecoderTest, SegmentLookup) {
  const Bytes table_a = {0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0x6A};  // HTPS 1, HTRS 1: lines until 4 ...
  const Bytes globals = Segment(5, 53, Bytes{0x00, 0, 0, 0, 0, 0, 0, 0, 2, 0b10101000});
  const Bytes page = Concat({Segment(5, 53, table_a), Segment(7, 62, Bytes{}), Segment(7, 53, table_a),
                             Segment(8, 62, Bytes{}, {5, 6, 7})});
  RecordingModule module;
  CJBig2_DocDecoder* decoder = CJBig2_DocDecoder::Create(&module, globals.data(), static_cast<uint32_t>(globals.size()),
                                                         page.data(), static_cast<uint32_t>(page.size()), 3, nullptr);
  CJBig2_Bitmap* bitmap = nullptr;
  EXPECT_EQ(decoder->StartFirstPage(&bitmap, nullptr), 0);
  EXPECT_EQ(bitmap, nullptr);
  CJBig2_SegmentRecord* five = decoder->FindSegment(5);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(five->GetCodeTable(), nullptr);
  EXPECT_EQ(five->GetCodeTable()->lines[five->GetCodeTable()->count - 1].RANGELOW, 2);  // the global one: HTHIGH 2
  EXPECT_EQ(five->GetBitmap(), nullptr);
  CJBig2_SegmentRecord* seven = decoder->FindSegment(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->GetType(), 62);
  CJBig2_SegmentRecord* eight = decoder->FindSegment(8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(decoder->FindReferredSegment(eight, 53, 0), five);        // 6 names nothing and is skipped
  EXPECT_EQ(decoder->FindReferredSegment(eight, 53, 1), nullptr);     // 7 is found as the extension first
  EXPECT_EQ(decoder->FindReferredSegment(eight, 62, 0), seven);
  CJBig2_DocDecoder::Destroy(decoder);
}

// A pause object that always says pause: after every row inside a generic
// region (the rows so far are composed into the page) and at every segment
// boundary. The page is the same as without pauses.
TEST(Jbig2DocDecoderTest, PausingAfterEveryRowGivesTheSamePage) {
  ZV_REQUIRE_TESTDATA();
  const struct {
    const char* file;
    int32_t organisation;
  } cases[] = {
      {"bitmap.jbig2", 0},
      {"bitmap-tpgdon.jbig2", 0},
      {"bitmap-template2-tpgdon.jbig2", 0},
      {"bitmap-stripe-initially-unknown-height.jbig2", 0},
      {"bitmap-composite-or-xor-replace-refine.jbig2", 0},
      {"large/page1.generic.page", 3},  // the region runs to the very end of the data
  };
  for (const auto& c : cases) {
    const Bytes data = testdata::Read(std::string("jbig2/") + c.file);
    RecordingModule module;
    AlwaysPause pause;
    const Decoded paused = DecodeFirstPage(&module, data, c.organisation, &pause);
    const Decoded whole = DecodeFirstPage(&module, data, c.organisation);
    EXPECT_EQ(paused.status, 4) << c.file;
    EXPECT_GT(paused.pauses, 0) << c.file;
    EXPECT_GE(pause.asked, paused.page.height / 50) << c.file;
    EXPECT_TRUE(paused.page == whole.page) << c.file;
  }
}

// Arithmetic data ready for a region procedure: reader, MQ decoder and a
// context block of the largest size.
struct ArithInput {
  ArithInput(CJBig2_Module* module, Bytes coded, uint32_t fill_limit = CJBig2_MQDecoder::kMaxFillBytes)
      : module(module),
        data(std::move(coded)),
        reader(module, data.data(), static_cast<uint32_t>(data.size())),
        decoder(module, &reader, fill_limit),
        contexts(JBig2_NewContexts(module, 65536)) {}
  ~ArithInput() { module->Free(contexts); }

  CJBig2_Module* module;
  Bytes data;
  CJBig2_BitReader reader;
  CJBig2_MQDecoder decoder;
  CJBig2_ArithContext* contexts;
};

// A generic procedure for a region of that size and template, nominal AT.
void Configure(CJBig2_GenericRegionProc& proc, int32_t width, int32_t height, int32_t gbtemplate) {
  proc.GBW = width;
  proc.GBH = height;
  proc.GBTEMPLATE = static_cast<uint8_t>(gbtemplate);
  std::copy(NominalAt(gbtemplate), NominalAt(gbtemplate) + 8, proc.GBAT);
}

// The region procedure paused after each row hands back one band a step.
TEST(Jbig2DocDecoderTest, GenericProcedureBands) {
  const TestImage image = RandomImage(45, 9, 51);
  RecordingModule module;
  ArithInput input(&module, jbig2_test::EncodeGeneric(image, 0, NominalAt(0), true));
  CJBig2_GenericRegionProc proc(&module);
  Configure(proc, 45, 9, 0);
  proc.TPGDON = true;
  AlwaysPause pause;
  CJBig2_Bitmap* region = nullptr;
  int32_t status = proc.StartDecode(&region, &input.decoder, input.contexts, &pause);
  for (int32_t row = 0; row < 9; ++row) {
    EXPECT_EQ(status, row < 8 ? 3 : 4);
    EXPECT_EQ(proc.GetBand().top, row);
    EXPECT_EQ(proc.GetBand().bottom, row + 1);
    if (status == 3) status = proc.ContinueDecode(&pause);
  }
  EXPECT_EQ(proc.ContinueDecode(&pause), 4);
  EXPECT_TRUE(jbig2_test::FromBitmap(region) == PageOf(image));
  CJBig2_Bitmap::Destroy(region);
}

// Skipped pixels are 0 and cost no decoding; data given up as exhausted
// fails the region.
TEST(Jbig2DocDecoderTest, GenericProcedureSkipAndExhaustion) {
  TestImage image = RandomImage(30, 12, 61);
  TestImage skip(30, 12);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      if ((x + y) % 3 == 0) {
        skip.Set(x, y, 1);
        image.Set(x, y, 0);
      }
    }
  }
  RecordingModule module;
  CJBig2_Bitmap* skip_bitmap = CJBig2_Bitmap::Create(&module, 30, 12);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 30; ++x) skip_bitmap->SetPixel(x, y, skip.Get(x, y));
  }
  for (int32_t gbtemplate = 0; gbtemplate < 4; ++gbtemplate) {
    ArithInput input(&module, jbig2_test::EncodeGeneric(image, gbtemplate, NominalAt(gbtemplate), false, &skip));
    CJBig2_GenericRegionProc proc(&module);
    Configure(proc, 30, 12, gbtemplate);
    proc.USESKIP = true;
    proc.SKIP = skip_bitmap;
    CJBig2_Bitmap* region = proc.Decode(&input.decoder, input.contexts);
    EXPECT_TRUE(jbig2_test::FromBitmap(region) == PageOf(image)) << gbtemplate;
    CJBig2_Bitmap::Destroy(region);
  }
  CJBig2_Bitmap::Destroy(skip_bitmap);

  // No data at all, and a fill limit the region passes.
  ArithInput empty(&module, Bytes{}, 256);
  CJBig2_GenericRegionProc proc(&module);
  Configure(proc, 600, 600, 0);
  EXPECT_EQ(proc.Decode(&empty.decoder, empty.contexts), nullptr);
  EXPECT_TRUE(empty.decoder.IsExhausted());
}

// Every allocation of a decode failing in turn: each run ends cleanly (the
// sanitizer build sees any leak or bad access).
TEST(Jbig2DocDecoderTest, AllocationFailuresEndCleanly) {
  ZV_REQUIRE_TESTDATA();
  for (const char* file : {"bitmap-composite-or-xor-replace-refine.jbig2", "bitmap-stripe.jbig2"}) {
    const Bytes data = testdata::Read(std::string("jbig2/") + file);
    int allocations = 0;
    {
      ScopedHeapFault heap;
      RecordingModule module;
      EXPECT_EQ(DecodeFirstPage(&module, data, 0).status, 4);
      allocations = heap.allocations + heap.reallocations;
    }
    for (int n = 0; n < allocations; ++n) {
      ScopedHeapFault heap;
      heap.FailAfter(n);
      RecordingModule module;
      const Decoded decoded = DecodeFirstPage(&module, data, 0);
      EXPECT_TRUE(decoded.status == -1 || decoded.result == -100) << file << " failing allocation " << n;
    }
  }
}

}  // namespace
