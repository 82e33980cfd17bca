// Host operations of the classic menus and toolbars, message boxes, the
// property panel, host strings and bitmaps.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/property_pane.h"
#include "platform/unicode.h"

namespace hostsim::ops {

// Three cases. A bitmap owned by a bitmap device is refused. One the plug-in created is destroyed
// as a plug-in object. Any other goes through the handle table.
void HostBitmapDestroy(ZPD_Bitmap bitmap) {
  Host& host = CurrentHost();
  auto* target = host.Resolve<HostBitmap>(bitmap, HandleKind::Bitmap, "HostBitmapDestroy");
  if (target == nullptr) return;
  if (target->surface != nullptr) {
    host.Error("HostBitmapDestroy: the bitmap of a bitmap device goes with its device");
  } else if (host.FindPlugInObject(FromHandle(bitmap)) != nullptr) {
    host.DestroyPlugInObject(FromHandle(bitmap));
  } else {
    host.handles().Destroy(FromHandle(bitmap));
  }
}

void HostToolButtonRelease(ZPD_ToolButton button_handle) {
  Host& host = CurrentHost();
  ToolButton* button = host.Resolve<ToolButton>(button_handle, HandleKind::ToolButton, "HostToolButtonRelease");
  if (button == nullptr) return;
  // The event is logged before ReleaseButton gets the button, so the name is read while the button
  // is still resolved.
  host.Event("toolbar button released " + Quote(button->name));
  host.classic_ui().ReleaseButton(host, button);
}

void HostToolbarRelease(ZPD_Toolbar toolbar_handle) {
  Host& host = CurrentHost();
  Toolbar* toolbar = host.Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarRelease");
  if (toolbar == nullptr) return;
  // Logged before the release for the same reason as the button: the name is read first.
  host.Event("toolbar released " + Quote(toolbar->name));
  host.classic_ui().ReleaseToolbar(host, toolbar);
}

int32_t HostToolbarCountButtons(ZPD_Toolbar toolbar_handle) {
  Toolbar* toolbar = CurrentHost().Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarCountButtons");
  return toolbar != nullptr ? static_cast<int32_t>(toolbar->buttons.size()) : 0;
}

ZPD_ToolButton HostToolbarGetButton(ZPD_Toolbar toolbar_handle, int32_t index) {
  Toolbar* toolbar = CurrentHost().Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarGetButton");
  // An index outside 0 to size-1 gives null, with no error.
  if (toolbar == nullptr || index < 0 || static_cast<size_t>(index) >= toolbar->buttons.size()) return nullptr;
  return ToHandle<ZPD_ToolButton>(toolbar->buttons[static_cast<size_t>(index)]->handle);
}

ZPD_Menu HostMenuBarFindMenu(ZPD_MenuBar bar, const char* name) {
  Host& host = CurrentHost();
  // The bar handle is only checked for its kind. The menu itself is searched among the host's
  // classic menus as a whole.
  if (host.Resolve<void>(bar, HandleKind::MenuBar, "HostMenuBarFindMenu") == nullptr) return nullptr;
  if (!CheckName(name, "HostMenuBarFindMenu")) return nullptr;
  Menu* menu = host.classic_ui().FindMenu(name);
  return menu != nullptr ? ToHandle<ZPD_Menu>(menu->handle) : nullptr;
}

ZPD_MenuItem HostMenuFindItem(ZPD_Menu menu_handle, const char* name) {
  Menu* menu = CurrentHost().Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuFindItem");
  // Returns the first item whose name matches exactly; a name no item has gives null.
  if (menu == nullptr || !CheckName(name, "HostMenuFindItem")) return nullptr;
  for (const auto& item : menu->items) {
    if (item->name == name) return ToHandle<ZPD_MenuItem>(item->handle);
  }
  return nullptr;
}

int32_t HostMenuCountItems(ZPD_Menu menu_handle) {
  Menu* menu = CurrentHost().Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuCountItems");
  return menu != nullptr ? static_cast<int32_t>(menu->items.size()) : 0;
}

ZPD_MenuItem HostMenuGetItem(ZPD_Menu menu_handle, int32_t index) {
  Menu* menu = CurrentHost().Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuGetItem");
  if (menu == nullptr || index < 0 || static_cast<size_t>(index) >= menu->items.size()) return nullptr;
  return ToHandle<ZPD_MenuItem>(menu->items[static_cast<size_t>(index)]->handle);
}

void HostMenuItemRelease(ZPD_MenuItem item_handle) {
  Host& host = CurrentHost();
  MenuItem* item = host.Resolve<MenuItem>(item_handle, HandleKind::MenuItem, "HostMenuItemRelease");
  if (item == nullptr) return;
  host.Event("menu item released " + Quote(item->name));
  host.classic_ui().ReleaseItem(host, item);
}

ZPD_Menu HostMenuItemGetSubMenu(ZPD_MenuItem item_handle) {
  MenuItem* item = CurrentHost().Resolve<MenuItem>(item_handle, HandleKind::MenuItem, "HostMenuItemGetSubMenu");
  // An item without a submenu gives null.
  return item != nullptr && item->sub_menu ? ToHandle<ZPD_Menu>(item->sub_menu->handle) : nullptr;
}

int32_t HostUIMessageBox(const char16_t* text, uint32_t type, const char16_t* caption, uint32_t /*help_id*/,
                         ZPD_Window /*owner*/) {
  Host& host = CurrentHost();
  std::string error;
  // The help id and owner window are ignored, and a null text or caption is treated as empty.
  std::u16string body = text != nullptr ? text : u"";
  // The UTF-8 copy for the event log is made now, because body is moved into Show on the next
  // line.
  const std::string shown = platform::Utf8FromUtf16(body);
  const int32_t answer = host.message_boxes().Show(std::move(body), caption != nullptr ? caption : u"", type, &error);
  // A failure is reported, yet the answer Show returned is still logged and returned.
  if (!error.empty()) host.Error("HostUIMessageBox: " + error);
  host.Event("message box " + Quote(shown) + " answered " + std::to_string(answer));
  return answer;
}

int HostWideStringSet(ZPD_WideString string_handle, const char16_t* text) {
  Host& host = CurrentHost();
  auto* string = host.Resolve<WideStringObject>(string_handle, HandleKind::WideString, "HostWideStringSet");
  if (string == nullptr) return 0;
  string->text = text != nullptr ? text : u"";
  return 1;
}

int HostByteStringArrayAdd(ZPD_ByteStringArray array_handle, const char* bytes, int32_t length) {
  Host& host = CurrentHost();
  auto* array =
      host.Resolve<ByteStringArrayObject>(array_handle, HandleKind::ByteStringArray, "HostByteStringArrayAdd");
  if (array == nullptr) return 0;
  // Rejects a negative length, or a positive one with no buffer. A null buffer with length 0 adds
  // an empty entry.
  if (length < 0 || (bytes == nullptr && length > 0)) {
    host.Error("HostByteStringArrayAdd: " + std::to_string(length) + " bytes from " +
               (bytes != nullptr ? "a buffer" : "no buffer"));
    return 0;
  }
  // Exactly length bytes are copied, so zero bytes inside the buffer are kept.
  array->items.emplace_back(bytes != nullptr ? bytes : "", static_cast<size_t>(length));
  return 1;
}

ZPD_PropertyPanel HostPropertyPanelGet() {
  PropertyPanel* panel = CurrentHost().property_panel();
  // Null when the host has no property panel.
  return panel != nullptr ? ToHandle<ZPD_PropertyPanel>(panel->handle) : nullptr;
}

int HostPropertyPanelRegisterProvider(ZPD_PropertyPanel panel_handle, int32_t provider_id, int32_t flags,
                                      const PropertyProviderCallbacks* provider,
                                      const PropertyProviderRelease* release) {
  Host& host = CurrentHost();
  auto* panel =
      host.Resolve<PropertyPanel>(panel_handle, HandleKind::PropertyPanel, "HostPropertyPanelRegisterProvider");
  if (panel == nullptr) return 0;
  PropertyProvider entry;
  entry.id = provider_id;
  entry.flags = flags;
  // Both records are copied before the duplicate check, so a malformed record fails first with its
  // own error.
  if (!CopyRecord(provider, &entry.callbacks, "HostPropertyPanelRegisterProvider")) return 0;
  if (!CopyRecord(release, &entry.release, "HostPropertyPanelRegisterProvider")) return 0;
  // Ids must be unique per panel. A second registration of an id is refused, and the first one
  // stays.
  for (const PropertyProvider& existing : panel->providers) {
    if (existing.id == provider_id) {
      host.Error("HostPropertyPanelRegisterProvider: provider " + std::to_string(provider_id) +
                 " is registered already");
      return 0;
    }
  }
  panel->providers.push_back(entry);
  host.Event("property provider " + std::to_string(provider_id) + " registered (" +
             std::to_string(sizeof(PropertyProviderCallbacks) / sizeof(void*)) + " words)");
  return 1;
}

int HostPropertyPanelAddPage(ZPD_PropertyPanel panel_handle, const PropertyPageCallbacks* page) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<PropertyPanel>(panel_handle, HandleKind::PropertyPanel, "HostPropertyPanelAddPage");
  if (panel == nullptr) return 0;
  PropertyPageCallbacks copy;
  if (!CopyRecord(page, &copy, "HostPropertyPanelAddPage")) return 0;
  // The page is stored before GetId is called, so it stays added whatever the callback writes.
  panel->pages.push_back(copy);
  // The panel knows a page by the id it gives.
  const uintptr_t id = host.NewWideString();
  host.CallPlugIn(copy.GetId, copy.owner, ToHandle<ZPD_WideString>(id));
  host.Event("property page added " + Quote(platform::Utf8FromUtf16(*host.WideStringText(id))));
  host.DeleteHostString(id);
  return 1;
}

