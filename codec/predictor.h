// The predictors that PDF's DecodeParms select for flate and LZW data: the PNG
// row filters (PNG, ISO/IEC 15948 clause 9) and TIFF predictor 2, horizontal
// differencing (TIFF 6.0, section 14). Pure functions over caller buffers.
#pragma once

#include <cstdint>

// The row geometry of predicted data, from stream parameters that nobody
// checked: Init refuses what gives no row or one past the largest allocation.
struct CCodec_PredictorGeometry {
  int32_t colours = 0;
  int32_t bits_per_component = 0;
  int32_t columns = 0;
  int32_t row_bytes = 0;        // (colours * bits * columns + 7) / 8
  int32_t bytes_per_pixel = 0;  // (colours * bits + 7) / 8, so 1 for depths under 8

  // Colours and columns at least 1, bits 1, 2, 4, 8 or 16 (the depths a
  // predictor is defined for), and a row (plus its PNG filter byte) within
  // 0x7FFFFFFF bytes.
  bool Init(int32_t colours, int32_t bits_per_component, int32_t columns);
};

// The PNG Paeth predictor: the one of left, up and upper-left nearest to
// left + up - upper-left, ties in that order.
inline uint8_t Codec_PaethPredictor(int left, int up, int upper_left) {
  const int p = left + up - upper_left;
  const int pa = p > left ? p - left : left - p;
  const int pb = p > up ? p - up : up - p;
  const int pc = p > upper_left ? p - upper_left : upper_left - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  if (pb <= pc) return static_cast<uint8_t>(up);
  return static_cast<uint8_t>(upper_left);
}

// PNG filter types (the byte ahead of each row).
enum : uint8_t { kPngFilterNone = 0, kPngFilterSub = 1, kPngFilterUp = 2, kPngFilterAverage = 3, kPngFilterPaeth = 4 };

// Undoes one row's filter: the filtered bytes `in` (size bytes) are
// reconstructed into `out` against the previous reconstructed row (null for the
// first row: zeros). `out` may be `in` or lie before it in the same buffer. A
// filter type above 4 copies the row as it is.
void Codec_PngUnfilterRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* previous, int32_t size,
                          int32_t bytes_per_pixel);
// Filters one row into `out` (size bytes) with the given type; `previous` is
// the previous unfiltered row or null.
void Codec_PngFilterRow(uint8_t filter, const uint8_t* row, const uint8_t* previous, uint8_t* out, int32_t size,
                        int32_t bytes_per_pixel);

// TIFF predictor 2 on one row of `size` bytes (at most the geometry's row
// bytes; a short last row holds fewer samples): decoding adds the same
// component of the pixel before, encoding subtracts it, modulo the sample
// size. 16-bit samples are big-endian.
void Codec_TiffUndifferenceRow(uint8_t* row, int32_t size, const CCodec_PredictorGeometry& geometry);
void Codec_TiffDifferenceRow(uint8_t* row, int32_t size, const CCodec_PredictorGeometry& geometry);

// Whole buffers. PNG data is rows of row bytes + 1 (filter byte first), the
// last possibly short; it is decoded in place and loses its filter bytes: the
// result is the new size. TIFF data is rows of row bytes, decoded in place.
uint32_t Codec_PngUnpredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& geometry);
void Codec_TiffUnpredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& geometry);

// The encoded size of `size` bytes of rows under a PNG predictor (one filter
// byte per row, the last row possibly short).
uint64_t Codec_PngPredictedSize(uint32_t size, const CCodec_PredictorGeometry& geometry);
// Encodes: PNG writes each row's filter byte (predictor 10 None, 11 Sub, 12
// Up, 13 Average, 14 Paeth; any other value None) then the filtered row into
// `out` (Codec_PngPredictedSize bytes); TIFF differences the rows in place.
void Codec_PngPredictBuffer(const uint8_t* data, uint32_t size, int32_t predictor,
                            const CCodec_PredictorGeometry& geometry, uint8_t* out);
void Codec_TiffPredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& geometry);
