// A provider double with fixed metrics and an engine set up over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pagewright/text/iterator.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {

inline void PrintTo(const CVTWordPlace& place, std::ostream* out) {
  *out << "(" << place.section << ", " << place.line << ", " << place.word << ")";
}

namespace testing {

// Every character is 500 thousandths wide unless set otherwise; ascent 800,
// descent -200. Font indices answer themselves (-1 becomes the default 0);
// the fonts in `vertical_fonts` are vertical.
class FixedProvider : public IPDF_VariableText_Provider {
 public:
  int32_t GetCharWidth(int32_t font_index, char32_t word, int32_t) override {
    ++width_calls;
    measured.insert(word);
    last_width_font = font_index;
    auto it = widths.find(word);
    return it == widths.end() ? 500 : it->second;
  }
  int32_t GetTypeAscent(int32_t) override { return ascent; }
  int32_t GetTypeDescent(int32_t) override { return descent; }
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t font_index) override {
    return font_index < 0 ? 0 : font_index;
  }
  int32_t IsLatinWord(char16_t word) override { return IsLatinWordChar(word) ? 1 : 0; }
  int32_t GetDefaultFontIndex() override { return 0; }
  int32_t IsVerticalFont(int32_t font_index) override { return vertical_fonts.count(font_index) ? 1 : 0; }

  std::map<char32_t, int32_t> widths;
  std::set<int32_t> vertical_fonts;
  int32_t ascent = 800;
  int32_t descent = -200;
  int64_t width_calls = 0;
  int32_t last_width_font = -2;
  std::set<char32_t> measured;
};

// Text with "\r\n" between sections (a lone '\n' or '\r' also breaks),
// appended behind the last word whether or not the text is laid out.
inline void AppendText(CPDF_VariableText& vt, const std::u16string& text, const CVTWordProps* props = nullptr) {
  const int32_t last = vt.GetSections().GetSize() - 1;
  CVTWordPlace place(last, 0, last >= 0 ? vt.GetSection(last)->GetWordCount() - 1 : -1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      place = vt.InsertSection(place, nullptr, nullptr);
    } else {
      place = vt.InsertWord(place, c, 0, props);
    }
  }
}

// The text as the sections hold it, "\r\n" between sections.
inline std::u16string TextOf(const CPDF_VariableText& vt) {
  std::u16string text;
  const auto& sections = vt.GetSections().items();
  for (size_t s = 0; s < sections.size(); ++s) {
    if (s > 0) text += u"\r\n";
    for (const auto& word : sections[s]->words.items()) text += word->character;
  }
  return text;
}

// The lines of a section as "begin-end" pairs.
inline std::vector<std::pair<int32_t, int32_t>> LinesOf(const CPDF_VariableText& vt, int32_t section) {
  std::vector<std::pair<int32_t, int32_t>> lines;
  const CSection* found = vt.GetSection(section);
  for (int32_t l = 0; found && l < found->lines.GetSize(); ++l) {
    lines.emplace_back(found->lines.GetAt(l)->info.begin_word, found->lines.GetAt(l)->info.end_word);
  }
  return lines;
}

// An engine over the fixed provider at font size 10: every character 5 wide,
// ascent 8, descent -2. Multi-line, plate 0 wide until a test sets it.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt.SetProvider(&provider);
    vt.font_size = 10;
    vt.multi_line = 1;
  }
  // Plate of the given extent along the lines, as the text module gives it.
  void SetWidth(float width) { vt.SetPlateRect(CVTFloatRect{0, width, 0, 0}); }
  void SetHeight(float height) { vt.SetPlateRect(CVTFloatRect{0, 0, 0, -height}); }
  void Load(const std::u16string& text) {
    vt.Initialize(nullptr, nullptr);
    AppendText(vt, text);
    vt.RearrangeAll();
  }
  IPDF_VariableText_Iterator& Iterator() { return *vt.GetIterator(); }

  FixedProvider provider;
  CPDF_VariableText vt;
};

}  // namespace testing
}  // namespace pagewright
