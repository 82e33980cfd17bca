/*
 * Connects libpng to the codec module. Each read or write structure sends its errors into a
 * caller-owned 256-byte text and then jumps away, drops warnings, takes memory from the core
 * allocator under a per-block ceiling, and carries the size limits. After a header is read, the
 * caller can set gamma and copy resolution, time and two text keys into image attributes. The
 * error text given at creation is where every later error lands.
 */
#include "codec/png_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/image_attributes.h"
#include "core/memory.h"

namespace {

// The time field's size, terminator included; both time paths clear all of it and copy at most one
// byte less.
constexpr size_t kTimeBytes = sizeof(CCodec_ImageAttributes::time);

[[noreturn]] void ErrorFunction(png_structp png, png_const_charp message) {
  // The error pointer is the error text registered at creation, so the message is stored there
  // before the jump.
  Codec_PngSetError(static_cast<char*>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}

// Warnings are dropped, so only errors reach the error text.
void WarningFunction(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp, png_alloc_size_t size) {
  // A request above the block ceiling gets null without calling the allocator; smaller ones may
  // get null too, as the allocation is allowed to fail.
  return size > kCodecPngMaxBlockBytes ? nullptr : ZV_AllocateBytes(size, ZV_ALLOC_MAY_FAIL);
}

void Release(png_structp, png_voidp block) { ZV_ReleasePlain(block); }

void SetLimits(png_structp png) {
  png_set_user_limits(png, kCodecPngMaxWidth, kCodecPngMaxHeight);
  png_set_chunk_cache_max(png, kCodecPngMaxCachedChunks);
  png_set_chunk_malloc_max(png, kCodecPngMaxChunkBytes);
}

// True when the first min(key length, prefix length) characters of the key
// equal those of the word (an empty key matches every word).
bool KeyMatches(const char* key, const char* word) {
  // E.g. key "Timestamp" against "Time" compares 4 characters and matches, and so does key "Ti",
  // comparing 2.
  const size_t key_length = std::strlen(key);
  const size_t word_length = std::strlen(word);
  return std::strncmp(key, word, key_length < word_length ? key_length : word_length) == 0;
}

}  // namespace

void Codec_PngSetError(char* error_text, const char* text) {
  std::snprintf(error_text, 256, "%s", text ? text : "");
}

png_structp Codec_PngCreateRead(char* error_text) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, error_text, ErrorFunction, WarningFunction,
                                             nullptr, Allocate, Release);
  if (!png) {
    Codec_PngSetError(error_text, "Not Enough Memory");
    return nullptr;
  }
  SetLimits(png);
  return png;
}

png_structp Codec_PngCreateWrite(char* error_text) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, error_text, ErrorFunction, WarningFunction,
                                              nullptr, Allocate, Release);
  if (!png) {
    Codec_PngSetError(error_text, "Not Enough Memory");
    return nullptr;
  }
  SetLimits(png);
  return png;
}

void Codec_PngSetGamma(png_structp png, png_infop info, double screen_gamma) {
  double file_gamma = 0.45455;
  double gamma = 0;
  // An sRGB chunk makes any gAMA value ignored; with no gAMA the default stays.
  if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_gAMA(png, info, &gamma)) file_gamma = gamma;
  png_set_gamma(png, screen_gamma, file_gamma);
}

void Codec_PngReadAttributes(png_structp png, png_infop info, CCodec_ImageAttributes* attributes) {
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = 0;
  attributes->x_resolution = 0;
  attributes->y_resolution = 0;
  attributes->resolution_unit = kCodecUnitNone;
  // Only metre units are taken; no pHYs or another unit leaves both resolutions 0 and the unit
  // none.
  if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
    // Clamped because png_uint_32 can exceed int32_t: 3000000000 becomes INT32_MAX.
    attributes->x_resolution = static_cast<int32_t>(x > INT32_MAX ? INT32_MAX : x);
    attributes->y_resolution = static_cast<int32_t>(y > INT32_MAX ? INT32_MAX : y);
    attributes->resolution_unit = kCodecUnitMetre;
  }
  png_timep time = nullptr;
  // Remembered so that a tIME chunk wins over any "Time" text.
  const bool has_time = png_get_tIME(png, info, &time) && time;
  if (has_time) {
    // Formatted apart and cut to the field: a year of five digits makes the
    // text one character longer than the field holds beside its terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%4d:%2d:%2d %2d:%2d:%2d", time->year, time->month, time->day, time->hour,
                  time->minute, time->second);
    std::memset(attributes->time, 0, kTimeBytes);
    std::memcpy(attributes->time, text, std::min(std::strlen(text), kTimeBytes - 1));
  }
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i) {
    // Null key or text becomes empty; an empty key matches "Time" first, so it is never an author.
    const char* key = texts[i].key ? texts[i].key : "";
    const char* text = texts[i].text ? texts[i].text : "";
    if (KeyMatches(key, "Time")) {
      if (!has_time) {
        // At most 19 characters, so that the field stays terminated.
        std::memset(attributes->time, 0, kTimeBytes);
        // A later "Time" text overwrites an earlier one, and likewise the last "Author" wins.
        std::strncpy(attributes->time, text, kTimeBytes - 1);
      }
    } else if (KeyMatches(key, "Author")) {
      attributes->author = text;
    }
  }
}
