/*
 * Implements the PNG module: decoders opened over streams, buffers and files, bitmaps encoded
 * through libpng's write interface, and progressive decoding of data the caller feeds in. Every
 * path reports into the module's single last_error_ buffer through the support helpers. Encoding
 * keeps its libpng structures and palette in an EncodeJob, which EncodeToStream frees whether
 * EncodeBitmap returns normally or through a libpng error. Progressive reading wraps libpng's push
 * decoder: StartProgressive registers HeaderCallback and RowCallback, FeedInput pushes bytes, and
 * those callbacks forward to the user's callbacks on the module with the context given at the
 * start.
 */
#include "codec/png_module.h"

#include <csetjmp>
#include <cstring>

#include "codec/image_attributes.h"
#include "codec/png_decoder.h"
#include "codec/png_support.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "graphics/dib.h"

// The progressive context: one allocation, owned by the caller from
// StartProgressive to FinishProgressive.
struct CCodec_PngProgressive {
  png_structp png;
  png_infop info;
  // Lets the libpng callbacks reach the user's callbacks stored on the module.
  CCodec_PngModule* module;
  // Passed unchanged as the first argument of each user callback.
  void* context;
  void* (*allocate)(size_t count, size_t unit_size, uint32_t flags);
  // FinishProgressive frees the context through this pointer, which StartProgressive sets to
  // ZV_Release.
  void (*release)(void* block, uint32_t flags);
  // After an error libpng's structures are not used again.
  bool failed;
};

