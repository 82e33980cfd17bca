/*
 * Maps a template read by ReadDialogTemplate into the dialog model. ClassOf turns an item's class,
 * given as an ordinal or as a name matched without regard to case, into one ordinal.
 * ControlFromItem then picks the control kind by that ordinal and carries style bits over, with
 * ButtonKind reading the button type from the low four bits. DialogTemplateFromData copies the
 * caption, font and size and maps the items in order. BuildDialogTemplate reads first and maps
 * only when the read succeeds.
 */
#include "platform/dialog_from_template.h"

#include <algorithm>
#include <string_view>

#include "platform/unicode.h"

namespace platform {
namespace {

// Predefined window classes by their template ordinals.
enum : uint16_t {
  kClassButton = 0x80,
  kClassEdit = 0x81,
  kClassStatic = 0x82,
  kClassListBox = 0x83,
  kClassScrollBar = 0x84,
  kClassComboBox = 0x85,
  // An ordinal field that holds 0x100 also resolves to the track bar, since ClassOf returns
  // ordinals unchanged.
  kClassTrackBar = 0x100,  // no ordinal of its own: named only
  // Returned for absent names and unmatched texts; ControlFromItem's default case turns it into a
  // picture.
  kClassOther = 0,
};

// Button types (BS_, the low four bits).
enum : uint32_t {
  kPushButton = 0x0,
  kDefPushButton = 0x1,
  kCheckBox = 0x2,
  kAutoCheckBox = 0x3,
  kThreeState = 0x5,
  kAutoThreeState = 0x6,
  kPushBox = 0xA,
  kOwnerDraw = 0xB,
  kSplitButton = 0xC,
  kDefSplitButton = 0xD,
  kCommandLink = 0xE,
  kDefCommandLink = 0xF,
};
// Edit styles (ES_), static types (SS_, the low five bits), combo styles (CBS_).
enum : uint32_t {
  kEditMultiLineStyle = 0x0004,
  kEditReadOnlyStyle = 0x0800,
  kEditNumberStyle = 0x2000,
  kStaticLeft = 0x0,
  kStaticCenter = 0x1,
  kStaticRight = 0x2,
  kStaticSimple = 0xB,
  kStaticLeftNoWordWrap = 0xC,
  kComboOwnerDrawFixed = 0x0010,
};

uint16_t ClassOf(const TemplateName& name) {
  // Ordinals pass through as they are, so an ordinal outside the known set falls to the default
  // case in ControlFromItem and becomes a picture.
  if (name.kind == TemplateName::Kind::Ordinal) return name.ordinal;
  if (name.kind != TemplateName::Kind::Text) return kClassOther;
  // The system compares class names without regard to case.
  struct Named {
    std::u16string_view name;
    uint16_t ordinal;
  };
  static constexpr Named kNamed[] = {
      {u"Button", kClassButton},       {u"Edit", kClassEdit},           {u"Static", kClassStatic},
      {u"ListBox", kClassListBox},     {u"ScrollBar", kClassScrollBar}, {u"ComboBox", kClassComboBox},
      {u"msctls_trackbar32", kClassTrackBar},
  };
  // The first match wins; a text such as "BUTTON" matches "Button" and yields 0x80.
  for (const Named& named : kNamed) {
    if (EqualsIgnoreAsciiCase(name.text, named.name)) return named.ordinal;
  }
  return kClassOther;
}

ControlKind ButtonKind(uint32_t style) {
  // Only the low four bits choose the type: style 0x50010001 masks to 0x1, a default button. The
  // unlisted values 0x4, 0x7, 0x8 and 0x9 reach the default case.
  switch (style & 0xF) {
    case kPushButton:
    case kPushBox:
    case kSplitButton:
    case kCommandLink: return ControlKind::PushButton;
    case kDefPushButton:
    case kDefSplitButton:
    case kDefCommandLink: return ControlKind::DefaultButton;
    case kCheckBox:
    case kAutoCheckBox:
    case kThreeState:
    case kAutoThreeState: return ControlKind::CheckBox;
    case kOwnerDraw: return ControlKind::OwnerDrawButton;
    default: return ControlKind::Picture;  // radio buttons, group boxes
  }
}

ControlTemplate ControlFromItem(const DialogItemData& item) {
  ControlTemplate control;
  // The 32-bit identifier of an extended template is cast to signed, so 0xFFFFFFFF becomes -1.
  control.id = static_cast<int32_t>(item.id);
  // An ordinal title leaves the control's text empty.
  if (item.title.kind == TemplateName::Kind::Text) control.text = item.title.text;
  control.x = item.x;
  control.y = item.y;
  // A negative extent is an empty control, as the system creates it.
  control.width = std::max<int32_t>(item.cx, 0);
  control.height = std::max<int32_t>(item.cy, 0);
  // The template marks shown items, so an item that lacks the visible bit starts hidden in the
  // model.
  if ((item.style & kWindowVisible) == 0) control.style |= kControlHidden;
  if ((item.style & kWindowDisabled) != 0) control.style |= kControlDisabled;
  switch (ClassOf(item.class_name)) {
    case kClassButton: control.kind = ButtonKind(item.style); break;
    case kClassEdit:
      control.kind = ControlKind::Edit;
      if ((item.style & kEditMultiLineStyle) != 0) control.style |= kEditMultiLine;
      if ((item.style & kEditReadOnlyStyle) != 0) control.style |= kEditReadOnly;
      if ((item.style & kEditNumberStyle) != 0) control.style |= kEditNumber;
      break;
    case kClassStatic:
      // Style 0x50000201 masks to 0x01 and gives a centred label.
      switch (item.style & 0x1F) {
        case kStaticLeft:
        case kStaticSimple:
        case kStaticLeftNoWordWrap: control.kind = ControlKind::Label; break;
        case kStaticCenter:
          control.kind = ControlKind::Label;
          control.style |= kLabelCenter;
          break;
        case kStaticRight:
          control.kind = ControlKind::Label;
          control.style |= kLabelRight;
          break;
        default: control.kind = ControlKind::Picture; break;  // icons, bitmaps, frames
      }
      break;
    case kClassComboBox:
      // Every combo box style becomes a drop-down list; only the owner-draw-fixed bit carries
      // over.
      control.kind = ControlKind::DropDownList;
      if ((item.style & kComboOwnerDrawFixed) != 0) control.style |= kListOwnerDrawFixed;
      break;
    case kClassTrackBar: control.kind = ControlKind::TrackBar; break;
    default: control.kind = ControlKind::Picture; break;
  }
  return control;
}

}  // namespace

DialogTemplate DialogTemplateFromData(const DialogTemplateData& data, uint32_t id) {
  DialogTemplate out;
  out.id = id;
  out.caption = data.title;
  // Without the font flag, the face and point size stay as DialogTemplate initializes them.
  if (data.has_font) {
    out.font_face = Utf8FromUtf16(data.face);
    out.font_points = data.point_size;
  }
  // Negative dialog sizes clamp to 0, as control sizes do.
  out.width = std::max<int32_t>(data.cx, 0);
  out.height = std::max<int32_t>(data.cy, 0);
  out.controls.reserve(data.items.size());
  for (const DialogItemData& item : data.items) out.controls.push_back(ControlFromItem(item));
  return out;
}

bool BuildDialogTemplate(const uint8_t* data, size_t size, uint32_t id, DialogTemplate* out) {
  DialogTemplateData read;
  // On a failed read, *out is left untouched; the mapping step itself has no failure case.
  if (!ReadDialogTemplate(data, size, &read)) return false;
  *out = DialogTemplateFromData(read, id);
  return true;
}

}  // namespace platform
