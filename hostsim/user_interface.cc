/*
 * Builds the classic menus and toolbars as trees of unique_ptr-owned nodes and registers each node
 * in the shared HandleTable, whose owner entry, Host or PlugIn, decides who holds it. The host's
 * elements go straight into menus_ and toolbars_, while plug-in items, buttons and popups start in
 * the loose_ lists and move through InsertItem, InsertButton or SetSubMenu, which take the
 * unique_ptr out of wherever it was. Handles are destroyed apart from the objects: the Release
 * methods drop client data through the host, destroy handles and only then let the unique_ptr go.
 */
#include "hostsim/user_interface.h"

#include <algorithm>

#include "hostsim/host.h"

namespace hostsim {
namespace {

// Finds the element by address; nullptr when this vector does not hold it, which callers use to
// reject an element that was never there or has already been taken.
template <class T>
std::unique_ptr<T> TakeOwned(std::vector<std::unique_ptr<T>>* list, const T* element) {
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == element; });
  if (it == list->end()) return nullptr;
  std::unique_ptr<T> taken = std::move(*it);
  list->erase(it);
  return taken;
}

// An index of -1, or 5 in a three-element list, appends; an index of 1 in that list puts the
// element second.
template <class T>
void InsertAt(std::vector<std::unique_ptr<T>>* list, std::unique_ptr<T> element, int32_t index) {
  const auto at = index < 0 || static_cast<size_t>(index) >= list->size() ? list->end() : list->begin() + index;
  list->insert(at, std::move(element));
}

}  // namespace

ClassicUi::ClassicUi(HandleTable* handles) : handles_(handles) {
  // The static int gives the bar's handle a stable address, shared by every ClassicUi.
  static int menu_bar_object;  // the bar itself holds nothing of its own
  menu_bar_ = handles_->Add(HandleKind::MenuBar, &menu_bar_object, HandleOwner::Host, "menu bar");
}

ClassicUi::~ClassicUi() {
  // Only handles are destroyed here; the unique_ptr members free the objects afterwards, and
  // client data is left to DropHostClientData and the Release methods.
  for (const auto& menu : menus_) DestroyHandles(menu.get());
  for (const auto& toolbar : toolbars_) {
    for (const auto& button : toolbar->buttons) handles_->Destroy(button->handle);
    handles_->Destroy(toolbar->handle);
  }
  for (const auto& item : loose_items_) {
    if (item->sub_menu) DestroyHandles(item->sub_menu.get());
    handles_->Destroy(item->handle);
  }
  for (const auto& button : loose_buttons_) handles_->Destroy(button->handle);
  for (const auto& menu : loose_menus_) DestroyHandles(menu.get());
  handles_->Destroy(menu_bar_);
}

// Recurses through submenus, destroying each item's handle before the handle of the menu holding
// it.
void ClassicUi::DestroyHandles(Menu* menu) {
  for (const auto& item : menu->items) {
    if (item->sub_menu) DestroyHandles(item->sub_menu.get());
    handles_->Destroy(item->handle);
  }
  handles_->Destroy(menu->handle);
}

// False both for a handle the plug-in holds and for one the table no longer knows.
bool ClassicUi::IsHostHeld(uintptr_t handle) const {
  const HandleTable::Entry* entry = handles_->Lookup(handle);
  return entry != nullptr && entry->owner == HandleOwner::Host;
}

// ---- The host's own elements

Menu* ClassicUi::AddMenu(const std::string& name) {
  auto menu = std::make_unique<Menu>();
  menu->name = name;
  menu->handle = handles_->Add(HandleKind::Menu, menu.get(), HandleOwner::Host, "menu " + name);
  menus_.push_back(std::move(menu));
  return menus_.back().get();
}

MenuItem* ClassicUi::AddItem(Menu* menu, const std::string& name, const std::u16string& caption) {
  auto item = std::make_unique<MenuItem>();
  item->name = name;
  item->caption = caption;
  item->menu = menu;
  item->handle = handles_->Add(HandleKind::MenuItem, item.get(), HandleOwner::Host, "menu item " + name);
  menu->items.push_back(std::move(item));
  return menu->items.back().get();
}

Menu* ClassicUi::AddSubMenu(MenuItem* item) {
  // A second call answers the existing submenu and registers no new handle.
  if (!item->sub_menu) {
    item->sub_menu = std::make_unique<Menu>();
    item->sub_menu->name = item->name;
    item->sub_menu->owner_item = item;
    item->sub_menu->handle =
        handles_->Add(HandleKind::Menu, item->sub_menu.get(), HandleOwner::Host, "submenu of " + item->name);
  }
  return item->sub_menu.get();
}

