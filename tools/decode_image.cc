// decode_image FILE OUT.png: decodes an image file (JPEG, PNG, GIF, BMP,
// TIFF, JPEG 2000) through the codec module set, prints its size, format and
// metadata, and writes what it decoded as a PNG through the PNG module; the frames of a
// multi-frame GIF or TIFF go to OUT-0.png, OUT-1.png... (GIF frames composed
// on the logical screen as a viewer shows them).
// decode_image --pages OUT.tif FILE...: the first frame of each file as one
// page of a multi-page TIFF written through the TIFF module.
// A demonstration program, not a deliverable; the codec issues that add
// formats add them here. Images above 2^26 pixels (a 256 MiB bitmap) are refused.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/bmp_reader.h"
#include "codec/cmyk_to_rgb.h"
#include "codec/gif_frames.h"
#include "codec/image_attributes.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_module.h"
#include "codec/jpx_module.h"
#include "codec/module_set.h"
#include "codec/png_module.h"
#include "codec/scanline_decoder.h"
#include "codec/tiff_module.h"
#include "core/memory_stream.h"
#include "graphics/dib.h"
#include "platform/files.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;
using Frames = std::vector<Bitmap>;
// Takes each decoded frame (bitmap, whether the file has several); false stops.
using Sink = std::function<bool(Bitmap, bool)>;

// The one pixel limit for every format; the GIF and BMP readers also receive it, and BMP gets four
// times it as a further cap.
constexpr uint64_t kMaxPixels = 1ull << 26;

