/*
 * Parses an action script into ScriptActions and runs them against a Host. ParseScript splits each
 * line into words and finds the verb's row in kActions. It then checks the argument count against
 * the row's bounds and calls the row's check function, so a bad script is refused before anything
 * runs. RunScript runs each action through RunOne, which logs the line, calls the row's run
 * function, looks for popup-menu problems and repaints. The run functions parse their arguments
 * again and ignore the result, because ParseScript has already accepted them. While a modal dialog
 * is open, a feeder takes the following lines from the same index the main loop uses.
 */
#include "hostsim/script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "hostsim/clipboard_actions.h"
#include "hostsim/common_dialog_actions.h"
#include "hostsim/text_actions.h"
#include "hostsim/dialog_actions.h"
#include "hostsim/format_bar_use.h"
#include "hostsim/message_boxes.h"
#include "hostsim/property_pane.h"
#include "hostsim/ui_use.h"

namespace hostsim {
namespace {

// One action: its name, how many arguments it takes, and what it does.
struct ActionRule {
  // Compared exactly with a line's first word; FindAction returns the first row that matches.
  const char* verb;
  // The bounds count the words after the verb; a line outside them fails with the usage text.
  size_t min_args;
  size_t max_args;
  const char* usage;
  // Checks the arguments before anything runs.
  bool (*check)(const ScriptAction& action, std::string* why);
  // Called only at run time; it may rely on check having accepted the same arguments at parse
  // time.
  bool (*run)(const ScriptAction& action, Host* host, std::string* why);
};

// A whole number from `least` to `most`, written in decimal digits alone.
bool ParseWhole(const std::string& text, long least, long most, long* out) {
  // No sign, blank or other character is accepted, so "-1" and "1e3" fail while "007" gives 7; at
  // most nine digits keeps the value at 999999999 or less, which strtol returns exactly in any
  // long.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Both bounds are inclusive.
  if (value < least || value > most) return false;
  *out = value;
  return true;
}

bool ParseCount(const std::string& text, int* out) {
  long value = 0;
  // A count of 0 is refused; undo and redo take 1 when no count is given.
  if (!ParseWhole(text, 1, 10000, &value)) return false;
  *out = static_cast<int>(value);
  return true;
}

bool ParseAnswer(const std::string& text, int32_t* out) {
  static const struct {
    const char* name;
    int32_t answer;
  } kNames[] = {{"ok", kAnswerOk},       {"cancel", kAnswerCancel},     {"abort", kAnswerAbort},
                {"retry", kAnswerRetry}, {"ignore", kAnswerIgnore},     {"yes", kAnswerYes},
                {"no", kAnswerNo},       {"tryagain", kAnswerTryAgain}, {"continue", kAnswerContinue}};
  // Names are case-sensitive: "OK" misses the table, then fails as a number, and is refused.
  for (const auto& name : kNames) {
    if (text == name.name) {
      *out = name.answer;
      return true;
    }
  }
  // Any other word must be a count from 1 to 10000, and it is used as the raw answer value; "6"
  // queues 6.
  int count = 0;
  if (!ParseCount(text, &count)) return false;
  *out = count;
  return true;
}

bool CheckCount(const ScriptAction& action, std::string* why) {
  int count = 0;
  // A missing argument passes, so "undo" alone is valid.
  if (action.args.empty() || ParseCount(action.args[0], &count)) return true;
  *why = "the count must be a whole number from 1 to 10000";
  return false;
}

bool CheckAnswer(const ScriptAction& action, std::string* why) {
  int32_t answer = 0;
  // args[0] exists: the answer row requires exactly one word.
  if (ParseAnswer(action.args[0], &answer)) return true;
  *why = "unknown answer \"" + action.args[0] + "\"";
  return false;
}

bool RunAnswer(const ScriptAction& action, Host* host, std::string*) {
  int32_t answer = 0;
  // The result is ignored because CheckAnswer accepted this word at parse time.
  ParseAnswer(action.args[0], &answer);
  host->message_boxes().QueueAnswer(answer);
  return true;
}

bool RunUndoOrRedo(const ScriptAction& action, Host* host, std::string* why) {
  // Default of one step when no count is given.
  int count = 1;
  if (!action.args.empty()) ParseCount(action.args[0], &count);
  Document* document = host->active_document();
  if (document == nullptr) {
    *why = "no document is open";
    return false;
  }
  // One function serves both verbs; the verb picks the direction.
  const bool undo = action.verb == "undo";
  // Stops at the first step that fails, and the steps already taken stay done: "undo 3" with two
  // steps to undo performs two, then fails with "nothing left to undo".
  for (int i = 0; i < count; ++i) {
    if (!(undo ? host->Undo(document) : host->Redo(document))) {
      *why = undo ? "nothing left to undo" : "nothing left to redo";
      return false;
    }
  }
  return true;
}

// ---- Tools and the mouse

bool RunTool(const ScriptAction& action, Host* host, std::string* why) {
  // Only tools that are registered are found; the name is checked here, not at parse time.
  Tool* tool = host->registries().FindRegisteredTool(action.args[0]);
  if (tool == nullptr) {
    *why = "no tool is registered as \"" + action.args[0] + "\"";
    return false;
  }
  const ToolCallbacks callbacks = tool->callbacks;
  // A tool without IsAvailable counts as available; one whose IsAvailable answers 0 is refused and
  // not activated.
  if (callbacks.IsAvailable != nullptr && host->CallPlugIn(callbacks.IsAvailable, callbacks.owner) == 0) {
    *why = "the tool \"" + action.args[0] + "\" is not available";
    return false;
  }
  host->ActivateTool(tool);
  return true;
}

bool ParseCoordinate(const std::string& text, int32_t* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Unlike ParseWhole this accepts a sign; trailing text such as "12px" and values beyond
  // kMostDeviceCoordinate either way are refused.
  if (end == text.c_str() || *end != '\0' || value < -kMostDeviceCoordinate || value > kMostDeviceCoordinate) {
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

// `count` coordinates, then the keys held ("ctrl", "shift").
bool ParsePointsAndKeys(const ScriptAction& action, size_t count, std::vector<int32_t>* coordinates,
                        KeyModifiers* keys, std::string* why) {
  coordinates->clear();
  *keys = KeyModifiers::None;
  // The first `count` words must be coordinates, and every word after them must be a key; a
  // repeated key simply sets the same bit again.
  for (size_t i = 0; i < action.args.size(); ++i) {
    const std::string& word = action.args[i];
    if (i < count) {
      int32_t value = 0;
      if (!ParseCoordinate(word, &value)) {
        *why = "\"" + word + "\" is not a device coordinate (a whole number from -" +
               std::to_string(kMostDeviceCoordinate) + " to " + std::to_string(kMostDeviceCoordinate) + ")";
        return false;
      }
      coordinates->push_back(value);
    } else if (word == "ctrl") {
      *keys = *keys | KeyModifiers::Control;
    } else if (word == "shift") {
      *keys = *keys | KeyModifiers::Shift;
    } else {
      *why = "unknown key \"" + word + "\" (ctrl or shift)";
      return false;
    }
  }
  return true;
}

// Drag takes a start and an end point; every other mouse verb takes one point.
size_t CoordinateCount(const ScriptAction& action) { return action.verb == "drag" ? 4 : 2; }

bool CheckMouse(const ScriptAction& action, std::string* why) {
  std::vector<int32_t> coordinates;
  KeyModifiers keys;
  return ParsePointsAndKeys(action, CoordinateCount(action), &coordinates, &keys, why);
}

bool RunMouse(const ScriptAction& action, Host* host, std::string* why) {
  std::vector<int32_t> c;
  KeyModifiers keys;
  // CheckMouse accepted these words, so c holds exactly CoordinateCount values.
  ParsePointsAndKeys(action, CoordinateCount(action), &c, &keys, why);
  Document* document = host->active_document();
  // Mouse events go to the active document's current view; without one the action fails and
  // nothing is sent.
  DocView* view = document != nullptr ? document->current_view() : nullptr;
  if (view == nullptr) {
    *why = "no document view is open";
    return false;
  }
  auto send = [&](MouseEvent event, int32_t x, int32_t y) { host->SendMouse(view, event, x, y, keys); };
  const std::string& verb = action.verb;
  // The verbs are distinct, so at most one branch below sends events.
  if (verb == "down") send(MouseEvent::LButtonDown, c[0], c[1]);
  if (verb == "move") send(MouseEvent::MouseMove, c[0], c[1]);
  if (verb == "up") send(MouseEvent::LButtonUp, c[0], c[1]);
  if (verb == "rdown") send(MouseEvent::RButtonDown, c[0], c[1]);
  if (verb == "rup") send(MouseEvent::RButtonUp, c[0], c[1]);
  if (verb == "dblclick") {
    // As the system reports a double click: down, up, double click, up.
    send(MouseEvent::LButtonDown, c[0], c[1]);
    send(MouseEvent::LButtonUp, c[0], c[1]);
    send(MouseEvent::LButtonDblClk, c[0], c[1]);
    send(MouseEvent::LButtonUp, c[0], c[1]);
  }
  // Down at the start, four moves evenly along the line with integer division, then up at the end;
  // from 0 0 to 10 20 the moves land at (2,5), (5,10), (7,15) and (10,20).
  if (verb == "drag") {
    constexpr int kSteps = 4;
    send(MouseEvent::LButtonDown, c[0], c[1]);
    for (int i = 1; i <= kSteps; ++i) {
      send(MouseEvent::MouseMove, c[0] + (c[2] - c[0]) * i / kSteps, c[1] + (c[3] - c[1]) * i / kSteps);
    }
    send(MouseEvent::LButtonUp, c[2], c[3]);
  }
  return true;
}

// For verbs whose arguments are only checked when they run, such as tool, ribbon and menu names.
bool CheckNothing(const ScriptAction&, std::string*) { return true; }

// ---- Keys

// "ctrl", "shift" or "alt".
bool ModifierNamed(const std::string& word, KeyModifiers* modifier) {
  // Case-sensitive: "Ctrl" is not a modifier.
  if (word == "ctrl") {
    *modifier = KeyModifiers::Control;
  } else if (word == "shift") {
    *modifier = KeyModifiers::Shift;
  } else if (word == "alt") {
    *modifier = KeyModifiers::Alt;
  } else {
    return false;
  }
  return true;
}

// The key's name, then the keys held ("ctrl", "shift", "alt").
bool ParseKey(const ScriptAction& action, const KeyInfo** key, KeyModifiers* held, std::string* why) {
  *key = FindKey(action.args[0]);
  if (*key == nullptr) {
    *why = "unknown key \"" + action.args[0] + "\" (see hostsim/README.md for the key names)";
    return false;
  }
  *held = KeyModifiers::None;
  // Each word after the key name must be a modifier; the modifiers are combined.
  for (size_t i = 1; i < action.args.size(); ++i) {
    KeyModifiers modifier;
    if (!ModifierNamed(action.args[i], &modifier)) {
      *why = "unknown key \"" + action.args[i] + "\" held (ctrl, shift or alt)";
      return false;
    }
    *held = *held | modifier;
  }
  return true;
}

bool CheckKey(const ScriptAction& action, std::string* why) {
  const KeyInfo* key = nullptr;
  KeyModifiers held;
  return ParseKey(action, &key, &held, why);
}

// `key`: down, the character it translates to, up; `keydown`, `keyup`: one event.
bool RunKey(const ScriptAction& action, Host* host, std::string* why) {
  const KeyInfo* key = nullptr;
  KeyModifiers held;
  ParseKey(action, &key, &held, why);
  held = held | host->held_modifiers();  // the character follows Ctrl, Shift and Alt held by themselves
  if (action.verb != "keyup") {
    // The key's state is read before the key-down goes out, and the character carries the flags
    // computed from it.
    const bool was_down = host->desktop().IsKeyDown(static_cast<platform::VirtualKey>(key->virtual_key));
    const uint32_t flags = KeyFlags(*key, held, was_down, false);
    // An accelerator's key-down is translated into its command, not a character.
    const bool accelerator = host->SendKey(KeyEvent::KeyDown, *key, held) == KeyReceiver::Accelerator;
    // Only `key` sends a character; `keydown` sends the key-down alone, and no character follows
    // an accelerator.
    if (action.verb == "key" && !accelerator) {
      // A key with no character for these modifiers (KeyCharacter gives 0) sends nothing between
      // down and up.
      if (const uint32_t character = KeyCharacter(*key, held)) host->SendChar(character, flags);
    }
  }
  // `key` and `keyup` send the key-up; `keydown` leaves the key down.
  if (action.verb != "keydown") host->SendKey(KeyEvent::KeyUp, *key, held);
  return true;
}

// `hold KEY`, `release KEY`: Ctrl, Shift or Alt by itself.
bool ParseModifier(const ScriptAction& action, KeyModifiers* key, std::string* why) {
  // Hold and release take exactly one word.
  if (ModifierNamed(action.args[0], key)) return true;
  *why = "unknown key \"" + action.args[0] + "\" (ctrl, shift or alt)";
  return false;
}

bool CheckModifier(const ScriptAction& action, std::string* why) {
  KeyModifiers key;
  return ParseModifier(action, &key, why);
}

bool RunModifier(const ScriptAction& action, Host* host, std::string* why) {
  KeyModifiers key = KeyModifiers::None;
  ParseModifier(action, &key, why);
  const bool down = action.verb == "hold";
  // The system sends no repeats of a key the script holds, nor a key-up of one not down.
  if (HasModifier(host->held_modifiers(), key) == down) return true;
  host->PressModifier(key, down);
  return true;
}

// ---- Commands of the host's own

bool CheckCommand(const ScriptAction& action, std::string* why) {
  // The host's named commands; any other word must be a numeric id.
  static const char* const kNames[] = {"selectall", "selectnone", "delete", "copy", "cut", "paste"};
  const std::string& word = action.args[0];
  for (const char* name : kNames) {
    if (word == name) return true;
  }
  long id = 0;
  // An id from 1 to 65535 passes here; whether the host runs it is decided only when the line
  // runs.
  if (ParseWhole(word, 1, 0xFFFF, &id)) return true;
  *why = "unknown command \"" + word + "\" (selectall, selectnone, delete, copy, cut, paste or an id 1 to 65535)";
  return false;
}

bool RunCommand(const ScriptAction& action, Host* host, std::string* why) {
  // The host decides at run time, so a word that passed the check can still fail here.
  if (host->RunHostCommand(action.args[0])) return true;
  *why = "the host has no command \"" + action.args[0] + "\"";
  return false;
}

// ---- The wheel

// DELTA (-32768 to 32767, 120 a notch), then the keys held ("ctrl", "shift").
bool ParseWheel(const ScriptAction& action, int32_t* delta, KeyModifiers* keys, std::string* why) {
  const std::string& text = action.args[0];
  // ParseWhole accepts no sign, so the minus is stripped and the bound depends on it: "-32768"
  // gives -32768, "32768" is refused, and "-" alone leaves an empty word and is refused.
  const bool negative = !text.empty() && text[0] == '-';
  long magnitude = 0;
  if (!ParseWhole(negative ? text.substr(1) : text, 0, negative ? 32768 : 32767, &magnitude)) {
    *why = "the wheel's delta must be a whole number from -32768 to 32767";
    return false;
  }
  *delta = static_cast<int32_t>(negative ? -magnitude : magnitude);
  *keys = KeyModifiers::None;
  // Only ctrl and shift may follow the delta; alt is refused.
  for (size_t i = 1; i < action.args.size(); ++i) {
    if (action.args[i] == "ctrl") {
      *keys = *keys | KeyModifiers::Control;
    } else if (action.args[i] == "shift") {
      *keys = *keys | KeyModifiers::Shift;
    } else {
      *why = "unknown key \"" + action.args[i] + "\" held (ctrl or shift)";
      return false;
    }
  }
  return true;
}

bool CheckWheel(const ScriptAction& action, std::string* why) {
  int32_t delta = 0;
  KeyModifiers keys;
  return ParseWheel(action, &delta, &keys, why);
}

bool RunWheel(const ScriptAction& action, Host* host, std::string* why) {
  int32_t delta = 0;
  KeyModifiers keys;
  ParseWheel(action, &delta, &keys, why);
  // The wheel goes straight to the host; this action does not look for an open view.
  host->SendWheel(delta, keys);
  return true;
}

// ---- Popup menus, the clock, pictures

bool ParseChoice(const std::string& text, uint32_t* command) {
  long value = 0;
  // "cancel" leaves value at 0, so command 0 stands for cancel in the queued choice.
  if (text != "cancel" && !ParseWhole(text, 1, 0xFFFF, &value)) return false;
  *command = static_cast<uint32_t>(value);
  return true;
}

bool CheckChoose(const ScriptAction& action, std::string* why) {
  uint32_t command = 0;
  if (ParseChoice(action.args[0], &command)) return true;
  *why = "\"" + action.args[0] + "\" is neither a command id (1 to 65535) nor cancel";
  return false;
}

bool RunChoose(const ScriptAction& action, Host* host, std::string*) {
  PopupChoice choice;
  ParseChoice(action.args[0], &choice.command);
  // An optional second word is stored with the choice as its picture file.
  if (action.args.size() > 1) choice.picture = action.args[1];
  host->popup_menus().QueueChoice(std::move(choice));
  return true;
}

bool ParseMilliseconds(const std::string& text, uint32_t* out) {
  long value = 0;
  // From 0 up to 86400000 milliseconds, which is one day.
  if (!ParseWhole(text, 0, 86400000, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool CheckWait(const ScriptAction& action, std::string* why) {
  uint32_t milliseconds = 0;
  if (ParseMilliseconds(action.args[0], &milliseconds)) return true;
  *why = "the time must be a whole number of milliseconds from 0 to 86400000";
  return false;
}

bool RunWait(const ScriptAction& action, Host* host, std::string*) {
  uint32_t milliseconds = 0;
  ParseMilliseconds(action.args[0], &milliseconds);
  // The wait is handed to the desktop's Advance; nothing sleeps here.
  host->desktop().Advance(milliseconds);
  return true;
}

bool RunSnapshot(const ScriptAction& action, Host* host, std::string* why) {
  // Pending paints are done first, so the picture shows the state the earlier actions left.
  host->PaintPending();
  return host->WritePicture(action.args[0], why);
}

// Adding an action is one line here and its two functions above.
constexpr ActionRule kActions[] = {
    {"answer", 1, 1, "answer ok|cancel|yes|no|abort|retry|ignore|tryagain|continue|N", &CheckAnswer, &RunAnswer},
    {"filedialog", 1, 2, "filedialog PATH [compress]|cancel", &CheckFileDialogAction, &RunFileDialogAction},
    {"colordialog", 1, 1, "colordialog RRGGBB|cancel", &CheckColourDialogAction, &RunColourDialogAction},
    {"clipboard", 1, 100000, "clipboard text TEXT|put FILE FORMAT|get FILE FORMAT|clear", &CheckClipboardAction,
     &RunClipboardAction},
    {"undo", 0, 1, "undo [count]", &CheckCount, &RunUndoOrRedo},
    {"redo", 0, 1, "redo [count]", &CheckCount, &RunUndoOrRedo},
    {"tool", 1, 1, "tool NAME", &CheckNothing, &RunTool},
    {"down", 2, 4, "down X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"move", 2, 4, "move X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"up", 2, 4, "up X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"rdown", 2, 4, "rdown X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"rup", 2, 4, "rup X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"dblclick", 2, 4, "dblclick X Y [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"drag", 4, 6, "drag X1 Y1 X2 Y2 [ctrl] [shift]", &CheckMouse, &RunMouse},
    {"ribbon", 1, 1, "ribbon NAME", &CheckNothing, &RunRibbonAction},
    {"tab", 1, 1, "tab CATEGORY", &CheckNothing, &RunTabAction},
    {"gallery", 2, 3, "gallery NAME INDEX [GROUP]", &CheckGalleryAction, &RunGalleryAction},
    {"list", 2, 3, "list NAME INDEX [GROUP]", &CheckGalleryAction, &RunListAction},
    {"colorbutton", 2, 2, "colorbutton NAME RRGGBB", &CheckColorButtonAction, &RunColorButtonAction},
    {"dropdown", 1, 2, "dropdown TOOLBAR NAME | dropdown NAME", &CheckNothing, &RunDropDownAction},
    {"format", 2, 100000, "format CONTROL VALUE", &CheckFormatAction, &RunFormatAction},
    {"opacity", 1, 1, "opacity PERCENT", &CheckOpacityAction, &RunOpacityAction},
    {"menu", 2, 3, "menu MENU ITEM [SUBITEM]", &CheckNothing, &RunMenuAction},
    {"button", 2, 2, "button TOOLBAR NAME", &CheckNothing, &RunButtonAction},
    {"key", 1, 4, "key NAME [ctrl] [shift] [alt]", &CheckKey, &RunKey},
    {"keydown", 1, 4, "keydown NAME [ctrl] [shift] [alt]", &CheckKey, &RunKey},
    {"keyup", 1, 4, "keyup NAME [ctrl] [shift] [alt]", &CheckKey, &RunKey},
    {"hold", 1, 1, "hold ctrl|shift|alt", &CheckModifier, &RunModifier},
    {"release", 1, 1, "release ctrl|shift|alt", &CheckModifier, &RunModifier},
    {"command", 1, 1, "command NAME|ID", &CheckCommand, &RunCommand},
    {"wheel", 1, 3, "wheel DELTA [ctrl] [shift]", &CheckWheel, &RunWheel},
    {"choose", 1, 2, "choose COMMAND|cancel [FILE]", &CheckChoose, &RunChoose},
    {"wait", 1, 1, "wait MS", &CheckWait, &RunWait},
    {"snapshot", 1, 1, "snapshot FILE", &CheckNothing, &RunSnapshot},
    {"dlg", 1, 100000, "dlg [TEMPLATE] VERB ...", &CheckDialogAction, &RunDialogAction},
    {"panel", 1, 2, "panel show|hide|page NAME", &CheckPanelAction, &RunPanelAction},
    {"type", 1, 100000, "type TEXT", &CheckType, &RunType},
    {"insertmode", 1, 1, "insertmode on|off", &CheckInsertMode, &RunInsertMode},
    {"zoom", 1, 1, "zoom Z", &CheckZoom, &RunZoom},
    {"rotate", 1, 1, "rotate R", &CheckRotate, &RunRotate},
    {"save", 0, 0, "save", &CheckNothing, &RunSave},
    {"close", 0, 0, "close", &CheckNothing, &RunClose},
};

// Words are separated by blanks; a word in double quotes may hold blanks
// (names such as "Add Text"). A # outside quotes starts a comment. False for
// a quote that is not closed.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  // Example: `tool "Add Text" # note` gives tool and Add Text; "" gives an empty word; an unquoted
  // word keeps any quotes inside it, so a"b" stays one word.
  size_t i = 0;
  while (true) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // A # ends the words only where a word would begin or where it cuts an unquoted word short:
    // a#b gives a, then a comment.
    if (i == line.size() || line[i] == '#') return true;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      words->push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') ++i;
    words->push_back(line.substr(start, i - start));
  }
}

// The line after its first word and the blanks that follow it.
std::string TextAfterVerb(const std::string& line) {
  // Only spaces and tabs separate the verb; "type  Hi  there\r" gives "Hi  there", with quotes and
  // # kept as written and trailing carriage returns removed. A blank line gives an empty text
  // because every find returns npos.
  size_t i = line.find_first_not_of(" \t");
  i = line.find_first_of(" \t", i);
  i = line.find_first_not_of(" \t", i);
  std::string text = i == std::string::npos ? std::string() : line.substr(i);
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// A linear search in table order; null for a verb no row names.
const ActionRule* FindAction(const std::string& verb) {
  for (const ActionRule& rule : kActions) {
    if (verb == rule.verb) return &rule;
  }
  return nullptr;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptAction>* actions, std::string* error) {
  // On failure, actions still holds the lines accepted before the bad one.
  actions->clear();
  std::istringstream lines(text);
  std::string line;
  // Every line is numbered, blank or comment-only ones too, so errors and events name the file's
  // own line.
  for (int number = 1; std::getline(lines, line); ++number) {
    ScriptAction action;
    action.line = number;
    const std::string where = "script line " + std::to_string(number) + ": ";
    std::vector<std::string> words;
    if (!SplitWords(line, &words)) {
      *error = where + "a quoted word is not closed";
      return false;
    }
    // Blank and comment-only lines produce no action.
    if (words.empty()) continue;
    action.verb = words.front();
    action.args.assign(words.begin() + 1, words.end());
    // Keeps the rest of the line as written, for actions that need the text itself rather than the
    // split words.
    action.text = TextAfterVerb(line);
    const ActionRule* rule = FindAction(action.verb);
    if (rule == nullptr) {
      *error = where + "unknown action \"" + action.verb + "\"";
      return false;
    }
    std::string why;
    // The count is checked before the rule's check function, so checks may read args[0] for verbs
    // that need at least one word.
    if (action.args.size() < rule->min_args || action.args.size() > rule->max_args) {
      *error = where + "usage: " + rule->usage;
      return false;
    }
    if (!rule->check(action, &why)) {
      *error = where + why;
      return false;
    }
    actions->push_back(std::move(action));
  }
  return true;
}

namespace {

// Runs one action and what follows it as the message loop does; false with
// *error when it fails.
bool RunOne(const ScriptAction& action, Host* host, std::string* error) {
  const ActionRule* rule = FindAction(action.verb);
  std::string why;
  // The event is logged before the action runs, so anything the action records follows its line in
  // the event log.
  host->Event("script line " + std::to_string(action.line) + ": " + action.verb);
  // Held until RunOne returns, so it covers the run, the popup check and the repaint.
  const FaultsAroundAction faults(host, action.verb);
  if (rule == nullptr || !rule->run(action, host, &why)) {
    *error = "script line " + std::to_string(action.line) + ": " + (rule == nullptr ? "unknown action" : why);
    return false;
  }
  // A popup menu the action opened may have found its queued choice wanting.
  if (const std::string problem = host->popup_menus().TakeProblem(); !problem.empty()) {
    *error = "script line " + std::to_string(action.line) + ": " + problem;
    return false;
  }
  // The message loop runs dry between the person's actions: windows repaint.
  host->PaintPending();
  return true;
}

}  // namespace

bool RunScript(const std::vector<ScriptAction>& actions, Host* host, std::string* error) {
  // Shared with the feeder: lines a dialog consumes are skipped by the main loop.
  size_t next = 0;
  // Set only by the feeder; once set, every later dialog is cancelled without taking a line.
  std::string failure;
  // While a modal dialog or popup runs, the lines that follow feed it; a
  // line that fails, or one no dialog takes, cancels it and ends the script.
  host->dialog_log().SetFeeder([&](platform::Dialog& dialog) {
    // After a failure, further dialogs close at once and leave the remaining lines to the main
    // loop, which then stops.
    if (!failure.empty()) return false;
    if (next >= actions.size()) {
      host->Event("the script ended inside dialog " + std::to_string(dialog.template_id()) + ": it is cancelled");
      return false;
    }
    // Advances the same index the main loop reads, so a line fed to a dialog never runs twice.
    const ScriptAction& action = actions[next++];
    // A verb that cannot reach a dialog fails the script rather than running behind it.
    if (!AllowedInsideDialog(action.verb)) {
      failure = "script line " + std::to_string(action.line) + ": " + action.verb + " while dialog " +
                std::to_string(dialog.template_id()) +
                " is open (only dlg, answer, choose, wait and snapshot reach a dialog)";
      return false;
    }
    return RunOne(action, host, &failure);
  });
  bool ok = true;
  while (next < actions.size()) {
    const ScriptAction& action = actions[next++];
    // The failure is checked even when RunOne succeeds, because a line fed to a dialog the action
    // opened may have failed while the action itself returned true.
    if (!RunOne(action, host, error) || !failure.empty()) {
      // The fed line's message replaces any error from the outer action.
      if (!failure.empty()) *error = failure;
      ok = false;
      break;
    }
  }
  // The feeder captures this function's locals by reference, so it must be removed before they go
  // out of scope.
  host->dialog_log().SetFeeder(nullptr);
  return ok;
}

}  // namespace hostsim
