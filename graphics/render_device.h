// The render device front end, the abstract driver interface with its
// defaults, the Windows device with its driver choice and PostScript level
// probe, and the platform data the GDI drivers read.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/memory.h"
#include "graphics/gdiplus_helpers.h"

class CZV_DIBSource;
class CZV_DIBitmap;
class CZV_Path;
class CZV_StrokeStyle;
class IZV_PauseCheck;
struct IccTransform;
namespace platform {
class GdiContext;
}

// Capability ids of QueryCapability.
enum : int32_t {
  ZV_CAP_DEVICE_CLASS = 1,
  ZV_CAP_WIDTH = 2,
  ZV_CAP_HEIGHT = 3,
  ZV_CAP_BPP = 4,
  ZV_CAP_WIDTH_MM = 5,
  ZV_CAP_HEIGHT_MM = 6,
  ZV_CAP_RENDER_CAPS = 7,
};
enum : int32_t { ZV_DEVICE_DISPLAY = 1, ZV_DEVICE_PRINTER = 2 };
// Render capability bits.
enum : int32_t {
  ZV_RENDER_READBACK = 0x01,
  ZV_RENDER_BITMAPS = 0x02,
  ZV_RENDER_SMOOTH_PATHS = 0x10,
  ZV_RENDER_ALPHA_IMAGES = 0x20,
  ZV_RENDER_CMYK = 0x200,
};
// Fill-mode word bits besides the rule (bits 0-1).
enum : int32_t {
  ZV_FILL_RULE_MASK = 3,
  ZV_FILL_ALTERNATE = 1,
  ZV_FILL_WINDING = 2,
  ZV_FILL_NO_SMOOTHING = 0x04,
  ZV_FILL_KEEP_STROKE_WIDTH = 0x40,
  ZV_FILL_GDIPLUS_SMOOTHING_OFF = 0x200,
};
// Stretch flags.
enum : uint32_t {
  ZV_STRETCH_NEAREST = 0x04,
  ZV_STRETCH_BILINEAR = 0x20,
  ZV_STRETCH_BICUBIC = 0x80,
  ZV_STRETCH_NO_SMOOTH = 0x100,
};

// A driver operation that answers false (or null) has not drawn: the caller
// draws the primitive into a bitmap and hands that to PutBitmap or
// PutStretchedBitmap.
class IZV_RenderDeviceDriver : public CZV_Object {
 public:
  virtual ~IZV_RenderDeviceDriver() = default;
  virtual int32_t QueryCapability(int32_t id) const = 0;
  virtual CZV_Transform GetDeviceTransform() const { return CZV_Transform(); }
  virtual bool IsPostScriptDriver() const { return false; }
  virtual bool BeginOutput() { return true; }
  virtual void EndOutput() {}
  virtual bool PushState() = 0;
  virtual bool PopState(bool keep_saved) = 0;
  virtual bool ClipByPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) = 0;
  virtual bool ClipByPathStroke(const CZV_Path*, const CZV_Transform*, const CZV_StrokeStyle*) { return false; }
  virtual bool RenderPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                          uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag,
                          IccTransform* icc, int32_t blend_type) = 0;
  virtual bool PutPixel(int32_t, int32_t, uint32_t, uint32_t, IccTransform*) { return false; }
  virtual bool FillRectangle(const CZV_IntRect*, uint32_t, uint32_t, IccTransform*, int32_t) { return false; }
  virtual bool DrawHairline(float, float, float, float, uint32_t, uint32_t, IccTransform*, int32_t) { return false; }
  virtual int32_t GetClipBounds(CZV_IntRect* rect) = 0;
  virtual bool ReadBackBits(CZV_DIBitmap*, int32_t, int32_t, IccTransform*, bool) { return false; }
  virtual CZV_DIBitmap* GetBackdropBitmap() { return nullptr; }
  virtual bool PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect, int32_t left,
                         int32_t top, int32_t blend_type, uint32_t alpha_flag, IccTransform* icc) = 0;
  virtual bool PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                  int32_t width, int32_t height, const CZV_IntRect* clip, uint32_t flags,
                                  uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) = 0;
  virtual bool BeginTransformedBitmap(const CZV_DIBSource* bitmap, int32_t alpha, uint32_t colour,
                                      const CZV_Transform* matrix, uint32_t flags, void** handle,
                                      uint32_t alpha_flag, IccTransform* icc, int32_t blend_type) = 0;
  virtual bool ContinueTransformedBitmap(void*, IZV_PauseCheck*) { return false; }
  virtual void AbortTransformedBitmap(void*) {}
  // Glyphs: count, glyph positions, font, glyph cache, matrix, font size,
  // colour, alpha flag, ICC transform.
  virtual bool DrawGlyphRun(int32_t, const void*, void*, void*, const CZV_Transform*, float, uint32_t, uint32_t,
                            IccTransform*) {
    return false;
  }
  virtual void* GetNativeHandle() { return nullptr; }
  virtual int32_t GetDriverKind() { return 0; }
  virtual void ReleaseCache() {}
};

class CZV_RenderDevice : public CZV_Object {
 public:
  CZV_RenderDevice() = default;
  virtual ~CZV_RenderDevice();
  CZV_RenderDevice(const CZV_RenderDevice&) = delete;
  CZV_RenderDevice& operator=(const CZV_RenderDevice&) = delete;
  virtual void ReleaseDriverCache();

  // Deletes the driver held so far and reads the new one's device info.
  void SetDriver(IZV_RenderDeviceDriver* driver);
  IZV_RenderDeviceDriver* GetDriver() const { return driver_; }
  void ReadDeviceInfo();
  // Clips the destination against the clip box and hands the bitmap to the
  // driver; true without drawing when nothing of it is visible. False
  // without a driver.
  bool StretchBitmap(const CZV_DIBSource* bitmap, int32_t left, int32_t top, int32_t width, int32_t height,
                     uint32_t flags, IccTransform* icc, int32_t blend_type);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetBPP() const { return bpp_; }
  int32_t GetRenderCaps() const { return render_caps_; }
  int32_t GetDeviceClass() const { return device_class_; }
  const CZV_IntRect& GetClipBox() const { return clip_box_; }

 private:
  // Kept for the layout; no operation reads it.
  [[maybe_unused]] void* reserved_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bpp_ = 0;
  int32_t render_caps_ = 0;
  int32_t device_class_ = 0;
  CZV_IntRect clip_box_;
  IZV_RenderDeviceDriver* driver_ = nullptr;
};

class CZV_WindowsDevice : public CZV_RenderDevice {
 public:
  // With the PostScript flag, the PostScript printer driver at that level.
  CZV_WindowsDevice(platform::GdiContext* dc, bool cmyk_output, bool postscript, int32_t postscript_level);
  // The driver that fits the context: the GDI display driver, the GDI
  // printer driver, or the PostScript driver at the printer's level.
  static IZV_RenderDeviceDriver* CreateDriver(platform::GdiContext* dc, bool cmyk_output);
  bool IsPostScript() const { return postscript_; }

 private:
  bool postscript_;
};

// 0 (no PostScript) or the printer's PostScript language level.
int32_t QueryPostScriptLevel(platform::GdiContext* dc);
// The process-wide PostScript level, written by the devices. Each page
// writer keeps the level it was made with.
int32_t ZV_GetPostScriptLevel();
void ZV_SetPostScriptLevel(int32_t level);

// What the GDI drivers read, owned by the graphics module.
class CZV_PlatformData : public CZV_Object {
 public:
  bool newer_windows = false;
  CGdiplusLoader gdiplus;
  CZV_DirectWriteHolder direct_write;
};
