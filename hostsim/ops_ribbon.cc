// Host operations on the ribbon's categories, panels and elements, and on
// galleries.
#include "hostsim/ops.h"
#include "hostsim/ops_ui.h"

namespace hostsim::ops {
namespace {

RibbonElement* ResolveElement(ZPD_RibbonElement element, const char* op) {
  return CurrentHost().Resolve<RibbonElement>(element, HandleKind::RibbonElement, op);
}

// A gallery operation on an element of another kind is a fault.
RibbonElement* ResolveGallery(ZPD_RibbonElement element, const char* op) {
  RibbonElement* gallery = ResolveElement(element, op);
  if (gallery == nullptr || gallery->kind == kRibbonElementGallery) return gallery;
  CurrentHost().Error(std::string(op) + ": element " + Quote(gallery->name) + " is not a gallery");
  return nullptr;
}

}  // namespace

ZPD_RibbonCategory HostRibbonBarFindCategory(ZPD_RibbonBar bar, const char* name) {
  Host& host = CurrentHost();
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarFindCategory") == nullptr) return nullptr;
  if (!CheckName(name, "HostRibbonBarFindCategory")) return nullptr;
  RibbonCategory* category = host.ribbon().FindCategory(name);
  return category != nullptr ? ToHandle<ZPD_RibbonCategory>(category->handle) : nullptr;
}

ZPD_RibbonPanel HostRibbonCategoryFindPanel(ZPD_RibbonCategory category_handle, const char* name) {
  auto* category = CurrentHost().Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory,
                                                         "HostRibbonCategoryFindPanel");
  if (category == nullptr || !CheckName(name, "HostRibbonCategoryFindPanel")) return nullptr;
  RibbonPanel* panel = category->FindPanel(name);
  return panel != nullptr ? ToHandle<ZPD_RibbonPanel>(panel->handle) : nullptr;
}

ZPD_RibbonPanel HostRibbonCategoryAddPanel(ZPD_RibbonCategory category_handle, const char* name,
                                           const char16_t* title, ZPD_Bitmap image) {
  Host& host = CurrentHost();
  auto* category =
      host.Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory, "HostRibbonCategoryAddPanel");
  if (category == nullptr || !CheckName(name, "HostRibbonCategoryAddPanel")) return nullptr;
  // A category holds one panel of a name; adding it again is refused.
  if (category->FindPanel(name) != nullptr) return nullptr;
  RibbonPanel* panel = host.ribbon().AddPanel(category, name, TextOf(title));
  TakeImageCopy(image, &panel->image, "HostRibbonCategoryAddPanel");
  host.Event("ribbon panel added " + Quote(panel->name) + " to " + Quote(category->name));
  return ToHandle<ZPD_RibbonPanel>(panel->handle);
}

ZPD_RibbonElement HostRibbonPanelAddElement(ZPD_RibbonPanel panel_handle, int32_t kind, const char* name,
                                            const char16_t* label, int32_t position) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<RibbonPanel>(panel_handle, HandleKind::RibbonPanel, "HostRibbonPanelAddElement");
  if (panel == nullptr || !CheckName(name, "HostRibbonPanelAddElement")) return nullptr;
  RibbonElement* element = host.ribbon().AddElement(panel, kind, name, TextOf(label), position);
  if (element == nullptr) {
    host.Error("HostRibbonPanelAddElement: unknown element kind " + std::to_string(kind));
    return nullptr;
  }
  host.Event("ribbon element added " + Quote(element->name) + " to " + Quote(panel->name));
  return ToHandle<ZPD_RibbonElement>(element->handle);
}

ZPD_RibbonElement HostRibbonPanelFindElement(ZPD_RibbonPanel panel_handle, const char* name) {
  auto* panel =
      CurrentHost().Resolve<RibbonPanel>(panel_handle, HandleKind::RibbonPanel, "HostRibbonPanelFindElement");
  if (panel == nullptr || !CheckName(name, "HostRibbonPanelFindElement")) return nullptr;
  for (RibbonElement* element : AllElements(*panel)) {
    if (element->name == name) return ToHandle<ZPD_RibbonElement>(element->handle);
  }
  return nullptr;
}

// ---- Elements

