/*
 * Reads JPEG headers, encodes bitmaps to JPEG and runs incremental decoding over a context the
 * caller feeds, all through libjpeg. Most public methods first hand the call to provider_ when one
 * is set. Library errors longjmp back to the setjmp in the helper that made the call, which then
 * destroys the reader or compressor, or marks the progressive context failed. Encoding fills one
 * heap EncodeJob and compresses into a destination buffer that grows as it fills. Progressive
 * decoding goes StartProgressive, FeedInput, ReadHeader, StartScanline, ReadScanline and
 * FinishProgressive, with GetAvailableInput reporting the fed bytes not yet consumed.
 */
#include "codec/jpeg_module.h"

#include <cstring>

#include <jerror.h>

#include "codec/image_attributes.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_support.h"
#include "graphics/dib.h"

// The progressive context: one allocation, owned by the caller from
// StartProgressive to FinishProgressive.
struct CCodec_JpegProgressive {
  // The decompressor, its source manager and the jump target its error manager returns to.
  CCodec_JpegReader reader;
  void* (*allocate)(size_t count, size_t unit_size, uint32_t flags);
  // FinishProgressive and a failed StartProgressive free the context through this function.
  void (*release)(void* block, uint32_t flags);
  // After a library error the decompressor is not used again.
  bool failed;
};

namespace {

// Each time the destination fills, its buffer grows by this many bytes.
constexpr uint32_t kGrowBytes = 1048576;
constexpr int kDefaultQuality = 75;

// libjpeg's memory destination that grows its own buffer instead of
// emptying it.
struct GrowingDestination {
  // Must stay the first member: the callbacks cast cinfo->dest straight back to
  // GrowingDestination.
  jpeg_destination_mgr pub;
  uint8_t* buffer;
  size_t size;
};

// Called by jpeg_start_compress: output starts at the front, with the whole buffer free.
void InitDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<GrowingDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = destination->size;
}

// Called with the buffer full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<GrowingDestination*>(cinfo->dest);
  // A full 2 MiB buffer becomes 3 MiB; writing resumes at offset 2 MiB with kGrowBytes free, so
  // bytes written are always size minus free_in_buffer.
  const size_t grown = destination->size + kGrowBytes;
  if (grown > ZV_MAX_ALLOCATION_SIZE) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  auto* buffer = static_cast<uint8_t*>(ZV_Reallocate(destination->buffer, grown, 1, ZV_ALLOC_MAY_FAIL));
  if (!buffer) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  destination->pub.next_output_byte = buffer + destination->size;
  destination->pub.free_in_buffer = kGrowBytes;
  destination->buffer = buffer;
  destination->size = grown;
  return TRUE;
}

// Nothing to flush: Encode works out the written length from free_in_buffer.
void TermDestination(j_compress_ptr) {}

// Everything Compress uses across a longjmp lives in this one zeroed heap block. created records
// whether jpeg_destroy_compress is still owed.
struct EncodeJob {
  jmp_buf jump;
  jpeg_compress_struct cinfo;
  CCodec_JpegErrorManager error;
  GrowingDestination destination;
  bool created;
  const CZV_DIBSource* bitmap;
  int components;
  uint8_t* row;  // width * components bytes
  int32_t quality;
  const uint8_t* icc;
  uint32_t icc_size;
  const CCodec_ImageAttributes* attributes;
};

// JFIF densities are 16-bit, so values are clamped: 70000 gives 65535 and -5 gives 0.
uint16_t Density(int32_t value) { return static_cast<uint16_t>(value < 0 ? 0 : value > 65535 ? 65535 : value); }

