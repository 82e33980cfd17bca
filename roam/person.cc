#include "roam/person.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hostsim/geometry.h"
#include "hostsim/property_pane.h"
#include "hostsim/ribbon.h"
#include "hostsim/user_interface.h"
#include "hostsim/script.h"
#include "pagewright/shell/plugin_resources.h"
#include "platform/resources.h"
#include "platform/unicode.h"

namespace roam {
namespace {

using hostsim::ObjectType;

// The objects a module's sessions aim at most.
ObjectType AimOf(const std::string& module) {
  if (module == "text") return ObjectType::Text;
  if (module == "image") return ObjectType::Image;
  return ObjectType::Path;
}

// The top-level popups of the plug-in's menu tables each module leans on.
bool ModuleMenu(const std::string& module, const std::u16string& popup) {
  if (module == "text") return popup == u"TextEditor";
  if (module == "path") return popup == u"PathEdit" || popup == u"Line Cap" || popup == u"LineWidth" ||
                               popup == u"Line Join";
  if (module == "image") return popup == u"Select" || popup == u"Filter" || popup == u"Add Image";
  return popup == u"Object" || popup == u"EditObject";
}

// Texts in the scripts people type: Latin with accents, Cyrillic, Greek,
// CJK, Arabic, Hebrew, Thai, symbols, a character beyond the BMP.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "a",      "Hello",           "caf\u00e9 na\u00efve", "\u041f\u0440\u0438\u0432\u0435\u0442",
      "\u0436", "\u03a9\u03bb\u03c6\u03b1", "\u4e2d\u6587", "\u65e5\u672c\u8a9e\u3067\u3059",
      "\ud55c",  "\u0645\u0631\u062d\u0628\u0627", "\u05e9\u05dc\u05d5\u05dd", "\u0e2a\u0e27\u0e31\u0e2a",
      "\u20ac 5", "1.5",            "a b",                    "\U0001F600",
      "x\ty",   "Zz",              "\u00bd\u00b2",           "\u2013\u2014\u2026"};
  return texts;
}

const std::vector<std::string>& KeyNames() {
  static const std::vector<std::string> keys = {
      "Left", "Right", "Up",  "Down", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Return",
      "Backspace", "Tab", "Escape", "Space", "F1", "F2", "F5", "F10", "A", "B", "C", "V", "X", "Z", "Y", "0", "5", "9"};
  return keys;
}

std::string Hex(uint32_t value) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
  return out;
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

}  // namespace

// A device point as a script writes it, held within what the host's pointer
// actions take: an object far off the page, at a high zoom, lies beyond it.
std::string DeviceCoordinates(float x, float y, int shift_x, int shift_y) {
  const auto held = [](float value, int shift) {
    const int64_t moved = static_cast<int64_t>(hostsim::RoundToInt(value)) + shift;
    return std::to_string(std::max<int64_t>(-hostsim::kMostDeviceCoordinate,
                                            std::min<int64_t>(hostsim::kMostDeviceCoordinate, moved)));
  };
  return held(x, shift_x) + " " + held(y, shift_y);
}

namespace {

}  // namespace

Person::Person(hostsim::Host* host, std::string module, uint64_t seed)
    : host_(host), module_(std::move(module)), rng_(seed) {
  const auto* resources = static_cast<const platform::ResourceModule*>(pagewright::PlugInResources());
  for (size_t m = 0; m < resources->menu_count; ++m) {
    const platform::MenuResource& menu = resources->menus[m];
    std::u16string popup;
    for (size_t i = 0; i < menu.count; ++i) {
      const platform::MenuTemplateItem& item = menu.items[i];
      if (item.depth == 0) popup = item.text != nullptr ? item.text : u"";
      if (item.kind != platform::MenuItemKind::Command) continue;
      menu_commands_.push_back(item.command);
      if (popup == u"PathEdit") path_commands_.push_back(item.command);
      if (ModuleMenu(module_, popup)) module_commands_.push_back(item.command);
    }
  }
  if (module_commands_.empty()) module_commands_ = menu_commands_;
  if (path_commands_.empty()) path_commands_ = menu_commands_;
  // The host action that brings a ribbon category forward, where this host
  // has one.
  for (const char* verb : {"tab", "category"}) {
    std::vector<hostsim::ScriptAction> probe;
    std::string error;
    if (hostsim::ParseScript(std::string(verb) + " Ribbon_Category_Home\n", &probe, &error)) tab_verbs_.push_back(verb);
  }
}

