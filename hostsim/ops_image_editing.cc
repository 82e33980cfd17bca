// Host operations an image editor needs: view panes that stand in for a
// document's page view, docked panels, the frame's layout, frame, zoom and
// page-window states, the host's own panels, the editing state of documents,
// the plug-in's strings and PDF images.
#include <algorithm>
#include <cstring>
#include <memory>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/bitmap_formats.h"
#include "hostsim/page_images.h"
#include "platform/desktop.h"
#include "platform/user_objects.h"

namespace hostsim::ops {
namespace {

// Gives a record's size in pointer-sized words for registration events, with integer division, so
// 48 bytes with 8-byte pointers reads " (6 words)".
std::string Words(size_t size) { return " (" + std::to_string(size / sizeof(void*)) + " words)"; }

// Every operation below reads and writes this one registry of the current host, so panes, panels,
// document states and images made here all share it.
ImageEditing& State() { return CurrentHost().registries().image_editing; }

// Resolves a document handle through the host, passing the operation's name op along; callers
// treat null as an unusable handle and stop.
Document* DocumentOf(ZPD_Document handle, const char* op) {
  return CurrentHost().Resolve<Document>(handle, HandleKind::Document, op);
}

ImageData* ResolveImage(ZPD_Image handle, const char* op) {
  return CurrentHost().Resolve<ImageData>(handle, HandleKind::Image, op);
}

// Only size, format, pixels and palette are copied; any other member of *to, such as a surface,
// keeps its value.
void CopyBitmap(const HostBitmap& from, HostBitmap* to) {
  to->width = from.width;
  to->height = from.height;
  to->format = from.format;
  to->pixels = from.pixels;
  to->palette = from.palette;
}

// Pane values are the 1-based positions HostAppRegisterViewPane returns; callers take a null
// result as no pane to call.
const ViewPaneCallbacks* PaneOf(int32_t value) { return State().Pane(value); }

// The host makes a document window's panes with the window: a plug-in finds
// its pane's view before the document first switches to it. Here they are made
// the first time a document is looked up with a pane registered, which a
// plug-in cannot tell apart. The pane's window is the document view's.
void MakePaneWindows(Document* document, ZPD_Document document_handle) {
  ImageEditing& state = State();
  DocView* view = document->current_view();
  // Without a current view there is no window to give the panes, so nothing is made and a later
  // lookup can still make them.
  if (view == nullptr) return;
  // The documents map is keyed by the raw handle value, and operator[] adds a default entry for a
  // document not seen before.
  DocumentEditing& editing = state.documents[FromHandle(document_handle)];
  const auto window = reinterpret_cast<ZPD_Window>(view->window());
  for (size_t i = 0; i < state.view_panes.size(); ++i) {
    // Position i holds the pane registered as value i + 1, the same number the registration
    // returned.
    const auto value = static_cast<int32_t>(i + 1);
    const ViewPaneCallbacks* pane = PaneOf(value);
    // Panes with no callbacks and panes this document has already made are skipped, so each pane's
    // CreateWindow runs at most once per document.
    if (pane == nullptr ||
        std::find(editing.panes_made.begin(), editing.panes_made.end(), value) != editing.panes_made.end()) {
      continue;
    }
    // Marked as made before CreateWindow runs, so a lookup made from inside the callback does not
    // create the same pane again.
    editing.panes_made.push_back(value);
    platform::Desktop& desktop = CurrentHost().desktop();
    // The view window's children are noted before the callback so that the windows it adds can be
    // told apart afterwards.
    const std::vector<platform::WindowHandle> before = desktop.ChildrenOf(view->window());
    if (pane->CreateWindow != nullptr) pane->CreateWindow(pane->owner, document_handle, window);
    for (const platform::WindowHandle child : desktop.ChildrenOf(view->window())) {
      if (std::find(before.begin(), before.end(), child) != before.end()) continue;
      // Each child that was not there before is taken as a window of this pane and kept under its
      // value.
      editing.pane_windows[value].push_back(reinterpret_cast<uintptr_t>(child));
    }
    // The new pane is placed over the whole view window, from its origin to the view's width and
    // height.
    if (pane->Move != nullptr) {
      pane->Move(pane->owner, document_handle, 0, 0, view->window_width(), view->window_height(), 1);
    }
  }
}

// The docked window of a panel, beside the front view, made on first use.
uintptr_t PanelWindow(const std::string& name) {
  ImageEditing& state = State();
  // One window per panel name: a later call with the same name returns the cached window.
  auto found = state.panel_windows.find(name);
  if (found != state.panel_windows.end()) return found->second;
  Host& host = CurrentHost();
  platform::Desktop& desktop = host.desktop();
  constexpr int32_t kPanelWidth = 260;
  // With no active document, or one without a view, the panel gets the fallback rectangle set just
  // below.
  DocView* view = host.active_document() != nullptr ? host.active_document()->current_view() : nullptr;
  platform::WindowCreateParams params;
  params.rect = platform::Rect{0, 0, kPanelWidth, 600};
  // With a live front view the panel sits flush against its right edge, as tall as the view and
  // owned by it; a view at {0, 0, 800, 600} gives {800, 0, 1060, 600}.
  if (view != nullptr && desktop.IsAlive(view->window())) {
    const platform::Rect r = desktop.WindowRect(view->window());
    params.rect = platform::Rect{r.right, r.top, r.right + kPanelWidth, r.bottom};
    params.owner = view->window();
  }
  // A window class with a plain 0xF0F0F0 background is registered each time a panel window is
  // made.
  params.class_name = desktop.RegisterWindowClass(platform::WindowClass{
      platform::ClassStyle::None, nullptr, platform::ClassBackground::Color, 0xF0F0F0, nullptr});
  // Each byte of the name becomes one UTF-16 unit of the title.
  params.title = std::u16string(name.begin(), name.end());
  // The window starts hidden; HostAppShowPanel shows and hides it.
  params.visibility = platform::Visibility::Hidden;
  const auto window = reinterpret_cast<uintptr_t>(desktop.Create(params, nullptr));
  // Cached before returning, so the next call for this name finds it.
  state.panel_windows[name] = window;
  return window;
}

}  // namespace

// ---- View panes

int32_t HostAppRegisterViewPane(const ViewPaneCallbacks* callbacks) {
  ViewPaneCallbacks copy;
  // When CopyRecord refuses the record the result is 0, which no registered pane ever has.
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterViewPane")) return 0;
  ImageEditing& state = State();
  state.view_panes.push_back(copy);
  // pane_registered runs parallel to view_panes; unregistering only clears the flag, so positions
  // and the values already handed out stay stable.
  state.pane_registered.push_back(true);
  // The name is asked for only to label the event; a pane without GetName is logged with an empty
  // name.
  const char* name = copy.GetName != nullptr ? copy.GetName(copy.owner) : nullptr;
  CurrentHost().Event("view pane " + Quote(name != nullptr ? name : "") + " registered" + Words(sizeof copy));
  // The value is the pane's 1-based position: the third registration returns 3.
  return static_cast<int32_t>(state.view_panes.size());
}

void HostAppUnregisterViewPane(const char* name) {
  // Names that CheckName refuses end the call at once.
  if (!CheckName(name, "HostAppUnregisterViewPane")) return;
  ImageEditing& state = State();
  for (size_t i = 0; i < state.view_panes.size(); ++i) {
    const ViewPaneCallbacks& pane = state.view_panes[i];
    const char* own = pane.GetName != nullptr ? pane.GetName(pane.owner) : nullptr;
    // Panes without GetName and panes already unregistered never match; with duplicate names only
    // the earliest registered one is cleared per call.
    if (state.pane_registered[i] && own != nullptr && std::strcmp(own, name) == 0) {
      state.pane_registered[i] = false;
      CurrentHost().Event("view pane " + Quote(name) + " unregistered");
      return;
    }
  }
}

int32_t HostDocGetViewPane(ZPD_Document document) {
  // Reading through operator[] adds an entry for a document that has none yet.
  if (DocumentOf(document, "HostDocGetViewPane") == nullptr) return 0;
  return State().documents[FromHandle(document)].view_pane;
}

void HostDocSetViewPane(ZPD_Document document_handle, int32_t value) {
  Document* document = DocumentOf(document_handle, "HostDocSetViewPane");
  if (document == nullptr) return;
  DocumentEditing& editing = State().documents[FromHandle(document_handle)];
  // Setting the current value again is a no-op, so Show and Focus are not repeated.
  if (editing.view_pane == value) return;
  // The pane shown so far is hidden first.
  if (const ViewPaneCallbacks* old = PaneOf(editing.view_pane)) {
    if (old->Show != nullptr) old->Show(old->owner, document_handle, 0);
  }
  // The value is stored even when no pane has it: the old pane is then hidden and none is shown.
  editing.view_pane = value;
  const ViewPaneCallbacks* pane = PaneOf(value);
  if (pane == nullptr) return;
  // The document's pane windows are made before Show, so the pane already has its window when it
  // is shown and then focused.
  MakePaneWindows(document, document_handle);
  if (pane->Show != nullptr) pane->Show(pane->owner, document_handle, 1);
  if (pane->Focus != nullptr) pane->Focus(pane->owner, document_handle);
}

double HostDocViewGetZoom(ZPD_DocView view_handle) {
  DocView* view = CurrentHost().Resolve<DocView>(view_handle, HandleKind::DocView, "HostDocViewGetZoom");
  // A view handle that does not resolve reads as zoom 1.0.
  return view != nullptr ? view->zoom() : 1.0;
}

// The zoom is only stored; the flag is ignored.
void HostFrameSetZoom(double zoom, int32_t /*flag*/) { State().frame_zoom = zoom; }

// Only stored; the window argument is ignored.
void HostFrameSetPageWindowState(int32_t state, ZPD_Window /*window*/) { State().page_window_state = state; }

void HostCommandStateEnable(ZPD_CommandState state, int32_t enable) {
  // A command state handle resolves to an int32 kept by the host; any nonzero enable is stored as
  // 1.
  auto* value = CurrentHost().Resolve<int32_t>(state, HandleKind::CommandState, "HostCommandStateEnable");
  if (value != nullptr) *value = enable != 0 ? 1 : 0;
}

// ---- Panels

int HostAppRegisterPanel(const PanelCallbacks* callbacks) {
  PanelCallbacks copy;
  // Returns 0 when CopyRecord refuses the record, otherwise 1 after appending the copy; nothing
  // else is checked.
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterPanel")) return 0;
  // A panel registered again under its name replaces the older record.
  State().panels.push_back(copy);
  CurrentHost().Event("panel registered" + Words(sizeof copy));
  return 1;
}

void HostAppShowPanel(const char* name, int32_t show) {
  ImageEditing& state = State();
  const PanelCallbacks* panel = nullptr;
  // Searched from the newest record back, so when several panels share a name the last one
  // registered is used.
  for (auto it = state.panels.rbegin(); it != state.panels.rend() && panel == nullptr; ++it) {
    const char* own = it->GetName != nullptr ? it->GetName(it->owner) : nullptr;
    if (own != nullptr && name != nullptr && std::strcmp(own, name) == 0) panel = &*it;
  }
  if (panel == nullptr) return;  // no panel of that name: nothing to show
  auto shown = std::find(state.shown_panels.begin(), state.shown_panels.end(), name);
  // The panel's window is looked up or made before either branch, so even hiding a panel that was
  // never shown makes its hidden window.
  const auto host_window = reinterpret_cast<ZPD_Window>(PanelWindow(name));
  if (show != 0) {
    // The plug-in's Create runs only the first time a name is shown; later shows reuse what it
    // built.
    if (std::find(state.created_panels.begin(), state.created_panels.end(), name) == state.created_panels.end()) {
      state.created_panels.push_back(name);
      if (panel->Create != nullptr) panel->Create(panel->owner, host_window);
    }
    // The window is made visible before Resize, so the panel lays itself out in a shown window;
    // Enable(1) runs on every show.
    platform::Desktop::Current().Show(reinterpret_cast<platform::WindowHandle>(host_window),
                                      platform::Visibility::Shown);
    if (panel->Resize != nullptr) panel->Resize(panel->owner, host_window);
    if (panel->Enable != nullptr) panel->Enable(panel->owner, 1);
    // Showing a panel that is already shown does not add its name twice.
    if (shown == state.shown_panels.end()) state.shown_panels.push_back(name);
  } else if (shown != state.shown_panels.end()) {
    state.shown_panels.erase(shown);
    // A hide only acts on a panel that is shown; it is disabled before its window is hidden, the
    // reverse of the show order.
    if (panel->Enable != nullptr) panel->Enable(panel->owner, 0);
    platform::Desktop::Current().Show(reinterpret_cast<platform::WindowHandle>(host_window),
                                      platform::Visibility::Hidden);
  }
}

int32_t HostPanelListCountVisible() {
  const auto& panels = State().host_panels;
  // Counts the host's own panels whose visible flag is set.
  return static_cast<int32_t>(std::count_if(panels.begin(), panels.end(), [](const auto& p) { return p->visible; }));
}

ZPD_Panel HostPanelListGetVisible(int32_t index) {
  Host& host = CurrentHost();
  for (const auto& panel : State().host_panels) {
    // The index counts visible panels only: with flags {true, false, true}, index 1 gives the
    // third panel. A negative index never reaches 0 and so matches nothing.
    if (!panel->visible || index-- != 0) continue;
    // A panel's handle is made on first request and reused afterwards.
    if (panel->handle == 0) panel->handle = host.handles().Add(HandleKind::Panel, panel.get(), HandleOwner::Host, "panel");
    return ToHandle<ZPD_Panel>(panel->handle);
  }
  // Null when index is not below the number of visible panels.
  return nullptr;
}

void HostPanelListShow(ZPD_Panel handle, int32_t show) {
  if (auto* panel = CurrentHost().Resolve<HostPanel>(handle, HandleKind::Panel, "HostPanelListShow")) {
    // Only the flag changes; no window is shown or hidden here.
    panel->visible = show != 0;
  }
}

// ---- Frame and document states

int32_t HostAppGetLayoutState() { return State().layout_state; }
void HostAppSetLayoutState(int32_t state, int32_t /*flag*/) { State().layout_state = state; }
// A single frame state is kept whatever the value of which.
int32_t HostAppGetFrameState(int32_t /*which*/) { return State().frame_state; }
void HostAppSetFrameState(int32_t state, int32_t /*which*/) { State().frame_state = state; }

void HostAppSetDocumentEditing(ZPD_Document document, int32_t editing) {
  if (DocumentOf(document, "HostAppSetDocumentEditing") == nullptr) return;
  // Any nonzero editing is stored as true.
  State().documents[FromHandle(document)].editing = editing != 0;
}

void HostAppEndDocumentEditing(ZPD_Document document) {
  if (DocumentOf(document, "HostAppEndDocumentEditing") == nullptr) return;
  State().documents[FromHandle(document)].editing = false;
}

int HostAppHasDocumentCallback(ZPD_Document document_handle) {
  Document* document = DocumentOf(document_handle, "HostAppHasDocumentCallback");
  // 1 only when the document resolves and has a document callback.
  return document != nullptr && document->document_callback != nullptr ? 1 : 0;
}

ZPD_Document HostDocFromPdfDoc(ZPD_PdfDocument pdf) {
  for (const auto& document : CurrentHost().documents()) {
    // The first document whose PDF handle value equals pdf is used; null when none does.
    if (document->pdf_handle() != FromHandle(pdf)) continue;
    const auto handle = ToHandle<ZPD_Document>(document->handle());
    MakePaneWindows(document.get(), handle);
    return handle;
  }
  return nullptr;
}

int HostLanguageTranslateDialog(ZPD_Language language, ZPD_Window dialog, int32_t /*number*/) {
  Host& host = CurrentHost();
  // The language handle is only checked for being a language.
  if (host.Resolve<void>(language, HandleKind::Language, "HostLanguageTranslateDialog") == nullptr) return 0;
  if (dialog == nullptr) {
    host.Error("HostLanguageTranslateDialog: no dialog");
    return 0;
  }
  // Nothing in the dialog is changed; 1 only means both arguments passed the checks.
  return 1;
}

// ---- Images

ZPD_Image HostImageNew(ZPD_PdfDocument pdf) {
  // A null PDF document is reported as an error; other values are not checked.
  if (pdf == nullptr) {
    CurrentHost().Error("HostImageNew: no PDF document");
    return nullptr;
  }
  ImageEditing& state = State();
  // The handle registered below holds the address of the data inside the element just added to
  // images.
  state.images.emplace_back();
  NewImage& image = state.images.back();
  image.pdf_document = FromHandle(pdf);
  // A new image starts with an empty PageImage that HostImageSetBitmap fills.
  image.data.image = std::make_shared<PageImage>();
  image.handle = CurrentHost().handles().Add(HandleKind::Image, &image.data, HandleOwner::Host, "image");
  return ToHandle<ZPD_Image>(image.handle);
}

// The image's pixels are replaced in place: every object showing the image
// shows the new ones, as a PDF image shared by several objects would.
int HostImageSetBitmap(ZPD_Image handle, ZPD_Bitmap bitmap_handle, int32_t storage, ZPD_Bitmap mask_handle) {
  const char* op = "HostImageSetBitmap";
  ImageData* image = ResolveImage(handle, op);
  HostBitmap* bitmap = ResolveBitmap(bitmap_handle, op);
  // Refused when either handle fails, when the bitmap has a surface, or when its width is not
  // positive.
  if (image == nullptr || bitmap == nullptr || bitmap->surface != nullptr || bitmap->width <= 0) return 0;
  HostBitmap* mask = mask_handle != nullptr ? ResolveBitmap(mask_handle, op) : nullptr;
  // A mask must match the bitmap exactly in width and height.
  if (mask != nullptr && (mask->width != bitmap->width || mask->height != bitmap->height)) {
    CurrentHost().Error(std::string(op) + ": the mask is not the bitmap's size");
    return 0;
  }
  // An image without pixels yet gets a fresh PageImage here.
  if (image->image == nullptr) image->image = std::make_shared<PageImage>();
  PageImage& pixels = *image->image;
  CopyBitmap(*bitmap, &pixels.bitmap);
  // The old mask is dropped on each call, so setting a bitmap without a mask removes an earlier
  // one.
  pixels.mask.reset();
  if (mask != nullptr) CopyBitmap(*mask, &pixels.mask.emplace());
  pixels.storage = storage;
  // The image's size follows the bitmap's, and HostImageObjectSetImage copies it to objects.
  image->width = bitmap->width;
  image->height = bitmap->height;
  return 1;
}

ZPD_PdfObject HostImageGetStream(ZPD_Image handle) {
  // The stream's dictionary is looked up by the image's handle value together with its PageImage.
  ImageData* image = ResolveImage(handle, "HostImageGetStream");
  if (image == nullptr) return nullptr;
  // The stream is its dictionary with the data behind it.
  return ToHandle<ZPD_PdfObject>(CurrentHost().page_images().Dictionary(FromHandle(handle), image->image.get())->handle);
}

ZPD_PdfDocument HostImageGetPdfDoc(ZPD_Image handle) {
  ImageData* image = ResolveImage(handle, "HostImageGetPdfDoc");
  if (image == nullptr) return nullptr;
  // Images made by HostImageNew are matched by the address of their data and answer with the PDF
  // document they were made for.
  for (const NewImage& made : State().images) {
    if (&made.data == image) return ToHandle<ZPD_PdfDocument>(made.pdf_document);
  }
  // An image of a page object: the document holding the object.
  for (const auto& document : CurrentHost().documents()) {
    for (const auto& page : document->pages()) {
      for (auto& slot : page->slots()) {
        // get_if gives null for objects that hold no image, so only the image object owning this
        // very ImageData matches.
        if (slot.object != nullptr && std::get_if<ImageData>(&slot.object->data) == image) {
          return ToHandle<ZPD_PdfDocument>(document->pdf_handle());
        }
      }
    }
  }
  // Null when the image is neither one made here nor held by any page object.
  return nullptr;
}

int32_t HostPdfDocAddIndirectObject(ZPD_PdfDocument pdf, ZPD_PdfObject object) {
  // The PDF document is only checked for null; the object must resolve as a PDF object.
  if (pdf == nullptr || CurrentHost().Resolve<void>(object, HandleKind::PdfObject, "HostPdfDocAddIndirectObject") == nullptr) {
    return 0;
  }
  // One list is shared by all documents; adding an object again appends it again.
  State().indirect_objects.push_back(FromHandle(object));
  // The result is the 1-based position: the first object added gets 1.
  return static_cast<int32_t>(State().indirect_objects.size());
}

void HostImageObjectSetImage(ZPD_PageObject object_handle, ZPD_Image image_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Image, "HostImageObjectSetImage");
  ImageData* image = ResolveImage(image_handle, "HostImageObjectSetImage");
  if (object == nullptr || image == nullptr) return;
  // The object takes the image's size and shares its PageImage, so a later HostImageSetBitmap on
  // the image changes what this object shows.
  auto& data = std::get<ImageData>(object->data);
  data.width = image->width;
  data.height = image->height;
  data.image = image->image;
}

