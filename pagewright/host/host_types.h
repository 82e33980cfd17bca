// Value types of the host editor's plug-in interface: opaque handles and the
// small records that cross the boundary by value.
#pragma once

#include <cstdint>

// Every host object reaches the plug-in as an opaque handle that only the host
// interprets. Each kind is a distinct pointer type, so a page cannot be passed
// where a document is expected.
#define ZPD_DECLARE_HANDLE(name) typedef struct name##_Opaque* name

ZPD_DECLARE_HANDLE(ZPD_PlugIn);  // the plug-in id the host hands out at set-up
ZPD_DECLARE_HANDLE(ZPD_Document);
ZPD_DECLARE_HANDLE(ZPD_PdfDocument);  // the PDF document under a host document
ZPD_DECLARE_HANDLE(ZPD_DocView);
ZPD_DECLARE_HANDLE(ZPD_PageView);
ZPD_DECLARE_HANDLE(ZPD_Page);
ZPD_DECLARE_HANDLE(ZPD_Position);  // a place in a page's object list
ZPD_DECLARE_HANDLE(ZPD_PageObject);
ZPD_DECLARE_HANDLE(ZPD_FormContent);  // the object list inside a form object
ZPD_DECLARE_HANDLE(ZPD_Path);
ZPD_DECLARE_HANDLE(ZPD_ClipPath);  // an object's clip path: one or more paths
ZPD_DECLARE_HANDLE(ZPD_GraphState);
ZPD_DECLARE_HANDLE(ZPD_GeneralState);  // opacity and blending of an object
ZPD_DECLARE_HANDLE(ZPD_ColorState);
ZPD_DECLARE_HANDLE(ZPD_ColorSpace);
ZPD_DECLARE_HANDLE(ZPD_Color);
ZPD_DECLARE_HANDLE(ZPD_TextState);
ZPD_DECLARE_HANDLE(ZPD_Font);
ZPD_DECLARE_HANDLE(ZPD_CharMap);  // a font's map between Unicode and its codes
ZPD_DECLARE_HANDLE(ZPD_SubstFont);     // the system face a font is shown with
ZPD_DECLARE_HANDLE(ZPD_CIDFont);       // the descendant font of a composite font
ZPD_DECLARE_HANDLE(ZPD_Encoding);      // a simple font's encoding
ZPD_DECLARE_HANDLE(ZPD_PdfObject);     // an object of a PDF document (a dictionary...)
ZPD_DECLARE_HANDLE(ZPD_DictPosition);  // a place among a dictionary's entries
ZPD_DECLARE_HANDLE(ZPD_Bitmap);
ZPD_DECLARE_HANDLE(ZPD_Image);  // the PDF image an image object shows
ZPD_DECLARE_HANDLE(ZPD_Tool);
ZPD_DECLARE_HANDLE(ZPD_WideString);
ZPD_DECLARE_HANDLE(ZPD_WideStringArray);
ZPD_DECLARE_HANDLE(ZPD_ByteString);
ZPD_DECLARE_HANDLE(ZPD_ByteStringArray);
ZPD_DECLARE_HANDLE(ZPD_SpellChecker);  // a spell checker of the host's, by language
ZPD_DECLARE_HANDLE(ZPD_RenderOptions);  // how the host renders text onto a device
ZPD_DECLARE_HANDLE(ZPD_MenuBar);
ZPD_DECLARE_HANDLE(ZPD_Menu);
ZPD_DECLARE_HANDLE(ZPD_MenuItem);
ZPD_DECLARE_HANDLE(ZPD_Toolbar);
ZPD_DECLARE_HANDLE(ZPD_ToolButton);
ZPD_DECLARE_HANDLE(ZPD_PropertyPanel);
ZPD_DECLARE_HANDLE(ZPD_Panel);
ZPD_DECLARE_HANDLE(ZPD_CommandState);  // a command's state as the host asks a filter  // a docked panel of the host's (bookmarks, pages...)
ZPD_DECLARE_HANDLE(ZPD_RibbonBar);
ZPD_DECLARE_HANDLE(ZPD_RibbonCategory);
ZPD_DECLARE_HANDLE(ZPD_RibbonPanel);
// A ribbon element: a button, gallery, list, colour button or separator. A
// gallery's or list's control is an element handle too.
ZPD_DECLARE_HANDLE(ZPD_RibbonElement);
ZPD_DECLARE_HANDLE(ZPD_FormatBar);
ZPD_DECLARE_HANDLE(ZPD_OpacityControl);
ZPD_DECLARE_HANDLE(ZPD_RenderDevice);  // the host's drawing on a device context
ZPD_DECLARE_HANDLE(ZPD_FileRead);      // a read stream over the plug-in's bytes
ZPD_DECLARE_HANDLE(ZPD_Archive);       // bytes of page objects, written or read
ZPD_DECLARE_HANDLE(ZPD_Language);      // an open translation of the plug-in's resources
// A native window of the host's process (a page view's window, a dialog's
// parent): a window handle of the platform layer, which the host passes
// through untouched.
ZPD_DECLARE_HANDLE(ZPD_Window);
// The plug-in's resource module and a menu loaded from it: handles of the
// platform layer (platform::ModuleHandle, platform::MenuHandle) that the host
// reads to translate them.
ZPD_DECLARE_HANDLE(ZPD_ResourceModule);
ZPD_DECLARE_HANDLE(ZPD_NativeMenu);
// A bitmap of the platform layer (platform::BitmapHandle), passed through.
ZPD_DECLARE_HANDLE(ZPD_NativeBitmap);

