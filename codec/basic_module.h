// The Basic module: RunLength row decoders and the RunLength and ASCII85
// encoders that the PostScript writer uses for image and font data.
#pragma once

#include <cstdint>

#include "core/memory.h"

class ICodec_ScanlineDecoder;

class ICodec_BasicModule : public CZV_Object {
 public:
  virtual ~ICodec_BasicModule() = default;
  // PDF RunLength data (runs of at most 128 bytes, end marker 128) into a new
  // buffer of exactly the encoded size (free with ZV_Release). False, with
  // *out null and *out_size 0, for an empty source or when memory runs out.
  virtual bool RunLengthEncode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) = 0;
  // ASCII base-85 text ending in "~>", a line break after each group that
  // takes a line past 74 characters (an empty source gives "~>"); as
  // RunLengthEncode otherwise.
  virtual bool Ascii85Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) = 0;
  // A row decoder of RunLength data; null when the data decodes to fewer bytes
  // than the image needs or the geometry is refused.
  virtual ICodec_ScanlineDecoder* CreateRunLengthDecoder(const uint8_t* source, uint32_t size, int32_t width,
                                                         int32_t height, int32_t components, int32_t bits) = 0;
};

class CCodec_BasicModule : public ICodec_BasicModule {
 public:
  bool RunLengthEncode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) override;
  bool Ascii85Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) override;
  ICodec_ScanlineDecoder* CreateRunLengthDecoder(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                                 int32_t components, int32_t bits) override;
};
