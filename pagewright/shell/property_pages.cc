/*
 * Implements the property pages the shell hands to the host's pane: reading and converting the
 * measurement unit, the shared dialog frame, the colour controls, the appearance, general and
 * image pages, and their callback tables. The host calls through a table whose owner is the
 * application object, and each callback finds its page in the application's property_pages slot by
 * kind, so CreatePropertyPages must fill the slots before the pane uses a table. Pages hold
 * updating_ while they write their own controls, so the change notices this raises are not sent as
 * user edits. They hold applying_ while a user's value goes to the selection, and the general
 * page's refresh returns while it is set. Lengths are kept in points and converted to the user's
 * unit at each refresh and edit.
 */
#include "pagewright/shell/property_pages.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/color_swatches.h"
#include "pagewright/shell/dialog_templates.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/host_registry.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/path_appearance_page.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/text_appearance_page.h"
#include "platform/registry.h"

namespace pagewright {
namespace {

// The size of the buffer the registry value is read into; text values are parsed from at most this
// many bytes.
constexpr size_t kUnitValueBytes = 260;

platform::WindowHandle AsWindow(ZPD_Window window) { return reinterpret_cast<platform::WindowHandle>(window); }

// True when the field's text holds a digit: "", "-" or a lone separator are
// not numbers yet.
bool HoldsNumber(const std::u16string& text) {
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') return true;
  }
  return false;
}

}  // namespace

// ---- Measurement unit

int32_t MeasurementUnitFromValue(uint32_t type, const uint8_t* bytes, size_t size) {
  // A missing buffer gives unit 0, points; every failure below also falls back to 0.
  if (bytes == nullptr) return 0;
  long unit = 0;
  if (type == static_cast<uint32_t>(platform::RegType::Dword)) {
    // A DWORD is its number: read as text, its bytes would give 0.
    if (size != sizeof(uint32_t)) return 0;
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    // Mapping values above kUnitCount to -1 keeps large ones from wrapping when cast to long; the
    // final test also rejects kUnitCount itself.
    unit = value > static_cast<uint32_t>(kUnitCount) ? -1 : static_cast<long>(value);
  } else {
    // A value that fills the buffer has no terminator of its own.
    char text[kUnitValueBytes + 1] = {};
    // At most 260 bytes go into the zeroed 261-byte array, so the text always ends in a
    // terminator; the bytes "2\0" give unit 2.
    std::memcpy(text, bytes, std::min(size, kUnitValueBytes));
    errno = 0;
    // strtol reads the leading digits and stops at the first other character, so text without
    // digits gives 0; an out-of-range number sets ERANGE, which becomes -1 and then 0.
    unit = std::strtol(text, nullptr, 10);
    if (errno == ERANGE) unit = -1;
  }
  // A unit the pages cannot name would show inches under an unchanged label.
  return unit >= 0 && unit < kUnitCount ? static_cast<int32_t>(unit) : 0;
}

int32_t ReadMeasurementUnit() {
  // The unit lives under the host's per-user key with this suffix; if the key cannot be opened,
  // the unit is 0.
  const std::u16string path = HostUserKeyPath(u"\\Preferences\\Documents");
  platform::Registry& registry = platform::SystemRegistry();
  platform::RegKey key{};
  if (registry.OpenKey(platform::kCurrentUser, path, platform::RegAccess::QueryValue, &key) != platform::RegStatus::Ok) {
    return 0;
  }
  // size goes in as the buffer's size and comes back as the stored byte count, which tells a
  // 4-byte DWORD apart and bounds the text copy.
  uint8_t bytes[kUnitValueBytes] = {};
  uint32_t size = sizeof bytes;
  platform::RegType type = platform::RegType::None;
  const platform::RegStatus status = registry.QueryValue(key, u"nUnit", &type, bytes, &size);
  // The key is closed before the status is tested, so a failed query does not leave it open.
  registry.CloseKey(key);
  if (status != platform::RegStatus::Ok) return 0;
  return MeasurementUnitFromValue(static_cast<uint32_t>(type), bytes, size);
}

