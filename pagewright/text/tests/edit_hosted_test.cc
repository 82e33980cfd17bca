// The edit control through its real provider over fonts of the simulated
// host: the caret spans the line's ascent and descent, and the provider
// gives back every character map it made.
#include <gtest/gtest.h>

#include <memory>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/text/tests/edit_fixture.h"
#include "pagewright/text/tests/host_font_map.h"

namespace pagewright {
namespace testing {
namespace {

// Drives a CTextEdit through the simulated host with the test plug-in loaded, so widths and
// metrics come from that host's fonts. Each test builds its edit through Edit, which owns the font
// map the edit points at. TearDown drops the edit, then the map, then unloads the plug-in, and
// fails the test if the host logged any error. One test checks that line and caret metrics are the
// font's ascent and descent scaled to the point size; the other checks that a word's box is as
// wide as the font's character width.
class HostedEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<hostsim::Host>();
    host_->NewDocument("text");
    ASSERT_TRUE(host_->LoadPlugIn(&hostsim_test::TestPlugIn::Main)) << ::testing::PrintToString(host_->errors());
  }
  void TearDown() override {
    // The edit keeps a raw pointer to map_, so it must go first.
    edit_.reset();
    map_.reset();
    host_->UnloadPlugIn();
    EXPECT_TRUE(host_->errors().empty()) << ::testing::PrintToString(host_->errors());
  }
  ZPD_Font Font(const char* name) { return reinterpret_cast<ZPD_Font>(host_->FontHandle(name)); }
  // Replaces any earlier edit and map; the returned reference dies at the next call or in
  // TearDown.
  CTextEdit& Edit(std::vector<ZPD_Font> fonts, float size) {
    map_ = std::make_unique<HostFontMap>(std::move(fonts));
    edit_ = std::make_unique<CTextEdit>();
    edit_->SetFontMap(map_.get());
    edit_->SetFontSize(size, 0);
    edit_->SetMultiLine(1, 0);
    edit_->SetAutoWrap(1, 0);
    edit_->SetPlateRect(CVTFloatRect{0, 300, 0, 0}, 0, 0);
    edit_->Initialize(nullptr, nullptr);
    return *edit_;
  }

  hostsim_test::TestPlugIn plugin_;
  std::unique_ptr<hostsim::Host> host_;
  std::unique_ptr<HostFontMap> map_;
  std::unique_ptr<CTextEdit> edit_;
};

TEST_F(HostedEditTest, CaretSpansTheLinesAscentAndDescent) {
  for (const char* name : {"Helvetica", "Times-Roman", "Arial"}) {
    SCOPED_TRACE(name);
    ZPD_Font font = Font(name);
    CTextEdit& edit = Edit({font}, 12);
    edit.InsertText(u"Hxg\r\nq", 0, nullptr, nullptr, 1);
    // Font metrics are in thousandths of the size: an ascent of 750 at size 12 would give 9.
    const float ascent = static_cast<float>(HostFontGetAscent(font)) * 12 / 1000;
    const float descent = static_cast<float>(HostFontGetDescent(font)) * 12 / 1000;
    ASSERT_GT(ascent, 0);
    ASSERT_LT(descent, 0);
    for (int32_t index : {0, 2, 4, 5}) {  // line starts and after words, in both paragraphs
      SCOPED_TRACE(index);
      edit.SetCaret(index);
      IEditIterator* it = edit.GetIterator();
      it->SetAt(edit.GetCaretWordPlace());
      CVTLine line;
      ASSERT_TRUE(it->GetLine(line));
      EXPECT_FLOAT_EQ(line.ascent, ascent);
      EXPECT_FLOAT_EQ(line.descent, descent);
      CVTPoint head, foot;
      edit.GetCaretPoints(&head, &foot);
      EXPECT_NEAR(head.y - line.point.y, line.ascent, 1e-4);
      EXPECT_NEAR(foot.y - line.point.y, line.descent, 1e-4);
    }
  }
}

TEST_F(HostedEditTest, WidthsComeFromTheFont) {
  ZPD_Font font = Font("Helvetica");
  CTextEdit& edit = Edit({font}, 10);
  edit.InsertText(u"Wi", 0, nullptr, nullptr, 1);
  IEditIterator* it = edit.GetIterator();
  for (int32_t index : {1, 2}) {
    it->SetAt(index);
    CVTWord word;
    ASSERT_TRUE(it->GetWord(word));
    const int32_t width = HostFontGetCharWidth(font, word.character);
    ASSERT_GT(width, 0);
    // At size 10 a width in thousandths becomes points by dividing by 100: 600 gives 6.
    EXPECT_FLOAT_EQ(word.box.right - word.box.left, static_cast<float>(width) / 100);
  }
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
