// Host operations of text drawing: glyphs painted onto render devices, glyph
// outlines as paths, render options, and the bytes of device bitmaps.
#include <cmath>

#include "hostsim/bitmap_formats.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/text_painting.h"

namespace hostsim::ops {
namespace {

// Options the plug-in builds for HostRenderDrawText; both start at 0.
struct RenderOptions : PlugInObject {
  int32_t flags = 0;
  int32_t mode = 0;
};

// Null for a bad handle and for a font object whose font pointer is empty.
const HostFont* ResolveHostFont(ZPD_Font handle, const char* op) {
  const FontObject* font = CurrentHost().Resolve<FontObject>(handle, HandleKind::Font, op);
  return font != nullptr ? font->font.get() : nullptr;
}

RenderOptions* ResolveOptions(ZPD_RenderOptions handle, const char* op) {
  return CurrentHost().Resolve<RenderOptions>(handle, HandleKind::RenderOptions, op);
}

// Checks all six entries, the translation included, though HostRenderDrawText replaces e and f.
bool IsFiniteMatrix(const HostMatrixRecord& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

// ---- Render options

ZPD_RenderOptions HostRenderOptionsNew() {
  auto options = std::make_unique<RenderOptions>();
  RenderOptions* target = options.get();
  return ToHandle<ZPD_RenderOptions>(
      CurrentHost().AddPlugInObject(HandleKind::RenderOptions, std::move(options), target, "render options"));
}

void HostRenderOptionsSetFlag(ZPD_RenderOptions handle, int32_t flag) {
  RenderOptions* options = ResolveOptions(handle, "HostRenderOptionsSetFlag");
  // Flags accumulate: each call ORs one more in, and nothing here clears them.
  if (options != nullptr) options->flags |= flag;
}

void HostRenderOptionsSetMode(ZPD_RenderOptions handle, int32_t mode) {
  RenderOptions* options = ResolveOptions(handle, "HostRenderOptionsSetMode");
  // The mode is replaced, so the last call wins.
  if (options != nullptr) options->mode = mode;
}

void HostRenderOptionsRelease(ZPD_RenderOptions handle) {
  DestroyMade<RenderOptions>(handle, HandleKind::RenderOptions, "HostRenderOptionsRelease");
}

// ---- Text

int HostRenderDrawText(ZPD_RenderDevice device_handle, float x, float y, ZPD_Font font_handle, float size,
                       HostMatrixRecord matrix, ZPD_ByteString text_handle, uint32_t fill_argb, uint32_t stroke_argb,
                       ZPD_GraphState state_handle, ZPD_RenderOptions options_handle) {
  static const char* const kOp = "HostRenderDrawText";
  Host& host = CurrentHost();
  // Every handle is resolved before any is checked, so each bad one is logged; a null graph state
  // or options handle is not resolved and means line width 0 and flags and mode 0.
  auto* device = host.Resolve<RenderDevice>(device_handle, HandleKind::RenderDevice, kOp);
  const HostFont* font = ResolveHostFont(font_handle, kOp);
  const auto* text = host.Resolve<std::string>(text_handle, HandleKind::ByteString, kOp);
  const GraphState* state = state_handle != nullptr ? ResolveGraphState(state_handle, kOp) : nullptr;
  const RenderOptions* options = options_handle != nullptr ? ResolveOptions(options_handle, kOp) : nullptr;
  if (device == nullptr || font == nullptr || text == nullptr) return 0;
  // A bitmap device has no drawing context until it has a bitmap.
  if (device->dc == nullptr) {
    host.Error(std::string(kOp) + ": the bitmap device has no bitmap yet");
    return 0;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || !IsFiniteMatrix(matrix)) {
    host.Error(std::string(kOp) + ": a coordinate, the size or the matrix is not finite");
    return 0;
  }
  const float line_width = state != nullptr ? state->line_width : 0;
  // The call is traced before layout, so a text that lays out no glyphs is still recorded.
  if (host.tracing_calls()) {
    host.TraceText(TextCall{FromHandle(device_handle), x, y, FromHandle(font_handle), size, matrix, *text,
                            fill_argb, stroke_argb, line_width, options ? options->flags : 0,
                            options ? options->mode : 0});
  }

  GlyphRun run;
  run.font = font;
  run.size = size;
  // The matrix's own e and f are dropped and x, y take their place: matrix {2, 0, 0, 2, 5, 5} at x
  // 10, y 20 gives {2, 0, 0, 2, 10, 20}.
  run.to_device = HostMatrixRecord{matrix.a, matrix.b, matrix.c, matrix.d, x, y};
  run.glyphs = LayOutCodes(*font, *text, size);
  // Nothing is painted for a text with no glyphs, and the result is 0.
  if (run.glyphs.empty()) return 0;
  TextPaint paint;
  paint.mode = TextRenderMode::FillStroke;  // alpha 0 leaves either out
  paint.fill_argb = fill_argb;
  paint.stroke_argb = stroke_argb;
  paint.line_width = line_width;
  PaintGlyphRun(*device->dc, run, paint, nullptr);
  return 1;
}

ZPD_Path HostFontGetGlyphPath(ZPD_Font font_handle, uint32_t code, int32_t flags) {
  static const char* const kOp = "HostFontGetGlyphPath";
  Host& host = CurrentHost();
  const HostFont* font = ResolveHostFont(font_handle, kOp);
  if (font == nullptr) return nullptr;
  // Only 0 is accepted; any other flags are logged and give no path.
  if (flags != 0) {
    host.Error(std::string(kOp) + ": flags " + std::to_string(flags) + ", the host expects 0");
    return nullptr;
  }
  // One em is one unit.
  auto path = std::make_unique<FreePath>();
  // Size 1 at the origin; when the outline fails the path is freed with the unique_ptr and null is
  // returned.
  if (!AppendGlyphOutline(*font, code, 1, 0, 0, &path->path.points)) return nullptr;
  // The handle resolves to the path data, as ResolvePath expects.
  PathData* target = &path->path;
  return ToHandle<ZPD_Path>(host.AddPlugInObject(HandleKind::Path, std::move(path), target, "glyph path"));
}

// ---- Bitmap bytes

int32_t HostBitmapGetPitch(ZPD_Bitmap bitmap_handle) {
  auto* bitmap = CurrentHost().Resolve<HostBitmap>(bitmap_handle, HandleKind::Bitmap, "HostBitmapGetPitch");
  // Bytes per row for the bitmap's format and width; 0 for a bad handle.
  return bitmap != nullptr ? static_cast<int32_t>(BitmapPitch(bitmap->format, bitmap->width)) : 0;
}

const uint8_t* HostBitmapGetBuffer(ZPD_Bitmap bitmap_handle) {
  auto* bitmap = CurrentHost().Resolve<HostBitmap>(bitmap_handle, HandleKind::Bitmap, "HostBitmapGetBuffer");
  if (bitmap == nullptr || bitmap->pixels.empty()) return nullptr;
  // Each row is read through BitmapRow first, so a device's bitmap holds what was drawn before the
  // whole buffer is handed out.
  for (int32_t row = 0; row < bitmap->height; ++row) BitmapRow(bitmap, row);
  // The pointer is into the bitmap's own pixels and lasts only as long as they do.
  return bitmap->pixels.data();
}

}  // namespace hostsim::ops

