// The RunLength row decoder on arbitrary data with fuzzed geometry. It must
// accept a stream exactly when the stream holds the whole image. Each row it
// gives must be the next bytes a plain walk over the runs gives (zeros where
// the data has run out, and in the pad bytes after the row), every row that
// the data covers must come, and asking for rows out of order (which
// rewinds) must give them again. RunLengthEncode of the rows must walk back
// to them.
// Input: 4 bytes of geometry (width, height, components, bits), then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/basic_module.h"
#include "codec/scanline_decoder.h"
#include "core/memory.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// The bytes the runs stand for, up to the end marker or the end of the data.
std::vector<uint8_t> Walk(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < size && data[i] != 128) {
    const uint8_t length = data[i++];
    if (length < 128) {
      for (size_t n = 0; n <= length && i < size; ++n) out.push_back(data[i++]);
    } else if (i < size) {
      out.insert(out.end(), 257 - length, data[i++]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 65536) return 0;
  static const int32_t kBits[] = {1, 2, 4, 8, 16, 8, 8, 1};
  const int32_t width = 1 + data[0];
  const int32_t height = 1 + (data[1] & 63);
  const int32_t components = 1 + (data[2] & 3);
  const int32_t bits = kBits[data[3] & 7];
  const uint8_t* source = data + 4;
  const auto source_size = static_cast<uint32_t>(size - 4);
  const size_t row_bytes = (static_cast<size_t>(width) * components * bits + 7) / 8;
  const size_t image_bytes = (static_cast<size_t>(width) * height * components * bits + 7) / 8;
  const std::vector<uint8_t> walked = Walk(source, source_size);

  CCodec_BasicModule module;
  ICodec_ScanlineDecoder* decoder = module.CreateRunLengthDecoder(source, source_size, width, height, components, bits);
  Require((decoder != nullptr) == (walked.size() >= image_bytes));
  if (!decoder) return 0;
  const auto pitch = static_cast<size_t>(static_cast<CCodec_ScanlineDecoder*>(decoder)->GetPitch());
  Require(pitch >= row_bytes && pitch % 4 == 0);
  // Rows continue the byte stream where the row before stopped.
  std::vector<uint8_t> rows;
  int32_t given = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    const size_t from = static_cast<size_t>(y) * row_bytes;
    if (!row) {
      Require(from + row_bytes > walked.size());  // only rows the data does not cover may be missing
      break;
    }
    std::vector<uint8_t> expected(pitch, 0);
    if (from < walked.size()) {
      std::memcpy(expected.data(), walked.data() + from, std::min(row_bytes, walked.size() - from));
    }
    Require(std::memcmp(row, expected.data(), pitch) == 0);
    rows.insert(rows.end(), row, row + row_bytes);
    ++given;
  }
  // Out of order: back to an earlier row, then on.
  for (int32_t y : {given / 2, 0, given - 1}) {
    if (y < 0) continue;
    const uint8_t* row = decoder->GetScanline(y);
    Require(row != nullptr && std::memcmp(row, rows.data() + static_cast<size_t>(y) * row_bytes, row_bytes) == 0);
  }
  delete decoder;
  if (rows.empty()) return 0;

  uint8_t* coded = nullptr;
  uint32_t coded_size = 0;
  Require(module.RunLengthEncode(rows.data(), static_cast<uint32_t>(rows.size()), &coded, &coded_size));
  Require(Walk(coded, coded_size) == rows && coded_size > 0 && coded[coded_size - 1] == 128);
  ZV_Release(coded, 0);
  return 0;
}
