#include "codec/flate_module.h"

#include <zlib.h>

#include <cstring>

#include "codec/flate_scanline_decoder.h"
#include "codec/lzw_decoder.h"
#include "codec/predictor.h"
#include "codec/zlib_stream.h"
#include "core/unit_array.h"

namespace {

constexpr uint32_t kSmallSource = 10240;
constexpr uint64_t kLargestFirstBuffer = 10000000;
constexpr uint64_t kScratchSize = 16384;
// The most a chained buffer grows by at once: one inflate call's room.
constexpr uint64_t kLargestStep = 1u << 30;

enum class Predictor { kNone, kTiff, kPng };

Predictor PredictorOf(int32_t predictor) {
  if (predictor == 2) return Predictor::kTiff;
  if (predictor > 9) return Predictor::kPng;
  return Predictor::kNone;
}

// The most a deflate stream of `size` bytes inflates to: a match of 258
// bytes takes at least two bits, so no stream passes 1032 bytes a byte.
uint64_t InflateBound(uint32_t size) { return (static_cast<uint64_t>(size) + 1) * 1032; }

// A buffer of `size` bytes and one more holding 0.
uint8_t* AllocateTerminated(uint64_t size) {
  auto* block = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size) + 1, 1, ZV_ALLOC_MAY_FAIL));
  if (block) block[size] = 0;
  return block;
}

// Inflating into one buffer that grows by `step` or doubles, whichever is
// more, or faster as the ratio so far suggests. The buffer holds `total` bytes (and a terminating one), of
// which the stream's output so far fills the start. Returns the buffer (its
// length in *length) or null, having freed it.
uint8_t* InflateGrowing(z_stream* stream, uint32_t size, uint8_t* buffer, uint64_t total, uint64_t step,
                        bool estimated, uint64_t limit, uint64_t* length) {
  for (;;) {
    const int result = Codec_InflateInto(stream, buffer + stream->total_out, static_cast<uint32_t>(total - stream->total_out));
    if (result != Z_OK || stream->avail_out != 0) break;
    if (total >= limit) {
      ZV_Release(buffer, 0);
      return nullptr;
    }
    // At least doubling, so that a stream of any ratio costs a bounded
    // number of copies (each one no longer than everything before it).
    uint64_t grown = total + (step > total ? step : total);
    if (!estimated && stream->total_in > 0) {
      const uint64_t in = stream->total_in;
      const uint64_t by_ratio = static_cast<uint64_t>(size) * ((stream->total_out + in - 1) / in);
      const uint64_t ceiling = static_cast<uint64_t>(size) * 32;
      const uint64_t raised = by_ratio < ceiling ? by_ratio : ceiling;
      if (raised > grown) grown = raised;
    }
    if (grown > limit) grown = limit;
    auto* larger = static_cast<uint8_t*>(ZV_Reallocate(buffer, static_cast<size_t>(grown) + 1, 1, ZV_ALLOC_MAY_FAIL));
    if (!larger) {
      ZV_Release(buffer, 0);
      return nullptr;
    }
    buffer = larger;
    buffer[grown] = 0;
    total = grown;
  }
  *length = stream->total_out;
  // Less than half used: give the rest back, keeping the terminating zero
  // (the unused part was zeroed).
  if (*length < total / 2) {
    void* shrunk = ZV_Reallocate(buffer, static_cast<size_t>(*length) + 1, 1, ZV_ALLOC_MAY_FAIL);
    if (shrunk) buffer = static_cast<uint8_t*>(shrunk);
  }
  return buffer;
}

