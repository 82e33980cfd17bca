// The person's answers to popup menus. A script queues what the person will
// choose from the next popup menu (`choose`), before the gesture that opens
// it, as it queues message-box answers; a popup menu shown with no choice
// queued is dismissed. Every popup menu shown is recorded with its items,
// its place and what became of it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/popup_menu.h"

namespace hostsim {

struct PopupChoice {
  uint32_t command = 0;  // 0: the person dismisses the menu
  // When not empty, the screen is pictured into this PNG file with the menu
  // open (and the chosen item highlighted) before the choice is made.
  std::string picture;
};

// An item as the menu showed it.
struct PopupMenuItemRecord {
  platform::MenuItemKind kind = platform::MenuItemKind::Command;
  uint32_t command = 0;
  std::u16string text;
  bool grayed = false;
  bool checked = false;
  std::vector<PopupMenuItemRecord> items;  // a submenu's
};

struct PopupMenuRecord {
  std::vector<PopupMenuItemRecord> items;
  platform::Point position;  // on the screen
  uint32_t choice = 0;       // 0: dismissed
  bool scripted = false;     // a choice was queued for it
};

class PopupMenus : public platform::PopupMenuResponder {
 public:
  // Writes the picture of the screen as it is now into the file; false with
  // the reason when it cannot.
  using Picturer = std::function<bool(const std::string& path, std::string* why)>;
  explicit PopupMenus(Picturer picturer) : picturer_(std::move(picturer)) {}

  void QueueChoice(PopupChoice choice) { choices_.push_back(std::move(choice)); }
  // Choices no popup menu took.
  const std::deque<PopupChoice>& pending() const { return choices_; }
  // Forgets them: a choice meant for a menu that did not open.
  void DropPending() { choices_.clear(); }

  uint32_t Choose(platform::ShownPopupMenu& shown) override;

  const std::vector<PopupMenuRecord>& shown() const { return shown_; }
  // What went wrong with a scripted choice since the last call (a command
  // the menu has no choosable item for, a picture that could not be
  // written); empty when nothing did.
  std::string TakeProblem();

 private:
  Picturer picturer_;
  std::deque<PopupChoice> choices_;
  std::vector<PopupMenuRecord> shown_;
  std::string problem_;
};

}  // namespace hostsim
