// The simulated host's document model: documents with pages holding page
// objects in stacking order, and the views that show them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hostsim/geometry.h"
#include "hostsim/handles.h"
#include "hostsim/undo_list.h"
#include "platform/desktop.h"

namespace hostsim {

enum class ObjectType : int32_t { Text = 1, Path = 2, Image = 3, Shading = 4, Form = 5 };
// "text", "path", "image", "shading", "form".
const char* ObjectTypeName(ObjectType type);

// A colour: its colour-space family (1 gray, 2 RGB, 3 CMYK, 4 CalGray,
// 5 CalRGB, 6 Lab) and components 0 to 1, or a pattern.
struct Color {
  int32_t family = 0;
  std::vector<float> components;
  bool pattern = false;
};
// The device family of 1 (gray), 3 (RGB) or 4 (CMYK) components; 0 otherwise.
int32_t DeviceFamilyOf(size_t component_count);
// The same colour as red, green and blue bytes; false for a pattern.
bool ColorToRgb(const Color& color, int32_t* red, int32_t* green, int32_t* blue);

struct GraphState {
  float line_width = 1;
  int32_t line_cap = 0;   // 0 butt, 1 round, 2 projecting square
  int32_t line_join = 0;  // 0 miter, 1 round, 2 bevel
  float miter_limit = 10;
  std::vector<float> dashes;  // empty: a solid line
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

class ObjectList;
struct FontTable;
struct FontDesc;
class HostFont;

// One item of a text object: a code of its font and the kerning after it
// (thousandths of the font size, taken from the advance), or, with code -1,
// a kerning alone.
struct TextItem {
  int32_t code = -1;
  float kerning = 0;
  bool operator==(const TextItem& other) const { return code == other.code && kerning == other.kerning; }
};

// Per-type contents; coordinates are in the object's own space, which its
// matrix maps to the space of its container.
struct TextData {
  std::vector<TextItem> items;
  // The font: an entry of `font_table` or a font of that name, unless
  // `own_font` describes one of the object's own (a font the plug-in set
  // that no name of the document stands for).
  std::string font = "Helvetica";
  float size = 12;
  // The text state: spacing added after every character and after every
  // blank, the render mode (0 to 7) and the text matrix's a, b, c, d, which
  // map the line's box (before the object's matrix).
  float char_space = 0;
  float word_space = 0;
  int32_t render_mode = 0;
  float text_matrix[4] = {1, 0, 0, 1};
  // The "fonts" table of the document the object was read into, where `font`
  // names an entry; null: none (the name alone says the font).
  std::shared_ptr<const FontTable> font_table = nullptr;
  std::shared_ptr<const FontDesc> own_font = nullptr;
  // The handle HostTextStateSetFont was given, answered back while it lives
  // (the host's handles are never reused); 0: the font as described above.
  uintptr_t font_handle = 0;
  // The font measured and painted, made on first need from the above;
  // whoever changes the font drops it.
  mutable std::shared_ptr<const HostFont> font_cache = nullptr;
};
struct PathData {
  std::vector<PathPoint> points;
  bool fill = false;
  int32_t fill_rule = 2;  // when filled: 1 even-odd, 2 winding
  bool stroke = true;
};
struct PageImage;  // hostsim/page_images.h
struct ImageData {  // the unit square, in pixels of this size
  ImageData() = default;
  ImageData(int32_t w, int32_t h) : width(w), height(h) {}
  int32_t width = 0;
  int32_t height = 0;
  // The pixels and the image dictionary's filter; null: none, painted as a
  // crossed box. Shared by copies: an image's pixels are replaced, never changed.
  std::shared_ptr<PageImage> image;
};
struct ShadingData {
  Box box{};
};
struct FormData {
  FormData();
  std::unique_ptr<ObjectList> objects;  // never null; bottom to top
};

class PageObject {
 public:
  PageObject() = default;
  // Takes the other object's contents and handles; the other is left empty.
  PageObject(PageObject&& other) noexcept;
  PageObject& operator=(PageObject&&) = delete;
  PageObject(const PageObject&) = delete;
  PageObject& operator=(const PageObject&) = delete;
  // Every handle given for the object or its parts dies with it.
  ~PageObject();

  ObjectType type() const { return static_cast<ObjectType>(data.index() + 1); }
  // The box of the object in its container's space (page space for an object
  // on a page): its contents' box mapped through the matrix.
  Box BoundingBox() const;
  // A deep copy without handles.
  std::unique_ptr<PageObject> Clone() const;