namespace {

// Heights above this are refused before the header is written.
constexpr png_uint_32 kMaxEncodedHeight = 1073741823;

// The decoder takes over the stream when owns_stream is set, so deleting it after a failed Open
// also releases the stream.
ICodec_PngDecoder* OpenDecoder(IZV_FileRead* stream, bool owns_stream, char* error_text,
                               CCodec_ImageAttributes* attributes) {
  auto* decoder = new CCodec_PngDecoder(stream, owns_stream, error_text);
  if (!decoder) {
    if (owns_stream && stream) stream->Release();
    Codec_PngSetError(error_text, "Not Enough Memory");
    return nullptr;
  }
  if (!decoder->Open(attributes)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

// libpng's write callback; a failed write longjmps back into EncodeBitmap.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<IZV_FileWrite*>(png_get_io_ptr(png));
  if (!stream->WriteBlock(data, length)) png_error(png, "Write Error, Not Enough Buffer");
}

void FlushData(png_structp png) {
  auto* stream = static_cast<IZV_FileWrite*>(png_get_io_ptr(png));
  if (!stream->Flush()) png_error(png, "Flush Error");
}

// What the encoder holds across libpng's jumps.
struct EncodeJob {
  png_structp png;
  png_infop info;
  // Allocated inside EncodeBitmap but freed by EncodeToStream, so a libpng error between the two
  // does not lose it.
  png_colorp palette;
};

// The PNG colour type and depth of a bitmap format, and whether its pixels
// carry a fourth byte to drop; false for formats PNG cannot take.
bool PngFormat(const CZV_DIBSource* bitmap, int* colour_type, int* depth, bool* drop_fourth) {
  const int32_t bpp = bitmap->GetBPP();
  *drop_fourth = false;
  // CMYK bitmaps have no PNG colour type and are refused.
  if (bitmap->IsCmyk()) return false;
  if (bpp == 1 || bpp == 8) {
    *depth = bpp;
    *colour_type = !bitmap->IsAlphaMask() && bitmap->GetPalette() ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
    return true;
  }
  *depth = 8;
  if (bpp == 24) {
    *colour_type = PNG_COLOR_TYPE_RGB;
    return true;
  }
  if (bpp == 32) {
    *colour_type = bitmap->HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    *drop_fourth = !bitmap->HasAlpha();
    return true;
  }
  return false;
}

bool EncodeBitmap(EncodeJob* job, const CZV_DIBSource* bitmap, IZV_FileWrite* stream,
                  bool interlace, const CCodec_ImageAttributes* attributes) {
  png_structp png = job->png;
  // Every png_error below lands here; the caller then destroys the structures and the palette.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, stream, WriteData, FlushData);
  int colour_type = 0;
  int depth = 0;
  bool drop_fourth = false;
  if (!PngFormat(bitmap, &colour_type, &depth, &drop_fourth)) png_error(png, "Source DIB Format Error");
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  // The unsigned cast turns a negative height into a huge value, so it is refused as well.
  if (static_cast<png_uint_32>(height) > kMaxEncodedHeight) png_error(png, "Image Too Large");
  png_set_IHDR(png, job->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colour_type,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    const int32_t entries = bitmap->GetPaletteSize();
    job->palette = static_cast<png_colorp>(ZV_Allocate(static_cast<size_t>(entries), sizeof(png_color),
                                                       ZV_ALLOC_MAY_FAIL));
    if (!job->palette) png_error(png, "Not Enough Memory");
    for (int32_t i = 0; i < entries; ++i) {
      const uint32_t argb = bitmap->GetPalette()[i];
      // Palette entries are ARGB words; only the red, green and blue bytes are written.
      job->palette[i].red = static_cast<png_byte>(argb >> 16);
      job->palette[i].green = static_cast<png_byte>(argb >> 8);
      job->palette[i].blue = static_cast<png_byte>(argb);
    }
    png_set_PLTE(png, job->info, job->palette, entries);
  }
  png_color_16 background = {};
  background.red = background.green = background.blue = 255;
  // A 1-bit grey image gets grey 1, its highest value, as the background; every other case uses
  // 255.
  background.gray = colour_type == PNG_COLOR_TYPE_GRAY && depth == 1 ? 1 : 255;
  png_set_bKGD(png, job->info, &background);
  // The extra byte keeps a terminating zero after the copied time record.
  char time[sizeof(CCodec_ImageAttributes::time) + 1] = {};
  png_text texts[2] = {};
  if (attributes) {
    // Negative resolutions are written as 0.
    const auto x = static_cast<png_uint_32>(attributes->x_resolution < 0 ? 0 : attributes->x_resolution);
    const auto y = static_cast<png_uint_32>(attributes->y_resolution < 0 ? 0 : attributes->y_resolution);
    png_set_pHYs(png, job->info, x, y,
                 attributes->resolution_unit == kCodecUnitMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    // The record's 20 bytes need not end in a zero.
    std::memcpy(time, attributes->time, sizeof(attributes->time));
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<char*>("Time");
    texts[0].text = time;
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<char*>("Author");
    texts[1].text = const_cast<char*>(attributes->author.c_str());
    png_set_text(png, job->info, texts, 2);
  }
  png_write_info(png, job->info);
  // These transformations are set after png_write_info; png_set_bgr makes libpng take the row
  // bytes in blue-green-red order.
  if (colour_type == PNG_COLOR_TYPE_RGB || colour_type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
  // On writing, the filler transformation removes the last byte of each 4-byte pixel.
  if (drop_fourth) png_set_filler(png, 0, PNG_FILLER_AFTER);
  // For an Adam7 image this is 7, and the whole bitmap is handed over once per pass, 7 times its
  // height in rows; libpng keeps only each pass's pixels.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bitmap->GetScanline(y);
      if (!row) png_error(png, "Source DIB Format Error");
      png_write_row(png, row);
    }
  }
  png_write_end(png, job->info);
  return true;
}

// The progressive callbacks.
void HeaderCallback(png_structp png, png_infop info) {
  // Runs once libpng has the header: it sets the fixed transformations, lets the user choose the
  // output colour type and gamma, then matches the file's channels to that choice.
  auto* progressive = static_cast<CCodec_PngProgressive*>(png_get_progressive_ptr(png));
  CCodec_PngModule* module = progressive->module;
  const int file_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Output always has 8 bits per component, with 16 bits stripped and smaller depths and palettes
  // expanded, which is why the user callback is told 8.
  if (depth > 8) png_set_strip_16(png);
  const bool expand = depth < 8 || file_type == PNG_COLOR_TYPE_PALETTE;
  if (expand) png_set_expand(png);
  const int passes = png_set_interlace_handling(png);
  int32_t colour_type = file_type;
  double gamma = 1.0;
  // A missing callback or a zero answer raises the error whose text FeedInput looks for.
  if (!module->header_callback ||
      !module->header_callback(progressive->context, static_cast<int32_t>(png_get_image_width(png, info)),
                               static_cast<int32_t>(png_get_image_height(png, info)), 8, passes, &colour_type,
                               &gamma)) {
    png_error(png, "Read Header Callback Error");
  }
  Codec_PngSetGamma(png, info, gamma);
  const bool file_colour = (file_type & PNG_COLOR_MASK_COLOR) != 0;
  // A tRNS chunk counts as alpha in the file.
  const bool file_alpha = (file_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Red and green are weighted 0.299 and 0.587, and blue takes the rest.
      if (file_colour) png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, 0.299, 0.587);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (file_type != PNG_COLOR_TYPE_PALETTE) png_error(png, "Not Support Output Palette Now");
      break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (!file_colour) png_set_gray_to_rgb(png);
      break;
    default:
      break;
  }
  if (colour_type & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  // Without alpha in the output any alpha is stripped; when the output wants alpha and the file
  // has none, an opaque 0xFF byte is appended after each pixel.
  if (!(colour_type & PNG_COLOR_MASK_ALPHA)) {
    png_set_strip_alpha(png);
  } else if (has_trns && !expand) {
    // An 8- or 16-bit RGB or grey colour key: its pixels become transparent.
    png_set_tRNS_to_alpha(png);
  } else if (!file_alpha) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  // The transformations are fixed here, before the first row arrives.
  png_read_update_info(png, info);
}

// libpng calls this for each row of each pass; png_progressive_combine_row merges only that pass's
// pixels, so the user's buffer must keep what earlier passes left there.
void RowCallback(png_structp png, png_bytep new_row, png_uint_32 row, int pass) {
  auto* progressive = static_cast<CCodec_PngProgressive*>(png_get_progressive_ptr(png));
  CCodec_PngModule* module = progressive->module;
  uint8_t* buffer = nullptr;
  if (!module->ask_buffer_callback ||
      !module->ask_buffer_callback(progressive->context, static_cast<int32_t>(row), &buffer)) {
    png_error(png, "Ask Scanline buffer Callback Error");
  }
  // A null buffer skips the row, but the row-done callback still runs.
  if (buffer) png_progressive_combine_row(png, buffer, new_row);
  if (module->row_done_callback) module->row_done_callback(progressive->context, pass, static_cast<int32_t>(row));
}

bool ProcessData(CCodec_PngProgressive* progressive, const uint8_t* data, uint32_t size) {
  // Errors raised in any callback during png_process_data, including the user's refusal of the
  // header, come back here as false.
  if (setjmp(png_jmpbuf(progressive->png))) return false;
  png_process_data(progressive->png, progressive->info, const_cast<png_bytep>(data), size);
  return true;
}

bool SetUpProgressive(CCodec_PngProgressive* progressive) {
  if (setjmp(png_jmpbuf(progressive->png))) return false;
  // Registers the callbacks with the context as the pointer they read back through
  // png_get_progressive_ptr.
  png_set_progressive_read_fn(progressive->png, progressive, HeaderCallback, RowCallback, nullptr);
  return true;
}

}  // namespace

ICodec_PngDecoder* CCodec_PngModule::CreateDecoderFromStream(IZV_FileRead* stream, bool owns_stream,
                                                             CCodec_ImageAttributes* attributes) {
  return OpenDecoder(stream, owns_stream, last_error_, attributes);
}

ICodec_PngDecoder* CCodec_PngModule::CreateDecoderFromBuffer(const uint8_t* data, uint32_t size,
                                                             CCodec_ImageAttributes* attributes) {
  // The stream only reads the caller's bytes.
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data), size, false);
  if (!stream) {
    Codec_PngSetError(last_error_, "Not Enough Memory");
    return nullptr;
  }
  // The decoder owns the memory stream and releases it.
  return OpenDecoder(stream, true, last_error_, attributes);
}

