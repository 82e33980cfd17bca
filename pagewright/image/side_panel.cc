/*
 * Runs the image editor's side panel and its Levels section. CIE_ImageDlgBar creates a child
 * dialog over the host window, builds the Layer, Levels and tool option dialogs as child windows
 * placed on placeholder controls, and records in shown_ the one each section shows. A click on a
 * section icon collapses or expands that section and shifts the sections below it. Scrolling
 * re-places every child dialog, because those are separate windows that the panel's own scroll
 * offset does not move. CIE_ImageHistogramDlg counts a 3-byte-per-pixel working bitmap into three
 * 256-bin histograms, draws them as curves, and on its OK button sends each changed channel's edit
 * value to the view.
 */
#include "pagewright/image/side_panel.h"

#include <algorithm>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/option_templates.h"
#include "pagewright/image/tool_options.h"
#include "pagewright/shell/plugin_resources.h"
#include "platform/icon_image.h"

namespace pagewright {

using platform::Control;
using platform::Desktop;
using platform::Rect;

namespace {

// Each section's separator (the tool section has none), icon, title and
// placeholder.
struct SectionControls {
  int32_t separator, icon, title, placeholder;
};
// Indexed by kSectionLayer, kSectionLevels and kSectionTool (0, 1, 2), so a section number picks
// its row. The sections are stacked tool, Levels, Layer from top to bottom, which is why opening
// or closing one moves only the rows of the sections below it.
constexpr SectionControls kSectionControls[3] = {
    {1016, 1011, 1012, 1008},  // Layer
    {1015, 1010, 1013, 1007},  // Levels
    {0, 1009, 1014, 1006},     // Tool options
};

// The sections' icon, 16 x 16, of the plug-in's resources (what
// IApp::GetResourceInstance answers).
constexpr uint32_t kSectionIconId = 1133;

constexpr platform::ColorRef kHistogramBack = 0x00EDE9EB;
constexpr platform::ColorRef kNoImageBack = 0x00D5E6EA;
constexpr platform::ColorRef kCurveColors[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red, green, blue

// The Levels edits and the channel each adjusts, in the order OK applies them.
struct LevelsEdit {
  int32_t edit;
  int32_t channel;  // the view's channel: 2 red, 1 green, 0 blue
  int32_t counts;   // our histogram: 0 red, 1 green, 2 blue
};
// Listed red, green, blue. The view's channel index runs the other way (2, 1, 0), following the
// byte order Recompute reads, while the counts index matches histograms_ and changed_.
constexpr LevelsEdit kLevelsEdits[3] = {{6200, 2, 0}, {6201, 1, 1}, {6202, 0, 2}};
constexpr int32_t kLevelsOk = 6206;

}  // namespace

// Tools missing from the switch, such as the lasso and marquee tools that SetToolTitle knows, fall
// to the default and get 0, which ShowSectionDialog treats as a template that no section holds.
uint32_t OptionTemplateOfTool(int32_t tool) {
  switch (tool) {
    case kToolMagicWand: return kTemplateMagicWand;
    case kToolEraser: return kTemplateEraser;
    case kToolPencil: return kTemplatePencil;
    case kToolBrush: return kTemplateBrush;
    case kToolPaintBucket: return kTemplateBucket;
    case kToolSpotHealing: return kTemplateSpotHealing;
    case kToolCloneStamp: return kTemplateCloneStamp;
    case kToolDodge: return kTemplateDodge;
    case kToolBurn: return kTemplateBurn;
    case kToolEyedropper: return kTemplateEyedropper;
    default: return 0;
  }
}

// ---- Levels

CIE_ImageHistogramDlg::CIE_ImageHistogramDlg(const ImageDialogContext& context) : context_(context) {
  dialog_ = std::make_unique<platform::Dialog>(*ImageDialogTemplate(kTemplateLevels), this);
}

CIE_ImageHistogramDlg::~CIE_ImageHistogramDlg() {
  if (dialog_->is_open()) dialog_->Close();
}

CKMW_virRangeEdit* CIE_ImageHistogramDlg::RangeEdit(int32_t id) {
  const auto it = edits_.find(id);
  return it != edits_.end() ? &it->second : nullptr;
}

void CIE_ImageHistogramDlg::OnInitDialog(platform::Dialog& dialog) {
  if (context_.strings != nullptr) context_.strings->TranslateDialog(dialog, kTemplateLevels);
  // The -1 peaks mark "nothing counted yet". A real count is never negative, so the first std::max
  // in Recompute always replaces them.
  largest_ = {-1, -1, -1};
  largest_overall_ = -1;
  changed_ = {};
  for (auto& counts : histograms_) counts.fill(0);
  for (const LevelsEdit& e : kLevelsEdits) {
    CKMW_virRangeEdit& edit = edits_[e.edit];
    edit.Attach(dialog, e.edit, this);
    // OK stays disabled until a range edit is scrolled, so the button only applies once there is
    // something to apply.
    edit.SetLimits(0, 3000, 100, 0);
  }
  if (Control* ok = dialog.Find(kLevelsOk)) ok->Enable(false);
}

void CIE_ImageHistogramDlg::Recompute(IImageEditorLink* view) {
  // view_ is stored before the checks, so OK acts on the latest view even when its bitmap cannot
  // be counted. In that case the previous histograms and has_image_ stay as they were.
  view_ = view;
  BitmapView bitmap;
  if (view == nullptr || !view->WorkingBitmap(&bitmap) || !bitmap.Usable() ||
      ImageBytesPerPixel(bitmap.format) != 3) {
    return;
  }
  has_image_ = true;
  largest_ = {-1, -1, -1};
  largest_overall_ = -1;
  for (auto& counts : histograms_) counts.fill(0);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* p = bitmap.Row(y);
    for (int32_t x = 0; x < bitmap.width; ++x, p += 3) {
      // Byte 2 of each pixel is counted as red and byte 0 as blue, which matches the view's 2-red,
      // 0-blue channel numbers in kLevelsEdits.
      ++histograms_[0][p[2]];
      ++histograms_[1][p[1]];
      ++histograms_[2][p[0]];
    }
    for (int32_t c = 0; c < 3; ++c) {
      // The peaks are taken again after every row. Once the last row is done they are each
      // channel's largest bin and the largest over all three channels, which CurveY scales by.
      largest_[c] = std::max(largest_[c], *std::max_element(histograms_[c].begin(), histograms_[c].end()));
      largest_overall_ = std::max(largest_overall_, largest_[c]);
    }
  }
  if (dialog_->is_open()) {
    // Only the histogram strip is repainted. It is the same 151-pixel-wide area that OnPaint
    // fills, ending 34 pixels above the bottom, where the range edits begin.
    const Rect area{0, 0, 151, dialog_->client_size().height - 34};
    dialog_->Invalidate(&area);
  }
}

int32_t CIE_ImageHistogramDlg::CurveY(int64_t count, int32_t h) const {
  // The product is 64-bit: a count of a large image times the area's height
  // passes an int. An image without pixels draws flat curves.
  const int64_t rise = largest_overall_ > 0 ? count * (h - 45) / largest_overall_ : 0;
  // Example: with h = 200 and a peak of 1000, a count of 500 gives rise 500 * 155 / 1000 = 77 and
  // y = 87. A count of 0 lands at 164, one pixel above the axis at h - 35, and the peak lands at
  // 9, so the curves stay between the axis lines.
  return static_cast<int32_t>(h - 36 - rise);
}

void CIE_ImageHistogramDlg::OnPaint(platform::Dialog& dialog, platform::DeviceContext& dc) {
  const int32_t h = dialog.client_size().height;
  int32_t axis = h - 30;
  if (has_image_) {
    dc.FillSolidRect(Rect{0, 0, 151, h - 34}, kHistogramBack);
    // With an image the axis is raised to 35 pixels above the bottom, inside the histogram strip.
    // Without one the whole client area is filled and the axis sits at h - 30.
    axis = h - 35;
  } else {
    dc.FillSolidRect(Rect{0, 0, dialog.client_size().width, h}, kNoImageBack);
  }
  dc.SelectPen(platform::PenStyle::Solid, 1, 0);
  dc.MoveTo({10, 10});
  dc.LineTo({10, axis});
  dc.LineTo({150, axis});
  if (!has_image_) return;
  for (int32_t c = 0; c < 3; ++c) {
    dc.SelectPen(platform::PenStyle::Solid, 1, kCurveColors[c]);
    for (int32_t v = 0; v < 256; ++v) {
      // The 256 values are halved onto x 11 to 138, so each pair of neighbouring values shares a
      // column just right of the vertical axis at x 10.
      const platform::Point point{v / 2 + 11, CurveY(histograms_[c][v], h)};
      if (v == 0) {
        dc.MoveTo(point);
      } else {
        dc.LineTo(point);
      }
    }
  }
}

void CIE_ImageHistogramDlg::OnRangeEditScrolled(CKMW_virRangeEdit& edit) {
  for (const LevelsEdit& e : kLevelsEdits) {
    // Only the channel of the scrolled edit is flagged. OK later sends just the flagged channels
    // to the view.
    if (e.edit == edit.id()) changed_[e.counts] = 1;
  }
  if (Control* ok = dialog_->Find(kLevelsOk)) ok->Enable(true);
}

bool CIE_ImageHistogramDlg::OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) {
  // The standard OK and Cancel commands are reported as handled and do nothing, so they never
  // reach the default dialog handling.
  if (id == platform::kIdOk || id == platform::kIdCancel) return true;
  if (id != kLevelsOk || code != platform::kNotifyClicked) return false;
  const bool any = std::any_of(changed_.begin(), changed_.end(), [](int32_t f) { return f != 0; });
  if (!any || view_ == nullptr) return true;
  for (const LevelsEdit& e : kLevelsEdits) {
    if (changed_[e.counts] == 0) continue;
    CKMW_virRangeEdit* edit = RangeEdit(e.edit);
    // The edit's current value goes to the view for that channel. The edit is then put back to 100
    // and its flag cleared, so the next OK adjusts only channels scrolled again since.
    view_->AdjustColorChannel(e.channel, edit->GetValue());
    edit->SetValue(100);
    changed_[e.counts] = 0;
  }
  if (Control* ok = dialog.Find(kLevelsOk)) ok->Enable(false);
  view_->FocusView();
  return true;
}

