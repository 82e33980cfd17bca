/*
 * Reads and writes TIFF images for the codec module by running libtiff through callbacks over the
 * core's read and write streams. Open builds a context whose position field is the single cursor
 * shared by the read, write and seek callbacks. Close tears down the libtiff handle, any colour
 * transform and the context itself. Decoding needs LoadFrameInfo first, which selects the
 * directory, reports the frame's size and attributes and builds the CMYK transform. DecodeFrame
 * then tries direct readers before libtiff's RGBA reader, or reads 1-, 8- and 24-bit bitmaps row
 * by row. Encoding sets each frame's tags, writes its rows and directory, and counts frames to
 * number pages.
 */
#include "codec/tiff_module.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <new>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "codec/image_attributes.h"
#include "codec/rgb_rows.h"
#include "core/stream.h"
#include "graphics/dib.h"

// State handed to libtiff as its client handle, so every I/O callback reaches the streams and the
// shared cursor through it. It is built with placement new on the core heap, so it must be torn
// down by Close and never by delete.
struct CCodec_TiffContext {
  IZV_FileRead* read_stream = nullptr;
  IZV_FileWrite* write_stream = nullptr;
  // Byte offset where the next read or write lands. Seek sets it and reads or writes advance it;
  // it is kept no larger than kMaxOffset.
  uint64_t position = 0;
  TIFF* tiff = nullptr;
  IccTransform* transform = nullptr;  // for the CMYK samples of the selected frame
  ICodec_IccModule* icc_module = nullptr;
  // Frame count the encoder was created for; WriteFrame uses it with frames_written to choose the
  // page tags.
  int32_t total_frames = 0;
  int32_t frames_written = 0;
  // True when the context has no write stream; StreamSize uses it to pick which stream's size to
  // report.
  bool reading = true;
};

