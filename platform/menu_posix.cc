// Menus here are objects in memory.
#include <new>
#include <vector>

#include "platform/menu.h"

namespace platform {

// The object behind each HMENU here, with its entries in display order.
struct MenuObject {
  std::vector<MenuEntry> entries;
};

// The nothrow new gives the null that the header promises when memory runs out.
com::HMENU NewPopupMenu() { return new (std::nothrow) MenuObject(); }

void DestroyPopupMenu(com::HMENU menu) { delete menu; }

bool InsertMenuEntry(com::HMENU menu, uint32_t position, const MenuEntry& entry) {
  if (!menu) return false;
  MenuEntry copy = entry;
  // A separator never keeps a text, so reading one back gives an empty text.
  if (copy.type == MenuEntryType::Separator) copy.text.clear();
  // A position past the end is clamped to the size. Position 9 in a three-entry menu inserts at 3,
  // which appends.
  const size_t at = position < menu->entries.size() ? position : menu->entries.size();
  menu->entries.insert(menu->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
  return true;
}

int32_t MenuEntryCount(com::HMENU menu) { return menu ? static_cast<int32_t>(menu->entries.size()) : -1; }

bool GetMenuEntry(com::HMENU menu, uint32_t position, MenuEntry* entry) {
  if (!menu || position >= menu->entries.size()) return false;
  *entry = menu->entries[position];
  return true;
}

}  // namespace platform
