// Row-by-row reading of filtered image data. CCodec_ScanlineDecoder keeps the
// bookkeeping every such decoder shares: random access to rows by restarting
// and decoding forward, an optional whole-image row cache, forward seeking that
// can pause, and the image geometry. A concrete decoder supplies Rewind,
// ReadNextLine and OnOutputSizeChanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

// The caller's pause object, polled by work that can stop part-way.
class IZV_PauseCheck {
 public:
  virtual ~IZV_PauseCheck() = default;
  // True when the caller wants the work to stop for now.
  virtual bool ShouldPause() = 0;
};

// Rows of colour pixels in the layout a caller keeps: blue, green, red
// (three bytes a pixel) or blue, green, red, alpha 255 (four).
enum class CodecPixelOrder { kBgr, kBgra };

class ICodec_ScanlineDecoder : public CZV_Object {
 public:
  virtual ~ICodec_ScanlineDecoder() = default;
  // Source bytes consumed so far; -1 when the decoder does not track them.
  virtual int32_t GetSourceOffset() = 0;
  // Asks for a scaled output; the decoder picks the size it can give, and a
  // row cache of that size is made when it fits in memory. False when no cache
  // could be made (the decoder then reads without one).
  virtual bool SetOutputSize(int32_t width, int32_t height) = 0;
  // The output row, null for a row outside 0..height-1 or when decoding failed.
  // Valid until the next call on the decoder.
  virtual const uint8_t* GetScanline(int32_t row) = 0;
  // The output row written to `destination`, which holds its bytes (width x
  // components x bits, rounded up to whole bytes); false where GetScanline
  // gives null. A decoder that can decode the next row in place does, instead
  // of decoding into its own row and copying it.
  virtual bool ReadScanlineInto(int32_t row, uint8_t* destination) = 0;
  // Rows first .. first + count - 1 written as ReadScanlineInto writes each,
  // row k of them at destination + k * pitch (negative for an image kept
  // bottom up). False, with nothing written, when a row lies outside the
  // image; false, with the rows before it written, where one fails. A decoder
  // that decodes in place is asked for several rows at a time.
  virtual bool ReadScanlinesInto(int32_t first, int32_t count, uint8_t* destination, ptrdiff_t pitch) {
    if (first < 0 || count < 0 || first > GetOutputHeight() - count) return false;
    for (int32_t k = 0; k < count; ++k) {
      if (!ReadScanlineInto(first + k, destination + k * pitch)) return false;
    }
    return true;
  }
  // Asks, before the first row is read, for rows in `order`, made by the
  // decoding itself; the component count becomes 3 or 4. False where the
  // decoder cannot give them (nothing changes then: the caller converts).
  virtual bool SetPixelOrder(CodecPixelOrder order) {
    (void)order;
    return false;
  }
  // Decodes forward so that `row` is next; true when the pause object asked to
  // stop before it got there (call again to go on).
  virtual bool SeekScanline(int32_t row, IZV_PauseCheck* pause) = 0;
  virtual int32_t GetOutputWidth() = 0;
  virtual int32_t GetOutputHeight() = 0;
  virtual int32_t GetComponentCount() = 0;
  virtual int32_t GetBitsPerComponent() = 0;
  virtual bool IsColourTransformed() = 0;
  virtual void DropRowCache() = 0;
};

class CCodec_ScanlineDecoder : public ICodec_ScanlineDecoder {
 public:
  CCodec_ScanlineDecoder() = default;
  ~CCodec_ScanlineDecoder() override;
  CCodec_ScanlineDecoder(const CCodec_ScanlineDecoder&) = delete;
  CCodec_ScanlineDecoder& operator=(const CCodec_ScanlineDecoder&) = delete;

  int32_t GetSourceOffset() override { return -1; }
  bool SetOutputSize(int32_t width, int32_t height) override;
  const uint8_t* GetScanline(int32_t row) override;
  bool ReadScanlineInto(int32_t row, uint8_t* destination) override;
  bool ReadScanlinesInto(int32_t first, int32_t count, uint8_t* destination, ptrdiff_t pitch) override;
  bool SeekScanline(int32_t row, IZV_PauseCheck* pause) override;
  int32_t GetOutputWidth() override { return output_width_; }
  int32_t GetOutputHeight() override { return output_height_; }
  int32_t GetComponentCount() override { return components_; }
  int32_t GetBitsPerComponent() override { return bits_per_component_; }
  bool IsColourTransformed() override { return colour_transformed_; }
  void DropRowCache() override;

  // Rows stored in the cache; 0 without one.
  int32_t GetCachedRowCount() const { return row_cache_ ? row_cache_->rows_stored : 0; }
  int32_t GetPitch() const { return pitch_; }

  // The size of a row cache for these rows, or 0 when it passes the largest
  // allocation.
  static size_t RowCacheBytes(int32_t pitch, int32_t height);

 protected:
  // Restarts decoding at row 0; false when the source cannot be restarted.
  virtual bool Rewind() = 0;
  // Decodes the next row (pitch bytes), or null past the end or on failure.
  virtual const uint8_t* ReadNextLine() = 0;
  // Decodes the next row into `destination` (the bytes ReadScanlineInto
  // names); false past the end or on failure. Only called when
  // ReadsInPlace() is true.
  virtual bool ReadNextLineInto(uint8_t*) { return false; }
  // Decodes up to `count` (at least 1) next rows as ReadNextLineInto does,
  // each `pitch` bytes after the one before; the rows decoded, 0 past the
  // end or on failure.
  virtual int32_t ReadNextLinesInto(uint8_t* destination, ptrdiff_t pitch, int32_t count) {
    (void)pitch;
    (void)count;
    return ReadNextLineInto(destination) ? 1 : 0;
  }
  virtual bool ReadsInPlace() const { return false; }
  // Sets the output size (and pitch) the decoder will deliver for a request
  // of this size; the arguments are positive.
  virtual void OnOutputSizeChanged(int32_t width, int32_t height) = 0;

  // Checks and keeps the geometry of an image of width x height pixels of
  // `components` samples of `bits` bits, the output the same size; the bits of
  // one row go to *row_bits. False when a value is not positive or a row has
  // more bits than 64 bits count.
  bool SetImageGeometry(int32_t width, int32_t height, int32_t components, int32_t bits, uint64_t* row_bits);

  int32_t source_width_ = 0;
  int32_t source_height_ = 0;
  int32_t downscale_ = 1;
  int32_t output_width_ = 0;
  int32_t output_height_ = 0;
  int32_t components_ = 0;
  int32_t bits_per_component_ = 0;
  int32_t pitch_ = 0;
  bool colour_transformed_ = false;
  int32_t next_row_ = -1;  // the row the next ReadNextLine produces; -1 before the first

 private:
  struct RowCache {
    int32_t width;
    int32_t height;
    int32_t rows_stored;
    int32_t pitch;
    uint8_t rows[1];  // height * pitch bytes
  };

  bool IsCached(int32_t row) const { return row_cache_ && row < row_cache_->rows_stored; }
  const uint8_t* CachedRow(int32_t row) const { return row_cache_->rows + static_cast<size_t>(row) * pitch_; }
  const uint8_t* ReadRowCaching();

  const uint8_t* last_row_ = nullptr;
  RowCache* row_cache_ = nullptr;
};
