// Writing an edit back as page text objects, over an edit whose formats no
// gesture of the simulated host can set: horizontal scales, a font index
// without a font, underlines and scripts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/text/tests/host_font_map.h"
#include "pagewright/text/text_edit.h"
#include "pagewright/text/text_module.h"

namespace pagewright {
namespace testing {
namespace {

// Keeps a font index that has no font, as the module's map keeps an entry
// whose font could not be made.
class KeepingFontMap : public HostFontMap {
 public:
  using HostFontMap::HostFontMap;
  // The requested index comes back unchanged, so a word asking for index 1, whose font is null,
  // keeps that index and is not moved to a font.
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t index) override { return index; }
};

// Each test writes an edit into a fresh 300 by 200 page. The font map holds Helvetica at index 0
// and no font at index 1. The edit is multi-line and wraps, with size 12.
class TextWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<hostsim::Host>();
    document_ = host_->NewDocument("text");
    hostsim::DocView* view = document_->AddView(1, 0);
    page_ = document_->AddPage(300, 200, 0);
    page_view_ = reinterpret_cast<ZPD_PageView>(view->FindPageView(page_)->handle());
    ASSERT_TRUE(host_->LoadPlugIn(&hostsim_test::TestPlugIn::Main)) << ::testing::PrintToString(host_->errors());
    // The null second entry is what makes index 1 fontless.
    map_ = std::make_unique<KeepingFontMap>(
        std::vector<ZPD_Font>{reinterpret_cast<ZPD_Font>(host_->FontHandle("Helvetica")), nullptr});
    edit_ = std::make_unique<CTextEdit>();
    edit_->SetFontMap(map_.get());
    edit_->SetFontSize(12, 0);
    edit_->SetMultiLine(1, 0);
    edit_->SetAutoWrap(1, 0);
    edit_->SetPlateRect(CVTFloatRect{0, 0, 0, 0}, 0, 0);
    edit_->Initialize(nullptr, nullptr);
  }
  void TearDown() override {
    // The edit goes first because it was given map_.get() and must not outlive the map.
    edit_.reset();
    map_.reset();
    host_->UnloadPlugIn();
    EXPECT_TRUE(host_->errors().empty()) << ::testing::PrintToString(host_->errors());
  }
  void Insert(const std::u16string& text, const CVTWordProps& props) {
    edit_->InsertText(text, 1, nullptr, &props, 1);
  }
  // Writes with no source objects and a null position, and returns what TextObjectsFromEdit made.
  std::vector<ZPD_PageObject> Write() {
    std::vector<ZPD_PageObject> objects;
    ZPD_Position position = nullptr;
    TextObjectsFromEdit(edit_.get(), page_view_, &position, {}, &objects);
    return objects;
  }
  // Walks the page's slots in order to the object at that index.
  const hostsim::PageObject& At(size_t index) const {
    auto slot = page_->slots().begin();
    std::advance(slot, index);
    return *slot->object;
  }

  std::unique_ptr<hostsim::Host> host_;
  hostsim::Document* document_ = nullptr;
  hostsim::Page* page_ = nullptr;
  ZPD_PageView page_view_ = nullptr;
  std::unique_ptr<KeepingFontMap> map_;
  std::unique_ptr<CTextEdit> edit_;
};

TEST_F(TextWritingTest, AWordWithoutAFontNeitherEndsNorDescribesARun) {
  // The first argument picks the font index: 0 is Helvetica, 1 has no font.
  CVTWordProps plain(0, 12);
  CVTWordProps fontless(1, 12);
  Insert(u"ab", plain);
  // The fontless "x" sits between two Helvetica words.
  Insert(u"x", fontless);
  Insert(u"cd", plain);
  const std::vector<ZPD_PageObject> objects = Write();
  // One run "abcd" in Helvetica: the fontless word is left out and splits nothing.
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(page_->CountObjects(), 1);
  const auto& text = std::get<hostsim::TextData>(At(0).data);
  ASSERT_EQ(text.items.size(), 4u);
  EXPECT_EQ(text.items[0].code, int32_t{'a'});
  EXPECT_EQ(text.items[3].code, int32_t{'d'});
  EXPECT_EQ(text.font, "Helvetica");
}

