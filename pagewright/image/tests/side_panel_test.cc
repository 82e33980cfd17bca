// The side panel: sections collapsing and moving, the tool title, scrolling,
// the Levels histogram and adjustments, the Layer settings.
#include <memory>
#include <utility>
#include <vector>

#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/option_templates.h"
#include "pagewright/image/side_panel.h"
#include "pagewright/image/tests/panel_fixture.h"
#include "platform/icon_image.h"

namespace pagewright {
namespace {

using platform::Rect;

// Records what the panel asks of the view. focus counts FocusView calls, recomposed keeps each
// opacity, fill and code triple in order, and adjusted keeps each channel and percent pair.
// WorkingBitmap reports no bitmap until Fill has given it pixels.
class FakeView : public IImageEditorLink {
 public:
  void FocusView() override { ++focus; }
  void RecompositeFloating(int32_t opacity, int32_t fill, int32_t code) override {
    recomposed.push_back({opacity, fill, code});
  }
  void AdjustColorChannel(int32_t channel, int32_t percent) override { adjusted.emplace_back(channel, percent); }
  bool WorkingBitmap(BitmapView* view) override {
    if (pixels.empty()) return false;
    *view = BitmapView{kImageFormatRgb24, width, height, pitch, pixels.data()};
    return true;
  }
  // A bitmap of one colour (blue, green, red bytes), rows padded to 4.
  void Fill(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
    width = w;
    height = h;
    // Rounds the row bytes up to a multiple of 4: one pixel's 3 bytes give a pitch of 4, while
    // 2000 pixels' 6000 stay 6000.
    pitch = (w * 3 + 3) & ~3;
    // Padding and four spare bytes at the end hold 0xEE, so bytes that are not pixels differ from
    // the colours filled in.
    pixels.assign(static_cast<size_t>(pitch) * h + 4, 0xEE);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[static_cast<size_t>(y) * pitch + x * 3];
        p[0] = b, p[1] = g, p[2] = r;
      }
    }
  }
  int focus = 0;
  std::vector<std::vector<int32_t>> recomposed;
  std::vector<std::pair<int32_t, int32_t>> adjusted;
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0, pitch = 0;
};

class SidePanelTest : public testing::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The panel gets the fixture's options, this fake view and the English strings; SetUp fails
    // the test if the panel cannot be created.
    bar_ = std::make_unique<CIE_ImageDlgBar>(ImageDialogContext{options_.get(), &view_, &EnglishImageStrings()});
    ASSERT_TRUE(bar_->CreatePanel(window_));
  }
  void TearDown() override {
    // The panel goes first, while the base fixture's window and desktop it was created in still
    // exist.
    bar_.reset();
    PanelTest::TearDown();
  }
  platform::Dialog& Child(uint32_t template_id) { return bar_->FindDialog(template_id)->dialog(); }
  Rect Placed(uint32_t template_id) { return desktop_.WindowRect(Child(template_id).window()); }
  bool Shown(uint32_t template_id) { return desktop_.IsShown(Child(template_id).window()); }
  void ClickIcon(int32_t icon) {
    const Rect r = bar_->dialog().Find(icon)->rect();
    // Control rects are in content coordinates, so the press subtracts the scroll offset: an icon
    // at rows 100 to 120 with the panel scrolled 60 is pressed at y 50.
    bar_->dialog().Press({(r.left + r.right) / 2, (r.top + r.bottom) / 2 - bar_->dialog().scroll_offset()});
  }
  // The Levels template's dialog is cast to the histogram dialog to reach its counts and curve.
  CIE_ImageHistogramDlg& Levels() { return static_cast<CIE_ImageHistogramDlg&>(*bar_->FindDialog(kTemplateLevels)); }

  FakeView view_;
  std::unique_ptr<CIE_ImageDlgBar> bar_;
};

