/*
 * Carries out the script's ribbon, tab, gallery, list, drop-down, colour-button, menu and button
 * actions against the host's ribbon or classic menus and toolbars, and turns both into JSON for
 * the result. Each action first checks that the host shows the right kind of interface, then finds
 * its target by the names in the action's arguments, refuses hidden, separator or disabled targets
 * with a reason in `why`, and only then calls the plug-in's procedure through the host. The JSON
 * writers ask the plug-in for enabled and checked states as they go, so they call into it just as
 * the actions do.
 */
#include "hostsim/ui_use.h"

#include <cstdlib>

#include "hostsim/common_dialog_actions.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Puts a name in double quotes for the messages written to `why`.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Where drop-downs open on the screen (hostsim/README.md).
constexpr int32_t kButtonWidth = 24;
// Toolbars run along the top of the screen, so every drop-down opens this many pixels down, just
// below the bar.
constexpr int32_t kToolbarHeight = 24;
// Ribbon drop-downs always open at the screen's left edge.
constexpr int32_t kDropDownX = 0;

// The ribbon counts only when the host is in ribbon mode and its bar has a handle; otherwise the
// reason is set and the action fails.
bool HasRibbon(Host* host, std::string* why) {
  if (host->options().ui == UserInterfaceMode::Ribbon && host->ribbon().bar_handle() != 0) return true;
  *why = "the host shows no ribbon";
  return false;
}

// Classic mode alone is enough here: no bar handle is checked for menus and toolbars.
bool HasClassicUi(Host* host, std::string* why) {
  if (host->options().ui == UserInterfaceMode::Classic) return true;
  *why = "the host shows no menus and toolbars";
  return false;
}

// The one element a name (or CATEGORY/PANEL/NAME) gives, in a category that
// is shown.
RibbonElement* FindOneElement(Host* host, const std::string& name, std::string* why) {
  // The ribbon's lookup handles both a bare name and a CATEGORY/PANEL/NAME path; a bare name may
  // match elements in several panels.
  const std::vector<RibbonElement*> found = host->ribbon().FindElements(name);
  if (found.empty()) {
    *why = "no ribbon element " + Quoted(name);
    return nullptr;
  }
  // An ambiguous name is refused rather than picking one, and the message gives the count, e.g. "2
  // ribbon elements are named ...", so the script can switch to the full path.
  if (found.size() > 1) {
    *why = std::to_string(found.size()) + " ribbon elements are named " + Quoted(name) + "; use CATEGORY/PANEL/NAME";
    return nullptr;
  }
  RibbonElement* element = found.front();
  // An element of a hidden category has no tab a person could reach, so it is treated as out of
  // reach even though it exists.
  if (!element->panel->category->shown) {
    *why = "the ribbon category of " + Quoted(name) + " is hidden";
    return nullptr;
  }
  return element;
}

// Clicking a command: refused while it is a separator or disabled.
bool Click(Host* host, const UiCommand& command, bool separator, const std::string& what, std::string* why) {
  // Checked before the enabled state so that a separator never causes a call into the plug-in.
  if (separator) {
    *why = what + " is a separator";
    return false;
  }
  if (!IsCommandEnabled(*host, command)) {
    *why = what + " is disabled";
    return false;
  }
  RunCommand(*host, command);
  return true;
}

// Reads a whole decimal number from 0 to 100000: "7" gives 7, while "", "7x", "-1" and "100001"
// fail. strtol skips leading white space, so " 7" is also accepted. `out` is left untouched on
// failure.
bool ParseIndex(const std::string& text, int32_t* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 100000) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Returns the first item with the name, or null; items in submenus are not searched.
MenuItem* FindItem(const Menu& menu, const std::string& name) {
  for (const auto& item : menu.items) {
    if (item->name == name) return item.get();
  }
  return nullptr;
}

