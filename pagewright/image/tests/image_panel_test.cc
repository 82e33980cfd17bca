// The image editor's side panel with the real plug-in (libpagewright.so) in
// the simulated host: an image opened by a double click, then the panel's
// section dialogs driven with the script's dlg gestures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/page_images.h"
#include "pagewright/path/tests/plugin_host.h"
#include "platform/device_context.h"
#include "platform/dialogs.h"

namespace pagewright {
namespace {

using platform::Dialog;
using platform::Rect;

class ImagePanelTest : public testing::PlugInHostTest {
 protected:
  // A page with one grey image of `side` x `side` pixels over most of it,
  // opened in the editor: at zoom 1 the picture is centred in the 800 x 600
  // view.
  void Open(int side, const std::string& colour = "8421504") {
    std::string rows;
    for (int y = 0; y < side; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int x = 0; x < side; ++x) rows += (x == 0 ? "" : ",") + colour;
      rows += "]";
    }
    Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [)" + rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  }
  // The open dialog of the plug-in's template (the panel's sections are
  // child dialogs of the panel).
  static Dialog* Find(uint32_t template_id) {
    for (Dialog* dialog : Dialog::OpenDialogs()) {
      if (dialog->template_id() == template_id) return dialog;
    }
    return nullptr;
  }
  static platform::Control* Control(uint32_t template_id, int32_t id) {
    Dialog* dialog = Find(template_id);
    EXPECT_NE(dialog, nullptr) << template_id;
    platform::Control* control = dialog != nullptr ? dialog->Find(id) : nullptr;
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // What a range edit shows: its first line.
  static std::u16string Shown(uint32_t template_id, int32_t id) {
    const std::u16string& text = Control(template_id, id)->text();
    return text.substr(0, text.find(u'\r'));
  }
  bool Visible(uint32_t template_id) { return host_->desktop().IsShown(Find(template_id)->window()); }
  Rect Placed(uint32_t template_id) { return host_->desktop().WindowRect(Find(template_id)->window()); }
  // The written-back page image's pixel (blue, green, red).
  uint32_t PagePixel(int x, int y) {
    const auto& data = std::get<hostsim::ImageData>(Object(0).data);
    const hostsim::HostBitmap& bitmap = data.image->bitmap;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)) * 3;
    return bitmap.pixels[at] | bitmap.pixels[at + 1] << 8 | bitmap.pixels[at + 2] << 16;
  }
};

TEST_F(ImagePanelTest, ThePanelShowsTheSectionMarkAndTheBrushOptions) {
  Open(20);
  ASSERT_NE(Find(6002), nullptr);
  const platform::IconHandle icon = Control(6002, 1009)->icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->picture().width, 16);
  EXPECT_EQ(Control(6002, 1010)->icon(), icon);
  EXPECT_EQ(Control(6002, 1011)->icon(), icon);
  EXPECT_EQ(Control(6002, 1014)->text(), u"Brush");
  EXPECT_TRUE(Visible(6095));
  EXPECT_TRUE(Visible(6199));
  EXPECT_TRUE(Visible(6191));
  EXPECT_EQ(Control(6095, 6104)->items()[11].text, u"Normal");
  EXPECT_EQ(Control(6095, 6104)->selected(), 11);

  // The snapshot pictures the panel beside the 800-pixel view: the PNG's
  // width (IHDR, big-endian at byte 16) is the two side by side.
  const std::string path = ::testing::TempDir() + "image_panel_snapshot.png";
  Run("snapshot " + path);
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> head(24);
  file.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(file.good());
  const uint32_t width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
  const platform::Rect dock = host_->desktop().WindowRect(Find(6002)->window());
  EXPECT_EQ(width, 800u + static_cast<uint32_t>(dock.Width()));
  std::remove(path.c_str());
}