namespace {

// Resolutions are whatever floats the file holds: out-of-range values saturate.
int32_t RoundResolution(float resolution) {
  // Adding 0.5 and then truncating rounds half up for positive values: 299.6 becomes 300.1, which
  // gives 300. A negative value such as -2.7 becomes -2.2, which truncates to -2.
  const float rounded = resolution + 0.5f;
  // NaN fails every comparison below, so it is caught first and turned into 0.
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483648.0f) return INT32_MAX;
  if (rounded <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// Stream positions are passed to ReadBlockAt and WriteBlockAt as int32_t, so seeks and writes are
// kept within INT32_MAX.
constexpr uint64_t kMaxOffset = 0x7FFFFFFF;
// 256 MiB cap on any one libtiff allocation, set in Open, so a bad header cannot make libtiff
// request a huge buffer.
constexpr tmsize_t kMaxSingleAllocation = 256 << 20;

tmsize_t TiffIo_Read(thandle_t handle, void* buffer, tmsize_t size) {
  auto* context = static_cast<CCodec_TiffContext*>(handle);
  // A writing context may have no read stream (see CreateEncoder), so reads then yield 0 bytes,
  // which libtiff treats as end of data.
  if (!context->read_stream || size < 0) return 0;
  const int64_t stream_size = context->read_stream->GetSize();
  if (context->position >= static_cast<uint64_t>(stream_size)) return 0;
  // A read that reaches past the end gives what there is.
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), stream_size - context->position);
  // A failed block read returns 0 and leaves the cursor where it was.
  if (!count || !context->read_stream->ReadBlockAt(buffer, static_cast<int32_t>(context->position), count)) return 0;
  context->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffIo_Write(thandle_t handle, void* data, tmsize_t size) {
  auto* context = static_cast<CCodec_TiffContext*>(handle);
  if (!context->write_stream || size <= 0) return 0;
  // A write whose end would pass kMaxOffset is refused whole, not cut short.
  if (context->position + static_cast<uint64_t>(size) > kMaxOffset) return 0;
  if (!context->write_stream->WriteBlockAt(data, static_cast<int32_t>(context->position), static_cast<size_t>(size))) {
    return 0;
  }
  context->position += static_cast<uint64_t>(size);
  return size;
}

int64_t StreamSize(CCodec_TiffContext* context) {
  // A reading context always has a read stream, because Open sets reading only when no write
  // stream was given.
  return context->reading ? context->read_stream->GetSize() : context->write_stream->GetSize();
}

toff_t TiffIo_Seek(thandle_t handle, toff_t offset, int whence) {
  auto* context = static_cast<CCodec_TiffContext*>(handle);
  const auto signed_offset = static_cast<int64_t>(offset);
  int64_t target = 0;
  switch (whence) {
    case SEEK_SET: target = signed_offset; break;
    // With SEEK_END on a 100-byte stream and an offset of -10, the target is 90.
    case SEEK_CUR: target = static_cast<int64_t>(context->position) + signed_offset; break;
    // From the end the offset adds, as lseek has it.
    case SEEK_END: target = StreamSize(context) + signed_offset; break;
    default: return static_cast<toff_t>(-1);
  }
  // libtiff reads (toff_t)-1 as a failed seek. The cursor only moves when the target lies in the
  // range 0 to kMaxOffset.
  if (target < 0 || static_cast<uint64_t>(target) > kMaxOffset) return static_cast<toff_t>(-1);
  context->position = static_cast<uint64_t>(target);
  return context->position;
}

toff_t TiffIo_Size(thandle_t handle) { return static_cast<toff_t>(StreamSize(static_cast<CCodec_TiffContext*>(handle))); }
// The context does not release the streams, so closing the libtiff handle leaves them to their
// owner.
int TiffIo_Close(thandle_t) { return 0; }
// Returning 0 declines memory mapping, so libtiff does all its I/O through the read and seek
// callbacks.
int TiffIo_Map(thandle_t, void**, toff_t*) { return 0; }
void TiffIo_Unmap(thandle_t, void*, toff_t) {}

// libtiff's messages stay inside: the results tell the caller.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

CCodec_TiffContext* Open(const char* mode, IZV_FileRead* read_stream, IZV_FileWrite* write_stream,
                         ICodec_IccModule* icc_module) {
  // The memory comes from the core heap, so it must be released with ZV_Release after the
  // destructor has run, as Close and the failure branch below do.
  void* block = ZV_Allocate(1, sizeof(CCodec_TiffContext), ZV_ALLOC_MAY_FAIL);
  if (!block) return nullptr;
  auto* context = new (block) CCodec_TiffContext;
  context->read_stream = read_stream;
  context->write_stream = write_stream;
  context->icc_module = icc_module;
  // An encoder may pass both streams; the presence of a write stream alone decides the mode.
  context->reading = write_stream == nullptr;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // If the options cannot be allocated, the handle stays null and the context is freed below.
  if (options) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    // The context itself is the client handle that each TiffIo_ callback casts back.
    context->tiff = TIFFClientOpenExt("Tiff Image", mode, context, TiffIo_Read, TiffIo_Write, TiffIo_Seek,
                                      TiffIo_Close, TiffIo_Size, TiffIo_Map, TiffIo_Unmap, options);
    TIFFOpenOptionsFree(options);
  }
  if (!context->tiff) {
    context->~CCodec_TiffContext();
    ZV_Release(context, 0);
    return nullptr;
  }
  return context;
}

void Close(CCodec_TiffContext* context) {
  if (!context) return;
  // The transform is destroyed through the module that created it, so it is kept only when
  // icc_module is set.
  if (context->transform && context->icc_module) context->icc_module->DestroyTransform(context->transform);
  if (context->tiff) TIFFClose(context->tiff);
  context->~CCodec_TiffContext();
  ZV_Release(context, 0);
}

// A copy on the core heap under the tag in the extras' image tags.
void StoreTag(CCodec_ImageExtras* extras, uint32_t tag, const void* value, size_t size) {
  void* copy = ZV_Allocate(1, size, ZV_ALLOC_MAY_FAIL);
  if (!copy) return;
  std::memcpy(copy, value, size);
  // When the extras do not accept the value, the copy is freed here; otherwise the extras hold it.
  if (!extras->SetTagValue(extras->GetImageTags(), tag, copy)) ZV_Release(copy, 0);
}

void StoreText(CCodec_ImageExtras* extras, TIFF* tiff, uint32_t tag) {
  const char* text = nullptr;
  // The stored size includes the terminating NUL, so the copy is a complete C string.
  if (TIFFGetField(tiff, tag, &text) && text) StoreTag(extras, tag, text, std::strlen(text) + 1);
}

