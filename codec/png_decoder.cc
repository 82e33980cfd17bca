/*
 * Decodes a PNG from a core read stream through libpng, either as the whole image in one buffer
 * the decoder owns or one row of one pass at a time. Open checks the 8-byte signature itself, then
 * OpenRead builds libpng's structures, which pull bytes through ReadData starting at position_.
 * The Request calls only set flags, and ApplyTransforms turns them into libpng transformations and
 * reads the geometry again. rows_read_ counts rows handed out over all passes and reading only
 * goes forward, so an earlier row, a failure or a switch to ReadImage after row reads rebuilds the
 * structures through Restart.
 */
#include "codec/png_decoder.h"

#include <csetjmp>
#include <cstring>

#include "codec/png_support.h"
#include "core/stream.h"

CCodec_PngDecoder::CCodec_PngDecoder(IZV_FileRead* stream, bool owns_stream, char* error_text)
    : error_text_(error_text), stream_(stream), owns_stream_(owns_stream) {}

CCodec_PngDecoder::~CCodec_PngDecoder() {
  // libpng's structures go first, then the two buffers, and the stream is released only when this
  // decoder owns it.
  DestroyRead();
  ZV_Release(image_, 0);
  ZV_Release(row_pointers_, 0);
  if (owns_stream_ && stream_) stream_->Release();
}

// libpng's read callback: the decoder comes back through the io pointer set in OpenRead, and every
// read is positional, so position_ alone tracks how far libpng has got.
void CCodec_PngDecoder::ReadData(png_structp png, png_bytep data, png_size_t length) {
  auto* decoder = static_cast<CCodec_PngDecoder*>(png_get_io_ptr(png));
  // Empty chunks ask for nothing, which the streams refuse as a read.
  if (length == 0) return;
  // ReadBlockAt takes a 32-bit offset, so later positions fail too; png_error longjmps to the
  // setjmp of whichever method drove libpng, and position_ is then left unchanged.
  if (decoder->position_ > INT32_MAX ||
      !decoder->stream_->ReadBlockAt(data, static_cast<int32_t>(decoder->position_), length)) {
    png_error(png, "Read Error, Not Enough Buffer");
  }
  decoder->position_ += static_cast<int64_t>(length);
}

