// The catalogue of host operations: the one list from which both the plug-in's
// Host... call wrappers (host_calls.h) and the simulated host's dispatch table
// (hostsim/) are generated, so the two sides cannot drift apart.
//
// Each entry is X(name, category, selector, signature), the signature a
// function type. Adding an operation is one line here; the plug-in can then
// call it, and hostsim must implement hostsim::ops::<name> with exactly that
// signature or it does not build.
//
// Numbering:
// - Pairs the host documents keep their numbers (HostToolCreate 19/0,
//   HostAppPushUndoItem 20/37, ...).
// - An operation of a documented category whose selector the host does not
//   document takes a selector from 100 upward in that category, in the order
//   the operations join (HostToolSetObjectHandlerName 19/100).
// - Kinds of object without a documented category get categories from 200
//   upward, selectors from 0 (listed below).
// Documented categories: 1 matrices, 2 bitmaps, 17 byte strings, 19 tools,
// 20 application, 21 language, 23 toolbar buttons, 24 toolbars, 26 documents,
// 27 menu bar, 28 menus, 29 menu items, 30 user interface, 31 document views,
// 32 page views, 73 page content, 76 paths, 77 clip paths, 78 colour state,
// 80 general state, 81 graphic state, 82 page objects, 84 path objects,
// 86 shading objects, 95 render devices, 96 bitmap devices, 97 Windows
// devices, 107 colour spaces, 151-154 and 162 ribbon, 170 format bar.
// Our own categories: 200 wide strings, 201 byte-string arrays, 202 property
// panel, 203 text objects, 204 image objects, 205 form objects, 206 form
// contents, 207 text states, 208 colours, 209 fonts, 210 file reads,
// 211 opacity control, 212 wide-string arrays.
//
// Conventions: text is UTF-8 (const char*) for names and UTF-16
// (const char16_t*) for what a person reads; predicates answer 0 or 1;
// getters of optional objects answer a null handle for none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"

