// A press held on the image editor's picture while something else happens:
// the edit ends under it (Apply, Close, another tool, saving, the host's
// undo of the write-back), or a command arrives (the host's undo and redo,
// flips, filters, cut out, paste, levels, another editor tool). The press
// never outlives its edit, and whatever arrives leaves no pixels that undoing
// the editor's steps does not take back. Driven as a person drives it, in the
// simulated host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pagewright/image/tests/image_page_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Picture;

class ImageHeldPressTest : public testing::ImagePageTest {
 protected:
  // The edit is still open with the release's pixels: undoing every step of
  // the editor's and applying gives the picture the edit started from.
  void ExpectUndoingTheEditorsStepsGives(const Picture& start) {
    ASSERT_NE(EditorView(), nullptr);
    UndoEditorSteps();
    EXPECT_EQ(Differing(WorkingPicture(), start), 0u);
    Run("ribbon Image_Close_Apply");
    EXPECT_EQ(Differing(PagePicture(), start), 0u);
  }
  bool CaptureHeld() const { return host_->desktop().GetCapture() != nullptr; }
  // The script with each "{x y}" replaced by the view point of that pixel.
  std::string Points(const std::string& script) const {
    std::string out;
    for (size_t i = 0; i < script.size();) {
      const size_t open = script.find('{', i);
      out += script.substr(i, open - i);
      if (open == std::string::npos) break;
      int x = 0, y = 0;
      std::sscanf(script.c_str() + open + 1, "%d %d", &x, &y);
      out += At(x, y);
      i = script.find('}', open) + 1;
    }
    return out;
  }
};

// How a press is made with each tool, over the 40 x 30 picture; the press
// itself is `down`, then one `move`.
struct HeldTool {
  const char* name;
  const char* setup;  // after Open; may define a source or a selection
  int x, y;           // the press
  const char* keys;   // held with the press and its moves
};
const HeldTool kHeldTools[] = {
    {"Brush", "ribbon Image_Tools_Brush16", 5, 5, ""},
    {"Eraser", "ribbon Image_Tools_Eraser", 5, 5, ""},
    {"Dodge", "ribbon Image_Tools_Dodge", 5, 5, ""},
    {"Burn", "ribbon Image_Tools_Darken", 5, 5, ""},
    {"Paint Bucket", "ribbon Image_Tools_ColorFill", 5, 5, ""},
    {"Clone Stamp", "ribbon Image_Tools_Stamp\ndown {20 20} ctrl\nup {20 20} ctrl", 5, 5, ""},
    {"Spot Healing", "ribbon Image_Tools_BandAid\ndown {20 20} ctrl\nup {20 20} ctrl", 5, 5, ""},
    {"lift", "ribbon Image_Tools_Select\ndrag {2 2} {20 15}", 6, 6, " ctrl"},
};

// Every road out of the edit under a held press: the release after it
// records nothing, shows nothing and changes nothing; the host's list holds
// only page steps, whose undo and redo give the pictures they hold.
TEST_F(ImageHeldPressTest, TheEditEndingUnderAHeldPressRecordsNothingAtItsRelease) {
  struct Road {
    const char* name;
    const char* leave;
    size_t boxes;  // the prompts it asks
    bool written;
  } roads[] = {
      {"Apply", "ribbon Image_Close_Apply", 0, true},
      {"Close", "ribbon Image_Close_Close", 0, false},
      {"another tool, not saving", "answer no\ntool Pagewright_SelectTool", 1, false},
      {"another tool, saving", "answer yes\ntool Pagewright_TextTool", 1, true},
      {"saving the document", "answer yes\nsave", 1, true},
  };
  for (const HeldTool& tool : kHeldTools) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(tool.name) + ", " + road.name);
      Load();
      Open();
      Run(Points(tool.setup));
      const size_t boxes = Boxes().size();
      Run("down " + At(tool.x, tool.y) + tool.keys + "\nmove " + At(tool.x + 8, tool.y + 6) + tool.keys);
      Run(road.leave);
      const Picture left = PagePicture();
      EXPECT_FALSE(CaptureHeld());
      Run("move " + At(tool.x + 12, tool.y + 9) + tool.keys + "\nup " + At(tool.x + 12, tool.y + 9) + tool.keys);
      EXPECT_EQ(PagePicture(), left);
      EXPECT_EQ(Boxes().size(), boxes + road.boxes);
      EXPECT_NE(ActiveTool(), "Pagewright_ImageTool");
      if (!road.written) {
        EXPECT_THAT(UndoList(), IsEmpty());
        EXPECT_EQ(left, original_);
        continue;
      }
      ASSERT_THAT(UndoList(), ElementsAre("Edit Image"));
      EXPECT_NE(left, original_);
      Run("undo");
      EXPECT_EQ(PagePicture(), original_);
      Run("redo");
      EXPECT_EQ(PagePicture(), left);
      EXPECT_THAT(host_->errors(), IsEmpty());
    }
  }
}

