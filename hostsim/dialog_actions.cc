/*
 * Parses and runs the script's "dlg" lines against the dialogs the platform keeps open, and turns
 * dialogs, controls and preferences into the result. ParseGesture splits a line into an optional
 * template id, a verb checked against kVerbs, and its arguments, validating the numbers and key
 * names. CheckDialogAction stops there. RunDialogAction parses again, picks the dialog with Target
 * and calls the matching Dialog method. ControlsToJson, DialogsToJson and PreferencesToJson read
 * the host's dialog log and preferences for reporting.
 */
#include "hostsim/dialog_actions.h"

#include <cstdlib>

#include "hostsim/keyboard.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Eleven characters allow a sign and ten digits. An empty word, trailing characters, or a value
// outside least..most is refused, and out is then left unchanged.
bool ParseInt(const std::string& text, long least, long most, long* out) {
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < least || value > most) return false;
  *out = value;
  return true;
}

// The words of a dlg line after the optional template: verb and arguments.
struct Gesture {
  long template_id = 0;  // 0: none named
  std::string verb;
  std::vector<std::string> args;
  std::string rest;  // `type`: the text after the control id, as written
};

// The line's text after skipping `count` words.
std::string AfterWords(const std::string& text, size_t count) {
  // Words are runs of non-blanks. For "type 7  hi" with count 2, i stops at the blank after 7,
  // giving " hi" with its second blank kept; too few words give an empty string.
  size_t i = 0;
  for (size_t k = 0; k < count; ++k) {
    i = text.find_first_not_of(" \t", i);
    if (i == std::string::npos) return "";
    i = text.find_first_of(" \t", i);
    if (i == std::string::npos) return "";
  }
  // One blank separates the last word from the text; further blanks are typed.
  return i < text.size() ? text.substr(i + 1) : "";
}

struct VerbRule {
  const char* verb;
  size_t min_args;
  size_t max_args;
};
// These are argument counts after the verb, not counting the optional template. Type's upper bound
// only caps the number of words.
constexpr VerbRule kVerbs[] = {{"type", 1, 100000}, {"key", 2, 5},  {"click", 1, 1},  {"rclick", 1, 1},
                               {"check", 2, 2},     {"select", 2, 2}, {"slide", 2, 2}, {"press", 2, 2},
                               {"drag", 4, 4},      {"move", 2, 2},   {"ok", 0, 0},   {"cancel", 0, 0}, {"escape", 0, 0}};

// Gestures that take points of the client area rather than a control.
bool PointerVerb(const std::string& verb) { return verb == "press" || verb == "drag" || verb == "move"; }

bool ParseGesture(const ScriptAction& action, Gesture* g, std::string* why) {
  size_t first = 0;
  long id = 0;
  // A first word that parses as 1 to 0xFFFF is taken as a template id, and the verb is the word
  // after it.
  if (!action.args.empty() && ParseInt(action.args[0], 1, 0xFFFF, &id)) {
    g->template_id = id;
    first = 1;
  }
  if (first >= action.args.size()) {
    *why = "usage: dlg [TEMPLATE] type|key|click|rclick|check|select|slide|press|move|drag|ok|cancel|escape ...";
    return false;
  }
  g->verb = action.args[first];
  g->args.assign(action.args.begin() + static_cast<long>(first) + 1, action.args.end());
  const VerbRule* rule = nullptr;
  for (const VerbRule& r : kVerbs) {
    if (g->verb == r.verb) rule = &r;
  }
  if (rule == nullptr) {
    *why = "unknown dialog gesture \"" + g->verb + "\"";
    return false;
  }
  if (g->args.size() < rule->min_args || g->args.size() > rule->max_args) {
    *why = "wrong number of words for dlg " + g->verb;
    return false;
  }
  long value = 0;
  // Every non-pointer verb with arguments starts with a control id from -1 to 0xFFFF; pointer
  // verbs start with coordinates instead.
  const bool takes_id = !PointerVerb(g->verb) && rule->min_args > 0;
  if (takes_id && !ParseInt(g->args[0], -1, 0xFFFF, &value)) {
    *why = "\"" + g->args[0] + "\" is not a control id";
    return false;
  }
  // The typed text is taken from the raw line after the template (if any), the verb and the id, so
  // its blanks are kept.
  if (g->verb == "type") g->rest = AfterWords(action.text, first + 2);
  if (g->verb == "key") {
    if (FindKey(g->args[1]) == nullptr) {
      *why = "unknown key \"" + g->args[1] + "\"";
      return false;
    }
    // Words after the key name may only be modifiers, and repeats are accepted.
    for (size_t i = 2; i < g->args.size(); ++i) {
      if (g->args[i] != "ctrl" && g->args[i] != "shift" && g->args[i] != "alt") {
        *why = "unknown key \"" + g->args[i] + "\" held (ctrl, shift or alt)";
        return false;
      }
    }
  }
  if (g->verb == "check" && g->args[1] != "on" && g->args[1] != "off") {
    *why = "dlg check takes on or off";
    return false;
  }
  if ((g->verb == "select" || g->verb == "slide") && !ParseInt(g->args[1], -100000, 100000, &value)) {
    *why = "\"" + g->args[1] + "\" is not a whole number";
    return false;
  }
  if (PointerVerb(g->verb)) {
    for (const std::string& word : g->args) {
      if (!ParseInt(word, -100000, 100000, &value)) {
        *why = "\"" + word + "\" is not a coordinate";
        return false;
      }
    }
  }
  return true;
}

