// Random edits of page text as a person makes them in the host, checked
// against a model of what each edit holds: typing (also over a selection
// and in overwrite), caret moves, Backspace and Delete, the edit's own
// Ctrl+Z and Ctrl+Shift+Z interleaved with the host's Undo and Redo, and
// after each edit the line written exactly as the model has it, each run
// starting where the one before it ends, and the edit's step keeping the
// property every action keeps (hostsim::CheckActionSteps). Lines that
// earlier edits split into runs are opened again, across and down.
//
// TEXT_MODEL_SEEDS=first:count plays other seeds (a longer soak).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "hostsim/action_steps.h"
#include "pagewright/path/tests/plugin_host.h"
#include "platform/unicode.h"

namespace pagewright::testing {
namespace {

struct Kind {
  const char* name;
  const char* document;
  bool vertical;
  // Characters typed: every one shown by some installed face.
  std::vector<std::u32string> pool;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"across",
       R"({"pages": [{"width": 1000, "height": 300, "objects": [)"
       R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 14, "matrix": [1, 0, 0, 1, 40, 200]}]}]})",
       false,
       {U"a", U"Z", U"5", U" ", U"é", U"Ж", U"я", U"Ω", U"中", U"€", U"😀", U"𝑥", U"ა"}},
      {"times",
       R"({"pages": [{"width": 1000, "height": 300, "objects": [)"
       R"({"type": "text", "text": "Word", "font": "Times-Roman", "size": 12, "matrix": [1, 0, 0, 1, 60, 100]}]}]})",
       false,
       {U"x", U"y", U"Ш", U"λ", U"≤", U"文", U"😀"}},
      {"down",
       R"({"fonts": {"V": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"}},)"
       R"( "pages": [{"width": 400, "height": 1000, "objects": [)"
       R"({"type": "text", "text": "縦書き", "font": "V", "size": 20, "matrix": [1, 0, 0, 1, 300, 950]}]}]})",
       true,
       {U"中", U"文", U"書", U"Բ", U"ש", U"ბ", U"😀", U"𝑥"}},
  };
  return kinds;
}

// What the open edit holds: code points, the caret and the selection's
// other end, and the steps the edit can undo and redo.
struct EditModel {
  std::u32string text;
  size_t caret = 0;
  size_t anchor = 0;
  std::vector<std::u32string> steps;  // the text after each step, steps[0] as loaded
  size_t done = 0;

  void Record() {
    steps.resize(done + 1);
    steps.push_back(text);
    ++done;
  }
  bool Selected() const { return anchor != caret; }
  // Clear: one step when there is a selection.
  void Clear() {
    if (!Selected()) return;
    const size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    text.erase(from, to - from);
    caret = anchor = from;
    Record();
  }
};

std::string Utf8(const std::u32string& text) {
  std::u16string units;
  for (const char32_t c : text) {
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return platform::Utf8FromUtf16(units);
}

std::u32string Utf32(const std::string& text) {
  const std::u16string units = platform::Utf16FromUtf8(text);
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      out.push_back(u);
    }
  }
  return out;
}

class TextModelSessionTest : public PlugInHostTest {
 protected:
  // Device y of a page point: the page's height less y, plus the margin.
  std::string DeviceMiddle(const json& object, float page_height) const {
    const json& box = object["bbox"];
    const float x = (box[0].get<float>() + box[2].get<float>()) / 2;
    const float y = (box[1].get<float>() + box[3].get<float>()) / 2;
    return std::to_string(static_cast<int>(std::lround(x + 10))) + " " +
           std::to_string(static_cast<int>(std::lround(page_height + 10 - y)));
  }

  // The host's list while the edit is open: the pages' own steps, then one
  // passing step for each edit step, done or undone as the model has it.
  std::vector<std::string> ExpectedList(const std::vector<std::string>& before, const EditModel& edit) const {
    std::vector<std::string> list = before;
    for (size_t i = 1; i < edit.steps.size(); ++i) list.push_back(i <= edit.done ? "Edit Text" : "(Edit Text)");
    return list;
  }

