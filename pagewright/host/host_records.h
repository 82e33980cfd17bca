// Records the plug-in hands to the host: handler tables and the undo hand-over.
//
// Layout rules, shared by both sides:
// - every slot is one pointer-sized word, in the order given by the word numbers
//   below (word 0 first), with no padding;
// - word 0 holds the record's size in bytes (sizeof), word 1 the owner that the
//   host passes back as the first argument of every callback;
// - records are zero-filled before they are filled; a word left 0 has no
//   callback, and the host skips it.
// In a 32-bit build the sizes are the ones the host documents (92 bytes for
// ToolCallbacks and so on); static_asserts below hold the word counts.
//
// Slots whose meaning the host defines but no caller relies on are named
// ReservedN after their word number; the plug-in fills them with the shared
// stubs of host_stubs.h or leaves them 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pagewright/host/host_types.h"

// Native drawing surface the host paints a page view on.
ZPD_DECLARE_HANDLE(ZPD_DeviceContext);

// Mouse events over empty page area: (owner, page view, key-state flags, x, y),
// x and y in device pixels of the page view's window.
using ToolMouseFn = int (*)(void* owner, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
// Key and character events: (owner, virtual key or character, repeat count, flags).
using ToolKeyFn = int (*)(void* owner, uint32_t key, uint32_t repeat, uint32_t flags);
// Mouse events over a page object: as ToolMouseFn with the object under the
// pointer (or none) after the page view.
using ObjectMouseFn = int (*)(void* owner, ZPD_PageView view, ZPD_PageObject object, uint32_t flags, int32_t x,
                              int32_t y);
// Key events of a selection handler; the key code is the fourth argument.
using SelectionKeyFn = int (*)(void* owner, ZPD_DocView view, uint32_t repeat, uint32_t key, uint32_t flags);

// Procedures of ribbon elements, menu items and toolbar buttons: the host
// calls each with the client data set on the element (null without any).
using ExecuteProc = void (*)(void* data);
// Enabled and checked states: 0 or 1.
using StateProc = int (*)(void* data);
// Frees client data once the host drops the last element holding it.
using FreeProc = void (*)(void* data);
// A drop-down opened at a screen point; answers 1 when it was handled.
using DropDownProc = int (*)(void* data, int32_t x, int32_t y);
// Called before the host saves or closes the document it was set for.
using DocumentCallbackProc = void (*)(void* data);

struct ToolCallbacks {
  uintptr_t size;                    // 0
  void* owner;                       // 1
  int (*Reserved2)(void* owner);     // 2
  int (*Reserved3)(void* owner);     // 3
  void (*OnActivate)(void* owner);   // 4
  int (*OnDeactivate)(void* owner);  // 5
  ToolKeyFn OnKeyDown;               // 6
  ToolKeyFn OnKeyUp;                 // 7
  ToolKeyFn OnChar;                  // 8
  void (*Reserved9)(void* owner);    // 9
  int (*IsAvailable)(void* owner);   // 10
  ToolMouseFn OnLButtonDown;         // 11
  ToolMouseFn OnLButtonUp;           // 12
  ToolMouseFn OnLButtonDblClk;       // 13
  ToolMouseFn OnMouseMove;           // 14
  ToolMouseFn OnRButtonDown;         // 15
  ToolMouseFn OnContextMenu;         // 16
  int (*Reserved17)(void* owner);    // 17
  int (*IsBusy)(void* owner);        // 18
  int (*Reserved19)(void* owner);    // 19
  int (*IsTracking)(void* owner);    // 20
  int (*Reserved21)(void* owner);    // 21
  int (*Reserved22)(void* owner);    // 22
};

struct ObjectHandlerCallbacks {
  uintptr_t size;                                                                  // 0
  void* owner;                                                                     // 1
  const char* (*GetName)(void* owner);                                             // 2
  ZPD_PageObject (*FindAt)(void* owner, ZPD_PageView view, int32_t x, int32_t y);  // 3
  ObjectMouseFn OnLButtonDown;                                                     // 4
  ObjectMouseFn OnLButtonUp;                                                       // 5
  ObjectMouseFn OnLButtonDblClk;                                                   // 6
  ObjectMouseFn OnMouseMove;                                                       // 7
  ObjectMouseFn OnRButtonDown;                                                     // 8
  ObjectMouseFn OnRButtonUp;                                                       // 9
  int (*IsTracking)(void* owner);                                                  // 10
  int (*HideTip)(void* owner, ZPD_PageView view);                                  // 11
  void (*Reserved12)(void* owner);                                                 // 12
  void (*Reserved13)(void* owner);                                                 // 13
};

// While a handler holds the mouse capture, the host sends it the mouse events.
struct CaptureHandlerCallbacks {
  uintptr_t size;                       // 0
  void* owner;                          // 1
  const char* (*GetName)(void* owner);  // 2
  void (*Reserved3)(void* owner);       // 3
  void (*Reserved4)(void* owner);       // 4
  ObjectMouseFn OnLButtonDown;          // 5
  ObjectMouseFn OnLButtonUp;            // 6
  ObjectMouseFn OnLButtonDblClk;        // 7
  ObjectMouseFn OnMouseMove;            // 8
  ObjectMouseFn OnRButtonDown;          // 9
  ObjectMouseFn OnRButtonUp;            // 10
  int (*IsTracking)(void* owner);       // 11
};

// A selection the host's own commands (select all, delete, clipboard) act on.
// Each "Can" word answers whether the command after it is enabled.
struct SelectionHandlerCallbacks {
  uintptr_t size;                                     // 0
  void* owner;                                        // 1
  const char* (*GetName)(void* owner);                // 2
  int (*CanSelectAll)(void* owner);                   // 3
  void (*SelectAll)(void* owner);                     // 4
  int (*CanDelete)(void* owner);                      // 5
  void (*Delete)(void* owner);                        // 6
  int (*CanCopy)(void* owner);                        // 7
  void (*Copy)(void* owner);                          // 8
  int (*CanCut)(void* owner);                         // 9
  void (*Cut)(void* owner);                           // 10
  int (*CanPaste)(void* owner);                       // 11
  void (*Paste)(void* owner, ZPD_Document document);  // 12
  void (*Reserved13)(void* owner);                    // 13
  void (*Reserved14)(void* owner);                    // 14
  int (*Reserved15)(void* owner);                     // 15
  int (*Reserved16)(void* owner);                     // 16
  void (*Reserved17)(void* owner);                    // 17
  SelectionKeyFn OnKeyDown;                           // 18
  SelectionKeyFn OnKeyUp;                             // 19
  int (*Reserved20)(void* owner);                     // 20
  int (*IsBusy)(void* owner);                         // 21
  int (*CanSelectNone)(void* owner);                  // 22
  void (*SelectNone)(void* owner);                    // 23
};

// Notifications about documents and page views, and the paint hook.
struct PageViewHandlerCallbacks {
  uintptr_t size;                                                              // 0
  void* owner;                                                                 // 1
  HostFunction Reserved2_3[2];                                                 // 2, 3
  // Words 4, 6 and 8 may answer a handle (the active tool): a whole word.
  intptr_t (*OnDocumentActivated)(void* owner, ZPD_Document document);         // 4
  int (*OnDocumentWillClose)(void* owner, ZPD_Document document);              // 5
  intptr_t (*OnDocumentWillSave)(void* owner, ZPD_Document document);          // 6
  HostFunction Reserved7;                                                      // 7
  intptr_t (*OnDocumentPagesChanged)(void* owner, ZPD_Document document);      // 8
  HostFunction Reserved9_15[7];                                                // 9 to 15
  void (*OnDrawDocView)(void* owner, ZPD_DocView view, ZPD_DeviceContext dc);  // 16
  void (*OnPageViewsChanged)(void* owner);                                     // 17
  HostFunction Reserved18;                                                     // 18
  void (*OnZoomChanged)(void* owner);                                          // 19
  HostFunction Reserved20;                                                     // 20
  void (*OnRotationChanged)(void* owner);                                      // 21
  HostFunction Reserved22_34[13];                                              // 22 to 34
  // Before a save: 0 lets it go on.
  int (*OnDocumentQuerySave)(void* owner, ZPD_Document document);              // 35
  HostFunction Reserved36_39[4];                                               // 36 to 39
  int (*OnDocumentAboutToSave)(void* owner, ZPD_Document document);            // 40
};

// A provider of the host's property panel: what the panel shows pages for.
struct PropertyProviderCallbacks {
  uintptr_t size;                                               // 0
  void* owner;                                                  // 1
  ZPD_Document (*GetDocument)(void* owner);                     // 2
  int32_t (*CountObjects)(void* owner);                         // 3
  ZPD_PageObject (*GetObject)(void* owner, int32_t index);      // 4
  int (*GetTypeNames)(void* owner, ZPD_ByteStringArray names);  // 5
  int (*Reserved6)(void* owner);                                // 6
  int (*Reserved7)(void* owner);                                // 7
  int (*CanEdit)(void* owner);                                  // 8
  int (*GetTitle)(void* owner, ZPD_WideString title);           // 9
  int (*Reserved10)(void* owner);                               // 10
  void (*Reserved11)(void* owner);                              // 11
};

// Handed with a provider; the host calls Release when it drops the provider.
struct PropertyProviderRelease {
  uintptr_t size;                // 0
  void* owner;                   // 1
  void (*Release)(void* owner);  // 2
};

// One page of the property panel.
struct PropertyPageCallbacks {
  uintptr_t size;                                         // 0
  void* owner;                                            // 1
  void (*Reserved2)(void* owner);                         // 2
  int (*GetTitle)(void* owner, ZPD_WideString title);     // 3
  int (*GetId)(void* owner, ZPD_WideString id);           // 4
  int (*Reserved5)(void* owner);                          // 5
  int (*IsApplicable)(void* owner, int32_t provider_id);  // 6
  void (*Refresh)(void* owner);                           // 7
  ZPD_Window (*GetWindow)(void* owner);                   // 8
  int (*Reserved9)(void* owner);                          // 9
  int (*Create)(void* owner, ZPD_Window parent);          // 10
  int (*Reserved11)(void* owner);                         // 11
  HostFunction Reserved12;                                // 12
};

// Application events.
struct AppEventCallbacks {
  uintptr_t size;                            // 0
  void* owner;                               // 1
  HostFunction Reserved2_5[4];                            // 2 to 5
  // The host is about to destroy the object (a tool...).
  void (*OnObjectDestroying)(void* owner, void* object);  // 6
  HostFunction Reserved7_16[10];                          // 7 to 16
  int (*OnUserInterfaceReady)(void* owner);               // 17
};

// A view pane: a window of the plug-in's that a document shows in place of
// its page view (HostDocSetViewPane).
struct ViewPaneCallbacks {
  uintptr_t size;  // 0
  void* owner;     // 1
  void (*CreateWindow)(void* owner, ZPD_Document document, ZPD_Window pane);  // 2
  const char* (*GetName)(void* owner);                                         // 3
  HostFunction Reserved4_5[2];                                                 // 4, 5
  // phase -1 asks for the command's state, 0 runs it; 1 when handled.
  int (*OnCommand)(void* owner, ZPD_Document document, int32_t command, int32_t phase,
                   ZPD_CommandState state);                                                          // 6
  void (*Move)(void* owner, ZPD_Document document, int32_t x, int32_t y, int32_t width, int32_t height,
               int32_t repaint);                                                                     // 7
  int (*Reserved8)(void* owner);                                                                     // 8
  void (*OnZoom)(void* owner, ZPD_Document document, double zoom, int32_t flag);                     // 9
  HostFunction Reserved10;                                                                           // 10
  void (*Show)(void* owner, ZPD_Document document, int32_t show);                                    // 11
  HostFunction Reserved12;                                                                           // 12
  int (*Reserved13)(void* owner);                                                                    // 13
  HostFunction Reserved14;                                                                           // 14
  void (*Focus)(void* owner, ZPD_Document document);                                                 // 15
  int (*OnMouseWheel)(void* owner, ZPD_Document document, uint32_t key_flags, int32_t delta);        // 16
  HostFunction Reserved17;                                                                           // 17
};

// A docked panel of the plug-in's beside the document window, found by name.
struct PanelCallbacks {
  uintptr_t size;                                           // 0
  void* owner;                                              // 1
  const char* (*GetName)(void* owner);                      // 2: none for no panel
  const char16_t* (*GetTitle)(void* owner);                 // 3
  const char16_t* (*GetCaption)(void* owner);               // 4
  const char16_t* (*Reserved5)(void* owner);                // 5
  ZPD_Window (*Create)(void* owner, ZPD_Window host);       // 6
  int (*Reserved7)(void* owner);                            // 7
  int (*Reserved8)(void* owner);                            // 8
  void (*Resize)(void* owner, ZPD_Window host);             // 9
  void (*Destroy)(void* owner);                             // 10
  void (*Enable)(void* owner, int32_t shown);               // 11
};

// The client of the host's text-format bar: what the bar calls when the
// person uses one of its controls (colours as 0x00BBGGRR).
struct FormatBarCallbacks {
  uintptr_t size;                                                  // 0
  void* owner;                                                     // 1
  void (*OnFontName)(void* owner, const char16_t* name);           // 2
  void (*OnFontSize)(void* owner, float size);                     // 3
  void (*OnTextColor)(void* owner, uint32_t color);                // 4
  void (*OnStrokeColor)(void* owner, uint32_t color, float none);  // 5
  void (*OnFillColor)(void* owner, uint32_t color, float none);    // 6
  void (*OnBold)(void* owner, float bold);                         // 7
  void (*OnItalic)(void* owner, float italic);                     // 8
  void (*OnTextAlign)(void* owner, int32_t alignment);             // 9
  void (*OnCharSpace)(void* owner, float space);                   // 10
  void (*OnHorzScale)(void* owner, int32_t percent);               // 11
  void (*OnLineSpacing)(void* owner, float spacing);               // 12
  void (*OnUnderline)(void* owner, float on);                      // 13
  void (*OnStrikeOut)(void* owner, float on);                      // 14
  void (*OnSuperscript)(void* owner, float on);                    // 15
  void (*OnSubscript)(void* owner, float on);                      // 16
  void (*Reserved17_18[2])(void* owner);                           // 17, 18
  void (*OnWordSpace)(void* owner, float space);                   // 19
  void (*OnAlign)(void* owner, int32_t how);                       // 20
  void (*OnCenter)(void* owner, int32_t how);                      // 21
  void (*OnDistribute)(void* owner, int32_t how);                  // 22
  int (*IsArrangeEnabled)(void* owner, int32_t kind, int32_t* enabled);  // 23
  int (*IsEnabled24)(void* owner, int32_t* enabled);               // 24
  int (*IsEnabled25)(void* owner, int32_t* enabled);               // 25
};

// The client of the host's opacity control.
struct OpacityControlCallbacks {
  uintptr_t size;                                   // 0
  void* owner;                                      // 1
  void (*Reserved2)(void* owner);                   // 2
  void (*OnOpacity)(void* owner, int32_t percent);  // 3
  void (*Reserved4)(void* owner);                   // 4
  void (*Reserved5)(void* owner);                   // 5
};

// The undo hand-over: from the push on the host owns the item and calls Undo
// and Redo with it any number of times, then Release exactly once.
struct UndoItemCallbacks {
  uintptr_t size;               // 0
  void* item;                   // 1
  void (*Undo)(void* item);     // 2
  void (*Redo)(void* item);     // 3
  void (*Release)(void* item);  // 4
};

// A read stream over data the plug-in keeps: the host reads the data only
// through these callbacks and calls Release once when the stream goes.
struct FileReadCallbacks {
  uintptr_t size;                                                           // 0
  void* data;                                                               // 1
  int (*Read)(void* data, void* buffer, uint32_t offset, uint32_t count);  // 2
  uint32_t (*GetSize)(void* data);                                          // 3
  void (*Release)(void* data);                                              // 4
};

// Word counts of the host's documented sizes (bytes / 4 in a 32-bit build).
#define ZPD_RECORD_WORDS(type, words) \
  static_assert(sizeof(type) == (words) * sizeof(void*), #type " must be " #words " pointer-sized words")
ZPD_RECORD_WORDS(ToolCallbacks, 23);
ZPD_RECORD_WORDS(ObjectHandlerCallbacks, 14);
ZPD_RECORD_WORDS(CaptureHandlerCallbacks, 12);
ZPD_RECORD_WORDS(SelectionHandlerCallbacks, 24);
ZPD_RECORD_WORDS(PageViewHandlerCallbacks, 41);
ZPD_RECORD_WORDS(PropertyProviderCallbacks, 12);
ZPD_RECORD_WORDS(PropertyProviderRelease, 3);
ZPD_RECORD_WORDS(PropertyPageCallbacks, 13);
ZPD_RECORD_WORDS(AppEventCallbacks, 18);
ZPD_RECORD_WORDS(FormatBarCallbacks, 26);
ZPD_RECORD_WORDS(OpacityControlCallbacks, 6);
ZPD_RECORD_WORDS(UndoItemCallbacks, 5);
ZPD_RECORD_WORDS(ViewPaneCallbacks, 18);
ZPD_RECORD_WORDS(PanelCallbacks, 12);
ZPD_RECORD_WORDS(FileReadCallbacks, 5);
#undef ZPD_RECORD_WORDS

static_assert(offsetof(ToolCallbacks, IsTracking) == 20 * sizeof(void*));
static_assert(offsetof(ObjectHandlerCallbacks, HideTip) == 11 * sizeof(void*));
static_assert(offsetof(SelectionHandlerCallbacks, OnKeyDown) == 18 * sizeof(void*));
static_assert(offsetof(PageViewHandlerCallbacks, OnDrawDocView) == 16 * sizeof(void*));
static_assert(offsetof(PageViewHandlerCallbacks, OnRotationChanged) == 21 * sizeof(void*));
static_assert(offsetof(PropertyPageCallbacks, Create) == 10 * sizeof(void*));
static_assert(offsetof(FormatBarCallbacks, OnWordSpace) == 19 * sizeof(void*));
static_assert(offsetof(AppEventCallbacks, OnUserInterfaceReady) == 17 * sizeof(void*));

// Reads word `index` of a record as the host sees it.
inline uintptr_t RecordWord(const void* record, size_t index) {
  uintptr_t word;
  std::memcpy(&word, static_cast<const unsigned char*>(record) + index * sizeof(uintptr_t), sizeof word);
  return word;
}

// Reads word `index` of a record as a callback of type Fn.
template <class Fn>
Fn RecordCallback(const void* record, size_t index) {
  static_assert(sizeof(Fn) == sizeof(uintptr_t), "callback words are pointer-sized");
  Fn fn;
  std::memcpy(&fn, static_cast<const unsigned char*>(record) + index * sizeof(uintptr_t), sizeof fn);
  return fn;
}