ICodec_PngDecoder* CCodec_PngModule::CreateDecoderFromWidePath(const char16_t* path,
                                                               CCodec_ImageAttributes* attributes) {
  IZV_FileRead* stream = ZV_CreateFileReadW(path);
  if (!stream) {
    Codec_PngSetError(last_error_, "File Open Failed!");
    return nullptr;
  }
  return OpenDecoder(stream, true, last_error_, attributes);
}

ICodec_PngDecoder* CCodec_PngModule::CreateDecoderFromPath(const char* path, CCodec_ImageAttributes* attributes) {
  IZV_FileRead* stream = ZV_CreateFileRead(path);
  if (!stream) {
    Codec_PngSetError(last_error_, "File Open Failed!");
    return nullptr;
  }
  return OpenDecoder(stream, true, last_error_, attributes);
}

bool CCodec_PngModule::EncodeToStream(const CZV_DIBSource* bitmap, IZV_FileWrite* stream, bool interlace,
                                      bool release_stream, const CCodec_ImageAttributes* attributes) {
  bool ok = false;
  EncodeJob job = {};
  if (!bitmap || !stream) {
    Codec_PngSetError(last_error_, "Source DIB Format Error");
  } else if ((job.png = Codec_PngCreateWrite(last_error_)) != nullptr) {
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
      Codec_PngSetError(last_error_, "Not Enough Memory");
    } else {
      ok = EncodeBitmap(&job, bitmap, stream, interlace, attributes);
    }
    // Reached after EncodeBitmap returns normally or through its setjmp, so the structures are
    // destroyed either way; the info structure only when it was created.
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
  }
  ZV_Release(job.palette, 0);
  // The stream is released on failure as well as success whenever the caller asked for it.
  if (release_stream && stream) stream->Release();
  return ok;
}

