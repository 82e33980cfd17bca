// The edit provider over a font map and a host of our own whose fonts answer
// from small tables: the width fallbacks, the character-code lookup and a new
// provider at every font map.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "pagewright/host/host_binding.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/text/edit_provider.h"
#include "pagewright/text/text_edit.h"

namespace pagewright {
namespace testing {
namespace {

// The catalogue's pair of every operation, by name.
#define ZPD_PAIR_OF(name, category, selector, signature) \
  constexpr uint32_t k##name##Pair = (category) * 1000u + (selector);
// Tests CEdit_Provider and LookUpFontCharCode against a host faked in this file. FakeGet answers
// each host operation's pair with a fake that reads a FakeFont through the font handle itself.
// TableFontMap hands those FakeFont pointers out by index, and the fixture binds the fake accessor
// in SetUp and unbinds it in TearDown. Counters in FakeHostState show how often widths were asked
// and how many character maps were made and freed. The cases cover the width fallbacks, metrics of
// missing fonts, the order of code lookups, answers kept per font, and the provider CTextEdit
// builds on each SetFontMap.
ZPD_HOST_OPERATIONS(ZPD_PAIR_OF)
#undef ZPD_PAIR_OF

struct FakeFont {
  std::map<uint32_t, int32_t> table_widths;     // HostFontGetCharWidth
  std::map<uint32_t, int32_t> measured_widths;  // HostFontMeasureText of the encoded byte
  std::map<uint32_t, int32_t> box_widths;       // HostFontGetCharBBox
  std::map<uint32_t, uint32_t> mapped_codes;    // HostFontMapCharCode
  std::map<uint32_t, uint32_t> charmap_glyphs;  // HostCharMapToGlyph; no map when empty
  int uses_char_map = 0;
  int vertical = 0;
  // Metrics are in thousandths; the descent stays negative, as the provider passes it on.
  int32_t ascent = 900;
  int32_t descent = -300;
};

// The fakes are plain functions with no context, so their counters live in one static instance
// that SetUp resets.
struct FakeHostState {
  int32_t width_calls = 0;
  int32_t maps_made = 0;
  int32_t maps_released = 0;
};
FakeHostState& State() {
  static FakeHostState state;
  return state;
}

FakeFont* Of(ZPD_Font font) { return reinterpret_cast<FakeFont*>(font); }
// A missing key gives a value-initialised result, 0, so an unlisted character has width, code and
// glyph 0.
template <class Map>
auto Find(const Map& map, uint32_t key) {
  auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// Counted so a test can see whether the provider asked the host again or used a kept answer.
int32_t FakeGetCharWidth(ZPD_Font font, uint32_t code) {
  ++State().width_calls;
  return Find(Of(font)->table_widths, code);
}
// Writes the code as two bytes, high first, whatever the font: 'b' becomes 0x00 then 0x62.
int32_t FakeEncode(ZPD_Font, char* buffer, uint32_t code) {
  buffer[0] = static_cast<char>(code >> 8);
  buffer[1] = static_cast<char>(code);
  return 2;
}
// Reverses FakeEncode; any length but 2 measures 0.
int32_t FakeMeasure(ZPD_Font font, const char* bytes, int32_t length) {
  if (length != 2) return 0;
  const uint32_t code = (static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]);
  return Find(Of(font)->measured_widths, code);
}
// The box runs from 10 to 10 plus the listed width, so right minus left is exactly that width, or
// 0 when none is listed.
HostFontBox* FakeCharBox(ZPD_Font font, uint32_t code, HostFontBox* out) {
  *out = HostFontBox{10, 700, 10 + Find(Of(font)->box_widths, code), -10};
  return out;
}
int FakeUsesCharMap(ZPD_Font font) { return Of(font)->uses_char_map; }
uint32_t FakeMapCharCode(ZPD_Font font, uint32_t unicode) { return Find(Of(font)->mapped_codes, unicode); }
// A font without glyph entries gives no map; otherwise the font pointer itself serves as the map
// handle, and each one made is counted.
ZPD_CharMap FakeCharMapNew(ZPD_Font font) {
  if (Of(font)->charmap_glyphs.empty()) return nullptr;
  ++State().maps_made;
  return reinterpret_cast<ZPD_CharMap>(font);
}
uint32_t FakeCharMapToGlyph(ZPD_CharMap map, uint32_t unicode) {
  return Find(reinterpret_cast<FakeFont*>(map)->charmap_glyphs, unicode);
}
void FakeCharMapRelease(ZPD_CharMap) { ++State().maps_released; }
int32_t FakeAscent(ZPD_Font font) { return Of(font)->ascent; }
int32_t FakeDescent(ZPD_Font font) { return Of(font)->descent; }
int FakeVertical(ZPD_Font font) { return Of(font)->vertical; }

// Erases the signature; whoever calls it must cast back to the matching function type.
template <class F>
HostFunction Fn(F* f) {
  return reinterpret_cast<HostFunction>(f);
}

// Builds the same key as ZPD_PAIR_OF, category times 1000 plus selector (category 3, selector 12
// gives 3012), and returns null for every operation not faked here.
HostFunction FakeGet(uint32_t category, uint32_t selector, ZPD_PlugIn) {
  switch (category * 1000u + selector) {
    case kHostFontGetCharWidthPair:
      return Fn(&FakeGetCharWidth);
    case kHostFontEncodeCharCodePair:
      return Fn(&FakeEncode);
    case kHostFontMeasureTextPair:
      return Fn(&FakeMeasure);
    case kHostFontGetCharBBoxPair:
      return Fn(&FakeCharBox);
    case kHostFontUsesCharMapPair:
      return Fn(&FakeUsesCharMap);
    case kHostFontMapCharCodePair:
      return Fn(&FakeMapCharCode);
    case kHostCharMapNewPair:
      return Fn(&FakeCharMapNew);
    case kHostCharMapToGlyphPair:
      return Fn(&FakeCharMapToGlyph);
    case kHostCharMapReleasePair:
      return Fn(&FakeCharMapRelease);
    case kHostFontGetAscentPair:
      return Fn(&FakeAscent);
    case kHostFontGetDescentPair:
      return Fn(&FakeDescent);
    case kHostFontEncodingIsVerticalPair:
      return Fn(&FakeVertical);
    default:
      return nullptr;
  }
}

// Index i is fonts[i]; characters the map cannot code answer -1.
class TableFontMap : public IEditFontMap {
 public:
  // Indexes outside the vector give a null font.
  ZPD_Font GetFont(int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(fonts.size()) ? reinterpret_cast<ZPD_Font>(fonts[index])
                                                                     : nullptr;
  }
  std::string GetFontAlias(int32_t) override { return std::string(); }
  // A negative index maps to font 0.
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t index) override { return index < 0 ? 0 : index; }
  // '?' stands for a character the map cannot code.
  int32_t CharCodeFromUnicode(int32_t, char32_t word) override { return word == u'?' ? -1 : word; }
  int32_t CharSetFromUnicode(char16_t, int32_t charset) override { return charset; }
  int32_t IsSameFamily(int32_t a, int32_t b) override { return a == b; }

