#include "hostsim/image_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/bmp_reader.h"
#include "codec/cmyk_to_rgb.h"
#include "codec/gif_frames.h"
#include "codec/image_attributes.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_module.h"
#include "codec/module_set.h"
#include "codec/png_module.h"
#include "codec/rgb_rows.h"
#include "codec/scanline_decoder.h"
#include "codec/tiff_module.h"
#include "codec/tiff_rows.h"
#include "core/memory_stream.h"

namespace hostsim {
namespace {

constexpr uint64_t kMaxPixels = uint64_t{1} << 26;
constexpr uint32_t kPiece = 4096;

struct ModuleSetDeleter {
  void operator()(CCodec_ModuleSet* set) const { CCodec_ModuleSet::Destroy(set); }
};
struct JpegDecoderDeleter {
  void operator()(ICodec_ScanlineDecoder* decoder) const { static_cast<CCodec_JpegDecoder*>(decoder)->Release(); }
};

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool StartBitmap(HostBitmap* bitmap, int64_t width, int64_t height, std::string* error) {
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) {
    return Fail(error, "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  bitmap->format = 544;
  bitmap->width = static_cast<int32_t>(width);
  bitmap->height = static_cast<int32_t>(height);
  bitmap->palette.clear();
  bitmap->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
  return true;
}

uint8_t* Row(HostBitmap* bitmap, int32_t y) { return bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->width * 4; }

bool DecodeBmp(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, HostBitmap* out,
               CCodec_ImageAttributes* attributes, std::string* error) {
  auto* module = static_cast<CCodec_BmpModule*>(set->GetBmpModule());
  if (module == nullptr) return Fail(error, "no BMP module");
  const CCodec_BmpImage image =
      Codec_ReadBmp(module, data.data(), static_cast<uint32_t>(data.size()), kPiece, kMaxPixels * 4);
  if (!image.error.empty()) return Fail(error, "BMP " + image.error);
  if (image.components != 1 && image.components != 3 && image.components != 4) return Fail(error, "BMP depth");
  if (!StartBitmap(out, image.width, image.height, error)) return false;
  if (image.pixels.size() < image.row_bytes * static_cast<size_t>(image.height)) return Fail(error, "BMP rows");
  *attributes = image.attributes;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = &image.pixels[static_cast<size_t>(y) * image.row_bytes];
    uint8_t* o = Row(out, y);
    for (int32_t x = 0; x < image.width; ++x, o += 4) {
      if (image.components == 1) {
        const uint32_t colour = in[x] < image.palette.size() ? image.palette[in[x]] : 0;
        o[0] = uint8_t(colour), o[1] = uint8_t(colour >> 8), o[2] = uint8_t(colour >> 16);
      } else {
        std::memcpy(o, in + static_cast<size_t>(x) * image.components, 3);
        if (image.alpha) o[3] = in[static_cast<size_t>(x) * 4 + 3];
      }
    }
  }
  return true;
}

bool DecodeJpeg(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, HostBitmap* out,
                CCodec_ImageAttributes* attributes, std::string* error) {
  ICodec_JpegModule* module = set->GetJpegModule();
  if (module == nullptr) return Fail(error, "no JPEG module");
  const auto size = static_cast<uint32_t>(data.size());
  int32_t width = 0, height = 0, components = 0, bits = 0;
  bool transformed = false;
  uint8_t* icc = nullptr;
  uint32_t icc_size = 0;
  if (!module->LoadInfo(data.data(), size, &width, &height, &components, &bits, &transformed, &icc, &icc_size,
                        attributes)) {
    return Fail(error, "not a JPEG image the module reads");
  }
  ZV_Release(icc, 0);
  if (!StartBitmap(out, width, height, error)) return false;
  std::unique_ptr<ICodec_ScanlineDecoder, JpegDecoderDeleter> decoder(
      module->CreateDecoder(data.data(), size, 0, 0, 0, true));
  if (!decoder) return Fail(error, "the JPEG decoder refused the data");
  const int32_t channels = decoder->GetComponentCount();
  if (channels != 1 && channels != 3 && channels != 4) {
    return Fail(error, "a JPEG image of " + std::to_string(channels) + " components");
  }
  if (decoder->GetOutputWidth() != width || decoder->GetOutputHeight() != height) {
    return Fail(error, "the JPEG decoder's size differs from the header's");
  }
  // Grey and colour rows are decoded straight into the bitmap's pixels.
  if (channels != 4 && decoder->SetPixelOrder(CodecPixelOrder::kBgra)) {
    if (!decoder->ReadScanlinesInto(0, height, Row(out, 0), static_cast<ptrdiff_t>(out->width) * 4)) {
      return Fail(error, "JPEG rows");
    }
    return true;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = decoder->GetScanline(y);
    if (row == nullptr) return Fail(error, "JPEG row " + std::to_string(y));
    uint8_t* o = Row(out, y);
    for (int32_t x = 0; x < width; ++x, o += 4, row += channels) {
      if (channels == 1) {
        o[0] = o[1] = o[2] = row[0];
      } else if (channels == 3) {
        o[0] = row[2], o[1] = row[1], o[2] = row[0];
      } else {
        // Adobe's CMYK is stored inverted.
        Codec_CmykToRgb(255 - row[0], 255 - row[1], 255 - row[2], 255 - row[3], o[2], o[1], o[0]);
      }
    }
  }
  return true;
}

// Calls `visit` (type, data, length) for each whole chunk before the image
// data, until it answers false.
template <typename Visit>
void ForEachPngChunkBeforeImage(const std::vector<uint8_t>& data, Visit visit) {
  size_t at = 8;
  while (data.size() >= 8 && at <= data.size() - 8) {
    const uint32_t length = uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                            data[at + 3];
    const uint8_t* type = data.data() + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || length > data.size() - at - 8) break;
    if (!visit(type, type + 4, length)) return;
    if (data.size() - at - 8 - length < 4) break;
    at += size_t{length} + 12;
  }
}

// The gamma the decoder takes the file to be encoded with: its gAMA chunk's
// unless an sRGB chunk says otherwise or it has none (0.45455), as the
// decoder reads it. Only the chunks before the image data count.
double PngFileGamma(const std::vector<uint8_t>& data) {
  constexpr double kDefault = 0.45455;
  double gamma = 0;
  bool srgb = false;
  ForEachPngChunkBeforeImage(data, [&](const uint8_t* type, const uint8_t* v, uint32_t length) {
    if (std::memcmp(type, "sRGB", 4) == 0) return !(srgb = true);
    if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) {
      const uint32_t value = uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3];
      // The decoder's library ignores a gAMA outside this range.
      if (value >= 16 && value <= 625000000) gamma = value / 100000.0;
    }
    return true;
  });
  return !srgb && gamma > 0 ? gamma : kDefault;
}

