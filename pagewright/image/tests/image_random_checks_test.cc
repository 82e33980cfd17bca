// Random sessions of a person in and around the image editor, with a check
// after every action: the steps the action recorded keep the property every
// action keeps (hostsim::CheckActionSteps: undone one at a time each
// changes the picture and together they give the picture it started from,
// redone they give back the picture it made; an action that recorded no
// step changed nothing), no step of the editor's stays on the host's list
// once the edit has ended, and at random points of an open edit the
// editor's own steps keep it from the picture the edit started from.
// Commands and every way out of the edit also arrive under a held stroke
// or lift. Blocks float, pasted or lifted out of a selection any selection
// tool made, and every selection tool presses in, beside and off them, with
// Ctrl or not, twice under one press, before strokes and commands. A
// failure names the seed and the script so far.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <variant>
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
constexpr int kMostActionsOverABlock = 6;

const char* const kEditorTools[] = {
    "Image_Tools_Brush16", "Image_Tools_Eraser", "Image_Tools_Dodge", "Image_Tools_Darken",
    "Image_Tools_ColorFill", "Image_Tools_Stamp", "Image_Tools_BandAid", "Image_Tools_Select",
    "Image_Tools_Magic", "Image_Tools_Round", "Image_Tools_Polygonal", "Image_Tools_Pipette",
};
constexpr int kPaintingTools = 7;  // the first of them
// Rectangular Marquee, Lasso, Polygonal Lasso, Magic Wand.
const char* const kSelectionTools[] = {
    "Image_Tools_Select", "Image_Tools_Round", "Image_Tools_Polygonal", "Image_Tools_Magic",
};

