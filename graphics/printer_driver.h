// The printer drivers: CPSPrinterDriver turns each drawing call into
// PostScript through the page writer and sends it with CPSOutput through the
// pass-through escape; CGdiPrinterDriver draws bitmaps through GDI and turns
// what GDI cannot draw (flips, quarter turns, 1-bit images under any matrix)
// into plain stretched bitmaps.
#pragma once

#include <cstdint>

#include "graphics/gdi_driver.h"
#include "graphics/ps_page_writer.h"

namespace platform {
class GdiContext;
}

// Sends text in packets of at most 1024 bytes (a 16-bit little-endian count,
// then the bytes). The first packet the printer refuses ends the output:
// nothing more is sent, and HasFailed tells.
class CPSOutput : public IZV_PSOutput {
 public:
  static constexpr int32_t kPacketSize = 1024;

  explicit CPSOutput(platform::GdiContext* dc) : dc_(dc) {}
  // The send buffer; false when it cannot be had (the output then fails).
  bool AllocateBuffer();
  void WriteBlock(const char* text, int32_t length) override;
  void Release() override { delete this; }
  bool HasFailed() const { return failed_; }

 private:
  ~CPSOutput() override;

  platform::GdiContext* dc_;
  uint8_t* buffer_ = nullptr;  // kPacketSize + 2 bytes
  bool failed_ = false;
};

class CPSPrinterDriver : public IZV_RenderDeviceDriver {
 public:
  CPSPrinterDriver() = default;
  ~CPSPrinterDriver() override;
  CPSPrinterDriver(const CPSPrinterDriver&) = delete;
  CPSPrinterDriver& operator=(const CPSPrinterDriver&) = delete;

  // Reads the device's sizes, makes the output and the page writer, and
  // takes over the context's clip region as a clip path.
  bool Init(platform::GdiContext* dc, int32_t level, bool cmyk_output);

  int32_t QueryCapability(int32_t id) const override;
  bool IsPostScriptDriver() const override { return true; }
  bool BeginOutput() override;
  void EndOutput() override;
  bool PushState() override;
  bool PopState(bool keep_saved) override;
  bool ClipByPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) override;
  bool ClipByPathStroke(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style) override;
  bool RenderPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                  uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag,
                  IccTransform* icc, int32_t blend_type) override;
  int32_t GetClipBounds(CZV_IntRect* rect) override;
  // Draws the source rectangle of the bitmap at (left, top).
  bool PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect, int32_t left,
                 int32_t top, int32_t blend_type, uint32_t alpha_flag, IccTransform* icc) override;
  bool PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, int32_t width,
                          int32_t height, const CZV_IntRect* clip, uint32_t flags, uint32_t alpha_flag,
                          IccTransform* icc, int32_t blend_type) override;
  bool BeginTransformedBitmap(const CZV_DIBSource* bitmap, int32_t alpha, uint32_t colour,
                              const CZV_Transform* matrix, uint32_t flags, void** handle, uint32_t alpha_flag,
                              IccTransform* icc, int32_t blend_type) override;
  // glyphs: ZV_GlyphPos; font: CZV_FontFace; cache: a CZV_GlyphCacheStore or
  // null for the graphics module's.
  bool DrawGlyphRun(int32_t count, const void* glyphs, void* font, void* cache, const CZV_Transform* matrix,
                    float font_size, uint32_t colour, uint32_t alpha_flag, IccTransform* icc) override;
  void* GetNativeHandle() override { return dc_; }

  // True once the printer refused data: every drawing call answers false
  // from then on.
  bool HasOutputFailed() const { return !output_ || output_->HasFailed(); }
  CZV_PSPageWriter& GetWriter() { return writer_; }

 private:
  bool Usable() const { return !HasOutputFailed(); }

  platform::GdiContext* dc_ = nullptr;
  bool cmyk_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bpp_ = 0;
  int32_t width_mm_ = 0;
  int32_t height_mm_ = 0;
  CPSOutput* output_ = nullptr;
  CZV_PSPageWriter writer_;
};

class CGdiPrinterDriver : public CGdiDeviceDriver {
 public:
  explicit CGdiPrinterDriver(platform::GdiContext* dc);

  int32_t QueryCapability(int32_t id) const override;
  bool PutBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_IntRect* src_rect, int32_t left,
                 int32_t top, int32_t blend_type, uint32_t alpha_flag, IccTransform* icc) override;
  bool PutStretchedBitmap(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, int32_t width,
                          int32_t height, const CZV_IntRect* clip, uint32_t flags, uint32_t alpha_flag,
                          IccTransform* icc, int32_t blend_type) override;
  bool BeginTransformedBitmap(const CZV_DIBSource* bitmap, int32_t alpha, uint32_t colour,
                              const CZV_Transform* matrix, uint32_t flags, void** handle, uint32_t alpha_flag,
                              IccTransform* icc, int32_t blend_type) override;

 private:
  int32_t width_mm_;
  int32_t height_mm_;
  // 1-bit masks may be drawn through the mask output.
  bool mask_output_ = true;
};
