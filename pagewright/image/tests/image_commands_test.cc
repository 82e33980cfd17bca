// The image view's commands in the real plug-in (libpagewright.so): a page
// image opened with a double click, then each command run on the plug-in's
// own view as the ribbon runs it, with the undo steps it records, the
// clipboard, file dialogs and message boxes of the simulated host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_view.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/pixel_filters.h"
#include "pagewright/image/tests/command_output.h"
#include "pagewright/path/tests/plugin_host.h"
#include "testdata/testdata.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 16;

// The page image's pixel (x, y) as 0x00RRGGBB: every pixel differs.
uint32_t PatternPixel(int32_t x, int32_t y) { return uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | 0x40; }

using testing::ReadCommand;
using testing::ReadFile;

// The red, green, blue bytes of a binary PPM that netpbm wrote, top row first.
Bytes PpmRgb(const std::string& ppm, int32_t width, int32_t height) {
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (ppm.size() < size || ppm.compare(0, 2, "P6") != 0) return {};
  return Bytes(ppm.end() - static_cast<ptrdiff_t>(size), ppm.end());
}

// Whether two 0x00RRGGBB pixels differ by at most `steps` a channel: laying
// lifted pixels over the image rounds a weight of 255 down by one.
::testing::AssertionResult Near(uint32_t a, uint32_t b, int steps = 1) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -steps || d > steps) return ::testing::AssertionFailure() << std::hex << a << " and " << b;
  }
  return ::testing::AssertionSuccess();
}

class ImageCommandsTest : public testing::PlugInHostTest {
 protected:
  void SetUp() override {
    std::string rows;
    for (int32_t y = 0; y < kHeight; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int32_t x = 0; x < kWidth; ++x) rows += (x == 0 ? "" : ",") + std::to_string(PatternPixel(x, y));
      rows += "]";
    }
    Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [)" + rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    // The plug-in's view has the focus; its commands are virtual, so calls
    // from here run the plug-in's code.
    platform::Desktop& desktop = host_->desktop();
    view_ = dynamic_cast<CIE_ImageView*>(desktop.HandlerOf(desktop.GetFocus()));
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(view_->image_width(), kWidth);
    options_ = view_->module()->toolbar()->tool_options();
    original_ = Working();
    ASSERT_EQ(original_.size(), size_t{kWidth * kHeight * 3});
    EXPECT_EQ(Pixel(original_, 3, 2), PatternPixel(3, 2));
  }

  // The rows of a host bitmap packed without padding (blue, green, red for
  // the working image).
  Bytes Packed(ZPD_Bitmap handle) {
    const auto* bitmap = host_->Resolve<hostsim::HostBitmap>(handle, hostsim::HandleKind::Bitmap, "test");
    if (bitmap == nullptr || bitmap->height <= 0) return {};
    const size_t pitch = bitmap->pixels.size() / static_cast<size_t>(bitmap->height);
    const size_t row = static_cast<size_t>(bitmap->width) * (bitmap->format == 544 ? 4 : 3);
    Bytes out;
    for (int32_t y = 0; y < bitmap->height; ++y) {
      const auto begin = bitmap->pixels.begin() + static_cast<ptrdiff_t>(pitch * y);
      out.insert(out.end(), begin, begin + static_cast<ptrdiff_t>(row));
    }
    return out;
  }
  Bytes Working() { return Packed(view_->working_image()->image->bitmap()); }
  static uint32_t Pixel(const Bytes& b, int32_t x, int32_t y, int32_t width = kWidth) {
    const uint8_t* p = b.data() + (static_cast<size_t>(y) * width + x) * 3;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  // A copy of the bytes run through a pixel operation of the 24-bit image.
  static Bytes Through(Bytes b, const std::function<void(const BitmapView&)>& operation) {
    operation(BitmapView{kImageFormatRgb24, kWidth, kHeight, kWidth * 3, b.data()});
    return b;
  }
  // Undo gives back `before`, redo `after`.
  void ExpectUndoRedo(const Bytes& before, const Bytes& after) {
    Run("undo");
    EXPECT_EQ(Working(), before) << "undo";
    Run("redo");
    EXPECT_EQ(Working(), after) << "redo";
  }
  // Client point of the view's window over image pixel (x, y) at zoom 1.
  std::string At(int32_t x, int32_t y) const {
    const platform::Rect p = view_->picture();
    const platform::Point s = view_->scroll_position();
    return std::to_string(p.left - s.x + x) + " " + std::to_string(p.top - s.y + y);
  }
  // A rectangle selection (x0, y0)-(x1, y1) drawn with the Rectangular Marquee.
  void Select(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    options_->current_tool = kToolRectMarquee;
    Run("drag " + At(x0, y0) + " " + At(x1, y1));
    ASSERT_EQ(view_->selection()->active, 1);
  }
  // Ctrl+drag from inside the selection: its pixels lift and move by (dx, 0).
  void LiftAndMove(int32_t x, int32_t y, int32_t dx) {
    // The Ctrl key itself reaches the view with the focus.
    platform::Desktop& desktop = host_->desktop();
    desktop.SetFocus(view_->window());
    desktop.SendKeyDown(17, 0);
    Run("down " + At(x, y) + " ctrl\nmove " + At(x + dx / 2, y) + " ctrl\nmove " + At(x + dx, y) + " ctrl\nup " +
        At(x + dx, y) + " ctrl");
    desktop.SendKeyUp(17, 0);
    ASSERT_NE(view_->floating_selection(), nullptr);
  }
  const std::vector<hostsim::MessageBoxRecord>& Boxes() { return host_->message_boxes().shown(); }
  std::string Folder() {
    std::string folder = ::testing::TempDir() + "image_commands_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return "";
    return folder;
  }

  CIE_ImageView* view_ = nullptr;
  CIE_ImageToolOption* options_ = nullptr;
  Bytes original_;
};

