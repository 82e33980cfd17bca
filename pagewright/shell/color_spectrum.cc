/*
 * Builds and draws the picker's saturation-value square and its hue bar. Each keeps two host
 * bitmaps: a colour bitmap with the computed RGB, and a display bitmap with a grey and white frame
 * that shows the same colours in RGB mode or their CmykRendering when the mode is 0. Pixels are
 * built in a Pixels buffer and written to a bitmap one scanline at a time. Mouse calls move a
 * marker and the fractions that GetColor, GetValues and GetHue read. The square's SetHue fills its
 * corner colours and bitmaps, so GetColor and FindColor depend on it having run.
 */
#include "pagewright/shell/color_spectrum.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/color_picker_math.h"

namespace pagewright {
namespace {

// Three bytes a pixel, which matches the layout Pixels writes.
constexpr int32_t kFormatRgb24 = 24;
constexpr uint8_t kFrameGray = 125;
constexpr platform::ColorRef kHueMarkerColor = 0x017FDB;  // red 219, green 127, blue 1

// i = 0 is red, 1 is green and 2 is blue, the low byte first.
int32_t Channel(COLORREF c, int i) { return static_cast<int32_t>((c >> (8 * i)) & 0xFF); }

// Returns null when the host gives no bitmap or cannot create one, destroying the half-made
// bitmap; WriteTo, FindColor and Draw all skip a null bitmap.
ZPD_Bitmap NewBitmap(int32_t width, int32_t height) {
  const ZPD_Bitmap bitmap = HostBitmapNew();
  if (bitmap != nullptr && HostBitmapCreate(bitmap, width, height, kFormatRgb24) == 0) {
    HostBitmapDestroy(bitmap);
    return nullptr;
  }
  return bitmap;
}

// Pixels of one bitmap kept here while they are worked out, then written
// row by row; three bytes a pixel, blue first.
class Pixels {
 public:
  // Starts zero-filled, so any pixel that is never Set stays black.
  Pixels(int32_t width, int32_t height)
      : width_(width), height_(height), bytes_(static_cast<size_t>(width) * height * 3, 0) {}
  void Set(int32_t x, int32_t y, COLORREF c) {
    // Offset example: x = 3 and y = 2 in a buffer 10 wide give (2 * 10 + 3) * 3 = 69.
    uint8_t* p = &bytes_[(static_cast<size_t>(y) * width_ + x) * 3];
    p[0] = static_cast<uint8_t>(Channel(c, 2));
    p[1] = static_cast<uint8_t>(Channel(c, 1));
    p[2] = static_cast<uint8_t>(Channel(c, 0));
  }
  // The frame of the display bitmap: grey on the top row, the left column
  // and the bottom row but its last pixel; white on the right column.
  void Frame() {
    const COLORREF gray = MakeColorRef(kFrameGray, kFrameGray, kFrameGray);
    for (int32_t x = 0; x < width_; ++x) Set(x, 0, gray);
    for (int32_t y = 0; y < height_; ++y) Set(0, y, gray);
    for (int32_t x = 0; x < width_ - 1; ++x) Set(x, height_ - 1, gray);
    for (int32_t y = 0; y < height_; ++y) Set(width_ - 1, y, 0xFFFFFF);
  }
  void WriteTo(ZPD_Bitmap bitmap) const {
    if (bitmap == nullptr) return;
    for (int32_t y = 0; y < height_; ++y) {
      HostBitmapSetScanline(bitmap, y, &bytes_[static_cast<size_t>(y) * width_ * 3]);
    }
  }

