/*
 * Creates zlib inflate and deflate streams whose records and internal allocations go through the
 * core memory manager, and ends them before freeing. The inflate helpers aim the output window at
 * a caller buffer for one Z_SYNC_FLUSH call; InflateInto also zeroes what that call left
 * unwritten.
 */
#include "codec/zlib_stream.h"

#include <zlib.h>

#include <cstring>

#include "core/memory.h"

void* Codec_ZlibAllocate(void*, unsigned items, unsigned size) { return ZV_Allocate(items, size, 0); }

void Codec_ZlibRelease(void*, void* block) { ZV_Release(block, 0); }

namespace {

z_stream* NewStream() {
  auto* stream = static_cast<z_stream*>(Codec_ZlibAllocate(nullptr, 1, sizeof(z_stream)));
  if (!stream) return nullptr;
  // zlib's init reads next_in, avail_in and opaque, so the record is zeroed before the hooks are
  // set.
  std::memset(stream, 0, sizeof(z_stream));
  stream->zalloc = Codec_ZlibAllocate;
  stream->zfree = Codec_ZlibRelease;
  return stream;
}

}  // namespace

z_stream_s* Codec_CreateInflateStream() {
  z_stream* stream = NewStream();
  if (stream && inflateInit(stream) != Z_OK) {
    // Init failed, so the record is released without inflateEnd.
    Codec_ZlibRelease(nullptr, stream);
    return nullptr;
  }
  return stream;
}

z_stream_s* Codec_CreateDeflateStream() {
  z_stream* stream = NewStream();
  if (stream && deflateInit(stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    Codec_ZlibRelease(nullptr, stream);
    return nullptr;
  }
  return stream;
}

void Codec_DestroyInflateStream(z_stream_s* stream) {
  if (!stream) return;
  inflateEnd(stream);
  Codec_ZlibRelease(nullptr, stream);
}

void Codec_DestroyDeflateStream(z_stream_s* stream) {
  if (!stream) return;
  deflateEnd(stream);
  Codec_ZlibRelease(nullptr, stream);
}

int Codec_InflateOnly(z_stream_s* stream, uint8_t* out, uint32_t size) {
  stream->next_out = out;
  stream->avail_out = size;
  return inflate(stream, Z_SYNC_FLUSH);
}

int Codec_InflateInto(z_stream_s* stream, uint8_t* out, uint32_t size) {
  const int result = Codec_InflateOnly(stream, out, size);
  // With size 100 and 60 bytes produced, avail_out is 40, so bytes 60 to 99 are zeroed.
  if (stream->avail_out) std::memset(stream->next_out, 0, stream->avail_out);
  return result;
}