// The growing buffer for small sources, started in a scratch area on the
// stack: most small sources (packed resources, short streams) end there
// after one inflate call and come back in a block of exactly their length
// and a terminating zero, which is what the growing buffer would have been
// shrunk to, without its reallocations and extra calls. Output that fills
// the scratch (which is at least the first buffer's size) goes on in the
// growing buffer.
uint8_t* InflateSmall(z_stream* stream, uint32_t size, uint64_t step, bool estimated,
                      uint64_t limit, uint64_t* length) {
  uint8_t scratch[kScratchSize];
  const uint64_t room = limit < sizeof scratch ? limit : sizeof scratch;
  const int result = Codec_InflateOnly(stream, scratch, static_cast<uint32_t>(room));
  const uint64_t produced = stream->total_out;
  const bool ended = result != Z_OK || stream->avail_out != 0;
  if (!ended && produced >= limit) return nullptr;
  uint64_t total = ended ? produced : produced + step;
  if (total > limit) total = limit;
  uint8_t* buffer = AllocateTerminated(total);
  if (!buffer) return nullptr;
  std::memcpy(buffer, scratch, static_cast<size_t>(produced));
  if (ended) {
    *length = produced;
    return buffer;
  }
  return InflateGrowing(stream, size, buffer, total, step, estimated, limit, length);
}

// Undoes a predictor on each whole row as soon as inflate has written it,
// while the row is still in the cache, so the output is read once.
// Rows are only touched between inflate calls: within a call zlib copies
// matches from the output it wrote in that call, across calls from its own
// window, so rewriting earlier output is safe. Offsets, not pointers: the
// buffer moves as it grows.
class RowSink {
 public:
  RowSink(Predictor kind, const CCodec_PredictorGeometry& geometry) : kind_(kind), geometry_(geometry) {}

  // The rows complete in the first `produced` bytes; with `last`, the rest
  // as well (a short last row), exactly as the whole-buffer pass does.
  void Rows(uint8_t* buffer, uint64_t produced, bool last) {
    const uint64_t row_bytes = static_cast<uint64_t>(geometry_.row_bytes);
    if (kind_ == Predictor::kTiff) {
      while (in_ < produced && (last || produced - in_ >= row_bytes + 1)) {
        const uint64_t left = produced - in_;
        Codec_TiffUndifferenceRow(buffer + in_, static_cast<int32_t>(left < row_bytes ? left : row_bytes), geometry_);
        in_ += row_bytes;
      }
      out_ = produced;
      return;
    }
    while (in_ < produced && (last || produced - in_ >= row_bytes + 1)) {
      const uint64_t left = produced - in_ - 1;
      const uint64_t count = left < row_bytes ? left : row_bytes;
      Codec_PngUnfilterRow(buffer[in_], buffer + in_ + 1, buffer + out_, has_previous_ ? buffer + previous_ : nullptr,
                           static_cast<int32_t>(count), geometry_.bytes_per_pixel);
      previous_ = out_;
      has_previous_ = true;
      out_ += count;
      in_ += count + 1;
    }
  }
  // The predicted data's length once every row is done.
  uint64_t Length() const { return out_; }

 private:
  Predictor kind_;
  const CCodec_PredictorGeometry& geometry_;
  uint64_t in_ = 0;
  uint64_t out_ = 0;
  uint64_t previous_ = 0;
  bool has_previous_ = false;
};

constexpr uint32_t kSinkChunk = 256 * 1024;

// Codec_InflateOnly into buffer + at, `size` bytes; with a sink, in chunks
// whose complete rows it takes after each. The stream's state afterwards is
// as after one call (avail_out 0 when all `size` bytes were filled).
int InflateFeeding(z_stream* stream, uint8_t* buffer, uint64_t at, uint32_t size, RowSink* sink) {
  if (!sink) return Codec_InflateOnly(stream, buffer + at, size);
  int result = Z_OK;
  for (uint32_t left = size; left > 0;) {
    const uint32_t chunk = left < kSinkChunk ? left : kSinkChunk;
    result = Codec_InflateOnly(stream, buffer + at, chunk);
    const uint32_t made = chunk - stream->avail_out;
    at += made;
    left -= made;
    sink->Rows(buffer, stream->total_out, false);
    if (result != Z_OK || stream->avail_out != 0) break;
  }
  return result;
}

