// The image view's commands: filters, flips, clipboard, cut out, replace,
// save, channel adjustment and the floating selection's re-composition.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_exchange.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_undo.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/option_values.h"
#include "pagewright/image/tool_options.h"

namespace pagewright {
namespace {

constexpr int32_t kTextNoRegion = 20127;
constexpr uint32_t kBoxExclamation = 48;
constexpr uint32_t kBoxYesNo = 4;
constexpr int32_t kAnswerYes = 6;
constexpr uint32_t kRefreshLevels = 2;

// The layer values a view without tool settings composites with.
constexpr int32_t kFullOpacity = 255;
constexpr int32_t kNormalBlend = 0;

// The filters of the gallery by index, each with its undo kind.
struct FilterEntry {
  void (*run)(CIE_ImageObjectModify& image, const CIE_ImageSelection* selection);
  int32_t undo_kind;
};
constexpr FilterEntry kFilters[] = {
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterDodge(2.2, s); }, kImageUndoDodgeFilter},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterVivify(1.5, 20.0, s); }, kImageUndoVivify},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterGreyen(s); }, kImageUndoGreyen},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterSoftness(s); }, kImageUndoSoftness},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterSharpen(0.6, s); }, kImageUndoSharpen},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterBinarize(s); }, kImageUndoBinarize},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterConvex(s); }, kImageUndoConvex},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterConcave(s); }, kImageUndoConcave},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterOpposite(s); }, kImageUndoOpposite},
    {[](CIE_ImageObjectModify& m, const CIE_ImageSelection* s) { m.FilterDeceptiveColor(s); },
     kImageUndoDeceptiveColor},
};

platform::Rect ToRect(const HostDeviceRect& r) { return platform::Rect{r.left, r.top, r.right, r.bottom}; }

// Whether the two bitmaps (of one format and size) hold the same bytes in
// the rectangle, cut to them.
bool SameBytesWithin(const BitmapView& a, const BitmapView& b, const platform::Rect& r) {
  if (a.buffer == nullptr || b.buffer == nullptr) return a.buffer == b.buffer;
  if (a.format != b.format || a.width != b.width || a.height != b.height || !a.Usable() || !b.Usable()) return false;
  const int32_t left = std::max(r.left, 0), right = std::min(r.right, a.width);
  const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, a.height);
  if (right <= left) return true;
  const auto row_bytes = static_cast<size_t>(right - left) * static_cast<size_t>(ImageBytesPerPixel(a.format));
  for (int32_t y = top; y < bottom; ++y) {
    if (std::memcmp(a.Pixel(left, y), b.Pixel(left, y), row_bytes) != 0) return false;
  }
  return true;
}

// Whether the pixels and soft-mask bytes of the rectangle are alike.
bool SamePictureWithin(const CIE_ImageObject& a, const CIE_ImageObject& b, const platform::Rect& r) {
  return SameBytesWithin(ViewOfBitmap(a.bitmap()), ViewOfBitmap(b.bitmap()), r) &&
         SameBytesWithin(ViewOfBitmap(a.mask()), ViewOfBitmap(b.mask()), r);
}

// An 8-bit mask of the size, every pixel selected; null when it cannot be made.
std::unique_ptr<CIE_ImageObject> FullMask(int32_t width, int32_t height) {
  auto mask = std::make_unique<CIE_ImageObject>();
  if (!mask->CreateBlank(width, height, kFormatMask8, nullptr, 0)) return nullptr;
  const HostDeviceRect whole{0, 0, width, height};
  mask->Fill(0xFF, &whole);
  return mask;
}

}  // namespace

// ---- Shared steps
//
// Every command first ends a press still held on the image as its release
// would, so the gesture's step stands before the command's own and holds
// the pixels it found.

void CIE_ImageView::CompositeLayer(int32_t opacity, int32_t fill, int32_t blend_code) {
  if (!working_ || !stroke_base_ || !floating_ || !selection_) return;
  working_->changed_rect = HostDeviceRect{};
  working_->CompositeFloating(0, 0, width_, height_, stroke_base_.get(), floating_.get(), selection_->origin_x,
                              selection_->origin_y, opacity, fill, blend_code, selection_.get());
}

void CIE_ImageView::CompositeLayer() {
  if (options_ == nullptr) return CompositeLayer(kFullOpacity, kFullOpacity, kNormalBlend);
  CompositeLayer(options_->layer_opacity, options_->layer_fill, options_->layer_blend_code);
}

void CIE_ImageView::AddWorkingChange() {
  if (working_) dirty_ = platform::Union(dirty_, ToRect(working_->changed_rect));
}

