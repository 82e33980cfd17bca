/*
 * Implements the image editor's view window. It holds the loaded image and the working copies the
 * tools change, maps between view and image coordinates under the zoom, paints through a back
 * buffer, and routes mouse presses to tool trackers. A tracker runs in phase 0 on the press, phase
 * 1 on each move and phase 2 on the release. working_ is what shows. stroke_base_ is the picture a
 * stroke started from, stroke_buffer_ is its scratch copy, and floating_ is a lifted block. After
 * any change to working_, RefreshStrokeCopies must bring the two copies in line before the next
 * stroke. Undo records made by CIEModuleUndo come back through ApplyUndoSnapshot and
 * ApplyRedoSnapshot.
 */
#include "pagewright/image/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_undo.h"
#include "pagewright/image/module_toolbar.h"
#include "platform/resources.h"

namespace pagewright {

namespace {

// The virtual key code OnKeyDown and OnKeyUp compare against to follow the Ctrl key.
constexpr uint32_t kVirtualKeyControl = 17;
// The half size passed to the eraser's block-mode calls, whatever the meter's own size.
constexpr int32_t kBlockHalfSize = 8;
// Dabs whose mask is taller than this many rows use the spaced stroke calls. Smaller ones use the
// dab and straight-stroke calls.
constexpr int32_t kLargeDabHeight = 10;
// A picture edge never comes nearer the end of the coordinate range than
// this, so that the scroll range (picture + 100) and view sums stay inside it.
constexpr int64_t kMaxPictureExtent = 0x3FFFFFFF;

// Texts of the Clone Stamp and Spot Healing Brush without a source.
constexpr int32_t kTextCloneNoSource = 6951;
// Text numbers looked up in the module's language. ModuleText holds the English fallbacks.
constexpr int32_t kTextHealNoSource = 6952;

platform::Desktop& Screen() { return platform::Desktop::Current(); }

// Saturates instead of wrapping. For example, 3000000000 becomes 2147483647 and -3000000000
// becomes -2147483648.
int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

platform::Rect ToRect(const HostDeviceRect& r) { return platform::Rect{r.left, r.top, r.right, r.bottom}; }

// The number of the text of the module's strings, or the English text when
// the module's language is not there (a view tested on its own).
std::u16string ModuleText(int32_t id) {
  // A language that is present but returns an empty string still falls back to the English text
  // below.
  if (CIEModuleLanguage* language = GetImageModuleLanguage()) {
    std::u16string text = language->GetString(id);
    if (!text.empty()) return text;
  }
  if (id == kTextCloneNoSource) return u"Use Ctrl+click to define a source point for the clone stamp.";
  return u"Use Ctrl+click to define a source point for the spot healing brush.";
}

}  // namespace

// Tools that map to kNoUndoKind, such as the eyedropper, record no step. OnLButtonDown also skips
// its copy of the pixels for them.
int32_t ImageToolUndoKind(int32_t tool) {
  switch (tool) {
    case kToolLasso:
    case kToolRectMarquee:
    case kToolMagicWand:
    case kToolPolygonLasso:
      return kImageUndoSpotHealing;
    case kToolEraser: return kImageUndoErase;
    case kToolBrush: return kImageUndoBrush;
    case kToolPaintBucket: return kImageUndoColorFill;
    case kToolSpotHealing: return kImageUndoSpotHealing;
    case kToolCloneStamp: return kImageUndoCloneStamp;
    case kToolDodge: return kImageUndoDodge;
    case kToolBurn: return kImageUndoBurn;
    default: return kNoUndoKind;
  }
}

namespace {

// The tools whose strokes read the stroke base and write only the working
// image until the stroke ends; with a selection they paint only inside it.
bool PaintsFromStrokeBase(int32_t tool) {
  switch (tool) {
    case kToolEraser:
    case kToolBrush:
    case kToolPaintBucket:
    case kToolSpotHealing:
    case kToolCloneStamp:
    case kToolDodge:
    case kToolBurn:
      return true;
    default: return false;
  }
}

}  // namespace

// Returns cursor resource numbers, where 0 means no cursor of the view's own. Over an active
// selection the four selection tools share the cursor OnSetCursor shows during a move. Eraser mode
// 0 has a cursor of its own. Clone Stamp and Spot Healing switch cursors while Ctrl is held over
// the picture.
int32_t ImageToolCursor(int32_t tool, int32_t eraser_mode, bool over_selection, bool ctrl_over_picture) {
  switch (tool) {
    case kToolLasso: return over_selection ? 6223 : 6210;
    case kToolRectMarquee: return over_selection ? 6223 : 6214;
    case kToolMagicWand: return over_selection ? 6223 : 6211;
    case kToolPolygonLasso: return over_selection ? 6223 : 6213;
    case kToolEraser: return eraser_mode == 0 ? 6208 : 6207;
    case kToolBrush:
    case kToolDodge:
    case kToolBurn:
      return 6207;
    case kToolPaintBucket: return 6212;
    case kToolSpotHealing:
    case kToolCloneStamp:
      return ctrl_over_picture ? 6225 : 6207;
    case kToolEyedropper: return 6209;
    default: return 0;
  }
}

CIE_ImageView::CIE_ImageView(CIEModule* module) : module_(module) {}

// The image is reset first. Cursors are then released, and one still set on the screen is cleared
// before it is released. window_ is cleared before Destroy, so nothing in this object sees the
// window as present while it goes.
CIE_ImageView::~CIE_ImageView() {
  ResetImage();
  platform::Desktop& screen = Screen();
  for (const auto& [id, cursor] : cursors_) {
    if (screen.cursor() == cursor) screen.SetCursor(nullptr);
    platform::ReleaseCursor(cursor);
  }
  if (window_ != nullptr) {
    platform::WindowHandle window = window_;
    window_ = nullptr;
    screen.Destroy(window);
  }
}

// The window starts hidden, as a child of `parent` with the view's control id. Its first scroll
// sizes are a 100×100 total with the rect as the page and 5-pixel lines. client_ is read after
// those sizes are set.
bool CIE_ImageView::Create(platform::WindowHandle parent, const platform::Rect& rect) {
  platform::Desktop& screen = Screen();
  platform::WindowClass window_class;
  window_class.cursor = platform::StockCursor(platform::StockCursorId::Arrow);
  platform::WindowCreateParams params;
  params.class_name = screen.RegisterWindowClass(window_class);
  params.title = u"Testviewer1";
  params.kind = platform::WindowKind::Child;
  params.visibility = platform::Visibility::Hidden;
  params.rect = rect;
  params.parent = parent;
  params.id = kImageViewControlId;
  window_ = screen.Create(params, this);
  if (window_ == nullptr) return false;
  // Creation: the scroll position, and the scroll sizes of the initial update.
  ReadScrollPosition();
  screen.SetScrollSizes(window_, platform::ScrollSizes{{100, 100}, {rect.Width(), rect.Height()}, {5, 5}});
  client_ = screen.ClientRect(window_);
  return true;
}

// ---- Image life cycle

struct CIE_ImageView::ImageParts {
  // Built whole by Make before the view changes, so one failed copy leaves the view as it was.
  std::unique_ptr<CIE_ImageObjectModify> stroke_buffer;
  std::unique_ptr<CIE_ImageSelection> selection;
  std::unique_ptr<CIE_ImageObjectModify> working;
  std::unique_ptr<CIE_ImageObjectModify> history;
  std::unique_ptr<CIE_ImageObjectModify> stroke_base;