// Inflating for large sources: output comes in pieces of one size, and the
// result is the first piece alone when everything fit in it (its length
// followed by a zero), else all pieces joined into exactly the output length.
// The pieces are laid end to end in one buffer that at least doubles each
// time it grows, so that joining needs no copy (a large block grows in place
// or is moved by the system's page tables), and nothing past the output is
// ever written but the terminating zero. Before the buffer grows for a full piece, a small
// probe asks whether any output follows at all: data that fits its piece
// exactly (an exact size estimate) then costs no extra piece.
uint8_t* InflateChained(z_stream* stream, uint64_t piece, uint64_t estimate, uint64_t limit, uint64_t* length,
                        RowSink* sink) {
  uint8_t* buffer = AllocateTerminated(piece);
  if (!buffer) return nullptr;
  uint64_t total = piece;  // the buffer's room
  uint64_t grown_by = piece / 16 > kSmallSource ? piece / 16 : kSmallSource;
  int result = InflateFeeding(stream, buffer, 0, static_cast<uint32_t>(piece), sink);
  bool failed = false;
  while (result == Z_OK && stream->avail_out == 0) {
    uint8_t probe[256];
    result = Codec_InflateOnly(stream, probe, sizeof probe);
    const uint32_t probed = static_cast<uint32_t>(sizeof probe - stream->avail_out);
    if (probed == 0) break;
    if (stream->total_out > limit) {
      failed = true;
      break;
    }
    // The whole output as the ratio so far foretells it, a sixteenth more
    // for a tail that compresses a little worse, taken at once (up to 64
    // times the room so far): a stream that keeps its ratio grows once. When
    // the output passes what was foretold, the room grows by a sixteenth,
    // then by twice as much each time it fills again, so that a near miss
    // asks for little more than the output and a far one still costs few
    // moves. A large block that ends much larger than its output is fresh
    // pages on every call: glibc maps a block above the largest it has had
    // back, and this one's later calls would ask for more than it got back.
    uint64_t room = total + grown_by;
    if (stream->total_in > 0) {
      uint64_t foretold = (uint64_t{stream->total_out} * (stream->total_in + stream->avail_in) + stream->total_in - 1) /
                          stream->total_in;
      foretold += foretold / 16;
      const uint64_t furthest = total * 64;
      const uint64_t jump = foretold < furthest ? foretold : furthest;
      if (jump > room) room = jump;
    }
    if (room == total + grown_by) grown_by *= 2;
    if (room - total > kLargestStep) room = total + kLargestStep;
    if (estimate > room && estimate <= limit) room = estimate;
    if (room > limit) room = limit;
    if (room < total + probed) room = total + probed;
    auto* larger = static_cast<uint8_t*>(ZV_Reallocate(buffer, static_cast<size_t>(room), 1, ZV_ALLOC_MAY_FAIL));
    if (!larger) {
      failed = true;
      break;
    }
    buffer = larger;
    std::memcpy(buffer + total, probe, probed);
    if (probed < sizeof probe || result != Z_OK) break;
    result = InflateFeeding(stream, buffer, total + probed, static_cast<uint32_t>(room - total - probed), sink);
    total = room;
  }
  if (!failed && stream->total_out > limit) failed = true;
  if (failed) {
    ZV_Release(buffer, 0);
    return nullptr;
  }
  *length = stream->total_out;
  if (*length <= piece) {
    // A first piece mostly unused (an estimate far above the output) is
    // given back.
    if (*length < piece / 2) {
      void* cut = ZV_Reallocate(buffer, static_cast<size_t>(*length) + 1, 1, ZV_ALLOC_MAY_FAIL);
      if (cut) buffer = static_cast<uint8_t*>(cut);
    }
    buffer[*length] = 0;
    return buffer;
  }
  // Output that fills most of the room keeps it (zero-terminated where there
  // is a byte for it): cut to the output, the block would come back smaller
  // than the next call of the same size asks for at its peak.
  if (*length >= total - total / 4) {
    if (*length < total) buffer[*length] = 0;
    return buffer;
  }
  void* exact = ZV_Reallocate(buffer, static_cast<size_t>(*length), 1, ZV_ALLOC_MAY_FAIL);
  return exact ? static_cast<uint8_t*>(exact) : buffer;
}

}  // namespace