const CIE_ImageObject* CIE_ImageView::StrokeBaseImage() const {
  if (!stroke_base_ || !stroke_base_->image || !working_ || !working_->image) return nullptr;
  const CIE_ImageObject& base = *stroke_base_->image;
  const CIE_ImageObject& now = *working_->image;
  if (base.GetWidth() != now.GetWidth() || base.GetHeight() != now.GetHeight() ||
      base.GetFormat() != now.GetFormat()) {
    return nullptr;
  }
  return &base;
}

const CIE_ImageObject* CIE_ImageView::PixelsBeforeChange(std::unique_ptr<CIE_ImageObject>* copy) const {
  if (!floating_) {
    if (const CIE_ImageObject* base = StrokeBaseImage()) return base;
  }
  *copy = working_->image->Clone(nullptr);
  return copy->get();
}

void CIE_ImageView::ReleaseRecord::operator()(CIEModuleUndo* record) const { record->Release(); }

CIE_ImageView::RecordHold CIE_ImageView::RecordBefore(const CIE_ImageObject* before) {
  if (before == nullptr || dirty_.IsEmpty() || !working_ || !working_->image) return nullptr;
  if (SamePictureWithin(*before, *working_->image, dirty_)) return nullptr;
  return RecordWithin(before, dirty_);
}

CIE_ImageView::RecordHold CIE_ImageView::RecordWithin(const CIE_ImageObject* before, const platform::Rect& rect) {
  RecordHold record(new CIEModuleUndo(nullptr, working_->image.get(), module_, this));
  record->CaptureRect(before, rect.left, rect.top, rect.right, rect.bottom, kSnapshotBefore);
  return record;
}

void CIE_ImageView::RecordCommand(const CIE_ImageObject* before, int32_t kind, UnchangedStep unchanged) {
  // A held step's picture is the one the command found: a change the
  // command made takes its place and, for a block that floats on, holds the
  // whole picture.
  if (held_before_ && floating_ && !dirty_.IsEmpty()) {
    before = held_before_.get();
    dirty_ = platform::Rect{0, 0, width_, height_};
  }
  // Without before pixels the change stands unrecorded; an unchanged image
  // gets no step that would do nothing.
  if (RecordHold record = RecordBefore(before)) {
    held_before_.reset();
    PushStep(std::move(record), kind);
  } else if (unchanged == UnchangedStep::Hold && floating_ && before != nullptr && !dirty_.IsEmpty()) {
    HoldStep(before, kind);
  }
  SettleHeldStep();
  dirty_ = platform::Rect{};
}

void CIE_ImageView::HoldStep(const CIE_ImageObject* before, int32_t kind) {
  if (before == held_before_.get()) return;
  if (std::unique_ptr<CIE_ImageObject> copy = before->Clone(nullptr)) {
    held_before_ = std::move(copy);
    held_kind_ = kind;
    return;
  }
  // Without a copy to hold, the step is pushed as it stands.
  held_before_.reset();
  PushStep(RecordWithin(before, platform::Rect{0, 0, width_, height_}), kind);
}

void CIE_ImageView::SettleHeldStep() {
  if (!working_ || !working_->image) return;
  const platform::Rect whole{0, 0, width_, height_};
  if (held_before_) {
    if (!SamePictureWithin(*held_before_, *working_->image, whole)) {
      RecordHold record = RecordWithin(held_before_.get(), whole);
      held_before_.reset();
      PushStep(std::move(record), held_kind_);
    } else if (!floating_) {
      held_before_.reset();
    }
    return;
  }
  if (!floating_ || top_step_ == nullptr || !top_step_->BeforeIsWhole(*working_->image)) return;
  std::unique_ptr<CIE_ImageObject> copy = working_->image->Clone(nullptr);
  if (!copy) return;
  const int32_t kind = top_step_->kind();
  WithdrawTopStep();
  if (top_step_ != nullptr) return;
  held_before_ = std::move(copy);
  held_kind_ = kind;
}

void CIE_ImageView::PushStep(RecordHold record, int32_t kind) {
  CIEModuleUndo* step = record.get();
  top_step_ = PushImageUndo(HostDocViewGetDocument(doc_view_), kind, record.release(), kEditorStepFlag) != 0
                  ? step
                  : nullptr;
}