// ---- Wide-string arrays the plug-in makes

ZPD_WideStringArray HostWideStringArrayNew() {
  auto array = std::make_unique<WideStringArray>();
  // Taken before the move for the same reason as in HostByteStringFromWide: it points into the
  // object the host now owns.
  WideStringArray* target = array.get();
  return ToHandle<ZPD_WideStringArray>(
      CurrentHost().AddPlugInObject(HandleKind::WideStringArray, std::move(array), target, "wide-string array"));
}

int HostWideStringArrayAdd(ZPD_WideStringArray array_handle, const char16_t* text) {
  auto* array = CurrentHost().Resolve<WideStringArray>(array_handle, HandleKind::WideStringArray,
                                                       "HostWideStringArrayAdd");
  if (array == nullptr) return 0;
  // A null text adds an empty string, so the item count still grows by one.
  array->items.emplace_back(text != nullptr ? text : u"");
  return 1;
}

void HostWideStringArrayDestroy(ZPD_WideStringArray array_handle) {
  Host& host = CurrentHost();
  // Destroys the array only when the handle resolves as a wide-string array. A handle of another
  // kind is reported by Resolve and left alone.
  if (host.Resolve<WideStringArray>(array_handle, HandleKind::WideStringArray, "HostWideStringArrayDestroy")) {
    host.DestroyPlugInObject(FromHandle(array_handle));
  }
}

}  // namespace hostsim::ops