// Whether the file gives a transparent colour (a tRNS chunk).
bool PngHasTransparency(const std::vector<uint8_t>& data) {
  bool found = false;
  ForEachPngChunkBeforeImage(data, [&](const uint8_t* type, const uint8_t*, uint32_t) {
    return !(found = std::memcmp(type, "tRNS", 4) == 0);
  });
  return found;
}

bool DecodePng(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, HostBitmap* out,
               CCodec_ImageAttributes* attributes, std::string* error) {
  ICodec_PngModule* module = set->GetPngModule();
  if (module == nullptr) return Fail(error, "no PNG module");
  std::unique_ptr<ICodec_PngDecoder> decoder(
      module->CreateDecoderFromBuffer(data.data(), static_cast<uint32_t>(data.size()), attributes));
  if (!decoder) return Fail(error, std::string("PNG: ") + module->GetLastError());
  if (!StartBitmap(out, decoder->GetWidth(), decoder->GetHeight(), error)) return false;
  // 8-bit blue, green, red and alpha, whatever the file's type.
  decoder->RequestStrip16();
  decoder->RequestPaletteToRgb();
  decoder->RequestGreyToRgb();
  decoder->RequestTrnsToAlpha();
  // Plain 8-bit RGB, the common photograph, is read as it is stored and
  // spread into the page image by the codec's own row kernel, which does in
  // one step what the decoder's library does in two (swap, then fill).
  const bool plain_rgb = decoder->GetColourType() == 2 && decoder->GetBitDepth() == 8 && !PngHasTransparency(data);
  if (!plain_rgb) {
    decoder->RequestBgr();
    // Opaque pixels get their alpha from the decoder, so that the rows come
    // out as the page image keeps them.
    decoder->RequestFiller(0xFF, 1);
  }
  // The host takes a file's pixels as they are stored: a screen gamma that
  // matches the file's leaves them uncorrected.
  decoder->SetGamma(1.0 / PngFileGamma(data));
  if (!decoder->ApplyTransforms()) return Fail(error, std::string("PNG: ") + module->GetLastError());
  // A file of one pass is decoded row by row straight into the page image
  // (through one row of R, G, B for plain RGB); an interlaced one needs
  // every pass of a row, so it is read whole first.
  const int32_t width = out->width;
  if (decoder->GetPassCount() == 1 && decoder->GetRowBytes() == width * (plain_rgb ? 3 : 4)) {
    std::vector<uint8_t> rgb(plain_rgb ? static_cast<size_t>(width) * 3 : 0);
    for (int32_t y = 0; y < out->height; ++y) {
      if (!decoder->ReadLines(0, y, plain_rgb ? rgb.data() : Row(out, y))) return Fail(error, "PNG rows");
      if (plain_rgb) Codec_RgbToBgra(rgb.data(), Row(out, y), width);
    }
    return true;
  }
  const uint8_t* image = decoder->ReadImage();
  const int32_t channels = decoder->GetChannels();
  if (image == nullptr || (channels != 3 && channels != 4)) return Fail(error, "PNG rows");
  for (int32_t y = 0; y < out->height; ++y) {
    const uint8_t* in = image + static_cast<size_t>(decoder->GetRowBytes()) * y;
    uint8_t* o = Row(out, y);
    if (plain_rgb) {
      Codec_RgbToBgra(in, o, width);
      continue;
    }
    for (int32_t x = 0; x < out->width; ++x, o += 4, in += channels) {
      o[0] = in[0], o[1] = in[1], o[2] = in[2], o[3] = channels == 4 ? in[3] : 255;
    }
  }
  return true;
}

