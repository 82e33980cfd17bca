// The text preview over a text object of the simulated host, in process:
// its font map, where the first word lies and the matrix to the page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/text/text_module.h"
#include "pagewright/text/text_preview.h"

namespace pagewright::testing {
namespace {

// Each test starts from a new host holding one document with a view and a 300 by 200 page, and the
// test plug-in is loaded; every object made through Text is recorded in made_ so TearDown can
// destroy it.
class TextPreviewUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<hostsim::Host>();
    document_ = host_->NewDocument("text");
    document_->AddView(1, 0);
    document_->AddPage(300, 200, 0);
    // Failing to load the plug-in ends the test here and prints the host's errors.
    ASSERT_TRUE(host_->LoadPlugIn(&hostsim_test::TestPlugIn::Main)) << ::testing::PrintToString(host_->errors());
  }
  void TearDown() override {
    // The objects are destroyed before the plug-in is unloaded, so the error check that follows
    // covers both steps.
    for (ZPD_PageObject object : made_) HostPageObjectDestroy(object);
    host_->UnloadPlugIn();
    EXPECT_TRUE(host_->errors().empty()) << ::testing::PrintToString(host_->errors());
  }
  // A Helvetica text object of the codes at (e, f), size 20.
  ZPD_PageObject Text(const std::vector<uint32_t>& codes, float e, float f) {
    ZPD_PageObject object = HostPageObjectNew(kPageObjectText);
    made_.push_back(object);
    ZPD_TextState state = HostPageObjectGetTextState(object);
    HostTextStateSetFont(state, reinterpret_cast<ZPD_Font>(host_->FontHandle("Helvetica")));
    HostTextStateSetFontSize(state, 20);
    HostTextObjectSetPosition(object, e, f);
    // There is one zero kerning per code. An empty list skips HostTextObjectSetText, so the object
    // still comes back with its font, size and position but no text.
    std::vector<float> kernings(codes.size(), 0);
    if (!codes.empty()) {
      HostTextObjectSetText(object, static_cast<int32_t>(codes.size()), codes.data(), kernings.data());
    }
    return object;
  }

  std::unique_ptr<hostsim::Host> host_;
  hostsim::Document* document_ = nullptr;
  std::vector<ZPD_PageObject> made_;
};

TEST_F(TextPreviewUnitTest, EveryCharacterUsesTheObjectsFont) {
  // The preview wraps the object, and its edit holds the object's codes as text.
  CTextObjectDraw preview(Text({'A', 'b'}, 40, 100));
  ASSERT_NE(preview.edit(), nullptr);
  EXPECT_EQ(preview.edit()->GetText(), u"Ab");
  // Indices 0 and 7 give the same font, so every index falls to the object's one font.
  EXPECT_EQ(preview.GetFont(0), preview.GetFont(7));
  EXPECT_NE(preview.GetFont(0), nullptr);
  // The requested index 3 is not kept: the answer is 0.
  EXPECT_EQ(preview.GetWordFontIndex(u'x', 0, 3), 0);
  // The charset passed in, 128, is returned unchanged.
  EXPECT_EQ(preview.CharSetFromUnicode(u'x', 128), 128);
  EXPECT_EQ(preview.IsSameFamily(0, 0), 0);
  EXPECT_EQ(preview.GetFontAlias(0), "");
  EXPECT_EQ(preview.CharCodeFromUnicode(0, u'A'), int32_t{'A'});
  // A simple font's codes come from its encoding: what it lacks has none.
  EXPECT_EQ(preview.CharCodeFromUnicode(0, u'\u20AC'), 0x80);
  EXPECT_EQ(preview.CharCodeFromUnicode(0, u'\u4E2D'), -1);
}

TEST_F(TextPreviewUnitTest, TheFirstWordsOriginGoesToTheObjectsOrigin) {
  CTextObjectDraw preview(Text({'H', 'i'}, 40, 100));
  // The origin is checked against the first word the edit's iterator reaches from place 0.
  const CVTPoint origin = GetFirstWordOrigin(preview.edit());
  IEditIterator* it = preview.edit()->GetIterator();
  it->SetAt(0);
  ASSERT_NE(it->NextWord(), 0);
  CVTWord word;
  ASSERT_NE(it->GetWord(word), 0);
  EXPECT_EQ(origin.x, word.point.x);
  EXPECT_EQ(origin.y, word.point.y);
  // The edit-to-page matrix carries that origin onto the object's position, (40, 100).
  const HostMatrixRecord m = preview.GetEditToPageMatrix();
  float x = 0, y = 0;
  HostMatrixTransformPoint(m, origin.x, origin.y, &x, &y);
  EXPECT_FLOAT_EQ(x, 40);
  EXPECT_FLOAT_EQ(y, 100);
}

TEST_F(TextPreviewUnitTest, WithoutAWordTheLinesPointPlacesAndWithoutAnEditNothing) {
  // With no codes set the edit has no word, so the first word's origin falls back to the first
  // line's origin.
  CTextObjectDraw preview(Text({}, 40, 100));
  const CVTPoint origin = GetFirstWordOrigin(preview.edit());
  const CVTPoint line = GetFirstLineOrigin(preview.edit());
  EXPECT_EQ(origin.x, line.x);
  EXPECT_EQ(origin.y, line.y);
  EXPECT_NE(origin.y, 0);  // the line's baseline lies below the plate's top
  // A null edit gives the point (0, 0).
  const CVTPoint none = GetFirstWordOrigin(nullptr);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

// Each field is set to a non-default value first, so every expectation below shows a real reset:
// place (-1, -1, -1), font index -1, horizontal scale 100, everything else 0.
TEST_F(TextPreviewUnitTest, AWordRecordStartsEmpty) {
  CVTWord word;
  word.character = u'x';
  word.place = CVTWordPlace(1, 2, 3);
  word.point = CVTPoint{4, 5};
  word.props.font_index = 2;
  word.props.horz_scale = 50;
  word.props.font_size = 9;
  InitTextWordRecord(word);
  EXPECT_EQ(word.character, 0);
  EXPECT_EQ(word.place.section, -1);
  EXPECT_EQ(word.place.line, -1);
  EXPECT_EQ(word.place.word, -1);
  EXPECT_EQ(word.point.x, 0);
  EXPECT_EQ(word.props.font_index, -1);
  EXPECT_EQ(word.props.horz_scale, 100);
  EXPECT_EQ(word.props.font_size, 0);
}

}  // namespace
}  // namespace pagewright::testing
