// Random edit sequences against a model of the text as a list of sections,
// each followed by the partial rearrange the edit control would run. After
// every step: the text and its total, index and place round trips, the
// partial layout against a full one, lines that partition their section and
// keep inside the extent, and hit tests at every word's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

// The model: sections of characters; a flat index counts each break once.
struct Model {
  // One empty section, as an empty engine has, so the first Total() is 0.
  std::vector<std::u16string> sections{u""};

  // Each section counts its characters plus one for its break, and the starting -1 drops the break
  // the last section lacks: for {"ab", "c"} that is -1 + 3 + 2 = 4.
  int32_t Total() const {
    int32_t total = -1;
    for (const auto& s : sections) total += static_cast<int32_t>(s.size()) + 1;
    return total;
  }
  // Sections joined by "\r\n", the form compared against TextOf(vt) in Check.
  std::u16string Text() const {
    std::u16string text;
    for (size_t s = 0; s < sections.size(); ++s) text += (s ? u"\r\n" : u"") + sections[s];
    return text;
  }
  // Section and offset of a flat index.
  std::pair<size_t, size_t> Locate(int32_t index) const {
    // Steps past whole sections, each worth its length plus its break, while the index lies beyond
    // the current section's end; an index equal to a section's length stays at that section's end,
    // before its break. For {"ab", "c"}, 2 gives (0, 2) and 3 gives (1, 0). The index must lie in
    // 0 to Total().
    size_t s = 0;
    auto left = static_cast<size_t>(index);
    while (left > sections[s].size()) left -= sections[s++].size() + 1;
    return {s, left};
  }
  void Insert(int32_t index, char16_t c) {
    auto [s, at] = Locate(index);
    sections[s].insert(at, 1, c);
  }
  // Splits the section at the offset; the tail, empty when the offset is the section's end,
  // becomes a new section right after it.
  void Break(int32_t index) {
    auto [s, at] = Locate(index);
    sections.insert(sections.begin() + static_cast<long>(s) + 1, sections[s].substr(at));
    sections[s].erase(at);
  }
  // Removes the item (character or break) after the flat index.
  void Remove(int32_t index) {
    auto [s, at] = Locate(index);
    // At a section's end the item is the break, so the next section is appended and erased; the
    // index must be below Total() for that next section to exist.
    if (at < sections[s].size()) {
      sections[s].erase(at, 1);
    } else {
      sections[s] += sections[s + 1];
      sections.erase(sections.begin() + static_cast<long>(s) + 1);
    }
  }
};

// A copy of everything a rearrange computes, so a partial layout can be compared with a full one
// of the same text.
struct Layout {
  CVTFloatRect content;
  struct Section {
    CVTFloatRect rect;
    int32_t line_count;
    std::vector<CLine> lines;
    struct Word {
      float x, y;
      int32_t rotated;
    };
    std::vector<Word> words;
  };
  std::vector<Section> sections;
};

// Lines are copied by value and words as position and rotation, so the snapshot outlives the
// RearrangeAll that follows it.
Layout Capture(const CPDF_VariableText& vt) {
  Layout layout;
  layout.content = vt.GetContentRectInEngine();
  for (const auto& section : vt.GetSections().items()) {
    Layout::Section s{section->info.rect, section->info.line_count, {}, {}};
    for (int32_t l = 0; l < section->lines.GetSize(); ++l) s.lines.push_back(*section->lines.GetAt(l));
    for (const auto& word : section->words.items()) s.words.push_back({word->x, word->y, word->rotated});
    layout.sections.push_back(std::move(s));
  }
  return layout;
}

void ExpectNear(const CVTFloatRect& a, const CVTFloatRect& b) {
  EXPECT_NEAR(a.left, b.left, 1e-3);
  EXPECT_NEAR(a.right, b.right, 1e-3);
  EXPECT_NEAR(a.top, b.top, 1e-3);
  EXPECT_NEAR(a.bottom, b.bottom, 1e-3);
}

