/*
 * Two entry points: one builds a fax row decoder over the caller's data and returns it only when
 * its Create accepts the parameters; the other checks a bitmap's geometry, then runs the G4
 * encoder over it.
 */
#include "codec/fax_module.h"

#include "codec/fax_decoder.h"
#include "codec/fax_encoder.h"

ICodec_ScanlineDecoder* CCodec_FaxModule::CreateDecoder(const uint8_t* source, uint32_t size, int32_t width,
                                                        int32_t height, int32_t k, bool end_of_line, bool byte_align,
                                                        bool black_is_1, int32_t columns, int32_t rows) {
  auto* decoder = new CCodec_FaxDecoder(source, size);
  if (!decoder) return nullptr;
  // On a Create failure the decoder is deleted, so the caller never receives one that is half set
  // up.
  if (!decoder->Create(width, height, k, end_of_line, byte_align, black_is_1, columns, rows)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

bool CCodec_FaxModule::EncodeG4(const uint8_t* source, int32_t width, int32_t height, int32_t pitch, uint8_t** out,
                                uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  // A row needs at least its width in bits, rounded up to bytes (width 10 needs a pitch of 2 or
  // more). The width is widened to 64 bits so adding 7 cannot overflow.
  if (!source || width <= 0 || height <= 0 || pitch < 0 || pitch < (static_cast<int64_t>(width) + 7) / 8) {
    return false;
  }
  FaxG4Encoder encoder(source, width, height, pitch);
  return encoder.Encode(out, out_size);
}
