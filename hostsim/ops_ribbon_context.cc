// Host operations of a plug-in's context category: the category itself,
// the element calls its build needs, gallery items with their own pictures,
// and colour buttons.
#include "hostsim/ops.h"
#include "hostsim/ops_ui.h"
#include "platform/desktop.h"

namespace hostsim::ops {
namespace {

RibbonElement* ResolveColorButton(ZPD_RibbonElement handle, const char* op) {
  // Narrows an element handle to a colour button; every colour-button call below goes through it,
  // so elements of any other kind are left untouched.
  return ResolveRibbonElementOfKind(handle, kRibbonElementColorButton, "colour button", op);
}

// The item of the gallery's named group; null for an unknown group or index.
RibbonGroupItem* FindItem(RibbonElement* gallery, const char* group, int32_t item, const char* op) {
  // The negative index is rejected before the cast so -1 cannot wrap to a huge size_t; with 3
  // items only 0 to 2 find one. The answer points into the group's item vector.
  if (gallery == nullptr || !CheckName(group, op) || item < 0) return nullptr;
  RibbonItemGroup* found = gallery->FindGroup(group);
  return found != nullptr && static_cast<size_t>(item) < found->items.size() ? &found->items[static_cast<size_t>(item)]
                                                                             : nullptr;
}

}  // namespace

ZPD_RibbonCategory HostRibbonBarAddCategory(ZPD_RibbonBar bar, int32_t context, const char* name,
                                            const char16_t* title, const char16_t* caption, const char* key_tip) {
  Host& host = CurrentHost();
  // Only the bar handle is checked; the category is added to the host's ribbon.
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarAddCategory") == nullptr) return nullptr;
  if (!CheckName(name, "HostRibbonBarAddCategory")) return nullptr;
  // AddContextCategory may refuse and answer null; then nothing is logged and no texts are set.
  RibbonCategory* category = host.ribbon().AddContextCategory(name, context);
  if (category == nullptr) return nullptr;
  category->title = TextOf(title);
  category->caption = TextOf(caption);
  // A missing key tip becomes the empty string.
  category->key_tip = key_tip != nullptr ? key_tip : "";
  host.Event("ribbon category added " + Quote(category->name));
  return ToHandle<ZPD_RibbonCategory>(category->handle);
}

void HostRibbonBarShowCategory(ZPD_RibbonBar bar, int32_t context) {
  Host& host = CurrentHost();
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarShowCategory") == nullptr) return;
  RibbonCategory* first = nullptr;
  // Every category added by a plug-in with this context number is shown, in the ribbon's order;
  // built-in categories and other contexts are neither shown nor hidden.
  for (const auto& category : host.ribbon().categories()) {
    if (!category->added_by_plugin || category->context != context) continue;
    host.ribbon().SetCategoryShown(category.get(), true);
    if (first == nullptr) first = category.get();
  }
  // The first match becomes the active category; with no match, nothing is activated.
  if (first != nullptr) host.ribbon().SetActiveCategory(first);
}

ZPD_RibbonElement HostRibbonBarFindQuickAccessElement(ZPD_RibbonBar bar, int32_t /*reserved1*/,
                                                      int32_t /*reserved2*/, const char* name) {
  // This host's ribbon has no quick-access bar.
  CurrentHost().Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarFindQuickAccessElement");
  // The arguments are still checked so that bad handles or names are reported, yet the answer is
  // always null.
  CheckName(name, "HostRibbonBarFindQuickAccessElement");
  return nullptr;
}

void HostRibbonCategorySetVisible(ZPD_RibbonCategory category_handle, int32_t visible) {
  Host& host = CurrentHost();
  auto* category =
      host.Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory, "HostRibbonCategorySetVisible");
  // Any non-zero value shows the category and zero hides it; unlike HostRibbonBarShowCategory,
  // this does not make it active.
  if (category != nullptr) host.ribbon().SetCategoryShown(category, visible != 0);
}

// ---- Elements

ZPD_RibbonElement HostRibbonElementGetChild(ZPD_RibbonElement element_handle, int32_t index) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonElementGetChild");
  // Out-of-range indices answer null: with 3 children, 0 to 2 are valid and 3 or -1 are not.
  if (element == nullptr || index < 0 || static_cast<size_t>(index) >= element->children.size()) return nullptr;
  return ToHandle<ZPD_RibbonElement>(element->children[static_cast<size_t>(index)]->handle);
}

int32_t HostRibbonElementGetChildCount(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonElementGetChildCount");
  // An unresolved element counts as having no children.
  return element != nullptr ? static_cast<int32_t>(element->children.size()) : 0;
}

