// Random edits of page text as a person makes them in the host, checked
// against a model of what each edit holds: typing (also over a selection
// and in overwrite, and characters no face shows), caret moves, Backspace
// and Delete, format bar changes of a selection, the edit's own Ctrl+Z and
// Ctrl+Shift+Z interleaved with the host's Undo and Redo. Each line is made
// of the document's own adjoining objects with states of their own
// (opacity, clips, line widths and dashes, render modes, taller glyphs) and
// spacings, and lines that earlier edits split into runs are opened again,
// across and down. After each edit: the line written exactly as the model
// has it, each run starting where the one before it ends, each run from the
// object its characters came from with all that object carries, the
// objects the edit did not reach as they were, and a step only when
// something changed, keeping the property every action keeps
// (hostsim::CheckActionSteps).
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
  bool vertical;
  // The line's first object, and the one that adjoins it (placed where the
  // first ends), each an object of the document file without its place.
  const char* first;
  const char* next;
  // The line's place (y across, x down) and the page's size.
  float line;
  const char* page;
  // Characters typed: each shown by some installed face, but for क, which
  // none shows (left out when written).
  std::vector<std::u32string> pool;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"across",
       false,
       R"("text": "Mix:", "font": "Helvetica", "size": 14)",
       R"("text": "more", "font": "Times-Roman", "size": 14, "opacity": 0.5, "clip": "M 60 190 L 400 190 L 400 230 L 60 230 Z")",
       200,
       R"("width": 1000, "height": 300)",
       {U"a", U"Z", U"5", U" ", U"é", U"Ж", U"я", U"Ω", U"中", U"€", U"😀", U"𝑥", U"ა", U"क"}},
      {"times",
       false,
       R"("text": "Word", "font": "Times-Roman", "size": 12, "charSpace": 1.5, "wordSpace": 4)",
       R"("text": "Next", "font": "Times-Roman", "size": 12, "renderMode": 2, "stroke": [1, 0, 0], "strokeOpacity": 0.3, "lineWidth": 0.5, "dash": [2, 1], "fill": [0, 0, 0, 1])",
       100,
       R"("width": 1000, "height": 300)",
       {U"x", U"y", U" ", U"Ш", U"λ", U"≤", U"文", U"😀", U"क"}},
      {"tall",
       false,
       R"("text": "Tall", "font": "Helvetica", "size": 14, "textMatrix": [1, 0, 0, 1.2])",
       R"("text": "slant", "font": "Times-Roman", "size": 14, "textMatrix": [1, 0, 0, 0.8], "opacity": 0.7)",
       150,
       R"("width": 1000, "height": 300)",
       {U"t", U"Q", U" ", U"ü", U"Д", U"中", U"😀", U"क"}},
      {"down",
       true,
       R"("text": "縦書き", "font": "V", "size": 20)",
       R"("text": "続く", "font": "V", "size": 20, "opacity": 0.6, "charSpace": 2, "lineWidth": 3)",
       300,
       R"("width": 400, "height": 1000)",
       {U"中", U"文", U"書", U"Բ", U"ש", U"ბ", U"😀", U"𝑥", U"क"}},
  };
  return kinds;
}

// The changes the format bar makes: each a value the person picks.
const char* const kFormatChanges[] = {"textcolor FF0000", "textcolor 0000FF", "size 20",     "size 12",
                                      "scale 150",        "scale 100",        "charspace 2", "charspace 0",
                                      "wordspace 6",      "wordspace 0"};

// One character of the open edit: the line object it came from (a typed
// one goes on with the character before it, or with the first object at
// the line's start), and whether a format change reached it.
struct Char {
  char32_t c;
  size_t from;
  bool formatted;
  bool typed;  // a character typed is never one loaded, whatever it shows
  bool operator==(const Char& o) const {
    return c == o.c && from == o.from && formatted == o.formatted && typed == o.typed;
  }
};
using Chars = std::vector<Char>;

// Shown by no face: left out when written.
bool LeftOut(char32_t c) { return c == U'क'; }

std::u32string Codes(const Chars& chars) {
  std::u32string text;
  for (const Char& ch : chars) text.push_back(ch.c);
  return text;
}

