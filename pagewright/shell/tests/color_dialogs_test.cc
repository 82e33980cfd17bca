// The colour picker, the swatch popup, the colour buttons and the dash-style
// lists, played as a person plays them: the host's dialog gestures (`dlg`
// lines) feed the modal runs, and the pictures are read back from the
// screen and the host's bitmaps, with Python's colorsys as the oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>

#include "hostsim/dialog_actions.h"
#include "hostsim/script.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/shell/color_picker.h"
#include "pagewright/shell/color_picker_math.h"
#include "pagewright/shell/color_swatches.h"
#include "pagewright/shell/dialog_templates.h"
#include "pagewright/shell/line_style.h"
#include "pagewright/shell/tests/pointer_fixture.h"
#include "pagewright/shell/tests/python_oracle.h"
#include "testdata/testdata.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using testing::RunPython;

int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }

void ExpectNearColor(COLORREF got, double r, double g, double b, double within, const std::string& where) {
  EXPECT_NEAR(Red(got), r, within) << where;
  EXPECT_NEAR(Green(got), g, within) << where;
  EXPECT_NEAR(Blue(got), b, within) << where;
}

// A pixel of a host bitmap of three bytes a pixel (blue first).
COLORREF BitmapPixel(ZPD_Bitmap bitmap, int32_t x, int32_t y) {
  const uint8_t* row = HostBitmapGetScanline(bitmap, y);
  if (row == nullptr) return 0xFFFFFFFF;
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return MakeColorRef(p[2], p[1], p[0]);
}

class ColorDialogsTest : public testing::PointerTest {
 protected:
  void SetUp() override {
    page_ = AddPage(300, 200);
    host_.dialog_log().SetFeeder([this](platform::Dialog& dialog) {
      if (steps_.empty()) return false;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      inserted_ = 0;
      step(dialog);
      inserted_ = steps_.size();
      return true;
    });
  }
  // The next gesture of the person: a `dlg` line as scripts write it.
  // Queued while a look runs, it comes next.
  void Dlg(const std::string& line) {
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(inserted_++), [this, line](platform::Dialog&) {
      std::vector<hostsim::ScriptAction> actions;
      std::string error;
      ASSERT_TRUE(hostsim::ParseScript("dlg " + line + "\n", &actions, &error)) << error;
      EXPECT_TRUE(hostsim::RunDialogAction(actions[0], &host_, &error)) << line << ": " << error;
    });
  }
  // A look at the dialog in front, between gestures.
  void Then(std::function<void(platform::Dialog&)> look) {
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(inserted_++), std::move(look));
  }
  // A point of a control's client area in its dialog's client area.
  static platform::Point In(platform::Dialog& dialog, int32_t id, int32_t x, int32_t y) {
    const platform::Rect& r = dialog.Find(id)->rect();
    return platform::Point{r.left + x, r.top + y};
  }
  static std::string Points(platform::Point a, platform::Point b) {
    return std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " + std::to_string(b.y);
  }
  // What the screen shows at a point of the dialog's client area.
  platform::ColorRef Shown(platform::Dialog& dialog, platform::Point client) {
    host_.desktop().PaintPending();
    const std::unique_ptr<platform::Surface> shot = host_.desktop().Snapshot(dialog.window());
    const bool modal = dialog.kind() == platform::DialogKind::Modal;
    return shot != nullptr ? shot->ColorAt(client.x + (modal ? 1 : 0), client.y + (modal ? 23 : 0)) : 0xFFFFFFFF;
  }
  ZPD_Window Window() { return HostPageViewGetWindow(PageView(page_)); }
  std::string Text(platform::Dialog& dialog, int32_t id) { return platform::Utf8FromUtf16(dialog.Find(id)->text()); }

  hostsim::Page* page_ = nullptr;
  std::deque<std::function<void(platform::Dialog&)>> steps_;
  size_t inserted_ = 0;  // where the next gesture goes
};

// ---- The colour picker