bool DecodeGif(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, HostBitmap* out, std::string* error) {
  auto* module = static_cast<CCodec_GifModule*>(set->GetGifModule());
  if (module == nullptr) return Fail(error, "no GIF module");
  CCodec_GifFrameReader reader;
  // The page shows the first frame: only it is decoded and composed.
  bool drawn = false;
  auto first = [&](const CCodec_GifImage& image, int32_t, const CCodec_GifFrameData& frame) {
    if (!StartBitmap(out, image.width, image.height, error)) return false;
    CCodec_GifScreen screen(image.width, image.height);
    const std::vector<uint8_t>& composed = screen.Add(frame);
    // The screen is red, green, blue, alpha.
    for (size_t i = 0; i < out->pixels.size(); i += 4) {
      out->pixels[i] = composed[i + 2], out->pixels[i + 1] = composed[i + 1], out->pixels[i + 2] = composed[i];
      out->pixels[i + 3] = composed[i + 3];
    }
    drawn = true;
    return false;
  };
  const CCodec_GifImage image =
      reader.ReadEach(module, data.data(), static_cast<uint32_t>(data.size()), kPiece, kMaxPixels, first);
  if (drawn) return true;
  if (image.frames.empty() || !image.frames[0].decoded) {
    return Fail(error, "GIF " + (image.error.empty() ? std::string("without a frame") : image.error));
  }
  return false;  // StartBitmap said why
}

bool DecodeTiff(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, HostBitmap* out,
                CCodec_ImageAttributes* attributes, std::string* error) {
  ICodec_TiffModule* module = set->GetTiffModule();
  if (module == nullptr) return Fail(error, "no TIFF module");
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false);
  if (stream == nullptr) return Fail(error, "out of memory");
  CCodec_TiffContext* context = module->CreateDecoder(stream);
  bool ok = false;
  if (context == nullptr) {
    Fail(error, "not a TIFF image the module opens");
  } else {
    int32_t width = 0, height = 0, components = 0, bits = 0;
    if (!module->LoadFrameInfo(context, 0, &width, &height, &components, &bits, attributes)) {
      Fail(error, "TIFF first page");
    } else if (StartBitmap(out, width, height, error)) {
      ok = CCodec_DecodeTiffFrameBgra(module, context, width, height, out->pixels.data(), out->pixels.size());
      if (!ok) Fail(error, "TIFF first page could not be decoded");
    }
    module->DestroyDecoder(context);
  }
  stream->Release();
  return ok;
}

bool StartsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

bool DecodeImageFile(const std::vector<uint8_t>& bytes, HostBitmap* bitmap, ImageFileInfo* info,
                     std::string* error) {
  if (bytes.size() > UINT32_MAX) return Fail(error, "a file past 4 GB");
  std::unique_ptr<CCodec_ModuleSet, ModuleSetDeleter> set(CCodec_ModuleSet::Create());
  if (!set) return Fail(error, "out of memory");
  CCodec_ImageExtras extras;
  CCodec_ImageAttributes attributes;
  attributes.extras = &extras;
  bool ok = false;
  if (StartsWith(bytes, {'B', 'M'})) {
    ok = DecodeBmp(set.get(), bytes, bitmap, &attributes, error);
  } else if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) {
    ok = DecodeJpeg(set.get(), bytes, bitmap, &attributes, error);
  } else if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
    ok = DecodePng(set.get(), bytes, bitmap, &attributes, error);
  } else if (StartsWith(bytes, {'G', 'I', 'F', '8'})) {
    ok = DecodeGif(set.get(), bytes, bitmap, error);
  } else if (StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42})) {
    ok = DecodeTiff(set.get(), bytes, bitmap, &attributes, error);
  } else {
    // Icons among them: the host has no icon reader.
    return Fail(error, "not an image format the host reads");
  }
  if (!ok) return false;
  if (info != nullptr) {
    *info = ImageFileInfo{};
    info->x_resolution = attributes.x_resolution;
    info->y_resolution = attributes.y_resolution;
    info->unit = attributes.resolution_unit;
    void* value = nullptr;
    if (extras.Lookup(282, value) && value != nullptr) info->has_x_tag = true, info->x_tag = *static_cast<float*>(value);
    value = nullptr;
    if (extras.Lookup(283, value) && value != nullptr) info->has_y_tag = true, info->y_tag = *static_cast<float*>(value);
  }
  // The extras free their values; the attributes must not point at them after.
  attributes.extras = nullptr;
  return true;
}

}  // namespace hostsim