// What the open edit holds: its characters, the caret and the selection's
// other end, and the steps the edit can undo and redo.
struct EditModel {
  Chars text;
  size_t caret = 0;
  size_t anchor = 0;
  // A format change with nothing selected reaches what is typed next (until
  // the caret moves, which a key at an end may not do: the model takes it
  // as reaching all typed after it).
  bool typing_formatted = false;
  bool start_formatted = false;  // the paragraph's own format, typed at its start
  struct Step {
    Chars text;
    bool start_formatted;
  };
  std::vector<Step> steps;  // the state after each step, steps[0] as loaded
  size_t done = 0;

  void Record() {
    steps.resize(done + 1);
    steps.push_back(Step{text, start_formatted});
    ++done;
  }
  void Restore() {
    text = steps[done].text;
    start_formatted = steps[done].start_formatted;
  }
  bool Selected() const { return anchor != caret; }
  // Clear: one step when there is a selection.
  void Clear() {
    if (!Selected()) return;
    const size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to));
    caret = anchor = from;
    Record();
  }
  // A character typed at the caret takes the format of the one before it.
  Char Typed(char32_t c) const {
    if (caret == 0) return Char{c, 0, start_formatted || typing_formatted, true};
    return Char{c, text[caret - 1].from, text[caret - 1].formatted || typing_formatted, true};
  }
  // What the edit writes: all but what no face shows.
  Chars Written() const {
    Chars written;
    for (const Char& ch : text) {
      if (!LeftOut(ch.c)) written.push_back(ch);
    }
    return written;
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

  // The page: an object on another line below the line and one above it,
  // and between them the line's first object and, where it ends, the one
  // that adjoins it.
  std::string Document(const Kind& kind) {
    const auto at = [&](float x, float y) {
      return R"(, "matrix": [1, 0, 0, 1, )" + std::to_string(x) + ", " + std::to_string(y) + "]";
    };
    const float first_x = kind.vertical ? kind.line : 40, first_y = kind.vertical ? 950 : kind.line;
    const std::string first = std::string(R"({"type": "text", )") + kind.first + at(first_x, first_y) + "}";
    const auto page = [&](const std::string& objects) {
      return std::string(R"({"fonts": {"V": {"base": "WenQuanYi Micro Hei", "type": "composite", )") +
             R"("encoding": "Identity-V"}}, "pages": [{)" + kind.page + R"(, "objects": [)" + objects + "]}]}";
    };
    Start(page(first));
    const json box = TextObjects()[0]["bbox"];
    TearDown();
    const std::string next = std::string(R"({"type": "text", )") + kind.next +
                             (kind.vertical ? at(kind.line, box[1].get<float>()) : at(box[2].get<float>(), kind.line)) +
                             "}";
    const std::string far = R"({"type": "text", "text": "Far", "font": "Helvetica", "size": 10)";
    return page(far + (kind.vertical ? at(100, 900) : at(40, kind.line - 60)) + "}, " + first + ", " + next + ", " +
                far + (kind.vertical ? at(200, 900) : at(40, kind.line + 60)) + "}");
  }

  // The line's objects in page order (the others lie off its line), and
  // where they stand in the page's list.
  std::vector<size_t> LineAt(const Kind& kind) const {
    std::vector<size_t> at;
    const json objects = Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]["type"] == "text" && objects[i]["matrix"][kind.vertical ? 4 : 5].get<float>() == kind.line) {
        at.push_back(i);
      }
    }
    return at;
  }

  // An object without what an edit writes for its run (text, codes, font,
  // format, place): what it carries besides, which its run keeps.
  static json Carried(json object) {
    for (const char* field :
         {"text", "items", "matrix", "bbox", "font", "size", "fill", "charSpace", "wordSpace", "textMatrix"}) {
      object.erase(field);
    }
    return object;
  }

  void PlaySession(const Kind& kind, uint32_t seed) {
    SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % static_cast<uint32_t>(n)); };
    const std::string document = Document(kind);
    Start(document);
    const float page_height = json::parse(document)["pages"][0]["height"].get<float>();
    std::string log = "tool Pagewright_SelectTool\n";
    Run("tool Pagewright_SelectTool\n");
    // The Insert key's toggle is the keyboard's: it lasts across edits.
    bool overwrite = false;
    for (int round = 0; round < 6; ++round) {
      const json page_before = Objects();
      const std::vector<size_t> line_at = LineAt(kind);
      // A line deleted whole is gone: nothing is left to open.
      if (line_at.empty()) break;
      ASSERT_EQ(line_at.back() - line_at.front() + 1, line_at.size()) << "the line's objects lie together\n" << log;
      const std::vector<std::string> before = UndoList();
      // What the line holds, each character knowing its object.
      Chars line;
      for (size_t k = 0; k < line_at.size(); ++k) {
        for (const char32_t c : Utf32(page_before[line_at[k]]["text"].get<std::string>())) {
          line.push_back({c, k, false, false});
        }
      }
      const json pages_before = hostsim::SeenPages(*document_);
      const size_t done_before = document_->undo.done_count();
      // Any run of the line opens it whole; the caret goes to one end.
      const bool at_end = pick(3) != 0;
      const std::string open = "dblclick " + DeviceMiddle(page_before[line_at[pick(line_at.size())]], page_height) +
                               "\nkey " + (at_end ? "End" : "Home") + " ctrl\n";
      log += open;
      Run(open);
      ASSERT_EQ(ActiveTool(), "Pagewright_TextTool") << log;
      ASSERT_THAT(LineAt(kind), ::testing::IsEmpty()) << "the edit left a run of its line on the page\n" << log;
      EditModel edit;
      edit.text = line;
      edit.caret = edit.anchor = at_end ? line.size() : 0;
      edit.steps = {EditModel::Step{line, false}};
      for (int step = 0; step < 14; ++step) {
        std::string action;
        const size_t what = pick(kind.vertical ? 8 : 12);
        if (what <= 2 && edit.text.size() < 24) {
          const std::u32string c = kind.pool[pick(kind.pool.size())];
          action = c == U" " ? "key Space\n" : "type " + Utf8(c) + "\n";
          // Typing over a selection replaces it; overwrite takes the next
          // character only when nothing was selected.
          const bool selected = edit.Selected();
          edit.Clear();
          if (overwrite && !selected && edit.caret < edit.text.size()) {
            edit.text.erase(edit.text.begin() + static_cast<std::ptrdiff_t>(edit.caret));
            edit.Record();
          }
          edit.text.insert(edit.text.begin() + static_cast<std::ptrdiff_t>(edit.caret), edit.Typed(c[0]));
          edit.caret = edit.anchor = edit.caret + 1;
          edit.Record();
        } else if (what == 3) {
          action = "key Backspace\n";
          if (edit.Selected()) {
            edit.Clear();
          } else if (edit.caret > 0) {
            edit.text.erase(edit.text.begin() + static_cast<std::ptrdiff_t>(--edit.caret));
            edit.anchor = edit.caret;
            edit.Record();
          }
        } else if (what == 4 && edit.done > 0) {
          action = pick(2) ? "key Z ctrl\n" : "undo\n";
          --edit.done;
          edit.Restore();
        } else if (what == 5 && edit.done + 1 < edit.steps.size()) {
          action = pick(2) ? "key Z ctrl shift\n" : "redo\n";
          ++edit.done;
          edit.Restore();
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
            edit.text.erase(edit.text.begin() + static_cast<std::ptrdiff_t>(edit.caret));
            edit.Record();
          }
        } else if (what == 9) {
          overwrite = !overwrite;
          action = std::string("insertmode ") + (overwrite ? "on" : "off") + "\n";
        } else if (what >= 10) {
          // A format change: of the selection, a step when it changed any
          // character (the host's list tells); with nothing selected, of
          // what is typed next.
          action = std::string("format ") + kFormatChanges[pick(std::size(kFormatChanges))] + "\n";
          log += action;
          Run(action);
          if (!edit.Selected()) {
            edit.typing_formatted = true;
          } else {
            EditModel formatted = edit;
            const size_t from = std::min(edit.anchor, edit.caret), to = std::max(edit.anchor, edit.caret);
            for (size_t i = from; i < to; ++i) formatted.text[i].formatted = true;
            if (from == 0) formatted.start_formatted = true;
            formatted.Record();
            if (UndoList() == ExpectedList(before, formatted)) edit = formatted;
          }
          ASSERT_EQ(UndoList(), ExpectedList(before, edit)) << log;
          continue;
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
      const size_t boxes = host_->message_boxes().shown().size();
      log += "down 395 295\nup 395 295\n";
      Run("down 395 295\nup 395 295\n");
      const json page_after = Objects();
      const Chars written = edit.Written();
      const std::vector<size_t> written_at = LineAt(kind);
      std::string all;
      for (const size_t i : written_at) all += page_after[i]["text"].get<std::string>();
      ASSERT_EQ(Utf8(Codes(written)), all) << log;
      // The person is told of what no face shows, once.
      const bool left_out = written.size() != edit.text.size();
      EXPECT_EQ(host_->message_boxes().shown().size() - boxes, left_out ? 1u : 0u) << log;
      // The objects off the line are as they were, in their places.
      const size_t grown = written_at.size() - line_at.size();
      ASSERT_EQ(page_after.size(), page_before.size() + grown) << log;
      for (size_t i = 0; i < page_before.size(); ++i) {
        if (i >= line_at.front() && i <= line_at.back()) continue;
        ASSERT_EQ(page_after[i > line_at.back() ? i + grown : i], page_before[i]) << i << "\n" << log;
      }
      // Each run is made of the characters of one object of the line and
      // carries all that object carried; one no format change reached keeps
      // its format too. The objects before the first change come back as
      // they were.
      size_t first_change = 0;
      while (first_change < std::min(written.size(), line.size()) && written[first_change] == line[first_change]) {
        ++first_change;
      }
      size_t at = 0;
      for (size_t k = 0; k < written_at.size(); ++k) {
        const json& run = page_after[written_at[k]];
        const size_t length = Utf32(run["text"].get<std::string>()).size();
        ASSERT_LE(at + length, written.size()) << log;
        const size_t from = written[at].from;
        bool formatted = false;
        for (size_t i = at; i < at + length; ++i) {
          ASSERT_EQ(written[i].from, from) << "a run of two objects' characters: " << k << "\n" << log;
          formatted = formatted || written[i].formatted;
        }
        const json& source = page_before[line_at[from]];
        EXPECT_EQ(Carried(run), Carried(source)) << k << "\n" << log;
        if (!formatted) {
          for (const char* field : {"size", "fill", "charSpace", "wordSpace", "textMatrix"}) {
            EXPECT_EQ(run.value(field, json()), source.value(field, json())) << k << " " << field << "\n" << log;
          }
          for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(run["matrix"][i], source["matrix"][i], 1e-4) << k << "\n" << log;
        }
        // The source's characters, all before the first change, and no
        // character of its own after them.
        size_t source_end = 0;
        while (source_end < line.size() && line[source_end].from <= from) ++source_end;
        if (source_end <= first_change && from == k &&
            (source_end >= written.size() || written[source_end].from != from)) {
          EXPECT_EQ(run, source) << "an object the edit did not reach: " << k << "\n" << log;
        }
        at += length;
      }
      // A step when anything changed, none when nothing did.
      const bool changed = page_after != page_before;
      std::vector<std::string> list = before;
      if (changed) list.push_back("Edit Text object");
      ASSERT_EQ(UndoList(), list) << log;
      // Every run of the line starts where the one before it ends.
      for (size_t i = 1; i < written_at.size(); ++i) {
        const float start = page_after[written_at[i]]["matrix"][kind.vertical ? 5 : 4].get<float>();
        const float end = page_after[written_at[i - 1]]["bbox"][kind.vertical ? 1 : 2].get<float>();
        ASSERT_NEAR(start, end, 0.05f) << i << "\n" << log;
      }
      // Now and then the host takes the edit back and gives it again.
      if (changed && pick(3) == 0) {
        log += "undo\n";
        Run("undo\n");
        ASSERT_EQ(Objects(), page_before) << log;
        log += "redo\n";
        Run("redo\n");
        ASSERT_EQ(Objects(), page_after) << log;
      }
      // The edit, from its opening to the click that ends it, is one
      // action of the person's: its steps undone and redone give the page
      // back exactly.
      const size_t steps = document_->undo.done_count() - done_before;
      const hostsim::StepsFault fault =
          hostsim::CheckActionSteps(host_.get(), document_, hostsim::PagesSight(document_), pages_before,
                                    hostsim::SeenPages(*document_), steps, "the edit");
      ASSERT_FALSE(fault) << fault.kind << ": " << fault.detail << "\n" << log;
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
