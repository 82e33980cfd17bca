// The path editing module: its object, made by CreatePathModule at the
// plug-in's start-up, the three tools it registers ("Pagewright_PathTool",
// "Pagewright_ClipPathTool", "Pagewright_DrawPathTool"), its page-view and
// selection handlers, and the shape commands it adds to the host's ribbon
// or, without a ribbon, to the classic "Edit" menu and toolbars.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/host/host_records.h"
#include "pagewright/path/path_model.h"
#include "pagewright/shell/module.h"
#include "pagewright/shell/service_object.h"

namespace pagewright {

inline constexpr char kPathToolName[] = "Pagewright_PathTool";
inline constexpr char kClipPathToolName[] = "Pagewright_ClipPathTool";
inline constexpr char kDrawPathToolName[] = "Pagewright_DrawPathTool";
inline constexpr char kPathSelectionHandlerName[] = "Pagewright_SelectPathTool";

// Shape kinds: 0 line, 1 rectangle, 2 round rectangle, 3 ellipse,
// 4 polyline, 5 polygon, 6 Bezier curve, 7 closed curve, 8 free curve;
// 9 none chosen yet.
inline constexpr int32_t kNoShape = 9;

// What a hit test of the edited path yields.
struct PathHitRecord {
  enum : int32_t { kNone = 0, kSubPath = 1, kSegment = 2, kPoint = 3 };
  int32_t reserved = 0;  // not read by the session
  CPA_SubPath* sub_path = nullptr;
  CPA_Line* segment = nullptr;
  PA_CTRLPOINT handle;
  int32_t kind = kNone;
  // Every word 0 but the handle's anchor flag, 1.
  void Clear() { *this = PathHitRecord{}; }
};

class CPAModule;

// Client data of a classic menu item or toolbar button: the module and the
// shape kind; kind -1 marks the "AddNewPath" entries.
struct ShapeButtonData {
  CPAModule* module;
  int32_t kind;
};

// Releases what the shell's service interfaces hand out.
struct ReleaseDeleter {
  template <class T>
  void operator()(T* object) const {
    object->Release();
  }
};

class CPAModule : public IModule {
 public:
  explicit CPAModule(IApp* app);
  CPAModule(const CPAModule&) = delete;
  CPAModule& operator=(const CPAModule&) = delete;

  // ---- IModule, in slot order
  // Ends an open editing session (the target object goes back into its
  // page), takes the user interface out of the host, destroys the three
  // tools and deletes the module.
  void Release() override;
  // Only "Pagewright_DrawPathTool", byte for byte: SelectShape(kind).
  void OnToolRequest(const char* tool_name, int32_t kind) override;
  void CreateTextObjects(ZPD_PageView view, const char16_t* text, std::vector<ZPD_PageObject>* objects) override;
  ZPD_PageObject InsertAtPoint(ZPD_PageView view, HostPagePoint point, int32_t view_rotation,
                               platform::BitmapHandle bitmap) override;
  ~CPAModule() override;

  // ---- Binding
  // The three tools, the page-view and selection handlers, then the user
  // interface.
  void RegisterTools();
  void AddUserInterface();
  void RemoveUserInterface();

