// A numeric edit with a range: a multi-line, digits-only edit showing one
// line. Its text holds the value twice ("N\r\nN") so that Enter scrolls it by
// a line without changing what is shown; that scroll is the signal to the
// dialog that a value was entered.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialogs.h"

namespace pagewright {

class CKMW_virRangeEdit;

// What the dialog around a range edit receives from it.
class IRangeEditOwner {
 public:
  virtual ~IRangeEditOwner() = default;
  // A value was entered (the edit scrolled vertically).
  virtual void OnRangeEditScrolled(CKMW_virRangeEdit& edit) = 0;
  // The edit's notification message, sent on every change of its text.
  virtual void OnRangeEditMessage(CKMW_virRangeEdit& /*edit*/, int32_t /*message*/, uint32_t /*wparam*/) {}
};

// Scroll requests to the edit (SB_LINEUP, SB_LINEDOWN).
inline constexpr uint32_t kScrollLineUp = 0;
inline constexpr uint32_t kScrollLineDown = 1;

// Reads the leading decimal digits of a line (an optional sign first);
// saturates at the int's limits; none gives 0.
int32_t ParseLeadingInt(const std::u16string& line);

class CKMW_virRangeEdit : public platform::ControlHandler {
 public:
  // Subclasses the dialog's edit; false when it is not there.
  bool Attach(platform::Dialog& dialog, int32_t id, IRangeEditOwner* owner);
  platform::Control* control() const { return control_; }
  int32_t id() const { return control_ != nullptr ? control_->id() : 0; }

  void SetLimits(int32_t minimum, int32_t maximum, int32_t value, int32_t message);
  void SetValue(int32_t value);
  int32_t GetValue() const { return value_; }
  void ApplyText();
  // A vertical scroll request (kScrollLineUp, kScrollLineDown, others).
  void OnVScroll(uint32_t code);

  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }
  // The first line of the text, which is what the field shows.
  std::u16string FirstLine() const;

  // ---- platform::ControlHandler
  bool OnReflectedNotify(platform::Control& control, uint32_t code) override;
  bool OnChar(platform::Control& control, char16_t character, uint32_t held) override;
  bool OnKeyDown(platform::Control& control, platform::VirtualKey key, uint32_t held) override;
  bool OnMouseMove(platform::Control& control, platform::Point client) override;

 private:
  platform::Control* control_ = nullptr;
  IRangeEditOwner* owner_ = nullptr;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t value_ = 0;
  int32_t message_ = 0;
  int32_t busy_ = 0;
  std::u16string last_line_;  // the first line when the mouse was last handled
};

}  // namespace pagewright
