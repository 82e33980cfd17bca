/*
 * Answers each popup menu the platform shows with the next queued choice, and records every menu
 * shown. Choose snapshots the menu's items and position, then pops one queued choice, if any, and
 * tries to highlight its command. It has the picturer write the picture when one is asked for,
 * then appends the record. Problems wait in problem_ until TakeProblem empties it.
 */
#include "hostsim/popup_menus.h"

#include <utility>

namespace hostsim {
namespace {

std::vector<PopupMenuItemRecord> RecordItems(const platform::Menu& menu) {
  std::vector<PopupMenuItemRecord> items;
  for (const platform::MenuItem& item : menu.items()) {
    PopupMenuItemRecord record;
    record.kind = item.kind;
    // Only Command items keep their command number; every other kind records 0.
    record.command = item.kind == platform::MenuItemKind::Command ? item.command : 0;
    record.text = item.text;
    record.grayed = item.grayed;
    record.checked = item.checked;
    if (item.popup != nullptr) record.items = RecordItems(*item.popup);
    items.push_back(std::move(record));
  }
  return items;
}

}  // namespace

uint32_t PopupMenus::Choose(platform::ShownPopupMenu& shown) {
  PopupMenuRecord record;
  record.items = RecordItems(shown.menu());
  record.position = shown.position();
  if (!choices_.empty()) {
    const PopupChoice choice = std::move(choices_.front());
    choices_.pop_front();
    record.scripted = true;
    bool choosable = true;
    // A command the menu cannot highlight leaves the record's choice at 0, so the menu is
    // dismissed, yet the choice is still used up and the record still marked scripted.
    if (choice.command != 0 && !shown.Highlight(choice.command)) {
      choosable = false;
      problem_ = "the popup menu has no item with command " + std::to_string(choice.command) + " to choose";
    }
    if (!choice.picture.empty()) {
      std::string why;
      // Each problem replaces the one before, so a picture failure hides an earlier
      // missing-command message.
      if (!picturer_ || !picturer_(choice.picture, &why)) problem_ = "cannot picture the popup menu: " + why;
    }
    if (choosable) record.choice = choice.command;
  }
  shown_.push_back(std::move(record));
  // The record was moved into shown_, so the answer is read back from the stored copy.
  return shown_.back().choice;
}

std::string PopupMenus::TakeProblem() { return std::exchange(problem_, std::string()); }

}  // namespace hostsim
