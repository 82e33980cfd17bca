/*
 * Undoes and applies the PNG row filters and TIFF horizontal differencing, given a row geometry
 * that Init has accepted. Row functions do the arithmetic. Buffer functions cut data into rows of
 * row_bytes, the last possibly short, and pass each row the previous one. For PNG they also skip
 * or write each row's filter byte. PNG filters work bytewise at one pixel's byte distance at any
 * depth. TIFF differencing works per sample, with paths for 8-bit, 16-bit big-endian and packed 1,
 * 2 and 4-bit samples.
 */
#include "codec/predictor.h"

#include <cstring>

#include "core/memory.h"

// Fields are written only after every check passes, so a refused geometry keeps the old values.
// E.g. 3 colours, 8 bits, 5 columns: 24 bits a pixel, 120 a row, 15 row bytes, 3 bytes a pixel.
bool CCodec_PredictorGeometry::Init(int32_t colours_in, int32_t bits_in, int32_t columns_in) {
  if (colours_in < 1 || columns_in < 1) return false;
  if (bits_in != 1 && bits_in != 2 && bits_in != 4 && bits_in != 8 && bits_in != 16) return false;
  const uint64_t pixel_bits = static_cast<uint64_t>(colours_in) * static_cast<uint64_t>(bits_in);
  uint64_t row_bits = 0;
  // colours times bits times columns can exceed 64 bits with the largest int32 inputs.
  if (__builtin_mul_overflow(pixel_bits, static_cast<uint64_t>(columns_in), &row_bits)) return false;
  // Rounded up: padding bits in a row's last byte count as a whole byte, e.g. 10 bits give 2
  // bytes.
  const uint64_t bytes = row_bits / 8 + (row_bits % 8 != 0);
  // One byte of room for the PNG filter byte.
  if (bytes >= ZV_MAX_ALLOCATION_SIZE) return false;
  colours = colours_in;
  bits_per_component = bits_in;
  columns = columns_in;
  row_bytes = static_cast<int32_t>(bytes);
  bytes_per_pixel = static_cast<int32_t>((pixel_bits + 7) / 8);
  return true;
}

namespace {

inline int Magnitude(int value) { return value < 0 ? -value : value; }

// Branch-free Paeth: |p - left| = |up - upper_left|, |p - up| = |left -
// upper_left|, |p - upper_left| = |left + up - 2 upper_left|.
inline uint8_t Paeth(int left, int up, int upper_left) {
  const int pa = Magnitude(up - upper_left);
  const int pb = Magnitude(left - upper_left);
  const int pc = Magnitude(left + up - 2 * upper_left);
  const int nearer_up = pb <= pc ? up : upper_left;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? left : nearer_up);
}