// A device point: on an object (its centre, a corner, an edge, inside), on a
// page, anywhere in the window or off it.
std::string Person::Point() {
  hostsim::Document* document = host_->active_document();
  hostsim::DocView* view = document != nullptr ? document->current_view() : nullptr;
  // The image editor shows the picture centred in its view: its pixels, a
  // little around them, or anywhere in the view.
  if (document != nullptr && host_->registries().image_editing.ShownPane(document->handle()) != nullptr &&
      view != nullptr && !view->page_views().empty() && !Chance(15)) {
    std::vector<const hostsim::ImageData*> images;
    for (const auto& page_view : view->page_views()) {
      for (const auto& slot : page_view->page()->slots()) {
        if (const auto* image = std::get_if<hostsim::ImageData>(&slot.object->data)) images.push_back(image);
      }
    }
    if (!images.empty()) {
      const hostsim::ImageData& image = *OneOf(images);
      const int w = std::min(image.width, 780), h = std::min(image.height, 580);
      return std::to_string((800 - w) / 2 + static_cast<int>(Pick(static_cast<size_t>(w) + 8)) - 4) + " " +
             std::to_string((600 - h) / 2 + static_cast<int>(Pick(static_cast<size_t>(h) + 8)) - 4);
    }
  }
  int x = static_cast<int>(Pick(700)) - 50, y = static_cast<int>(Pick(900)) - 50;
  if (view != nullptr && !view->page_views().empty() && !Chance(12)) {
    const hostsim::PageView& page_view = *view->page_views()[Pick(view->page_views().size())];
    const auto& slots = page_view.page()->slots();
    const hostsim::Matrix to_device = page_view.DisplayMatrix();
    hostsim::Box box{0, 0, page_view.page()->width, page_view.page()->height};
    if (!slots.empty() && !Chance(15)) {
      // Aim at the module's own kind of object more often than at others.
      std::vector<const hostsim::PageObject*> aimed, all;
      for (const auto& slot : slots) {
        all.push_back(slot.object.get());
        if (slot.object->type() == AimOf(module_)) aimed.push_back(slot.object.get());
      }
      const hostsim::PageObject* object = !aimed.empty() && Chance(60) ? OneOf(aimed) : OneOf(all);
      box = object->BoundingBox();
    }
    const float w = box.right - box.left, h = box.top - box.bottom;
    float px = 0, py = 0;
    switch (Pick(5)) {
      case 0: px = box.left + w / 2, py = box.bottom + h / 2; break;
      case 1: px = Pick(2) != 0 ? box.left : box.right, py = Pick(2) != 0 ? box.bottom : box.top; break;
      case 2: px = box.left + w / 2, py = Pick(2) != 0 ? box.bottom : box.top; break;
      default:
        px = box.left + w * static_cast<float>(Pick(1001)) / 1000;
        py = box.bottom + h * static_cast<float>(Pick(1001)) / 1000;
        break;
    }
    float dx = 0, dy = 0;
    hostsim::TransformPoint(to_device, px, py, &dx, &dy);
    const int jitter = Chance(50) ? 0 : 4;
    const int jitter_x = jitter != 0 ? static_cast<int>(Pick(2 * jitter + 1)) - jitter : 0;
    const int jitter_y = jitter != 0 ? static_cast<int>(Pick(2 * jitter + 1)) - jitter : 0;
    return DeviceCoordinates(dx, dy, jitter_x, jitter_y);
  }
  return std::to_string(x) + " " + std::to_string(y);
}

std::string Person::Keys(bool alt) {
  std::string keys;
  if (Chance(20)) keys += " ctrl";
  if (Chance(20)) keys += " shift";
  if (alt && Chance(8)) keys += " alt";
  return keys;
}

// The left button: pressed and kept down, moved, let go, or dragged.
std::string Person::Mouse() {
  if (left_down_) {
    if (Chance(55)) return "move " + Point() + Keys(false) + "\n";
    left_down_ = false;
    return "up " + Point() + Keys(false) + "\n";
  }
  switch (Pick(4)) {
    case 0: left_down_ = true; return "down " + Point() + Keys(false) + "\n";
    case 1: return "move " + Point() + "\n";
    default: return "drag " + Point() + " " + Point() + Keys(false) + "\n";
  }
}

