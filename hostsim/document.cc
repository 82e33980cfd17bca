/*
 * Implements the document model: the boxes and colours of page objects, the object lists whose
 * slots keep stable position handles, pages, the views that lay pages out in a window, and
 * documents. Handles are registered in the document's HandleTable on first need and destroyed by
 * the destructor of whatever they name. Document views lay out their page views through
 * DocView::Layout, which runs again after each page is added and after each zoom, rotation or
 * scroll change. A document destroys its views before its pages, so no page view outlives its
 * page.
 */
#include "hostsim/document.h"

#include <algorithm>
#include <cmath>

#include "hostsim/host.h"
#include "hostsim/page_rendering.h"
#include "hostsim/text_objects.h"

namespace hostsim {

Box ContentBox(const PageObject& object) {
  struct Visitor {
    Box operator()(const TextData& t) const { return TextBox(t); }
    Box operator()(const PathData& p) const {
      // An empty path has no first point to start from; BoundingBox also treats it as degenerate.
      if (p.points.empty()) return Box{};
      Box box{p.points[0].x, p.points[0].y, p.points[0].x, p.points[0].y};
      for (const PathPoint& point : p.points) {
        box.left = std::min(box.left, point.x);
        box.right = std::max(box.right, point.x);
        box.bottom = std::min(box.bottom, point.y);
        box.top = std::max(box.top, point.y);
      }
      return box;
    }
    Box operator()(const ImageData&) const { return Box{0, 0, 1, 1}; }
    Box operator()(const ShadingData& s) const { return s.box; }
    Box operator()(const FormData& f) const {
      Box box{};
      // Each child's BoundingBox already applies the child's matrix, so the union is in the form's
      // own space.
      for (const ObjectList::Slot& child : f.objects->slots()) box = UnionBox(box, child.object->BoundingBox());
      return box;
    }
  };
  return std::visit(Visitor{}, object.data);
}

namespace {

uint8_t ToByte(float component) {
  // NaN becomes 0 first, since std::clamp would return NaN unchanged. 0.5 gives 127.5, which
  // lround rounds away from zero to 128.
  const float clamped = std::clamp(std::isnan(component) ? 0.0f : component, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

}  // namespace

const char* ObjectTypeName(ObjectType type) {
  switch (type) {
    case ObjectType::Text: return "text";
    case ObjectType::Path: return "path";
    case ObjectType::Image: return "image";
    case ObjectType::Shading: return "shading";
    case ObjectType::Form: return "form";
  }
  return "?";
}

// One component gives family 1, three give 2, four give 3; two or five components give 0.
int32_t DeviceFamilyOf(size_t component_count) {
  switch (component_count) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

bool ColorToRgb(const Color& color, int32_t* red, int32_t* green, int32_t* blue) {
  // A pattern has no single colour to convert.
  if (color.pattern) return false;
  float c[4] = {0, 0, 0, 0};
  // Missing components read as 0, and components beyond the fourth are ignored.
  for (size_t i = 0; i < color.components.size() && i < 4; ++i) c[i] = color.components[i];
  switch (color.family) {
    case 1:  // gray
    // Families 1 and 4 use the first component for all three channels.
    case 4: *red = *green = *blue = ToByte(c[0]); return true;
    // Cyan 0, magenta 0.5, yellow 0, black 0.2 give red 0.8 (204), green 0.4 (102) and blue 0.8
    // (204).
    case 3:  // CMYK, the naive way
      *red = ToByte((1 - c[0]) * (1 - c[3]));
      *green = ToByte((1 - c[1]) * (1 - c[3]));
      *blue = ToByte((1 - c[2]) * (1 - c[3]));
      return true;
    // Families 0, 2, 5 and 6 all take the first three components as red, green and blue.
    default:  // RGB and everything read as three components
      *red = ToByte(c[0]);
      *green = ToByte(c[1]);
      *blue = ToByte(c[2]);
      return true;
  }
}

// ---- Page objects

FormData::FormData() : objects(std::make_unique<ObjectList>()) {}

PageObject::PageObject(PageObject&& other) noexcept
    : data(std::move(other.data)),
      matrix(other.matrix),
      fill_color(std::move(other.fill_color)),
      stroke_color(std::move(other.stroke_color)),
      opacity(other.opacity),
      stroke_opacity(other.stroke_opacity),
      graph_state(other.graph_state),
      clip_path(std::move(other.clip_path)),
      handle(other.handle),
      handles_(other.handles_) {
  // Part handles point into the other object; they go with it.
  for (const Part& part : other.parts_) handles_->Destroy(part.handle);
  // With no parts, no handle and no table left, the moved-from object's destructor destroys
  // nothing.
  other.parts_.clear();
  other.handle = 0;
  other.handles_ = nullptr;
  // Rebind keeps the handle's value but makes it name this object's new address, so a handle the
  // plug-in holds stays valid.
  if (handle != 0) handles_->Rebind(handle, this);
}

PageObject::~PageObject() {
  // An object never handed out has no table and nothing to destroy.
  if (handles_ == nullptr) return;
  for (const Part& part : parts_) handles_->Destroy(part.handle);
  if (handle != 0) handles_->Destroy(handle);
}

uintptr_t PageObject::GiveHandle(HandleTable* handles, HandleOwner owner) {
  // Later calls return the first handle and ignore the owner they pass.
  if (handle != 0) return handle;
  handles_ = handles;
  handle = handles->AddOfObject(HandleKind::PageObject, this, owner, ObjectTypeName(type()));
  return handle;
}

uintptr_t PageObject::PartHandle(HandleTable* handles, HandleKind kind, void* part) {
  // The same kind and part pointer always answer the handle already given, so repeated requests
  // add no handles.
  for (const Part& p : parts_) {
    if (p.kind == kind && p.part == part) return p.handle;
  }
  handles_ = handles;
  // Part handles are the host's, whoever owns the object.
  const uintptr_t h = handles->AddOfObject(kind, part, HandleOwner::Host, ObjectTypeName(type()));
  // The format bar asks every selected object for its path, states and
  // colours at once: one allocation for them rather than one per doubling.
  if (parts_.empty()) parts_.reserve(8);
  parts_.push_back(Part{kind, part, h});
  return h;
}

Box PageObject::BoundingBox() const {
  const Box content = ContentBox(*this);
  // Empty paths, and forms whose contents have an empty box, answer the default Box unmapped,
  // whatever the matrix.
  const bool degenerate_path = type() == ObjectType::Path && std::get<PathData>(data).points.empty();
  if (degenerate_path || (type() == ObjectType::Form && IsEmptyBox(content))) return Box{};
  return TransformBox(matrix, content);
}

// The copy has handle 0 and no part handles, so it gets its own handles when first handed out.
std::unique_ptr<PageObject> PageObject::Clone() const {
  auto copy = std::make_unique<PageObject>();
  copy->matrix = matrix;
  copy->fill_color = fill_color;
  copy->stroke_color = stroke_color;
  copy->opacity = opacity;
  copy->stroke_opacity = stroke_opacity;
  copy->graph_state = graph_state;
  copy->clip_path = clip_path;
  if (const auto* form = std::get_if<FormData>(&data)) {
    // A fresh FormData brings its own list, and the children's clones are appended in order,
    // keeping their stacking order.
    FormData children;
    for (const ObjectList::Slot& child : form->objects->slots()) children.objects->Append(child.object->Clone());
    copy->data = std::move(children);
  } else {
    std::visit(
        [&](const auto& contents) {
          using T = std::decay_t<decltype(contents)>;
          // The constexpr branch keeps the lambda from copying FormData, which its unique_ptr
          // makes uncopyable.
          if constexpr (!std::is_same_v<T, FormData>) copy->data = contents;
        },
        data);
  }
  return copy;
}

// ---- Object lists

ObjectList::Slot::~Slot() {
  // A slot has a table only once a position was given; erasing the slot thus destroys its
  // position.
  if (handles != nullptr && position != 0) handles->Destroy(position);
}

// `self` is the slot's own list iterator, so neighbours are found without a search; null past
// either end.
ObjectList::Slot* ObjectList::Next(const Slot& slot) {
  auto next = std::next(slot.self);
  return next == slots_.end() ? nullptr : &*next;
}

ObjectList::Slot* ObjectList::Prev(const Slot& slot) {
  return slot.self == slots_.begin() ? nullptr : &*std::prev(slot.self);
}

ObjectList::Slot* ObjectList::Find(const HandleTable& handles, uintptr_t position) {
  void* object = nullptr;
  // Handles of any other kind, or unknown ones, answer null.
  if (handles.Find(position, HandleKind::Position, &object) != HandleStatus::Ok) return nullptr;
  Slot* slot = static_cast<Slot*>(object);
  // A position of another list is not one of ours.
  return slot->list == this ? slot : nullptr;
}

uintptr_t ObjectList::PositionOf(HandleTable* handles, Slot* slot) {
  // A null slot answers 0, which is how the head, tail, next and prev positions report that there
  // is none.
  if (slot == nullptr) return 0;
  if (slot->position == 0) {
    slot->handles = handles;
    slot->position = handles->Add(HandleKind::Position, slot, HandleOwner::Host, "position");
  }
  return slot->position;
}

ObjectList::Slot& ObjectList::InsertAfter(Slot* after, std::unique_ptr<PageObject> object) {
  // Null puts the object at the bottom (the list's front).
  auto where = after != nullptr ? std::next(after->self) : slots_.begin();
  // std::list insertion leaves other slots' addresses untouched, which keeps their positions
  // valid; `self` can only be set once the new iterator exists.
  auto it = slots_.emplace(where);
  it->self = it;
  it->list = this;
  it->object = std::move(object);
  return *it;
}

std::unique_ptr<PageObject> ObjectList::Remove(Slot* slot) {
  // The object is moved out before the erase destroys the slot and its position handle.
  std::unique_ptr<PageObject> object = std::move(slot->object);
  slots_.erase(slot->self);
  return object;
}

void ObjectList::MoveAfter(Slot* from, Slot* to) {
  if (from == to) return;
  auto where = to != nullptr ? std::next(to->self) : slots_.begin();
  // splice relinks the node in place, so the slot keeps its address and its position handle.
  slots_.splice(where, slots_, from->self);
}

// ---- Page

Page::Page(Document* document, float width_in, float height_in, int rotation_in)
    : width(width_in), height(height_in), rotation(rotation_in), document_(document) {
  handle_ = document_->handles().Add(HandleKind::Page, this, HandleOwner::Host, "page");
}

Page::~Page() { document_->handles().Destroy(handle_); }

// A linear search; -1 if the page is not among its document's pages.
int32_t Page::Index() const {
  const auto& pages = document_->pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].get() == this) return static_cast<int32_t>(i);
  }
  return -1;
}

// An empty page answers 0.
uintptr_t Page::HeadPosition() { return ObjectList::PositionOf(&document_->handles(), objects_.Head()); }

uintptr_t Page::TailPosition() { return ObjectList::PositionOf(&document_->handles(), objects_.Tail()); }

Page::Slot* Page::FindSlot(uintptr_t position) { return objects_.Find(document_->handles(), position); }

uintptr_t Page::NextPosition(const Slot& slot) {
  return ObjectList::PositionOf(&document_->handles(), objects_.Next(slot));
}

uintptr_t Page::PrevPosition(const Slot& slot) {
  return ObjectList::PositionOf(&document_->handles(), objects_.Prev(slot));
}

uintptr_t Page::PositionOfObject(uintptr_t object_handle) {
  for (Slot& slot : objects_.slots()) {
    // 0 when no object on this page has that handle.
    if (slot.object->handle == object_handle) return ObjectList::PositionOf(&document_->handles(), &slot);
  }
  return 0;
}

uintptr_t Page::InsertAfter(uintptr_t position, std::unique_ptr<PageObject> object) {
  HandleTable& handles = document_->handles();
  Slot* after = nullptr;
  if (position != 0) {
    after = FindSlot(position);
    // A position that is not this page's puts the object at the top; position 0 puts it at the
    // bottom.
    if (after == nullptr) after = objects_.Tail();
  }
  Slot& slot = objects_.InsertAfter(after, std::move(object));
  // An object new to the host gets a handle now; one that already has a handle, such as an object
  // taken out by Remove, keeps it and becomes the host's again.
  if (slot.object->handle == 0) {
    slot.object->GiveHandle(&handles, HandleOwner::Host);
  } else {
    handles.SetOwner(slot.object->handle, HandleOwner::Host);
  }
  return ObjectList::PositionOf(&handles, &slot);
}

std::unique_ptr<PageObject> Page::Remove(uintptr_t position) {
  Slot* slot = FindSlot(position);
  // An unknown position leaves the page unchanged.
  if (slot == nullptr) return nullptr;
  std::unique_ptr<PageObject> object = objects_.Remove(slot);
  // The slot and its position are gone, but the object's handle lives on, now owned by the
  // plug-in.
  document_->handles().SetOwner(object->handle, HandleOwner::PlugIn);
  return object;
}

// ---- Views

PageView::PageView(DocView* view, Page* page) : view_(view), page_(page) {
  handle_ = view->document()->handles().Add(HandleKind::PageView, this, HandleOwner::Host, "page view");
}

PageView::~PageView() { view_->document()->handles().Destroy(handle_); }

Matrix PageView::DisplayMatrix() const {
  // The page's own rotation and the view's add up, in degrees.
  return hostsim::DisplayMatrix(page_->width, page_->height, static_cast<float>(page_->rotation) + view_->rotation(),
                                view_->zoom(), origin_x, origin_y);
}

HostDeviceRect PageView::DeviceRect() const {
  // The whole page rectangle is mapped, so rotation and zoom decide the device size.
  const Box box = TransformBox(DisplayMatrix(), Box{0, 0, page_->width, page_->height});
  // Device boxes keep the smaller y in "bottom": it is the top edge on screen.
  return HostDeviceRect{RoundToInt(box.left), RoundToInt(box.bottom), RoundToInt(box.right), RoundToInt(box.top)};
}

namespace {

class DocViewWindow : public platform::WindowHandler {
 public:
  explicit DocViewWindow(DocView* view) : view_(view) {}
  void OnPaint(platform::DeviceContext& dc) override {
    if (Host* host = Host::Current()) {
      host->PaintView(view_, dc);
    } else {
      // Without a current host only the pages are painted.
      RenderDocView(*view_, dc);
    }
  }
  // The host gives its view's keys to the active tool, as the real view's
  // window procedure does.
  bool TakesKeys() const override { return false; }