// Compresses the bitmap into the job's destination; false after a library
// error (the compressor is destroyed either way).
bool Compress(EncodeJob* job) {
  jpeg_compress_struct& cinfo = job->cinfo;
  if (setjmp(job->jump)) {
    if (job->created) jpeg_destroy_compress(&cinfo);
    return false;
  }
  // created is set before jpeg_create_compress, so the jump path destroys the compressor whenever
  // its creation was begun.
  cinfo.err = Codec_JpegErrorManager(&job->error, &job->jump);
  job->created = true;
  jpeg_create_compress(&cinfo);
  job->destination.pub.init_destination = InitDestination;
  job->destination.pub.empty_output_buffer = EmptyOutputBuffer;
  job->destination.pub.term_destination = TermDestination;
  cinfo.dest = &job->destination.pub;

  const CZV_DIBSource* bitmap = job->bitmap;
  const int32_t width = bitmap->GetWidth();
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(bitmap->GetHeight());
  cinfo.input_components = job->components;
  cinfo.in_color_space = job->components == 1 ? JCS_GRAYSCALE : job->components == 4 ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&cinfo);
  if (job->attributes) {
    cinfo.density_unit = static_cast<UINT8>(job->attributes->resolution_unit);
    cinfo.X_density = Density(job->attributes->x_resolution);
    cinfo.Y_density = Density(job->attributes->y_resolution);
  }
  // The defaults are quality 75 already.
  if (job->quality != kDefaultQuality) jpeg_set_quality(&cinfo, job->quality, TRUE);
  // Writes the header; the ICC, Exif and author markers below go after it and before the first
  // row.
  jpeg_start_compress(&cinfo, TRUE);
  // A profile too large for the chunks is left out; the image is still
  // written.
  if (job->icc && job->icc_size) Codec_JpegWriteIccProfile(&cinfo, job->icc, job->icc_size);
  if (job->attributes) {
    const CCodec_ImageExtras* extras = job->attributes->extras;
    if (extras && extras->GetExifData()) Codec_JpegWriteExif(&cinfo, extras->GetExifData(), extras->GetExifSize());
    Codec_JpegWriteAuthorTime(&cinfo, *job->attributes);
  }

  // 24 bpp gives 3 bytes a pixel and 32 gives 4. For RGB output each pixel's first three bytes are
  // reversed: 10,20,30 becomes 30,20,10.
  const int bytes_per_pixel = bitmap->GetBPP() / 8;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* source = bitmap->GetScanline(y);
    // A missing scanline aborts through the error jump, as any library error does.
    if (!source) ERREXIT(&cinfo, JERR_BAD_IN_COLORSPACE);
    JSAMPROW row = job->row;
    if (job->components == 3) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* pixel = source + static_cast<size_t>(x) * bytes_per_pixel;
        row[x * 3] = pixel[2];
        row[x * 3 + 1] = pixel[1];
        row[x * 3 + 2] = pixel[0];
      }
    } else if (job->components == 4) {
      // Each CMYK byte is inverted: 0 becomes 255 and 200 becomes 55.
      for (int32_t i = 0; i < width * 4; ++i) row[i] = static_cast<uint8_t>(~source[i]);
    } else {
      // Grey rows go straight from the bitmap without a copy; the const_cast only fits libjpeg's
      // row type.
      row = const_cast<JSAMPROW>(source);
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the remaining data through the destination; created is cleared so nothing is destroyed
  // twice.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  job->created = false;
  return true;
}

// Reads only the header. Markers must be saved before jpeg_read_header to be kept: APP2 for the
// ICC profile, APP1 and APP3 for the attributes, each up to the largest marker length.
bool ReadInfo(CCodec_JpegReader* reader, const uint8_t* data, uint32_t size, int32_t* width, int32_t* height,
              int32_t* components, int32_t* bits_per_component, bool* colour_transformed, uint8_t** icc,
              uint32_t* icc_size, CCodec_ImageAttributes* attributes) {
  if (setjmp(reader->jump)) {
    Codec_JpegDestroyReader(reader);
    return false;
  }
  Codec_JpegCreateReader(reader, data, size, nullptr, 0, false);
  jpeg_decompress_struct& cinfo = reader->cinfo;
  const bool want_icc = icc && icc_size;
  if (want_icc) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  if (attributes) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 3, 0xFFFF);
  }
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    Codec_JpegDestroyReader(reader);
    return false;
  }
  if (width) *width = static_cast<int32_t>(cinfo.image_width);
  if (height) *height = static_cast<int32_t>(cinfo.image_height);
  if (components) *components = cinfo.num_components;
  if (bits_per_component) *bits_per_component = cinfo.data_precision;
  // True when libjpeg converts the stored colour space (YCbCr or YCCK) on decoding.
  if (colour_transformed) *colour_transformed = cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_YCCK;
  if (attributes) Codec_JpegReadAttributes(&cinfo, attributes);
  // Fails only when a profile was asked for and could not be read. The reader is destroyed on
  // every path.
  const bool ok = !want_icc || Codec_JpegReadIccProfile(cinfo.marker_list, icc, icc_size);
  Codec_JpegDestroyReader(reader);
  return ok;
}

bool CreateProgressiveReader(CCodec_JpegReader* reader) {
  if (setjmp(reader->jump)) {
    Codec_JpegDestroyReader(reader);
    return false;
  }
  // The reader starts with no bytes; FeedInput supplies them later.
  Codec_JpegCreateReader(reader, nullptr, 0, nullptr, 0, true);
  return true;
}

}  // namespace

ICodec_ScanlineDecoder* CCodec_JpegModule::CreateDecoder(const uint8_t* data, uint32_t size, int32_t width,
                                                         int32_t height, int32_t components, bool colour_transform) {
  auto* decoder = new CCodec_JpegDecoder;
  if (!decoder) return nullptr;
  // On failure Release deletes the decoder, and its destructor frees whatever Create had set up.
  if (!decoder->Create(data, size, width, height, components, colour_transform, provider_)) {
    decoder->Release();
    return nullptr;
  }
  return decoder;
}