  // Every copy the view works with; false when one could not be made.
  bool Make(const CIE_ImageObject& image) {
    // The selection mask has the image's size. history and stroke_base are duplicated from
    // working, so all copies start with the same pixels as `image`.
    stroke_buffer = std::make_unique<CIE_ImageObjectModify>();
    stroke_buffer->image = image.Clone(nullptr);
    if (!stroke_buffer->image) return false;
    selection = std::make_unique<CIE_ImageSelection>();
    selection->CreateParts();
    if (!selection->CreateMask(image.GetWidth(), image.GetHeight())) return false;
    working = std::make_unique<CIE_ImageObjectModify>();
    if (!working->SetImageCopy(&image)) return false;
    history = working->Duplicate();
    stroke_base = working->Duplicate();
    return history && history->image && stroke_base && stroke_base->image;
  }
};

int CIE_ImageView::AttachImage(CIE_ImageObject* image, ZPD_DocView view) {
  // Unlike a bare SwapInImage, a failure here leaves the view empty, because the reset happens
  // first.
  ResetImage();
  return SwapInImage(image, view);
}

int CIE_ImageView::SwapInImage(CIE_ImageObject* image, ZPD_DocView view) {
  // A failure leaves the view as it was: Replace keeps the edited image.
  if (image == nullptr || image->bitmap() == nullptr || !FitsEditorMemory(image->GetWidth(), image->GetHeight())) {
    return 0;
  }
  ImageParts parts;
  if (!parts.Make(*image)) return 0;
  ResetImage();
  // Raising the serial makes IsCurrent false for every pixel record made for an earlier image, so
  // they stop acting on this one.
  ++image_serial_;
  loaded_.reset(image);
  doc_view_ = view;
  stroke_buffer_ = std::move(parts.stroke_buffer);
  selection_ = std::move(parts.selection);
  working_ = std::move(parts.working);
  history_ = std::move(parts.history);
  stroke_base_ = std::move(parts.stroke_base);

  if (window_ != nullptr) client_ = Screen().ClientRect(window_);
  width_ = image->GetWidth();
  height_ = image->GetHeight();
  picture_.left = client_.left + kImageViewMargin;
  picture_.top = client_.top + kImageViewMargin;
  // For example, zoom 1.5 on a 200-pixel width gives 300. A zero-sized product is raised to 1, and
  // the extent is capped so that later sums stay inside int32.
  picture_.right = ToInt32(picture_.left + std::clamp<int64_t>(static_cast<int64_t>(zoom_ * width_), 1, kMaxPictureExtent));
  picture_.bottom = ToInt32(picture_.top + std::clamp<int64_t>(static_cast<int64_t>(zoom_ * height_), 1, kMaxPictureExtent));
  Centre();
  // The tool options come from the module's toolbar when there is one. Otherwise those set through
  // SetTools stay.
  if (module_ != nullptr && module_->toolbar() != nullptr) {
    toolbar_ = module_->toolbar();
    options_ = toolbar_->tool_options();
  }
  if (window_ != nullptr) Screen().SetFocus(window_);
  return 1;
}

void CIE_ImageView::ResetImage() {
  // The render device exists only during OnPaint. Destroying it here covers a reset that happens
  // while it is still set.
  if (render_device_ != nullptr) HostWindowsDeviceDestroy(std::exchange(render_device_, nullptr));
  loaded_.reset();
  working_.reset();
  history_.reset();
  stroke_base_.reset();
  floating_.reset();
  stroke_buffer_.reset();
  clipboard_mask_.reset();
  clipboard_polygon_.reset();
  clipboard_region_.reset();
  clipboard_rect_ = SelectionBox{};
  selection_.reset();
  undo_base_.reset();
  held_before_.reset();
  top_step_ = nullptr;
  clipboard_kind_ = -1;
  zoom_ = 1.0;
  width_ = height_ = 0;
  down_ = move_ = previous_down_ = rubber_end_ = image_down_ = image_move_ = platform::Point{};
  // Every gesture flag goes back to zero, so no part of a press survives into the next image.
  tracking_ = collecting_ = modified_ = ctrl_ = moving_ = moved_ = finished_ = double_click_ = picking_ = 0;
  dirty_ = platform::Rect{};
  // A press on the image that goes ends with it.
  if (window_ != nullptr && Screen().GetCapture() == window_) Screen().ReleaseCapture();
  held_tool_ = -1;
}

// The modified_ flag answers first. Otherwise every byte of the two buffers is compared over
// pitch×height, for example 400×100 gives 40000 bytes. Missing copies, or buffers whose sizes
// differ, count as modified, so leaving the editor asks.
int CIE_ImageView::IsModified() const {
  if (modified_) return 1;
  if (!loaded_ || !working_ || !working_->image) return 1;
  const CIE_ImageObject& a = *loaded_;
  const CIE_ImageObject& b = *working_->image;
  if (a.GetBuffer() == nullptr || b.GetBuffer() == nullptr) return 1;
  const int64_t size_a = int64_t{a.GetPitch()} * a.GetHeight();
  const int64_t size_b = int64_t{b.GetPitch()} * b.GetHeight();
  if (size_a != size_b || size_a < 0) return 1;
  return std::memcmp(a.GetBuffer(), b.GetBuffer(), static_cast<size_t>(size_a)) != 0 ? 1 : 0;
}

void CIE_ImageView::TakeWrittenBack() {
  // The write-back took the edit's steps off the host's list.
  top_step_ = nullptr;
  if (!working_ || !working_->image) return;
  // Copies the pixels into the loaded image in place where it can. Otherwise a whole clone takes
  // its place.
  if (!loaded_ || !loaded_->CopyPixelsFrom(*working_->image)) {
    std::unique_ptr<CIE_ImageObject> copy = working_->image->Clone(nullptr);
    // Without a copy the view stays modified: leaving it asks again.
    if (!copy) return;
    loaded_ = std::move(copy);
  }
  modified_ = 0;
}

// Must run after anything that changes working_, or the next stroke would start from stale pixels.
// The whole copies are remade only when either in-place copy fails.
void CIE_ImageView::RefreshStrokeCopies() {
  if (!working_) return;
  // The copies take the new pixels in place where they can, so no second
  // pair of whole copies lives beside them while they are made.
  const CIE_ImageObject* now = working_->image.get();
  if (now != nullptr && stroke_base_ && stroke_base_->image && stroke_buffer_ && stroke_buffer_->image &&
      stroke_base_->image->CopyPixelsFrom(*now) && stroke_buffer_->image->CopyPixelsFrom(*now)) {
    return;
  }
  stroke_base_ = working_->Duplicate();
  auto buffer = std::make_unique<CIE_ImageObjectModify>();
  if (working_->image) buffer->image = working_->image->Clone(nullptr);
  stroke_buffer_ = std::move(buffer);
}

// Makes working_ a copy of the stroke base, undoing whatever the working image took since the base
// was last set. If either new copy fails, nothing is replaced.
void CIE_ImageView::TakeStrokeBase() {
  if (!stroke_base_ || !stroke_base_->image) return;
  std::unique_ptr<CIE_ImageObjectModify> fresh = stroke_base_->Duplicate();
  auto buffer = std::make_unique<CIE_ImageObjectModify>();
  buffer->image = stroke_base_->image->Clone(nullptr);
  if (!fresh->image || !buffer->image) return;
  working_ = std::move(fresh);
  stroke_buffer_ = std::move(buffer);
}

void CIE_ImageView::RestoreFromStrokeBase() {
  if (!stroke_base_) return;
  TakeStrokeBase();
  // Message parameter 2 comes back through OnMessage as NotifyLevels, so the toolbar's levels
  // follow the restored pixels.
  if (window_ != nullptr) Screen().SendMessage(window_, kImageViewMessage, 2, 0);
}

void CIE_ImageView::SetTools(CIE_ImageToolOption* options, CIEModuleToolbar* toolbar) {
  options_ = options;
  toolbar_ = toolbar;
}

// ---- Geometry

platform::Point CIE_ImageView::ViewToImage(platform::Point view) const {
  // Scales by the image size over the picture size. For example, with the picture at left 10, 300
  // wide for a 200-pixel image, view x 160 gives (160−10)×200/300 = 100. Points left of the
  // picture give negative image coordinates, which callers must allow for.
  const int64_t w = std::max(picture_.right - picture_.left, 1);
  const int64_t h = std::max(picture_.bottom - picture_.top, 1);
  return platform::Point{ToInt32((int64_t{view.x} - picture_.left) * width_ / w),
                         ToInt32((int64_t{view.y} - picture_.top) * height_ / h)};
}

platform::Point CIE_ImageView::ImageToView(platform::Point image) const {
  // The inverse of ViewToImage. Image x 100 on the same picture gives 300×100/200+10 = 160. An
  // empty image maps every point to the picture's corner.
  if (width_ <= 0 || height_ <= 0) return platform::Point{picture_.left, picture_.top};
  const int64_t w = int64_t{picture_.right} - picture_.left;
  const int64_t h = int64_t{picture_.bottom} - picture_.top;
  return platform::Point{ToInt32(w * image.x / width_ + picture_.left), ToInt32(h * image.y / height_ + picture_.top)};
}

platform::Rect CIE_ImageView::ViewRectToImage(const platform::Rect& view) const {
  const platform::Point a = ViewToImage(platform::Point{view.left, view.top});
  const platform::Point b = ViewToImage(platform::Point{view.right, view.bottom});
  return platform::Rect{a.x, a.y, b.x, b.y};
}

platform::Rect CIE_ImageView::ImageRectToView(const platform::Rect& image) const {
  const platform::Point a = ImageToView(platform::Point{image.left, image.top});
  const platform::Point b = ImageToView(platform::Point{image.right, image.bottom});
  return platform::Rect{a.x, a.y, b.x, b.y};
}

platform::Point CIE_ImageView::ClampToPicture(platform::Point view) const {
  // The max keeps the clamp range valid even for a picture whose right or bottom edge does not
  // exceed its left or top.
  return platform::Point{std::clamp(view.x, picture_.left, std::max(picture_.left, picture_.right)),
                         std::clamp(view.y, picture_.top, std::max(picture_.top, picture_.bottom))};
}

void CIE_ImageView::SetZoom(double factor, int erase) {
  // The host reports zooms of any size (and a NaN fails every comparison).
  if (!(factor >= kImageViewMinZoom)) factor = kImageViewMinZoom;
  if (factor > kImageViewMaxZoom) factor = kImageViewMaxZoom;
  zoom_ = factor;
  picture_.right = ToInt32(picture_.left + std::clamp<int64_t>(static_cast<int64_t>(factor * width_), 1, kMaxPictureExtent));
  picture_.bottom = ToInt32(picture_.top + std::clamp<int64_t>(static_cast<int64_t>(factor * height_), 1, kMaxPictureExtent));
  UpdateScrollSizes();
  ReadScrollPosition();
  Centre();
  Redraw(nullptr, erase);
  HostFrameSetZoom(factor, erase);
}

// Each step is 0.2, kept inside the allowed range before SetZoom clamps it again.
void CIE_ImageView::ZoomIn() { SetZoom(std::min(zoom_ + 0.2, kImageViewMaxZoom), 1); }

void CIE_ImageView::ZoomOut() { SetZoom(std::max(zoom_ - 0.2, kImageViewMinZoom), 1); }

void CIE_ImageView::Centre() {
  const int64_t w = int64_t{picture_.right} - picture_.left;
  const int64_t h = int64_t{picture_.bottom} - picture_.top;
  // Centres the picture in the client, but never nearer the edge than the margin. For example, a
  // client 800 wide with a picture 300 wide gives left 250. A picture 1000 wide gives −100, so the
  // margin is used and the rest scrolls.
  const int32_t left = ToInt32(std::max<int64_t>(client_.left + (client_.Width() - w) / 2, kImageViewMargin));
  const int32_t top = ToInt32(std::max<int64_t>(client_.top + (client_.Height() - h) / 2, kImageViewMargin));
  if (left == picture_.left && top == picture_.top) return;
  picture_ = platform::Rect{left, top, ToInt32(left + w), ToInt32(top + h)};
}

void CIE_ImageView::UpdateScrollSizes() {
  if (window_ == nullptr) return;
  // The scroll range is the picture plus 100 in each direction, with the client as the page and
  // 5-pixel lines.
  const int64_t w = int64_t{picture_.right} - picture_.left + 100;
  const int64_t h = int64_t{picture_.bottom} - picture_.top + 100;
  Screen().SetScrollSizes(window_, platform::ScrollSizes{{ToInt32(w), ToInt32(h)},
                                                         {client_.Width(), client_.Height()}, {5, 5}});
}

void CIE_ImageView::ReadScrollPosition() {
  if (window_ != nullptr) scroll_ = Screen().ScrollPosition(window_);
}

// ---- Drawing

void CIE_ImageView::Redraw(const platform::Rect* image_rect, int erase) {
  if (window_ == nullptr) return;
  // The image rectangle is grown by one pixel on each side before it is converted, so rounding in
  // ImageToView cannot leave an edge unpainted. It is then shifted by the scroll into client
  // coordinates. Update paints at once, so the caller sees the result before going on.
  if (image_rect != nullptr) {
    const platform::Rect grown{image_rect->left - 1, image_rect->top - 1, image_rect->right + 1, image_rect->bottom + 1};
    update_ = ImageRectToView(grown).Offset(-scroll_.x, -scroll_.y);
  } else {
    update_ = client_;
  }
  platform::Desktop& screen = Screen();
  screen.Invalidate(window_, &update_, erase ? platform::EraseMode::Erase : platform::EraseMode::Keep);
  screen.Update(window_);
}

void CIE_ImageView::RebuildBackBuffer() {
  back_buffer_.reset();
  if (client_.Width() > 0 && client_.Height() > 0) {
    back_buffer_ = platform::Surface::Create(client_.Width(), client_.Height());
  }
}

// Erasing is left to OnPaint, which fills the whole back buffer each time.
bool CIE_ImageView::OnEraseBackground(platform::DeviceContext& /*dc*/) { return true; }

void CIE_ImageView::OnPaint(platform::DeviceContext& dc) {
  // The buffer is rebuilt whenever the client size changed since it was made, so it always covers
  // client_.
  if (!back_buffer_ || back_buffer_->width() != client_.Width() || back_buffer_->height() != client_.Height()) {
    RebuildBackBuffer();
  }
  if (!back_buffer_) return;
  platform::DeviceContext memory(back_buffer_.get());
  memory.FillSolidRect(client_, kImageViewBackground);
  if (working_) {
    // The working image is drawn into the memory DC through a host render device, placed at the
    // picture minus the scroll and scaled to the picture's size. The device is destroyed as soon
    // as the draw returns.
    render_device_ = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&memory));
    if (render_device_ != nullptr) {
      working_->Draw(render_device_, picture_.left - scroll_.x, picture_.top - scroll_.y,
                     picture_.right - picture_.left, picture_.bottom - picture_.top);
      HostWindowsDeviceDestroy(std::exchange(render_device_, nullptr));
    }
  }
  // The whole buffer: the paint's device context is clipped to what is due,
  // which may be more than the view's own update rectangle.
  dc.CopyFrom(client_, memory, platform::Point{client_.left, client_.top});
}

