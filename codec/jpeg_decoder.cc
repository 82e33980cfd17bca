#include "codec/jpeg_decoder.h"

#include <cstdio>
#include <cstring>

#include "codec/jpeg_module.h"

namespace {

// The end-of-image marker that stands in for the last two bytes of data that
// does not end with one, so that a cut-off image ends its last scan cleanly.
constexpr uint8_t kEndOfImage[2] = {0xFF, 0xD9};

int32_t RoundUpTo4(int64_t bytes) { return static_cast<int32_t>((bytes + 3) / 4 * 4); }

}  // namespace

CCodec_JpegDecoder::~CCodec_JpegDecoder() {
  if (provider_context_) provider_->DestroyDecoderContext(provider_context_);
  Codec_JpegDestroyReader(&reader_);
  ZV_Release(row_, 0);
}

int32_t CCodec_JpegDecoder::DownScaleFactor(int32_t source_width, int32_t source_height, int32_t width,
                                            int32_t height) {
  // A zero request sets no bound on its side: its ratio is unbounded.
  int32_t ratio = INT32_MAX;
  if (width > 0) ratio = source_width / width;
  if (height > 0 && source_height / height < ratio) ratio = source_height / height;
  if (ratio > 7) return 8;
  if (ratio >= 4) return 4;
  if (ratio >= 2) return 2;
  return 1;
}

bool CCodec_JpegDecoder::Create(const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                                int32_t components, bool colour_transform, ICodec_JpegProvider* provider) {
  bits_per_component_ = 8;
  if (provider) {
    provider_ = provider;
    int32_t file_width = 0;
    int32_t file_height = 0;
    int32_t file_components = 0;
    bool transformed = false;
    provider_context_ = provider->CreateDecoderContext(data, size, width, height, components, colour_transform,
                                                       &file_width, &file_height, &file_components, &transformed);
    if (!provider_context_ || file_width <= 0 || file_height <= 0 || file_components <= 0) return false;
    source_width_ = output_width_ = file_width;
    source_height_ = output_height_ = file_height;
    components_ = file_components;
    colour_transformed_ = transformed;
    pitch_ = RoundUpTo4(static_cast<int64_t>(file_width) * file_components);
    return true;
  }
  if (!data || size == 0) return false;
  Codec_JpegFindStart(data, size);
  // A single byte holds no image (and has no last two bytes to stand in for).
  if (size < 2) return false;
  source_ = data;
  source_size_ = size;
  if (data[size - 2] == 0xFF && data[size - 1] == 0xD9) {
    body_size_ = size;
  } else {
    body_size_ = size - 2;
    tail_ = kEndOfImage;
  }
  source_width_ = output_width_ = width;
  source_height_ = output_height_ = height;
  transform_ = colour_transform;
  if (!InitDecompressor()) return false;

  const jpeg_decompress_struct& cinfo = reader_.cinfo;
  if (cinfo.num_components < components || static_cast<int64_t>(cinfo.image_width) < width) {
    return false;
  }
  source_width_ = output_width_ = static_cast<int32_t>(cinfo.image_width);
  source_height_ = output_height_ = static_cast<int32_t>(cinfo.image_height);
  components_ = cinfo.num_components;
  pitch_ = RoundUpTo4(static_cast<int64_t>(components_) * source_width_);
  row_ = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(pitch_), 1, ZV_ALLOC_MAY_FAIL));
  if (!row_) return false;
  std::memset(row_, 0, static_cast<size_t>(pitch_));
  colour_transformed_ = false;
  return true;
}

