// The clip region handed to the bitmap compositing operations: a rectangle in
// destination pixels, and for kind ZV_CLIP_MASK an 8-bit coverage bitmap
// whose pixel (0, 0) lies at the box's top-left corner. The coverage bitmap
// is shared between regions by reference count.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "graphics/dib.h"

enum : int32_t {
  ZV_CLIP_RECT = 0,  // the box alone
  ZV_CLIP_MASK = 1,  // the box with a coverage mask (any non-zero kind)
};

// A ZV_FMT_MASK8 bitmap with a reference count. It starts with one reference,
// held by its creator, and deletes itself when the count falls to 0 or below.
class CZV_SharedMask final : public CZV_DIBitmap {
 public:
  // A zero-filled mask of the size; null when the size is refused or memory
  // runs out.
  static CZV_SharedMask* Create(int32_t width, int32_t height);

  void AddRef() { ++references_; }
  void Release();
  int32_t GetReferenceCount() const { return references_; }

 private:
  CZV_SharedMask() = default;
  ~CZV_SharedMask() override = default;

  int32_t references_ = 1;
};

class CZV_ClipRgn {
 public:
  // A plain rectangle covering nothing.
  CZV_ClipRgn() = default;
  CZV_ClipRgn(const CZV_ClipRgn& other);
  CZV_ClipRgn& operator=(const CZV_ClipRgn& other);
  ~CZV_ClipRgn();

  // A plain rectangle; drops the mask.
  void SetRect(const CZV_IntRect& box);
  // A rectangle with a coverage mask, of which the region keeps a reference.
  void SetMask(const CZV_IntRect& box, CZV_SharedMask* mask);
  // Any kind and mask as they are, for callers that build a region by hand.
  void Set(int32_t kind, const CZV_IntRect& box, CZV_SharedMask* mask);

  int32_t GetKind() const { return kind_; }
  const CZV_IntRect& GetBox() const { return box_; }
  CZV_SharedMask* GetMask() const { return mask_; }

 private:
  int32_t kind_ = ZV_CLIP_RECT;
  CZV_IntRect box_;
  CZV_SharedMask* mask_ = nullptr;
};