void CIE_ImageView::OnSize(platform::Size /*client*/) {
  if (window_ == nullptr) return;
  // The scroll position is read before the new client rect, and the scroll sizes follow the
  // client. Centring then uses both, and the whole client is redrawn.
  ReadScrollPosition();
  client_ = Screen().ClientRect(window_);
  if (working_) RebuildBackBuffer();
  UpdateScrollSizes();
  Centre();
  Redraw(nullptr, 0);
}

void CIE_ImageView::OnScrolled() {
  ReadScrollPosition();
  Redraw(nullptr, 1);
}

void CIE_ImageView::StepMarchingAnts() {
  // Shared by every view and stepped once per call, through 1 to 8 and back to 1.
  static int32_t counter = 1;
  if (window_ == nullptr || !selection_ || !selection_->outline) return;
  std::unique_ptr<platform::DeviceContext> dc = Screen().WindowDC(window_);
  if (dc) {
    for (int32_t i = 0; i < 8; ++i) {
      // Each call paints four of the outline's eight lists black and four white, and the pattern
      // shifts by one list per call. For example, with counter 1, lists 1–4 are black and lists 0
      // and 5–7 are white. The dots go straight onto the window DC, so the next paint removes
      // them.
      const platform::ColorRef color = (i - counter + 8) % 8 > 3 ? 0xFFFFFF : 0x000000;
      for (const OutlinePoint& p : selection_->outline->lists[static_cast<size_t>(i)]) {
        const platform::Point v = ImageToView(platform::Point{p.x, p.y});
        const int32_t x = v.x - scroll_.x, y = v.y - scroll_.y;
        dc->FillSolidRect(platform::Rect{x, y, x + 1, y + 1}, color);
      }
    }
  }
  counter = counter % 8 + 1;
}

void CIE_ImageView::DrawSourceCross(platform::Point image_point) {
  if (window_ == nullptr) return;
  // A cross 15 pixels wide, cut to the picture, drawn straight onto the window DC. A centre
  // outside the picture draws nothing.
  const platform::Point v = ImageToView(image_point);
  if (!picture_.Contains(v)) return;
  std::unique_ptr<platform::DeviceContext> dc = Screen().WindowDC(window_);
  if (!dc) return;
  dc->SelectPen(platform::PenStyle::Solid, 1, 0x000000);
  const int32_t x0 = std::max(v.x - 7, picture_.left), x1 = std::min(v.x + 8, picture_.right);
  const int32_t y0 = std::max(v.y - 7, picture_.top), y1 = std::min(v.y + 8, picture_.bottom);
  dc->MoveTo(platform::Point{x0 - scroll_.x, v.y - scroll_.y});
  dc->LineTo(platform::Point{x1 - scroll_.x, v.y - scroll_.y});
  dc->MoveTo(platform::Point{v.x - scroll_.x, y0 - scroll_.y});
  dc->LineTo(platform::Point{v.x - scroll_.x, y1 - scroll_.y});
}

void CIE_ImageView::NotifyLevels() {
  if (toolbar_ != nullptr) toolbar_->NotifyLevels();
}

void CIE_ImageView::StartAnts() {
  if (window_ != nullptr) Screen().SetWindowTimer(window_, kMarchingAntsTimer, kMarchingAntsPeriod);
}

void CIE_ImageView::StopAnts() {
  if (window_ != nullptr) Screen().KillWindowTimer(window_, kMarchingAntsTimer);
}