bool CCodec_JpegDecoder::InitDecompressor() {
  if (setjmp(reader_.jump)) {
    Codec_JpegDestroyReader(&reader_);
    return false;
  }
  Codec_JpegCreateReader(&reader_, source_, body_size_, tail_, tail_ ? sizeof(kEndOfImage) : 0, false);
  jpeg_decompress_struct& cinfo = reader_.cinfo;
  // Sizes past the limits are refused before anything is decoded.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !Codec_JpegDecodeFits(&cinfo)) {
    Codec_JpegDestroyReader(&reader_);
    return false;
  }
  if (cinfo.saw_Adobe_marker) transform_ = true;
  if (cinfo.num_components == 3 && !transform_) cinfo.out_color_space = cinfo.jpeg_color_space;
  if (out_space_ >= 0) cinfo.out_color_space = static_cast<J_COLOR_SPACE>(out_space_);
  scale_denominator_ = static_cast<int32_t>(cinfo.scale_denom);
  return true;
}

bool CCodec_JpegDecoder::StartDecompress() {
  if (setjmp(reader_.jump)) {
    Codec_JpegDestroyReader(&reader_);
    return false;
  }
  jpeg_decompress_struct& cinfo = reader_.cinfo;
  cinfo.scale_denom = static_cast<unsigned int>(scale_denominator_ * downscale_);
  if (!jpeg_start_decompress(&cinfo)) {
    Codec_JpegDestroyReader(&reader_);
    return false;
  }
  // The rows must fit the row buffer: libjpeg's scaled size is the one
  // OnOutputSizeChanged worked out.
  if (cinfo.output_width > static_cast<JDIMENSION>(output_width_) || cinfo.output_components != components_) {
    Codec_JpegDestroyReader(&reader_);
    return false;
  }
  decompress_started_ = true;
  return true;
}

bool CCodec_JpegDecoder::Rewind() {
  if (provider_) return provider_->Rewind(provider_context_);
  finished_ = false;
  finished_damage_[0] = 0;
  if (decompress_started_ || !reader_.created) {
    Codec_JpegDestroyReader(&reader_);
    decompress_started_ = false;
    if (!InitDecompressor()) return false;
  }
  return StartDecompress();
}

const uint8_t* CCodec_JpegDecoder::ReadNextLine() {
  if (provider_) return provider_->ReadNextRow(provider_context_);
  return ReadNextLineInto(row_) ? row_ : nullptr;
}

bool CCodec_JpegDecoder::ReadNextLineInto(uint8_t* destination) {
  if (!decompress_started_) return false;
  if (setjmp(reader_.jump)) {
    Codec_JpegDestroyReader(&reader_);
    decompress_started_ = false;
    return false;
  }
  JSAMPROW rows[1] = {destination};
  return jpeg_read_scanlines(&reader_.cinfo, rows, 1) == 1;
}

int32_t CCodec_JpegDecoder::ReadNextLinesInto(uint8_t* destination, ptrdiff_t pitch, int32_t count) {
  if (!decompress_started_ || count <= 0) return 0;
  // libjpeg gives at most a row group a call (two rows of a picture whose
  // colour is halved both ways, converted together); up to a row of blocks
  // is asked here before returning.
  constexpr int32_t kRowsACall = 16;
  JSAMPROW rows[kRowsACall];
  const int32_t wanted = count < kRowsACall ? count : kRowsACall;
  for (int32_t k = 0; k < wanted; ++k) rows[k] = destination + k * pitch;
  if (setjmp(reader_.jump)) {
    Codec_JpegDestroyReader(&reader_);
    decompress_started_ = false;
    return 0;
  }
  int32_t got = 0;
  while (got < wanted) {
    const auto read = static_cast<int32_t>(
        jpeg_read_scanlines(&reader_.cinfo, rows + got, static_cast<JDIMENSION>(wanted - got)));
    if (read <= 0) break;
    got += read;
  }
  return got;
}

void CCodec_JpegDecoder::SetOutputGeometry(int32_t factor) {
  if (factor != 1 && factor != 2 && factor != 4 && factor != 8) factor = 1;
  if (factor != downscale_) next_row_ = -1;
  downscale_ = factor;
  output_width_ = (source_width_ + factor - 1) / factor;
  output_height_ = (source_height_ + factor - 1) / factor;
  pitch_ = RoundUpTo4(static_cast<int64_t>(output_width_) * components_);
}