// Converts through inches in long double: unit 0 is points (72 per inch), 1 inches, 2 centimetres
// (2.54), 3 picas (6), 4 millimetres (25.4). For example, 36 points to unit 4 is 36/72 = 0.5 inch,
// times 25.4 = 12.7. An unknown source unit gives 0; an unknown target unit, like 1, returns
// inches.
float ConvertUnit(float value, int32_t from, int32_t to) {
  long double inches = 0;
  const long double x = value;
  switch (from) {
    case 0: inches = x / 72; break;
    case 1: inches = x; break;
    case 2: inches = x / 2.54L; break;
    case 3: inches = x / 6; break;
    case 4: inches = x / 25.4L; break;
    default: inches = 0; break;
  }
  switch (to) {
    case 0: return static_cast<float>(inches * 72);
    case 2: return static_cast<float>(inches * 2.54L);
    case 3: return static_cast<float>(inches * 6);
    case 4: return static_cast<float>(inches * 25.4L);
    default: return static_cast<float>(inches);
  }
}

// Returns 0 for an unknown unit, which the general page takes as no label to set.
uint32_t UnitNameStringId(int32_t unit) {
  switch (unit) {
    case 0: return 49047;  // "Points"
    case 1: return 49046;  // "Inches"
    case 2: return 49048;  // "Centimeters"
    case 3: return 49050;  // "Picas"
    case 4: return 49049;  // "Millimeters"
    default: return 0;
  }
}

// ---- The frame

CPropertyPage::CPropertyPage(CPagewrightApp* app, uint32_t template_id)
    : app_(app), dialog_(*FindDialogTemplate(template_id), this) {}

CPropertyPage::~CPropertyPage() {
  // The dialog was given this page as its handler, so an open window is closed with the page.
  if (dialog_.is_open()) dialog_.Close();
}

int CPropertyPage::Create(ZPD_Window parent) {
  // Creating again while the dialog is open succeeds and keeps the existing window; the child sits
  // at the parent's origin.
  if (dialog_.is_open()) return 1;
  return dialog_.CreateChild(AsWindow(parent), platform::Point{0, 0}) ? 1 : 0;
}

ZPD_Window CPropertyPage::Window() const {
  // The host sees no window until Create has succeeded.
  return dialog_.is_open() ? reinterpret_cast<ZPD_Window>(dialog_.window()) : nullptr;
}

bool CPropertyPage::OnKeyDown(platform::Dialog& /*dialog*/, platform::VirtualKey key) {
  // Returning false leaves other keys to the dialog.
  if (key != platform::VirtualKey::Return && key != platform::VirtualKey::Escape) return false;
  // The page lives in the pane: Enter and Escape end the typing, not the page.
  EndFieldTyping(app_);
  return true;
}

void CPropertyPage::OnFocusLost(platform::Dialog& /*dialog*/, platform::Control& /*control*/) {
  // Leaving a field, or the page losing activation, ends the typing just as Enter does.
  EndFieldTyping(app_);
}

void CPropertyPage::OnActivateLost(platform::Dialog& /*dialog*/) { EndFieldTyping(app_); }

// Binds the number edit to the dialog's control with that id; every field gets 2 decimals whatever
// the flags.
void CPropertyPage::SetUpField(CPW_NumberEdit* field, int32_t id, int32_t decimal, int32_t negatives) {
  field->Attach(Item(id));
  field->SetDecimal(decimal);
  field->SetAllowNegative(negatives);
  field->SetDecimals(2);
}

std::u16string CPropertyPage::Text(uint32_t string_id) const {
  // A failed allocation gives an empty label rather than an exception thrown out of the dialog's
  // handlers.
  try {
    return app_->LoadResourceString(string_id);
  } catch (const std::bad_alloc&) {
    return std::u16string();
  }
}

int32_t CPropertyPage::OpacityPercent(int32_t opacity) {
  // Maps 0..255 to 0..100 with rounding: 128 gives 12800/255 = 50.2, plus 0.5, truncated to 50;
  // 255 gives 100.
  return static_cast<int32_t>(static_cast<double>(opacity) * 100 / 255 + 0.5);
}

// ---- Colour controls