// ---- The panel

CIE_ImageDlgBar::CIE_ImageDlgBar(const ImageDialogContext& context) : context_(context) {
  dialog_ = std::make_unique<platform::Dialog>(*ImageDialogTemplate(kTemplateSidePanel), this);
}

CIE_ImageDlgBar::~CIE_ImageDlgBar() {
  DestroySections();
  if (dialog_->is_open()) dialog_->Close();
}

void CIE_ImageDlgBar::OnInitDialog(platform::Dialog& dialog) {
  if (context_.strings != nullptr) context_.strings->TranslateDialog(dialog, kTemplateSidePanel);
  // SetToolTitle acts only when given 2, and then sets the tool section's title from the current
  // tool.
  SetToolTitle(2);
  content_width_ = dialog.client_size().width;
  // The size at init is taken as the size of the whole content. OnScroll measures how far the
  // panel can scroll against it when the host makes the panel smaller.
  content_height_ = dialog.client_size().height;
  scroll_x_ = scroll_y_ = 0;
  // A click on a section icon reaches the panel, as a static's would.
  for (const SectionControls& s : kSectionControls) {
    if (Control* icon = dialog.Find(s.icon)) icon->SetHandler(this);
  }
  // Any icon from an earlier init is taken off the controls and released before a new one is
  // loaded, so repeated inits hold only one icon.
  ReleaseSectionIcon();
  section_icon_ = platform::LoadIconResource(PlugInResources(), kSectionIconId);
  for (const SectionControls& s : kSectionControls) {
    if (Control* icon = dialog.Find(s.icon)) icon->SetIcon(section_icon_);
  }
}