std::string Person::Click(bool twice) {
  if (left_down_) {
    left_down_ = false;
    return "up " + Point() + "\n";
  }
  const std::string at = Point(), keys = Keys(false);
  return twice ? "dblclick " + at + keys + "\n" : "down " + at + keys + "\nup " + at + keys + "\n";
}

// A right click, the popup it opens answered with one of the plug-in's own
// menu commands (or dismissed).
std::string Person::ContextMenu() {
  std::string lines;
  if (Chance(85)) {
    const uint32_t command = Chance(60) ? OneOf(module_commands_) : OneOf(menu_commands_);
    lines += "choose " + std::to_string(command) + "\n";
  } else {
    lines += "choose cancel\n";
  }
  const std::string at = Point(), keys = Keys(false);
  lines += "rdown " + at + keys + "\nrup " + at + keys + "\n";
  return lines + DialogAfter();
}

std::string Person::Tool() {
  std::vector<std::string> names;
  for (const auto& tool : host_->registries().tools) {
    if (tool->registered) names.push_back(tool->name);
  }
  if (names.empty()) return "wait 10\n";
  return (Chance(20) ? Answer() : "") + "tool " + OneOf(names) + "\n";
}

// Any element of any shown ribbon category: a button, a gallery's or list's
// item, a colour, a drop-down answered from the plug-in's menu tables; or a
// category brought forward.
std::string Person::Ribbon() {
  hostsim::Ribbon& ribbon = host_->ribbon();
  std::vector<std::pair<std::string, const hostsim::RibbonElement*>> elements;
  std::vector<std::string> categories;
  // An editor's own category, while it shows, is where the person works.
  bool in_context = false;
  for (const auto& category : ribbon.categories()) {
    if (category->shown && category->added_by_plugin && !category->panels.empty()) in_context = Chance(70);
  }
  for (const auto& category : ribbon.categories()) {
    categories.push_back(category->name);
    if (!category->shown || (in_context && !category->added_by_plugin)) continue;
    std::vector<std::pair<std::string, const hostsim::RibbonElement*>> stack;
    for (const auto& panel : category->panels) {
      for (const auto& element : panel->elements) {
        stack.emplace_back(category->name + "/" + panel->name + "/" + element->name, element.get());
      }
    }
    while (!stack.empty()) {
      auto entry = stack.back();
      stack.pop_back();
      if (entry.second->kind != ::kRibbonElementSeparator && !entry.second->name.empty()) {
        elements.push_back(entry);
      }
      // Children are found by their own names.
      for (const auto& child : entry.second->children) stack.emplace_back(child->name, child.get());
    }
  }
  if (!tab_verbs_.empty() && !categories.empty() && Chance(15)) {
    return OneOf(tab_verbs_) + " " + Quoted(OneOf(categories)) + "\n";
  }
  if (elements.empty()) return "wait 10\n";
  const auto& [name, element] = OneOf(elements);
  std::string lines;
  if (element->command.drop_down != nullptr && Chance(40)) {
    lines += "choose " + std::to_string(OneOf(Chance(50) ? module_commands_ : menu_commands_)) + "\n";
    return lines + "dropdown " + Quoted(name) + "\n" + DialogAfter();
  }
  if (element->HasSelection() && !element->groups.empty()) {
    const size_t group = Pick(element->groups.size());
    const size_t items = element->groups[group].items.size();
    const std::string verb = element->kind == ::kRibbonElementList ? "list" : "gallery";
    if (items > 0) {
      return verb + " " + Quoted(name) + " " + std::to_string(Pick(items)) + " " +
             Quoted(element->groups[group].name) + "\n" + DialogAfter();
    }
  }
  if (element->kind == ::kRibbonElementColorButton) {
    return "colorbutton " + Quoted(name) + " " + Hex(static_cast<uint32_t>(Pick(1u << 24))) + "\n";
  }
  return "ribbon " + Quoted(name) + "\n" + DialogAfter();
}