namespace {

int32_t UncompressWhole(const uint8_t* source, uint32_t size, uint32_t estimated_size, uint64_t limit, uint8_t** out,
                        uint32_t* out_size, RowSink* sink) {
  *out = nullptr;
  *out_size = 0;
  uint64_t first = estimated_size ? estimated_size : static_cast<uint64_t>(size) * 2;
  uint64_t step = !estimated_size && size >= kSmallSource ? size : kSmallSource;
  // An estimate is taken whole, up to what the source can inflate to: a
  // first piece cut short of the output would have to grow, and a large
  // block that grows is fresh pages from the system on every call, where
  // one of the output's size is the same pages again.
  if (estimated_size && first > InflateBound(size)) first = InflateBound(size);
  if (!estimated_size && first > kLargestFirstBuffer) first = step = kLargestFirstBuffer;
  if (first > limit) first = limit;
  if (first == 0) first = 1;

  z_stream* stream = Codec_CreateInflateStream();
  if (!stream) return -1;
  stream->next_in = const_cast<uint8_t*>(source);
  stream->avail_in = size;
  uint64_t length = 0;
  uint8_t* buffer = nullptr;
  if (size >= kSmallSource) {
    buffer = InflateChained(stream, first, estimated_size, limit, &length, sink);
  } else if (first <= kScratchSize) {
    buffer = InflateSmall(stream, size, step, estimated_size != 0, limit, &length);
  } else if ((buffer = AllocateTerminated(first)) != nullptr) {
    buffer = InflateGrowing(stream, size, buffer, first, step, estimated_size != 0, limit, &length);
  }
  const uint64_t consumed = stream->total_in;
  Codec_DestroyInflateStream(stream);
  if (!buffer) return -1;
  if (length == 0) {
    ZV_Release(buffer, 0);
  } else {
    *out = buffer;
    *out_size = static_cast<uint32_t>(length);
  }
  return static_cast<int32_t>(consumed);
}

}  // namespace

int32_t Codec_FlateUncompressWhole(const uint8_t* source, uint32_t size, uint32_t estimated_size, uint64_t limit,
                                   uint8_t** out, uint32_t* out_size) {
  return UncompressWhole(source, size, estimated_size, limit, out, out_size, nullptr);
}

ICodec_ScanlineDecoder* CCodec_FlateModule::CreateDecoder(const uint8_t* source, uint32_t size, int32_t width,
                                                          int32_t height, int32_t components, int32_t bits,
                                                          int32_t predictor, int32_t colours, int32_t predictor_bits,
                                                          int32_t columns) {
  auto* decoder = new CCodec_FlateScanlineDecoder;
  if (!decoder) return nullptr;
  if (!decoder->Create(source, size, width, height, components, bits, predictor, colours, predictor_bits, columns)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

int32_t CCodec_FlateModule::DecodeToBuffer(bool lzw, const uint8_t* source, uint32_t size, bool early_change,
                                           int32_t predictor, int32_t colours, int32_t bits, int32_t columns,
                                           uint32_t estimated_size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  const Predictor kind = PredictorOf(predictor);
  CCodec_PredictorGeometry geometry;
  if (kind != Predictor::kNone && !geometry.Init(colours, bits, columns)) return -1;

  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  int32_t consumed = 0;
  if (lzw) {
    auto* decoder = new CCodec_LzwDecoder(early_change);
    if (!decoder) return -1;
    uint64_t decoded = 0;
    uint32_t used = 0;
    const CCodec_LzwDecoder::Result result =
        decoder->DecodeToNewBuffer(source, size, kCodecMaxDecodedSize, &buffer, &decoded, &used, estimated_size);
    delete decoder;
    if (result != CCodec_LzwDecoder::kOk || decoded == 0) {
      ZV_Release(buffer, 0);
      return -1;
    }
    length = static_cast<uint32_t>(decoded);
    consumed = static_cast<int32_t>(used);
  } else {
    // The predictor runs on the rows as they come; what is left (all of it
    // for output that never left the first buffer) after the end.
    RowSink rows(kind, geometry);
    consumed = UncompressWhole(source, size, estimated_size, kCodecMaxDecodedSize, &buffer, &length,
                               kind == Predictor::kNone ? nullptr : &rows);
    if (consumed < 0) return -1;
    if (buffer && kind != Predictor::kNone) {
      rows.Rows(buffer, length, true);
      if (kind == Predictor::kPng) {
        length = static_cast<uint32_t>(rows.Length());
        buffer[length] = 0;
      }
    }
  }
  if (buffer && lzw && kind == Predictor::kTiff) {
    Codec_TiffUnpredictBuffer(buffer, length, geometry);
  } else if (buffer && lzw && kind == Predictor::kPng) {
    length = Codec_PngUnpredictBuffer(buffer, length, geometry);
    buffer[length] = 0;
  }
  // Only filter bytes: nothing was produced.
  if (length == 0) {
    ZV_Release(buffer, 0);
    buffer = nullptr;
  }
  *out = buffer;
  *out_size = length;
  return consumed;
}

bool CCodec_FlateModule::Encode(const uint8_t* source, uint32_t size, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  const uint64_t bound = compressBound(size);
  if (bound > ZV_MAX_ALLOCATION_SIZE) return false;
  auto* buffer = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(bound), 1, 0));
  if (!buffer) return false;
  // compress2 at the default level, with zlib's memory from the core manager.
  z_stream* stream = Codec_CreateDeflateStream();
  if (!stream) {
    ZV_Release(buffer, 0);
    return false;
  }
  stream->next_in = const_cast<uint8_t*>(source);
  stream->avail_in = size;
  stream->next_out = buffer;
  stream->avail_out = static_cast<uInt>(bound);
  const int result = deflate(stream, Z_FINISH);
  const uint64_t produced = stream->total_out;
  Codec_DestroyDeflateStream(stream);
  if (result != Z_STREAM_END) {
    ZV_Release(buffer, 0);
    return false;
  }
  void* shrunk = ZV_Reallocate(buffer, static_cast<size_t>(produced), 1, ZV_ALLOC_MAY_FAIL);
  *out = shrunk ? static_cast<uint8_t*>(shrunk) : buffer;
  *out_size = static_cast<uint32_t>(produced);
  return true;
}