// Any host operation as get(category, selector, plug-in id) returns it; the
// caller casts it to the operation's own signature before calling.
using HostFunction = void (*)();

// Six floats (a, b, c, d, e, f) mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct HostMatrixRecord {
  float a, b, c, d, e, f;
};

// Page-space rectangle, y up.
struct HostPageRect {
  float left, bottom, right, top;
};

// Device rectangle in pixels of a window, y down.
struct HostDeviceRect {
  int32_t left, top, right, bottom;
};

// A font's box or a glyph's, in thousandths of the em, y up (top >= bottom).
struct HostFontBox {
  int32_t left, top, right, bottom;
};

// What a document font is made from: a logical font's description in the
// LOGFONTW layout (92 bytes), the face name a zero-terminated UTF-16 string.
struct HostLogFont {
  int32_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strike_out, charset;
  uint8_t out_precision, clip_precision, quality, pitch_and_family;
  char16_t face_name[32];
};

// A point in page space.
struct HostPagePoint {
  float x, y;
};

// One point of a host path: flag 6 move-to, 2 line-to, 4 Bezier point; bit 0
// set on the point that closes its figure.
struct HostPathPoint {
  float x, y;
  int32_t flag;
};
inline constexpr int32_t kPathPointCloseFigure = 1;

// Bitmap formats of the host's bitmaps and bitmap devices.
// Rows of formats 1, 8 and 257 are padded to 4 bytes; palettes go with 1 and
// 8 and may go with 257.
enum : int32_t {
  kBitmapFormat1Bit = 1,    // 1 bit a pixel, the high bit first: a palette index
  kBitmapFormat8Bit = 8,    // 1 byte a pixel: a palette index, grey without a palette
  kBitmapFormatRgb = 24,    // 3 bytes a pixel: blue, green, red
  kBitmapFormatRgb32 = 32,  // 4 bytes a pixel: blue, green, red, unused
  kBitmapFormatMask1 = 257, // 1 bit a pixel, the high bit first: 0 or 1
  kBitmapFormatMask = 264,  // 1 byte a pixel: coverage 0 to 255
  kBitmapFormatArgb = 544,  // 4 bytes a pixel: blue, green, red, alpha
};

// Colour-space families as the host reports them.
enum : int32_t {
  kColorFamilyDeviceGray = 1,
  kColorFamilyDeviceRGB = 2,
  kColorFamilyDeviceCMYK = 3,
  kColorFamilyCalGray = 4,
  kColorFamilyCalRGB = 5,
  kColorFamilyLab = 6,
};

// Page-object types as the host reports them.
enum : int32_t {
  kPageObjectText = 1,
  kPageObjectPath = 2,
  kPageObjectImage = 3,
  kPageObjectShading = 4,
  kPageObjectForm = 5,
};

// Fill modes, line caps and line joins of host drawing (HostRenderDrawPath,
// HostGraphStateSetLineCap, HostGraphStateSetLineJoin).
enum : int32_t {
  kFillModeWinding = 2,
  kLineCapSquare = 2,
  kLineJoinMiter = 0,
};

// Document permission bit: modify contents.
inline constexpr uint32_t kPermissionModifyContents = 8;

// Kinds of ribbon element (HostRibbonPanelAddElement).
enum : int32_t {
  kRibbonElementButton = 0,
  kRibbonElementGallery = 7,
  kRibbonElementList = 8,
  kRibbonElementColorButton = 9,
  kRibbonElementSeparator = 11,
};
