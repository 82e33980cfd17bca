// The JPEG module: row-by-row decoding of JPEG (DCTDecode) data, the header
// and metadata read in one call, a progressive reader fed as the data
// arrives, and the encoder of bitmaps. libjpeg (API 62) does the coding; the
// module adds the memory glue and its metadata segments (ICC APP2 chunks,
// Exif APP1, the APP3 author/time record, the JFIF density).
#pragma once

#include <cstdint>

#include "core/memory.h"

class CZV_DIBSource;
class ICodec_ScanlineDecoder;
struct CCodec_ImageAttributes;
struct CCodec_JpegProgressive;

// Another implementation of the whole module, installed with SetProvider:
// every module operation then goes to it unchanged. Its first operations run
// the row decoders that CreateDecoder hands out.
class ICodec_JpegProvider {
 public:
  virtual ~ICodec_JpegProvider() = default;
  // A decoding context over the data, its geometry in the out values; null on
  // failure.
  virtual void* CreateDecoderContext(const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                                     int32_t components, bool colour_transform, int32_t* out_width,
                                     int32_t* out_height, int32_t* out_components, bool* out_transformed) = 0;
  virtual void DestroyDecoderContext(void* context) = 0;
  // The down-scale factor (1, 2, 4 or 8) for a request of that output size.
  virtual int32_t SetOutputSize(void* context, int32_t width, int32_t height) = 0;
  virtual bool Rewind(void* context) = 0;
  virtual const uint8_t* ReadNextRow(void* context) = 0;
  virtual int32_t GetSourceOffset(void* context) = 0;
  // The module operations, in the module's slot order from LoadInfo on.
  virtual bool LoadInfo(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t* components,
                        int32_t* bits_per_component, bool* colour_transformed, uint8_t** icc, uint32_t* icc_size,
                        CCodec_ImageAttributes* attributes) = 0;
  virtual bool Encode(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, int32_t quality,
                      const uint8_t* icc, uint32_t icc_size, const CCodec_ImageAttributes* attributes) = 0;
  virtual CCodec_JpegProgressive* StartProgressive() = 0;
  virtual void FinishProgressive(CCodec_JpegProgressive* context) = 0;
  virtual void FeedInput(CCodec_JpegProgressive* context, const uint8_t* data, uint32_t size) = 0;
  virtual int32_t ReadHeader(CCodec_JpegProgressive* context, int32_t* width, int32_t* height, int32_t* components,
                             CCodec_ImageAttributes* attributes) = 0;
  virtual int32_t StartScanline(CCodec_JpegProgressive* context, int32_t scale_denominator) = 0;
  virtual bool ReadScanline(CCodec_JpegProgressive* context, uint8_t* destination) = 0;
  virtual uint32_t GetAvailableInput(CCodec_JpegProgressive* context, const uint8_t** next) = 0;
};

// Results of ReadHeader.
enum : int32_t { kCodecJpegHeaderDone = 0, kCodecJpegHeaderError = 1, kCodecJpegNeedMoreInput = 2 };

class ICodec_JpegModule : public CZV_Object {
 public:
  virtual ~ICodec_JpegModule() = default;
  // Installs (null: removes) the provider; not owned.
  virtual void SetProvider(ICodec_JpegProvider* provider) = 0;
  // A row decoder of the data (which the caller keeps alive and unchanged
  // while the decoder lives), or null. The image must have at least
  // `components` components and be at least `width` wide; the decoder's size
  // is the file's. Three components are converted from YCbCr to RGB only when
  // `colour_transform` is set or the file has an Adobe marker. Rows are 8 bits
  // per sample.
  virtual ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                                                int32_t components, bool colour_transform) = 0;
  // The header: size, components, data precision, and whether the colour
  // space is YCbCr or YCCK. The ICC profile (a new buffer for the caller, to
  // free with ZV_Release; null when the file has none) only when both ICC
  // outputs are given; the attributes only when a record is given. False on
  // failure.
  virtual bool LoadInfo(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t* components,
                        int32_t* bits_per_component, bool* colour_transformed, uint8_t** icc, uint32_t* icc_size,
                        CCodec_ImageAttributes* attributes) = 0;
  // JPEG data of a bitmap of 8 bits per pixel or more without a palette, in a
  // new buffer for the caller (free with ZV_Release), with the ICC profile,
  // the Exif block of the attributes' extras and their author/time record.
  // False for other bitmaps and on failure.
  virtual bool Encode(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, int32_t quality,
                      const uint8_t* icc, uint32_t icc_size, const CCodec_ImageAttributes* attributes) = 0;

  // Progressive reading: a context (null on failure) that takes the data as it
  // arrives. The caller hands over the bytes GetAvailableInput reports as not
  // yet consumed again, ahead of the next ones.
  virtual CCodec_JpegProgressive* StartProgressive() = 0;
  virtual void FinishProgressive(CCodec_JpegProgressive* context) = 0;
  // The next input, which must stay alive until the next FeedInput.
  virtual void FeedInput(CCodec_JpegProgressive* context, const uint8_t* data, uint32_t size) = 0;
  // kCodecJpegHeaderDone with the outputs (and the attributes, when a record
  // is given) filled, kCodecJpegNeedMoreInput, or kCodecJpegHeaderError.
  virtual int32_t ReadHeader(CCodec_JpegProgressive* context, int32_t* width, int32_t* height, int32_t* components,
                             CCodec_ImageAttributes* attributes) = 0;
  // Starts decompression at 1 / scale_denominator of the size; 0 when more
  // input is needed or it failed.
  virtual int32_t StartScanline(CCodec_JpegProgressive* context, int32_t scale_denominator) = 0;
  // The next row into the destination (output width times components bytes).
  virtual bool ReadScanline(CCodec_JpegProgressive* context, uint8_t* destination) = 0;
  // The bytes of the last input not yet consumed, with the address of the
  // first in *next when given (null when none is left).
  virtual uint32_t GetAvailableInput(CCodec_JpegProgressive* context, const uint8_t** next) = 0;
};

class CCodec_JpegModule : public ICodec_JpegModule {
 public:
  void SetProvider(ICodec_JpegProvider* provider) override { provider_ = provider; }
  ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                                        int32_t components, bool colour_transform) override;
  bool LoadInfo(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t* components,
                int32_t* bits_per_component, bool* colour_transformed, uint8_t** icc, uint32_t* icc_size,
                CCodec_ImageAttributes* attributes) override;
  bool Encode(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, int32_t quality, const uint8_t* icc,
              uint32_t icc_size, const CCodec_ImageAttributes* attributes) override;
  CCodec_JpegProgressive* StartProgressive() override;
  void FinishProgressive(CCodec_JpegProgressive* context) override;
  void FeedInput(CCodec_JpegProgressive* context, const uint8_t* data, uint32_t size) override;
  int32_t ReadHeader(CCodec_JpegProgressive* context, int32_t* width, int32_t* height, int32_t* components,
                     CCodec_ImageAttributes* attributes) override;
  int32_t StartScanline(CCodec_JpegProgressive* context, int32_t scale_denominator) override;
  bool ReadScanline(CCodec_JpegProgressive* context, uint8_t* destination) override;
  uint32_t GetAvailableInput(CCodec_JpegProgressive* context, const uint8_t** next) override;

 private:
  ICodec_JpegProvider* provider_ = nullptr;
};