TEST_F(ColorDialogsTest, PickerShowsTheFieldsOfItsModeOnly) {
  Start();
  const int32_t rgb_ids[] = {1047, 1049, 1051, 1048, 1050, 1052};
  const int32_t cmyk_ids[] = {1053, 1055, 1056, 1057, 1054, 1058, 1059, 1060, 1061, 1062, 1063, 1064};
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    CPWColorPickerDlg picker(Window(), mode);
    if (mode != 0) {
      SetColorValue(picker.color, kColorModelRgb, 0, 1, 0.2f, 0);
    } else {
      SetColorValue(picker.color, kColorModelCmyk, 0.1f, 0.2f, 0.3f, 0.05f);
    }
    Then([&](platform::Dialog& d) {
      EXPECT_EQ(d.caption(), u"Color");
      for (int32_t id : rgb_ids) EXPECT_EQ(d.Find(id)->visible(), mode != 0) << id;
      for (int32_t id : cmyk_ids) EXPECT_EQ(d.Find(id)->visible(), mode == 0) << id;
      if (mode != 0) {
        EXPECT_EQ(Text(d, kPickerRed) + " " + Text(d, kPickerGreen) + " " + Text(d, kPickerBlue), "0 255 51");
      } else {
        EXPECT_EQ(Text(d, kPickerCyan) + " " + Text(d, kPickerMagenta) + " " + Text(d, kPickerYellow) + " " +
                      Text(d, kPickerBlack),
                  "10 20 30 5");
      }
    });
    Dlg("cancel");
    EXPECT_EQ(picker.DoModal(), 2);
  }
}

TEST_F(ColorDialogsTest, SquareAndHueBarPaintAsColorsysComputes) {
  // Every seventh pixel of the square of green's hue (saturation across,
  // value down, over the pixels 2 to 203), and every row of the hue bar.
  const auto square = RunPython(
      "import colorsys\n"
      "for i in range(2,204,7):\n"
      " for j in range(2,204,7):\n"
      "  r,g,b=colorsys.hsv_to_rgb(1/3,(j-2)/201,1-(i-2)/201)\n"
      "  print(j,i,r*255,g*255,b*255)\n");
  const auto bar = RunPython(
      "import colorsys\n"
      "for y in range(2,202):\n"
      " r,g,b=colorsys.hsv_to_rgb(y/204,1,1)\n"
      " print(y,r*255,g*255,b*255)\n");
  ZV_REQUIRE(!square.empty() && !bar.empty(), "python3");
  Start();
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    CPWColorPickerDlg picker(Window(), mode);
    // Green: in CMYK full cyan and yellow.
    if (mode != 0) {
      SetColorValue(picker.color, kColorModelRgb, 0, 1, 0, 0);
    } else {
      SetColorValue(picker.color, kColorModelCmyk, 1, 0, 1, 0);
    }
    Then([&](platform::Dialog& d) {
      const CPW_ColorSpectrum& sq = *picker.square_box().spectrum();
      for (const auto& row : square) {
        const int32_t x = static_cast<int32_t>(row[0]), y = static_cast<int32_t>(row[1]);
        const std::string where = std::to_string(x) + "," + std::to_string(y);
        const COLORREF color = BitmapPixel(sq.color_bitmap(), x, y);
        ExpectNearColor(color, row[2], row[3], row[4], 2, where);
        // In CMYK mode the screen shows the inks of the true colour.
        const COLORREF expected = mode != 0 ? color : CmykRendering(color);
        EXPECT_EQ(BitmapPixel(sq.display_bitmap(), x, y), expected) << where;
      }
      // Away from the marker (top right) the box shows the display bitmap.
      const platform::Rect box = d.Find(kPickerSquare)->rect();
      for (const platform::Point p : {platform::Point{30, 30}, platform::Point{100, 120}, platform::Point{9, 150}}) {
        if (p.x >= box.Width() || p.y >= box.Height()) continue;
        EXPECT_EQ(Shown(d, In(d, kPickerSquare, p.x, p.y)), BitmapPixel(sq.display_bitmap(), p.x, p.y));
      }
      // The frame: grey outside, a black inner line, white on the right.
      const ZPD_Bitmap shown = sq.display_bitmap();
      EXPECT_EQ(BitmapPixel(shown, 50, 0), 0x7D7D7Du);
      EXPECT_EQ(BitmapPixel(shown, 0, 50), 0x7D7D7Du);
      EXPECT_EQ(BitmapPixel(shown, 50, 205), 0x7D7D7Du);
      EXPECT_EQ(BitmapPixel(shown, 205, 50), 0xFFFFFFu);
      EXPECT_EQ(BitmapPixel(shown, 205, 205), 0xFFFFFFu);
      for (const platform::Point p : {platform::Point{50, 1}, platform::Point{1, 50}, platform::Point{204, 50},
                                      platform::Point{50, 204}}) {
        EXPECT_EQ(BitmapPixel(shown, p.x, p.y), 0u);
      }

      const CPW_ColorSpectrum_V& hue = *picker.hue_box().bar();
      for (const auto& row : bar) {
        const int32_t y = static_cast<int32_t>(row[0]);
        const COLORREF shown_bar = BitmapPixel(hue.display_bitmap(), 9, y);
        if (mode != 0) {
          ExpectNearColor(shown_bar, row[1], row[2], row[3], 1, "bar row " + std::to_string(y));
          // On screen at the bar's origin, 8 pixels into its box.
          if (y % 25 == 0 && y < d.Find(kPickerHue)->rect().Height()) {
            EXPECT_EQ(Shown(d, In(d, kPickerHue, 8 + 9, y)), shown_bar) << y;
          }
        } else {
          EXPECT_NE(shown_bar, 0u);
        }
      }
      EXPECT_EQ(BitmapPixel(hue.display_bitmap(), 9, 0), 0x7D7D7Du);
      EXPECT_EQ(BitmapPixel(hue.display_bitmap(), 9, 1), 0u);
      EXPECT_EQ(BitmapPixel(hue.display_bitmap(), 9, 202), 0u);
      EXPECT_EQ(BitmapPixel(hue.display_bitmap(), 19, 100), 0xFFFFFFu);
      EXPECT_EQ(BitmapPixel(hue.display_bitmap(), 18, 100), 0u);
    });
    Dlg("ok");
    EXPECT_EQ(picker.DoModal(), 1);
  }
}