// The classic menus' items (into their submenus) and the toolbars' buttons.
std::string Person::Classic() {
  std::vector<std::string> choices;
  for (const auto& menu : host_->classic_ui().menus()) {
    for (const auto& item : menu->items) {
      if (item->separator) continue;
      if (item->sub_menu == nullptr) {
        choices.push_back("menu " + Quoted(menu->name) + " " + Quoted(item->name) + "\n");
        continue;
      }
      for (const auto& sub : item->sub_menu->items) {
        if (!sub->separator) {
          choices.push_back("menu " + Quoted(menu->name) + " " + Quoted(item->name) + " " + Quoted(sub->name) + "\n");
        }
      }
    }
  }
  for (const auto& toolbar : host_->classic_ui().toolbars()) {
    if (!toolbar->shown) continue;
    for (const auto& button : toolbar->buttons) {
      if (button->separator) continue;
      const std::string names = Quoted(toolbar->name) + " " + Quoted(button->name);
      choices.push_back("button " + names + "\n");
      if (button->command.drop_down != nullptr) {
        choices.push_back("choose " + std::to_string(OneOf(menu_commands_)) + "\ndropdown " + names + "\n");
      }
    }
  }
  if (choices.empty()) return Ribbon();
  return OneOf(choices) + DialogAfter();
}

// The format bar's controls and the opacity control.
std::string Person::Format() {
  static const std::vector<std::string> kOnOff = {"bold", "italic", "underline", "strikeout", "superscript",
                                                  "subscript"};
  static const std::vector<std::string> kNumbers = {"size", "linespacing", "charspace", "wordspace"};
  static const std::vector<std::string> kWhole = {"textalign", "scale", "align", "center", "distribute"};
  static const std::vector<std::string> kFonts = {"Arial", "Times New Roman", "Courier New", "SimSun",
                                                  "WenQuanYi Micro Hei", "Symbol", "NoSuchFont"};
  static const std::vector<std::string> kSizes = {"1", "8", "12", "36.5", "0", "-3", "1000", "nan"};
  switch (Pick(7)) {
    case 0: return "format " + OneOf(kOnOff) + (Chance(50) ? " on\n" : " off\n");
    case 1: return "format " + OneOf(kNumbers) + " " + OneOf(kSizes) + "\n";
    case 2: return "format " + OneOf(kWhole) + " " + std::to_string(static_cast<int>(Pick(5)) - 1) + "\n";
    case 3: return "format font " + OneOf(kFonts) + "\n";
    case 4: {
      static const std::vector<std::string> kColours = {"textcolor", "strokecolor", "fillcolor"};
      const std::string control = OneOf(kColours);
      const bool none = control != "textcolor" && Chance(20);
      return "format " + control + " " + (none ? std::string("none") : Hex(static_cast<uint32_t>(Pick(1u << 24)))) +
             "\n";
    }
    case 5: return "format scale " + std::to_string(Pick(300) + 1) + "\n";
    default: return "opacity " + std::to_string(Pick(101)) + "\n";
  }
}

// The property panel shown or hidden, and the controls of the page in front.
std::string Person::PropertyPage() {
  if (Chance(30)) return Chance(75) ? "panel show\n" : "panel hide\n";
  const nlohmann::ordered_json page = hostsim::ShownPropertyPageToJson(*host_);
  if (!page.is_object() || !page.contains("controls")) return "panel show\n";
  std::vector<std::string> lines;
  static const std::vector<std::string> kValues = {"0", "1", "2.5", "-4", "72", "1000000", "abc", "", "3,5", "0.001"};
  for (const auto& control : page["controls"]) {
    if (!control.value("visible", false) || !control.value("enabled", false)) continue;
    const std::string id = std::to_string(control.value("id", 0));
    const std::string kind = control.value("kind", "");
    if (kind == "edit") {
      lines.push_back("dlg type " + id + " " + OneOf(kValues) + "\n" + (Chance(60) ? "dlg key " + id + " Return\n" : ""));
    } else if (kind == "check box") {
      lines.push_back("dlg check " + id + (Chance(50) ? " on\n" : " off\n"));
    } else if (kind == "drop-down list") {
      const size_t items = control.contains("items") ? control["items"].size() : 0;
      if (items > 0) lines.push_back("dlg select " + id + " " + std::to_string(Pick(items)) + "\n");
    } else if (kind == "track bar") {
      lines.push_back("dlg slide " + id + " " + std::to_string(Pick(101)) + "\n");
    } else if (kind.find("button") != std::string::npos) {
      lines.push_back("choose " + std::to_string(OneOf(menu_commands_)) + "\ndlg click " + id + "\n");
    }
  }
  if (lines.empty()) return "panel show\n";
  return OneOf(lines) + DialogAfter();
}

