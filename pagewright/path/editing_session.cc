// The path editing session: the path tool edits the path of a path object,
// the clip-path tool the clip path of any page object, directly on the page.
// The session loads the target's path into the module's model, lets the
// editing tool change it step by step ("Edit Path" steps), and at its end
// writes it back and records the whole session as one page-state record.
#include <algorithm>

#include "pagewright/path/page_helpers.h"
#include "pagewright/path/path_edit_undo.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/undo_items.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

constexpr uint32_t kStringEditClippings = 49053;  // "Edit object clippings"
constexpr uint32_t kStringEditShape = 49054;      // "Edit Shape object"
constexpr int32_t kEditBoxMargin = 4;
constexpr int32_t kClipFillMode = 1;

// Sessions are numbered across every module of the process.
uint64_t NextSessionNumber() {
  static uint64_t last = 0;
  return ++last;
}

void PathSession_OnDocumentEvent(void* module) {
  if (CPAModule* live = CPAModule::Live(module)) live->OnSessionDocumentEvent();
}

}  // namespace

void CPAModule::InitEditingState() {
  selected_hit_.Clear();
  target_hit_.Clear();
  pressed_hit_.Clear();
}

void CPAModule::ResetEditingState() {
  // A tool left while its button is held (the free-hand pause, a document
  // event) leaves no window holding the mouse.
  if (path_button_down_ != 0 || drawing_button_down_ != 0) platform::Desktop::Current().ReleaseCapture();
  session_page_view_ = nullptr;
  drawing_page_view_ = nullptr;
  modified_ = 0;
  selected_hit_.kind = PathHitRecord::kNone;
  path_button_down_ = 0;
  edited_path_.reset();
  snapshot_path_.reset();
  loaded_path_.reset();
  host_path_.reset();
  // The edited object is the module's until a session puts it into the page.
  edited_object_.reset();
  sub_path_mark_image_.reset();
  anchor_handle_image_.reset();
  control_handle_image_.reset();
  kept_copy_.reset();
  kept_index_ = -1;
  kept_target_ = nullptr;
  state_before_.reset();
  state_after_.reset();
  free_curve_timer_.reset();
  points_path_.reset();
  result_path_.reset();
  drawing_button_down_ = 0;
  drawing_started_ = 0;
}

// ---- Beginning

void CPAModule::BeginPathEditing() {
  ZPD_PageObject object = app_->GetTargetObject();
  ZPD_PageView view = app_->GetTargetPageView();
  if (object == nullptr || view == nullptr) return;
  // A shape drawn for another tool or object (the clip of an image, left for
  // a double click on a path) is not this session's to append.
  if (pending_tool_ != (clip_mode_ != 0 ? clip_path_tool_ : path_tool_) || pending_target_ != object) {
    pending_shape_.reset();
  }
  // The target outlives the session it was set for (a clip session's image
  // stays the target when the path tool is picked next): only a path object
  // has a path to edit.
  if (clip_mode_ == 0 && HostPageObjectGetType(object) != kPageObjectPath) return;
  ZPD_Document document = HostPageViewGetDocument(view);
  ZPD_Page page = HostPageViewGetPage(view);
  if (document == nullptr || page == nullptr) return;
  const int32_t index = GetObjectIndexInPage(page, object);
  // Taken out of a page that does not hold it, the object would come back
  // as a copy where it never was.
  if (clip_mode_ == 0 && index < 0) return;
  // Without a copy to edit and put back, the session would lose the object.
  HostOwned<HostPageObjectDestroy> copy(ClonePageObject(object));
  if (!copy) return;

  // The session holds the document's selection from here on, as when the
  // select tool hands over. A selection the shell still keeps (an undo or
  // redo under another tool selects what it put back) would be changed by
  // the format controls and recorded at places that shift when the edited
  // path goes back into its page, or overwritten by the copy put back.
  App().SetCurrentPageView(nullptr, true);
  session_page_view_ = view;
  session_ = NextSessionNumber();
  HostAppSetDocumentCallback(document, &PathSession_OnDocumentEvent, this);
  HostDocSetChanged(document);
  state_before_.reset(app_->CreatePageState(view, {object}));
  edited_object_ = std::move(copy);

  if (clip_mode_ != 0) {
    if (ZPD_ClipPath clip = HostPageObjectGetClipPath(edited_object_.get())) {
      editing_matrix_ = kIdentityMatrix;
      edited_path_ = std::make_unique<CPA_Path>();
      const int32_t count = HostClipPathCountPaths(clip);
      for (int32_t i = 0; i < count; ++i) {
        HostOwned<HostPathDestroy> path(HostPathNew());
        if (!path) continue;
        if (HostClipPathGetPath(clip, i, path.get()) != 0) edited_path_->LoadFromHostPath(path.get());
      }
      loaded_path_ = edited_path_->Clone();
      AppendPendingShape(document);
      RebuildHostPath();
    }
    HostPageObjectCalcBoundingBox(object);
  } else {
    object_index_ = index;
    RetireObjectAt(page, index);
    // While the session lasts the module draws the path itself.
    if (ZPD_Path path = HostPathObjectGetPath(edited_object_.get())) {
      HostPathObjectGetMatrix(edited_object_.get(), &editing_matrix_);
      edited_path_ = std::make_unique<CPA_Path>();
      edited_path_->LoadFromHostPath(path);
      loaded_path_ = edited_path_->Clone();
      AppendPendingShape(document);
      RebuildHostPath();
    }
  }
  editing_active_ = 1;
  HostDocSetSelection(document, kPathSelectionHandlerName, view);
}

