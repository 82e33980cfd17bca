// Host operations an image editor needs: view panes that stand in for a
// document's page view, docked panels, the frame's layout, frame, zoom and
// page-window states, the host's own panels, the editing state of documents,
// the plug-in's strings and PDF images.
#include <algorithm>
#include <cstring>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

std::string Words(size_t size) { return " (" + std::to_string(size / sizeof(void*)) + " words)"; }

ImageEditing& State() { return CurrentHost().registries().image_editing; }

Document* DocumentOf(ZPD_Document handle, const char* op) {
  return CurrentHost().Resolve<Document>(handle, HandleKind::Document, op);
}

PdfImage* ResolveImage(ZPD_Image handle, const char* op) {
  return CurrentHost().Resolve<PdfImage>(handle, HandleKind::Image, op);
}

std::shared_ptr<HostBitmap> CopyOf(const HostBitmap& bitmap) {
  auto copy = std::make_shared<HostBitmap>();
  copy->width = bitmap.width;
  copy->height = bitmap.height;
  copy->format = bitmap.format;
  copy->pixels = bitmap.pixels;
  copy->palette = bitmap.palette;
  return copy;
}

const ViewPaneCallbacks* PaneOf(int32_t value) {
  ImageEditing& state = State();
  if (value <= 0 || static_cast<size_t>(value) > state.view_panes.size()) return nullptr;
  return state.pane_registered[static_cast<size_t>(value) - 1] ? &state.view_panes[static_cast<size_t>(value) - 1]
                                                               : nullptr;
}

}  // namespace

// ---- View panes

int32_t HostAppRegisterViewPane(const ViewPaneCallbacks* callbacks) {
  ViewPaneCallbacks copy;
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterViewPane")) return 0;
  ImageEditing& state = State();
  state.view_panes.push_back(copy);
  state.pane_registered.push_back(true);
  const char* name = copy.GetName != nullptr ? copy.GetName(copy.owner) : nullptr;
  CurrentHost().Event("view pane " + Quote(name != nullptr ? name : "") + " registered" + Words(sizeof copy));
  return static_cast<int32_t>(state.view_panes.size());
}

void HostAppUnregisterViewPane(const char* name) {
  if (!CheckName(name, "HostAppUnregisterViewPane")) return;
  ImageEditing& state = State();
  for (size_t i = 0; i < state.view_panes.size(); ++i) {
    const ViewPaneCallbacks& pane = state.view_panes[i];
    const char* own = pane.GetName != nullptr ? pane.GetName(pane.owner) : nullptr;
    if (state.pane_registered[i] && own != nullptr && std::strcmp(own, name) == 0) {
      state.pane_registered[i] = false;
      CurrentHost().Event("view pane " + Quote(name) + " unregistered");
      return;
    }
  }
}

int32_t HostDocGetViewPane(ZPD_Document document) {
  if (DocumentOf(document, "HostDocGetViewPane") == nullptr) return 0;
  return State().documents[FromHandle(document)].view_pane;
}

void HostDocSetViewPane(ZPD_Document document_handle, int32_t value) {
  Document* document = DocumentOf(document_handle, "HostDocSetViewPane");
  if (document == nullptr) return;
  DocumentEditing& editing = State().documents[FromHandle(document_handle)];
  if (editing.view_pane == value) return;
  // The pane shown so far is hidden first.
  if (const ViewPaneCallbacks* old = PaneOf(editing.view_pane)) {
    if (old->Show != nullptr) old->Show(old->owner, document_handle, 0);
  }
  editing.view_pane = value;
  const ViewPaneCallbacks* pane = PaneOf(value);
  if (pane == nullptr) return;
  DocView* view = document->current_view();
  const auto window = view != nullptr ? reinterpret_cast<ZPD_Window>(view->window()) : nullptr;
  if (std::find(editing.panes_made.begin(), editing.panes_made.end(), value) == editing.panes_made.end()) {
    editing.panes_made.push_back(value);
    // JOIN(pane windows): the pane gets a child window of its own over the
    // document view's; until then it is the document view's window.
    if (pane->CreateWindow != nullptr) pane->CreateWindow(pane->owner, document_handle, window);
    if (pane->Move != nullptr && view != nullptr) {
      pane->Move(pane->owner, document_handle, 0, 0, view->window_width(), view->window_height(), 1);
    }
  }
  if (pane->Show != nullptr) pane->Show(pane->owner, document_handle, 1);
  if (pane->Focus != nullptr) pane->Focus(pane->owner, document_handle);
}

double HostDocViewGetZoom(ZPD_DocView view_handle) {
  DocView* view = CurrentHost().Resolve<DocView>(view_handle, HandleKind::DocView, "HostDocViewGetZoom");
  return view != nullptr ? view->zoom() : 1.0;
}

