// The object every pixel operation of the image editor runs on: an owned
// image and the rectangle the last operation changed. Each operation reads its
// bitmaps through the host's getters once and hands plain views to the pixel
// loops (pixel_*.h).
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/host/host_types.h"
#include "pagewright/image/brush_meters.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/selection.h"

namespace pagewright {

struct BitmapView;

// One read of the host's getters; an empty view without a bitmap.
BitmapView ViewOfBitmap(ZPD_Bitmap bitmap);

class CIE_ImageObjectModify {
 public:
  CIE_ImageObjectModify() = default;
  virtual ~CIE_ImageObjectModify() = default;
  CIE_ImageObjectModify(const CIE_ImageObjectModify&) = delete;
  CIE_ImageObjectModify& operator=(const CIE_ImageObjectModify&) = delete;

  // --- The object ---------------------------------------------------------
  // Holds a copy of the image (bitmap and soft mask) in place of the held
  // one; whether the copy exists.
  int SetImageCopy(const CIE_ImageObject* image);
  // A new object holding a copy of this one's image.
  std::unique_ptr<CIE_ImageObjectModify> Duplicate() const;
  void Draw(ZPD_RenderDevice device, int32_t left, int32_t top, int32_t width, int32_t height);

  // --- Blending and compositing -------------------------------------------
  static uint8_t Blend(int32_t source, int32_t destination, int32_t code);
  // working, base and buffer: the working image, stroke base and stroke
  // buffer, one size and pitch; (x, y) inside the image.
  static void BrushDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const CIE_DIBufPaintMeter& meter,
                            int32_t weight, uint32_t colour, int32_t pitch, int32_t x, int32_t y);
  static void CloneDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const CIE_DIBufPaintMeter& meter,
                            int32_t weight, int32_t pitch, int32_t x, int32_t y, int32_t source_x, int32_t source_y);
  static void BucketPixel(uint8_t* pixel, uint32_t colour, int32_t code, int32_t opacity);
  // Called on the working image: lays the floating selection, its top-left
  // pixel at (x, y), over the base through the selection's floating mask.
  void CompositeFloating(int32_t clip_left, int32_t clip_top, int32_t clip_right, int32_t clip_bottom,
                         const CIE_ImageObjectModify* base, CIE_ImageObjectModify* floating, int32_t x, int32_t y,
                         int32_t opacity, int32_t fill, int32_t code, const CIE_ImageSelection* selection);

  // --- Selection pixels -----------------------------------------------------
  // Marks the selection mask (cleared by the caller) and appends the border
  // pixels to the selection's region (made when missing).
  void MagicWandSelect(CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t tolerance, int contiguous);
  static bool ColorWithinTolerance(const uint8_t* pixel, uint32_t colour, int32_t tolerance);
  // 1 when a floating selection was made in *floating (any previous one is
  // deleted), else 0.
  int LiftSelection(std::unique_ptr<CIE_ImageObjectModify>* floating, const CIE_ImageSelection* selection,
                    uint32_t colour, int cut);
  int FillSelection(const CIE_ImageSelection* selection, uint32_t colour);
  // With an active selection the selected pixels move to their mirror place
  // and the selection is mirrored after them.
  void FlipVertical(CIE_ImageSelection* selection);
  void FlipHorizontal(CIE_ImageSelection* selection);

  // --- Strokes ----------------------------------------------------------------
  // Called on the working image; base and buffer are the stroke base and the
  // stroke buffer, history the Eraser's history image. The spaced strokes
  // answer 0 when the meter has no stroke point, else 1, and write the last
  // dab centre into *last.
  void BrushDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                  const CIE_ImageSelection* selection, uint32_t colour, int32_t x, int32_t y);
  void BrushStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                     const CIE_ImageSelection* selection, uint32_t colour, int32_t x0, int32_t y0, int32_t x1,
                     int32_t y1);
  void BrushStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                        const CIE_ImageSelection* selection, uint32_t colour, int32_t x, int32_t y);
  int BrushStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                        const CIE_ImageSelection* selection, uint32_t colour, CIE_Point* last,
                        const CIE_Point& current);

  void EraseBlockAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufEraserMeter& meter,
                    const CIE_ImageSelection* selection, const CIE_ImageObjectModify& history, uint32_t colour,
                    int history_flag, int32_t x, int32_t y, int32_t h);
  void EraseBlockStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                          CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                          const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, int32_t x0,
                          int32_t y0, int32_t x1, int32_t y1, int32_t h);
  void EraserPencilDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                         CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                         const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, int32_t x,
                         int32_t y);
  void EraserPencilStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                            CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                            const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, int32_t x0,
                            int32_t y0, int32_t x1, int32_t y1);
  void EraserDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufEraserMeter& meter,
                   const CIE_ImageSelection* selection, const CIE_ImageObjectModify& history, uint32_t colour,
                   int history_flag, int32_t x, int32_t y);
  void EraserStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufEraserMeter& meter,
                      const CIE_ImageSelection* selection, const CIE_ImageObjectModify& history, uint32_t colour,
                      int history_flag, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void EraserStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                         CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                         const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, int32_t x,
                         int32_t y);
  int EraserStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                         CIE_DIBufEraserMeter& meter, const CIE_ImageSelection* selection,
                         const CIE_ImageObjectModify& history, uint32_t colour, int history_flag, CIE_Point* last,
                         const CIE_Point& current);

  void CloneDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                  const CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void CloneStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                     const CIE_ImageSelection* selection, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dx,
                     int32_t dy);
  void CloneStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                        const CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t dx, int32_t dy);
  int CloneStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufPaintMeter& meter,
                        const CIE_ImageSelection* selection, CIE_Point* last, const CIE_Point& current, int32_t dx,
                        int32_t dy);

  // Spot Healing has no stroke buffer.
  void SpotHealDabAt(const CIE_ImageObjectModify& base, CIE_DIBufSpothealingMeter& meter,
                     const CIE_ImageSelection* selection, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void SpotHealStrokeTo(const CIE_ImageObjectModify& base, CIE_DIBufSpothealingMeter& meter,
                        const CIE_ImageSelection* selection, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t dx, int32_t dy);

  // Dodge passes the colour 0xFFFFFF, Burn 0; the meter says which it is.
  void DodgeBurnDabAt(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer, CIE_DIBufDodgeMeter& meter,
                      const CIE_ImageSelection* selection, uint32_t colour, int32_t x, int32_t y);
  void DodgeBurnStrokeTo(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                         CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection, uint32_t colour, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1);
  void DodgeBurnStrokeStart(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                            CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection, uint32_t colour,
                            int32_t x, int32_t y);
  int DodgeBurnStrokeSpaced(const CIE_ImageObjectModify& base, CIE_ImageObjectModify& buffer,
                            CIE_DIBufDodgeMeter& meter, const CIE_ImageSelection* selection, uint32_t colour,
                            CIE_Point* last, const CIE_Point& current);

  // --- Filters and channels -------------------------------------------------
  // In place over the whole image, or the selected pixels of an active
  // selection's box; the changed rectangle says what changed.
  void FilterDodge(double gamma, const CIE_ImageSelection* selection);
  void FilterVivify(double contrast, double brightness, const CIE_ImageSelection* selection);
  void FilterGreyen(const CIE_ImageSelection* selection);
  void FilterSoftness(const CIE_ImageSelection* selection);
  void FilterSharpen(double amount, const CIE_ImageSelection* selection);
  void FilterBinarize(const CIE_ImageSelection* selection);
  void FilterConvex(const CIE_ImageSelection* selection);
  void FilterConcave(const CIE_ImageSelection* selection);
  void FilterOpposite(const CIE_ImageSelection* selection);
  void FilterDeceptiveColor(const CIE_ImageSelection* selection);
  // channel: 0 blue, 1 green, 2 red.
  void ScaleChannel(int32_t channel, int32_t percent, const CIE_ImageSelection* selection);

  // --- Paint Bucket and Eyedropper ------------------------------------------
  // Without an active selection the contiguous fill uses the selection mask as
  // its visited map (the view clears it at mouse-up).
  void BucketFill(CIE_ImageSelection* selection, uint32_t colour, int32_t code, int32_t opacity, int32_t tolerance,
                  int contiguous, int32_t x, int32_t y);
  // 0x00BBGGRR averaged over 1, 3 or 5 pixels square (code 0, 1, 2).
  uint32_t PickColor(int32_t x, int32_t y, int32_t sample_code) const;

  // Fields in the order the object keeps them.
  HostDeviceRect changed_rect{};
  std::unique_ptr<CIE_ImageObject> image;
};

}  // namespace pagewright