TEST_F(ColorDialogsTest, DraggingOnTheSquareAndTheHueBar) {
  Start();
  struct Case {
    const char* name;
    int32_t box;  // the control dragged on
    platform::Point from, to;
    platform::Point marker;  // the square's, when dragged on
    float fx, fy;
    COLORREF top_right;  // the square's pure hue after the drag
  };
  const Case kCases[] = {
      {"past the right and top edges", kPickerSquare, {50, 50}, {300, -40}, {203, 2}, 1, 0, 0x0000FF},
      {"past the left and bottom edges", kPickerSquare, {50, 50}, {-20, 400}, {2, 203}, 0, 1, 0x0000FF},
      {"released inside: the point itself", kPickerSquare, {50, 50}, {100, 60}, {100, 60}, 98 / 202.0f,
       58 / 202.0f, 0x0000FF},
      {"above the hue bar", kPickerHue, {18, 100}, {18, -40}, {}, 0, 0, 0x0000FF},
      {"below the hue bar", kPickerHue, {18, 100}, {18, 400}, {}, 0, 0, 0x0000FF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CPWColorPickerDlg picker(Window(), 1);
    // Start from blue (hue 240) so that the bar's drags show.
    SetColorValue(picker.color, kColorModelRgb, c.box == kPickerHue ? 0.0f : 1.0f, 0, c.box == kPickerHue ? 1.0f : 0.0f, 0);
    Then([&](platform::Dialog& d) {
      Dlg("drag " + Points(In(d, c.box, c.from.x, c.from.y), In(d, c.box, c.to.x, c.to.y)));
    });
    Dlg("ok");
    ASSERT_EQ(picker.DoModal(), 1);
    const CPW_ColorSpectrum& sq = *picker.square_box().spectrum();
    if (c.box == kPickerSquare) {
      EXPECT_EQ(sq.marker().x, c.marker.x);
      EXPECT_EQ(sq.marker().y, c.marker.y);
      EXPECT_FLOAT_EQ(sq.fx(), c.fx);
      EXPECT_FLOAT_EQ(sq.fy(), c.fy);
    } else {
      const bool below = c.to.y > c.from.y;
      EXPECT_FLOAT_EQ(picker.hue_box().bar()->fraction(), below ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(picker.hue_box().GetHue(), below ? 360.0f : 0.0f);
    }
    EXPECT_EQ(BitmapPixel(sq.color_bitmap(), 203, 2), c.top_right);
    // The colour is what the square shows under the marker.
    EXPECT_EQ(ColorValueToCOLORREF(picker.color), picker.square_box().GetColor());
  }
}

TEST_F(ColorDialogsTest, TypingRedMovesHueMarkerAndShowBox) {
  Start();
  CPWColorPickerDlg picker(Window(), 1);
  Dlg("type 1048 255");
  Then([&](platform::Dialog& d) {
    const CPW_ColorSpectrum& sq = *picker.square_box().spectrum();
    EXPECT_EQ(BitmapPixel(sq.color_bitmap(), 203, 2), 0x0000FFu);  // hue 0
    EXPECT_EQ(sq.marker().x, 204);
    EXPECT_EQ(sq.marker().y, 2);
    EXPECT_FLOAT_EQ(picker.hue_box().GetHue(), 0);
    const platform::Rect show = d.Find(kPickerShow)->rect();
    EXPECT_EQ(Shown(d, In(d, kPickerShow, show.Width() / 2, show.Height() / 2)), 0x0000FFu);
  });
  Dlg("ok");
  ASSERT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(picker.color.model, kColorModelRgb);
  EXPECT_EQ(ColorValueToCOLORREF(picker.color), 0x0000FFu);

  // A value past the field's maximum is put back to it, and the colour
  // follows what the field shows.
  CPWColorPickerDlg clamped(Window(), 1);
  Dlg("type 1048 300");
  Then([&](platform::Dialog& d) { EXPECT_EQ(Text(d, kPickerRed), "255"); });
  Dlg("ok");
  ASSERT_EQ(clamped.DoModal(), 1);
  EXPECT_EQ(ColorValueToCOLORREF(clamped.color), 0x0000FFu);

  // Cancel hands back nothing new: the opener keeps its colour.
  CPWColorPickerDlg again(Window(), 1);
  Dlg("type 1050 128");
  Dlg("cancel");
  EXPECT_EQ(again.DoModal(), 2);
}

TEST_F(ColorDialogsTest, CmykChoicesComeOutInWholePercents) {
  Start();
  CPWColorPickerDlg picker(Window(), 0);
  SetColorValue(picker.color, kColorModelCmyk, 0, 0, 0, 0);
  COLORREF under_marker = 0;
  Then([&](platform::Dialog& d) {
    const platform::Point p = In(d, kPickerSquare, 61, 83);
    Dlg("press " + std::to_string(p.x) + " " + std::to_string(p.y));
  });
  Then([&](platform::Dialog& d) {
    under_marker = picker.square_box().GetColor();
    EXPECT_EQ(Text(d, kPickerBlack), std::to_string(ColorComponentPercent(picker.color, 3)));
  });
  Dlg("ok");
  ASSERT_EQ(picker.DoModal(), 1);
  const ColorValue& c = picker.color;
  ASSERT_EQ(c.model, kColorModelCmyk);
  const float inks[3] = {c.c0, c.c1, c.c2};
  for (int i = 0; i < 3; ++i) {
    const int channel = (under_marker >> (8 * i)) & 0xFF;
    // Each ink is 1 - channel, in whole percents, not reduced by black.
    EXPECT_FLOAT_EQ(inks[i], static_cast<int>((255 - channel) / 255.0f * 100 + 0.5f) / 100.0f) << i;
  }
  EXPECT_FLOAT_EQ(c.c3, std::min({c.c0, c.c1, c.c2}));
  EXPECT_GT(c.c3, 0);

  // Typed percents are taken as they are.
  CPWColorPickerDlg typed(Window(), 0);
  SetColorValue(typed.color, kColorModelCmyk, 0, 0, 0, 0);
  Dlg("type 1054 50");
  Dlg("type 1060 7");
  Dlg("ok");
  ASSERT_EQ(typed.DoModal(), 1);
  EXPECT_FLOAT_EQ(typed.color.c0, 0.5f);
  EXPECT_FLOAT_EQ(typed.color.c3, 0.07f);
}

// ---- The swatch popup

class SwatchPopupTest : public ColorDialogsTest {
 protected:
  CPA_ColorDlg Popup(int32_t show_none, int32_t rgb) {
    return CPA_ColorDlg(platform::Rect{40, 50, 64, 74}, Window(), show_none, u"no color", u"other color", rgb);
  }
  static platform::Point Centre(const platform::Rect& r) {
    return platform::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(SwatchPopupTest, LayoutPaintsTheHlsGridAndFollowsThePointer) {
  const auto grid = RunPython(testing::kSwatchGridScript);
  ZV_REQUIRE(!grid.empty(), "python3");
  Start();
  for (int32_t show_none : {1, 0}) {
    SCOPED_TRACE(show_none);
    CPA_ColorDlg popup = Popup(show_none, 1);
    popup.color = ColorValueFromRGB(SwatchColor(10, 0));
    Then([&](platform::Dialog& d) {
      EXPECT_EQ(d.kind(), platform::DialogKind::Popup);
      EXPECT_EQ(d.client_size().width, 244);
      EXPECT_EQ(d.client_size().height, show_none != 0 ? 172 : 154);
      // Below the button, at its left edge.
      const platform::Rect screen = d.ScreenRect();
      EXPECT_EQ(screen.left, 40);
      EXPECT_EQ(screen.top, 74);
      EXPECT_EQ(popup.hovered(), 10);  // the cell of the current colour
      EXPECT_EQ(popup.ItemRect(1).top, show_none != 0 ? 20 : 2);
      for (const auto& row : grid) {
        const int32_t item = static_cast<int32_t>(row[0]);
        ExpectNearColor(Shown(d, Centre(popup.ItemRect(item))), row[1], row[2], row[3], 1,
                        "cell " + std::to_string(item));
      }
      EXPECT_EQ(Shown(d, {popup.ItemRect(10).left + 1, popup.ItemRect(10).top + 1}), CPA_ColorDlg::kHoverColor);
      const platform::Point cell20 = Centre(popup.ItemRect(20));
      Dlg("move " + std::to_string(cell20.x) + " " + std::to_string(cell20.y));
    });
    Then([&](platform::Dialog& d) {
      EXPECT_EQ(popup.hovered(), 20);
      EXPECT_EQ(Shown(d, {popup.ItemRect(20).left + 1, popup.ItemRect(20).top + 1}), CPA_ColorDlg::kHoverColor);
      EXPECT_NE(Shown(d, {popup.ItemRect(10).left + 1, popup.ItemRect(10).top + 1}), CPA_ColorDlg::kHoverColor);
    });
    Dlg("escape");
    EXPECT_EQ(popup.DoModal(), 2);
    EXPECT_EQ(ColorValueToCOLORREF(popup.color), SwatchColor(10, 0));  // cancel keeps the colour
  }
}

TEST_F(SwatchPopupTest, ChoosingACellGivesItsColourInTheModel) {
  Start();
  for (int32_t rgb : {1, 0}) {
    SCOPED_TRACE(rgb);
    CPA_ColorDlg popup = Popup(1, rgb);
    popup.none = 1;
    COLORREF painted = 0;
    Then([&](platform::Dialog& d) {
      const platform::Point cell = Centre(popup.ItemRect(30));
      painted = Shown(d, cell);
      Dlg("press " + std::to_string(cell.x) + " " + std::to_string(cell.y));
    });
    ASSERT_EQ(popup.DoModal(), 1);
    EXPECT_EQ(popup.none, 0);
    EXPECT_EQ(popup.color.model, rgb != 0 ? kColorModelRgb : kColorModelCmyk);
    // The colour the button will show is the swatch the person clicked.
    EXPECT_EQ(ColorValueToCOLORREF(popup.color), painted);
    if (rgb == 0) {
      EXPECT_NE(painted, SwatchColor(30, 0));  // the inks' rendering, not the RGB cell
    }
  }
}

TEST_F(SwatchPopupTest, BandsGiveNoColourOrOpenThePicker) {
  Start();
  const ColorValue start = ColorValueFromRGB(0x336699);
  struct Case {
    const char* name;
    int32_t item;
    std::vector<std::string> picker_lines;  // after the picker opens
    intptr_t result;
    int32_t none;
    COLORREF color;
  };
  const Case kCases[] = {
      {"no color", CPA_ColorDlg::kNoColorItem, {}, 1, 1, 0x336699},
      {"other color, cancelled", CPA_ColorDlg::kOtherColorItem, {"cancel"}, 2, 1, 0x336699},
      {"other color, chosen", CPA_ColorDlg::kOtherColorItem, {"type 1048 255", "type 1050 0", "type 1052 0", "ok"}, 1,
       0, 0x0000FF},
      {"outside the popup", -1, {}, 2, 1, 0x336699},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CPA_ColorDlg popup = Popup(1, 1);
    popup.color = start;
    popup.none = 1;
    Then([&](platform::Dialog&) {
      const platform::Point at = c.item >= 0 ? Centre(popup.ItemRect(c.item)) : platform::Point{-5, 300};
      Dlg("press " + std::to_string(at.x) + " " + std::to_string(at.y));
      for (const std::string& line : c.picker_lines) Dlg(line);
    });
    EXPECT_EQ(popup.DoModal(), c.result);
    if (!c.picker_lines.empty()) {
      ASSERT_GE(host_.dialog_log().records().size(), 2u);
      EXPECT_EQ(host_.dialog_log().records().end()[-2].template_id, kColorPickerTemplate);
    }
    if (c.result == 1) {
      EXPECT_EQ(popup.none, c.none);
    }
    EXPECT_EQ(ColorValueToCOLORREF(popup.color), c.color);
  }
}

// ---- Colour buttons

TEST_F(ColorDialogsTest, ColourButtonsShowTheColourOrTheNoColourPicture) {
  Start();
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(24, 24);
  platform::DeviceContext dc(surface.get());
  platform::DrawItem item;
  item.rect = platform::Rect{0, 0, 24, 24};
  item.dc = &dc;
  const ColorValue red = ColorValueFromRGB(0x0000FF);
  struct Case {
    uint32_t state;
    int32_t offset;  // of the square
  };
  for (const Case c : {Case{0, 2}, Case{platform::kDrawSelected, 3}, Case{platform::kDrawDisabled, 3}}) {
    SCOPED_TRACE(c.state);
    item.state = c.state;
    DrawColorButton(&App(), item, 1, red);
    EXPECT_EQ(surface->ColorAt(c.offset, c.offset), 0x0000FFu);
    EXPECT_EQ(surface->ColorAt(c.offset + 18, c.offset + 18), 0x0000FFu);
    EXPECT_NE(surface->ColorAt(c.offset - 1, c.offset - 1), 0x0000FFu);
    EXPECT_NE(surface->ColorAt(c.offset + 19, c.offset + 19), 0x0000FFu);
  }
  // Without a colour the picture of the application object shows, its
  // disabled form on a flat button.
  for (const bool disabled : {false, true}) {
    item.state = disabled ? uint32_t{platform::kDrawDisabled} : 0u;
    DrawColorButton(&App(), item, 0, red);
    const platform::Bitmap& picture = *App().GetPropertyBitmap(disabled ? CPagewrightApp::PropertyBitmap::Disabled
                                                                       : CPagewrightApp::PropertyBitmap::Normal);
    const int32_t at = disabled ? 3 : 2;
    for (int32_t y = 0; y < 18; ++y) {
      for (int32_t x = 0; x < 18; ++x) {
        const uint32_t argb = picture.picture().pixels[static_cast<size_t>(y) * 19 + x];
        const COLORREF expected = MakeColorRef((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
        ASSERT_EQ(surface->ColorAt(at + x, at + y), expected) << x << "," << y;
      }
    }
  }
}

// ---- Dash styles

TEST_F(ColorDialogsTest, LineStyleBoxDrawsTheSevenPatterns) {
  Start();
  platform::DialogTemplate t;
  t.controls = {{1029, platform::ControlKind::DropDownList, u"", 0, 0, 80, 12, platform::kListOwnerDrawFixed}};
  platform::Dialog dialog(t, nullptr);
  platform::Control* list = dialog.Find(1029);
  CPW_LineStyleBox::Fill(list);
  ASSERT_EQ(list->items().size(), 7u);
  // The patterns as runs of pixels on and off from the line's start.
  const char* const kLines[] = {
      "",  // solid
      "10", "110", "1110", "111010", "1110011111100", "11111001100",
  };
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(100, 20);
  platform::DeviceContext dc(surface.get());
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    for (const uint32_t state : {0u, uint32_t{platform::kDrawSelected}, uint32_t{platform::kDrawDisabled}}) {
      platform::DrawItem item{list, i, state, platform::Rect{0, 0, 100, 20}, &dc};
      CPW_LineStyleBox::DrawItem(item);
      const platform::ColorRef ink = state == platform::kDrawDisabled ? 0xC0C0C0 : 0x000000;
      const platform::ColorRef back = state == platform::kDrawDisabled ? 0xF0F0F0
                                      : state == platform::kDrawSelected
                                          ? platform::GetSystemColor(platform::SystemColor::Highlight)
                                          : 0xFFFFFF;
      const std::string pattern = kLines[i];
      for (int32_t x = 0; x < 100; ++x) {
        bool on = x >= 5 && x < 93;
        if (on && !pattern.empty()) on = pattern[static_cast<size_t>(x - 5) % pattern.size()] == '1';
        ASSERT_EQ(surface->ColorAt(x, 10), on ? ink : back) << "x " << x << " state " << state;
      }
      EXPECT_EQ(surface->ColorAt(50, 9), back);
    }
  }
}

TEST_F(ColorDialogsTest, LineStylePopupAppliesAndCloses) {
  const ZPD_PageObject path = Put(page_, testing::Path("M 20 20 L 100 20 L 100 80 Z", 2));
  ObjectOf(path)->graph_state.dashes = {4, 4};  // preset 3
  Start();
  Click(At(page_, 60, 20));
  ASSERT_EQ(Selection().size(), 1u);
  const ZPD_Window window = Window();
  // The plug-in's bitmaps alive now.
  const auto bitmaps = [this] {
    size_t count = 0;
    for (const auto& [handle, entry] : host_.handles().LivePlugInHandles()) {
      count += entry->kind == hostsim::HandleKind::Bitmap;
    }
    return count;
  };
  const size_t before = bitmaps();

  // Keys: the highlight wraps both ways; Enter applies it and closes.
  CLineStyleDlg* popup = CLineStyleDlg::Open(&App(), window, 30, 40);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->highlighted(), 3);
  EXPECT_EQ(bitmaps(), before + 7);  // the seven previews, the strip given back
  EXPECT_EQ(host_.desktop().WindowRect(popup->dialog().window()).left, 30);
  for (const char* key : {"Down", "Down", "Down", "Down", "Up", "Up"}) {
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(hostsim::ParseScript(std::string("dlg 1154 key 0 ") + key + "\n", &actions, &error)) << error;
    ASSERT_TRUE(hostsim::RunDialogAction(actions[0], &host_, &error)) << error;
  }
  EXPECT_EQ(popup->highlighted(), 5);  // 3, 4, 5, 6, 0, 6, 5
  host_.PaintPending();
  // The highlighted item is tinted; the others show the dialog's face.
  const platform::Surface* shown = host_.desktop().SurfaceOf(popup->dialog().window());
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->ColorAt(4, CLineStyleDlg::ItemRect(5).top + 2), shown->ColorAt(4, CLineStyleDlg::ItemRect(2).top + 2));
  // Each preview's line shows dark on its item: the solid one whole, the
  // dotted one (preset 1) every other pixel.
  for (int32_t x = 0; x < 90; ++x) {
    const platform::Rect solid = CLineStyleDlg::ItemRect(0), dotted = CLineStyleDlg::ItemRect(1);
    ASSERT_EQ(shown->ColorAt(solid.left + 5 + x, solid.top + 6 + 3), 0u) << x;
    ASSERT_EQ(shown->ColorAt(dotted.left + 5 + x, dotted.top + 6 + 4) == 0u, x % 2 == 0) << x;
  }
  popup->dialog().PressKey(0, platform::VirtualKey::Return, 0);
  EXPECT_FALSE(popup->dialog().is_open());
  EXPECT_THAT(ObjectOf(path)->graph_state.dashes, ElementsAre(4, 3, 16, 3));
  EXPECT_EQ(bitmaps(), before);

  // A click on an item applies it; the pointer moving highlights first.
  popup = CLineStyleDlg::Open(&App(), window, 30, 40);
  const platform::Rect item1 = CLineStyleDlg::ItemRect(1);
  popup->dialog().Hover({item1.left + 10, item1.top + 5});
  EXPECT_EQ(popup->highlighted(), 1);
  popup->dialog().Press({item1.left + 10, item1.top + 5});
  EXPECT_FALSE(popup->dialog().is_open());
  EXPECT_THAT(ObjectOf(path)->graph_state.dashes, ElementsAre(2, 2));

  // A press elsewhere takes the activation: it closes, changing nothing.
  popup = CLineStyleDlg::Open(&App(), window, 30, 40);
  Click(At(page_, 250, 150));
  EXPECT_FALSE(popup->dialog().is_open());
  EXPECT_THAT(ObjectOf(path)->graph_state.dashes, ElementsAre(2, 2));
  EXPECT_EQ(UndoTitles().size(), 2u);

  // One left open goes with the plug-in (the fixture checks nothing is left).
  ASSERT_NE(CLineStyleDlg::Open(&App(), window, 30, 40), nullptr);
}

}  // namespace
}  // namespace pagewright