// This is used only on words ParseGesture has accepted, so it makes no error check.
long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The dialog a gesture acts on: the one named by template; else the modal
// dialog or popup in front; else the one shown child dialog holding the control.
platform::Dialog* Target(const Gesture& g, std::string* why) {
  const auto& open = platform::Dialog::OpenDialogs();
  if (g.template_id != 0) {
    // The search runs from the end of the open list, so of several dialogs with the template the
    // last one listed wins.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if ((*it)->template_id() == static_cast<uint32_t>(g.template_id)) return *it;
    }
    *why = "no dialog " + std::to_string(g.template_id) + " is open";
    return nullptr;
  }
  // Without a template, the last listed dialog that is not a child (a modal dialog or a popup)
  // wins over every child.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if ((*it)->kind() != platform::DialogKind::Child) return *it;
  }
  // Control id 0 names the dialog itself.
  const bool has_id = !g.args.empty() && !PointerVerb(g.verb) && Number(g.args[0]) != 0;
  platform::Dialog* found = nullptr;
  // Among child dialogs, only shown ones count, and with a control id only those holding that
  // control. More than one match is an error rather than a choice.
  for (platform::Dialog* dialog : open) {
    if (!platform::Desktop::Current().IsVisible(dialog->window())) continue;
    if (has_id && dialog->Find(static_cast<int32_t>(Number(g.args[0]))) == nullptr) continue;
    if (found != nullptr) {
      *why = "several shown dialogs fit; name one by its template";
      return nullptr;
    }
    found = dialog;
  }
  if (found == nullptr) *why = "no dialog is open";
  return found;
}

}  // namespace

bool AllowedInsideDialog(const std::string& verb) {
  return verb == "dlg" || verb == "answer" || verb == "choose" || verb == "wait" || verb == "snapshot" ||
         verb == "filedialog" || verb == "colordialog";
}

bool CheckDialogAction(const ScriptAction& action, std::string* why) {
  Gesture g;
  return ParseGesture(action, &g, why);
}

bool RunDialogAction(const ScriptAction& action, Host* host, std::string* why) {
  Gesture g;
  if (!ParseGesture(action, &g, why)) return false;
  platform::Dialog* dialog = Target(g, why);
  if (dialog == nullptr) return false;
  // For pointer verbs this holds a coordinate, but it goes unused because done stays true for
  // them.
  const int32_t id = g.args.empty() ? 0 : static_cast<int32_t>(Number(g.args[0]));
  bool done = true;
  if (g.verb == "type") {
    done = dialog->TypeText(id, platform::Utf16FromUtf8(g.rest));
  } else if (g.verb == "key") {
    const KeyInfo* key = FindKey(g.args[1]);
    uint32_t held = 0;
    for (size_t i = 2; i < g.args.size(); ++i) {
      if (g.args[i] == "ctrl") held |= platform::kHeldControl;
      if (g.args[i] == "shift") held |= platform::kHeldShift;
      if (g.args[i] == "alt") held |= platform::kHeldAlt;
    }
    platform::Desktop& desktop = host->desktop();
    // Control and shift are set down on the desktop for the press and released afterwards,
    // whatever their state before; alt reaches the dialog only through held.
    desktop.SetKeyDown(platform::VirtualKey::Control, (held & platform::kHeldControl) != 0);
    desktop.SetKeyDown(platform::VirtualKey::Shift, (held & platform::kHeldShift) != 0);
    done = dialog->PressKey(id, static_cast<platform::VirtualKey>(key->virtual_key), held);
    desktop.SetKeyDown(platform::VirtualKey::Control, false);
    desktop.SetKeyDown(platform::VirtualKey::Shift, false);
  } else if (g.verb == "click") {
    done = dialog->Click(id);
  } else if (g.verb == "rclick") {
    done = dialog->RightClick(id);
  } else if (g.verb == "check") {
    done = dialog->SetCheck(id, g.args[1] == "on");
  } else if (g.verb == "select") {
    done = dialog->SelectItem(id, static_cast<int32_t>(Number(g.args[1])));
  } else if (g.verb == "slide") {
    done = dialog->Slide(id, static_cast<int32_t>(Number(g.args[1])));
  } else if (g.verb == "press") {
    // Press, move, drag and escape report no result, so they count as done.
    dialog->Press(platform::Point{static_cast<int32_t>(Number(g.args[0])), static_cast<int32_t>(Number(g.args[1]))});
  } else if (g.verb == "move") {
    dialog->Hover(platform::Point{static_cast<int32_t>(Number(g.args[0])), static_cast<int32_t>(Number(g.args[1]))});
  } else if (g.verb == "drag") {
    dialog->Drag(platform::Point{static_cast<int32_t>(Number(g.args[0])), static_cast<int32_t>(Number(g.args[1]))},
                 platform::Point{static_cast<int32_t>(Number(g.args[2])), static_cast<int32_t>(Number(g.args[3]))});
  } else if (g.verb == "ok") {
    done = dialog->PressOk();
  } else if (g.verb == "cancel") {
    done = dialog->PressCancel();
  } else if (g.verb == "escape") {
    dialog->PressEscape();
  }
  // For example, "dialog 101 has no usable control 7 for click".
  if (!done) *why = "dialog " + std::to_string(dialog->template_id()) + " has no usable control " + std::to_string(id) +
                    " for " + g.verb;
  return done;
}