void SetUpColorControls(CPagewrightApp* app, platform::Dialog& dialog, const PageColor& c) {
  // Three model names, strings 49022 to 49024, each keyed by its index 0 to 2; the selection is
  // later compared with the kColorModel constants.
  if (platform::Control* list = dialog.Find(c.list)) {
    list->ClearItems();
    for (int32_t model = 0; model < 3; ++model) {
      list->AddItem(app->LoadResourceString(49022 + static_cast<uint32_t>(model)), model);
    }
  }
  if (platform::Control* button = dialog.Find(c.button)) {
    const platform::Rect& r = button->rect();
    const int32_t cx = platform::GetSystemMetric(platform::SystemMetric::CxEdge);
    const int32_t cy = platform::GetSystemMetric(platform::SystemMetric::CyEdge);
    // The swatch button is resized to 20 by 20 plus one system edge on each side, keeping its
    // top-left corner.
    button->Move(platform::Rect{r.left, r.top, r.left + 20 + 2 * cx, r.top + 20 + 2 * cy});
  }
}

void ApplyColorModel(platform::Dialog& dialog, PageColor* c) {
  platform::Control* list = dialog.Find(c->list);
  platform::Control* button = dialog.Find(c->button);
  platform::Control* slider = dialog.Find(c->slider);
  if (list == nullptr || button == nullptr || slider == nullptr) return;
  // RGB and CMYK show the converted colour on an enabled button and hide the slider. Grey disables
  // the button and sets the slider to darkness: grey byte 255 puts it at 0, and 128 at 127*100/255
  // = 49. Any other selection changes nothing.
  const int32_t model = list->selected();
  if (model == kColorModelRgb || model == kColorModelCmyk) {
    ConvertColorValue(c->color, model);
    button->Invalidate();
    button->Enable(true);
    slider->Show(false);
  } else if (model == kColorModelGray) {
    slider->Show(true);
    button->Enable(false);
    ConvertColorValue(c->color, kColorModelGray);
    const int32_t grey = ColorComponentByte(c->color, 0);
    slider->SetPosition((255 - grey) * 100 / 255);
    button->Invalidate();
  }
}

void ShowSelectionColor(platform::Dialog& dialog, PageColor* c, int32_t has_color, const ColorValue& color,
                        bool keep_without_color) {
  c->has_color = has_color;
  c->color = color;
  platform::Control* list = dialog.Find(c->list);
  if (list == nullptr) return;
  const bool known_model = color.model >= kColorModelRgb && color.model <= kColorModelGray;
  // The list takes the colour's model when the selection has a colour, or when keep_without_color
  // is false. Otherwise, or for an unknown model, the current choice stays, with RGB when nothing
  // is selected; ApplyColorModel then converts the colour to the list's model.
  if ((has_color != 0 || !keep_without_color) && known_model) {
    list->SetSelected(color.model);
  } else if (list->selected() < 0) {
    list->SetSelected(kColorModelRgb);
  }
  ApplyColorModel(dialog, c);
}

bool ChooseSwatchColor(platform::Dialog& dialog, PageColor* c, int32_t show_none) {
  platform::Control* list = dialog.Find(c->list);
  platform::Control* button = dialog.Find(c->button);
  // In grey the slider sets the colour, so no popup opens; missing controls also give false.
  if (list == nullptr || button == nullptr || list->selected() == kColorModelGray) return false;
  const platform::Rect& r = button->rect();
  platform::Desktop& desktop = platform::Desktop::Current();
  // The popup is placed over the button in screen coordinates, keeping the button's width and
  // height.
  const platform::Point top_left = desktop.ClientToScreen(dialog.window(), platform::Point{r.left, r.top});
  const platform::Rect screen{top_left.x, top_left.y, top_left.x + r.Width(), top_left.y + r.Height()};
  // The last argument is 1 for RGB and 0 for CMYK.
  CPA_ColorDlg popup(screen, reinterpret_cast<ZPD_Window>(dialog.window()), show_none, u"no color", u"other color",
                     list->selected() == kColorModelRgb ? 1 : 0);
  popup.color = c->color;
  // The popup's none flag is the inverse of has_color, going in and coming out.
  popup.none = c->has_color == 0 ? 1 : 0;
  // Cancel leaves the colour as it was and returns false, so the caller sends nothing.
  if (popup.DoModal() != platform::kIdOk) return false;
  c->color = popup.color;
  c->has_color = popup.none == 0 ? 1 : 0;
  button->Invalidate();
  return true;
}