void CIE_ImageDlgBar::ReleaseSectionIcon() {
  if (section_icon_ == nullptr) return;
  for (const SectionControls& s : kSectionControls) {
    // The controls let go of the handle before ReleaseIcon frees it, so none is left showing a
    // released icon.
    if (Control* icon = dialog_->Find(s.icon)) icon->SetIcon(nullptr);
  }
  platform::ReleaseIcon(section_icon_);
  section_icon_ = nullptr;
}

bool CIE_ImageDlgBar::CreatePanel(platform::WindowHandle host_window) {
  // A second call while the panel is open, or a context without options, creates nothing and
  // returns false.
  if (dialog_->is_open() || context_.options == nullptr) return false;
  if (!dialog_->CreateChild(host_window, {0, 0})) return false;
  const Rect client = Desktop::Current().ClientRect(host_window);
  dialog_->Resize({client.Width(), client.Height()});
  Desktop::Current().SetPlacement(dialog_->window(), platform::ZOrder::Unchanged, client,
                                  platform::PlacementFlags::None);
  static constexpr uint32_t kToolTemplates[] = {kTemplateBrush,      kTemplateSpotHealing, kTemplateEyedropper,
                                                kTemplateEraser,     kTemplateBucket,      kTemplateBurn,
                                                kTemplateCloneStamp, kTemplateDodge,       kTemplateMagicWand,
                                                kTemplatePencil};
  const auto make = [this](uint32_t id, SectionMap& map) {
    std::unique_ptr<ImageSectionDialog> child;
    if (id == kTemplateLevels) {
      child = std::make_unique<CIE_ImageHistogramDlg>(context_);
    } else {
      child = ImageOptionDialog::Create(id, context_);
    }
    // A child whose window could not be created is dropped here. A section may therefore lack a
    // template, and FindDialog then returns null for it.
    if (child != nullptr && child->dialog().CreateChild(dialog_->window(), {0, 0})) map.emplace(id, std::move(child));
  };
  for (int32_t section : {kSectionLayer, kSectionLevels, kSectionTool}) {
    SectionMap map;
    if (section == kSectionLayer) make(kTemplateLayer, map);
    if (section == kSectionLevels) make(kTemplateLevels, map);
    if (section == kSectionTool) {
      for (uint32_t id : kToolTemplates) make(id, map);
    }
    const Control* placeholder = dialog_->Find(kSectionControls[section].placeholder);
    // Without its placeholder control a section's dialogs are placed at an empty rectangle, that
    // is, at the panel's top-left less the scroll.
    AddSectionDialogs(section, std::move(map), placeholder != nullptr ? placeholder->rect() : Rect{});
  }
  ShowSectionDialog(kTemplateLayer, 1, kSectionLayer);
  ShowSectionDialog(kTemplateLevels, 1, kSectionLevels);
  ShowSectionDialog(kTemplateBrush, 1, kSectionTool);
  // Clamps the scroll to the new size and places every section dialog again.
  OnSize(client.Width(), client.Height());
  return true;
}

