/*
 * Connects libjpeg to in-memory JPEG data and to the module's metadata segments. A
 * CCodec_JpegReader bundles the decompressor with its error, source and progress managers; the
 * callbacks reach their own state by casting cinfo->err and cinfo->src back to the wrapper
 * structs, which works because each struct's libjpeg part (pub) comes first. Callers set up the
 * jump with setjmp on reader->jump, then call Codec_JpegCreateReader, read the header, and check
 * it with Codec_JpegDecodeFits before allocating for the image. The saved markers are then turned
 * into attributes and an ICC profile, while the writers emit the same segments during compression.
 */
#include "codec/jpeg_support.h"

#include <cstring>

#include <jerror.h>

#include "codec/image_attributes.h"
#include "core/memory.h"

namespace {

// The 12-byte identifier includes its terminating zero, so the sequence number is byte 12 and the
// chunk count byte 13 of each APP2 segment.
constexpr uint8_t kIccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr uint32_t kIccHeaderBytes = 14;     // identifier, sequence number, chunk count
constexpr uint32_t kIccChunkBytes = 65519;   // the most profile bytes in one APP2 segment
constexpr uint8_t kExifIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint32_t kExifChunkBytes = 65527;  // the most Exif bytes in one APP1 segment
constexpr uint32_t kTimeBytes = 20;

// libjpeg requires error_exit never to return, so control goes back through the jump buffer to the
// caller's setjmp with -1.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<CCodec_JpegErrorManager*>(cinfo->err);
  longjmp(*manager->jump, -1);
}
// Warnings about what lies around the image data (metadata, bytes between
// segments) leave the pixels whole; the others mean data lost or corrupt.
bool DamagesImage(const jpeg_error_mgr& error) {
  switch (error.msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
    case JWRN_TOO_MUCH_DATA:
      return false;
    case JWRN_EXTRANEOUS_DATA: {
      // Garbage before a restart marker or the end lies inside a scan.
      const int marker = error.msg_parm.i[1];
      return (marker >= 0xD0 && marker <= 0xD7) || marker == 0xD9;
    }
    default:
      return true;
  }
}

// Negative levels are warnings, the only messages counted. Only the first warning that damages the
// image is formatted, through the library's own formatter saved before FormatMessage replaced it,
// into first_damage; later ones just raise damage_warnings.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* manager = reinterpret_cast<CCodec_JpegErrorManager*>(cinfo->err);
  ++manager->pub.num_warnings;
  if (!DamagesImage(manager->pub) || manager->damage_warnings++ > 0) return;
  if (manager->library_format) manager->library_format(cinfo, manager->first_damage);
}
// Output and formatting are blanked so that nothing is printed and library-formatted messages
// carry no text.
void OutputMessage(j_common_ptr) {}
void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = 0; }
void ResetErrorManager(j_common_ptr) {}

CCodec_JpegSourceManager* Source(j_decompress_ptr cinfo) {
  return reinterpret_cast<CCodec_JpegSourceManager*>(cinfo->src);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Gives the library the tail exactly once. Returning FALSE with no tail, or with the tail already
// used, is libjpeg's suspension result; the progressive reader treats it as needing more input.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  CCodec_JpegSourceManager* source = Source(cinfo);
  if (!source->tail || source->tail_given) return FALSE;
  source->tail_given = true;
  source->pub.next_input_byte = source->tail;
  source->pub.bytes_in_buffer = source->tail_size;
  return TRUE;
}

// Returning FALSE is libjpeg's suspension result, so no search is made for a later restart marker.
boolean ResyncToRestart(j_decompress_ptr, int) { return FALSE; }

// Skips may run past the current buffer into the tail. For example, with 10 bytes buffered, no
// tail and a skip of 25, the buffer is emptied and 15 bytes are still owed. The one-call reader
// fails with JERR_INPUT_EOF; a progressive source stores the 15 in skip.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  CCodec_JpegSourceManager* source = Source(cinfo);
  size_t left = static_cast<size_t>(count);
  while (left > source->pub.bytes_in_buffer) {
    left -= source->pub.bytes_in_buffer;
    source->pub.next_input_byte += source->pub.bytes_in_buffer;
    source->pub.bytes_in_buffer = 0;
    if (!FillInputBuffer(cinfo)) {
      if (!source->progressive) ERREXIT(cinfo, JERR_INPUT_EOF);
      source->skip = left;
      return;
    }
  }
  source->pub.next_input_byte += left;
  source->pub.bytes_in_buffer -= left;
}

// Stops a file whose scans never end; libjpeg calls this at each scan and
// each row of coefficient blocks it reads, after the header.
void MonitorProgress(j_common_ptr common) {
  // Compressors also share this monitor through common, so it applies only to decompressors.
  if (!common->is_decompressor) return;
  const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > Codec_JpegScanLimit(cinfo->image_width, cinfo->image_height, cinfo->num_components)) {
    // The error code only serves to force the error exit and the jump.
    ERREXIT(common, JERR_NOT_COMPILED);
  }
}

