/*
 * Builds the plug-in's dialog templates in code and hands them out by template number. Each helper
 * fills one platform::DialogTemplate with an id, an optional caption, a size and a list of control
 * rows. FindDialogTemplate builds all of them once, into function-local statics, and maps a number
 * to one of them. Callers get a const pointer into those statics, never a copy, so every caller of
 * a number shares one template. Rows with id -1 are labels that no code looks up. Every other row
 * carries the number its control is found by.
 */
#include "pagewright/shell/dialog_templates.h"

namespace pagewright {
namespace {

using platform::ControlKind;

// The small value prompt: a right-aligned label, one edit field and a unit label, with OK and
// Cancel below. The unit label carries kNumberDialogUnit rather than -1, so its text ("degrees"
// here) can be addressed by id.
platform::DialogTemplate NumberDialog() {
  platform::DialogTemplate t;
  t.id = kNumberDialogTemplate;
  t.caption = u"Caption";
  t.width = 178;
  t.height = 70;
  // The buttons are centred: OK spans 32 to 82 and Cancel spans 96 to 146, which leaves 32 units
  // on each side of the 178-wide dialog. The label sits at y 16 against the field's 14, so the
  // 8-high text is centred on the 12-high field.
  t.controls = {
      {-1, ControlKind::Label, u"Set value:", 12, 16, 46, 8, platform::kLabelRight},
      {kNumberDialogField, ControlKind::Edit, u"", 62, 14, 60, 12, 0},
      {kNumberDialogUnit, ControlKind::Label, u"degrees", 128, 16, 40, 8, 0},
      {platform::kIdOk, ControlKind::DefaultButton, u"&OK", 32, 46, 50, 14, 0},
      {platform::kIdCancel, ControlKind::PushButton, u"&Cancel", 96, 46, 50, 14, 0},
  };
  return t;
}

// The colour picker has three picture controls: a square from 13 to 130 across, a narrow strip
// from 142 to 168, and a preview box at 104, 144. Below them are the colour edit fields, with OK
// and Cancel along the bottom.
platform::DialogTemplate ColorPicker() {
  using platform::kControlHidden;
  using platform::kLabelRight;
  platform::DialogTemplate t;
  t.id = kColorPickerTemplate;
  t.caption = u"Color";
  t.width = 175;
  t.height = 217;
  // The three RGB edits (rows 143, 159, 175) and the four CMYK edits (rows 137, 151, 165, 178) all
  // start at x 63, so the two sets share one column with interleaved rows. Their labels sit at x
  // 14 or 15. The percent signs sit at x 90, just past the 25-wide edits that end at 88, and they
  // line up with the CMYK rows only.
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

// ---- The property pages: labels on the left, controls on the right.

platform::DialogTemplate GeneralPage() {
  using platform::kLabelRight;
  // No caption is set on this page or on the other pages below; only NumberDialog and ColorPicker
  // set one.
  platform::DialogTemplate t;
  t.id = kGeneralPageTemplate;
  t.width = 208;
  t.height = 97;
  // Five rows sit 18 units apart, with labels at y 10, 28, 46, 64 and 82. Each edit sits two units
  // above its label, so the 8-high text is centred on the 12-high field. Labels span 8 to 68,
  // right-aligned, leaving a 6-unit gap before the controls at 74. The "Points" label has its own
  // id, unlike the other labels.
  t.controls = {
      {-1, ControlKind::Label, u"Position X:", 8, 10, 60, 8, kLabelRight},
      {1021, ControlKind::Edit, u"", 74, 8, 70, 12, 0},
      {-1, ControlKind::Label, u"Position Y:", 8, 28, 60, 8, kLabelRight},
      {1022, ControlKind::Edit, u"", 74, 26, 70, 12, 0},
      {-1, ControlKind::Label, u"Width:", 8, 46, 60, 8, kLabelRight},
      {1023, ControlKind::Edit, u"", 74, 44, 70, 12, 0},
      {-1, ControlKind::Label, u"Height:", 8, 64, 60, 8, kLabelRight},
      {1024, ControlKind::Edit, u"", 74, 62, 70, 12, 0},
      {-1, ControlKind::Label, u"Unit:", 8, 82, 60, 8, kLabelRight},
      {1062, ControlKind::Label, u"Points", 74, 82, 80, 8, 0},
  };
  return t;
}

// The line and fill colour rows each pair a drop-down list with a 16-by-16 owner-drawn button and
// a track bar that starts hidden. The opacity row's track bar is shown from the start. The dash
// list is drawn by its owner, with the kListOwnerDrawFixed style.
platform::DialogTemplate PathPage() {
  using platform::kLabelRight;
  using platform::kListOwnerDrawFixed;
  platform::DialogTemplate t;
  t.id = kPathPageTemplate;
  t.width = 272;
  t.height = 170;
  // Ids 1023, 1029, 1034 and 1035 also appear on other templates for different kinds of controls,
  // so an id names a control only within its own template.
  t.controls = {
      {-1, ControlKind::Label, u"Line Color:", 6, 10, 60, 8, kLabelRight},
      {1034, ControlKind::DropDownList, u"", 70, 8, 50, 12, 0},
      {1023, ControlKind::OwnerDrawButton, u"", 126, 6, 16, 16, 0},
      {1032, ControlKind::TrackBar, u"", 148, 7, 110, 14, platform::kControlHidden},
      {-1, ControlKind::Label, u"Fill Color:", 6, 32, 60, 8, kLabelRight},
      {1035, ControlKind::DropDownList, u"", 70, 30, 50, 12, 0},
      {1036, ControlKind::OwnerDrawButton, u"", 126, 28, 16, 16, 0},
      {1037, ControlKind::TrackBar, u"", 148, 29, 110, 14, platform::kControlHidden},
      {-1, ControlKind::Label, u"Line Width:", 6, 56, 60, 8, kLabelRight},
      {1038, ControlKind::Edit, u"", 70, 54, 50, 12, 0},
      {-1, ControlKind::Label, u"Dashed:", 126, 56, 40, 8, kLabelRight},
      {1029, ControlKind::DropDownList, u"", 170, 54, 80, 12, kListOwnerDrawFixed},
      {-1, ControlKind::Label, u"Miter Limit:", 6, 78, 60, 8, kLabelRight},
      {1039, ControlKind::Edit, u"", 70, 76, 50, 12, 0},
      {-1, ControlKind::Label, u"Line Join Style:", 6, 100, 60, 8, kLabelRight},
      {1040, ControlKind::DropDownList, u"", 70, 98, 60, 12, 0},
      {-1, ControlKind::Label, u"Line Cap Style:", 136, 100, 56, 8, kLabelRight},
      {1041, ControlKind::DropDownList, u"", 196, 98, 60, 12, 0},
      {-1, ControlKind::Label, u"Opacity:", 6, 124, 60, 8, kLabelRight},
      {1043, ControlKind::Edit, u"", 70, 122, 30, 12, 0},
      {-1, ControlKind::Label, u"%", 102, 124, 8, 8, 0},
      {1044, ControlKind::TrackBar, u"", 112, 121, 140, 14, 0},
  };
  return t;
}

// Follows the path page's scheme for the stroke and fill colour rows, each with a list, a button
// and a hidden track bar. Above them are the font name, size, scale and spacing, with two fields
// per row on rows 24 and 40; the second label of each row starts at 120.
platform::DialogTemplate TextPage() {
  using platform::kLabelRight;
  platform::DialogTemplate t;
  t.id = kTextPageTemplate;
  t.width = 259;
  t.height = 170;
  t.controls = {
      {-1, ControlKind::Label, u"FontName:", 6, 8, 64, 8, kLabelRight},
      {1022, ControlKind::DropDownList, u"", 74, 6, 120, 12, 0},
      {-1, ControlKind::Label, u"Font size:", 6, 24, 64, 8, kLabelRight},
      {1026, ControlKind::Edit, u"", 74, 22, 40, 12, 0},
      {-1, ControlKind::Label, u"Horizontal scale:", 120, 24, 64, 8, kLabelRight},
      {1027, ControlKind::Edit, u"", 188, 22, 30, 12, 0},
      {-1, ControlKind::Label, u"%", 220, 24, 8, 8, 0},
      {-1, ControlKind::Label, u"Character spacing:", 6, 40, 64, 8, kLabelRight},
      {1028, ControlKind::Edit, u"", 74, 38, 40, 12, 0},
      {-1, ControlKind::Label, u"Word spacing:", 120, 40, 64, 8, kLabelRight},
      {1029, ControlKind::Edit, u"", 188, 38, 30, 12, 0},
      {-1, ControlKind::Label, u"Text mode:", 6, 58, 64, 8, kLabelRight},
      {1023, ControlKind::DropDownList, u"", 74, 56, 150, 12, 0},
      {-1, ControlKind::Label, u"Stroke Color:", 6, 80, 64, 8, kLabelRight},
      {1024, ControlKind::DropDownList, u"", 74, 78, 50, 12, 0},
      {1025, ControlKind::OwnerDrawButton, u"", 130, 76, 16, 16, 0},
      {1033, ControlKind::TrackBar, u"", 150, 77, 100, 14, platform::kControlHidden},
      {-1, ControlKind::Label, u"Fill Color:", 6, 102, 64, 8, kLabelRight},
      {1030, ControlKind::DropDownList, u"", 74, 100, 50, 12, 0},
      {1031, ControlKind::OwnerDrawButton, u"", 130, 98, 16, 16, 0},
      {1034, ControlKind::TrackBar, u"", 150, 99, 100, 14, platform::kControlHidden},
      {-1, ControlKind::Label, u"Opacity:", 6, 126, 64, 8, kLabelRight},
      {1032, ControlKind::Edit, u"", 74, 124, 30, 12, 0},
      {-1, ControlKind::Label, u"%", 106, 126, 8, 8, 0},
      {1035, ControlKind::TrackBar, u"", 116, 123, 130, 14, 0},
  };
  return t;
}

// Holds only the opacity row: an edit, a percent sign and a track bar that is shown.
platform::DialogTemplate ImagePage() {
  platform::DialogTemplate t;
  t.id = kImagePageTemplate;
  t.width = 219;
  t.height = 96;
  t.controls = {
      {-1, ControlKind::Label, u"Opacity:", 6, 12, 50, 8, platform::kLabelRight},
      {1041, ControlKind::Edit, u"", 60, 10, 30, 12, 0},
      {-1, ControlKind::Label, u"%", 92, 12, 8, 8, 0},
      {1042, ControlKind::TrackBar, u"", 102, 9, 110, 14, 0},
  };
  return t;
}

// Makes a template with just a number and a size, and no caption or controls. It is used below for
// the swatch popup at 0 by 0 and for the dash-style popup at 60 by 83.
platform::DialogTemplate Plain(uint32_t id, int32_t width, int32_t height) {
  platform::DialogTemplate t;
  t.id = id;
  t.width = width;
  t.height = height;
  return t;
}

}  // namespace

// All eight templates are built together on the first call, whatever id is asked for, and they
// last until the program ends. The returned pointer therefore stays valid, and every request for
// the same id gets the same object.
const platform::DialogTemplate* FindDialogTemplate(uint32_t id) {
  static const platform::DialogTemplate kNumber = NumberDialog();
  static const platform::DialogTemplate kPicker = ColorPicker();
  static const platform::DialogTemplate kSwatches = Plain(kColorSwatchTemplate, 0, 0);
  static const platform::DialogTemplate kLineStyles = Plain(kLineStyleDialogTemplate, 60, 83);
  static const platform::DialogTemplate kGeneral = GeneralPage();
  static const platform::DialogTemplate kPath = PathPage();
  static const platform::DialogTemplate kText = TextPage();
  static const platform::DialogTemplate kImage = ImagePage();
  switch (id) {
    case kNumberDialogTemplate: return &kNumber;
    case kColorPickerTemplate: return &kPicker;
    case kColorSwatchTemplate: return &kSwatches;
    case kLineStyleDialogTemplate: return &kLineStyles;
    case kGeneralPageTemplate: return &kGeneral;
    case kPathPageTemplate: return &kPath;
    case kTextPageTemplate: return &kText;
    case kImagePageTemplate: return &kImage;
    default: return nullptr;
  }
}

}  // namespace pagewright
