// Host operations on the ribbon's categories, panels and elements, and on
// galleries.
#include "hostsim/ops.h"
#include "hostsim/ops_ui.h"

namespace hostsim::ops {
namespace {

// Narrows an element handle to a list element by passing the kind, the word "list" and the calling
// operation's name on to ResolveRibbonElementOfKind; the gallery calls use ResolveGallery for the
// same job.
RibbonElement* ResolveList(ZPD_RibbonElement element, const char* op) {
  return ResolveRibbonElementOfKind(element, kRibbonElementList, "list", op);
}

// Selects item `item` of the named group; an unknown group or an index
// outside it selects nothing and answers 0.
int SelectGroupItem(RibbonElement* element, const char* group, int32_t item, const char* op) {
  // A null element means the caller's resolve already failed, so nothing is touched; a bad name
  // also leaves any earlier selection in place.
  if (element == nullptr || !CheckName(group, op)) return 0;
  if (RibbonItemGroup* found = element->FindGroup(group)) {
    // The signed index is tested for negativity before the cast, so -1 cannot wrap to a huge
    // size_t and pass the bound; with 4 items, 0 to 3 are accepted.
    if (item >= 0 && static_cast<size_t>(item) < found->items.size()) {
      // The group's position is its distance from the start of groups, so the third group stored
      // gives 2; GetGroupSelection later indexes groups with this number.
      element->selected_group = static_cast<int32_t>(found - element->groups.data());
      element->selected_item = item;
      return 1;
    }
  }
  // Once the name is valid, any miss (an unknown group or an out-of-range index) also clears the
  // earlier selection, so GetGroupSelection then answers 0.
  element->selected_group = -1;
  element->selected_item = -1;
  return 0;
}

// The selection of a gallery or list: 1 with the group's name and the item,
// or 0 with *item = -1.
int GetGroupSelection(RibbonElement* element, ZPD_ByteString group, int32_t* item, const char* op) {
  Host& host = CurrentHost();
  std::string* group_name = nullptr;
  // The group out-parameter is optional; when given, its handle is resolved first, so a bad
  // byte-string handle fails the call even if the element has a selection.
  if (group != nullptr) {
    group_name = host.Resolve<std::string>(group, HandleKind::ByteString, op);
    if (group_name == nullptr) return 0;
  }
  // Both indices must be set, and SelectGroupItem always sets or clears them together. On this
  // path *item is left as it was, which is why the public callers preset it to -1.
  if (element == nullptr || element->selected_group < 0 || element->selected_item < 0) return 0;
  // Copies the selected group's name into the caller's byte string.
  if (group_name != nullptr) *group_name = element->groups[static_cast<size_t>(element->selected_group)].name;
  *item = element->selected_item;
  return 1;
}

}  // namespace

ZPD_RibbonCategory HostRibbonBarFindCategory(ZPD_RibbonBar bar, const char* name) {
  Host& host = CurrentHost();
  // Only checks that the bar handle is valid; the search itself runs on the host's ribbon, not on
  // the resolved object.
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarFindCategory") == nullptr) return nullptr;
  if (!CheckName(name, "HostRibbonBarFindCategory")) return nullptr;
  RibbonCategory* category = host.ribbon().FindCategory(name);
  // An unknown name answers null without reporting an error.
  return category != nullptr ? ToHandle<ZPD_RibbonCategory>(category->handle) : nullptr;
}

ZPD_RibbonPanel HostRibbonCategoryFindPanel(ZPD_RibbonCategory category_handle, const char* name) {
  auto* category = CurrentHost().Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory,
                                                         "HostRibbonCategoryFindPanel");
  // A bad handle and a bad name both answer null.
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
  // The panel is built through the ribbon, with the title turned into host text; its image is then
  // filled from the caller's bitmap by TakeImageCopy.
  RibbonPanel* panel = host.ribbon().AddPanel(category, name, TextOf(title));
  TakeImageCopy(image, &panel->image, "HostRibbonCategoryAddPanel");
  host.Event("ribbon panel added " + Quote(panel->name) + " to " + Quote(category->name));
  return ToHandle<ZPD_RibbonPanel>(panel->handle);
}

