// The Basic module: RunLength row decoders and the RunLength and ASCII85
// encoders that the PostScript writer uses for image and font data.
#pragma once

#include <cstddef>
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

// ASCII85 text made piece by piece (Ascii85Encode's text of the pieces joined),
// so that a producer of data need not hold it whole. The text lives in a
// buffer of the core memory manager; once memory runs out or the text would
// pass ZV_MAX_ALLOCATION_SIZE the stream has failed and every call answers false.
class CCodec_Ascii85Stream {
 public:
  CCodec_Ascii85Stream() = default;
  ~CCodec_Ascii85Stream();
  CCodec_Ascii85Stream(const CCodec_Ascii85Stream&) = delete;
  CCodec_Ascii85Stream& operator=(const CCodec_Ascii85Stream&) = delete;

  // Room for the text of `input_size` more bytes, taken now (when the memory
  // is there) so that the text is not copied as it grows; false only when
  // the stream has failed.
  bool Reserve(uint64_t input_size);
  bool Append(const uint8_t* data, size_t size);
  // The short last group and "~>"; nothing may be appended after.
  bool Finish();
  // The text (free with ZV_Release) and its length; the stream is empty after.
  uint8_t* Detach(uint32_t* size);
  // Back to an empty stream, failure forgotten.
  void Reset();

 private:
  // Room for `needed` bytes of text; a `hint` that cannot be had leaves the
  // stream as it was.
  bool Grow(uint64_t needed, bool hint = false);

  uint8_t* text_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  uint8_t pending_[4] = {};
  uint32_t pending_count_ = 0;
  uint32_t line_ = 0;
  bool failed_ = false;
};