void CIE_ImageView::InvertLine(platform::Point from, platform::Point to) {
  if (window_ == nullptr) return;
  std::unique_ptr<platform::DeviceContext> dc = Screen().WindowDC(window_);
  if (!dc) return;
  // A black pen under NOT-XOR inverts what it crosses: drawn twice, it is gone.
  dc->SelectPen(platform::PenStyle::Solid, 1, 0x000000);
  dc->SetPenMix(platform::PenMix::NotXor);
  dc->MoveTo(from);
  dc->LineTo(to);
}

// ---- Undo snapshots

ImageViewFloating::~ImageViewFloating() {
  // Hands back the record that holds the picture under the block. Release deletes it unless
  // released records are being collected.
  if (under != nullptr) under->Release();
}

void CIE_ImageView::ApplyUndoSnapshot(ImageViewSnapshots* record) {
  if (record == nullptr || !working_ || !working_->image) return;
  // A press still held is cancelled first, so its pixels go back to how the press found them
  // before the record's rectangle is swapped.
  CancelHeldGesture();
  const platform::Rect rect = record->BeforeRect();
  top_step_ = nullptr;
  record->kept_floating.reset();
  // A block floating over an active selection is packed into the record instead of lost. The
  // stroke base's pixels under it are captured, and the block, the selection's kind, origin and
  // box, and its held step are moved in, so a redo can float it again.
  if (floating_ && floating_->image && stroke_base_ && stroke_base_->image && SelectionActive()) {
    auto kept = std::make_unique<ImageViewFloating>();
    const platform::Point at{selection_->origin_x, selection_->origin_y};
    kept->under_rect = platform::Rect{at.x, at.y, at.x + floating_->image->GetWidth(),
                                      at.y + floating_->image->GetHeight()};
    // This record is never pushed to the host. kept->under owns it, and ImageViewFloating's
    // destructor releases it.
    kept->under = new CIEModuleUndo(nullptr, stroke_base_->image.get(), module_, this);
    const platform::Rect& r = kept->under_rect;
    kept->under->CaptureRect(stroke_base_->image.get(), r.left, r.top, r.right, r.bottom, kSnapshotBefore);
    kept->block = std::move(floating_);
    kept->selection_kind = selection_->kind;
    kept->selection_origin = at;
    kept->selection_box = selection_->box;
    kept->held_before = std::move(held_before_);
    kept->held_kind = held_kind_;
    record->kept_floating = std::move(kept);
  }
  // A block put down by the undo, where it showed over the pixels it found,
  // changed nothing: its held step goes with it.
  held_before_.reset();
  // The record's pixels of its before rectangle go in after the block has been taken out.
  // floating_ is cleared and the stroke copies refreshed, so the next stroke starts from the
  // undone picture.
  record->SwapInBefore(working_->image.get());
  floating_.reset();
  RefreshStrokeCopies();
  NotifyLevels();
  Redraw(&rect, 0);
}

void CIE_ImageView::ApplyRedoSnapshot(ImageViewSnapshots* record) {
  if (record == nullptr || !working_ || !working_->image) return;
  // Cancels a held press first, as the undo does. Then it marks the redone step as the host's next
  // to undo. The dynamic_cast gives null for a record of another type.
  CancelHeldGesture();
  const platform::Rect rect = record->AfterRect();
  // The step redone is the host's next to undo.
  top_step_ = dynamic_cast<CIEModuleUndo*>(record);
  // A block floating over the pixels it found, its step held, is put down
  // where it shows, changing nothing, before the step is done again.
  if (held_before_) {
    held_before_.reset();
    floating_.reset();
  }
  // The copies are refreshed before a kept block comes back, so the stroke base holds the redone
  // picture. RestoreRect then puts back the pixels the block floated over.
  record->SwapInAfter(working_->image.get());
  RefreshStrokeCopies();
  // The block floats again over the picture it floated over, where the
  // selection still lies as it did.
  if (std::unique_ptr<ImageViewFloating> kept = std::move(record->kept_floating)) {
    // The block returns only if the selection still has the same kind, origin and box, and the
    // captured pixels under it are valid. Otherwise it is dropped as `kept` goes out of scope,
    // which also releases its `under` record.
    if (SelectionActive() && selection_->kind == kept->selection_kind &&
        platform::Point{selection_->origin_x, selection_->origin_y} == kept->selection_origin &&
        ToRect(selection_->box) == ToRect(kept->selection_box) && kept->under->before().valid && stroke_base_ &&
        stroke_base_->image) {
      const platform::Rect& r = kept->under_rect;
      kept->under->RestoreRect(stroke_base_->image.get(), r.left, r.top, r.right, r.bottom, kSnapshotBefore);
      floating_ = std::move(kept->block);
      held_before_ = std::move(kept->held_before);
      held_kind_ = kept->held_kind;
    }
  }
  NotifyLevels();
  Redraw(&rect, 0);
}

// ---- Mouse dispatch

int32_t CIE_ImageView::CurrentTool() const { return options_ != nullptr ? options_->current_tool : -1; }

// Answers -1 without tool options, which matches no tool.
bool CIE_ImageView::SelectionActive() const { return selection_ && selection_->active != 0; }

bool CIE_ImageView::IsPointEditable(platform::Point p, int32_t tool) const {
  // Without an active selection every point is editable. With one, painting tools act only where
  // the mask is set. A Ctrl-click of Clone Stamp or Spot Healing, which sets the source, is
  // allowed anywhere.
  if (!SelectionActive()) return true;
  if ((tool == kToolCloneStamp || tool == kToolSpotHealing) && ctrl_) return true;
  return !PaintsFromStrokeBase(tool) || selection_->MaskValue(p.x, p.y) != 0;
}

int CIE_ImageView::TrackTool(int32_t tool, int phase) {
  // Phases: 0 on the press, 1 on each move, 2 on the release. Nothing runs, and 0 comes back,
  // while any working copy or the options are missing.
  if (!working_ || !stroke_base_ || !stroke_buffer_ || options_ == nullptr) return 0;
  switch (tool) {
    case kToolLasso:
    case kToolRectMarquee:
    case kToolMagicWand:
    case kToolPolygonLasso:
      return TrackSelection(phase);
    case kToolEraser: return TrackEraser(phase);
    case kToolBrush: return TrackBrush(phase);
    case kToolPaintBucket: return FillBucket(phase);
    case kToolSpotHealing: return TrackSpotHealing(phase);
    case kToolCloneStamp: return TrackCloneStamp(phase);
    case kToolDodge: return TrackDodge(phase);
    case kToolBurn: return TrackBurn(phase);
    case kToolEyedropper: return PickColor(phase);
    default: return 0;
  }
}

void CIE_ImageView::OnLButtonDown(platform::Point client, uint32_t keys) {
  if (!working_) return;
  // The press's own key state: a Ctrl key-up that went to another window
  // must not leave Ctrl held for every later stroke.
  ctrl_ = (keys & platform::kMouseControl) != 0 ? 1 : 0;
  previous_down_ = down_;
  // down_ is in scrolled view coordinates, the client point plus the scroll, which is the same
  // space as picture_.
  down_ = platform::Point{client.x + scroll_.x, client.y + scroll_.y};
  // A press outside the picture keeps the previous press point. It puts down any floating block
  // and clears an active selection, and starts no gesture.
  if (!picture_.Contains(down_)) {
    down_ = previous_down_;
    if (SelectionActive()) {
      if (floating_) DropFloating(true);
      moving_ = 0;
      ClearSelection();
    }
    return;
  }
  image_down_ = ViewToImage(down_);
  const int32_t tool = CurrentTool();
  if (!IsPointEditable(image_down_, tool)) return;
  // A second press without a release ends the first as its release would.
  if (GestureHeld()) FinishHeldGesture();
  Screen().SetCapture(window_);
  held_tool_ = tool;
  // Only a tool that records a step needs the pixels as they were; a
  // painting tool finds them in the stroke base, which it only reads until
  // the stroke ends (lifted pixels are first dropped into it).
  undo_base_.reset();
  undo_from_stroke_base_ = PaintsFromStrokeBase(tool) && StrokeBaseImage() != nullptr;
  // Only tools with an undo kind that do not paint from the stroke base keep a whole copy. For
  // example, a selection press keeps one, while the brush uses the stroke base as its before
  // picture.
  if (working_->image && ImageToolUndoKind(tool) != kNoUndoKind && !undo_from_stroke_base_) {
    undo_base_ = working_->image->Clone(nullptr);
  }
  if (tool != kToolPolygonLasso) {
    collecting_ = 0;
  } else {
    rubber_end_ = down_;
  }
  // tracking_ is set only when phase 0 says so. For example, a Clone Stamp press without a source
  // answers 0, so its moves are ignored.
  if (TrackTool(tool, 0) != 0) tracking_ = 1;
}

