// A floating block (pasted, or lifted by a Ctrl+drag) met by the person's
// next gestures: placed by a Ctrl+press outside it with each selection tool,
// by a second press under the first, clicked into with the Magic Wand, cut
// out off the picture, undone and redone; a Ctrl+press that moves nothing;
// and the picture saved over files that cannot take it. Whatever places the
// block, the next step starts from the picture with it, and each step's undo
// gives the picture the person saw before it. The real plug-in runs in the
// simulated host, driven by script actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "pagewright/image/tests/image_page_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Picture;

class ImageFloatingBlockTest : public testing::ImagePageTest {
 protected:
  // Opens the 40 x 30 picture and makes a 10 x 8 block of it float: pasted
  // (in the middle of the pane, over pixels (15, 11) to (25, 19)) or lifted
  // by a Ctrl+drag and moved by (12, 10), to (14, 12) to (24, 20).
  void Float(bool pasted) {
    Load();
    Open();
    Run("ribbon Image_Tools_Select\ndrag " + At(2, 2) + " " + At(12, 10));
    if (pasted) {
      // A click off the picture clears the selection, so the paste is
      // centred.
      Run("ribbon Image_Clipboard_Copy\ndown 300 200\nup 300 200\nribbon Image_Clipboard_Paste");
    } else {
      Run("drag " + At(4, 4) + " " + At(16, 14) + " ctrl");
    }
    ASSERT_NE(EditorView()->floating_selection(), nullptr);
  }
  // Undoes the editor's steps (expecting the loaded picture), then redoes
  // them (expecting `last`).
  void ExpectTheEditorsStepsGiveTheOriginalAndBack(const Picture& last) {
    size_t undone = 0;
    for (; EditorStepOnTop(); ++undone) Run("undo");
    EXPECT_EQ(Differing(WorkingPicture(), original_), 0u);
    Run("redo " + std::to_string(undone));
    EXPECT_EQ(Differing(WorkingPicture(), last), 0u);
  }
};

const char* const kRoads[] = {"pasted", "lifted"};

// With each selection tool a Ctrl+press on the picture outside the block
// places it where it shows; each step after it undoes to that picture.
TEST_F(ImageFloatingBlockTest, ABlockPlacedByACtrlPressOutsideItStaysUnderTheNextStep) {
  const char* const tools[] = {"Image_Tools_Select", "Image_Tools_Round", "Image_Tools_Polygonal"};
  const struct {
    const char* name;
    std::string script;
  } steps[] = {
      {"Flip", "ribbon Image_Images_FlipVert"},
      {"Opposite", "gallery Image_Filter_Filter 8"},
      {"Brush", "ribbon Image_Tools_Brush16\ndrag " + At(17, 14) + " " + At(22, 16)},
      {"Dodge", "ribbon Image_Tools_Dodge\ndrag " + At(17, 14) + " " + At(22, 16)},
      {"Cut Out", "ribbon Image_Tools_Select\ndrag " + At(16, 13) + " " + At(23, 18) + "\nribbon Image_Tools_Slice"},
  };
  // Each step after each road, the tools taking turns.
  size_t turn = 0;
  for (const char* road : kRoads) {
    for (const auto& step : steps) {
      const char* tool = tools[turn++ % std::size(tools)];
      SCOPED_TRACE(std::string(road) + " " + tool + " " + step.name);
      Float(road == kRoads[0]);
      Run(std::string("ribbon ") + tool + "\ndown " + At(5, 25) + " ctrl\nup " + At(5, 25) + " ctrl");
      ASSERT_EQ(EditorView()->floating_selection(), nullptr);
      const Picture placed = WorkingPicture();
      ASSERT_GT(Differing(placed, original_), 0u);
      Run(step.script);
      const Picture after = WorkingPicture();
      ASSERT_GT(Differing(after, placed), 0u);
      Run("undo");
      EXPECT_EQ(Differing(WorkingPicture(), placed), 0u);
      Run("redo");
      ExpectTheEditorsStepsGiveTheOriginalAndBack(after);
      Run("ribbon Image_Close_Apply");
      EXPECT_EQ(Differing(PagePicture(), after), 0u);
    }
  }
}

