// The PNG module: PNG images read whole or row by row with the requested
// transformations, read progressively as the data arrives through three
// callbacks of the user, and bitmaps written as PNG to streams, memory or
// files. libpng does the coding; the module supplies the stream glue, its
// last-error text, the metadata mapping (pHYs, tIME, tEXt "Time" and "Author",
// bKGD) and the bitmap format table.
#pragma once

#include <cstdint>

#include "core/memory.h"

class CZV_DIBSource;
class IZV_FileRead;
class IZV_FileWrite;
struct CCodec_ImageAttributes;
struct CCodec_PngProgressive;

class ICodec_PngDecoder : public CZV_Object {
 public:
  virtual ~ICodec_PngDecoder() = default;
  // Reads row `row` of pass `pass` into the buffer (GetRowBytes bytes); the
  // rows of earlier passes that land on the same row are read into it first,
  // so interlaced passes accumulate. Reading goes forward; an earlier row
  // restarts from the beginning. False with the error text set on failure.
  virtual bool ReadLines(int32_t pass, int32_t row, uint8_t* buffer) = 0;
  // The whole image, height x row bytes, owned by the decoder; null on
  // failure. A later call returns the same buffer.
  virtual uint8_t* ReadImage() = 0;
  // 1, or 7 for an interlaced image; -1 with the error text set when unknown.
  virtual int32_t GetPassCount() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetChannels() = 0;
  virtual int32_t GetBitDepth() = 0;
  virtual int32_t GetRowBytes() = 0;
  virtual int32_t GetColourType() = 0;
  // The display's gamma (default 1.0); the file's gamma is 0.45455 unless it
  // has a gAMA chunk and no sRGB chunk.
  virtual void SetGamma(double screen_gamma) = 0;
  // Requests that ApplyTransforms carries out.
  virtual void RequestStrip16() = 0;
  virtual void RequestStripAlpha() = 0;
  virtual void RequestGreyExpand() = 0;
  virtual void RequestPaletteToRgb() = 0;
  virtual void RequestGreyToRgb() = 0;
  virtual void RequestBgr() = 0;
  virtual void RequestSwapAlpha() = 0;
  virtual void RequestSwapBytes() = 0;
  // A filler byte before (position 0) or after (1) each pixel.
  virtual void RequestFiller(int32_t filler, int32_t position) = 0;
  virtual void RequestTrnsToAlpha() = 0;
  // Composes over this colour word: grey from bits 0-7, red 8-15, green
  // 16-23, blue 24-31.
  virtual void SetBackgroundArgb(uint32_t colour) = 0;
  // Sets up the requested transformations and reads the geometry again;
  // false with the error text set on failure.
  virtual bool ApplyTransforms() = 0;
};

// The user's callbacks of progressive reading, each given the context passed
// to StartProgressive. The header callback may change the colour type and the
// screen gamma and answers non-zero to go on; the ask-buffer callback gives
// the buffer for a row (null: not wanted) and answers non-zero.
typedef int (*CCodec_PngHeaderCallback)(void* context, int32_t width, int32_t height, int32_t bits_per_component,
                                        int32_t pass_count, int32_t* colour_type, double* gamma);
typedef int (*CCodec_PngAskBufferCallback)(void* context, int32_t row, uint8_t** buffer);
typedef void (*CCodec_PngRowDoneCallback)(void* context, int32_t pass, int32_t row);