TEST_F(ImageCommandsTest, EachFilterIndexRunsItsOperationWithItsUndoTitle) {
  struct Case {
    const char* title;
    std::function<void(const BitmapView&)> operation;
  } const cases[] = {
      {"Filter Dodge", [](const BitmapView& v) { FilterDodge(v, 2.2, nullptr); }},
      {"Filter Vivfy", [](const BitmapView& v) { FilterVivify(v, 1.5, 20.0, nullptr); }},
      {"Filter Greyen", [](const BitmapView& v) { FilterGreyen(v, nullptr); }},
      {"Filter Softness", [](const BitmapView& v) { FilterSoftness(v, nullptr); }},
      {"Filter Sharpen", [](const BitmapView& v) { FilterSharpen(v, 0.6, nullptr); }},
      {"Filter Binarize", [](const BitmapView& v) { FilterBinarize(v, nullptr); }},
      {"Filter Convex", [](const BitmapView& v) { FilterConvex(v, nullptr); }},
      {"Filter Concave", [](const BitmapView& v) { FilterConcave(v, nullptr); }},
      {"Filter Opposite", [](const BitmapView& v) { FilterOpposite(v, nullptr); }},
      {"Filter Deceptivecolor", [](const BitmapView& v) { FilterDeceptiveColor(v, nullptr); }},
  };
  for (int32_t index = 0; index < 10; ++index) {
    SCOPED_TRACE(cases[index].title);
    const Bytes expected = Through(original_, cases[index].operation);
    ASSERT_NE(expected, original_);
    view_->ApplyFilter(index);
    EXPECT_EQ(Working(), expected);
    ASSERT_FALSE(UndoList().empty());
    EXPECT_EQ(UndoList().back(), cases[index].title);
    ExpectUndoRedo(original_, expected);
    Run("undo");
  }
  // Outside the gallery: nothing.
  const size_t steps = UndoList().size();
  view_->ApplyFilter(10);
  view_->ApplyFilter(-1);
  EXPECT_EQ(Working(), original_);
  EXPECT_EQ(UndoList().size(), steps);
}