void CIE_ImageView::WithdrawTopStep() {
  CIEModuleUndo* const top = std::exchange(top_step_, nullptr);
  const ZPD_Document document = HostDocViewGetDocument(doc_view_);
  if (top == nullptr || document == nullptr || HostAppHasDocumentCallback(document) == 0) return;
  std::vector<CIEModuleUndo*> left;  // newest first
  CIEModuleUndo::KeepReleased(&left);
  HostAppClearDocumentCallback(document);
  CIEModuleUndo::KeepReleased(nullptr);
  HostAppSetDocumentCallback(document, &ImageDocumentCallback, module_);
  // Steps undone after it would be done again over a picture without it:
  // then the list stands as it stood, `top` with it.
  const bool listed = std::find(left.begin(), left.end(), top) != left.end();
  const bool withdraw =
      listed && std::all_of(left.begin(), left.end(), [](const CIEModuleUndo* step) { return step->done(); });
  // The done ones oldest first, then the undone ones each as the next to
  // redo, newest first.
  for (auto step = left.rbegin(); step != left.rend(); ++step) {
    if ((*step)->done() && (*step != top || !withdraw)) PushImageUndo(document, (*step)->kind(), *step, kEditorStepFlag);
  }
  for (CIEModuleUndo* step : left) {
    if (!step->done()) PushImageUndo(document, step->kind(), step, kEditorUndoneStepFlag);
  }
  if (withdraw) {
    top->Release();
  } else if (listed) {
    top_step_ = top;
  }
}

// ---- Filters and channels

void CIE_ImageView::ChangeSelectedPixels(const PixelChange& change, int32_t kind) {
  std::unique_ptr<CIE_ImageObject> copy;
  const CIE_ImageObject* before = PixelsBeforeChange(&copy);
  if (floating_) {
    // The lifted pixels change whole; the selection's mask decides again
    // where they show.
    change(*floating_, nullptr);
    CompositeLayer();
    AddWorkingChange();
    RecordCommand(before, kind);
  } else {
    change(*working_, selection_.get());
    AddWorkingChange();
    RecordCommand(before, kind);
    RefreshStrokeCopies();
  }
}

void CIE_ImageView::ApplyFilter(int32_t index) {
  FinishHeldGesture();
  if (index < 0 || index >= static_cast<int32_t>(std::size(kFilters)) || !working_ || !working_->image) return;
  const FilterEntry& filter = kFilters[index];
  ChangeSelectedPixels(filter.run, filter.undo_kind);
  NotifyLevels();
  Redraw(nullptr, 0);
}

void CIE_ImageView::AdjustColorChannel(int32_t channel, int32_t amount) {
  FinishHeldGesture();
  if (channel < 0 || channel > 2 || !working_ || !working_->image) return;
  static constexpr int32_t kChannelKinds[] = {kImageUndoAdjustBlue, kImageUndoAdjustGreen, kImageUndoAdjustRed};
  ChangeSelectedPixels([channel, amount](CIE_ImageObjectModify& m,
                                        const CIE_ImageSelection* s) { m.ScaleChannel(channel, amount, s); },
                       kChannelKinds[channel]);
  if (window_ != nullptr) platform::Desktop::Current().SendMessage(window_, kImageViewMessage, kRefreshLevels, 0);
  Redraw(nullptr, 0);
}

void CIE_ImageView::RecompositeFloating(int32_t opacity, int32_t fill, int32_t blend_code) {
  FinishHeldGesture();
  if (!stroke_base_ || !floating_ || !working_) return;
  CompositeLayer(opacity, fill, blend_code);
  SettleHeldStep();
  Redraw(nullptr, 0);
  if (window_ != nullptr) platform::Desktop::Current().SendMessage(window_, kImageViewMessage, kRefreshLevels, 0);
}

// ---- Flips

void CIE_ImageView::Flip(bool vertical) {
  FinishHeldGesture();
  if (!working_ || !working_->image) return;
  std::unique_ptr<CIE_ImageObject> copy;
  const CIE_ImageObject* before = PixelsBeforeChange(&copy);
  const bool lifted = floating_ && stroke_base_ && selection_;
  if (lifted) {
    if (vertical) {
      floating_->FlipVertical(nullptr);
      selection_->FlipVertical();
    } else {
      floating_->FlipHorizontal(nullptr);
      selection_->FlipHorizontal();
    }
    TakeStrokeBase();
    CompositeLayer();
  } else if (vertical) {
    working_->FlipVertical(selection_.get());
  } else {
    working_->FlipHorizontal(selection_.get());
  }
  AddWorkingChange();
  const platform::Rect changed = dirty_;
  RecordCommand(before, vertical ? kImageUndoFlipVertical : kImageUndoFlipHorizontal);
  if (!lifted) RefreshStrokeCopies();
  NotifyLevels();
  Redraw(&changed, 1);
}

