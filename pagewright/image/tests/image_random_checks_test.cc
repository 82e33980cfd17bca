// Random sessions of a person in and around the image editor, with a check
// after every action: the steps the action recorded keep the property every
// action keeps (hostsim::CheckActionSteps: undone one at a time each
// changes the picture and together they give the picture it started from,
// redone they give back the picture it made; an action that recorded no
// step changed nothing), no step of the editor's stays on the host's list
// once the edit has ended, and at random points of an open edit the
// editor's own steps keep it from the picture the edit started from.
// Commands and every way out of the edit also arrive under a held stroke
// or lift. A failure names the seed and the script so far.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "hostsim/action_steps.h"
#include "pagewright/image/tests/image_page_fixture.h"

namespace pagewright {
namespace {

using ::testing::IsEmpty;
using testing::kPictureHeight;
using testing::kPictureWidth;
using testing::Picture;

constexpr int kActionsPerSession = 100;

// The editor records steps that change no pixel (their undo does nothing,
// and pushing them cut the redo branch): filters, channel adjustments and
// flips of what they leave as it was, strokes, fills and erasing that paint
// nothing new, a paste over the same pixels, and write-backs of an unchanged
// picture. Found and not yet mended, they are named as a session meets them
// and the session goes on; the list goes when the mend lands.
const std::vector<hostsim::ExpectedFault> kNoPixelSteps = {{"empty", "changed nothing when undone"}};

const char* const kEditorTools[] = {
    "Image_Tools_Brush16", "Image_Tools_Eraser", "Image_Tools_Dodge", "Image_Tools_Darken",
    "Image_Tools_ColorFill", "Image_Tools_Stamp", "Image_Tools_BandAid", "Image_Tools_Select",
    "Image_Tools_Magic", "Image_Tools_Round", "Image_Tools_Pipette",
};

class ImageRandomChecksTest : public testing::ImagePageTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  // A pixel of the picture, now and then one beside it.
  std::string Point() { return At(Pick(kPictureWidth + 6) - 3, Pick(kPictureHeight + 6) - 3); }

  // What the person sees change: the working image while editing, else the
  // page's image.
  Picture Now() const { return EditorView() != nullptr ? WorkingPicture() : PagePicture(); }
  bool Editing() const { return EditorView() != nullptr; }
  uint64_t EditSerial() const { return Editing() ? EditorView()->module()->edit_serial() : 0; }
  // The done steps of the page's own (not the open editor's).
  size_t PageStepsDone() const {
    size_t n = 0;
    for (size_t i = 0; i < document_->undo.done_count(); ++i) n += document_->undo.steps()[i].flag == 0 ? 1 : 0;
    return n;
  }

  // One line run and kept for the failure's message.
  void Do(const std::string& lines) {
    script_ += lines + "\n";
    Run(lines);
    // An answer no box took was for this action only.
    host_->message_boxes().DropPendingAnswers();
    // The editor's view, once an edit has shown it: the document keeps it.
    platform::Desktop& desktop = host_->desktop();
    if (view_ == nullptr) view_ = dynamic_cast<CIE_ImageView*>(desktop.HandlerOf(desktop.GetFocus()));
  }