  // ---- Shapes (shape_tool.cc)
  // Kinds 1 to 8 stay, any other becomes 0; the drawing matrix becomes the
  // identity and the draw-path tool the active tool.
  void SelectShape(int32_t kind);
  void UpdatePreviousTool(ZPD_Tool tool);
  bool IsFromPathTool() const;
  // Created empty on first use.
  CPA_Path* GetPointsPath();
  CPA_Path* GetResultPath();
  void GetDrawingMatrix(HostMatrixRecord* out) const { *out = drawing_matrix_; }
  // Keeps a copy of the shell's target object and its index, while a shape
  // is drawn from a path tool.
  void PrepareDrawingFromPathTool();
  // The draw-path tool's words.
  void OnShapeToolActivate();
  int OnShapeToolDeactivate();
  int OnShapeButtonDown(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnShapeMouseMove(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnShapeButtonUp(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnShapeFinish(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  // The free curve's pause: the shape ends.
  void OnShapeTimer();
  // The page-view handler's stop (zoom, view rotation, save, close, pages
  // changed): an open session ends, a shape being drawn is committed.
  void StopForPageView();
  // A polygon or closed curve closes when it is committed.
  void CloseClosedShape();
  // A shape drawn from a path tool and left for another tool joins its
  // object's path or clip path at once, in a session opened and closed for it.
  void JoinPendingShapeNow();
  // The path tool the drawing came from, else "Pagewright_SelectTool".
  void ActivatePreviousOrSelectTool();

  // ---- Committing (shape_commit.cc)
  // A drawn shape becomes a new path object on top of its page, or, drawn
  // from a path tool, the pending shape; then the drawing state is reset.
  void CommitDrawnShape();
  void SetPendingShape(std::unique_ptr<CPA_Path> path);
  const CPA_Path* pending_shape() const { return pending_shape_.get(); }

  // ---- Sessions (editing_session.cc)
  // Starts a session on the shell's target object in its page view.
  void BeginPathEditing();
  // Writes the edited path back, records the session and resets.
  void EndPathEditing();
  // The document's callback during a session, and the path tools' word 5.
  void OnSessionDocumentEvent();
  // The document's callback while a shape is drawn: the shape is committed
  // as leaving the tool commits it.
  void OnDrawingDocumentEvent();
  // Sets that callback on the document, once a drawing.
  void WatchDrawingDocument(ZPD_Document document);
  void ClearDrawingCallback();
  int OnPathToolDeactivate();
  // Frees the session's and the drawing's paths, objects, images, page
  // states and timer and clears their flags; keeps the tools, the shape
  // kind, the previous path tool, the pending shape, the clip mode and the
  // matrices.
  void ResetEditingState();
  void InitEditingState();
  // The edited path's device box, inflated by 4; empty outside a session.
  HostDeviceRect GetEditDeviceRect() const;
  // The edited path becomes a copy of the given one (undo and redo of edit
  // steps); the hits are cleared and the views redrawn.
  void ReplaceEditedPath(const CPA_Path& path);
  CPA_Path* SnapshotEditedPath();
  std::unique_ptr<CPA_Path> CloneSnapshot() const;
  ZPD_Path RebuildHostPath();
  void SetSelectedHit(const PathHitRecord* hit);
  void SetTargetHit(const PathHitRecord* hit);
  void SetPressedHit(const PathHitRecord* hit);
  void GetPressedHit(PathHitRecord* out) const { *out = pressed_hit_; }
  void GetEditingMatrix(HostMatrixRecord* out) const { *out = editing_matrix_; }
  // Whether the session a step was recorded in is the one open now.
  bool IsSessionOpen(uint64_t session) const { return editing_active_ != 0 && session == session_; }
  uint64_t session() const { return session_; }

  // ---- The path editing tool (path_edit_tool.cc)
  void OnPathToolActivate(int32_t clip_mode);
  int OnPathButtonDown(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnPathMouseMove(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnPathButtonUp(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  int OnPathContextMenu(ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);
  // The selection handler's key word: Delete removes what is under the
  // pointer; 1 when it removed something.
  int DeleteSelected(uint32_t key);
  // "Exit" and the right button: the select tool, and in ribbon mode the
  // format bar hidden and the saved ribbon category shown again.
  void LeaveForSelectTool();

  // ---- Page-view drawing (path_drawing.cc)
  void DrawEditedPath(ZPD_DocView view, ZPD_DeviceContext dc);
  void DrawShapeInProgress(ZPD_DocView view, ZPD_DeviceContext dc);

  // ---- State, read by the callbacks
  ZPD_Tool path_tool() const { return path_tool_; }
  ZPD_Tool clip_path_tool() const { return clip_path_tool_; }
  ZPD_Tool draw_path_tool() const { return draw_path_tool_; }
  bool IsOwnTool(ZPD_Tool tool) const;
  int32_t shape_kind() const { return shape_kind_; }
  ZPD_Tool previous_path_tool() const { return previous_path_tool_; }
  int32_t page_update() const { return page_update_; }
  const HostMatrixRecord& drawing_matrix() const { return drawing_matrix_; }
  int32_t editing_active() const { return editing_active_; }
  int32_t path_button_down() const { return path_button_down_; }
  int32_t drawing_button_down() const { return drawing_button_down_; }
  int32_t drawing_started() const { return drawing_started_; }
  int32_t clip_mode() const { return clip_mode_; }
  ZPD_PageView session_page_view() const { return session_page_view_; }
  const CPA_Path* edited_path() const { return edited_path_.get(); }
  ZPD_RibbonCategory saved_ribbon_category() const { return saved_ribbon_category_; }
  IApp* app() const { return app_; }

  // The module a callback's owner word or client data names, while it
  // lives; null once it was released. The pointer is compared, never read.
  static CPAModule* Live(const void* module);

 private:
  // ---- Drawing tool
  // Device point to drawing space through the page view's display matrix.
  bool DrawingInverse(ZPD_PageView view, HostMatrixRecord* inverse) const;
  ITimer* RestartFreeCurveTimer();
  // ---- Committing
  void AddShapeObject();
  void PutBackKeptCopy();
  // ---- Sessions
  void WriteBackClip(ZPD_Page page);
  void WriteBackPath(ZPD_Page page);
  // The session's page-state record from the state before to the object as
  // it is now, titled with the string; the page regenerated and redrawn.
  void RecordSession(ZPD_Page page, ZPD_PageObject object, uint32_t title_id);
  // The pending shape joins the edited path as one "Edit Path" step.
  void AppendPendingShape(ZPD_Document document);
  // Puts the object into the page at the index (after index - 1); false,
  // the object still the caller's, when the page refuses it.
  bool InsertAtIndex(ZPD_PageObject object, int32_t index);
  // Takes the object at the index out of the session page; the shell frees
  // it once nothing refers to it.
  void RetireObjectAt(ZPD_Page page, int32_t index);
  // ---- Editing tool
  // The edited path's device matrix: the editing matrix, then the session
  // page view's display matrix.
  HostMatrixRecord DeviceMatrix() const;
  // The common tail of every change: one "Edit Path" step.
  void RecordStep();
  void RunMenuCommand(uint32_t command, const PathHitRecord& hit);
  ZPD_Window SessionWindow() const;
  // ---- Drawing
  ZPD_Bitmap GetSubPathMarkImage();
  ZPD_Bitmap GetAnchorHandleImage();
  ZPD_Bitmap GetControlHandleImage();
  // Whether a hit's sub-path, segment and handle points are still those of
  // the edited path.
  bool IsHitCurrent(const PathHitRecord& hit) const;

  // ---- In the order the module keeps them.
  IApp* app_;
  // Editing state (the path editing session).
  int32_t editing_active_ = 0;
  ZPD_PageView session_page_view_ = nullptr;
  HostOwned<HostPageObjectDestroy> edited_object_;
  int32_t object_index_ = -1;
  HostMatrixRecord editing_matrix_{1, 0, 0, 1, 0, 0};
  HostOwned<HostBitmapDestroy> sub_path_mark_image_;
  HostOwned<HostBitmapDestroy> anchor_handle_image_;
  HostOwned<HostBitmapDestroy> control_handle_image_;
  int32_t path_button_down_ = 0;
  DevicePoint down_point_{0, 0};
  DevicePoint last_point_{0, 0};
  std::unique_ptr<IPageState, ReleaseDeleter> state_before_;
  std::unique_ptr<IPageState, ReleaseDeleter> state_after_;
  std::unique_ptr<CPA_Path> edited_path_;
  std::unique_ptr<CPA_Path> snapshot_path_;
  // The path as the session loaded it, before any change.
  std::unique_ptr<CPA_Path> loaded_path_;
  HostOwned<HostPathDestroy> host_path_;
  PathHitRecord selected_hit_;
  PathHitRecord target_hit_;
  PathHitRecord pressed_hit_;
  int32_t modified_ = 0;
  int32_t page_update_ = 1;
  // The session the edit steps are tagged with: unique in the process, so a
  // step of an ended session (or of another module) never matches.
  uint64_t session_ = 0;
  // Drawing state (the shape drawing tool).
  int32_t drawing_started_ = 0;
  ZPD_PageView drawing_page_view_ = nullptr;
  std::unique_ptr<CPA_Path> points_path_;
  std::unique_ptr<CPA_Path> result_path_;
  HostMatrixRecord drawing_matrix_{1, 0, 0, 1, 0, 0};
  int32_t shape_kind_ = kNoShape;
  HostOwned<HostPageObjectDestroy> kept_copy_;
  int32_t kept_index_ = -1;
  // The object the kept copy was taken from, and the document whose
  // callback tells the drawing of the host's undo, redo, save and close.
  ZPD_PageObject kept_target_ = nullptr;
  ZPD_Document drawing_callback_document_ = nullptr;
  int32_t drawing_button_down_ = 0;
  DevicePoint last_mouse_{0, 0};
  DevicePoint last_click_{0, 0};
  ZPD_Tool previous_path_tool_ = nullptr;
  // Set while the drawing hands back to the path tool it came from.
  int32_t returning_to_path_tool_ = 0;
  std::unique_ptr<ITimer, ReleaseDeleter> free_curve_timer_;
  std::unique_ptr<CPA_Path> pending_shape_;
  // The tool and object the pending shape was drawn for: only their next
  // session takes it.
  ZPD_Tool pending_tool_ = nullptr;
  ZPD_PageObject pending_target_ = nullptr;
  // The three tools.
  ZPD_Tool path_tool_ = nullptr;
  ZPD_Tool clip_path_tool_ = nullptr;
  ZPD_Tool draw_path_tool_ = nullptr;
  // 1 while the session edits a clip path.
  int32_t clip_mode_ = 0;
  // The ribbon category shown before the path tools brought the format bar
  // forward.
  ZPD_RibbonCategory saved_ribbon_category_ = nullptr;
};

// Makes the module for the shell's service object and registers it with the
// host; none without a service object.
IModule* CreatePathModule(IApp* app);

// Makes "Pagewright_SelectTool" active when the host finds it.
void MakeSelectToolActive();

// ---- Tables handed to the host
void FillPathToolCallbacks(CPAModule* module, ToolCallbacks* table);
void FillDrawPathToolCallbacks(CPAModule* module, ToolCallbacks* table);
void FillPathPageViewCallbacks(CPAModule* module, PageViewHandlerCallbacks* table);
void FillPathSelectionCallbacks(CPAModule* module, SelectionHandlerCallbacks* table);

// ---- Procedures of the shape commands (ribbon gallery, classic menu item
// and toolbar buttons), called with their client data: the module in ribbon
// mode, a ShapeButtonData in classic mode.
void OnShapesButton(void* data);
int IsShapesButtonEnabled(void* data);
int IsShapesButtonChecked(void* data);
void FreeShapeButtonData(void* data);
// The selected item of the "Button_Shapes" gallery; -1 when anything is
// missing or nothing is selected.
int32_t GetRibbonShapeSelection();

}  // namespace pagewright