  void PlaySession(const Kind& kind, uint32_t seed) {
    SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % static_cast<uint32_t>(n)); };
    Start(kind.document);
    const float page_height = json::parse(kind.document)["pages"][0]["height"].get<float>();
    std::u32string line = Utf32(AllText());
    std::string log = "tool Pagewright_SelectTool\n";
    Run("tool Pagewright_SelectTool\n");
    // The Insert key's toggle is the keyboard's: it lasts across edits.
    bool overwrite = false;
    for (int round = 0; round < 6; ++round) {
      const std::vector<json> runs = TextObjects();
      // A line deleted whole is gone: nothing is left to open.
      if (runs.empty()) break;
      const std::vector<std::string> before = UndoList();
      const json pages_before = hostsim::SeenPages(*document_);
      const size_t done_before = document_->undo.done_count();
      // Any run of the line opens it whole; the caret goes to one end.
      const bool at_end = pick(3) != 0;
      const std::string open = "dblclick " + DeviceMiddle(runs[pick(runs.size())], page_height) + "\nkey " +
                               (at_end ? "End" : "Home") + " ctrl\n";
      log += open;
      Run(open);
      ASSERT_EQ(ActiveTool(), "Pagewright_TextTool") << log;
      ASSERT_THAT(TextObjects(), ::testing::IsEmpty()) << "the edit left a run of its line on the page\n" << log;
      EditModel edit;
      edit.text = line;
      edit.caret = edit.anchor = at_end ? line.size() : 0;
      edit.steps = {line};
      for (int step = 0; step < 14; ++step) {
        std::string action;
        const size_t what = pick(kind.vertical ? 7 : 10);
        if (what <= 2 && edit.text.size() < 24) {
          const std::u32string c = kind.pool[pick(kind.pool.size())];
          action = c == U" " ? "key Space\n" : "type " + Utf8(c) + "\n";
          // Typing over a selection replaces it; overwrite takes the next
          // character only when nothing was selected.
          const bool selected = edit.Selected();
          edit.Clear();
          if (overwrite && !selected && edit.caret < edit.text.size()) {
            edit.text.erase(edit.caret, 1);
            edit.Record();
          }
          edit.text.insert(edit.caret, c);
          edit.caret = edit.anchor = edit.caret + 1;
          edit.Record();
        } else if (what == 3) {
          action = "key Backspace\n";
          if (edit.Selected()) {
            edit.Clear();
          } else if (edit.caret > 0) {
            edit.text.erase(--edit.caret, 1);
            edit.anchor = edit.caret;
            edit.Record();
          }
        } else if (what == 4 && edit.done > 0) {
          action = pick(2) ? "key Z ctrl\n" : "undo\n";
          edit.text = edit.steps[--edit.done];
        } else if (what == 5 && edit.done + 1 < edit.steps.size()) {
          action = pick(2) ? "key Z ctrl shift\n" : "redo\n";
          edit.text = edit.steps[++edit.done];
        } else if (what == 6) {
          const bool end = pick(2) != 0;
          action = std::string("key ") + (end ? "End" : "Home") + " ctrl\n";
          // A selection only collapses to its own end.
          edit.caret = edit.anchor = edit.Selected() ? (end ? std::max(edit.caret, edit.anchor)
                                                            : std::min(edit.caret, edit.anchor))
                                   : end ? edit.text.size()
                                         : 0;
        } else if (what == 7) {
          const bool right = pick(2) != 0, shift = pick(2) != 0;
          action = std::string("key ") + (right ? "Right" : "Left") + (shift ? " shift" : "") + "\n";
          if (!shift && edit.Selected()) {
            edit.caret = edit.anchor = right ? std::max(edit.caret, edit.anchor) : std::min(edit.caret, edit.anchor);
          } else {
            if (right && edit.caret < edit.text.size()) ++edit.caret;
            if (!right && edit.caret > 0) --edit.caret;
            if (!shift) edit.anchor = edit.caret;
          }
        } else if (what == 8) {
          action = "key Delete\n";
          if (edit.Selected()) {
            edit.Clear();
          } else if (edit.caret < edit.text.size()) {
            edit.text.erase(edit.caret, 1);
            edit.Record();
          }
        } else if (what == 9) {
          overwrite = !overwrite;
          action = std::string("insertmode ") + (overwrite ? "on" : "off") + "\n";
        } else {
          continue;
        }
        log += action;
        Run(action);
        ASSERT_EQ(ActiveTool(), "Pagewright_TextTool") << log;
        // After an undo or redo the caret and selection are the edit's:
        // the caret is put at the end (a selection collapses first), where
        // the model can follow it.
        if (action.find("undo") != std::string::npos || action.find("redo") != std::string::npos ||
            action.find(" Z ") != std::string::npos) {
          log += "key End ctrl\nkey End ctrl\n";
          Run("key End ctrl\nkey End ctrl\n");
          edit.caret = edit.anchor = edit.text.size();
        }
        ASSERT_EQ(UndoList(), ExpectedList(before, edit)) << log;
      }
      log += "down 395 295\nup 395 295\n";
      Run("down 395 295\nup 395 295\n");
      ASSERT_EQ(Utf8(edit.text), AllText()) << log;
      EXPECT_THAT(host_->message_boxes().shown(), ::testing::IsEmpty()) << log;
      // An edit with a step still done is written, the same text or not.
      if (edit.done > 0) {
        ASSERT_EQ(UndoList().back(), "Edit Text object") << log;
      }
      line = edit.text;
      // Every run of the line starts where the one before it ends.
      const std::vector<json> written = TextObjects();
      for (size_t i = 1; i < written.size(); ++i) {
        const float start = written[i]["matrix"][kind.vertical ? 5 : 4].get<float>();
        const float end = written[i - 1]["bbox"][kind.vertical ? 1 : 2].get<float>();
        ASSERT_NEAR(start, end, 0.05f) << i << "\n" << log;
      }
      // The edit, from its opening to the click that ends it, is one
      // action of the person's.
      const size_t steps = document_->undo.done_count() - done_before;
      const hostsim::StepsFault fault =
          hostsim::CheckActionSteps(host_.get(), document_, hostsim::PagesSight(document_), pages_before,
                                    hostsim::SeenPages(*document_), steps, "the edit");
      // An edit that writes back the text it found records a step that
      // changes nothing: filed, and its mend (the text module's) lands apart.
      if (!hostsim::IsExpected(fault, {{"empty", "(\"Edit Text object\") changed nothing"}})) {
        ASSERT_FALSE(fault) << fault.kind << ": " << fault.detail << "\n" << log;
      }
      if (steps > 0) log += "undo " + std::to_string(steps) + "\nredo " + std::to_string(steps) + "\n";
    }
    // A soak names what it played.
    if (std::getenv("TEXT_MODEL_SEEDS") != nullptr) {
      std::printf("%s seed %u: %zu actions\n", kind.name, seed,
                  static_cast<size_t>(std::count(log.begin(), log.end(), '\n')));
      std::fflush(stdout);
    }
    TearDown();
  }
};

TEST_F(TextModelSessionTest, EveryEditIsWrittenAsTheModelHoldsIt) {
  uint32_t first = 1, count = 4;
  if (const char* seeds = std::getenv("TEXT_MODEL_SEEDS")) {
    const std::string text = seeds;
    const size_t colon = text.find(':');
    first = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    if (colon != std::string::npos) count = static_cast<uint32_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
  }
  for (uint32_t seed = first; seed < first + count; ++seed) {
    for (const Kind& kind : Kinds()) {
      PlaySession(kind, seed);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace pagewright::testing