void CCodec_PngDecoder::DestroyRead() {
  // The info pointer is passed only when it exists, so this also works after a partial OpenRead;
  // both pointers end up null, so a second call does nothing.
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

// Caches libpng's view of the image; it runs after the header and again after
// png_read_update_info, because transformations change the channels, depth and row bytes.
void CCodec_PngDecoder::ReadGeometry() {
  width_ = static_cast<int32_t>(png_get_image_width(png_, info_));
  height_ = static_cast<int32_t>(png_get_image_height(png_, info_));
  bit_depth_ = png_get_bit_depth(png_, info_);
  colour_type_ = png_get_color_type(png_, info_);
  // Within the user limits a row holds at most 8 bytes of a million pixels.
  row_bytes_ = static_cast<int32_t>(png_get_rowbytes(png_, info_));
  channels_ = png_get_channels(png_, info_);
}

bool CCodec_PngDecoder::Open(CCodec_ImageAttributes* attributes) {
  uint8_t signature[8];
  if (!stream_ || !stream_->ReadBlockAt(signature, 0, sizeof(signature))) {
    Codec_PngSetError(error_text_, "Read Error");
    return false;
  }
  // Any mismatch in the 8 bytes refuses the stream before libpng's structures exist.
  if (png_sig_cmp(signature, 0, sizeof(signature)) != 0) {
    Codec_PngSetError(error_text_, "Not A PNG File");
    return false;
  }
  if (!OpenRead()) return false;
  if (attributes) Codec_PngReadAttributes(png_, info_, attributes);
  return true;
}

bool CCodec_PngDecoder::OpenRead() {
  // Old structures are dropped, and position 8 skips the signature Open already checked, matching
  // png_set_sig_bytes below.
  DestroyRead();
  position_ = 8;
  png_ = Codec_PngCreateRead(error_text_);
  if (!png_) return false;
  info_ = png_create_info_struct(png_);
  if (!info_) {
    Codec_PngSetError(error_text_, "Not Enough Memory");
    DestroyRead();
    return false;
  }
  // A libpng error while the header is read lands here; with the structures destroyed, png_ is
  // null and the next read must open again.
  if (setjmp(png_jmpbuf(png_))) {
    DestroyRead();
    return false;
  }
  png_set_read_fn(png_, this, ReadData);
  png_set_sig_bytes(png_, 8);
  png_read_info(png_, info_);
  ReadGeometry();
  // Until a header read succeeds, pass_count_ keeps its initial -1, which GetPassCount reports as
  // an error and ReadLines treats as no valid pass.
  pass_count_ = png_set_interlace_handling(png_);
  return true;
}

int32_t CCodec_PngDecoder::GetPassCount() {
  if (pass_count_ < 0) Codec_PngSetError(error_text_, "Get Pass Number Fail");
  return pass_count_;
}

void CCodec_PngDecoder::RequestFiller(int32_t filler, int32_t position) {
  filler_ = true;
  filler_value_ = filler;
  filler_position_ = position;
}

void CCodec_PngDecoder::SetBackgroundArgb(uint32_t colour) {
  background_ = true;
  background_colour_.index = 0;
  background_colour_.red = static_cast<png_uint_16>(colour >> 8 & 0xFF);
  background_colour_.green = static_cast<png_uint_16>(colour >> 16 & 0xFF);
  background_colour_.blue = static_cast<png_uint_16>(colour >> 24 & 0xFF);
  background_colour_.gray = static_cast<png_uint_16>(colour & 0xFF);
}

// Each requested flag maps to one libpng transformation, registered before png_read_update_info. A
// failure sets rows_read_ to -1, so the next read restarts.
bool CCodec_PngDecoder::SetUpTransforms() {
  if (!png_) return false;
  if (setjmp(png_jmpbuf(png_))) {
    rows_read_ = -1;
    return false;
  }
  const int colour_type = png_get_color_type(png_, info_);
  const int bit_depth = png_get_bit_depth(png_, info_);
  if (strip_16_) png_set_strip_16(png_);
  if (strip_alpha_) png_set_strip_alpha(png_);
  // Only grey images, and grey-with-alpha ones below 8 bits, are widened; for example a 2-bit grey
  // image becomes one byte per pixel.
  if (grey_expand_ && (colour_type == PNG_COLOR_TYPE_GRAY || (colour_type == PNG_COLOR_TYPE_GRAY_ALPHA && bit_depth < 8))) {
    png_set_expand_gray_1_2_4_to_8(png_);
  }
  if (grey_to_rgb_) {
    if (bit_depth < 8) png_set_expand(png_);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png_);
  }
  if (palette_to_rgb_ && colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
  if (bgr_) png_set_bgr(png_);
  if (swap_alpha_) png_set_swap_alpha(png_);
  if (swap_bytes_) png_set_swap(png_);
  if (trns_to_alpha_ && png_get_valid(png_, info_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png_);
  if (filler_) png_set_filler(png_, static_cast<png_uint_32>(filler_value_), filler_position_);
  Codec_PngSetGamma(png_, info_, screen_gamma_);
  png_color_16p file_background = nullptr;
  // A caller's colour is composed in screen gamma; otherwise a bKGD chunk is used in file gamma
  // with need_expand 1, since that colour is stored in the file's own pixel format.
  if (background_) {
    png_set_background(png_, &background_colour_, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  } else if (png_get_bKGD(png_, info_, &file_background)) {
    png_set_background(png_, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  }
  // After this the geometry describes the output pixels, and transforms_applied_ lets Restart set
  // the same transformations up again.
  png_read_update_info(png_, info_);
  ReadGeometry();
  transforms_applied_ = true;
  return true;
}

bool CCodec_PngDecoder::ApplyTransforms() { return SetUpTransforms(); }

bool CCodec_PngDecoder::Restart() {
  // New structures are built only when rows were already consumed, after a failure, or when none
  // exist; a decoder that has read nothing just has its counters reset.
  if (rows_were_read_ || rows_read_ < 0 || !png_) {
    const bool apply = transforms_applied_;
    if (!OpenRead() || (apply && !SetUpTransforms())) {
      rows_read_ = -1;
      return false;
    }
  }
  rows_read_ = 0;
  rows_were_read_ = false;
  return true;
}

bool CCodec_PngDecoder::ReadRows(int64_t target, int32_t pass, int32_t row, uint8_t* buffer) {
  if (setjmp(png_jmpbuf(png_))) {
    rows_read_ = -1;
    return false;
  }
  // The rows before the target: the same row of earlier passes into the
  // buffer, so that it accumulates them, the others into nothing.
  while (rows_read_ < target) {
    // Example with height 10: rows_read_ 23 is pass 2, row 3. For the target pass 3, row 3 (33),
    // rows 23 to 32 are read, and only row 23 goes into the buffer.
    const int64_t current_pass = rows_read_ / height_;
    const int64_t current_row = rows_read_ % height_;
    png_read_row(png_, current_pass < pass && current_row == row ? buffer : nullptr, nullptr);
    ++rows_read_;
    rows_were_read_ = true;
  }
  // The target row is read last, over whatever the earlier passes left in the buffer.
  png_read_row(png_, buffer, nullptr);
  ++rows_read_;
  rows_were_read_ = true;
  return true;
}

bool CCodec_PngDecoder::ReadLines(int32_t pass, int32_t row, uint8_t* buffer) {
  if (!buffer) {
    Codec_PngSetError(error_text_, "Input Buffer Should Not Null");
    return false;
  }
  if (pass < 0 || pass >= pass_count_) {
    Codec_PngSetError(error_text_, "Error Input Pass Number");
    return false;
  }
  if (row < 0 || row >= height_) {
    Codec_PngSetError(error_text_, "Error Input Line Number");
    return false;
  }
  // Example: pass 1, row 4 of a 10-row image is target 14.
  const int64_t target = static_cast<int64_t>(pass) * height_ + row;
  // Example: after target 14, rows_read_ is 15, so asking for 14 again is refused here rather than
  // restarting.
  if (rows_read_ > 0 && target == rows_read_ - 1) {
    Codec_PngSetError(error_text_, "The Same Scanline You Read Last Time");
    return false;
  }
  // After a failure libpng's structures are not used again: the reading
  // starts over.
  if ((target < rows_read_ || rows_read_ < 0 || !png_) && !Restart()) return false;
  return ReadRows(target, pass, row, buffer);
}

bool CCodec_PngDecoder::ReadWholeImage() {
  // On a libpng error both buffers are released, so ReadImage never returns a partly filled image,
  // and rows_read_ -1 forces a restart next time.
  if (setjmp(png_jmpbuf(png_))) {
    ZV_Release(image_, 0);
    image_ = nullptr;
    ZV_Release(row_pointers_, 0);
    row_pointers_ = nullptr;
    rows_read_ = -1;
    return false;
  }
  // The 64-bit product cannot overflow before it is checked against ZV_MAX_ALLOCATION_SIZE.
  const uint64_t size = static_cast<uint64_t>(height_) * static_cast<uint64_t>(row_bytes_);
  image_ = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size), 1, ZV_ALLOC_MAY_FAIL));
  row_pointers_ = static_cast<png_bytepp>(ZV_Allocate(static_cast<size_t>(height_), sizeof(png_bytep),
                                                      ZV_ALLOC_MAY_FAIL));
  // png_error jumps to the handler above, which releases whichever allocation succeeded.
  if (size > ZV_MAX_ALLOCATION_SIZE || !image_ || !row_pointers_) png_error(png_, "Not Enough Memory");
  // libpng writes every byte of every row (or fails) but leaves the unused
  // low bits of a row's last byte as they were: only then is the image
  // cleared first.
  const uint64_t pixel_bits = static_cast<uint64_t>(width_) * static_cast<uint64_t>(channels_) * bit_depth_;
  // Example: width 3, one channel, depth 1 gives 3 bits in a 1-byte row, so the memset clears the
  // other 5 bits.
  if (pixel_bits != static_cast<uint64_t>(row_bytes_) * 8) std::memset(image_, 0, static_cast<size_t>(size));
  for (int32_t y = 0; y < height_; ++y) row_pointers_[y] = image_ + static_cast<size_t>(y) * row_bytes_;
  rows_were_read_ = true;
  png_read_image(png_, row_pointers_);
  png_read_end(png_, nullptr);
  // Marks every row of every pass as read, so a later ReadLines call always restarts from the
  // beginning.
  rows_read_ = static_cast<int64_t>(pass_count_) * height_;
  ZV_Release(row_pointers_, 0);
  row_pointers_ = nullptr;
  return true;
}

uint8_t* CCodec_PngDecoder::ReadImage() {
  // Once read, the image is cached and returned as is.
  if (image_) return image_;
  // Rows read one by one before leave libpng part-way: start over.
  if ((rows_read_ != 0 || !png_) && !Restart()) return nullptr;
  return ReadWholeImage() ? image_ : nullptr;
}