// Keys with modifiers: pressed and released, held down (repeating), let go;
// a modifier held by itself across other actions.
std::string Person::Key() {
  static const std::vector<std::string> kModifiers = {"ctrl", "shift", "alt"};
  switch (Pick(6)) {
    case 0: {
      const std::string key = OneOf(KeyNames());
      keys_down_.insert(key);
      return "keydown " + key + Keys(true) + "\n";
    }
    case 1:
      if (!keys_down_.empty()) {
        auto it = keys_down_.begin();
        std::advance(it, static_cast<long>(Pick(keys_down_.size())));
        const std::string key = *it;
        keys_down_.erase(it);
        return "keyup " + key + Keys(true) + "\n";
      }
      return "key " + OneOf(KeyNames()) + "\n";
    case 2: {
      const std::string modifier = OneOf(kModifiers);
      if (modifiers_.erase(modifier) != 0) return "release " + modifier + "\n";
      modifiers_.insert(modifier);
      return "hold " + modifier + "\n";
    }
    default: return "key " + OneOf(KeyNames()) + Keys(true) + "\n";
  }
}

std::string Person::Typing() {
  std::string lines;
  if (Chance(10)) lines += std::string("insertmode ") + (Chance(50) ? "on\n" : "off\n");
  return lines + "type " + OneOf(Texts()) + "\n";
}

// A text typed where the outcome is known: a new text placed with the
// add-text tool, or the end of a text opened with a double click, committed
// by a tool change. The marker line tells the session which characters the
// pages must gain (a comment to hostsim).
std::string Person::TypedText() {
  static const std::vector<std::string> kTyped = {
      "Abc",  "caf\u00e9", "\u041f\u0440\u0438\u0432\u0435\u0442", "\u0416\u0436",
      "\u03a9\u03bb", "\u4e2d\u6587", "\u65e5\u672c", "x\u00fc\u00df"};
  hostsim::Document* document = host_->active_document();
  if (document == nullptr || host_->registries().image_editing.ShownPane(document->handle()) != nullptr) {
    return Typing();
  }
  hostsim::DocView* view = document->current_view();
  if (view == nullptr || view->page_views().empty()) return Typing();
  const hostsim::PageView& page_view = *view->page_views()[Pick(view->page_views().size())];
  std::vector<const hostsim::PageObject*> texts;
  for (const auto& slot : page_view.page()->slots()) {
    if (slot.object->type() == ObjectType::Text) texts.push_back(slot.object.get());
  }
  // A text's centre, or a point well inside the page.
  const bool open_text = !texts.empty() && Chance(50);
  hostsim::Box box{0, 0, page_view.page()->width, page_view.page()->height};
  if (open_text) box = OneOf(texts)->BoundingBox();
  const float fx = open_text ? 0.5f : 0.2f + 0.6f * static_cast<float>(Pick(101)) / 100;
  const float fy = open_text ? 0.5f : 0.2f + 0.6f * static_cast<float>(Pick(101)) / 100;
  float dx = 0, dy = 0;
  hostsim::TransformPoint(page_view.DisplayMatrix(), box.left + (box.right - box.left) * fx,
                          box.bottom + (box.top - box.bottom) * fy, &dx, &dy);
  const std::string at = DeviceCoordinates(dx, dy);
  std::string text = OneOf(kTyped);
  // Now and then a character beyond the first plane follows and Ctrl+Z
  // takes it back; the caret then steps back one and the character before
  // it is deleted. A half left behind by the undo would shift what goes.
  std::string taken_back;
  if (Chance(30)) {
    taken_back = std::string("type ") + (Chance(50) ? "\U0001F600" : "\U0001D465") +
                 "\nkey Z ctrl\nkey Left\nkey Left shift\nkey Delete\n";
  }
  const std::string typed = text;
  if (!taken_back.empty()) {
    std::u16string units = platform::Utf16FromUtf8(text);
    units.erase(units.size() - 2, 1);
    text = platform::Utf8FromUtf16(units);
  }
  std::string lines = LetGo();
  if (open_text) {
    lines += "tool Pagewright_SelectTool\ndblclick " + at + "\nkey End\n";
  } else {
    lines += "tool Pagewright_AddTextTool\ndown " + at + "\nup " + at + "\n";
  }
  return lines + "type " + typed + "\n" + taken_back +
         "tool Pagewright_TextTool\ntool Pagewright_SelectTool\n# roam typed " + text + "\n";
}

