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
// - A pair the host documents is used exactly as documented
//   (HostToolCreate 19/0, HostAppPushUndoItem 20/37, HostPathNew 76/0,
//   HostRenderDrawPath 95/29...).
// - Every other operation takes a free selector of 100 or more in its
//   documented category (HostToolSetObjectHandlerName 19/100), or a category
//   of 200 or more (listed below), and never a documented pair. Selectors
//   once given are not reused for another operation.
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
// 211 opacity control, 212 wide-string arrays, 213 archives, 214 character
// maps, 220 spell checkers, 221 render options, 222 PDF documents, 223
// encodings, 224 PDF dictionaries and objects, 225 frame, 226 property
// panel display, 227 page images, 233 images the plug-in makes, 238 image
// files, 241 ribbon colour buttons.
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
  X(HostMatrixTransformRect, 1, 4,                                                                              \
    HostPageRect*(HostPageRect * out, HostMatrixRecord matrix, HostPageRect rect))                              \
  X(HostMatrixConcat, 1, 5, HostMatrixRecord*(HostMatrixRecord * out, HostMatrixRecord a, HostMatrixRecord b))  \
  X(HostMatrixTranslate, 1, 6,                                                                                  \
    HostMatrixRecord*(HostMatrixRecord * out, HostMatrixRecord matrix, float x, float y))                       \
  X(HostMatrixTransformDistance, 1, 15, float(HostMatrixRecord matrix, float distance))                         \
  /* 2 bitmaps */                                                                                               \
  X(HostBitmapDestroy, 2, 2, void(ZPD_Bitmap bitmap))                                                           \
  X(HostBitmapGetScanline, 2, 9, const uint8_t*(ZPD_Bitmap bitmap, int32_t row))                                \
  X(HostBitmapClear, 2, 13, void(ZPD_Bitmap bitmap, uint32_t argb))                                             \
  X(HostBitmapLoadImage, 2, 100, ZPD_Bitmap(ZPD_FileRead stream))                                               \
  X(HostBitmapGetPitch, 2, 101, int32_t(ZPD_Bitmap bitmap))                                                     \
  X(HostBitmapGetBuffer, 2, 102, const uint8_t*(ZPD_Bitmap bitmap))                                             \
  X(HostBitmapNew, 2, 110, ZPD_Bitmap())                                                                        \
  X(HostBitmapCreate, 2, 111, int(ZPD_Bitmap bitmap, int32_t width, int32_t height, int32_t format))            \
  X(HostBitmapClone, 2, 112, ZPD_Bitmap(ZPD_Bitmap bitmap, const HostDeviceRect* rect))                         \
  X(HostBitmapSetScanline, 2, 113, int(ZPD_Bitmap bitmap, int32_t row, const uint8_t* bytes))                   \
  X(HostBitmapCloneConvert, 2, 400, ZPD_Bitmap(ZPD_Bitmap bitmap, int32_t format, int32_t flags))               \
  X(HostBitmapConvertFormat, 2, 401, int(ZPD_Bitmap bitmap, int32_t format))                                    \
  X(HostBitmapGetFormat, 2, 402, int32_t(ZPD_Bitmap bitmap))                                                    \
  X(HostBitmapGetWidth, 2, 403, int32_t(ZPD_Bitmap bitmap))                                                     \
  X(HostBitmapGetHeight, 2, 404, int32_t(ZPD_Bitmap bitmap))                                                    \
  X(HostBitmapGetBpp, 2, 405, int32_t(ZPD_Bitmap bitmap))                                                       \
  X(HostBitmapGetPalette, 2, 406, const uint32_t*(ZPD_Bitmap bitmap, int32_t* count))                           \
  X(HostBitmapGetPixel, 2, 407, uint32_t(ZPD_Bitmap bitmap, int32_t x, int32_t y))                              \
  X(HostBitmapSetAlphaFromMask, 2, 408, int(ZPD_Bitmap bitmap, ZPD_Bitmap mask))                                \
  X(HostBitmapSetPalette, 2, 409, int(ZPD_Bitmap bitmap, const uint32_t* entries, int32_t count))               \
  /* 17 byte strings */                                                                                         \
  X(HostByteStringNew, 17, 0, ZPD_ByteString())                                                                 \
  X(HostByteStringDestroy, 17, 6, void(ZPD_ByteString string))                                                  \
  X(HostByteStringGetBytes, 17, 100, const char*(ZPD_ByteString string, int32_t* length))                       \
  X(HostByteStringFromWide, 17, 101, ZPD_ByteString(const char* bytes, int32_t length))                         \
  X(HostByteStringToWide, 17, 102, int32_t(ZPD_ByteString string, ZPD_WideString out))                          \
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
  X(HostAppSetActiveTool, 20, 14, int(ZPD_Tool tool, int32_t flag))                                             \
  X(HostAppGetActiveTool, 20, 15, ZPD_Tool())                                                                   \
  X(HostAppGetActiveDocument, 20, 24, ZPD_Document())                                                           \
  X(HostAppRegisterPageViewHandler, 20, 26, int(const PageViewHandlerCallbacks* callbacks))                     \
  X(HostAppPushUndoItem, 20, 37,                                                                                \
    int(const char16_t* title, ZPD_Document document, int32_t flag, const UndoItemCallbacks* callbacks))        \
  X(HostAppRegisterSelectionHandler, 20, 40, int(const SelectionHandlerCallbacks* callbacks))                   \
  X(HostAppGetProfileInt, 20, 48, int32_t(const char* section, const char* key))                                \
  X(HostAppGetProfileBinary, 20, 49, int(const char* section, const char* key, uint8_t* buffer, int32_t* size)) \
  X(HostAppIsRibbonMode, 20, 61, int())                                                                         \
  X(HostAppGetRibbonBar, 20, 81, ZPD_RibbonBar())                                                               \
  X(HostAppSetDocumentCallback, 20, 96, int(ZPD_Document document, DocumentCallbackProc callback, void* data))  \
  X(HostAppClearDocumentCallback, 20, 97, void(ZPD_Document document))                                          \
  X(HostAppRegisterObjectHandler, 20, 100, int(const ObjectHandlerCallbacks* callbacks))                        \
  X(HostAppRegisterCaptureHandler, 20, 101, int(const CaptureHandlerCallbacks* callbacks))                      \
  X(HostAppRegisterAppEventHandler, 20, 102, int(const AppEventCallbacks* callbacks))                           \
  X(HostAppCountDocuments, 20, 103, int32_t())                                                                  \
  X(HostAppGetDocumentByIndex, 20, 104, ZPD_Document(int32_t index))                                            \
  X(HostAppGetProfileCount, 20, 107, int32_t(const char* section))                                              \
  X(HostAppGetProfileEntry, 20, 108, int(const char* section, int32_t index, ZPD_WideString name))              \
  X(HostAppIsCommandRestricted, 20, 150, int())                                                                 \
  X(HostAppSetProfileInt, 20, 151, void(const char* section, const char* key, int32_t value))                   \
  X(HostAppSetProfileString, 20, 152, void(const char* section, const char* key, const char16_t* value))        \
  X(HostAppSetProfileBinary, 20, 153,                                                                           \
    void(const char* section, const char* key, const uint8_t* bytes, int32_t count))                            \
  X(HostAppGetMessagePoint, 20, 109, int(int32_t * x, int32_t * y))                                             \
  X(HostAppUndoPassingStep, 20, 110, int(ZPD_Document document, int32_t redo))                                  \
  /* 21 language */                                                                                             \
  X(HostLanguageOpen, 21, 0, ZPD_Language(ZPD_ResourceModule module))                                           \
  X(HostLanguageClose, 21, 1, void(ZPD_Language language))                                                      \
  X(HostLanguageTranslateMenu, 21, 4, int(ZPD_Language language, ZPD_NativeMenu menu, uint32_t menu_id))        \
  X(HostLanguageGetUILanguage, 21, 110, int32_t())                                                              \
  /* 23 toolbar buttons */                                                                                      \
  X(HostToolButtonNew, 23, 0, ZPD_ToolButton(const char* name, int32_t separator))                              \
  X(HostToolButtonRelease, 23, 1, void(ZPD_ToolButton button))                                                  \
  X(HostToolButtonSetLabel, 23, 4, void(ZPD_ToolButton button, const char16_t* label))                          \
  X(HostToolButtonSetTooltip, 23, 5, void(ZPD_ToolButton button, const char16_t* tooltip))                      \
  X(HostToolButtonSetImage, 23, 6, void(ZPD_ToolButton button, ZPD_Bitmap image, int32_t flags))                \
  X(HostToolButtonIsHostOwned, 23, 7, int(ZPD_ToolButton button))                                               \
  X(HostToolButtonSetExecuteProc, 23, 9, void(ZPD_ToolButton button, ExecuteProc execute))                      \
  X(HostToolButtonSetEnabledProc, 23, 10, void(ZPD_ToolButton button, StateProc enabled))                       \
  X(HostToolButtonSetCheckedProc, 23, 11, void(ZPD_ToolButton button, StateProc checked))                       \
  X(HostToolButtonSetClientData, 23, 18, void(ZPD_ToolButton button, void* data, FreeProc free))                \
  X(HostToolButtonSetDropDownProc, 23, 470, void(ZPD_ToolButton button, DropDownProc drop_down))                \
  /* 24 toolbars */                                                                                             \
  X(HostToolbarNew, 24, 0, ZPD_Toolbar(const char* name, const char16_t* title))                                \
  X(HostToolbarRelease, 24, 2, void(ZPD_Toolbar toolbar))                                                       \
  X(HostToolbarCountButtons, 24, 4, int32_t(ZPD_Toolbar toolbar))                                               \
  X(HostToolbarGetButton, 24, 5, ZPD_ToolButton(ZPD_Toolbar toolbar, int32_t index))                            \
  X(HostToolbarFindButton, 24, 8, ZPD_ToolButton(ZPD_Toolbar toolbar, const char* name))                        \
  X(HostToolbarInsertButton, 24, 10, int(ZPD_Toolbar toolbar, ZPD_ToolButton button, int32_t position))         \
  X(HostToolbarShow, 24, 11, void(ZPD_Toolbar toolbar))                                                         \
  X(HostToolbarSetTitle, 24, 18, void(ZPD_Toolbar toolbar, const char16_t* title))                              \
  /* 26 documents */                                                                                            \
  X(HostDocSetChanged, 26, 8, void(ZPD_Document document))                                                      \
  X(HostDocCountViews, 26, 22, int32_t(ZPD_Document document))                                                  \
  X(HostDocGetView, 26, 23, ZPD_DocView(ZPD_Document document, int32_t index))                                  \
  X(HostDocIsRestricted, 26, 150, int(ZPD_Document document))                                                   \
  X(HostDocGetCurrentView, 26, 24, ZPD_DocView(ZPD_Document document))                                          \
  X(HostDocSetSelection, 26, 28, int(ZPD_Document document, const char* handler_name, void* data))              \
  X(HostDocIsReadOnly, 26, 46, int(ZPD_Document document))                                                      \
  X(HostDocCheckPermission, 26, 66, int(ZPD_Document document, uint32_t permission))                            \
  X(HostDocGetPdfDoc, 26, 100, ZPD_PdfDocument(ZPD_Document document))                                          \
  X(HostDocSetCapture, 26, 101, int(ZPD_Document document, const char* handler_name, void* data))               \
  X(HostDocReleaseCapture, 26, 102, void(ZPD_Document document))                                                \
  /* 27 menu bar */                                                                                             \
  X(HostMenuBarFindMenu, 27, 2, ZPD_Menu(ZPD_MenuBar bar, const char* name))                                    \
  /* 28 menus */                                                                                                \
  X(HostMenuFindItem, 28, 4, ZPD_MenuItem(ZPD_Menu menu, const char* name))                                     \
  X(HostMenuInsertItem, 28, 6, int(ZPD_Menu menu, ZPD_MenuItem item, int32_t index))                            \
  X(HostMenuGetItemIndex, 28, 8, int32_t(ZPD_Menu menu, ZPD_MenuItem item))                                     \
  X(HostMenuCountItems, 28, 100, int32_t(ZPD_Menu menu))                                                        \
  X(HostMenuGetItem, 28, 101, ZPD_MenuItem(ZPD_Menu menu, int32_t index))                                       \
  X(HostMenuNew, 28, 470, ZPD_Menu())                                                                           \
  /* 29 menu items */                                                                                           \
  X(HostMenuItemNew, 29, 0,                                                                                     \
    ZPD_MenuItem(const char* name, const char16_t* caption, ZPD_Bitmap image, int32_t separator,                \
        int32_t reserved))                                                                                      \
  X(HostMenuItemRelease, 29, 1, void(ZPD_MenuItem item))                                                        \
  X(HostMenuItemGetSubMenu, 29, 2, ZPD_Menu(ZPD_MenuItem item))                                                 \
  X(HostMenuItemSetExecuteProc, 29, 13, void(ZPD_MenuItem item, ExecuteProc execute))                           \
  X(HostMenuItemSetEnabledProc, 29, 14, void(ZPD_MenuItem item, StateProc enabled))                             \
  X(HostMenuItemSetCheckedProc, 29, 15, void(ZPD_MenuItem item, StateProc checked))                             \
  X(HostMenuItemSetClientData, 29, 23, void(ZPD_MenuItem item, void* data, FreeProc free))                      \
  X(HostMenuItemSetDescription, 29, 470, void(ZPD_MenuItem item, const char16_t* description))                  \
  X(HostMenuItemSetSubMenu, 29, 471, void(ZPD_MenuItem item, ZPD_Menu menu))                                    \
  /* 30 user interface */                                                                                       \
  X(HostUIMessageBox, 30, 3,                                                                                    \
    int32_t(const char16_t* text, uint32_t type, const char16_t* caption, uint32_t help_id, ZPD_Window owner))  \
  /* 31 document views */                                                                                       \
  X(HostDocViewGetDocument, 31, 0, ZPD_Document(ZPD_DocView view))                                              \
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
  X(HostDocViewGetPageViewAtPoint, 31, 108, ZPD_PageView(ZPD_DocView view, int32_t x, int32_t y))               \
  X(HostDocViewScrollToRect, 31, 109,                                                                           \
    void(ZPD_DocView view, int32_t page_index, float left, float bottom, float right, float top))               \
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
  X(HostPageViewGetDeviceRect, 32, 104, HostDeviceRect*(ZPD_PageView view, HostDeviceRect* out))                \
  X(HostPageViewPageToDevicePoint, 32, 105,                                                                     \
    void(ZPD_PageView view, float x, float y, int32_t* out_x, int32_t* out_y))                                  \
  X(HostPageViewGetPageRect, 32, 160, HostPageRect*(ZPD_PageView view, HostPageRect* out))                      \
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
  X(HostPageGetBBox, 73, 103, HostPageRect*(ZPD_Page page, HostPageRect* out))                                  \
  /* 76 paths */                                                                                                \
  X(HostPathNew, 76, 0, ZPD_Path())                                                                             \
  X(HostPathDestroy, 76, 1, void(ZPD_Path path))                                                                \
  X(HostPathGetPointCount, 76, 2, int32_t(ZPD_Path path))                                                       \
  X(HostPathGetPoint, 76, 6, HostPathPoint*(HostPathPoint * out, ZPD_Path path, int32_t index))                 \
  X(HostPathGetBoundingBox, 76, 7, HostPageRect*(HostPageRect * out, ZPD_Path path))                            \
  X(HostPathAppend, 76, 10, void(ZPD_Path path, ZPD_Path other, const HostMatrixRecord* matrix))                \
  X(HostPathAppendRect, 76, 11, void(ZPD_Path path, float left, float bottom, float right, float top))          \
  X(HostPathSetPointCount, 76, 13, void(ZPD_Path path, int32_t count))                                          \
  X(HostPathSetPoint, 76, 14, void(ZPD_Path path, int32_t index, float x, float y, int32_t flag))               \
  X(HostPathTransform, 76, 100, void(ZPD_Path path, HostMatrixRecord matrix))                                   \
  X(HostPathGetPointX, 76, 400, float(ZPD_Path path, int32_t index))                                            \
  X(HostPathGetPointY, 76, 401, float(ZPD_Path path, int32_t index))                                            \
  X(HostPathGetPointFlag, 76, 402, int32_t(ZPD_Path path, int32_t index))                                       \
  /* 77 clip paths */                                                                                           \
  X(HostClipPathAppendPath, 77, 2, void(ZPD_ClipPath clip, ZPD_Path path, int32_t fill_mode, int32_t flag))     \
  X(HostClipPathCountPaths, 77, 4, int32_t(ZPD_ClipPath clip))                                                  \
  X(HostClipPathGetPath, 77, 6, int(ZPD_ClipPath clip, int32_t index, ZPD_Path path))                           \
  X(HostClipPathClear, 77, 100, void(ZPD_ClipPath clip))                                                         \
  /* 78 colour state */                                                                                         \
  X(HostColorStateSetStrokeColor, 78, 5,                                                                        \
    void(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count))                   \
  X(HostColorStateSetFillColor, 78, 100,                                                                        \
    void(ZPD_ColorState state, ZPD_ColorSpace space, const float* components, int32_t count))                   \
  X(HostColorStateGetFillColor, 78, 101, ZPD_Color(ZPD_ColorState state))                                       \
  X(HostColorStateGetStrokeColor, 78, 102, ZPD_Color(ZPD_ColorState state))                                     \
  /* 80 general state */                                                                                        \
  X(HostGeneralStateSetFillAlpha, 80, 9, void(ZPD_GeneralState state, float alpha))                             \
  X(HostGeneralStateSetStrokeAlpha, 80, 10, void(ZPD_GeneralState state, float alpha))                          \
  X(HostGeneralStateGetAlpha, 80, 100, int32_t(ZPD_GeneralState state, int32_t stroke))                         \
  /* 81 graphic state */                                                                                        \
  X(HostGraphStateNew, 81, 0, ZPD_GraphState())                                                                 \
  X(HostGraphStateDestroy, 81, 1, void(ZPD_GraphState state))                                                   \
  X(HostGraphStateSetDashCount, 81, 2, void(ZPD_GraphState state, int32_t count))                               \
  X(HostGraphStateSetLineCap, 81, 8, void(ZPD_GraphState state, int32_t cap))                                   \
  X(HostGraphStateSetLineJoin, 81, 10, void(ZPD_GraphState state, int32_t join))                                \
  X(HostGraphStateSetMiterLimit, 81, 12, void(ZPD_GraphState state, float limit))                               \
  X(HostGraphStateSetLineWidth, 81, 14, void(ZPD_GraphState state, float width))                                \
  X(HostGraphStateSetDashArray, 81, 17, void(ZPD_GraphState state, const float* dashes))                        \
  X(HostGraphStateGetLineWidth, 81, 100, float(ZPD_GraphState state))                                           \
  X(HostGraphStateGetDashCount, 81, 101, int32_t(ZPD_GraphState state))                                         \
  X(HostGraphStateGetDashArray, 81, 102, int32_t(ZPD_GraphState state, float* dashes, int32_t capacity))        \
  X(HostGraphStateGetLineCap, 81, 103, int32_t(ZPD_GraphState state))                                           \
  X(HostGraphStateGetLineJoin, 81, 104, int32_t(ZPD_GraphState state))                                          \
  X(HostGraphStateGetMiterLimit, 81, 105, float(ZPD_GraphState state))                                          \
  /* 82 page objects */                                                                                         \
  X(HostPageObjectNew, 82, 0, ZPD_PageObject(int32_t type))                                                     \
  X(HostPageObjectDestroy, 82, 1, void(ZPD_PageObject object))                                                  \
  X(HostPageObjectCalcBoundingBox, 82, 4, void(ZPD_PageObject object))                                          \
  X(HostPageObjectGetBBox, 82, 10, HostPageRect*(HostPageRect * out, ZPD_PageObject object))                    \
  X(HostPageObjectGetType, 82, 11, int32_t(ZPD_PageObject object))                                              \
  X(HostPageObjectGetClipPath, 82, 12, ZPD_ClipPath(ZPD_PageObject object))                                     \
  X(HostPageObjectGetGraphState, 82, 13, ZPD_GraphState(ZPD_PageObject object))                                 \
  X(HostPageObjectGetColorState, 82, 14, ZPD_ColorState(ZPD_PageObject object))                                 \
  X(HostPageObjectGetGeneralState, 82, 16, ZPD_GeneralState(ZPD_PageObject object))                             \
  X(HostPageObjectHasClipPath, 82, 23, int(ZPD_PageObject object))                                              \
  X(HostPageObjectClone, 82, 100, ZPD_PageObject(ZPD_PageObject object))                                        \
  X(HostPageObjectTransform, 82, 101, void(ZPD_PageObject object, HostMatrixRecord matrix))                     \
  X(HostPageObjectGetTextState, 82, 102, ZPD_TextState(ZPD_PageObject object))                                  \
  X(HostPageObjectCopyStates, 82, 160, void(ZPD_PageObject object, ZPD_PageObject source))                      \
  X(HostPageObjectSetColorState, 82, 161, void(ZPD_PageObject object, ZPD_ColorState state))                    \
  X(HostPageObjectSetGraphState, 82, 162, void(ZPD_PageObject object, ZPD_GraphState state))                    \
  X(HostPageObjectRemoveClipPath, 82, 103, void(ZPD_PageObject object))                                         \
  /* 84 path objects */                                                                                         \
  X(HostPathObjectCalcBoundingBox, 84, 4, void(ZPD_PageObject object))                                          \
  X(HostPathObjectGetMatrix, 84, 5, void(ZPD_PageObject object, HostMatrixRecord* out))                         \
  X(HostPathObjectSetMatrix, 84, 6, void(ZPD_PageObject object, HostMatrixRecord matrix))                       \
  X(HostPathObjectGetPath, 84, 7, ZPD_Path(ZPD_PageObject object))                                              \
  X(HostPathObjectSetStroke, 84, 9, void(ZPD_PageObject object, int stroke))                                    \
  X(HostPathObjectGetFillMode, 84, 10, int32_t(ZPD_PageObject object))                                          \
  X(HostPathObjectSetFillMode, 84, 11, void(ZPD_PageObject object, int32_t fill_mode))                          \
  X(HostPathObjectTransform, 84, 100, void(ZPD_PageObject object, HostMatrixRecord matrix))                     \
  X(HostPathObjectIsStroke, 84, 101, int(ZPD_PageObject object))                                                \
  /* 86 shading objects */                                                                                      \
  X(HostShadingObjectCalcBoundingBox, 86, 3, void(ZPD_PageObject object))                                       \
  X(HostShadingObjectGetMatrix, 86, 100, void(ZPD_PageObject object, HostMatrixRecord* out))                    \
  X(HostShadingObjectTransform, 86, 101, void(ZPD_PageObject object, HostMatrixRecord matrix))                  \
  /* 95 render devices */                                                                                       \
  X(HostRenderDeviceDestroy, 95, 1, void(ZPD_RenderDevice device))                                              \
  X(HostRenderGetDeviceBitmap, 95, 11, ZPD_Bitmap(ZPD_RenderDevice device))                                     \
  X(HostRenderDrawBitmap, 95, 19,                                                                               \
    int(ZPD_RenderDevice device, ZPD_Bitmap bitmap, int32_t x, int32_t y, int32_t flags))                       \
  X(HostRenderStretchBitmap, 95, 120, int(ZPD_RenderDevice device, ZPD_Bitmap bitmap, int32_t x, int32_t y,     \
                                          int32_t width, int32_t height, uint32_t rop))                         \
  X(HostRenderDrawPath, 95, 29,                                                                                 \
    int(ZPD_RenderDevice device, ZPD_Path path, HostMatrixRecord matrix, ZPD_GraphState state,                  \
        uint32_t fill_argb, uint32_t stroke_argb, int32_t fill_mode, int32_t option, int32_t reserved2,         \
        int32_t reserved3))                                                                                     \
  X(HostRenderSaveState, 95, 102, void(ZPD_RenderDevice device))                                                \
  X(HostRenderRestoreState, 95, 103, void(ZPD_RenderDevice device, int32_t flag))                               \
  X(HostRenderClipPath, 95, 104,                                                                                \
    int(ZPD_RenderDevice device, ZPD_Path path, HostMatrixRecord matrix, int32_t fill_mode))                    \
  X(HostRenderSetClipRect, 95, 105, int(ZPD_RenderDevice device, const HostDeviceRect* rect))                   \
  X(HostRenderDrawText, 95, 106,                                                                                \
    int(ZPD_RenderDevice device, float x, float y, ZPD_Font font, float size, HostMatrixRecord matrix,          \
        ZPD_ByteString text, uint32_t fill_argb, uint32_t stroke_argb, ZPD_GraphState state,                    \
        ZPD_RenderOptions options))                                                                             \
  /* 96 bitmap devices */                                                                                       \
  X(HostBitmapDeviceNew, 96, 0, ZPD_RenderDevice())                                                             \
  X(HostBitmapDeviceCreate, 96, 1,                                                                              \
    int(ZPD_RenderDevice device, int32_t width, int32_t height, int32_t format, int32_t flags))                 \
  X(HostBitmapDeviceDestroy, 96, 2, void(ZPD_RenderDevice device))                                              \
  X(HostBitmapDeviceAttach, 96, 400, int(ZPD_RenderDevice device, ZPD_Bitmap bitmap))                           \
  /* 97 Windows devices */                                                                                      \
  X(HostWindowsDeviceNew, 97, 0, ZPD_RenderDevice(ZPD_DeviceContext dc))                                        \
  X(HostWindowsDeviceDestroy, 97, 101, void(ZPD_RenderDevice device))                                           \
  /* 107 colour spaces */                                                                                       \
  X(HostColorSpaceGetStock, 107, 0, ZPD_ColorSpace(int32_t family))                                             \
  X(HostColorSpaceGetFamily, 107, 100, int32_t(ZPD_ColorSpace space))                                           \
  /* 151 ribbon bar */                                                                                          \
  X(HostRibbonBarFindCategory, 151, 6, ZPD_RibbonCategory(ZPD_RibbonBar bar, const char* name))                 \
  X(HostRibbonBarGetActiveCategory, 151, 18, ZPD_RibbonCategory(ZPD_RibbonBar bar))                             \
  X(HostRibbonBarSetActiveCategory, 151, 20, void(ZPD_RibbonBar bar, ZPD_RibbonCategory category))              \
  /* 152 ribbon categories */                                                                                   \
  X(HostRibbonCategoryAddPanel, 152, 8,                                                                         \
    ZPD_RibbonPanel(ZPD_RibbonCategory category, const char* name, const char16_t* title, ZPD_Bitmap image))    \
  X(HostRibbonCategoryFindPanel, 152, 11, ZPD_RibbonPanel(ZPD_RibbonCategory category, const char* name))       \
  /* 153 ribbon panels */                                                                                       \
  X(HostRibbonPanelAddElement, 153, 0,                                                                          \
    ZPD_RibbonElement(ZPD_RibbonPanel panel, int32_t kind, const char* name, const char16_t* label,             \
        int32_t position))                                                                                      \
  X(HostRibbonPanelFindElement, 153, 9, ZPD_RibbonElement(ZPD_RibbonPanel panel, const char* name))             \
  X(HostRibbonPanelAddElementCopy, 153, 470,                                                                    \
    ZPD_RibbonElement(ZPD_RibbonPanel panel, ZPD_RibbonElement element))                                        \
  /* 154 ribbon elements */                                                                                     \
  X(HostRibbonElementSetExecuteProc, 154, 1, void(ZPD_RibbonElement element, ExecuteProc execute))              \
  X(HostRibbonElementSetEnabledProc, 154, 2, void(ZPD_RibbonElement element, StateProc enabled))                \
  X(HostRibbonElementSetCheckedProc, 154, 3, void(ZPD_RibbonElement element, StateProc checked))                \
  X(HostRibbonElementSetClientData, 154, 7, void(ZPD_RibbonElement element, void* data, FreeProc free))         \
  X(HostRibbonElementSetTitle, 154, 13, void(ZPD_RibbonElement element, const char16_t* title))                 \
  X(HostRibbonElementSetTooltip, 154, 15, void(ZPD_RibbonElement element, const char16_t* tooltip))             \
  X(HostRibbonElementSetImage, 154, 19, void(ZPD_RibbonElement element, ZPD_Bitmap image, int32_t large))       \
  X(HostRibbonElementResolve, 154, 34, ZPD_RibbonElement(ZPD_RibbonElement element))                            \
  X(HostRibbonElementAddChild, 154, 470,                                                                        \
    ZPD_RibbonElement(ZPD_RibbonElement parent, int32_t kind, const char* name, const char16_t* label))         \
  X(HostRibbonButtonSetLarge, 154, 471, void(ZPD_RibbonElement element, int32_t large))                         \
  X(HostRibbonElementRedraw, 154, 472, void(ZPD_RibbonElement element, int32_t flag))                           \
  /* 162 ribbon galleries */                                                                                    \
  X(HostRibbonGalleryFromElement, 162, 0, ZPD_RibbonElement(ZPD_RibbonElement element))                         \
  X(HostRibbonGalleryAddGroup, 162, 1,                                                                          \
    int(ZPD_RibbonElement gallery, const char* name, const char16_t* label, ZPD_Bitmap strip,                   \
        int32_t item_width))                                                                                    \
  X(HostRibbonGallerySetColumns, 162, 13, void(ZPD_RibbonElement gallery, int32_t columns))                     \
  X(HostRibbonGallerySetMode, 162, 14, void(ZPD_RibbonElement gallery, int32_t mode))                           \
  X(HostRibbonGalleryGetSelection, 162, 16,                                                                     \
    int(ZPD_RibbonElement gallery, ZPD_ByteString group, int32_t* item))                                        \
  X(HostRibbonGallerySelectItem, 162, 470, int(ZPD_RibbonElement gallery, const char* group, int32_t item))     \
  X(HostRibbonListAddGroup, 162, 471,                                                                           \
    int(ZPD_RibbonElement list, const char* name, const char16_t* label, int32_t reserved1, int32_t reserved2,  \
        ZPD_WideStringArray texts))                                                                             \
  X(HostRibbonListSelectItem, 162, 472, int(ZPD_RibbonElement list, const char* group, int32_t item))           \
  X(HostRibbonListGetSelection, 162, 473, int(ZPD_RibbonElement list, ZPD_ByteString group, int32_t* item))     \
  /* 170 format bar */                                                                                          \
  X(HostFormatBarGet, 170, 0, ZPD_FormatBar())                                                                  \
  X(HostFormatBarShow, 170, 37, int(ZPD_FormatBar bar, int show, int flag))                                     \
  X(HostFormatBarSetTitle, 170, 49, void(ZPD_FormatBar bar, const char16_t* title, int flag))                   \
  X(HostFormatBarActivate, 170, 50, void(ZPD_FormatBar bar, int flag))                                          \
  X(HostFormatBarRegisterClient, 170, 100, int(ZPD_FormatBar bar, const FormatBarCallbacks* client))            \
  X(HostFormatBarSetFontListStrings, 170, 101, void(ZPD_FormatBar bar, ZPD_WideStringArray names))              \
  X(HostFormatBarSetFontSize, 170, 102, void(ZPD_FormatBar bar, float size))                                    \
  X(HostFormatBarSetItemState, 170, 470, void(ZPD_FormatBar bar, int32_t item, int32_t enabled))                \
  X(HostFormatBarSetTextColor, 170, 471, void(ZPD_FormatBar bar, uint32_t color))                               \
  X(HostFormatBarSetFillColor, 170, 472, void(ZPD_FormatBar bar, uint32_t color, int32_t none))                 \
  X(HostFormatBarSetStrokeColor, 170, 473, void(ZPD_FormatBar bar, uint32_t color, int32_t none))               \
  X(HostFormatBarSetCharSpace, 170, 474, void(ZPD_FormatBar bar, float space))                                  \
  X(HostFormatBarSetHorzScale, 170, 475, void(ZPD_FormatBar bar, int32_t percent))                              \
  X(HostFormatBarFindFont, 170, 476, int32_t(ZPD_FormatBar bar, const char16_t* name))                          \
  X(HostFormatBarAddFonts, 170, 477, void(ZPD_FormatBar bar, ZPD_WideStringArray names))                        \
  X(HostFormatBarSelectFont, 170, 478, int(ZPD_FormatBar bar, const char16_t* name))                            \
  X(HostFormatBarSetBold, 170, 479, void(ZPD_FormatBar bar, int32_t state, int32_t enabled))                    \
  X(HostFormatBarSetItalic, 170, 480, void(ZPD_FormatBar bar, int32_t state, int32_t enabled))                  \
  X(HostFormatBarGetCurrentFontName, 170, 481, int(ZPD_FormatBar bar, ZPD_WideString name))                     \
  X(HostFormatBarGetBold, 170, 482, int32_t(ZPD_FormatBar bar))                                                 \
  X(HostFormatBarGetItalic, 170, 483, int32_t(ZPD_FormatBar bar))                                               \
  /* 200 wide strings */                                                                                        \
  X(HostWideStringNew, 200, 0, ZPD_WideString())                                                                \
  X(HostWideStringDestroy, 200, 1, void(ZPD_WideString string))                                                 \
  X(HostWideStringSet, 200, 2, int(ZPD_WideString string, const char16_t* text))                                \
  X(HostWideStringGetText, 200, 3, const char16_t*(ZPD_WideString string))                                      \
  X(HostWideStringGetAt, 200, 4, char16_t(ZPD_WideString string, int32_t index))                                \
  X(HostWideStringGetLength, 200, 5, int32_t(ZPD_WideString string))                                           \
  /* 201 byte-string arrays */                                                                                  \
  X(HostByteStringArrayNew, 201, 0, ZPD_ByteStringArray())                                                      \
  X(HostByteStringArrayDestroy, 201, 1, void(ZPD_ByteStringArray array))                                        \
  X(HostByteStringArrayAdd, 201, 2, int(ZPD_ByteStringArray array, const char* bytes, int32_t length))          \
  X(HostByteStringArrayGetCount, 201, 3, int32_t(ZPD_ByteStringArray array))                                    \
  X(HostByteStringArrayGetAt, 201, 4, int(ZPD_ByteStringArray array, int32_t index, ZPD_ByteString out))        \
  /* 202 property panel */                                                                                      \
  X(HostPropertyPanelGet, 202, 0, ZPD_PropertyPanel())                                                          \
  X(HostPropertyPanelRegisterProvider, 202, 1,                                                                  \
    int(ZPD_PropertyPanel panel, int32_t provider_id, int32_t flags,                                            \
        const PropertyProviderCallbacks* provider, const PropertyProviderRelease* release))                     \
  X(HostPropertyPanelAddPage, 202, 2, int(ZPD_PropertyPanel panel, const PropertyPageCallbacks* page))          \
  X(HostPropertyPanelIsVisible, 202, 3, int(ZPD_PropertyPanel panel))                                           \
  X(HostPropertyPanelRefresh, 202, 4, void(ZPD_PropertyPanel panel, int32_t provider_id))                       \
  /* 225 frame */                                                                                               \
  X(HostFrameOpenRegionEditor, 225, 0, int(int32_t page, float left, float bottom, float right, float top))     \
  /* 226 property panel display */                                                                              \
  X(HostPropertyPanelShow, 226, 0, void(ZPD_PropertyPanel panel, int32_t provider_id))                          \
  /* 203 text objects */                                                                                        \
  X(HostTextObjectGetMatrix, 203, 0, void(ZPD_PageObject object, HostMatrixRecord* out))                        \
  X(HostTextObjectTransform, 203, 1, void(ZPD_PageObject object, HostMatrixRecord matrix))                      \
  X(HostTextObjectRecalcBBox, 203, 2, void(ZPD_PageObject object))                                              \
  X(HostTextObjectGetFont, 203, 3, ZPD_Font(ZPD_PageObject object))                                             \
  X(HostTextObjectGetFontSize, 203, 4, float(ZPD_PageObject object))                                            \
  X(HostTextObjectCountChars, 203, 10, int32_t(ZPD_PageObject object))                                          \
  X(HostTextObjectGetCharInfo, 203, 11,                                                                         \
    void(ZPD_PageObject object, int32_t index, int32_t* code, float* kerning))                                  \
  X(HostTextObjectSetText, 203, 12,                                                                             \
    void(ZPD_PageObject object, int32_t count, const uint32_t* codes, const float* kernings))                   \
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
  X(HostTextStateGetFontSize, 207, 1, float(ZPD_TextState state))                                               \
  X(HostTextStateGetFontWidth, 207, 2, float(ZPD_TextState state))                                              \
  X(HostTextStateGetMatrix, 207, 3, float*(ZPD_TextState state))                                                \
  X(HostTextStateSetFontSize, 207, 4, void(ZPD_TextState state, float size))                                    \
  X(HostTextStateSetCharSpace, 207, 5, void(ZPD_TextState state, float space))                                  \
  X(HostTextStateSetWordSpace, 207, 6, void(ZPD_TextState state, float space))                                  \
  X(HostTextStateSetRenderMode, 207, 7, void(ZPD_TextState state, int32_t mode))                                \
  X(HostTextStateGetCharSpace, 207, 8, float(ZPD_TextState state))                                              \
  X(HostTextStateGetWordSpace, 207, 9, float(ZPD_TextState state))                                              \
  X(HostTextStateGetRenderMode, 207, 10, int32_t(ZPD_TextState state))                                          \
  X(HostTextStateGetFont, 207, 20, ZPD_Font(ZPD_TextState state))                                               \
  X(HostTextStateSetFont, 207, 21, void(ZPD_TextState state, ZPD_Font font))                                    \
  /* 208 colours */                                                                                             \
  X(HostColorIsPattern, 208, 0, int(ZPD_Color color))                                                           \
  X(HostColorGetRGB, 208, 1, int(ZPD_Color color, int32_t* red, int32_t* green, int32_t* blue))                 \
  X(HostColorGetColorSpace, 208, 2, ZPD_ColorSpace(ZPD_Color color))                                            \
  X(HostColorGetComponents, 208, 3, int32_t(ZPD_Color color, float* components, int32_t capacity))              \
  X(HostColorEqual, 208, 4, int(ZPD_Color a, ZPD_Color b))                                                      \
  /* 209 fonts */                                                                                               \
  X(HostFontMapCharCode, 209, 0, uint32_t(ZPD_Font font, uint32_t unicode))                                     \
  X(HostFontGetAscent, 209, 1, int32_t(ZPD_Font font))                                                          \
  X(HostFontGetDescent, 209, 2, int32_t(ZPD_Font font))                                                         \
  X(HostFontGetCharWidth, 209, 3, int32_t(ZPD_Font font, uint32_t code))                                        \
  X(HostFontEncodeCharCode, 209, 4, int32_t(ZPD_Font font, char* buffer, uint32_t code))                        \
  X(HostFontMeasureText, 209, 5, int32_t(ZPD_Font font, const char* bytes, int32_t length))                     \
  X(HostFontGetCharBBox, 209, 6, HostFontBox*(ZPD_Font font, uint32_t code, HostFontBox* out))                  \
  X(HostFontGetBBox, 209, 7, HostFontBox*(ZPD_Font font, HostFontBox* out))                                     \
  X(HostFontUsesCharMap, 209, 8, int(ZPD_Font font))                                                            \
  X(HostFontGetGlyph, 209, 9, int32_t(ZPD_Font font, uint32_t code))                                            \
  X(HostFontHasGlyph, 209, 10, int(ZPD_Font font, uint32_t code))                                               \
  X(HostFontEncodingIsVertical, 209, 11, int(ZPD_Font font))                                                    \
  X(HostFontGetCharInfo, 209, 12, int32_t(ZPD_Font font, uint32_t code, ZPD_WideString text))                   \
  X(HostFontGetGlyphPath, 209, 20, ZPD_Path(ZPD_Font font, uint32_t code, int32_t flags))                       \
  X(HostFontLoadFromDict, 209, 30, ZPD_Font(ZPD_PdfDocument document, ZPD_PdfObject dict))                       \
  X(HostFontRelease, 209, 31, void(ZPD_Font font))                                                              \
  X(HostFontIsEmbedded, 209, 32, int(ZPD_Font font))                                                            \
  X(HostFontIsSymbolic, 209, 33, int(ZPD_Font font))                                                            \
  X(HostFontGetFamilyName, 209, 34, int32_t(ZPD_Font font, ZPD_ByteString name))                                \
  X(HostFontGetSubstFont, 209, 35, ZPD_SubstFont(ZPD_Font font))                                                \
  X(HostFontGetCharset, 209, 36, int32_t(ZPD_SubstFont subst))                                                  \
  X(HostFontGetCIDFont, 209, 37, ZPD_CIDFont(ZPD_Font font))                                                    \
  X(HostFontEncodingGetCharset, 209, 38, int32_t(ZPD_CIDFont cid_font))                                         \
  /* 210 file reads */                                                                                          \
  X(HostFileReadCreate, 210, 0, ZPD_FileRead(FileReadCallbacks callbacks))                                      \
  X(HostFileReadRelease, 210, 1, void(ZPD_FileRead stream))                                                     \
  /* 211 opacity control */                                                                                     \
  X(HostOpacityControlGet, 211, 0, ZPD_OpacityControl())                                                        \
  X(HostOpacityControlRegisterClient, 211, 1,                                                                   \
    int(ZPD_OpacityControl control, const OpacityControlCallbacks* client))                                     \
  X(HostOpacityControlSetValue, 211, 470, void(ZPD_OpacityControl control, int32_t percent))                    \
  X(HostOpacityControlEnable, 211, 471, void(ZPD_OpacityControl control, int32_t enabled))                      \
  /* 212 wide-string arrays */                                                                                  \
  X(HostWideStringArrayNew, 212, 0, ZPD_WideStringArray())                                                      \
  X(HostWideStringArrayAdd, 212, 1, int(ZPD_WideStringArray array, const char16_t* text))                       \
  X(HostWideStringArrayDestroy, 212, 2, void(ZPD_WideStringArray array))                                        \
  /* 213 archives */                                                                                            \
  X(HostArchiveNew, 213, 0, ZPD_Archive(int32_t flags))                                                         \
  X(HostArchiveRelease, 213, 1, void(ZPD_Archive archive))                                                      \
  X(HostArchiveWriteInt, 213, 2, int(ZPD_Archive archive, int32_t value))                                       \
  X(HostArchiveWriteFloat, 213, 3, int(ZPD_Archive archive, float value))                                       \
  X(HostArchiveWriteObject, 213, 4, int(ZPD_Archive archive, ZPD_PageObject object))                            \
  X(HostArchiveWritePageView, 213, 5, int(ZPD_Archive archive, ZPD_PageView view))                              \
  X(HostArchiveGetLength, 213, 6, int32_t(ZPD_Archive archive))                                                 \
  X(HostArchiveGetBuffer, 213, 7, const uint8_t*(ZPD_Archive archive))                                          \
  X(HostArchiveOpenRead, 213, 8, ZPD_Archive(ZPD_Page page, const uint8_t* data, int32_t size))                 \
  X(HostArchiveReadInt, 213, 9, int(ZPD_Archive archive, int32_t* out))                                         \
  X(HostArchiveReadFloat, 213, 10, int(ZPD_Archive archive, float* out))                                        \
  X(HostArchiveReadObject, 213, 11, int(ZPD_Archive archive, ZPD_PageObject* out))                              \
  X(HostArchiveReadPageView, 213, 12, int(ZPD_Archive archive, ZPD_PageView* out))                              \
  X(HostArchiveCloseRead, 213, 13, void(ZPD_Archive archive))                                                  \
  /* 214 character maps */                                                                                      \
  X(HostCharMapNew, 214, 0, ZPD_CharMap(ZPD_Font font))                                                         \
  X(HostCharMapToGlyph, 214, 1, uint32_t(ZPD_CharMap map, uint32_t unicode))                                    \
  X(HostCharMapToUnicode, 214, 2, int32_t(ZPD_CharMap map, uint32_t code, ZPD_WideString text))                 \
  X(HostCharMapRelease, 214, 3, void(ZPD_CharMap map))                                                          \
  /* 220 spell checkers */                                                                                      \
  X(HostSpellCheckerGet, 220, 0, ZPD_SpellChecker(const char* name))                                            \
  X(HostSpellCheckerRelease, 220, 1, void(ZPD_SpellChecker checker))                                            \
  X(HostSpellCheckerCheckWord, 220, 2, int(ZPD_SpellChecker checker, const char* word))                         \
  X(HostSpellCheckerGetSuggestions, 220, 3,                                                                     \
    int32_t(ZPD_SpellChecker checker, const char* word, ZPD_ByteStringArray list))                             \
  /* 221 render options */                                                                                      \
  X(HostRenderOptionsNew, 221, 0, ZPD_RenderOptions())                                                          \
  X(HostRenderOptionsSetFlag, 221, 1, void(ZPD_RenderOptions options, int32_t flag))                            \
  X(HostRenderOptionsSetMode, 221, 2, void(ZPD_RenderOptions options, int32_t mode))                            \
  X(HostRenderOptionsRelease, 221, 3, void(ZPD_RenderOptions options))                                           \
  /* 222 PDF documents */                                                                                       \
  X(HostPdfDocNew, 222, 0, ZPD_PdfDocument())                                                                   \
  X(HostPdfDocDestroy, 222, 1, void(ZPD_PdfDocument document))                                                  \
  X(HostPdfDocAddStandardFont, 222, 2, ZPD_Font(ZPD_PdfDocument document, const char* name, ZPD_Encoding encoding)) \
  X(HostPdfDocAddWindowsFont, 222, 3,                                                                           \
    ZPD_Font(ZPD_PdfDocument document, const HostLogFont* description, int vertical, int flags))                \
  /* 223 encodings */                                                                                           \
  X(HostEncodingNewBuiltin, 223, 0, ZPD_Encoding(int32_t kind))                                                 \
  X(HostEncodingRelease, 223, 1, void(ZPD_Encoding encoding))                                                   \
  /* 224 PDF dictionaries and objects */                                                                        \
  X(HostPageGetDictionary, 224, 0, ZPD_PdfObject(ZPD_Page page))                                                \
  X(HostPdfDictGetDict, 224, 1, ZPD_PdfObject(ZPD_PdfObject dict, const char* key))                             \
  X(HostPdfDictGetStartPosition, 224, 2, ZPD_DictPosition(ZPD_PdfObject dict))                                  \
  X(HostPdfDictGetNextElement, 224, 3,                                                                          \
    ZPD_PdfObject(ZPD_PdfObject dict, ZPD_DictPosition* position, ZPD_ByteString key))                          \
  X(HostPdfObjectGetDirect, 224, 4, ZPD_PdfObject(ZPD_PdfObject object))                                      \
  /* 238 image files: the image editor's open, save and clipboard exchange */                                 \
  X(HostFileReadOpen, 238, 0, ZPD_FileRead(const char16_t* path))                                               \
  X(HostImageInfoLoad, 238, 1, ZPD_ImageInfo(ZPD_FileRead stream, int32_t frame))                               \
  X(HostImageInfoRelease, 238, 2, void(ZPD_ImageInfo info))                                                     \
  X(HostImageInfoGetXResolution, 238, 3, int32_t(ZPD_ImageInfo info))                                           \
  X(HostImageInfoGetYResolution, 238, 4, int32_t(ZPD_ImageInfo info))                                           \
  X(HostImageInfoGetResolutionUnit, 238, 5, int32_t(ZPD_ImageInfo info))                                        \
  X(HostImageInfoGetTag, 238, 6, int(ZPD_ImageInfo info, int32_t tag, float* value))                            \
  X(HostBitmapIOLoadFile, 238, 7, ZPD_Bitmap(const char16_t* path))                                             \
  X(HostBitmapIOSaveDib, 238, 8, int(ZPD_Bitmap bitmap, ZPD_ByteString out))                                    \
  /* The text module's: selectors 360 to 399 of their categories */                                           \
  X(HostMatrixGetXUnit, 1, 360, float(HostMatrixRecord matrix))                                                 \
  X(HostMatrixGetYUnit, 1, 361, float(HostMatrixRecord matrix))                                                 \
  X(HostAppGetRegistryPath, 20, 360, int(ZPD_WideString out))                                                   \
  X(HostPageGetWidth, 73, 360, float(ZPD_Page page))                                                            \
  X(HostPageGetHeight, 73, 361, float(ZPD_Page page))                                                           \
  X(HostColorStateNew, 78, 360, ZPD_ColorState())                                                               \
  X(HostRibbonCategoryGetName, 152, 360, int(ZPD_RibbonCategory category, ZPD_ByteString out))                  \
  X(HostRibbonButtonFromElement, 154, 360, ZPD_RibbonElement(ZPD_RibbonElement element))                       \
  X(HostFormatBarEnable, 170, 360, void(ZPD_FormatBar bar, int enable))                                         \
  X(HostTextObjectSetTextState, 203, 360, void(ZPD_PageObject object, ZPD_TextState state))                    \
  X(HostTextObjectSetPosition, 203, 361, void(ZPD_PageObject object, float x, float y))                        \
  X(HostTextStateNew, 207, 360, ZPD_TextState())                                                                \
  X(HostTextStateSetMatrix, 207, 361, void(ZPD_TextState state, float a, float c, float b, float d))            \
  /* Page images of the image editor: selectors 500 to 529, category 227 page images */                         \
  X(HostByteStringAssign, 17, 500, void(ZPD_ByteString string, const char* bytes, int32_t length))              \
  X(HostByteStringEqual, 17, 501, int(ZPD_ByteString a, ZPD_ByteString b))                                      \
  X(HostImageObjectGetImage, 204, 500, ZPD_Image(ZPD_PageObject object))                                        \
  X(HostPdfDictGetElement, 224, 500, ZPD_PdfObject(ZPD_PdfObject dict, const char* key))                        \
  X(HostPdfObjectGetType, 224, 501, int32_t(ZPD_PdfObject object))                                              \
  X(HostPdfObjectGetName, 224, 502, int(ZPD_PdfObject object, ZPD_ByteString out))                              \
  X(HostPdfArrayGetCount, 224, 503, int32_t(ZPD_PdfObject array))                                               \
  X(HostPdfArrayGetName, 224, 504, int(ZPD_PdfObject array, int32_t index, ZPD_ByteString out))                 \
  X(HostImageGetDict, 227, 0, ZPD_PdfObject(ZPD_Image image))                                                   \
  X(HostImageLoadBitmap, 227, 1, ZPD_Bitmap(ZPD_Image image, ZPD_Bitmap* mask, int32_t* load_value))            \
  X(HostImageStartLoadBitmap, 227, 2,                                                                           \
    int(ZPD_Image image, int32_t option1, int32_t option2, int32_t option3, int32_t option4, int32_t option5))  \
  X(HostImageGetLoadedBitmap, 227, 3, ZPD_Bitmap(ZPD_Image image))                                              \
  X(HostImageGetLoadedMask, 227, 4, ZPD_Bitmap(ZPD_Image image))                                                \
  X(HostImageGetMatteColor, 227, 5, int32_t(ZPD_Image image))                                                   \
  /* The text preview's and format bar client's: selectors 540 to 559 */                                        \
  X(HostAppGetProfileString, 20, 540, int(const char* section, const char* key, ZPD_WideString out))            \
  X(HostFormatBarSetAlignment, 170, 540, void(ZPD_FormatBar bar, int32_t alignment))                            \
  X(HostFormatBarSetLineSpacing, 170, 541, void(ZPD_FormatBar bar, float spacing))                              \
  X(HostFormatBarSetWordSpace, 170, 542, void(ZPD_FormatBar bar, float space))                                  \
  X(HostFormatBarSetUnderline, 170, 543, void(ZPD_FormatBar bar, int32_t on))                                   \
  X(HostFormatBarSetStrikeout, 170, 544, void(ZPD_FormatBar bar, int32_t on))                                   \
  X(HostFormatBarSetSuperscript, 170, 545, void(ZPD_FormatBar bar, int32_t on))                                 \
  X(HostFormatBarSetSubscript, 170, 546, void(ZPD_FormatBar bar, int32_t on))                                   \
  /* The property pages': selectors 560 to 579 of their categories */                                           \
  X(HostUIInitDialog, 30, 560, void(ZPD_Window window))                                                         \
  X(HostFormatBarGetFontCount, 170, 560, int32_t(ZPD_FormatBar bar))                                            \
  X(HostFormatBarGetFontName, 170, 561, int(ZPD_FormatBar bar, int32_t index, ZPD_WideString out))              \
  /* The image editor's classic user interface: selectors 660 to 699 */                                        \
  X(HostToolbarIsVisible, 24, 660, int(ZPD_Toolbar toolbar))                                                   \
  X(HostToolbarHide, 24, 661, void(ZPD_Toolbar toolbar))                                                        \
  X(HostToolbarActivate, 24, 662, void(ZPD_Toolbar toolbar))                                                    \
  X(HostAppCountToolbars, 20, 660, int32_t())                                                                   \
  X(HostAppGetToolbar, 20, 661, ZPD_Toolbar(int32_t index))                                                     \
  X(HostAppGetMainWindowInfo, 20, 662, ZPD_Window())                                                            \
  X(HostToolButtonGetClientData, 23, 660, void*(ZPD_ToolButton button))                                         \
  X(HostMenuItemGetClientData, 29, 660, void*(ZPD_MenuItem item))                                               \
  /* the image editor: view panes, panels, host state, images (580 to 619, 233) */                              \
  X(HostAppRegisterViewPane, 20, 580, int32_t(const ViewPaneCallbacks* callbacks))                              \
  X(HostAppUnregisterViewPane, 20, 581, void(const char* name))                                                 \
  X(HostAppRegisterPanel, 20, 582, int(const PanelCallbacks* callbacks))                                        \
  X(HostAppShowPanel, 20, 583, void(const char* name, int32_t show))                                            \
  X(HostAppGetLayoutState, 20, 584, int32_t())                                                                  \
  X(HostAppSetLayoutState, 20, 585, void(int32_t state, int32_t flag))                                          \
  X(HostAppGetFrameState, 20, 586, int32_t(int32_t which))                                                      \
  X(HostAppSetFrameState, 20, 587, void(int32_t state, int32_t which))                                          \
  X(HostAppSetDocumentEditing, 20, 588, void(ZPD_Document document, int32_t editing))                           \
  X(HostAppEndDocumentEditing, 20, 589, void(ZPD_Document document))                                            \
  X(HostAppHasDocumentCallback, 20, 590, int(ZPD_Document document))                                            \
  X(HostPanelListCountVisible, 20, 591, int32_t())                                                              \
  X(HostPanelListGetVisible, 20, 592, ZPD_Panel(int32_t index))                                                 \
  X(HostPanelListShow, 20, 593, void(ZPD_Panel panel, int32_t show))                                            \
  X(HostCommandStateEnable, 20, 594, void(ZPD_CommandState state, int32_t enable))                              \
  X(HostLanguageGetString, 21, 580, int32_t(ZPD_Language language, int32_t id, char16_t* buffer, int32_t length)) \
  X(HostLanguageTranslateDialog, 21, 581, int(ZPD_Language language, ZPD_Window dialog, int32_t number))        \
  X(HostDocGetViewPane, 26, 580, int32_t(ZPD_Document document))                                                \
  X(HostDocSetViewPane, 26, 581, void(ZPD_Document document, int32_t pane))                                     \
  X(HostDocFromPdfDoc, 26, 582, ZPD_Document(ZPD_PdfDocument document))                                         \
  X(HostDocViewGetZoom, 31, 580, double(ZPD_DocView view))                                                      \
  X(HostPageRegenerateContent, 73, 580, void(ZPD_Page page))                                                    \
  X(HostBitmapIOFromHBitmap, 2, 580, ZPD_Bitmap(int32_t flags, ZPD_NativeBitmap bitmap, int32_t a, int32_t b))  \
  X(HostImageObjectSetImage, 204, 581, void(ZPD_PageObject object, ZPD_Image image))                            \
  X(HostImageObjectSetMatrix, 204, 582, void(ZPD_PageObject object, HostMatrixRecord matrix))                   \
  X(HostImageObjectCalcBoundingBox, 204, 583, void(ZPD_PageObject object))                                      \
  X(HostPdfDocAddIndirectObject, 222, 580, int32_t(ZPD_PdfDocument document, ZPD_PdfObject object))             \
  X(HostFrameSetZoom, 225, 580, void(double zoom, int32_t flag))                                                \
  X(HostFrameSetPageWindowState, 225, 581, void(int32_t state, ZPD_Window window))                              \
  X(HostImageNew, 233, 0, ZPD_Image(ZPD_PdfDocument document))                                                  \
  X(HostImageSetBitmap, 233, 1, int(ZPD_Image image, ZPD_Bitmap bitmap, int32_t storage, ZPD_Bitmap mask))      \
  X(HostImageGetStream, 233, 2, ZPD_PdfObject(ZPD_Image image))                                                 \
  X(HostImageGetPdfDoc, 233, 3, ZPD_PdfDocument(ZPD_Image image))                                              \
  /* The image editor's ribbon: selectors 600 to 659, category 241 colour buttons */                           \
  X(HostRibbonBarAddCategory, 151, 600,                                                                         \
    ZPD_RibbonCategory(ZPD_RibbonBar bar, int32_t context, const char* name, const char16_t* title,             \
        const char16_t* caption, const char* key_tip))                                                          \
  X(HostRibbonBarShowCategory, 151, 601, void(ZPD_RibbonBar bar, int32_t context))                              \
  X(HostRibbonBarFindQuickAccessElement, 151, 602,                                                              \
    ZPD_RibbonElement(ZPD_RibbonBar bar, int32_t reserved1, int32_t reserved2, const char* name))               \
  X(HostRibbonCategorySetVisible, 152, 600, void(ZPD_RibbonCategory category, int32_t visible))                 \
  X(HostRibbonElementGetChild, 154, 600, ZPD_RibbonElement(ZPD_RibbonElement element, int32_t index))           \
  X(HostRibbonElementGetChildCount, 154, 601, int32_t(ZPD_RibbonElement element))                              \
  X(HostRibbonElementGetClientData, 154, 602, void*(ZPD_RibbonElement element))                                 \
  X(HostRibbonElementSetDropDownProc, 154, 603, void(ZPD_RibbonElement element, DropDownProc drop_down))        \
  X(HostRibbonElementSetKeyTip, 154, 604, void(ZPD_RibbonElement element, int32_t key_tip))                     \
  X(HostRibbonElementSetDescription, 154, 605, void(ZPD_RibbonElement element, const char16_t* description))    \
  X(HostRibbonElementSetStyle, 154, 606, int(ZPD_RibbonElement element, int32_t style, int32_t a, int32_t b))   \
  X(HostRibbonElementOp20, 154, 607,                                                                            \
    void(ZPD_RibbonElement element, ZPD_Bitmap image, int32_t flag, int32_t* out1, int32_t* out2))              \
  X(HostRibbonButtonSetWindow, 154, 608, void(ZPD_RibbonElement button, ZPD_Window window))                    \
  X(HostRibbonGalleryAddGroupImage, 162, 600,                                                                   \
    int(ZPD_RibbonElement gallery, const char* group, const char16_t* label, ZPD_Bitmap image, int32_t width))  \
  X(HostRibbonGallerySetItem, 162, 601,                                                                         \
    int(ZPD_RibbonElement gallery, const char* group, int32_t item, const char16_t* text))                      \
  X(HostRibbonGallerySetItemData, 162, 602,                                                                     \
    int(ZPD_RibbonElement gallery, const char* group, int32_t item, int32_t data))                              \
  X(HostRibbonGalleryGetItemData, 162, 603, int32_t(ZPD_RibbonElement gallery, const char* group, int32_t item)) \
  X(HostRibbonColorButtonFromElement, 241, 600, ZPD_RibbonElement(ZPD_RibbonElement element))                   \
  X(HostRibbonColorButtonSetColor, 241, 601, void(ZPD_RibbonElement button, uint32_t colour))                   \
  X(HostRibbonColorButtonGetColor, 241, 602, uint32_t(ZPD_RibbonElement button))                                \
  X(HostRibbonColorButtonSetColumns, 241, 603, void(ZPD_RibbonElement button, int32_t columns))                 \
  X(HostRibbonColorButtonSetBoxSize, 241, 604, void(ZPD_RibbonElement button, int32_t width, int32_t height))   \
  X(HostRibbonColorButtonSetMainPalette, 241, 605,                                                              \
    void(ZPD_RibbonElement button, const char* name, const char16_t* label, int32_t flag))                      \
  X(HostRibbonColorButtonAddPalette, 241, 606,                                                                  \
    void(ZPD_RibbonElement button, const char* name, const char16_t* label, int32_t flag))                      \
  X(HostRibbonColorButtonSetOtherLabel, 241, 607,                                                               \
    void(ZPD_RibbonElement button, const char* name, const char16_t* label, int32_t flag))                      \
  X(HostRibbonColorButtonEnableAutomatic, 241, 608, void(ZPD_RibbonElement button, int32_t enable))             \
  X(HostRibbonColorButtonSetup, 241, 609,                                                                       \
    void(ZPD_RibbonElement button, const char16_t* automatic, int32_t a, int32_t b, const char16_t* other,      \
        int32_t c, int32_t d))                                                                                  \
  X(HostRibbonColorButtonSetLabels, 241, 610,                                                                   \
    void(ZPD_RibbonElement button, const char16_t* more, const char16_t* other))