void CIE_ImageView::OnMouseMove(platform::Point client, uint32_t /*keys*/) {
  const int32_t tool = CurrentTool();
  // The Polygonal Lasso follows moves while it is collecting points, even between presses. The
  // other tools follow moves only during a tracked press.
  if (tool == kToolPolygonLasso ? !collecting_ : !tracking_) return;
  move_ = platform::Point{client.x + scroll_.x, client.y + scroll_.y};
  image_move_ = ViewToImage(move_);
  moved_ = 1;
  TrackTool(tool, 1);
}

void CIE_ImageView::OnLButtonUp(platform::Point /*client*/, uint32_t /*keys*/) { EndGesture(true); }

void CIE_ImageView::EndGesture(bool finish) {
  platform::Desktop& screen = Screen();
  if (window_ != nullptr && screen.GetCapture() == window_) screen.ReleaseCapture();
  // The press's own tool: the step is the kind of what was done.
  const int32_t tool = GestureHeld() ? held_tool_ : CurrentTool();
  held_tool_ = -1;
  if (finish && working_) {
    const int32_t kind = ImageToolUndoKind(tool);
    RecordHold record;
    // The stroke's end gives the stroke base the new pixels.
    if (undo_from_stroke_base_ && kind != kNoUndoKind) record = RecordBefore(StrokeBaseImage());
    // double_click_ alone also runs the release phase, which is how a double-click closes a
    // Polygonal Lasso shape.
    if (tracking_ || double_click_) {
      TrackTool(tool, 2);
      tracking_ = 0;
    }
    // Pixels the press changed are its step, whatever its tool's last phase
    // answers (a Polygonal Lasso press that placed a block answers 0). A
    // block this press lifted floats on: its step holds the picture from
    // before it for wherever the block goes, held while it looks unchanged.
    if (!undo_from_stroke_base_ && kind != kNoUndoKind) {
      RecordCommand(undo_base_.get(), kind, UnchangedStep::Hold);
    } else if (record) {
      // The stroke started from a held step's picture and takes its place.
      held_before_.reset();
      PushStep(std::move(record), kind);
    }
    // A block dragged shows its held step.
    SettleHeldStep();
  }
  // Runs whether or not the gesture finished, so no press leaves its copy or flags behind.
  ClearGestureState();
}

void CIE_ImageView::ClearGestureState() {
  // Whatever was not recorded belongs to no later stroke.
  tracking_ = 0;
  picking_ = 0;
  dirty_ = platform::Rect{};
  undo_base_.reset();
  undo_from_stroke_base_ = false;
  moved_ = moving_ = 0;
  lift_pending_ = false;
  lifted_from_.reset();
}

void CIE_ImageView::FinishHeldGesture() {
  // Ends a held press as its release would, recording its step.
  if (GestureHeld()) EndGesture(true);
}

void CIE_ImageView::DropHeldGesture() {
  if (!GestureHeld()) return;
  // Ends the press without its tool's release phase and without recording a step.
  EndGesture(false);
}

void CIE_ImageView::CancelHeldGesture() {
  if (!GestureHeld()) return;
  const int32_t tool = held_tool_;
  // The pixels as at the press: a painting stroke reads them from the stroke
  // base, which it leaves alone until it ends; the other tools kept a copy.
  const CIE_ImageObject* before = undo_from_stroke_base_ ? StrokeBaseImage() : undo_base_.get();
  // The pixels go back only if the copy succeeds. Otherwise the working image keeps whatever the
  // press did.
  if (working_ && working_->image && before != nullptr && working_->image->CopyPixelsFrom(*before)) {
    // Lifted or moved pixels lie where the press found them.
    floating_.reset();
    RefreshStrokeCopies();
    NotifyLevels();
  }
  if (selection_) {
    // A dragged selection's mask is placed at its current origin before the gesture ends.
    if (moving_ && SelectionActive()) selection_->PlaceMask(selection_->origin_x, selection_->origin_y);
    // The fill used the selection mask as its visited map.
    if (tool == kToolPaintBucket && !SelectionActive()) selection_->ZeroMask();
  }
  // EndGesture(false) releases the capture and clears the press state without recording anything.
  // The whole view is then redrawn to show the restored pixels.
  EndGesture(false);
  Redraw(nullptr, 0);
}

void CIE_ImageView::OnLButtonDblClk(platform::Point client, uint32_t /*keys*/) {
  const platform::Point v{client.x + scroll_.x, client.y + scroll_.y};
  // Counts only for the Polygonal Lasso, with no active selection, inside the picture. EndGesture
  // then runs the release phase, which builds the shape.
  if (CurrentTool() != kToolPolygonLasso || SelectionActive() || !picture_.Contains(v)) return;
  StartAnts();
  double_click_ = 1;
}

void CIE_ImageView::OnKeyDown(uint32_t virtual_key, uint32_t /*flags*/) {
  if (virtual_key != kVirtualKeyControl) return;
  // The message position is in screen coordinates. It is turned into client coordinates and then
  // scrolled, to test it against the picture.
  ctrl_ = 1;
  const int32_t tool = CurrentTool();
  if (tool != kToolCloneStamp && tool != kToolSpotHealing) return;
  const platform::Point pointer = Screen().ScreenToClient(window_, Screen().MessagePos());
  if (picture_.Contains(platform::Point{pointer.x + scroll_.x, pointer.y + scroll_.y})) ShowCursor(6225);
}

void CIE_ImageView::OnKeyUp(uint32_t virtual_key, uint32_t /*flags*/) {
  if (virtual_key != kVirtualKeyControl) return;
  // Releasing Ctrl clears ctrl_ whichever tool is current, but only the two source tools change
  // the cursor back.
  ctrl_ = 0;
  const int32_t tool = CurrentTool();
  if (tool == kToolCloneStamp || tool == kToolSpotHealing) ShowCursor(6207);
}

void CIE_ImageView::ShowCursor(int32_t id) {
  if (id == 0 || module_ == nullptr || module_->app() == nullptr) return;
  // Each id is loaded from the app's resources once and kept in cursors_ until the destructor
  // releases it. An id that fails to load stays null and is tried again next time.
  platform::CursorHandle& cursor = cursors_[id];
  if (cursor == nullptr) {
    cursor = platform::LoadCursorResource(module_->app()->GetResourceInstance(), static_cast<uint32_t>(id));
  }
  if (cursor != nullptr) Screen().SetCursor(cursor);
}

bool CIE_ImageView::OnSetCursor(platform::HitArea area) {
  // Answering false leaves the cursor to default handling, as for the non-client area or a tool
  // without a cursor.
  if (area != platform::HitArea::Client || options_ == nullptr) return false;
  platform::Desktop& screen = Screen();
  const platform::Point pointer = screen.ScreenToClient(window_, screen.MessagePos());
  const platform::Point v{pointer.x + scroll_.x, pointer.y + scroll_.y};
  const int32_t tool = CurrentTool();
  const bool selecting = tool == kToolLasso || tool == kToolRectMarquee || tool == kToolMagicWand ||
                         tool == kToolPolygonLasso;
  const bool over_selection =
      selecting && SelectionActive() && picture_.Contains(v) && [&] {
        const platform::Point p = ViewToImage(v);
        return selection_->MaskValue(p.x, p.y) != 0;
      }();
  // While a move is dragged only the move cursor is set, over the selection.
  if (selecting && moving_ && tracking_) {
    if (over_selection) ShowCursor(6223);
    return true;
  }
  const int32_t id = ImageToolCursor(tool, options_->eraser_mode, over_selection, ctrl_ && picture_.Contains(v));
  if (id == 0) return false;
  ShowCursor(id);
  return true;
}

void CIE_ImageView::OnTimer(uintptr_t timer_id) {
  // The ants step only while a selection is active, even if the timer is still running.
  if (timer_id == kMarchingAntsTimer && SelectionActive()) StepMarchingAnts();
}

intptr_t CIE_ImageView::OnMessage(uint32_t message, uintptr_t wparam, intptr_t /*lparam*/) {
  // Parameter 2 updates the toolbar's levels and 4 shows the current tool's options. Every other
  // message answers 0 without acting.
  if (message != kImageViewMessage) return 0;
  if (wparam == 2) NotifyLevels();
  if (wparam == 4 && toolbar_ != nullptr) toolbar_->ShowToolOptions(CurrentTool());
  return 0;
}

void CIE_ImageView::OnDestroyed() {
  // window_ is cleared first, so nothing after this uses the dead window. The back buffer goes
  // with it.
  window_ = nullptr;
  back_buffer_.reset();
  // The module keeps views by document; a view whose window died is dropped.
  if (module_ != nullptr) module_->DropView(this);
}

// ---- Common steps of the painting tools

