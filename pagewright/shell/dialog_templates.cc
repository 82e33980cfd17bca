#include "pagewright/shell/dialog_templates.h"

namespace pagewright {
namespace {

using platform::ControlKind;

platform::DialogTemplate NumberDialog() {
  platform::DialogTemplate t;
  t.id = kNumberDialogTemplate;
  t.caption = u"Caption";
  t.width = 178;
  t.height = 70;
  t.controls = {
      {-1, ControlKind::Label, u"Set value:", 12, 16, 46, 8, platform::kLabelRight},
      {kNumberDialogField, ControlKind::Edit, u"", 62, 14, 60, 12, 0},
      {kNumberDialogUnit, ControlKind::Label, u"degrees", 128, 16, 40, 8, 0},
      {platform::kIdOk, ControlKind::DefaultButton, u"&OK", 32, 46, 50, 14, 0},
      {platform::kIdCancel, ControlKind::PushButton, u"&Cancel", 96, 46, 50, 14, 0},
  };
  return t;
}

}  // namespace

const platform::DialogTemplate* FindDialogTemplate(uint32_t id) {
  static const platform::DialogTemplate kNumber = NumberDialog();
  switch (id) {
    case kNumberDialogTemplate: return &kNumber;
    default: return nullptr;
  }
}

}  // namespace pagewright