// clang-format on

// Semantics the host guarantees, where the name does not say it all:
// - The text module's: HostMatrixGetXUnit and ...YUnit answer the lengths of
//   (a, b) and (c, d). HostAppGetRegistryPath writes the host's key, from
//   "HKEY_CURRENT_USER\" on. HostPageGetWidth and ...Height answer the
//   page's size in points. HostTextStateNew and HostColorStateNew make a
//   state the plug-in attaches with HostTextObjectSetTextState or
//   HostPageObjectSetColorState, which copy it into the object and take it
//   over. HostTextStateSetMatrix takes the text matrix's a, c, b, d and
//   HostTextObjectSetPosition its e, f: together they set what
//   HostTextObjectGetMatrix answers. HostRibbonButtonFromElement answers the
//   element itself when it is a button, else 0; HostRibbonCategoryGetName
//   writes the category's name. HostFormatBarEnable enables or disables the
//   bar's controls.
// - The text preview's and format bar client's: HostAppGetProfileString
//   writes a stored text into the string and answers 1, or answers 0 and
//   leaves it alone when the key holds no text. The format bar's setters
//   show a value in their control (on/off controls take 0 or non-zero).
// - The property pages': HostUIInitDialog lets the host dress a page the
//   plug-in made in its pane (a dialog window) before it shows.
//   HostFormatBarGetFontCount answers the number of names in the format bar's
//   font list (0 for no bar); HostFormatBarGetFontName writes the name at the
//   index and answers 1, or answers 0 for an index outside the list.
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
//   stays the caller's. Flags 0 (a page step) and 1 (an open editor's own)
//   are the host interface's. The plug-in also requires of its host flag 2,
//   an open editor's passing step, which leaves the list when the editor
//   closes (its document callback cleared or called), and flag 3, a passing
//   step handed over undone, which becomes the next step to redo and cuts
//   nothing; and HostAppUndoPassingStep, with which an editor's own Undo
//   (redo 0) or Redo (1) moves the list one step: when the step the host's
//   Undo or Redo would take next is a passing step, the host takes it as
//   they do, calling its record, and answers 1; otherwise it does nothing
//   and answers 0.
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
//   HostDocViewGetCurrentPageView the visible page view last pressed on, else
//   the one it shows at the top (0 when none is visible);
//   HostDocViewGetPageViewAtPoint the page view whose page rectangle holds the
//   device point (0 over none); HostPageViewGetDeviceRect that rectangle,
//   normalised; HostPageViewPageToDevicePoint rounds to whole
//   pixels. HostDocViewScrollToRect scrolls the page's rectangle into view
//   unless it is wholly visible.
// - HostMatrixTranslate answers the matrix followed by the translation;
//   HostMatrixTransformRect the box around the four mapped corners, ordered
//   by value (left <= right, bottom <= top: in device space "bottom" is the
//   upper edge). HostPathGetBoundingBox and HostFormContentGetBBox: the box
//   of the points, of the objects in the form's space.
// - HostPageObjectGetClipPath answers the object's clip path (the host's),
//   which holds no path while the object is not clipped; HostClipPathGetPath replaces the points of the given path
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
// - Preferences: HostAppGetProfileInt answers the entry's whole number, 0
//   when the section or key is absent or holds no number.
//   HostAppGetProfileBinary takes the buffer's capacity in *size (0 without a
//   buffer); for an entry of binary data it writes its length to *size,
//   copies as much as fits and answers 1; otherwise *size becomes 0 and it
//   answers 0. HostAppGetProfileCount and HostAppGetProfileEntry list a
//   section's entries in the order they were first written; the entry call
//   writes the name into the wide string and answers 1, 0 outside the count.
// - HostAppSetDocumentCallback keeps one callback per document (a new one
//   replaces it); the host calls it with its data before it saves or closes
//   that document, before it undoes or redoes a record pushed with flag 0
//   in it, and before an Undo that finds no step done in it (what the call
//   records is then the step the Undo takes). HostAppClearDocumentCallback
//   removes it.
// - Language: HostLanguageOpen answers a handle of the plug-in's, given back
//   with HostLanguageClose; HostLanguageTranslateMenu translates the menu's
//   texts in place and answers 1. HostLanguageGetUILanguage answers the
//   interface language's number (the document's host.uiLanguage, 0 unset).
// - Bitmaps of the plug-in's: HostBitmapNew makes an empty one,
//   HostBitmapCreate gives it width x height pixels of format 1, 8, 24, 32,
//   257, 264 or 544, all bytes 0 (answers 0 for another format, a size not positive, or
//   one whose row bytes times height pass 0x7FFFFFFF). HostBitmapClone copies
//   the bitmap, or the part inside the rectangle (clipped; null when empty).
//   HostBitmapSetScanline copies width x bytes-a-pixel bytes into a row.
//   HostRenderStretchBitmap draws the bitmap into the rectangle (x, y, width,
//   height) with nearest sampling; raster operation 0xCC0020 copies, 0xEE0086
//   merges (the bitmap's pixels OR the device's), 0 lays the bitmap over the
//   device by its alpha.
// - HostAppIsCommandRestricted and HostDocIsRestricted answer the document's
//   host.commandsRestricted and host.documentRestricted. HostAppSetProfileInt,
//   ...String and ...Binary write a preference entry (a new key goes last).
//   HostFrameOpenRegionEditor records the page and box and answers 1.
//   HostPropertyPanelShow shows the panel with the provider's pages.
// - Procedures and client data of ribbon elements, menu items and toolbar
//   buttons: the host calls each procedure with the element's client data
//   (null without any); an enabled procedure that answers 0 disables the
//   element. The free procedure is called exactly once, when the host drops
//   the last element holding the data (copies share it), and at the latest
//   when it closes, before the plug-in's exit. Images are copied at hand-over:
//   the plug-in destroys its bitmap afterwards.
// - Ribbon: element kinds 0 button, 7 gallery, 8 list, 9 colour button,
//   11 separator. HostRibbonPanelAddElement inserts at the position (-1 or
//   past the end: last). HostRibbonPanelFindElement searches the panel's
//   elements and their children. HostRibbonGalleryFromElement answers the
//   element itself when it is a gallery, else 0; HostRibbonElementResolve
//   answers the control behind an element that holds a selection (a gallery
//   or a list), else 0. HostRibbonGalleryAddGroup adds a group of strip
//   width / item width items. HostRibbonGalleryGetSelection answers 1 with
//   the selected group's name in the byte string and the item's index in
//   *item, or 0 with *item = -1 when nothing is selected.
// - The classic toolbars as a whole: HostAppCountToolbars and
//   HostAppGetToolbar(index) walk every toolbar the host has, its own and
//   the plug-ins', in the order they were made (0 and none without the
//   classic user interface). HostToolbarIsVisible answers whether it is
//   shown; HostToolbarHide hides it; HostToolbarActivate shows it and
//   brings it in front of the others. HostToolButtonGetClientData and
//   HostMenuItemGetClientData answer the data handed over with the button or
//   item (null without). HostAppGetMainWindowInfo answers the host's main
//   window, the one the plug-in's top-level dialogs belong to.
// - Classic menus and toolbars: HostMenuItemNew (separator 1 makes a
//   separator) and HostToolButtonNew make an item or button of the plug-in's.
//   Inserting it into one of the host's menus or toolbars hands it to the
//   host, which frees it with its client data when it closes unless the
//   plug-in releases it first; in a toolbar the plug-in made it stays the
//   plug-in's. HostMenuInsertItem and HostToolbarInsertButton insert at the
//   index (negative or past the end: last); an element inserted again moves
//   there. HostMenuGetItemIndex answers -1 for an item of another menu.
//   HostToolbarNew makes a hidden toolbar of the plug-in's, titled, until
//   HostToolbarRelease, which also frees the buttons left in it;
//   HostToolbarSetTitle sets the title it shows. HostToolButtonIsHostOwned
//   answers 1 for the host's own buttons and those handed to it.
// - HostRibbonPanelAddElementCopy adds a copy of the element (children
//   included) at the end of the panel; the copy shares the element's client
//   data, freed once when the last holder lets it go. HostRibbonElementAdd-
//   Child appends a child element. HostRibbonListAddGroup adds a group of a
//   list whose items are the texts of the array (copied). HostRibbonList-
//   SelectItem and HostRibbonGallerySelectItem select an item of the named
//   group (0 and nothing selected for an unknown group or index);
//   HostRibbonListGetSelection answers as HostRibbonGalleryGetSelection.
// - HostMenuNew makes an empty popup menu of the plug-in's, which
//   HostMenuItemSetSubMenu hands to the item (a submenu it had is freed).
//   HostToolButtonSetDropDownProc sets the procedure of the button's drop-
//   down arrow, called with the client data and the screen point under it.
// - Format bar items 1 to 22 (hostsim/README.md) each have an enabled state
//   (HostFormatBarSetItemState). HostFormatBarSetFillColor and ...Stroke-
//   Color take 1 in `none` when the selection has no common colour.
//   HostFormatBarFindFont answers the font's index in the bar's list, -1
//   when absent; HostFormatBarAddFonts appends the names it lacks;
//   HostFormatBarSelectFont shows a name of the list (0 when absent).
//   HostFormatBarGetCurrentFontName writes the shown name into the string.
//   HostOpacityControlSetValue shows a percentage (clamped to 0 to 100).
// - HostPathAppend appends the other path's points mapped through the matrix
//   (null: unchanged). HostClipPathAppendPath adds a copy of the path to the
//   clip path with its fill mode (1 even-odd, 2 winding); the flag word is 0.
//   HostClipPathClear takes every path out of the clip path, so that the
//   paths appended next replace what it held; the handle stays valid, and an
//   object whose clip path holds no path is not clipped.
// - HostAppGetMessagePoint: the screen point of the mouse event being handled
//   (also while a context menu it opened runs a command); 0 while a key or a
//   command of the host's own is handled.
// - HostGraphStateGetDashArray copies up to `capacity` entries and answers
//   how many; HostGeneralStateGetAlpha answers the stroke (1) or fill (0)
//   alpha as 0 to 255.
// - HostTextStateGetMatrix answers the text matrix's a, b, c, d, which the
//   caller may change in place. HostTextStateGetFontWidth and ...Height are
//   the font size times the lengths of (a, c) and (b, d), times the object's
//   scale; render modes are 0 to 7. HostTextObjectRecalcBBox makes the text
//   object's box follow its text state.
// - HostColorEqual: 1 when the two colours have the same space and
//   components (patterns equal nothing).
// - HostGraphStateSetDashCount sizes the dash array (zeros);
//   HostGraphStateSetDashArray copies that many floats from `dashes`.
//   HostGeneralStateSetFillAlpha and ...SetStrokeAlpha take 0 to 1.
// - HostPageObjectNew(type) answers a new object in no page, the plug-in's;
//   a path object has an empty path, stroked in black, not filled, with the
//   identity matrix. HostPathObjectSetStroke: 1 stroked, 0 not;
//   HostPathObjectSetFillMode as HostPathObjectGetFillMode. The
//   CalcBoundingBox operations bring the box the host keeps up to date.
// - HostPageObjectSetColorState takes the fill and stroke colours of the
//   state's object, HostPageObjectSetGraphState the line style of the
//   graphic state, HostPageObjectCopyStates the other object's opacities and
//   clip path. HostPageViewGetPageRect answers the page's box in page space.
// - Archives: HostArchiveNew makes an empty archive to write, the plug-in's
//   until HostArchiveRelease; each write answers 1, 0 when it wrote nothing
//   (an object the host cannot write). HostArchiveGetBuffer's bytes are the
//   archive's and change with the next write. HostArchiveOpenRead copies the
//   bytes, which may come from anywhere, and answers an archive to read, the
//   plug-in's until HostArchiveCloseRead, or 0 for bytes that are no
//   archive. The reads take the items in the order written: each answers 1,
//   or 0 when the next item is not of that kind or the bytes end (nothing is
//   read then). HostArchiveReadObject gives a new object in no page (the
//   plug-in's), or none for an entry that holds no object; HostArchiveRead-
//   PageView gives the live page view that was written, or none: it is only
//   to be compared.
// - HostRenderDeviceDestroy gives back any render device. Byte strings and
//   wide strings made with HostByteStringNew and HostWideStringNew are the
//   plug-in's until destroyed; HostWideStringGetText is valid until the
//   string changes. HostWideStringGetAt answers the UTF-16 unit at the index,
//   0 outside the string; HostWideStringGetLength counts the units.
// - Fonts (handles from HostTextObjectGetFont stay the host's). Metrics are
//   whole thousandths of the em (font units x 1000 / units per em, rounded):
//   ascent above the baseline, descent negative below it, boxes left, top,
//   right, bottom with top >= bottom. A simple font has one-byte codes (0 to
//   255) through its encoding and answers HostFontUsesCharMap 0; a composite
//   font (Identity-H or Identity-V) has two-byte codes that are glyph
//   indices and answers 1. HostFontEncodeCharCode writes the code's bytes
//   (1 for a simple font, 2 big-endian for a composite one) and answers
//   their count, 0 for a code the font cannot hold; the caller's buffer holds
//   at least 2 bytes (the plug-in's 254). HostFontMeasureText answers the sum
//   of the advances of the codes in `length` encoded bytes (a trailing half
//   code counts nothing). HostFontGetCharWidth answers the code's width, 0
//   when the font has none for it; HostFontGetCharBBox the box of the code's
//   glyph, all 0 for a glyph without ink or a code without a glyph.
//   HostFontGetGlyph answers the glyph index of a code, -1 when the font has
//   no glyph for it; HostFontHasGlyph 1 when it has one (not .notdef).
//   HostFontMapCharCode answers the code of a Unicode value, 0 for none.
//   HostFontGetCharInfo writes the Unicode text of a code (its ToUnicode
//   entry) into the wide string and answers its length, 0 (an empty string)
//   when the font knows none. HostFontEncodingIsVertical: 1 for Identity-V.
// - Character maps: HostCharMapNew answers the map of a composite font (its
//   face's Unicode cmap), the plug-in's until HostCharMapRelease, and 0 for a
//   simple font. HostCharMapToGlyph answers the code (glyph) of a Unicode
//   value, 0 for none; HostCharMapToUnicode writes the code's Unicode text
//   and answers its length.
// - HostTextObjectGetFontSize answers the text object's font size as stored
//   (negative for mirrored text).
// - Byte-string arrays made with HostByteStringArrayNew are the plug-in's
//   until HostByteStringArrayDestroy (the host's, handed to a callback, are
//   not the plug-in's to destroy). HostByteStringArrayGetAt copies element
//   `index` into the byte string and answers 1; 0, leaving it empty, for an
//   index outside the array.
// - HostSpellCheckerGet("TOUCHUP") answers a checker of the host's language,
//   the plug-in's until HostSpellCheckerRelease; 0 for another name or when
//   the host has no dictionary. Words are bytes in the system's ANSI code
//   page. HostSpellCheckerCheckWord answers 0 for a misspelt word;
//   HostSpellCheckerGetSuggestions empties the list, adds the suggestions
//   best first and answers how many. A checker of 0 accepts every word and
//   suggests nothing.
// - PDF documents and their fonts: HostPdfDocNew makes a scratch PDF document,
//   the plug-in's until HostPdfDocDestroy (HostDocGetPdfDoc's stays the
//   host's). Fonts made by HostPdfDocAddStandardFont and
//   HostPdfDocAddWindowsFont are the PDF document's: they live as long as it
//   does and are never released by the plug-in; the same request to the same
//   document answers the same font. HostPdfDocAddStandardFont takes one of
//   the fourteen standard names (0 for any other) with an encoding (null: the
//   font's own). HostPdfDocAddWindowsFont matches the description's face in
//   the system's font catalogue (0 when no face answers) and makes a simple
//   font for charsets 0 and 1 (WinAnsiEncoding) and 2 (the face's own
//   encoding), a composite one (Identity-H, Identity-V when vertical is not
//   0) with a ToUnicode map for any other charset; its family name is the
//   face's, with ",Bold", ",Italic" or ",BoldItalic" only when a styled face
//   of the family serves the request (weight above 550, italic). The flags
//   word is 1.
// - HostEncodingNewBuiltin answers an encoding of the plug-in's until
//   HostEncodingRelease: kind 0 StandardEncoding, 1 WinAnsiEncoding, 2
//   MacRomanEncoding; 0 for another kind.
// - PDF objects are the host's. HostPageGetDictionary answers the page's
//   dictionary, whose "Resources" dictionary's "Font" dictionary holds the
//   page's fonts in order, each entry a reference to a font dictionary.
//   HostPdfDictGetDict answers the dictionary under a key (a reference
//   followed), 0 when there is none. HostPdfDictGetStartPosition answers the
//   place of the first entry (0 for an empty dictionary);
//   HostPdfDictGetNextElement answers the value at *position, writes its key
//   into the byte string (when not null) and moves *position on (0 after the
//   last). HostPdfObjectGetDirect follows a reference (any other object is
//   answered as it is).
// - HostFontLoadFromDict answers the font of a font dictionary, counted: each
//   load is the plug-in's until one HostFontRelease gives it back, and one
//   left at the plug-in's exit is reported. Releasing a font that was not
//   loaded (or more often than loaded) is a fault. HostFontIsEmbedded and
//   HostFontIsSymbolic answer the font's flags; HostFontGetFamilyName writes
//   the font's name without a subset tag into the byte string and answers
//   its length. HostFontGetSubstFont answers, for a font that is not
//   embedded, the system face it is shown with (0 for an embedded one), and
//   HostFontGetCharset that face's charset. HostFontGetCIDFont answers a
//   composite font's descendant (0 for a simple font), and
//   HostFontEncodingGetCharset the charset of its character collection.
// - Text objects hold items: a code of their font with a kerning (thousandths
//   of the font size, taken from the advance after the code), or a kerning
//   alone, whose code HostTextObjectGetCharInfo answers as -1.
//   HostTextObjectCountChars counts the items; HostTextObjectGetCharInfo
//   leaves *code and *kerning as they were for an index outside them.
//   HostTextObjectSetText replaces every item with one per code, each with
//   its kerning (all 0 without a kerning list); a code the font cannot hold
//   (above 255 for a simple font, above 65535 for a composite one) or a
//   count beyond kMostTextObjectCodes (65536: a text object holds no more)
//   is refused whole, the items left as they were. The object's box follows
//   its items, font and text state at once.
// - HostTextStateGetFont answers the font the state holds, the handle
//   HostTextStateSetFont was given (a font of the host's, or of a PDF
//   document) while that handle lives; the codes are kept as they were, so
//   the caller re-codes them (HostTextObjectSetText) for the new font.
// - HostByteStringGetBytes answers the string's bytes and writes their count
//   to *length; they stay valid until the string changes or is destroyed.
//   HostByteStringFromWide makes a byte string of the plug-in's holding the
//   `length` bytes given (the bytes of a wide text or of encoded codes, zeros
//   included), given back with HostByteStringDestroy. HostByteStringToWide
//   reads the bytes in the system's ANSI code page into the wide string and
//   answers its length.
// - Text drawing: HostRenderOptionsNew makes render options of the plug-in's
//   until HostRenderOptionsRelease; SetFlag adds flag bits and SetMode sets
//   the mode, both kept and logged with each text drawn (the host draws
//   alike for every value). HostRenderDrawText draws the codes of the
//   encoded text (HostFontEncodeCharCode's bytes) in the font at the size:
//   the first glyph's origin at the device point (x, y), the glyphs laid out
//   by their advances in a text space that the matrix's a, b, c, d map to the
//   device (its e, f are not used); each glyph filled in fill_argb and
//   stroked in stroke_argb, alpha 0 leaving either out, the stroke the
//   state's line width in device pixels wide (0: one pixel). It answers 1,
//   0 when it drew nothing (no font, no device, an empty text). Vertical
//   fonts lay out down the y axis, one em a glyph. Options may be null.
// - HostFontGetGlyphPath answers a new path of the plug-in's
//   (HostPathDestroy) with the outline of the glyph the code selects, at a
//   font size of 1 (one em is one unit), origin at (0, 0), curves as
//   Bezier points (flag 4); a path without points for a glyph without ink,
//   null when the font has no glyph for the code. The flags word is 0.
// - HostBitmapGetPitch answers the bytes of one row of the bitmap (its
//   width times the bytes of a pixel, no padding, except formats 1, 8 and
//   257, whose rows are padded to 4 bytes); HostBitmapGetBuffer its
//   rows, top first, pitch bytes apart, as drawn so far and valid until the
//   next drawing.