void* HostRibbonElementGetClientData(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonElementGetClientData");
  // Reads back what HostRibbonElementSetClientData stored on the element's command.
  return element != nullptr ? element->command.data() : nullptr;
}

void HostRibbonElementSetDropDownProc(ZPD_RibbonElement element_handle, DropDownProc drop_down) {
  // Stores the callback in the command's drop_down slot, like the other procedure setters.
  SetProcedure<RibbonElement>(element_handle, HandleKind::RibbonElement, &UiCommand::drop_down, drop_down,
                              "HostRibbonElementSetDropDownProc");
}

void HostRibbonElementSetKeyTip(ZPD_RibbonElement element_handle, int32_t key_tip) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetKeyTip")) {
    // The number is stored as its decimal digits, copied character by character into key_tip: 12
    // becomes "12" and -5 becomes "-5".
    const std::string digits = std::to_string(key_tip);
    e->key_tip.assign(digits.begin(), digits.end());
  }
}

void HostRibbonElementSetDescription(ZPD_RibbonElement element_handle, const char16_t* description) {
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetDescription")) {
    e->description = TextOf(description);
  }
}

int HostRibbonElementSetStyle(ZPD_RibbonElement element_handle, int32_t style, int32_t a, int32_t b) {
  RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementSetStyle");
  if (e == nullptr) return 0;
  // The style and both extra words are stored unchecked; 1 is answered whenever the element
  // resolves.
  e->style = style;
  e->style_words[0] = a;
  e->style_words[1] = b;
  return 1;
}

void HostRibbonElementOp20(ZPD_RibbonElement element_handle, ZPD_Bitmap image, int32_t /*flag*/, int32_t* out1,
                           int32_t* out2) {
  // Both outputs are optional and are zeroed first, so they read 0 even when the element does not
  // resolve.
  if (out1 != nullptr) *out1 = 0;
  if (out2 != nullptr) *out2 = 0;
  if (RibbonElement* e = ResolveRibbonElement(element_handle, "HostRibbonElementOp20")) {
    // The image goes into second_image; the flag is ignored.
    TakeImageCopy(image, &e->second_image, "HostRibbonElementOp20");
  }
}

void HostRibbonButtonSetWindow(ZPD_RibbonElement button_handle, ZPD_Window window) {
  Host& host = CurrentHost();
  // Only plain buttons take a drop-down window; elements of other kinds fail the resolve.
  RibbonElement* button = ResolveRibbonElementOfKind(button_handle, kRibbonElementButton, "button", "HostRibbonButtonSetWindow");
  if (button == nullptr) return;
  const auto handle = reinterpret_cast<platform::WindowHandle>(window);
  // A null window clears the setting; a non-null one must still be alive on the desktop, or the
  // call reports an error and keeps the old value.
  if (handle != nullptr && !platform::Desktop::Current().IsAlive(handle)) {
    host.Error("HostRibbonButtonSetWindow: no such window");
    return;
  }
  // The window is stored as an integer; the event says whether it was set or cleared.
  button->drop_down_window = reinterpret_cast<uintptr_t>(handle);
  host.Event("ribbon drop-down window " + std::string(handle != nullptr ? "set" : "cleared") + " on " +
             Quote(button->name));
}

// ---- Gallery items with their own pictures

int HostRibbonGalleryAddGroupImage(ZPD_RibbonElement gallery_handle, const char* group, const char16_t* label,
                                   ZPD_Bitmap image, int32_t /*width*/) {
  // Unlike HostRibbonGalleryAddGroup, this needs no strip and ignores the width: each call appends
  // one item that carries its own picture.
  RibbonElement* gallery =
      ResolveGallery(gallery_handle, "HostRibbonGalleryAddGroupImage");
  if (gallery == nullptr || !CheckName(group, "HostRibbonGalleryAddGroupImage")) return 0;
  RibbonItemGroup* target = gallery->FindGroup(group);
  // An unknown group is created on first use with only its name, so it has no label or strip.
  if (target == nullptr) {
    gallery->groups.push_back(RibbonItemGroup{});
    target = &gallery->groups.back();
    target->name = group;
  }
  RibbonGroupItem item;
  item.text = TextOf(label);
  TakeImageCopy(image, &item.image, "HostRibbonGalleryAddGroupImage");
  // Items are appended, so the new item's index is the group's earlier count: the third call on a
  // fresh group makes item 2.
  target->items.push_back(std::move(item));
  return 1;
}

int HostRibbonGallerySetItem(ZPD_RibbonElement gallery_handle, const char* group, int32_t item,
                             const char16_t* text) {
  RibbonGroupItem* found =
      FindItem(ResolveGallery(gallery_handle, "HostRibbonGallerySetItem"), group,
               item, "HostRibbonGallerySetItem");
  if (found == nullptr) return 0;
  // Only the text changes; the item's picture and data stay as they were.
  found->text = TextOf(text);
  return 1;
}