void WriteBytes(j_compress_ptr cinfo, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) jpeg_write_m_byte(cinfo, bytes[i]);
}

}  // namespace

jpeg_error_mgr* Codec_JpegErrorManager(CCodec_JpegErrorManager* manager, jmp_buf* jump) {
  // The library's formatter is saved before being overridden, so EmitMessage can still produce the
  // text of the first damaging warning.
  jpeg_error_mgr* error = jpeg_std_error(&manager->pub);
  manager->library_format = error->format_message;
  manager->damage_warnings = 0;
  manager->first_damage[0] = 0;
  error->error_exit = ErrorExit;
  error->emit_message = EmitMessage;
  error->output_message = OutputMessage;
  error->format_message = FormatMessage;
  error->reset_error_mgr = ResetErrorManager;
  manager->jump = jump;
  return error;
}

void Codec_JpegCreateReader(CCodec_JpegReader* reader, const uint8_t* data, size_t size, const uint8_t* tail,
                            size_t tail_size, bool progressive) {
  // Zeroing cinfo first and setting created before jpeg_create_decompress means that if creation
  // error-exits, Codec_JpegDestroyReader still runs on a structure it can handle.
  std::memset(&reader->cinfo, 0, sizeof(reader->cinfo));
  reader->cinfo.err = Codec_JpegErrorManager(&reader->error, &reader->jump);
  // Destroying a half-created decompressor is safe: it stops at the missing
  // memory manager.
  reader->created = true;
  jpeg_create_decompress(&reader->cinfo);
  // libjpeg applies this cap only once decompression starts; Codec_JpegDecodeFits checks the
  // coefficients earlier.
  reader->cinfo.mem->max_memory_to_use = kCodecJpegMaxMemory;
  reader->progress = {};
  reader->progress.progress_monitor = MonitorProgress;
  reader->cinfo.progress = &reader->progress;

  CCodec_JpegSourceManager& source = reader->source;
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInputBuffer;
  source.pub.skip_input_data = SkipInputData;
  source.pub.resync_to_restart = ResyncToRestart;
  source.pub.term_source = TermSource;
  source.pub.next_input_byte = data;
  source.pub.bytes_in_buffer = size;
  source.tail = tail;
  source.tail_size = tail_size;
  source.tail_given = false;
  source.progressive = progressive;
  source.skip = 0;
  reader->cinfo.src = &source.pub;
}

void Codec_JpegDestroyReader(CCodec_JpegReader* reader) {
  // The flag makes a second destroy, or a destroy after a failed setup, do nothing.
  if (!reader->created) return;
  jpeg_destroy_decompress(&reader->cinfo);
  reader->created = false;
}

size_t Codec_JpegBytesLeft(const CCodec_JpegReader* reader) {
  const CCodec_JpegSourceManager& source = reader->source;
  // The tail counts only while it has not yet been handed over by FillInputBuffer.
  return source.pub.bytes_in_buffer + (source.tail && !source.tail_given ? source.tail_size : 0);
}

void Codec_JpegFindStart(const uint8_t*& data, uint32_t& size) {
  // For example, data 00 00 FF D8 ... of size 100 becomes data + 2 with size 98. A lone FF at the
  // last byte is not matched.
  for (uint32_t i = 0; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD8) {
      data += i;
      size -= i;
      return;
    }
  }
}

bool Codec_JpegImageFits(uint32_t width, uint32_t height, int components) {
  if (width == 0 || height == 0 || components <= 0) return false;
  if (static_cast<uint64_t>(width) * height > kCodecJpegMaxPixels) return false;
  // The row pitch is rounded up to 4 bytes, e.g. width 1001 with 3 components gives 3003, rounded
  // to 3004.
  const uint64_t pitch = (static_cast<uint64_t>(width) * static_cast<uint64_t>(components) + 3) / 4 * 4;
  return pitch * height <= ZV_MAX_ALLOCATION_SIZE;
}

int Codec_JpegScanLimit(uint32_t width, uint32_t height, int components) {
  const uint64_t samples = static_cast<uint64_t>(width) * height * static_cast<uint64_t>(components > 0 ? components : 1);
  // Samples are width × height × components. Example: 4000 × 3000 × 3 = 36,000,000 gives 477
  // scans; 100 × 100 × 1 gives more than 1000, clamped to 1000; 10000 × 10000 × 3 gives 57, raised
  // to 64. Zero samples take the maximum.
  const uint64_t limit = samples ? kCodecJpegScanBudget / samples : kCodecJpegMaxScans;
  if (limit < kCodecJpegMinScans) return kCodecJpegMinScans;
  return limit > kCodecJpegMaxScans ? kCodecJpegMaxScans : static_cast<int>(limit);
}