 private:
  int32_t width_, height_;
  std::vector<uint8_t> bytes_;
};

// The display colour of a pixel in the area's mode.
COLORREF Shown(int32_t mode, COLORREF c) { return mode != 0 ? c : CmykRendering(c); }

}  // namespace

// Complements the three channels into cyan, magenta and yellow, takes their least as black, and
// converts that set back through CmykToRgb to get the colour the square and bar display in CMYK
// mode.
COLORREF CmykRendering(COLORREF color) {
  const uint8_t c = static_cast<uint8_t>(255 - Channel(color, 0));
  const uint8_t m = static_cast<uint8_t>(255 - Channel(color, 1));
  const uint8_t y = static_cast<uint8_t>(255 - Channel(color, 2));
  uint8_t r = 0, g = 0, b = 0;
  CmykToRgb(c, m, y, std::min({c, m, y}), r, g, b);
  return MakeColorRef(r, g, b);
}

// ---- The square

CPW_ColorSpectrum::CPW_ColorSpectrum(int32_t mode)
    : mode_(mode), color_bitmap_(NewBitmap(kWidth, kHeight)), display_bitmap_(NewBitmap(kWidth, kHeight)) {}

CPW_ColorSpectrum::~CPW_ColorSpectrum() {
  if (display_bitmap_ != nullptr) HostBitmapDestroy(display_bitmap_);
  if (color_bitmap_ != nullptr) HostBitmapDestroy(color_bitmap_);
}

// The square is 205 pixels on a side; the hit tests treat right_ and bottom_ as exclusive.
void CPW_ColorSpectrum::SetOrigin(int32_t x, int32_t y) {
  left_ = x;
  top_ = y;
  right_ = x + 205;
  bottom_ = y + 205;
}

void CPW_ColorSpectrum::SetRanges(float x0, float x1, float y0, float y1) {
  x0_ = x0;
  x1_ = x1;
  y0_ = y0;
  y1_ = y1;
}

// The left corners have saturation 0, so the left edge runs from white to black. The right edge
// runs from the full hue to black. The interior from index 2 to size - 3 is filled by blending top
// to bottom and then left to right, so the frame is left untouched.
void CPW_ColorSpectrum::SetHue(float hue) {
  hue_ = hue;
  top_left_ = HsvToRgb(hue, 0, 1);
  bottom_left_ = HsvToRgb(hue, 0, 0);
  top_right_ = HsvToRgb(hue, 1, 1);
  bottom_right_ = HsvToRgb(hue, 1, 0);
  Pixels colors(kWidth, kHeight);
  Pixels display(kWidth, kHeight);
  display.Frame();
  for (int32_t i = 2; i <= kHeight - 3; ++i) {
    const float u = static_cast<float>(i - 2) / (kHeight - 5);
    int32_t row_left[3], row_right[3];
    for (int ch = 0; ch < 3; ++ch) {
      // The row ends are truncated, and the pixel below is rounded with + 0.5f.
      row_left[ch] = static_cast<int32_t>(Channel(top_left_, ch) + u * (Channel(bottom_left_, ch) - Channel(top_left_, ch)));
      row_right[ch] =
          static_cast<int32_t>(Channel(top_right_, ch) + u * (Channel(bottom_right_, ch) - Channel(top_right_, ch)));
    }
    for (int32_t j = 2; j <= kWidth - 3; ++j) {
      const float w = static_cast<float>(j - 2) / (kWidth - 5);
      int32_t px[3];
      for (int ch = 0; ch < 3; ++ch) {
        px[ch] = static_cast<int32_t>(row_left[ch] + w * (row_right[ch] - row_left[ch]) + 0.5f);
      }
      const COLORREF c = MakeColorRef(px[0], px[1], px[2]);
      colors.Set(j, i, c);
      display.Set(j, i, Shown(mode_, c));
    }
  }
  // The buffers are written only after both are complete.
  colors.WriteTo(color_bitmap_);
  display.WriteTo(display_bitmap_);
}

// Points less than 2 pixels from an edge are pinned to that inner edge, where the fraction is
// exactly 0 or 1.
void CPW_ColorSpectrum::PlaceFromPoint(platform::Point p) {
  if (p.x < left_ + 2) {
    marker_.x = left_ + 2;
    fx_ = 0;
  } else if (p.x > right_ - 2) {
    marker_.x = right_ - 2;
    fx_ = 1;
  } else {
    marker_.x = p.x;
    fx_ = static_cast<float>(p.x - left_ - 1) / (kWidth - 4);
  }
  if (p.y < top_ + 2) {
    marker_.y = top_ + 2;
    fy_ = 0;
  } else if (p.y > bottom_ - 2) {
    marker_.y = bottom_ - 2;
    fy_ = 1;
  } else {
    marker_.y = p.y;
    fy_ = static_cast<float>(p.y - top_ - 1) / (kHeight - 4);
  }
}

// Clamps the fractions and then maps them back to pixels, rounding to the nearest.
void CPW_ColorSpectrum::PlaceFromFractions() {
  fx_ = std::clamp(fx_, 0.0f, 1.0f);
  fy_ = std::clamp(fy_, 0.0f, 1.0f);
  marker_.x = static_cast<int32_t>(left_ + 2 + (kWidth - 4) * fx_ + 0.5f);
  marker_.y = static_cast<int32_t>(top_ + (kHeight - 4) * fy_ + 0.5f);
}

bool CPW_ColorSpectrum::ButtonDown(platform::Point p) {
  // A press outside the square starts no drag, so Move then does nothing.
  if (p.x < left_ || p.x >= right_ || p.y < top_ || p.y >= bottom_) return false;
  dragging_ = true;
  PlaceFromPoint(p);
  return true;
}

void CPW_ColorSpectrum::Move(platform::Point p) {
  if (dragging_) PlaceFromPoint(p);
}

// The drag always ends. A release inside the square takes the point unpinned and recomputes the
// fractions from an offset of 2.
void CPW_ColorSpectrum::ButtonUp(platform::Point p) {
  dragging_ = false;
  if (p.x < left_ || p.x >= right_ || p.y < top_ || p.y >= bottom_) return;
  marker_ = p;
  fx_ = static_cast<float>(p.x - left_ - 2) / (kWidth - 4);
  fy_ = static_cast<float>(p.y - top_ - 2) / (kHeight - 4);
}

void CPW_ColorSpectrum::SetValues(float horizontal, float vertical) {
  // A range of no width leaves the fraction at 0 rather than dividing by 0.
  fx_ = x1_ != x0_ ? (horizontal - x0_) / (x1_ - x0_) : 0;
  fy_ = y0_ != y1_ ? (y0_ - vertical) / (y0_ - y1_) : 0;
  PlaceFromFractions();
}

void CPW_ColorSpectrum::GetValues(float* horizontal, float* vertical) {
  // Stores the clamped fractions back as well.
  fx_ = std::clamp(fx_, 0.0f, 1.0f);
  fy_ = std::clamp(fy_, 0.0f, 1.0f);
  *horizontal = x0_ + fx_ * (x1_ - x0_);
  *vertical = y0_ + fy_ * (y1_ - y0_);
}

// Uses the same blend as SetHue, but from the fractions and truncating where SetHue rounds.
COLORREF CPW_ColorSpectrum::GetColor() {
  fx_ = std::clamp(fx_, 0.0f, 1.0f);
  fy_ = std::clamp(fy_, 0.0f, 1.0f);
  int32_t px[3];
  for (int ch = 0; ch < 3; ++ch) {
    const int32_t l =
        static_cast<int32_t>(Channel(top_left_, ch) + fy_ * (Channel(bottom_left_, ch) - Channel(top_left_, ch)));
    const int32_t r =
        static_cast<int32_t>(Channel(top_right_, ch) + fy_ * (Channel(bottom_right_, ch) - Channel(top_right_, ch)));
    px[ch] = static_cast<int32_t>(l + fx_ * (r - l));
  }
  return MakeColorRef(px[0], px[1], px[2]);
}

// Scans the interior row by row from the top and stops at the first exact match, comparing bytes
// in the bitmap's blue-first order. A missing scanline or no match returns false and leaves the
// marker unchanged.
bool CPW_ColorSpectrum::FindColor(COLORREF color) {
  if (color_bitmap_ == nullptr) return false;
  const uint8_t blue = static_cast<uint8_t>(Channel(color, 2));
  const uint8_t green = static_cast<uint8_t>(Channel(color, 1));
  const uint8_t red = static_cast<uint8_t>(Channel(color, 0));
  for (int32_t i = 2; i <= kHeight - 3; ++i) {
    const uint8_t* row = HostBitmapGetScanline(color_bitmap_, i);
    if (row == nullptr) return false;
    for (int32_t j = 2; j <= kWidth - 3; ++j) {
      const uint8_t* px = row + static_cast<size_t>(j) * 3;
      if (px[0] == blue && px[1] == green && px[2] == red) {
        fx_ = static_cast<float>(j) / (kWidth - 4);
        fy_ = static_cast<float>(i) / (kHeight - 4);
        PlaceFromFractions();
        return true;
      }
    }
  }
  return false;
}

void CPW_ColorSpectrum::Draw(platform::DeviceContext& dc) const {
  // Composes into an offscreen surface and copies it to dc in one block. A failed surface draws
  // nothing.
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(kWidth, kHeight);
  if (surface == nullptr) return;
  platform::DeviceContext memory(surface.get());
  if (display_bitmap_ != nullptr) {
    if (const ZPD_RenderDevice device = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&memory))) {
      HostRenderDrawBitmap(device, display_bitmap_, 0, 0, 0);
      HostWindowsDeviceDestroy(device);
    }
  }
  // White on the dark lower half, black above.
  const bool lower = marker_.y - top_ - 5 > (bottom_ - top_) / 2;
  memory.SelectPen(platform::PenStyle::Solid, 1, lower ? 0xFFFFFF : 0x000000);
  memory.SelectNullBrush();
  const int32_t x = marker_.x - left_;
  const int32_t y = marker_.y - top_;
  // The ellipse is an 11-pixel circle centred on the marker.
  memory.DrawEllipse(platform::Rect{x - 5, y - 5, x + 6, y + 6});
  dc.CopyFrom(platform::Rect{left_, top_, left_ + kWidth, top_ + kHeight}, memory, platform::Point{0, 0});
}