void TakeSliderGrey(platform::Dialog& dialog, PageColor* c, int32_t position) {
  c->has_color = 1;
  // Slider position is darkness: position 30 gives grey 0.7. Setting a grey always marks the
  // colour as present.
  SetColorValue(c->color, kColorModelGray, static_cast<float>(100 - position) / 100, 0, 0, 0);
  if (platform::Control* button = dialog.Find(c->button)) button->Invalidate();
}

// commit goes through to the setter: sliders send 0 while dragging and 1 at the end; the other
// callers send 1.
void SetPageColor(CPagewrightApp* app, ColorTarget target, const PageColor& c, int32_t commit) {
  const ColorValue& v = c.color;
  if (target == ColorTarget::Stroke) {
    SetStrokeColor(app, c.has_color, v.model, v.c0, v.c1, v.c2, v.c3, 0, commit);
  } else {
    SetFillColor(app, c.has_color, v.model, v.c0, v.c1, v.c2, v.c3, 0, commit);
  }
}

// ---- Appearance pages

CAppearancePage::CAppearancePage(CPagewrightApp* app, uint32_t template_id, PageColor stroke, PageColor fill,
                                 int32_t opacity, int32_t opacity_slider)
    : CPropertyPage(app, template_id),
      stroke_(stroke),
      fill_(fill),
      opacity_id_(opacity),
      opacity_slider_id_(opacity_slider) {}

void CAppearancePage::SetUpOpacity() {
  // Opacity is a whole percent, without negatives, limited to 0..100.
  SetUpField(&opacity_, opacity_id_, 0, 0);
  opacity_.SetMinimum(0);
  opacity_.SetMaximum(100);
}

void CAppearancePage::ShowOpacity() {
  const int32_t p = OpacityPercent(GetCommonOpacity(*app_));
  opacity_.SetValue(p);
  if (platform::Control* slider = Item(opacity_slider_id_)) slider->SetPosition(p);
}

void CAppearancePage::OnModelChange(ColorTarget target) {
  // The controls follow the new model even during a refresh; only a change outside updating_ goes
  // to the selection.
  ApplyColorModel(dialog_, &ColorOf(target));
  if (updating_) return;
  Flag applying(&applying_);
  SetPageColor(app_, target, ColorOf(target), 1);
}

void CAppearancePage::OnColorButton(ColorTarget target, int32_t show_none) {
  // A cancelled popup, or one opened during a refresh, sends nothing.
  if (updating_ || !ChooseSwatchColor(dialog_, &ColorOf(target), show_none)) return;
  Flag applying(&applying_);
  SetPageColor(app_, target, ColorOf(target), 1);
}

void CAppearancePage::OnOpacityText() {
  if (updating_) return;
  Flag applying(&applying_);
  FieldTyping::Keystroke typing(app_, this, opacity_id_);
  const int32_t v = opacity_.GetIntValue();
  if (platform::Control* slider = Item(opacity_slider_id_)) slider->SetPosition(v);
  // Percent goes back to 0..255 in 64-bit arithmetic: 50 gives 127, which shows again as 50
  // (127*100/255 + 0.5 = 50.3).
  SetOpacity(app_, static_cast<int32_t>(static_cast<int64_t>(v) * 255 / 100), 0, 1);
}