// clang-format off
#define ZPD_HOST_OPERATIONS(X)                                                                                  \
  /* 1 matrices */                                                                                              \
  X(HostMatrixInverse, 1, 2, HostMatrixRecord*(HostMatrixRecord * out, HostMatrixRecord matrix))                \
  X(HostMatrixTransformPoint, 1, 3,                                                                             \
    void(HostMatrixRecord matrix, float x, float y, float* out_x, float* out_y))                                \
  X(HostMatrixConcat, 1, 5, HostMatrixRecord*(HostMatrixRecord * out, HostMatrixRecord a, HostMatrixRecord b))  \
  X(HostMatrixTransformDistance, 1, 15, float(HostMatrixRecord matrix, float distance))                         \
  X(HostMatrixTranslate, 1, 100,                                                                                \
    HostMatrixRecord*(HostMatrixRecord * out, HostMatrixRecord matrix, float x, float y))                       \
  X(HostMatrixTransformRect, 1, 101, HostPageRect*(HostPageRect * out, HostMatrixRecord matrix, HostPageRect rect)) \
  /* 2 bitmaps */                                                                                               \
  X(HostBitmapDestroy, 2, 2, void(ZPD_Bitmap bitmap))                                                           \
  X(HostBitmapLoadImage, 2, 100, ZPD_Bitmap(ZPD_FileRead stream))                                               \
  X(HostBitmapClear, 2, 101, void(ZPD_Bitmap bitmap, uint32_t argb))                                             \
  X(HostBitmapGetScanline, 2, 102, const uint8_t*(ZPD_Bitmap bitmap, int32_t row))                              \
  /* 19 tools */                                                                                                \
  X(HostToolCreate, 19, 0, ZPD_Tool(const char* name, const ToolCallbacks* callbacks))                          \
  X(HostToolSetSelectionHandlerName, 19, 4, void(ZPD_Tool tool, const char* handler_name))                      \
  X(HostToolSetObjectHandlerName, 19, 100, void(ZPD_Tool tool, const char* handler_name))                       \
  X(HostToolDestroy, 19, 101, void(ZPD_Tool tool))                                                              \
  /* 20 application */                                                                                          \
  X(HostAppGetToolbarByName, 20, 7, ZPD_Toolbar(const char* name))                                              \
  X(HostAppGetMenuBar, 20, 8, ZPD_MenuBar())                                                                    \
  X(HostAppRegisterTool, 20, 10, int(ZPD_Tool tool))                                                            \
  X(HostAppGetToolByName, 20, 11, ZPD_Tool(const char* name))                                                   \
  X(HostAppGetActiveDocument, 20, 24, ZPD_Document())                                                           \
  X(HostAppRegisterPageViewHandler, 20, 26, int(const PageViewHandlerCallbacks* callbacks))                     \
  X(HostAppPushUndoItem, 20, 37,                                                                                \
    int(const char16_t* title, ZPD_Document document, int32_t flag, const UndoItemCallbacks* callbacks))        \
  X(HostAppRegisterSelectionHandler, 20, 40, int(const SelectionHandlerCallbacks* callbacks))                   \
  X(HostAppIsRibbonMode, 20, 61, int())                                                                         \
  X(HostAppGetRibbonBar, 20, 81, ZPD_RibbonBar())                                                               \
  X(HostAppRegisterObjectHandler, 20, 100, int(const ObjectHandlerCallbacks* callbacks))                        \
  X(HostAppRegisterCaptureHandler, 20, 101, int(const CaptureHandlerCallbacks* callbacks))                      \
  X(HostAppRegisterAppEventHandler, 20, 102, int(const AppEventCallbacks* callbacks))                           \
  X(HostAppCountDocuments, 20, 103, int32_t())                                                                  \
  X(HostAppGetDocumentByIndex, 20, 104, ZPD_Document(int32_t index))                                            \
  X(HostAppGetActiveTool, 20, 105, ZPD_Tool())                                                                  \
  X(HostAppSetActiveTool, 20, 106, int(ZPD_Tool tool, int32_t flag))                                            \
  /* 23 toolbar buttons */                                                                                      \
  X(HostToolButtonRelease, 23, 1, void(ZPD_ToolButton button))                                                  \
  /* 24 toolbars */                                                                                             \
  X(HostToolbarRelease, 24, 2, void(ZPD_Toolbar toolbar))                                                       \
  X(HostToolbarCountButtons, 24, 4, int32_t(ZPD_Toolbar toolbar))                                               \
  X(HostToolbarGetButton, 24, 5, ZPD_ToolButton(ZPD_Toolbar toolbar, int32_t index))                            \
  X(HostToolbarShow, 24, 11, void(ZPD_Toolbar toolbar))                                                         \
  /* 26 documents */                                                                                            \
  X(HostDocSetChanged, 26, 8, void(ZPD_Document document))                                                      \
  X(HostDocCountViews, 26, 22, int32_t(ZPD_Document document))                                                  \
  X(HostDocGetView, 26, 23, ZPD_DocView(ZPD_Document document, int32_t index))                                  \
  X(HostDocSetSelection, 26, 28, int(ZPD_Document document, const char* handler_name, void* data))              \
  X(HostDocIsReadOnly, 26, 46, int(ZPD_Document document))                                                      \
  X(HostDocCheckPermission, 26, 66, int(ZPD_Document document, uint32_t permission))                            \
  X(HostDocGetPdfDoc, 26, 100, ZPD_PdfDocument(ZPD_Document document))                                          \
  X(HostDocSetCapture, 26, 101, int(ZPD_Document document, const char* handler_name, void* data))              \
  X(HostDocReleaseCapture, 26, 102, void(ZPD_Document document))                                                \
  X(HostDocGetCurrentView, 26, 103, ZPD_DocView(ZPD_Document document))                                         \
  /* 27 menu bar */                                                                                             \
  X(HostMenuBarFindMenu, 27, 2, ZPD_Menu(ZPD_MenuBar bar, const char* name))                                    \
  /* 28 menus */                                                                                                \
  X(HostMenuFindItem, 28, 4, ZPD_MenuItem(ZPD_Menu menu, const char* name))                                     \
  X(HostMenuCountItems, 28, 100, int32_t(ZPD_Menu menu))                                                        \
  X(HostMenuGetItem, 28, 101, ZPD_MenuItem(ZPD_Menu menu, int32_t index))                                       \
  /* 29 menu items */                                                                                           \
  X(HostMenuItemRelease, 29, 1, void(ZPD_MenuItem item))                                                        \
  X(HostMenuItemGetSubMenu, 29, 2, ZPD_Menu(ZPD_MenuItem item))                                                 \
  /* 30 user interface */                                                                                       \
  X(HostUIMessageBox, 30, 3,                                                                                    \
    int32_t(const char16_t* text, uint32_t type, const char16_t* caption, uint32_t help_id, ZPD_Window owner))  \
  /* 31 document views */                                                                                       \
  X(HostDocViewRefresh, 31, 23, void(ZPD_DocView view))                                                         \
  X(HostDocViewInvalidateRect, 31, 24,                                                                          \
    void(ZPD_DocView view, int32_t left, int32_t top, int32_t right, int32_t bottom))                           \
  X(HostDocViewCountVisiblePages, 31, 100, int32_t(ZPD_DocView view))                                           \
  X(HostDocViewGetVisiblePageView, 31, 101, ZPD_PageView(ZPD_DocView view, int32_t index))                      \
  X(HostDocViewScrollTo, 31, 102, void(ZPD_DocView view, int32_t page_index, float x, float y))                 \
  X(HostDocViewGotoPage, 31, 103, void(ZPD_DocView view, int32_t page_index))                                   \
  X(HostDocViewCountPageViews, 31, 104, int32_t(ZPD_DocView view))                                              \
  X(HostDocViewGetPageView, 31, 105, ZPD_PageView(ZPD_DocView view, int32_t index))                             \
  X(HostDocViewRestoreState, 31, 106,                                                                           \
    void(ZPD_DocView view, int32_t page_index, int32_t saved, const float* values, int32_t count))              \
  X(HostDocViewGetDocument, 31, 107, ZPD_Document(ZPD_DocView view))                                            \
  X(HostDocViewGetPageViewAtPoint, 31, 108, ZPD_PageView(ZPD_DocView view, int32_t x, int32_t y))               \
  X(HostDocViewScrollToRect, 31, 109,                                                                           \
    void(ZPD_DocView view, int32_t page_index, float left, float bottom, float right, float top))              \
  X(HostDocViewGetCurrentPageView, 31, 110, ZPD_PageView(ZPD_DocView view))                                     \
  /* 32 page views */                                                                                           \
  X(HostPageViewGetDocument, 32, 0, ZPD_Document(ZPD_PageView view))                                            \
  X(HostPageViewGetDocView, 32, 1, ZPD_DocView(ZPD_PageView view))                                              \
  X(HostPageViewGetPage, 32, 2, ZPD_Page(ZPD_PageView view))                                                    \
  X(HostPageViewGetDisplayMatrix, 32, 5, HostMatrixRecord*(HostMatrixRecord * out, ZPD_PageView view))          \
  X(HostPageViewPageRectToDevice, 32, 9,                                                                        \
    HostDeviceRect*(ZPD_PageView view, const HostPageRect* rect, HostDeviceRect* out))                          \
  X(HostPageViewGetWindow, 32, 14, ZPD_Window(ZPD_PageView view))                                               \
  X(HostPageViewInvalidate, 32, 15, void(ZPD_PageView view))                                                    \
  X(HostPageViewDeviceRectToPage, 32, 100,                                                                      \
    HostPageRect*(ZPD_PageView view, const HostDeviceRect* rect, HostPageRect* out))                            \
  X(HostPageViewDeviceToPagePoint, 32, 101,                                                                     \
    HostPagePoint*(HostPagePoint * out, ZPD_PageView view, int32_t x, int32_t y))                               \
  X(HostPageViewGetPageIndex, 32, 102, int32_t(ZPD_PageView view))                                              \
  X(HostPageViewSaveState, 32, 103, int(ZPD_PageView view, int32_t* saved, float* values, int32_t* count))      \
  X(HostPageViewGetDeviceRect, 32, 104, HostDeviceRect*(ZPD_PageView view, HostDeviceRect* out))              \
  X(HostPageViewPageToDevicePoint, 32, 105,                                                                     \
    void(ZPD_PageView view, float x, float y, int32_t* out_x, int32_t* out_y))                                  \
  /* 73 page content */                                                                                         \
  X(HostPageGetHeadPosition, 73, 6, ZPD_Position(ZPD_Page page))                                                \
  X(HostPageGetTailPosition, 73, 7, ZPD_Position(ZPD_Page page))                                                \
  X(HostPageGetNextObject, 73, 8, ZPD_PageObject(ZPD_Page page, ZPD_Position* position))                        \
  X(HostPageGetObjectAt, 73, 10, ZPD_PageObject(ZPD_Page page, ZPD_Position position))                          \
  X(HostPageInsertObject, 73, 15, ZPD_Position(ZPD_Page page, ZPD_Position after, ZPD_PageObject object))       \
  X(HostPageRemoveObject, 73, 16, ZPD_PageObject(ZPD_Page page, ZPD_Position position))                         \
  X(HostPageGenerateContent, 73, 38, void(ZPD_Page page))                                                       \
  X(HostPageGetPrevObject, 73, 100, ZPD_PageObject(ZPD_Page page, ZPD_Position* position))                      \
  X(HostPageMoveObjectAfter, 73, 101, ZPD_Position(ZPD_Page page, ZPD_Position from, ZPD_Position to))          \
  X(HostPageCountObjects, 73, 102, int32_t(ZPD_Page page))                                                      \
  /* 76 paths */                                                                                                \
  X(HostPathGetPointCount, 76, 2, int32_t(ZPD_Path path))                                                       \
  X(HostPathGetPoint, 76, 6, HostPathPoint*(HostPathPoint * out, ZPD_Path path, int32_t index))                 \
  X(HostPathTransform, 76, 100, void(ZPD_Path path, HostMatrixRecord matrix))                                   \
  X(HostPathNew, 76, 101, ZPD_Path())                                                                           \
  X(HostPathDestroy, 76, 102, void(ZPD_Path path))                                                              \
  X(HostPathSetPointCount, 76, 103, void(ZPD_Path path, int32_t count))                                         \
  X(HostPathSetPoint, 76, 104, void(ZPD_Path path, int32_t index, float x, float y, int32_t flag))              \
  X(HostPathAppendRect, 76, 105, void(ZPD_Path path, float left, float bottom, float right, float top))         \
  X(HostPathGetBoundingBox, 76, 106, HostPageRect*(HostPageRect * out, ZPD_Path path))                          \
  /* 77 clip paths */                                                                                           \
  X(HostClipPathCountPaths, 77, 100, int32_t(ZPD_ClipPath clip))                                                \
  X(HostClipPathGetPath, 77, 101, int(ZPD_ClipPath clip, int32_t index, ZPD_Path path))                         \
  /* 78 colour state */                                                                                         \
  X(HostColorStateSetStrokeColor, 78, 5,                                                                        \
    void(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count))                   \
  X(HostColorStateSetFillColor, 78, 100,                                                                        \
    void(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count))                   \
  X(HostColorStateGetFillColor, 78, 101, ZPD_Color(ZPD_ColorState state))                                       \
  X(HostColorStateGetStrokeColor, 78, 102, ZPD_Color(ZPD_ColorState state))                                     \
  /* 81 graphic state */                                                                                        \
  X(HostGraphStateSetLineWidth, 81, 14, void(ZPD_GraphState state, float width))                                \
  X(HostGraphStateGetLineWidth, 81, 100, float(ZPD_GraphState state))                                           \
  X(HostGraphStateNew, 81, 101, ZPD_GraphState())                                                               \
  X(HostGraphStateDestroy, 81, 102, void(ZPD_GraphState state))                                                 \
  X(HostGraphStateSetLineCap, 81, 103, void(ZPD_GraphState state, int32_t cap))                                 \
  X(HostGraphStateSetLineJoin, 81, 104, void(ZPD_GraphState state, int32_t join))                               \
  /* 82 page objects */                                                                                         \
  X(HostPageObjectDestroy, 82, 1, void(ZPD_PageObject object))                                                  \
  X(HostPageObjectGetBBox, 82, 10, HostPageRect*(HostPageRect * out, ZPD_PageObject object))                    \
  X(HostPageObjectGetType, 82, 11, int32_t(ZPD_PageObject object))                                              \
  X(HostPageObjectGetGraphState, 82, 13, ZPD_GraphState(ZPD_PageObject object))                                 \
  X(HostPageObjectGetColorState, 82, 14, ZPD_ColorState(ZPD_PageObject object))                                 \
  X(HostPageObjectHasClipPath, 82, 23, int(ZPD_PageObject object))                                              \
  X(HostPageObjectClone, 82, 100, ZPD_PageObject(ZPD_PageObject object))                                        \
  X(HostPageObjectTransform, 82, 101, void(ZPD_PageObject object, HostMatrixRecord matrix))                     \
  X(HostPageObjectGetTextState, 82, 102, ZPD_TextState(ZPD_PageObject object))                                  \
  X(HostPageObjectGetClipPath, 82, 103, ZPD_ClipPath(ZPD_PageObject object))                                    \
  /* 84 path objects */                                                                                         \
  X(HostPathObjectCalcBoundingBox, 84, 4, void(ZPD_PageObject object))                                          \
  X(HostPathObjectGetMatrix, 84, 5, void(ZPD_PageObject object, HostMatrixRecord* out))                         \
  X(HostPathObjectSetMatrix, 84, 6, void(ZPD_PageObject object, HostMatrixRecord matrix))                       \
  X(HostPathObjectGetPath, 84, 7, ZPD_Path(ZPD_PageObject object))                                              \
  X(HostPathObjectTransform, 84, 100, void(ZPD_PageObject object, HostMatrixRecord matrix))                     \
  X(HostPathObjectGetFillMode, 84, 101, int32_t(ZPD_PageObject object))                                         \
  /* 86 shading objects */                                                                                      \
  X(HostShadingObjectGetMatrix, 86, 100, void(ZPD_PageObject object, HostMatrixRecord* out))                    \
  X(HostShadingObjectTransform, 86, 101, void(ZPD_PageObject object, HostMatrixRecord matrix))                  \
  /* 95 render devices */                                                                                       \
  X(HostRenderDrawPath, 95, 100,                                                                                \
    int(ZPD_RenderDevice device, ZPD_Path path, HostMatrixRecord matrix, ZPD_GraphState state,                  \
        uint32_t fill_argb, uint32_t stroke_argb, int32_t fill_mode, int32_t option, int32_t reserved2,         \
        int32_t reserved3))                                                                                     \
  X(HostRenderGetDeviceBitmap, 95, 101, ZPD_Bitmap(ZPD_RenderDevice device))                                    \
  X(HostRenderSaveState, 95, 102, void(ZPD_RenderDevice device))                                                \
  X(HostRenderRestoreState, 95, 103, void(ZPD_RenderDevice device, int32_t flag))                               \
  X(HostRenderClipPath, 95, 104,                                                                                \
    int(ZPD_RenderDevice device, ZPD_Path path, HostMatrixRecord matrix, int32_t fill_mode))                    \
  X(HostRenderSetClipRect, 95, 105, int(ZPD_RenderDevice device, const HostDeviceRect* rect))                   \
  X(HostRenderDrawBitmap, 95, 106,                                                                              \
    int(ZPD_RenderDevice device, ZPD_Bitmap bitmap, int32_t x, int32_t y, int32_t flags))                       \
  /* 96 bitmap devices */                                                                                       \
  X(HostBitmapDeviceNew, 96, 100, ZPD_RenderDevice())                                                           \
  X(HostBitmapDeviceCreate, 96, 101,                                                                            \
    int(ZPD_RenderDevice device, int32_t width, int32_t height, int32_t format, int32_t flags))                 \
  X(HostBitmapDeviceDestroy, 96, 102, void(ZPD_RenderDevice device))                                            \
  /* 97 Windows devices */                                                                                      \
  X(HostWindowsDeviceNew, 97, 100, ZPD_RenderDevice(ZPD_DeviceContext dc))                                      \
  X(HostWindowsDeviceDestroy, 97, 101, void(ZPD_RenderDevice device))                                           \
  /* 107 colour spaces */                                                                                       \
  X(HostColorSpaceGetStock, 107, 0, ZPD_ColorSpace(int32_t family))                                             \
  X(HostColorSpaceGetFamily, 107, 100, int32_t(ZPD_ColorSpace space))                                           \
  /* 151 ribbon bar */                                                                                          \
  X(HostRibbonBarGetActiveCategory, 151, 18, ZPD_RibbonCategory(ZPD_RibbonBar bar))                             \
  X(HostRibbonBarSetActiveCategory, 151, 20, void(ZPD_RibbonBar bar, ZPD_RibbonCategory category))              \
  /* 170 format bar */                                                                                          \
  X(HostFormatBarGet, 170, 0, ZPD_FormatBar())                                                                  \
  X(HostFormatBarShow, 170, 37, int(ZPD_FormatBar bar, int show, int flag))                                     \
  X(HostFormatBarSetTitle, 170, 49, void(ZPD_FormatBar bar, const char16_t* title, int flag))                   \
  X(HostFormatBarActivate, 170, 50, void(ZPD_FormatBar bar, int flag))                                          \
  X(HostFormatBarRegisterClient, 170, 100, int(ZPD_FormatBar bar, const FormatBarCallbacks* client))          \
  X(HostFormatBarSetFontListStrings, 170, 101, void(ZPD_FormatBar bar, ZPD_WideStringArray names))              \
  /* 200 wide strings */                                                                                        \
  X(HostWideStringSet, 200, 2, int(ZPD_WideString string, const char16_t* text))                                \
  /* 201 byte-string arrays */                                                                                  \
  X(HostByteStringArrayAdd, 201, 2, int(ZPD_ByteStringArray array, const char* bytes, int32_t length))          \
  /* 202 property panel */                                                                                      \
  X(HostPropertyPanelGet, 202, 0, ZPD_PropertyPanel())                                                          \
  X(HostPropertyPanelRegisterProvider, 202, 1,                                                                  \
    int(ZPD_PropertyPanel panel, int32_t provider_id, int32_t flags, const PropertyProviderCallbacks* provider, \
        const PropertyProviderRelease* release))                                                                \
  X(HostPropertyPanelAddPage, 202, 2, int(ZPD_PropertyPanel panel, const PropertyPageCallbacks* page))          \
  X(HostPropertyPanelIsVisible, 202, 3, int(ZPD_PropertyPanel panel))                                           \
  X(HostPropertyPanelRefresh, 202, 4, void(ZPD_PropertyPanel panel, int32_t provider_id))                       \
  /* 203 text objects */                                                                                        \
  X(HostTextObjectGetMatrix, 203, 0, void(ZPD_PageObject object, HostMatrixRecord* out))                        \
  X(HostTextObjectTransform, 203, 1, void(ZPD_PageObject object, HostMatrixRecord matrix))                      \
  /* 204 image objects */                                                                                       \
  X(HostImageObjectGetMatrix, 204, 0, void(ZPD_PageObject object, HostMatrixRecord* out))                       \
  X(HostImageObjectTransform, 204, 1, void(ZPD_PageObject object, HostMatrixRecord matrix))                     \
  /* 205 form objects */                                                                                        \
  X(HostFormObjectGetMatrix, 205, 0, void(ZPD_PageObject object, HostMatrixRecord* out))                        \
  X(HostFormObjectTransform, 205, 1, void(ZPD_PageObject object, HostMatrixRecord matrix))                      \
  X(HostFormObjectGetContent, 205, 2, ZPD_FormContent(ZPD_PageObject object))                                   \
  /* 206 form contents */                                                                                       \
  X(HostFormContentGetTailPosition, 206, 0, ZPD_Position(ZPD_FormContent content))                              \
  X(HostFormContentGetObjectAt, 206, 1, ZPD_PageObject(ZPD_FormContent content, ZPD_Position position))         \
  X(HostFormContentGetPrevObject, 206, 2, ZPD_PageObject(ZPD_FormContent content, ZPD_Position* position))      \
  X(HostFormContentGetBBox, 206, 3, HostPageRect*(HostPageRect * out, ZPD_FormContent content))                 \
  /* 207 text states */                                                                                         \
  X(HostTextStateGetFontHeight, 207, 0, float(ZPD_TextState state))                                             \
  /* 208 colours */                                                                                             \
  X(HostColorIsPattern, 208, 0, int(ZPD_Color color))                                                           \
  X(HostColorGetRGB, 208, 1, int(ZPD_Color color, int32_t* red, int32_t* green, int32_t* blue))                 \
  X(HostColorGetColorSpace, 208, 2, ZPD_ColorSpace(ZPD_Color color))                                            \
  X(HostColorGetComponents, 208, 3, int32_t(ZPD_Color color, float* components, int32_t capacity))              \
  /* 209 fonts */                                                                                               \
  X(HostFontMapCharCode, 209, 0, uint32_t(ZPD_Font font, uint32_t unicode))                                     \
  /* 210 file reads */                                                                                          \
  X(HostFileReadCreate, 210, 0, ZPD_FileRead(FileReadCallbacks callbacks))                                      \
  X(HostFileReadRelease, 210, 1, void(ZPD_FileRead stream))                                                    \
  /* 211 opacity control */                                                                                     \
  X(HostOpacityControlGet, 211, 0, ZPD_OpacityControl())                                                        \
  X(HostOpacityControlRegisterClient, 211, 1,                                                                   \
    int(ZPD_OpacityControl control, const OpacityControlCallbacks* client))                                    \
  /* 212 wide-string arrays */                                                                                  \
  X(HostWideStringArrayNew, 212, 0, ZPD_WideStringArray())                                                      \
  X(HostWideStringArrayAdd, 212, 1, int(ZPD_WideStringArray array, const char16_t* text))                       \
  X(HostWideStringArrayDestroy, 212, 2, void(ZPD_WideStringArray array))
