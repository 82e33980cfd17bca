// Host operations of documents and of the object lists of pages and forms.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

// `op` names the calling operation and is passed on to Resolve.
Document* ResolveDocument(ZPD_Document handle, const char* op) {
  return CurrentHost().Resolve<Document>(handle, HandleKind::Document, op);
}

Page* ResolvePage(ZPD_Page handle, const char* op) { return CurrentHost().Resolve<Page>(handle, HandleKind::Page, op); }

// The document of a call that points it at a handler by name; none, with the
// fault reported, when no handler of the list bears the name.
template <class Record>
Document* DocumentForHandler(ZPD_Document handle, const char* name, const std::vector<NamedHandler<Record>>& handlers,
                             const char* op, const char* kind) {
  // The handler must already be registered under this name; the search is linear over the
  // registry. The document is returned untouched, and the caller stores the name.
  Document* document = ResolveDocument(handle, op);
  if (document == nullptr || !CheckName(name, op)) return nullptr;
  for (const auto& handler : handlers) {
    if (handler.name == name) return document;
  }
  CurrentHost().Error(std::string(op) + ": no " + kind + " handler is registered as " + Quote(name));
  return nullptr;
}

// The slot of a position of this list; a position of another page or form,
// or one whose object has left the list, is a fault.
ObjectList::Slot* ResolvePosition(ObjectList* list, ZPD_Position position, const char* op) {
  Host& host = CurrentHost();
  // Two checks run in order. The handle must first be a live position at all, and then a slot of
  // this particular list; only the second failure is reported here.
  if (host.Resolve<ObjectList::Slot>(position, HandleKind::Position, op) == nullptr) return nullptr;
  ObjectList::Slot* slot = list->Find(host.handles(), FromHandle(position));
  if (slot == nullptr) host.Error(std::string(op) + ": a position of another page or form");
  return slot;
}

ZPD_Position PositionOf(ObjectList::Slot* slot) {
  return ToHandle<ZPD_Position>(ObjectList::PositionOf(&CurrentHost().handles(), slot));
}

// One step of a walk: answers the object at *position and moves *position
// to the neighbour (0 past the end).
template <class Step>
ZPD_PageObject Walk(ObjectList* list, ZPD_Position* position, Step step, const char* op) {
  // On any failure *position is left as it was. On success it is moved before the object is handed
  // out.
  if (!CheckOut(position, op)) return nullptr;
  ObjectList::Slot* slot = ResolvePosition(list, *position, op);
  if (slot == nullptr) return nullptr;
  *position = PositionOf(step(*slot));
  return HandOut(slot->object.get());
}

ObjectList* ResolveFormContent(ZPD_FormContent handle, const char* op) {
  return CurrentHost().Resolve<ObjectList>(handle, HandleKind::FormContent, op);
}

}  // namespace

// ---- Documents

int HostDocIsReadOnly(ZPD_Document document_handle) {
  // A document that does not resolve reads as not read-only, like the other queries here, which
  // answer 0 on failure.
  Document* document = ResolveDocument(document_handle, "HostDocIsReadOnly");
  return document != nullptr && document->read_only ? 1 : 0;
}

int HostDocCheckPermission(ZPD_Document document_handle, uint32_t permission) {
  Document* document = ResolveDocument(document_handle, "HostDocCheckPermission");
  // Every bit asked for must be granted. With permissions 0b0110, asking for 0b0100 gives 1 and
  // asking for 0b0101 gives 0. Asking for 0 gives 1 for any resolved document.
  return document != nullptr && (document->permissions & permission) == permission ? 1 : 0;
}

void HostDocSetChanged(ZPD_Document document_handle) {
  // This only sets the flag; nothing in this file clears it.
  if (Document* document = ResolveDocument(document_handle, "HostDocSetChanged")) document->changed = true;
}

int32_t HostDocCountViews(ZPD_Document document_handle) {
  Document* document = ResolveDocument(document_handle, "HostDocCountViews");
  return document != nullptr ? static_cast<int32_t>(document->views().size()) : 0;
}

ZPD_DocView HostDocGetView(ZPD_Document document_handle, int32_t index) {
  Document* document = ResolveDocument(document_handle, "HostDocGetView");
  // The index is checked against the current view list. An index out of range gives no view and is
  // not reported.
  if (document == nullptr || index < 0 || static_cast<size_t>(index) >= document->views().size()) return nullptr;
  return ToHandle<ZPD_DocView>(document->views()[static_cast<size_t>(index)]->handle());
}