TEST_F(SidePanelTest, SectionsCollapseAndMoveByThePlaceholderHeights) {
  EXPECT_TRUE(Shown(kTemplateBrush));
  EXPECT_FALSE(Shown(kTemplatePencil));
  EXPECT_TRUE(Shown(kTemplateLevels));
  EXPECT_TRUE(Shown(kTemplateLayer));
  // Template id 1 names no section dialog, so the lookup gives null.
  EXPECT_EQ(bar_->FindDialog(1), nullptr);
  const int32_t tool_height = bar_->dialog().Find(1006)->rect().Height();
  const int32_t levels_height = bar_->dialog().Find(1007)->rect().Height();
  const Rect levels = Placed(kTemplateLevels), layer = Placed(kTemplateLayer);
  const Rect levels_title = bar_->dialog().Find(1013)->rect();
  // Each section dialog sits on its placeholder: the Levels dialog's top is placeholder 1007's.
  EXPECT_EQ(levels.top, bar_->dialog().Find(1007)->rect().top);

  // Collapsing the tool section hides its dialog and moves every later dialog, and the Levels
  // title, up by the tool placeholder's height.
  ClickIcon(1009);
  EXPECT_FALSE(bar_->expanded(CIE_ImageDlgBar::kSectionTool));
  EXPECT_FALSE(Shown(kTemplateBrush));
  EXPECT_EQ(Placed(kTemplateLevels).top, levels.top - tool_height);
  EXPECT_EQ(Placed(kTemplateLayer).top, layer.top - tool_height);
  EXPECT_EQ(bar_->dialog().Find(1013)->rect(), levels_title.Offset(0, -tool_height));
  // A tool chosen while collapsed becomes current without showing.
  bar_->ShowSectionDialog(kTemplatePencil, 1, 2);
  EXPECT_FALSE(Shown(kTemplatePencil));
  ClickIcon(1009);
  EXPECT_TRUE(Shown(kTemplatePencil));
  EXPECT_FALSE(Shown(kTemplateBrush));
  // Expanding again puts Levels exactly back where it was.
  EXPECT_EQ(Placed(kTemplateLevels), levels);

  ClickIcon(1010);
  EXPECT_FALSE(Shown(kTemplateLevels));
  EXPECT_EQ(Placed(kTemplateLayer).top, layer.top - levels_height);
  ClickIcon(1010);
  EXPECT_EQ(Placed(kTemplateLayer), layer);
  ClickIcon(1011);
  EXPECT_FALSE(Shown(kTemplateLayer));
}

TEST_F(SidePanelTest, TheSectionIconsShowTheSectionMarkUntilThePanelGoes) {
  // The three section icons share one 16 by 16 icon and the tool placeholder has none. Destroying
  // the panel drops the live icon count by exactly one, that shared icon.
  const platform::IconHandle icon = bar_->dialog().Find(1009)->icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->picture().width, 16);
  EXPECT_EQ(icon->picture().height, 16);
  EXPECT_EQ(bar_->dialog().Find(1010)->icon(), icon);
  EXPECT_EQ(bar_->dialog().Find(1011)->icon(), icon);
  EXPECT_EQ(bar_->dialog().Find(1006)->icon(), nullptr);
  const size_t live = platform::LiveIconCount();
  bar_.reset();
  EXPECT_EQ(platform::LiveIconCount(), live - 1);
}

TEST_F(SidePanelTest, TheLassoEmptiesTheToolSectionAndTitlesIt) {
  EXPECT_EQ(bar_->dialog().Find(1014)->text(), u"Brush");
  options_->current_tool = kToolLasso;
  // The lasso's template leaves the tool section with nothing shown and Brush hidden, and
  // SetToolTitle(2) gives the title Round Lasso.
  bar_->ShowSectionDialog(OptionTemplateOfTool(kToolLasso), 1, 2);
  bar_->SetToolTitle(2);
  EXPECT_EQ(bar_->shown(CIE_ImageDlgBar::kSectionTool), 0);
  EXPECT_FALSE(Shown(kTemplateBrush));
  EXPECT_EQ(bar_->dialog().Find(1014)->text(), u"Round Lasso");
  options_->current_tool = kToolPencil;  // no title of its own
  bar_->SetToolTitle(2);
  // With a tool that has no title, neither SetToolTitle(2) nor SetToolTitle(1) changes the text.
  bar_->SetToolTitle(1);
  EXPECT_EQ(bar_->dialog().Find(1014)->text(), u"Round Lasso");
}