// ---- The hue bar

CPW_ColorSpectrum_V::CPW_ColorSpectrum_V(int32_t mode)
    : mode_(mode), color_bitmap_(NewBitmap(kWidth, kHeight)), display_bitmap_(NewBitmap(kWidth, kHeight)) {}

CPW_ColorSpectrum_V::~CPW_ColorSpectrum_V() {
  if (display_bitmap_ != nullptr) HostBitmapDestroy(display_bitmap_);
  if (color_bitmap_ != nullptr) HostBitmapDestroy(color_bitmap_);
}

void CPW_ColorSpectrum_V::SetOrigin(int32_t x, int32_t y) {
  x0_ = x;
  y0_ = y;
}

void CPW_ColorSpectrum_V::SetRange(float low, float high) {
  low_ = low;
  high_ = high;
}

void CPW_ColorSpectrum_V::Fill() {
  Pixels colors(kWidth, kHeight);
  Pixels display(kWidth, kHeight);
  display.Frame();
  // 205 / 6 = 34.17, which gives 34, so the six segments span 204 rows before the frame check.
  const int32_t length = static_cast<int32_t>(kHeight / 6.0 * 100 + 0.5) / 100;  // 34
  for (int32_t i = 0; i < 6; ++i) {
    // Each segment blends between two neighbouring full-saturation hues, starting from red at the
    // top.
    const COLORREF start = HsvToRgb(i / 6.0, 1, 1);
    const COLORREF end = HsvToRgb((i + 1) / 6.0, 1, 1);
    const int32_t s = length * i;
    for (int32_t r = s; r < s + length && r < kHeight - 2; ++r) {
      // Row 0 is painted into row 2 with fraction 0, and row 1 is skipped; rows from kHeight - 2
      // down stop so the frame is kept.
      if (r == 1) continue;
      const int32_t row = r == 0 ? 2 : r;
      const float f = r == 0 ? 0.0f : static_cast<float>(r - s) / length;
      int32_t px[3];
      for (int ch = 0; ch < 3; ++ch) {
        px[ch] = static_cast<int32_t>(Channel(start, ch) + f * (Channel(end, ch) - Channel(start, ch)));
      }
      const COLORREF c = MakeColorRef(px[0], px[1], px[2]);
      // Only columns 2 to 17 carry colour; the rest of the bitmap keeps its frame or black.
      for (int32_t x = 2; x <= 17; ++x) {
        colors.Set(x, row, c);
        display.Set(x, row, Shown(mode_, c));
      }
    }
  }
  colors.WriteTo(color_bitmap_);
  display.WriteTo(display_bitmap_);
}

