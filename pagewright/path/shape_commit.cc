// Committing a drawn shape when the draw-path tool is left: a new path object
// on top of the page, styled with the user's default path format, with the
// undo record "Add new shape object"; or, drawn from a path tool, the pending
// shape that the next session appends to the edited path.
#include "pagewright/path/page_helpers.h"
#include "pagewright/path/path_defaults.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/undo_items.h"

namespace pagewright {
namespace {

constexpr uint32_t kStringAddShapeObject = 49052;  // "Add new shape object"

// Whether the shape has an extent: some point of a segment lies apart from
// the first one. A gesture that drew nothing (a Shift ellipse or square
// dragged along an axis, a click) leaves nothing to add.
bool DrawsSomething(const CPA_Path& path) {
  const PA_POINT* first = nullptr;
  for (int32_t s = 0; s < path.CountSubPaths(); ++s) {
    const CPA_SubPath& sub_path = *path.SubPath(s);
    for (int32_t l = 0; l < sub_path.CountLines(); ++l) {
      const CPA_Line& line = *sub_path.Line(l);
      for (int32_t k = 0; k < line.CountPoints(); ++k) {
        const PA_POINT* point = line.Point(k);
        if (first == nullptr) {
          first = point;
        } else if (point->x != first->x || point->y != first->y) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

void CPAModule::SetPendingShape(std::unique_ptr<CPA_Path> path) { pending_shape_ = std::move(path); }

void CPAModule::CommitDrawnShape() {
  ClearDrawingCallback();
  if (result_path_ && DrawsSomething(*result_path_)) {
    if (IsFromPathTool()) {
      std::unique_ptr<CPA_Path> pending = result_path_->Clone();
      pending->Transform(drawing_matrix_);
      SetPendingShape(std::move(pending));
    } else {
      AddShapeObject();
    }
  }
  if (IsFromPathTool() && kept_copy_) PutBackKeptCopy();
  if (pending_shape_) {
    pending_tool_ = previous_path_tool_;
    pending_target_ = app_->GetTargetObject();
  }
  RefreshPageViewRect(drawing_page_view_, nullptr);
  ResetEditingState();
}

void CPAModule::AddShapeObject() {
  ZPD_PageView view = drawing_page_view_;
  ZPD_Page page = view != nullptr ? HostPageViewGetPage(view) : nullptr;
  if (page == nullptr) return;
  // A host that makes no object leaves nothing to style, insert or record.
  HostOwned<HostPageObjectDestroy> object(HostPageObjectNew(kPageObjectPath));
  if (!object) return;
  if (ZPD_Path path = HostPathObjectGetPath(object.get())) {
    HostPathSetPointCount(path, 0);
    HostOwned<HostPathDestroy> converted(result_path_->ToHostPath());
    if (converted) HostPathAppend(path, converted.get(), nullptr);
  }
  ApplyDefaultLineStyle(object.get());
  HostPathObjectSetMatrix(object.get(), drawing_matrix_);
  ApplyDefaultColors(object.get());
  HostPathObjectCalcBoundingBox(object.get());
  if (InsertPageObjectAfter(view, HostPageGetTailPosition(page), object.get()) == nullptr) return;
  const ZPD_PageObject added = object.release();  // the page's now
  ZPD_Document document = HostPageViewGetDocument(view);
  HostDocSetChanged(document);
  app_->SetTargetPageView(view);
  app_->SetTargetObject(added);
  std::unique_ptr<IPageState, ReleaseDeleter> before(app_->CreatePageState(view, {}));
  std::unique_ptr<IPageState, ReleaseDeleter> after(app_->CreatePageState(view, {added}));
  if (!before || !after) return;
  IUndoItem* record = app_->CreateUndoItem(view, before.get(), after.get());
  if (record == nullptr) return;
  std::u16string title;
  app_->PushUndoItem(document, app_->LoadString(&title, kStringAddShapeObject).c_str(), record);
}

void CPAModule::PutBackKeptCopy() {
  ZPD_PageView view = drawing_page_view_;
  ZPD_Page page = view != nullptr ? HostPageViewGetPage(view) : nullptr;
  // Without the target's place in the page the copy has nowhere to go: put
  // at the bottom it would stand for an object that is not there.
  // The copy stands only in the place of the object it was taken from: an
  // object the page holds there now in its stead is another's.
  const int32_t index = page != nullptr && kept_target_ != nullptr ? GetObjectIndexInPage(page, kept_target_) : -1;
  if (index < 0) {
    // The object left the page meanwhile (a delete, an undo): no editor may
    // take it for its target any more.
    kept_copy_.reset();
    if (kept_target_ != nullptr && app_->GetTargetObject() == kept_target_) app_->SetTargetObject(nullptr);
    return;
  }
  if (ZPD_Position position = GetPagePositionAt(page, index)) {
    App().RetireObject(RemovePageObjectAt(view, position));
  }
  if (InsertPageObjectAfter(view, GetPagePositionAt(page, index - 1), kept_copy_.get()) == nullptr) {
    kept_copy_.reset();
    return;
  }
  const ZPD_PageObject copy = kept_copy_.release();  // the page's now
  app_->SetTargetObject(copy);
  if (ContainsTextObject(copy) != 0) HostPageViewInvalidate(view);
}

}  // namespace pagewright