// A Ctrl+press inside a selection that moves nothing (a click, or a drag
// brought back to where it started) lifts nothing, whichever selection tool
// is current: the picture and the selection stay as shown, no step is
// recorded (after Cut Out too, where the selection shows the background
// colour), and whatever ends
// the block's life next writes the picture with the selected pixels in it.
TEST_F(ImageFloatingBlockTest, ACtrlPressInsideASelectionThatMovesNothingLiftsNothing) {
  Load();  // the picture's size places At()
  const std::string inside = At(6, 5);
  const std::string presses[] = {
      "down " + inside + " ctrl\nup " + inside + " ctrl",
      "down " + inside + " ctrl\nmove " + At(20, 20) + " ctrl\nmove " + inside + " ctrl\nup " + inside + " ctrl",
  };
  const struct {
    const char* name;
    std::string script;
  } endings[] = {
      {"Apply", ""},
      {"a click outside", "down " + At(30, 25) + "\nup " + At(30, 25)},
      {"a Brush stroke", "ribbon Image_Tools_Brush16\ndrag " + At(25, 20) + " " + At(35, 25)},
  };
  // The rectangle (2, 2) - (12, 10) selected with each tool.
  const struct {
    const char* tool;
    std::string script;
  } selections[] = {
      {"Rectangular Marquee", "ribbon Image_Tools_Select\ndrag " + At(2, 2) + " " + At(12, 10)},
      {"Lasso", "ribbon Image_Tools_Round\ndown " + At(2, 2) + "\nmove " + At(12, 2) + "\nmove " + At(12, 10) +
                    "\nmove " + At(2, 10) + "\nmove " + At(2, 2) + "\nup " + At(2, 2)},
      {"Polygonal Lasso", "ribbon Image_Tools_Polygonal\ndown " + At(2, 2) + "\nup " + At(2, 2) + "\ndown " +
                              At(12, 2) + "\nup " + At(12, 2) + "\ndown " + At(12, 10) + "\nup " + At(12, 10) +
                              "\ndblclick " + At(2, 10)},
  };
  // Each press with each tool, before and after Cut Out, the endings taking
  // turns.
  size_t turn = 0;
  for (const auto& selection : selections) {
    for (const std::string& press : presses) {
      for (const bool cut_out : {false, true}) {
        const auto& ending = endings[turn++ % std::size(endings)];
        SCOPED_TRACE(std::string(selection.tool) + " after " + (cut_out ? "Cut Out" : "a selection") + ": " +
                     press + ", then " + ending.name);
        Load();
        Open();
        Run(selection.script + (cut_out ? "\nribbon Image_Tools_Slice" : ""));
        ASSERT_EQ(EditorView()->selection()->active, 1);
        const Picture shown = WorkingPicture();
        const std::vector<std::string> steps = UndoList();
        Run(press);
        EXPECT_EQ(EditorView()->selection()->active, 1);
        EXPECT_EQ(EditorView()->floating_selection(), nullptr);
        EXPECT_EQ(Differing(WorkingPicture(), shown), 0u);
        EXPECT_EQ(UndoList(), steps);
        Run(ending.script);
        Run("ribbon Image_Close_Apply");
        const Picture written = PagePicture();
        ASSERT_EQ(written.size(), shown.size());
        size_t lost = 0;
        for (int y = 2; y < 10; ++y) {
          for (int x = 2; x < 12; ++x) lost += written[y * kPictureWidth + x] != shown[y * kPictureWidth + x];
        }
        EXPECT_EQ(lost, 0u);
      }
    }
  }
}

// The redo of the step that made a block float (Paste, or a lift by a
// Ctrl+drag) gives it back floating over the picture it lay on: dragged on,
// it uncovers that picture and records no step, as it does without the
// undo and redo.
TEST_F(ImageFloatingBlockTest, ARedoneBlockFloatsAgainOverThePictureItLayOn) {
  for (const char* road : kRoads) {
    SCOPED_TRACE(road);
    Float(road == kRoads[0]);
    const std::string drag = "drag " + At(20, 16) + " " + At(27, 19) + " ctrl";
    const Picture floated = WorkingPicture();
    Run(drag);
    const Picture dragged = WorkingPicture();
    ASSERT_GT(Differing(dragged, floated), 0u);
    const std::vector<std::string> steps = UndoList();
    Float(road == kRoads[0]);
    Run("undo\nredo");
    EXPECT_NE(EditorView()->floating_selection(), nullptr);
    Run(drag);
    EXPECT_EQ(Differing(WorkingPicture(), dragged), 0u);
    EXPECT_EQ(UndoList(), steps);
    ExpectTheEditorsStepsGiveTheOriginalAndBack(dragged);
  }
}

