/*
 * Runs script actions on the ribbon's format bar and opacity control, and reports their state as
 * JSON. The Check functions only parse; the Run functions parse again, then refuse when no client
 * is registered, the control or its item is disabled or, for align, center and distribute, the
 * client's word 23 says no. Use then stores the value in the bar before calling the client's word
 * through CallWord. kControls ties each script name to its item, word and value kind.
 */
#include "hostsim/format_bar_use.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

enum class ValueKind { Text, Float, Int, Color, ColorOrNone, OnOff };

// One control of the bar: its name in scripts, its item (whose enabled state
// gates it), the client word it calls and the value it takes. Align, centre
// and distribute also ask the client's word 23 with their arrange kind.
struct Control {
  const char* name;
  int32_t item;
  int32_t word;
  ValueKind value;
  int32_t arrange_kind = -1;
};

// Item and word are separate numbers: charspace is item 11 but word 10. No control uses word 17 or
// 18.
constexpr Control kControls[] = {
    {"font", 2, 2, ValueKind::Text},
    {"size", 3, 3, ValueKind::Float},
    {"textcolor", 1, 4, ValueKind::Color},
    {"strokecolor", 4, 5, ValueKind::ColorOrNone},
    {"fillcolor", 5, 6, ValueKind::ColorOrNone},
    {"bold", 6, 7, ValueKind::OnOff},
    {"italic", 7, 8, ValueKind::OnOff},
    {"textalign", 8, 9, ValueKind::Int},
    {"charspace", 11, 10, ValueKind::Float},
    {"scale", 12, 11, ValueKind::Int},
    {"linespacing", 9, 12, ValueKind::Float},
    {"underline", 10, 13, ValueKind::OnOff},
    {"strikeout", 13, 14, ValueKind::OnOff},
    {"superscript", 14, 15, ValueKind::OnOff},
    {"subscript", 15, 16, ValueKind::OnOff},
    {"wordspace", 16, 19, ValueKind::Float},
    {"align", 20, 20, ValueKind::Int, 0},
    {"center", 21, 21, ValueKind::Int, 1},
    {"distribute", 22, 22, ValueKind::Int, 2},
};

const Control* FindControl(const std::string& name) {
  for (const Control& control : kControls) {
    if (name == control.name) return &control;
  }
  return nullptr;
}

// A parsed value: the float or int the word takes, a colour as 0x00BBGGRR
// with its "none" flag, or a text.
struct Value {
  float number = 0;
  int32_t whole = 0;
  uint32_t color = 0;
  bool none = false;
  std::string text;
};

// The whole text must be a number, so "1.5x" and empty text fail. strtof also takes "inf" and
// "nan"; Number writes such values as null.
bool ParseFloat(const std::string& text, float* out) {
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0') return false;
  *out = value;
  return true;
}

