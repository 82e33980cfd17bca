// Menus on Windows: the system's popup menus, filled and read through the
// wide-character menu-item calls.
#include "platform/menu.h"

#include <vector>

#include "platform/win32_text.h"

namespace platform {

com::HMENU NewPopupMenu() { return CreatePopupMenu(); }

void DestroyPopupMenu(com::HMENU menu) {
  if (menu) DestroyMenu(menu);
}

bool InsertMenuEntry(com::HMENU menu, uint32_t position, const MenuEntry& entry) {
  if (!menu) return false;
  // A negative count is the call's failure. Otherwise the position is clamped to the count, so a
  // position past the end appends, as in the posix build.
  const int count = GetMenuItemCount(menu);
  if (count < 0) return false;
  if (position > static_cast<uint32_t>(count)) position = static_cast<uint32_t>(count);
  // dwTypeData points into this local copy, which lives until InsertMenuItemW returns.
  std::u16string text = entry.text;
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  // Separators set only type, identifier and state; the text and the check bitmaps join the mask
  // only for commands.
  item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
  item.wID = entry.command_id;
  item.fState = entry.enabled ? MFS_ENABLED : MFS_DISABLED;
  if (entry.type == MenuEntryType::Separator) {
    item.fType = MFT_SEPARATOR;
  } else {
    item.fType = MFT_STRING;
    item.fMask |= MIIM_STRING | MIIM_CHECKMARKS;
    item.dwTypeData = const_cast<wchar_t*>(WideZ(text));
    item.hbmpChecked = entry.checked_bitmap;
    item.hbmpUnchecked = entry.unchecked_bitmap;
  }
  // TRUE makes position an index, not a command identifier.
  return InsertMenuItemW(menu, position, TRUE, &item) != 0;
}

int32_t MenuEntryCount(com::HMENU menu) { return menu ? GetMenuItemCount(menu) : -1; }

bool GetMenuEntry(com::HMENU menu, uint32_t position, MenuEntry* entry) {
  if (!menu || !entry) return false;
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  // The first call passes no buffer, so with MIIM_STRING the system only fills cch with the text
  // length in characters, without the terminating zero.
  item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_CHECKMARKS | MIIM_STRING;
  if (!GetMenuItemInfoW(menu, position, TRUE, &item)) return false;
  MenuEntry read;
  // Any item not flagged as a separator reads back as a command.
  read.type = (item.fType & MFT_SEPARATOR) ? MenuEntryType::Separator : MenuEntryType::Command;
  read.command_id = item.wID;
  read.enabled = (item.fState & MFS_DISABLED) == 0;
  read.checked_bitmap = item.hbmpChecked;
  read.unchecked_bitmap = item.hbmpUnchecked;
  // A command with an empty text skips the second call and keeps an empty text.
  if (read.type == MenuEntryType::Command && item.cch > 0) {
    // The first call told the length; the second copies the text.
    std::vector<char16_t> text(item.cch + 1u);
    item.fMask = MIIM_STRING;
    item.dwTypeData = WideBuffer(text.data());
    item.cch = static_cast<UINT>(text.size());
    if (!GetMenuItemInfoW(menu, position, TRUE, &item)) return false;
    read.text.assign(text.data(), item.cch);
  }
  *entry = std::move(read);
  return true;
}

}  // namespace platform
