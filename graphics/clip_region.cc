/*
 * Keeps coverage masks alive by reference count across clip regions. A region that holds a mask
 * owns one reference: copying a region or calling Set takes one, and reassigning or destroying the
 * region drops it.
 */
#include "graphics/clip_region.h"

CZV_SharedMask* CZV_SharedMask::Create(int32_t width, int32_t height) {
  CZV_SharedMask* mask = new CZV_SharedMask;
  if (!mask) return nullptr;
  // A failed bitmap allocation deletes the half-built mask, so a caller gets either null or a
  // usable mask.
  if (!mask->CZV_DIBitmap::Create(width, height, ZV_FMT_MASK8)) {
    delete mask;
    return nullptr;
  }
  return mask;
}

void CZV_SharedMask::Release() {
  if (--references_ <= 0) delete this;
}

CZV_ClipRgn::CZV_ClipRgn(const CZV_ClipRgn& other) : kind_(other.kind_), box_(other.box_), mask_(other.mask_) {
  if (mask_) mask_->AddRef();
}

CZV_ClipRgn& CZV_ClipRgn::operator=(const CZV_ClipRgn& other) {
  // Going through Set makes self-assignment keep the mask, because the new reference is taken
  // before the old one is released.
  Set(other.kind_, other.box_, other.mask_);
  return *this;
}

CZV_ClipRgn::~CZV_ClipRgn() {
  if (mask_) mask_->Release();
}

void CZV_ClipRgn::SetRect(const CZV_IntRect& box) { Set(ZV_CLIP_RECT, box, nullptr); }

void CZV_ClipRgn::SetMask(const CZV_IntRect& box, CZV_SharedMask* mask) { Set(ZV_CLIP_MASK, box, mask); }

void CZV_ClipRgn::Set(int32_t kind, const CZV_IntRect& box, CZV_SharedMask* mask) {
  // The new reference first: the mask may be the one held now.
  if (mask) mask->AddRef();
  if (mask_) mask_->Release();
  kind_ = kind;
  box_ = box;
  mask_ = mask;
}
