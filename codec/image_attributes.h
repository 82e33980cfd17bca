// Image metadata that crosses between the image codecs and their callers:
// the decoders fill these caller-owned records and the encoders read them.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/pointer_map.h"
#include "core/string8.h"

// Further metadata, created by the caller: an Exif block and two maps from tag
// numbers to values held on the core heap (the TIFF reader fills the second).
class CCodec_ImageExtras {
 public:
  CCodec_ImageExtras() = default;
  virtual ~CCodec_ImageExtras();
  CCodec_ImageExtras(const CCodec_ImageExtras&) = delete;
  CCodec_ImageExtras& operator=(const CCodec_ImageExtras&) = delete;

  // The value of the tag from the first map, else the second; false when
  // neither holds it. The TIFF writer asks through this.
  virtual bool Lookup(uint32_t tag, void*& value);

  // Takes ownership of a block from ZV_Allocate, freeing any earlier one.
  void SetExifBlock(uint8_t* data, uint32_t size);
  const uint8_t* GetExifData() const { return exif_data_; }
  uint32_t GetExifSize() const { return exif_size_; }
  // Stores a value from ZV_Allocate under the tag, freeing any earlier one;
  // false (the value not taken) when the map cannot grow.
  bool SetTagValue(CZV_PointerMap& map, uint32_t tag, void* value);
  CZV_PointerMap& GetExifTags() { return exif_tags_; }
  CZV_PointerMap& GetImageTags() { return image_tags_; }
  // Frees the Exif block and every map value.
  void Clear();

 private:
  uint8_t* exif_data_ = nullptr;
  uint32_t exif_size_ = 0;
  CZV_PointerMap exif_tags_;
  CZV_PointerMap image_tags_;
};

// Resolution units.
enum : uint16_t { kCodecUnitNone = 0, kCodecUnitInch = 1, kCodecUnitCentimetre = 2, kCodecUnitMetre = 3 };

struct CCodec_ImageAttributes {
  // -1 in both tells the TIFF writer to take them from the extras.
  int32_t x_resolution = 0;
  int32_t y_resolution = 0;
  float aspect_ratio = 0;  // GIF screen descriptor byte; JPEG 2000 display resolution
  uint16_t resolution_unit = kCodecUnitNone;
  CZV_String8 author;
  char time[20] = {};  // "%4d:%2d:%2d %2d:%2d:%2d" and a terminating zero
  int32_t frame_left = 0;
  int32_t frame_top = 0;
  int32_t reserved[2] = {};  // left alone by the codecs
  int32_t compression = 0;   // BMP compression code
  CCodec_ImageExtras* extras = nullptr;  // not owned
};