Toolbar* ClassicUi::AddToolbar(const std::string& name) {
  auto toolbar = std::make_unique<Toolbar>();
  toolbar->name = name;
  toolbar->handle = handles_->Add(HandleKind::Toolbar, toolbar.get(), HandleOwner::Host, "toolbar " + name);
  toolbars_.push_back(std::move(toolbar));
  return toolbars_.back().get();
}

ToolButton* ClassicUi::AddButton(Toolbar* toolbar, const std::string& name) {
  auto button = std::make_unique<ToolButton>();
  button->name = name;
  button->toolbar = toolbar;
  button->host_owned = true;
  button->handle = handles_->Add(HandleKind::ToolButton, button.get(), HandleOwner::Host, "toolbar button " + name);
  toolbar->buttons.push_back(std::move(button));
  return toolbar->buttons.back().get();
}

// ---- Elements the plug-in makes

MenuItem* ClassicUi::NewItem(const std::string& name, const std::u16string& caption, bool separator) {
  auto item = std::make_unique<MenuItem>();
  item->name = name;
  item->caption = caption;
  item->separator = separator;
  item->handle = handles_->Add(HandleKind::MenuItem, item.get(), HandleOwner::PlugIn, "menu item " + name);
  loose_items_.push_back(std::move(item));
  return loose_items_.back().get();
}

ToolButton* ClassicUi::NewButton(const std::string& name, bool separator) {
  auto button = std::make_unique<ToolButton>();
  button->name = name;
  button->separator = separator;
  button->handle =
      handles_->Add(HandleKind::ToolButton, button.get(), HandleOwner::PlugIn, "toolbar button " + name);
  loose_buttons_.push_back(std::move(button));
  return loose_buttons_.back().get();
}

Toolbar* ClassicUi::NewToolbar(const std::string& name, const std::u16string& title) {
  auto toolbar = std::make_unique<Toolbar>();
  toolbar->name = name;
  toolbar->title = title;
  toolbar->made_by_plugin = true;
  toolbar->handle = handles_->Add(HandleKind::Toolbar, toolbar.get(), HandleOwner::PlugIn, "toolbar " + name);
  toolbars_.push_back(std::move(toolbar));
  return toolbars_.back().get();
}

Menu* ClassicUi::NewMenu() {
  auto menu = std::make_unique<Menu>();
  menu->made_by_plugin = true;
  menu->handle = handles_->Add(HandleKind::Menu, menu.get(), HandleOwner::PlugIn, "popup menu");
  loose_menus_.push_back(std::move(menu));
  return loose_menus_.back().get();
}

bool ClassicUi::SetSubMenu(Host& host, MenuItem* item, Menu* menu) {
  // Only a popup still in loose_menus_ can be given; a menu of the bar or one already set on an
  // item yields false, with nothing changed.
  std::unique_ptr<Menu> taken = TakeOwned(&loose_menus_, menu);
  if (!taken) return false;
  // The old submenu's items lose their client data and handles here; the old Menu object itself is
  // freed when the assignment below replaces the unique_ptr.
  if (item->sub_menu) {
    for (const auto& sub_item : item->sub_menu->items) DropItemData(host, sub_item.get());
    DestroyHandles(item->sub_menu.get());
  }
  taken->name = item->name;
  taken->owner_item = item;
  item->sub_menu = std::move(taken);
  // Under an item the host holds, the new submenu and its items pass to the host; under a plug-in
  // item they stay the plug-in's.
  if (IsHostHeld(item->handle)) GiveToHost(item);
  return true;
}

// The item, its submenu and the submenu's items pass to the host.
void ClassicUi::GiveToHost(MenuItem* item) {
  handles_->SetOwner(item->handle, HandleOwner::Host);
  if (!item->sub_menu) return;
  handles_->SetOwner(item->sub_menu->handle, HandleOwner::Host);
  // Recursion reaches nested submenus, so the whole tree below the item changes owner.
  for (const auto& sub_item : item->sub_menu->items) GiveToHost(sub_item.get());
}

std::unique_ptr<MenuItem> ClassicUi::Detach(MenuItem* item) {
  // The item's menu pointer decides which vector is searched; the pointer is cleared even when
  // neither held the item.
  std::unique_ptr<MenuItem> taken =
      item->menu != nullptr ? TakeOwned(&item->menu->items, item) : TakeOwned(&loose_items_, item);
  item->menu = nullptr;
  return taken;
}

