// The image editor's editing window: a scrolling child window that shows the
// working image at a zoom factor on a grey background, keeps the editing
// copies of the image, turns mouse input into the current tool's strokes in
// three phases (0 button down, 1 move, 2 button up), records an undo record
// for every stroke that changed pixels, and draws the selection's marching
// ants.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "pagewright/host/host_calls.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/selection.h"
#include "pagewright/image/tool_options.h"
#include "platform/desktop.h"
#include "platform/device_context.h"

namespace pagewright {

class CIEModule;
class CIEModuleToolbar;
class CIEModuleUndo;
class CIE_ImageObjectModify;

// Zoom limits of the view: the host reports zooms of any size, so the view
// keeps them within what it can draw.
inline constexpr double kImageViewMinZoom = 0.0833;
inline constexpr double kImageViewMaxZoom = 64.0;
// The grey around the picture, and the margin kept on its top and left.
inline constexpr platform::ColorRef kImageViewBackground = 0xC8C8C8;
inline constexpr int32_t kImageViewMargin = 50;
// The control id of the view's window in its pane.
inline constexpr int32_t kImageViewControlId = 2343;
// The marching ants' timer.
inline constexpr uintptr_t kMarchingAntsTimer = 4;
inline constexpr uint32_t kMarchingAntsPeriod = 200;
// The view's custom message: wParam 2 refreshes the levels, 4 shows a tool's
// option dialog.
inline constexpr uint32_t kImageViewMessage = 3325;

// Undo kinds the view records its strokes with; -1 records none.
inline constexpr int32_t kNoUndoKind = -1;
// The undo kind of a tool's strokes (the Eyedropper and unused tools: -1).
int32_t ImageToolUndoKind(int32_t tool);
// The cursor resource of a tool: 6207 to 6225, 0 for the default cursor.
// `over_selection` means over a pixel of the active selection, `ctrl_over_picture`
// Ctrl held over the picture.
int32_t ImageToolCursor(int32_t tool, int32_t eraser_mode, bool over_selection, bool ctrl_over_picture);

// A block that floated when a step was undone, the picture under it and
// where its selection lay: the step's redo gives it back floating.
struct ImageViewFloating {
  ImageViewFloating() = default;
  ~ImageViewFloating();
  ImageViewFloating(const ImageViewFloating&) = delete;
  ImageViewFloating& operator=(const ImageViewFloating&) = delete;
  std::unique_ptr<CIE_ImageObjectModify> block;
  // The stroke base's pixels under the block, as its before snapshot.
  CIEModuleUndo* under = nullptr;
  platform::Rect under_rect{};
  int32_t selection_kind = 0;
  platform::Point selection_origin{};
  SelectionBox selection_box{};
  // The block's step held back while it showed over unchanged pixels.
  std::unique_ptr<CIE_ImageObject> held_before;
  int32_t held_kind = kNoUndoKind;
};

// One snapshot pair of an undo record, as the view applies it: the record
// captures the working image's pixels of a rectangle and writes its own back.
class ImageViewSnapshots {
 public:
  virtual ~ImageViewSnapshots() = default;
  // Set by the undo while a block floats, taken by the redo.
  std::unique_ptr<ImageViewFloating> kept_floating;
  // The rectangles of the two snapshots (image pixels).
  virtual platform::Rect BeforeRect() const = 0;
  virtual platform::Rect AfterRect() const = 0;
  // Undo: take the current pixels of the before rectangle as the after
  // snapshot, then write the before snapshot into the image.
  virtual void SwapInBefore(CIE_ImageObject* working) = 0;
  // Redo: take the current pixels of the after rectangle as the before
  // snapshot, then write the after snapshot into the image.
  virtual void SwapInAfter(CIE_ImageObject* working) = 0;
};

class CIE_ImageView : public platform::WindowHandler {
 public:
  explicit CIE_ImageView(CIEModule* module);
  ~CIE_ImageView() override;
  CIE_ImageView(const CIE_ImageView&) = delete;
  CIE_ImageView& operator=(const CIE_ImageView&) = delete;

  // Makes the window, hidden, as a child of `parent`. False when it cannot be made.
  bool Create(platform::WindowHandle parent, const platform::Rect& rect);
  platform::WindowHandle window() const { return window_; }

  // ---- Image life cycle
  // Takes ownership of `image` on success (1). On failure (0) the caller
  // keeps and deletes the image and the view is empty.
  int AttachImage(CIE_ImageObject* image, ZPD_DocView view);
  // The same, but the view is emptied and filled only when every new part
  // could be made.
  int SwapInImage(CIE_ImageObject* image, ZPD_DocView view);
  void ResetImage();
  int IsModified() const;
  void RefreshStrokeCopies();
  // TakeStrokeBase, then the levels told.
  void RestoreFromStrokeBase();