void CIE_ImageView::DropFloating(bool notify) {
  // working_ already shows the block composited over the stroke base. Clearing floating_ and
  // refreshing the copies makes that composite the new base, so the block becomes part of the
  // picture.
  floating_.reset();
  // Outside a press the block is put down where it shows (a press's own
  // end settles its held step).
  if (!GestureHeld()) SettleHeldStep();
  RefreshStrokeCopies();
  if (notify) NotifyLevels();
}

void CIE_ImageView::ClearSelection() {
  if (!selection_) return;
  // The box is taken before Clear, so the redraw covers where the selection was. An empty box
  // redraws the whole view.
  const platform::Rect box = ToRect(selection_->box);
  selection_->Clear();
  StopAnts();
  Redraw(box.IsEmpty() ? nullptr : &box, 1);
}

void CIE_ImageView::AddChanged(bool erase) {
  // changed_rect comes from the last tool call on working_. It is added to dirty_ and only that
  // area is redrawn.
  const platform::Rect changed = ToRect(working_->changed_rect);
  if (changed.IsEmpty()) return;
  dirty_ = platform::Union(dirty_, changed);
  Redraw(&changed, erase ? 1 : 0);
}

void CIE_ImageView::FinishPaintingStroke() {
  RefreshStrokeCopies();
  NotifyLevels();
}

namespace {

// Large dabs go through the spaced strokes.
bool LargeDab(const CIE_DIBufPaintMeter& meter) { return meter.mask.height > kLargeDabHeight; }
// The dodge meter's mask is reached through a call, the other meters' masks through a field. All
// three use the same height test.
bool LargeDab(const CIE_DIBufEraserMeter& meter) { return meter.mask.height > kLargeDabHeight; }
bool LargeDab(const CIE_DIBufDodgeMeter& meter) { return meter.mask().height > kLargeDabHeight; }

}  // namespace

int CIE_ImageView::TrackEraser(int phase) {
  CIE_DIBufEraserMeter& meter = options_->eraser_meter;
  const uint32_t colour = static_cast<uint32_t>(options_->background_color);
  const int history_flag = options_->erase_history;
  const CIE_ImageSelection* sel = selection_.get();
  const int32_t mode = options_->eraser_mode;
  if (phase == 0) {
    // A floating block is put down first, so the eraser acts on the picture as it shows.
    if (floating_) DropFloating(false);
    const int32_t x = image_down_.x, y = image_down_.y;
    // Block mode goes first: its dab does not depend on the meter's size.
    if (mode == 0) {
      working_->EraseBlockAt(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, x, y,
                             kBlockHalfSize);
    } else if (LargeDab(meter)) {
      working_->EraserStrokeStart(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, x, y);
    } else if (mode == 1) {
      working_->EraserPencilDabAt(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, x, y);
    } else {
      working_->EraserDabAt(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, x, y);
    }
    AddChanged(true);
    return 1;
  }
  if (phase == 1) {
    const platform::Point a = image_down_, b = image_move_;
    if (mode == 0) {
      working_->EraseBlockStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, a.x,
                                   a.y, b.x, b.y, kBlockHalfSize);
    } else if (LargeDab(meter)) {
      CIE_Point last(a.x, a.y);
      const CIE_Point current(b.x, b.y);
      // A spaced stroke moves `last` to the last dab it placed. Continuing from there carries the
      // leftover distance into the next move. When nothing was placed the press point stays, so
      // short moves add up until a dab fits.
      if (working_->EraserStrokeSpaced(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag,
                                       &last, current) != 0) {
        AddChanged(true);
        image_down_ = platform::Point{last.x, last.y};
        down_ = ImageToView(image_down_);
      }
      return 1;
    } else if (mode == 1) {
      working_->EraserPencilStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag,
                                     a.x, a.y, b.x, b.y);
    } else {
      working_->EraserStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, *history_, colour, history_flag, a.x, a.y,
                               b.x, b.y);
    }
    AddChanged(true);
    // Straight strokes always continue from where this move ended.
    image_down_ = b;
    return 1;
  }
  // Phase 2 refreshes the stroke copies, so the next stroke starts from the erased picture.
  FinishPaintingStroke();
  return 1;
}

int CIE_ImageView::TrackBrush(int phase) {
  CIE_DIBufPaintMeter& meter = options_->brush_meter;
  const uint32_t colour = static_cast<uint32_t>(options_->paint_color);
  const CIE_ImageSelection* sel = selection_.get();
  if (phase == 0) {
    if (floating_) DropFloating(false);
    // Taller dabs use the spaced start, which begins a spacing run that BrushStrokeSpaced
    // continues.
    if (LargeDab(meter)) {
      working_->BrushStrokeStart(*stroke_base_, *stroke_buffer_, meter, sel, colour, image_down_.x, image_down_.y);
    } else {
      working_->BrushDabAt(*stroke_base_, *stroke_buffer_, meter, sel, colour, image_down_.x, image_down_.y);
    }
    AddChanged(true);
    return 1;
  }
  if (phase == 1) {
    const platform::Point a = image_down_, b = image_move_;
    if (LargeDab(meter)) {
      CIE_Point last(a.x, a.y);
      // As with the eraser, image_down_ moves only when a dab was placed, so short moves add up
      // into the next spacing step.
      if (working_->BrushStrokeSpaced(*stroke_base_, *stroke_buffer_, meter, sel, colour, &last,
                                      CIE_Point(b.x, b.y)) != 0) {
        AddChanged(true);
        image_down_ = platform::Point{last.x, last.y};
        down_ = ImageToView(image_down_);
      }
      return 1;
    }
    working_->BrushStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, colour, a.x, a.y, b.x, b.y);
    AddChanged(true);
    image_down_ = b;
    return 1;
  }
  FinishPaintingStroke();
  return 1;
}

int CIE_ImageView::TrackDodge(int phase) { return TrackDodgeBurn(phase, true); }

int CIE_ImageView::TrackBurn(int phase) { return TrackDodgeBurn(phase, false); }

int CIE_ImageView::TrackDodgeBurn(int phase, bool dodge) {
  // The cast gives both branches one reference type. Dodge paints with white and burn with black
  // over the same calls.
  CIE_DIBufDodgeMeter& meter = dodge ? static_cast<CIE_DIBufDodgeMeter&>(options_->dodge_meter) : options_->burn_meter;
  const uint32_t colour = dodge ? 0xFFFFFFu : 0u;
  const CIE_ImageSelection* sel = selection_.get();
  if (phase == 0) {
    if (floating_) DropFloating(false);
    if (LargeDab(meter)) {
      working_->DodgeBurnStrokeStart(*stroke_base_, *stroke_buffer_, meter, sel, colour, image_down_.x, image_down_.y);
    } else {
      working_->DodgeBurnDabAt(*stroke_base_, *stroke_buffer_, meter, sel, colour, image_down_.x, image_down_.y);
    }
    // Dodge and burn redraw without erasing, unlike the eraser and brush.
    AddChanged(false);
    return 1;
  }
  if (phase == 1) {
    const platform::Point a = image_down_, b = image_move_;
    if (LargeDab(meter)) {
      CIE_Point last(a.x, a.y);
      if (working_->DodgeBurnStrokeSpaced(*stroke_base_, *stroke_buffer_, meter, sel, colour, &last,
                                          CIE_Point(b.x, b.y)) != 0) {
        AddChanged(false);
        image_down_ = platform::Point{last.x, last.y};
        down_ = ImageToView(image_down_);
      }
      return 1;
    }
    working_->DodgeBurnStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, colour, a.x, a.y, b.x, b.y);
    AddChanged(false);
    image_down_ = b;
    return 1;
  }
  FinishPaintingStroke();
  return 1;
}

int CIE_ImageView::FillBucket(int phase) {
  if (phase == 0) {
    if (floating_) DropFloating(false);
    // The whole fill happens on the press. Moves do nothing, and the release only refreshes copies
    // and clears the mask the fill used.
    working_->BucketFill(selection_.get(), static_cast<uint32_t>(options_->paint_color), options_->bucket_blend_code,
                         options_->bucket_opacity, options_->bucket_tolerance, options_->bucket_continuous,
                         image_down_.x, image_down_.y);
    AddChanged(false);
    return 1;
  }
  if (phase == 2) {
    FinishPaintingStroke();
    // The fill used the selection mask as its visited map. Zero bytes: a
    // colour fill would put its opaque alpha (255) into the 8-bit mask.
    if (!SelectionActive() && selection_) selection_->ZeroMask();
  }
  return 1;
}

int CIE_ImageView::PickColor(int phase) {
  // picking_ lets a drag keep sampling while the button is held. Each sample sets the paint
  // colour, averaged over the options' sample size.
  if (phase == 0 || (phase == 1 && picking_)) {
    picking_ = 1;
    const platform::Point p = phase == 0 ? image_down_ : image_move_;
    const uint32_t colour = working_->PickColor(p.x, p.y, options_->eyedropper_sample_size);
    options_->paint_color = static_cast<int32_t>(colour);
    // The toolbar shows the colour on its colour element too.
    if (toolbar_ != nullptr) toolbar_->SetPaintColor(static_cast<platform::ColorRef>(colour));
    return 1;
  }
  if (phase == 2) picking_ = 0;
  return 1;
}

