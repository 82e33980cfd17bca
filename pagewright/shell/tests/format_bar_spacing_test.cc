// The select tool's format bar character spacing, used as a person uses it on
// a selected text through the real plug-in (word spacing is disabled there).
#include <string>

#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FormatBarSpacingTest : public PlugInHostTest {};

// A value that is no number changes nothing and reaches the host as nothing;
// a number is one step that undo takes back.
TEST_F(FormatBarSpacingTest, SpacingThatIsNoNumberChangesNothing) {
  constexpr const char* kPage = R"({"pages": [{"width": 300, "height": 300, "objects": [
      {"type": "text", "text": "Spaced", "size": 20, "matrix": [1, 0, 0, 1, 100, 210]}]}]})";
  const std::string select = "tool Pagewright_SelectTool\ndown 130 95\nup 130 95\n";
  for (const char* value : {"nan", "inf", "-inf"}) {
    SCOPED_TRACE(value);
    Start(kPage);
    const json before = Objects();
    Run(select + "format charspace " + value + "\n");
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_THAT(UndoList(), IsEmpty());
    EXPECT_EQ(Objects(), before);
  }
  Start(kPage);
  const json before = Objects();
  Run(select + "format charspace 2\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_THAT(UndoList(), ElementsAre("Set Char Space"));
  EXPECT_NE(Objects(), before);
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
}

}  // namespace
}  // namespace pagewright