  // ---- Tools: where the view reads the tool settings (AttachImage takes the
  // module's; a view tested on its own is given them).
  void SetTools(CIE_ImageToolOption* options, CIEModuleToolbar* toolbar);

  // ---- Geometry (view coordinates include the scroll position)
  platform::Point ViewToImage(platform::Point view) const;
  platform::Point ImageToView(platform::Point image) const;
  platform::Rect ViewRectToImage(const platform::Rect& view) const;
  platform::Rect ImageRectToView(const platform::Rect& image) const;
  platform::Point ClampToPicture(platform::Point view) const;
  void SetZoom(double factor, int erase);
  void ZoomIn();
  void ZoomOut();
  double zoom() const { return zoom_; }
  const platform::Rect& picture() const { return picture_; }
  platform::Point scroll_position() const { return scroll_; }

  // ---- Drawing
  // With a rectangle of image pixels, that rectangle grown by one pixel;
  // without, the whole client area.
  void Redraw(const platform::Rect* image_rect, int erase);
  void StepMarchingAnts();
  void DrawSourceCross(platform::Point image_point);
  void NotifyLevels();

  // ---- Commands of the editor's ribbon, toolbar and side panel. Each that
  // changes pixels records one undo step. Virtual, so that a program built
  // from these headers that loads the plug-in runs the plug-in's own code
  // through a view the plug-in made.
  // Filter index 0-9: Dodge, Vivify, Greyen, Softness, Sharpen, Binarize,
  // Convex, Concave, Opposite, Deceptive Color; another index does nothing.
  virtual void ApplyFilter(int32_t index);
  // The floating selection with its shape, else the working image within the
  // selection.
  virtual void FlipVertical();
  virtual void FlipHorizontal();
  // Puts the floating selection, the selected pixels or the whole image on
  // the clipboard and keeps the selection's shape for a later paste.
  virtual void CopySelection();
  // The clipboard's image as a new floating selection centred in the window;
  // 0 when the clipboard holds none that can be read.
  virtual int PasteImage();
  // The clipboard's image as floating pixels; none when the clipboard holds
  // none that can be read.
  std::unique_ptr<CIE_ImageObjectModify> ReadClipboardFloating();
  // Places the floating selection, with the copied shape when it fits, and
  // makes that shape's selection tool current.
  void PlaceFloatingSelection();
  // Fills the selection (or, quiet, the whole image) with the background or
  // the paint colour; without a selection and not quiet it tells so.
  virtual void CutOutSelection(int copy_first, int use_background, int quiet);
  // An image file in place of the edited image, once the person agrees: 1,
  // or 0 when none was chosen or it could not be taken.
  virtual int ReplaceImage();
  virtual void SaveToFile();
  // channel 0 blue, 1 green, 2 red; amount in percent.
  virtual void AdjustColorChannel(int32_t channel, int32_t amount);
  // The floating selection laid over the stroke base again with new layer
  // values; no undo step.
  virtual void RecompositeFloating(int32_t opacity, int32_t fill, int32_t blend_code);

  // ---- A press of the view's, held until its release. Whatever else
  // arrives meanwhile ends it first, so that no step is recorded against
  // pixels that changed under it and no stroke outlives its edit.
  bool GestureHeld() const { return held_tool_ >= 0; }
  // As the release would: the tool's last phase runs and what the gesture
  // changed becomes its own step. For the editor's commands and every way
  // out of the edit, which may record steps.
  void FinishHeldGesture();
  // Takes back what the gesture changed (its pixels as at the press) and
  // records nothing: for the host's undo and redo, under which no step can
  // be recorded.
  void CancelHeldGesture();
  // Lets the gesture go without its last phase, its step or its pixels: the
  // edit that owned it has ended.
  void DropHeldGesture();

  // ---- Undo snapshots
  void ApplyUndoSnapshot(ImageViewSnapshots* record);
  void ApplyRedoSnapshot(ImageViewSnapshots* record);

  // ---- State the module and the commands read
  CIE_ImageObject* loaded_image() const { return loaded_.get(); }
  CIE_ImageObjectModify* working_image() const { return working_.get(); }
  CIE_ImageObjectModify* floating_selection() const { return floating_.get(); }
  CIE_ImageSelection* selection() const { return selection_.get(); }
  ZPD_DocView document_view() const { return doc_view_; }
  int32_t image_width() const { return width_; }
  int32_t image_height() const { return height_; }
  bool tracking() const { return tracking_ != 0; }
  const platform::Rect& dirty_rect() const { return dirty_; }
  void set_modified(int modified) { modified_ = modified; }
  // The working image was written back: it is what the page holds now, so
  // the view counts as unchanged until the next change.
  void TakeWrittenBack();
  CIEModule* module() const { return module_; }
  // Changes whenever an image is swapped in: undo records of an earlier
  // image have nothing to act on.
  uint64_t image_serial() const { return image_serial_; }