ZPD_RibbonElement HostRibbonPanelAddElement(ZPD_RibbonPanel panel_handle, int32_t kind, const char* name,
                                            const char16_t* label, int32_t position) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<RibbonPanel>(panel_handle, HandleKind::RibbonPanel, "HostRibbonPanelAddElement");
  if (panel == nullptr) return nullptr;
  // A separator may come without a name.
  if (kind == kRibbonElementSeparator && name == nullptr) name = "";
  // Every other kind needs a valid name. The name is checked before the kind, so an unknown kind
  // with a bad name fails on the name.
  if (kind != kRibbonElementSeparator && !CheckName(name, "HostRibbonPanelAddElement")) return nullptr;
  // AddElement answers null for a kind it does not know; position is passed through unchecked.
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
  // Returns the first element whose name matches, in the order AllElements yields them; a
  // separator added without a name has the empty name.
  for (RibbonElement* element : AllElements(*panel)) {
    if (element->name == name) return ToHandle<ZPD_RibbonElement>(element->handle);
  }
  return nullptr;
}

ZPD_RibbonElement HostRibbonPanelAddElementCopy(ZPD_RibbonPanel panel_handle, ZPD_RibbonElement element_handle) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<RibbonPanel>(panel_handle, HandleKind::RibbonPanel, "HostRibbonPanelAddElementCopy");
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonPanelAddElementCopy");
  if (panel == nullptr || element == nullptr) return nullptr;
  // The copy goes into the given panel, which may differ from the panel the source element sits
  // in.
  RibbonElement* copy = host.ribbon().AddCopy(panel, *element);
  host.Event("ribbon element copied " + Quote(copy->name) + " to " + Quote(panel->name));
  return ToHandle<ZPD_RibbonElement>(copy->handle);
}

// ---- Elements

ZPD_RibbonElement HostRibbonElementAddChild(ZPD_RibbonElement parent_handle, int32_t kind, const char* name,
                                            const char16_t* label) {
  // Unlike HostRibbonPanelAddElement, a child always needs a valid name, and no event is logged on
  // success.
  Host& host = CurrentHost();
  RibbonElement* parent = ResolveRibbonElement(parent_handle, "HostRibbonElementAddChild");
  if (parent == nullptr || !CheckName(name, "HostRibbonElementAddChild")) return nullptr;
  RibbonElement* child = host.ribbon().AddChild(parent, kind, name, TextOf(label));
  if (child == nullptr) {
    host.Error("HostRibbonElementAddChild: unknown element kind " + std::to_string(kind));
    return nullptr;
  }
  return ToHandle<ZPD_RibbonElement>(child->handle);
}

void HostRibbonButtonSetLarge(ZPD_RibbonElement element_handle, int32_t large) {
  // Any non-zero value counts as large.
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonButtonSetLarge")) e->large = large != 0;
}

// The flag is ignored; a redraw only logs an event naming the element.
void HostRibbonElementRedraw(ZPD_RibbonElement element_handle, int32_t /*flag*/) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementRedraw")) {
    CurrentHost().Event("ribbon element redrawn " + Quote(e->name));
  }
}

void HostRibbonElementSetExecuteProc(ZPD_RibbonElement element_handle, ExecuteProc execute) {
  // This and the next two setters store the caller's callback in the matching slot of the
  // element's UiCommand through SetProcedure, which resolves the handle as a ribbon element
  // itself.
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::execute, execute, "HostRibbonElementSetExecuteProc");
}

void HostRibbonElementSetEnabledProc(ZPD_RibbonElement element_handle, StateProc enabled) {
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::enabled, enabled, "HostRibbonElementSetEnabledProc");
}

void HostRibbonElementSetCheckedProc(ZPD_RibbonElement element_handle, StateProc checked) {
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::checked, checked, "HostRibbonElementSetCheckedProc");
}

void HostRibbonElementSetClientData(ZPD_RibbonElement element_handle, void* data, FreeProc free) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetClientData")) {
    // The data and its free procedure are handed to the element's command together;
    // HostRibbonElementGetClientData reads the data back.
    SetCommandData(&e->command, data, free);
  }
}

void HostRibbonElementSetTitle(ZPD_RibbonElement element_handle, const char16_t* title) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetTitle")) e->title = TextOf(title);
}

void HostRibbonElementSetTooltip(ZPD_RibbonElement element_handle, const char16_t* tooltip) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetTooltip")) e->tooltip = TextOf(tooltip);
}

void HostRibbonElementSetImage(ZPD_RibbonElement element_handle, ZPD_Bitmap image, int32_t large) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetImage")) {
    // A non-zero large fills large_image and zero fills small_image, so each size is set by its
    // own call.
    TakeImageCopy(image, large != 0 ? &e->large_image : &e->small_image, "HostRibbonElementSetImage");
  }
}

ZPD_RibbonElement HostRibbonElementResolve(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonElementResolve");
  // Answers the same handle back, or null when the element has no selection; no new handle is
  // made.
  return element != nullptr && element->HasSelection() ? element_handle : nullptr;
}

// ---- Galleries