class ImageRandomChecksTest : public testing::ImagePageTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  // A pixel of the picture, now and then one beside it.
  std::string Point() { return At(Pick(kPictureWidth + 6) - 3, Pick(kPictureHeight + 6) - 3); }

  // A pixel of the active selection's box (a floating block's), now and
  // then one just beside it; without a selection, any.
  std::string InSelection() {
    const CIE_ImageView* view = EditorView();
    const CIE_ImageSelection* selection = view != nullptr ? view->selection() : nullptr;
    if (selection == nullptr || selection->active == 0) return Point();
    const SelectionBox box = selection->box;
    const int w = std::max(box.right - box.left, 1), h = std::max(box.bottom - box.top, 1);
    return At(box.left + Pick(w + 2) - 1, box.top + Pick(h + 2) - 1);
  }
  // A selection made by one of the four tools, on the picture, with a view
  // point inside it.
  struct MadeSelection {
    std::string script;
    std::string inside;
  };
  MadeSelection MakeSelection() {
    const int w = 4 + Pick(14), h = 4 + Pick(10);
    const int x = Pick(kPictureWidth - w), y = Pick(kPictureHeight - h);
    // A corner, the two points beside it, and a point inside the triangle
    // (and the rectangle) they make.
    const std::string a = At(x, y), b = At(x + w, y), c = At(x, y + h);
    const std::string inside = At(x + w / 3, y + h / 3);
    switch (Pick(4)) {
      case 0: return {"ribbon Image_Tools_Select\ndrag " + a + " " + At(x + w, y + h), inside};
      case 1: return {"ribbon Image_Tools_Round\ndown " + a + "\nmove " + b + "\nmove " + c + "\nup " + c, inside};
      case 2:
        return {"ribbon Image_Tools_Polygonal\ndown " + a + "\nup " + a + "\ndown " + b + "\nup " + b + "\ndown " + c +
                    "\nup " + c + "\ndown " + a + "\nup " + a,
                inside};
      default: return {"ribbon Image_Tools_Magic\ndown " + inside + "\nup " + inside, inside};
    }
  }
  // A block made to float: pasted (after a copy of the selection or the
  // whole picture, now and then), or lifted by a Ctrl+press inside a new
  // selection, dragged off somewhere, perhaps off the picture, or not moved.
  std::string FloatBlock() {
    if (Chance(40)) return std::string(Chance(60) ? "ribbon Image_Clipboard_Copy\n" : "") + "ribbon Image_Clipboard_Paste";
    const MadeSelection made = MakeSelection();
    if (Chance(20)) return made.script + "\ndown " + made.inside + " ctrl\nup " + made.inside + " ctrl";
    return made.script + "\ndrag " + made.inside + " " + Point() + " ctrl";
  }
  // A script, and whether it may drag a floating block, whose move the
  // step that pasted or lifted it holds, not a step of its own.
  struct Gesture {
    std::string script;
    bool drags = false;
  };
  // A selection tool's press in and around the selection (a floating
  // block's when one floats), with Ctrl or not: a click inside it, beside
  // it on the picture or off the picture, a double click, a drag, a second
  // press before the first one's release; now and then a stroke or a command
  // follows at once, so it starts from the picture the press left.
  Gesture SelectionGesture() {
    Gesture gesture = SelectionPress();
    if (Chance(50)) return gesture;
    if (Chance(50)) {
      gesture.script += "\n" + PixelCommand();
      return gesture;
    }
    const std::string a = Chance(50) ? InSelection() : Point(), b = Chance(50) ? InSelection() : Point();
    gesture.script += "\nribbon " + std::string(kEditorTools[Pick(kPaintingTools)]) + "\ndrag " + a + " " + b;
    return gesture;
  }
  Gesture SelectionPress() {
    std::string tool;
    if (Chance(70)) tool = std::string("ribbon ") + kSelectionTools[Pick(4)] + "\n";
    const auto keys = [this] { return Chance(50) ? std::string(" ctrl") : std::string(); };
    const std::string k = keys(), a = Chance(60) ? InSelection() : Point();
    switch (Pick(6)) {
      case 0:
      case 1: return {tool + "down " + a + k + "\nup " + a + k};
      case 2: return {tool + "dblclick " + a + k};
      case 3: return {tool + "drag " + a + " " + (Chance(50) ? InSelection() : Point()) + k, true};
      case 4: {
        const std::string k2 = keys(), b = Chance(50) ? InSelection() : Point();
        return {tool + "down " + a + k + "\nmove " + Point() + k + "\ndown " + b + k2 + "\nup " + b + k2, true};
      }
      default: return {tool + "down 300 200" + k + "\nup 300 200" + k};
    }
  }

  bool Floats() const { return EditorView() != nullptr && EditorView()->floating_selection() != nullptr; }
  // One action while a block floats: a selection tool's press in and
  // around it, a stroke or a command over it, a drag of it (perhaps off the
  // picture), a copy or a paste, a command under a held press, or a way
  // out of the edit (not the host's undo, which would take a step of the
  // actions not yet checked).
  Gesture ActionOverABlock() {
    const std::string a = Chance(60) ? InSelection() : Point(), b = Chance(50) ? InSelection() : Point();
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2: return SelectionGesture();
      case 3: return {std::string("ribbon ") + kEditorTools[Pick(kPaintingTools)] + "\ndrag " + a + " " + b};
      case 4: return {PixelCommand()};
      case 5: return {Chance(50) ? "ribbon Image_Clipboard_Copy" : "ribbon Image_Clipboard_Paste"};
      case 6: return {"drag " + a + " " + (Chance(20) ? std::string("700 550") : b), true};
      case 7: return {"down " + a + "\nmove " + b + "\n" + PixelCommand() + "\nmove " + b + "\nup " + b, true};
      case 8: return {std::string("ribbon ") + kSelectionTools[Pick(4)]};
      default: {
        const std::string leave = Leaving();
        return {leave.find("undo") == std::string::npos ? leave : "ribbon Image_Close_Apply"};
      }
    }
  }

  // What the person sees change: the working image while editing, else the
  // page's images (a new image is added, and edited, beside the first).
  Picture Now() const { return EditorView() != nullptr ? WorkingPicture() : PageImages(); }
  Picture PageImages() const {
    const auto& slots = document_->pages()[0]->slots();
    Picture all{static_cast<uint32_t>(slots.size())};
    for (size_t i = 0; i < slots.size(); ++i) {
      const auto* data = std::get_if<hostsim::ImageData>(&Object(i).data);
      if (data == nullptr || data->image == nullptr) continue;
      const Picture pixels = Pixels(data->image->bitmap);
      all.push_back(static_cast<uint32_t>(data->width) << 16 | static_cast<uint32_t>(data->height));
      all.insert(all.end(), pixels.begin(), pixels.end());
    }
    return all;
  }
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

  // A command of the open editor's that changes pixels: a filter, a flip,
  // Cut Out, a level.
  std::string PixelCommand() {
    switch (Pick(4)) {
      case 0: return "gallery Image_Filter_Filter " + std::to_string(Pick(10));
      case 1: return Chance(50) ? "ribbon Image_Images_FlipHori" : "ribbon Image_Images_FlipVert";
      case 2: return "answer ok\nribbon Image_Tools_Slice";
      default: return "dlg type 6200 " + std::to_string(50 + Pick(150)) + "\ndlg key 6200 Return\ndlg click 6206";
    }
  }
  // A command of the open editor's, as one script.
  std::string EditorCommand() {
    switch (Pick(9)) {
      case 0:
      case 1:
      case 2:
      case 5: return PixelCommand();
      case 3: return "ribbon Image_Clipboard_Copy";
      case 4: return "ribbon Image_Clipboard_Paste";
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
    switch (Pick(16)) {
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
      case 11:
      case 12: return FloatBlock();
      case 13:
      case 14: return SelectionGesture().script;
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
        CheckSteps([this] { return PageImages(); }, page_at_open_, PageImages(), 1, "the write-back");
      }
      if (Editing()) {
        edit_start_ = WorkingPicture();
        page_at_open_ = PageImages();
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
    std::string action = edit != 0 ? EditorAction() : OutsideAction();
    const Picture before = Now();
    if (edit == 0) page_at_open_ = PageImages();
    const bool floating = edit != 0 && EditorView()->floating_selection() != nullptr;
    const size_t done = document_->undo.done_count(), steps = document_->undo.steps().size();
    const size_t page_done = PageStepsDone();
    Do(action);
    // Undoing a step puts a floating block down: the actions over a block
    // are checked as one once it is placed, and each that drags it nowhere
    // on its own too.
    for (int over = 0; over < kMostActionsOverABlock && Floats() && !HasFailure(); ++over, ++i) {
      const Gesture next = ActionOverABlock();
      const Picture shown = Now();
      const size_t done_now = document_->undo.done_count(), steps_now = document_->undo.steps().size();
      Do(next.script);
      action += "\n" + next.script;
      if (!next.drags && EditSerial() == edit) Check(next.script, edit, shown, done_now, steps_now, page_done, true);
    }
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