// A block placed at full opacity lands with the very colours it was copied
// or lifted with, in the picture Apply writes too.
TEST_F(ImageFloatingBlockTest, APlacedBlockKeepsItsColours) {
  const struct {
    const char* road;
    int dx, dy;  // where the block's pixel (2, 2) lands
  } kCases[] = {{"pasted", 15, 11}, {"lifted", 14, 12}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.road);
    Float(c.road == kRoads[0]);
    Run("down " + At(5, 25) + " ctrl\nup " + At(5, 25) + " ctrl\nribbon Image_Close_Apply");
    const Picture written = PagePicture();
    ASSERT_EQ(written.size(), original_.size());
    size_t wrong = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        wrong += written[(c.dy + y) * kPictureWidth + c.dx + x] != original_[(2 + y) * kPictureWidth + 2 + x];
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A second Ctrl+press before the first one's release ends the first as its
// release would: the block placed by the first stays in the picture.
TEST_F(ImageFloatingBlockTest, ASecondPressUnderThePlacingOneKeepsTheBlock) {
  for (const char* road : kRoads) {
    SCOPED_TRACE(road);
    Float(road == kRoads[0]);
    Run("down " + At(5, 25) + " ctrl\nmove " + At(6, 24) + " ctrl\nup " + At(6, 24) + " ctrl");
    const Picture placed = WorkingPicture();
    Float(road == kRoads[0]);
    Run("down " + At(5, 25) + " ctrl\nmove " + At(6, 24) + " ctrl\ndown " + At(35, 3) + " ctrl\nup " + At(35, 3) +
        " ctrl");
    EXPECT_EQ(Differing(WorkingPicture(), placed), 0u);
    ExpectTheEditorsStepsGiveTheOriginalAndBack(placed);
  }
}

// A wand click inside the block (plain, with Ctrl, or a double click)
// selects on the picture as it shows, the block whole in it; a flip then
// undoes to that picture exactly.
TEST_F(ImageFloatingBlockTest, AWandClickInsideTheBlockKeepsItWholeForTheNextCommand) {
  const char* const clicks[] = {"down {p}\nup {p}", "down {p} ctrl\nup {p} ctrl", "dblclick {p}"};
  for (const char* road : kRoads) {
    for (const char* click : clicks) {
      SCOPED_TRACE(std::string(road) + ": " + click);
      Float(road == kRoads[0]);
      const Picture shown = WorkingPicture();
      const std::vector<std::string> steps = UndoList();
      std::string script = std::string("ribbon Image_Tools_Magic\n") + click;
      for (size_t at; (at = script.find("{p}")) != std::string::npos;) script.replace(at, 3, At(20, 16));
      Run(script);
      EXPECT_EQ(Differing(WorkingPicture(), shown), 0u);
      EXPECT_EQ(UndoList(), steps);
      Run("ribbon Image_Images_FlipVert");
      const Picture flipped = WorkingPicture();
      Run("undo");
      EXPECT_EQ(Differing(WorkingPicture(), shown), 0u);
      Run("redo");
      ExpectTheEditorsStepsGiveTheOriginalAndBack(flipped);
    }
  }
}

// Cut Out of a block dragged wholly off the picture changes no pixel: it
// records no step, nor does the paste, whose block shows nowhere.
TEST_F(ImageFloatingBlockTest, CuttingOutABlockOffThePictureRecordsNoStep) {
  Float(true);
  Run("drag " + At(20, 15) + " 700 550");
  ASSERT_EQ(Differing(WorkingPicture(), original_), 0u);
  Run("ribbon Image_Tools_Slice");
  EXPECT_THAT(UndoList(), IsEmpty());
  EXPECT_EQ(Differing(WorkingPicture(), original_), 0u);
}

// A paste, a lift or a filter whose pixels come out as they were records
// no step: a step the person took back stays there to redo.
TEST_F(ImageFloatingBlockTest, ABlockOrFilterThatChangesNoPixelLeavesTheRedo) {
  // White on the left, as the background a lift leaves; a flip changes the
  // right.
  const auto colour = [](int x, int y) { return x < 20 ? 0xFFFFFFu : testing::PictureColour(x, y); };
  Load(kPictureWidth, kPictureHeight, colour);  // for At()
  const struct {
    const char* what;
    std::string script;
  } kCases[] = {
      {"the whole picture pasted over itself", "ribbon Image_Clipboard_Copy\nribbon Image_Clipboard_Paste"},
      {"a white block lifted over white", "ribbon Image_Tools_Select\ndrag " + At(2, 2) + " " + At(12, 10) +
                                               "\ndrag " + At(5, 5) + " " + At(8, 7) + " ctrl"},
      {"Filter Dodge over white", "ribbon Image_Tools_Select\ndrag " + At(2, 2) + " " + At(12, 10) +
                                      "\ngallery Image_Filter_Filter 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Load(kPictureWidth, kPictureHeight, colour);
    Open();
    Run("ribbon Image_Images_FlipVert");
    const Picture flipped = WorkingPicture();
    ASSERT_GT(Differing(flipped, original_), 0u);
    Run("undo\n" + c.script);
    EXPECT_EQ(Differing(WorkingPicture(), original_), 0u);
    EXPECT_THAT(UndoList(), ElementsAre("(Flip Vertically)"));
    Run("redo");
    EXPECT_EQ(Differing(WorkingPicture(), flipped), 0u);
  }
}

// A block dragged, its paste or lift recorded, and then dragged where it
// shows the picture as before it (off the picture, or back over the very
// pixels it covers) takes its step off the list, the earlier steps kept;
// dragged on again, the step comes back and undoes to the picture before
// it. A lifted block leaves its hole: its step stays.
TEST_F(ImageFloatingBlockTest, ABlockDraggedBackToShowNothingTakesItsStepBack) {
  Load();  // for At()
  const struct {
    const char* what;
    bool pasted;
    std::string back;
    bool floats_on;  // on the picture, to be dragged again
  } kCases[] = {
      {"pasted, dragged off", true, "drag " + At(24, 19) + " 700 550", false},
      {"pasted, dragged back", true, "drag " + At(24, 19) + " " + At(20, 15), true},
      {"lifted, dragged off", false, "drag " + At(20, 16) + " 700 550", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Load();
    Open();
    Run("ribbon Image_Images_FlipHori");
    const Picture flipped = WorkingPicture();
    if (c.pasted) {
      // The whole picture, pasted over itself, then dragged aside.
      Run("ribbon Image_Clipboard_Copy\nribbon Image_Clipboard_Paste\ndrag " + At(20, 15) + " " + At(24, 19));
      ASSERT_THAT(UndoList(), ElementsAre("Flip Horizontally", "Paste"));
    } else {
      Run("ribbon Image_Tools_Select\ndrag " + At(2, 2) + " " + At(12, 10) + "\ndrag " + At(4, 4) + " " +
          At(20, 16) + " ctrl");
      ASSERT_EQ(UndoList().size(), 2u);
    }
    Run(c.back);
    ASSERT_NE(EditorView()->floating_selection(), nullptr);
    if (!c.pasted) {
      EXPECT_EQ(UndoList().size(), 2u);
      continue;
    }
    EXPECT_EQ(Differing(WorkingPicture(), flipped), 0u);
    EXPECT_THAT(UndoList(), ElementsAre("Flip Horizontally"));
    if (c.floats_on) {
      Run("drag " + At(20, 15) + " " + At(10, 5));
      const Picture moved = WorkingPicture();
      ASSERT_THAT(UndoList(), ElementsAre("Flip Horizontally", "Paste"));
      Run("undo");
      EXPECT_EQ(Differing(WorkingPicture(), flipped), 0u);
      Run("redo");
      EXPECT_EQ(Differing(WorkingPicture(), moved), 0u);
    } else {
      // A press off the picture puts the unseen block down: no step.
      Run("down 300 200\nup 300 200\nundo");
      EXPECT_EQ(Differing(WorkingPicture(), original_), 0u);
      EXPECT_THAT(UndoList(), ElementsAre("(Flip Horizontally)"));
    }
  }
}

}  // namespace
}  // namespace pagewright