bool CCodec_JpegModule::LoadInfo(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height,
                                 int32_t* components, int32_t* bits_per_component, bool* colour_transformed,
                                 uint8_t** icc, uint32_t* icc_size, CCodec_ImageAttributes* attributes) {
  if (provider_) {
    return provider_->LoadInfo(data, size, width, height, components, bits_per_component, colour_transformed, icc,
                               icc_size, attributes);
  }
  // Cleared first, so callers see no profile after any failure below, including empty data.
  if (icc && icc_size) {
    *icc = nullptr;
    *icc_size = 0;
  }
  if (!data || size == 0) return false;
  Codec_JpegFindStart(data, size);
  CCodec_JpegReader reader{};
  return ReadInfo(&reader, data, size, width, height, components, bits_per_component, colour_transformed, icc,
                  icc_size, attributes);
}

bool CCodec_JpegModule::Encode(const CZV_DIBSource* bitmap, uint8_t** out, uint32_t* out_size, int32_t quality,
                               const uint8_t* icc, uint32_t icc_size, const CCodec_ImageAttributes* attributes) {
  if (provider_) return provider_->Encode(bitmap, out, out_size, quality, icc, icc_size, attributes);
  if (!bitmap || !out || !out_size) return false;
  *out = nullptr;
  *out_size = 0;
  const int32_t bpp = bitmap->GetBPP();
  // Only unpaletted 8, 24 or 32 bpp bitmaps are taken.
  if ((bpp != 8 && bpp != 24 && bpp != 32) || bitmap->GetPalette()) return false;
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
  // 8 bpp gives 1 component; 24 or 32 bpp gives 4 when the bitmap is CMYK, else 3.
  const int components = bpp < 24 ? 1 : bitmap->IsCmyk() ? 4 : 3;

  uint64_t first = Codec_JpegFirstBufferSize(width, height, components, icc ? icc_size : 0);
  uint8_t* buffer = nullptr;
  // On allocation failure the request is halved until it succeeds or reaches 0: 8 MiB, then 4 MiB,
  // and so on. first keeps the size obtained, and EmptyOutputBuffer grows a small start later.
  for (size_t size = static_cast<size_t>(first); size > 0 && !buffer; size /= 2) {
    buffer = static_cast<uint8_t*>(ZV_Allocate(size, 1, ZV_ALLOC_MAY_FAIL));
    if (buffer) {
      std::memset(buffer, 0, size);
      first = size;
    }
  }
  if (!buffer) return false;
  auto* job = static_cast<EncodeJob*>(ZV_Allocate(1, sizeof(EncodeJob), ZV_ALLOC_MAY_FAIL));
  auto* row = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(width) * components, 1, ZV_ALLOC_MAY_FAIL));
  bool ok = job && row;
  if (ok) {
    // Zeroing leaves created false and every other field empty before the job is filled in.
    std::memset(job, 0, sizeof(EncodeJob));
    job->destination.buffer = buffer;
    job->destination.size = static_cast<size_t>(first);
    job->bitmap = bitmap;
    job->components = components;
    job->row = row;
    job->quality = quality;
    job->icc = icc;
    job->icc_size = icc_size;
    job->attributes = attributes;
    ok = Compress(job);
    // The buffer may have moved while it grew.
    buffer = job->destination.buffer;
  }
  if (ok) {
    *out = buffer;
    *out_size = static_cast<uint32_t>(job->destination.size - job->destination.pub.free_in_buffer);
  } else {
    // On success the caller owns the buffer; on failure it is freed here.
    ZV_Release(buffer, 0);
  }
  ZV_Release(row, 0);
  ZV_Release(job, 0);
  return ok;
}

CCodec_JpegProgressive* CCodec_JpegModule::StartProgressive() {
  if (provider_) return provider_->StartProgressive();
  auto* context =
      static_cast<CCodec_JpegProgressive*>(ZV_Allocate(1, sizeof(CCodec_JpegProgressive), ZV_ALLOC_MAY_FAIL));
  if (!context) return nullptr;
  // Zeroed, so failed is false and the source holds no bytes until FeedInput.
  std::memset(context, 0, sizeof(CCodec_JpegProgressive));
  context->allocate = ZV_Allocate;
  context->release = ZV_Release;
  if (!CreateProgressiveReader(&context->reader)) {
    context->release(context, 0);
    return nullptr;
  }
  return context;
}

void CCodec_JpegModule::FinishProgressive(CCodec_JpegProgressive* context) {
  if (provider_) {
    provider_->FinishProgressive(context);
    return;
  }
  if (!context) return;
  Codec_JpegDestroyReader(&context->reader);
  context->release(context, 0);
}

