// zlib streams of the flate module. The stream records and everything zlib
// allocates for them come from the core memory manager.
#pragma once

#include <cstdint>

struct z_stream_s;

// An inflate stream with zlib's default window; null when it cannot be made.
z_stream_s* Codec_CreateInflateStream();
// A deflate stream at the default compression level; null when it cannot be made.
z_stream_s* Codec_CreateDeflateStream();
// Ends the stream and frees it; null is allowed.
void Codec_DestroyInflateStream(z_stream_s* stream);
void Codec_DestroyDeflateStream(z_stream_s* stream);

// Inflates with Z_SYNC_FLUSH into the `size` bytes at `out`; the part that
// received no output is zeroed. zlib's result.
int Codec_InflateInto(z_stream_s* stream, uint8_t* out, uint32_t size);
// The same without zeroing: for callers that keep only what was produced.
int Codec_InflateOnly(z_stream_s* stream, uint8_t* out, uint32_t size);

// The zlib allocation routines over the core memory manager.
void* Codec_ZlibAllocate(void* opaque, unsigned items, unsigned size);
void Codec_ZlibRelease(void* opaque, void* block);
