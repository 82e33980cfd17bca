// A layout after an edit lays out only the lines the edit reaches, and leaves
// exactly what a layout of the whole text leaves: random typing, deleting,
// pasting, paragraph breaks and property changes in long paragraphs of mixed
// fonts, sizes, scripts and alignments, each step compared bit for bit with
// a whole layout of the same text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pagewright/text/iterator.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace testing {
namespace {

// Widths and heights that differ by font and character, so that a word moved
// to another line changes both the line's extent and its height.
class MixedProvider : public IPDF_VariableText_Provider {
 public:
  // Widths run from 200 to 699 by character and font: 'a' (97) in font 0 gives 97 * 37 + 101 =
  // 3690, and 3690 % 500 = 190, so width 390. Each call is counted so a test can tell how much an
  // edit measured.
  int32_t GetCharWidth(int32_t font_index, char32_t word, int32_t) override {
    ++width_calls;
    return 200 + static_cast<int32_t>((word * 37u + static_cast<uint32_t>(font_index + 1) * 101u) % 500u);
  }
  // Ascents cycle 700, 760, 820, 880 and descents -150, -190, -230 over the font indices, so mixed
  // fonts give lines of different heights.
  int32_t GetTypeAscent(int32_t font_index) override { return 700 + 60 * (font_index & 3); }
  int32_t GetTypeDescent(int32_t font_index) override { return -150 - 40 * (font_index % 3); }
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t font_index) override {
    return font_index < 0 ? 0 : font_index;
  }
  int32_t IsLatinWord(char16_t word) override { return IsLatinWordChar(word) ? 1 : 0; }
  int32_t GetDefaultFontIndex() override { return 0; }
  int32_t IsVerticalFont(int32_t) override { return 0; }

  int64_t width_calls = 0;
};

// Floats are compared by their bits, so a NaN matches the same NaN and 0 differs from -0, neither
// of which == gives.
uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Everything a layout leaves, as bits, each with what it is of.
struct Item {
  uint32_t bits;
  const char* what;
  int32_t section;
  int32_t index;  // the line's or word's
};
using Layout = std::vector<Item>;

void AddRect(Layout& out, const char* what, int32_t section, const CVTFloatRect& r) {
  for (float v : {r.left, r.right, r.top, r.bottom}) out.push_back(Item{Bits(v), what, section, -1});
}

// Items come in a fixed order: the content rect, the section count, then per section its rect,
// both line counts, every line's fields and every word's position and rotation; items of the whole
// text carry section -1.
Layout Snapshot(const CPDF_VariableText& vt) {
  Layout out;
  AddRect(out, "content rect", -1, vt.GetContentRectInEngine());
  const auto& sections = vt.GetSections().items();
  // Counts keep their bit pattern, so a begin word of -1 stays distinct from any real index.
  const auto count = [](int32_t n) { return static_cast<uint32_t>(n); };
  out.push_back(Item{count(static_cast<int32_t>(sections.size())), "sections", -1, -1});
  for (int32_t s = 0; s < static_cast<int32_t>(sections.size()); ++s) {
    const CSection& section = *sections[static_cast<size_t>(s)];
    AddRect(out, "rect", s, section.info.rect);
    out.push_back(Item{count(section.info.line_count), "line count", s, -1});
    out.push_back(Item{count(section.lines.GetSize()), "lines", s, -1});
    for (int32_t l = 0; l < section.lines.GetSize(); ++l) {
      const CLine& line = *section.lines.GetAt(l);
      const CVTLineInfo& info = line.info;
      out.push_back(Item{count(line.place.section * 65536 + line.place.line), "line place", s, l});
      out.push_back(Item{count(info.total_words), "line words", s, l});
      out.push_back(Item{count(info.begin_word), "line begin", s, l});
      out.push_back(Item{count(info.end_word), "line end", s, l});
      out.push_back(Item{Bits(info.x), "line x", s, l});
      out.push_back(Item{Bits(info.y), "line y", s, l});
      out.push_back(Item{Bits(info.width), "line width", s, l});
      out.push_back(Item{Bits(info.ascent), "line ascent", s, l});
      out.push_back(Item{Bits(info.descent), "line descent", s, l});
    }
    for (int32_t w = 0; w < section.GetWordCount(); ++w) {
      const CVTWordInfo& word = *section.words.GetAt(w);
      out.push_back(Item{Bits(word.x), "word x", s, w});
      out.push_back(Item{Bits(word.y), "word y", s, w});
      out.push_back(Item{count(word.rotated), "word rotated", s, w});
    }
  }
  return out;
}