int HostRibbonGallerySetItemData(ZPD_RibbonElement gallery_handle, const char* group, int32_t item, int32_t data) {
  RibbonGroupItem* found =
      FindItem(ResolveGallery(gallery_handle, "HostRibbonGallerySetItemData"), group,
               item, "HostRibbonGallerySetItemData");
  if (found == nullptr) return 0;
  found->data = data;
  return 1;
}

int32_t HostRibbonGalleryGetItemData(ZPD_RibbonElement gallery_handle, const char* group, int32_t item) {
  RibbonGroupItem* found =
      FindItem(ResolveGallery(gallery_handle, "HostRibbonGalleryGetItemData"), group,
               item, "HostRibbonGalleryGetItemData");
  // An unknown group or index also answers 0, so a miss cannot be told apart from stored data of
  // 0.
  return found != nullptr ? found->data : 0;
}

// ---- Colour buttons

ZPD_RibbonElement HostRibbonColorButtonFromElement(ZPD_RibbonElement element_handle) {
  RibbonElement* element = ResolveRibbonElement(element_handle, "HostRibbonColorButtonFromElement");
  // Answers the same handle for a colour button and null for any other kind.
  return element != nullptr && element->kind == kRibbonElementColorButton ? element_handle : nullptr;
}

void HostRibbonColorButtonSetColor(ZPD_RibbonElement button, uint32_t colour) {
  // Only the low 24 bits are kept: 0x80FF0000 is stored as 0xFF0000.
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetColor")) e->color = colour & 0xFFFFFFu;
}

uint32_t HostRibbonColorButtonGetColor(ZPD_RibbonElement button) {
  RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonGetColor");
  return e != nullptr ? e->color : 0;
}

void HostRibbonColorButtonSetColumns(ZPD_RibbonElement button, int32_t columns) {
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetColumns")) {
    // Columns and box size are stored as given, without range checks.
    e->color_setup.columns = columns;
  }
}

void HostRibbonColorButtonSetBoxSize(ZPD_RibbonElement button, int32_t width, int32_t height) {
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetBoxSize")) {
    e->color_setup.box_width = width;
    e->color_setup.box_height = height;
  }
}

void HostRibbonColorButtonSetMainPalette(ZPD_RibbonElement button, const char* name, const char16_t* label,
                                         int32_t /*flag*/) {
  RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetMainPalette");
  if (e == nullptr || !CheckName(name, "HostRibbonColorButtonSetMainPalette")) return;
  auto& palettes = e->color_setup.palettes;
  // The main palette is inserted at the front, and nothing is replaced, so calling this twice
  // leaves both palettes with the newest first.
  palettes.insert(palettes.begin(), {name, TextOf(label)});
}

void HostRibbonColorButtonAddPalette(ZPD_RibbonElement button, const char* name, const char16_t* label,
                                     int32_t /*flag*/) {
  RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonAddPalette");
  if (e == nullptr || !CheckName(name, "HostRibbonColorButtonAddPalette")) return;
  // Further palettes are appended in call order.
  e->color_setup.palettes.emplace_back(name, TextOf(label));
}

void HostRibbonColorButtonSetOtherLabel(ZPD_RibbonElement button, const char* name, const char16_t* label,
                                        int32_t /*flag*/) {
  RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetOtherLabel");
  // The name must be valid but is not stored; only the label is kept.
  if (e == nullptr || !CheckName(name, "HostRibbonColorButtonSetOtherLabel")) return;
  e->color_setup.other_label = TextOf(label);
}

void HostRibbonColorButtonEnableAutomatic(ZPD_RibbonElement button, int32_t enable) {
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonEnableAutomatic")) {
    e->color_setup.automatic = enable != 0;
  }
}

void HostRibbonColorButtonSetup(ZPD_RibbonElement button, const char16_t* automatic, int32_t /*a*/, int32_t /*b*/,
                                const char16_t* /*other*/, int32_t /*c*/, int32_t /*d*/) {
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetup")) {
    // Only the automatic label is kept; the other six arguments are ignored.
    e->color_setup.automatic_label = TextOf(automatic);
  }
}

void HostRibbonColorButtonSetLabels(ZPD_RibbonElement button, const char16_t* more, const char16_t* /*other*/) {
  if (RibbonElement* e = ResolveColorButton(button, "HostRibbonColorButtonSetLabels")) {
    // Only the "more" label is kept; the other label is ignored.
    e->color_setup.more_label = TextOf(more);
  }
}

}  // namespace hostsim::ops