TEST_F(ImageCommandsTest, AFilterKeepsToTheSelectionOrRunsOnTheLiftedPixels) {
  const Bytes inverted = Through(original_, [](const BitmapView& v) { FilterOpposite(v, nullptr); });
  Select(4, 4, 12, 10);
  view_->ApplyFilter(8);
  const Bytes filtered = Working();
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 10;
      ASSERT_EQ(Pixel(filtered, x, y), Pixel(inside ? inverted : original_, x, y)) << x << "," << y;
    }
  }
  ExpectUndoRedo(original_, filtered);

  // Lifted and moved 8 to the right: the lifted pixels are filtered and stay
  // lifted; the place they left keeps the background colour.
  options_->background_color = 0xFFFFFF;
  LiftAndMove(6, 6, 8);
  const Bytes moved = Working();
  view_->ApplyFilter(8);
  ASSERT_NE(view_->floating_selection(), nullptr);
  const Bytes after = Working();
  EXPECT_EQ(Pixel(after, 5, 5), 0xFFFFFFu);
  EXPECT_TRUE(Near(Pixel(after, 12, 4), PatternPixel(4, 4)));  // inverted twice
  EXPECT_TRUE(Near(Pixel(after, 19, 9), PatternPixel(11, 9)));
  EXPECT_EQ(Pixel(after, 2, 2), Pixel(filtered, 2, 2));
  EXPECT_EQ(UndoList().back(), "Filter Opposite");
  ExpectUndoRedo(moved, after);
}

TEST_F(ImageCommandsTest, FlipsMirrorTheImageOrOnlyTheLiftedPixelsAndTheirShape) {
  view_->FlipHorizontal();
  Bytes expected(original_.size());
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      std::copy_n(original_.begin() + ((y * kWidth) + (kWidth - 1 - x)) * 3, 3, expected.begin() + (y * kWidth + x) * 3);
    }
  }
  EXPECT_EQ(Working(), expected);
  EXPECT_THAT(UndoList(), ElementsAre("Flip Horizontally"));
  ExpectUndoRedo(original_, expected);
  Run("undo");

  view_->FlipVertical();
  EXPECT_EQ(Pixel(Working(), 3, 0), PatternPixel(3, kHeight - 1));
  EXPECT_EQ(UndoList().back(), "Flip Vertically");
  Run("undo");
  ASSERT_EQ(Working(), original_);

  // Pixels (4, 4)-(12, 10) lifted to (12, 4)-(20, 10), then flipped: only
  // they turn, within their box, with the selection's mask.
  Select(4, 4, 12, 10);
  options_->background_color = 0xFFFFFF;
  LiftAndMove(6, 6, 8);
  const Bytes lifted = Working();
  view_->FlipHorizontal();
  const Bytes flipped = Working();
  for (int32_t y = 4; y < 10; ++y) {
    for (int32_t j = 0; j < 8; ++j) ASSERT_TRUE(Near(Pixel(flipped, 12 + j, y), PatternPixel(11 - j, y))) << j << "," << y;
  }
  EXPECT_EQ(Pixel(flipped, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(flipped, 21, 4), PatternPixel(21, 4));
  EXPECT_EQ(Pixel(flipped, 12, 3), PatternPixel(12, 3));
  EXPECT_EQ(view_->selection()->origin_x, 12);
  EXPECT_EQ(UndoList().back(), "Flip Horizontally");
  ExpectUndoRedo(lifted, flipped);
}

