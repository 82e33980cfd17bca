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
//   upward, selectors from 0: 200 wide strings, 201 byte-string arrays,
//   202 property panel.
// Documented categories: 1 matrices, 2 bitmaps, 17 byte strings, 19 tools,
// 20 application, 21 language, 23 toolbar buttons, 24 toolbars, 26 documents,
// 27 menu bar, 28 menus, 29 menu items, 30 user interface, 31 document views,
// 32 page views, 73 page content, 76 paths, 77 clip paths, 78 colour state,
// 80 general state, 81 graphic state, 82 page objects, 84 path objects,
// 86 shading objects, 95 render devices, 96 bitmap devices, 97 Windows
// devices, 107 colour spaces, 151-154 and 162 ribbon, 170 format bar.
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
  /* 2 bitmaps */                                                                                               \
  X(HostBitmapDestroy, 2, 2, void(ZPD_Bitmap bitmap))                                                           \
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
  X(HostAppRegisterObjectHandler, 20, 100, int(const ObjectHandlerCallbacks* callbacks))                        \
  X(HostAppRegisterCaptureHandler, 20, 101, int(const CaptureHandlerCallbacks* callbacks))                      \
  X(HostAppRegisterAppEventHandler, 20, 102, int(const AppEventCallbacks* callbacks))                           \
  /* 23 toolbar buttons */                                                                                      \
  X(HostToolButtonRelease, 23, 1, void(ZPD_ToolButton button))                                                  \
  /* 24 toolbars */                                                                                             \
  X(HostToolbarRelease, 24, 2, void(ZPD_Toolbar toolbar))                                                       \
  X(HostToolbarCountButtons, 24, 4, int32_t(ZPD_Toolbar toolbar))                                               \
  X(HostToolbarGetButton, 24, 5, ZPD_ToolButton(ZPD_Toolbar toolbar, int32_t index))                            \
  /* 26 documents */                                                                                            \
  X(HostDocIsReadOnly, 26, 46, int(ZPD_Document document))                                                      \
  X(HostDocCheckPermission, 26, 66, int(ZPD_Document document, uint32_t permission))                            \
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
  /* 73 page content */                                                                                         \
  X(HostPageGetHeadPosition, 73, 6, ZPD_Position(ZPD_Page page))                                                \
  X(HostPageGetNextObject, 73, 8, ZPD_PageObject(ZPD_Page page, ZPD_Position* position))                        \
  X(HostPageGetObjectAt, 73, 10, ZPD_PageObject(ZPD_Page page, ZPD_Position position))                          \
  /* 82 page objects */                                                                                         \
  X(HostPageObjectGetType, 82, 11, int32_t(ZPD_PageObject object))                                              \
  /* 200 wide strings */                                                                                        \
  X(HostWideStringSet, 200, 2, int(ZPD_WideString string, const char16_t* text))                                \
  /* 201 byte-string arrays */                                                                                  \
  X(HostByteStringArrayAdd, 201, 2, int(ZPD_ByteStringArray array, const char* bytes, int32_t length))          \
  /* 202 property panel */                                                                                      \
  X(HostPropertyPanelGet, 202, 0, ZPD_PropertyPanel())                                                          \
  X(HostPropertyPanelRegisterProvider, 202, 1,                                                                  \
    int(ZPD_PropertyPanel panel, int32_t provider_id, int32_t flags, const PropertyProviderCallbacks* provider, \
        const PropertyProviderRelease* release))                                                                \
  X(HostPropertyPanelAddPage, 202, 2, int(ZPD_PropertyPanel panel, const PropertyPageCallbacks* page))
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