void HostRibbonElementSetExecuteProc(ZPD_RibbonElement element_handle, ExecuteProc execute) {
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::execute, execute, "HostRibbonElementSetExecuteProc");
}

void HostRibbonElementSetEnabledProc(ZPD_RibbonElement element_handle, StateProc enabled) {
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::enabled, enabled, "HostRibbonElementSetEnabledProc");
}

void HostRibbonElementSetCheckedProc(ZPD_RibbonElement element_handle, StateProc checked) {
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::checked, checked, "HostRibbonElementSetCheckedProc");
}

void HostRibbonElementSetClientData(ZPD_RibbonElement element_handle, void* data, FreeProc free) {
  if (RibbonElement* e = ResolveElement(element_handle, "HostRibbonElementSetClientData")) {
    SetCommandData(&e->command, data, free);
  }
}

void HostRibbonElementSetTitle(ZPD_RibbonElement element_handle, const char16_t* title) {
  if (RibbonElement* e = ResolveElement(element_handle, "HostRibbonElementSetTitle")) e->title = TextOf(title);
}

void HostRibbonElementSetTooltip(ZPD_RibbonElement element_handle, const char16_t* tooltip) {
  if (RibbonElement* e = ResolveElement(element_handle, "HostRibbonElementSetTooltip")) e->tooltip = TextOf(tooltip);
}

void HostRibbonElementSetImage(ZPD_RibbonElement element_handle, ZPD_Bitmap image, int32_t large) {
  if (RibbonElement* e = ResolveElement(element_handle, "HostRibbonElementSetImage")) {
    TakeImageCopy(image, large != 0 ? &e->large_image : &e->small_image, "HostRibbonElementSetImage");
  }
}

ZPD_RibbonElement HostRibbonElementResolve(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveElement(element_handle, "HostRibbonElementResolve");
  return element != nullptr && element->HasSelection() ? element_handle : nullptr;
}

// ---- Galleries

ZPD_RibbonElement HostRibbonGalleryFromElement(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveElement(element_handle, "HostRibbonGalleryFromElement");
  return element != nullptr && element->kind == kRibbonElementGallery ? element_handle : nullptr;
}

int HostRibbonGalleryAddGroup(ZPD_RibbonElement gallery_handle, const char* name, const char16_t* label,
                              ZPD_Bitmap strip, int32_t item_width) {
  Host& host = CurrentHost();
  RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGalleryAddGroup");
  if (gallery == nullptr || !CheckName(name, "HostRibbonGalleryAddGroup")) return 0;
  if (item_width < 1) {
    host.Error("HostRibbonGalleryAddGroup: item width " + std::to_string(item_width));
    return 0;
  }
  RibbonItemGroup group;
  group.name = name;
  group.label = TextOf(label);
  group.item_width = item_width;
  TakeImageCopy(strip, &group.strip, "HostRibbonGalleryAddGroup");
  group.items.resize(static_cast<size_t>(group.strip.width / item_width));
  gallery->groups.push_back(std::move(group));
  return 1;
}

void HostRibbonGallerySetColumns(ZPD_RibbonElement gallery_handle, int32_t columns) {
  if (RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGallerySetColumns")) {
    gallery->columns = columns;
  }
}

void HostRibbonGallerySetMode(ZPD_RibbonElement gallery_handle, int32_t mode) {
  if (RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGallerySetMode")) gallery->mode = mode;
}

int HostRibbonGalleryGetSelection(ZPD_RibbonElement gallery_handle, ZPD_ByteString group, int32_t* item) {
  Host& host = CurrentHost();
  if (!CheckOut(item, "HostRibbonGalleryGetSelection")) return 0;
  *item = -1;
  RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGalleryGetSelection");
  std::string* group_name = nullptr;
  if (group != nullptr) {
    group_name = host.Resolve<std::string>(group, HandleKind::ByteString, "HostRibbonGalleryGetSelection");
    if (group_name == nullptr) return 0;
  }
  if (gallery == nullptr || gallery->selected_group < 0 || gallery->selected_item < 0) return 0;
  if (group_name != nullptr) *group_name = gallery->groups[static_cast<size_t>(gallery->selected_group)].name;
  *item = gallery->selected_item;
  return 1;
}

}  // namespace hostsim::ops