ZPD_RibbonElement HostRibbonGalleryFromElement(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonGalleryFromElement");
  // Answers the same handle when the element is a gallery and null otherwise; the gallery calls
  // then resolve it again by kind.
  return element != nullptr && element->kind == kRibbonElementGallery ? element_handle : nullptr;
}

int HostRibbonGalleryAddGroup(ZPD_RibbonElement gallery_handle, const char* name, const char16_t* label,
                              ZPD_Bitmap strip, int32_t item_width) {
  Host& host = CurrentHost();
  RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGalleryAddGroup");
  if (gallery == nullptr || !CheckName(name, "HostRibbonGalleryAddGroup")) return 0;
  // A width below 1 is refused because the item count below divides by it.
  if (item_width < 1) {
    host.Error("HostRibbonGalleryAddGroup: item width " + std::to_string(item_width));
    return 0;
  }
  RibbonItemGroup group;
  group.name = name;
  group.label = TextOf(label);
  group.item_width = item_width;
  TakeImageCopy(strip, &group.strip, "HostRibbonGalleryAddGroup");
  // The strip is cut into whole items of item_width each: a 160-wide strip with width 32 gives 5
  // items, and a 100-wide strip gives 3, with the remainder dropped. Each item is
  // value-initialised.
  group.items.resize(static_cast<size_t>(group.strip.width / item_width));
  // Group names are not checked for duplicates here.
  gallery->groups.push_back(std::move(group));
  return 1;
}

void HostRibbonGallerySetColumns(ZPD_RibbonElement gallery_handle, int32_t columns) {
  if (RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGallerySetColumns")) {
    // Columns and mode are stored as given, without range checks.
    gallery->columns = columns;
  }
}

void HostRibbonGallerySetMode(ZPD_RibbonElement gallery_handle, int32_t mode) {
  if (RibbonElement* gallery = ResolveGallery(gallery_handle, "HostRibbonGallerySetMode")) gallery->mode = mode;
}

int HostRibbonGalleryGetSelection(ZPD_RibbonElement gallery_handle, ZPD_ByteString group, int32_t* item) {
  // The item is preset to -1 once its pointer has passed the check, so every 0 answer after this
  // leaves -1.
  if (!CheckOut(item, "HostRibbonGalleryGetSelection")) return 0;
  *item = -1;
  return GetGroupSelection(ResolveGallery(gallery_handle, "HostRibbonGalleryGetSelection"), group, item,
                           "HostRibbonGalleryGetSelection");
}

int HostRibbonGallerySelectItem(ZPD_RibbonElement gallery_handle, const char* group, int32_t item) {
  return SelectGroupItem(ResolveGallery(gallery_handle, "HostRibbonGallerySelectItem"), group, item,
                         "HostRibbonGallerySelectItem");
}

// ---- Lists

int HostRibbonListAddGroup(ZPD_RibbonElement list_handle, const char* name, const char16_t* label,
                           int32_t /*reserved1*/, int32_t /*reserved2*/, ZPD_WideStringArray texts) {
  // The two reserved numbers are ignored. Unlike a gallery group, a list group takes its items
  // from a string array rather than from a strip.
  Host& host = CurrentHost();
  RibbonElement* list = ResolveList(list_handle, "HostRibbonListAddGroup");
  if (list == nullptr || !CheckName(name, "HostRibbonListAddGroup")) return 0;
  RibbonItemGroup group;
  group.name = name;
  group.label = TextOf(label);
  // Without texts the group is added empty; with a bad array handle nothing is added and 0 is
  // answered.
  if (texts != nullptr) {
    auto* array = host.Resolve<WideStringArray>(texts, HandleKind::WideStringArray, "HostRibbonListAddGroup");
    if (array == nullptr) return 0;
    // Each text becomes one item with data 0 and an empty image, kept in array order.
    for (const std::u16string& text : array->items) group.items.push_back(RibbonGroupItem{text, 0, UiImage{}});
  }
  list->groups.push_back(std::move(group));
  return 1;
}

int HostRibbonListSelectItem(ZPD_RibbonElement list_handle, const char* group, int32_t item) {
  return SelectGroupItem(ResolveList(list_handle, "HostRibbonListSelectItem"), group, item,
                         "HostRibbonListSelectItem");
}

int HostRibbonListGetSelection(ZPD_RibbonElement list_handle, ZPD_ByteString group, int32_t* item) {
  if (!CheckOut(item, "HostRibbonListGetSelection")) return 0;
  *item = -1;
  return GetGroupSelection(ResolveList(list_handle, "HostRibbonListGetSelection"), group, item,
                           "HostRibbonListGetSelection");
}

}  // namespace hostsim::ops
