// decode_image FILE OUT.png: decodes an image file through the codec module
// set, prints its size, format and metadata, and writes what it decoded as a
// PNG through the PNG module. A demonstration program, not a deliverable;
// the codec issues that add formats add them here.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "codec/image_attributes.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_module.h"
#include "codec/module_set.h"
#include "codec/png_module.h"
#include "codec/scanline_decoder.h"
#include "graphics/dib.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

struct ModuleSetDeleter {
  void operator()(CCodec_ModuleSet* set) const { CCodec_ModuleSet::Destroy(set); }
};

struct JpegDecoderDeleter {
  void operator()(ICodec_ScanlineDecoder* decoder) const { static_cast<CCodec_JpegDecoder*>(decoder)->Release(); }
};

void PrintAttributes(const CCodec_ImageAttributes& attributes) {
  static const char* const kUnits[] = {"none", "per inch", "per centimetre", "per metre"};
  std::printf("  resolution: %d x %d %s\n", attributes.x_resolution, attributes.y_resolution,
              attributes.resolution_unit < 4 ? kUnits[attributes.resolution_unit] : "(unknown unit)");
  if (!attributes.author.IsEmpty()) std::printf("  author: %s\n", attributes.author.c_str());
  if (attributes.time[0]) std::printf("  time: %.19s\n", attributes.time);
  if (attributes.extras && attributes.extras->GetExifSize()) {
    std::printf("  Exif: %u bytes\n", attributes.extras->GetExifSize());
  }
}

Bitmap DecodeJpeg(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes) {
  ICodec_JpegModule* module = set->GetJpegModule();
  const auto size = static_cast<uint32_t>(data.size());
  int32_t width = 0, height = 0, components = 0, bits = 0;
  bool transformed = false;
  uint8_t* icc = nullptr;
  uint32_t icc_size = 0;
  if (!module->LoadInfo(data.data(), size, &width, &height, &components, &bits, &transformed, &icc, &icc_size,
                        &attributes)) {
    std::fprintf(stderr, "decode_image: not a JPEG the module can read\n");
    return nullptr;
  }
  ZV_Release(icc, 0);
  std::printf("  format: JPEG, %d x %d, %d components of %d bits%s\n", width, height, components, bits,
              transformed ? ", YCbCr/YCCK" : "");
  std::printf("  ICC profile: %u bytes\n", icc_size);
  std::unique_ptr<ICodec_ScanlineDecoder, JpegDecoderDeleter> decoder(
      module->CreateDecoder(data.data(), size, 0, 0, 0, true));
  if (!decoder) {
    std::fprintf(stderr, "decode_image: the JPEG decoder refused the data\n");
    return nullptr;
  }
  const int32_t channels = decoder->GetComponentCount();
  Bitmap bitmap(new CZV_DIBitmap);
  if (channels != 1 && channels != 3 && channels != 4) return nullptr;
  if (!bitmap->Create(width, height, channels == 1 ? ZV_FMT_RGB8 : ZV_FMT_RGB24)) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) {
      std::fprintf(stderr, "decode_image: row %d could not be decoded\n", y);
      return nullptr;
    }
    uint8_t* out = bitmap->GetWritableScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + x * channels;
      if (channels == 1) {
        out[x] = pixel[0];
      } else if (channels == 3) {
        out[x * 3] = pixel[2];
        out[x * 3 + 1] = pixel[1];
        out[x * 3 + 2] = pixel[0];
      } else {
        // Adobe CMYK is stored inverted.
        Codec_CmykToRgb(255 - pixel[0], 255 - pixel[1], 255 - pixel[2], 255 - pixel[3], out[x * 3 + 2],
                        out[x * 3 + 1], out[x * 3]);
      }
    }
  }
  // PNG keeps its resolution per metre.
  if (attributes.resolution_unit == kCodecUnitInch || attributes.resolution_unit == kCodecUnitCentimetre) {
    const double per_metre = attributes.resolution_unit == kCodecUnitInch ? 1 / 0.0254 : 100;
    attributes.x_resolution = static_cast<int32_t>(attributes.x_resolution * per_metre + 0.5);
    attributes.y_resolution = static_cast<int32_t>(attributes.y_resolution * per_metre + 0.5);
    attributes.resolution_unit = kCodecUnitMetre;
  }
  return bitmap;
}