// One limit for every format, checked on the header before the pixels are
// decoded: true, with the refusal printed, for an image past it.
bool TooLarge(uint64_t width, uint64_t height) {
  // Both values come from 32-bit casts, so the 64-bit product cannot wrap: 8192 x 8192 is exactly
  // 2^26 and passes, while 8193 x 8192 is refused.
  if (width * height <= kMaxPixels) return false;
  std::fprintf(stderr, "decode_image: %llu x %llu pixels is more than the 2^26 this program decodes\n",
               static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  return true;
}

struct ModuleSetDeleter {
  void operator()(CCodec_ModuleSet* set) const { CCodec_ModuleSet::Destroy(set); }
};

struct JpegDecoderDeleter {
  // The JPEG module's decoder is ended through Release on the concrete class, not through delete.
  void operator()(ICodec_ScanlineDecoder* decoder) const { static_cast<CCodec_JpegDecoder*>(decoder)->Release(); }
};

void PrintAttributes(const CCodec_ImageAttributes& attributes) {
  // Only units 0 to 3 are named; any other value prints as unknown instead of indexing past the
  // table.
  static const char* const kUnits[] = {"none", "per inch", "per centimetre", "per metre"};
  std::printf("  resolution: %d x %d %s\n", attributes.x_resolution, attributes.y_resolution,
              attributes.resolution_unit < 4 ? kUnits[attributes.resolution_unit] : "(unknown unit)");
  if (!attributes.author.IsEmpty()) std::printf("  author: %s\n", attributes.author.c_str());
  // An empty first byte means no time, and at most 19 characters of the buffer are printed.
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
  // Only the profile's size is reported, so the profile buffer is released at once.
  ZV_Release(icc, 0);
  std::printf("  format: JPEG, %d x %d, %d components of %d bits%s\n", width, height, components, bits,
              transformed ? ", YCbCr/YCCK" : "");
  std::printf("  ICC profile: %u bytes\n", icc_size);
  if (TooLarge(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) return nullptr;
  std::unique_ptr<ICodec_ScanlineDecoder, JpegDecoderDeleter> decoder(
      module->CreateDecoder(data.data(), size, 0, 0, 0, true));
  if (!decoder) {
    std::fprintf(stderr, "decode_image: the JPEG decoder refused the data\n");
    return nullptr;
  }
  const int32_t channels = decoder->GetComponentCount();
  Bitmap bitmap(new CZV_DIBitmap);
  // Only one, three or four components are handled; grey gets an 8-bit bitmap, while colour and
  // CMYK both end up 24-bit.
  if (channels != 1 && channels != 3 && channels != 4) return nullptr;
  if (!bitmap->Create(width, height, channels == 1 ? ZV_FMT_RGB8 : ZV_FMT_RGB24)) return nullptr;
  // The bitmap is sized from the header, so a decoder whose output size differs is refused before
  // any row is written.
  if (decoder->GetOutputWidth() != width || decoder->GetOutputHeight() != height) {
    std::fprintf(stderr, "decode_image: the JPEG decoder's size differs from the header's\n");
    return nullptr;
  }
  // Grey rows, and colour rows asked in the bitmap's order, are decoded
  // straight into the bitmap; CMYK (and a provider's colour rows) converted.
  const bool direct = channels == 1 || (channels == 3 && decoder->SetPixelOrder(CodecPixelOrder::kBgr));
  if (direct) {
    if (!decoder->ReadScanlinesInto(0, height, bitmap->GetWritableScanline(0), bitmap->GetPitch())) {
      std::fprintf(stderr, "decode_image: the rows could not be decoded\n");
      return nullptr;
    }
  }
  // This loop runs only when direct decoding was not possible: for four components, or for three
  // when the decoder refused BGR order.
  for (int32_t y = 0; !direct && y < height; ++y) {
    uint8_t* out = bitmap->GetWritableScanline(y);
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) {
      std::fprintf(stderr, "decode_image: row %d could not be decoded\n", y);
      return nullptr;
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + x * channels;
      if (channels == 3) {
        // Three channels arrive R, G, B and are swapped into the bitmap's B, G, R.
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
  // The library decodes past damaged or missing data, filling it in grey:
  // such a picture is not what the file holds.
  if (const char* damage = static_cast<CCodec_JpegDecoder*>(decoder.get())->Damage()) {
    std::fprintf(stderr, "decode_image: the JPEG data is damaged: %s\n", damage);
    return nullptr;
  }
  // PNG keeps its resolution per metre.
  if (attributes.resolution_unit == kCodecUnitInch || attributes.resolution_unit == kCodecUnitCentimetre) {
    // 72 per inch becomes 72 / 0.0254 + 0.5, about 2835.1, truncated to 2835 per metre; 100 per
    // centimetre becomes 10000.
    const double per_metre = attributes.resolution_unit == kCodecUnitInch ? 1 / 0.0254 : 100;
    attributes.x_resolution = static_cast<int32_t>(attributes.x_resolution * per_metre + 0.5);
    attributes.y_resolution = static_cast<int32_t>(attributes.y_resolution * per_metre + 0.5);
    attributes.resolution_unit = kCodecUnitMetre;
  }
  return bitmap;
}

Bitmap DecodePng(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes) {
  ICodec_PngModule* module = set->GetPngModule();
  // The decoder fills attributes as it reads the header; its errors come back only as the module's
  // last error text.
  std::unique_ptr<ICodec_PngDecoder> decoder(
      module->CreateDecoderFromBuffer(data.data(), static_cast<uint32_t>(data.size()), &attributes));
  if (!decoder) {
    std::fprintf(stderr, "decode_image: %s\n", module->GetLastError());
    return nullptr;
  }
  // The table is indexed by the colour type; 1, 5 and anything outside 0 to 6 print as "?".
  static const char* const kTypes[] = {"grey", "?", "RGB", "palette", "grey with alpha", "?", "RGBA"};
  const int32_t type = decoder->GetColourType();
  std::printf("  format: PNG, %d x %d, %s, %d bits, %s\n", decoder->GetWidth(), decoder->GetHeight(),
              type >= 0 && type < 7 ? kTypes[type] : "?", decoder->GetBitDepth(),
              decoder->GetPassCount() == 7 ? "interlaced" : "not interlaced");
  if (TooLarge(static_cast<uint32_t>(decoder->GetWidth()), static_cast<uint32_t>(decoder->GetHeight()))) {
    return nullptr;
  }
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
  // After the transforms only three or four channels are accepted, becoming 24-bit or 32-bit with
  // alpha.
  const int32_t channels = decoder->GetChannels();
  Bitmap bitmap(new CZV_DIBitmap);
  if ((channels != 3 && channels != 4) ||
      !bitmap->Create(decoder->GetWidth(), decoder->GetHeight(), channels == 3 ? ZV_FMT_RGB24 : ZV_FMT_ARGB32)) {
    return nullptr;
  }
  // Rows are copied one at a time because the decoder's row stride and the bitmap's pitch are
  // separate; 10 RGBA pixels copy 40 bytes a row.
  const size_t row_bytes = static_cast<size_t>(decoder->GetWidth()) * channels;
  for (int32_t y = 0; y < decoder->GetHeight(); ++y) {
    std::memcpy(bitmap->GetWritableScanline(y), image + static_cast<size_t>(decoder->GetRowBytes()) * y, row_bytes);
  }
  return bitmap;
}

// Each frame as it is composed goes to `sink` (bitmap, whether the file has
// several frames), which answers false to stop; one screen and one bitmap
// are held at a time whatever the frame count. The number of frames sunk.
int DecodeGif(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes,
              const Sink& sink, bool* damaged) {
  auto* module = static_cast<CCodec_GifModule*>(set->GetGifModule());
  CCodec_GifFrameReader reader;
  const auto size = static_cast<uint32_t>(data.size());
  std::unique_ptr<CCodec_GifScreen> screen;
  int sunk = 0;
  bool described = false;
  // ReadEach calls this once per frame: the first call prints the header, checks the size and
  // makes the screen, later calls reuse it, and returning false stops the reading.
  auto each = [&](const CCodec_GifImage& image, int32_t i, const CCodec_GifFrameData& frame) {
    if (!described) {
      std::printf("  format: GIF, screen %d x %d, %zu global colours, %zu frames\n", image.width, image.height,
                  image.global_palette.size() / 3, image.frames.size());
      described = true;
      if (TooLarge(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height))) return false;
      screen.reset(new CCodec_GifScreen(image.width, image.height));
      if (!frame.attributes.author.IsEmpty()) attributes.author = frame.attributes.author;
    }
    std::printf("  frame %d: %d x %d at (%d, %d), delay %d, disposal %d, transparent %d%s\n", i,
                frame.rect.right - frame.rect.left, frame.rect.bottom - frame.rect.top, frame.rect.left,
                frame.rect.top, frame.delay, frame.disposal, frame.transparent,
                frame.interlaced ? ", interlaced" : "");
    // Add composes the frame onto the screen and returns the whole screen at four bytes a pixel;
    // it is copied with the first and third bytes swapped.
    const std::vector<uint8_t>& composed = screen->Add(frame);
    Bitmap bitmap(new CZV_DIBitmap);
    // Each frame gets a new bitmap the size of the whole screen, whatever the frame's own
    // rectangle.
    if (!bitmap->Create(image.width, image.height, ZV_FMT_ARGB32)) return false;
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* out = bitmap->GetWritableScanline(y);
      const uint8_t* in = &composed[static_cast<size_t>(y) * image.width * 4];
      for (int32_t x = 0; x < image.width; ++x) {
        out[x * 4] = in[x * 4 + 2];
        out[x * 4 + 1] = in[x * 4 + 1];
        out[x * 4 + 2] = in[x * 4];
        out[x * 4 + 3] = in[x * 4 + 3];
      }
    }
    ++sunk;
    // several comes from the frame count the reader reports, so a file with one frame writes to
    // OUT itself.
    return sink(std::move(bitmap), image.frames.size() > 1);
  };
  const CCodec_GifImage image = reader.ReadEach(module, data.data(), size, 4096, kMaxPixels, each);
  // When no frame was reached, the header is still printed from what the reader returned.
  if (!described) {
    std::printf("  format: GIF, screen %d x %d, %zu global colours, %zu frames\n", image.width, image.height,
                image.global_palette.size() / 3, image.frames.size());
  }
  // An error after some frames were sunk still marks the file damaged, so main exits 1 even though
  // some PNGs were written.
  if (!image.error.empty()) {
    std::fprintf(stderr, "decode_image: %s\n", image.error.c_str());
    *damaged = true;
  }
  return sunk;
}

Bitmap DecodeBmp(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes) {
  auto* module = static_cast<CCodec_BmpModule*>(set->GetBmpModule());
  const CCodec_BmpImage image =
      Codec_ReadBmp(module, data.data(), static_cast<uint32_t>(data.size()), 4096, kMaxPixels * 4, kMaxPixels);
  if (!image.error.empty()) {
    // A size past the limit is reported by TooLarge instead of the reader's text, so each failure
    // prints one message.
    if (!TooLarge(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height))) {
      std::fprintf(stderr, "decode_image: %s\n", image.error.c_str());
    }
    return nullptr;
  }
  static const char* const kCompressions[] = {"uncompressed", "RLE8", "RLE4", "bit fields"};
  std::printf("  format: BMP, %d x %d, %s, %d bytes a pixel%s, %zu palette entries, %s\n", image.width,
              image.height, image.top_down ? "top-down" : "bottom-up", image.components,
              image.alpha ? " with alpha" : "", image.palette.size(), kCompressions[image.attributes.compression & 3]);
  attributes = image.attributes;
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(image.width, image.height, image.alpha ? ZV_FMT_ARGB32 : ZV_FMT_RGB24)) return nullptr;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* out = bitmap->GetWritableScanline(y);
    const uint8_t* in = &image.pixels[y * image.row_bytes];
    // With alpha, the four bytes of each pixel are copied as they are.
    if (image.alpha) {
      std::memcpy(out, in, static_cast<size_t>(image.width) * 4);
      continue;
    }
    for (int32_t x = 0; x < image.width; ++x) {
      if (image.components == 1) {
        // A palette index past the end gives black instead of reading beyond the palette; the
        // entry's low byte goes to the bitmap's first (blue) slot.
        const uint32_t colour = in[x] < image.palette.size() ? image.palette[in[x]] : 0;
        out[x * 3] = static_cast<uint8_t>(colour);
        out[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
        out[x * 3 + 2] = static_cast<uint8_t>(colour >> 16);
      } else {
        // Without a palette the first three bytes of each pixel are copied, so any further bytes
        // of the pixel are skipped.
        std::memcpy(out + x * 3, in + x * image.components, 3);
      }
    }
  }
  return bitmap;
}