void CIE_ImageDlgBar::AddSectionDialogs(int32_t section, SectionMap map, const Rect& placeholder) {
  if (section < 0 || section > 2) return;
  for (auto& [id, child] : map) {
    Place(*child, placeholder);
    ShowChild(*child, false);
    // An id that is already in the section replaces, and so destroys, the earlier dialog.
    sections_[section][id] = std::move(child);
  }
}

void CIE_ImageDlgBar::Place(ImageSectionDialog& child, const Rect& rect) {
  if (!child.dialog().is_open()) return;
  // The placeholder's rect is in content coordinates. Example: a placeholder at top 300 with the
  // panel scrolled by 40 puts the child at 260. The child keeps its own client size rather than
  // the placeholder's.
  const Rect at = rect.Offset(-scroll_x_, -dialog_->scroll_offset());
  const platform::Size size = child.dialog().client_size();
  Desktop::Current().SetPlacement(child.dialog().window(), platform::ZOrder::Unchanged,
                                  Rect{at.left, at.top, at.left + size.width, at.top + size.height},
                                  platform::PlacementFlags::None);
}

bool CIE_ImageDlgBar::IsShown(ImageSectionDialog& child) {
  return child.dialog().is_open() && Desktop::Current().IsShown(child.dialog().window());
}

void CIE_ImageDlgBar::ShowChild(ImageSectionDialog& child, bool shown) {
  if (child.dialog().is_open()) {
    Desktop::Current().Show(child.dialog().window(), shown ? platform::Visibility::Shown : platform::Visibility::Hidden);
  }
}

