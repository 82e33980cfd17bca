// The JPEG module's header reads on arbitrary data: the one-call LoadInfo
// with every output (ICC chunks, Exif, the APP3 record) and the progressive
// ReadHeader fed the same bytes. Both must agree on the size they report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/image_attributes.h"
#include "codec/jpeg_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  CCodec_JpegModule module;
  CCodec_ImageExtras extras;
  CCodec_ImageAttributes attributes;
  attributes.extras = &extras;
  int32_t width = 0, height = 0, components = 0, bits = 0;
  bool transformed = false;
  uint8_t* icc = nullptr;
  uint32_t icc_size = 0;
  const bool info = module.LoadInfo(data, static_cast<uint32_t>(size), &width, &height, &components, &bits,
                                    &transformed, &icc, &icc_size, &attributes);
  if (icc && (!info || icc_size == 0)) std::abort();
  ZV_Release(icc, 0);
  if (attributes.time[19] != 0) std::abort();

  CCodec_JpegProgressive* context = module.StartProgressive();
  if (!context) return 0;
  module.FeedInput(context, data, static_cast<uint32_t>(size));
  CCodec_ImageAttributes progressive_attributes;
  int32_t p_width = 0, p_height = 0, p_components = 0;
  const int32_t result = module.ReadHeader(context, &p_width, &p_height, &p_components, &progressive_attributes);
  // LoadInfo first moves to the first FF D8; the progressive reader does not,
  // so only data that starts with it is compared.
  if (result == kCodecJpegHeaderDone && info && size >= 2 && data[0] == 0xFF && data[1] == 0xD8 &&
      (p_width != width || p_height != height || p_components != components)) {
    std::abort();
  }
  module.FinishProgressive(context);
  return 0;
}