bool IsCmyk(TIFF* tiff, uint16_t samples, uint16_t bits) {
  uint16_t photometric = 0, inks = INKSET_CMYK;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  // A missing InkSet tag counts as CMYK, because inks starts at INKSET_CMYK and the defaulted
  // getter leaves it so.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
  // Only 8-bit separated images with at least four samples per pixel qualify; the first four
  // samples are taken as C, M, Y, K.
  return photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && samples >= 4 && bits == 8;
}

// The kind of alpha of an RGB frame: 0 none, else its ExtraSamples value.
uint16_t RgbAlpha(TIFF* tiff) {
  uint16_t photometric = 0, count = 0;
  uint16_t* extra = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB ||
      !TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) || !count || !extra) {
    return 0;
  }
  // Only the first extra sample is checked. A value that is neither associated nor unassociated
  // alpha counts as no alpha.
  return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA ? extra[0] : 0;
}

// The first four 8-bit samples of each pixel into the 32-bit bitmap as
// stored, from strips or tiles of contiguous samples.
bool ReadFourSamples(TIFF* tiff, CZV_DIBitmap* bitmap, uint16_t samples) {
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  // Separate planes would need one read per sample, so only interleaved data is handled here and
  // the caller falls back on false.
  if (planar != PLANARCONFIG_CONTIG) return false;
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  // Untiled images are treated as tiles one row high and the full width wide, so the same loop
  // reads one scanline per step.
  uint32_t tile_width = static_cast<uint32_t>(width), tile_height = 1;
  const bool tiled = TIFFIsTiled(tiff);
  if (tiled && (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width) ||
                !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height) || !tile_width || !tile_height)) {
    return false;
  }
  const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFScanlineSize(tiff);
  // The buffer must hold a whole tile of samples-wide pixels, because the copy below strides by
  // tile_width times samples.
  if (size < static_cast<tmsize_t>(tile_width) * tile_height * samples) return false;
  auto* block = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size), 1, ZV_ALLOC_MAY_FAIL));
  bool ok = block != nullptr;
  for (uint32_t top = 0; ok && top < static_cast<uint32_t>(height); top += tile_height) {
    for (uint32_t left = 0; ok && left < static_cast<uint32_t>(width); left += tile_width) {
      ok = tiled ? TIFFReadTile(tiff, block, left, top, 0, 0) >= 0 : TIFFReadScanline(tiff, block, top, 0) >= 0;
      // Tiles at the right and bottom edges can reach past the image, so only their in-image rows
      // and columns are copied.
      const uint32_t rows = std::min(tile_height, static_cast<uint32_t>(height) - top);
      const uint32_t columns = std::min(tile_width, static_cast<uint32_t>(width) - left);
      for (uint32_t y = 0; ok && y < rows; ++y) {
        uint8_t* out = bitmap->GetWritableScanline(static_cast<int32_t>(top + y)) + static_cast<size_t>(left) * 4;
        const uint8_t* in = block + static_cast<size_t>(y) * tile_width * samples;
        // Each pixel's first four bytes are copied and any further samples are skipped by the
        // stride, so a five-sample pixel still yields four bytes.
        for (uint32_t x = 0; x < columns; ++x) std::memcpy(out + x * 4, in + static_cast<size_t>(x) * samples, 4);
      }
    }
  }
  ZV_Release(block, 0);
  return ok;
}

// CMYK read and converted here (the distribution's libtiff converts CMYK its
// own way): through the frame's profile, else the built-in grid.
bool DecodeCmyk(CCodec_TiffContext* context, CZV_DIBitmap* bitmap, uint16_t samples) {
  // After this read, each bitmap pixel holds raw C, M, Y, K bytes, which the loop below overwrites
  // row by row.
  if (!ReadFourSamples(context->tiff, bitmap, samples)) return false;
  const int32_t width = bitmap->GetWidth();
  // A separate three-byte-per-pixel row buffer is needed because each row is converted from itself
  // into itself.
  auto* bgr = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(width), 3, ZV_ALLOC_MAY_FAIL));
  if (!bgr) return false;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    // LoadFrameInfo builds the transform when the frame has four samples and an ICC profile;
    // otherwise the built-in conversion is used.
    if (context->transform && context->icc_module) {
      context->icc_module->TranslateScanline(context->transform, bgr, row, width);
    } else {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + x * 4;
        // The built-in converter's red, green and blue results go into bytes 2, 1 and 0, which
        // puts the buffer in B, G, R order.
        Codec_CmykToRgb(p[0], p[1], p[2], p[3], bgr[x * 3 + 2], bgr[x * 3 + 1], bgr[x * 3]);
      }
    }
    for (int32_t x = 0; x < width; ++x) {
      std::memcpy(row + x * 4, bgr + x * 3, 3);
      // CMYK has no alpha, so every pixel becomes opaque.
      row[x * 4 + 3] = 255;
    }
  }
  ZV_Release(bgr, 0);
  return true;
}

