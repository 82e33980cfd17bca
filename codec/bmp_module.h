// The BMP module: Windows BMP images decoded progressively by our own
// decoder, like the GIF module: the caller feeds input, each operation
// finishes (1), fails (0, with the error text set) or asks for more input
// (2), and rows arrive through the row callback: one byte per pixel (palette
// index) for 1, 4 and 8 bits, blue, green, red for 16 and 24 bits, four bytes
// for 32 bits (the file's own without bit fields). OS/2 core headers, 40-byte
// and longer information headers (up to 124 bytes), palettes, 16- and 32-bit
// bit fields, RLE8 and RLE4.
//
// Bit-field pixels are delivered as blue, green, red and (for 32 bits, or
// for 16 bits with an alpha mask) alpha bytes, each field scaled to 8 bits
// (narrow fields by repeating their bits, so a full field is 255; wide ones
// by their top 8 bits). The fourth byte is alpha only where the header has an
// alpha mask (Codec_BmpHasAlpha); otherwise bit-field pixels get 255 there
// and uncompressed 32-bit rows keep the file's byte, which is not alpha.
//
// Limits, so that a small file cannot buy a great deal of work: a delivered
// row holds at most 64 MiB; an RLE image delivers at most 64 MiB of rows plus
// 64 KiB for each byte of its pixel data (blank rows of deltas and line ends
// included), beyond which it fails as corrupt.
#pragma once

#include <cstdint>

#include "core/memory.h"

struct CCodec_ImageAttributes;
struct CCodec_BmpContext;

// Re-positions the caller's input at that absolute offset of the file;
// non-zero on success.
typedef int (*CCodec_BmpSeekCallback)(void* context, uint32_t offset);
// One decoded row; `row` counts from the top of the image.
typedef void (*CCodec_BmpRowCallback)(void* context, int32_t row, const uint8_t* row_bytes);

class ICodec_BmpModule : public CZV_Object {
 public:
  virtual ~ICodec_BmpModule() = default;
  virtual const char* GetLastError() = 0;
  // A decoding context, or null when memory runs out.
  virtual CCodec_BmpContext* Start(void* context) = 0;
  virtual void Finish(CCodec_BmpContext* context) = 0;
  virtual uint32_t GetAvailableInput(CCodec_BmpContext* context, const uint8_t** data) = 0;
  virtual void FeedInput(CCodec_BmpContext* context, const uint8_t* data, uint32_t size) = 0;
  // The image geometry and palette (entries of 32 bits: blue, green, red and
  // the file's fourth byte from the lowest byte up; owned by the context).
  // The attributes receive unit 3, the pixels per metre and the compression.
  virtual int ReadHeader(CCodec_BmpContext* context, int32_t* width, int32_t* height, bool* top_down,
                         int32_t* components, int32_t* palette_entries, const uint32_t** palette,
                         CCodec_ImageAttributes* attributes) = 0;
  virtual int LoadImage(CCodec_BmpContext* context) = 0;
};

// After ReadHeader: whether the delivered rows' fourth byte is alpha (the
// header's alpha mask is not zero).
bool Codec_BmpHasAlpha(const CCodec_BmpContext* context);

class CCodec_BmpModule : public ICodec_BmpModule {
 public:
  CCodec_BmpModule() = default;
  const char* GetLastError() override { return last_error_; }
  CCodec_BmpContext* Start(void* context) override;
  void Finish(CCodec_BmpContext* context) override;
  uint32_t GetAvailableInput(CCodec_BmpContext* context, const uint8_t** data) override;
  void FeedInput(CCodec_BmpContext* context, const uint8_t* data, uint32_t size) override;
  int ReadHeader(CCodec_BmpContext* context, int32_t* width, int32_t* height, bool* top_down, int32_t* components,
                 int32_t* palette_entries, const uint32_t** palette, CCodec_ImageAttributes* attributes) override;
  int LoadImage(CCodec_BmpContext* context) override;

  // Set by the user directly, both before Start.
  CCodec_BmpSeekCallback seek_callback = nullptr;
  CCodec_BmpRowCallback row_callback = nullptr;

  void SetError(const char* text);

 private:
  char last_error_[256] = {};
};