  // ---- Window messages
  bool OnEraseBackground(platform::DeviceContext& dc) override;
  void OnPaint(platform::DeviceContext& dc) override;
  void OnSize(platform::Size client) override;
  void OnScrolled() override;
  void OnLButtonDown(platform::Point client, uint32_t keys) override;
  void OnMouseMove(platform::Point client, uint32_t keys) override;
  void OnLButtonUp(platform::Point client, uint32_t keys) override;
  void OnLButtonDblClk(platform::Point client, uint32_t keys) override;
  void OnKeyDown(uint32_t virtual_key, uint32_t flags) override;
  void OnKeyUp(uint32_t virtual_key, uint32_t flags) override;
  bool OnSetCursor(platform::HitArea area) override;
  void OnTimer(uintptr_t timer_id) override;
  intptr_t OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnDestroyed() override;

 private:
  struct ImageParts;
  int32_t CurrentTool() const;
  bool SelectionActive() const;
  bool IsPointEditable(platform::Point image_point, int32_t tool) const;
  int TrackTool(int32_t tool, int phase);
  int TrackSelection(int phase);
  int TrackEraser(int phase);
  int TrackBrush(int phase);
  int FillBucket(int phase);
  int TrackSpotHealing(int phase);
  int TrackCloneStamp(int phase);
  int TrackDodge(int phase);
  int TrackBurn(int phase);
  int TrackDodgeBurn(int phase, bool dodge);
  int PickColor(int phase);
  int CloneSourceStart(int phase, bool clone_stamp);
  void DropFloating(bool notify);
  // The end of a held press: the capture goes back and the gesture's state
  // is cleared; with `finish`, the tool's last phase runs and its step is
  // recorded as the release does.
  void EndGesture(bool finish);
  void ClearGestureState();
  // Puts a floating selection down where it lies, as shown over the stroke
  // base: the stroke copies take the picture with it, so the next step starts
  // from what the person sees, and what placing it changed counts towards the
  // gesture's step.
  void PlaceFloating();
  void ClearSelection();
  void AddChanged(bool erase);
  void FinishPaintingStroke();
  void Centre();
  void UpdateScrollSizes();
  void ReadScrollPosition();
  void RebuildBackBuffer();
  void StartAnts();
  void StopAnts();
  void ShowCursor(int32_t id);
  bool CloseDownPolygon(platform::Point image_point);
  // Lifts the selected pixels off the working image as the floating block,
  // their place left in the background colour.
  void LiftSelected();
  int MakePolygonSelection();
  void InvertLine(platform::Point from, platform::Point to);
  // The commands' shared steps.
  void Flip(bool vertical);
  void CompositeLayer(int32_t opacity, int32_t fill, int32_t blend_code);
  void CompositeLayer();
  // The working image and the stroke buffer made fresh copies of the stroke
  // base; kept as they are when a copy cannot be made.
  void TakeStrokeBase();
  void AddWorkingChange();
  // The pixels as they are before a change: the stroke base while no lifted
  // pixels float over it (it then holds the same pixels), otherwise a copy
  // made into `copy`.
  const CIE_ImageObject* PixelsBeforeChange(std::unique_ptr<CIE_ImageObject>* copy) const;
  // The stroke base's image where it matches the working image in size.
  const CIE_ImageObject* StrokeBaseImage() const;
  // A record of the change in dirty_ with its before pixels taken from
  // `before`; none when nothing is dirty or the pixels there are as they
  // were: a step that changes nothing is not recorded.
  struct ReleaseRecord {
    void operator()(CIEModuleUndo* record) const;
  };
  using RecordHold = std::unique_ptr<CIEModuleUndo, ReleaseRecord>;
  RecordHold RecordBefore(const CIE_ImageObject* before);
  // A record of the rectangle, whatever it holds.
  RecordHold RecordWithin(const CIE_ImageObject* before, const platform::Rect& rect);
  // A paste's or a lift's step holds the picture from before it for
  // wherever the floating block is dragged next; while the block shows over
  // the very pixels it found, that step would change nothing, so it is held
  // back (held_before_) instead.
  enum class UnchangedStep { Drop, Hold };
  // Must run before the stroke copies take the new pixels when `before` is
  // the stroke base.
  void RecordCommand(const CIE_ImageObject* before, int32_t kind, UnchangedStep unchanged = UnchangedStep::Drop);
  // Holds `before`, the picture as it shows now, as the step of `kind` of a
  // block that floats over it unchanged.
  void HoldStep(const CIE_ImageObject* before, int32_t kind);
  // The held step pushed once the picture differs from it (the block was
  // dragged, or laid with other layer values), dropped once no block floats
  // over it. A block dragged back to show the picture as it was before its
  // own step (off the picture, or over the very pixels it found) takes that
  // step back off the host's list and holds it again.
  void SettleHeldStep();
  // Hands the record to the host's list as the edit's step of `kind`.
  void PushStep(RecordHold record, int32_t kind);
  // Takes top_step_ off the host's list, the edit's other steps handed back
  // as they stood: the edit's steps leave the list with the document
  // callback and come again.
  void WithdrawTopStep();
  void KeepClipboardShape();
  // Runs the change on the floating selection's pixels (then composited
  // again) or on the working image within the selection, and records the
  // step as `kind`.
  using PixelChange = std::function<void(CIE_ImageObjectModify&, const CIE_ImageSelection*)>;
  void ChangeSelectedPixels(const PixelChange& change, int32_t kind);