// ---- Clone Stamp and Spot Healing Brush

int CIE_ImageView::CloneSourceStart(int phase, bool clone_stamp) {
  (void)phase;
  // Answers 1 after a Ctrl-click sets the source, which also unfixes the aligned offset so the
  // next stroke fixes it again. Answers 0, after the message, while no source exists, so the press
  // is not tracked. Answers -1 when painting should go on.
  if (ctrl_) {
    source_ = image_down_;
    source_defined_ = 1;
    offset_fixed_ = 0;
    return 1;
  }
  if (!source_defined_) {
    const std::u16string text = ModuleText(clone_stamp ? kTextCloneNoSource : kTextHealNoSource);
    HostUIMessageBox(text.c_str(), 48, nullptr, 0, reinterpret_cast<ZPD_Window>(window_));
    if (window_ != nullptr) Screen().SetFocus(window_);
    return 0;
  }
  return -1;  // go on painting
}

int CIE_ImageView::TrackCloneStamp(int phase) {
  CIE_DIBufCloneStampMeter& meter = options_->clone_stamp_meter;
  const CIE_ImageSelection* sel = selection_.get();
  const bool aligned = options_->clone_stamp_aligned != 0;
  if (phase == 0) {
    if (floating_) DropFloating(false);
    if (const int answer = CloneSourceStart(phase, true); answer >= 0) return answer;
    // For example, with the source at (50,40) and a press at (80,60), the offset is (30,20).
    // Aligned mode keeps the first stroke's offset, so a later press at (100,100) samples (70,80).
    // Otherwise each stroke samples from the source again.
    stroke_offset_ = platform::Point{image_down_.x - source_.x, image_down_.y - source_.y};
    if (aligned && !offset_fixed_) {
      fixed_offset_ = stroke_offset_;
      offset_fixed_ = 1;
    }
    const platform::Point offset = aligned ? fixed_offset_ : stroke_offset_;
    if (LargeDab(meter)) {
      working_->CloneStrokeStart(*stroke_base_, *stroke_buffer_, meter, sel, image_down_.x, image_down_.y, offset.x,
                                 offset.y);
    } else {
      working_->CloneDabAt(*stroke_base_, *stroke_buffer_, meter, sel, image_down_.x, image_down_.y, offset.x,
                           offset.y);
    }
    AddChanged(false);
    // The cross marks the point being sampled, which is the press point minus the offset in use.
    DrawSourceCross(aligned ? platform::Point{image_down_.x - fixed_offset_.x, image_down_.y - fixed_offset_.y}
                            : source_);
    return 1;
  }
  if (phase == 1) {
    if (!source_defined_) return 1;
    const platform::Point offset = aligned ? fixed_offset_ : stroke_offset_;
    const platform::Point a = image_down_, b = image_move_;
    if (LargeDab(meter)) {
      CIE_Point last(a.x, a.y);
      if (working_->CloneStrokeSpaced(*stroke_base_, *stroke_buffer_, meter, sel, &last, CIE_Point(b.x, b.y),
                                      offset.x, offset.y) == 0) {
        return 1;
      }
      AddChanged(false);
      image_down_ = platform::Point{last.x, last.y};
      down_ = ImageToView(image_down_);
    } else {
      working_->CloneStrokeTo(*stroke_base_, *stroke_buffer_, meter, sel, a.x, a.y, b.x, b.y, offset.x, offset.y);
      AddChanged(false);
      image_down_ = b;
    }
    DrawSourceCross(platform::Point{b.x - offset.x, b.y - offset.y});
    return 1;
  }
  FinishPaintingStroke();
  Redraw(nullptr, 0);
  return 1;
}

int CIE_ImageView::TrackSpotHealing(int phase) {
  CIE_DIBufSpothealingMeter& meter = options_->spot_healing_meter;
  const CIE_ImageSelection* sel = selection_.get();
  const bool aligned = options_->spot_healing_aligned != 0;
  if (phase == 0) {
    if (floating_) DropFloating(false);
    if (const int answer = CloneSourceStart(phase, false); answer >= 0) return answer;
    stroke_offset_ = platform::Point{image_down_.x - source_.x, image_down_.y - source_.y};
    if (aligned && !offset_fixed_) {
      fixed_offset_ = stroke_offset_;
      offset_fixed_ = 1;
    }
    const platform::Point offset = aligned ? fixed_offset_ : stroke_offset_;
    // Healing uses only the stroke base, with no stroke buffer, and redraws the whole view after
    // each dab.
    working_->SpotHealDabAt(*stroke_base_, meter, sel, image_down_.x, image_down_.y, offset.x, offset.y);
    AddChanged(false);
    Redraw(nullptr, 0);
    DrawSourceCross(aligned ? platform::Point{image_down_.x - fixed_offset_.x, image_down_.y - fixed_offset_.y}
                            : source_);
    return 1;
  }
  if (phase == 1) {
    // Moves are ignored after a press that found no source, since tracking_ was never set for it.
    if (!source_defined_ || !tracking_) return 1;
    const platform::Point offset = aligned ? fixed_offset_ : stroke_offset_;
    const platform::Point a = image_down_, b = image_move_;
    working_->SpotHealStrokeTo(*stroke_base_, meter, sel, a.x, a.y, b.x, b.y, offset.x, offset.y);
    AddChanged(false);
    Redraw(nullptr, 0);
    image_down_ = b;
    // down_ follows the view point as well, so the press point stays in step with image_down_.
    down_ = move_;
    DrawSourceCross(platform::Point{b.x - offset.x, b.y - offset.y});
    return 1;
  }
  FinishPaintingStroke();
  Redraw(nullptr, 0);
  return 1;
}

// ---- Selection tools

void CIE_ImageView::PlaceFloating() {
  if (!floating_) return;
  // The stroke base is the picture without the block. A fresh copy of it, with the block
  // composited at the selection origin using the layer options, becomes the working image. The
  // block is then put down for good.
  working_ = stroke_base_->Duplicate();
  working_->CompositeFloating(0, 0, width_, height_, stroke_base_.get(), floating_.get(), selection_->origin_x,
                              selection_->origin_y, options_->layer_opacity, options_->layer_fill,
                              options_->layer_blend_code, selection_.get());
  floating_.reset();
  RefreshStrokeCopies();
  // A block lifted and not yet moved shows again where it was taken from.
  dirty_ = platform::Union(dirty_, platform::Rect{0, 0, width_, height_});
  NotifyLevels();
}

void CIE_ImageView::LiftSelected() {
  CIE_ImageSelection& sel = *selection_;
  // The mask is rebuilt before lifting. LiftSelection then fills the hole with the background
  // colour, and the stroke base copies that holed picture, so later composites place the block
  // over it.
  sel.RebuildMask(0);
  if (!working_->LiftSelection(&floating_, &sel, static_cast<uint32_t>(options_->background_color), 1)) return;
  stroke_base_ = working_->Duplicate();
  // The origin is recorded so the release can tell a block brought back to where it was lifted
  // from.
  lifted_from_ = platform::Point{sel.origin_x, sel.origin_y};
  dirty_ = platform::Union(dirty_, platform::Rect{0, 0, width_, height_});
}

int CIE_ImageView::MakePolygonSelection() {
  CIE_SelectionPolygon* shape = selection_->polygon.get();
  // The path is built inside the image bounds. A shape that builds no path, or leaves the
  // selection inactive, makes no selection, and collecting goes on.
  if (shape == nullptr || shape->count() == 0) return 0;
  if (!shape->BuildPath(width_, height_, 0, 0, 0)) return 0;
  selection_->SetPolygon(shape->Clone());
  if (!selection_->active) return 0;
  selection_->RebuildMask(1);
  collecting_ = 0;
  Redraw(nullptr, 1);
  StartAnts();
  return 1;
}

bool CIE_ImageView::CloseDownPolygon(platform::Point p) {
  CIE_SelectionPolygon* shape = selection_->polygon.get();
  if (shape == nullptr) return false;
  const int32_t n = shape->count();
  // The first press inside the picture starts the shape. A second point equal to the first resets
  // it, and a click repeating the point before the last is ignored.
  if (n == 0) {
    if (!picture_.Contains(down_)) return false;
    shape->AddPoint(p.x, p.y);
    return false;
  }
  if (!picture_.Contains(down_)) return false;
  const CIE_Point& first = *shape->points.front();
  if (n == 1) {
    if (first.x == p.x && first.y == p.y) shape->Reset();
    else shape->AddPoint(p.x, p.y);
    return false;
  }
  const CIE_Point& before_last = *shape->points[static_cast<size_t>(n - 2)];
  if (before_last.x == p.x && before_last.y == p.y) return false;
  // A click within 4 pixels of the first point closes the shape. For example, first (10,10) and
  // click (12,13) give hypot(2,3) ≈ 3.6, which closes it.
  const double distance = std::hypot(static_cast<double>(p.x) - first.x, static_cast<double>(p.y) - first.y);
  if (distance < 4.0) return MakePolygonSelection() != 0;
  shape->AddPoint(p.x, p.y);
  return false;
}