 private:
  DocView* view_;
};

}  // namespace

DocView::DocView(Document* document, float zoom, float rotation)
    : document_(document), zoom_(zoom > 0 ? zoom : 1), rotation_(rotation) {
  HandleTable& handles = document_->handles();
  handle_ = handles.Add(HandleKind::DocView, this, HandleOwner::Host, "document view");
  platform::Desktop& desktop = platform::Desktop::Current();
  platform::WindowCreateParams params;
  params.class_name = desktop.RegisterWindowClass(
      platform::WindowClass{platform::ClassStyle::None, platform::StockCursor(platform::StockCursorId::Arrow),
                            platform::ClassBackground::Color, kViewBackground, nullptr});
  params.title = u"document view";
  params.visibility = platform::Visibility::Shown;
  params.rect = platform::Rect{0, 0, window_width_, window_height_};
  // The handler exists before Create, so the desktop can paint through it as soon as the window
  // exists.
  window_handler_ = std::make_unique<DocViewWindow>(this);
  window_ = desktop.Create(params, window_handler_.get());
  // Pages already in the document each get a page view, then the views are laid out.
  for (const auto& page : document_->pages()) page_views_.push_back(std::make_unique<PageView>(this, page.get()));
  Layout();
}

DocView::~DocView() {
  // Page views go first; their destructors reach the document's handles through this view.
  page_views_.clear();
  // The desktop may have gone first (a host closing); a dead handle is ignored.
  platform::Desktop::Current().Destroy(window_);
  document_->handles().Destroy(handle_);
}

PageView* DocView::FindPageView(const Page* page) const {
  for (const auto& view : page_views_) {
    if (view->page() == page) return view.get();
  }
  return nullptr;
}

void DocView::AddPageView(Page* page) {
  page_views_.push_back(std::make_unique<PageView>(this, page));
  Layout();
}

void DocView::SetZoom(float zoom) {
  // A zoom not above 0 is ignored, but the layout still runs.
  if (zoom > 0) zoom_ = zoom;
  Layout();
}

void DocView::SetRotation(float rotation) {
  rotation_ = rotation;
  Layout();
}

void DocView::SetWindowSize(int32_t width, int32_t height) {
  // Sizes below 1 become 1. Layout does not depend on the window size, so it is not run again;
  // visibility is worked out when asked.
  window_width_ = std::max(width, 1);
  window_height_ = std::max(height, 1);
  platform::Desktop::Current().SetPlacement(window_, platform::ZOrder::Unchanged,
                                            platform::Rect{0, 0, window_width_, window_height_},
                                            platform::PlacementFlags::None);
}

void DocView::ScrollTo(float x, float y) {
  // Negative or non-finite offsets become 0; there is no upper bound.
  scroll_x_ = std::isfinite(x) ? std::max(x, 0.0f) : 0.0f;
  scroll_y_ = std::isfinite(y) ? std::max(y, 0.0f) : 0.0f;
  Layout();
}

std::vector<PageView*> DocView::VisiblePageViews() const {
  std::vector<PageView*> visible;
  for (const auto& view : page_views_) {
    const HostDeviceRect r = view->DeviceRect();
    // Edges only touching the window do not count: a page view whose top is at 600 in a
    // 600-pixel-high window is not visible.
    if (r.right > 0 && r.left < window_width_ && r.bottom > 0 && r.top < window_height_) visible.push_back(view.get());
  }
  return visible;
}

PageView* DocView::PageViewAt(int32_t x, int32_t y) const {
  for (const auto& view : page_views_) {
    const HostDeviceRect r = view->DeviceRect();
    // The first page view in page order wins where rectangles overlap.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return view.get();
  }
  return nullptr;
}

void DocView::Layout() {
  // Page views stack at the left margin: a first view 792 pixels high lies at y 10, the next at 10
  // + 792 + 10 = 812, each origin shifted by the scroll.
  float y = kMargin;
  for (const auto& view : page_views_) {
    view->layout_x = kMargin;
    view->layout_y = y;
    view->origin_x = kMargin - scroll_x_;
    view->origin_y = y - scroll_y_;
    const HostDeviceRect rect = view->DeviceRect();
    y += static_cast<float>(rect.bottom - rect.top) + kMargin;
  }
  // What the window shows has moved.
  if (window_ != nullptr) platform::Desktop::Current().Invalidate(window_, nullptr, platform::EraseMode::Erase);
}

Document::Document(HandleTable* handles, std::string name) : handles_(handles), name_(std::move(name)) {
  // Both handles name this same object, under different kinds.
  handle_ = handles_->Add(HandleKind::Document, this, HandleOwner::Host, "document " + name_);
  pdf_handle_ = handles_->Add(HandleKind::PdfDocument, this, HandleOwner::Host, "PDF document of " + name_);
}

Document::~Document() {
  // Views go before pages, since page views point at pages; the handle table must still exist
  // while both are destroyed.
  views_.clear();
  pages_.clear();
  handles_->Destroy(pdf_handle_);
  handles_->Destroy(handle_);
}

Page* Document::AddPage(float width, float height, int rotation) {
  pages_.push_back(std::make_unique<Page>(this, width, height, rotation));
  Page* page = pages_.back().get();
  // Each existing view gets a page view for the new page and lays out again.
  for (const auto& view : views_) view->AddPageView(page);
  return page;
}

DocView* Document::AddView(float zoom, float rotation) {
  views_.push_back(std::make_unique<DocView>(this, zoom, rotation));
  return views_.back().get();
}

}  // namespace hostsim