// 8-bit RGB with unassociated alpha, copied as stored: libtiff's RGBA reader
// would premultiply it, and the bitmaps hold straight alpha.
bool DecodeStraightRgba(TIFF* tiff, CZV_DIBitmap* bitmap, uint16_t samples) {
  if (!ReadFourSamples(tiff, bitmap, samples)) return false;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    // The stored order is R, G, B, A; swapping bytes 0 and 2 gives the bitmap's B, G, R, A while
    // leaving alpha as stored.
    for (int32_t x = 0; x < bitmap->GetWidth(); ++x) std::swap(row[x * 4], row[x * 4 + 2]);
  }
  return true;
}

// Strips of 8-bit R, G, B decoded by libtiff and spread straight into the
// 32-bit bitmap's rows as B, G, R, 255: what libtiff's RGBA reader gives
// after the channel swap, without its raster pass and the swap pass.
// kNotApplicable for any other layout.
enum class StripResult { kDone, kFailed, kNotApplicable };

StripResult DecodeRgbStrips(TIFF* tiff, CZV_DIBitmap* bitmap, uint16_t samples, uint16_t bits) {
  uint16_t planar = PLANARCONFIG_CONTIG, photometric = 0, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (samples != 3 || bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
      TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB) {
    return StripResult::kNotApplicable;
  }
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  uint32_t rows_per_strip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  const tmsize_t scanline = TIFFScanlineSize(tiff);
  // The scanline must hold at least width times three bytes, because Codec_RgbToBgra reads three
  // bytes per pixel.
  if (rows_per_strip == 0 || scanline < static_cast<tmsize_t>(width) * 3) return StripResult::kNotApplicable;
  // Strips taller than the image are capped at its height, so the buffer never exceeds one image's
  // worth of rows.
  const uint32_t strip_rows = std::min(rows_per_strip, static_cast<uint32_t>(height));
  const uint64_t strip_bytes = static_cast<uint64_t>(strip_rows) * static_cast<uint64_t>(scanline);
  if (strip_bytes > ZV_MAX_ALLOCATION_SIZE) return StripResult::kNotApplicable;
  auto* strip = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(strip_bytes), 1, ZV_ALLOC_MAY_FAIL));
  if (!strip) return StripResult::kFailed;
  bool ok = true;
  // For a height of 100 with 16 rows per strip, strips start at rows 0, 16, up to 96, and the last
  // one decodes only 4 rows.
  for (uint32_t top = 0; ok && top < static_cast<uint32_t>(height); top += strip_rows) {
    const uint32_t rows = std::min(strip_rows, static_cast<uint32_t>(height) - top);
    const tmsize_t wanted = static_cast<tmsize_t>(rows) * scanline;
    // The decoded byte count must equal the rows asked for; a short or failed strip stops the loop
    // and reports kFailed, with no fallback.
    ok = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), strip, wanted) == wanted;
    for (uint32_t y = 0; ok && y < rows; ++y) {
      Codec_RgbToBgra(strip + static_cast<size_t>(y) * static_cast<size_t>(scanline),
                      bitmap->GetWritableScanline(static_cast<int32_t>(top + y)), width);
    }
  }
  ZV_Release(strip, 0);
  return ok ? StripResult::kDone : StripResult::kFailed;
}