void CIE_ImageView::FlipVertical() { Flip(true); }

void CIE_ImageView::FlipHorizontal() { Flip(false); }

// ---- Clipboard

void CIE_ImageView::KeepClipboardShape() {
  clipboard_polygon_.reset();
  clipboard_region_.reset();
  clipboard_rect_ = SelectionBox{};
  if (SelectionActive()) {
    clipboard_kind_ = selection_->kind;
    switch (selection_->kind) {
      case kSelectionLasso:
        if (selection_->lasso) clipboard_polygon_ = selection_->lasso->Clone();
        break;
      case kSelectionPolygon:
        if (selection_->polygon) clipboard_polygon_ = selection_->polygon->Clone();
        break;
      case kSelectionRectangle:
        if (selection_->rectangle) clipboard_rect_ = selection_->rectangle->rect;
        break;
      case kSelectionRegion:
        if (selection_->region) clipboard_region_ = selection_->region->Clone();
        break;
      default: break;
    }
    clipboard_mask_ = selection_->floating_mask ? selection_->floating_mask->Clone(nullptr) : nullptr;
    return;
  }
  clipboard_kind_ = kSelectionRectangle;
  clipboard_rect_ = SelectionBox{0, 0, width_, height_};
  clipboard_mask_ = FullMask(width_, height_);
}

void CIE_ImageView::CopySelection() {
  FinishHeldGesture();
  if (!working_ || !working_->image || !selection_) return;
  if (SelectionActive() && floating_) {
    CopyImageToClipboard(*floating_, selection_.get(), 1);
  } else if (SelectionActive()) {
    selection_->RebuildMask(0);
    CopyImageToClipboard(*working_, selection_.get(), 0);
  } else {
    CopyImageToClipboard(*working_, nullptr, 0);
  }
  KeepClipboardShape();
}

std::unique_ptr<CIE_ImageObjectModify> CIE_ImageView::ReadClipboardFloating() {
  std::unique_ptr<CIE_ImageObject> image = PasteImageFromClipboard();
  if (!image) return nullptr;
  auto floating = std::make_unique<CIE_ImageObjectModify>();
  if (!floating->SetImageCopy(image.get())) return nullptr;
  return floating;
}

