/*
 * Runs a modal prompt for one number. DoModal finds the dialog template and runs it over the
 * caller's window. OnInitDialog passes the sign and bound settings to a CPW_NumberEdit and shows
 * `value` in it, and OnCommand copies the field back into `value` only when OK is clicked.
 */
#include "pagewright/shell/number_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pagewright/shell/dialog_templates.h"

namespace pagewright {

intptr_t CPW_NumberDlg::DoModal() {
  const platform::DialogTemplate* t = FindDialogTemplate(kNumberDialogTemplate);
  // Without the template nothing is shown and -1 goes back.
  if (t == nullptr) return -1;
  platform::Dialog dialog(*t, this);
  return dialog.RunModal(reinterpret_cast<platform::WindowHandle>(parent_));
}

void CPW_NumberDlg::OnInitDialog(platform::Dialog& dialog) {
  field_.Attach(dialog.Find(kNumberDialogField));
  field_.SetAllowNegative(negatives_);
  // The field stays in whole mode, because its decimal mode is never set here, so these bounds are
  // stored as 32-bit integers: 89.0 becomes 89.
  if (has_minimum_) field_.SetMinimum(minimum_);
  if (has_maximum_) field_.SetMaximum(maximum_);
  if (platform::Control* field = field_.control()) {
    // "%.0f": the start value shows rounded; a value past any field is cut.
    char text[64];
    // A NaN or infinite start value shows as "0", and 2.5e20 is cut to 1e15, which prints as
    // "1000000000000000".
    const double shown = std::isfinite(value) ? std::clamp(value, -1e15, 1e15) : 0.0;
    std::snprintf(text, sizeof text, "%.0f", shown);
    const std::string ascii(text);
    field->SetText(std::u16string(ascii.begin(), ascii.end()));
    dialog.SetFocus(field);
  }
  dialog.SetCaption(title_);
  if (unit_.empty()) {
    if (platform::Control* unit = dialog.Find(kNumberDialogUnit)) unit->SetText(u"");
  }
}

bool CPW_NumberDlg::OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) {
  if (id != platform::kIdOk || code != platform::kNotifyClicked) return false;
  // Only the whole reading is taken: "-12" gives -12.0, and an over-long run of digits comes back
  // as 2147483647.
  value = field_.GetIntValue();
  dialog.EndDialog(platform::kIdOk);
  return true;
}

}  // namespace pagewright
