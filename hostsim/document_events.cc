// What the person does to a whole document or view that the plug-in hears
// of: saving, zooming and turning the view.
#include "hostsim/host.h"

namespace hostsim {

void Host::SaveDocument(Document* document) {
  if (document == nullptr || !CanCallPlugIn()) return;
  if (DocumentCallbackProc callback = document->document_callback) {
    document->document_callback = nullptr;
    Event("document callback before saving " + document->name());
    CallPlugIn(callback, document->document_callback_data);
  }
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnDocumentWillSave, handler.owner, ToHandle<ZPD_Document>(document->handle()));
  }
  Event("document saved: " + document->name());
}

void Host::ZoomView(DocView* view, float zoom) {
  if (view == nullptr) return;
  view->SetZoom(zoom);
  if (!CanCallPlugIn()) return;
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnZoomChanged, handler.owner);
  }
}

void Host::RotateView(DocView* view, float rotation) {
  if (view == nullptr) return;
  view->SetRotation(rotation);
  if (!CanCallPlugIn()) return;
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnRotationChanged, handler.owner);
  }
}

}  // namespace hostsim
