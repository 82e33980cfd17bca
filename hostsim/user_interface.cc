#include "hostsim/user_interface.h"

#include <algorithm>

namespace hostsim {
namespace {

template <class T>
void EraseOwned(std::vector<std::unique_ptr<T>>* list, const T* element) {
  list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == element; }),
              list->end());
}

}  // namespace

ClassicUi::ClassicUi(HandleTable* handles) : handles_(handles) {
  static int menu_bar_object;  // the bar itself holds nothing of its own
  menu_bar_ = handles_->Add(HandleKind::MenuBar, &menu_bar_object, HandleOwner::Host, "menu bar");
}

ClassicUi::~ClassicUi() {
  for (const auto& menu : menus_) DestroyHandles(menu.get());
  for (const auto& toolbar : toolbars_) {
    for (const auto& button : toolbar->buttons) handles_->Destroy(button->handle);
    handles_->Destroy(toolbar->handle);
  }
  handles_->Destroy(menu_bar_);
}

void ClassicUi::DestroyHandles(Menu* menu) {
  for (const auto& item : menu->items) {
    if (item->sub_menu) DestroyHandles(item->sub_menu.get());
    handles_->Destroy(item->handle);
  }
  handles_->Destroy(menu->handle);
}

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
  button->handle = handles_->Add(HandleKind::ToolButton, button.get(), HandleOwner::Host, "toolbar button " + name);
  toolbar->buttons.push_back(std::move(button));
  return toolbar->buttons.back().get();
}

Menu* ClassicUi::FindMenu(const std::string& name) const {
  for (const auto& menu : menus_) {
    if (menu->name == name) return menu.get();
  }
  return nullptr;
}

Toolbar* ClassicUi::FindToolbar(const std::string& name) const {
  for (const auto& toolbar : toolbars_) {
    if (toolbar->name == name) return toolbar.get();
  }
  return nullptr;
}

void ClassicUi::ReleaseItem(MenuItem* item) {
  if (item->sub_menu) DestroyHandles(item->sub_menu.get());
  handles_->Destroy(item->handle);
  EraseOwned(&item->menu->items, item);
}

void ClassicUi::ReleaseButton(ToolButton* button) {
  handles_->Destroy(button->handle);
  EraseOwned(&button->toolbar->buttons, button);
}

void ClassicUi::ReleaseToolbar(Toolbar* toolbar) {
  for (const auto& button : toolbar->buttons) handles_->Destroy(button->handle);
  handles_->Destroy(toolbar->handle);
  EraseOwned(&toolbars_, toolbar);
}

}  // namespace hostsim