// The host's undo of the write-back under a held press ends the edit; the
// release records nothing, so the undone write-back can still be redone.
TEST_F(ImageHeldPressTest, TheHostsUndoOfTheWriteBackUnderAHeldPressKeepsItsRedo) {
  for (const char* answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    Load();
    Open();
    Run("gallery Image_Filter_Filter 8\nribbon Image_Close_Apply");
    const Picture opposite = PagePicture();
    Open();
    Run("ribbon Image_Tools_Brush16\ndown " + At(2, 2) + "\nmove " + At(10, 8) + "\nanswer " + answer + "\nundo");
    EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
    Run("move " + At(18, 12) + "\nup " + At(18, 12));
    if (std::string(answer) == "no") {
      // The stroke went with the edit; the write-back before it is undone.
      EXPECT_THAT(UndoList(), ElementsAre("(Edit Image)"));
      EXPECT_EQ(PagePicture(), original_);
      Run("redo");
      EXPECT_EQ(PagePicture(), opposite);
    } else {
      // Saved first, then undone: the write-back of the stroke.
      EXPECT_THAT(UndoList(), ElementsAre("Edit Image", "(Edit Image)"));
      EXPECT_EQ(PagePicture(), opposite);
      Run("undo");
      EXPECT_EQ(PagePicture(), original_);
    }
  }
}

// A command under a held press first ends the press as its release would:
// the press's step (when it changed pixels) stands before the command's
// own, the release records and changes nothing, the command's step undoes
// to the picture before it (a command with no step changes nothing), and
// undoing every step of the editor's gives the picture the edit began with.
TEST_F(ImageHeldPressTest, ACommandUnderAHeldPressEndsItWithItsOwnStepFirst) {
  struct Command {
    const char* name;
    const char* before;  // run before the press
    const char* script;  // run under the press
  } commands[] = {
      {"Flip Horizontal", "", "ribbon Image_Images_FlipHori"},
      {"Flip Vertical", "", "ribbon Image_Images_FlipVert"},
      {"Opposite", "", "gallery Image_Filter_Filter 8"},
      {"Softness", "", "gallery Image_Filter_Filter 3"},
      {"Cut Out", "answer ok", "ribbon Image_Tools_Slice"},
      {"Paste", "ribbon Image_Clipboard_Copy", "ribbon Image_Clipboard_Paste"},
      {"more red", "", "dlg type 6200 150\ndlg key 6200 Return\ndlg click 6206"},
      {"another tool", "", "ribbon Image_Tools_Eraser"},
      {"Copy", "", "ribbon Image_Clipboard_Copy"},
  };
  for (const HeldTool& tool : kHeldTools) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(tool.name) + ", " + command.name);
      Load();
      Open();
      Run(Points(tool.setup));
      if (*command.before != 0) Run(command.before);
      const size_t steps = UndoList().size();
      const Picture unpressed = WorkingPicture();
      Run("down " + At(tool.x, tool.y) + tool.keys + "\nmove " + At(tool.x + 8, tool.y + 6) + tool.keys);
      const Picture pressed = WorkingPicture();
      Run(command.script);
      const Picture commanded = WorkingPicture();
      const size_t press_steps = pressed != unpressed ? 1 : 0;
      ASSERT_GE(UndoList().size(), steps + press_steps);
      const size_t own_steps = UndoList().size() - steps - press_steps;
      EXPECT_LE(own_steps, 1u);
      EXPECT_FALSE(CaptureHeld());
      Run("move " + At(tool.x + 12, tool.y + 9) + tool.keys + "\nup " + At(tool.x + 12, tool.y + 9) + tool.keys);
      EXPECT_EQ(WorkingPicture(), commanded) << "the release";
      EXPECT_EQ(UndoList().size(), steps + press_steps + own_steps) << "the release";
      if (own_steps == 0) {
        EXPECT_EQ(commanded, pressed);
      } else {
        Run("undo");
        EXPECT_EQ(WorkingPicture(), pressed) << "the command's undo";
        Run("redo");
        EXPECT_EQ(WorkingPicture(), commanded) << "the command's redo";
      }
      ExpectUndoingTheEditorsStepsGives(original_);
      EXPECT_THAT(host_->errors(), IsEmpty());
    }
  }
}