uint64_t Codec_JpegFirstBufferSize(int32_t width, int32_t height, int components, uint32_t icc_size) {
  const uint64_t samples = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * components;
  const uint64_t size = samples + (icc_size ? static_cast<uint64_t>(icc_size) + 5614 : 1024);
  return size > ZV_MAX_ALLOCATION_SIZE ? ZV_MAX_ALLOCATION_SIZE : size;
}

uint64_t Codec_JpegCoefficientBytes(j_decompress_ptr cinfo) {
  if (!jpeg_has_multiple_scans(cinfo)) return 0;
  // As libjpeg's coefficient controller sizes its whole-image arrays: blocks
  // rounded up to whole MCUs, 64 coefficients of 2 bytes each.
  uint64_t bytes = 0;
  for (int i = 0; i < cinfo->num_components; ++i) {
    const jpeg_component_info& component = cinfo->comp_info[i];
    const uint64_t h = static_cast<uint64_t>(component.h_samp_factor);
    const uint64_t v = static_cast<uint64_t>(component.v_samp_factor);
    // Example: 101 blocks wide with h = 2 rounds to 102 columns.
    const uint64_t columns = (component.width_in_blocks + h - 1) / h * h;
    const uint64_t rows = (component.height_in_blocks + v - 1) / v * v;
    bytes += columns * rows * sizeof(JBLOCK);
  }
  return bytes;
}

bool Codec_JpegDecodeFits(j_decompress_ptr cinfo) {
  return Codec_JpegImageFits(cinfo->image_width, cinfo->image_height, cinfo->num_components) &&
         Codec_JpegCoefficientBytes(cinfo) <= static_cast<uint64_t>(kCodecJpegMaxMemory);
}

void Codec_JpegReadAuthorTime(const uint8_t* data, uint32_t length, CCodec_ImageAttributes* attributes) {
  if (length == 0) return;
  // The record is laid out as an author length byte, the author, one more byte, then 20 time
  // bytes. For example, author length 5 needs 6 bytes for the author and 27 for the time, which
  // starts at offset 7. The byte after the author is skipped unchecked.
  const uint32_t author_length = data[0];
  // A short record gives what it holds: the author when its bytes are all
  // there, the time only when all 20 of its bytes are.
  if (author_length != 0 && 1 + author_length <= length) {
    attributes->author = CZV_String8(data + 1, static_cast<int32_t>(author_length));
  }
  if (author_length + 2 + kTimeBytes <= length) {
    std::memcpy(attributes->time, data + author_length + 2, kTimeBytes);
    // The record's text is used as a C string: it stays terminated.
    attributes->time[kTimeBytes - 1] = 0;
  }
}

void Codec_JpegReadAttributes(j_decompress_ptr cinfo, CCodec_ImageAttributes* attributes) {
  attributes->x_resolution = cinfo->X_density;
  attributes->y_resolution = cinfo->Y_density;
  attributes->resolution_unit = cinfo->density_unit;
  uint8_t* exif = nullptr;
  uint32_t exif_size = 0;
  bool exif_failed = false;
  // Exif payloads from consecutive APP1 segments are joined in marker order after dropping each
  // 6-byte identifier. Once an allocation fails, later Exif segments are ignored and the whole
  // block is dropped, while APP3 records are still read.
  for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length > sizeof(kExifIdentifier) &&
        std::memcmp(marker->data, kExifIdentifier, sizeof(kExifIdentifier)) == 0 && !exif_failed) {
      const uint32_t part = marker->data_length - sizeof(kExifIdentifier);
      auto* grown = static_cast<uint8_t*>(ZV_Reallocate(exif, exif_size + static_cast<size_t>(part), 1,
                                                        ZV_ALLOC_MAY_FAIL));
      if (!grown) {
        exif_failed = true;
        continue;
      }
      exif = grown;
      std::memcpy(exif + exif_size, marker->data + sizeof(kExifIdentifier), part);
      exif_size += part;
    } else if (marker->marker == JPEG_APP0 + 3 && marker->data_length > 21) {
      Codec_JpegReadAuthorTime(marker->data, marker->data_length, attributes);
    }
  }
  // The block is handed to the extras only in this branch; in every other case the gathered buffer
  // is released here.
  if (exif_size > sizeof(kExifIdentifier) && attributes->extras && !exif_failed) {
    attributes->extras->Clear();
    attributes->extras->SetExifBlock(exif, exif_size);
  } else {
    ZV_Release(exif, 0);
  }
}