// - Bitmap formats beyond the device formats: 1 and 257 (a bit a pixel, the
//   high bit first), 8 (a byte a pixel); their palettes are 0xAARRGGBB
//   entries. HostBitmapGetPalette answers the entries and writes their count,
//   null without a palette; HostBitmapSetPalette copies at most 256 entries
//   (0 entries: none). HostBitmapCloneConvert (flags 0) answers a new bitmap
//   of the plug-in's in the format, HostBitmapConvertFormat converts in place;
//   both by hostsim/README.md's rules, 0 or null for an unknown format or a
//   device's bitmap. HostBitmapGetBpp answers bits a pixel; HostBitmapGetPixel
//   the stored value (an index, a bit, a byte, 0x00RRGGBB, 0xAARRGGBB), 0
//   outside. HostBitmapSetAlphaFromMask writes a mask's bytes (264, the same
//   size) into an ARGB bitmap's alpha. HostBitmapDeviceAttach makes a bitmap
//   device without a bitmap draw into a bitmap of the plug-in's (24, 32, 264
//   or 544) until HostBitmapDeviceDestroy; the bitmap stays the plug-in's
//   and cannot be destroyed meanwhile. Paths filled or stroked with an
//   opaque colour into a mask (264) are not anti-aliased: a pixel is filled
//   when its centre is inside by the fill mode, stroked when its centre lies
//   within half the line width (at least half a pixel) of the outline.
// - HostPathGetPointX, Y and Flag read one point of a path; 0 outside.
// - Page images: HostImageObjectGetImage answers the image of an image
//   object (the host's, living as long as the object; null for another
//   type). HostImageGetDict answers the image's dictionary, whose "Filter"
//   entry HostPdfDictGetElement answers as it stands (a name or an array).
//   HostPdfObjectGetType answers 1 boolean, 2 number, 3 string, 4 name,
//   5 array, 6 dictionary, 7 stream, 8 null, 9 reference (0 for none);
//   HostPdfObjectGetName and HostPdfArrayGetName write a name's text into
//   the byte string and answer 1, 0 for what is not a name.
//   HostByteStringAssign sets a string's bytes; HostByteStringEqual answers
//   whether two strings hold the same bytes.
//   HostImageLoadBitmap answers a bitmap of the plug-in's in the image's own
//   format and writes its 8-bit mask (the plug-in's, null without one) and
//   the load value (0); images with a JBIG2Decode filter decode only
//   progressively, and it answers null for them. HostImageStartLoadBitmap
//   (the five options 0) decodes the image and answers 1, 0 when it cannot;
//   HostImageGetLoadedBitmap and ...Mask then hand the results over once (the
//   plug-in's from then on; null after, or for none) and
//   HostImageGetMatteColor answers the load value (0).

