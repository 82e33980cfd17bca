// The flat drawing entry points of the GDI+ stand-in ("GDIPLUS.DLL" in the
// system folder), as the engine's loader finds them by name: the table of the
// 78 names in the loader's order, and the signatures and values of those the
// renderers call. The library is ours (gdiplus/); this header is shared by it
// and its callers.
#pragma once

#include <cstdint>

// X(name) for each of the 78 names, in table order.
#define ZV_GDIPLUS_ENTRIES(X)                                                                                   \
  X(GdipCreatePath2) X(GdipSetPenDashStyle) X(GdipSetPenDashArray) X(GdipSetPenDashCap197819)                   \
  X(GdipSetPenLineJoin) X(GdipSetPenWidth) X(GdipCreateFromHDC) X(GdipSetPageUnit) X(GdipSetSmoothingMode)      \
  X(GdipCreateSolidFill) X(GdipFillPath) X(GdipDeleteBrush) X(GdipCreatePen1) X(GdipSetPenMiterLimit)           \
  X(GdipDrawPath) X(GdipDeletePen) X(GdipDeletePath) X(GdipDeleteGraphics) X(GdipCreateBitmapFromFileICM)       \
  X(GdipCreateBitmapFromStreamICM) X(GdipGetImageHeight) X(GdipGetImageWidth) X(GdipGetImagePixelFormat)        \
  X(GdipBitmapLockBits) X(GdipGetImagePaletteSize) X(GdipGetImagePalette) X(GdipBitmapUnlockBits)               \
  X(GdipDisposeImage) X(GdipFillRectangle) X(GdipCreateBitmapFromScan0) X(GdipSetImagePalette)                  \
  X(GdipSetInterpolationMode) X(GdipDrawImagePointsI) X(GdipCreateBitmapFromGdiDib) X(GdiplusStartup)           \
  X(GdipDrawLineI) X(GdipResetClip) X(GdipCreatePath) X(GdipAddPathPath) X(GdipSetPathFillMode)                 \
  X(GdipSetClipPath) X(GdipGetClip) X(GdipCreateRegion) X(GdipGetClipBoundsI) X(GdipSetClipRegion)              \
  X(GdipWidenPath) X(GdipAddPathLine) X(GdipAddPathRectangle) X(GdipDeleteRegion) X(GdipGetDC)                  \
  X(GdipReleaseDC) X(GdipSetPenLineCap197819) X(GdipSetPenDashOffset) X(GdipResetPath) X(GdipCreateRegionPath)  \
  X(GdipCreateFont) X(GdipGetFontSize) X(GdipCreateFontFamilyFromName) X(GdipSetTextRenderingHint)              \
  X(GdipDrawDriverString) X(GdipCreateMatrix2) X(GdipDeleteMatrix) X(GdipSetWorldTransform)                     \
  X(GdipResetWorldTransform) X(GdipDeleteFontFamily) X(GdipDeleteFont) X(GdipNewPrivateFontCollection)          \
  X(GdipDeletePrivateFontCollection) X(GdipPrivateAddMemoryFont) X(GdipGetFontCollectionFamilyList)             \
  X(GdipGetFontCollectionFamilyCount) X(GdipSetTextContrast) X(GdipSetPixelOffsetMode)                          \
  X(GdipGetImageGraphicsContext) X(GdipDrawImageI) X(GdipDrawImageRectI) X(GdipDrawString)                      \
  X(GdipSetPenTransform)