// The handler is stored by name, with the caller's pointer kept as an integer, replacing any
// earlier one. On refusal the earlier handler stays in place.
int HostDocSetSelection(ZPD_Document document_handle, const char* handler_name, void* data) {
  Document* document = DocumentForHandler(document_handle, handler_name, CurrentHost().registries().selection_handlers,
                                          "HostDocSetSelection", "selection");
  if (document == nullptr) return 0;
  document->selection_handler = handler_name;
  document->selection_data = reinterpret_cast<uintptr_t>(data);
  return 1;
}

// Same rules as HostDocSetSelection, checked against the capture registry.
int HostDocSetCapture(ZPD_Document document_handle, const char* handler_name, void* data) {
  Document* document = DocumentForHandler(document_handle, handler_name, CurrentHost().registries().capture_handlers,
                                          "HostDocSetCapture", "capture");
  if (document == nullptr) return 0;
  document->capture_handler = handler_name;
  document->capture_data = reinterpret_cast<uintptr_t>(data);
  return 1;
}

void HostDocReleaseCapture(ZPD_Document document_handle) {
  // Clears the capture whether or not one was set.
  if (Document* document = ResolveDocument(document_handle, "HostDocReleaseCapture")) {
    document->capture_handler.clear();
    document->capture_data = 0;
  }
}

ZPD_DocView HostDocGetCurrentView(ZPD_Document document_handle) {
  Document* document = ResolveDocument(document_handle, "HostDocGetCurrentView");
  // A document with no current view answers no view.
  DocView* view = document != nullptr ? document->current_view() : nullptr;
  return view != nullptr ? ToHandle<ZPD_DocView>(view->handle()) : nullptr;
}

ZPD_PdfDocument HostDocGetPdfDoc(ZPD_Document document_handle) {
  Document* document = ResolveDocument(document_handle, "HostDocGetPdfDoc");
  return document != nullptr ? ToHandle<ZPD_PdfDocument>(document->pdf_handle()) : nullptr;
}

// ---- Pages

ZPD_Position HostPageGetHeadPosition(ZPD_Page page_handle) {
  Page* page = ResolvePage(page_handle, "HostPageGetHeadPosition");
  // Head and tail give the starting ends for the forward and backward walks of the Get...Object
  // calls below.
  return page != nullptr ? PositionOf(page->objects().Head()) : nullptr;
}

ZPD_Position HostPageGetTailPosition(ZPD_Page page_handle) {
  Page* page = ResolvePage(page_handle, "HostPageGetTailPosition");
  return page != nullptr ? PositionOf(page->objects().Tail()) : nullptr;
}

ZPD_PageObject HostPageGetNextObject(ZPD_Page page_handle, ZPD_Position* position) {
  Page* page = ResolvePage(page_handle, "HostPageGetNextObject");
  if (page == nullptr) return nullptr;
  ObjectList& list = page->objects();
  // The lambda captures the list by reference and is only used during this Walk call.
  return Walk(
      &list, position, [&](const ObjectList::Slot& slot) { return list.Next(slot); }, "HostPageGetNextObject");
}

ZPD_PageObject HostPageGetPrevObject(ZPD_Page page_handle, ZPD_Position* position) {
  Page* page = ResolvePage(page_handle, "HostPageGetPrevObject");
  if (page == nullptr) return nullptr;
  ObjectList& list = page->objects();
  return Walk(
      &list, position, [&](const ObjectList::Slot& slot) { return list.Prev(slot); }, "HostPageGetPrevObject");
}

ZPD_PageObject HostPageGetObjectAt(ZPD_Page page_handle, ZPD_Position position) {
  Page* page = ResolvePage(page_handle, "HostPageGetObjectAt");
  if (page == nullptr) return nullptr;
  // The position must belong to this page's list. A position from another page or from a form is
  // reported.
  ObjectList::Slot* slot = ResolvePosition(&page->objects(), position, "HostPageGetObjectAt");
  return slot != nullptr ? HandOut(slot->object.get()) : nullptr;
}

int32_t HostPageCountObjects(ZPD_Page page_handle) {
  Page* page = ResolvePage(page_handle, "HostPageCountObjects");
  return page != nullptr ? page->CountObjects() : 0;
}

ZPD_Position HostPageInsertObject(ZPD_Page page_handle, ZPD_Position after, ZPD_PageObject object_handle) {
  Host& host = CurrentHost();
  Page* page = ResolvePage(page_handle, "HostPageInsertObject");
  // All checks run before ownership moves: the page, then the object, then `after`. A refused call
  // therefore leaves a loose object loose.
  if (page == nullptr || ResolveObject(object_handle, "HostPageInsertObject") == nullptr) return nullptr;
  if (after != nullptr && ResolvePosition(&page->objects(), after, "HostPageInsertObject") == nullptr) return nullptr;
  // Only an object the host holds loose, whether new or removed earlier, can be taken. One already
  // in a page or form cannot.
  std::unique_ptr<PageObject> object = host.TakeLooseObject(FromHandle(object_handle));
  if (!object) {
    host.Error("HostPageInsertObject: the object is in a page or a form already");
    return nullptr;
  }
  // Returns the new slot's position. An empty `after` passes 0 to InsertAfter.
  return ToHandle<ZPD_Position>(page->InsertAfter(FromHandle(after), std::move(object)));
}