void CAppearancePage::OnHScroll(platform::Dialog& dialog, platform::Control& track, uint32_t code,
                                int32_t /*position*/) {
  if (updating_) return;
  const int32_t pos = track.position();
  // Every slider commits at the end of the drag; a commit at the thumb's
  // release would leave the end's preview holding a snapshot.
  const int32_t commit = code == platform::kTrackEndTrack ? 1 : 0;
  if (track.id() == stroke_.slider || track.id() == fill_.slider) {
    const ColorTarget target = track.id() == stroke_.slider ? ColorTarget::Stroke : ColorTarget::Fill;
    // The slider's id picks the target, and its position sets a grey for it.
    TakeSliderGrey(dialog, &ColorOf(target), pos);
    Flag applying(&applying_);
    SetPageColor(app_, target, ColorOf(target), commit);
  } else if (track.id() == opacity_slider_id_) {
    {
      // The field is rewritten under updating_, so OnOpacityText ignores the edit notice this
      // raises.
      Flag updating(&updating_);
      opacity_.SetValue(pos);
    }
    Flag applying(&applying_);
    // Position 40 sends 40*255/100 = 102.
    SetOpacity(app_, pos * 255 / 100, 0, commit);
  }
}

void CAppearancePage::OnDrawItem(platform::Dialog& /*dialog*/, const platform::DrawItem& item) {
  if (item.control == nullptr) return;
  // Each owner-drawn button draws the colour and has_color stored for its own target.
  if (item.control->id() == stroke_.button) DrawColorButton(app_, item, stroke_.has_color, stroke_.color);
  if (item.control->id() == fill_.button) DrawColorButton(app_, item, fill_.has_color, fill_.color);
}

// ---- General page

void CDlgPropertyGeneral::OnInitDialog(platform::Dialog& dialog) {
  HostUIInitDialog(reinterpret_cast<ZPD_Window>(dialog.window()));
  // Left and bottom take negatives, width and height do not; all four get decimal flag 1.
  SetUpField(&fields_[0], kLeft, 1, 1);
  SetUpField(&fields_[1], kBottom, 1, 1);
  SetUpField(&fields_[2], kWidth, 1, 0);
  SetUpField(&fields_[3], kHeight, 1, 0);
  RefreshFromSelection();
}

void CDlgPropertyGeneral::RefreshFromSelection() {
  // The setters refresh the panel while a typed value is applied; the field
  // being typed must not be rewritten.
  if (applying_ || !dialog_.is_open()) return;
  // The unit is read again at every refresh, so a changed preference shows at the next one.
  const int32_t unit = ReadMeasurementUnit();
  if (const uint32_t name = UnitNameStringId(unit)) {
    if (platform::Control* label = Item(kUnitName)) label->SetText(Text(name));
  }
  Flag updating(&updating_);
  // The box is in points: width is right minus left and height is top minus bottom. Left 72 and
  // right 216, shown in inches, give left 1 and width 2.
  const HostPageRect b = app_->GetSelectionPageBox(HostPageRect{0, 0, 0, 0});
  fields_[0].SetValue(ConvertUnit(b.left, 0, unit));
  fields_[1].SetValue(ConvertUnit(b.bottom, 0, unit));
  fields_[2].SetValue(ConvertUnit(b.right - b.left, 0, unit));
  fields_[3].SetValue(ConvertUnit(b.top - b.bottom, 0, unit));
}

bool CDlgPropertyGeneral::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  // fields_ is indexed by id - kLeft, so the four ids must run from kLeft to kHeight in field
  // order.
  if (code != platform::kNotifyEditChange || id < kLeft || id > kHeight) return false;
  // Notices raised by the page's own SetValue calls are consumed without being applied.
  if (!updating_) OnFieldChange(id);
  return true;
}

void CDlgPropertyGeneral::OnFieldChange(int32_t id) {
  CPW_NumberEdit& field = fields_[static_cast<size_t>(id - kLeft)];
  // Partial text such as "-" is not applied until it holds a digit.
  if (field.control() == nullptr || !HoldsNumber(field.control()->text())) return;
  const double v = field.GetValue();
  Flag applying(&applying_);
  // The typed value goes back to points: 1.5 in inches gives 108.
  const float p = ConvertUnit(static_cast<float>(v), ReadMeasurementUnit(), 0);
  // A zero width or height would collapse the object beyond rescaling.
  if ((id == kWidth || id == kHeight) && !(p > 0)) return;
  // Non-finite results from huge input are dropped.
  if (!std::isfinite(p)) return;
  // Only the first selected object changes; the pane offers this page only when one object is
  // selected.
  ZPD_PageObject object = app_->GetSelectedObject(0);
  if (object == nullptr) return;
  FieldTyping::Keystroke typing(app_, this, id);
  switch (id) {
    case kLeft: SetObjectLeft(app_, object, p); break;
    case kBottom: SetObjectBottom(app_, object, p); break;
    case kWidth: SetObjectWidth(app_, object, p); break;
    default: SetObjectHeight(app_, object, p); break;
  }
}

