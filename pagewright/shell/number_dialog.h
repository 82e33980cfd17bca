// The dialog that asks for one whole number within limits (shear, miter
// limit).
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/number_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

class CPW_NumberDlg : public platform::DialogHandler {
 public:
  CPW_NumberDlg(ZPD_Window parent, std::u16string title, std::u16string unit)
      : parent_(parent), title_(std::move(title)), unit_(std::move(unit)) {}

  void SetAllowNegative(int32_t allow) { negatives_ = allow; }
  void SetMinimum(double minimum) { minimum_ = minimum, has_minimum_ = true; }
  void SetMaximum(double maximum) { maximum_ = maximum, has_maximum_ = true; }
  // Shown modally: 1 for OK (the value then holds the entry), 2 for Cancel,
  // -1 when it cannot show.
  intptr_t DoModal();

  double value = 0;

  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;

 private:
  ZPD_Window parent_;
  std::u16string title_;
  std::u16string unit_;
  int32_t negatives_ = 0;
  double minimum_ = 0, maximum_ = 0;
  bool has_minimum_ = false, has_maximum_ = false;
  CPW_NumberEdit field_;
};

}  // namespace pagewright