void CCodec_JpegDecoder::OnOutputSizeChanged(int32_t width, int32_t height) {
  if (provider_) {
    SetOutputGeometry(provider_->SetOutputSize(provider_context_, width, height));
    return;
  }
  SetOutputGeometry(DownScaleFactor(source_width_, source_height_, width, height));
}

bool CCodec_JpegDecoder::SetPixelOrder(CodecPixelOrder order) {
#if defined(JCS_EXTENSIONS) && defined(JCS_ALPHA_EXTENSIONS)
  if (provider_ || !reader_.created) return false;
  // Only the spaces libjpeg turns into any RGB layout: grey, and colour it
  // gives as RGB (YCbCr transformed, or stored as RGB).
  const J_COLOR_SPACE space = reader_.cinfo.out_color_space;
  if (out_space_ < 0 && space != JCS_GRAYSCALE && space != JCS_RGB) return false;
  const int32_t components = order == CodecPixelOrder::kBgra ? 4 : 3;
  // The row buffer holds a row of the full size, as Create's.
  const int32_t full_pitch = RoundUpTo4(static_cast<int64_t>(components) * source_width_);
  auto* row = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(full_pitch), 1, ZV_ALLOC_MAY_FAIL));
  if (!row) return false;
  std::memset(row, 0, static_cast<size_t>(full_pitch));
  ZV_Release(row_, 0);
  row_ = row;
  // Cached rows are in the old layout.
  DropRowCache();
  components_ = components;
  pitch_ = RoundUpTo4(static_cast<int64_t>(components) * output_width_);
  out_space_ = order == CodecPixelOrder::kBgra ? JCS_EXT_BGRA : JCS_EXT_BGR;
  reader_.cinfo.out_color_space = static_cast<J_COLOR_SPACE>(out_space_);
  // Decoding starts again, in the new space, at the next row asked for.
  if (decompress_started_) {
    Codec_JpegDestroyReader(&reader_);
    decompress_started_ = false;
    if (!InitDecompressor()) return false;
  }
  next_row_ = -1;
  return true;
#else
  (void)order;
  return false;
#endif
}

namespace {

// The first damage the reader saw; null for none.
const char* ReaderDamage(const CCodec_JpegReader& reader) {
  // The end-of-image marker that stands in for missing data was read.
  if (reader.source.tail_given) return "the data ends before its end-of-image marker";
  if (reader.error.damage_warnings > 0) return reader.error.first_damage;
  return nullptr;
}

}  // namespace

const char* CCodec_JpegDecoder::Damage() {
  if (finished_) return finished_damage_[0] != 0 ? finished_damage_ : nullptr;
  if (provider_ || !reader_.created) return nullptr;
  jpeg_decompress_struct& cinfo = reader_.cinfo;
  if (!decompress_started_ || cinfo.output_scanline < cinfo.output_height) return ReaderDamage(reader_);
  // Every row is read: what follows them to the end of the image is read
  // too, and the reader is done with.
  finished_ = true;
  if (setjmp(reader_.jump)) {
    if (!ReaderDamage(reader_)) reader_.error.library_format(reinterpret_cast<j_common_ptr>(&cinfo), finished_damage_);
  } else {
    jpeg_finish_decompress(&cinfo);
  }
  if (finished_damage_[0] == 0) {
    if (const char* damage = ReaderDamage(reader_)) std::snprintf(finished_damage_, sizeof finished_damage_, "%s", damage);
  }
  Codec_JpegDestroyReader(&reader_);
  decompress_started_ = false;
  return finished_damage_[0] != 0 ? finished_damage_ : nullptr;
}

int32_t CCodec_JpegDecoder::GetSourceOffset() {
  if (provider_) return provider_->GetSourceOffset(provider_context_);
  if (!reader_.created) return 0;
  return static_cast<int32_t>(source_size_ - Codec_JpegBytesLeft(&reader_));
}
