// Host operations on the classic menus and toolbars that the plug-in adds to:
// items and buttons it makes, their procedures, client data and pictures.
#include "hostsim/ops.h"
#include "hostsim/ops_ui.h"

namespace hostsim::ops {
namespace {

// Resolves a menu-item handle for op, giving null for a handle that is not a menu item.
MenuItem* ResolveItem(ZPD_MenuItem item, const char* op) {
  return CurrentHost().Resolve<MenuItem>(item, HandleKind::MenuItem, op);
}

// Resolves a tool-button handle for op, giving null for a handle that is not a button.
ToolButton* ResolveButton(ZPD_ToolButton button, const char* op) {
  return CurrentHost().Resolve<ToolButton>(button, HandleKind::ToolButton, op);
}

// Shows or hides the toolbar, the event naming what was done.
void SetToolbarShown(ZPD_Toolbar toolbar_handle, bool shown, const char* op, const char* done) {
  // Show, hide and activate all set the same flag, so activating is showing with a different
  // event; an unknown handle changes nothing.
  Host& host = CurrentHost();
  Toolbar* toolbar = host.Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, op);
  if (toolbar == nullptr) return;
  toolbar->shown = shown;
  host.Event(std::string("toolbar ") + done + " " + Quote(toolbar->name));
}

}  // namespace

// ---- Menus and menu items

ZPD_MenuItem HostMenuItemNew(const char* name, const char16_t* caption, ZPD_Bitmap image, int32_t separator,
                             int32_t /*reserved*/) {
  Host& host = CurrentHost();
  if (!CheckName(name, "HostMenuItemNew")) return nullptr;
  // The item is made before the image is copied, so a bad image still leaves the item made and its
  // handle returned.
  MenuItem* item = host.classic_ui().NewItem(name, TextOf(caption), separator != 0);
  TakeImageCopy(image, &item->image, "HostMenuItemNew");
  return ToHandle<ZPD_MenuItem>(item->handle);
}

ZPD_Menu HostMenuNew() { return ToHandle<ZPD_Menu>(CurrentHost().classic_ui().NewMenu()->handle); }

void HostMenuItemSetDescription(ZPD_MenuItem item_handle, const char16_t* description) {
  if (MenuItem* item = ResolveItem(item_handle, "HostMenuItemSetDescription")) item->description = TextOf(description);
}

void HostMenuItemSetSubMenu(ZPD_MenuItem item_handle, ZPD_Menu menu_handle) {
  Host& host = CurrentHost();
  MenuItem* item = ResolveItem(item_handle, "HostMenuItemSetSubMenu");
  Menu* menu = host.Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuItemSetSubMenu");
  if (item == nullptr || menu == nullptr) return;
  // SetSubMenu decides the rule; a refusal is only reported, and the call returns nothing either
  // way.
  if (!host.classic_ui().SetSubMenu(host, item, menu)) {
    host.Error("HostMenuItemSetSubMenu: the menu is not a popup of the plug-in's that no item holds");
  }
}

int HostMenuInsertItem(ZPD_Menu menu_handle, ZPD_MenuItem item_handle, int32_t index) {
  Host& host = CurrentHost();
  Menu* menu = host.Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuInsertItem");
  MenuItem* item = ResolveItem(item_handle, "HostMenuInsertItem");
  if (menu == nullptr || item == nullptr) return 0;
  // Walks from the target menu up through the items that own each menu; meeting the item being
  // inserted means the menu lies in that item's own submenu tree. With item A owning submenu M,
  // and item B in M owning submenu N, inserting A into N climbs from N to B, from B to M and from
  // M to A, and is refused.
  for (const Menu* m = menu; m != nullptr && m->owner_item != nullptr; m = m->owner_item->menu) {
    if (m->owner_item == item) {
      host.Error("HostMenuInsertItem: an item cannot go into its own submenu");
      return 0;
    }
  }
  host.classic_ui().InsertItem(menu, item, index);
  // The index in the event is read back after the insert, so it is where the item ended up, not
  // the index asked for.
  host.Event("menu item inserted " + Quote(item->name) + " into " + Quote(menu->name) + " at " +
             std::to_string(ClassicUi::IndexOf(*menu, item)));
  return 1;
}

int32_t HostMenuGetItemIndex(ZPD_Menu menu_handle, ZPD_MenuItem item_handle) {
  // The menu is resolved first, so a bad menu handle gives -1 even with a null item.
  Menu* menu = CurrentHost().Resolve<Menu>(menu_handle, HandleKind::Menu, "HostMenuGetItemIndex");
  // A null item (a lookup that found nothing) is in no menu.
  if (menu == nullptr || item_handle == nullptr) return -1;
  MenuItem* item = ResolveItem(item_handle, "HostMenuGetItemIndex");
  return item != nullptr ? ClassicUi::IndexOf(*menu, item) : -1;
}

