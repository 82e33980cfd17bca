// The number field of the property pages and number dialogs: an edit that
// takes digits, one leading minus when negatives are allowed and, in decimal
// mode, one separator of the interface language; a value out of its range is
// refused while it is typed, with the range message, and the bound put in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace pagewright {

// Interface languages that write the decimal separator as a comma.
inline constexpr int32_t kCommaLanguageA = 49014;
inline constexpr int32_t kCommaLanguageB = 49016;

// The context menu's commands (the edit messages they send).
enum : uint32_t { kEditCut = 0x300, kEditCopy = 0x301, kEditPaste = 0x302, kEditClear = 0x303 };

class CPW_NumberEdit : public platform::ControlHandler {
 public:
  // Subclasses the dialog's edit control.
  void Attach(platform::Control* control);
  platform::Control* control() const { return control_; }

  void SetDecimal(int32_t decimal) { decimal_ = decimal; }
  void SetAllowNegative(int32_t allow) { negatives_ = allow; }
  void SetDecimals(int32_t decimals) { decimals_ = decimals; }
  // Stored in the range of the current mode.
  void SetMinimum(double minimum);
  void SetMaximum(double maximum);
  void SetValue(double value);
  double GetValue() const;
  // The whole-mode reading, saturated to the 32-bit range.
  int32_t GetIntValue() const;
  int32_t self_change() const { return self_change_; }

  // The separator of the interface language: ',' or '.'.
  static char16_t Separator();

  // The context menu's commands greyed now, in menu order (copy, cut,
  // delete, paste): for tests and the menu alike.
  void GreyedCommands(bool* copy, bool* cut, bool* clear, bool* paste) const;
  void RunCommand(uint32_t command);

  // ---- ControlHandler
  bool OnChar(platform::Control& control, char16_t character, uint32_t held) override;
  bool OnRButtonUp(platform::Control& control, platform::Point client) override;
  bool OnReflectedNotify(platform::Control& control, uint32_t code) override;

 private:
  // The character filter; `quiet` keeps the range message back (pasting).
  void Filter(char16_t character, bool quiet);
  enum class TextSource { Code, Typing };
  void SetOwnText(const std::u16string& text, TextSource source = TextSource::Code);
  void ShowRangeMessage(bool quiet);
  void Copy();
  void Paste();
  bool RangeActive() const { return decimal_ != 0 ? dmin_ <= dmax_ : imin_ <= imax_; }

  platform::Control* control_ = nullptr;
  int32_t decimal_ = 0;
  int32_t negatives_ = 0;
  int32_t imin_ = 0;
  int32_t imax_ = -1;
  double dmin_ = 0.0;
  double dmax_ = -1.0;
  int32_t decimals_ = 2;
  int32_t self_change_ = 0;
};

// Number text as the field reads it: leading blanks, a sign, digits and,
// for decimals, the separator and more digits; what follows is ignored.
// Whole numbers saturate at the 32-bit bounds.
int32_t ParseWholeNumber(const std::u16string& text);
double ParseDecimalNumber(const std::u16string& text, char16_t separator);
// "%d" of the value saturated to the 32-bit range.
std::u16string FormatWholeNumber(double value);
// "%.2f" with the separator; "-0.00" shows as "0.00".
std::u16string FormatDecimalNumber(double value, int32_t decimals, char16_t separator);

}  // namespace pagewright
