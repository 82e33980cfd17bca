// The shell's pages of the host's object-properties pane: the frame they
// share (made once, a child dialog of the pane's window, the updating and
// applying flags), the measurement unit, the General page (position and size)
// and the image page (opacity), the colour controls the path and text pages
// share, and the pages' handler tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/host/host_records.h"
#include "pagewright/shell/property_page_tables.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/number_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

class CPagewrightApp;

// ---- Measurement unit: 0 points, 1 inches, 2 centimetres, 3 picas,
// 4 millimetres.

inline constexpr int32_t kUnitCount = 5;
// The host's "nUnit" under its "\Preferences\Documents" key; 0 when it cannot
// be read. A DWORD is its number; other values are read as narrow decimal
// text. A stored unit outside 0 to 4 counts as points.
int32_t ReadMeasurementUnit();
// Parses the bytes of an "nUnit" value of that registry type as above.
int32_t MeasurementUnitFromValue(uint32_t type, const uint8_t* bytes, size_t size);
// Converts through inches; an unknown `from` gives 0, an unknown `to` inches.
float ConvertUnit(float value, int32_t from, int32_t to);
// The unit's name string (49046 to 49050); 0 outside 0 to 4.
uint32_t UnitNameStringId(int32_t unit);

// ---- The frame

class CPropertyPage : public platform::DialogHandler {
 public:
  CPropertyPage(CPagewrightApp* app, uint32_t template_id);
  ~CPropertyPage() override;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  // Creates the page window as a child of the pane's window (once; a page
  // whose window is open answers 1 again); 0 when it cannot.
  int Create(ZPD_Window parent);
  ZPD_Window Window() const;
  virtual void RefreshFromSelection() = 0;

  platform::Dialog& dialog() { return dialog_; }
  bool updating() const { return updating_; }
  bool applying() const { return applying_; }

  // A field's typing ends as the person leaves it: Enter or Escape, the
  // focus moving on, the page losing the activation.
  bool OnKeyDown(platform::Dialog& dialog, platform::VirtualKey key) override;
  void OnFocusLost(platform::Dialog& dialog, platform::Control& control) override;
  void OnActivateLost(platform::Dialog& dialog) override;

 protected:
  // Sets a flag for a scope, as the pages set and clear theirs.
  class Flag {
   public:
    explicit Flag(bool* flag) : flag_(flag) { *flag_ = true; }
    ~Flag() { *flag_ = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

   private:
    bool* flag_;
  };

  // Attaches the field to the control and sets its modes.
  void SetUpField(CPW_NumberEdit* field, int32_t id, int32_t decimal, int32_t negatives);
  platform::Control* Item(int32_t id) { return dialog_.Find(id); }
  std::u16string Text(uint32_t string_id) const;
  // Opacity 0 to 255 as the percent the pages show.
  static int32_t OpacityPercent(int32_t opacity);

  CPagewrightApp* app_;
  platform::Dialog dialog_;
  bool updating_ = false;
  bool applying_ = false;
};

// ---- The colour controls of the path and text pages: a model list, an
// owner-drawn swatch button and a grey slider.

struct PageColor {
  int32_t list;
  int32_t button;
  int32_t slider;
  int32_t has_color = 0;
  ColorValue color{kColorModelRgb, 0, 0, 0, 0};
};
enum class ColorTarget { Stroke, Fill };

// Fills the list with "RGB", "CMYK" and "GRAY" and sizes the button.
void SetUpColorControls(CPagewrightApp* app, platform::Dialog& dialog, const PageColor& c);
// Converts the colour to the list's model and shows the button or the slider.
void ApplyColorModel(platform::Dialog& dialog, PageColor* c);
// Shows the colour read from the selection; `keep_without_color` keeps the
// list's model (or picks "RGB") when there is none.
void ShowSelectionColor(platform::Dialog& dialog, PageColor* c, int32_t has_color, const ColorValue& color,
                        bool keep_without_color);
// The swatch popup below the button (nothing in "GRAY"): true when a colour
// or "no color" was chosen, which is then in `c`.
bool ChooseSwatchColor(platform::Dialog& dialog, PageColor* c, int32_t show_none);
// The grey of the slider's position: (100 - position) / 100.
void TakeSliderGrey(platform::Dialog& dialog, PageColor* c, int32_t position);
// Hands the colour to the selection.
void SetPageColor(CPagewrightApp* app, ColorTarget target, const PageColor& c, int32_t commit);

// ---- What the path and text pages share: the two colours, the opacity
// field and slider, and their handlers.

class CAppearancePage : public CPropertyPage {
 public:
  const PageColor& stroke() const { return stroke_; }
  const PageColor& fill() const { return fill_; }

  void OnHScroll(platform::Dialog& dialog, platform::Control& track, uint32_t code, int32_t position) override;
  void OnDrawItem(platform::Dialog& dialog, const platform::DrawItem& item) override;

 protected:
  CAppearancePage(CPagewrightApp* app, uint32_t template_id, PageColor stroke, PageColor fill, int32_t opacity,
                  int32_t opacity_slider);
  void SetUpOpacity();
  void ShowOpacity();
  // A model list's choice: the colour converted, then handed to the
  // selection unless the page is updating.
  void OnModelChange(ColorTarget target);
  // A swatch button's click; show_none 1 offers "no color".
  void OnColorButton(ColorTarget target, int32_t show_none);
  void OnOpacityText();
  PageColor& ColorOf(ColorTarget target) { return target == ColorTarget::Stroke ? stroke_ : fill_; }

  PageColor stroke_;
  PageColor fill_;
  CPW_NumberEdit opacity_;
  int32_t opacity_id_;
  int32_t opacity_slider_id_;
};

// ---- The General page (dialog 1155)

class CDlgPropertyGeneral : public CPropertyPage {
 public:
  static constexpr uint32_t kTemplate = 1155;
  static constexpr int32_t kLeft = 1021, kBottom = 1022, kWidth = 1023, kHeight = 1024, kUnitName = 1062;
  explicit CDlgPropertyGeneral(CPagewrightApp* app) : CPropertyPage(app, kTemplate) {}

  void RefreshFromSelection() override;
  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;

 private:
  void OnFieldChange(int32_t id);
  std::array<CPW_NumberEdit, 4> fields_;
};

// ---- The image page (dialog 1159)

class CDlgPropertyImageApp : public CPropertyPage {
 public:
  static constexpr uint32_t kTemplate = 1159;
  static constexpr int32_t kOpacity = 1041, kSlider = 1042;
  explicit CDlgPropertyImageApp(CPagewrightApp* app) : CPropertyPage(app, kTemplate) {}

  void RefreshFromSelection() override;
  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;
  void OnHScroll(platform::Dialog& dialog, platform::Control& track, uint32_t code, int32_t position) override;

 private:
  CPW_NumberEdit opacity_;
};

}  // namespace pagewright