// With every word fontless nothing is written and the page stays empty.
TEST_F(TextWritingTest, OnlyFontlessWordsMakeNoTextObject) {
  Insert(u"xyz", CVTWordProps(1, 12));
  EXPECT_TRUE(Write().empty());
  EXPECT_EQ(page_->CountObjects(), 0);
}

// A scale of 50 halves only a: b and c stay 0 and d stays 1.
TEST_F(TextWritingTest, HorizontalScaleWidensTheRunAlongItsOwnAxis) {
  CVTWordProps props(0, 12);
  props.horz_scale = 50;
  Insert(u"ab", props);
  const std::vector<ZPD_PageObject> objects = Write();
  ASSERT_EQ(objects.size(), 1u);
  HostMatrixRecord m{};
  HostTextObjectGetMatrix(objects[0], &m);
  EXPECT_FLOAT_EQ(m.a, 0.5f);
  EXPECT_FLOAT_EQ(m.b, 0);
  EXPECT_FLOAT_EQ(m.c, 0);
  EXPECT_FLOAT_EQ(m.d, 1);
}

TEST_F(TextWritingTest, AScaledRunOfATurnedSourceIsWidenedNotSheared) {
  // A source turned by 90 degrees: its text matrix is (0, 1, -1, 0).
  ZPD_PageObject source = HostPageObjectNew(1);
  ASSERT_NE(source, nullptr);
  HostTextStateSetMatrix(HostPageObjectGetTextState(source), 0, -1, 1, 0);
  CVTWordProps props(0, 12);
  props.horz_scale = 200;
  Insert(u"a", props);
  std::vector<ZPD_PageObject> objects;
  ZPD_Position position = nullptr;
  // The source is passed so the run takes its orientation. It is destroyed as soon as the write
  // returns, so only the returned object is checked.
  TextObjectsFromEdit(edit_.get(), page_view_, &position, {source}, &objects);
  HostPageObjectDestroy(source);
  ASSERT_EQ(objects.size(), 1u);
  HostMatrixRecord m{};
  HostTextObjectGetMatrix(objects[0], &m);
  // The run's x axis (a, b) doubles; its y axis (c, d) stays.
  EXPECT_FLOAT_EQ(m.a, 0);
  // A scale of 200 doubles the x axis, so b goes from 1 to 2 and a stays 0.
  EXPECT_FLOAT_EQ(m.b, 2);
  EXPECT_FLOAT_EQ(m.c, -1);
  EXPECT_FLOAT_EQ(m.d, 0);
}

// The superscript run's size 12 is written as 6. The underline is a second object, a path, placed
// after the text.
TEST_F(TextWritingTest, SuperscriptIsHalvedAndAnUnderlineSitsDirectlyAboveItsRun) {
  CVTWordProps props(0, 12);
  props.script = kScriptSuper;
  props.style_flags = kWordStyleUnderline;
  // This is the word's fill colour, and the underline path takes it on; the test reads its second
  // component as 1.
  props.fill_color = static_cast<int32_t>(0xFF00FF00u);
  Insert(u"ab", props);
  const std::vector<ZPD_PageObject> objects = Write();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(At(0).type(), hostsim::ObjectType::Text);
  EXPECT_FLOAT_EQ(std::get<hostsim::TextData>(At(0).data).size, 6);
  EXPECT_EQ(At(1).type(), hostsim::ObjectType::Path);
  ASSERT_TRUE(At(1).fill_color.has_value());
  EXPECT_FLOAT_EQ(At(1).fill_color->components[1], 1);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
