// The JPEG module's glue to libjpeg: an error manager that never lets the
// library go on after an error, a source manager over memory, the limits that
// keep decoding in proportion to the image, and the module's metadata
// segments (ICC APP2 chunks, Exif APP1, the APP3 author/time record).
//
// libjpeg reports errors by calling error_exit, which must not return; ours
// jumps back to the setjmp of the module operation that called the library.
// Those operations keep no object with a destructor in the frames between.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct CCodec_ImageAttributes;

// Scans a decoder reads before giving up. Real progressive files have a few
// dozen at most, and each scan is a pass over the whole image, so a large
// image gets fewer: the limit keeps scans x samples near kCodecJpegScanBudget
// while allowing at least kCodecJpegMinScans.
constexpr int kCodecJpegMaxScans = 1000;
constexpr int kCodecJpegMinScans = 64;
constexpr uint64_t kCodecJpegScanBudget = uint64_t{1} << 34;
// The most pixels of an image the decoders take on (a gigapixel): a caller
// holds the decoded image whole, in a row cache or a bitmap.
constexpr uint64_t kCodecJpegMaxPixels = uint64_t{1} << 30;
// The most memory a decoder lets libjpeg hold for one image. The coefficients
// of a progressive or multi-scan image are kept whole, two bytes a sample:
// 512 MiB takes a 170-megapixel colour photo (chroma halved both ways) or a
// 256-megapixel grey one. libjpeg keeps to it (max_memory_to_use) only once
// decompression starts; the decoders check the coefficients when they are
// set up, before a caller allocates for the image.
constexpr long kCodecJpegMaxMemory = 1L << 29;

struct CCodec_JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf* jump;
  // Warnings are counted in pub.num_warnings. Those that tell of damaged
  // image data, which the library decodes past filling in what is missing,
  // are counted here too, the first one's text kept.
  void (*library_format)(j_common_ptr, char*);
  int damage_warnings;
  char first_damage[JMSG_LENGTH_MAX];
};

// A source over memory. fill_input_buffer hands out the tail once (when
// there is one) and then reports the end of the data.
struct CCodec_JpegSourceManager {
  jpeg_source_mgr pub;
  const uint8_t* tail;
  size_t tail_size;
  bool tail_given;
  // Progressive reading: a skip past the data is remembered in `skip`
  // instead of failing.
  bool progressive;
  size_t skip;
};

// A decompressor with its managers, embedded in the decoder, the progressive
// context and the one-call header read.
struct CCodec_JpegReader {
  jmp_buf jump;
  jpeg_decompress_struct cinfo;
  CCodec_JpegErrorManager error;
  CCodec_JpegSourceManager source;
  jpeg_progress_mgr progress;
  bool created;
};

// Wires the error manager to the jump buffer; the library's messages are
// not printed, and warnings are counted.
jpeg_error_mgr* Codec_JpegErrorManager(CCodec_JpegErrorManager* manager, jmp_buf* jump);

// Creates the decompressor (after the caller's setjmp on reader->jump) over
// `size` bytes followed by `tail_size` tail bytes, with the scan and memory
// limits.
void Codec_JpegCreateReader(CCodec_JpegReader* reader, const uint8_t* data, size_t size, const uint8_t* tail,
                            size_t tail_size, bool progressive);
// Destroys the decompressor when it exists.
void Codec_JpegDestroyReader(CCodec_JpegReader* reader);
// Bytes of the source not yet handed to the library (the tail included).
size_t Codec_JpegBytesLeft(const CCodec_JpegReader* reader);

// The data from the first FF D8 pair on; unchanged without one.
void Codec_JpegFindStart(const uint8_t*& data, uint32_t& size);

// True when the image has at most kCodecJpegMaxPixels pixels and the rows of
// the decoder's output (components times width, rounded up to 4 bytes) times
// the height fit the largest allocation.
bool Codec_JpegImageFits(uint32_t width, uint32_t height, int components);

// The scans a decoder reads of an image of that size.
int Codec_JpegScanLimit(uint32_t width, uint32_t height, int components);

// Bytes of the whole-image coefficient arrays libjpeg allocates for the image
// whose header was read: 0 for a single-scan image, which is decoded a row of
// blocks at a time.
uint64_t Codec_JpegCoefficientBytes(j_decompress_ptr cinfo);

// True when the image whose header was read may be decoded: the image fits
// (Codec_JpegImageFits) and its coefficients fit kCodecJpegMaxMemory.
bool Codec_JpegDecodeFits(j_decompress_ptr cinfo);

// The encoder's first buffer: the raw samples and room for the segments
// (the profile and 5614 bytes with an ICC profile, else 1024), at most the
// largest allocation.
uint64_t Codec_JpegFirstBufferSize(int32_t width, int32_t height, int components, uint32_t icc_size);

// Attributes from a read header: the JFIF density, the Exif block of the
// saved APP1 markers (into the extras, when the record has them) and the
// APP3 author/time record.
void Codec_JpegReadAttributes(j_decompress_ptr cinfo, CCodec_ImageAttributes* attributes);
// Reads one APP3 record of `length` bytes into the attributes.
void Codec_JpegReadAuthorTime(const uint8_t* data, uint32_t length, CCodec_ImageAttributes* attributes);
// The ICC profile of the saved APP2 markers into a new buffer (null and 0
// without one). False for chunks that do not make one profile.
bool Codec_JpegReadIccProfile(jpeg_saved_marker_ptr markers, uint8_t** icc, uint32_t* icc_size);

// Writers, called between jpeg_start_compress and the first row. The ICC
// profile is written only when it fits 254 chunks (false otherwise).
bool Codec_JpegWriteIccProfile(j_compress_ptr cinfo, const uint8_t* icc, uint32_t icc_size);
void Codec_JpegWriteExif(j_compress_ptr cinfo, const uint8_t* exif, uint32_t exif_size);
void Codec_JpegWriteAuthorTime(j_compress_ptr cinfo, const CCodec_ImageAttributes& attributes);