// The path editor opened on a path (or a clipped object's clip path): a
// point or a side pressed and dragged, and while the left button holds it,
// the editor's context menu, Delete, the clipboard keys or the host's Undo;
// then the rest of the drag and the release.
std::string Person::PathEdit() {
  hostsim::Document* document = host_->active_document();
  hostsim::DocView* view = document != nullptr ? document->current_view() : nullptr;
  if (view == nullptr || view->page_views().empty()) return Mouse();
  const hostsim::PageView& page_view = *view->page_views()[Pick(view->page_views().size())];
  std::vector<std::pair<const hostsim::PageObject*, bool>> shapes;  // the object, its clip path
  for (const auto& slot : page_view.page()->slots()) {
    const hostsim::PageObject& object = *slot.object;
    const auto* path = std::get_if<hostsim::PathData>(&object.data);
    if (path != nullptr && !path->points.empty()) shapes.emplace_back(&object, false);
    if (!object.clip_path.empty()) shapes.emplace_back(&object, true);
  }
  if (shapes.empty()) return Mouse();
  const auto& [object, clip] = OneOf(shapes);
  const std::vector<hostsim::PathPoint>& points =
      clip ? object->clip_path : std::get<hostsim::PathData>(object->data).points;
  // Clip paths lie in the page's space, a path's points in the object's.
  const hostsim::Matrix to_device =
      clip ? page_view.DisplayMatrix() : hostsim::Concat(object->matrix, page_view.DisplayMatrix());
  const auto device = [&](float x, float y) {
    float dx = 0, dy = 0;
    hostsim::TransformPoint(to_device, x, y, &dx, &dy);
    return DeviceCoordinates(dx, dy);
  };
  const size_t i = Pick(points.size());
  const hostsim::PathPoint& a = points[i];
  const hostsim::PathPoint& b = points[(i + 1) % points.size()];
  const std::string vertex = device(a.x, a.y);
  const std::string side = device((a.x + b.x) / 2, (a.y + b.y) / 2);
  const hostsim::Box box = object->BoundingBox();
  float cx = 0, cy = 0;
  hostsim::TransformPoint(page_view.DisplayMatrix(), (box.left + box.right) / 2, (box.bottom + box.top) / 2, &cx, &cy);
  std::string lines = LetGo() + "tool Pagewright_SelectTool\ndblclick " + DeviceCoordinates(cx, cy) + "\n";
  if (clip) lines += "tool Pagewright_ClipPathTool\n";
  const std::string pressed = Chance(70) ? vertex : side;
  lines += "down " + pressed + "\nmove " + Point() + "\n";
  switch (Pick(6)) {
    case 0:
    case 1:
    case 2: {
      const std::string at = Chance(50) ? pressed : Chance(50) ? side : vertex;
      lines += "choose " + std::to_string(OneOf(path_commands_)) + "\nrdown " + at + "\nrup " + at + "\n";
      break;
    }
    case 3: lines += "key Delete\n"; break;
    case 4: lines += std::string("key ") + (Chance(50) ? "X" : "C") + " ctrl\n"; break;
    default: lines += "undo\n"; break;
  }
  lines += "move " + Point() + "\nup " + Point() + "\n";
  return lines;
}

// An answer queued for a question the next action may bring (unsaved
// changes of the image editor, a replacement): yes or no.
std::string Person::Answer() { return std::string("answer ") + (Chance(50) ? "yes" : "no") + "\n"; }