// clang-format on

// Semantics the host guarantees, where the name does not say it all:
// - HostToolDestroy of a registered tool also withdraws its registration.
// - HostAppRegisterTool hands the tool to the host: a registered tool is the
//   host's, so a plug-in that never destroys it leaks nothing.
// - HostPageGetNextObject answers the object at *position and moves *position
//   to the next place (0 after the last object); HostPageGetObjectAt only reads.
// - HostMenuItemRelease and HostToolButtonRelease take the item or button out
//   of its menu or toolbar and free it; HostToolbarRelease frees a toolbar.
// - HostUIMessageBox: type as the Windows MB_ flags; answers IDOK (1),
//   IDCANCEL (2), IDYES (6), IDNO (7)...
// - HostAppPushUndoItem: the host copies the record, keeps the flag with the
//   step, owns the item from then on and answers 1; it answers 0 when it
//   refuses the record (no document, a malformed record), and the item then
//   stays the caller's.
// - Page lists: positions name places, not indices: a position stays valid
//   while other objects are inserted, removed or moved around it, and moves
//   with its object. HostPageInsertObject places the object after the given
//   position (0: at the bottom) and answers its position; the object must be
//   the plug-in's (cloned, or removed from a page) and becomes the page's.
//   HostPageRemoveObject answers the object it took out, which is the
//   plug-in's again until it is inserted or destroyed. HostPageMoveObjectAfter
//   places the object at `from` right after the object at `to` (0: at the
//   bottom) and answers its position; from == to changes nothing.
//   HostPageGetPrevObject is HostPageGetNextObject walking down; the form
//   contents walk likewise.
// - HostPageObjectClone answers a copy in no page, the plug-in's until it is
//   inserted into a page or given back with HostPageObjectDestroy; only an
//   object in no page may be destroyed.
// - HostPageObjectGetBBox: the object's box in its container's space
//   (left <= right, bottom <= top).
// - The type transforms (HostTextObjectTransform...) apply the matrix after
//   the object's own; HostPageObjectTransform moves only the clip path.
//   HostPathObjectTransform applies the matrix after the path object's;
//   HostPathTransform maps the path's points.
// - Matrices: HostMatrixConcat(out, a, b) applies a first; HostMatrixInverse
//   of a matrix that has none gives the identity; HostMatrixTransformDistance
//   scales a distance by the square root of the matrix's area factor.
// - HostPageViewPageRectToDevice maps the rectangle's corners (left, top) and
//   (right, bottom) to the device's (left, top) and (right, bottom) as they
//   fall, so a turned view may answer left > right or top > bottom; at
//   angles other than quarter turns it answers the box around the four
//   mapped corners. HostPageViewDeviceRectToPage answers an ordered box.
// - HostDocViewScrollTo brings the page point of that page to the top-left
//   of the view's window; HostDocViewGotoPage shows the page's top there.
// - HostColorGetRGB answers 1 with bytes 0 to 255, 0 when the colour has no
//   RGB value (a pattern); HostColorGetComponents answers how many components
//   it wrote, at most `capacity`.
// - HostPathNew and HostGraphStateNew make objects of the plug-in's, given
//   back with HostPathDestroy and HostGraphStateDestroy. HostPathSetPointCount
//   grows a path with (0, 0) move-to points or cuts it; HostPathSetPoint sets
//   one point (flags as HostPathPoint); HostPathAppendRect appends the closed
//   figure (left, bottom), (right, bottom), (right, top), (left, top), back
//   to (left, bottom). Line caps: 0 butt, 1 round, 2 projecting square; line
//   joins: 0 miter, 1 round, 2 bevel.
// - HostWindowsDeviceNew makes a render device that draws on a device
//   context; HostRenderDrawPath draws the path through the matrix, filled in
//   fill_argb (fill mode 1 even-odd, 2 winding, 0 not filled) and stroked in
//   stroke_argb with the state's line width, cap and join; colours are
//   0xAARRGGBB and alpha 0 draws nothing. The option word after the fill
//   mode is 0 or 1 (the host draws alike); the reserved words are 0.
// - HostPageViewSaveState answers the page view's display state as one int
//   and a list of floats: with no list it answers the count, otherwise it
//   fills at most *count floats. HostDocViewRestoreState shows the page of
//   that index as the saved state had it. Only the host interprets the state.
// - HostFileReadCreate copies the record and reads the data only through its
//   callbacks (Read answers 1 when it filled the buffer, 0 otherwise);
//   HostFileReadRelease calls the record's release and frees the stream.
//   HostBitmapLoadImage decodes a PNG image read from the stream and answers
//   a bitmap of the plug-in's (HostBitmapDestroy), null when it cannot.
// - HostFormatBarActivate brings the format bar's ribbon category forward;
//   hiding the format bar while it is forward shows the first category.
// - Tools: HostAppSetActiveTool deactivates the active tool (word 5), makes
//   the tool active and activates it (word 4); the active tool again changes
//   nothing. It answers 1, 0 for a tool that is not registered.
// - Mouse events: over a page object that the active tool's object handler
//   finds (word 3 FindAt), the object handler receives them; over empty page
//   area, or while the tool tracks (word 20), the tool. HostDocSetCapture
//   hands every mouse event of the document to the named capture handler,
//   with `data` as the object word, until HostDocReleaseCapture; it answers
//   0 and changes nothing when no capture handler has that name. The page
//   view of an event is the one under the pointer, 0 over no page; the key
//   state (Ctrl, Shift) is the platform desktop's at the time of the event.
// - HostDocGetCurrentView is the document view in front;
//   HostDocViewGetCurrentPageView the page view it shows at the top (0 when
//   none is visible); HostDocViewGetPageViewAtPoint the page view whose page
//   rectangle holds the device point (0 over none); HostPageViewGetDeviceRect
//   that rectangle, normalised; HostPageViewPageToDevicePoint rounds to whole
//   pixels. HostDocViewScrollToRect scrolls the page's rectangle into view
//   unless it is wholly visible.
// - HostMatrixTranslate answers the matrix followed by the translation;
//   HostMatrixTransformRect the box around the four mapped corners, ordered
//   by value (left <= right, bottom <= top: in device space "bottom" is the
//   upper edge). HostPathGetBoundingBox and HostFormContentGetBBox: the box
//   of the points, of the objects in the form's space.
// - HostPageObjectGetClipPath answers the object's clip path (the host's) or
//   0 without one; HostClipPathGetPath replaces the points of the given path
//   with those of path `index`, answering 0 outside the clip path's paths.
//   HostPathObjectGetFillMode: 0 not filled, 1 even-odd, 2 winding.
// - Render devices: HostRenderDrawPath strokes at the state's line width in
//   the path's own space (scaled by the matrix); width 0 draws the thinnest
//   line, one device pixel. HostRenderSaveState and HostRenderRestoreState
//   pair; between them HostRenderClipPath and HostRenderSetClipRect narrow
//   the clip. HostRenderDrawBitmap draws a bitmap with its top-left at
//   (x, y). A bitmap device (HostBitmapDeviceNew, the plug-in's until
//   HostBitmapDeviceDestroy) draws into the bitmap HostBitmapDeviceCreate
//   gives it: width x height pixels in format 24, 32, 264 (a mask) or 544,
//   all bytes 0; HostRenderGetDeviceBitmap answers that bitmap, which goes
//   with the device. HostBitmapClear fills a bitmap with the colour (a mask
//   with its alpha); HostBitmapGetScanline answers a row's bytes (width x
//   bytes a pixel), valid until the next drawing, null outside the rows.
// - Clients of the format bar and the opacity control: the record is copied;
//   registering again replaces it. HostFormatBarSetFontListStrings copies the
//   names; wide-string arrays are the plug-in's until destroyed.

namespace host_catalogue {

struct Pair {
  uint32_t category;
  uint32_t selector;
};

#define ZPD_HOST_PAIR(name, category, selector, signature) Pair{category, selector},
inline constexpr Pair kPairs[] = {ZPD_HOST_OPERATIONS(ZPD_HOST_PAIR)};
#undef ZPD_HOST_PAIR

constexpr bool PairsAreUnique() {
  for (size_t i = 0; i < sizeof kPairs / sizeof kPairs[0]; ++i) {
    for (size_t j = i + 1; j < sizeof kPairs / sizeof kPairs[0]; ++j) {
      if (kPairs[i].category == kPairs[j].category && kPairs[i].selector == kPairs[j].selector) return false;
    }
  }
  return true;
}
static_assert(PairsAreUnique(), "two host operations share a category/selector pair");

}  // namespace host_catalogue