  CIEModule* module_;
  platform::WindowHandle window_ = nullptr;

  std::unique_ptr<CIE_ImageObject> loaded_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint64_t image_serial_ = 0;
  ZPD_DocView doc_view_ = nullptr;
  platform::Rect picture_{kImageViewMargin, kImageViewMargin, kImageViewMargin, kImageViewMargin};
  std::unique_ptr<CIE_ImageObjectModify> working_;
  std::unique_ptr<CIE_ImageObjectModify> stroke_base_;
  std::unique_ptr<CIE_ImageObjectModify> history_;
  std::unique_ptr<CIE_ImageObjectModify> floating_;
  std::unique_ptr<CIE_ImageSelection> selection_;
  // The pixels before a stroke of a tool that does not paint from the stroke
  // base; a painting stroke's before pixels stay in the stroke base.
  std::unique_ptr<CIE_ImageObject> undo_base_;
  bool undo_from_stroke_base_ = false;
  std::unique_ptr<CIE_ImageObjectModify> stroke_buffer_;  // the pixel operations take it as one
  // The picture a held step gives back, and its kind. While one is held the
  // picture shows as it, a block floating over it: the next step recorded
  // starts from it and takes its place.
  std::unique_ptr<CIE_ImageObject> held_before_;
  int32_t held_kind_ = kNoUndoKind;
  // The edit's step that is the host's next to undo, as far as the view
  // knows: the one it pushed or redid last; an undo or a write-back clears it.
  CIEModuleUndo* top_step_ = nullptr;
  // The shape of the last copy: its kind, the member of that kind, and its
  // mask image.
  int32_t clipboard_kind_ = -1;
  SelectionBox clipboard_rect_{};
  std::unique_ptr<CIE_SelectionPolygon> clipboard_polygon_;
  std::unique_ptr<CIE_SelectionRegion> clipboard_region_;
  std::unique_ptr<CIE_ImageObject> clipboard_mask_;

  CIE_ImageToolOption* options_ = nullptr;
  CIEModuleToolbar* toolbar_ = nullptr;

  platform::Point down_{};            // view coordinates
  platform::Point move_{};            // view coordinates
  platform::Point previous_down_{};   // view coordinates
  platform::Point rubber_end_{};      // view coordinates
  platform::Point image_down_{};      // image pixels (also the previous point of a stroke)
  platform::Point image_move_{};      // image pixels
  int tracking_ = 0;
  // The tool of the press held now; -1 while none is.
  int32_t held_tool_ = -1;
  int collecting_ = 0;
  int modified_ = 0;
  int ctrl_ = 0;
  int moving_ = 0;
  // A Ctrl+press inside a selection lifts it at its first move; where the
  // block was lifted from, while the press that lifted it is held.
  bool lift_pending_ = false;
  std::optional<platform::Point> lifted_from_;
  int moved_ = 0;
  int finished_ = 0;
  int double_click_ = 0;
  int picking_ = 0;

  // Clone Stamp and Spot Healing Brush share one source.
  int source_defined_ = 0;
  int offset_fixed_ = 0;
  platform::Point source_{};
  platform::Point stroke_offset_{};
  platform::Point fixed_offset_{};

  platform::Rect client_{};
  double zoom_ = 1.0;
  platform::Point scroll_{};
  std::unique_ptr<platform::Surface> back_buffer_;
  platform::Rect update_{};
  platform::Rect dirty_{};  // image pixels
  ZPD_RenderDevice render_device_ = nullptr;
  // The tool cursors, loaded once.
  std::map<int32_t, platform::CursorHandle> cursors_;
};

}  // namespace pagewright