std::string Person::Clipboard() {
  static const std::vector<std::string> kCommands = {"copy", "cut", "paste", "delete", "selectall", "selectnone"};
  switch (Pick(5)) {
    case 0: return "clipboard text " + OneOf(Texts()) + (Chance(20) ? "\\nsecond line" : "") + "\n";
    case 1: return Chance(20) ? "clipboard clear\n" : "command " + OneOf(kCommands) + "\n";
    case 2: return std::string("key ") + (Chance(33) ? "X" : Chance(50) ? "C" : "V") + " ctrl\n";
    default: return "command " + OneOf(kCommands) + "\n";
  }
}

std::string Person::History() {
  const std::string answer = Chance(30) ? Answer() : "";
  if (Chance(8)) return answer + "save\n";
  const std::string count = Chance(75) ? "" : " " + std::to_string(Pick(4) + 1);
  return answer + (Chance(60) ? "undo" : "redo") + count + "\n";
}

std::string Person::View() {
  static const std::vector<std::string> kZooms = {"0.5", "1", "1", "1.5", "2", "4", "0.25"};
  switch (Pick(4)) {
    case 0: return "zoom " + OneOf(kZooms) + "\n";
    case 1: return "rotate " + std::to_string(90 * static_cast<int>(Pick(4))) + "\n";
    case 2: return "wheel " + std::to_string(Chance(50) ? 120 : -120) + Keys(false) + "\n";
    default: return "wait " + std::to_string(Chance(50) ? 600 : 30) + "\n";
  }
}

// What a person does in a dialog a command may have opened; refused, and
// harmless, when none is open.
std::string Person::DialogAfter() {
  switch (Pick(6)) {
    case 0: return "dlg ok\n";
    case 1: return "dlg cancel\n";
    case 2: return "dlg escape\n";
    default: return "";
  }
}

std::string Person::Next() {
  // The button as the host holds it: a group cut at a refused line before
  // its release leaves it held, and only a release lets the session settle.
  left_down_ = (host_->mouse_buttons() & platform::kMouseLeftButton) != 0;
  // Message boxes take their default button: an answer queued blind may
  // name a button the box has not.
  std::string lines;
  const bool classic = host_->options().ui == hostsim::UserInterfaceMode::Classic;
  // The image module's sessions open the image editor often and, while it
  // shows, paint and use its ribbon most.
  hostsim::Document* document = host_->active_document();
  if (module_ == "image" && document != nullptr) {
    const bool editing = host_->registries().image_editing.ShownPane(document->handle()) != nullptr;
    if (!editing && Chance(12)) return lines + LetGo() + "tool Pagewright_SelectTool\ndblclick " + Point() + "\n";
    if (editing && Chance(50)) return lines + (Chance(50) ? Mouse() : Ribbon());
    // Leaving the editor with either answer to its question writes the
    // image back, or not, again and again.
    if (editing && Chance(8)) return lines + LetGo() + Answer() + (Chance(70) ? "tool Pagewright_SelectTool\n" : "undo\n");
  }
  // The path editor's sessions, with what cuts into a held point.
  if ((module_ == "path" || module_ == "shell") && Chance(6)) return lines + PathEdit();
  // Weights: the pointer most, then what cuts into a gesture.
  const size_t roll = Pick(100);
  if (roll < 18) return lines + Mouse();
  if (roll < 26) return lines + Click(false);
  if (roll < 33) return lines + Click(true);
  if (roll < 39) return lines + ContextMenu();
  if (roll < 44) return lines + Tool();
  if (roll < 52) return lines + (classic && Chance(70) ? Classic() : Ribbon());
  if (roll < 56) return lines + Format();
  if (roll < 60) return lines + PropertyPage();
  if (roll < 69) return lines + Key();
  if (roll < 76) return lines + (module_ == "text" && Chance(25) ? TypedText() : Typing());
  if (roll < 83) return lines + Clipboard();
  if (roll < 93) return lines + History();
  return lines + View();
}

std::string Person::LetGo() {
  std::string lines;
  if (left_down_) lines += "up " + Point() + "\n";
  left_down_ = false;
  for (const std::string& key : keys_down_) lines += "keyup " + key + "\n";
  keys_down_.clear();
  for (const std::string& modifier : modifiers_) lines += "release " + modifier + "\n";
  modifiers_.clear();
  return lines;
}

}  // namespace roam