// "" when both are the same bits, else the first item that differs.
std::string FirstDifference(const Layout& edited, const Layout& whole) {
  const size_t n = std::min(edited.size(), whole.size());
  for (size_t i = 0; i < n; ++i) {
    const Item& a = edited[i];
    const Item& b = whole[i];
    // The section is not compared, and the message names the item by the whole layout's labels.
    if (a.bits != b.bits || a.what != b.what || a.index != b.index) {
      std::ostringstream out;
      out << b.what << " of section " << b.section << " at " << b.index << ": " << a.bits
          << " after the edit's layout, " << b.bits << " laid out whole";
      return out.str();
    }
  }
  return edited.size() == whole.size() ? "" : "the layouts differ in length";
}

class IncrementalLayoutTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    vt.SetProvider(&provider);
    vt.font_size = 10;
    vt.multi_line = 1;
    vt.auto_wrap = 1;
    // A plate 260 wide wraps the 900-word paragraphs into many lines, and seeding from the
    // parameter makes each run replay exactly.
    vt.SetPlateRect(CVTFloatRect{0, 260, 0, 0});
    random.seed(GetParam());
  }
  // The bound must be above zero; the result lies in 0 through bound - 1.
  uint32_t Next(uint32_t bound) { return static_cast<uint32_t>(random() % bound); }
  CVTWordProps Props() {
    // Font 0 to 3; size 13 one time in five, otherwise 8 one time in four, otherwise 10.
    CVTWordProps props(static_cast<int32_t>(Next(4)), Next(5) == 0 ? 13.0f : (Next(4) == 0 ? 8.0f : 10.0f));
    if (Next(40) == 0) props.script = Next(2) == 0 ? kScriptSuper : kScriptSub;
    if (Next(30) == 0) props.char_space = 0.5f;
    return props;
  }
  CVTSecProps SecProps() {
    CVTSecProps props;
    const uint32_t kind = Next(6);
    // Kinds 0 and 1 give centre and right and the other four left, so left is twice as likely as
    // the other two together.
    props.alignment = kind == 0 ? kAlignCenter : (kind == 1 ? kAlignRight : kAlignLeft);
    if (Next(4) == 0) props.line_leading = 1.5f;
    if (Next(4) == 0) props.line_indent = 12;
    return props;
  }
  char16_t Character() {
    // Of twelve kinds: a space, punctuation, one of 50 ideographs, and for the other nine a
    // lowercase letter.
    const uint32_t kind = Next(12);
    if (kind == 0) return u' ';
    if (kind == 1) return u"(),.-"[Next(5)];
    if (kind == 2) return static_cast<char16_t>(0x4E00 + Next(50));  // breaks anywhere
    return static_cast<char16_t>(u'a' + Next(26));
  }
  // Words and spaces of changing fonts, `count` long, from the place.
  CVTWordPlace Words(CVTWordPlace place, int32_t count) {
    CVTWordProps props = Props();
    for (int32_t i = 0; i < count; ++i) {
      const char16_t c = Next(6) == 0 ? u' ' : Character();
      // Properties change only at a space, and then one time in three, so a font's run spans
      // several words.
      if (c == u' ' && Next(3) == 0) props = Props();
      place = vt.InsertWord(place, c, 0, &props);
    }
    return place;
  }
  CVTWordPlace AnyPlace() {
    // The index runs from 0 through the total, so both the begin and the end place can be chosen.
    return vt.WordIndexToWordPlace(static_cast<int32_t>(Next(static_cast<uint32_t>(vt.GetTotalWords()) + 1)));
  }
  void Build(int32_t sections, int32_t words) {
    const CVTSecProps first = SecProps();
    // The first section takes its properties from Initialize; each later one is inserted at the
    // end so far with its own.
    vt.Initialize(&first, nullptr);
    CVTWordPlace place = vt.GetBeginWordPlace();
    for (int32_t s = 0; s < sections; ++s) {
      if (s > 0) {
        const CVTSecProps props = SecProps();
        place = vt.InsertSection(place, &props, nullptr);
      }
      place = Words(place, words);
    }
    // The starting text is laid out whole, so the first step's partial layout begins from a
    // complete one.
    vt.RearrangeAll();
  }
  // One change as the edit control makes it, laid out over the range it touched.
  std::string Step() {
    // Of twenty kinds: 8 type, 4 backspace, 2 delete, 2 delete a selection, 2 paste, 1 return and
    // 1 change of size.
    const uint32_t kind = Next(20);
    CVTWordPlace place = AnyPlace();
    if (kind < 8) {
      const CVTWordProps props = Props();
      const CVTWordPlace after = vt.InsertWord(place, Character(), 0, &props);
      vt.RearrangePart(CVTWordRange(place, after));
      return "type";
    }
    if (kind < 12) {
      const CVTWordPlace before = vt.BackspaceWord(place);
      // The range is the single place BackspaceWord returns, where the caret is left.
      vt.RearrangePart(CVTWordRange(before, before));
      return "backspace";
    }
    if (kind < 14) {
      vt.DeleteWord(place);
      vt.RearrangePart(CVTWordRange(place, place));
      return "delete";
    }
    if (kind < 16) {
      // The end lies 0 to 59 indices on; an index past the total maps to the end place, so the
      // range stays inside the text.
      const CVTWordPlace end = vt.WordIndexToWordPlace(vt.WordPlaceToWordIndex(place) + static_cast<int32_t>(Next(60)));
      const CVTWordPlace at = vt.DeleteWords(CVTWordRange(place, end));
      vt.RearrangePart(CVTWordRange(at, at));
      return "delete a selection";
    }
    if (kind < 18) {
      CVTWordPlace end = Words(place, 1 + static_cast<int32_t>(Next(40)));
      // One paste in three also breaks the paragraph and adds up to 19 words after the break.
      if (Next(3) == 0) {
        const CVTSecProps props = SecProps();
        end = Words(vt.InsertSection(end, &props, nullptr), static_cast<int32_t>(Next(20)));
      }
      vt.RearrangePart(CVTWordRange(place, end));
      return "paste";
    }
    if (kind < 19) {
      const CVTWordPlace after = vt.InsertSection(place, nullptr, nullptr);
      vt.RearrangePart(CVTWordRange(place, after));
      return "return";
    }
    // A character's size changed, as the format bar changes it.
    IPDF_VariableText_Iterator& it = *vt.GetIterator();
    // The word changed is the one after place; when GetWord finds no word, nothing is written and
    // only the layout runs.
    it.SetAt(vt.GetNextWordPlace(place));
    CVTWord word;
    if (it.GetWord(word)) {
      // 13 becomes 8 and any other size becomes 13, so the line's height changes.
      word.props.font_size = word.props.font_size == 13 ? 8 : 13;
      it.SetWord(word);
    }
    vt.RearrangePart(CVTWordRange(place, it.GetAt()));
    return "size";
  }

  MixedProvider provider;
  CPDF_VariableText vt;
  std::mt19937 random;
};