json ControlsToJson(const std::vector<DialogControlRecord>& records) {
  // The list is indexed by the control kind's numeric value, so it must follow that enum's order.
  static const char* const kKinds[] = {"edit",   "label",    "picture",  "button",  "default button",
                                       "owner-drawn button", "check box", "drop-down list", "track bar"};
  json controls = json::array();
  for (const DialogControlRecord& c : records) {
    json entry = {{"id", c.id},
                  {"kind", kKinds[static_cast<int>(c.kind)]},
                  {"text", platform::Utf8FromUtf16(c.text)},
                  {"visible", c.visible},
                  {"enabled", c.enabled}};
    // Kind-specific fields appear only for their kinds: checked for check boxes, selected and
    // items for drop-down lists, and position for track bars.
    if (c.kind == platform::ControlKind::CheckBox) entry["checked"] = c.checked;
    if (c.kind == platform::ControlKind::DropDownList) {
      entry["selected"] = c.selected;
      json items = json::array();
      for (const std::u16string& item : c.items) items.push_back(platform::Utf8FromUtf16(item));
      entry["items"] = std::move(items);
    }
    if (c.kind == platform::ControlKind::TrackBar) entry["position"] = c.position;
    controls.push_back(std::move(entry));
  }
  return controls;
}

json DialogsToJson(Host& host) {
  json list = json::array();
  for (const DialogRecord& record : host.dialog_log().records()) {
    json controls = ControlsToJson(record.controls);
    // Any kind other than popup or child is reported as modal.
    const char* kind = record.kind == platform::DialogKind::Popup   ? "popup"
                       : record.kind == platform::DialogKind::Child ? "child"
                                                                    : "modal";
    json entry = {{"template", record.template_id},
                  {"caption", platform::Utf8FromUtf16(record.caption)},
                  {"kind", kind},
                  {"controls", std::move(controls)},
                  {"result", record.result}};
    // The key appears only when true, so it is absent otherwise.
    if (record.cancelled_at_script_end) entry["cancelledAtScriptEnd"] = true;
    list.push_back(std::move(entry));
  }
  return list;
}

json PreferencesToJson(Host& host) {
  json sections = json::object();
  for (const auto& [name, entries] : host.preferences().sections()) {
    json section = json::object();
    for (const auto& [key, value] : entries) {
      // Numbers and text are written directly, and bytes as lowercase hex inside an object: {1,
      // 171} gives {"bytes": "01ab"}. Any other kind of value leaves the key out.
      if (const auto* number = std::get_if<int32_t>(&value)) {
        section[key] = *number;
      } else if (const auto* text = std::get_if<std::u16string>(&value)) {
        section[key] = platform::Utf8FromUtf16(*text);
      } else if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (uint8_t b : *bytes) {
          hex += kHex[b >> 4];
          hex += kHex[b & 15];
        }
        section[key] = {{"bytes", hex}};
      }
    }
    sections[name] = std::move(section);
  }
  return sections;
}

}  // namespace hostsim
