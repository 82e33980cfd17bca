// The row decoder of JPEG data. libjpeg decodes the rows asked for, several
// at a time where the caller takes them in place; a smaller output size is
// reached by libjpeg's scaling by 1/2, 1/4 or 1/8.
#pragma once

#include <cstdint>

#include "codec/jpeg_support.h"
#include "codec/scanline_decoder.h"

class ICodec_JpegProvider;

class CCodec_JpegDecoder : public CCodec_ScanlineDecoder {
 public:
  CCodec_JpegDecoder() = default;
  ~CCodec_JpegDecoder() override;

  // See ICodec_JpegModule::CreateDecoder; false when the data or the image is
  // refused. With a provider the provider decodes.
  bool Create(const uint8_t* data, uint32_t size, int32_t width, int32_t height, int32_t components,
              bool colour_transform, ICodec_JpegProvider* provider);
  // Deletes the decoder.
  virtual void Release() { delete this; }

  int32_t GetSourceOffset() override;
  // Grey and colour images (not CMYK, nor a provider's rows) in either
  // order; libjpeg converts while it decodes. A row cache is dropped.
  bool SetPixelOrder(CodecPixelOrder order) override;

  // What was found wrong with the data of the rows decoded since the last
  // rewind, whose missing or broken part the library filled in: null when
  // nothing, else the first damage (for data cut short, that it ends
  // before its end-of-image marker). Once the last row is read, the data after it is read to the end
  // of the image too, as a reader that finishes the image reads it; the
  // next row read then starts the image again.
  const char* Damage();

  // The down-scale factor for a request of width x height from an image of
  // the source size: 8, 4, 2 or 1.
  static int32_t DownScaleFactor(int32_t source_width, int32_t source_height, int32_t width, int32_t height);

 protected:
  bool Rewind() override;
  const uint8_t* ReadNextLine() override;
  bool ReadNextLineInto(uint8_t* destination) override;
  int32_t ReadNextLinesInto(uint8_t* destination, ptrdiff_t pitch, int32_t count) override;
  bool ReadsInPlace() const override { return provider_ == nullptr; }
  void OnOutputSizeChanged(int32_t width, int32_t height) override;

 private:
  // Creates the decompressor over the source and reads the header; false on
  // failure (the decompressor is then destroyed).
  bool InitDecompressor();
  bool StartDecompress();
  void SetOutputGeometry(int32_t factor);

  CCodec_JpegReader reader_{};
  const uint8_t* source_ = nullptr;
  uint32_t source_size_ = 0;
  // The data the decompressor reads: all of the source when it ends with
  // FF D9, else all but its last two bytes followed by FF D9.
  uint32_t body_size_ = 0;
  const uint8_t* tail_ = nullptr;
  uint8_t* row_ = nullptr;  // pitch bytes of the full-size image
  bool decompress_started_ = false;
  bool transform_ = false;
  ICodec_JpegProvider* provider_ = nullptr;
  void* provider_context_ = nullptr;
  int32_t scale_denominator_ = 1;
  // The colour space libjpeg gives the rows in (a J_COLOR_SPACE); -1: the
  // one the file and the transform give.
  int32_t out_space_ = -1;
  // What Damage found when it finished the image.
  char finished_damage_[JMSG_LENGTH_MAX] = {};
  bool finished_ = false;
};