  std::vector<FakeFont*> fonts;
};

class EditProviderTest : public ::testing::Test {
 protected:
  // Counters start at zero for each test, and host calls go to FakeGet; font 0 is simple and font
  // 1 composite.
  void SetUp() override {
    State() = FakeHostState();
    host::BindHost(&accessor_, nullptr);
    map.fonts = {&simple, &composite};
  }
  // Unbinding keeps later tests from reaching an accessor that dies with this fixture.
  void TearDown() override { host::BindHost(nullptr, nullptr); }

  FakeFont simple;
  FakeFont composite;
  TableFontMap map;
  // Built after map, which it points at, since members are constructed in declaration order.
  CEdit_Provider provider{&map};

 private:
  const HostAccessor accessor_{sizeof(HostAccessor), &FakeGet};
};

// a has a table width; b falls to the measured text; c's measured width is also 0, so the box
// gives 480; d has nothing and gives 0.
TEST_F(EditProviderTest, WidthFallsBackToTheMeasuredTextThenTheGlyphBox) {
  simple.table_widths = {{'a', 556}, {'b', 0}, {'c', 0}, {'d', 0}};
  simple.measured_widths = {{'b', 611}, {'c', 0}};
  simple.box_widths = {{'c', 480}};
  struct Case {
    char16_t word;
    int32_t width;
  };
  for (const Case& c : {Case{u'a', 556}, Case{u'b', 611}, Case{u'c', 480}, Case{u'd', 0}}) {
    SCOPED_TRACE(static_cast<char>(c.word));
    EXPECT_EQ(provider.GetCharWidth(0, c.word, 0), c.width);
  }
}

TEST_F(EditProviderTest, UncodedCharactersAndMissingFontsAreZero) {
  simple.table_widths = {{'?', 999}};
  EXPECT_EQ(provider.GetCharWidth(0, u'?', 0), 0);  // the map gives code -1
  // A character without a code never reaches the host.
  EXPECT_EQ(State().width_calls, 0);
  EXPECT_EQ(provider.GetCharWidth(5, u'a', 0), 0);
  EXPECT_EQ(provider.GetCharWidth(-1, u'a', 0), 0);
  EXPECT_EQ(provider.GetTypeAscent(5), 0);
  EXPECT_EQ(provider.GetTypeDescent(5), 0);
  EXPECT_EQ(provider.IsVerticalFont(5), 0);
  EXPECT_EQ(provider.GetTypeAscent(0), 900);
  EXPECT_EQ(provider.GetTypeDescent(0), -300);  // as it comes, negative
  composite.vertical = 1;
  EXPECT_EQ(provider.IsVerticalFont(1), 1);
  EXPECT_EQ(provider.GetDefaultFontIndex(), 0);
  // Index -1 goes to the map, which answers 0.
  EXPECT_EQ(provider.GetWordFontIndex(u'x', 0, -1), 0);
  EXPECT_EQ(provider.IsLatinWord(u'\''), 1);
  EXPECT_EQ(provider.IsLatinWord(u'1'), 0);
}

// 0x4E00 is coded by the host's mapping alone; the host answers 0 for 0x4E01, so a character map
// is made and freed; 0x4E02 has neither and stands for itself.
TEST_F(EditProviderTest, FontsWithACharacterMapLookTheCodeUp) {
  composite.uses_char_map = 1;
  composite.mapped_codes = {{0x4E00, 77}};
  composite.charmap_glyphs = {{0x4E01, 88}};
  composite.table_widths = {{77, 1000}, {88, 900}, {0x4E02, 123}};
  // The host's own mapping first, then the character map (freed again), and
  // without either the character itself.
  EXPECT_EQ(LookUpFontCharCode(reinterpret_cast<ZPD_Font>(&composite), 0x4E00), 77);
  EXPECT_EQ(State().maps_made, 0);
  EXPECT_EQ(LookUpFontCharCode(reinterpret_cast<ZPD_Font>(&composite), 0x4E01), 88);
  EXPECT_EQ(State().maps_made, 1);
  EXPECT_EQ(State().maps_released, 1);
  // Widths are asked at the looked-up code: 77 and 88 carry 1000 and 900.
  EXPECT_EQ(provider.GetCharWidth(1, 0x4E00, 0), 1000);
  EXPECT_EQ(provider.GetCharWidth(1, 0x4E01, 0), 900);
  EXPECT_EQ(provider.GetCharWidth(1, 0x4E02, 0), 123);
  EXPECT_EQ(State().maps_made, State().maps_released);
  // A font without a character map answers the host's first code.
  simple.mapped_codes = {{0xE9, 0xFFFFFFFFu}};
  EXPECT_EQ(LookUpFontCharCode(reinterpret_cast<ZPD_Font>(&simple), 0xE9), -1);
}

TEST_F(EditProviderTest, KeptAnswersFollowTheFontTheMapGives) {
  simple.table_widths = {{'a', 500}};
  composite.table_widths = {{'a', 700}};
  composite.ascent = 1000;
  EXPECT_EQ(provider.GetCharWidth(0, u'a', 0), 500);
  EXPECT_EQ(provider.GetCharWidth(0, u'a', 0), 500);
  EXPECT_EQ(State().width_calls, 1);  // asked once
  EXPECT_EQ(provider.GetTypeAscent(0), 900);
  // The map now gives another font for the index: its answers, not the kept ones.
  map.fonts[0] = &composite;
  EXPECT_EQ(provider.GetCharWidth(0, u'a', 0), 700);
  EXPECT_EQ(provider.GetTypeAscent(0), 1000);
  // An index without a font keeps nothing: once the map has one, it counts.
  EXPECT_EQ(provider.GetCharWidth(2, u'a', 0), 0);
  map.fonts.push_back(&simple);
  EXPECT_EQ(provider.GetCharWidth(2, u'a', 0), 500);
}

TEST_F(EditProviderTest, EverySetFontMapMakesANewProvider) {
  CTextEdit edit;
  // A new edit has no map.
  EXPECT_EQ(edit.GetFontMap(), nullptr);
  edit.SetFontMap(&map);
  const IPDF_VariableText_Provider* first = edit.GetVariableText()->GetProvider();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(edit.GetFontMap(), &map);
  TableFontMap other;
  other.fonts = {&composite};
  edit.SetFontMap(&other);
  EXPECT_EQ(edit.GetFontMap(), &other);
  EXPECT_NE(edit.GetVariableText()->GetProvider(), nullptr);
  // The engine measures through the new map's fonts (a character the font
  // has a code for: one it has none for is left out and takes no room).
  composite.table_widths = {{'w', 700}};
  composite.mapped_codes = {{'w', 'w'}};
  edit.SetFontSize(10, 0);
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  edit.Initialize(nullptr, nullptr);
  edit.InsertWord(u'w', 0, nullptr, 1);
  CVTPoint head, foot;
  edit.GetCaretPoints(&head, &foot);
  // 700 thousandths of size 10 is 7, so the caret sits after the one word.
  EXPECT_FLOAT_EQ(head.x, 7);
  EXPECT_FLOAT_EQ(head.y - foot.y, 12);  // (900 + 300) thousandths of 10
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
