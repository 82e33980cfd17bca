// The flate module: FlateDecode and LZWDecode data with the PNG and TIFF
// predictors, row by row or whole, the whole-buffer encoders, and incremental
// deflate. zlib does the inflating and deflating; LZW and the predictors are
// the module's own.
#pragma once

#include <cstdint>

#include "core/memory.h"

class ICodec_ScanlineDecoder;

class ICodec_FlateModule : public CZV_Object {
 public:
  virtual ~ICodec_FlateModule() = default;

  // A row decoder of flate data for an image of width x height pixels of
  // `components` samples of `bits` bits (rows of (width * components * bits +
  // 7) / 8 bytes). Predictor 2 is TIFF's, above 9 PNG's, anything else none;
  // with a predictor whose colours * bits * columns is 0 the image's geometry
  // is used. Null for a geometry or predictor parameters that give no rows or
  // rows too large to hold.
  virtual ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                                int32_t components, int32_t bits, int32_t predictor, int32_t colours,
                                                int32_t predictor_bits, int32_t columns) = 0;
  // Decodes a whole buffer (LZW when `lzw`, else flate), then undoes the
  // predictor. `estimated_size` (0: none) sizes the first output buffer (for
  // LZW it spares the pass that counts the output first). The
  // new buffer goes to *out (null when nothing was produced; free with
  // ZV_Release) and its length to *out_size. Returns the source bytes
  // consumed, or -1 when decoding failed, predictor parameters were refused or
  // the output would pass 0x7FFFFFFF bytes (out null then).
  virtual int32_t DecodeToBuffer(bool lzw, const uint8_t* source, uint32_t size, bool early_change, int32_t predictor,
                                 int32_t colours, int32_t bits, int32_t columns, uint32_t estimated_size,
                                 uint8_t** out, uint32_t* out_size) = 0;
  // zlib data at the default level into a new buffer (free with ZV_Release).
  // False, with *out null and *out_size 0, when that fails.
  virtual bool Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) = 0;
  // As Encode after applying predictor 2 (TIFF) or 10 and above (PNG) to a copy
  // of the rows; other predictors encode the source unchanged. False also for
  // refused predictor parameters.
  virtual bool EncodeWithPredictor(const uint8_t* source, uint32_t size, int32_t predictor, int32_t colours,
                                   int32_t bits, int32_t columns, uint8_t** out, uint32_t* out_size) = 0;

  // Incremental compression: a deflate context (null when zlib cannot start
  // one), its next input, one deflate step into `output` (in: the room, out:
  // the bytes written; Z_FINISH when `finish`, else Z_NO_FLUSH) returning
  // zlib's result, the output room left after the last step, and the end.
  virtual void* CreateDeflateContext() = 0;
  virtual void SetDeflateInput(void* context, const uint8_t* data, uint32_t size) = 0;
  virtual int32_t DeflateStep(void* context, uint8_t* output, uint32_t* size, bool finish) = 0;
  virtual uint32_t GetDeflateOutputSpace(void* context) = 0;
  virtual void DestroyDeflateContext(void* context) = 0;
};

class CCodec_FlateModule : public ICodec_FlateModule {
 public:
  ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                        int32_t components, int32_t bits, int32_t predictor, int32_t colours,
                                        int32_t predictor_bits, int32_t columns) override;
  int32_t DecodeToBuffer(bool lzw, const uint8_t* source, uint32_t size, bool early_change, int32_t predictor,
                         int32_t colours, int32_t bits, int32_t columns, uint32_t estimated_size, uint8_t** out,
                         uint32_t* out_size) override;
  bool Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) override;
  bool EncodeWithPredictor(const uint8_t* source, uint32_t size, int32_t predictor, int32_t colours, int32_t bits,
                           int32_t columns, uint8_t** out, uint32_t* out_size) override;
  void* CreateDeflateContext() override;
  void SetDeflateInput(void* context, const uint8_t* data, uint32_t size) override;
  int32_t DeflateStep(void* context, uint8_t* output, uint32_t* size, bool finish) override;
  uint32_t GetDeflateOutputSpace(void* context) override;
  void DestroyDeflateContext(void* context) override;
};

// The largest decoded output of the whole-buffer decoders, leaving room for a
// terminating zero within the largest allocation.
constexpr uint64_t kCodecMaxDecodedSize = ZV_MAX_ALLOCATION_SIZE - 1;

// Whole-buffer inflate with the module's buffer growth; the decoded bytes go to
// *out (null when none) and their count to *out_size. Returns zlib's bytes in,
// or -1 when the output would pass `limit` bytes or memory ran out.
int32_t Codec_FlateUncompressWhole(const uint8_t* source, uint32_t size, uint32_t estimated_size, uint64_t limit,
                                   uint8_t** out, uint32_t* out_size);