TEST_F(ImagePanelTest, AValuePastTheRangeShowsItsTopAndHalfTheOpacityPaintsHalfway) {
  Open(20);
  Run("dlg type 6103 250\ndlg key 6103 Return");
  EXPECT_EQ(Shown(6095, 6103), u"100");
  EXPECT_EQ(Control(6095, 6101)->position(), 100);
  // Black over the grey: at 50 % (the byte 127) the stroke darkens the
  // grey 127 / 255 as much as at 100 %.
  Run("drag 392 292 408 308\nanswer yes\nsave");
  const uint32_t full = PagePixel(10, 10);
  Open(20);
  Run("dlg type 6103 50\ndlg key 6103 Return");
  EXPECT_EQ(Control(6095, 6101)->position(), 50);
  Run("drag 392 292 408 308\nanswer yes\nsave");
  const uint32_t half = PagePixel(10, 10);
  for (int shift : {0, 8, 16}) {
    const int darkened_full = 128 - static_cast<int>((full >> shift) & 0xFF);
    const int darkened_half = 128 - static_cast<int>((half >> shift) & 0xFF);
    EXPECT_GT(darkened_full, 32);
    EXPECT_NEAR(darkened_half, darkened_full * 127 / 255.0, 1.0) << shift;
  }
}

TEST_F(ImagePanelTest, CollapsingTheToolSectionMovesLevelsAndLayerUpByItsPlaceholder) {
  Open(20);
  const int32_t tool_height = Control(6002, 1006)->rect().Height();
  const Rect levels = Placed(6199), layer = Placed(6191);
  Run("dlg click 1009");
  EXPECT_FALSE(Visible(6095));
  EXPECT_EQ(Placed(6199), levels.Offset(0, -tool_height));
  EXPECT_EQ(Placed(6191), layer.Offset(0, -tool_height));
  Run("dlg click 1009");
  EXPECT_TRUE(Visible(6095));
  EXPECT_EQ(Placed(6199), levels);
  EXPECT_EQ(Placed(6191), layer);
}

TEST_F(ImagePanelTest, TheLevelsOfAOnePixelImageAreThreeSpikes) {
  Open(1, "9843760");  // red 150, green 52, blue 48
  Dialog* levels = Find(6199);
  ASSERT_NE(levels, nullptr);
  const platform::Size size = levels->client_size();
  const std::unique_ptr<platform::Surface> surface = platform::Surface::Create(size.width, size.height);
  ASSERT_NE(surface, nullptr);
  platform::DeviceContext dc(surface.get());
  levels->OnPaint(dc);
  // Each curve runs flat at h - 36 but for one rise to y 9 (h - 36 less
  // h - 45) at its value's x, value / 2 + 11: red at 86, green at 37, blue at
  // 35; the area between is the histogram's grey.
  const auto rgb = [&surface](int32_t x, int32_t y) { return surface->PixelAt(x, y) & 0xFFFFFF; };
  for (int32_t y : {12, size.height / 2}) {
    EXPECT_EQ(rgb(86, y), 0xFF0000u) << y;
    EXPECT_EQ(rgb(37, y), 0x00FF00u) << y;
    EXPECT_EQ(rgb(35, y), 0x0000FFu) << y;
    EXPECT_EQ(rgb(60, y), 0xEBE9EDu) << y;
  }
  EXPECT_EQ(rgb(86, 8), 0xEBE9EDu);
}

TEST_F(ImagePanelTest, RedOneFiftyEnablesOkWhichPutsTheFieldBack) {
  Open(20);
  EXPECT_FALSE(Control(6199, 6206)->enabled());
  Run("dlg type 6200 150\ndlg key 6200 Return");
  EXPECT_EQ(Shown(6199, 6200), u"150");
  EXPECT_TRUE(Control(6199, 6206)->enabled());
  Run("dlg click 6206");
  EXPECT_EQ(Shown(6199, 6200), u"100");
  EXPECT_FALSE(Control(6199, 6206)->enabled());
}

TEST_F(ImagePanelTest, TheLayerSectionTakesHalfTheOpacity) {
  Open(20);
  EXPECT_EQ(Shown(6191, 6198), u"100");
  Run("dlg type 6198 50\ndlg key 6198 Return\ndlg slide 6196 30");
  EXPECT_EQ(Control(6191, 6194)->position(), 50);
  EXPECT_EQ(Shown(6191, 6197), u"30");
}

}  // namespace
}  // namespace pagewright