TEST_F(SidePanelTest, ScrollingStepsAndClamps) {
  const int32_t content = bar_->content_height();
  EXPECT_GT(content, 400);
  bar_->dialog().Resize({bar_->dialog().client_size().width, 200});
  bar_->OnSize(bar_->dialog().client_size().width, 200);
  // With a 200-high window, a line step moves 10 and a page moves 50. Ending a track leaves the
  // position at 60, and the dialog offset and the Levels dialog follow it.
  bar_->OnScroll(true, platform::kTrackLineDown, 0);
  EXPECT_EQ(bar_->scroll_y(), 10);
  bar_->OnScroll(true, platform::kTrackPageDown, 0);
  EXPECT_EQ(bar_->scroll_y(), 60);
  bar_->OnScroll(true, platform::kTrackEndTrack, 0);
  EXPECT_EQ(bar_->scroll_y(), 60);
  EXPECT_EQ(bar_->dialog().scroll_offset(), 60);
  const Rect placeholder = bar_->dialog().Find(1007)->rect();
  EXPECT_EQ(Placed(kTemplateLevels).top, placeholder.top - 60);
  // Thumb positions are clamped from 0 to the content height less the window height, so 100000
  // gives content - 200 and -5 gives 0.
  bar_->OnScroll(true, platform::kTrackThumbPosition, 100000);
  EXPECT_EQ(bar_->scroll_y(), content - 200);
  bar_->OnScroll(true, platform::kTrackPageUp, 0);
  bar_->OnScroll(true, platform::kTrackThumbTrack, -5);
  EXPECT_EQ(bar_->scroll_y(), 0);
  bar_->OnScroll(true, platform::kTrackThumbPosition, 40);
  // Growing the window to 900 brings the position, left at 40, back to 0.
  bar_->dialog().Resize({bar_->dialog().client_size().width, 900});
  bar_->OnSize(bar_->dialog().client_size().width, 900);
  EXPECT_EQ(bar_->scroll_y(), 0);
}

TEST_F(SidePanelTest, AOnePixelImageGivesSpikes) {
  // Without a view nothing is counted, and largest_overall reads -1.
  Levels().Recompute(nullptr);  // nothing without a view
  EXPECT_EQ(Levels().largest_overall(), -1);
  view_.Fill(1, 1, 10, 120, 240);
  Levels().Recompute(&view_);
  // Channels are read red, green, blue, the reverse of the blue, green, red bytes, so red 240 goes
  // in histogram 0.
  EXPECT_EQ(Levels().histogram(0)[240], 1);
  EXPECT_EQ(Levels().histogram(1)[120], 1);
  EXPECT_EQ(Levels().histogram(2)[10], 1);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(Levels().largest(c), 1);
  EXPECT_EQ(Levels().largest_overall(), 1);

  platform::Dialog& d = Child(kTemplateLevels);
  const int32_t h = d.client_size().height;
  desktop_.PaintPending();
  const platform::Surface* surface = desktop_.SurfaceOf(d.window());
  ASSERT_NE(surface, nullptr);
  // The curves rise to the top at their values and lie on the floor elsewhere.
  struct Spike {
    int32_t x;
    platform::ColorRef color;
  } spikes[] = {{240 / 2 + 11, 0x0000FF}, {120 / 2 + 11, 0x00FF00}, {10 / 2 + 11, 0xFF0000}};
  // The floor is h - 36 and the full height h - 45, so a count equal to the largest reaches h - 36
  // - (h - 45) = 9.
  const int32_t top = h - 36 - (h - 45);
  // Value v is drawn at x v / 2 + 11, so red 240 lands at x 131. Each curve's colour is sampled
  // halfway between its top and the floor.
  for (const Spike& s : spikes) {
    EXPECT_EQ(Levels().CurveY(1, h), top);
    EXPECT_EQ(surface->ColorAt(s.x, (top + h - 36) / 2), s.color) << s.x;
  }
  EXPECT_EQ(surface->ColorAt(100, 20), 0xEDE9EBu);  // red 235, green 233, blue 237
}