void CIE_ImageDlgBar::ShowSectionDialog(uint32_t template_id, int32_t show, int32_t section_hint) {
  for (int32_t s = 0; s < 3; ++s) {
    const auto it = sections_[s].find(template_id);
    if (it == sections_[s].end()) continue;
    if (show != 0) {
      // A section shows at most one dialog: the one it showed before is hidden when another is
      // chosen. shown_ holds template ids, and 0 means none.
      if (shown_[s] != 0 && shown_[s] != static_cast<int32_t>(template_id)) {
        if (ImageSectionDialog* previous = FindDialog(static_cast<uint32_t>(shown_[s]))) ShowChild(*previous, false);
      }
      shown_[s] = static_cast<int32_t>(template_id);
    }
    // A collapsed section records the new choice but keeps it hidden, and its icon click shows it
    // later. A hide request (show 0) keeps shown_ unchanged.
    ShowChild(*it->second, show != 0 && expanded_[s] != 0);
    return;
  }
  // A template that no section holds, such as the 0 a tool without options gets, empties the tool
  // section instead of leaving the previous tool's dialog on screen.
  if (section_hint == kSectionTool) {
    if (shown_[kSectionTool] != 0) {
      if (ImageSectionDialog* current = FindDialog(static_cast<uint32_t>(shown_[kSectionTool]))) {
        ShowChild(*current, false);
      }
    }
    shown_[kSectionTool] = 0;
  }
}

ImageSectionDialog* CIE_ImageDlgBar::FindDialog(uint32_t template_id) {
  for (SectionMap& map : sections_) {
    const auto it = map.find(template_id);
    if (it != map.end()) return it->second.get();
  }
  return nullptr;
}

void CIE_ImageDlgBar::SetToolTitle(int32_t what) {
  if (what != 2 || context_.options == nullptr || context_.strings == nullptr) return;
  static constexpr std::pair<int32_t, int32_t> kTitles[] = {
      {kToolLasso, 7031},      {kToolRectMarquee, 7022}, {kToolMagicWand, 7023},   {kToolPolygonLasso, 7027},
      {kToolEraser, 7029},     {kToolBrush, 7025},       {kToolPaintBucket, 7028}, {kToolSpotHealing, 7032},
      {kToolCloneStamp, 7026}, {kToolDodge, 7033},       {kToolBurn, 7030},        {kToolEyedropper, 7024},
  };
  for (const auto& [tool, string_id] : kTitles) {
    if (tool != context_.options->current_tool) continue;
    // 1014 is the tool section's title control. A tool not in kTitles leaves the title as it was.
    if (Control* title = dialog_->Find(1014)) title->SetText(context_.strings->GetString(string_id));
  }
}

void CIE_ImageDlgBar::MoveSection(int32_t section, int32_t dy) {
  const SectionControls& s = kSectionControls[section];
  for (int32_t id : {s.separator, s.icon, s.title, s.placeholder}) {
    if (Control* control = dialog_->Find(id)) control->Move(control->rect().Offset(0, dy));
  }
  const Control* placeholder = dialog_->Find(s.placeholder);
  if (placeholder == nullptr) return;
  // Children are re-placed from the moved placeholder rather than shifted by dy, so the current
  // scroll offset is applied again.
  for (auto& [id, child] : sections_[section]) {
    Place(*child, placeholder->rect());
    if (child->dialog().is_open()) child->dialog().Invalidate();
  }
}

