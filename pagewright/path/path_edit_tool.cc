// The path editing tool: while a session is open, the path tool and the
// clip-path tool change the edited path on the page. Hovering highlights
// what is under the pointer, dragging moves a point, a control point or a
// whole sub-path, dropping an open end on another asks to join them, the
// context menu deletes, inserts, converts and closes, and the Delete key
// removes what is under the pointer. Every completed change is one "Edit
// Path" step.
#include "pagewright/path/path_edit_undo.h"
#include "pagewright/path/path_hit_test.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/menu_cleanup.h"
#include "platform/desktop.h"
#include "platform/popup_menu.h"

namespace pagewright {
namespace {

constexpr uint32_t kStringTextTools = 49033;     // the format bar's title
constexpr uint32_t kStringConnectLines = 7039;   // "Connect these two lines together?"
constexpr uint32_t kStringExitTip = 7040;        // "Select the shapes tool to add new shape, ..."
constexpr uint32_t kContextMenu = 1039;
constexpr uint32_t kMessageBoxOkCancelWarning = 0x31;  // MB_OKCANCEL | MB_ICONEXCLAMATION
constexpr int32_t kAnswerOk = 1;
// DeleteSelected compares its key against this; any other key is left to the caller by returning
// 0.
constexpr uint32_t kVirtualKeyDelete = 0x2E;
// IApp::GetCursor's indices while paths are edited.
constexpr int32_t kCursorOverPart = 0;
// Segments get their own cursor, while sub-paths and points share kCursorOverPart.
constexpr int32_t kCursorOverSegment = 8;

// The context menu's commands.
enum : uint32_t {
  // Items are found in the loaded menu by these ids, and RunMenuCommand dispatches on the id
  // TrackPopupMenu returns; an id that is not in the menu is simply not greyed.
  kCommandDelete = 32799,
  kCommandInsertLine = 32800,
  kCommandInsertBezier = 32801,
  kCommandToLine = 32802,
  kCommandToBezier = 32803,
  kCommandClose = 32804,
  // The Add and Exit commands need nothing under the pointer, so GreyedCommands never greys them.
  kCommandAddLine = 32819,
  kCommandAddRectangle = 32820,
  kCommandAddEllipse = 32821,
  kCommandAddDrawing = 32822,
  kCommandExit = 32823,
};

// The right and bottom edges are exclusive: with left 10 and right 20, x 10 is inside and x 20 is
// not.
bool Holds(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y) {
  return x >= left && x < right && y >= top && y < bottom;
}

bool Holds(const HostDeviceRect& rect, int32_t x, int32_t y) {
  return Holds(rect.left, rect.top, rect.right, rect.bottom, x, y);
}

// Step 1 of both hit tests: the handles, grown by 1.
bool HitHandle(const CPA_Path& path, const HostMatrixRecord& matrix, int32_t x, int32_t y, const CPA_Line* except,
               PathHitRecord* hit) {
  // Handles come in sub-path order, so where handles overlap, such as a closed ring's first point
  // and its last end, the first one listed wins.
  std::vector<PA_CTRLPOINT> handles;
  path.CollectHandles(matrix, &handles);
  for (const PA_CTRLPOINT& handle : handles) {
    // Skipping the dragged segment's handles keeps the end that is being dragged, which lies under
    // the pointer, from becoming its own drop target.
    if (except != nullptr && handle.segment_a == except) continue;
    // A handle square spans 6 pixels (CollectHandles). Growing it by 1 on each side, with the
    // right edge exclusive, means a point mapped to x 100 is hit for x 96 through 103.
    if (!Holds(handle.left - 1, handle.top - 1, handle.right + 1, handle.bottom + 1, x, y)) continue;
    hit->kind = PathHitRecord::kPoint;
    hit->sub_path = handle.sub_path;
    hit->segment = handle.segment_a;
    hit->handle = handle;
    return true;
  }
  return false;
}

// An open end that a dragged open end may join: on another sub-path, or on
// its own when that has more than two segments.
bool IsJoinTarget(const PathHitRecord& target, const CPA_SubPath* dragged) {
  // handle.end is set only on a sub-path's first and last points, so a control point or a joint
  // never qualifies.
  return target.kind == PathHitRecord::kPoint && target.handle.end != 0 && target.sub_path != nullptr &&
         target.sub_path->closed() == 0 && (target.sub_path != dragged || dragged->CountLines() > 2);
}

platform::CursorHandle ArrowCursor() { return platform::StockCursor(platform::StockCursorId::Arrow); }

platform::WindowHandle AsWindow(ZPD_Window window) { return reinterpret_cast<platform::WindowHandle>(window); }

// The items greyed for what the pointer is over.
std::vector<uint32_t> GreyedCommands(const PathHitRecord& hit) {
  // kNone falls to the default branch and greys every path command, which leaves only the Add and
  // Exit items choosable.
  switch (hit.kind) {
    case PathHitRecord::kSubPath: {
      std::vector<uint32_t> greyed{kCommandInsertLine, kCommandInsertBezier, kCommandToLine, kCommandToBezier};
      // A sub-path that is already closed cannot be closed again.
      if (hit.sub_path != nullptr && hit.sub_path->closed() != 0) greyed.push_back(kCommandClose);
      return greyed;
    }
    case PathHitRecord::kSegment: {
      std::vector<uint32_t> greyed{kCommandInsertLine, kCommandInsertBezier, kCommandClose};
      const bool bezier = hit.segment != nullptr && hit.segment->kind() == CPA_Line::kBezier;
      // Only the conversion to the segment's own kind is greyed, so a straight segment offers To
      // Bezier and a Bezier offers To Line.
      greyed.push_back(bezier ? kCommandToBezier : kCommandToLine);
      return greyed;
    }
    case PathHitRecord::kPoint: {
      // On a handle only the inserts may stay on, and only for an anchor (a point on the outline,
      // not a Bezier control), since an insert grows a new segment out of that point.
      std::vector<uint32_t> greyed{kCommandDelete, kCommandToLine, kCommandToBezier, kCommandClose};
      if (hit.handle.anchor == 0) {
        greyed.push_back(kCommandInsertLine);
        greyed.push_back(kCommandInsertBezier);
      }
      return greyed;
    }
    default:
      return {kCommandDelete, kCommandInsertLine, kCommandInsertBezier, kCommandToLine, kCommandToBezier,
              kCommandClose};
  }
}

// The first popup of a menu.
platform::Menu* FirstPopup(const platform::Menu& menu) {
  // Nested popups are not searched; the first item that carries a popup is the one shown.
  for (const platform::MenuItem& item : menu.items()) {
    if (item.popup != nullptr) return item.popup.get();
  }
  return nullptr;
}

bool HasChoosableItem(const platform::Menu& menu) {
  for (const platform::MenuItem& item : menu.items()) {
    // Lets the caller skip showing a menu in which every command is greyed or only separators
    // remain.
    if (item.kind != platform::MenuItemKind::Separator && !item.grayed) return true;
  }
  return false;
}

}  // namespace

// ---- Hit tests

PathHitRecord HitTestEditedPath(const CPA_Path* path, const HostMatrixRecord& matrix, int32_t x, int32_t y) {
  // This default record is what comes back when nothing matches.
  PathHitRecord hit;
  if (path == nullptr) return hit;
  // Handles are tested before everything else, so pressing the end of a segment is a point hit,
  // not a segment hit.
  if (HitHandle(*path, matrix, x, y, nullptr, &hit)) return hit;
  for (int32_t i = 0; i < path->CountSubPaths(); ++i) {
    CPA_SubPath* sub_path = path->SubPath(i);
    // A sub-path without segments shows no mark.
    if (sub_path->CountLines() == 0) continue;
    // The mark is a 10-pixel square centred on the sub-path's bounding box.
    const HostDeviceRect mark = sub_path->GetMarkRect(matrix);
    if (Holds(mark.left - 1, mark.top - 1, mark.right + 1, mark.bottom + 1, x, y)) {
      hit.kind = PathHitRecord::kSubPath;
      hit.sub_path = sub_path;
      return hit;
    }
  }
  CPA_SubPath* sub_path = nullptr;
  CPA_Line* segment = nullptr;
  // Segments of all sub-paths are tried before any fill, so a segment lying over another
  // sub-path's filled area still hits as a segment.
  path->HitTestLine(matrix, x, y, &sub_path, &segment);
  if (segment != nullptr) {
    hit.kind = PathHitRecord::kSegment;
    hit.sub_path = sub_path;
    hit.segment = segment;
    return hit;
  }
  // The fill is tried last and reports the same kind as a mark hit.
  if (CPA_SubPath* filled = path->HitTestSubPath(matrix, x, y)) {
    hit.kind = PathHitRecord::kSubPath;
    hit.sub_path = filled;
  }
  return hit;
}

PathHitRecord HitTestHandleExcept(const CPA_Path* path, const HostMatrixRecord& matrix, int32_t x, int32_t y,
                                  const CPA_Line* segment) {
  PathHitRecord hit;
  // Only the handle step runs, so marks, outlines and fills never become join targets.
  if (path != nullptr) HitHandle(*path, matrix, x, y, segment, &hit);
  return hit;
}

// ---- Activation and leaving

void CPAModule::OnPathToolActivate(int32_t clip_mode) {
  clip_mode_ = clip_mode;
  BeginPathEditing();
  // Taken by the session or by none.
  pending_shape_.reset();
  pending_tool_ = nullptr;
  pending_target_ = nullptr;
  if (HostAppIsRibbonMode() == 0) return;
  ZPD_RibbonBar bar = HostAppGetRibbonBar();
  ZPD_FormatBar format_bar = HostFormatBarGet();
  if (bar == nullptr || format_bar == nullptr) return;
  // The active category is saved before the format bar takes over, so LeaveForSelectTool can put
  // it back.
  saved_ribbon_category_ = HostRibbonBarGetActiveCategory(bar);
  std::u16string title;
  HostFormatBarSetTitle(format_bar, app_->LoadString(&title, kStringTextTools).c_str(), 0);
  HostFormatBarShow(format_bar, 1, 0);
  HostFormatBarActivate(format_bar, 0);
}

// Ends the session through MakeSelectToolActive and reverses OnPathToolActivate's ribbon changes:
// the format bar is hidden and the saved category restored, if one was saved.
void CPAModule::LeaveForSelectTool() {
  MakeSelectToolActive();
  if (HostAppIsRibbonMode() == 0) return;
  ZPD_RibbonBar bar = HostAppGetRibbonBar();
  ZPD_FormatBar format_bar = HostFormatBarGet();
  if (bar == nullptr || format_bar == nullptr) return;
  HostFormatBarShow(format_bar, 0, 0);
  if (saved_ribbon_category_ != nullptr) HostRibbonBarSetActiveCategory(bar, saved_ribbon_category_);
}

ZPD_Window CPAModule::SessionWindow() const {
  // Null when no session page view is set; callers pass the result on as the tip's, message box's
  // or capture's window.
  return session_page_view_ != nullptr ? HostPageViewGetWindow(session_page_view_) : nullptr;
}

// ---- Recording

void CPAModule::RecordStep() {
  // The host path is rebuilt and the view repainted before the push, so the page already shows the
  // result. CloneSnapshot supplies the before copy, which callers prepare with SnapshotEditedPath
  // before they change the path; PushPathEditUndo drops the step if either copy is missing or the
  // two are equal.
  RebuildHostPath();
  modified_ = 1;
  RefreshPageViewRect(session_page_view_, nullptr);
  std::unique_ptr<CPA_Path> after = edited_path_ ? edited_path_->Clone() : nullptr;
  PushPathEditUndo(HostPageViewGetDocument(session_page_view_), kEditPathTitle, this, CloneSnapshot(),
                   std::move(after));
}

// ---- The mouse

int CPAModule::OnPathButtonDown(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  // Without an open session a press only switches to the select tool and is consumed.
  if (editing_active_ == 0) {
    MakeSelectToolActive();
    return 1;
  }
  if (ITip* tip = app_->GetTip(view != nullptr ? HostPageViewGetWindow(view) : SessionWindow())) tip->Show(0, 0);
  // A press outside the edited path ends the session.
  if (!Holds(GetEditDeviceRect(), x, y)) {
    MakeSelectToolActive();
    return 1;
  }
  // path_button_down_ turns moves into drags instead of hovering, and makes the context menu and
  // the Delete key wait until the release.
  path_button_down_ = 1;
  // The snapshot is taken before the drag starts, so the release records the whole drag as one
  // step.
  SnapshotEditedPath();
  // Capture keeps the moves and the release coming to the session window even if the pointer
  // leaves it during the drag.
  platform::Desktop::Current().SetCapture(AsWindow(SessionWindow()));
  // What was pressed is fixed here for the whole drag; moves never hit-test it again.
  const PathHitRecord pressed = HitTestEditedPath(edited_path_.get(), DeviceMatrix(), x, y);
  SetPressedHit(&pressed);
  // The first move's delta is measured from the press.
  last_point_ = DevicePoint{x, y};
  down_point_ = DevicePoint{x, y};
  return 1;
}

int CPAModule::OnPathMouseMove(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  if (editing_active_ == 0) {
    MakeSelectToolActive();
    return 1;
  }
  // A move to the same pixel is ignored, so nothing is hit-tested or repainted again.
  if (x == last_point_.x && y == last_point_.y) return 1;
  const DevicePoint previous = last_point_;
  last_point_ = DevicePoint{x, y};
  // Both highlights are cleared on each move and set again only if still earned, so a target the
  // pointer has left stops showing.
  SetSelectedHit(nullptr);
  SetTargetHit(nullptr);
  // The box from before the change is kept so that the repaint below covers where the path was as
  // well as where it is now.
  const HostDeviceRect old_box = GetEditDeviceRect();
  platform::Desktop& desktop = platform::Desktop::Current();
  // A move over any other page view only clears the highlights and repaints.
  if (view != nullptr && view == session_page_view_) {
    const HostMatrixRecord matrix = DeviceMatrix();
    if (path_button_down_ != 0) {
      HostMatrixRecord inverse{};
      // Dragging works in page space: device points are mapped back through the inverse of the
      // device matrix.
      HostMatrixInverse(&inverse, matrix);
      PathHitRecord pressed;
      GetPressedHit(&pressed);
      PA_POINT now{0, 0};
      HostMatrixTransformPoint(inverse, static_cast<float>(x), static_cast<float>(y), &now.x, &now.y);
      if (pressed.kind == PathHitRecord::kSubPath || pressed.kind == PathHitRecord::kSegment) {
        // A segment drags its whole sub-path along.
        PA_POINT before{0, 0};
        HostMatrixTransformPoint(inverse, static_cast<float>(previous.x), static_cast<float>(previous.y), &before.x,
                                 &before.y);
        // The offset is the page-space difference between this move and the last. If the matrix
        // scales page units by 2, a 6-pixel move shifts the sub-path by 3 units.
        pressed.sub_path->Offset(now.x - before.x, now.y - before.y);
        SetSelectedHit(&pressed);
      } else if (pressed.kind == PathHitRecord::kPoint) {
        *pressed.handle.point = now;
        // The handle's point has just been placed at the pointer. Its second point, the next
        // segment's start at a joint or the last end of a closed ring, follows it so the outline
        // stays connected.
        if (pressed.handle.second_point != nullptr) *pressed.handle.second_point = now;
        SetSelectedHit(&pressed);
        // Only a dragged open end of an open sub-path looks for a join target.
        if (pressed.handle.end != 0 && pressed.sub_path->closed() == 0) {
          const PathHitRecord target =
              HitTestHandleExcept(edited_path_.get(), matrix, x, y, pressed.handle.segment_a);
          if (IsJoinTarget(target, pressed.sub_path)) SetTargetHit(&target);
        }
      } else {
        // A press on nothing drags nothing, and the arrow cursor shows that.
        desktop.SetCursor(ArrowCursor());
      }
    } else {
      const PathHitRecord hover = HitTestEditedPath(edited_path_.get(), matrix, x, y);
      SetSelectedHit(&hover);
      switch (hover.kind) {
        case PathHitRecord::kSubPath:
        case PathHitRecord::kPoint: desktop.SetCursor(app_->GetCursor(kCursorOverPart)); break;
        case PathHitRecord::kSegment: desktop.SetCursor(app_->GetCursor(kCursorOverSegment)); break;
        default: desktop.SetCursor(ArrowCursor()); break;
      }
      // Outside the edited path the tip tells how to go on.
      if (ITip* tip = app_->GetTip(HostPageViewGetWindow(view))) {
        if (Holds(old_box, x, y)) {
          tip->Show(0, 0);
        } else {
          std::u16string text;
          tip->SetText(app_->LoadString(&text, kStringExitTip));
          tip->SetPosition(DevicePoint{x, y});
          tip->Show(1, 1);
        }
      }
    }
  }
  // Repainting the union clears the old drawing and shows the new one in a single pass.
  const HostDeviceRect both = UnionDeviceBoxes(old_box, GetEditDeviceRect());
  RefreshPageViewRect(session_page_view_, &both);
  return 1;
}

int CPAModule::OnPathButtonUp(ZPD_PageView /*view*/, uint32_t /*flags*/, int32_t x, int32_t y) {
  // A release with no press recorded here only releases capture.
  if (path_button_down_ != 0) {
    SetSelectedHit(nullptr);
    SetTargetHit(nullptr);
    PathHitRecord pressed;
    GetPressedHit(&pressed);
    // A press on anything records a step even if the pointer never moved; the undo push drops it
    // when the path is unchanged.
    if (pressed.kind != PathHitRecord::kNone) {
      if (pressed.kind == PathHitRecord::kPoint && pressed.handle.end != 0 && pressed.sub_path->closed() == 0) {
        // This is the same target test as the last move's highlight, now made at the release
        // point.
        const PathHitRecord target =
            HitTestHandleExcept(edited_path_.get(), DeviceMatrix(), x, y, pressed.handle.segment_a);
        if (IsJoinTarget(target, pressed.sub_path)) {
          std::u16string question;
          app_->LoadString(&question, kStringConnectLines);
          // The join happens only on OK. Any other answer keeps the drag's moves, which are still
          // recorded below.
          if (HostUIMessageBox(question.c_str(), kMessageBoxOkCancelWarning, nullptr, 0, SessionWindow()) ==
              kAnswerOk) {
            // The end points and segments come from the pressed and target handles, which point
            // into edited_path_ as it is now, so nothing may change the path between the hit tests
            // and this call.
            edited_path_->JoinEndPoints(pressed.sub_path, pressed.handle.segment_a, pressed.handle.point,
                                        target.sub_path, target.handle.segment_a, target.handle.point);
          }
        }
      }
      RecordStep();
    }
  }
  // Capture is released on every release, including one with no recorded press.
  path_button_down_ = 0;
  platform::Desktop::Current().ReleaseCapture();
  return 1;
}

// ---- The context menu

int CPAModule::OnPathContextMenu(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  // The pressed hit points into the model: nothing may change it while the
  // left button holds it, so the right button is refused until the release.
  if (path_button_down_ != 0) return 1;
  const ZPD_Window window = view != nullptr ? HostPageViewGetWindow(view) : SessionWindow();
  if (ITip* tip = app_->GetTip(window)) tip->Show(0, 0);
  // The hit is taken before the menu is shown and handed to RunMenuCommand, so a command acts on
  // what was under the pointer when the menu opened.
  const PathHitRecord hit = HitTestEditedPath(edited_path_.get(), DeviceMatrix(), x, y);
  // ReleaseMenu frees the loaded menu on every return below.
  std::unique_ptr<platform::Menu, void (*)(platform::Menu*)> menu(app_->LoadMenuResource(kContextMenu),
                                                                   &platform::ReleaseMenu);
  if (!menu) return 1;
  // The host finds the menu's translation by the plug-in's resource module.
  const auto module = reinterpret_cast<ZPD_ResourceModule>(const_cast<platform::ResourceModule*>(app_->GetResourceInstance()));
  // Without a language handle the menu keeps its untranslated texts.
  if (ZPD_Language language = HostLanguageOpen(module)) {
    HostLanguageTranslateMenu(language, reinterpret_cast<ZPD_NativeMenu>(menu.get()), kContextMenu);
    HostLanguageClose(language);
  }
  platform::Menu* popup = FirstPopup(*menu);
  if (popup == nullptr) return 1;
  for (uint32_t command : GreyedCommands(hit)) {
    if (platform::MenuItem* item = popup->FindCommand(command)) item->grayed = true;
  }
  CleanUpMenu(popup);
  // A menu with nothing to choose is not shown.
  if (!HasChoosableItem(*popup)) return 1;
  platform::Desktop& desktop = platform::Desktop::Current();
  // TrackPopupMenu takes screen coordinates, while x and y are client coordinates of the window.
  const platform::Point screen = desktop.ClientToScreen(AsWindow(window), platform::Point{x, y});
  desktop.SetCursor(ArrowCursor());
  const uint32_t command = platform::TrackPopupMenu(
      popup, platform::kTrackReturnCommand | platform::kTrackRightButton, screen, AsWindow(window));
  // A result of 0 means nothing was chosen.
  if (command != 0) RunMenuCommand(command, hit);
  return 1;
}

void CPAModule::RunMenuCommand(uint32_t command, const PathHitRecord& hit) {
  switch (command) {
    // The shape and Exit commands need no hit and run even outside a session.
    case kCommandAddLine: SelectShape(0); return;
    case kCommandAddRectangle: SelectShape(1); return;
    case kCommandAddEllipse: SelectShape(3); return;
    case kCommandAddDrawing: SelectShape(8); return;
    case kCommandExit: LeaveForSelectTool(); return;
    default: break;
  }
  // The model's commands need what the menu was opened on.
  if (editing_active_ == 0 || !edited_path_ || hit.sub_path == nullptr) return;
  // The snapshot comes before the change so that RecordStep's step can undo it; a branch that
  // returns below leaves only the snapshot, and no step is pushed.
  SnapshotEditedPath();
  switch (command) {
    case kCommandDelete:
      // A sub-path is deleted whole, and deleting a segment may split or open its sub-path
      // (DeleteLine); a point cannot be deleted.
      if (hit.kind == PathHitRecord::kSubPath) {
        edited_path_->RemoveSubPath(hit.sub_path);
      } else if (hit.kind == PathHitRecord::kSegment) {
        edited_path_->DeleteLine(hit.sub_path, hit.segment);
      } else {
        return;
      }
      // The selection pointed into what was just removed, so it is cleared before anything draws
      // it.
      SetSelectedHit(nullptr);
      break;
    // Inserts grow a new segment out of the hit handle's point; GreyedCommands offers them only on
    // anchors.
    case kCommandInsertLine: hit.sub_path->InsertStraightAt(hit.handle); break;
    case kCommandInsertBezier: hit.sub_path->InsertBezierAt(hit.handle); break;
    case kCommandToLine:
      if (hit.segment == nullptr) return;
      hit.segment->ToStraight();
      break;
    case kCommandToBezier:
      if (hit.segment == nullptr) return;
      hit.segment->ToBezier();
      break;
    // Closing adds a straight segment back to the first point when the two ends differ.
    case kCommandClose: hit.sub_path->SetClosed(1); break;
    default: return;
  }
  RecordStep();
}

// ---- The Delete key

int CPAModule::DeleteSelected(uint32_t key) {
  // Returning 0 leaves the key to others when it is not Delete or no session is open.
  if (key != kVirtualKeyDelete || editing_active_ == 0 || session_page_view_ == nullptr) return 0;
  // While a drag holds the pressed hit, Delete is swallowed without acting.
  if (path_button_down_ != 0) return 1;
  // What is under the pointer of the current message: what hovering lit.
  platform::Desktop& desktop = platform::Desktop::Current();
  // MessagePos gives the pointer's screen position for the current message, and the hit test needs
  // client coordinates.
  const platform::Point client = desktop.ScreenToClient(AsWindow(SessionWindow()), desktop.MessagePos());
  const PathHitRecord hit = HitTestEditedPath(edited_path_.get(), DeviceMatrix(), client.x, client.y);
  if (hit.kind == PathHitRecord::kSubPath) {
    SnapshotEditedPath();
    edited_path_->RemoveSubPath(hit.sub_path);
  } else if (hit.kind == PathHitRecord::kSegment) {
    SnapshotEditedPath();
    edited_path_->DeleteLine(hit.sub_path, hit.segment);
  } else {
    // Points and empty space are not deleted, so the key is left to others.
    return 0;
  }
  SetSelectedHit(nullptr);
  RecordStep();
  return 1;
}

}  // namespace pagewright