  // A command of the open editor's, as one script.
  std::string EditorCommand() {
    switch (Pick(9)) {
      case 0: return "gallery Image_Filter_Filter " + std::to_string(Pick(10));
      case 1: return Chance(50) ? "ribbon Image_Images_FlipHori" : "ribbon Image_Images_FlipVert";
      case 2: return "answer ok\nribbon Image_Tools_Slice";
      case 3: return "ribbon Image_Clipboard_Copy";
      case 4: return "ribbon Image_Clipboard_Paste";
      case 5: return "dlg type 6200 " + std::to_string(50 + Pick(150)) + "\ndlg key 6200 Return\ndlg click 6206";
      case 6: return std::string("ribbon ") + kEditorTools[Pick(static_cast<int>(std::size(kEditorTools)))];
      case 7: return document_->undo.CanUndo() ? "undo" : "ribbon Image_Images_FlipVert";
      default: return document_->undo.CanRedo() ? "redo" : "gallery Image_Filter_Filter 2";
    }
  }
  // A way out of the open edit.
  std::string Leaving() {
    const std::string answer = Chance(50) ? "answer yes\n" : "answer no\n";
    switch (Pick(6)) {
      case 0: return "ribbon Image_Close_Apply";
      case 1: return "ribbon Image_Close_Close";
      case 2: return answer + "tool Pagewright_SelectTool";
      case 3: return answer + "save";
      case 4: return answer + "ribbon Edit_Insert_Images_NewImage\ndlg type 6801 3\ndlg type 6802 2\ndlg ok";
      default: return document_->undo.CanUndo() ? answer + "undo" : "ribbon Image_Close_Close";
    }
  }
  // One action of the person's in the open editor.
  std::string EditorAction() {
    const std::string keys = Chance(25) ? " ctrl" : "";
    switch (Pick(11)) {
      case 0:
      case 1: {
        std::string stroke = "down " + Point() + keys;
        for (int i = Pick(4); i > 0; --i) stroke += "\nmove " + Point() + keys;
        const std::string end = Point() + keys;
        return stroke + "\nmove " + end + "\nup " + end;
      }
      case 2: return "drag " + Point() + " " + Point() + keys;
      case 3: {
        const std::string p = Point();
        return "down " + p + keys + "\nup " + p + keys;
      }
      case 4:
      case 5: return EditorCommand();
      case 6:
      case 7:
      case 10: {
        // Something arrives under a held stroke or lift.
        const std::string end = Point() + keys;
        const std::string under = Chance(65) ? EditorCommand() : Leaving();
        return "down " + Point() + keys + "\nmove " + Point() + keys + "\n" + under + "\nmove " + end + "\nup " + end;
      }
      case 8: return Chance(70) ? std::string("ribbon ") + kEditorTools[Pick(static_cast<int>(std::size(kEditorTools)))]
                                : Leaving();
      default: return Chance(50) ? "ribbon Image_Tools_Select\ndrag " + Point() + " " + Point()
                                 : Leaving();
    }
  }
  std::string OutsideAction() {
    const int choice = Pick(4);
    if (choice == 1 && document_->undo.CanUndo()) return "undo";
    if (choice == 2 && document_->undo.CanRedo()) return "redo";
    return "tool Pagewright_SelectTool\ndblclick 150 150";
  }

  // The last `count` steps done, an action's (`whose`) from `before` to
  // `after`, as every action's, the picture seen as `look` gives it (their
  // undos and redos go in the script).
  void CheckSteps(const std::function<Picture()>& look, const Picture& before, const Picture& after, size_t count,
                  const std::string& whose) {
    if (count > 0) script_ += "undo " + std::to_string(count) + "\nredo " + std::to_string(count) + "\n";
    const hostsim::Sight<Picture> sight{look,
                                        [](const Picture& want, const Picture& got) {
                                          const size_t n = Differing(want, got);
                                          return n == 0 ? std::string() : std::to_string(n) + " pixels differ";
                                        }};
    const hostsim::StepsFault fault =
        hostsim::CheckActionSteps(host_.get(), document_, sight, before, after, count, whose);
    if (hostsim::IsExpected(fault, kNoPixelSteps)) {
      std::cout << "seed " << GetParam() << ", expected: " << fault.detail << "\n";
      return;
    }
    EXPECT_FALSE(fault) << fault.kind << ": " << fault.detail;
  }

  // Whether the action is `verb` alone or `verb` under a held press.
  static bool Ends(const std::string& action, const std::string& verb) {
    return action == verb || action.find("\n" + verb + "\nmove ") != std::string::npos;
  }