void CPAModule::AppendPendingShape(ZPD_Document document) {
  if (!pending_shape_ || !edited_path_) return;
  std::unique_ptr<CPA_Path> before = edited_path_->Clone();
  if (clip_mode_ == 0) {
    HostMatrixRecord inverse{};
    HostMatrixInverse(&inverse, editing_matrix_);
    pending_shape_->Transform(inverse);
  }
  edited_path_->AppendPath(*pending_shape_);
  pending_shape_.reset();
  modified_ = 1;
  PushPathEditUndo(document, kEditPathTitle, this, std::move(before), edited_path_->Clone());
}

void CPAModule::RetireObjectAt(ZPD_Page page, int32_t index) {
  if (ZPD_Position position = GetPagePositionAt(page, index)) {
    App().RetireObject(RemovePageObjectAt(session_page_view_, position));
  }
}

bool CPAModule::InsertAtIndex(ZPD_PageObject object, int32_t index) {
  ZPD_Page page = HostPageViewGetPage(session_page_view_);
  if (page == nullptr) return false;
  return InsertPageObjectAfter(session_page_view_, GetPagePositionAt(page, index - 1), object) != nullptr;
}

// ---- Ending

void CPAModule::EndPathEditing() {
  if (editing_active_ == 0) {
    ResetEditingState();
    return;
  }
  ZPD_PageView view = session_page_view_;
  ZPD_Document document = HostPageViewGetDocument(view);
  ZPD_Page page = HostPageViewGetPage(view);
  if (document != nullptr) HostAppClearDocumentCallback(document);
  // Changes all undone within the session leave the object as it came: the
  // session records nothing, or its one step would change nothing.
  if (modified_ != 0 && edited_path_ && loaded_path_ && SamePath(*edited_path_, *loaded_path_)) modified_ = 0;
  if (page != nullptr) {
    if (clip_mode_ != 0) {
      WriteBackClip(page);
    } else {
      WriteBackPath(page);
    }
  }
  editing_active_ = 0;
  ResetEditingState();
}

void CPAModule::WriteBackClip(ZPD_Page page) {
  ZPD_PageView view = session_page_view_;
  ZPD_PageObject object = app_->GetTargetObject();
  if (modified_ == 0) {
    // The copy takes the object's place, so the page holds what was edited.
    const int32_t index = GetObjectIndexInPage(page, object);
    if (index < 0) return;  // the copy has no place to take
    RetireObjectAt(page, index);
    if (!InsertAtIndex(edited_object_.get(), index)) return;
    const ZPD_PageObject copy = edited_object_.release();
    app_->SetTargetObject(copy);
    if (ContainsTextObject(copy) != 0) HostPageViewInvalidate(view);
    return;
  }
  ZPD_ClipPath clip = object != nullptr ? HostPageObjectGetClipPath(object) : nullptr;
  if (clip == nullptr) return;
  // The edited sub-paths replace the clip: added on top of the old paths,
  // they would only intersect with them, and a deleted or enlarged sub-path
  // would change nothing.
  HostClipPathClear(clip);
  for (int32_t i = 0; i < edited_path_->CountSubPaths(); ++i) {
    HostOwned<HostPathDestroy> path(edited_path_->SubPath(i)->ToHostPath());
    if (path) HostClipPathAppendPath(clip, path.get(), kClipFillMode, 0);
  }
  if (HostPageObjectGetType(object) == kPageObjectShading) {
    if (HostClipPathCountPaths(clip) == 0) {
      HostPageRect box{};
      HostPageObjectGetBBox(&box, object);
      HostOwned<HostPathDestroy> frame(HostPathNew());
      if (frame) {
        HostPathAppendRect(frame.get(), box.left, box.bottom, box.right, box.top);
        HostClipPathAppendPath(clip, frame.get(), kClipFillMode, 0);
      }
    }
    HostShadingObjectCalcBoundingBox(object);
  }
  RecordSession(page, object, kStringEditClippings);
}