// The 1-bit, 8-bit and 24-bit bitmap paths: an image of exactly the layout
// the bitmap holds, read row by row.
bool DecodeScanlines(TIFF* tiff, CZV_DIBitmap* bitmap, uint16_t samples, uint16_t bits) {
  const int32_t bpp = bitmap->GetBPP();
  uint16_t planar = PLANARCONFIG_CONTIG, photometric = 0;
  if (TIFFIsTiled(tiff) || !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
      planar == PLANARCONFIG_SEPARATE || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return false;
  }
  // Only these three layouts match a bitmap byte for byte (4-bit palette indices are widened
  // below). Anything else returns false with the bitmap untouched.
  const bool layout = (bpp == 1 && samples == 1 && bits == 1 && photometric == PHOTOMETRIC_PALETTE) ||
                      (bpp == 8 && samples == 1 && (bits == 4 || bits == 8) && photometric == PHOTOMETRIC_PALETTE) ||
                      (bpp == 24 && samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB);
  if (!layout) return false;
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
    // The colormap has 1 << bits entries, so 2, 16 or 256 here.
    for (int32_t i = 0; i < (1 << bits); ++i) {
      // TIFF colormap entries are 16-bit; the top byte of each is kept. For example, 0xFF00
      // becomes 0xFF, and each palette entry is made opaque.
      bitmap->SetPaletteColour(i, 0xFF000000u | (red[i] >> 8) << 16 | (green[i] >> 8) << 8 | blue[i] >> 8);
    }
  }
  const int32_t width = bitmap->GetWidth();
  const tmsize_t size = TIFFScanlineSize(tiff);
  // The bytes one row needs, rounded up: width 10 at 1 sample of 1 bit needs (10 + 7) / 8 = 2
  // bytes.
  const tmsize_t needed = (static_cast<tmsize_t>(width) * samples * bits + 7) / 8;
  if (size < needed) return false;
  auto* row = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size), 1, ZV_ALLOC_MAY_FAIL));
  if (!row) {
    TIFFErrorExtR(tiff, TIFFFileName(tiff), "No space for scanline buffer");
    return false;
  }
  bool ok = true;
  for (int32_t y = 0; ok && y < bitmap->GetHeight(); ++y) {
    if (TIFFReadScanline(tiff, row, static_cast<uint32_t>(y), 0) < 0) {
      ok = false;
      break;
    }
    uint8_t* out = bitmap->GetWritableScanline(y);
    if (bits == 4) {
      // Two indices share each byte, high nibble first: x = 2 reads row[1] >> 4, and x = 3 reads
      // row[1] & 0x0F.
      for (int32_t x = 0; x < width; ++x) out[x] = x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    } else if (bpp == 24) {
      for (int32_t x = 0; x < width; ++x) {
        // The file stores R, G, B and the 24-bit bitmap holds B, G, R, so bytes 0 and 2 trade
        // places.
        out[x * 3] = row[x * 3 + 2];
        out[x * 3 + 1] = row[x * 3 + 1];
        out[x * 3 + 2] = row[x * 3];
      }
    } else {
      std::memcpy(out, row, static_cast<size_t>(needed));
    }
  }
  ZV_Release(row, 0);
  return ok;
}

}  // namespace

CCodec_TiffContext* CCodec_TiffModule::CreateDecoder(IZV_FileRead* stream) {
  return stream ? Open("r", stream, nullptr, icc_module_) : nullptr;
}

int32_t CCodec_TiffModule::GetFrameCount(CCodec_TiffContext* context, int32_t* count) {
  // libtiff counts directories by walking the chain from the start of the file.
  const int32_t frames = static_cast<int32_t>(TIFFNumberOfDirectories(context->tiff));
  if (count) *count = frames;
  return frames;
}