  // The object's handle, given on first need with that owner.
  uintptr_t GiveHandle(HandleTable* handles, HandleOwner owner);
  // The handle of one of the object's parts (its graphic state, colour state,
  // a colour, its path, its form contents...), given on first need; the
  // host's, and destroyed with the object.
  uintptr_t PartHandle(HandleTable* handles, HandleKind kind, void* part);

  std::variant<TextData, PathData, ImageData, ShadingData, FormData> data;
  Matrix matrix = kIdentity;
  std::optional<Color> fill_color;
  std::optional<Color> stroke_color;
  float opacity = 1;         // of the fill (and of the whole object when drawn)
  float stroke_opacity = 1;  // of the stroke
  GraphState graph_state;
  // Clip path in the container's space; empty: none.
  std::vector<PathPoint> clip_path;
  uintptr_t handle = 0;  // 0 until the host first hands the object out

 private:
  HandleTable* handles_ = nullptr;  // where `handle` and the part handles live
  struct Part {
    HandleKind kind;
    void* part;
    uintptr_t handle;
  };
  std::vector<Part> parts_;
};

// The box of the object's contents in its own space (before its matrix).
Box ContentBox(const PageObject& object);

// Objects in stacking order, bottom to top, as a page or a form holds them.
// Each object sits in a slot; a slot's position handle names it and stays
// valid while other objects come, go and move around it.
class ObjectList {
 public:
  struct Slot {
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();  // its position handle dies with it

    std::unique_ptr<PageObject> object;
    uintptr_t position = 0;  // given on first need
    HandleTable* handles = nullptr;
    std::list<Slot>::iterator self;
    const ObjectList* list = nullptr;
  };

  ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  std::list<Slot>& slots() { return slots_; }
  const std::list<Slot>& slots() const { return slots_; }
  int32_t Count() const { return static_cast<int32_t>(slots_.size()); }

  Slot* Head() { return slots_.empty() ? nullptr : &slots_.front(); }
  Slot* Tail() { return slots_.empty() ? nullptr : &slots_.back(); }
  Slot* Next(const Slot& slot);
  Slot* Prev(const Slot& slot);
  // The slot a position names when it is one of this list's, else null.
  Slot* Find(const HandleTable& handles, uintptr_t position);
  // The position of a slot, given on first need.
  static uintptr_t PositionOf(HandleTable* handles, Slot* slot);

  // Inserts after the slot (null: at the bottom).
  Slot& InsertAfter(Slot* after, std::unique_ptr<PageObject> object);
  void Append(std::unique_ptr<PageObject> object) { InsertAfter(Tail(), std::move(object)); }
  // Takes the object out; the slot and its position go.
  std::unique_ptr<PageObject> Remove(Slot* slot);
  // Places the slot right after `to` (null: at the bottom); the slot keeps
  // its position. Moving a slot after itself changes nothing.
  void MoveAfter(Slot* from, Slot* to);

 private:
  std::list<Slot> slots_;
};

class Document;

class Page {
 public:
  using Slot = ObjectList::Slot;

  Page(Document* document, float width, float height, int rotation);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  Document* document() const { return document_; }
  uintptr_t handle() const { return handle_; }
  ObjectList& objects() { return objects_; }
  const std::list<Slot>& slots() const { return objects_.slots(); }
  int32_t CountObjects() const { return objects_.Count(); }
  // Index of the page in its document.
  int32_t Index() const;

  uintptr_t HeadPosition();
  uintptr_t TailPosition();
  // The slot of a position of this page, or null.
  Slot* FindSlot(uintptr_t position);
  uintptr_t NextPosition(const Slot& slot);
  uintptr_t PrevPosition(const Slot& slot);
  uintptr_t PositionOfObject(uintptr_t object_handle);

  // Inserts after the position (0: at the bottom); the object becomes the
  // host's. Answers the new object's position.
  uintptr_t InsertAfter(uintptr_t position, std::unique_ptr<PageObject> object);
  // Takes the object at the position out of the page; its handle stays valid
  // and it is the caller's again.
  std::unique_ptr<PageObject> Remove(uintptr_t position);

  float width;
  float height;
  int rotation;  // degrees clockwise, a multiple of 90
  // The page's Resources/Font dictionary: names of the document's "fonts"
  // table (or bare font names), in order.
  std::vector<std::string> font_names;
  // How often the page's content was generated from its objects.
  int content_generations = 0;

 private:
  Document* document_;
  uintptr_t handle_ = 0;
  ObjectList objects_;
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
  // The page's rectangle in device pixels (normalised).
  HostDeviceRect DeviceRect() const;

