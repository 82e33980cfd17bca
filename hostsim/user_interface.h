// The host's classic user interface, shown when it has no ribbon: a menu bar
// of named menus whose items may carry submenus, and named toolbars of
// buttons. The host's own menus, items, toolbars and buttons come from the
// document; the plug-in makes items, toolbars and buttons of its own and
// inserts them. An item or button the plug-in inserts into one of the host's
// menus or toolbars passes to the host; one in a toolbar the plug-in made
// stays the plug-in's, like the toolbar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/handles.h"
#include "hostsim/ui_model.h"

namespace hostsim {

class Host;
struct MenuItem;

struct Menu {
  std::string name;
  std::vector<std::unique_ptr<MenuItem>> items;
  MenuItem* owner_item = nullptr;  // the item whose submenu this is
  uintptr_t handle = 0;
  bool made_by_plugin = false;  // a popup the plug-in made (HostMenuNew)
};

struct MenuItem {
  std::string name;
  std::u16string caption;
  std::u16string description;
  UiImage image;
  bool separator = false;
  UiCommand command;
  std::unique_ptr<Menu> sub_menu;
  Menu* menu = nullptr;  // the menu holding the item; null while in none
  uintptr_t handle = 0;
};

struct Toolbar;

struct ToolButton {
  std::string name;
  std::u16string label;
  std::u16string tooltip;
  UiImage image;
  bool separator = false;
  UiCommand command;
  // The host's own button, or one the plug-in handed to it.
  bool host_owned = false;
  Toolbar* toolbar = nullptr;  // null while in none
  uintptr_t handle = 0;
};

struct Toolbar {
  std::string name;
  std::u16string title;        // as made
  std::u16string shown_title;  // the title it shows, once set
  std::vector<std::unique_ptr<ToolButton>> buttons;
  uintptr_t handle = 0;
  bool shown = false;
  bool made_by_plugin = false;
};

class ClassicUi {
 public:
  explicit ClassicUi(HandleTable* handles);
  ~ClassicUi();
  ClassicUi(const ClassicUi&) = delete;
  ClassicUi& operator=(const ClassicUi&) = delete;

  uintptr_t menu_bar() const { return menu_bar_; }

  // ---- The host's own elements
  Menu* AddMenu(const std::string& name);
  MenuItem* AddItem(Menu* menu, const std::string& name, const std::u16string& caption = u"");
  // Gives the item a submenu (or answers the one it has).
  Menu* AddSubMenu(MenuItem* item);
  Toolbar* AddToolbar(const std::string& name);
  ToolButton* AddButton(Toolbar* toolbar, const std::string& name);

  // ---- Elements the plug-in makes: its own, in no menu or toolbar yet
  // (toolbars hidden), until it inserts or releases them.
  MenuItem* NewItem(const std::string& name, const std::u16string& caption, bool separator);
  ToolButton* NewButton(const std::string& name, bool separator);
  Toolbar* NewToolbar(const std::string& name, const std::u16string& title);
  // An empty popup menu, the plug-in's until it is given to an item.
  Menu* NewMenu();
  // Makes the popup the item's submenu; a submenu the item had is freed with
  // its items. False when the menu is not a loose popup.
  bool SetSubMenu(Host& host, MenuItem* item, Menu* menu);

  // Inserts at the index (negative or past the end: last), taking the item
  // or button out of wherever it was. Into the host's menus and toolbars it
  // passes to the host.
  void InsertItem(Menu* menu, MenuItem* item, int32_t index);
  void InsertButton(Toolbar* toolbar, ToolButton* button, int32_t index);
  // The item's index in the menu, -1 when it is not there.
  static int32_t IndexOf(const Menu& menu, const MenuItem* item);

  Menu* FindMenu(const std::string& name) const;
  Toolbar* FindToolbar(const std::string& name) const;
  const std::vector<std::unique_ptr<Menu>>& menus() const { return menus_; }
  const std::vector<std::unique_ptr<Toolbar>>& toolbars() const { return toolbars_; }

  // Take the element out of its container and free it, with what it holds;
  // their client data is let go through the host.
  void ReleaseItem(Host& host, MenuItem* item);
  void ReleaseButton(Host& host, ToolButton* button);
  void ReleaseToolbar(Host& host, Toolbar* toolbar);
  // The host closing: lets go of the client data of every element it holds.
  void DropHostClientData(Host& host);

 private:
  void DestroyHandles(Menu* menu);
  bool IsHostHeld(uintptr_t handle) const;
  std::unique_ptr<MenuItem> Detach(MenuItem* item);
  std::unique_ptr<ToolButton> Detach(ToolButton* button);
  void DropItemData(Host& host, MenuItem* item);
  void GiveToHost(MenuItem* item);

  HandleTable* handles_;
  uintptr_t menu_bar_ = 0;
  std::vector<std::unique_ptr<Menu>> menus_;
  std::vector<std::unique_ptr<Toolbar>> toolbars_;
  std::vector<std::unique_ptr<MenuItem>> loose_items_;
  std::vector<std::unique_ptr<ToolButton>> loose_buttons_;
  std::vector<std::unique_ptr<Menu>> loose_menus_;
};

}  // namespace hostsim
