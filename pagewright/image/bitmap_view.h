// Plain views of the pixels the image editor's operations work on: a host
// bitmap as its getters give it, an 8-bit mask, and the selection as the
// pixel loops need it. The loops take these views so that they run, are
// tested and are timed without a host.
#ifndef PAGEWRIGHT_IMAGE_BITMAP_VIEW_H_
#define PAGEWRIGHT_IMAGE_BITMAP_VIEW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pagewright/image/selection_kind.h"

namespace pagewright {

// Host bitmap format codes the image editor meets.
enum : int32_t {
  kImageFormat8Bit = 8,
  kImageFormatRgb24 = 24,
  kImageFormatMask8 = 264,
  kImageFormatArgb32 = 544,
};

// 8 and 264 give 1, 544 gives 4, every other code 3.
inline int32_t ImageBytesPerPixel(int32_t format) {
  if (format == kImageFormat8Bit || format == kImageFormatMask8) return 1;
  if (format == kImageFormatArgb32) return 4;
  return 3;
}

// A bitmap as the host's getters describe it (format, width, height, pitch,
// buffer). Rows are pitch bytes apart, top row first.
struct BitmapView {
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t* buffer = nullptr;

  // Whether the view can be walked: a buffer, no negative size, and rows that
  // hold their pixels. An operation on a view that fails this does nothing.
  bool Usable() const {
    if (buffer == nullptr || width < 0 || height < 0) return false;
    return int64_t{pitch} >= int64_t{width} * ImageBytesPerPixel(format);
  }
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t* Row(int32_t y) const { return buffer + static_cast<ptrdiff_t>(pitch) * y; }
  uint8_t* Pixel(int32_t x, int32_t y) const {
    return Row(y) + static_cast<ptrdiff_t>(x) * ImageBytesPerPixel(format);
  }
};

// An 8-bit mask (a brush mask, a floating mask, a visited map).
struct MaskView {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;

  bool Usable() const { return data != nullptr && width >= 0 && height >= 0 && pitch >= width; }
  // 0 outside the mask.
  uint8_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return data[static_cast<ptrdiff_t>(pitch) * y + x];
  }
  uint8_t& Ref(int32_t x, int32_t y) const { return data[static_cast<ptrdiff_t>(pitch) * y + x]; }
};

// A rectangle with exclusive right and bottom, as a Windows RECT.
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  void SetEmpty() { *this = PixelRect{}; }
  // Unions the one-pixel rectangle of (x, y).
  void AddPixel(int32_t x, int32_t y) { Add(PixelRect{x, y, x + 1, y + 1}); }
  void Add(const PixelRect& r) {
    if (r.Empty()) return;
    if (Empty()) {
      *this = r;
      return;
    }
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
  }
  bool operator==(const PixelRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The selection as the pixel loops read it: whether one is active, its kind,
// its box placed at its origin (width and height already count the last
// column and row of a Magic Wand box), and the image-sized selection mask.
struct SelectionView {
  bool active = false;
  int32_t kind = -1;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  int32_t box_width = 0;
  int32_t box_height = 0;
  MaskView mask;

  // The box at its origin clipped to a width x height image (empty when it
  // lies outside). Sums are taken in 64 bits: a box far out must not wrap in.
  PixelRect ClippedBox(int32_t width, int32_t height) const {
    const int64_t l = std::max<int64_t>(origin_x, 0);
    const int64_t t = std::max<int64_t>(origin_y, 0);
    const int64_t r = std::min<int64_t>(int64_t{origin_x} + std::max(box_width, 0), width);
    const int64_t b = std::min<int64_t>(int64_t{origin_y} + std::max(box_height, 0), height);
    if (r <= l || b <= t) return PixelRect{};
    return PixelRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                     static_cast<int32_t>(b)};
  }
  // Whether the mask selects (x, y) of the image; 0 outside the mask.
  bool Selected(int32_t x, int32_t y) const { return mask.At(x, y) != 0; }
  // What the lift and the fill take: a Rectangular Marquee its whole box
  // (within the image), the other kinds the selected pixels.
  bool Takes(int32_t x, int32_t y) const {
    if (kind != kSelectionRectangle) return Selected(x, y);
    return x >= origin_x && y >= origin_y && int64_t{x} < int64_t{origin_x} + box_width &&
           int64_t{y} < int64_t{origin_y} + box_height;
  }
};

// An active selection, or none.
inline const SelectionView* ActiveSelection(const SelectionView* s) {
  return s != nullptr && s->active ? s : nullptr;
}

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_BITMAP_VIEW_H_