void HostImageObjectSetMatrix(ZPD_PageObject object_handle, HostMatrixRecord matrix) {
  if (PageObject* object = ResolveTyped(object_handle, ObjectType::Image, "HostImageObjectSetMatrix")) {
    // The matrix replaces the object's as given.
    object->matrix = matrix;
  }
}

void HostImageObjectCalcBoundingBox(ZPD_PageObject object) {
  ResolveTyped(object, ObjectType::Image, "HostImageObjectCalcBoundingBox");  // the box follows the matrix
}

// A page that resolves only has an event recorded; no content is rebuilt here.
void HostPageRegenerateContent(ZPD_Page page) {
  if (CurrentHost().Resolve<Page>(page, HandleKind::Page, "HostPageRegenerateContent") != nullptr) {
    CurrentHost().Event("page content regenerated");
  }
}

// A platform bitmap's pixels as a bitmap of the plug-in's: 24 bits for an
// opaque picture, 544 (with alpha) for one that is not, as its depth says.
ZPD_Bitmap HostBitmapIOFromHBitmap(int32_t /*flags*/, ZPD_NativeBitmap native, int32_t /*a*/, int32_t /*b*/) {
  // A null bitmap gives null without reporting an error.
  if (native == nullptr) return nullptr;
  const platform::Picture& picture = reinterpret_cast<const platform::Bitmap*>(native)->picture();
  // The pixel count is formed in 64 bits so large sizes cannot overflow; it must not exceed 2^28,
  // and the picture must hold exactly one value per pixel, as 5000 for 100 x 50.
  const int64_t count = int64_t{picture.width} * picture.height;
  if (picture.width <= 0 || picture.height <= 0 || count > (int64_t{1} << 28) ||
      picture.pixels.size() != static_cast<size_t>(count)) {
    CurrentHost().Error("HostBitmapIOFromHBitmap: the bitmap has no pixels");
    return nullptr;
  }
  HostBitmap argb;
  argb.width = picture.width;
  argb.height = picture.height;
  // The pixels are always written as format 544 first, with rows BitmapPitch bytes apart.
  argb.format = 544;
  const size_t pitch = static_cast<size_t>(BitmapPitch(argb.format, argb.width));
  argb.pixels.resize(pitch * static_cast<size_t>(argb.height));
  for (int32_t y = 0; y < argb.height; ++y) {
    uint8_t* row = argb.pixels.data() + pitch * static_cast<size_t>(y);
    for (int32_t x = 0; x < argb.width; ++x) {
      // Picture pixel (x, y) is read from position y * width + x.
      SetBitmapPixelValue(argb.format, row, x, picture.pixels[static_cast<size_t>(y) * argb.width + x]);
    }
  }
  auto bitmap = std::make_unique<HostBitmap>();
  // A 32-bit platform bitmap keeps the 544 copy; any other depth is converted to 24 bits, and a
  // failed conversion gives null, freeing the bitmap.
  if (reinterpret_cast<const platform::Bitmap*>(native)->bits_per_pixel() == 32) {
    *bitmap = std::move(argb);
  } else if (!ConvertBitmap(argb, 24, bitmap.get())) {
    return nullptr;
  }
  // AddBitmap registers the bitmap and gives its handle.
  return AddBitmap(std::move(bitmap));
}

}  // namespace hostsim::ops