class ICodec_PngModule : public CZV_Object {
 public:
  virtual ~ICodec_PngModule() = default;
  // A decoder over the stream (released with the decoder when it owns it), or
  // null with the error text set; the attributes are filled when given.
  virtual ICodec_PngDecoder* CreateDecoderFromStream(IZV_FileRead* stream, bool owns_stream,
                                                     CCodec_ImageAttributes* attributes) = 0;
  // Over memory the caller keeps alive while the decoder lives.
  virtual ICodec_PngDecoder* CreateDecoderFromBuffer(const uint8_t* data, uint32_t size,
                                                     CCodec_ImageAttributes* attributes) = 0;
  virtual ICodec_PngDecoder* CreateDecoderFromWidePath(const char16_t* path, CCodec_ImageAttributes* attributes) = 0;
  virtual ICodec_PngDecoder* CreateDecoderFromPath(const char* path, CCodec_ImageAttributes* attributes) = 0;
  // Writes the bitmap as PNG (Adam7 when `interlace`); false with the error
  // text set on failure. The stream is released afterwards when asked.
  virtual bool EncodeToStream(const CZV_DIBSource* bitmap, IZV_FileWrite* stream, bool interlace,
                              bool release_stream, const CCodec_ImageAttributes* attributes) = 0;
  // Into a new buffer for the caller (free with ZV_Release).
  virtual bool EncodeToMemory(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, bool interlace,
                              const CCodec_ImageAttributes* attributes) = 0;
  virtual bool EncodeToWidePath(const CZV_DIBSource* bitmap, const char16_t* path, bool interlace,
                                const CCodec_ImageAttributes* attributes) = 0;
  virtual bool EncodeToPath(const CZV_DIBSource* bitmap, const char* path, bool interlace,
                            const CCodec_ImageAttributes* attributes) = 0;
  // The last error of any user of the module.
  virtual const char* GetLastError() = 0;
  // Progressive reading through the module's three callbacks, which the user
  // sets first. Null on failure.
  virtual CCodec_PngProgressive* StartProgressive(void* context) = 0;
  virtual void FinishProgressive(CCodec_PngProgressive* progressive) = 0;
  // Processes the next data; false after an error (the attributes are read
  // when the header callback stopped the reading).
  virtual bool FeedInput(CCodec_PngProgressive* progressive, const uint8_t* data, uint32_t size,
                         CCodec_ImageAttributes* attributes) = 0;
};

class CCodec_PngModule : public ICodec_PngModule {
 public:
  CCodec_PngModule() = default;

  ICodec_PngDecoder* CreateDecoderFromStream(IZV_FileRead* stream, bool owns_stream,
                                             CCodec_ImageAttributes* attributes) override;
  ICodec_PngDecoder* CreateDecoderFromBuffer(const uint8_t* data, uint32_t size,
                                             CCodec_ImageAttributes* attributes) override;
  ICodec_PngDecoder* CreateDecoderFromWidePath(const char16_t* path, CCodec_ImageAttributes* attributes) override;
  ICodec_PngDecoder* CreateDecoderFromPath(const char* path, CCodec_ImageAttributes* attributes) override;
  bool EncodeToStream(const CZV_DIBSource* bitmap, IZV_FileWrite* stream, bool interlace, bool release_stream,
                      const CCodec_ImageAttributes* attributes) override;
  bool EncodeToMemory(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, bool interlace,
                      const CCodec_ImageAttributes* attributes) override;
  bool EncodeToWidePath(const CZV_DIBSource* bitmap, const char16_t* path, bool interlace,
                        const CCodec_ImageAttributes* attributes) override;
  bool EncodeToPath(const CZV_DIBSource* bitmap, const char* path, bool interlace,
                    const CCodec_ImageAttributes* attributes) override;
  const char* GetLastError() override { return last_error_; }
  CCodec_PngProgressive* StartProgressive(void* context) override;
  void FinishProgressive(CCodec_PngProgressive* progressive) override;
  bool FeedInput(CCodec_PngProgressive* progressive, const uint8_t* data, uint32_t size,
                 CCodec_ImageAttributes* attributes) override;

  // The callbacks of progressive reading, set by the user directly.
  CCodec_PngHeaderCallback header_callback = nullptr;
  CCodec_PngAskBufferCallback ask_buffer_callback = nullptr;
  CCodec_PngRowDoneCallback row_done_callback = nullptr;

 private:
  char last_error_[256] = {};
};
