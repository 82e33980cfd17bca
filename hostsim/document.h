// The simulated host's document model: documents with pages holding page
// objects in stacking order, and the views that show them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/geometry.h"
#include "hostsim/handles.h"
#include "hostsim/undo_list.h"

namespace hostsim {

enum class ObjectType : int32_t { Text = 1, Path = 2, Image = 3, Shading = 4, Form = 5 };
// "text", "path", "image", "shading", "form".
const char* ObjectTypeName(ObjectType type);

// Components 0 to 1: one for gray, three for RGB, four for CMYK.
struct Color {
  std::vector<float> components;
};

// One point of a host path. Flags as the host's path points: 6 move-to,
// 2 line-to, 4 Bezier point; bit 0 set on the point that closes the figure.
struct PathPoint {
  float x, y;
  int32_t flag;
};
inline constexpr int32_t kPointLineTo = 2;
inline constexpr int32_t kPointBezierTo = 4;
inline constexpr int32_t kPointMoveTo = 6;
inline constexpr int32_t kPointCloseFigure = 1;

class PageObject;

// Per-type contents; coordinates are in the object's own space, which its
// matrix maps to the space of its container.
struct TextData {
  std::string text;  // UTF-8
  std::string font = "Helvetica";
  float size = 12;
};
struct PathData {
  std::vector<PathPoint> points;
  bool fill = false;
  bool stroke = true;
  float line_width = 1;
};
struct ImageData {  // the unit square, in pixels of this size
  int32_t width = 0;
  int32_t height = 0;
};
struct ShadingData {
  Box box{};
};
struct FormData {
  std::vector<std::unique_ptr<PageObject>> objects;  // bottom to top
};

class PageObject {
 public:
  ObjectType type() const { return static_cast<ObjectType>(data.index() + 1); }
  // The box of the object in its container's space (page space for an object
  // on a page): its contents' box mapped through the matrix.
  Box BoundingBox() const;
  // A deep copy without a handle.
  std::unique_ptr<PageObject> Clone() const;

  std::variant<TextData, PathData, ImageData, ShadingData, FormData> data;
  Matrix matrix = kIdentity;
  std::optional<Color> fill_color;
  std::optional<Color> stroke_color;
  float opacity = 1;
  uintptr_t handle = 0;  // given when the host first hands the object out
};

class Document;

class Page {
 public:
  // One place in the stacking order. A position handle names a slot and stays
  // valid while other objects are inserted and removed around it.
  struct Slot {
    std::unique_ptr<PageObject> object;
    uintptr_t position = 0;
    std::list<Slot>::iterator self;
    const Page* page = nullptr;
  };

  Page(Document* document, float width, float height, int rotation);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  Document* document() const { return document_; }
  uintptr_t handle() const { return handle_; }
  const std::list<Slot>& slots() const { return slots_; }
  int32_t CountObjects() const { return static_cast<int32_t>(slots_.size()); }

  uintptr_t HeadPosition() const;
  uintptr_t TailPosition() const;
  // The slot of a position of this page, or null.
  Slot* FindSlot(uintptr_t position);
  uintptr_t NextPosition(const Slot& slot) const;
  uintptr_t PrevPosition(const Slot& slot) const;
  uintptr_t PositionOfObject(uintptr_t object_handle) const;

  // Inserts after the position (0: at the bottom); the object becomes the
  // host's. Answers the new object's position.
  uintptr_t InsertAfter(uintptr_t position, std::unique_ptr<PageObject> object);
  // Takes the object at the position out of the page; its handle stays valid
  // and it is the caller's again.
  std::unique_ptr<PageObject> Remove(uintptr_t position);

  float width;
  float height;
  int rotation;  // degrees clockwise, a multiple of 90

 private:
  Document* document_;
  uintptr_t handle_ = 0;
  std::list<Slot> slots_;
};

class DocView;

// One page as a document view shows it.
class PageView {
 public:
  PageView(DocView* view, Page* page);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  DocView* doc_view() const { return view_; }
  Page* page() const { return page_; }
  uintptr_t handle() const { return handle_; }
  // Page space to the device pixels of the view's window.
  Matrix DisplayMatrix() const;
  // The page's rectangle in device pixels.
  HostDeviceRect DeviceRect() const;

  float origin_x = 0;  // top-left of the shown page in the window
  float origin_y = 0;

 private:
  DocView* view_;
  Page* page_;
  uintptr_t handle_ = 0;
};

class DocView {
 public:
  DocView(Document* document, float zoom, int rotation);
  ~DocView();
  DocView(const DocView&) = delete;
  DocView& operator=(const DocView&) = delete;

  Document* document() const { return document_; }
  uintptr_t handle() const { return handle_; }
  const std::vector<std::unique_ptr<PageView>>& page_views() const { return page_views_; }
  PageView* FindPageView(const Page* page) const;
  // Shows one more page, below the others.
  void AddPageView(Page* page);

  float zoom() const { return zoom_; }
  int rotation() const { return rotation_; }
  // Zoom in device pixels per page unit (above 0); rotation in degrees
  // clockwise, a multiple of 90. Both lay the page views out again.
  void SetZoom(float zoom);
  void SetRotation(int rotation);
  // Places one page view per page, top to bottom with a margin between them.
  void Layout();

  static constexpr float kMargin = 10;

 private:
  Document* document_;
  float zoom_;
  int rotation_;
  uintptr_t handle_ = 0;
  std::vector<std::unique_ptr<PageView>> page_views_;
};

class Document {
 public:
  Document(HandleTable* handles, std::string name);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  HandleTable& handles() const { return *handles_; }
  uintptr_t handle() const { return handle_; }
  const std::string& name() const { return name_; }

  Page* AddPage(float width, float height, int rotation);
  DocView* AddView(float zoom, int rotation);
  const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }
  const std::vector<std::unique_ptr<DocView>>& views() const { return views_; }
  DocView* current_view() const { return views_.empty() ? nullptr : views_.front().get(); }

  bool read_only = false;
  uint32_t permissions = 0xFFFFFFFFu;
  bool changed = false;
  UndoList undo;

 private:
  HandleTable* handles_;
  std::string name_;
  uintptr_t handle_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<DocView>> views_;
};

}  // namespace hostsim
