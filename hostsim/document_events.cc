// What the person does to a whole document or view that the plug-in hears
// of: saving, zooming and turning the view.
#include "hostsim/host.h"

namespace hostsim {

void Host::SaveDocument(Document* document) {
  if (document == nullptr || !CanCallPlugIn()) return;
  // The host asks whether the document may be saved, then says it is about to
  // be: a plug-in editing in place writes its changes back there.
  const auto handle = ToHandle<ZPD_Document>(document->handle());
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnDocumentQuerySave, handler.owner, handle);
  }
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnDocumentAboutToSave, handler.owner, handle);
  }
  if (DocumentCallbackProc callback = document->document_callback) {
    document->document_callback = nullptr;
    Event("document callback before saving " + document->name());
    CallPlugIn(callback, document->document_callback_data);
    document->undo.DropPassingSteps();
  }
  for (const PageViewHandlerCallbacks& handler : registries_.page_view_handlers) {
    CallPlugIn(handler.OnDocumentWillSave, handler.owner, handle);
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
  // A pane standing in for the front view takes the zoom too (word 9).
  Document* document = view->document();
  if (document == nullptr || document->current_view() != view) return;
  if (const ViewPaneCallbacks* shown = registries_.image_editing.ShownPane(document->handle())) {
    const ViewPaneCallbacks pane = *shown;
    CallPlugIn(pane.OnZoom, pane.owner, ToHandle<ZPD_Document>(document->handle()), static_cast<double>(zoom), 1);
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