void CIE_ImageView::PlaceFloatingSelection() {
  if (!floating_ || !floating_->image || !selection_ || !working_) return;
  const int32_t fw = floating_->image->GetWidth(), fh = floating_->image->GetHeight();
  // The image pixel under the top-left corner of the floating pixels centred
  // in the window at the current zoom.
  const int64_t shown_width = static_cast<int64_t>(fw * zoom_), shown_height = static_cast<int64_t>(fh * zoom_);
  const int64_t corner_x = client_.left + (client_.Width() - shown_width) / 2 + scroll_.x;
  const int64_t corner_y = client_.top + (client_.Height() - shown_height) / 2 + scroll_.y;
  const platform::Point origin = ViewToImage(platform::Point{
      static_cast<int32_t>(std::clamp<int64_t>(corner_x, INT32_MIN, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(corner_y, INT32_MIN, INT32_MAX))});

  const bool shape_fits = clipboard_mask_ && clipboard_mask_->GetWidth() == fw && clipboard_mask_->GetHeight() == fh;
  if (!shape_fits) {
    // A rectangle around the pasted pixels. Its mask is made at their size,
    // not cut from the image-sized selection mask, so pixels pasted past the
    // image's edge keep their mask.
    std::unique_ptr<CIE_ImageObject> mask = FullMask(fw, fh);
    if (!mask) return;
    const SelectionBox rect{origin.x, origin.y, origin.x + fw, origin.y + fh};
    if (selection_->rectangle) {
      selection_->rectangle->SetFromRect(rect, 0, 0);
      selection_->SetRectangle();
    }
    clipboard_mask_ = std::move(mask);
    clipboard_polygon_.reset();
    clipboard_region_.reset();
    clipboard_rect_ = rect;
    clipboard_kind_ = kSelectionRectangle;
  }
  if (options_ != nullptr) {
    options_->previous_tool = options_->current_tool;
    options_->current_tool = clipboard_kind_;
    // The side panel's tool section follows the selection tool taken here.
    if (toolbar_ != nullptr) toolbar_->ShowToolOptions(options_->current_tool);
  }
  SelectionShape shape;
  shape.polygon = clipboard_polygon_.get();
  shape.rectangle = &clipboard_rect_;
  shape.region = clipboard_region_.get();
  selection_->SetFromShape(*clipboard_mask_, clipboard_kind_, origin.x, origin.y, 0, 0, shape, 0);
  CompositeLayer();
  Redraw(nullptr, 0);
}

int CIE_ImageView::PasteImage() {
  FinishHeldGesture();
  if (!working_ || !working_->image) return 0;
  std::unique_ptr<CIE_ImageObjectModify> pasted = ReadClipboardFloating();
  if (!pasted) return 0;
  // An earlier floating selection's pixels stay where it lay: the stroke
  // base takes them, and then holds the pixels before the paste.
  floating_.reset();
  SettleHeldStep();
  RefreshStrokeCopies();
  std::unique_ptr<CIE_ImageObject> copy;
  const CIE_ImageObject* before = PixelsBeforeChange(&copy);
  floating_ = std::move(pasted);
  NotifyLevels();
  PlaceFloatingSelection();
  // The floating block may be dragged anywhere before it is dropped, with
  // no step of its own: the step keeps the whole image as before the paste.
  // One that lands wholly outside the image, or over the very pixels it
  // shows, is held until a drag shows it.
  dirty_ = platform::Rect{0, 0, width_, height_};
  RecordCommand(before, kImageUndoPaste, UnchangedStep::Hold);
  StartAnts();
  return 1;
}

// ---- Cut out

void CIE_ImageView::CutOutSelection(int copy_first, int use_background, int quiet) {
  FinishHeldGesture();
  if (!working_ || !working_->image) return;
  const bool active = SelectionActive();
  if (!active && !quiet) {
    HostUIMessageBox(ImageModuleText(kTextNoRegion).c_str(), kBoxExclamation, nullptr, 0,
                     reinterpret_cast<ZPD_Window>(window_));
    return;
  }
  // The pixels before the cut hold the lifted ones where they lie: undoing
  // the cut gives them back there.
  std::unique_ptr<CIE_ImageObject> copy;
  const CIE_ImageObject* before = PixelsBeforeChange(&copy);
  if (active) {
    if (copy_first) CopySelection();
    if (floating_) {
      // The lifted pixels go; their place keeps the colour they left.
      floating_.reset();
      RestoreFromStrokeBase();
      dirty_ = platform::Rect{0, 0, width_, height_};
    }
  }
  if (!working_ || !working_->image) return;
  int32_t colour = 0;
  if (options_ != nullptr) colour = use_background ? options_->background_color : options_->paint_color;
  working_->FillSelection(active ? selection_.get() : nullptr, static_cast<uint32_t>(colour));
  AddWorkingChange();
  RecordCommand(before, kImageUndoCutOut);
  RefreshStrokeCopies();
  NotifyLevels();
  Redraw(nullptr, 0);
}

// ---- Replace and save

int CIE_ImageView::ReplaceImage() {
  FinishHeldGesture();
  const auto owner = reinterpret_cast<ZPD_Window>(window_);
  std::unique_ptr<CIE_ImageObject> image = OpenImageForReplace(owner);
  if (!image) return 0;
  if (HostUIMessageBox(ImageModuleText(kTextReplaceImage).c_str(), kBoxYesNo, nullptr, 0, owner) != kAnswerYes) return 0;
  // The very pixels shown, with nothing floating over them: nothing to
  // replace, and the editor's steps and redo stay.
  if (!floating_ && working_ && working_->image && SameBitmaps(image->bitmap(), working_->image->bitmap()) &&
      SameMasks(image->mask(), working_->image->mask())) {
    return 1;
  }
  const ZPD_DocView view = doc_view_;
  if (!SwapInImage(image.get(), view)) {
    HostUIMessageBox(ImageModuleText(kTextNotEnoughMemory).c_str(), kBoxExclamation, nullptr, 0, owner);
    return 0;
  }
  image.release();  // the view's loaded image now
  if (const ZPD_Document document = HostDocViewGetDocument(view)) {
    HostAppClearDocumentCallback(document);
    HostAppSetDocumentCallback(document, &ImageDocumentCallback, module_);
  }
  // Closing asks to save even when the new pixels equal the old.
  modified_ = 1;
  UpdateScrollSizes();
  Redraw(nullptr, 1);
  NotifyLevels();
  return 1;
}

void CIE_ImageView::SaveToFile() {
  FinishHeldGesture();
  if (working_) SaveImageAsBmp(*working_, selection_.get(), reinterpret_cast<ZPD_Window>(window_));
}

}  // namespace pagewright
