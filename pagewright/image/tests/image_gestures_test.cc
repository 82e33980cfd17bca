// Roads through the image editor that only a person's sequence of gestures
// reaches: one tool's leftovers met by the next tool, keys held and let go
// elsewhere, the Eraser's brush reached through its mode. The real plug-in
// runs in the simulated host, driven by script actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/page_images.h"
#include "hostsim/ribbon.h"
#include "pagewright/path/tests/plugin_host.h"
#include "platform/dialogs.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using platform::Dialog;

// The grey of column x: a step of 12 a column, so each column differs.
constexpr uint32_t Grey(int x) { return static_cast<uint32_t>(x * 12) * 0x010101u; }

class ImageGesturesTest : public testing::PlugInHostTest {
 protected:
  // A 20 x 20 picture whose columns run from black to light grey, opened in
  // the editor: at zoom 1 its pixel (x, y) lies at the view point
  // (390 + x, 290 + y).
  void Open() {
    Load();
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  }
  void Load() {
    std::string rows;
    for (int y = 0; y < 20; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int x = 0; x < 20; ++x) rows += (x == 0 ? "" : ",") + std::to_string(Grey(x));
      rows += "]";
    }
    Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [)" + rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
  }
  // The page image's pixel (0xRRGGBB) once the edit is written back.
  uint32_t PagePixel(int x, int y) {
    const auto& data = std::get<hostsim::ImageData>(Object(0).data);
    const hostsim::HostBitmap& bitmap = data.image->bitmap;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)) * 3;
    return bitmap.pixels[at] | bitmap.pixels[at + 1] << 8 | bitmap.pixels[at + 2] << 16;
  }
  bool Enabled(const std::string& name) {
    const std::vector<hostsim::RibbonElement*> found = host_->ribbon().FindElements(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return !found.empty() && hostsim::IsCommandEnabled(*host_, found[0]->command);
  }
  static Dialog* Find(uint32_t template_id) {
    for (Dialog* dialog : Dialog::OpenDialogs()) {
      if (dialog->template_id() == template_id) return dialog;
    }
    return nullptr;
  }
  bool Visible(uint32_t template_id) {
    Dialog* dialog = Find(template_id);
    return dialog != nullptr && host_->desktop().IsShown(dialog->window());
  }
  // The option dialogs of the side panel's tool section that show.
  std::vector<uint32_t> ShownToolOptions() {
    std::vector<uint32_t> shown;
    for (uint32_t id : {6095u, 6106u, 6116u, 6119u, 6131u, 6139u, 6147u, 6152u, 6163u, 6175u}) {
      if (Visible(id)) shown.push_back(id);
    }
    return shown;
  }
  std::string ToolTitle() {
    Dialog* panel = Find(6002);
    return panel != nullptr ? platform::Utf8FromUtf16(panel->Find(1014)->text()) : "";
  }
  size_t Boxes() const { return host_->message_boxes().shown().size(); }
};

TEST_F(ImageGesturesTest, TheMagicWandSelectsWhereTheBucketJustFilled) {
  Open();
  Run("ribbon Image_Tools_ColorFill\ndown 400 300\nup 400 300");
  Run("ribbon Image_Tools_Magic\ndown 400 300\nup 400 300\nribbon Image_Tools_Slice");
  EXPECT_EQ(Boxes(), 0u) << "Cut Out found no selection";
  EXPECT_THAT(UndoList(), ElementsAre("Color Fill", "Delete Region"));
}

TEST_F(ImageGesturesTest, TheErasersBrushModeOpensItsBrushAttributes) {
  Open();
  Run("ribbon Image_Tools_Eraser");
  EXPECT_FALSE(Enabled("Image_Tools_Brush"));  // Block
  for (int mode : {1, 2}) {                    // Brush, Pencil
    Run("dlg select 6128 " + std::to_string(mode));
    EXPECT_TRUE(Enabled("Image_Tools_Brush")) << mode;
  }
  Run("dlg select 6128 0");
  EXPECT_FALSE(Enabled("Image_Tools_Brush"));
  // In Brush mode the diameter taken there widens the stroke.
  Run("dlg select 6128 1\ndropdown Image_Tools_Brush\ndlg type 6093 9\ndlg key 6093 Return");
  Run("drag 395 300 405 300");
  EXPECT_THAT(UndoList(), ElementsAre("Erase Image"));
  Run("answer yes\nsave");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
  for (int y : {8, 10, 12}) EXPECT_NE(PagePixel(10, y), Grey(10)) << y;
  EXPECT_EQ(PagePixel(10, 3), Grey(10));
}

