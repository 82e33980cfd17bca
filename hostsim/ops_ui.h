// Helpers of the host operations on ribbon elements, menu items and toolbar
// buttons.
#pragma once

#include "hostsim/ops_support.h"
#include "hostsim/ui_model.h"

namespace hostsim::ops {

// Keeps a copy of a picture the plug-in hands over (null: no picture); a
// bitmap of a bitmap device is refused.
inline void TakeImageCopy(ZPD_Bitmap bitmap, UiImage* image, const char* op) {
  *image = UiImage{};
  if (bitmap == nullptr) return;
  auto* source = CurrentHost().Resolve<HostBitmap>(bitmap, HandleKind::Bitmap, op);
  if (source == nullptr) return;
  if (source->surface != nullptr) {
    CurrentHost().Error(std::string(op) + ": the bitmap of a bitmap device");
    return;
  }
  image->width = source->width;
  image->height = source->height;
  image->format = source->format;
  image->pixels = source->pixels;
}

// New client data for a command; data it held before is let go.
inline void SetCommandData(UiCommand* command, void* data, FreeProc free) {
  DropClientData(CurrentHost(), &command->client_data);
  command->client_data = std::make_shared<ClientData>(ClientData{data, free});
}

// Sets one procedure of the command of an element (a ribbon element, menu
// item or toolbar button) named by its handle.
template <class Element, class H, class Proc>
void SetProcedure(H handle, HandleKind kind, Proc UiCommand::*procedure, Proc value, const char* op) {
  if (Element* element = CurrentHost().Resolve<Element>(handle, kind, op)) element->command.*procedure = value;
}

inline RibbonElement* ResolveRibbonElement(ZPD_RibbonElement element, const char* op) {
  return CurrentHost().Resolve<RibbonElement>(element, HandleKind::RibbonElement, op);
}

// An operation of one kind of element (`what`) on an element of another kind
// is a fault.
inline RibbonElement* ResolveRibbonElementOfKind(ZPD_RibbonElement handle, int32_t kind, const char* what,
                                                 const char* op) {
  RibbonElement* element = ResolveRibbonElement(handle, op);
  if (element == nullptr || element->kind == kind) return element;
  CurrentHost().Error(std::string(op) + ": element " + Quote(element->name) + " is not a " + what);
  return nullptr;
}

inline RibbonElement* ResolveGallery(ZPD_RibbonElement handle, const char* op) {
  return ResolveRibbonElementOfKind(handle, kRibbonElementGallery, "gallery", op);
}

inline std::u16string TextOf(const char16_t* text) { return text != nullptr ? text : u""; }

}  // namespace hostsim::ops
