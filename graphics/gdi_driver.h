// The GDI drivers: CGdiDeviceDriver draws on a device context with plain
// GDI; CGdiDisplayDriver, for displays and memory contexts, adds read-back,
// alpha and mask bitmaps composited over read-back pixels, and GDI+ for
// smooth paths and alpha images when GDI+ is loaded.
#pragma once

#include <cstdint>

#include "graphics/render_device.h"

namespace platform {
class GdiContext;
class GdiPen;
class GdiBrush;
class GdiRegion;
}  // namespace platform

// A geometric pen for the stroke style (width and dashes under the matrix).
platform::GdiPen* ZV_CreateStrokePen(const CZV_StrokeStyle* style, uint32_t colour, const CZV_Transform* matrix);
platform::GdiBrush* ZV_CreateFillBrush(uint32_t colour);
// Builds the path on the context as a GDI path (rounded device points).
void ZV_BuildGdiPath(const CZV_Path* path, const CZV_Transform* matrix, platform::GdiContext* dc);
bool ZV_IsUnitMatrix(const CZV_Transform* matrix);

class CGdiDeviceDriver : public IZV_RenderDeviceDriver {
 public:
  CGdiDeviceDriver(platform::GdiContext* dc, int32_t device_class);

  int32_t QueryCapability(int32_t id) const override;
  bool PushState() override;
  bool PopState(bool keep_saved) override;
  bool ClipByPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) override;
  bool ClipByPathStroke(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style) override;
  bool RenderPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                  uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag,
                  IccTransform* icc, int32_t blend_type) override;
  bool FillRectangle(const CZV_IntRect* rect, uint32_t colour, uint32_t alpha_flag, IccTransform* icc,
                     int32_t blend_type) override;
  bool DrawHairline(float x1, float y1, float x2, float y2, uint32_t colour, uint32_t alpha_flag, IccTransform* icc,
                    int32_t blend_type) override;
  int32_t GetClipBounds(CZV_IntRect* rect) override;
  void* GetNativeHandle() override { return dc_; }

  virtual platform::GdiRegion* GetClipRegion();
  virtual bool SelectClipRegion(platform::GdiRegion* region);
  virtual bool DeleteRegion(platform::GdiRegion* region);
  virtual bool DrawClippedLine(float x1, float y1, float x2, float y2);

  // Bitmap helpers of the display and printer drivers.
  bool BlitDIB(const CZV_DIBSource* bitmap, const CZV_IntRect* src_rect, int32_t left, int32_t top,
               IccTransform* icc);
  bool StretchDIB(const CZV_DIBSource* bitmap, int32_t left, int32_t top, int32_t width, int32_t height,
                  uint32_t flags, IccTransform* icc);
  bool StretchMask(const CZV_DIBSource* mask, int32_t left, int32_t top, int32_t width, int32_t height,
                   uint32_t colour, uint32_t alpha_flag, IccTransform* icc);

  platform::GdiContext* GetContext() const { return dc_; }

 protected:
  platform::GdiContext* dc_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bpp_ = 0;
  int32_t device_class_;
  int32_t render_caps_;
};

class CGdiDisplayDriver : public CGdiDeviceDriver {
 public:
  explicit CGdiDisplayDriver(platform::GdiContext* dc);

  bool ReadBackBits(CZV_DIBitmap* bitmap, int32_t left, int32_t top, IccTransform* icc, bool unused) override;
  bool PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect, int32_t left,
                 int32_t top, int32_t blend_type, uint32_t alpha_flag, IccTransform* icc) override;
  bool PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, int32_t width,
                          int32_t height, const CZV_IntRect* clip, uint32_t flags, uint32_t alpha_flag,
                          IccTransform* icc, int32_t blend_type) override;
  bool BeginTransformedBitmap(const CZV_DIBSource*, int32_t, uint32_t, const CZV_Transform*, uint32_t, void**,
                              uint32_t, IccTransform*, int32_t) override {
    return false;
  }
  bool StretchViaBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, int32_t width,
                        int32_t height, const CZV_IntRect* clip, uint32_t flags, uint32_t alpha_flag,
                        IccTransform* icc, int32_t blend_type);

 private:
  // True when a stretch of `bitmap` to `width` by `height` is composited
  // row by row by a CZV_DeviceRowComposer (onto the pixels or a band's).
  static bool ComposesStretchOf(const CZV_DIBSource* bitmap, int32_t width, int32_t height, IccTransform* icc,
                                int32_t blend_type);
  // The rows `band_top` to `band_top + band_rows` of the stretch's `part`
  // composited onto the device's pixels read back at (left, top) into
  // `backdrop` (kept for the next band), then drawn back.
  bool StretchOntoBand(const CZV_DIBSource* bitmap, uint32_t colour, int32_t width, int32_t height,
                       const CZV_IntRect& part, int32_t band_top, int32_t band_rows, int32_t left, int32_t top,
                       uint32_t flags, uint32_t alpha_flag, int32_t blend_type, CZV_DIBitmap* backdrop);
  // Composites the window of `source` (a bitmap with alpha, or a mask in
  // the colour) over the device at (left, top) with the blend, through a
  // read-back of the pixels underneath, into `backdrop` when given (a
  // buffer kept across calls: the read-back overwrites every pixel).
  bool CompositeOver(const CZV_DIBSource* source, const CZV_IntRect& window, int32_t left, int32_t top,
                     uint32_t colour, uint32_t alpha_flag, int32_t blend_type, IccTransform* icc,
                     CZV_DIBitmap* backdrop = nullptr);
  // The visible `part` of a stretch (relative to the destination's corner)
  // stretched and composited row by row straight onto the pixels of a DIB
  // section selected into a memory context, with the pixels CompositeOver
  // gives. -1 when that cannot be done here (other contexts, colour
  // management, images drawn without compositing); else the answer.
  int32_t StretchOntoPixels(const CZV_DIBSource* bitmap, uint32_t colour, int64_t corner_x, int64_t corner_y,
                            int32_t width, int32_t height, const CZV_IntRect& part, uint32_t flags,
                            uint32_t alpha_flag, IccTransform* icc, int32_t blend_type);
};