void HostMenuItemSetExecuteProc(ZPD_MenuItem item_handle, ExecuteProc execute) {
  // The member pointer picks which of the item's command procedures is set.
  SetProcedure<MenuItem>(item_handle, HandleKind::MenuItem, &UiCommand::execute, execute, "HostMenuItemSetExecuteProc");
}

void HostMenuItemSetEnabledProc(ZPD_MenuItem item_handle, StateProc enabled) {
  SetProcedure<MenuItem>(item_handle, HandleKind::MenuItem, &UiCommand::enabled, enabled, "HostMenuItemSetEnabledProc");
}

void HostMenuItemSetCheckedProc(ZPD_MenuItem item_handle, StateProc checked) {
  SetProcedure<MenuItem>(item_handle, HandleKind::MenuItem, &UiCommand::checked, checked, "HostMenuItemSetCheckedProc");
}

void HostMenuItemSetClientData(ZPD_MenuItem item_handle, void* data, FreeProc free) {
  if (MenuItem* item = ResolveItem(item_handle, "HostMenuItemSetClientData")) {
    // The data and its free procedure are handed to the command together.
    SetCommandData(&item->command, data, free);
  }
}

// ---- Toolbars and their buttons

ZPD_Toolbar HostToolbarNew(const char* name, const char16_t* title) {
  Host& host = CurrentHost();
  // The name is checked before the duplicate lookup, so a null name never reaches FindToolbar.
  if (!CheckName(name, "HostToolbarNew")) return nullptr;
  // A name the host already shows is refused.
  if (host.classic_ui().FindToolbar(name) != nullptr) return nullptr;
  // The new toolbar joins the list that HostAppCountToolbars and HostAppGetToolbar index.
  Toolbar* toolbar = host.classic_ui().NewToolbar(name, TextOf(title));
  host.Event("toolbar made " + Quote(toolbar->name));
  return ToHandle<ZPD_Toolbar>(toolbar->handle);
}

void HostToolbarSetTitle(ZPD_Toolbar toolbar_handle, const char16_t* title) {
  Toolbar* toolbar = CurrentHost().Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarSetTitle");
  // Only the shown title changes; the name used for lookups stays as it was made.
  if (toolbar != nullptr) toolbar->shown_title = TextOf(title);
}

ZPD_ToolButton HostToolbarFindButton(ZPD_Toolbar toolbar_handle, const char* name) {
  Toolbar* toolbar = CurrentHost().Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarFindButton");
  if (toolbar == nullptr || !CheckName(name, "HostToolbarFindButton")) return nullptr;
  // Buttons are matched by exact name, and the first match wins; a name not on the toolbar gives
  // null.
  for (const auto& button : toolbar->buttons) {
    if (button->name == name) return ToHandle<ZPD_ToolButton>(button->handle);
  }
  return nullptr;
}

int HostToolbarInsertButton(ZPD_Toolbar toolbar_handle, ZPD_ToolButton button_handle, int32_t position) {
  Host& host = CurrentHost();
  Toolbar* toolbar = host.Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarInsertButton");
  ToolButton* button = ResolveButton(button_handle, "HostToolbarInsertButton");
  if (toolbar == nullptr || button == nullptr) return 0;
  // The event does not report the position, which InsertButton settles.
  host.classic_ui().InsertButton(toolbar, button, position);
  host.Event("toolbar button inserted " + Quote(button->name) + " into " + Quote(toolbar->name));
  return 1;
}

ZPD_ToolButton HostToolButtonNew(const char* name, int32_t separator) {
  if (!CheckName(name, "HostToolButtonNew")) return nullptr;
  // A separator button is still named and its name checked like any other.
  return ToHandle<ZPD_ToolButton>(CurrentHost().classic_ui().NewButton(name, separator != 0)->handle);
}

void HostToolButtonSetLabel(ZPD_ToolButton button_handle, const char16_t* label) {
  if (ToolButton* button = ResolveButton(button_handle, "HostToolButtonSetLabel")) button->label = TextOf(label);
}

void HostToolButtonSetTooltip(ZPD_ToolButton button_handle, const char16_t* tooltip) {
  if (ToolButton* button = ResolveButton(button_handle, "HostToolButtonSetTooltip")) {
    button->tooltip = TextOf(tooltip);
  }
}

// The flags argument is ignored; the image is copied as for menu items.
void HostToolButtonSetImage(ZPD_ToolButton button_handle, ZPD_Bitmap image, int32_t /*flags*/) {
  if (ToolButton* button = ResolveButton(button_handle, "HostToolButtonSetImage")) {
    TakeImageCopy(image, &button->image, "HostToolButtonSetImage");
  }
}