Frames DecodeTiff(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes,
                  bool first_only, bool* damaged) {
  ICodec_TiffModule* module = set->GetTiffModule();
  Frames frames;
  // The stream reads over data in place, and data outlives both the stream and the context, which
  // are ended before this function returns.
  IZV_MemoryStream* stream =
      ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data.data()), data.size(), false);
  CCodec_TiffContext* context = stream ? module->CreateDecoder(stream) : nullptr;
  if (!context) {
    std::fprintf(stderr, "decode_image: not a TIFF the module can open\n");
    if (stream) stream->Release();
    return frames;
  }
  int32_t count = 0;
  // If the count cannot be read it stays 0, and the loop decodes no frame.
  module->GetFrameCount(context, &count);
  std::printf("  format: TIFF, %d frames\n", count);
  // first_only limits the loop to frame 0, which is all --pages takes from each file.
  for (int32_t i = 0; i < count && !(first_only && i > 0); ++i) {
    int32_t width = 0, height = 0, components = 0, bits = 0;
    if (!module->LoadFrameInfo(context, i, &width, &height, &components, &bits, &attributes)) {
      std::fprintf(stderr, "decode_image: frame %d could not be read\n", i);
      *damaged = true;
      break;
    }
    std::printf("  frame %d: %d x %d, %d samples of %d bits\n", i, width, height, components, bits);
    *damaged = true;  // until the frame is decoded
    // A frame past the limit ends the loop with damaged still true, so the run fails even if
    // earlier frames were decoded.
    if (TooLarge(static_cast<uint32_t>(width), static_cast<uint32_t>(height))) break;
    Bitmap bitmap(new CZV_DIBitmap);
    // Each frame is first decoded as 32-bit ARGB.
    if (!bitmap->Create(width, height, ZV_FMT_ARGB32) || !module->DecodeFrame(context, bitmap.get())) {
      std::fprintf(stderr, "decode_image: frame %d could not be decoded\n", i);
      break;
    }
    // Three samples are red, green and blue without alpha: they stay three.
    if (components == 3 && !bitmap->ConvertFormat(ZV_FMT_RGB24)) {
      std::fprintf(stderr, "decode_image: frame %d could not be converted\n", i);
      break;
    }
    *damaged = false;
    frames.push_back(std::move(bitmap));
  }
  // The decoder is destroyed before the stream it reads through is released.
  module->DestroyDecoder(context);
  stream->Release();
  // PNG keeps its resolution per metre.
  if (attributes.resolution_unit == kCodecUnitInch || attributes.resolution_unit == kCodecUnitCentimetre) {
    const double per_metre = attributes.resolution_unit == kCodecUnitInch ? 1 / 0.0254 : 100;
    attributes.x_resolution = static_cast<int32_t>(attributes.x_resolution * per_metre + 0.5);
    attributes.y_resolution = static_cast<int32_t>(attributes.y_resolution * per_metre + 0.5);
    attributes.resolution_unit = kCodecUnitMetre;
  }
  return frames;
}