platform::Rect CPW_ColorSpectrum_V::HitRect() const {
  // Spans from 11 pixels left of the origin to 31 pixels right of it, and from 3 rows above the
  // origin to 205 rows below it, so the marker triangles can be grabbed.
  return platform::Rect{x0_ - 6 - 5, y0_ + 2 - 5, x0_ + 26 + 5, y0_ + 200 + 5};
}

void CPW_ColorSpectrum_V::SetHue(float degrees) {
  // Example: 180 degrees on 0 to 360 with y0_ = 0 gives a fraction of 0.5, marker_top_ = 97 and
  // marker_bottom_ = 102.
  fraction_ = high_ != low_ ? (degrees - low_) / (high_ - low_) : 0;
  marker_top_ = static_cast<int32_t>(y0_ + 200 * fraction_ - 3);
  marker_bottom_ = marker_top_ + 5;
}

float CPW_ColorSpectrum_V::GetHue() {
  // Stores the clamped fraction back as well.
  fraction_ = std::clamp(fraction_, 0.0f, 1.0f);
  return low_ + fraction_ * (high_ - low_);
}

void CPW_ColorSpectrum_V::PlaceAt(int32_t y) {
  // Row y0_ + 2 is 0, and 200 rows span the range; y = 102 with y0_ = 0 gives 0.5.
  fraction_ = static_cast<float>(y - y0_ - 2) / 200;
  marker_top_ = y - 5;
  marker_bottom_ = y + 5;
}

