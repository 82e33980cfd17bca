#include "codec/jbig2/jbig2_gray_scale.h"

#include <cstring>

#include "codec/jbig2/jbig2_generic_region.h"

uint32_t* CJBig2_GrayScaleProc::DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts) {
  return Decode(decoder, contexts, nullptr);
}

uint32_t* CJBig2_GrayScaleProc::DecodeMMR(CJBig2_BitReader* reader) { return Decode(nullptr, nullptr, reader); }

uint32_t* CJBig2_GrayScaleProc::Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts,
                                       CJBig2_BitReader* reader) {
  // T.88 C.5.
  CJBig2_Module* module = GetModule();
  if (GSBPP == 0 || GSBPP > kMaxPlanes || GSW == 0 || GSH == 0 || GSW > INT32_MAX || GSH > INT32_MAX) return nullptr;
  // The values first: a grid too large for them fails before any plane is
  // decoded. Each plane is added in as it comes, so only it and the one
  // above it (for the Gray code) are held.
  auto* values = static_cast<uint32_t*>(module->AllocateArray3(sizeof(uint32_t), GSW, GSH));
  if (!values) return nullptr;
  std::memset(values, 0, static_cast<size_t>(GSW) * GSH * sizeof(uint32_t));
  CJBig2_Bitmap* above = nullptr;
  for (int32_t j = GSBPP - 1; j >= 0; --j) {
    CJBig2_GenericRegionProc generic(module);
    generic.GBW = static_cast<int32_t>(GSW);
    generic.GBH = static_cast<int32_t>(GSH);
    CJBig2_Bitmap* plane = nullptr;
    if (GSMMR) {
      generic.MMR = true;
      if (generic.DecodeMMR(&plane, reader) != JBIG2_STATUS_DONE) plane = nullptr;
      // Each plane ends with an end-of-block code.
      reader->AlignByte();
      reader->Advance(3);
    } else {
      generic.GBTEMPLATE = GSTEMPLATE;
      generic.USESKIP = GSUSESKIP;
      generic.SKIP = GSKIP;
      const int16_t at[8] = {static_cast<int16_t>(GSTEMPLATE <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
      std::memcpy(generic.GBAT, at, sizeof(at));
      plane = generic.Decode(decoder, contexts);
    }
    if (!plane || !plane->HasPixels()) {
      CJBig2_Bitmap::Destroy(plane);
      CJBig2_Bitmap::Destroy(above);
      module->Free(values);
      return nullptr;
    }
    // Gray code: each plane is stored XOR the one above it.
    if (above) above->ComposeTo(plane, 0, 0, JBIG2_COMPOSE_XOR);
    for (uint32_t y = 0; y < GSH; ++y) {
      const uint8_t* row = plane->Row(static_cast<int32_t>(y));
      uint32_t* out = values + static_cast<size_t>(y) * GSW;
      for (uint32_t x = 0; x < GSW; ++x) out[x] |= static_cast<uint32_t>((row[x >> 3] >> (7 - (x & 7))) & 1) << j;
    }
    CJBig2_Bitmap::Destroy(above);
    above = plane;
  }
  CJBig2_Bitmap::Destroy(above);
  return values;
}
