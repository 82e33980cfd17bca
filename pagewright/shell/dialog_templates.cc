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

platform::DialogTemplate ColorPicker() {
  using platform::kControlHidden;
  using platform::kLabelRight;
  platform::DialogTemplate t;
  t.id = kColorPickerTemplate;
  t.caption = u"Color";
  t.width = 175;
  t.height = 217;
  t.controls = {
      {kPickerRed, ControlKind::Edit, u"", 63, 143, 25, 12, 0},
      {kPickerGreen, ControlKind::Edit, u"", 63, 159, 25, 12, 0},
      {kPickerBlue, ControlKind::Edit, u"", 63, 175, 25, 12, 0},
      {kPickerCyan, ControlKind::Edit, u"", 63, 137, 25, 12, 0},
      {kPickerMagenta, ControlKind::Edit, u"", 63, 151, 25, 12, 0},
      {kPickerYellow, ControlKind::Edit, u"", 63, 165, 25, 12, 0},
      {kPickerBlack, ControlKind::Edit, u"", 63, 178, 25, 12, 0},
      {platform::kIdOk, ControlKind::DefaultButton, u"&OK", 49, 196, 50, 14, 0},
      {platform::kIdCancel, ControlKind::PushButton, u"&Cancel", 111, 196, 50, 14, 0},
      {kPickerSquare, ControlKind::Picture, u"Static", 13, 13, 117, 116, 0},
      {kPickerHue, ControlKind::Picture, u"Static", 142, 13, 26, 116, 0},
      {kPickerShow, ControlKind::Picture, u"Static", 104, 144, 57, 39, 0},
      {1047, ControlKind::Label, u"Red:", 15, 145, 30, 8, kLabelRight},
      {1049, ControlKind::Label, u"Green:", 15, 161, 30, 8, kLabelRight},
      {1051, ControlKind::Label, u"Blue:", 15, 177, 30, 8, kLabelRight},
      {1053, ControlKind::Label, u"Cyan:", 14, 139, 30, 8, kLabelRight},
      {1055, ControlKind::Label, u"Magenta:", 14, 152, 30, 8, kLabelRight},
      {1056, ControlKind::Label, u"Yellow:", 14, 166, 30, 8, kLabelRight},
      {1057, ControlKind::Label, u"Black:", 14, 179, 30, 8, kLabelRight},
      {1061, ControlKind::Label, u"%", 90, 138, 7, 10, 0},
      {1062, ControlKind::Label, u"%", 90, 152, 7, 10, 0},
      {1063, ControlKind::Label, u"%", 90, 166, 7, 10, 0},
      {1064, ControlKind::Label, u"%", 90, 180, 7, 10, 0},
  };
  return t;
}

platform::DialogTemplate Plain(uint32_t id, int32_t width, int32_t height) {
  platform::DialogTemplate t;
  t.id = id;
  t.width = width;
  t.height = height;
  return t;
}

}  // namespace

const platform::DialogTemplate* FindDialogTemplate(uint32_t id) {
  static const platform::DialogTemplate kNumber = NumberDialog();
  static const platform::DialogTemplate kPicker = ColorPicker();
  static const platform::DialogTemplate kSwatches = Plain(kColorSwatchTemplate, 0, 0);
  static const platform::DialogTemplate kLineStyles = Plain(kLineStyleDialogTemplate, 60, 83);
  switch (id) {
    case kNumberDialogTemplate: return &kNumber;
    case kColorPickerTemplate: return &kPicker;
    case kColorSwatchTemplate: return &kSwatches;
    case kLineStyleDialogTemplate: return &kLineStyles;
    default: return nullptr;
  }
}

}  // namespace pagewright
