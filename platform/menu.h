// Popup menus as a context-menu handler fills them: items inserted by
// position (a position past the end appends), separators, command items with
// a text, an enabled state and a bitmap for each check state, read back by
// position. The bitmaps stay their owner's: a menu never frees them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

namespace platform {

enum class MenuEntryType { Command, Separator };

struct MenuEntry {
  MenuEntryType type = MenuEntryType::Command;
  uint32_t command_id = 0;
  std::u16string text;  // commands only
  bool enabled = true;
  com::HBITMAP checked_bitmap = nullptr;
  com::HBITMAP unchecked_bitmap = nullptr;
};

// A new empty popup menu, destroyed with DestroyPopupMenu; null when memory
// is exhausted.
com::HMENU NewPopupMenu();
void DestroyPopupMenu(com::HMENU menu);

// False for a null menu or when memory is exhausted.
bool InsertMenuEntry(com::HMENU menu, uint32_t position, const MenuEntry& entry);
// -1 for a null menu.
int32_t MenuEntryCount(com::HMENU menu);
// False for a null menu or a position past the end.
bool GetMenuEntry(com::HMENU menu, uint32_t position, MenuEntry* entry);

}  // namespace platform