bool CPW_ColorSpectrum_V::ButtonDown(platform::Point p) {
  if (!HitRect().Contains(p)) return false;
  PlaceAt(p.y);
  dragging_ = true;
  return true;
}

void CPW_ColorSpectrum_V::Move(platform::Point p) {
  if (!dragging_) return;
  const platform::Rect hit = HitRect();
  // Above the rectangle the hue pins to 0, and below it pins to 1. A point beside the bar within
  // its rows leaves the marker unchanged.
  if (hit.Contains(p)) {
    PlaceAt(p.y);
  } else if (p.y < hit.top) {
    fraction_ = 0;
    marker_top_ = y0_ - 3;
    marker_bottom_ = y0_ + 5;
  } else if (p.y >= hit.bottom) {
    fraction_ = 1;
    marker_top_ = y0_ + 196;
    marker_bottom_ = y0_ + 207;
  }
}

void CPW_ColorSpectrum_V::ButtonUp(platform::Point p) {
  dragging_ = false;
  // A release within 2 pixels of the marker's current span keeps the dragged position; only a
  // release elsewhere in the hit rectangle moves the marker there.
  const platform::Rect near{x0_ - 6 - 2, marker_top_ - 2, x0_ + 26 + 2, marker_bottom_ + 2};
  if (HitRect().Contains(p) && !near.Contains(p)) PlaceAt(p.y);
}

void CPW_ColorSpectrum_V::Draw(platform::DeviceContext& dc) const {
  if (display_bitmap_ != nullptr) {
    // The bar is drawn straight onto dc at its origin, with no offscreen surface.
    if (const ZPD_RenderDevice device = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&dc))) {
      HostRenderDrawBitmap(device, display_bitmap_, x0_, y0_, 0);
      HostWindowsDeviceDestroy(device);
    }
  }
  // Two triangles whose points face the bar at the marker's middle row:
  // column k of six covers rows top + k to top + 10 - k.
  dc.SelectPen(platform::PenStyle::Solid, 1, kHueMarkerColor);
  const int32_t top = marker_top_;
  // For k = 0 the columns x0_ - 6 and x0_ + 25 hold the widest lines, which are the triangles'
  // bases.
  for (int32_t k = 0; k < 6; ++k) {
    for (const int32_t x : {x0_ - 6 + k, x0_ + 25 - k}) {
      dc.MoveTo(platform::Point{x, top + k});
      dc.LineTo(platform::Point{x, top + 11 - k});
    }
  }
}

}  // namespace pagewright