void HostFrameSetZoom(double zoom, int32_t /*flag*/) { State().frame_zoom = zoom; }

void HostFrameSetPageWindowState(int32_t state, ZPD_Window /*window*/) { State().page_window_state = state; }

void HostCommandStateEnable(ZPD_CommandState state, int32_t enable) {
  auto* value = CurrentHost().Resolve<int32_t>(state, HandleKind::CommandState, "HostCommandStateEnable");
  if (value != nullptr) *value = enable != 0 ? 1 : 0;
}

// ---- Panels

int HostAppRegisterPanel(const PanelCallbacks* callbacks) {
  PanelCallbacks copy;
  if (!CopyRecord(callbacks, &copy, "HostAppRegisterPanel")) return 0;
  // A panel registered again under its name replaces the older record.
  State().panels.push_back(copy);
  CurrentHost().Event("panel registered" + Words(sizeof copy));
  return 1;
}

void HostAppShowPanel(const char* name, int32_t show) {
  ImageEditing& state = State();
  const PanelCallbacks* panel = nullptr;
  for (auto it = state.panels.rbegin(); it != state.panels.rend() && panel == nullptr; ++it) {
    const char* own = it->GetName != nullptr ? it->GetName(it->owner) : nullptr;
    if (own != nullptr && name != nullptr && std::strcmp(own, name) == 0) panel = &*it;
  }
  if (panel == nullptr) return;  // no panel of that name: nothing to show
  auto shown = std::find(state.shown_panels.begin(), state.shown_panels.end(), name);
  if (show != 0) {
    if (std::find(state.created_panels.begin(), state.created_panels.end(), name) == state.created_panels.end()) {
      state.created_panels.push_back(name);
      if (panel->Create != nullptr) panel->Create(panel->owner, nullptr);
    }
    if (panel->Resize != nullptr) panel->Resize(panel->owner, nullptr);
    if (panel->Enable != nullptr) panel->Enable(panel->owner, 1);
    if (shown == state.shown_panels.end()) state.shown_panels.push_back(name);
  } else if (shown != state.shown_panels.end()) {
    state.shown_panels.erase(shown);
    if (panel->Enable != nullptr) panel->Enable(panel->owner, 0);
  }
}

int32_t HostPanelListCountVisible() {
  const auto& panels = State().host_panels;
  return static_cast<int32_t>(std::count_if(panels.begin(), panels.end(), [](const auto& p) { return p->visible; }));
}

ZPD_Panel HostPanelListGetVisible(int32_t index) {
  Host& host = CurrentHost();
  for (const auto& panel : State().host_panels) {
    if (!panel->visible || index-- != 0) continue;
    if (panel->handle == 0) panel->handle = host.handles().Add(HandleKind::Panel, panel.get(), HandleOwner::Host, "panel");
    return ToHandle<ZPD_Panel>(panel->handle);
  }
  return nullptr;
}

void HostPanelListShow(ZPD_Panel handle, int32_t show) {
  if (auto* panel = CurrentHost().Resolve<HostPanel>(handle, HandleKind::Panel, "HostPanelListShow")) {
    panel->visible = show != 0;
  }
}

// ---- Frame and document states

int32_t HostAppGetLayoutState() { return State().layout_state; }
void HostAppSetLayoutState(int32_t state, int32_t /*flag*/) { State().layout_state = state; }
int32_t HostAppGetFrameState(int32_t /*which*/) { return State().frame_state; }
void HostAppSetFrameState(int32_t state, int32_t /*which*/) { State().frame_state = state; }

void HostAppSetDocumentEditing(ZPD_Document document, int32_t editing) {
  if (DocumentOf(document, "HostAppSetDocumentEditing") == nullptr) return;
  State().documents[FromHandle(document)].editing = editing != 0;
}

void HostAppEndDocumentEditing(ZPD_Document document) {
  if (DocumentOf(document, "HostAppEndDocumentEditing") == nullptr) return;
  State().documents[FromHandle(document)].editing = false;
}

int HostAppHasDocumentCallback(ZPD_Document document_handle) {
  Document* document = DocumentOf(document_handle, "HostAppHasDocumentCallback");
  return document != nullptr && document->document_callback != nullptr ? 1 : 0;
}

ZPD_Document HostDocFromPdfDoc(ZPD_PdfDocument pdf) {
  for (const auto& document : CurrentHost().documents()) {
    if (document->pdf_handle() == FromHandle(pdf)) return ToHandle<ZPD_Document>(document->handle());
  }
  return nullptr;
}

int HostLanguageTranslateDialog(ZPD_Language language, ZPD_Window dialog, int32_t /*number*/) {
  Host& host = CurrentHost();
  if (host.Resolve<void>(language, HandleKind::Language, "HostLanguageTranslateDialog") == nullptr) return 0;
  if (dialog == nullptr) {
    host.Error("HostLanguageTranslateDialog: no dialog");
    return 0;
  }
  return 1;
}