bool CCodec_TiffModule::LoadFrameInfo(CCodec_TiffContext* context, int32_t frame, int32_t* width, int32_t* height,
                                      int32_t* components, int32_t* bits_per_component,
                                      CCodec_ImageAttributes* attributes) {
  // Selecting the directory here is what DecodeFrame later reads from, so this call must come
  // before decoding a frame.
  if (frame < 0 || !TIFFSetDirectory(context->tiff, static_cast<tdir_t>(frame))) return false;
  TIFF* tiff = context->tiff;
  // Any transform from a previously selected frame is dropped, because it belongs to that frame's
  // profile.
  if (context->transform && context->icc_module) context->icc_module->DestroyTransform(context->transform);
  context->transform = nullptr;
  uint32_t image_width = 0, image_height = 0, rows_per_strip = 0;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image_width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image_height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  if (width) *width = static_cast<int32_t>(std::min<uint32_t>(image_width, 0x7FFFFFFF));
  if (height) *height = static_cast<int32_t>(std::min<uint32_t>(image_height, 0x7FFFFFFF));
  if (components) *components = samples;
  if (bits_per_component) *bits_per_component = bits;
  if (attributes) {
    uint16_t unit = 0;
    // The stored unit is one less than TIFF's code, so none, inch and centimetre become 0, 1 and
    // 2. An absent tag counts as inches.
    attributes->resolution_unit = TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) ? static_cast<uint16_t>(unit - 1)
                                                                                     : uint16_t{kCodecUnitInch};
    if (CCodec_ImageExtras* extras = attributes->extras) {
      // The extras are emptied first, so tags from a previously loaded frame do not carry over.
      extras->Clear();
      uint16_t orientation = 0;
      if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) && orientation) {
        StoreTag(extras, TIFFTAG_ORIENTATION, &orientation, sizeof(orientation));
      }
      float resolution = 0;
      // Resolutions of zero are neither stored nor rounded, which leaves the attribute as the
      // caller had it.
      if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) && resolution != 0) {
        StoreTag(extras, TIFFTAG_XRESOLUTION, &resolution, sizeof(resolution));
        attributes->x_resolution = RoundResolution(resolution);
      }
      resolution = 0;
      if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resolution) && resolution != 0) {
        StoreTag(extras, TIFFTAG_YRESOLUTION, &resolution, sizeof(resolution));
        attributes->y_resolution = RoundResolution(resolution);
      }
      StoreText(extras, tiff, TIFFTAG_IMAGEDESCRIPTION);
      StoreText(extras, tiff, TIFFTAG_MAKE);
      StoreText(extras, tiff, TIFFTAG_MODEL);
    }
  }
  uint32_t profile_size = 0;
  const uint8_t* profile = nullptr;
  // Only four-sample frames with an embedded profile get a transform. If CreateTransformToSrgb
  // fails, transform stays null and DecodeCmyk uses the built-in conversion.
  if (samples == 4 && icc_module_ && TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profile_size, &profile) && profile) {
    context->transform = icc_module_->CreateTransformToSrgb(profile, profile_size, 4, 0, 0);
  }
  // The rows-per-strip tag is capped at the image height, so the strip readers see a count no
  // larger than the image.
  if (image_height < rows_per_strip) TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, image_height);
  return true;
}

bool CCodec_TiffModule::DecodeFrame(CCodec_TiffContext* context, CZV_DIBitmap* bitmap) {
  TIFF* tiff = context->tiff;
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  // The bitmap must match the selected frame's size exactly, so a bitmap sized for another frame
  // is refused.
  if (!bitmap || !width || !height || static_cast<uint32_t>(bitmap->GetWidth()) != width ||
      static_cast<uint32_t>(bitmap->GetHeight()) != height) {
    return false;
  }
  if (bitmap->GetBPP() == 32) {
    // Each path returns only when it succeeds; a failed CMYK or straight-alpha read falls through
    // to the next path.
    if (IsCmyk(tiff, samples, bits) && DecodeCmyk(context, bitmap, samples)) return true;
    const uint16_t alpha = RgbAlpha(tiff);
    if (alpha == EXTRASAMPLE_UNASSALPHA && bits == 8 && samples >= 4 && DecodeStraightRgba(tiff, bitmap, samples)) {
      return true;
    }
    if (!alpha) {
      const StripResult strips = DecodeRgbStrips(tiff, bitmap, samples, bits);
      // Once the strip path applies, its result is final, because it may already have filled part
      // of the bitmap.
      if (strips != StripResult::kNotApplicable) return strips == StripResult::kDone;
    }
    // The RGBA reader fills width times height packed 32-bit pixels in one run, so the bitmap's
    // rows must be contiguous with no padding.
    if (bitmap->GetPitch() != static_cast<int32_t>(width) * 4 || !bitmap->GetPixelBuffer()) return false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    auto* raster = reinterpret_cast<uint32_t*>(bitmap->GetPixelBuffer());
    // The final argument makes the reader stop at the first error rather than return a partly
    // filled image.
    if (TIFFReadRGBAImageOriented(tiff, width, height, raster, orientation, 1)) {
      uint8_t* bytes = bitmap->GetPixelBuffer();
      for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height; ++i) {
        uint8_t* pixel = bytes + i * 4;
        // This swap turns the reader's R-first byte order into the bitmap's B-first order.
        std::swap(pixel[0], pixel[2]);
        // The reader gives RGB with alpha premultiplied; the bitmap's alpha
        // is straight.
        if (alpha && pixel[3] && pixel[3] != 255) {
          // Colour is divided by alpha with rounding and capped at 255. For example, 64 at alpha
          // 128 gives (16320 + 64) / 128 = 128.
          for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::min(255, (pixel[c] * 255 + pixel[3] / 2) / pixel[3]));
        }
      }
      return true;
    }
    return false;
  }
  return DecodeScanlines(tiff, bitmap, samples, bits);
}

