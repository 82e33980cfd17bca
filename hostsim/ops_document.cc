// Host operations of documents, pages and page objects.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

// The slot of a position of this page; a position of another page, or one
// whose object has left the page, is a fault.
Page::Slot* ResolvePosition(Page* page, ZPD_Position position, const char* op) {
  Host& host = CurrentHost();
  if (host.Resolve<Page::Slot>(position, HandleKind::Position, op) == nullptr) return nullptr;
  Page::Slot* slot = page->FindSlot(FromHandle(position));
  if (slot == nullptr) host.Error(std::string(op) + ": a position of another page");
  return slot;
}

}  // namespace

int HostDocIsReadOnly(ZPD_Document document_handle) {
  Document* document = CurrentHost().Resolve<Document>(document_handle, HandleKind::Document, "HostDocIsReadOnly");
  return document != nullptr && document->read_only ? 1 : 0;
}

int HostDocCheckPermission(ZPD_Document document_handle, uint32_t permission) {
  Document* document = CurrentHost().Resolve<Document>(document_handle, HandleKind::Document, "HostDocCheckPermission");
  return document != nullptr && (document->permissions & permission) == permission ? 1 : 0;
}

ZPD_Position HostPageGetHeadPosition(ZPD_Page page_handle) {
  Page* page = CurrentHost().Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetHeadPosition");
  return page != nullptr ? ToHandle<ZPD_Position>(page->HeadPosition()) : nullptr;
}

ZPD_PageObject HostPageGetNextObject(ZPD_Page page_handle, ZPD_Position* position) {
  Host& host = CurrentHost();
  Page* page = host.Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetNextObject");
  if (page == nullptr) return nullptr;
  if (position == nullptr) {
    host.Error("HostPageGetNextObject: no position to move");
    return nullptr;
  }
  Page::Slot* slot = ResolvePosition(page, *position, "HostPageGetNextObject");
  if (slot == nullptr) return nullptr;
  *position = ToHandle<ZPD_Position>(page->NextPosition(*slot));
  return ToHandle<ZPD_PageObject>(slot->object->handle);
}

ZPD_PageObject HostPageGetObjectAt(ZPD_Page page_handle, ZPD_Position position) {
  Page* page = CurrentHost().Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetObjectAt");
  if (page == nullptr) return nullptr;
  Page::Slot* slot = ResolvePosition(page, position, "HostPageGetObjectAt");
  return slot != nullptr ? ToHandle<ZPD_PageObject>(slot->object->handle) : nullptr;
}

int32_t HostPageObjectGetType(ZPD_PageObject object_handle) {
  PageObject* object =
      CurrentHost().Resolve<PageObject>(object_handle, HandleKind::PageObject, "HostPageObjectGetType");
  return object != nullptr ? static_cast<int32_t>(object->type()) : 0;
}

}  // namespace hostsim::ops