int HostToolButtonIsHostOwned(ZPD_ToolButton button_handle) {
  ToolButton* button = ResolveButton(button_handle, "HostToolButtonIsHostOwned");
  // A bad handle reads as not host-owned.
  return button != nullptr && button->host_owned ? 1 : 0;
}

void HostToolButtonSetExecuteProc(ZPD_ToolButton button_handle, ExecuteProc execute) {
  // Drop-down procedures exist for buttons only; menu items take execute, enabled and checked.
  SetProcedure<ToolButton>(button_handle, HandleKind::ToolButton, &UiCommand::execute, execute, "HostToolButtonSetExecuteProc");
}

void HostToolButtonSetEnabledProc(ZPD_ToolButton button_handle, StateProc enabled) {
  SetProcedure<ToolButton>(button_handle, HandleKind::ToolButton, &UiCommand::enabled, enabled, "HostToolButtonSetEnabledProc");
}

void HostToolButtonSetCheckedProc(ZPD_ToolButton button_handle, StateProc checked) {
  SetProcedure<ToolButton>(button_handle, HandleKind::ToolButton, &UiCommand::checked, checked, "HostToolButtonSetCheckedProc");
}

void HostToolButtonSetDropDownProc(ZPD_ToolButton button_handle, DropDownProc drop_down) {
  SetProcedure<ToolButton>(button_handle, HandleKind::ToolButton, &UiCommand::drop_down, drop_down,
                           "HostToolButtonSetDropDownProc");
}

void HostToolButtonSetClientData(ZPD_ToolButton button_handle, void* data, FreeProc free) {
  if (ToolButton* button = ResolveButton(button_handle, "HostToolButtonSetClientData")) {
    SetCommandData(&button->command, data, free);
  }
}

}  // namespace hostsim::ops

namespace hostsim::ops {

// ---- The toolbars as a whole, and what the plug-in handed over

int32_t HostAppCountToolbars() {
  Host& host = CurrentHost();
  // Outside classic mode the host reports no toolbars, even ones the plug-in made.
  if (host.options().ui != UserInterfaceMode::Classic) return 0;
  return static_cast<int32_t>(host.classic_ui().toolbars().size());
}

ZPD_Toolbar HostAppGetToolbar(int32_t index) {
  Host& host = CurrentHost();
  // The list is read before the mode check, but nothing is indexed outside classic mode.
  const auto& toolbars = host.classic_ui().toolbars();
  if (host.options().ui != UserInterfaceMode::Classic || index < 0 || static_cast<size_t>(index) >= toolbars.size()) {
    return nullptr;
  }
  return ToHandle<ZPD_Toolbar>(toolbars[static_cast<size_t>(index)]->handle);
}

int HostToolbarIsVisible(ZPD_Toolbar toolbar_handle) {
  Toolbar* toolbar = CurrentHost().Resolve<Toolbar>(toolbar_handle, HandleKind::Toolbar, "HostToolbarIsVisible");
  // A bad handle reads as hidden.
  return toolbar != nullptr && toolbar->shown ? 1 : 0;
}

void HostToolbarShow(ZPD_Toolbar toolbar_handle) {
  // Hiding and showing keep the buttons and handles; only the flag changes.
  SetToolbarShown(toolbar_handle, true, "HostToolbarShow", "shown");
}

void HostToolbarHide(ZPD_Toolbar toolbar_handle) {
  SetToolbarShown(toolbar_handle, false, "HostToolbarHide", "hidden");
}

void HostToolbarActivate(ZPD_Toolbar toolbar_handle) {
  // Activating only shows the toolbar; the event names it activated.
  SetToolbarShown(toolbar_handle, true, "HostToolbarActivate", "activated");
}

void* HostToolButtonGetClientData(ZPD_ToolButton button_handle) {
  ToolButton* button = ResolveButton(button_handle, "HostToolButtonGetClientData");
  // A bad handle and a button without data both give null.
  return button != nullptr ? button->command.data() : nullptr;
}

void* HostMenuItemGetClientData(ZPD_MenuItem item_handle) {
  MenuItem* item = ResolveItem(item_handle, "HostMenuItemGetClientData");
  // As for buttons, a bad handle gives null.
  return item != nullptr ? item->command.data() : nullptr;
}

// This host has no frame window of its own: the front document's view window
// stands for it.
ZPD_Window HostAppGetMainWindowInfo() {
  Host& host = CurrentHost();
  // Null when no document is active or it has no current view; the window value is passed through
  // as the handle.
  DocView* view = host.active_document() != nullptr ? host.active_document()->current_view() : nullptr;
  return view != nullptr ? reinterpret_cast<ZPD_Window>(view->window()) : nullptr;
}

}  // namespace hostsim::ops