struct JpxContextDeleter {
  // The module is kept in the deleter because the context can only be ended through it.
  ICodec_JpxModule* module;
  void operator()(JpxDecodeContext* context) const { module->DestroyDecoder(context); }
};

Bitmap DecodeJpx(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes) {
  ICodec_JpxModule* module = set->GetJpxModule();
  std::unique_ptr<JpxDecodeContext, JpxContextDeleter> context(
      module->CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), false), JpxContextDeleter{module});
  if (!context) {
    std::fprintf(stderr, "decode_image: not a JPEG 2000 image the module can read\n");
    return nullptr;
  }
  uint32_t width = 0, height = 0, components = 0, colour_space = 0, channels = 0;
  module->GetImageInfo(context.get(), &width, &height, &components, &colour_space, &attributes, &channels);
  if (TooLarge(width, height)) return nullptr;
  std::printf("  format: JPEG 2000 (%s), %u x %u, %u components, %u channels, colour space %u, aspect ratio %g\n",
              data[4] == 'j' ? "JP2" : "code-stream", width, height, components, channels, colour_space,
              attributes.aspect_ratio);
  // Channels in the bitmap's B, G, R (, A) order where there are three or more.
  const bool cmyk = colour_space == 12 && channels == 4;
  std::vector<uint8_t> offsets(channels);
  for (uint32_t i = 0; i < channels; ++i) offsets[i] = static_cast<uint8_t>(i);
  // Three channels give offsets {2, 1, 0} and four non-CMYK channels {2, 1, 0, 3}; CMYK keeps {0,
  // 1, 2, 3} because Codec_CmykToRgb takes the samples in order.
  if (channels >= 3 && !cmyk) std::swap(offsets[0], offsets[2]);
  // The pitch has no padding, so the buffer is exactly pitch * height bytes: 100 x 50 with 3
  // channels is 15000.
  const uint32_t pitch = width * channels;
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height);
  if (!module->Decode(context.get(), pixels.data(), static_cast<uint32_t>(pixels.size()), static_cast<int32_t>(pitch),
                      false, offsets.data(), static_cast<int32_t>(channels))) {
    std::fprintf(stderr, "decode_image: the JPEG 2000 image could not be decoded\n");
    return nullptr;
  }
  // Alpha is taken as the second of two channels or the fourth of four, except for CMYK.
  const bool alpha = (channels == 2 || channels == 4) && !cmyk;
  Bitmap bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(static_cast<int32_t>(width), static_cast<int32_t>(height), alpha ? ZV_FMT_ARGB32 : ZV_FMT_RGB24)) {
    return nullptr;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * pitch;
    uint8_t* out = bitmap->GetWritableScanline(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + x * channels;
      // to steps 4 or 3 bytes, matching the bitmap format chosen above.
      uint8_t* to = out + x * (alpha ? 4 : 3);
      if (cmyk) {
        Codec_CmykToRgb(pixel[0], pixel[1], pixel[2], pixel[3], to[2], to[1], to[0]);
      } else if (channels < 3) {
        // One or two channels are grey, so the first sample fills all three colour bytes.
        to[0] = to[1] = to[2] = pixel[0];
        if (alpha) to[3] = pixel[1];
      } else {
        // Channels past the fourth (or past the third without alpha) are left out.
        to[0] = pixel[0];
        to[1] = pixel[1];
        to[2] = pixel[2];
        if (alpha) to[3] = pixel[3];
      }
    }
  }
  return bitmap;
}