std::unique_ptr<ToolButton> ClassicUi::Detach(ToolButton* button) {
  std::unique_ptr<ToolButton> taken =
      button->toolbar != nullptr ? TakeOwned(&button->toolbar->buttons, button) : TakeOwned(&loose_buttons_, button);
  button->toolbar = nullptr;
  return taken;
}

void ClassicUi::InsertItem(Menu* menu, MenuItem* item, int32_t index) {
  // Detaching first lets the same call move an item within its own menu, where the index then
  // counts without it: moving a from [a, b, c] to index 2 gives [b, c, a].
  std::unique_ptr<MenuItem> taken = Detach(item);
  if (!taken) return;
  item->menu = menu;
  // A menu of the bar, or the submenu of an item the host holds, is the
  // host's: the item passes to it.
  if (menu->owner_item != nullptr ? IsHostHeld(menu->owner_item->handle) : !menu->made_by_plugin) {
    GiveToHost(item);
  }
  InsertAt(&menu->items, std::move(taken), index);
}

void ClassicUi::InsertButton(Toolbar* toolbar, ToolButton* button, int32_t index) {
  std::unique_ptr<ToolButton> taken = Detach(button);
  if (!taken) return;
  button->toolbar = toolbar;
  // Buttons are judged by the toolbar alone: one inserted into a toolbar from NewToolbar stays the
  // plug-in's.
  if (!toolbar->made_by_plugin) {
    button->host_owned = true;
    handles_->SetOwner(button->handle, HandleOwner::Host);
  }
  InsertAt(&toolbar->buttons, std::move(taken), index);
}

int32_t ClassicUi::IndexOf(const Menu& menu, const MenuItem* item) {
  for (size_t i = 0; i < menu.items.size(); ++i) {
    if (menu.items[i].get() == item) return static_cast<int32_t>(i);
  }
  return -1;
}

Menu* ClassicUi::FindMenu(const std::string& name) const {
  for (const auto& menu : menus_) {
    if (menu->name == name) return menu.get();
  }
  return nullptr;
}

// Plug-in toolbars from NewToolbar live in toolbars_ too, so they are found by name alongside the
// host's; the first of equal names wins.
Toolbar* ClassicUi::FindToolbar(const std::string& name) const {
  for (const auto& toolbar : toolbars_) {
    if (toolbar->name == name) return toolbar.get();
  }
  return nullptr;
}

// ---- Releasing

void ClassicUi::DropItemData(Host& host, MenuItem* item) {
  if (item->sub_menu) {
    // Depth first: the submenu items' data goes before the item's own.
    for (const auto& sub_item : item->sub_menu->items) DropItemData(host, sub_item.get());
  }
  DropClientData(host, &item->command.client_data);
}

void ClassicUi::ReleaseItem(Host& host, MenuItem* item) {
  DropItemData(host, item);
  // Data is dropped before handles are destroyed, and both before Detach, whose discarded result
  // frees the item and its submenu; the pointer must not be used afterwards.
  if (item->sub_menu) DestroyHandles(item->sub_menu.get());
  handles_->Destroy(item->handle);
  Detach(item);
}

void ClassicUi::ReleaseButton(Host& host, ToolButton* button) {
  DropClientData(host, &button->command.client_data);
  handles_->Destroy(button->handle);
  Detach(button);
}

void ClassicUi::ReleaseToolbar(Host& host, Toolbar* toolbar) {
  // The buttons' objects go with the toolbar when TakeOwned's result is discarded below.
  for (const auto& button : toolbar->buttons) {
    DropClientData(host, &button->command.client_data);
    handles_->Destroy(button->handle);
  }
  handles_->Destroy(toolbar->handle);
  TakeOwned(&toolbars_, toolbar);
}

void ClassicUi::DropHostClientData(Host& host) {
  for (const auto& menu : menus_) {
    for (const auto& item : menu->items) {
      // Only items held by the host are visited, but DropItemData then covers their whole submenu
      // trees, whoever owns the items there.
      if (IsHostHeld(item->handle)) DropItemData(host, item.get());
    }
  }
  for (const auto& toolbar : toolbars_) {
    for (const auto& button : toolbar->buttons) {
      if (IsHostHeld(button->handle)) DropClientData(host, &button->command.client_data);
    }
  }
}

}  // namespace hostsim
