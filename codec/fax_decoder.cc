#include "codec/fax_decoder.h"

#include <cstring>

CCodec_FaxDecoder::~CCodec_FaxDecoder() { ZV_Release(row_, 0); }

bool CCodec_FaxDecoder::Create(int32_t width, int32_t height, int32_t k, bool end_of_line, bool byte_align,
                               bool black_is_1, int32_t columns, int32_t rows) {
  if (!bits_.data && bits_.size != 0) return false;
  if (columns == 0) columns = width;
  if (rows == 0) rows = height;
  uint64_t row_bits = 0;
  if (!SetImageGeometry(columns, rows, 1, 1, &row_bits)) return false;
  // 64-bit: ((Columns + 31) / 32) * 4 overflows 32 bits for the largest widths.
  const uint64_t pitch = (row_bits + 31) / 32 * 4;
  if (pitch > ZV_MAX_ALLOCATION_SIZE) return false;
  row_ = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(pitch), 1, ZV_ALLOC_MAY_FAIL));
  if (!row_ || !changes_.Allocate(columns, FaxChangeCapacity(columns, bits_))) return false;
  pitch_ = static_cast<int32_t>(pitch);
  k_ = k;
  end_of_line_ = end_of_line;
  eols_in_use_ = end_of_line;
  byte_align_ = asked_byte_align_ = byte_align;
  black_is_1_ = black_is_1;
  return true;
}

int32_t CCodec_FaxDecoder::GetSourceOffset() {
  const int64_t offset = (bit_position_ + 7) / 8;
  const int64_t size = bits_.size < INT32_MAX ? bits_.size : INT32_MAX;
  return static_cast<int32_t>(offset < size ? offset : size);
}

bool CCodec_FaxDecoder::Rewind() {
  changes_.ResetReference();
  bit_position_ = 0;
  // Fill bits that held a 1 turned alignment off for the pass over the image
  // that met them; a new pass starts as asked, so every pass decodes the same.
  byte_align_ = asked_byte_align_;
  ended_ = false;
  eol_after_row_ = false;
  eols_in_use_ = end_of_line_;
  return true;
}

void CCodec_FaxDecoder::AlignRow() {
  if (!byte_align_ || (bit_position_ & 7) == 0 || bit_position_ >= bits_.end) return;
  const uint8_t fill = static_cast<uint8_t>(bits_.data[bit_position_ >> 3] & (0xFF >> (bit_position_ & 7)));
  if (fill == 0) {
    bit_position_ = (bit_position_ + 7) & ~static_cast<int64_t>(7);
  } else {
    byte_align_ = false;
  }
}

const uint8_t* CCodec_FaxDecoder::ReadNextLine() {
  if (ended_) return nullptr;
  // An EOL may stand before the row, after any fill; a second one right
  // behind it closes the data.
  int32_t eols = eol_after_row_ ? 1 : 0;
  eol_after_row_ = false;
  if (!eols_in_use_) AlignRow();
  while (eols < 2 && FaxSkipEol(bits_, &bit_position_)) {
    ++eols;
    eols_in_use_ = true;
  }
  // The row's data starts on a byte boundary, after its EOL.
  AlignRow();
  if (eols >= 2 || bit_position_ >= bits_.end) {
    ended_ = true;
    return nullptr;
  }
  const int32_t width = output_width_;
  int32_t* row = changes_.current();
  bool two_dimensional = k_ < 0;
  if (k_ > 0) {
    const uint8_t byte = bits_.data[bit_position_ >> 3];
    two_dimensional = ((byte >> (7 - (bit_position_ & 7))) & 1) == 0;
    ++bit_position_;
    // Mixed coding closes with EOLs each followed by a tag bit.
    int64_t position = bit_position_;
    if (FaxSkipEol(bits_, &position)) {
      ended_ = true;
      return nullptr;
    }
  }
  bool coded = false;
  const int32_t count = two_dimensional
                            ? FaxDecode2DRow(bits_, &bit_position_, width, changes_.reference(), row, &coded)
                            : FaxDecode1DRow(bits_, &bit_position_, width, row, &coded);
  // A row begun in the last byte's fill bits decodes nothing whole: the data
  // has ended.
  if (!coded && bit_position_ >= bits_.end) {
    ended_ = true;
    return nullptr;
  }
  FaxRenderRow(row, count, width, row_, static_cast<size_t>(pitch_));
  // One-dimensional images never look at the reference row.
  if (k_ != 0) changes_.Advance(count);
  if (end_of_line_) eol_after_row_ = FaxSkipEol(bits_, &bit_position_);
  if (black_is_1_) {
    for (int32_t i = 0; i < pitch_; ++i) row_[i] = static_cast<uint8_t>(~row_[i]);
  }
  return row_;
}
