/*
 * Tidies a menu in place. Each item's submenu is tidied first; then empty submenus, submenus
 * holding only separators and separators that are stray are erased; any other submenu is greyed or
 * enabled according to its items.
 */
#include "pagewright/shell/menu_cleanup.h"

#include <algorithm>

namespace pagewright {
namespace {

using platform::MenuItem;
using platform::MenuItemKind;

bool IsSeparator(const MenuItem& item) { return item.kind == MenuItemKind::Separator; }

bool CanBeChosen(const MenuItem& item) { return !IsSeparator(item) && !item.grayed; }

// Working from the end means an erase never shifts an item that has not been visited yet.
void CleanUpItemsFromLast(platform::Menu* menu) {
  for (int32_t position = menu->Count() - 1; position >= 0; --position) CleanUpMenuItem(menu, position);
}

}  // namespace

void CleanUpMenu(platform::MenuHandle menu) {
  if (menu == nullptr) return;
  CleanUpItemsFromLast(menu);
  // The second pass catches what the first one exposes: [A, Sep, empty popup, Sep, B] becomes [A,
  // Sep, Sep, B], and only the second pass removes the doubled separator.
  CleanUpItemsFromLast(menu);
}

void CleanUpMenuItem(platform::MenuHandle menu, int32_t position) {
  if (menu == nullptr || position < 0 || position >= menu->Count()) return;
  auto& items = menu->items();
  MenuItem& item = items[static_cast<size_t>(position)];
  platform::Menu* popup = item.popup.get();
  if (popup != nullptr) CleanUpItemsFromLast(popup);

  auto erase = [&] { items.erase(items.begin() + position); };
  if (popup != nullptr && popup->Count() > 0 &&
      std::all_of(popup->items().begin(), popup->items().end(), IsSeparator)) {
    return erase();
  }
  // A popup has no command of its own: with nothing in it, it goes.
  if (item.kind == MenuItemKind::Popup && (popup == nullptr || popup->Count() == 0)) return erase();
  if (IsSeparator(item)) {
    // last is checked against the current count, after any erases already made at higher
    // positions.
    const bool last = position == menu->Count() - 1;
    const bool after_separator = position > 0 && IsSeparator(items[static_cast<size_t>(position - 1)]);
    if (position == 0 || last || after_separator) erase();
    return;
  }
  if (popup != nullptr && popup->Count() > 0) {
    // A submenu is re-enabled when at least one of its items is neither a separator nor greyed.
    item.grayed = std::none_of(popup->items().begin(), popup->items().end(), CanBeChosen);
  }
}

}  // namespace pagewright
