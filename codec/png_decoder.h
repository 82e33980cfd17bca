// The PNG decoder over a core read stream, whole image or row by row.
#pragma once

#include <cstdint>

#include <png.h>

#include "codec/png_module.h"

class IZV_FileRead;

class CCodec_PngDecoder : public ICodec_PngDecoder {
 public:
  // Reads through `stream` (released at destruction when owned), reporting
  // into the module's error text.
  CCodec_PngDecoder(IZV_FileRead* stream, bool owns_stream, char* error_text);
  ~CCodec_PngDecoder() override;

  // Checks the signature and reads the header; false with the error text set.
  bool Open(CCodec_ImageAttributes* attributes);

  bool ReadLines(int32_t pass, int32_t row, uint8_t* buffer) override;
  uint8_t* ReadImage() override;
  int32_t GetPassCount() override;
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetChannels() override { return channels_; }
  int32_t GetBitDepth() override { return bit_depth_; }
  int32_t GetRowBytes() override { return row_bytes_; }
  int32_t GetColourType() override { return colour_type_; }
  void SetGamma(double screen_gamma) override { screen_gamma_ = screen_gamma; }
  void RequestStrip16() override { strip_16_ = true; }
  void RequestStripAlpha() override { strip_alpha_ = true; }
  void RequestGreyExpand() override { grey_expand_ = true; }
  void RequestPaletteToRgb() override { palette_to_rgb_ = true; }
  void RequestGreyToRgb() override { grey_to_rgb_ = true; }
  void RequestBgr() override { bgr_ = true; }
  void RequestSwapAlpha() override { swap_alpha_ = true; }
  void RequestSwapBytes() override { swap_bytes_ = true; }
  void RequestFiller(int32_t filler, int32_t position) override;
  void RequestTrnsToAlpha() override { trns_to_alpha_ = true; }
  void SetBackgroundArgb(uint32_t colour) override;
  bool ApplyTransforms() override;

  // Where the next read from the stream starts.
  int64_t GetStreamPosition() const { return position_; }
  IZV_FileRead* GetStream() const { return stream_; }

 private:
  static void ReadData(png_structp png, png_bytep data, png_size_t length);
  // Creates the read structures over the stream from position 8 and reads the
  // header; false (structures destroyed) on failure.
  bool OpenRead();
  void DestroyRead();
  void ReadGeometry();
  bool SetUpTransforms();
  // Back to the first row: the structures again, with the transformations
  // when they were applied.
  bool Restart();
  bool ReadRows(int64_t target, int32_t pass, int32_t row, uint8_t* buffer);
  bool ReadWholeImage();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t channels_ = 0;
  int32_t pass_count_ = -1;
  int32_t colour_type_ = 0;
  int32_t bit_depth_ = 0;
  int32_t row_bytes_ = 0;
  uint8_t* image_ = nullptr;
  char* error_text_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  int64_t rows_read_ = 0;  // over all passes; -1 after a failure
  int64_t position_ = 8;
  IZV_FileRead* stream_;
  bool owns_stream_;
  bool rows_were_read_ = false;
  bool strip_16_ = false;
  bool strip_alpha_ = false;
  bool grey_expand_ = false;
  bool grey_to_rgb_ = false;
  bool palette_to_rgb_ = false;
  bool bgr_ = false;
  bool swap_alpha_ = false;
  bool swap_bytes_ = false;
  bool trns_to_alpha_ = false;
  bool filler_ = false;
  int32_t filler_value_ = 0;
  int32_t filler_position_ = 0;
  bool background_ = false;
  png_color_16 background_colour_ = {};
  double screen_gamma_ = 1.0;
  bool transforms_applied_ = false;
  png_bytepp row_pointers_ = nullptr;  // while ReadImage runs
};