namespace hostsim::ops {

int HostPropertyPanelIsVisible(ZPD_PropertyPanel panel_handle) {
  auto* panel =
      CurrentHost().Resolve<PropertyPanel>(panel_handle, HandleKind::PropertyPanel, "HostPropertyPanelIsVisible");
  return panel != nullptr && panel->visible ? 1 : 0;
}

void HostPropertyPanelRefresh(ZPD_PropertyPanel panel_handle, int32_t provider_id) {
  Host& host = CurrentHost();
  auto* panel = host.Resolve<PropertyPanel>(panel_handle, HandleKind::PropertyPanel, "HostPropertyPanelRefresh");
  if (panel == nullptr) return;
  // Every refresh is recorded by provider id, even when the provider has nothing to show.
  panel->refreshes.push_back(provider_id);
  // The panel asks the provider what to show, as it does on every refresh.
  PanelContents shown;
  // The shown contents are replaced only when the query succeeds; otherwise the previous contents
  // stay.
  if (host.QueryProvider(provider_id, &shown)) panel->shown = std::move(shown);
  // A shown pane offers its pages again and refreshes the one in front.
  RefreshPropertyPane(host, provider_id);
}

// ---- Ribbon and format bar

ZPD_RibbonBar HostAppGetRibbonBar() {
  Host& host = CurrentHost();
  // A ribbon bar exists only in ribbon mode; in any other mode this gives null.
  return host.options().ui == UserInterfaceMode::Ribbon ? ToHandle<ZPD_RibbonBar>(host.ribbon().bar_handle()) : nullptr;
}

ZPD_RibbonCategory HostRibbonBarGetActiveCategory(ZPD_RibbonBar bar) {
  Host& host = CurrentHost();
  // The bar handle is only validated. The active category is read from the host's single ribbon.
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarGetActiveCategory") == nullptr) return nullptr;
  RibbonCategory* category = host.ribbon().active_category();
  return category != nullptr ? ToHandle<ZPD_RibbonCategory>(category->handle) : nullptr;
}

void HostRibbonBarSetActiveCategory(ZPD_RibbonBar bar, ZPD_RibbonCategory category_handle) {
  Host& host = CurrentHost();
  if (host.Resolve<Ribbon>(bar, HandleKind::RibbonBar, "HostRibbonBarSetActiveCategory") == nullptr) return;
  auto* category =
      host.Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory, "HostRibbonBarSetActiveCategory");
  // An unresolved category leaves the active one unchanged.
  if (category != nullptr) host.ribbon().SetActiveCategory(category);
}