// ---- Images

ZPD_Image HostImageNew(ZPD_PdfDocument pdf) {
  if (pdf == nullptr) {
    CurrentHost().Error("HostImageNew: no PDF document");
    return nullptr;
  }
  ImageEditing& state = State();
  state.images.emplace_back();
  PdfImage& image = state.images.back();
  image.pdf_document = FromHandle(pdf);
  image.handle = CurrentHost().handles().Add(HandleKind::Image, &image, HandleOwner::Host, "image");
  return ToHandle<ZPD_Image>(image.handle);
}

int HostImageSetBitmap(ZPD_Image handle, ZPD_Bitmap bitmap_handle, int32_t storage, ZPD_Bitmap mask_handle) {
  PdfImage* image = ResolveImage(handle, "HostImageSetBitmap");
  HostBitmap* bitmap = ResolveBitmap(bitmap_handle, "HostImageSetBitmap");
  if (image == nullptr || bitmap == nullptr) return 0;
  HostBitmap* mask = mask_handle != nullptr ? ResolveBitmap(mask_handle, "HostImageSetBitmap") : nullptr;
  image->bitmap = CopyOf(*bitmap);
  image->mask = mask != nullptr ? CopyOf(*mask) : nullptr;
  image->storage = storage;
  return 1;
}

ZPD_PdfObject HostImageGetStream(ZPD_Image handle) {
  PdfImage* image = ResolveImage(handle, "HostImageGetStream");
  if (image == nullptr) return nullptr;
  if (image->stream_handle == 0) {
    image->stream_handle = CurrentHost().handles().Add(HandleKind::PdfObject, image, HandleOwner::Host, "image stream");
  }
  return ToHandle<ZPD_PdfObject>(image->stream_handle);
}

ZPD_PdfDocument HostImageGetPdfDoc(ZPD_Image handle) {
  PdfImage* image = ResolveImage(handle, "HostImageGetPdfDoc");
  return image != nullptr ? ToHandle<ZPD_PdfDocument>(image->pdf_document) : nullptr;
}

int32_t HostPdfDocAddIndirectObject(ZPD_PdfDocument pdf, ZPD_PdfObject object) {
  for (PdfImage& image : State().images) {
    if (image.stream_handle != 0 && image.stream_handle == FromHandle(object) && image.pdf_document == FromHandle(pdf)) {
      image.added = true;
      return 1;
    }
  }
  CurrentHost().Error("HostPdfDocAddIndirectObject: not a stream of the document");
  return 0;
}

ZPD_Image HostImageObjectGetImage(ZPD_PageObject object) {
  if (ResolveTyped(object, ObjectType::Image, "HostImageObjectGetImage") == nullptr) return nullptr;
  const auto found = State().object_images.find(FromHandle(object));
  return found != State().object_images.end() ? ToHandle<ZPD_Image>(found->second) : nullptr;
}

void HostImageObjectSetImage(ZPD_PageObject object_handle, ZPD_Image image_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Image, "HostImageObjectSetImage");
  PdfImage* image = ResolveImage(image_handle, "HostImageObjectSetImage");
  if (object == nullptr || image == nullptr) return;
  State().object_images[FromHandle(object_handle)] = image->handle;
  if (image->bitmap != nullptr) {
    auto& data = std::get<ImageData>(object->data);
    data.width = image->bitmap->width;
    data.height = image->bitmap->height;
  }
}

void HostImageObjectSetMatrix(ZPD_PageObject object_handle, HostMatrixRecord matrix) {
  if (PageObject* object = ResolveTyped(object_handle, ObjectType::Image, "HostImageObjectSetMatrix")) {
    object->matrix = matrix;
  }
}

void HostImageObjectCalcBoundingBox(ZPD_PageObject object) {
  ResolveTyped(object, ObjectType::Image, "HostImageObjectCalcBoundingBox");  // the box follows the matrix
}

void HostPageRegenerateContent(ZPD_Page page) {
  if (CurrentHost().Resolve<Page>(page, HandleKind::Page, "HostPageRegenerateContent") != nullptr) {
    CurrentHost().Event("page content regenerated");
  }
}

ZPD_Bitmap HostBitmapIOFromHBitmap(int32_t /*flags*/, ZPD_NativeBitmap bitmap, int32_t /*a*/, int32_t /*b*/) {
  // JOIN(native bitmaps): the platform bitmap's pixels as a bitmap of the
  // plug-in's.
  if (bitmap == nullptr) return nullptr;
  CurrentHost().Event("HostBitmapIOFromHBitmap: native bitmaps are not read yet");
  return nullptr;
}

}  // namespace hostsim::ops