constexpr char kUsage[] = "usage: decode_image FILE OUT.png\n       decode_image --pages OUT.tif FILE...\n";

// The bytes of a regular file (a folder or a pipe is refused, not waited
// on); false with the reason printed.
bool ReadWhole(const char* path, std::vector<uint8_t>* data) {
  std::string bytes, error;
  // The cap keeps the size within the uint32_t casts the decoders make.
  switch (platform::ReadWholeFile(path, 0x7FFFFFFF, &bytes, &error)) {
    case platform::ReadResult::Ok: break;
    case platform::ReadResult::Missing:
      std::fprintf(stderr, "decode_image: %s does not exist\n", path);
      return false;
    case platform::ReadResult::Failed:
      std::fprintf(stderr, "decode_image: %s\n", error.c_str());
      return false;
  }
  data->assign(bytes.begin(), bytes.end());
  return true;
}

// The frames of a file in any format the set reads, each handed to `sink`;
// the number handed over (0 on failure). *damaged is set when a frame after
// those handed over could not be decoded.
int DecodeAny(CCodec_ModuleSet* set, const std::vector<uint8_t>& data, CCodec_ImageAttributes& attributes,
              bool first_only, const Sink& sink, bool* damaged) {
  Frames frames;
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const bool tiff = data.size() >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                                         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
  // Signatures are tested in this order, each only when the data is long enough to hold it, and
  // the first match chooses the decoder.
  if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0) {
    frames.push_back(DecodePng(set, data, attributes));
  } else if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    frames.push_back(DecodeJpeg(set, data, attributes));
  } else if (data.size() >= 3 && std::memcmp(data.data(), "GIF", 3) == 0) {
    // GIF hands its frames to the sink itself as they are composed, so it returns here instead of
    // filling frames.
    return DecodeGif(set, data, attributes, sink, damaged);
  } else if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    frames.push_back(DecodeBmp(set, data, attributes));
  } else if (tiff) {
    frames = DecodeTiff(set, data, attributes, first_only, damaged);
  } else if ((data.size() >= 12 && std::memcmp(data.data(), "\0\0\0\x0CjP  \r\n\x87\n", 12) == 0) ||
             (data.size() >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51)) {
    frames.push_back(DecodeJpx(set, data, attributes));
  } else {
    std::fprintf(stderr, "decode_image: not a format the codec modules read\n");
  }
  // A failed decoder of one image leaves a single null entry; clearing it makes the count 0, which
  // callers treat as failure.
  if (!frames.empty() && !frames[0]) frames.clear();
  // several decides the naming: more than one frame writes OUT-0.png, OUT-1.png and so on.
  const bool several = frames.size() > 1;
  int sunk = 0;
  for (Bitmap& frame : frames) {
    ++sunk;
    // A frame is counted before the sink runs, so when a sink answers false, as --pages does after
    // the first frame, that frame still counts.
    if (!sink(std::move(frame), several)) break;
  }
  return sunk;
}

