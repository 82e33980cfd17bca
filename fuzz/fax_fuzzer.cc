// The fax module on arbitrary data with fuzzed parameters. The row decoder
// and FaxG4Decode must agree bit for bit with the plain bit-by-bit decoder,
// going back to an earlier row must give it again, and whatever rows come out
// must survive EncodeG4 and FaxG4Decode unchanged.
// Input: 6 bytes of parameters, then the coded data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/fax_module.h"
#include "codec/scanline_decoder.h"
#include "codec/tests/fax_reference.h"

namespace {

struct Parameters {
  int32_t k;
  bool end_of_line, byte_align, black_is_1;
  int32_t columns, rows;
  uint32_t g4_start;  // in bits
};

Parameters Read(const uint8_t* p) {
  static const int32_t kKs[] = {-1, 0, 1, 4, -7, 2, 3, 100};
  Parameters r;
  r.k = kKs[p[0] & 7];
  r.end_of_line = p[0] & 8;
  r.byte_align = p[0] & 16;
  r.black_is_1 = p[0] & 32;
  r.columns = 1 + ((p[1] | (p[2] << 8)) & 4095);
  r.rows = 1 + (p[3] & 127);
  r.g4_start = p[4] | (p[5] << 8);
  return r;
}

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 4096) return 0;
  const Parameters p = Read(data);
  const uint8_t* source = data + 6;
  const auto source_size = static_cast<uint32_t>(size - 6);
  const size_t row_bytes = (static_cast<size_t>(p.columns) + 7) / 8;

  CCodec_FaxModule module;
  ICodec_ScanlineDecoder* decoder =
      module.CreateDecoder(source, source_size, p.columns, p.rows, p.k, p.end_of_line, p.byte_align, p.black_is_1, 0, 0);
  Require(decoder != nullptr);
  fax_reference::Decoder reference(source, source_size, p.k, p.end_of_line, p.byte_align, p.black_is_1, p.columns);
  const size_t pitch = reference.pitch();
  std::vector<uint8_t> rows;  // 1 = white, row_bytes each
  for (int32_t y = 0; y < p.rows; ++y) {
    const uint8_t* expected = reference.Next();
    const uint8_t* row = decoder->GetScanline(y);
    Require((row == nullptr) == (expected == nullptr));
    if (!row) break;
    Require(std::memcmp(row, expected, pitch) == 0);
    Require(decoder->GetSourceOffset() == (reference.position() + 7) / 8);
    for (size_t i = 0; i < row_bytes; ++i) rows.push_back(p.black_is_1 ? static_cast<uint8_t>(~row[i]) : row[i]);
  }
  const int32_t decoded = static_cast<int32_t>(rows.size() / row_bytes);
  if (decoded > 1) {
    // Back to the first row: a new pass from the start.
    const uint8_t* again = decoder->GetScanline(0);
    Require(again != nullptr);
    for (size_t i = 0; i < row_bytes; ++i) {
      Require((p.black_is_1 ? static_cast<uint8_t>(~again[i]) : again[i]) == rows[i]);
    }
  }
  delete decoder;

  const int64_t start = source_size ? p.g4_start % (static_cast<int64_t>(source_size) * 8) : 0;
  std::vector<uint8_t> expected;
  const int64_t expected_end = fax_reference::G4Decode(source, source_size, start, p.columns, p.rows, &expected);
  std::vector<uint8_t> dest(expected.size() + 1, 0x5A);
  int64_t position = start;
  Require(FaxG4Decode(source, source_size, &position, dest.data(), p.columns, p.rows, 0));
  Require(dest.back() == 0x5A && position == expected_end);
  Require(std::memcmp(dest.data(), expected.data(), expected.size()) == 0);

  if (decoded > 0) {
    uint8_t* coded = nullptr;
    uint32_t coded_size = 0;
    Require(module.EncodeG4(rows.data(), p.columns, decoded, static_cast<int32_t>(row_bytes), &coded, &coded_size));
    std::vector<uint8_t> back(rows.size());
    int64_t end = 0;
    Require(FaxG4Decode(coded, coded_size, &end, back.data(), p.columns, decoded, 0));
    Require((end + 7) / 8 == coded_size);
    ZV_Release(coded, 0);
    // Pad bits aside, the rows come back.
    const uint8_t pad = static_cast<uint8_t>(p.columns % 8 ? 0xFF >> (p.columns % 8) : 0);
    for (size_t i = row_bytes - 1; i < rows.size(); i += row_bytes) {
      rows[i] |= pad;
      back[i] |= pad;
    }
    Require(back == rows);
  }
  return 0;
}