bool CCodec_FlateModule::EncodeWithPredictor(const uint8_t* source, uint32_t size, int32_t predictor, int32_t colours,
                                             int32_t bits, int32_t columns, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  const Predictor kind = PredictorOf(predictor);
  if (kind == Predictor::kNone || size == 0) return Encode(source, size, out, out_size);
  CCodec_PredictorGeometry geometry;
  if (!geometry.Init(colours, bits, columns)) return false;
  const uint64_t predicted = kind == Predictor::kPng ? Codec_PngPredictedSize(size, geometry) : size;
  if (predicted > ZV_MAX_ALLOCATION_SIZE) return false;
  auto* copy = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(predicted), 1, 0));
  if (!copy) return false;
  if (kind == Predictor::kPng) {
    Codec_PngPredictBuffer(source, size, predictor, geometry, copy);
  } else {
    std::memcpy(copy, source, size);
    Codec_TiffPredictBuffer(copy, size, geometry);
  }
  const bool encoded = Encode(copy, static_cast<uint32_t>(predicted), out, out_size);
  ZV_Release(copy, 0);
  return encoded;
}

void* CCodec_FlateModule::CreateDeflateContext() { return Codec_CreateDeflateStream(); }

void CCodec_FlateModule::SetDeflateInput(void* context, const uint8_t* data, uint32_t size) {
  auto* stream = static_cast<z_stream*>(context);
  stream->next_in = const_cast<uint8_t*>(data);
  stream->avail_in = size;
}

int32_t CCodec_FlateModule::DeflateStep(void* context, uint8_t* output, uint32_t* size, bool finish) {
  auto* stream = static_cast<z_stream*>(context);
  stream->next_out = output;
  stream->avail_out = *size;
  const int result = deflate(stream, finish ? Z_FINISH : Z_NO_FLUSH);
  *size -= stream->avail_out;
  return result;
}

uint32_t CCodec_FlateModule::GetDeflateOutputSpace(void* context) {
  return static_cast<z_stream*>(context)->avail_out;
}

void CCodec_FlateModule::DestroyDeflateContext(void* context) {
  Codec_DestroyDeflateStream(static_cast<z_stream*>(context));
}