// ---- Image page

void CDlgPropertyImageApp::OnInitDialog(platform::Dialog& dialog) {
  HostUIInitDialog(reinterpret_cast<ZPD_Window>(dialog.window()));
  SetUpField(&opacity_, kOpacity, 0, 0);
  opacity_.SetMinimum(0);
  opacity_.SetMaximum(100);
  RefreshFromSelection();
}

void CDlgPropertyImageApp::RefreshFromSelection() {
  if (!dialog_.is_open()) return;
  Flag updating(&updating_);
  const int32_t p = OpacityPercent(GetCommonOpacity(*app_));
  opacity_.SetValue(p);
  if (platform::Control* slider = Item(kSlider)) slider->SetPosition(p);
}

bool CDlgPropertyImageApp::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  if (id != kOpacity || code != platform::kNotifyEditChange) return false;
  // Notices raised by the page's own SetValue are consumed.
  if (updating_) return true;
  Flag applying(&applying_);
  FieldTyping::Keystroke typing(app_, this, id);
  const int32_t v = opacity_.GetIntValue();
  if (platform::Control* slider = Item(kSlider)) slider->SetPosition(v);
  SetOpacity(app_, static_cast<int32_t>(static_cast<int64_t>(v) * 255 / 100), 0, 1);
  return true;
}

void CDlgPropertyImageApp::OnHScroll(platform::Dialog& /*dialog*/, platform::Control& track, uint32_t code,
                                     int32_t /*position*/) {
  // Only the opacity slider is handled; this page has no colour sliders.
  if (track.id() != kSlider) return;
  const int32_t pos = track.position();
  {
    Flag updating(&updating_);
    opacity_.SetValue(pos);
  }
  Flag applying(&applying_);
  // Commits only at the end of the drag, like the appearance pages.
  SetOpacity(app_, pos * 255 / 100, 0, code == platform::kTrackEndTrack ? 1 : 0);
}

// ---- Registration

void CreatePropertyPages(CPagewrightApp* app) {
  // Each slot is indexed by its kind, so PageOf finds the page a table names; assigning deletes
  // any page already in the slot.
  auto& pages = app->property_pages;
  pages[static_cast<size_t>(PropertyPageKind::General)] = std::make_unique<CDlgPropertyGeneral>(app);
  pages[static_cast<size_t>(PropertyPageKind::PathAppearance)] = std::make_unique<CDlgPropertyPathApp>(app);
  pages[static_cast<size_t>(PropertyPageKind::TextAppearance)] = std::make_unique<CDlgPropertyTextApp>(app);
  pages[static_cast<size_t>(PropertyPageKind::Image)] = std::make_unique<CDlgPropertyImageApp>(app);
}

void DeletePropertyPages(CPagewrightApp* app) {
  // Pages are deleted from slot 0 up, General first, and the slots are left null, so later
  // callbacks find no page: Refresh does nothing, GetWindow gives null and Create gives 0.
  for (auto& page : app->property_pages) page.reset();
}

