/*
 * Supplies the enabled, checked and execute procedures the host calls for the plug-in's ribbon
 * elements and classic menu items, plus the tables and client-data helpers they use. Nearly every
 * procedure ignores its client data and acts on the single application object: its selection,
 * select tool, type filter, path module and current page view. List and gallery commands read the
 * chosen item back from the host's ribbon by element name, then map it through a table to a width,
 * dash pattern or shape kind.
 */
#include "pagewright/shell/ribbon_commands.h"

#include <cmath>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/editor_handlers.h"
#include "pagewright/shell/number_dialog.h"
#include "pagewright/shell/object_handler.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_arrangement.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/selection_transforms.h"
#include "pagewright/shell/service_object.h"

namespace pagewright {
namespace {

constexpr char kObjectFormatCategory[] = "Ribbon_Category_ObjectFormat";
constexpr char kShapePanel[] = "Edit_Panel_Shape";
constexpr char kLineWidthList[] = "Edit_Panel_LineWidth";
constexpr char kLineStyleGallery[] = "Edit_Panel_LineStyle";
constexpr char kClippingPanel[] = "Edit_Panel_Clipping";
constexpr char kClippingGallery[] = "Edit_Panel_AddClipping_Shapes";
constexpr char kPathToolName[] = "Pagewright_PathTool";
constexpr char kClipPathToolName[] = "Pagewright_ClipPathTool";
constexpr char kDrawPathToolName[] = "Pagewright_DrawPathTool";

constexpr uint32_t kMiterLimitTitle = 49045;
constexpr uint32_t kShearTitle = 49044;

// Every procedure acts on the one application object, whatever the client
// data holds.
CPagewrightApp& TheApp() { return App(); }

// A tool looked up by name; a name the host does not know gives none, which
// matches no active tool.
bool IsActiveToolNamed(ZPD_Tool active, const char* name) {
  if (active == nullptr) return false;
  const ZPD_Tool tool = HostAppGetToolByName(name);
  return tool != nullptr && tool == active;
}

// No tool is active, or the select tool is.
bool SelectToolOrNone(const CPagewrightApp& app) {
  const ZPD_Tool active = HostAppGetActiveTool();
  return active == nullptr || (app.select_tool != nullptr && active == app.select_tool);
}

bool ObjectHasClipPaths(ZPD_PageObject object) {
  // Both tests are needed: an object flagged as clipped whose clip path counts no paths is treated
  // as unclipped.
  if (object == nullptr || HostPageObjectHasClipPath(object) == 0) return false;
  const ZPD_ClipPath clip = HostPageObjectGetClipPath(object);
  return clip != nullptr && HostClipPathCountPaths(clip) > 0;
}

// The item selected in a list or gallery element, -1 for none.
int32_t SelectedItem(ZPD_RibbonElement element, bool list) {
  if (element == nullptr) return -1;
  int32_t item = -1;
  const int found = list ? HostRibbonListGetSelection(element, nullptr, &item)
                         : HostRibbonGalleryGetSelection(element, nullptr, &item);
  // The item is used only when the host reports a selection; otherwise -1 comes back, whatever the
  // host wrote into item.
  return found != 0 ? item : -1;
}

ZPD_PageObject FirstSelected(const CPagewrightApp& app) {
  // "First" is the front of app.selection; an empty selection gives null, which the callers here
  // check before use.
  return app.selection.empty() ? nullptr : app.selection.front();
}

// The number dialog over the current page view: 1 with the value on OK.
bool AskNumber(CPagewrightApp* app, uint32_t title_id, const char16_t* unit, double low, double high,
               double start, double* value) {
  // Without a page view to own the window or a service object to load the title, no dialog opens
  // and the command does nothing.
  if (app->current_page_view == nullptr || app->GetServiceObject() == nullptr) return false;
  std::u16string title;
  app->GetServiceObject()->LoadString(&title, title_id);
  CPW_NumberDlg dialog(HostPageViewGetWindow(app->current_page_view), title, unit);
  // Both limits hold negatives for shear; the miter limit starts at 0.
  dialog.SetAllowNegative(low < 0 ? 1 : 0);
  dialog.SetMinimum(low);
  dialog.SetMaximum(high);
  dialog.value = start;
  if (dialog.DoModal() != 1) return false;
  *value = dialog.value;
  return true;
}

// One instantiation per constant lets each checked procedure below be a plain function; the item
// is checked only when the common value equals the constant exactly.
template <int32_t kCap>
int IsLineCap() {
  return GetCommonLineCap(TheApp()) == kCap ? 1 : 0;
}
template <int32_t kJoin>
int IsLineJoin() {
  return GetCommonLineJoin(TheApp()) == kJoin ? 1 : 0;
}

// Each instantiation is a plain execute procedure for one shape kind, as DrawShapeCommand hands
// out function pointers; without a path module the button does nothing.
template <int32_t kKind>
void DrawShape(void* /*data*/) {
  CPagewrightApp& app = TheApp();
  if (app.path_module != nullptr) app.path_module->OnToolRequest(kDrawPathToolName, kKind);
}

}  // namespace

// Example: item 3 gives {4, 3, 2, 3}, item 5 gives {8, 4, 4, 4}, and item 6 gives false with an
// empty vector.
bool DashPatternOfItem(int32_t index, std::vector<float>* dashes) {
  static const std::vector<float> kPatterns[] = {{2, 2}, {3, 3}, {4, 4}, {4, 3, 2, 3}, {4, 3, 16, 3}, {8, 4, 4, 4}};
  dashes->clear();
  if (index < 0) return true;
  if (static_cast<size_t>(index) >= std::size(kPatterns)) return false;
  *dashes = kPatterns[index];
  return true;
}

// Ribbon and classic lists order the first three shapes differently: ribbon item 0 is kind 2,
// classic item 0 is kind 1; items 3 to 5 agree.
int32_t RibbonClipShapeKind(int32_t index) {
  static constexpr int32_t kKinds[] = {2, 3, 1, 5, 7, 8};
  return index >= 0 && index < 6 ? kKinds[index] : index;
}

int32_t ClassicClipShapeKind(int32_t index) {
  static constexpr int32_t kKinds[] = {1, 3, 2, 5, 7, 8};
  return index >= 0 && index < 6 ? kKinds[index] : index;
}

// Each allocator pairs with its own Free function, since each deletes through its own type.
int32_t* NewTypeFilterData(int32_t filter) { return new int32_t(filter); }
void FreeTypeFilterData(void* data) { delete static_cast<int32_t*>(data); }
ClipShapeRecord* NewClipShapeRecord(CPagewrightApp* app, int32_t index) { return new ClipShapeRecord{app, index}; }
void FreeClipShapeRecord(void* data) { delete static_cast<ClipShapeRecord*>(data); }

// A failed step ends the chain in null, which SelectedItem turns into -1; only the Object Format
// category's shape panel is searched.
ZPD_RibbonElement FindShapePanelElement(const char* name) {
  const ZPD_RibbonBar bar = HostAppGetRibbonBar();
  const ZPD_RibbonCategory category = bar != nullptr ? HostRibbonBarFindCategory(bar, kObjectFormatCategory) : nullptr;
  const ZPD_RibbonPanel panel = category != nullptr ? HostRibbonCategoryFindPanel(category, kShapePanel) : nullptr;
  return panel != nullptr ? HostRibbonPanelFindElement(panel, name) : nullptr;
}

// ---- Enabled procedures

int IsDocumentEditable(void* /*data*/) {
  const ZPD_Document document = HostAppGetActiveDocument();
  // No active document disables the item; otherwise it must be writable and pass the host
  // permission check with flag 8.
  return document != nullptr && HostDocIsReadOnly(document) == 0 && HostDocCheckPermission(document, 8) != 0 ? 1 : 0;
}

int IsPathToolActive(void* /*data*/) { return IsActiveToolNamed(HostAppGetActiveTool(), kPathToolName) ? 1 : 0; }

int IsPathSelectionEditable(void* /*data*/) {
  const CPagewrightApp& app = TheApp();
  return SelectToolOrNone(app) && app.GetSelectionType() == kPageObjectPath ? 1 : 0;
}

int HasSelectionToTransform(void* /*data*/) {
  const CPagewrightApp& app = TheApp();
  return SelectToolOrNone(app) && app.GetSelectionCount() > 0 ? 1 : 0;
}

int HasClippedSelection(void* /*data*/) {
  const CPagewrightApp& app = TheApp();
  // Exactly one object must be selected, and it must carry at least one clip path.
  return SelectToolOrNone(app) && app.GetSelectionCount() == 1 && ObjectHasClipPaths(FirstSelected(app)) ? 1 : 0;
}

// Unlike the SelectToolOrNone checks, no active tool disables this; the select tool needs exactly
// one selected object, the clip-path tool needs none, and other tools disable it.
int CanAddClipping(void* data) {
  if (IsDocumentEditable(data) == 0) return 0;
  const CPagewrightApp& app = TheApp();
  const ZPD_Tool active = HostAppGetActiveTool();
  if (active == nullptr) return 0;
  if (app.select_tool != nullptr && active == app.select_tool) return app.GetSelectionCount() == 1 ? 1 : 0;
  return IsActiveToolNamed(active, kClipPathToolName) ? 1 : 0;
}

int CanSendBackProc(void* /*data*/) { return CanSendSelectionBack(&TheApp()); }
int CanBringForwardProc(void* /*data*/) { return CanBringSelectionForward(&TheApp()); }
int IsPathSelection(void* /*data*/) { return TheApp().GetSelectionType() == kPageObjectPath ? 1 : 0; }

// ---- Checked procedures

int IsEditObjectsChecked(void* data) {
  const ZPD_Tool active = HostAppGetActiveTool();
  bool editing = false;
  // The item counts as editing while any of these six tools is active.
  for (const char* name : {"Pagewright_SelectTool", "Pagewright_TextTool", "Pagewright_ImageTool", kPathToolName,
                           "Pagewright_ShadingTool", kClipPathToolName}) {
    editing = editing || IsActiveToolNamed(active, name);
  }
  if (!editing) return 0;
  // Null data is checked for any of these tools; otherwise the stored filter must equal the app's,
  // so data holding 2 checks only while type_filter is 2.
  return data == nullptr || TheApp().type_filter == *static_cast<const int32_t*>(data) ? 1 : 0;
}

// These constants must match the values the OnLineCap and OnLineJoin setters pass, or the checked
// state would not follow the command.
int IsLineCapSquare(void*) { return IsLineCap<2>(); }
int IsLineCapRound(void*) { return IsLineCap<1>(); }
int IsLineCapFlat(void*) { return IsLineCap<0>(); }
int IsLineJoinRound(void*) { return IsLineJoin<1>(); }
int IsLineJoinBevel(void*) { return IsLineJoin<2>(); }
int IsLineJoinMiter(void*) { return IsLineJoin<0>(); }
int ReturnsZero(void*) { return 0; }

// ---- Commands

void EditObjectsWithFilter(CPagewrightApp* app, const int32_t* filter) {
  HostAppSetActiveTool(HostAppGetToolByName(kSelectToolName), 1);
  if (filter == nullptr) return;
  const int32_t value = *filter;
  // Any other value, such as 0 or 5, falls back to -1.
  app->type_filter = value == -1 || value == 1 || value == 2 || value == 3 ? value : -1;
}

void OnEditObjectsExecute(void* data) { EditObjectsWithFilter(&TheApp(), static_cast<const int32_t*>(data)); }

ExecuteProc DrawShapeCommand(int32_t kind) {
  static constexpr ExecuteProc kCommands[] = {&DrawShape<0>, &DrawShape<1>, &DrawShape<2>, &DrawShape<3>, &DrawShape<4>,
                                              &DrawShape<5>, &DrawShape<6>, &DrawShape<7>, &DrawShape<8>};
  return kind >= 0 && kind < 9 ? kCommands[kind] : nullptr;
}

void OnLineWidthExecute(void* /*data*/) {
  const int32_t item = SelectedItem(FindShapePanelElement(kLineWidthList), true);
  // Item 0 is "Mixed"; an item past the table changes nothing.
  if (item < 1 || item > kLineWidthCount) return;
  // Item 1 maps to kLineWidths[0], 0.1, and item 13 to kLineWidths[12], 8.0.
  SetLineWidth(&TheApp(), kLineWidths[item - 1], 1);
}

void OnLineStyleExecute(void* /*data*/) {
  std::vector<float> dashes;
  // No gallery selection gives -1 and so applies the solid line; an item past the six patterns
  // changes nothing.
  if (!DashPatternOfItem(SelectedItem(FindShapePanelElement(kLineStyleGallery), false), &dashes)) return;
  SetDashArray(&TheApp(), dashes, 1);
}

void OnMiterLimitExecute(void* /*data*/) {
  CPagewrightApp& app = TheApp();
  double value = 0;
  // The dialog opens on the current common miter limit, within 0 to 1000 and with no unit.
  if (!AskNumber(&app, kMiterLimitTitle, u"", 0, 1000, GetCommonMiterLimit(app), &value)) return;
  // std::trunc drops the fraction before applying: 4.7 becomes 4.
  SetMiterLimit(&app, static_cast<float>(std::trunc(value)), 1);
}

void OnShearExecute(void* /*data*/) {
  CPagewrightApp& app = TheApp();
  double value = 0;
  // The shear dialog always starts at 0, not at any current shear.
  if (!AskNumber(&app, kShearTitle, u"degrees", -89, 89, 0, &value)) return;
  // The cast drops the fraction of the degrees, so 30.6 shears by 30 degrees.
  ShearSelection(&app, ShearDegreesToRadians(static_cast<int32_t>(value)));
}

void OnRotateClockwiseExecute(void* /*data*/) { RotateSelection(&TheApp(), -kQuarterTurn); }
void OnRotateCounterClockwiseExecute(void* /*data*/) { RotateSelection(&TheApp(), kQuarterTurn); }
void OnSendToBackExecute(void* /*data*/) { SendSelectionToBack(&TheApp()); }
void OnBringToFrontExecute(void* /*data*/) { BringSelectionToFront(&TheApp()); }

void AddClippingOfKind(CPagewrightApp* app, int32_t kind) {
  if (kind < 0 || kind > 8) return;
  const ZPD_Tool active = HostAppGetActiveTool();
  // Requiring a non-null active tool keeps a null select_tool from matching; with the select tool
  // the shape goes onto the first selected object with flag 1 and the kind.
  if (active != nullptr && active == app->select_tool) {
    if (ZPD_PageObject object = FirstSelected(*app)) {
      EditClipPathWithTool(app, app->current_page_view, object, DevicePoint{0, 0}, 1, kind);
    }
  } else if (IsActiveToolNamed(active, kClipPathToolName) && app->path_module != nullptr) {
    app->path_module->OnToolRequest(kDrawPathToolName, kind);
  }
}

void OnAddClippingExecute(void* data) {
  CPagewrightApp& app = TheApp();
  int32_t kind = -1;
  // The gallery is looked up in whatever category is shown, not a fixed one; a missing bar, panel,
  // gallery or selection does nothing.
  if (HostAppIsRibbonMode() != 0) {
    const ZPD_RibbonBar bar = HostAppGetRibbonBar();
    const ZPD_RibbonCategory shown = bar != nullptr ? HostRibbonBarGetActiveCategory(bar) : nullptr;
    const ZPD_RibbonPanel panel = shown != nullptr ? HostRibbonCategoryFindPanel(shown, kClippingPanel) : nullptr;
    const ZPD_RibbonElement gallery = panel != nullptr ? HostRibbonPanelFindElement(panel, kClippingGallery) : nullptr;
    const int32_t index = SelectedItem(gallery, false);
    if (index < 0) return;
    kind = RibbonClipShapeKind(index);
  } else {
    // Classic items carry their index in a ClipShapeRecord; null data does nothing.
    if (data == nullptr) return;
    kind = ClassicClipShapeKind(static_cast<const ClipShapeRecord*>(data)->index);
  }
  AddClippingOfKind(&app, kind);
}

void OnEditClippingExecute(void* /*data*/) {
  CPagewrightApp& app = TheApp();
  if (ZPD_PageObject object = FirstSelected(app)) {
    // Same call as AddClippingOfKind's select-tool case, but with flag 0 and kind 0.
    EditClipPathWithTool(&app, app.current_page_view, object, DevicePoint{0, 0}, 0, 0);
  }
}

void OnClearClippingExecute(void* /*data*/) { RemoveClipPaths(&TheApp()); }

void OnLineCapSquare(void*) { SetLineCap(&TheApp(), 2, 1); }
void OnLineCapRound(void*) { SetLineCap(&TheApp(), 1, 1); }
void OnLineCapFlat(void*) { SetLineCap(&TheApp(), 0, 1); }
void OnLineJoinRound(void*) { SetLineJoin(&TheApp(), 1, 1); }
void OnLineJoinBevel(void*) { SetLineJoin(&TheApp(), 2, 1); }
void OnLineJoinMiter(void*) { SetLineJoin(&TheApp(), 0, 1); }

}  // namespace pagewright
