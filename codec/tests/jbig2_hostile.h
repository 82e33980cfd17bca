// Small JBIG2 inputs that ask for far more work or memory than the page
// they can produce: each once cost seconds and hundreds of megabytes. Used
// by the tests (which check the refusal, or the peak of what a decode held)
// and by bench/jbig2_bench (which shows them ending at once).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/tests/jbig2_encoder.h"

namespace jbig2_hostile {

using Bytes = std::vector<uint8_t>;

// Halftone region data (T.88 7.4.5.1) with no coded data after it.
inline Bytes HalftoneData(uint32_t width, uint32_t height, uint8_t flags, uint32_t grid_width, uint32_t grid_height,
                          uint16_t hrx, uint16_t hry) {
  Bytes out = jbig2_test::RegionInfo(width, height, 0, 0);
  out.push_back(flags);
  jbig2_test::PutU32(out, grid_width);
  jbig2_test::PutU32(out, grid_height);
  jbig2_test::PutU32(out, 0);  // HGX
  jbig2_test::PutU32(out, 0);  // HGY
  for (uint16_t v : {hrx, hry}) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// An embedded stream of 109 bytes: a 64 x 64 page, a dictionary of two
// 4 x 4 patterns, and a halftone region over the page whose grid of
// 12,000 x 12,000 cells, 1/256 pixel apart, stacks them all on the page's
// corner. Nothing is coded: the grey values come from the decoder's fill.
inline Bytes HugeHalftoneGrid() {
  const Bytes dictionary = {0x00, 4, 4, 0, 0, 0, 1};  // arithmetic, 4 x 4, GRAYMAX 1
  return jbig2_test::Concat({
      jbig2_test::Segment(0, 48, jbig2_test::PageInfo(64, 64)),
      jbig2_test::Segment(1, 16, dictionary),
      jbig2_test::Segment(2, 22, HalftoneData(64, 64, 0, 12000, 12000, 1, 0), {1}),
      jbig2_test::Segment(3, 49, {}),
  });
}

// A 64 x 64 page, then a generic region segment of 37 bytes: 20,000 x 20,000
// pixels, template 0, with no coded data (the decoder's fill makes it white).
inline Bytes HugeGenericRegion() {
  Bytes region = jbig2_test::RegionInfo(20000, 20000, 0, 0);
  region.push_back(0x00);
  for (int8_t at : {3, -1, -3, -1, 2, -2, -2, -2}) region.push_back(static_cast<uint8_t>(at));
  return jbig2_test::Concat({
      jbig2_test::Segment(0, 48, jbig2_test::PageInfo(64, 64)),
      jbig2_test::Segment(1, 38, region),
  });
}

// A 64 x 64 page, then an immediate refinement region (template 1, refining
// the page under it) and an immediate text region of no instances, each
// 20,000 x 20,000 pixels with no coded data.
inline Bytes HugeRefinementAndTextRegions() {
  Bytes refinement = jbig2_test::RegionInfo(20000, 20000, 0, 0);
  refinement.push_back(0x01);
  Bytes text = jbig2_test::RegionInfo(20000, 20000, 0, 0);
  text.insert(text.end(), {0x00, 0x10});  // arithmetic, REFCORNER TOPLEFT
  jbig2_test::PutU32(text, 0);
  return jbig2_test::Concat({
      jbig2_test::Segment(0, 48, jbig2_test::PageInfo(64, 64)),
      jbig2_test::Segment(1, 42, refinement),
      jbig2_test::Segment(2, 6, text),
  });
}

// A file: a 100 x 100 page, then `count` MMR pattern dictionaries, each of
// 65,536 patterns of 255 x 49 pixels (a collective bitmap just under the
// 100 MB a bitmap may take), each coded in 7 bytes of all-white rows.
inline Bytes PatternDictionaries(int count) {
  Bytes dictionary = {0x01, 255, 49, 0x00, 0x00, 0xFF, 0xFF};  // MMR, 255 x 49, GRAYMAX 65535
  jbig2_test::BitWriter rows;
  for (int i = 0; i < 49; ++i) rows.Put("1");  // T.6 vertical 0 at b1 = the width: a white row
  const Bytes coded = rows.Finish();
  dictionary.insert(dictionary.end(), coded.begin(), coded.end());
  std::vector<Bytes> segments = {jbig2_test::Segment(0, 48, jbig2_test::PageInfo(100, 100))};
  for (int i = 1; i <= count; ++i) segments.push_back(jbig2_test::Segment(static_cast<uint32_t>(i), 16, dictionary));
  segments.push_back(jbig2_test::Segment(static_cast<uint32_t>(count) + 1, 49, {}));
  return jbig2_test::SequentialFile(segments);
}

// A halftone file with the grid width of its halftone region changed in
// place, or an empty result when the file holds no halftone region segment
// with the short header forms this looks for.
inline Bytes WithHalftoneGridWidth(Bytes file, uint32_t grid_width) {
  // File header with a page count: 13 bytes; then segments one after another.
  size_t pos = 13;
  while (pos + 11 <= file.size()) {
    const uint8_t type = file[pos + 4] & 0x3F;
    const uint32_t referred = file[pos + 5] >> 5;
    if (referred > 4) return {};
    const size_t header = 4 + 1 + 1 + referred + 1 + 4;  // numbers below 256, short page association
    if (file[pos + 4] & 0x40 || pos + header > file.size()) return {};
    const size_t length = static_cast<size_t>(file[pos + header - 4]) << 24 | file[pos + header - 3] << 16 |
                          file[pos + header - 2] << 8 | file[pos + header - 1];
    const size_t data = pos + header;
    if (type == 22 || type == 23) {
      if (data + 22 > file.size()) return {};
      for (int i = 0; i < 4; ++i) file[data + 18 + i] = static_cast<uint8_t>(grid_width >> (24 - 8 * i));
      return file;
    }
    pos = data + length;
  }
  return {};
}

}  // namespace jbig2_hostile