// The host keeps UTF-16 texts, and JSON strings are written as UTF-8.
json Text(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

// A picture appears as [width, height], or as null when either side is 0 or less.
json ImageSize(const UiImage& image) { return image.present() ? json{image.width, image.height} : json(nullptr); }

// Keys come out in insertion order (ordered_json), so the fixed fields lead and the optional ones
// follow only when set. Children are written recursively in their stored order.
json ElementToJson(Host& host, const RibbonElement& element) {
  json out = {{"kind", element.kind},
              {"name", element.name},
              {"label", Text(element.label)},
              {"title", Text(element.title)},
              {"tooltip", Text(element.tooltip)}};
  if (!element.key_tip.empty()) out["keyTip"] = Text(element.key_tip);
  if (!element.description.empty()) out["description"] = Text(element.description);
  if (element.style != 0) out["style"] = element.style;
  out["large"] = element.large;
  out["largeImage"] = ImageSize(element.large_image);
  out["smallImage"] = ImageSize(element.small_image);
  // Both states are asked of the plug-in at this moment through the host; no cached value is used.
  out["enabled"] = IsCommandEnabled(host, element.command);
  out["checked"] = IsCommandChecked(host, element.command);
  if (element.HasSelection()) {
    out["mode"] = element.mode;
    out["columns"] = element.columns;
    json groups = json::array();
    for (const RibbonItemGroup& group : element.groups) {
      json items = json::array();
      for (const RibbonGroupItem& item : group.items) {
        // An item without text (a picture from the group's strip) is shown by its attached number,
        // a text item by its text.
        items.push_back(item.text.empty() ? json(item.data) : Text(item.text));
      }
      groups.push_back({{"name", group.name},
                        {"label", Text(group.label)},
                        {"strip", ImageSize(group.strip)},
                        {"itemWidth", group.item_width},
                        {"items", std::move(items)}});
    }
    out["groups"] = std::move(groups);
    // A selection with a group index of 0 or more is written as the group's name and the item
    // index; a negative group index writes null.
    out["selection"] = element.selected_group >= 0
                           ? json{{"group", element.groups[static_cast<size_t>(element.selected_group)].name},
                                  {"item", element.selected_item}}
                           : json(nullptr);
  }
  if (element.kind == kRibbonElementColorButton) {
    out["color"] = element.color;
    const RibbonElement::ColorSetup& setup = element.color_setup;
    json palettes = json::array();
    for (const auto& [name, label] : setup.palettes) palettes.push_back({{"name", name}, {"label", Text(label)}});
    out["colorSetup"] = {{"columns", setup.columns},
                         {"box", {setup.box_width, setup.box_height}},
                         {"palettes", std::move(palettes)},
                         {"otherLabel", Text(setup.other_label)},
                         {"automatic", setup.automatic},
                         {"automaticLabel", Text(setup.automatic_label)},
                         {"moreLabel", Text(setup.more_label)}};
  }
  if (element.style_words[0] != 0 || element.style_words[1] != 0) {
    out["styleWords"] = {element.style_words[0], element.style_words[1]};
  }
  if (element.second_image.present()) out["secondImage"] = ImageSize(element.second_image);
  if (element.command.drop_down != nullptr) out["dropDown"] = true;
  if (element.drop_down_window != 0) out["dropDownWindow"] = true;
  if (!element.children.empty()) {
    json children = json::array();
    for (const auto& child : element.children) children.push_back(ElementToJson(host, *child));
    out["children"] = std::move(children);
  }
  return out;
}

json ItemToJson(Host& host, const MenuItem& item) {
  // The handle table's owner decides the "owner" field; an item whose handle is not in the table
  // is reported as "host".
  const HandleTable::Entry* entry = host.handles().Lookup(item.handle);
  json out = {{"name", item.name}, {"caption", Text(item.caption)}};
  if (!item.description.empty()) out["description"] = Text(item.description);
  if (item.separator) out["separator"] = true;
  out["image"] = ImageSize(item.image);
  out["enabled"] = IsCommandEnabled(host, item.command);
  out["checked"] = IsCommandChecked(host, item.command);
  out["owner"] = entry != nullptr && entry->owner == HandleOwner::PlugIn ? "plug-in" : "host";
  // Submenus are written in place under "items", recursively, to any depth.
  if (item.sub_menu) {
    json items = json::array();
    for (const auto& sub_item : item.sub_menu->items) items.push_back(ItemToJson(host, *sub_item));
    out["items"] = std::move(items);
  }
  return out;
}

}  // namespace

// ---- Script actions

bool RunRibbonAction(const ScriptAction& action, Host* host, std::string* why) {
  if (!HasRibbon(host, why)) return false;
  // args[0] is the element's name or path; a click runs its execute procedure with its client
  // data.
  RibbonElement* element = FindOneElement(host, action.args[0], why);
  return element != nullptr &&
         Click(host, element->command, element->kind == kRibbonElementSeparator,
               "the ribbon element " + Quoted(action.args[0]), why);
}