// Sample `index` of a row of `bits`-bit samples, most significant bits first.
inline uint32_t GetSample(const uint8_t* row, int32_t index, int32_t bits) {
  const int64_t bit = static_cast<int64_t>(index) * bits;
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

inline void SetSample(uint8_t* row, int32_t index, int32_t bits, uint32_t value) {
  const int64_t bit = static_cast<int64_t>(index) * bits;
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  const uint32_t mask = ((1u << bits) - 1) << shift;
  // Only the sample's bits change; the rest of the byte is kept.
  row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Samples of a row of `size` bytes that hold whole samples of the geometry.
inline int32_t SamplesInRow(int32_t size, const CCodec_PredictorGeometry& g) {
  // Capped at colours × columns so the last byte's padding bits are never treated as samples: 4
  // bits, 1 colour, 5 columns gives 3 bytes with room for 6 samples, of which 5 are taken.
  const int64_t whole = static_cast<int64_t>(size) * 8 / g.bits_per_component;
  const int64_t row = static_cast<int64_t>(g.colours) * g.columns;
  return static_cast<int32_t>(whole < row ? whole : row);
}

}  // namespace

namespace {

// The row filters with the pixel size a constant where it is 1 to 4 bytes
// (kBpp), so the byte one pixel back is at a fixed distance; 0: `bpp` bytes.
template <int kBpp>
void UnfilterRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* previous, int32_t size,
                 int32_t runtime_bpp) {
  const int32_t bpp = kBpp ? kBpp : runtime_bpp;
  if (size <= 0) return;
  // The leading bytes have no byte one pixel back, so their left and upper-left terms are 0;
  // capping at size keeps a row shorter than a pixel in bounds.
  const int32_t lead = bpp < size ? bpp : size;
  switch (filter) {
    case kPngFilterSub:
      for (int32_t i = 0; i < lead; ++i) out[i] = in[i];
      for (int32_t i = lead; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      return;
    case kPngFilterUp:
      // With no previous row Up adds zeros, which is the plain copy below.
      if (!previous) break;
      for (int32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + previous[i]);
      return;
    case kPngFilterAverage:
      // On the first row the upper byte is 0, so Average adds half the left byte.
      if (!previous) {
        for (int32_t i = 0; i < lead; ++i) out[i] = in[i];
        for (int32_t i = lead; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + (out[i - bpp] >> 1));
        return;
      }
      for (int32_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(in[i] + (previous[i] >> 1));
      for (int32_t i = lead; i < size; ++i) {
        // The sum is formed in int, so 200 + 100 halves to 150 instead of wrapping first.
        out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + previous[i]) >> 1));
      }
      return;
    case kPngFilterPaeth:
      if (!previous) {
        // Up and upper-left are 0: Paeth picks the left byte, as Sub does.
        for (int32_t i = 0; i < lead; ++i) out[i] = in[i];
        for (int32_t i = lead; i < size; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
        return;
      }
      // With left and upper-left 0, Paeth picks up, or returns 0 when up is 0, which is up as
      // well.
      for (int32_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(in[i] + previous[i]);
      for (int32_t i = lead; i < size; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + Paeth(out[i - bpp], previous[i], previous[i - bpp]));
      }
      return;
    default:
      break;
  }
  // None, an unknown type, or Up on the first row.
  if (out != in) std::memmove(out, in, static_cast<size_t>(size));
}

}  // namespace

void Codec_PngUnfilterRow(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* previous, int32_t size,
                          int32_t bpp) {
  // Pixel sizes 1 to 4 get a compile-time distance; any other, such as 6 or 8 for 16-bit samples,
  // uses the run-time value.
  switch (bpp) {
    case 1: return UnfilterRow<1>(filter, in, out, previous, size, bpp);
    case 2: return UnfilterRow<2>(filter, in, out, previous, size, bpp);
    case 3: return UnfilterRow<3>(filter, in, out, previous, size, bpp);
    case 4: return UnfilterRow<4>(filter, in, out, previous, size, bpp);
    default: return UnfilterRow<0>(filter, in, out, previous, size, bpp);
  }
}

void Codec_PngFilterRow(uint8_t filter, const uint8_t* row, const uint8_t* previous, uint8_t* out, int32_t size,
                        int32_t bpp) {
  for (int32_t i = 0; i < size; ++i) {
    // Predictions read the original bytes of row, so out must be a different buffer.
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int up = previous ? previous[i] : 0;
    const int upper_left = previous && i >= bpp ? previous[i - bpp] : 0;
    int prediction = 0;
    switch (filter) {
      case kPngFilterSub: prediction = left; break;
      case kPngFilterUp: prediction = up; break;
      case kPngFilterAverage: prediction = (left + up) >> 1; break;
      case kPngFilterPaeth: prediction = Codec_PaethPredictor(left, up, upper_left); break;
      // None and unknown types predict 0 and copy the row. E.g. Sub at 3 bytes a pixel on 10, 20,
      // 30, 15 gives 10, 20, 30, 5.
      default: break;
    }
    out[i] = static_cast<uint8_t>(row[i] - prediction);
  }
}