int CIE_ImageView::TrackSelection(int phase) {
  const int32_t tool = CurrentTool();
  CIE_ImageSelection& sel = *selection_;
  if (phase == 0) {
    StopAnts();
    // Ctrl with an active selection either moves it from inside, with the lift deferred, or puts
    // any block down and clears the selection from outside. The Magic Wand outside without a block
    // only redraws. Without Ctrl, a press inside moves the selection or its block, and a press
    // outside puts the block down and clears the selection.
    const bool inside = sel.MaskValue(image_down_.x, image_down_.y) != 0;
    if (ctrl_ && SelectionActive()) {
      if (inside) {
        moving_ = 1;
        // The pixels are lifted once the press moves them: a press that
        // moves nothing leaves the picture as it shows.
        lift_pending_ = !floating_;
      } else if (tool == kToolMagicWand && !floating_) {
        Redraw(nullptr, 1);
      } else {
        PlaceFloating();
        moving_ = 0;
        ClearSelection();
        if (tool == kToolPolygonLasso) finished_ = 1;
        if (tool == kToolMagicWand) Redraw(nullptr, 1);
      }
    } else if (ctrl_) {
      moving_ = 0;
    } else if (SelectionActive()) {
      if (inside) {
        moving_ = 1;
      } else {
        if (floating_) DropFloating(true);
        moving_ = 0;
        if (tool == kToolMagicWand) {
          Redraw(nullptr, 1);
          return 1;
        }
        if (tool == kToolPolygonLasso) {
          finished_ = 1;
          collecting_ = 0;
        }
        ClearSelection();
        if (tool == kToolLasso && sel.lasso) sel.lasso->AddPoint(image_down_.x, image_down_.y);
        Redraw(nullptr, 1);
      }
    } else {
      moving_ = 0;
      if (tool == kToolMagicWand) Redraw(nullptr, 1);
      if (tool == kToolLasso && sel.lasso && picture_.Contains(down_)) sel.lasso->AddPoint(image_down_.x, image_down_.y);
      if (tool == kToolPolygonLasso) collecting_ = 1;
    }
    return 1;
  }

  if (phase == 1) {
    const int32_t dx = image_move_.x - image_down_.x, dy = image_move_.y - image_down_.y;
    if (SelectionActive()) {
      // Moves are applied as steps from the last point, since image_down_ advances each time. The
      // block is composited again from the stroke base on every move, so it never leaves a trail.
      if (!moving_) return 1;
      if (lift_pending_) {
        if (dx == 0 && dy == 0) return 1;
        lift_pending_ = false;
        LiftSelected();
      }
      if (floating_) {
        working_ = stroke_base_->Duplicate();
        sel.Offset(dx, dy, 0);
        working_->CompositeFloating(0, 0, width_, height_, stroke_base_.get(), floating_.get(), sel.origin_x,
                                    sel.origin_y, options_->layer_opacity, options_->layer_fill,
                                    options_->layer_blend_code, &sel);
      } else {
        sel.Offset(dx, dy, 0);
      }
      Redraw(nullptr, 0);
      StepMarchingAnts();
      image_down_ = image_move_;
      down_ = move_;
      return 1;
    }
    // Without an active selection the drag is clamped to the picture. The marquee draws its rubber
    // band and the Polygonal Lasso inverts its old and new lines.
    move_ = ClampToPicture(move_);
    image_move_ = ViewToImage(move_);
    if (tool == kToolRectMarquee) {
      if (sel.rectangle) {
        if (std::unique_ptr<platform::DeviceContext> dc = Screen().WindowDC(window_)) {
          sel.rectangle->DrawRubberBand(dc.get(), down_.x - scroll_.x, down_.y - scroll_.y, move_.x - scroll_.x,
                                        move_.y - scroll_.y);
        }
      }
    } else if (tool == kToolPolygonLasso) {
      const platform::Point from{down_.x - scroll_.x, down_.y - scroll_.y};
      InvertLine(from, platform::Point{rubber_end_.x - scroll_.x, rubber_end_.y - scroll_.y});
      InvertLine(from, platform::Point{move_.x - scroll_.x, move_.y - scroll_.y});
      rubber_end_ = move_;
    } else if (tool == kToolLasso) {
      // The Lasso adds each point and draws the segment straight onto the window DC. The path is
      // built only at release.
      if (sel.lasso) sel.lasso->AddPoint(image_move_.x, image_move_.y);
      if (std::unique_ptr<platform::DeviceContext> dc = Screen().WindowDC(window_)) {
        dc->SelectPen(platform::PenStyle::Solid, 1, 0x000000);
        dc->MoveTo(platform::Point{down_.x - scroll_.x, down_.y - scroll_.y});
        dc->LineTo(platform::Point{move_.x - scroll_.x, move_.y - scroll_.y});
      }
      down_ = move_;
    }
    return 1;
  }

  // Button up.
  if (SelectionActive()) {
    StartAnts();
    if (moved_) {
      // A mask that was moved is placed at its new origin. A block returned exactly to where this
      // press lifted it is put back from the press's copy, so nothing counts as changed.
      if (moving_) sel.PlaceMask(sel.origin_x, sel.origin_y);
      // A block this press lifted and brought back where it was taken from
      // is put back as it was: nothing moved, so there is no step.
      if (floating_ && lifted_from_ && *lifted_from_ == platform::Point{sel.origin_x, sel.origin_y} && undo_base_ &&
          working_->image && working_->image->CopyPixelsFrom(*undo_base_)) {
        floating_.reset();
        RefreshStrokeCopies();
        dirty_ = platform::Rect{};
        Redraw(nullptr, 0);
      }
      if (floating_) NotifyLevels();
    } else if (tool == kToolMagicWand) {
      // The new selection is taken from what the person sees: a floating
      // block clicked is put down first, whole, not cut to the new shape.
      PlaceFloating();
      sel.Clear();
      Redraw(nullptr, 1);
      working_->MagicWandSelect(&sel, image_down_.x, image_down_.y, options_->wand_tolerance,
                                options_->wand_continuous);
      if (sel.region) sel.SetRegion(sel.region->Clone(), 0, 0);
      sel.RebuildMask(0);
    } else if (!floating_ && !ctrl_) {
      ClearSelection();
    }
    return 1;
  }
  switch (tool) {
    case kToolPolygonLasso: {
      if (double_click_) {
        double_click_ = 0;
        MakePolygonSelection();
        return 1;
      }
      // A press that finished a shape answers 0 and clears the flags, so the click only ends the
      // old selection.
      if (finished_) {
        finished_ = collecting_ = 0;
        return 0;
      }
      CloseDownPolygon(image_down_);
      return 1;
    }
    case kToolRectMarquee:
      StartAnts();
      if (moved_ && sel.rectangle) {
        const platform::Point a = ViewToImage(down_), b = image_move_;
        // The corners are put in order first. For example, a press at (5,5) and a release at (2,9)
        // give (2,5,5,9). A zero-width or zero-height drag makes no selection.
        const HostDeviceRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (r.right > r.left && r.bottom > r.top) {
          sel.rectangle->SetFromRect(r, 0, 0);
          sel.SetRectangle();
          sel.RebuildMask(1);
          Redraw(nullptr, 1);
        }
      }
      return 1;
    case kToolLasso:
      StartAnts();
      if (sel.lasso) {
        // A Lasso press without movement, or whose path fails to build, resets the points without
        // selecting.
        if (moved_ && sel.lasso->BuildPath(width_, height_, 0, 0, 0)) {
          sel.SetLasso(sel.lasso->Clone());
          sel.RebuildMask(1);
          Redraw(nullptr, 1);
        } else {
          sel.lasso->Reset();
        }
      }
      return 1;
    case kToolMagicWand:
      // The region is chosen from the working pixels around the press point with the wand's
      // tolerance and continuity. The mask is rebuilt from that region.
      working_->MagicWandSelect(&sel, image_down_.x, image_down_.y, options_->wand_tolerance,
                                options_->wand_continuous);
      if (sel.region) sel.SetRegion(sel.region->Clone(), 0, 0);
      sel.RebuildMask(0);
      StartAnts();
      return 1;
    default:
      return 1;
  }
}

}  // namespace pagewright
