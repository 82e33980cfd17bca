/*
 * Decodes flate image data one row per call. Create works out the row pitch and the predictor row
 * geometry and allocates the buffers. Rewind starts a fresh zlib stream over the source, and
 * ReadNextLine inflates the next image row into row_ and undoes the predictor. ReadNextLine
 * returns null until Rewind has made a stream. When predictor rows and image rows differ in
 * length, predictor_output_ and leftover_ carry the unused tail of one predictor row into the next
 * image row.
 */
#include "codec/flate_scanline_decoder.h"

#include <zlib.h>

#include <cstring>

#include "codec/zlib_stream.h"

namespace {

// The allocation may fail and then gives null. The block is zeroed so previous_row_ starts as the
// all-zero row the predictors expect above the first row.
uint8_t* AllocateZeroed(int64_t bytes) {
  auto* block = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(bytes), 1, ZV_ALLOC_MAY_FAIL));
  if (block) std::memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

}  // namespace

CCodec_FlateScanlineDecoder::~CCodec_FlateScanlineDecoder() {
  Codec_DestroyInflateStream(stream_);
  ZV_Release(row_, 0);
  ZV_Release(previous_row_, 0);
  ZV_Release(predictor_output_, 0);
  ZV_Release(predictor_input_, 0);
}

bool CCodec_FlateScanlineDecoder::Create(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                         int32_t components, int32_t bits, int32_t predictor, int32_t colours,
                                         int32_t predictor_bits, int32_t columns) {
  uint64_t row_bits = 0;
  if (!SetImageGeometry(width, height, components, bits, &row_bits)) return false;
  // Rounds the row up to whole bytes. For example, 10 pixels of 3 samples of 8 bits give 240 bits,
  // which is 30 bytes, and 5 one-bit pixels give 5 bits, which is 1 byte.
  const uint64_t pitch = row_bits / 8 + (row_bits % 8 != 0);
  if (pitch >= ZV_MAX_ALLOCATION_SIZE) return false;
  source_ = source;
  source_size_ = size;
  pitch_ = static_cast<int32_t>(pitch);
  row_ = AllocateZeroed(pitch_);
  if (!row_) return false;

  if (predictor == 2) {
    predictor_ = PredictorKind::kTiff;
  } else if (predictor > 9) {
    predictor_ = PredictorKind::kPng;
  } else {
    // Without a predictor only row_ is needed, and ReadNextLine inflates pitch_ bytes straight
    // into it.
    return true;
  }
  if (colours == 0 || predictor_bits == 0 || columns == 0) {  // a zero product
    colours = components;
    predictor_bits = bits;
    columns = width;
  }
  if (!geometry_.Init(colours, predictor_bits, columns)) return false;
  // When the image's own geometry is refused, TIFF rows fall back to the predictor geometry.
  if (predictor_ == PredictorKind::kTiff && !image_geometry_.Init(components, bits, width)) image_geometry_ = geometry_;
  previous_row_ = AllocateZeroed(geometry_.row_bytes);
  predictor_output_ = AllocateZeroed(geometry_.row_bytes);
  // The extra byte holds the PNG filter type that precedes each predictor row.
  predictor_input_ = AllocateZeroed(static_cast<int64_t>(geometry_.row_bytes) + 1);
  return previous_row_ && predictor_output_ && predictor_input_;
}

int32_t CCodec_FlateScanlineDecoder::GetSourceOffset() {
  // This is zlib's count of source bytes consumed so far, and 0 before the first Rewind.
  return stream_ ? static_cast<int32_t>(stream_->total_in) : 0;
}

bool CCodec_FlateScanlineDecoder::Rewind() {
  Codec_DestroyInflateStream(stream_);
  stream_ = Codec_CreateInflateStream();
  if (!stream_) return false;
  stream_->next_in = const_cast<uint8_t*>(source_);
  stream_->avail_in = source_size_;
  leftover_ = 0;
  // The first row after a restart predicts from zeros again.
  if (previous_row_) std::memset(previous_row_, 0, static_cast<size_t>(geometry_.row_bytes));
  return true;
}

void CCodec_FlateScanlineDecoder::ReadPredictorRow(uint8_t* out, const CCodec_PredictorGeometry& tiff_geometry) {
  const int32_t row_bytes = geometry_.row_bytes;
  if (predictor_ == PredictorKind::kPng) {
    Codec_InflateInto(stream_, predictor_input_, static_cast<uint32_t>(row_bytes) + 1);
    Codec_PngUnfilterRow(predictor_input_[0], predictor_input_ + 1, out, previous_row_, row_bytes,
                         geometry_.bytes_per_pixel);
    // The unfiltered row becomes the row above for the next PNG row.
    std::memcpy(previous_row_, out, static_cast<size_t>(row_bytes));
  } else {
    Codec_InflateInto(stream_, out, static_cast<uint32_t>(row_bytes));
    Codec_TiffUndifferenceRow(out, row_bytes, tiff_geometry);
  }
}

const uint8_t* CCodec_FlateScanlineDecoder::ReadNextLine() {
  if (!stream_) return nullptr;
  if (predictor_ == PredictorKind::kNone) {
    Codec_InflateInto(stream_, row_, static_cast<uint32_t>(pitch_));
    return row_;
  }
  const int32_t row_bytes = geometry_.row_bytes;
  if (row_bytes == pitch_) {
    // TIFF rows that are image rows take the image's own geometry.
    ReadPredictorRow(row_, image_geometry_);
    return row_;
  }
  // Image rows cut from a stream of predictor rows of another length.
  int32_t filled = 0;
  if (leftover_ > 0) {
    filled = leftover_ < pitch_ ? leftover_ : pitch_;
    // Takes the tail of the last predictor row first. With a pitch of 6 and predictor rows of 4,
    // the first image row takes a whole row plus 2 bytes of the next, leaving 2. The second image
    // row starts with those 2, taken from offset 2, and then reads a fresh row.
    std::memcpy(row_, predictor_output_ + (row_bytes - leftover_), static_cast<size_t>(filled));
    leftover_ -= filled;
  }
  while (filled < pitch_) {
    ReadPredictorRow(predictor_output_, geometry_);
    const int32_t wanted = pitch_ - filled;
    const int32_t count = row_bytes < wanted ? row_bytes : wanted;
    std::memcpy(row_ + filled, predictor_output_, static_cast<size_t>(count));
    leftover_ = row_bytes - count;
    filled += count;
  }
  return row_;
}