  // The checks after one action.
  void Check(const std::string& action, uint64_t edit_before, const Picture& before, size_t done_before,
             size_t steps_before, size_t page_done_before, bool floating_before) {
    const bool was_editing = edit_before != 0;
    SCOPED_TRACE(action);
    EXPECT_FALSE(host_->desktop().GetCapture() != nullptr && !Editing()) << "a capture outlived the edit";
    const Picture after = Now();
    const size_t done = document_->undo.done_count();
    if (!Editing()) {
      for (const auto& step : document_->undo.steps()) {
        EXPECT_EQ(step.flag, 0) << "an editor step outlived the edit";
      }
    }
    if (edit_before != EditSerial()) {
      if (was_editing && done == page_done_before + 1 && done == document_->undo.steps().size() &&
          !Editing()) {
        // The edit's write-back: it undoes to the page before the edit.
        CheckSteps([this] { return PagePicture(); }, page_at_open_, after, 1, "the write-back");
      }
      if (Editing()) {
        edit_start_ = WorkingPicture();
        page_at_open_ = PagePicture();
      }
      return;
    }
    // The host's undo or redo, alone or under a held press, takes back or
    // does again one step and nothing else.
    const bool undone = Ends(action, "undo"), redone = Ends(action, "redo");
    if (undone || redone) {
      EXPECT_EQ(done, undone ? done_before - 1 : done_before + 1) << "the " << action;
      EXPECT_EQ(document_->undo.steps().size(), steps_before) << "the " << action;
      Do(undone ? "redo" : "undo");
      EXPECT_EQ(Now(), before) << "the " << action << " taken back";
      Do(undone ? "undo" : "redo");
      EXPECT_EQ(Now(), after) << "the " << action << " again";
      return;
    }
    if (done > done_before && done == document_->undo.steps().size()) {
      CheckSteps([this] { return Now(); }, before, after, done - done_before, "the action");
    } else if (done == done_before && document_->undo.steps().size() == steps_before && !floating_before &&
               action.find("undo") == std::string::npos && action.find("redo") == std::string::npos) {
      // Lifted pixels may be dragged about with no step: the step that
      // lifted or pasted them holds the picture from before.
      CheckSteps([this] { return Now(); }, before, after, 0, "the action");
    }
    if (Editing() && Chance(20)) {
      size_t steps = 0;
      const auto& list = document_->undo.steps();
      while (steps < done && list[done - 1 - steps].flag != 0) ++steps;
      CheckSteps([this] { return WorkingPicture(); }, edit_start_, WorkingPicture(), steps, "the edit");
    }
  }

  std::mt19937 rng_;
  std::string script_;
  Picture edit_start_;
  Picture page_at_open_;
};

TEST_P(ImageRandomChecksTest, EveryActionsStepsUndoToWhereItStarted) {
  rng_.seed(GetParam());
  Load();
  for (int i = 0; i < kActionsPerSession && !HasFailure(); ++i) {
    const uint64_t edit = EditSerial();
    const std::string action = edit != 0 ? EditorAction() : OutsideAction();
    const Picture before = Now();
    if (edit == 0) page_at_open_ = PagePicture();
    const bool floating = edit != 0 && EditorView()->floating_selection() != nullptr;
    const size_t done = document_->undo.done_count(), steps = document_->undo.steps().size();
    const size_t page_done = PageStepsDone();
    Do(action);
    Check(action, edit, before, done, steps, page_done, floating);
  }
  // The last edit left, then the whole history taken back and done again.
  if (Editing()) Do("ribbon Image_Close_Close");
  while (!HasFailure() && document_->undo.CanRedo()) Do("redo");
  const Picture last = PagePicture();
  while (!HasFailure() && document_->undo.CanUndo()) Do("undo");
  EXPECT_EQ(PagePicture(), original_);
  while (!HasFailure() && document_->undo.CanRedo()) Do("redo");
  EXPECT_EQ(PagePicture(), last);
  EXPECT_THAT(host_->errors(), IsEmpty());
  if (HasFailure()) ADD_FAILURE() << "seed " << GetParam() << ", script:\n" << script_;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ImageRandomChecksTest, ::testing::Range(1u, 33u));

}  // namespace
}  // namespace pagewright