// The host's undo or redo of an editor step under a held press takes the
// unfinished press back first: no step can be recorded while the host runs
// one, and the step must find the pixels it left.
TEST_F(ImageHeldPressTest, TheHostsUndoOrRedoUnderAHeldPressTakesThePressBack) {
  for (const HeldTool& tool : kHeldTools) {
    for (const char* verb : {"undo", "redo"}) {
      SCOPED_TRACE(std::string(tool.name) + ", " + verb);
      Load();
      Open();
      Run(Points(tool.setup));
      // A dab under the press, and a flip to be undone or redone under it.
      Run("ribbon Image_Tools_Brush16\ndown " + At(tool.x + 1, tool.y + 1) + "\nup " + At(tool.x + 1, tool.y + 1));
      Run(Points(tool.setup));
      Run("ribbon Image_Images_FlipVert");
      if (std::string(verb) == "redo") Run("undo");
      const Picture before = WorkingPicture();
      const std::vector<std::string> list = UndoList();
      Run("down " + At(tool.x, tool.y) + tool.keys + "\nmove " + At(tool.x + 8, tool.y + 6) + tool.keys);
      Run(verb);
      const Picture after = WorkingPicture();
      EXPECT_FALSE(CaptureHeld());
      Run("move " + At(tool.x + 12, tool.y + 9) + tool.keys + "\nup " + At(tool.x + 12, tool.y + 9) + tool.keys);
      EXPECT_EQ(WorkingPicture(), after) << "the release";
      // The step undone or redone as it would be without the press.
      Run(std::string(std::string(verb) == "undo" ? "redo" : "undo"));
      EXPECT_EQ(WorkingPicture(), before);
      EXPECT_EQ(UndoList(), list);
      ExpectUndoingTheEditorsStepsGives(original_);
      EXPECT_THAT(host_->errors(), IsEmpty());
    }
  }
}

// A picture with alpha keeps a soft mask beside its pixels in the editor:
// the host's undo under a held brush press takes the press's dab back there
// too, so undoing the stroke before it gives the picture as it was.
TEST_F(ImageHeldPressTest, OnAPictureWithAlphaTheUndoUnderAHeldPressTakesTheDabBack) {
  width_ = testing::kPictureWidth, height_ = testing::kPictureHeight;
  std::string file =
      PictureFile(width_, height_, [](int x, int y) { return 0x80000000u | testing::PictureColour(x, y); });
  file.replace(file.find("\"format\": 24"), 12, "\"format\": 544");
  Start(file);
  original_ = PagePicture();
  Open();
  Run("ribbon Image_Tools_Brush16\ndrag " + At(10, 10) + " " + At(14, 12));
  const Picture stroked = WorkingPicture();
  ASSERT_NE(Differing(stroked, original_), 0u);
  Run("down " + At(20, 15));
  Run("undo");
  Run("up " + At(20, 15));
  EXPECT_EQ(Differing(WorkingPicture(), original_), 0u);
  Run("redo");
  EXPECT_EQ(Differing(WorkingPicture(), stroked), 0u);
  ExpectUndoingTheEditorsStepsGives(original_);
  EXPECT_THAT(host_->errors(), IsEmpty());
}

}  // namespace
}  // namespace pagewright
