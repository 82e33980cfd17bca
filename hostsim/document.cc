#include "hostsim/document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostsim {
namespace {

// Rough metrics of the simulated fonts: every character half an em wide, the
// line from 0.2 em below the baseline to 0.8 em above it.
constexpr float kCharWidthEm = 0.5f;
constexpr float kAscentEm = 0.8f;
constexpr float kDescentEm = 0.2f;

size_t CountCodePoints(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

Box ContentBox(const PageObject& object) {
  struct Visitor {
    Box operator()(const TextData& t) const {
      const float width = static_cast<float>(CountCodePoints(t.text)) * t.size * kCharWidthEm;
      return Box{0, -kDescentEm * t.size, width, kAscentEm * t.size};
    }
    Box operator()(const PathData& p) const {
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
      for (const auto& child : f.objects) box = UnionBox(box, child->BoundingBox());
      return box;
    }
  };
  return std::visit(Visitor{}, object.data);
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

Box PageObject::BoundingBox() const {
  const Box content = ContentBox(*this);
  const bool degenerate_path = type() == ObjectType::Path && std::get<PathData>(data).points.empty();
  if (degenerate_path || (type() == ObjectType::Form && IsEmptyBox(content))) return Box{};
  return TransformBox(matrix, content);
}

std::unique_ptr<PageObject> PageObject::Clone() const {
  auto copy = std::make_unique<PageObject>();
  copy->matrix = matrix;
  copy->fill_color = fill_color;
  copy->stroke_color = stroke_color;
  copy->opacity = opacity;
  if (const auto* form = std::get_if<FormData>(&data)) {
    FormData children;
    for (const auto& child : form->objects) children.objects.push_back(child->Clone());
    copy->data = std::move(children);
  } else {
    std::visit(
        [&](const auto& contents) {
          using T = std::decay_t<decltype(contents)>;
          if constexpr (!std::is_same_v<T, FormData>) copy->data = contents;
        },
        data);
  }
  return copy;
}

// ---- Page

Page::Page(Document* document, float width_in, float height_in, int rotation_in)
    : width(width_in), height(height_in), rotation(rotation_in), document_(document) {
  handle_ = document_->handles().Add(HandleKind::Page, this, HandleOwner::Host, "page");
}

Page::~Page() {
  HandleTable& handles = document_->handles();
  for (Slot& slot : slots_) {
    handles.Destroy(slot.position);
    if (slot.object->handle != 0) handles.Destroy(slot.object->handle);
  }
  handles.Destroy(handle_);
}

uintptr_t Page::HeadPosition() const { return slots_.empty() ? 0 : slots_.front().position; }

uintptr_t Page::TailPosition() const { return slots_.empty() ? 0 : slots_.back().position; }

Page::Slot* Page::FindSlot(uintptr_t position) {
  void* object = nullptr;
  if (document_->handles().Find(position, HandleKind::Position, &object) != HandleStatus::Ok) return nullptr;
  Slot* slot = static_cast<Slot*>(object);
  // A position of another page is not one of ours.
  return slot->page == this ? slot : nullptr;
}

uintptr_t Page::NextPosition(const Slot& slot) const {
  auto next = std::next(slot.self);
  return next == slots_.end() ? 0 : next->position;
}

uintptr_t Page::PrevPosition(const Slot& slot) const {
  return slot.self == slots_.begin() ? 0 : std::prev(slot.self)->position;
}

uintptr_t Page::PositionOfObject(uintptr_t object_handle) const {
  for (const Slot& slot : slots_) {
    if (slot.object->handle == object_handle) return slot.position;
  }
  return 0;
}

uintptr_t Page::InsertAfter(uintptr_t position, std::unique_ptr<PageObject> object) {
  HandleTable& handles = document_->handles();
  auto where = slots_.begin();
  if (position != 0) {
    Slot* after = FindSlot(position);
    where = after != nullptr ? std::next(after->self) : slots_.end();
  }
  auto it = slots_.insert(where, Slot{});
  it->self = it;
  it->page = this;
  it->object = std::move(object);
  it->position = handles.Add(HandleKind::Position, &*it, HandleOwner::Host, "position");
  if (it->object->handle == 0) {
    it->object->handle = handles.Add(HandleKind::PageObject, it->object.get(), HandleOwner::Host,
                                     std::string(ObjectTypeName(it->object->type())) + " object");
  } else {
    handles.SetOwner(it->object->handle, HandleOwner::Host);
  }
  return it->position;
}

std::unique_ptr<PageObject> Page::Remove(uintptr_t position) {
  Slot* slot = FindSlot(position);
  if (slot == nullptr) return nullptr;
  HandleTable& handles = document_->handles();
  std::unique_ptr<PageObject> object = std::move(slot->object);
  handles.Destroy(slot->position);
  handles.SetOwner(object->handle, HandleOwner::PlugIn);
  slots_.erase(slot->self);
  return object;
}

// ---- Views

PageView::PageView(DocView* view, Page* page) : view_(view), page_(page) {
  handle_ = view->document()->handles().Add(HandleKind::PageView, this, HandleOwner::Host, "page view");
}

PageView::~PageView() { view_->document()->handles().Destroy(handle_); }

Matrix PageView::DisplayMatrix() const {
  return hostsim::DisplayMatrix(page_->width, page_->height, page_->rotation + view_->rotation(), view_->zoom(),
                                origin_x, origin_y);
}

HostDeviceRect PageView::DeviceRect() const {
  const Box box = TransformBox(DisplayMatrix(), Box{0, 0, page_->width, page_->height});
  auto to_int = [](float v) {
    const double r = std::round(static_cast<double>(v));
    if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(r < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
  };
  // Device boxes keep the smaller y in "bottom": it is the top edge on screen.
  return HostDeviceRect{to_int(box.left), to_int(box.bottom), to_int(box.right), to_int(box.top)};
}

DocView::DocView(Document* document, float zoom, int rotation)
    : document_(document), zoom_(zoom > 0 ? zoom : 1), rotation_(rotation) {
  handle_ = document_->handles().Add(HandleKind::DocView, this, HandleOwner::Host, "document view");
  for (const auto& page : document_->pages()) page_views_.push_back(std::make_unique<PageView>(this, page.get()));
  Layout();
}

DocView::~DocView() {
  page_views_.clear();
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
  if (zoom > 0) zoom_ = zoom;
  Layout();
}

void DocView::SetRotation(int rotation) {
  rotation_ = rotation;
  Layout();
}

void DocView::Layout() {
  float y = kMargin;
  for (const auto& view : page_views_) {
    view->origin_x = kMargin;
    view->origin_y = y;
    const HostDeviceRect rect = view->DeviceRect();
    y += static_cast<float>(rect.bottom - rect.top) + kMargin;
  }
}

Document::Document(HandleTable* handles, std::string name) : handles_(handles), name_(std::move(name)) {
  handle_ = handles_->Add(HandleKind::Document, this, HandleOwner::Host, "document " + name_);
}

Document::~Document() {
  views_.clear();
  pages_.clear();
  handles_->Destroy(handle_);
}

Page* Document::AddPage(float width, float height, int rotation) {
  pages_.push_back(std::make_unique<Page>(this, width, height, rotation));
  Page* page = pages_.back().get();
  for (const auto& view : views_) view->AddPageView(page);
  return page;
}

DocView* Document::AddView(float zoom, int rotation) {
  views_.push_back(std::make_unique<DocView>(this, zoom, rotation));
  return views_.back().get();
}

}  // namespace hostsim
