// Random runs of every undoable editing and property operation: undoing all
// gives back the first text with every word's and paragraph's properties,
// redoing all the last; each operation announces at most one undo step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "pagewright/text/tests/edit_fixture.h"

namespace pagewright {
namespace testing {
namespace {

// Runs a CTextEdit from the EditControlTest fixture through 300 random steps for each of 40 seeds.
// After each step the test checks that at most one AddUndo notice arrived and that an operation
// which must record did so. It also checks that a property change recording nothing left the text
// as it was, and where the undo list's position stands. Then it undoes everything and compares
// with the starting state, and redoes everything and compares with the final one. The Describe
// functions turn word properties and whole texts into strings, so these comparisons cover every
// field, not only the characters.
void Describe(std::ostringstream& out, const CVTWordProps& p) {
  out << "{" << p.font_index << "," << p.font_size << "," << p.fill_color << "," << p.stroke_color << ","
      << p.script << "," << p.style_flags << "," << p.char_space << "," << p.word_space << "," << p.horz_scale << ","
      << p.kerning << "," << p.extra_value << "}";
}

// Everything the text holds; the first paragraph's leading, indent and
// alignment are left out when asked (an insert into an empty text sets them
// and its undo keeps them).
std::string Describe(const CPDF_VariableText& vt, bool first_paragraph_layout) {
  std::ostringstream out;
  const auto& sections = vt.GetSections().items();
  for (size_t s = 0; s < sections.size(); ++s) {
    const CVTSectionInfo& info = sections[s]->info;
    out << "[";
    // Section 0 leaves out leading, indent and alignment unless asked; later sections with
    // properties always write them.
    if (info.sec_props && (s > 0 || first_paragraph_layout)) {
      out << info.sec_props->line_leading << "," << info.sec_props->line_indent << "," << info.sec_props->alignment;
    }
    if (info.word_props) Describe(out, *info.word_props);
    out << "]";
    for (const auto& word : sections[s]->words.items()) {
      out << static_cast<uint32_t>(word->character) << "/" << word->charset;
      if (word->props) Describe(out, *word->props);
    }
    out << "\n";
  }
  return out.str();
}

class EditUndoRandomTest : public EditControlTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    EditControlTest::SetUp();
    edit.SetPlateRect(CVTFloatRect{0, 60, 0, 0}, 0, 0);
    // Seeding with the parameter makes each run repeatable from its seed.
    rng.seed(GetParam());
  }

  // Modulo of the generator's output; n must be positive, and Pick(total + 1) gives a place from 0
  // to total.
  int32_t Pick(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }
  char16_t RandomChar() {
    static const char16_t kChars[] = u"abc xyz,.'-1\u00E9\u4E00";
    // The minus one drops the array's closing null, so picks range over the 14 characters.
    return kChars[Pick(static_cast<int32_t>(sizeof kChars / sizeof kChars[0]) - 1)];
  }
  CVTWordProps RandomWordProps() {
    // Font index 0 to 2 and size 8, 10 or 12.
    CVTWordProps props(Pick(3), static_cast<float>(8 + Pick(3) * 2));
    props.fill_color = Pick(4);
    props.style_flags = Pick(2) ? kWordStyleUnderline : 0;
    return props;
  }
  void RandomSelection() {
    const int32_t total = edit.GetTotalWords();
    edit.SetSel(Pick(total + 1), Pick(total + 1));
  }

  // What a step must announce: a step, one only when it changed something
  // (a property change), or none.
  enum class Announces { kStep, kStepWhenChanged, kNothing };
  // A step that took effect must record exactly one undo step; a refused one records none.
  static Announces StepIf(bool done) { return done ? Announces::kStep : Announces::kNothing; }