Bitmap DecodePng(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes) {
  ICodec_PngModule* module = set->GetPngModule();
  std::unique_ptr<ICodec_PngDecoder> decoder(
      module->CreateDecoderFromBuffer(data.data(), static_cast<uint32_t>(data.size()), &attributes));
  if (!decoder) {
    std::fprintf(stderr, "decode_image: %s\n", module->GetLastError());
    return nullptr;
  }
  static const char* const kTypes[] = {"grey", "?", "RGB", "palette", "grey with alpha", "?", "RGBA"};
  const int32_t type = decoder->GetColourType();
  std::printf("  format: PNG, %d x %d, %s, %d bits, %s\n", decoder->GetWidth(), decoder->GetHeight(),
              type >= 0 && type < 7 ? kTypes[type] : "?", decoder->GetBitDepth(),
              decoder->GetPassCount() == 7 ? "interlaced" : "not interlaced");
  // 8-bit B, G, R (, A) samples at the display's gamma.
  decoder->RequestStrip16();
  decoder->RequestPaletteToRgb();
  decoder->RequestGreyToRgb();
  decoder->RequestTrnsToAlpha();
  decoder->RequestBgr();
  decoder->SetGamma(2.2);
  if (!decoder->ApplyTransforms()) {
    std::fprintf(stderr, "decode_image: %s\n", module->GetLastError());
    return nullptr;
  }
  const uint8_t* image = decoder->ReadImage();
  if (!image) {
    std::fprintf(stderr, "decode_image: %s\n", module->GetLastError());
    return nullptr;
  }
  const int32_t channels = decoder->GetChannels();
  Bitmap bitmap(new CZV_DIBitmap);
  if ((channels != 3 && channels != 4) ||
      !bitmap->Create(decoder->GetWidth(), decoder->GetHeight(), channels == 3 ? ZV_FMT_RGB24 : ZV_FMT_ARGB32)) {
    return nullptr;
  }
  const size_t row_bytes = static_cast<size_t>(decoder->GetWidth()) * channels;
  for (int32_t y = 0; y < decoder->GetHeight(); ++y) {
    std::memcpy(bitmap->GetWritableScanline(y), image + static_cast<size_t>(decoder->GetRowBytes()) * y, row_bytes);
  }
  return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decode_image FILE OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "decode_image: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() > 0x7FFFFFFF) {
    std::fprintf(stderr, "decode_image: file too large\n");
    return 1;
  }
  std::unique_ptr<CCodec_ModuleSet, ModuleSetDeleter> set(CCodec_ModuleSet::Create());
  if (!set) return 1;
  std::printf("%s: %zu bytes\n", argv[1], data.size());
  CCodec_ImageExtras extras;
  CCodec_ImageAttributes attributes;
  attributes.extras = &extras;
  Bitmap bitmap;
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0) {
    bitmap = DecodePng(set.get(), data, attributes);
  } else if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    bitmap = DecodeJpeg(set.get(), data, attributes);
  } else {
    std::fprintf(stderr, "decode_image: not a format the codec modules read\n");
    return 1;
  }
  if (!bitmap) return 1;
  PrintAttributes(attributes);
  if (!set->GetPngModule()->EncodeToPath(bitmap.get(), argv[2], false, &attributes)) {
    std::fprintf(stderr, "decode_image: %s\n", set->GetPngModule()->GetLastError());
    return 1;
  }
  std::printf("  written: %s\n", argv[2]);
  return 0;
}
