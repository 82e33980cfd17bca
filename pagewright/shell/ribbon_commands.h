// The commands behind the ribbon's elements and the classic menu items and
// toolbar buttons, with their enabled and checked procedures. Each takes the
// element's client data: the application object, an int type-filter value
// (the edit-objects items) or a clip-shape record (the classic clip submenu).
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

// Line widths offered by the width list (item i + 1) and the classic popup.
inline constexpr float kLineWidths[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f,
                                        2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr int32_t kLineWidthCount = static_cast<int32_t>(sizeof kLineWidths / sizeof kLineWidths[0]);

// The dash pattern of line-style gallery item `index`: false for an index
// outside the table (no selection, -1, gives the solid line: true, empty).
bool DashPatternOfItem(int32_t index, std::vector<float>* dashes);
// The shape kind of a clipping-gallery item (ribbon) or clip-submenu item
// (classic); an index outside 0 to 5 is passed on unchanged.
int32_t RibbonClipShapeKind(int32_t index);
int32_t ClassicClipShapeKind(int32_t index);

// Client data of the classic clip submenu's shape items.
struct ClipShapeRecord {
  CPagewrightApp* app;
  int32_t index;
};

// Client data the host frees with these.
int32_t* NewTypeFilterData(int32_t filter);
void FreeTypeFilterData(void* data);
ClipShapeRecord* NewClipShapeRecord(CPagewrightApp* app, int32_t index);
void FreeClipShapeRecord(void* data);

// ---- Enabled procedures
int IsDocumentEditable(void* data);
int IsPathToolActive(void* data);
int IsPathSelectionEditable(void* data);
int HasSelectionToTransform(void* data);
int HasClippedSelection(void* data);
int CanAddClipping(void* data);
int CanSendBackProc(void* data);
int CanBringForwardProc(void* data);
int IsPathSelection(void* data);

// ---- Checked procedures
int IsEditObjectsChecked(void* data);
int IsLineCapSquare(void* data);
int IsLineCapRound(void* data);
int IsLineCapFlat(void* data);
int IsLineJoinRound(void* data);
int IsLineJoinBevel(void* data);
int IsLineJoinMiter(void* data);
int ReturnsZero(void* data);

// ---- Commands
void OnEditObjectsExecute(void* data);
// Activates the select tool and sets the type filter to `filter` (values
// other than -1, 1, 2 and 3 become -1).
void EditObjectsWithFilter(CPagewrightApp* app, const int32_t* filter);
// The nine shape buttons, by kind 0 to 8.
ExecuteProc DrawShapeCommand(int32_t kind);
void OnLineWidthExecute(void* data);
void OnLineStyleExecute(void* data);
void OnMiterLimitExecute(void* data);
void OnShearExecute(void* data);
void OnRotateClockwiseExecute(void* data);
void OnRotateCounterClockwiseExecute(void* data);
void OnSendToBackExecute(void* data);
void OnBringToFrontExecute(void* data);
void OnAddClippingExecute(void* data);
void OnEditClippingExecute(void* data);
void OnClearClippingExecute(void* data);
void OnLineCapSquare(void* data);
void OnLineCapRound(void* data);
void OnLineCapFlat(void* data);
void OnLineJoinRound(void* data);
void OnLineJoinBevel(void* data);
void OnLineJoinMiter(void* data);

// Draws a clip shape of that kind over the selection (select tool) or adds
// it to the clip path being edited (clip-path tool); kinds outside 0 to 8
// do nothing.
void AddClippingOfKind(CPagewrightApp* app, int32_t kind);

// The ribbon's line-width list and line-style gallery, found by name.
ZPD_RibbonElement FindShapePanelElement(const char* name);

}  // namespace pagewright
