/*
 * Keeps an integer within a range in a dialog's edit control whose text holds the value twice with
 * a line break between them. Attach makes this object the edit's handler. SetLimits and SetValue
 * write the text, and ApplyText parses the first line back and clamps it. Scroll requests, typing
 * and Enter all pass through ApplyText, and scrolls and Enter then report to the owner. busy_ is
 * set while SetValue writes, so the change notices raised by its own writes are not parsed again.
 */
#include "pagewright/image/range_edit.h"

#include <climits>
#include <cstdio>

namespace pagewright {

// Spaces and tabs before the sign are skipped, and reading stops at the first non-digit: "  -12ab"
// gives -12, while "+" or "" gives 0.
int32_t ParseLeadingInt(const std::u16string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == u'-' || line[i] == u'+')) negative = line[i++] == u'-';
  // A long digit string saturates instead of overflowing.
  int64_t value = 0;
  for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) {
    value = value * 10 + (line[i] - u'0');
    // The cap is INT_MAX + 1 so that "-2147483648" negates to exactly INT_MIN; a positive result
    // is cut to INT_MAX at the return.
    if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value > INT_MAX ? INT_MAX : value);
}

bool CKMW_virRangeEdit::Attach(platform::Dialog& dialog, int32_t id, IRangeEditOwner* owner) {
  platform::Control* control = dialog.Find(id);
  if (control == nullptr || control->kind() != platform::ControlKind::Edit) return false;
  control_ = control;
  owner_ = owner;
  control->SetHandler(this);
  return true;
}

std::u16string CKMW_virRangeEdit::FirstLine() const {
  if (control_ == nullptr) return {};
  const std::u16string& text = control_->text();
  const size_t end = text.find_first_of(u"\r\n");
  // The control reads at most 260 characters of a line.
  return text.substr(0, std::min<size_t>(end == std::u16string::npos ? text.size() : end, 260));
}

void CKMW_virRangeEdit::SetLimits(int32_t minimum, int32_t maximum, int32_t value, int32_t message) {
  // A start value outside the range falls back to the minimum, so limits 1 to 10 with value 0 show
  // 1. A message of 0 means edit changes are not forwarded to the owner.
  if (value < minimum || value > maximum) value = minimum;
  minimum_ = minimum;
  maximum_ = maximum;
  message_ = message;
  SetValue(value);
}

void CKMW_virRangeEdit::SetValue(int32_t value) {
  // busy_ stays 1 across the text writes, so the change notifications they raise skip ApplyText in
  // OnReflectedNotify.
  busy_ = 1;
  value_ = value;
  if (control_ != nullptr) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
    const std::u16string number(digits, digits + std::char_traits<char>::length(digits));
    control_->SetText(number + u"\r\n" + number);
    control_->SetSelection(0, number.size());
    control_->ReplaceSelection(number);
  }
  busy_ = 0;
}

void CKMW_virRangeEdit::ApplyText() {
  const std::u16string line = FirstLine();
  // An empty first line keeps the value; otherwise the parse is clamped, so limits 0 to 100 turn
  // "250" into 100 and "-3" into 0.
  if (line.empty()) return;
  const int32_t number = ParseLeadingInt(line);
  SetValue(number > maximum_ ? maximum_ : number < minimum_ ? minimum_ : number);
}

void CKMW_virRangeEdit::OnVScroll(uint32_t code) {
  ApplyText();
  if (code == kScrollLineUp && value_ < maximum_) SetValue(value_ + 1);
  if (code == kScrollLineDown && value_ > minimum_) SetValue(value_ - 1);
  // The edit scrolled: the dialog takes the value.
  if (owner_ != nullptr) owner_->OnRangeEditScrolled(*this);
}

bool CKMW_virRangeEdit::OnReflectedNotify(platform::Control& control, uint32_t code) {
  if (code != platform::kNotifyEditChange) return false;
  if (message_ != 0 && owner_ != nullptr) {
    // The owner gets the notification code in the high 16 bits and the low 16 bits of the control
    // id.
    owner_->OnRangeEditMessage(*this, message_, (platform::kNotifyEditChange << 16) | (static_cast<uint32_t>(control.id()) & 0xFFFF));
  }
  if (busy_ == 0) ApplyText();
  return true;
}

bool CKMW_virRangeEdit::OnChar(platform::Control& /*control*/, char16_t character, uint32_t /*held*/) {
  if (character != u'\r') return false;
  // Enter moves the caret to the second copy: the edit scrolls by a line,
  // which tells the dialog the value is entered; the shown line stays.
  ApplyText();
  // When the first line is empty, ApplyText sets nothing, so this call rewrites the text for the
  // current value.
  SetValue(value_);
  if (owner_ != nullptr) owner_->OnRangeEditScrolled(*this);
  return true;
}

bool CKMW_virRangeEdit::OnKeyDown(platform::Control& control, platform::VirtualKey key, uint32_t /*held*/) {
  using platform::VirtualKey;
  switch (key) {
    case VirtualKey::PageUp:
    case VirtualKey::PageDown:
    case VirtualKey::End:
    case VirtualKey::Home:
    case VirtualKey::Up:
    case VirtualKey::Down: return true;
    // Keys that move between lines or to the text's ends are claimed. Right is claimed only when
    // the selection end is at or past the first line's end, which keeps the caret in the shown
    // copy.
    case VirtualKey::Right: return control.selection_end() >= FirstLine().size();
    default: return false;
  }
}

bool CKMW_virRangeEdit::OnMouseMove(platform::Control& control, platform::Point /*client*/) {
  if (!control.dialog().has_capture()) return false;
  const std::u16string line = FirstLine();
  if (line == last_line_) return false;
  last_line_ = line;
  // Selecting with the mouse stays on the shown line.
  const size_t modulus = line.size() + 2;
  control.SetSelection(control.selection_start() % modulus, control.selection_end() % modulus);
  return false;
}

}  // namespace pagewright
