/*
 * Builds, once, the table of dialog templates for the tool option dialogs, the Levels and Layer
 * sections and the side panel that holds them. A small Builder collects controls in template units
 * and offers row helpers for a labelled trackbar with its range edit, the labels under its ends, a
 * labelled drop-down list and a check box. The control ids placed here are the ones the option
 * dialogs look up with Find and their pairs. ImageDialogTemplate hands out pointers into a static
 * map built on first use.
 */
#include "pagewright/image/option_templates.h"

#include <map>
#include <utility>

namespace pagewright {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

// The multi-line flag is what ImageOptionDialog::OnInitDialog uses to recognise a range edit, so
// every numeric edit in a template must carry it.
constexpr uint32_t kRangeEditStyle = platform::kEditMultiLine | platform::kEditNumber;

struct Builder {
  DialogTemplate t;
  Builder(uint32_t id, int32_t width, int32_t height) {
    t.id = id;
    t.width = width;
    t.height = height;
  }
  // Returns the builder so row helpers chain; controls keep the order in which they are added.
  Builder& Add(int32_t id, ControlKind kind, std::u16string text, int32_t x, int32_t y, int32_t w, int32_t h,
               uint32_t style = 0) {
    t.controls.push_back(ControlTemplate{id, kind, std::move(text), x, y, w, h, style});
    return *this;
  }
  Builder& Label(std::u16string text, int32_t x, int32_t y, int32_t w, uint32_t style = 0) {
    // Labels take id -1 and a fixed height of 9.
    return Add(-1, ControlKind::Label, std::move(text), x, y, w, 9, style);
  }
  // A labelled trackbar and range edit on one row, optionally followed by "%".
  Builder& Pair(std::u16string label, int32_t y, int32_t track, int32_t edit, bool percent) {
    // Columns: label from 4, trackbar 48..118, edit 120..144 and the percent sign at 146, inside
    // the 156-wide templates.
    Label(std::move(label), 4, y + 2, 44);
    Add(track, ControlKind::TrackBar, u"", 48, y, 70, 14);
    Add(edit, ControlKind::Edit, u"", 120, y + 1, 24, 12, kRangeEditStyle);
    if (percent) Label(u"%", 146, y + 2, 8);
    return *this;
  }
  // The labels under a trackbar's two ends.
  Builder& Ends(std::u16string low, std::u16string high, int32_t y) {
    Label(std::move(low), 48, y, 20);
    // The high label spans 98..118 and is right-aligned, so its text ends under the trackbar's
    // right end at 48 + 70.
    return Label(std::move(high), 98, y, 20, platform::kLabelRight);
  }
  Builder& Mode(int32_t combo, int32_t y, std::u16string label = u"Mode:") {
    Label(std::move(label), 4, y + 2, 44);
    return Add(combo, ControlKind::DropDownList, u"", 48, y, 96, 60);
  }
  Builder& Check(int32_t id, std::u16string text, int32_t y) {
    return Add(id, ControlKind::CheckBox, std::move(text), 4, y, 100, 10);
  }
};

std::map<uint32_t, DialogTemplate> MakeTemplates() {
  std::map<uint32_t, DialogTemplate> all;
  // Stores a copy of the builder's template; emplace keeps the first template for an id if one
  // repeats.
  const auto put = [&all](Builder& b) { all.emplace(b.t.id, b.t); };
  {
    Builder b(kTemplateBrushAttributes, 156, 70);
    b.Pair(u"Master Diameter:", 4, 6091, 6093, false).Ends(u"1", u"200", 18).Pair(u"Hardness:", 32, 6092, 6094, true);
    put(b);
  }
  {
    Builder b(kTemplateBrush, 156, 70);
    b.Pair(u"Flow:", 4, 6100, 6102, true).Pair(u"Opacity:", 22, 6101, 6103, true).Mode(6104, 40);
    put(b);
  }
  {
    Builder b(kTemplateBucket, 156, 70);
    b.Pair(u"Tolerance:", 2, 6110, 6112, false).Ends(u"0", u"255", 15).Pair(u"Opacity:", 25, 6111, 6113, true);
    b.Mode(6114, 41).Check(6115, u"Continuous", 57);
    put(b);
  }
  {
    Builder b(kTemplateEyedropper, 156, 70);
    b.Mode(6118, 4, u"Sample Size:");
    put(b);
  }
  {
    Builder b(kTemplateEraser, 156, 70);
    b.Pair(u"Flow:", 2, 6124, 6126, true).Pair(u"Opacity:", 18, 6125, 6127, true).Mode(6128, 36);
    b.Check(6130, u"Erase history", 54);
    put(b);
  }
  // Dodge and Burn share one layout; their ids follow the list id as ToningDialog expects, with
  // the edit at +1 and the trackbar at +2.
  for (const auto& ids : {std::pair<uint32_t, int32_t>{kTemplateDodge, 6135}, {kTemplateBurn, 6143}}) {
    const int32_t combo = ids.second;
    Builder b(ids.first, 156, 70);
    b.Mode(combo, 4, u"Range:");
    // The exposure label is hidden by the template; the dialog hides the pair.
    b.Add(-1, ControlKind::Label, u"Exposure:", 4, 24, 44, 9, platform::kControlHidden);
    b.Add(combo + 1, ControlKind::Edit, u"", 120, 23, 24, 12, kRangeEditStyle);
    b.Add(combo + 2, ControlKind::TrackBar, u"", 48, 22, 70, 14);
    put(b);
  }
  {
    Builder b(kTemplateMagicWand, 156, 70);
    b.Label(u"Tolerance:", 4, 6, 44);
    b.Add(6150, ControlKind::TrackBar, u"", 48, 4, 70, 14);
    b.Add(6149, ControlKind::Edit, u"", 120, 5, 24, 12, kRangeEditStyle);
    b.Ends(u"0", u"255", 18).Check(6151, u"Continuous", 32);
    put(b);
  }
  {
    Builder b(kTemplateSpotHealing, 156, 70);
    b.Pair(u"Diameter:", 2, 6156, 6158, false).Ends(u"1", u"200", 15).Pair(u"Roundness:", 25, 6157, 6159, true);
    b.Mode(6160, 41).Check(6161, u"Aline ", 57);
    put(b);
  }
  {
    Builder b(kTemplateCloneStamp, 156, 70);
    b.Pair(u"Flow:", 2, 6168, 6170, true).Pair(u"Opacity:", 18, 6169, 6171, true).Mode(6172, 36);
    b.Check(6174, u"Aline ", 54);
    put(b);
  }
  {
    Builder b(kTemplatePencil, 156, 70);
    b.Pair(u"Opacity:", 4, 6177, 6178, false).Mode(6180, 22).Check(6183, u"Auto Erase", 40);
    put(b);
  }
  {
    Builder b(kTemplateLayer, 156, 55);
    b.Pair(u"Fill:", 2, 6196, 6197, true).Pair(u"Opacity:", 18, 6194, 6198, true).Mode(6192, 36);
    put(b);
  }
  {
    // The histogram fills the area above the last 34 pixels.
    Builder b(kTemplateLevels, 156, 100);
    b.Label(u"R:", 2, 86, 8);
    b.Add(6200, ControlKind::Edit, u"", 10, 84, 22, 12, kRangeEditStyle);
    b.Label(u"%  G:", 33, 86, 18);
    b.Add(6201, ControlKind::Edit, u"", 51, 84, 22, 12, kRangeEditStyle);
    b.Label(u"%  B:", 74, 86, 18);
    b.Add(6202, ControlKind::Edit, u"", 92, 84, 22, 12, kRangeEditStyle);
    b.Add(6206, ControlKind::PushButton, u"&OK", 120, 83, 32, 14);
    put(b);
  }
  {
    Builder b(kTemplateSidePanel, 164, 285);
    // Three sections, each a picture, a title label and a hidden 156-wide placeholder sized like
    // its section's template (70, 100 and 55 high), with 1-high separator lines between them.
    b.Add(1009, ControlKind::Picture, u"", 2, 2, 10, 10).Add(1014, ControlKind::Label, u"Magic Wand", 14, 3, 140, 9);
    b.Add(1006, ControlKind::Picture, u"", 4, 14, 156, 70, platform::kControlHidden);
    b.Add(1015, ControlKind::Picture, u"", 2, 86, 160, 1);
    b.Add(1010, ControlKind::Picture, u"", 2, 89, 10, 10).Add(1013, ControlKind::Label, u"Levels", 14, 90, 140, 9);
    b.Add(1007, ControlKind::Picture, u"", 4, 101, 156, 100, platform::kControlHidden);
    b.Add(1016, ControlKind::Picture, u"", 2, 203, 160, 1);
    b.Add(1011, ControlKind::Picture, u"", 2, 206, 10, 10).Add(1012, ControlKind::Label, u"Layer", 14, 207, 140, 9);
    b.Add(1008, ControlKind::Picture, u"", 4, 218, 156, 55, platform::kControlHidden);
    put(b);
  }
  return all;
}

}  // namespace

const platform::DialogTemplate* ImageDialogTemplate(uint32_t id) {
  // Built on the first call and kept for the program's life, so returned pointers stay valid; an
  // unknown id gives null, which the ImageOptionDialog constructor turns into an empty template.
  static const std::map<uint32_t, DialogTemplate> all = MakeTemplates();
  const auto it = all.find(id);
  return it != all.end() ? &it->second : nullptr;
}

}  // namespace pagewright
