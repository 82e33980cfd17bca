// What a keystroke repaints while a person edits page text in the host: only
// the lines it changed, yet exactly what a repaint of everything shows; and a
// bounded number of host draw calls however long the text is.
#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pagewright/path/tests/plugin_host.h"
#include "platform/device_context.h"

namespace pagewright::testing {
namespace {

// A page of 400 x 300 at zoom 1: device (x, y) is page (x - 10, 310 - y).
std::string Page(const std::string& text, float size, const std::string& font = "Helvetica") {
  return R"({"fonts": {"Vert": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"}},
             "pages": [{"width": 400, "height": 300, "objects": [{"type": "text", "text": ")" +
         text + R"(", "font": ")" + font + R"(", "size": )" + std::to_string(size) +
         R"(, "matrix": [1, 0, 0, 1, 20, 270]}]}]})";
}

// Words of 1 to 9 letters, now and then one a checker rejects, `count`
// characters long: the same words for every length.
std::string Words(size_t count) {
  std::mt19937 random(17);
  std::string text;
  while (text.size() < count) {
    if (random() % 8 == 0) {
      text += "teh";
    } else {
      for (uint32_t n = 1 + random() % 9; n > 0; --n) text += static_cast<char>('a' + random() % 26);
    }
    text += random() % 10 == 0 ? ", " : " ";
  }
  text.resize(count);
  return text;
}

class RepaintRunTest : public PlugInHostTest {
 protected:
  hostsim::DocView* View() const { return document_->views()[0].get(); }
  std::unique_ptr<platform::Surface> Picture() { return host_->desktop().Snapshot(View()->window()); }
  // The first pixel where the two pictures differ, or "" when none does.
  static std::string FirstDifference(const platform::Surface& a, const platform::Surface& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    for (int32_t y = 0; y < a.height(); ++y) {
      for (int32_t x = 0; x < a.width(); ++x) {
        if (a.PixelAt(x, y) != b.PixelAt(x, y)) {
          return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + platform::ArgbText(a.PixelAt(x, y)) +
                 " after the keystrokes' repaints, " + platform::ArgbText(b.PixelAt(x, y)) + " repainted whole";
        }
      }
    }
    return "";
  }
  // After each step the screen the partial repaints left equals a repaint of
  // the whole view.
  void ExpectEachStepAsRepaintedWhole(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      Run(step);
      const auto partial = Picture();
      ASSERT_TRUE(host_->PaintDocView(View()));
      const auto whole = Picture();
      ASSERT_TRUE(partial && whole);
      EXPECT_EQ(FirstDifference(*partial, *whole), "") << "after: " << step;
    }
    // Still editing: the steps went to the edit.
    EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
  }
  size_t DrawCalls() const { return host_->text_calls().size() + host_->render_calls().size(); }
};

TEST_F(RepaintRunTest, PartialRepaintsShowWhatAWholeRepaintShows) {
  // Wrapped lines with words the checker rejects, then a run of letters
  // broken where the lines end: its lines are the widest, so the edit's frame
  // stays where it is while the lines above change.
  Start(Page(Words(300) + " " + std::string(200, 'i'), 12));
  ExpectEachStepAsRepaintedWhole({
      "tool Pagewright_SelectTool\ndblclick 40 40\n",
      "key Home\ntype Xy\n",
      "type teh \n",                      // a misspelt word gets its wave
      "key Backspace\nkey Backspace\nkey Backspace\ntype e\n",
      "key Right shift\nkey Right shift\nkey Down shift\n",  // a selection over two lines
      "type Z\n",                         // typed over the selection
      "key Return\ntype new line\n",      // every later line moves down
      "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n",
      "key Insert\ntype OVER\nkey Insert\n",  // overwrite mode
      "key End ctrl\ntype  tail\n",
      "wait 500\n",                       // the caret blinks off
      "wait 500\n",
      "drag 60 42 150 60\n",              // a selection by the mouse
      "key Delete\n",
      "key Z ctrl\nkey Z ctrl\n",         // undo inside the edit
  });
}

TEST_F(RepaintRunTest, PartialRepaintsOfVerticalWritingShowWhatAWholeRepaintShows) {
  // Columns from right to left, down from the object's origin.
  std::string text;
  for (int i = 0; i < 12; ++i) text += "縦書きの文章です。";
  Start(Page(text, 14, "Vert"));
  ExpectEachStepAsRepaintedWhole({
      "tool Pagewright_SelectTool\ndblclick 30 60\n",
      "type 字字\n",
      "key Backspace\n",
      "key Down shift\nkey Down shift\n",
      "type 新\n",
      "key Return\ntype 行\n",
      "key Z ctrl\nkey Z ctrl\n",
  });
}

// A word too long for a line runs on over the next one, its wavy line with
// it: a letter typed at its end on the second line, or taken away again,
// makes it misspelt or spelt right, which moves the wave on the first line
// too, though nothing on that line changed.
TEST_F(RepaintRunTest, AWordRunningOverLinesGetsAndLosesItsWaveOnEachLine) {
  std::string word = "Pagewright";
  for (int i = 0; i < 8; ++i) word += "pagewright";
  Start(R"({"host": {"spellingWords": [")" + word + R"("]},
            "pages": [{"width": 400, "height": 300, "objects": [{"type": "text", "text": ")" + word +
        R"( b", "font": "Courier", "size": 12, "matrix": [1, 0, 0, 1, 20, 270]}]}]})");
  ExpectEachStepAsRepaintedWhole({
      "tool Pagewright_SelectTool\ndblclick 40 38\n",
      "key End ctrl\nkey Left\nkey Left\ntype x\n",  // misspelt now
      "key Backspace\n",                             // spelt right again
  });
}

TEST_F(RepaintRunTest, AKeystrokeDrawsAFewRunsWhateverTheTextsLength) {
  std::vector<size_t> most;
  for (const size_t length : {1000u, 16000u}) {
    Start(Page(Words(length), 8));
    Run("tool Pagewright_SelectTool\ndblclick 100 68\n");
    size_t worst = 0, checks = 0;
    for (const char* key : {"type a\n", "type b\n", "key Backspace\n", "type c\n", "key Return\n", "key Backspace\n"}) {
      const size_t calls = DrawCalls();
      const size_t spelled = std::count(host_->calls().begin(), host_->calls().end(), "HostSpellCheckerCheckWord");
      host_->desktop().ClearUpdateLog();
      Run(key);
      worst = std::max(worst, DrawCalls() - calls);
      checks = std::max(checks, static_cast<size_t>(std::count(host_->calls().begin(), host_->calls().end(),
                                                               "HostSpellCheckerCheckWord")) -
                                    spelled);
      // Only the lines near the caret are painted, not the edit's 100 lines.
      for (const platform::UpdateEntry& entry : host_->desktop().update_log()) {
        if (entry.kind == platform::UpdateEntry::Kind::Painted && entry.window == View()->window()) {
          EXPECT_LE(entry.rect.Height(), 60) << length << " after " << key;
        }
      }
    }
    // A few lines of runs, boxes and waves.
    EXPECT_LE(worst, 30u) << length;
    EXPECT_LE(checks, 60u) << length;
    most.push_back(worst);
  }
  EXPECT_LE(most[1], most[0] + 4);
}

// Typing, deleting and pasting at random spots of a long paragraph in which
// Greek and CJK sit in other faces than the Helvetica around them: after each
// step the screen equals a repaint of the whole view, and now and then it
// equals the same text laid out whole (cut and put back in one piece).
TEST_F(RepaintRunTest, RandomEditsShowWhatTheSameTextLaidOutWholeShows) {
  Start(Page(Words(2400), 9));
  Run("tool Pagewright_SelectTool\ndblclick 40 40\ntype αβγ 中文 \n");
  std::mt19937 random(29);
  const char* pieces[] = {"a", "teh ", "word ", "αβγ ", "中文", "x", "€", "  ", "q"};
  const char* moves[] = {"key Down", "key Down", "key Up", "key Right", "key Left", "key End", "key Home",
                         "key Right ctrl"};
  const auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
  for (int step = 0; step < 36; ++step) {
    std::string script;
    for (uint32_t n = random() % 8; n > 0; --n) script += pick(moves) + "\n";
    switch (random() % 6) {
      case 0:
      case 1: script += "type " + pick(pieces) + "\n"; break;
      case 2:
        for (uint32_t n = 1 + random() % 4; n > 0; --n) script += "key Backspace\n";
        break;
      case 3: script += "key Delete\n"; break;
      case 4: script += "key Right shift\nkey Down shift\nkey Backspace\n"; break;
      default: script += "clipboard text " + pick(pieces) + Words(30) + pick(pieces) + "\ncommand paste\n"; break;
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + script);
    Run(script);
    const auto partial = Picture();
    ASSERT_TRUE(host_->PaintDocView(View()));
    const auto edited = Picture();
    ASSERT_TRUE(partial && edited);
    EXPECT_EQ(FirstDifference(*partial, *edited), "");
    if (step % 6 == 5) {
      Run("key End ctrl\n");
      ASSERT_TRUE(host_->PaintDocView(View()));
      const auto before = Picture();
      // Undone, the cut puts every character back, fonts and all, into an
      // empty paragraph: a layout from scratch.
      Run("key A ctrl\ncommand cut\nkey Z ctrl\nkey End ctrl\n");
      ASSERT_TRUE(host_->PaintDocView(View()));
      const auto whole = Picture();
      ASSERT_TRUE(before && whole);
      EXPECT_EQ(FirstDifference(*before, *whole), "") << "laid out whole";
    }
  }
  EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
}

}  // namespace
}  // namespace pagewright::testing
