// The PNG module's glue to libpng: structures created with the module's error
// text, the core memory manager and the user limits, and the metadata mapping
// of a read header.
//
// libpng's errors jump back to the setjmp of the module operation that called
// the library; those operations keep no object with a destructor in the
// frames between.
#pragma once

#include <cstdint>

#include <png.h>

struct CCodec_ImageAttributes;

// libpng's user limits: the largest width and height in pixels, the most
// ancillary chunks kept, and the largest chunk held in memory.
constexpr uint32_t kCodecPngMaxWidth = 1000000;
constexpr uint32_t kCodecPngMaxHeight = 1000000;
constexpr uint32_t kCodecPngMaxCachedChunks = 1000;
constexpr uint32_t kCodecPngMaxChunkBytes = 8 * 1024 * 1024;
// The largest block libpng may allocate: a row of the widest image (8 bytes
// a pixel) fits, and so does the largest chunk. libpng only warns about a
// chunk above the chunk limit and then allocates all of it; refused here, the
// chunk is skipped instead.
constexpr size_t kCodecPngMaxBlockBytes = 32 * 1024 * 1024;

// The first 255 characters of the text into the 256-byte error text.
void Codec_PngSetError(char* error_text, const char* text);

// Read and write structures whose errors go to the error text; null when
// memory runs out (the error text then says so).
png_structp Codec_PngCreateRead(char* error_text);
png_structp Codec_PngCreateWrite(char* error_text);

// The screen and file gamma set up for reading (the file's is 0.45455 unless
// it has gAMA and no sRGB).
void Codec_PngSetGamma(png_structp png, png_infop info, double screen_gamma);

// pHYs, tIME and the "Time" and "Author" texts into the attributes.
void Codec_PngReadAttributes(png_structp png, png_infop info, CCodec_ImageAttributes* attributes);
