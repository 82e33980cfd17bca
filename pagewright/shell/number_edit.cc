/*
 * Builds a number field on an edit control. Free functions parse and format whole and decimal
 * text. Once Attach makes CPW_NumberEdit the control's handler, every typed or pasted character
 * goes through Filter, which checks the allowed characters and, when a range is set, the value,
 * putting in the bound with a message when it is out. Copy, cut, clear and paste arrive through
 * Ctrl keys and a right-click menu built from GreyedCommands and run by RunCommand. Decimal mode
 * must be set before the bounds, since each bound is stored in the range of the mode current at
 * the call, and no range is checked until minimum is at most maximum.
 */
#include "pagewright/shell/number_edit.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/resource_loading.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "platform/menu.h"
#include "platform/popup_menu.h"

namespace pagewright {
namespace {

// String resource ids of the whole and decimal range messages in the plug-in's resources.
constexpr uint32_t kRangeMessageWhole = 49030;
constexpr uint32_t kRangeMessageDecimal = 49031;
constexpr uint32_t kMessageIconWarning = 48;

// The owner window of the range message box.
ZPD_Window WindowOf(const platform::Control& control) {
  return reinterpret_cast<ZPD_Window>(control.dialog().window());
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Replaces the placeholders of a range message in order; the text is the
// plug-in's own, but it is never handed to a formatter.
std::u16string FillPlaceholders(std::u16string text, const char16_t* placeholder, const std::u16string& first,
                                const std::u16string& second) {
  // Placeholders are replaced left to right, and the search resumes after each inserted value, so
  // a value's own text is never taken for a mark. "%d to %d" with "1" and "9" gives "1 to 9", and
  // any mark past the second stays as it is.
  const std::u16string mark(placeholder);
  const std::u16string values[2] = {first, second};
  size_t from = 0;
  for (const std::u16string& value : values) {
    const size_t at = text.find(mark, from);
    if (at == std::u16string::npos) break;
    text.replace(at, mark.size(), value);
    from = at + value.size();
  }
  return text;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

using platform::OpenClipboard;

}  // namespace

// " -12kg" reads as -12, and text with no digits, such as "" or "-", reads as 0.
int32_t ParseWholeNumber(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Wide, saturating: a long run of digits cannot overflow.
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Capping at 2^32 keeps value * 10 inside int64: "5000000000" stops at 4294967296, which the
    // clamp below turns into 2147483647, or -2147483648 when negative.
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

double ParseDecimalNumber(const std::u16string& text, char16_t separator) {
  // `ascii` is the text strtod reads: a sign, the digits and the first separator turned into '.',
  // so "3,5" with ',' becomes "3.5" and "1,2,3" stops at "1.2".
  std::string ascii;
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii += static_cast<char>(text[i++]);
  bool seen_separator = false;
  // At most 400 characters are gathered, and a second separator or any other character ends the
  // number.
  for (; i < text.size() && ascii.size() < 400; ++i) {
    if (IsDigit(text[i])) {
      ascii += static_cast<char>(text[i]);
    } else if (text[i] == separator && !seen_separator) {
      seen_separator = true;
      ascii += '.';
    } else {
      break;
    }
  }
  const double value = std::strtod(ascii.c_str(), nullptr);
  // Many digits are a huge value, not none, as whole numbers saturate.
  if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
  // An empty or sign-only text, which strtod reads as 0, stays 0.
  return std::isfinite(value) ? value : 0.0;
}

std::u16string FormatWholeNumber(double value) {
  // NaN becomes 0, the clamp saturates and the cast truncates toward zero: 2.7 gives "2", -2.7
  // gives "-2" and 1e12 gives "2147483647".
  if (std::isnan(value)) value = 0;
  const double clamped = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                    static_cast<double>(std::numeric_limits<int32_t>::max()));
  return Widen(std::to_string(static_cast<int32_t>(clamped)));
}

std::u16string FormatDecimalNumber(double value, int32_t decimals, char16_t separator) {
  if (!std::isfinite(value)) value = 0;
  // Beyond this a double has no fraction left to show; the field stays short.
  value = std::clamp(value, -1e15, 1e15);
  char buffer[64];
  // The number of decimals is held to 0..10 whatever is asked, so -1 prints no fraction.
  std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 10), value);
  std::u16string text = Widen(buffer);
  // -0.001 at 2 decimals prints "-0.00". It holds nothing but '-', '0' and '.', so the sign is
  // dropped.
  if (!text.empty() && text[0] == u'-' && text.find_first_not_of(u"-0.") == std::u16string::npos) text.erase(0, 1);
  for (char16_t& c : text) {
    if (c == u'.') c = separator;
  }
  return text;
}

// The host is asked on each call, so a change of interface language shows at the next format or
// parse.
char16_t CPW_NumberEdit::Separator() {
  const int32_t language = HostLanguageGetUILanguage();
  return language == kCommaLanguageA || language == kCommaLanguageB ? u',' : u'.';
}

void CPW_NumberEdit::Attach(platform::Control* control) {
  control_ = control;
  // Making this object the handler routes the control's characters, right-clicks and reflected
  // notices here.
  if (control_ != nullptr) control_->SetHandler(this);
}

void CPW_NumberEdit::SetMinimum(double minimum) {
  if (decimal_ != 0) {
    dmin_ = minimum;
  } else {
    // Going through the whole-number formatter truncates and saturates: 89.9 is stored as 89 and
    // 1e12 as 2147483647.
    imin_ = ParseWholeNumber(FormatWholeNumber(minimum));
  }
}

void CPW_NumberEdit::SetMaximum(double maximum) {
  if (decimal_ != 0) {
    dmax_ = maximum;
  } else {
    imax_ = ParseWholeNumber(FormatWholeNumber(maximum));
  }
}

void CPW_NumberEdit::SetOwnText(const std::u16string& text, TextSource source) {
  if (control_ == nullptr) return;
  // A text the filter puts in for a typed key (a bound, dropped zeros) is
  // the person's change and is passed on; only values set by code are not.
  self_change_ = source == TextSource::Code ? 1 : 0;
  control_->SetText(text);
  // Cleared right after SetText, so later edits by the person are passed on.
  self_change_ = 0;
  // The person goes on typing after what is there.
  control_->SetSelection(text.size(), text.size());
}

void CPW_NumberEdit::SetValue(double value) {
  // Without negatives the sign is dropped: -5 shows as "5".
  if (negatives_ == 0) value = std::fabs(value);
  SetOwnText(decimal_ != 0 ? FormatDecimalNumber(value, decimals_, Separator()) : FormatWholeNumber(value));
}

double CPW_NumberEdit::GetValue() const {
  if (control_ == nullptr) return 0;
  // In whole mode the 32-bit reading is widened to double.
  return decimal_ != 0 ? ParseDecimalNumber(control_->text(), Separator()) : GetIntValue();
}

int32_t CPW_NumberEdit::GetIntValue() const { return control_ != nullptr ? ParseWholeNumber(control_->text()) : 0; }

bool CPW_NumberEdit::OnReflectedNotify(platform::Control&, uint32_t code) {
  // A value set by code never reaches the parent's change handler.
  return code == platform::kNotifyEditChange && self_change_ != 0;
}

void CPW_NumberEdit::ShowRangeMessage(bool quiet) {
  // A paste passes quiet for every character but its last, so one paste shows at most one message.
  if (quiet || control_ == nullptr) return;
  std::u16string text;
  if (decimal_ != 0) {
    // The decimal bounds always show with 2 decimals and '.', whatever the field's separator or
    // decimals_.
    text = FillPlaceholders(LoadWideString(PlugInResources(), kRangeMessageDecimal), u"%.2f",
                            FormatDecimalNumber(dmin_, 2, u'.'), FormatDecimalNumber(dmax_, 2, u'.'));
  } else {
    text = FillPlaceholders(LoadWideString(PlugInResources(), kRangeMessageWhole), u"%d", Widen(std::to_string(imin_)),
                            Widen(std::to_string(imax_)));
  }
  HostUIMessageBox(text.c_str(), kMessageIconWarning, nullptr, 0, WindowOf(*control_));
}

void CPW_NumberEdit::Filter(char16_t character, bool quiet) {
  platform::Control& edit = *control_;
  // Tab, Enter, Escape and Backspace go to the control's own handling, even in a read-only field.
  if (character == u'\t' || character == u'\r' || character == 0x1B || character == u'\b') {
    edit.DefaultChar(character);
    return;
  }
  // In a read-only field every other character is dropped.
  if (edit.read_only()) return;
  std::u16string candidate = edit.text();
  // `candidate` is the text as it would be after the key: the selection, or the caret's empty
  // span, replaced by the character.
  candidate.replace(edit.selection_start(), edit.selection_end() - edit.selection_start(), 1, character);
  bool zeros_dropped = false;
  // Zeros before a digit are dropped, so "0" with "5" typed after it becomes "5". A zero before
  // the separator, and "-05", are kept.
  while (candidate.size() >= 2 && candidate[0] == u'0' && IsDigit(candidate[1])) {
    candidate.erase(0, 1);
    zeros_dropped = true;
  }
  const char16_t separator = Separator();
  bool seen_separator = false;
  for (size_t i = 0; i < candidate.size(); ++i) {
    const char16_t c = candidate[i];
    if (IsDigit(c)) continue;
    // A minus is taken only as the first character and only when negatives are allowed. A second
    // separator, a letter or a blank refuses the key.
    if (c == u'-' && i == 0 && negatives_ != 0) continue;
    if (c == separator && decimal_ != 0 && !seen_separator) {
      seen_separator = true;
      continue;
    }
    return;  // refused: the text and selection stay, the key is lost
  }
  // In decimal mode with a range, the filter always writes the text itself rather than letting the
  // control insert the key.
  if (decimal_ != 0 && RangeActive()) {
    const double value = ParseDecimalNumber(candidate, separator);
    // With range 0..100, "99" plus a typed "9" reads 999, so the message shows and the text
    // becomes "100" followed by the separator and "00". The bound always gets 2 decimals.
    if (value < dmin_ || value > dmax_) {
      ShowRangeMessage(quiet);
      SetOwnText(FormatDecimalNumber(value < dmin_ ? dmin_ : dmax_, 2, separator), TextSource::Typing);
      return;
    }
    const size_t at = candidate.find(separator);
    // Extra fraction digits are cut, not rounded: with 2 decimals, "1.234" becomes "1.23".
    if (at != std::u16string::npos && candidate.size() - at - 1 > static_cast<size_t>(std::max(decimals_, 0))) {
      candidate.resize(at + 1 + static_cast<size_t>(std::max(decimals_, 0)));
    }
    SetOwnText(candidate, TextSource::Typing);
    return;
  }
  if (decimal_ == 0 && RangeActive()) {
    // The saturated value is checked: many digits are above any maximum.
    const int32_t value = ParseWholeNumber(candidate);
    // With range 10..20 and an empty field, typing "1" reads 1, which is below 10, so the field
    // jumps to "10". The value is checked as each digit arrives.
    if (value < imin_ || value > imax_) {
      ShowRangeMessage(quiet);
      SetOwnText(Widen(std::to_string(value < imin_ ? imin_ : imax_)), TextSource::Typing);
      return;
    }
  }
  // When zeros were dropped, the text differs from what the control would make of the key, so it
  // is written whole. Otherwise the control inserts the key itself.
  if (zeros_dropped) {
    SetOwnText(candidate, TextSource::Typing);
  } else {
    edit.DefaultChar(character);
  }
}

void CPW_NumberEdit::Copy() {
  platform::Control& edit = *control_;
  // With no selection nothing is copied and the clipboard is left alone.
  if (edit.selection_end() <= edit.selection_start()) return;
  const std::u16string text = edit.text().substr(edit.selection_start(), edit.selection_end() - edit.selection_start());
  OpenClipboard open(edit.dialog().window());
  if (!open.is_open()) return;
  platform::Clipboard& clipboard = platform::Clipboard::System();
  clipboard.Empty();
  // The block holds the text and its terminating zero: (size + 1) UTF-16 units.
  platform::com::HGLOBAL block = platform::GlobalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
  // When SetData returns null the block is freed here; otherwise it is left with the clipboard.
  if (block != nullptr && clipboard.SetData(platform::kClipboardUnicodeText, block) == nullptr) {
    platform::FreeGlobalMemory(block);
  }
}

void CPW_NumberEdit::Paste() {
  platform::Control& edit = *control_;
  std::u16string text;
  {
    OpenClipboard open(edit.dialog().window());
    if (!open.is_open()) return;
    auto* block =
        static_cast<platform::com::HGLOBAL>(platform::Clipboard::System().GetData(platform::kClipboardUnicodeText));
    if (block == nullptr) return;
    text = platform::GlobalBlockText(block);
  }
  // Each pasted character goes through the same filter as a key: "12a3" pastes as "123", with the
  // 'a' refused.
  for (size_t i = 0; i < text.size(); ++i) {
    Filter(text[i], i + 1 != text.size());
    // Collapsing the selection to its end makes the next character follow the one just put in,
    // instead of replacing it.
    edit.SetSelection(edit.selection_end(), edit.selection_end());
  }
}

bool CPW_NumberEdit::OnChar(platform::Control& control, char16_t character, uint32_t held) {
  if (&control != control_) return false;
  // With Ctrl held, every character is consumed, and those outside the five shortcuts do nothing.
  if ((held & platform::kHeldControl) != 0) {
    switch (character) {
      case 1: control.SetSelection(0, control.text().size()); return true;  // Ctrl+A
      case 3: Copy(); return true;                                          // Ctrl+C
      // Paste and cut go through RunCommand so its read-only checks apply.
      case 22: RunCommand(kEditPaste); return true;                         // Ctrl+V
      case 24: RunCommand(kEditCut); return true;                           // Ctrl+X
      case 26: control.Undo(); return true;                                 // Ctrl+Z
      default: return true;
    }
  }
  Filter(character, false);
  // Returning true in all cases means a character reaches the control only through Filter's
  // DefaultChar or SetOwnText.
  return true;
}

void CPW_NumberEdit::GreyedCommands(bool* copy, bool* cut, bool* clear, bool* paste) const {
  // A true output means greyed.
  const bool none = control_->selection_end() <= control_->selection_start();
  const platform::Clipboard& clipboard = platform::Clipboard::System();
  // Either plain or Unicode text on the clipboard enables Paste.
  const bool text = clipboard.IsFormatAvailable(platform::kClipboardText) ||
                    clipboard.IsFormatAvailable(platform::kClipboardUnicodeText);
  *copy = none;
  *cut = none || control_->read_only();
  *clear = *cut;
  *paste = !text || control_->read_only();
}

void CPW_NumberEdit::RunCommand(uint32_t command) {
  if (control_ == nullptr) return;
  platform::Control& edit = *control_;
  switch (command) {
    case kEditCopy: Copy(); break;
    case kEditCut:
      Copy();
      // Cut still copies in a read-only field; only the deletion is skipped.
      if (!edit.read_only()) edit.ReplaceSelection(u"");
      break;
    case kEditClear:
      if (!edit.read_only()) edit.ReplaceSelection(u"");
      break;
    case kEditPaste:
      if (!edit.read_only()) Paste();
      break;
    // A dismissed menu gives command 0, which lands here and does nothing.
    default: break;
  }
}

bool CPW_NumberEdit::OnRButtonUp(platform::Control& control, platform::Point client) {
  if (&control != control_) return false;
  bool greyed[4];
  GreyedCommands(&greyed[0], &greyed[1], &greyed[2], &greyed[3]);
  static const struct {
    uint32_t string_id;
    uint32_t command;
  } kItems[] = {{3, kEditCopy}, {2, kEditCut}, {1, kEditClear}, {4, kEditPaste}};
  platform::Menu menu;
  for (size_t i = 0; i < 4; ++i) {
    platform::MenuItem item;
    item.kind = platform::MenuItemKind::Command;
    item.command = kItems[i].command;
    item.text = LoadWideString(PlugInResources(), kItems[i].string_id);
    item.grayed = greyed[i];
    menu.items().push_back(std::move(item));
  }
  platform::Desktop& desktop = platform::Desktop::Current();
  const platform::Rect screen = control.dialog().ScreenRect();
  // The client point is shifted by the control's rect and the dialog's screen rect to place the
  // menu in screen coordinates.
  const platform::Point at{screen.left + control.rect().left + client.x, screen.top + control.rect().top + client.y};
  // kTrackReturnCommand makes the call return the chosen command, or 0 when the menu is dismissed.
  const uint32_t command = platform::TrackPopupMenu(&menu, platform::kTrackReturnCommand | platform::kTrackRightButton,
                                                    at, control.dialog().window());
  (void)desktop;
  RunCommand(command);
  return true;
}

}  // namespace pagewright