// Refuses an output that is one of the inputs, whatever the spelling: the
// input would be lost. True when it is not.
bool NotAnInput(const std::string& out, const std::vector<const char*>& inputs) {
  for (const char* input : inputs) {
    if (!platform::IsSameFile(out, input)) continue;
    std::fprintf(stderr, "decode_image: %s is the input %s: an output never replaces an input\n", out.c_str(), input);
    return false;
  }
  return true;
}

// Writes the bytes as an output is written (a device or a pipe through, a
// file replaced whole); false with the cause printed.
bool WriteOutput(const std::string& path, std::string_view bytes) {
  std::string error;
  if (platform::WriteFileAtomically(path, bytes, &error)) return true;
  std::fprintf(stderr, "decode_image: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

// The first frame of each file as a page of a multi-page TIFF.
int WritePages(CCodec_ModuleSet* set, const char* out, int count, char** files) {
  // The output is checked against every input before any file is read or decoded.
  if (!NotAnInput(out, std::vector<const char*>(files, files + count))) return 1;
  Frames pages;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> data;
    if (!ReadWhole(files[i], &data)) return 1;
    std::printf("%s: %zu bytes\n", files[i], data.size());
    CCodec_ImageExtras extras;
    CCodec_ImageAttributes attributes;
    attributes.extras = &extras;
    // The sink takes the first frame and answers false, so DecodeAny stops after it; for TIFF,
    // first_only already keeps the decoder to frame 0.
    const Sink first = [&pages](Bitmap frame, bool) {
      pages.push_back(std::move(frame));
      return false;
    };
    bool damaged = false;
    // A file that yields no frame stops the whole run with nothing written.
    if (DecodeAny(set, data, attributes, true, first, &damaged) == 0) return 1;
  }
  std::vector<const CZV_DIBSource*> sources;
  for (const Bitmap& page : pages) sources.push_back(page.get());
  IZV_MemoryStream* stream = ZV_CreateMemoryStream(true);
  if (!stream) {
    std::fprintf(stderr, "decode_image: no memory for %s\n", out);
    return 1;
  }
  CCodec_ImageAttributes attributes;
  // Every page gets the same attributes: 96 per inch, and the program's name as author.
  attributes.x_resolution = attributes.y_resolution = 96;
  attributes.resolution_unit = kCodecUnitInch;
  attributes.author = "decode_image";
  // One attribute pointer per page, all pointing to the same record.
  const std::vector<const CCodec_ImageAttributes*> records(sources.size(), &attributes);
  // The pages are encoded into the memory stream first, and its buffer is then written to the file
  // in one go.
  bool ok = set->GetTiffModule()->EncodeFrames(static_cast<IZV_FileWrite*>(stream), sources.data(),
                                               static_cast<int32_t>(sources.size()), records.data());
  if (!ok) std::fprintf(stderr, "decode_image: the TIFF module could not write %s\n", out);
  ok = ok && WriteOutput(out, std::string_view(reinterpret_cast<const char*>(stream->GetBuffer()),
                                               static_cast<size_t>(stream->GetSize())));
  // The stream is released once through its read interface, whatever the outcome.
  static_cast<IZV_FileRead*>(stream)->Release();
  if (!ok) return 1;
  std::printf("  written: %s, %zu pages\n", out, sources.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // --help or -h anywhere among the arguments wins over everything else.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (argc >= 2 && std::strcmp(argv[1], "--pages") == 0) {
    if (argc < 4) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    std::unique_ptr<CCodec_ModuleSet, ModuleSetDeleter> set(CCodec_ModuleSet::Create());
    // argv[2] is the output and the rest are inputs; argc >= 4 guarantees at least one input.
    return set ? WritePages(set.get(), argv[2], argc - 3, argv + 3) : 1;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The check comes before the input is read, so an output that names the input is never written
  // at all.
  if (!NotAnInput(argv[2], {argv[1]})) return 1;
  std::vector<uint8_t> data;
  if (!ReadWhole(argv[1], &data)) return 1;
  std::unique_ptr<CCodec_ModuleSet, ModuleSetDeleter> set(CCodec_ModuleSet::Create());
  if (!set) return 1;
  std::printf("%s: %zu bytes\n", argv[1], data.size());
  // Flushing here puts this line before any error text that follows on stderr.
  std::fflush(stdout);
  CCodec_ImageExtras extras;
  CCodec_ImageAttributes attributes;
  attributes.extras = &extras;
  std::string out = argv[2];
  // Only a lowercase .png ending is stripped: out.png gives the stem out and frames out-0.png,
  // while out.PNG keeps its whole name and gives out.PNG-0.png.
  const std::string stem = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0 ? out.substr(0, out.size() - 4) : out;
  // Each frame is written as it is decoded, so a file of many frames never
  // holds more than one.
  int written = 0;
  bool failed = false;
  const Sink write = [&](Bitmap frame, bool several) {
    // Attributes are printed once, at the first frame, after the decoder has filled them.
    if (written == 0) PrintAttributes(attributes);
    const std::string path = several ? stem + "-" + std::to_string(written) + ".png" : out;
    uint8_t* png = nullptr;
    uint32_t size = 0;
    if (!set->GetPngModule()->EncodeToMemory(frame.get(), &png, &size, false, &attributes)) {
      std::fprintf(stderr, "decode_image: cannot encode %s: %s\n", path.c_str(), set->GetPngModule()->GetLastError());
      failed = true;
      return false;
    }
    // Each frame name is checked against the input again, since a generated name differs from OUT.
    const bool ok = NotAnInput(path, {argv[1]}) && WriteOutput(path, std::string_view(reinterpret_cast<char*>(png), size));
    // The encoded buffer is released whether or not the write succeeded.
    ZV_Release(png, 0);
    if (!ok) {
      failed = true;
      return false;
    }
    std::printf("  written: %s\n", path.c_str());
    std::fflush(stdout);
    ++written;
    return true;
  };
  bool damaged = false;
  // Exit is 1 when nothing was decoded, a write failed, or a frame was damaged, even if some
  // frames were written.
  if (DecodeAny(set.get(), data, attributes, false, write, &damaged) == 0 || failed || damaged) return 1;
  return 0;
}