// Counts are asserted before each loop so the element comparisons never index past the shorter
// side.
void ExpectSameLayout(const Layout& part, const Layout& all) {
  ExpectNear(part.content, all.content);
  ASSERT_EQ(part.sections.size(), all.sections.size());
  for (size_t s = 0; s < part.sections.size(); ++s) {
    SCOPED_TRACE(s);
    const Layout::Section& a = part.sections[s];
    const Layout::Section& b = all.sections[s];
    ExpectNear(a.rect, b.rect);
    EXPECT_EQ(a.line_count, b.line_count);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (size_t l = 0; l < a.lines.size(); ++l) {
      EXPECT_EQ(a.lines[l].place, b.lines[l].place);
      EXPECT_EQ(a.lines[l].info.begin_word, b.lines[l].info.begin_word);
      EXPECT_EQ(a.lines[l].info.end_word, b.lines[l].info.end_word);
      EXPECT_NEAR(a.lines[l].info.x, b.lines[l].info.x, 1e-3);
      EXPECT_NEAR(a.lines[l].info.y, b.lines[l].info.y, 1e-3);
    }
    ASSERT_EQ(a.words.size(), b.words.size());
    for (size_t w = 0; w < a.words.size(); ++w) {
      EXPECT_NEAR(a.words[w].x, b.words[w].x, 1e-3);
      EXPECT_NEAR(a.words[w].y, b.words[w].y, 1e-3);
      EXPECT_EQ(a.words[w].rotated, b.words[w].rotated);
    }
  }
}