ZPD_FormatBar HostFormatBarGet() {
  Host& host = CurrentHost();
  if (host.options().format_bar == FormatBarPresence::Absent) return nullptr;
  return ToHandle<ZPD_FormatBar>(host.ribbon().format_bar().handle);
}

// The flag is ignored, and any nonzero show value shows the bar.
int HostFormatBarShow(ZPD_FormatBar bar, int show, int /*flag*/) {
  Host& host = CurrentHost();
  if (host.Resolve<FormatBar>(bar, HandleKind::FormatBar, "HostFormatBarShow") == nullptr) return 0;
  host.ribbon().ShowFormatBar(show != 0);
  return 1;
}

void HostFormatBarSetTitle(ZPD_FormatBar bar_handle, const char16_t* title, int /*flag*/) {
  auto* bar = CurrentHost().Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarSetTitle");
  if (bar != nullptr) bar->title = title != nullptr ? title : u"";
}

int HostFormatBarRegisterClient(ZPD_FormatBar bar_handle, const FormatBarCallbacks* client) {
  Host& host = CurrentHost();
  auto* bar = host.Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarRegisterClient");
  // The copied record replaces any client registered before.
  if (bar == nullptr || !CopyRecord(client, &bar->client, "HostFormatBarRegisterClient")) return 0;
  host.Event("format bar client registered");
  return 1;
}

void HostFormatBarSetFontListStrings(ZPD_FormatBar bar_handle, ZPD_WideStringArray names) {
  Host& host = CurrentHost();
  auto* bar = host.Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarSetFontListStrings");
  auto* array = host.Resolve<WideStringArray>(names, HandleKind::WideStringArray, "HostFormatBarSetFontListStrings");
  // The strings are copied, so later additions to the array do not reach the bar's list.
  if (bar != nullptr && array != nullptr) bar->font_list = array->items;
}

ZPD_OpacityControl HostOpacityControlGet() {
  // Unlike the format bar, this is not gated by any option: the handle is always returned.
  return ToHandle<ZPD_OpacityControl>(CurrentHost().ribbon().opacity_control().handle);
}

int HostOpacityControlRegisterClient(ZPD_OpacityControl control_handle, const OpacityControlCallbacks* client) {
  Host& host = CurrentHost();
  auto* control =
      host.Resolve<OpacityControl>(control_handle, HandleKind::OpacityControl, "HostOpacityControlRegisterClient");
  if (control == nullptr || !CopyRecord(client, &control->client, "HostOpacityControlRegisterClient")) return 0;
  host.Event("opacity control client registered");
  return 1;
}

void HostFormatBarActivate(ZPD_FormatBar bar, int /*flag*/) {
  Host& host = CurrentHost();
  if (host.Resolve<FormatBar>(bar, HandleKind::FormatBar, "HostFormatBarActivate") != nullptr) {
    host.ribbon().ActivateFormatBar();
  }
}

}  // namespace hostsim::ops