TEST_F(ImageCommandsTest, CutOutWithoutASelectionSaysSoAndChangesNothing) {
  view_->CutOutSelection(0, 1, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"Sorry, you didn't select a region!");
  EXPECT_EQ(Boxes()[0].type, 48u);
  EXPECT_EQ(Working(), original_);
  EXPECT_TRUE(UndoList().empty());

  // With one, the selected pixels take the background colour.
  options_->background_color = 0x00FF00;
  Select(2, 2, 5, 4);
  view_->CutOutSelection(0, 1, 0);
  const Bytes cut = Working();
  EXPECT_EQ(Pixel(cut, 2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(cut, 4, 3), 0x00FF00u);
  EXPECT_EQ(Pixel(cut, 5, 3), PatternPixel(5, 3));
  EXPECT_THAT(UndoList(), ElementsAre("Delete Region"));
  ExpectUndoRedo(original_, cut);
  // Lifted pixels cut out vanish; their place keeps the colour they left.
  options_->background_color = 0xFFFFFF;
  Select(10, 4, 14, 8);
  LiftAndMove(11, 5, 6);
  view_->CutOutSelection(0, 1, 0);
  EXPECT_EQ(view_->floating_selection(), nullptr);
  EXPECT_EQ(Pixel(Working(), 10, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(Working(), 16, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(Working(), 9, 4), PatternPixel(9, 4));
}

TEST_F(ImageCommandsTest, ChannelAdjustmentsRecordTheirKindsAndRecompositionNone) {
  struct Case {
    int32_t channel, percent;
    const char* title;
  } const cases[] = {{2, 150, "Adjust Red Color"}, {1, 50, "Adjust Green Color"}, {0, 200, "Adjust Blue Color"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Bytes before = Working();
    const Bytes expected = Through(before, [&](const BitmapView& v) { ScaleChannel(v, c.channel, c.percent, nullptr); });
    ASSERT_NE(expected, before);
    view_->AdjustColorChannel(c.channel, c.percent);
    EXPECT_EQ(Working(), expected);
    EXPECT_EQ(UndoList().back(), c.title);
    ExpectUndoRedo(before, expected);
  }
  EXPECT_EQ(UndoList().size(), 3u);

  // Half opacity over what lies under the lifted pixels' new place.
  Select(4, 4, 12, 10);
  options_->background_color = 0xFFFFFF;
  const Bytes base = Working();
  LiftAndMove(6, 6, 8);
  const size_t steps = UndoList().size();
  const Bytes opaque = Working();
  view_->RecompositeFloating(128, 255, 0);
  const Bytes half = Working();
  EXPECT_EQ(UndoList().size(), steps);
  const uint32_t lifted = Pixel(opaque, 14, 6), under = Pixel(base, 14, 6);
  ASSERT_NE(lifted, under);
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (lifted >> shift) & 0xFF, b = (under >> shift) & 0xFF, got = (Pixel(half, 14, 6) >> shift) & 0xFF;
    EXPECT_NEAR(got, (a * 128 + b * 127) / 255, 2) << shift;
  }
  EXPECT_EQ(Pixel(half, 2, 2), Pixel(opaque, 2, 2));
  view_->RecompositeFloating(255, 255, 0);
  EXPECT_EQ(Working(), opaque);
}

TEST_F(ImageCommandsTest, TheSidePanelAdjustsChannelsAndRecomposesThroughTheView) {
  // Levels: red 150 % then "&OK".
  const Bytes redder = Through(original_, [](const BitmapView& v) { ScaleChannel(v, 2, 150, nullptr); });
  Run("dlg 6199 type 6200 150\ndlg 6199 key 6200 Return\ndlg 6199 click 6206");
  EXPECT_EQ(Working(), redder);
  EXPECT_THAT(UndoList(), ElementsAre("Adjust Red Color"));
  // Layer: at opacity 0 % what lies under the lifted pixels shows.
  Select(4, 4, 12, 10);
  options_->background_color = 0xFFFFFF;
  LiftAndMove(6, 6, 8);
  EXPECT_TRUE(Near(Pixel(Working(), 14, 6), Pixel(redder, 6, 6)));
  Run("dlg 6191 type 6198 0\ndlg 6191 key 6198 Return");
  EXPECT_TRUE(Near(Pixel(Working(), 14, 6), Pixel(redder, 14, 6), 2));
  EXPECT_EQ(UndoList().size(), 2u);
}

TEST_F(ImageCommandsTest, CopyThenPasteRoundTripsThroughTheClipboard) {
  Select(4, 4, 12, 10);
  view_->CopySelection();
  const std::string folder = Folder();
  ASSERT_FALSE(folder.empty());
  Run("clipboard get " + folder + "/copied.dib CF_DIB");
  const Bytes dib = ReadFile(folder + "/copied.dib");
  ASSERT_EQ(dib.size(), 40u + 6 * 24);  // 8 x 6 pixels, 24 bytes a row, bottom up
  EXPECT_EQ(dib[4], 8);
  EXPECT_EQ(dib[8], 6);
  for (int32_t row = 0; row < 6; ++row) {
    const uint8_t* p = dib.data() + 40 + (5 - row) * 24;
    EXPECT_EQ(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0], PatternPixel(4, 4 + row)) << row;
  }
  EXPECT_TRUE(UndoList().empty());

  // The paste lies centred in the window, over the middle of the picture,
  // as a floating selection of the copied shape.
  options_->current_tool = kToolBrush;
  ASSERT_EQ(view_->PasteImage(), 1);
  ASSERT_NE(view_->floating_selection(), nullptr);
  const CIE_ImageSelection* selection = view_->selection();
  EXPECT_EQ(selection->origin_x, 8);
  EXPECT_EQ(selection->origin_y, 5);
  EXPECT_EQ(options_->current_tool, kToolRectMarquee);
  EXPECT_EQ(options_->previous_tool, kToolBrush);
  const Bytes pasted = Working();
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) ASSERT_TRUE(Near(Pixel(pasted, 8 + x, 5 + y), PatternPixel(4 + x, 4 + y))) << x << "," << y;
  }
  EXPECT_EQ(Pixel(pasted, 7, 5), PatternPixel(7, 5));
  EXPECT_THAT(UndoList(), ElementsAre("Paste"));
  ExpectUndoRedo(original_, pasted);

  // A click beside the picture drops the selection (the pixels stay); a copy
  // without one takes the whole image, which pastes back over itself,
  // changing nothing: no step.
  Run("down 5 5\nup 5 5");
  ASSERT_EQ(selection->active, 0);
  view_->CopySelection();
  ASSERT_EQ(view_->PasteImage(), 1);
  EXPECT_EQ(selection->kind, 1);
  EXPECT_EQ(selection->origin_x, 0);
  EXPECT_EQ(selection->origin_y, 0);
  EXPECT_EQ(selection->box.right, kWidth);
  EXPECT_EQ(selection->box.bottom, kHeight);
  EXPECT_TRUE(Near(Pixel(Working(), 23, 15), Pixel(pasted, 23, 15)));
  EXPECT_THAT(UndoList(), ElementsAre("Paste"));

  // Nothing to paste: nothing happens.
  Run("clipboard clear");
  EXPECT_EQ(view_->PasteImage(), 0);
  EXPECT_EQ(UndoList().size(), 1u);
  std::remove((folder + "/copied.dib").c_str());
  rmdir(folder.c_str());
}