TEST_P(IncrementalLayoutTest, EveryStepLeavesWhatAWholeLayoutLeaves) {
  Build(3, 900);
  int32_t partial = 0;
  constexpr int32_t kSteps = 250;
  for (int32_t step = 0; step < kSteps; ++step) {
    const std::string what = Step();
    // Every section whose last layout was not whole counts once, so one step can add as many as
    // there are sections.
    for (const auto& section : vt.GetSections().items()) partial += section->relaid.whole ? 0 : 1;
    const Layout edited = Snapshot(vt);
    // Marking every section changed makes RearrangeAll lay out the whole text, which gives the
    // reference and also leaves the state the next step starts from.
    vt.MarkAllChanged();
    vt.RearrangeAll();
    ASSERT_EQ(FirstDifference(edited, Snapshot(vt)), "") << "step " << step << ": " << what;
  }
  // The steps did go the short way.
  EXPECT_GT(partial, kSteps / 2);
}

// The range excludes its end, so the seeds are 1 through 6.
INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalLayoutTest, ::testing::Range(1u, 7u));

// A keystroke in the middle of a long paragraph measures the lines it
// reaches, not the paragraph; the last line is not laid out again.
TEST(IncrementalLayout, AKeystrokeMeasuresAFewLinesWhateverTheParagraphsLength) {
  MixedProvider provider;
  CPDF_VariableText vt;
  vt.SetProvider(&provider);
  vt.font_size = 10;
  vt.auto_wrap = 1;
  vt.SetPlateRect(CVTFloatRect{0, 300, 0, 0});
  vt.Initialize(nullptr, nullptr);
  CVTWordPlace place = vt.GetBeginWordPlace();
  std::mt19937 random(3);
  // One section of 50000 characters, about one in six a space, with no paragraph break anywhere.
  for (int32_t i = 0; i < 50000; ++i) {
    place = vt.InsertWord(place, random() % 6 == 0 ? u' ' : static_cast<char16_t>(u'a' + random() % 26), 0, nullptr);
  }
  vt.RearrangeAll();
  const int32_t lines = vt.GetSection(0)->lines.GetSize();
  // Keystrokes at the start, the middle and near the end; each earlier 'x' shifts the later
  // indices by one.
  for (int32_t at : {0, 25000, 49990}) {
    const CVTWordPlace before = vt.WordIndexToWordPlace(at);
    const int64_t calls = provider.width_calls;
    const CVTWordPlace after = vt.InsertWord(before, u'x', 0, nullptr);
    vt.RearrangePart(CVTWordRange(before, after));
    EXPECT_LT(provider.width_calls - calls, 2000) << "at " << at;
    const CVTRelaid& relaid = vt.GetSection(0)->relaid;
    EXPECT_FALSE(relaid.whole);
    if (at == 0) {
      // At the start, relaid.new_end must stay below half the line count of the whole layout.
      EXPECT_LT(relaid.new_end, lines / 2);
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