void CCodec_TiffModule::DestroyDecoder(CCodec_TiffContext* context) { Close(context); }

CCodec_TiffContext* CCodec_TiffModule::CreateEncoder(IZV_FileWrite* stream, int32_t total) {
  if (!stream) return nullptr;
  // libtiff reads back the previous directory to link the next one: the
  // file streams and memory streams can be read where they were written.
  CCodec_TiffContext* context = Open("w", dynamic_cast<IZV_FileStream*>(stream), stream, icc_module_);
  // total sets which page tags WriteFrame writes: 1 means a single image, and more means numbered
  // pages.
  if (context) context->total_frames = total;
  return context;
}

namespace {

bool WriteResolution(TIFF* tiff, const CCodec_ImageAttributes* attributes) {
  uint16_t unit = RESUNIT_INCH;
  float x = 72, y = 72;
  // A resolution of -1 on either axis means the values come from the extras, with 72 per inch
  // wherever they are missing.
  if (attributes->x_resolution == -1 || attributes->y_resolution == -1) {
    void* value = nullptr;
    CCodec_ImageExtras* extras = attributes->extras;
    if (extras && extras->Lookup(TIFFTAG_RESOLUTIONUNIT, value) && value) {
      // The extras hold the unit one below TIFF's code, the same scale as LoadFrameInfo's
      // resolution_unit, so 1 is added back.
      unit = static_cast<uint16_t>(*static_cast<uint16_t*>(value) + 1);
    }
    if (extras && extras->Lookup(TIFFTAG_XRESOLUTION, value) && value) x = *static_cast<float*>(value);
    if (extras && extras->Lookup(TIFFTAG_YRESOLUTION, value) && value) y = *static_cast<float*>(value);
  } else {
    x = static_cast<float>(attributes->x_resolution);
    y = static_cast<float>(attributes->y_resolution);
    switch (attributes->resolution_unit) {
      case kCodecUnitNone: unit = RESUNIT_NONE; break;
      case kCodecUnitInch: unit = RESUNIT_INCH; break;
      case kCodecUnitCentimetre: unit = RESUNIT_CENTIMETER; break;
      default:  // per metre, which TIFF lacks: per centimetre
        unit = RESUNIT_CENTIMETER;
        // For example, 3780 per metre becomes 37.8 per centimetre.
        x /= 100;
        y /= 100;
        break;
    }
  }
  return TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, unit) && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, x) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, y);
}