void CCodec_JpegModule::FeedInput(CCodec_JpegProgressive* context, const uint8_t* data, uint32_t size) {
  if (provider_) {
    provider_->FeedInput(context, data, size);
    return;
  }
  if (!context) return;
  CCodec_JpegSourceManager& source = context->reader.source;
  // Null data counts as no data.
  if (!data) size = 0;
  // Bytes an earlier skip went past come off the front first.
  const uint32_t skipped = source.skip < size ? static_cast<uint32_t>(source.skip) : size;
  source.skip -= skipped;
  source.pub.next_input_byte = data ? data + skipped : nullptr;
  source.pub.bytes_in_buffer = size - skipped;
}

namespace {

int32_t ReadProgressiveHeader(CCodec_JpegProgressive* context, int32_t* width, int32_t* height,
                              int32_t* components, CCodec_ImageAttributes* attributes) {
  // After a library error the context is marked failed, and later calls refuse it.
  if (setjmp(context->reader.jump)) {
    context->failed = true;
    return kCodecJpegHeaderError;
  }
  jpeg_decompress_struct& cinfo = context->reader.cinfo;
  if (attributes) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 3, 0xFFFF);
  }
  const int result = jpeg_read_header(&cinfo, TRUE);
  // The fed input ran out inside the header; after more input, calling again resumes where libjpeg
  // stopped.
  if (result == JPEG_SUSPENDED) return kCodecJpegNeedMoreInput;
  if (result != JPEG_HEADER_OK) {
    context->failed = true;
    return kCodecJpegHeaderError;
  }
  if (width) *width = static_cast<int32_t>(cinfo.image_width);
  if (height) *height = static_cast<int32_t>(cinfo.image_height);
  if (components) *components = cinfo.num_components;
  if (attributes) Codec_JpegReadAttributes(&cinfo, attributes);
  return kCodecJpegHeaderDone;
}

int32_t StartProgressiveScanlines(CCodec_JpegProgressive* context, int32_t scale_denominator) {
  if (setjmp(context->reader.jump)) {
    context->failed = true;
    return 0;
  }
  jpeg_decompress_struct& cinfo = context->reader.cinfo;
  // Sizes past the decode limits are refused before anything is decoded.
  if (!Codec_JpegDecodeFits(&cinfo)) {
    context->failed = true;
    return 0;
  }
  // A denominator below 1 is taken as 1.
  cinfo.scale_denom = static_cast<unsigned int>(scale_denominator < 1 ? 1 : scale_denominator);
  // 0 both when input runs short and on failure; only a failure sets context->failed.
  return jpeg_start_decompress(&cinfo);
}

bool ReadProgressiveRow(CCodec_JpegProgressive* context, uint8_t* destination) {
  if (setjmp(context->reader.jump)) {
    context->failed = true;
    return false;
  }
  JSAMPROW rows[1] = {destination};
  // False when no row came out, from lack of input or after an error.
  return jpeg_read_scanlines(&context->reader.cinfo, rows, 1) == 1;
}

}  // namespace

int32_t CCodec_JpegModule::ReadHeader(CCodec_JpegProgressive* context, int32_t* width, int32_t* height,
                                      int32_t* components, CCodec_ImageAttributes* attributes) {
  if (provider_) return provider_->ReadHeader(context, width, height, components, attributes);
  // A failed context is refused without touching its decompressor again.
  if (!context || context->failed) return kCodecJpegHeaderError;
  return ReadProgressiveHeader(context, width, height, components, attributes);
}

int32_t CCodec_JpegModule::StartScanline(CCodec_JpegProgressive* context, int32_t scale_denominator) {
  if (provider_) return provider_->StartScanline(context, scale_denominator);
  if (!context || context->failed) return 0;
  return StartProgressiveScanlines(context, scale_denominator);
}

bool CCodec_JpegModule::ReadScanline(CCodec_JpegProgressive* context, uint8_t* destination) {
  if (provider_) return provider_->ReadScanline(context, destination);
  if (!context || context->failed || !destination) return false;
  return ReadProgressiveRow(context, destination);
}

uint32_t CCodec_JpegModule::GetAvailableInput(CCodec_JpegProgressive* context, const uint8_t** next) {
  if (provider_) return provider_->GetAvailableInput(context, next);
  if (!context) {
    if (next) *next = nullptr;
    return 0;
  }
  const jpeg_source_mgr& source = context->reader.source.pub;
  // Fed bytes libjpeg has not consumed yet, so the caller can resend them with the next FeedInput;
  // next is null when none are left.
  const auto left = static_cast<uint32_t>(source.bytes_in_buffer);
  if (next) *next = left ? source.next_input_byte : nullptr;
  return left;
}
