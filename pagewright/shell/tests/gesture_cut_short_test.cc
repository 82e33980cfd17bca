// Gestures of the select tool that a zoom, a view rotation or a tool change
// cuts short, driven through the real plug-in as a person does them.
#include <string>

#include "pagewright/path/tests/plugin_host.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

using json = nlohmann::ordered_json;
using testing::PlugInHostTest;
using ::testing::IsEmpty;

// A red rectangle near the top-left corner of a 600 x 600 page: at zoom 1 it
// covers the device pixels (60, 60) to (160, 110). The device point
// (300, 500) and the drag from it to (340, 540) fall on empty page area at
// zoom 1 and 2 and turned by 90 degrees.
constexpr char kPage[] = R"({"pages": [{"width": 600, "height": 600, "objects": [
    {"type": "path", "path": "M 50 550 L 150 550 L 150 500 L 50 500 Z", "fill": [1, 0, 0]}]}]})";

class GestureCutShortTest : public PlugInHostTest {};

// Whatever ends a nudge or a drag before its key-up or button-up ends it
// whole: the capture goes back, nothing moves and nothing is recorded, and
// the plug-in never hands the host a null object.
TEST_F(GestureCutShortTest, AZoomRotationOrToolChangeEndsTheNudgeOrDragAndReleasesItsCapture) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"zoom while an arrow is held", "down 100 85\nup 100 85\nkeydown Left\nzoom 2\nkeyup Left\n"
                                      "drag 300 500 340 540\n"},
      {"the same zoom again", "down 100 85\nup 100 85\nkeydown Left\nzoom 1\nkeyup Left\ndrag 300 500 340 540\n"},
      {"rotation while an arrow is held", "down 100 85\nup 100 85\nkeydown Left\nrotate 90\nkeyup Left\n"
                                          "drag 300 500 340 540\n"},
      {"tool change while an arrow is held",
       "down 100 85\nup 100 85\nkeydown Left\nkeydown Left\ntool Pagewright_TextTool\nkeyup Left\n"
       "tool Pagewright_SelectTool\ndrag 300 500 340 540\n"},
      {"nothing selected", "down 300 500\nup 300 500\nkeydown Left\nzoom 2\nkeyup Left\ndrag 300 500 340 540\n"},
      {"zoom under a drag", "down 100 85\nmove 110 95\nzoom 2\nmove 300 500\nmove 320 520\nup 320 520\n"},
      {"rotation under a press", "down 100 85\nrotate 90\nmove 300 500\nup 300 500\n"},
      {"tool change under a drag",
       "down 100 85\nmove 120 100\ntool Pagewright_TextTool\ntool Pagewright_SelectTool\nmove 300 500\n"
       "up 300 500\ndrag 300 500 340 540\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(kPage);
    const json before = Objects();
    Run(std::string("tool Pagewright_SelectTool\n") + c.script);
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(document_->capture_handler, "");
    EXPECT_THAT(UndoList(), IsEmpty());
    EXPECT_EQ(Objects(), before);
  }
}

// A nudge that runs to its key-up still moves in one step and leaves the
// capture free, so the next drag on empty page area moves nothing.
TEST_F(GestureCutShortTest, ANudgeThatEndsItsOwnWayStillMovesInOneStep) {
  Start(kPage);
  Run("tool Pagewright_SelectTool\ndown 100 85\nup 100 85\nkeydown Right\nkeydown Right\nkeyup Right\n"
      "drag 300 500 340 540\n");
  EXPECT_THAT(host_->errors(), IsEmpty());
  EXPECT_EQ(document_->capture_handler, "");
  EXPECT_THAT(UndoList(), ::testing::ElementsAre("Resize Objects"));
  EXPECT_EQ(Objects()[0]["bbox"], json::parse("[52, 500, 152, 550]"));
}

// A click on empty page area leaves nothing selected: Delete then has
// nothing to remove and records no step, also after the host's Undo took
// back a new text object.
TEST_F(GestureCutShortTest, DeleteWithNothingSelectedRecordsNoStep) {
  const char* const scripts[] = {
      "down 300 500\nup 300 500\nkey Delete\n",
      "down 300 500\nup 300 500\nkey Delete shift\n",
      "dblclick 300 500\ntype A\ntool Pagewright_SelectTool\nundo\nkey Delete\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Start(kPage);
    const json before = Objects();
    Run(std::string("tool Pagewright_SelectTool\n") + script);
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(Objects(), before);
    for (const std::string& step : UndoList()) EXPECT_EQ(step, "(Add new text object)");
    TearDown();
  }
}

// The hover tip waits 500 ms before it shows; a tool taken in the meantime
// leaves it hidden.
TEST_F(GestureCutShortTest, TheHoverTipOfTheSelectToolStaysHiddenAfterAnotherToolIsTaken) {
  for (const char* tool : {"Pagewright_DrawPathTool", "Pagewright_TextTool"}) {
    SCOPED_TRACE(tool);
    Start(kPage);
    Run("tool Pagewright_SelectTool\nmove 100 85\nmove 101 86\n");
    Run(std::string("tool ") + tool + "\nwait 1000\n");
    const platform::Desktop& desktop = host_->desktop();
    const platform::WindowHandle view = document_->current_view()->window();
    for (platform::WindowHandle child : desktop.ChildrenOf(view)) EXPECT_FALSE(desktop.IsShown(child));
    // The select tool's own tip still shows after the wait.
    Start(kPage);
    Run("tool Pagewright_SelectTool\nmove 100 85\nmove 101 86\nwait 1000\n");
    bool shown = false;
    for (platform::WindowHandle child : host_->desktop().ChildrenOf(document_->current_view()->window())) {
      shown = shown || host_->desktop().IsShown(child);
    }
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace pagewright