bool WriteFrame(CCodec_TiffContext* context, const CZV_DIBSource* bitmap, const CCodec_ImageAttributes* attributes) {
  TIFF* tiff = context->tiff;
  const int32_t bpp = bitmap->GetBPP();
  if (!bitmap || bitmap->IsAlphaMask() || (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32)) return false;
  // Every format other than 1 bit per pixel is written as 8-bit samples, so 8, 24 and 32 bpp give
  // 1, 3 and 4 samples.
  const uint16_t bits = bpp == 1 ? 1 : 8;
  const uint16_t samples = static_cast<uint16_t>(bpp / bits);
  const bool palette = bpp <= 8 && bitmap->GetPalette();
  uint16_t photometric = bpp <= 8 ? (palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK) : PHOTOMETRIC_RGB;
  // A 32-bit CMYK bitmap is written as separated data with its bytes in stored order and no
  // channel swap.
  if (bitmap->IsCmyk() && bpp == 32) photometric = PHOTOMETRIC_SEPARATED;
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap->GetWidth())) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap->GetHeight())) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  if (photometric == PHOTOMETRIC_RGB && bpp == 32) {
    // Straight alpha is unassociated; a fourth byte without alpha is
    // unspecified data.
    const uint16_t extra = bitmap->HasAlpha() ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_UNSPECIFIED;
    ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (photometric == PHOTOMETRIC_SEPARATED) ok = ok && TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  ok = ok && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
       TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
       TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  if (ok && attributes) {
    ok = WriteResolution(tiff, attributes);
    if (ok && !attributes->author.IsEmpty()) ok = TIFFSetField(tiff, TIFFTAG_SOFTWARE, attributes->author.c_str());
    if (ok && attributes->time[0]) {
      char time[20] = {};
      // Up to 19 characters are copied into a zeroed buffer, so the DateTime value is always
      // terminated; this matches the TIFF DateTime length.
      std::memcpy(time, attributes->time, sizeof(time) - 1);
      ok = TIFFSetField(tiff, TIFFTAG_DATETIME, time);
    }
  }
  if (ok && palette) {
    const int32_t entries = 1 << bits;
    uint16_t map[3][256] = {};
    for (int32_t i = 0; i < entries; ++i) {
      const uint32_t colour = bitmap->GetPalette()[i];
      // Each 8-bit channel is scaled to 16 bits by multiplying by 256, so 0xFF becomes 0xFF00,
      // which the reader turns back into 0xFF.
      map[0][i] = static_cast<uint16_t>((colour >> 16 & 0xFF) * 256);
      map[1][i] = static_cast<uint16_t>((colour >> 8 & 0xFF) * 256);
      map[2][i] = static_cast<uint16_t>((colour & 0xFF) * 256);
    }
    ok = TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
  }
  // A single-image file gets subfile type 0 and no page number. For a three-frame file, the second
  // frame is written as page 2 of 3.
  if (ok && context->total_frames == 1) {
    ok = TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  } else if (ok && context->frames_written < context->total_frames) {
    ok = TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
         TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(context->frames_written + 1),
                      static_cast<uint16_t>(context->total_frames));
  }
  if (ok && bpp == 1) {
    // 1-bit frames use PackBits; every other depth uses LZW with horizontal differencing.
    ok = TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  } else if (ok) {
    ok = TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
         TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  if (!ok) return false;
  const auto pitch = static_cast<size_t>(bitmap->GetPitch());
  // Each row is copied into a work buffer because the source scanline is const and may need its
  // channels swapped.
  auto* row = static_cast<uint8_t*>(ZV_Allocate(pitch, 1, ZV_ALLOC_MAY_FAIL));
  if (!row) return false;
  const bool swap = bpp > 8 && photometric == PHOTOMETRIC_RGB;
  for (int32_t y = 0; ok && y < bitmap->GetHeight(); ++y) {
    const uint8_t* source = bitmap->GetScanline(y);
    if (!source) {
      ok = false;
      break;
    }
    std::memcpy(row, source, pitch);
    if (swap) {
      // RGB bitmaps hold B, G, R; TIFF wants R, G, B, so bytes 0 and 2 of each 3- or 4-byte pixel
      // trade places.
      for (int32_t x = 0; x < bitmap->GetWidth(); ++x) std::swap(row[x * (bpp / 8)], row[x * (bpp / 8) + 2]);
    }
    ok = TIFFWriteScanline(tiff, row, static_cast<uint32_t>(y), 0) >= 0;
  }
  ZV_Release(row, 0);
  // The directory is written only after every row, which ends this frame so the next one starts a
  // new directory.
  return ok && TIFFWriteDirectory(tiff);
}

}  // namespace

bool CCodec_TiffModule::EncodeFrame(CCodec_TiffContext* context, const CZV_DIBSource* bitmap,
                                    const CCodec_ImageAttributes* attributes) {
  if (!context) return false;
  // On failure the context is closed and freed here, so the caller must not use it again or pass
  // it to DestroyEncoder.
  if (!bitmap || !WriteFrame(context, bitmap, attributes)) {
    Close(context);
    return false;
  }
  ++context->frames_written;
  return true;
}

void CCodec_TiffModule::DestroyEncoder(CCodec_TiffContext* context) { Close(context); }

bool CCodec_TiffModule::EncodeFrames(IZV_FileWrite* stream, const CZV_DIBSource* const* bitmaps, int32_t count,
                                     const CCodec_ImageAttributes* const* attributes) {
  CCodec_TiffContext* context = CreateEncoder(stream, count);
  if (!context) return false;
  for (int32_t i = 0; i < count; ++i) {
    // A failed frame has already closed the context inside EncodeFrame, so returning is enough.
    // attributes may be null as a whole, in which case no frame gets attributes.
    if (!EncodeFrame(context, bitmaps[i], attributes ? attributes[i] : nullptr)) return false;
  }
  // Closing the context runs TIFFClose, which finishes the file.
  Close(context);
  return true;
}
