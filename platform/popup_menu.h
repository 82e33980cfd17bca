// Popup menus tracked over a loaded menu (Menu, user_objects.h), as
// TrackPopupMenu shows them: the menu opens as a window at its place, the
// person picks an item or dismisses it, and the menu closes again. Who the
// person is, the desktop's popup-menu responder says; without one every
// popup menu is dismissed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/user_objects.h"

namespace platform {

// TrackPopupMenu's flags, as the system numbers them (TPM_).
enum : uint32_t {
  kTrackRightButton = 0x0002,
  kTrackNoNotify = 0x0080,
  kTrackReturnCommand = 0x0100,
};

// A popup menu on the screen while it is tracked: its window and those of
// the submenus the person has opened.
class ShownPopupMenu {
 public:
  ~ShownPopupMenu();
  ShownPopupMenu(const ShownPopupMenu&) = delete;
  ShownPopupMenu& operator=(const ShownPopupMenu&) = delete;

  const Menu& menu() const { return menu_; }
  // The screen point the menu was asked for; its top-left lies there.
  Point position() const { return position_; }
  WindowHandle owner() const { return owner_; }
  // The windows of the menu and of the submenus open now, outermost first.
  std::vector<WindowHandle> windows() const;
  // Opens the submenus on the way to the item with the command and
  // highlights it, as the pointer resting on it does; false, changing
  // nothing, when no item with that command can be chosen.
  bool Highlight(uint32_t command);

 private:
  friend uint32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, Point screen, WindowHandle owner);
  struct Level;
  ShownPopupMenu(const Menu& menu, Point position, WindowHandle owner);
  // Opens a level for the menu at the screen point; false when its window
  // cannot be made.
  bool Open(const Menu& menu, Point screen);
  // Closes the levels beyond the first `keep`.
  void CloseFrom(size_t keep);

  const Menu& menu_;
  Point position_;
  WindowHandle owner_;
  std::unique_ptr<class Font> font_;
  std::vector<std::unique_ptr<Level>> levels_;
};

class PopupMenuResponder {
 public:
  virtual ~PopupMenuResponder() = default;
  // The command the person chooses from the shown menu; 0 dismisses it.
  virtual uint32_t Choose(ShownPopupMenu& shown) = 0;
};

// Shows the menu with its top-left at the screen point, owned by the window,
// until the person chooses an item or dismisses the menu. With
// kTrackReturnCommand it answers the chosen command, 0 when dismissed;
// otherwise it sends the command to the owner (WindowHandler::OnCommand,
// unless kTrackNoNotify) and answers 1, or 0 when dismissed. A null or empty
// menu shows nothing and answers 0; a command that cannot be chosen from the
// menu counts as dismissed.
uint32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, Point screen, WindowHandle owner);

// Whether an item with the command can be chosen: a command item that is
// not greyed, in no greyed submenu.
bool IsChoosableCommand(const Menu& menu, uint32_t command);

// An item's text as a menu shows it: each '&' that marks an access key
// dropped ("&&" shows one '&'); the accelerator after a tab goes to *accelerator.
std::u16string MenuItemLabel(const std::u16string& text, std::u16string* accelerator);

}  // namespace platform