  // Where the page's turned top-left lies in the view's whole scrolled area,
  // and (that minus the scroll) in the window.
  float layout_x = 0;
  float layout_y = 0;
  float origin_x = 0;
  float origin_y = 0;
  // How often the plug-in asked for the page view to be redrawn.
  int invalidations = 0;

 private:
  DocView* view_;
  Page* page_;
  uintptr_t handle_ = 0;
};

// What a document view was asked to redraw, in order.
struct Redraw {
  enum class Kind { Refresh, InvalidateRect };
  Kind kind;
  HostDeviceRect rect;  // for InvalidateRect
};

class DocView {
 public:
  DocView(Document* document, float zoom, float rotation);
  ~DocView();
  DocView(const DocView&) = delete;
  DocView& operator=(const DocView&) = delete;

  Document* document() const { return document_; }
  uintptr_t handle() const { return handle_; }
  // The window the view draws in (the window of each of its page views): a
  // top-level window of the current desktop, shown, at the window size.
  platform::WindowHandle window() const { return window_; }
  const std::vector<std::unique_ptr<PageView>>& page_views() const { return page_views_; }
  PageView* FindPageView(const Page* page) const;
  // Shows one more page, below the others.
  void AddPageView(Page* page);

  float zoom() const { return zoom_; }
  float rotation() const { return rotation_; }
  // Zoom in device pixels per page unit (above 0); rotation in degrees
  // clockwise, any angle (views turn by multiples of 90, tests by others).
  // Both lay the page views out again.
  void SetZoom(float zoom);
  void SetRotation(float rotation);
  // The window's size in pixels; the page views it shows are the visible ones.
  void SetWindowSize(int32_t width, int32_t height);
  int32_t window_width() const { return window_width_; }
  int32_t window_height() const { return window_height_; }
  // Scrolls the view's area; offsets below 0 become 0.
  void ScrollTo(float x, float y);
  float scroll_x() const { return scroll_x_; }
  float scroll_y() const { return scroll_y_; }
  // Page views whose rectangle meets the window, top to bottom.
  std::vector<PageView*> VisiblePageViews() const;
  // The page view whose page rectangle holds the device point (left and top
  // edges included, right and bottom not); null over none.
  PageView* PageViewAt(int32_t x, int32_t y) const;
  // Places one page view per page, top to bottom with a margin between them.
  void Layout();

  std::vector<Redraw> redraws;
  // The page view of the person's last button press on a page (the view's
  // current page while it stays visible); null before the first.
  const PageView* pressed_page_view = nullptr;

  static constexpr float kMargin = 10;

 private:
  Document* document_;
  float zoom_;
  float rotation_;
  int32_t window_width_ = 800;
  int32_t window_height_ = 600;
  float scroll_x_ = 0;
  float scroll_y_ = 0;
  uintptr_t handle_ = 0;
  // Paints the window when the desktop asks: the pages, then the page-view
  // handlers of the current host.
  std::unique_ptr<platform::WindowHandler> window_handler_;
  platform::WindowHandle window_ = nullptr;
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
  // The PDF document under this document.
  uintptr_t pdf_handle() const { return pdf_handle_; }
  const std::string& name() const { return name_; }

  Page* AddPage(float width, float height, int rotation);
  DocView* AddView(float zoom, float rotation);
  const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }
  const std::vector<std::unique_ptr<DocView>>& views() const { return views_; }
  DocView* current_view() const { return views_.empty() ? nullptr : views_.front().get(); }

  // The document's "fonts" table; null when the file has none.
  std::shared_ptr<const FontTable> fonts;
  bool read_only = false;
  uint32_t permissions = 0xFFFFFFFFu;
  bool changed = false;
  // The selection the document's commands act on: a handler's name and its data.
  std::string selection_handler;
  uintptr_t selection_data = 0;
  // The capture handler that takes the document's mouse events (empty:
  // none) and the data it gets back as their object word.
  std::string capture_handler;
  uintptr_t capture_data = 0;
  // The plug-in's callback before the document is saved or closed, with its
  // data; null: none.
  DocumentCallbackProc document_callback = nullptr;
  void* document_callback_data = nullptr;
  // Edits begun on the document (a callback set where none was): tells one
  // edit from the next, which may leave as many passing steps.
  uint64_t edits_begun = 0;
  UndoList undo;

 private:
  HandleTable* handles_;
  std::string name_;
  uintptr_t handle_ = 0;
  uintptr_t pdf_handle_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<DocView>> views_;
};

}  // namespace hostsim