namespace {

// 8-bit samples, N bytes to the pixel. The running pixel is kept in
// registers: each sum waits only on the one before, not on a store and a load
// of the row.
template <int N>
void UndifferenceBytes(uint8_t* row, int32_t size) {
  // The first pixel has nothing before it and stays, so a row of one pixel or less needs no work.
  if (size <= N) return;
  uint8_t pixel[N];
#pragma GCC unroll 4
  for (int k = 0; k < N; ++k) pixel[k] = row[k];
  int32_t i = N;
  for (; i + N <= size; i += N) {
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) row[i + k] = pixel[k] = static_cast<uint8_t>(pixel[k] + row[i + k]);
  }
  // A trailing part pixel adds the matching components: N 3, size 8 decodes bytes 3 to 5 above,
  // then 6 and 7 with components 0 and 1.
  for (int k = 0; i < size; ++i, ++k) row[i] = static_cast<uint8_t>(pixel[k] + row[i]);
}

}  // namespace

void Codec_TiffUndifferenceRow(uint8_t* row, int32_t size, const CCodec_PredictorGeometry& g) {
  if (size > g.row_bytes) size = g.row_bytes;
  const int32_t bpp = g.bytes_per_pixel;
  switch (g.bits_per_component) {
    case 8:
      switch (bpp) {
        case 1: UndifferenceBytes<1>(row, size); return;
        case 2: UndifferenceBytes<2>(row, size); return;
        case 3: UndifferenceBytes<3>(row, size); return;
        case 4: UndifferenceBytes<4>(row, size); return;
        default: break;
      }
      // Wider pixels run forward, so each byte adds the already decoded byte one pixel back.
      for (int32_t i = bpp; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return;
    case 16:
      // Each 16-bit sample adds the one a pixel back, keeping the low 16 bits: 0x01FF + 0x0002
      // stores 0x02, 0x01. An odd trailing byte is left alone.
      for (int32_t i = bpp; i + 1 < size; i += 2) {
        const uint32_t sum = ((row[i] << 8) | row[i + 1]) + ((row[i - bpp] << 8) | row[i - bpp + 1]);
        row[i] = static_cast<uint8_t>(sum >> 8);
        row[i + 1] = static_cast<uint8_t>(sum);
      }
      return;
    default: {
      const int32_t samples = SamplesInRow(size, g);
      const uint32_t mask = (1u << g.bits_per_component) - 1;
      // The first pixel's samples stay; each later sample adds the same component of the pixel
      // before, masked to the depth.
      for (int32_t s = g.colours; s < samples; ++s) {
        const uint32_t sum = GetSample(row, s, g.bits_per_component) + GetSample(row, s - g.colours, g.bits_per_component);
        SetSample(row, s, g.bits_per_component, sum & mask);
      }
      return;
    }
  }
}

void Codec_TiffDifferenceRow(uint8_t* row, int32_t size, const CCodec_PredictorGeometry& g) {
  if (size > g.row_bytes) size = g.row_bytes;
  const int32_t bpp = g.bytes_per_pixel;
  // Right to left, so each difference is taken against the original value.
  switch (g.bits_per_component) {
    case 8:
      for (int32_t i = size - 1; i >= bpp; --i) row[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
      return;
    case 16: {
      int32_t last = size - 2;
      // The start of the last whole sample: size 7 gives 5, rounded to 4, leaving byte 6 alone.
      // bpp is even at 16 bits, so i stays even.
      last -= last % 2;
      for (int32_t i = last; i >= bpp; i -= 2) {
        const uint32_t difference = ((row[i] << 8) | row[i + 1]) - ((row[i - bpp] << 8) | row[i - bpp + 1]);
        row[i] = static_cast<uint8_t>(difference >> 8);
        row[i + 1] = static_cast<uint8_t>(difference);
      }
      return;
    }
    default: {
      const int32_t samples = SamplesInRow(size, g);
      const uint32_t mask = (1u << g.bits_per_component) - 1;
      // Backwards so each sample subtracts its neighbour's original value; the mask wraps a
      // negative result, e.g. 1 − 3 at 4 bits gives 14.
      for (int32_t s = samples - 1; s >= g.colours; --s) {
        const uint32_t difference =
            GetSample(row, s, g.bits_per_component) - GetSample(row, s - g.colours, g.bits_per_component);
        SetSample(row, s, g.bits_per_component, difference & mask);
      }
      return;
    }
  }
}

uint32_t Codec_PngUnpredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& g) {
  const uint32_t row_bytes = static_cast<uint32_t>(g.row_bytes);
  uint32_t in = 0;
  uint32_t out = 0;
  const uint8_t* previous = nullptr;
  // Each row takes count + 1 input bytes and gives count bytes. E.g. row bytes 4, size 11: rows at
  // 0 and 5 give 8 bytes, and the lone filter byte at 10 gives an empty row.
  while (in < size) {
    const uint8_t filter = data[in];
    const uint32_t left = size - in - 1;
    const uint32_t count = left < row_bytes ? left : row_bytes;
    // The row moves down over the filter bytes before it; the unfilter reads
    // each byte before it writes over it.
    Codec_PngUnfilterRow(filter, data + in + 1, data + out, previous, static_cast<int32_t>(count), g.bytes_per_pixel);
    // The previous row is read at its new place; later rows write only beyond it.
    previous = data + out;
    out += count;
    in += count + 1;
  }
  return out;
}

void Codec_TiffUnpredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& g) {
  const uint32_t row_bytes = static_cast<uint32_t>(g.row_bytes);
  for (uint32_t start = 0; start < size; start += row_bytes) {
    const uint32_t left = size - start;
    Codec_TiffUndifferenceRow(data + start, static_cast<int32_t>(left < row_bytes ? left : row_bytes), g);
  }
}