ZPD_PageObject HostPageRemoveObject(ZPD_Page page_handle, ZPD_Position position) {
  Host& host = CurrentHost();
  Page* page = ResolvePage(page_handle, "HostPageRemoveObject");
  if (page == nullptr || ResolvePosition(&page->objects(), position, "HostPageRemoveObject") == nullptr) {
    return nullptr;
  }
  // The removed object goes back to the host's loose objects under a new handle, so it can be
  // inserted again. Its old position no longer resolves on this list.
  return ToHandle<ZPD_PageObject>(host.AddLooseObject(page->Remove(FromHandle(position))));
}

ZPD_Position HostPageMoveObjectAfter(ZPD_Page page_handle, ZPD_Position from, ZPD_Position to) {
  Page* page = ResolvePage(page_handle, "HostPageMoveObjectAfter");
  if (page == nullptr) return nullptr;
  ObjectList& list = page->objects();
  ObjectList::Slot* moved = ResolvePosition(&list, from, "HostPageMoveObjectAfter");
  if (moved == nullptr) return nullptr;
  ObjectList::Slot* anchor = nullptr;
  // An empty `to` passes no anchor to MoveAfter. A `to` that fails to resolve stops the call
  // before anything moves.
  if (to != nullptr && (anchor = ResolvePosition(&list, to, "HostPageMoveObjectAfter")) == nullptr) return nullptr;
  list.MoveAfter(moved, anchor);
  // The moved object keeps its slot, so `from` still names it and is returned.
  return from;
}

void HostPageGenerateContent(ZPD_Page page_handle) {
  // Only counts the requests for new content.
  if (Page* page = ResolvePage(page_handle, "HostPageGenerateContent")) ++page->content_generations;
}

// ---- Form contents

ZPD_FormContent HostFormObjectGetContent(ZPD_PageObject object_handle) {
  // Only a form object is accepted. The handle names the form's object list and is made through
  // PartHandle on that object.
  PageObject* object = ResolveTyped(object_handle, ObjectType::Form, "HostFormObjectGetContent");
  if (object == nullptr) return nullptr;
  ObjectList* list = std::get<FormData>(object->data).objects.get();
  return ToHandle<ZPD_FormContent>(object->PartHandle(&CurrentHost().handles(), HandleKind::FormContent, list));
}

ZPD_Position HostFormContentGetTailPosition(ZPD_FormContent content) {
  ObjectList* list = ResolveFormContent(content, "HostFormContentGetTailPosition");
  return list != nullptr ? PositionOf(list->Tail()) : nullptr;
}

ZPD_PageObject HostFormContentGetObjectAt(ZPD_FormContent content, ZPD_Position position) {
  ObjectList* list = ResolveFormContent(content, "HostFormContentGetObjectAt");
  if (list == nullptr) return nullptr;
  ObjectList::Slot* slot = ResolvePosition(list, position, "HostFormContentGetObjectAt");
  return slot != nullptr ? HandOut(slot->object.get()) : nullptr;
}

HostPageRect* HostFormContentGetBBox(HostPageRect* out, ZPD_FormContent content) {
  // An unwritable `out` is returned as it is. Otherwise it is reset to an empty box first, so
  // content that does not resolve, or holds no objects, answers an empty box.
  if (!CheckOut(out, "HostFormContentGetBBox")) return out;
  *out = HostPageRect{};
  ObjectList* list = ResolveFormContent(content, "HostFormContentGetBBox");
  if (list == nullptr) return out;
  // The box grows one object at a time as the union of each object's bounding box.
  for (const ObjectList::Slot& slot : list->slots()) *out = UnionBox(*out, slot.object->BoundingBox());
  return out;
}

ZPD_PageObject HostFormContentGetPrevObject(ZPD_FormContent content, ZPD_Position* position) {
  ObjectList* list = ResolveFormContent(content, "HostFormContentGetPrevObject");
  if (list == nullptr) return nullptr;
  // Form contents offer only the backward walk, starting from the tail.
  return Walk(
      list, position, [&](const ObjectList::Slot& slot) { return list->Prev(slot); }, "HostFormContentGetPrevObject");
}

}  // namespace hostsim::ops
