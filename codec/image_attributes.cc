/*
 * Implements ownership for the image extras: the Exif block and every tag value are core-heap
 * blocks freed with ZV_Release when replaced, on Clear and on destruction, and Lookup gives the
 * Exif tags precedence over the image tags.
 */
#include "codec/image_attributes.h"

namespace {

void ReleaseValues(CZV_PointerMap& map) {
  ZV_Position position = map.GetStartPosition();
  while (position) {
    uintptr_t key = 0;
    void* value = nullptr;
    position = map.GetNextAssoc(position, key, value);
    ZV_Release(value, 0);
  }
  // Emptying the map after the frees keeps it from holding freed pointers.
  map.RemoveAll();
}

}  // namespace

CCodec_ImageExtras::~CCodec_ImageExtras() { Clear(); }

bool CCodec_ImageExtras::Lookup(uint32_t tag, void*& value) {
  return exif_tags_.Lookup(tag, value) || image_tags_.Lookup(tag, value);
}

void CCodec_ImageExtras::SetExifBlock(uint8_t* data, uint32_t size) {
  ZV_Release(exif_data_, 0);
  exif_data_ = data;
  // A null block forces the size to 0, so the size never outlives its data.
  exif_size_ = data ? size : 0;
}

bool CCodec_ImageExtras::SetTagValue(CZV_PointerMap& map, uint32_t tag, void* value) {
  void** slot = map.SetAt(tag);
  if (!slot) return false;
  ZV_Release(*slot, 0);
  *slot = value;
  return true;
}

void CCodec_ImageExtras::Clear() {
  SetExifBlock(nullptr, 0);
  ReleaseValues(exif_tags_);
  ReleaseValues(image_tags_);
}