namespace {

CPropertyPage* PageOf(void* owner, PropertyPageKind kind) {
  // owner is the application object that Fill stored in the table.
  return static_cast<CPagewrightApp*>(owner)->property_pages[static_cast<size_t>(kind)].get();
}

int SetHostText(ZPD_WideString out, const char16_t* text) { return HostWideStringSet(out, text); }

void Page_Nothing(void* /*owner*/) {}
int Page_Zero(void* /*owner*/) { return 0; }
int Page_One(void* /*owner*/) { return 1; }

template <PropertyPageKind kind>
int Page_GetTitle(void* owner, ZPD_WideString title) {
  try {
    // The general page is titled "General"; the path, text and image pages share "Appearance".
    const uint32_t id = kind == PropertyPageKind::General ? 49014 : 49015;  // "General", "Appearance"
    return SetHostText(title, static_cast<CPagewrightApp*>(owner)->LoadResourceString(id).c_str());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

template <PropertyPageKind kind>
int Page_GetId(void* /*owner*/, ZPD_WideString id) {
  switch (kind) {
    // Each kind has its own fixed id text for the host.
    case PropertyPageKind::General: return SetHostText(id, u"PageObject_General");
    case PropertyPageKind::PathAppearance: return SetHostText(id, u"PageObject_PathApp");
    case PropertyPageKind::TextAppearance: return SetHostText(id, u"PageObject_TextApp");
    default: return SetHostText(id, u"PageObject_ImageApp");
  }
}

template <PropertyPageKind kind>
int Page_IsApplicable(void* owner, int32_t provider_id) {
  const CPagewrightApp* app = static_cast<CPagewrightApp*>(owner);
  // A page applies only to this plug-in's provider and to a single selected object: the general
  // page to any type, the others only to their own type.
  if (provider_id != kPropertyProviderId || app->GetSelectionCount() != 1) return 0;
  switch (kind) {
    case PropertyPageKind::General: return 1;
    case PropertyPageKind::PathAppearance: return app->GetSelectionType() == kPageObjectPath ? 1 : 0;
    case PropertyPageKind::TextAppearance: return app->GetSelectionType() == kPageObjectText ? 1 : 0;
    default: return app->GetSelectionType() == kPageObjectImage ? 1 : 0;
  }
}

template <PropertyPageKind kind>
void Page_Refresh(void* owner) {
  try {
    // A failed allocation during a refresh is dropped, so the page keeps its old values.
    if (CPropertyPage* page = PageOf(owner, kind)) page->RefreshFromSelection();
  } catch (const std::bad_alloc&) {
  }
}

template <PropertyPageKind kind>
ZPD_Window Page_GetWindow(void* owner) {
  CPropertyPage* page = PageOf(owner, kind);
  return page != nullptr ? page->Window() : nullptr;
}

template <PropertyPageKind kind>
int Page_Create(void* owner, ZPD_Window parent) {
  try {
    CPropertyPage* page = PageOf(owner, kind);
    return page != nullptr ? page->Create(parent) : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

template <PropertyPageKind kind>
void Fill(CPagewrightApp* app, PropertyPageCallbacks* t) {
  *t = PropertyPageCallbacks{};
  // The table is zeroed first, so any slot not set below stays null; size holds the structure's
  // byte count.
  t->size = sizeof *t;
  t->owner = app;
  // Reserved slots get fixed stubs that do nothing or return a constant; Reserved5 returns 0 for
  // the general page and 1 for the others.
  t->Reserved2 = &Page_Nothing;
  t->GetTitle = &Page_GetTitle<kind>;
  t->GetId = &Page_GetId<kind>;
  t->Reserved5 = kind == PropertyPageKind::General ? &Page_Zero : &Page_One;
  t->IsApplicable = &Page_IsApplicable<kind>;
  t->Refresh = &Page_Refresh<kind>;
  t->GetWindow = &Page_GetWindow<kind>;
  t->Reserved9 = &Page_Zero;
  t->Create = &Page_Create<kind>;
  t->Reserved11 = &Page_One;
}

}  // namespace

void FillPropertyPageCallbacks(PropertyPageKind kind, CPagewrightApp* app, PropertyPageCallbacks* table) {
  // Maps the run-time kind to its template instance; an unlisted kind leaves the table untouched.
  switch (kind) {
    case PropertyPageKind::General: Fill<PropertyPageKind::General>(app, table); break;
    case PropertyPageKind::PathAppearance: Fill<PropertyPageKind::PathAppearance>(app, table); break;
    case PropertyPageKind::TextAppearance: Fill<PropertyPageKind::TextAppearance>(app, table); break;
    case PropertyPageKind::Image: Fill<PropertyPageKind::Image>(app, table); break;
  }
}

}  // namespace pagewright