uint64_t Codec_PngPredictedSize(uint32_t size, const CCodec_PredictorGeometry& g) {
  // Row count rounded up; Init keeps row_bytes above 0. E.g. size 10, row bytes 4: 3 rows, 13
  // bytes.
  const uint64_t rows = (static_cast<uint64_t>(size) + g.row_bytes - 1) / g.row_bytes;
  return static_cast<uint64_t>(size) + rows;
}

void Codec_PngPredictBuffer(const uint8_t* data, uint32_t size, int32_t predictor, const CCodec_PredictorGeometry& g,
                            uint8_t* out) {
  // Predictors 11 to 14 map to filter types 1 to 4.
  const uint8_t filter = predictor >= 11 && predictor <= 14 ? static_cast<uint8_t>(predictor - 10) : uint8_t{kPngFilterNone};
  const uint32_t row_bytes = static_cast<uint32_t>(g.row_bytes);
  const uint8_t* previous = nullptr;
  for (uint32_t start = 0; start < size; start += row_bytes) {
    const uint32_t left = size - start;
    const uint32_t count = left < row_bytes ? left : row_bytes;
    *out++ = filter;
    Codec_PngFilterRow(filter, data + start, previous, out, static_cast<int32_t>(count), g.bytes_per_pixel);
    // Filters predict from the unfiltered previous row, still intact in data because output goes
    // to out.
    previous = data + start;
    out += count;
  }
}

void Codec_TiffPredictBuffer(uint8_t* data, uint32_t size, const CCodec_PredictorGeometry& g) {
  const uint32_t row_bytes = static_cast<uint32_t>(g.row_bytes);
  for (uint32_t start = 0; start < size; start += row_bytes) {
    const uint32_t left = size - start;
    Codec_TiffDifferenceRow(data + start, static_cast<int32_t>(left < row_bytes ? left : row_bytes), g);
  }
}
