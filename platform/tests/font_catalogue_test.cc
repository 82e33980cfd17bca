/*
 * Checks FontCatalogue against the fonts installed on the machine, and against a catalogue built
 * by hand. The system tests compare the charsets the catalogue enumerates, and the faces it says
 * show a character, with what the fontconfig helpers FcListCovers and FcListShows report, in both
 * directions. The last test starts from an empty catalogue and drives AddFace, RemoveFace, memory
 * faces, fallbacks and the callback protocol of Enumerate. Enumerate's callback answers true to go
 * on, and a false answer both stops it and becomes its result.
 */
#include "platform/font_catalogue.h"
#include "platform/tests/fc_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "platform/unicode.h"

namespace platform {
namespace {


// Gathers every charset Enumerate reports for one face, with kCharsetDefault asking for all of
// them. The set folds repeats, and a face the catalogue does not know gives an empty set.
std::set<uint8_t> CharsetsOf(const FontCatalogue& catalogue, const std::u16string& face) {
  std::set<uint8_t> charsets;
  catalogue.Enumerate(face, kCharsetDefault, [&](const EnumeratedFont& font) {
    charsets.insert(font.charset);
    return true;
  });
  return charsets;
}

// Each family must be installed. For each charset in kCharsetLanguages, the catalogue must list it
// exactly when fontconfig says the family covers that charset's language, so charsets that are
// missing and charsets that are extra both fail.
TEST(FontCatalogue, DebianFacesCoverWhatFontconfigListsFor) {
  const FontCatalogue& catalogue = FontCatalogue::System();
  for (const char* family : {"Liberation Sans", "Liberation Mono", "DejaVu Sans", "DejaVu Serif",
                             "WenQuanYi Micro Hei", "Nimbus Sans", "URW Gothic"}) {
    SCOPED_TRACE(family);
    const std::set<uint8_t> charsets = CharsetsOf(catalogue, Utf16FromUtf8(family));
    ASSERT_FALSE(charsets.empty()) << "not installed";
    for (const CharsetLanguage& entry : kCharsetLanguages) {
      EXPECT_EQ(charsets.count(entry.charset) != 0, testing::FcListCovers(family, entry.language)) << entry.language;
    }
  }
}

// Windows names are looked up without regard to case, as "courier new" shows, and enumerate the
// same charsets as the Debian face they stand on.
TEST(FontCatalogue, WindowsNamesStandOnTheirDebianFaces) {
  const FontCatalogue& catalogue = FontCatalogue::System();
  EXPECT_EQ(CharsetsOf(catalogue, u"Arial"), CharsetsOf(catalogue, u"Liberation Sans"));
  EXPECT_EQ(CharsetsOf(catalogue, u"courier new"), CharsetsOf(catalogue, u"Liberation Mono"));
  EXPECT_EQ(CharsetsOf(catalogue, u"Tahoma"), CharsetsOf(catalogue, u"DejaVu Sans"));
  for (const WindowsFontName& entry : kWindowsFontNames) {
    // Entries with charset 0, which is ANSI (it enumerates as "/0" in the last test), are skipped.
    // Every other entry must give its own charset plus ANSI and nothing more.
    if (entry.charset == 0) continue;
    SCOPED_TRACE(Utf8FromUtf16(entry.name));
    EXPECT_EQ(CharsetsOf(catalogue, entry.name), (std::set<uint8_t>{entry.charset, kCharsetAnsi}));
    // The vertical forms of a CJK face are enumerated under its "@" name.
    EXPECT_EQ(CharsetsOf(catalogue, u"@" + std::u16string(entry.name)),
              (std::set<uint8_t>{entry.charset, kCharsetAnsi}));
  }
  // Only faces with vertical forms answer to an "@" name: Arial has none, but WenQuanYi Micro Hei
  // does.
  EXPECT_TRUE(CharsetsOf(catalogue, u"@Arial").empty());
  EXPECT_FALSE(CharsetsOf(catalogue, u"@WenQuanYi Micro Hei").empty());
  // FindFace returns null for an unknown face, so the ASSERT stops the test before the pointer is
  // dereferenced.
  ASSERT_NE(catalogue.FindFace(u"Arial"), nullptr);
  EXPECT_EQ(catalogue.FindFace(u"Arial")->type, FontType::TrueType);
  ASSERT_NE(catalogue.FindFace(u"Nimbus Sans"), nullptr);
  EXPECT_EQ(catalogue.FindFace(u"Nimbus Sans")->type, FontType::Device);
  EXPECT_EQ(catalogue.FallbackFace(kCharsetShiftJis), u"MS Gothic");
  EXPECT_EQ(catalogue.FallbackFace(kCharsetRussian), u"Arial");
}

TEST(FontCatalogue, FacesShowingACharacterAreThoseFontconfigFindsItIn) {
  FontCatalogue catalogue;
  catalogue.LoadSystemFaces();
  // U+1D465 MATHEMATICAL ITALIC SMALL X, U+1F600 an emoji, U+20000 a CJK
  // ideograph of extension B (in no face here).
  for (const char32_t character : {char32_t{0x1D465}, char32_t{0x1F600}, char32_t{0x20000}}) {
    SCOPED_TRACE(static_cast<unsigned>(character));
    // The second argument caps how many names come back, as the check with 1 below shows.
    const std::vector<std::u16string> faces = catalogue.FacesShowing(character, 64);
    for (const std::u16string& face : faces) EXPECT_TRUE(testing::FcListShows(Utf8FromUtf16(face), character));
    // Checks both ways for three known families: listed exactly when fontconfig says the family
    // shows the character.
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"}) {
      const bool listed = std::find(faces.begin(), faces.end(), Utf16FromUtf8(family)) != faces.end();
      EXPECT_EQ(listed, testing::FcListShows(family, character)) << family;
    }
  }
  EXPECT_TRUE(catalogue.FacesShowing(0x20000, 64).empty());
  EXPECT_EQ(catalogue.FacesShowing(0x1F600, 1).size(), 1u);
  // One file is offered once, under its first name, whatever Windows names
  // stand on it; a face taken away is offered no longer.
  const std::vector<std::u16string> emoji = catalogue.FacesShowing(0x1F600, 64);
  // Tahoma stands on the DejaVu Sans file, so it must not appear here beside that face.
  EXPECT_EQ(std::count(emoji.begin(), emoji.end(), u"Tahoma"), 0);
  // Asks the catalogue again on each call, so the check after RemoveFace sees the removal.
  const auto serif = [&] {
    const std::vector<std::u16string> faces = catalogue.FacesShowing(0x1D465, 64);
    return std::find(faces.begin(), faces.end(), u"DejaVu Serif") != faces.end();
  };
  EXPECT_TRUE(serif());
  // A glyph only bold files have comes with its face named in that style.
  const std::vector<std::u16string> bold = catalogue.FacesShowing(0x1D7CA, 64);
  // The name carries the style after a comma, "DejaVu Serif,Bold".
  EXPECT_NE(std::find(bold.begin(), bold.end(), u"DejaVu Serif,Bold"), bold.end());
  for (const std::u16string& face : bold) EXPECT_TRUE(testing::FcListShows(Utf8FromUtf16(face), 0x1D7CA));
  catalogue.RemoveFace(u"DejaVu Serif");
  EXPECT_FALSE(serif());
}

// Builds a FontFace from name, charsets and type, leaving its other fields at their defaults.
FontFace Face(const std::u16string& name, std::vector<uint8_t> charsets, FontType type) {
  FontFace face;
  face.name = name;
  face.charsets = std::move(charsets);
  face.type = type;
  return face;
}

TEST(FontCatalogue, TestsSetFacesFallbacksAndMemoryFaces) {
  FontCatalogue catalogue;
  catalogue.AddFace(Face(u"Alpha", {kCharsetAnsi, kCharsetGreek}, FontType::TrueType));
  catalogue.AddFace(Face(u"Beta", {kCharsetHangul}, FontType::Raster));
  std::vector<std::u16string> seen;
  const auto record = [&](const EnumeratedFont& font) {
    seen.push_back(font.face + u"/" + Utf16FromUtf8(std::to_string(font.charset)));
    return true;
  };
  // An empty face name enumerates every face in the order added, one report per charset. Beta's
  // Hangul charset also gives an "@Beta" entry. The result is 1, the callback's last answer
  // (true).
  EXPECT_EQ(catalogue.Enumerate(u"", kCharsetDefault, record), 1);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Alpha/0", u"Alpha/161", u"Beta/129", u"@Beta/129"}));
  seen.clear();
  catalogue.Enumerate(u"", kCharsetGreek, record);
  EXPECT_EQ(seen, std::vector<std::u16string>{u"Alpha/161"});
  // A callback that answers 0 ends the enumeration, and its answer is the result.
  int calls = 0;
  // The first call makes calls 1, so the callback answers false: enumeration stops at once and
  // returns 0.
  EXPECT_EQ(catalogue.Enumerate(u"", kCharsetDefault, [&](const EnumeratedFont&) { return ++calls > 5; }), 0);
  EXPECT_EQ(calls, 1);

  // Removal ignores case, and it reports false once the face is gone.
  EXPECT_TRUE(catalogue.RemoveFace(u"ALPHA"));
  EXPECT_FALSE(catalogue.RemoveFace(u"Alpha"));
  EXPECT_EQ(catalogue.FindFace(u"Alpha"), nullptr);

  // Memory faces are the process's own: found, never enumerated.
  const uintptr_t handle = catalogue.AddMemoryFace(Face(u"Gamma", {kCharsetAnsi}, FontType::TrueType));
  EXPECT_NE(handle, 0u);
  EXPECT_NE(catalogue.FindFace(u"Gamma"), nullptr);
  EXPECT_TRUE(CharsetsOf(catalogue, u"Gamma").empty());
  EXPECT_TRUE(catalogue.RemoveMemoryFace(handle));
  EXPECT_FALSE(catalogue.RemoveMemoryFace(handle));
  EXPECT_EQ(catalogue.FindFace(u"Gamma"), nullptr);

  // With only ANSI's fallback set, Thai's lookup answers Beta. Once Thai has a fallback of its
  // own, that one wins.
  catalogue.SetFallbackFace(kCharsetAnsi, u"Beta");
  EXPECT_EQ(catalogue.FallbackFace(kCharsetThai), u"Beta");
  catalogue.SetFallbackFace(kCharsetThai, u"Alpha");
  EXPECT_EQ(catalogue.FallbackFace(kCharsetThai), u"Alpha");
}

}  // namespace
}  // namespace platform