namespace gdiplus_flat {

// Each name in the table becomes an enumerator k<name>, so kGdipCreatePath2 is 0,
// kGdipSetPenDashStyle is 1, and so on; the enumerators are therefore the positions of the names
// in the loader's table.
#define ZV_GDIPLUS_INDEX(name) k##name,
// kEntryCount follows the last name, so its value equals the number of names expanded from the
// list.
enum EntryIndex : int { ZV_GDIPLUS_ENTRIES(ZV_GDIPLUS_INDEX) kEntryCount };
#undef ZV_GDIPLUS_INDEX
// Adding or dropping a name in ZV_GDIPLUS_ENTRIES changes kEntryCount and stops the build here,
// which keeps the enum and the loader's table the same length.
static_assert(kEntryCount == 78, "the loader's table has 78 names");

// Status codes returned by every flat function typed below; Ok is 0, so a call succeeded only when
// its result equals Ok.
enum Status : int { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, NotImplemented = 6,
                    Win32Error = 7 };
// Units passed as int to GdipSetPageUnit and as the unit argument of GdipCreatePen1; only the two
// values the renderers use are named.
enum Unit : int { UnitWorld = 0, UnitPixel = 2 };
// The function pointer types take plain int for modes, so these unscoped enumerators convert to it
// implicitly at the call.
enum SmoothingMode : int { SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum PixelOffsetMode : int { PixelOffsetModeHalf = 4 };
// Fill rule for the fill_mode argument of GdipCreatePath2.
enum FillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
// Cap values for the start and end caps of GdipSetPenLineCap197819; DashCap gives its dash_cap
// argument.
enum LineCap : int { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2 };
enum DashCap : int { DashCapFlat = 0, DashCapRound = 2 };
// Join values for GdipSetPenLineJoin.
enum LineJoin : int { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
// Modes for GdipSetInterpolationMode, which governs how GdipDrawImagePointsI resamples a bitmap.
enum InterpolationMode : int { InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3,
                               InterpolationModeNearestNeighbor = 5 };
// One byte per point in the types array of GdipCreatePath2: Start opens a figure, Line and Bezier
// give the segment that ends at the point, and CloseSubpath is a flag OR-ed onto a point's type to
// close its figure, so a closing line point is 0x81.
enum PathPointType : uint8_t { PathPointTypeStart = 0, PathPointTypeLine = 1, PathPointTypeBezier = 3,
                               PathPointTypeCloseSubpath = 0x80 };
// Passed whole as the format argument of GdipCreateBitmapFromScan0; the values are opaque codes
// that must match the library's exactly.
enum PixelFormat : int32_t {
  PixelFormat1bppIndexed = 0x00030101,
  PixelFormat8bppIndexed = 0x00030803,
  PixelFormat24bppRGB = 0x00021808,
  PixelFormat32bppRGB = 0x00022009,
  PixelFormat32bppARGB = 0x0026200A,
};

// Float coordinates, the element type of the points array of GdipCreatePath2.
struct PointF {
  float x;
  float y;
};
// Integer coordinates, an array of which GdipDrawImagePointsI takes together with its count.
struct PointI {
  int32_t x;
  int32_t y;
};
// Handed to GdiplusStartup, which fills the token; the two flags are 32-bit integers used as
// booleans.
struct StartupInput {
  uint32_t version;
  void* debug_callback;
  int32_t suppress_background_thread;
  int32_t suppress_external_codecs;
};
// A palette of `count` ARGB entries.
struct ColorPalette {
  uint32_t flags;
  uint32_t count;
  // Room for 256 entries, the most an 8-bit indexed image can use; count says how many of them the
  // palette holds.
  uint32_t entries[256];
};

// Opaque handle types, declared and never defined here, so callers only hold pointers to them and
// pass those back to the library's functions.
struct GpGraphics;
struct GpPath;
struct GpBrush;
struct GpPen;
struct GpMatrix;
struct GpImage;

using FnGdiplusStartup = Status (*)(uintptr_t* token, const StartupInput* input, void* output);
using FnGdipCreateFromHDC = Status (*)(void* dc, GpGraphics** graphics);
using FnGdipDeleteGraphics = Status (*)(GpGraphics* graphics);
using FnGdipSetPageUnit = Status (*)(GpGraphics* graphics, int unit);
using FnGdipSetSmoothingMode = Status (*)(GpGraphics* graphics, int mode);
using FnGdipSetPixelOffsetMode = Status (*)(GpGraphics* graphics, int mode);
using FnGdipSetInterpolationMode = Status (*)(GpGraphics* graphics, int mode);
using FnGdipCreateMatrix2 = Status (*)(float a, float b, float c, float d, float e, float f, GpMatrix** matrix);
using FnGdipDeleteMatrix = Status (*)(GpMatrix* matrix);
using FnGdipSetWorldTransform = Status (*)(GpGraphics* graphics, GpMatrix* matrix);
using FnGdipCreatePath2 = Status (*)(const PointF* points, const uint8_t* types, int count, int fill_mode,
                                     GpPath** path);
using FnGdipDeletePath = Status (*)(GpPath* path);
using FnGdipCreateSolidFill = Status (*)(uint32_t argb, GpBrush** brush);
using FnGdipDeleteBrush = Status (*)(GpBrush* brush);
using FnGdipFillPath = Status (*)(GpGraphics* graphics, GpBrush* brush, GpPath* path);
using FnGdipCreatePen1 = Status (*)(uint32_t argb, float width, int unit, GpPen** pen);
using FnGdipDeletePen = Status (*)(GpPen* pen);
using FnGdipSetPenLineCap197819 = Status (*)(GpPen* pen, int start_cap, int end_cap, int dash_cap);
using FnGdipSetPenLineJoin = Status (*)(GpPen* pen, int join);
using FnGdipSetPenDashArray = Status (*)(GpPen* pen, const float* dashes, int count);
using FnGdipSetPenDashOffset = Status (*)(GpPen* pen, float offset);
using FnGdipSetPenMiterLimit = Status (*)(GpPen* pen, float limit);
using FnGdipDrawPath = Status (*)(GpGraphics* graphics, GpPen* pen, GpPath* path);
using FnGdipDrawLineI = Status (*)(GpGraphics* graphics, GpPen* pen, int x1, int y1, int x2, int y2);
using FnGdipCreateBitmapFromScan0 = Status (*)(int width, int height, int stride, int32_t format, uint8_t* scan0,
                                               GpImage** bitmap);
using FnGdipSetImagePalette = Status (*)(GpImage* image, const ColorPalette* palette);
using FnGdipDrawImagePointsI = Status (*)(GpGraphics* graphics, GpImage* image, const PointI* points, int count);
using FnGdipDisposeImage = Status (*)(GpImage* image);

}  // namespace gdiplus_flat