// - Image files (238): HostFileReadOpen reads a whole file (UTF-16 path, at
//   most 256 MiB) into a read stream of the plug-in's, given back with
//   HostFileReadRelease; null when it cannot be read. HostBitmapLoadImage
//   decodes such a stream, and HostBitmapIOLoadFile a file, through the
//   codec module set (BMP, JPEG, PNG, GIF's first frame, TIFF's first
//   page; anything else, an icon too, is refused with null) into a bitmap
//   of the plug-in's. HostImageInfoLoad gives the image attributes of a
//   stream's image (frame 0), null when it cannot be decoded;
//   GetXResolution, GetYResolution and GetResolutionUnit answer them as the
//   codec gives them (unit 0 none, 1 inch, 2 centimetre, 3 metre);
//   GetTag answers 1 and the value of TIFF tag 282, 283 or 296 that the
//   file holds, 0 for any other. HostBitmapIOSaveDib writes a 24- or 32-bit
//   bitmap of the plug-in's as a packed DIB (a 40-byte BI_RGB header,
//   bottom-up rows padded to 4 bytes) into the byte string; 0 for other
//   formats.
// - The image editor's ribbon: HostRibbonBarAddCategory adds a context
//   category of the plug-in's (hidden until shown) under a context number,
//   null when the name is taken; HostRibbonBarShowCategory shows the
//   categories of that number and brings the first forward;
//   HostRibbonCategorySetVisible shows or hides one (a hidden one in front
//   gives way to the first category). HostRibbonBarFindQuickAccessElement
//   answers an element of the quick-access bar by name (the reserved words
//   are 0). HostRibbonElementGetChild answers null outside the children;
//   HostRibbonElementGetClientData the client data, null without any.
//   HostRibbonElementSetDropDownProc sets the procedure of the element's
//   drop-down part (called with the client data and the screen point).
//   HostRibbonElementSetStyle keeps the style words and answers 1;
//   HostRibbonElementOp20 keeps a copy of the element's second image and
//   writes 0 to both out words. HostRibbonButtonSetWindow shows the
//   plug-in's window as the button's drop-down (null: none); the window
//   stays the plug-in's. HostRibbonGalleryAddGroupImage appends an item with
//   a copy of the image to the group (made when absent); SetItem,
//   SetItemData and GetItemData answer 0 for an unknown group or item.
//   HostRibbonColorButtonFromElement answers the element itself when it is
//   a colour button, else 0; its colour is a COLORREF (0x00BBGGRR), and the
//   other colour-button calls keep what the drop-down shows.

// The most items a text object holds.
inline constexpr size_t kMostTextObjectCodes = 65536;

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