bool CCodec_PngModule::EncodeToMemory(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, bool interlace,
                                      const CCodec_ImageAttributes* attributes) {
  if (!out || !out_size) return false;
  *out = nullptr;
  *out_size = 0;
  IZV_MemoryStream* stream = ZV_CreateMemoryStream(true);
  if (!stream) {
    Codec_PngSetError(last_error_, "Not Enough Memory");
    return false;
  }
  // The stream is kept here so its bytes can be read back below.
  const bool ok = EncodeToStream(bitmap, stream, interlace, false, attributes);
  if (ok) {
    *out_size = static_cast<uint32_t>(stream->GetSize());
    *out = stream->GetBuffer();
    stream->DetachBuffer();
  }
  stream->Release();
  return ok;
}

bool CCodec_PngModule::EncodeToWidePath(const CZV_DIBSource* bitmap, const char16_t* path, bool interlace,
                                        const CCodec_ImageAttributes* attributes) {
  IZV_FileWrite* stream = ZV_CreateFileWriteW(path);
  if (!stream) {
    Codec_PngSetError(last_error_, "File Open Failed!");
    return false;
  }
  return EncodeToStream(bitmap, stream, interlace, true, attributes);
}

bool CCodec_PngModule::EncodeToPath(const CZV_DIBSource* bitmap, const char* path, bool interlace,
                                    const CCodec_ImageAttributes* attributes) {
  IZV_FileWrite* stream = ZV_CreateFileWrite(path);
  if (!stream) {
    Codec_PngSetError(last_error_, "File Open Failed!");
    return false;
  }
  return EncodeToStream(bitmap, stream, interlace, true, attributes);
}

CCodec_PngProgressive* CCodec_PngModule::StartProgressive(void* context) {
  auto* progressive =
      static_cast<CCodec_PngProgressive*>(ZV_Allocate(1, sizeof(CCodec_PngProgressive), ZV_ALLOC_MAY_FAIL));
  if (!progressive) {
    Codec_PngSetError(last_error_, "Not Enough Memory");
    return nullptr;
  }
  // Zeroing leaves failed false and png and info null, so FinishProgressive can run on a partly
  // built context.
  std::memset(progressive, 0, sizeof(CCodec_PngProgressive));
  progressive->module = this;
  progressive->context = context;
  progressive->allocate = ZV_Allocate;
  progressive->release = ZV_Release;
  progressive->png = Codec_PngCreateRead(last_error_);
  if (progressive->png) progressive->info = png_create_info_struct(progressive->png);
  // Any partly built context is freed; only a missing info structure is reported from here.
  if (!progressive->info || !SetUpProgressive(progressive)) {
    if (progressive->png && !progressive->info) Codec_PngSetError(last_error_, "Not Enough Memory");
    FinishProgressive(progressive);
    return nullptr;
  }
  return progressive;
}

void CCodec_PngModule::FinishProgressive(CCodec_PngProgressive* progressive) {
  if (!progressive) return;
  if (progressive->png) png_destroy_read_struct(&progressive->png, progressive->info ? &progressive->info : nullptr,
                                                nullptr);
  // The context is freed through its stored release pointer after libpng's structures.
  progressive->release(progressive, 0);
}

bool CCodec_PngModule::FeedInput(CCodec_PngProgressive* progressive, const uint8_t* data, uint32_t size,
                                 CCodec_ImageAttributes* attributes) {
  // After one failure the context refuses all further input.
  if (!progressive || progressive->failed) return false;
  if (ProcessData(progressive, data, size)) return true;
  progressive->failed = true;
  // A header callback that answered 0 stopped the reading after the header
  // on purpose: its metadata is still read.
  if (attributes && std::strcmp(last_error_, "Read Header Callback Error") == 0) {
    Codec_PngReadAttributes(progressive->png, progressive->info, attributes);
  }
  return false;
}