// A click on a ribbon tab brings its category forward, as the plug-in then
// reads it (HostRibbonBarGetActiveCategory); a hidden category has no tab.
bool RunTabAction(const ScriptAction& action, Host* host, std::string* why) {
  if (!HasRibbon(host, why)) return false;
  RibbonCategory* category = host->ribbon().FindCategory(action.args[0]);
  if (category == nullptr) {
    *why = "no ribbon category " + Quoted(action.args[0]);
    return false;
  }
  if (!category->shown) {
    *why = "the ribbon category " + Quoted(action.args[0]) + " is hidden";
    return false;
  }
  // Only the active category changes here: no plug-in procedure is called, and the plug-in sees
  // the change when it next asks which category is active.
  host->ribbon().SetActiveCategory(category);
  return true;
}

// Validates only the INDEX argument, before the script runs; whether the item exists is decided
// later against the element's groups.
bool CheckGalleryAction(const ScriptAction& action, std::string* why) {
  int32_t index = 0;
  if (ParseIndex(action.args[1], &index)) return true;
  *why = "the item index must be a whole number from 0";
  return false;
}

namespace {

// Selects the item of a gallery's or list's group, then runs the element.
bool SelectAndRun(const ScriptAction& action, Host* host, int32_t kind, std::string* why) {
  if (!HasRibbon(host, why)) return false;
  RibbonElement* element = FindOneElement(host, action.args[0], why);
  if (element == nullptr) return false;
  const std::string what = "the ribbon element " + Quoted(action.args[0]);
  // A list action needs exactly a list element, while a gallery action accepts a gallery or a list
  // (HasSelection covers both kinds).
  if (kind == kRibbonElementList ? element->kind != kRibbonElementList : !element->HasSelection()) {
    *why = what + (kind == kRibbonElementList ? " is no list" : " is no gallery or list");
    return false;
  }
  // Without a GROUP argument the first group is used; with one, the loop keeps the last group of
  // that name, because it does not stop at a match.
  int32_t group = 0;
  if (action.args.size() > 2) {
    group = -1;
    for (size_t i = 0; i < element->groups.size(); ++i) {
      if (element->groups[i].name == action.args[2]) group = static_cast<int32_t>(i);
    }
  }
  // One test covers both failures: a GROUP name that matched nothing (-1) and an element with no
  // groups at all (index 0 against a size of 0).
  if (group < 0 || static_cast<size_t>(group) >= element->groups.size()) {
    *why = what + " has no group " + (action.args.size() > 2 ? Quoted(action.args[2]) : std::string("at all"));
    return false;
  }
  int32_t index = 0;
  ParseIndex(action.args[1], &index);
  // The index is checked against the chosen group's item count, e.g. INDEX 3 in a group of 3 items
  // fails with "has no item 3 in group ...".
  if (static_cast<size_t>(index) >= element->groups[static_cast<size_t>(group)].items.size()) {
    *why = what + " has no item " + action.args[1] + " in group " +
           Quoted(element->groups[static_cast<size_t>(group)].name);
    return false;
  }
  if (!IsCommandEnabled(*host, element->command)) {
    *why = what + " is disabled";
    return false;
  }
  // The selection is stored before the execute procedure runs, so the plug-in sees the newly
  // chosen group and item when it reads the selection.
  element->selected_group = group;
  element->selected_item = index;
  RunCommand(*host, element->command);
  return true;
}

// Runs a drop-down procedure at a point of the screen; refused without one
// or while the command is disabled.
bool DropDown(Host* host, const UiCommand& command, int32_t x, int32_t y, const std::string& what,
              std::string* why) {
  if (command.drop_down == nullptr) {
    *why = what + " has no drop-down";
    return false;
  }
  if (!IsCommandEnabled(*host, command)) {
    *why = what + " is disabled";
    return false;
  }
  // When the host may no longer call the plug-in, nothing is called, but the action still counts
  // as done.
  if (host->CanCallPlugIn()) host->CallPlugIn(command.drop_down, command.data(), x, y);
  return true;
}

}  // namespace

