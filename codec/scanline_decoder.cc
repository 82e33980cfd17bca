#include "codec/scanline_decoder.h"

#include <cstddef>
#include <cstring>

CCodec_ScanlineDecoder::~CCodec_ScanlineDecoder() { DropRowCache(); }

size_t CCodec_ScanlineDecoder::RowCacheBytes(int32_t pitch, int32_t height) {
  if (pitch <= 0 || height <= 0) return 0;
  // Wide: pitch * height overflows 32 bits long before it overflows 64.
  const uint64_t bytes = offsetof(RowCache, rows) + static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height);
  return bytes > ZV_MAX_ALLOCATION_SIZE ? 0 : static_cast<size_t>(bytes);
}

bool CCodec_ScanlineDecoder::SetImageGeometry(int32_t width, int32_t height, int32_t components, int32_t bits,
                                              uint64_t* row_bits) {
  if (width <= 0 || height <= 0 || components <= 0 || bits <= 0) return false;
  if (__builtin_mul_overflow(static_cast<uint64_t>(width), static_cast<uint64_t>(components), row_bits) ||
      __builtin_mul_overflow(*row_bits, static_cast<uint64_t>(bits), row_bits)) {
    return false;
  }
  source_width_ = output_width_ = width;
  source_height_ = output_height_ = height;
  components_ = components;
  bits_per_component_ = bits;
  return true;
}

bool CCodec_ScanlineDecoder::SetOutputSize(int32_t width, int32_t height) {
  // The magnitude of INT32_MIN does not fit: such a request asks for nothing.
  if (width == INT32_MIN || height == INT32_MIN) return false;
  OnOutputSizeChanged(width < 0 ? -width : width, height < 0 ? -height : height);
  if (row_cache_) {
    if (row_cache_->width == output_width_ && row_cache_->height == output_height_ && row_cache_->pitch == pitch_) {
      return true;
    }
    DropRowCache();
  }
  const size_t bytes = RowCacheBytes(pitch_, output_height_);
  if (bytes == 0) return false;
  // A decoder without a cache still works, so the failure is not reported.
  row_cache_ = static_cast<RowCache*>(ZV_Allocate(bytes, 1, ZV_ALLOC_MAY_FAIL));
  if (!row_cache_) return false;
  row_cache_->width = output_width_;
  row_cache_->height = output_height_;
  row_cache_->rows_stored = 0;
  row_cache_->pitch = pitch_;
  return true;
}

void CCodec_ScanlineDecoder::DropRowCache() {
  ZV_Release(row_cache_, 0);
  row_cache_ = nullptr;
}

const uint8_t* CCodec_ScanlineDecoder::ReadRowCaching() {
  const uint8_t* row = ReadNextLine();
  if (!row) return nullptr;
  if (row_cache_ && next_row_ == row_cache_->rows_stored && next_row_ < row_cache_->height) {
    std::memcpy(row_cache_->rows + static_cast<size_t>(next_row_) * pitch_, row, pitch_);
    ++row_cache_->rows_stored;
  }
  return row;
}

const uint8_t* CCodec_ScanlineDecoder::GetScanline(int32_t row) {
  if (row < 0 || row >= output_height_) return nullptr;
  if (IsCached(row)) return CachedRow(row);
  if (next_row_ == row + 1 && last_row_) return last_row_;
  if (next_row_ < 0 || next_row_ > row) {
    last_row_ = nullptr;
    if (!Rewind()) return nullptr;
    next_row_ = 0;
  }
  // The last row always belongs to next_row_ - 1, or is null when that row
  // could not be read.
  do {
    last_row_ = ReadRowCaching();
    if (!last_row_) return nullptr;
    ++next_row_;
  } while (next_row_ <= row);
  return last_row_;
}

bool CCodec_ScanlineDecoder::ReadScanlineInto(int32_t row, uint8_t* destination) {
  const size_t bytes =
      static_cast<size_t>((static_cast<uint64_t>(output_width_) * components_ * bits_per_component_ + 7) / 8);
  // The next row, with no cache to fill: decoded where the caller wants it.
  if (!row_cache_ && row == 0 && next_row_ < 0 && ReadsInPlace()) {
    if (!Rewind()) return false;
    next_row_ = 0;
  }
  if (!row_cache_ && row == next_row_ && row < output_height_ && ReadsInPlace()) {
    last_row_ = nullptr;
    if (!ReadNextLineInto(destination)) return false;
    ++next_row_;
    return true;
  }
  const uint8_t* line = GetScanline(row);
  if (!line) return false;
  std::memcpy(destination, line, bytes);
  return true;
}

bool CCodec_ScanlineDecoder::ReadScanlinesInto(int32_t first, int32_t count, uint8_t* destination,
                                               ptrdiff_t pitch) {
  if (first < 0 || count < 0 || first > output_height_ - count) return false;
  int32_t done = 0;
  while (done < count) {
    const int32_t row = first + done;
    uint8_t* at = destination + done * pitch;
    if (row_cache_ || !ReadsInPlace() || (row != next_row_ && !(row == 0 && next_row_ < 0))) {
      // A row the decoding is not at, or one that goes to the cache.
      if (!ReadScanlineInto(row, at)) return false;
      ++done;
      continue;
    }
    if (next_row_ < 0) {
      if (!Rewind()) return false;
      next_row_ = 0;
    }
    last_row_ = nullptr;
    const int32_t rows = ReadNextLinesInto(at, pitch, count - done);
    if (rows <= 0) return false;
    next_row_ += rows;
    done += rows;
  }
  return true;
}

bool CCodec_ScanlineDecoder::SeekScanline(int32_t row, IZV_PauseCheck* pause) {
  if (row < 0 || row >= output_height_) return false;
  if (IsCached(row) || next_row_ == row || next_row_ == row + 1) return false;
  if (next_row_ < 0 || next_row_ > row) {
    Rewind();
    next_row_ = 0;
  }
  last_row_ = nullptr;
  while (next_row_ < row) {
    // A decoder that has run out of rows ends the seek: the row itself will
    // then be null.
    last_row_ = ReadRowCaching();
    if (!last_row_) return false;
    ++next_row_;
    if (pause && pause->ShouldPause()) return true;
  }
  return false;
}
