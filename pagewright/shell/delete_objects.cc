#include "pagewright/shell/delete_objects.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/undo_items.h"
#include "pagewright/text/text_preview.h"

namespace pagewright {
namespace {

struct Painting {
  int32_t stroke;
  int32_t fill_mode;
};

// How a path paints what the text's render mode painted: 0 fill, 1 stroke,
// 2 both; 3 (invisible) and the clipping modes paint nothing.
Painting PaintingOfRenderMode(int32_t mode) {
  switch (mode) {
    case 0: return Painting{0, 2};
    case 1: return Painting{1, 0};
    case 2: return Painting{1, 2};
    default: return Painting{0, 0};
  }
}

void PushRecord(CPagewrightApp* app, ZPD_PageView view, CPW_PageState* before, CPW_PageState* after, int32_t mode,
                uint32_t title_id) {
  auto* record = new (std::nothrow) CPWUndoItem(app, view, before, after, mode);
  const std::u16string title = app->LoadResourceString(title_id);
  PushUndoItem(HostPageViewGetDocument(view), title.c_str(), record);
}

}  // namespace

void DeleteSelectedObjects(CPagewrightApp* app) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return;
  auto before = std::make_unique<CPW_PageState>(*app);
  if (app->hover_object != nullptr && app->IsSelected(app->hover_object)) app->SetHoverObject(nullptr, nullptr);

  const ZPD_Page page = HostPageViewGetPage(view);
  std::vector<ZPD_Position> positions;
  bool has_text = false;
  for (ZPD_Position position = HostPageGetTailPosition(page); position != nullptr;) {
    const ZPD_Position here = position;
    const ZPD_PageObject object = HostPageGetPrevObject(page, &position);
    if (!app->IsSelected(object)) continue;
    positions.push_back(here);
    has_text = has_text || ContainsTextObject(object) != 0;
  }
  // Nothing selected stands on the view's page: a step would change nothing.
  if (positions.empty()) return;
  // Taken out top-most first; what leaves the page is freed once nothing
  // here refers to it (the undo record keeps clones of its own).
  std::vector<ZPD_PageObject> removed;
  for (ZPD_Position position : positions) {
    if (const ZPD_PageObject object = HostPageRemoveObject(page, position)) removed.push_back(object);
  }
  app->ClearSelection(false);
  app->OnSelectionChanged(0);
  app->SetFocusObject(nullptr, false);
  if (CAppEx* service = app->GetServiceObject()) service->SetTargetObject(nullptr);
  for (ZPD_PageObject object : removed) app->RetireObject(object);

  RefreshDocumentViews(view, nullptr);
  HostPageGenerateContent(page);
  HostDocSetChanged(HostPageViewGetDocument(view));
  if (has_text) HostPageViewInvalidate(view);
  auto after = std::make_unique<CPW_PageState>(*app);
  PushRecord(app, view, before.get(), after.get(), kUndoModeRemoved, kDeleteObjectsTitle);
  RefreshPropertyPanel();
}

void ConvertTextToShape(CPagewrightApp* app) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr) return;
  auto before = std::make_unique<CPW_PageState>(*app);
  const ZPD_Page page = HostPageViewGetPage(view);
  std::vector<ZPD_PageObject> converted;
  std::vector<ZPD_PageObject> made;
  // The step's after state is taken of the objects where the selected ones
  // stood, not of the selection: a shape of no points (a text of no glyphs)
  // cannot be selected and would be left out, so its undo would leave it.
  std::vector<ZPD_PageObject> placed;
  const std::vector<ZPD_PageObject> objects = app->selection;
  for (ZPD_PageObject object : objects) {
    const ZPD_Position position = FindObjectPosition(page, object);
    if (position == nullptr) continue;
    placed.push_back(object);
    const ZPD_PageObject path = TextObjectToPathObject(object);
    if (path == nullptr) continue;
    // A text that draws nothing stays a text the person can still reach.
    if (HostPathGetPointCount(HostPathObjectGetPath(path)) == 0) {
      HostPageObjectDestroy(path);
      continue;
    }
    HostPageInsertObject(page, position, path);
    HostPageRemoveObject(page, position);
    converted.push_back(object);
    made.push_back(path);
    placed.back() = path;
  }
  if (converted.empty()) return;
  for (ZPD_PageObject object : converted) app->RemoveFromSelection(object, true);
  for (ZPD_PageObject object : made) app->AddToSelection(object, true);
  app->OnSelectionChanged(0);
  for (ZPD_PageObject object : converted) app->RetireObject(object);

  HostPageViewInvalidate(view);
  HostPageGenerateContent(page);
  HostDocSetChanged(HostPageViewGetDocument(view));
  RefreshDocumentViews(view, nullptr);
  auto after = std::make_unique<CPW_PageState>(view, placed);
  PushRecord(app, view, before.get(), after.get(), kUndoModeChanged, kConvertTextTitle);
  RefreshPropertyPanel();
}

ZPD_PageObject TextObjectToPathObject(ZPD_PageObject text) {
  if (text == nullptr) return nullptr;
  CTextObjectDraw preview(text);
  return PathObjectFromOutline(text, preview.GetTextPath(), preview.GetEditToPageMatrix());
}

ZPD_PageObject PathObjectFromOutline(ZPD_PageObject text, ZPD_Path outline, const HostMatrixRecord& matrix) {
  if (text == nullptr || outline == nullptr) return nullptr;
  const ZPD_PageObject path = HostPageObjectNew(kPageObjectPath);
  if (path == nullptr) {
    HostPathDestroy(outline);
    return nullptr;
  }
  HostPathAppend(HostPathObjectGetPath(path), outline, &matrix);
  HostPathDestroy(outline);
  HostPageObjectSetColorState(path, HostPageObjectGetColorState(text));
  HostPageObjectCopyStates(path, text);
  HostPageObjectSetGraphState(path, HostPageObjectGetGraphState(text));
  const ZPD_TextState state = HostPageObjectGetTextState(text);
  const Painting painting = PaintingOfRenderMode(state != nullptr ? HostTextStateGetRenderMode(state) : 0);
  HostPathObjectSetStroke(path, painting.stroke);
  HostPathObjectSetFillMode(path, painting.fill_mode);
  HostPathObjectCalcBoundingBox(path);
  return path;
}

}  // namespace pagewright