bool RunGalleryAction(const ScriptAction& action, Host* host, std::string* why) {
  // Same path as a list action; only the kind check differs.
  return SelectAndRun(action, host, kRibbonElementGallery, why);
}

bool RunListAction(const ScriptAction& action, Host* host, std::string* why) {
  return SelectAndRun(action, host, kRibbonElementList, why);
}

bool RunDropDownAction(const ScriptAction& action, Host* host, std::string* why) {
  // One argument means a ribbon element; two mean TOOLBAR and button NAME in the classic
  // interface.
  if (action.args.size() == 1) {
    if (!HasRibbon(host, why)) return false;
    RibbonElement* element = FindOneElement(host, action.args[0], why);
    return element != nullptr &&
           DropDown(host, element->command, kDropDownX, kToolbarHeight, "the ribbon element " + Quoted(action.args[0]),
                    why);
  }
  if (!HasClassicUi(host, why)) return false;
  const Toolbar* toolbar = host->classic_ui().FindToolbar(action.args[0]);
  if (toolbar == nullptr) {
    *why = "no toolbar " + Quoted(action.args[0]);
    return false;
  }
  if (!toolbar->shown) {
    *why = "the toolbar " + Quoted(action.args[0]) + " is hidden";
    return false;
  }
  // The button's position in the toolbar, separators included, sets x: the third button (i = 2)
  // opens its drop-down at (48, 24). Only the first button with the name is tried.
  for (size_t i = 0; i < toolbar->buttons.size(); ++i) {
    const ToolButton& button = *toolbar->buttons[i];
    if (button.name != action.args[1]) continue;
    // Toolbars lie along the top of the screen, a button 24 pixels wide; the
    // drop-down opens below the button's left edge.
    return DropDown(host, button.command, static_cast<int32_t>(i) * kButtonWidth, kToolbarHeight,
                    "the button " + Quoted(action.args[0] + " > " + action.args[1]), why);
  }
  *why = "no button " + Quoted(action.args[1]) + " in the toolbar " + Quoted(action.args[0]);
  return false;
}

// Validates the colour text before the script runs, so a malformed colour fails early instead of
// at the click.
bool CheckColorButtonAction(const ScriptAction& action, std::string* why) {
  uint32_t colour = 0;
  if (ParseColour(action.args[1], &colour)) return true;
  *why = "the colour must be RRGGBB in hexadecimal";
  return false;
}

bool RunColorButtonAction(const ScriptAction& action, Host* host, std::string* why) {
  if (!HasRibbon(host, why)) return false;
  RibbonElement* element = FindOneElement(host, action.args[0], why);
  if (element == nullptr) return false;
  const std::string what = "the ribbon element " + Quoted(action.args[0]);
  if (element->kind != kRibbonElementColorButton) {
    *why = what + " is no colour button";
    return false;
  }
  if (!IsCommandEnabled(*host, element->command)) {
    *why = what + " is disabled";
    return false;
  }
  // The colour is written into the element before the execute procedure runs, so the plug-in reads
  // the new colour from its button.
  ParseColour(action.args[1], &element->color);
  RunCommand(*host, element->command);
  return true;
}

bool RunMenuAction(const ScriptAction& action, Host* host, std::string* why) {
  if (!HasClassicUi(host, why)) return false;
  const Menu* menu = host->classic_ui().FindMenu(action.args[0]);
  if (menu == nullptr) {
    *why = "no menu " + Quoted(action.args[0]);
    return false;
  }
  MenuItem* item = nullptr;
  std::string path = action.args[0];
  // Walks the path one name at a time. For `menu File Export PDF`, "Export" is looked up in File;
  // reaching "PDF" then requires Export to have a submenu and be enabled, and "PDF" is looked up
  // there. The final item is what gets clicked.
  for (size_t i = 1; i < action.args.size(); ++i) {
    if (item != nullptr) {
      // Opening a submenu goes through its item, which must be enabled.
      if (!item->sub_menu) {
        *why = "the menu item " + Quoted(path) + " has no submenu";
        return false;
      }
      if (!IsCommandEnabled(*host, item->command)) {
        *why = "the menu item " + Quoted(path) + " is disabled";
        return false;
      }
      menu = item->sub_menu.get();
    }
    // The path grows as "File > Export > PDF", so each message names the part that was reached.
    path += " > " + action.args[i];
    item = FindItem(*menu, action.args[i]);
    if (item == nullptr) {
      *why = "no menu item " + Quoted(path);
      return false;
    }
  }
  return Click(host, item->command, item->separator, "the menu item " + Quoted(path), why);
}