void CIE_ImageDlgBar::ClickSectionIcon(int32_t icon) {
  const auto height = [this](int32_t placeholder) {
    const Control* control = dialog_->Find(placeholder);
    return control != nullptr ? control->rect().Height() : 0;
  };
  if (icon == 1009) {
    expanded_[kSectionTool] = expanded_[kSectionTool] != 0 ? 0 : 1;
    const bool expand = expanded_[kSectionTool] != 0;
    // The section's own current dialog, so that every tool's (the Pencil's
    // too) goes and comes with it.
    if (ImageSectionDialog* current = FindDialog(static_cast<uint32_t>(shown_[kSectionTool]))) ShowChild(*current, expand);
    // Example: with a 120-pixel tool placeholder, collapsing moves the Levels and Layer sections
    // up 120 pixels, and expanding moves them back.
    const int32_t dy = expand ? height(1006) : -height(1006);
    MoveSection(kSectionLevels, dy);
    MoveSection(kSectionLayer, dy);
  } else if (icon == 1010) {
    ImageSectionDialog* levels = FindDialog(kTemplateLevels);
    if (levels == nullptr) return;
    // Levels and Layer toggle by their dialog's actual visibility, not by expanded_. Only Levels
    // shifts the Layer section, which is the bottom one, so toggling Layer moves nothing.
    const bool show = !IsShown(*levels);
    ShowChild(*levels, show);
    MoveSection(kSectionLayer, show ? height(1007) : -height(1007));
  } else if (icon == 1011) {
    ImageSectionDialog* layer = FindDialog(kTemplateLayer);
    if (layer == nullptr) return;
    ShowChild(*layer, !IsShown(*layer));
  } else {
    return;
  }
  dialog_->Invalidate();
}

void CIE_ImageDlgBar::OnLButtonDown(platform::Dialog& /*dialog*/, platform::Point client) {
  // The click is turned into content coordinates by adding the scroll offsets, because the icons'
  // rects are compared in that space.
  const platform::Point content{client.x + scroll_x_, client.y + dialog_->scroll_offset()};
  for (const SectionControls& s : kSectionControls) {
    const Control* icon = dialog_->Find(s.icon);
    if (icon != nullptr && icon->rect().Contains(content)) ClickSectionIcon(s.icon);
  }
}

bool CIE_ImageDlgBar::OnLButtonDown(Control& control, platform::Point /*client*/) {
  // Icons have this panel as their handler, so the control's id is one of 1009, 1010 or 1011.
  ClickSectionIcon(control.id());
  return true;
}

void CIE_ImageDlgBar::OnSize(int32_t width, int32_t height) {
  if (content_width_ <= width) scroll_x_ = 0;
  if (content_height_ <= height) scroll_y_ = 0;
  // Code ~0u matches no scroll code and falls to the default case. The call therefore only clamps
  // the vertical position to the new page and re-places the section dialogs.
  OnScroll(true, ~0u, 0);
}

void CIE_ImageDlgBar::OnScroll(bool vertical, uint32_t code, int32_t thumb) {
  int32_t& position = vertical ? scroll_y_ : scroll_x_;
  const platform::Size page = dialog_->client_size();
  const int32_t most = std::max((vertical ? content_height_ : content_width_) - (vertical ? page.height : page.width), 0);
  switch (code) {
    case platform::kTrackLineUp: position -= 10; break;
    case platform::kTrackLineDown: position += 10; break;
    case platform::kTrackPageUp: position -= 50; break;
    case platform::kTrackPageDown: position += 50; break;
    case platform::kTrackThumbPosition:
    case platform::kTrackThumbTrack: position = thumb; break;
    default: break;
  }
  // Example: content 600 high in a 400-pixel page gives most = 200, and a page down from 180
  // reaches 230 and is clamped to 200. Content that fits gives most = 0.
  position = std::clamp(position, 0, most);
  // The controls scroll with the dialog's offset; the section dialogs are
  // windows of their own and move with their placeholders.
  dialog_->SetScrollRange(content_height_);
  // The dialog always gets the vertical position, even after a horizontal scroll.
  dialog_->ScrollTo(scroll_y_);
  for (int32_t s = 0; s < 3; ++s) {
    if (const Control* placeholder = dialog_->Find(kSectionControls[s].placeholder)) {
      for (auto& [id, child] : sections_[s]) Place(*child, placeholder->rect());
    }
  }
}

void CIE_ImageDlgBar::DestroySections() {
  for (SectionMap& map : sections_) {
    for (auto& [id, child] : map) {
      // Each child's window is closed before the child is destroyed. shown_ is then cleared so
      // that no section still names a dialog that is gone.
      if (child->dialog().is_open()) child->dialog().Close();
      child.reset();
    }
    map.clear();
  }
  shown_ = {};
  ReleaseSectionIcon();
}

}  // namespace pagewright