// Ctrl+click sets the Clone Stamp's source; the press's own keys decide,
// whatever key events the view did or did not see.
TEST_F(ImageGesturesTest, ACtrlClickWhoseKeyUpWentElsewhereLeavesThePlainDragCloning) {
  Open();
  Run("ribbon Image_Tools_Stamp");
  // Ctrl went down and up while another window had the keys: only the
  // press says it was held.
  Run("down 393 300 ctrl\nup 393 300 ctrl");
  Run("drag 403 300 407 300");
  EXPECT_THAT(UndoList(), ElementsAre("Clone Stamp"));
  // Ctrl held and let go by itself, the view hearing both: the same.
  Run("hold ctrl\ndown 391 300\nup 391 300\nrelease ctrl\ndrag 401 305 405 305");
  EXPECT_THAT(UndoList(), ElementsAre("Clone Stamp", "Clone Stamp"));
  Run("answer yes\nsave");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
  // Each stroke's first dab took its source ten columns to the left (a
  // stroke that only set the source again leaves it within 1 of itself).
  const auto near_source = [this](int x, int y) {
    const int now = static_cast<int>(PagePixel(x, y) & 0xFF), source = static_cast<int>(Grey(x - 10) & 0xFF);
    return std::abs(now - source) <= 2;
  };
  EXPECT_TRUE(near_source(13, 10)) << std::hex << PagePixel(13, 10);
  EXPECT_TRUE(near_source(11, 15)) << std::hex << PagePixel(11, 15);
}

TEST_F(ImageGesturesTest, AHeldKeyIsInEveryGestureUntilReleased) {
  Open();
  Run("ribbon Image_Tools_Stamp\nhold ctrl");
  EXPECT_TRUE(host_->desktop().IsKeyDown(platform::VirtualKey::Control));
  // A plain click while Ctrl is held sets the source: nothing is painted.
  Run("down 393 300\nup 393 300\nrelease ctrl");
  EXPECT_FALSE(host_->desktop().IsKeyDown(platform::VirtualKey::Control));
  EXPECT_THAT(UndoList(), ElementsAre());
  Run("drag 403 300 407 300");
  EXPECT_THAT(UndoList(), ElementsAre("Clone Stamp"));
}

TEST_F(ImageGesturesTest, AToolWithoutOptionsEmptiesTheToolSection) {
  Open();
  EXPECT_THAT(ShownToolOptions(), ElementsAre(6095u));
  Run("ribbon Image_Tools_Round");
  EXPECT_EQ(ToolTitle(), "Round Lasso");
  EXPECT_THAT(ShownToolOptions(), ElementsAre());
  Run("ribbon Image_Tools_Magic");
  EXPECT_THAT(ShownToolOptions(), ElementsAre(6147u));
  // A paste takes the Rectangular Marquee, which has no options either.
  Run("ribbon Image_Tools_Brush16\nribbon Image_Clipboard_Copy\nribbon Image_Clipboard_Paste");
  EXPECT_EQ(ToolTitle(), "Rectangular");
  EXPECT_THAT(ShownToolOptions(), ElementsAre());
  Run("ribbon Image_Tools_Brush16");
  EXPECT_EQ(ToolTitle(), "Brush");
  EXPECT_THAT(ShownToolOptions(), ElementsAre(6095u));
}

// A new image the editor could not hold is refused with "not enough
// memory!"; nothing is added.
TEST_F(ImageGesturesTest, ANewImageTooLargeToEditIsRefusedAndSaysSo) {
  Load();
  const std::string tool = ActiveTool();
  const struct {
    const char* width;
    const char* height;
  } kSizes[] = {
      {"20000", "20000"},  // past the editor's bound (and the host's)
      {"5000", "5000"},    // past the editor's bound only
  };
  size_t boxes = 0;
  for (const auto& size : kSizes) {
    SCOPED_TRACE(size.width);
    Run(std::string("ribbon Edit_Insert_Images_NewImage\ndlg type 6801 ") + size.width + "\ndlg type 6802 " +
        size.height + "\ndlg ok");
    ASSERT_EQ(Boxes(), ++boxes);
    EXPECT_EQ(host_->message_boxes().shown().back().text, u"not enough memory!");
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_THAT(UndoList(), ElementsAre());
    EXPECT_EQ(ActiveTool(), tool);
  }
  Run("ribbon Edit_Insert_Images_NewImage\ndlg type 6801 64\ndlg type 6802 48\ndlg ok");
  EXPECT_EQ(Objects().size(), 2u);
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");
}

}  // namespace
}  // namespace pagewright
