// The colour picker's two drawn areas: the saturation-value square of one
// hue (CPW_ColorSpectrum) and the hue bar (CPW_ColorSpectrum_V). Each keeps
// two host bitmaps: the colour bitmap with the true colour of every pixel,
// and the display bitmap drawn on screen (in CMYK mode the inks' rendering).
// Points are in the client pixels of the box that owns the area.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/color_value.h"
#include "platform/device_context.h"

namespace pagewright {

class CPW_ColorSpectrum {
 public:
  static constexpr int32_t kWidth = 206;
  static constexpr int32_t kHeight = 206;

  // Mode nonzero for RGB, 0 for CMYK. The bitmaps start cleared to black.
  explicit CPW_ColorSpectrum(int32_t mode);
  virtual ~CPW_ColorSpectrum();
  CPW_ColorSpectrum(const CPW_ColorSpectrum&) = delete;
  CPW_ColorSpectrum& operator=(const CPW_ColorSpectrum&) = delete;

  // Refills both bitmaps for the hue (0 to 1); the marker stays.
  virtual void SetHue(float hue);
  virtual void SetOrigin(int32_t x, int32_t y);
  virtual void GetValues(float* horizontal, float* vertical);
  virtual void SetValues(float horizontal, float vertical);

  void SetRanges(float x0, float x1, float y0, float y1);
  // Button down: answers whether the point was inside the square (dragging
  // starts then). Move: places the marker while dragging. Up: ends it.
  bool ButtonDown(platform::Point point);
  void Move(platform::Point point);
  void ButtonUp(platform::Point point);

  // The colour under the marker, from the corner colours.
  COLORREF GetColor();
  // Moves the marker to the first pixel of that colour; false (the marker
  // stays) when the square has none.
  bool FindColor(COLORREF color);
  // Draws the display bitmap and the marker at the origin.
  void Draw(platform::DeviceContext& dc) const;

  platform::Point marker() const { return marker_; }
  float fx() const { return fx_; }
  float fy() const { return fy_; }
  bool dragging() const { return dragging_; }
  ZPD_Bitmap color_bitmap() const { return color_bitmap_; }
  ZPD_Bitmap display_bitmap() const { return display_bitmap_; }

 private:
  void PlaceFromPoint(platform::Point point);
  void PlaceFromFractions();

  int32_t mode_;
  int32_t left_ = 0, top_ = 0, right_ = 205, bottom_ = 205;
  float hue_ = 0;
  COLORREF top_left_ = 0, bottom_left_ = 0, top_right_ = 0, bottom_right_ = 0;
  float x0_ = 0, x1_ = 100, y0_ = 100, y1_ = 0;
  float fx_ = 0, fy_ = 0;
  platform::Point marker_{};
  bool dragging_ = false;
  ZPD_Bitmap color_bitmap_ = nullptr;
  ZPD_Bitmap display_bitmap_ = nullptr;
};

class CPW_ColorSpectrum_V {
 public:
  static constexpr int32_t kWidth = 20;
  static constexpr int32_t kHeight = 204;

  explicit CPW_ColorSpectrum_V(int32_t mode);
  virtual ~CPW_ColorSpectrum_V();
  CPW_ColorSpectrum_V(const CPW_ColorSpectrum_V&) = delete;
  CPW_ColorSpectrum_V& operator=(const CPW_ColorSpectrum_V&) = delete;

  void SetOrigin(int32_t x, int32_t y);
  void SetRange(float low, float high);
  // Fills both bitmaps: red at the top through yellow, green, cyan, blue
  // and magenta to red at the bottom.
  void Fill();
  // Places the marker for the hue in degrees.
  void SetHue(float degrees);
  // Degrees, the fraction clamped to 0 to 1 first.
  float GetHue();

  // Answers whether the point was in the hit rectangle (dragging starts).
  bool ButtonDown(platform::Point point);
  void Move(platform::Point point);
  void ButtonUp(platform::Point point);
  void Draw(platform::DeviceContext& dc) const;

  // The area a change repaints: the hit rectangle grown by 5 on each side.
  platform::Rect HitRect() const;
  float fraction() const { return fraction_; }
  int32_t marker_top() const { return marker_top_; }
  int32_t marker_bottom() const { return marker_bottom_; }
  bool dragging() const { return dragging_; }
  ZPD_Bitmap display_bitmap() const { return display_bitmap_; }

 private:
  void PlaceAt(int32_t y);

  int32_t mode_;
  int32_t x0_ = 0, y0_ = 0;
  float low_ = 0, high_ = 360;
  float fraction_ = 0;
  int32_t marker_top_ = 0, marker_bottom_ = 0;
  bool dragging_ = false;
  ZPD_Bitmap color_bitmap_ = nullptr;
  ZPD_Bitmap display_bitmap_ = nullptr;
};

// The screen colour of a square or bar pixel in CMYK mode: inks 255 - red,
// 255 - green, 255 - blue and black the smallest of them, not taken out of
// the inks, through the press-profile grid.
COLORREF CmykRendering(COLORREF color);

}  // namespace pagewright
