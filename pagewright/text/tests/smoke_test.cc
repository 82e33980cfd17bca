/*
 * Loads two paragraphs, then checks the text reads back unchanged and counts nine words.
 */
#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

TEST_F(EngineTest, Smoke) {
  SetWidth(22);
  Load(u"ab cd\r\nxyz");
  EXPECT_EQ(TextOf(vt), u"ab cd\r\nxyz");
  EXPECT_EQ(vt.GetTotalWords(), 9);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