bool ParseWhole(const std::string& text, int32_t* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Whole numbers are limited to -100000 through 100000.
  if (text.empty() || *end != '\0' || value < -100000 || value > 100000) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// RRGGBB as a person writes it becomes 0x00BBGGRR, red in the low byte.
bool ParseColor(const std::string& text, uint32_t* out) {
  // Exactly six hex digits: "FF8000" gives 0x000080FF, red 0xFF low, green 0x80 next, blue 0
  // above.
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
  *out = static_cast<uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool ParseValue(const Control& control, const ScriptAction& action, Value* value, std::string* why) {
  const std::string& word = action.args[1];
  bool ok = true;
  switch (control.value) {
    case ValueKind::Text: {
      // The rest of the line: font names hold blanks.
      size_t at = action.text.find_first_not_of(" \t");
      // Skips the line's first word and the blanks after it, so the value is everything from the
      // second word on; with nothing there, the single word stands.
      at = action.text.find_first_of(" \t", at);
      at = action.text.find_first_not_of(" \t", at);
      value->text = at == std::string::npos ? word : action.text.substr(at);
      while (!value->text.empty() && (value->text.back() == ' ' || value->text.back() == '\r')) value->text.pop_back();
      break;
    }
    case ValueKind::Float: ok = ParseFloat(word, &value->number); break;
    case ValueKind::Int: ok = ParseWhole(word, &value->whole); break;
    case ValueKind::Color: ok = ParseColor(word, &value->color); break;
    case ValueKind::ColorOrNone:
      value->none = word == "none";
      ok = value->none || ParseColor(word, &value->color);
      break;
    case ValueKind::OnOff:
      // Only "on" and "off" pass, carried on as 1 or 0 in number.
      ok = word == "on" || word == "off";
      value->number = word == "on" ? 1.0f : 0.0f;
      break;
  }
  if (!ok) *why = "bad value " + word + " for the format bar's " + control.name;
  return ok;
}

// Calls the client's word as the host does: skipped when the word is 0.
template <class Fn, class... A>
void CallWord(Host* host, const FormatBarCallbacks& client, size_t word, A... args) {
  // Use has already stored the value in the bar before a skipped call.
  if (RecordWord(&client, word) == 0) return;
  host->CallPlugIn(RecordCallback<Fn>(&client, word), client.owner, args...);
}

// The control shows what the person chose, then tells the client.
void Use(Host* host, FormatBar& bar, const Control& control, const Value& v) {
  // Copied first, so the call goes to the record read here even if the bar's client changes.
  const FormatBarCallbacks client = bar.client;
  switch (control.word) {
    case 2: {
      bar.font_name = platform::Utf16FromUtf8(v.text);
      // The copy keeps the passed pointer valid if the call changes bar.font_name.
      const std::u16string name = bar.font_name;
      return CallWord<void (*)(void*, const char16_t*)>(host, client, 2, name.c_str());
    }
    case 3: bar.font_size = v.number; return CallWord<void (*)(void*, float)>(host, client, 3, v.number);
    case 4: bar.text_color = v.color; return CallWord<void (*)(void*, uint32_t)>(host, client, 4, v.color);
    case 5:
    case 6: {
      // The none flag travels as a float, 1 for none; the colour is passed either way.
      const float none = v.none ? 1.0f : 0.0f;
      if (control.word == 5) {
        bar.stroke_color = v.color, bar.stroke_none = v.none;
      } else {
        bar.fill_color = v.color, bar.fill_none = v.none;
      }
      return CallWord<void (*)(void*, uint32_t, float)>(host, client, static_cast<size_t>(control.word), v.color,
                                                       none);
    }
    case 7: bar.bold = v.number != 0; break;
    case 8: bar.italic = v.number != 0; break;
    case 9: bar.alignment = v.whole; break;
    case 10: bar.char_space = v.number; break;
    case 11: bar.horz_scale = v.whole; break;
    case 12: bar.line_spacing = v.number; break;
    case 13: bar.underline = v.number != 0; break;
    case 14: bar.strike_out = v.number != 0; break;
    case 15: bar.superscript = v.number != 0; break;
    case 16: bar.subscript = v.number != 0; break;
    case 19: bar.word_space = v.number; break;
    // Align, center and distribute store nothing in the bar.
    default: break;
  }
  const size_t word = static_cast<size_t>(control.word);
  // Int controls get whole; the rest get number, the on-off ones as 1 or 0.
  if (control.value == ValueKind::Int) return CallWord<void (*)(void*, int32_t)>(host, client, word, v.whole);
  CallWord<void (*)(void*, float)>(host, client, word, v.number);
}

std::string ColorText(uint32_t bgr) {
  char text[8];
  // Low byte printed first, so 0x000080FF prints "FF8000".
  std::snprintf(text, sizeof text, "%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return text;
}

json Number(float value) { return std::isfinite(value) ? json(value) : json(nullptr); }

}  // namespace

bool CheckFormatAction(const ScriptAction& action, std::string* why) {
  const Control* control = FindControl(action.args[0]);
  if (control == nullptr) {
    *why = "no format bar control " + action.args[0];
    return false;
  }
  Value value;
  return ParseValue(*control, action, &value, why);
}

bool RunFormatAction(const ScriptAction& action, Host* host, std::string* why) {
  // The name must be one CheckFormatAction accepted, since the pointer is used unchecked.
  const Control& control = *FindControl(action.args[0]);
  Value value;
  if (!ParseValue(control, action, &value, why)) return false;
  FormatBar& bar = host->ribbon().format_bar();
  if (bar.client.size == 0) {
    *why = "no client of the format bar is registered";
    return false;
  }
  if (!bar.enabled) {
    *why = "the format bar is disabled";
    return false;
  }
  // item_enabled is indexed by the control's item number, from 1.
  if (!bar.item_enabled[static_cast<size_t>(control.item)]) {
    *why = std::string("the format bar's ") + control.name + " (item " + std::to_string(control.item) +
           ") is disabled";
    return false;
  }
  // If the client's record holds 0 at word 23, the arrange control goes on without asking.
  if (control.arrange_kind >= 0 && RecordWord(&bar.client, 23) != 0) {
    int32_t enabled = 0;
    host->CallPlugIn(bar.client.IsArrangeEnabled, bar.client.owner, control.arrange_kind, &enabled);
    if (enabled == 0) {
      *why = std::string("the format bar's ") + control.name + " is disabled for this selection";
      return false;
    }
  }
  Use(host, bar, control, value);
  return true;
}

bool CheckOpacityAction(const ScriptAction& action, std::string* why) {
  int32_t percent = 0;
  if (ParseWhole(action.args[0], &percent)) return true;
  *why = "the opacity must be a whole number";
  return false;
}

bool RunOpacityAction(const ScriptAction& action, Host* host, std::string* why) {
  int32_t percent = 0;
  // The value is expected to have passed CheckOpacityAction; one that fails leaves percent 0.
  ParseWhole(action.args[0], &percent);
  OpacityControl& control = host->ribbon().opacity_control();
  if (control.client.size == 0) {
    *why = "no client of the opacity control is registered";
    return false;
  }
  if (!control.enabled) {
    *why = "the opacity control is disabled";
    return false;
  }
  // Only the client hears the percent; control.percent is not set here.
  const OpacityControlCallbacks client = control.client;
  if (client.OnOpacity != nullptr) host->CallPlugIn(client.OnOpacity, client.owner, percent);
  return true;
}

json FormatBarToJson(Host& host) {
  const FormatBar& bar = host.ribbon().format_bar();
  json items = json::object();
  // Items are keyed by their number as text, "1" to kItems.
  for (int32_t item = 1; item <= FormatBar::kItems; ++item) {
    items[std::to_string(item)] = static_cast<bool>(bar.item_enabled[static_cast<size_t>(item)]);
  }
  json fonts = json::array();
  for (const std::u16string& name : bar.font_list) fonts.push_back(platform::Utf8FromUtf16(name));
  return {{"shown", bar.shown},
          {"enabled", bar.enabled},
          {"title", platform::Utf8FromUtf16(bar.title)},
          {"client", bar.client.size != 0},
          {"items", std::move(items)},
          {"fontName", platform::Utf8FromUtf16(bar.font_name)},
          {"fonts", std::move(fonts)},
          {"fontSize", Number(bar.font_size)},
          {"textColor", ColorText(bar.text_color)},
          {"fillColor", bar.fill_none ? json(nullptr) : json(ColorText(bar.fill_color))},
          {"strokeColor", bar.stroke_none ? json(nullptr) : json(ColorText(bar.stroke_color))},
          {"bold", bar.bold},
          {"boldEnabled", bar.bold_enabled},
          {"italic", bar.italic},
          {"italicEnabled", bar.italic_enabled},
          {"alignment", bar.alignment},
          {"charSpace", Number(bar.char_space)},
          {"horzScale", bar.horz_scale},
          {"lineSpacing", Number(bar.line_spacing)},
          {"underline", bar.underline},
          {"strikeOut", bar.strike_out},
          {"superscript", bar.superscript},
          {"subscript", bar.subscript},
          {"wordSpace", Number(bar.word_space)}};
}

json OpacityControlToJson(Host& host) {
  const OpacityControl& control = host.ribbon().opacity_control();
  return {{"client", control.client.size != 0}, {"enabled", control.enabled}, {"value", control.percent}};
}

}  // namespace hostsim