class RandomEditTest : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  // The seed fixes the whole configuration and edit sequence, so a failing seed replays exactly.
  // Wrapping is on in three runs of four, vertical writing in one of three, and the extent of 0 to
  // 55 is set along the line direction, where 0 leaves no room to wrap. Extent and section props
  // come before Initialize, and the first RearrangeAll lays out the empty text.
  void SetUp() override {
    EngineTest::SetUp();
    rng_.seed(static_cast<uint32_t>(GetParam()));
    vt.auto_wrap = Pick(4) != 0 ? 1 : 0;
    vt.vertical = Pick(3) == 0 ? 1 : 0;
    if (vt.vertical && Pick(2)) provider.vertical_fonts = {0, 1};
    vt.alignment = Pick(3);
    const float extent = static_cast<float>(Pick(12)) * 5.0f;  // 0 to 55
    if (vt.vertical) {
      SetHeight(extent);
    } else {
      SetWidth(extent);
    }
    // Leading 0 to 2, indent 0, alignment 0 to 2.
    const CVTSecProps sec(static_cast<float>(Pick(3)), 0, Pick(3));
    vt.Initialize(&sec, nullptr);
    vt.RearrangeAll();
  }

  // n must be positive; the modulo gives 0 to n - 1.
  int32_t Pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }

  char16_t RandomChar() {
    static const char16_t kChars[] = u"aaabbcde   ,.(1$\u4E00\u4E01\u3002\u00E9";
    // std::size counts the literal's terminating null, so the - 1 keeps it from being picked;
    // repeated entries make those characters likelier.
    return kChars[Pick(static_cast<int32_t>(std::size(kChars)) - 1)];
  }

  CVTWordProps RandomProps() {
    // Font 0 or 1, size 20 in one case of four, and a script of 1 or 2 in one of six.
    CVTWordProps props(Pick(2), Pick(4) == 0 ? 20.0f : 10.0f);
    props.script = Pick(6) == 0 ? 1 + Pick(2) : 0;
    return props;
  }

  // One random operation on both the engine and the model.
  void Step() {
    const int32_t total = model_.Total();
    // Any flat index from 0 to the total, the end included.
    const int32_t index = Pick(total + 1);
    const CVTWordPlace place = vt.WordIndexToWordPlace(index);
    CVTWordRange touched;
    // With no text only the insertions and breaks (rolls below 58) are drawn, since there is
    // nothing to delete.
    const int32_t roll = Pick(total > 0 ? 100 : 58);
    if (roll < 25) {  // a run of characters, as when text is typed in or pasted
      CVTWordPlace at = place;
      for (int32_t k = 0, count = 1 + Pick(8); k < count; ++k) {
        const CVTWordProps props = RandomProps();
        const char16_t c = RandomChar();
        // InsertWord answers the place after the new character, so the next one goes behind it
        // while the model index advances with k.
        at = vt.InsertWord(at, c, 0, &props);
        model_.Insert(index + k, c);
      }
      touched = CVTWordRange(place, at);
    } else if (roll < 50) {
      const CVTWordProps props = RandomProps();
      const char16_t c = RandomChar();
      touched = CVTWordRange(place, vt.InsertWord(place, c, 0, &props));
      model_.Insert(index, c);
    } else if (roll < 58) {
      // InsertSection answers the start of the new section, so touched spans the break.
      touched = CVTWordRange(place, vt.InsertSection(place, nullptr, nullptr));
      model_.Break(index);
    } else if (roll < 72) {
      // BackspaceWord answers the place before the removed item; at index 0 nothing is removed, so
      // the model is left alone.
      touched = CVTWordRange(vt.BackspaceWord(place), place);
      if (index > 0) model_.Remove(index - 1);
    } else if (roll < 86) {
      // At index == total nothing follows the place, so the model is not changed.
      touched = CVTWordRange(vt.DeleteWord(place), place);
      if (index < total) model_.Remove(index);
    } else {
      // Up to 6 items after the index, clamped to the end; DeleteWords answers the begin place,
      // and each model removal at the same index takes the next item as the rest shift left, last
      // - index times.
      const int32_t last = std::min(total, index + Pick(7));
      const CVTWordRange range(place, vt.WordIndexToWordPlace(last));
      const CVTWordPlace begin = vt.DeleteWords(range);
      touched = CVTWordRange(begin, begin);
      for (int32_t i = last; i > index; --i) model_.Remove(index);
    }
    // Only the touched range is rearranged, as the edit control does; Check compares the result
    // with a full rearrange.
    vt.RearrangePart(touched);
  }

  // The text and layout after every step; indices and hit tests, which
  // cost a walk of the whole text, after every `thorough` one.
  void Check(bool thorough) {
    ASSERT_EQ(TextOf(vt), model_.Text());
    const int32_t total = model_.Total();
    ASSERT_EQ(vt.GetTotalWords(), total);

    // After this the engine holds the full layout, so the line and hit checks below run on that.
    const Layout part = Capture(vt);
    vt.RearrangeAll();
    ExpectSameLayout(part, Capture(vt));

    CheckLines();
    if (!thorough) return;
    for (int32_t i = 0; i <= total; ++i) {
      const CVTWordPlace place = vt.WordIndexToWordPlace(i);
      ASSERT_EQ(vt.WordPlaceToWordIndex(place), i) << i;
      auto [s, at] = model_.Locate(i);
      EXPECT_EQ(place.section, static_cast<int32_t>(s));
      // Word -1 is the place before a section's first character, so offset at is word at - 1.
      EXPECT_EQ(place.word, static_cast<int32_t>(at) - 1);
    }
    if (!vt.vertical || !provider.vertical_fonts.empty()) CheckHitTests();
  }

  // Each section's lines must cover its words in order with no gap or overlap; an empty section
  // has one line from -1 to -1 with no words.
  void CheckLines() {
    const CVTFloatRect& plate = vt.GetPlateRect();
    const float avail = vt.vertical ? plate.top - plate.bottom : plate.right - plate.left;
    for (int32_t s = 0; s < vt.GetSections().GetSize(); ++s) {
      const CSection& section = *vt.GetSection(s);
      const int32_t n = section.GetWordCount();
      ASSERT_GE(section.lines.GetSize(), 1);
      EXPECT_EQ(section.info.line_count, section.lines.GetSize());
      int32_t next = n == 0 ? -1 : 0;
      for (int32_t l = 0; l < section.lines.GetSize(); ++l) {
        const CVTLineInfo& line = section.lines.GetAt(l)->info;
        EXPECT_EQ(line.begin_word, next);
        EXPECT_GE(line.end_word, n == 0 ? -1 : line.begin_word);
        EXPECT_EQ(line.total_words, n == 0 ? 0 : line.end_word - line.begin_word + 1);
        next = line.end_word + 1;
        // A wrapped line may exceed the extent only when it holds a single word, which cannot be
        // split.
        if (vt.auto_wrap && avail > 0 && line.total_words > 1) {
          EXPECT_LE(line.width, avail + 1e-3f);
        }
      }
      EXPECT_EQ(next, n == 0 ? 0 : n);
      // Without wrapping, or with no room, every section stays on one line.
      if (!vt.auto_wrap || avail <= 0) {
        EXPECT_EQ(section.lines.GetSize(), 1);
      }
    }
  }

  // Just after each word's centre the search answers the place behind it,
  // just before, the place in front of it.
  void CheckHitTests() {
    IPDF_VariableText_Iterator& it = Iterator();
    for (int32_t s = 0; s < vt.GetSections().GetSize(); ++s) {
      const CSection& section = *vt.GetSection(s);
      for (int32_t l = 0; l < section.lines.GetSize(); ++l) {
        const CVTLineInfo& info = section.lines.GetAt(l)->info;
        // The iterator is set on the line start to read the line's baseline point.
        it.SetAt(CVTWordPlace(s, l, -1));
        CVTLine line;
        ASSERT_EQ(it.GetLine(line), 1);
        // w >= 0 skips empty lines, whose begin_word is -1.
        for (int32_t w = info.begin_word; w >= 0 && w <= info.end_word; ++w) {
          it.SetAt(CVTWordPlace(s, l, w));
          CVTWord word;
          ASSERT_EQ(it.GetWord(word), 1);
          // In front of a word lies the previous word, or the line start for a line's first word.
          const CVTWordPlace before(s, l, w == info.begin_word ? -1 : w - 1);
          const CVTWordPlace after(s, l, w);
          if (vt.vertical) {
            // Down a vertical line y decreases, so a point just above the centre lies before the
            // word.
            const float centre = word.box.top - (word.box.top - word.box.bottom) * 0.5f;
            EXPECT_EQ(vt.SearchWordPlace(CVTPoint{line.point.x, centre + 0.01f}), before);
            EXPECT_EQ(vt.SearchWordPlace(CVTPoint{line.point.x, centre - 0.01f}), after);
          } else {
            const float centre = (word.box.left + word.box.right) * 0.5f;
            EXPECT_EQ(vt.SearchWordPlace(CVTPoint{centre - 0.01f, line.point.y}), before);
            EXPECT_EQ(vt.SearchWordPlace(CVTPoint{centre + 0.01f, line.point.y}), after);
            // The line below, at the same position along the line, is where
            // a search on that line's baseline lands.
            CVTLine below;
            // The iterator sits on the word, so it goes back to the line start before stepping to
            // the next line; the next word resets it with SetAt.
            it.SetAt(CVTWordPlace(s, l, -1));
            if (it.NextLine() && it.GetLine(below)) {
              EXPECT_EQ(vt.GetPlaceBelow(after, CVTPoint{centre, line.point.y}),
                        vt.SearchWordPlace(CVTPoint{centre, below.point.y}));
            }
          }
        }
      }
    }
  }

  // Seeded in SetUp from the test parameter.
  std::mt19937 rng_;
  Model model_;
};

TEST_P(RandomEditTest, AgreesWithTheModel) {
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    Step();
    // The full index walk and the hit tests run only on steps 3, 7, 11 and so on.
    Check(step % 4 == 3);
    // Stops at the first failure, since later steps would only build on a state that has left the
    // model.
    if (HasFatalFailure() || HasFailure()) return;
  }
}

// The range end is excluded: seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest, ::testing::Range(1, 41));

}  // namespace
}  // namespace testing
}  // namespace pagewright