bool Codec_JpegReadIccProfile(jpeg_saved_marker_ptr markers, uint8_t** icc, uint32_t* icc_size) {
  *icc = nullptr;
  *icc_size = 0;
  // Chunks by sequence number (1 to 255); sizes of at most 65519 + 14 bytes
  // keep the sum within 32 bits.
  const JOCTET* chunk_data[256] = {};
  uint32_t chunk_size[256] = {};
  int count = 0;
  int collected = 0;
  uint32_t total = 0;
  // Chunks may arrive in any order and are placed by sequence number. The first chunk fixes the
  // count; a different count, a sequence of 0, one past the count, or a repeated sequence fails
  // the whole profile.
  for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 2 || marker->data_length < kIccHeaderBytes ||
        std::memcmp(marker->data, kIccIdentifier, sizeof(kIccIdentifier)) != 0) {
      continue;
    }
    const int sequence = marker->data[12];
    const int chunks = marker->data[13];
    if (collected == 0) {
      count = chunks;
    } else if (chunks != count) {
      return false;
    }
    if (sequence == 0 || sequence > count || chunk_data[sequence]) return false;
    chunk_data[sequence] = marker->data + kIccHeaderBytes;
    chunk_size[sequence] = marker->data_length - kIccHeaderBytes;
    total += chunk_size[sequence];
    ++collected;
  }
  // A missing chunk fails the profile. With no ICC markers at all, count and collected are both 0
  // and the result is success with no profile.
  if (collected != count) return false;
  if (total == 0) return true;
  auto* profile = static_cast<uint8_t*>(ZV_Allocate(total, 1, ZV_ALLOC_MAY_FAIL));
  if (!profile) return false;
  uint32_t offset = 0;
  // Concatenating by sequence restores the order, e.g. chunks received as 2, 1, 3 are copied as 1,
  // 2, 3.
  for (int sequence = 1; sequence <= count; ++sequence) {
    std::memcpy(profile + offset, chunk_data[sequence], chunk_size[sequence]);
    offset += chunk_size[sequence];
  }
  *icc = profile;
  *icc_size = total;
  return true;
}

bool Codec_JpegWriteIccProfile(j_compress_ptr cinfo, const uint8_t* icc, uint32_t icc_size) {
  const uint32_t full_chunks = icc_size / kIccChunkBytes;
  // The chunk count must fit its one byte, so 255 or more full chunks are refused before anything
  // is written.
  if (full_chunks >= 255) return false;
  // An exact multiple of the chunk size still ends with a last, empty chunk.
  const auto chunks = static_cast<uint8_t>(full_chunks + 1);
  for (uint32_t i = 0; i < chunks; ++i) {
    // Example: 70,000 bytes make 2 chunks of 65,519 and 4,481 bytes; exactly 131,038 bytes make 3,
    // the last one empty.
    const uint32_t size = i < full_chunks ? kIccChunkBytes : icc_size % kIccChunkBytes;
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, kIccHeaderBytes + size);
    WriteBytes(cinfo, kIccIdentifier, sizeof(kIccIdentifier));
    jpeg_write_m_byte(cinfo, static_cast<int>(i + 1));
    jpeg_write_m_byte(cinfo, chunks);
    WriteBytes(cinfo, icc + static_cast<size_t>(i) * kIccChunkBytes, size);
  }
  return true;
}

void Codec_JpegWriteExif(j_compress_ptr cinfo, const uint8_t* exif, uint32_t exif_size) {
  // An empty block writes no segment. For example, 70,000 bytes become segments of 65,527 and
  // 4,473 bytes.
  for (uint32_t offset = 0; offset < exif_size; offset += kExifChunkBytes) {
    const uint32_t size = exif_size - offset < kExifChunkBytes ? exif_size - offset : kExifChunkBytes;
    jpeg_write_m_header(cinfo, JPEG_APP0 + 1, sizeof(kExifIdentifier) + size);
    WriteBytes(cinfo, kExifIdentifier, sizeof(kExifIdentifier));
    WriteBytes(cinfo, exif + offset, size);
  }
}

void Codec_JpegWriteAuthorTime(j_compress_ptr cinfo, const CCodec_ImageAttributes& attributes) {
  const int32_t length = attributes.author.GetLength();
  // The length is stored in one byte, so an author longer than 255 bytes is cut to its first 255.
  const uint32_t author_length = length > 255 ? 255 : static_cast<uint32_t>(length);
  jpeg_write_m_header(cinfo, JPEG_APP0 + 3, 1 + author_length + 1 + kTimeBytes);
  jpeg_write_m_byte(cinfo, static_cast<int>(author_length));
  WriteBytes(cinfo, reinterpret_cast<const uint8_t*>(attributes.author.c_str()), author_length);
  // The byte between author and time holds 20, the time length; the time is always written as
  // exactly 20 bytes.
  jpeg_write_m_byte(cinfo, kTimeBytes);
  WriteBytes(cinfo, reinterpret_cast<const uint8_t*>(attributes.time), kTimeBytes);
}