TEST_F(ImageCommandsTest, APasteWithoutACopyIsARectangleAroundThePixelsCentred) {
  // Another program's 2 x 2 DIB (a BMP file's bytes after its 14-byte header).
  const std::string folder = Folder();
  ASSERT_FALSE(folder.empty());
  const Bytes dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                     0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     // bottom row: red, green; top row: blue, white
                     0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  std::ofstream(folder + "/two.dib", std::ios::binary).write(reinterpret_cast<const char*>(dib.data()), dib.size());
  Run("clipboard put " + folder + "/two.dib CF_DIB");
  ASSERT_EQ(view_->PasteImage(), 1);
  const CIE_ImageSelection* selection = view_->selection();
  EXPECT_EQ(selection->kind, 1);
  EXPECT_EQ(selection->origin_x, 11);
  EXPECT_EQ(selection->origin_y, 7);
  EXPECT_EQ(selection->box.right - selection->box.left, 2);
  EXPECT_TRUE(Near(Pixel(Working(), 11, 7), 0x0000FFu));
  EXPECT_TRUE(Near(Pixel(Working(), 12, 8), 0x00FF00u));
  EXPECT_TRUE(Near(Pixel(Working(), 12, 7), 0xFFFFFFu));
  EXPECT_EQ(options_->current_tool, kToolRectMarquee);
  EXPECT_TRUE(host_->desktop().HasWindowTimer(view_->window(), kMarchingAntsTimer));
  std::remove((folder + "/two.dib").c_str());

  // Wider than the image, 30 x 1 red: its mask is its own size, so it shows
  // from edge to edge.
  Bytes wide = {40, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  wide.resize(40, 0);
  for (int i = 0; i < 30; ++i) wide.insert(wide.end(), {0, 0, 255});
  wide.resize(40 + 92, 0);
  std::ofstream(folder + "/wide.dib", std::ios::binary).write(reinterpret_cast<const char*>(wide.data()), wide.size());
  Run("clipboard clear\nclipboard put " + folder + "/wide.dib CF_DIB");
  ASSERT_EQ(view_->PasteImage(), 1);
  EXPECT_EQ(selection->origin_x, -3);
  const int32_t row = selection->origin_y;
  for (int32_t x : {0, 1, 12, 22, 23}) EXPECT_TRUE(Near(Pixel(Working(), x, row), 0xFF0000u)) << x;
  std::remove((folder + "/wide.dib").c_str());
  rmdir(folder.c_str());
}

TEST_F(ImageCommandsTest, ReplaceTakesAFileOnceAgreedAndClosingThenAsksToSave) {
  ZV_REQUIRE_TESTDATA();
  const std::string file = testdata::Path("bmp/top-down.bmp");
  options_->current_tool = kToolBrush;
  Run("drag " + At(2, 2) + " " + At(20, 12));
  const Bytes painted = Working();
  ASSERT_NE(painted, original_);
  // Cancelled, or answered No: the image stays.
  Run("filedialog cancel");
  EXPECT_EQ(view_->ReplaceImage(), 0);
  Run("filedialog " + file + "\nanswer no");
  EXPECT_EQ(view_->ReplaceImage(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The original image will be replaced. Do you want to continue?");
  EXPECT_EQ(Boxes()[0].type, 4u);
  EXPECT_EQ(Working(), painted);

  Run("filedialog " + file + "\nanswer yes");
  ASSERT_EQ(view_->ReplaceImage(), 1);
  ASSERT_EQ(view_->image_width(), 512);
  ASSERT_EQ(view_->image_height(), 384);
  const Bytes reference = PpmRgb(ReadCommand("bmptopnm '" + file + "' 2>/dev/null"), 512, 384);
  ASSERT_FALSE(reference.empty());
  Bytes rgb = Working();
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  EXPECT_EQ(rgb, reference);
  // The stroke's step belonged to the old image and left with it.
  EXPECT_THAT(UndoList(), ::testing::IsEmpty());
  EXPECT_EQ(view_->IsModified(), 1);

  // Closing asks to save; yes puts the new pixels on the page.
  Run("answer yes\nsave");
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].text, u"The image has been modified. Do you want to save it?");
  EXPECT_EQ(Objects()[0]["width"], 512);
  EXPECT_EQ(UndoList().back(), "Edit Image");
}

TEST_F(ImageCommandsTest, SaveWritesTheImageOrTheSelectionUnderOneBmpExtension) {
  const std::string folder = Folder();
  ASSERT_FALSE(folder.empty());
  Bytes rgb = original_;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  struct Case {
    std::string chosen, written;
  } const cases[] = {{"plain", "plain.bmp"}, {"named.bmp", "named.bmp"}, {"upper.BMP", "upper.BMP"}};
  for (const Case& c : cases) {
    Run("filedialog " + folder + "/" + c.chosen);
    view_->SaveToFile();
    const std::string path = folder + "/" + c.written;
    EXPECT_EQ(PpmRgb(ReadCommand("bmptopnm '" + path + "' 2>/dev/null"), kWidth, kHeight), rgb) << c.written;
    std::remove(path.c_str());
  }
  EXPECT_NE(access((folder + "/named.bmp.bmp").c_str(), F_OK), 0);

  // With a selection, its box only.
  Select(4, 4, 12, 10);
  Run("filedialog " + folder + "/part");
  view_->SaveToFile();
  const Bytes part = PpmRgb(ReadCommand("bmptopnm '" + folder + "/part.bmp' 2>/dev/null"), 8, 6);
  ASSERT_EQ(part.size(), 8u * 6 * 3);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const uint8_t* p = part.data() + (y * 8 + x) * 3;
      ASSERT_EQ(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2], PatternPixel(4 + x, 4 + y));
    }
  }
  EXPECT_TRUE(UndoList().empty());
  std::remove((folder + "/part.bmp").c_str());
  rmdir(folder.c_str());
}