void CPAModule::WriteBackPath(ZPD_Page page) {
  const ZPD_PageObject copy = edited_object_.get();
  if (modified_ != 0) {
    if (ZPD_Path path = HostPathObjectGetPath(copy)) {
      HostOwned<HostPathDestroy> converted(edited_path_ ? edited_path_->ToHostPath() : nullptr);
      HostPathSetPointCount(path, 0);
      if (converted && HostPathGetPointCount(converted.get()) > 0) HostPathAppend(path, converted.get(), nullptr);
    }
    HostPathObjectCalcBoundingBox(copy);
  }
  if (!InsertAtIndex(copy, object_index_)) return;  // the copy stays the module's and goes with the reset
  edited_object_.release();                         // the page's now
  app_->SetTargetObject(copy);
  if (modified_ == 0) return;
  RecordSession(page, copy, kStringEditShape);
}

void CPAModule::RecordSession(ZPD_Page page, ZPD_PageObject object, uint32_t title_id) {
  ZPD_PageView view = session_page_view_;
  ZPD_Document document = HostPageViewGetDocument(view);
  state_after_.reset(app_->CreatePageState(view, {object}));
  if (state_before_ && state_after_) {
    if (IUndoItem* record = app_->CreateUndoItem(view, state_before_.get(), state_after_.get())) {
      std::u16string title;
      app_->PushUndoItem(document, app_->LoadString(&title, title_id).c_str(), record);
    }
  }
  HostPageGenerateContent(page);
  RefreshPageViewRect(view, nullptr);
  HostDocSetChanged(document);
}

void CPAModule::OnSessionDocumentEvent() {
  EndPathEditing();
  CommitDrawnShape();
  MakeSelectToolActive();
}

int CPAModule::OnPathToolDeactivate() {
  if (app_ != nullptr && session_page_view_ != nullptr) {
    if (ITip* tip = app_->GetTip(HostPageViewGetWindow(session_page_view_))) tip->Show(0, 0);
  }
  EndPathEditing();
  CommitDrawnShape();
  if (page_update_ != 0) app_->EndPageUpdate();
  return 1;
}

// ---- Services of the editing tool

HostDeviceRect CPAModule::GetEditDeviceRect() const {
  if (editing_active_ == 0 || session_page_view_ == nullptr || !edited_object_) return HostDeviceRect{0, 0, 0, 0};
  if (edited_path_) return InflateDeviceBox(edited_path_->GetBoundingBox(DeviceMatrix()), kEditBoxMargin);
  HostPageRect box{};
  HostPageObjectGetBBox(&box, edited_object_.get());
  HostDeviceRect rect{};
  HostPageViewPageRectToDevice(session_page_view_, &box, &rect);
  return NormalizeDeviceBox(rect);
}

void CPAModule::ReplaceEditedPath(const CPA_Path& path) {
  edited_path_ = path.Clone();
  RebuildHostPath();
  RefreshPageViewRect(session_page_view_, nullptr);
  SetSelectedHit(nullptr);
  SetTargetHit(nullptr);
  SetPressedHit(nullptr);
}

CPA_Path* CPAModule::SnapshotEditedPath() {
  snapshot_path_ = edited_path_ ? edited_path_->Clone() : nullptr;
  return snapshot_path_.get();
}

std::unique_ptr<CPA_Path> CPAModule::CloneSnapshot() const {
  return snapshot_path_ ? snapshot_path_->Clone() : nullptr;
}

ZPD_Path CPAModule::RebuildHostPath() {
  host_path_.reset(edited_path_ ? edited_path_->ToHostPath() : nullptr);
  return host_path_.get();
}

void CPAModule::SetSelectedHit(const PathHitRecord* hit) {
  if (hit != nullptr) {
    selected_hit_ = *hit;
  } else {
    selected_hit_.kind = PathHitRecord::kNone;
  }
}

void CPAModule::SetTargetHit(const PathHitRecord* hit) {
  if (hit != nullptr) {
    target_hit_ = *hit;
  } else {
    target_hit_.kind = PathHitRecord::kNone;
  }
}

void CPAModule::SetPressedHit(const PathHitRecord* hit) {
  if (hit != nullptr) {
    pressed_hit_ = *hit;
  } else {
    pressed_hit_.kind = PathHitRecord::kNone;
  }
}

HostMatrixRecord CPAModule::DeviceMatrix() const {
  HostMatrixRecord display{};
  if (session_page_view_ != nullptr) HostPageViewGetDisplayMatrix(&display, session_page_view_);
  HostMatrixRecord device{};
  HostMatrixConcat(&device, editing_matrix_, display);
  return device;
}

}  // namespace pagewright