  // One random operation.
  Announces Step() {
    const int32_t total = edit.GetTotalWords();
    // Cases 0 and 1 make word insertion twice as likely as any other single case; 9 to 11 all set
    // a word property.
    switch (Pick(12)) {
      case 0:
      case 1: {
        edit.SetCaret(Pick(total + 1));
        CVTWordProps props = RandomWordProps();
        // Without a repaint the caller lays the text out itself.
        const bool repaint = Pick(4) != 0;
        const bool done = edit.InsertWord(RandomChar(), 0, Pick(2) ? &props : nullptr, repaint) == 1;
        if (!repaint) edit.Paint();
        return StepIf(done);
      }
      case 2: {
        CVTSecProps sec(static_cast<float>(Pick(3)), static_cast<float>(Pick(3)), Pick(3));
        CVTWordProps props = RandomWordProps();
        return StepIf(edit.InsertReturn(Pick(2) ? &sec : nullptr, Pick(2) ? &props : nullptr, 1) == 1);
      }
      case 3: {
        edit.SetCaret(Pick(total + 1));
        std::u16string text;
        for (int32_t n = Pick(6); n > 0; --n) {
          const int32_t kind = Pick(8);
          // Kinds 0, 1 and 2 give \r, \n and tab; the other five give a character from the set.
          text += kind == 0 ? u'\r' : kind == 1 ? u'\n' : kind == 2 ? u'\t' : RandomChar();
        }
        CVTSecProps sec(static_cast<float>(1 + Pick(3)), static_cast<float>(Pick(3)), Pick(3));
        CVTWordProps props = RandomWordProps();
        // Noted so the final check leaves out the first paragraph's layout.
        if (total == 0) first_paragraph_touched = true;
        return StepIf(edit.InsertText(text, 0, Pick(2) ? &sec : nullptr, Pick(2) ? &props : nullptr, 1) == 1);
      }
      case 4:
        edit.SetCaret(Pick(total + 1));
        return StepIf(edit.Backspace() == 1);
      case 5:
        edit.SetCaret(Pick(total + 1));
        return StepIf(edit.Delete() == 1);
      case 6:
        RandomSelection();
        return StepIf(edit.Clear() == 1);
      case 7:
        RandomSelection();
        switch (Pick(3)) {
          case 0:
            edit.SetSelLineLeading(static_cast<float>(Pick(4)), Pick(2));
            break;
          case 1:
            edit.SetSelLineIndent(static_cast<float>(Pick(4)));
            break;
          default:
            edit.SetSelAlignment(Pick(3), Pick(2));
        }
        // A property change may find nothing to change, so whether it records depends on the
        // outcome.
        return Announces::kStepWhenChanged;
      case 8:
        // Moves and selections record nothing.
        edit.OnVK_LEFT(Pick(2), Pick(2));
        edit.OnVK_DOWN(Pick(2), 0);
        return Announces::kNothing;
      default:
        RandomSelection();
        if (Pick(4) == 0) edit.OnVK_RIGHT(0, 0);  // no selection places at all
        switch (Pick(13)) {
          case 0:
            edit.SetSelFontIndex(Pick(3));
            break;
          case 1:
            edit.SetSelFontSize(static_cast<float>(8 + Pick(4)));
            break;
          case 2:
            edit.SetSelFillColor(Pick(4));
            break;
          case 3:
            edit.SetSelScript(Pick(3));
            break;
          case 4:
            edit.SetSelUnderline(Pick(2));
            break;
          case 5:
            edit.SetSelStrikeOut(Pick(2));
            break;
          case 6:
            edit.SetSelCharSpace(static_cast<float>(Pick(3)));
            break;
          case 7:
            edit.SetSelWordSpace(static_cast<float>(Pick(3)));
            break;
          case 8:
            edit.SetSelHorzScale(50 + 50 * Pick(3));
            break;
          case 9:
            edit.SetSelStyleBit20(Pick(2));
            break;
          case 10:
            edit.SetSelStyleBit40(Pick(2));
            break;
          case 11:
            edit.SetSelWordExtra(Pick(3));
            break;
          default:
            edit.SetSelStrokeColor(Pick(3));
        }
        return Announces::kStepWhenChanged;
    }
  }

  std::mt19937 rng;
  bool first_paragraph_touched = false;
};

TEST_P(EditUndoRandomTest, UndoAllAndRedoAll) {
  Load(u"Hello\r\nworld");
  const std::string first_full = Describe(*edit.GetVariableText(), true);
  for (int32_t i = 0; i < 300; ++i) {
    // Only this step's notifications are counted.
    notify.calls.clear();
    // The position before the step, which must stand when nothing was recorded.
    const int32_t before = edit.GetUndoList().GetPosition();
    const std::string text_before = Describe(*edit.GetVariableText(), true);
    const Announces announces = Step();
    const int32_t added = notify.Count("AddUndo");
    ASSERT_LE(added, 1) << "step " << i;
    if (announces == Announces::kStep) {
      ASSERT_EQ(added, 1) << "step " << i;
    } else if (announces == Announces::kStepWhenChanged && added == 0) {
      // A change that changed nothing is no step.
      ASSERT_EQ(Describe(*edit.GetVariableText(), true), text_before) << "step " << i;
    }
    // A recorded step leaves the position at the list's end, equal to its item count; otherwise
    // the position must not move.
    ASSERT_EQ(edit.GetUndoList().GetPosition(), added ? edit.GetUndoList().GetItemCount() : before) << "step " << i;
  }
  const std::string last = Describe(*edit.GetVariableText(), true);
  const std::u16string last_text = edit.GetText();
  // Undo answers false once nothing is left to undo.
  while (edit.Undo()) {
  }
  // Undoing every step brings the modified flag back to 0.
  EXPECT_EQ(edit.IsModified(), 0);
  EXPECT_EQ(edit.GetText(), u"Hello\r\nworld");
  const bool layout = !first_paragraph_touched;
  // When the first paragraph's layout may differ, the expected string comes from a fresh edit set
  // up the same way, loaded with the same text and described without those fields.
  EXPECT_EQ(Describe(*edit.GetVariableText(), layout), layout ? first_full : [&] {
    // Rebuilt without the first paragraph's layout fields.
    CTextEdit fresh;
    fresh.GetVariableText()->SetProvider(&provider);
    fresh.SetFontSize(10, 0);
    fresh.SetMultiLine(1, 0);
    fresh.Initialize(nullptr, nullptr);
    fresh.SetText(u"Hello\r\nworld", 0, nullptr, nullptr);
    return Describe(*fresh.GetVariableText(), false);
  }());
  // Redo likewise runs until nothing is left.
  while (edit.Redo()) {
  }
  EXPECT_EQ(edit.GetText(), last_text);
  EXPECT_EQ(Describe(*edit.GetVariableText(), true), last);
}

// Range excludes its end: seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, EditUndoRandomTest, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace testing
}  // namespace pagewright