TEST_F(ImageCommandsTest, AnEditKeepsNoSecondWholeCopyOfTheImage) {
  // A person's road, each edit weighed by the most bitmap bytes the host
  // held at once beyond what the editor already kept before it.
  const int64_t image_bytes = int64_t{kWidth} * kHeight * 3;
  struct Step {
    const char* name;
    std::string script;
    bool weighed;
  } const steps[] = {
      {"brush stroke", "ribbon Image_Tools_Brush16\ndrag " + At(2, 3) + " " + At(20, 12), true},
      {"filter", "gallery Image_Filter_Filter 8", true},
      {"flip", "ribbon Image_Images_FlipHori", true},
      {"undo", "undo", true},
      {"redo", "redo", true},
      {"select and copy", "ribbon Image_Tools_Select\ndrag " + At(3, 2) + " " + At(9, 7) + "\nribbon Image_Clipboard_Copy",
       false},
      {"cut out", "ribbon Image_Tools_Slice", true},
      {"paste", "ribbon Image_Clipboard_Paste", true},
      {"undo paste", "undo", true},
      {"redo paste", "redo", true},
  };
  std::vector<Bytes> states{original_};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    hostsim::ResetBitmapPeak();
    const int64_t kept = hostsim::CountBitmapMemory().live_bytes;
    Run(step.script);
    if (step.weighed) {
      EXPECT_LT(hostsim::CountBitmapMemory().peak_bytes - kept, image_bytes / 2);
    }
    states.push_back(Working());
  }
  ASSERT_THAT(UndoList(), ElementsAre("Brush", "Filter Opposite", "Flip Horizontally", "Delete Region", "Paste"));
  EXPECT_NE(states[1], states[0]);
  EXPECT_NE(states[2], states[1]);
  EXPECT_NE(states[3], states[2]);
  EXPECT_EQ(states[4], states[2]);  // undo
  EXPECT_EQ(states[5], states[3]);  // redo
  EXPECT_EQ(states[6], states[5]);  // a selection and a copy change no pixel
  EXPECT_NE(states[7], states[6]);  // cut out
  EXPECT_EQ(Pixel(states[7], 2, 2), Pixel(states[6], 2, 2));
  EXPECT_NE(states[8], states[7]);  // the paste lies over the middle
  EXPECT_EQ(states[9], states[7]);  // undo paste
  EXPECT_EQ(states[10], states[8]);  // redo paste
  Run("undo\nundo");
  EXPECT_EQ(Working(), states[5]);
  Run("redo");
  EXPECT_EQ(Working(), states[7]);
  Run("undo\nundo\nundo\nundo");
  EXPECT_EQ(Working(), original_);
  Run("redo");
  EXPECT_EQ(Working(), states[1]);
}

}  // namespace
}  // namespace pagewright