bool RunButtonAction(const ScriptAction& action, Host* host, std::string* why) {
  if (!HasClassicUi(host, why)) return false;
  const Toolbar* toolbar = host->classic_ui().FindToolbar(action.args[0]);
  if (toolbar == nullptr) {
    *why = "no toolbar " + Quoted(action.args[0]);
    return false;
  }
  if (!toolbar->shown) {
    *why = "the toolbar " + Quoted(action.args[0]) + " is hidden";
    return false;
  }
  // The first button with the name is clicked; later buttons that share it cannot be reached this
  // way.
  for (const auto& button : toolbar->buttons) {
    if (button->name == action.args[1]) {
      return Click(host, button->command, button->separator,
                   "the button " + Quoted(action.args[0] + " > " + action.args[1]), why);
    }
  }
  *why = "no button " + Quoted(action.args[1]) + " in the toolbar " + Quoted(action.args[0]);
  return false;
}

// ---- The result

json RibbonToJson(Host& host) {
  Ribbon& ribbon = host.ribbon();
  // Matches HasRibbon: without ribbon mode and a bar handle, the result shows null instead of an
  // empty ribbon.
  if (host.options().ui != UserInterfaceMode::Ribbon || ribbon.bar_handle() == 0) return nullptr;
  json categories = json::array();
  for (const auto& category : ribbon.categories()) {
    json panels = json::array();
    for (const auto& panel : category->panels) {
      json elements = json::array();
      for (const auto& element : panel->elements) elements.push_back(ElementToJson(host, *element));
      panels.push_back({{"name", panel->name},
                        {"title", Text(panel->title)},
                        {"image", ImageSize(panel->image)},
                        {"elements", std::move(elements)}});
    }
    json entry = {{"name", category->name}, {"shown", category->shown}};
    // Only categories the plug-in added get their title, caption and context; for the host's own
    // categories only the name and visibility are written.
    if (category->added_by_plugin) {
      entry["title"] = Text(category->title);
      entry["caption"] = Text(category->caption);
      entry["context"] = category->context;
    }
    // Exactly one category, or none, is marked active, by comparing it with the ribbon's active
    // category.
    entry["active"] = ribbon.active_category() == category.get();
    entry["panels"] = std::move(panels);
    categories.push_back(std::move(entry));
  }
  return {{"categories", std::move(categories)}};
}

json MenusToJson(Host& host) {
  // Unlike the ribbon, classic mode alone decides whether menus are shown.
  if (host.options().ui != UserInterfaceMode::Classic) return nullptr;
  json menus = json::array();
  for (const auto& menu : host.classic_ui().menus()) {
    json items = json::array();
    for (const auto& item : menu->items) items.push_back(ItemToJson(host, *item));
    menus.push_back({{"name", menu->name}, {"items", std::move(items)}});
  }
  return menus;
}

json ToolbarsToJson(Host& host) {
  if (host.options().ui != UserInterfaceMode::Classic) return nullptr;
  json toolbars = json::array();
  for (const auto& toolbar : host.classic_ui().toolbars()) {
    json buttons = json::array();
    for (const auto& button : toolbar->buttons) {
      json b = {{"name", button->name}};
      if (button->separator) b["separator"] = true;
      b["label"] = Text(button->label);
      b["tooltip"] = Text(button->tooltip);
      b["image"] = ImageSize(button->image);
      b["enabled"] = IsCommandEnabled(host, button->command);
      b["checked"] = IsCommandChecked(host, button->command);
      // Buttons the host put in, as opposed to the plug-in's, are marked so the result can tell
      // them apart.
      b["hostOwned"] = button->host_owned;
      buttons.push_back(std::move(b));
    }
    toolbars.push_back({{"name", toolbar->name},
                        {"title", Text(toolbar->title)},
                        {"shownTitle", Text(toolbar->shown_title)},
                        {"shown", toolbar->shown},
                        {"madeByPlugIn", toolbar->made_by_plugin},
                        {"buttons", std::move(buttons)}});
  }
  return toolbars;
}

}  // namespace hostsim
