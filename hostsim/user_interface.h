// The host's classic user interface, shown when it has no ribbon: a menu bar
// of named menus whose items may carry submenus, and named toolbars.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/handles.h"

namespace hostsim {

struct MenuItem;

struct Menu {
  std::string name;
  std::vector<std::unique_ptr<MenuItem>> items;
  MenuItem* owner_item = nullptr;  // the item whose submenu this is
  uintptr_t handle = 0;
};

struct MenuItem {
  std::string name;
  std::u16string caption;
  std::unique_ptr<Menu> sub_menu;
  Menu* menu = nullptr;  // the menu holding the item
  uintptr_t handle = 0;
};

struct Toolbar;

struct ToolButton {
  std::string name;
  Toolbar* toolbar = nullptr;
  uintptr_t handle = 0;
};

struct Toolbar {
  std::string name;
  std::vector<std::unique_ptr<ToolButton>> buttons;
  uintptr_t handle = 0;
  bool shown = false;
};

class ClassicUi {
 public:
  explicit ClassicUi(HandleTable* handles);
  ~ClassicUi();
  ClassicUi(const ClassicUi&) = delete;
  ClassicUi& operator=(const ClassicUi&) = delete;

  uintptr_t menu_bar() const { return menu_bar_; }
  Menu* AddMenu(const std::string& name);
  MenuItem* AddItem(Menu* menu, const std::string& name, const std::u16string& caption = u"");
  // Gives the item a submenu (or answers the one it has).
  Menu* AddSubMenu(MenuItem* item);
  Toolbar* AddToolbar(const std::string& name);
  ToolButton* AddButton(Toolbar* toolbar, const std::string& name);

  Menu* FindMenu(const std::string& name) const;
  Toolbar* FindToolbar(const std::string& name) const;
  const std::vector<std::unique_ptr<Menu>>& menus() const { return menus_; }
  const std::vector<std::unique_ptr<Toolbar>>& toolbars() const { return toolbars_; }

  // Take the element out of its container and free it, with what it holds.
  void ReleaseItem(MenuItem* item);
  void ReleaseButton(ToolButton* button);
  void ReleaseToolbar(Toolbar* toolbar);

 private:
  void DestroyHandles(Menu* menu);

  HandleTable* handles_;
  uintptr_t menu_bar_ = 0;
  std::vector<std::unique_ptr<Menu>> menus_;
  std::vector<std::unique_ptr<Toolbar>> toolbars_;
};

}  // namespace hostsim