TEST_F(SidePanelTest, AnImageWithoutPixelsDrawsFlatCurves) {
  view_.Fill(0, 3, 0, 0, 0);
  Levels().Recompute(&view_);
  EXPECT_EQ(Levels().largest_overall(), 0);
  // With no pixels the largest count is 0, and CurveY returns the floor, 200 - 36 = 164, instead
  // of dividing by it; painting must still go through.
  EXPECT_EQ(Levels().CurveY(0, 200), 164);
  desktop_.PaintPending();
}

TEST_F(SidePanelTest, LargeCountsScaleInSixtyFourBits) {
  view_.Fill(2000, 2000, 1, 2, 3);
  Levels().Recompute(&view_);
  EXPECT_EQ(Levels().largest_overall(), 4000000);
  // 4000000 x (1000 - 45) is past an int.
  EXPECT_EQ(Levels().CurveY(4000000, 1000), 1000 - 36 - 955);
  // Half the largest count gives 2000000 x 955 / 4000000 = 477.5, cut down to 477.
  EXPECT_EQ(Levels().CurveY(2000000, 1000), 1000 - 36 - 477);
}

TEST_F(SidePanelTest, LevelsOkAdjustsRedGreenBlueInOrder) {
  platform::Dialog& d = Child(kTemplateLevels);
  // OK starts disabled and is enabled only once a value has been changed.
  EXPECT_FALSE(d.Find(6206)->enabled());
  view_.Fill(1, 1, 0, 0, 0);
  Levels().Recompute(&view_);
  Enter(d, 6202, u"80");
  Enter(d, 6200, u"150");
  EXPECT_TRUE(d.Find(6206)->enabled());
  ASSERT_TRUE(d.Click(6206));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 150}, {0, 80}};
  // Only changed values are sent, 6200's before 6202's: channel 2 at 150, then channel 0 at 80.
  // 6201, left alone, sends nothing.
  EXPECT_EQ(view_.adjusted, expected);
  // After applying, the field returns to 100, OK is disabled again, the changed flags clear and
  // focus goes back to the view.
  EXPECT_EQ(Levels().RangeEdit(6200)->GetValue(), 100);
  EXPECT_EQ(d.Find(6200)->text().substr(0, 3), u"100");
  EXPECT_FALSE(d.Find(6206)->enabled());
  EXPECT_FALSE(Levels().changed(0));
  EXPECT_GT(view_.focus, 0);
  Enter(d, 6201, u"5000");
  // Values past the range are clamped: 5000 becomes 3000.
  EXPECT_EQ(Levels().RangeEdit(6201)->GetValue(), 3000);
}

TEST_F(SidePanelTest, LayerChangesRecomposeTheFloatingSelection) {
  platform::Dialog& d = Child(kTemplateLayer);
  Enter(d, 6197, u"50");
  // A fill of 50 percent is stored as 127, that is 255 x 50 / 100 cut down, and the slider 6196
  // moves to 50.
  EXPECT_EQ(options_->layer_fill, 127);
  EXPECT_EQ(d.Find(6196)->position(), 50);
  d.SelectItem(6192, 14);  // Screen
  EXPECT_EQ(options_->layer_blend_code, 2);
  d.Slide(6194, 20);
  // Sliding 6194 to 20 stores an opacity of 51, which is 20 percent of 255.
  EXPECT_EQ(options_->layer_opacity, 51);
  Enter(d, 6198, u"20");
  // Each change recomposes once with the current opacity, fill and code, giving three calls;
  // entering 20 in 6198 after the slide adds no fourth.
  const std::vector<std::vector<int32_t>> expected = {{255, 127, 0}, {255, 127, 2}, {51, 127, 2}};
  EXPECT_EQ(view_.recomposed, expected);
}

}  // namespace
}  // namespace pagewright
