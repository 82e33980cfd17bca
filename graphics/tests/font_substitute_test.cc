// The font mapper's choice for PDF font names, its name rules, and the
// installed font files of a provider, checked against fontTools and
// fc-match where an outside reading exists.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/font_mapper.h"
#include "graphics/font_names.h"
#include "graphics/installed_fonts.h"
#include "graphics/tests/font_fixtures.h"
#include "graphics/win32_font_info.h"
#include "platform/font_catalogue.h"
#include "platform/gdi_font.h"
#include "platform/unicode.h"
#include "core/byte_order.h"

namespace {

// fontconfig's fc-match is the oracle of the system font names; under CI its
// absence is an error (scripts/setup installs fontconfig).
#define ZV_REQUIRE_FC_MATCH()                                            \
  do {                                                                   \
    if (!oracle::Run("command -v fc-match >/dev/null")) {                \
      if (std::getenv("CI")) FAIL() << "fc-match is missing";            \
      GTEST_SKIP() << "fc-match is missing";                             \
    }                                                                    \
  } while (false)

// Fixture for the mapper tests: SetUp takes the repository's own font mapper, which the fixture
// never deletes. TearDown runs the base teardown first and then reloads the system catalogue's
// faces, so every test sees the catalogue as the system loads it.
class FontSubstituteTest : public font_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    mapper_ = repository_->GetFontMapper();
  }
  void TearDown() override {
    ModuleTest::TearDown();
    platform::FontCatalogue::System().LoadSystemFaces();
  }

  struct Result {
    FT_Face face;
    ZV_SubstRecord record;
  };
  // Reorders FindSubstitute's arguments so the name comes first and the vertical flag last, all
  // defaulting to zero or false. The record is written through FindSubstitute's last argument, and
  // the returned face is null when nothing is found.
  Result Find(const char* name, uint32_t flags = 0, int32_t weight = 0, int32_t angle = 0, int32_t code_page = 0,
              bool vertical = false) {
    Result r{nullptr, {}};
    r.face = mapper_->FindSubstitute(name, vertical, flags, weight, angle, code_page, &r.record);
    return r;
  }
  // These helpers take a null face and give an empty family or false, so a failed lookup fails its
  // assertion instead of dereferencing null.
  static std::string Family(FT_Face face) { return face && face->family_name ? face->family_name : ""; }
  static bool Bold(FT_Face face) { return face && (face->style_flags & FT_STYLE_FLAG_BOLD); }
  static bool Italic(FT_Face face) { return face && (face->style_flags & FT_STYLE_FLAG_ITALIC); }

  // Borrowed from the repository in SetUp and never freed here.
  CZV_FontMapper* mapper_ = nullptr;
};

// Each Find takes one reference on the face it returns. The test releases every reference it took:
// two for Arial and one for Times.
TEST_F(FontSubstituteTest, StandardNamesThroughAliasesAndSystemFaces) {
  const Result arial = Find("Arial,Bold");
  ASSERT_NE(arial.face, nullptr);
  EXPECT_STREQ(arial.record.family.c_str(), "Arial");
  // Exactly the known-face and not-honoured flags are set, and nothing else.
  EXPECT_EQ(arial.record.flags, uint32_t{ZV_SUBST_KNOWN_FACE | ZV_SUBST_NOT_HONOURED});
  EXPECT_EQ(arial.record.weight, 0) << "the face is bold itself";
  EXPECT_EQ(Family(arial.face), "Liberation Sans");
  EXPECT_TRUE(Bold(arial.face));

  // The bold-italic style in the PostScript-style suffix is parsed off, and the family becomes the
  // spaced alias name.
  const Result times = Find("TimesNewRomanPS-BoldItalicMT");
  EXPECT_STREQ(times.record.family.c_str(), "Times New Roman");
  EXPECT_TRUE(Bold(times.face) && Italic(times.face));
  EXPECT_EQ(times.record.italic_angle, 0);

  // The same request again is served from the face cache.
  const Result again = Find("Arial,Bold");
  EXPECT_EQ(again.face, arial.face);
  // Two references, one for each Find of the same name, on one cached face.
  EXPECT_EQ(repository_->GetFaceReferenceCount(arial.face), 2);
  repository_->ReleaseFace(arial.face);
  repository_->ReleaseFace(arial.face);
  repository_->ReleaseFace(times.face);
}

TEST_F(FontSubstituteTest, WithoutSystemFontsTheBuiltInProgramsServe) {
  // A mapper built straight on the repository, separate from the fixture's mapper. Here the
  // known-face flag is absent and the substitute is a built-in face.
  CZV_FontMapper bare(repository_);
  ZV_SubstRecord record;
  FT_Face face = bare.FindSubstitute("Arial,Bold", false, 0, 0, 0, 0, &record);
  EXPECT_EQ(Family(face), "Nimbus Sans");
  EXPECT_TRUE(Bold(face));
  EXPECT_EQ(record.flags, uint32_t{ZV_SUBST_NOT_HONOURED});
  ZV_SubstRecord unknown;
  // An unknown name with only the serif flag gets the serif substitute at weight 320. This
  // mapper's faces are not released.
  face = bare.FindSubstitute("Foo-Regular", false, ZV_PDFFONT_SERIF, 0, 0, 0, &unknown);
  EXPECT_STREQ(unknown.family.c_str(), "Zelvo Serif");
  EXPECT_EQ(unknown.weight, 320);
}

TEST_F(FontSubstituteTest, SymbolWithAndWithoutTheVerticalFlag) {
  const Result symbol = Find("Symbol");
  EXPECT_STREQ(symbol.record.family.c_str(), "Zelvo Symbol");
  // Charset 2 is what ZV_CodePageToCharset gives for code page 42 in the table checked in
  // NameRules.
  EXPECT_EQ(symbol.record.charset, 2);
  EXPECT_EQ(symbol.record.flags, uint32_t{ZV_SUBST_NOT_HONOURED});
  EXPECT_EQ(Family(symbol.face), "Standard Symbols PS");
  // The vertical request gives a different family and face than the plain one, while ZapfDingbats
  // keeps its family when vertical. Only the vertical Symbol face is released.
  const Result vertical = Find("Symbol", 0, 0, 0, 0, true);
  EXPECT_STRNE(vertical.record.family.c_str(), "Zelvo Symbol");
  EXPECT_NE(vertical.face, symbol.face);
  const Result dingbats = Find("ZapfDingbats", 0, 0, 0, 0, true);
  EXPECT_STREQ(dingbats.record.family.c_str(), "Zelvo Dingbats");
  if (vertical.face) repository_->ReleaseFace(vertical.face);
}

TEST_F(FontSubstituteTest, StyleSplitsAndParses) {
  // A hyphen split: the family is the part before, styled bold italic.
  const Result split = Find("LiberationSans-BoldItalic");
  EXPECT_STREQ(split.record.family.c_str(), "Liberation Sans");
  EXPECT_TRUE(Bold(split.face) && Italic(split.face));
  // Other flags may be set as well; only the known-face bit is checked here.
  EXPECT_EQ(split.record.flags & ZV_SUBST_KNOWN_FACE, uint32_t{ZV_SUBST_KNOWN_FACE});
  // After commas, "Bold" then "Italic" stops the parse: the whole name is
  // the family, which no face has.
  const Result stopped = Find("LiberationSans,Bold,Italic");
  // Family lookup fails, so the sans substitute is used, flagged not-honoured and multiple-master.
  EXPECT_STREQ(stopped.record.family.c_str(), "Zelvo Sans");
  EXPECT_EQ(stopped.record.flags, uint32_t{ZV_SUBST_NOT_HONOURED | ZV_SUBST_MULTIPLE_MASTER});
  const Result bold = Find("LiberationSans,Bold");
  EXPECT_STREQ(bold.record.family.c_str(), "Liberation Sans");
  EXPECT_TRUE(Bold(bold.face));
  // An unknown serif name with a "Regular" suffix: the serif substitute.
  const Result regular = Find("Zqx-Regular", ZV_PDFFONT_SERIF);
  EXPECT_STREQ(regular.record.family.c_str(), "Zelvo Serif");
  EXPECT_EQ(regular.record.weight, 320);
  EXPECT_EQ(regular.record.flags, uint32_t{ZV_SUBST_NOT_HONOURED | ZV_SUBST_MULTIPLE_MASTER});
  EXPECT_EQ(Family(regular.face), "Zelvo Serif");
  // Only the two faces found under known families are released here.
  for (const Result* r : {&split, &bold}) repository_->ReleaseFace(r->face);
}

TEST_F(FontSubstituteTest, JapaneseCodePageItalicAnglesAndCollections) {
  const struct {
    int32_t angle, recorded;
  } angles[] = {{0, -12}, {-3, 0}, {-20, -20}};
  FT_Face first = nullptr;
  for (const auto& a : angles) {
    SCOPED_TRACE(a.angle);
    // Weight 400 counts only because of the weight-valid flag. Code page 932 gives charset 128,
    // per the code-page table in NameRules.
    const Result r = Find("Ryumin-Light", ZV_PDFFONT_WEIGHT_VALID | ZV_PDFFONT_ITALIC, 400, a.angle, 932);
    ASSERT_NE(r.face, nullptr);
    EXPECT_STREQ(r.record.family.c_str(), "MS PMincho");
    EXPECT_EQ(r.record.charset, 128);
    EXPECT_EQ(r.record.cjk_substitute, 1u);
    EXPECT_EQ(r.record.italic_angle, a.recorded);
    EXPECT_EQ(Family(r.face), "WenQuanYi Micro Hei");
    // The collection is cached once; each request is a reference to it.
    if (!first) first = r.face;
    EXPECT_EQ(r.face, first);
  }
  // Three references, one for each loop iteration, all on the one cached collection face.
  EXPECT_EQ(repository_->GetFaceReferenceCount(first), 3);
  // The same name at weight 700 without the italic flag picks a different alias family and keeps
  // the weight.
  const Result bold = Find("Ryumin-Light", ZV_PDFFONT_WEIGHT_VALID, 700, 0, 932);
  EXPECT_STREQ(bold.record.family.c_str(), "MS PGothic");
  EXPECT_EQ(bold.record.weight, 700);
  // The other face of the collection, through the same cache entry.
  const Result mono = Find("MS Gothic", 0, 0, 0, 932);
  EXPECT_EQ(Family(mono.face), "WenQuanYi Micro Hei Mono");
  // 5 = the 3 loop references, plus 1 for the bold request, plus 1 for the mono face. The other
  // face of the collection is counted against the same entry as first.
  EXPECT_EQ(repository_->GetFaceReferenceCount(first), 5);
}

// A collection shorter than the 1024 bytes the checksum covers is summed
// over what it has (the rest counts as zeros), so the same collection always
// finds its cache entry.
TEST_F(FontSubstituteTest, ShortCollectionChecksum) {
  // Skips without fontTools, as fc-match does below. The script builds a one-glyph TrueType font
  // and wraps it alone in a collection at the path given.
  ZV_REQUIRE_FONTTOOLS();
  const std::string script =
      "import sys\n"
      "from fontTools.fontBuilder import FontBuilder\n"
      "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
      "from fontTools.ttLib import TTCollection, TTFont\n"
      "fb = FontBuilder(1000, isTTF=True)\n"
      "fb.setupGlyphOrder(['.notdef']); fb.setupCharacterMap({})\n"
      "pen = TTGlyphPen(None); pen.moveTo((0, 0)); pen.lineTo((0, 500)); pen.lineTo((500, 0)); pen.closePath()\n"
      "fb.setupGlyf({'.notdef': pen.glyph()}); fb.setupHorizontalMetrics({'.notdef': (500, 0)})\n"
      "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
      "fb.setupNameTable({'familyName': 'Zvtiny', 'styleName': 'Regular'}, mac=False)\n"
      "fb.setupOS2(); fb.setupPost(); fb.save(sys.argv[1] + '.ttf')\n"
      "c = TTCollection(); c.fonts = [TTFont(sys.argv[1] + '.ttf')]; c.save(sys.argv[1])\n";
  // The generated script and fonts live in a scratch folder of their own.
  const oracle::ScratchFolder folder;
  oracle::WriteText(folder / "tiny_collection.py", script);
  ASSERT_TRUE(oracle::Run("'" + font_test::Python() + "' '" + folder / "tiny_collection.py" + "' '" +
                          folder / "tiny.ttc" + "'"));
  const oracle::Bytes bytes = oracle::ReadFile(folder / "tiny.ttc");
  // Precondition of the test: the collection must be shorter than the 1024 checksummed bytes.
  ASSERT_LT(bytes.size(), 1024u);
  uint32_t count = 0;
  // Registers the bytes as a memory font so the mapper can find "Zvtiny". The handle is kept to
  // remove it at the end.
  void* handle = platform::AddFontMemResource(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, &count);
  ASSERT_NE(handle, nullptr);
  const Result first = Find("Zvtiny");
  ASSERT_NE(first.face, nullptr);
  EXPECT_STREQ(first.record.family.c_str(), "Zvtiny");
  // Zero padding to 1024 bytes, then 256 little-endian 32-bit words are summed with wrap-around.
  // For example, bytes 01 02 03 04 add 0x04030201. The last byte is widened to uint32_t before the
  // shift by 24, so the top bit never lands in a signed int.
  uint8_t padded[1024] = {};
  std::copy(bytes.begin(), bytes.end(), padded);
  uint32_t checksum = 0;
  for (int i = 0; i < 1024; i += 4) checksum += padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16 | uint32_t{padded[i + 3]} << 24;
  // A lookup keyed by the real size and the padded checksum must reach the face that Find cached.
  EXPECT_EQ(repository_->FindCachedCollectionFace(static_cast<uint32_t>(bytes.size()), checksum, 16, nullptr),
            first.face);
  EXPECT_EQ(Find("Zvtiny").face, first.face);
  // Three references: the first Find, the cache lookup and the second Find.
  EXPECT_EQ(repository_->GetFaceReferenceCount(first.face), 3);
  platform::RemoveFontMemResource(handle);
}

TEST_F(FontSubstituteTest, NameRules) {
  const struct {
    const char* name;
    int32_t index;
    const char* standard;
  } aliases[] = {{"Arial,Bold", 5, "Helvetica-Bold"},   {"arialmt", 4, "Helvetica"},
                 {"TIMESNEWROMAN,ITALIC", 11, "Times-Italic"}, {"CourierNewPS-BoldItalicMT", 2, "Courier-BoldOblique"},
                 {"SymbolMT", 12, "Symbol"},            {"ZapfDingbats", 13, "ZapfDingbats"},
                 {"ArialRoundedMTBold", 5, "Helvetica-Bold"}, {"Arial Bold", -1, "Arial Bold"},
                 {"Aria", -1, "Aria"}};
  for (const auto& a : aliases) {
    CZV_String8 name(a.name);
    EXPECT_EQ(ZV_AliasToStandardName(name), a.index) << a.name;
    EXPECT_STREQ(name.c_str(), a.standard);
  }
  // Every row of the code-page table is found, the charsets as listed.
  const int32_t pages[31][2] = {{0, 1},       {42, 2},     {437, 254},   {850, 255},   {874, 222},   {932, 128},
                                {936, 134},   {949, 129},  {950, 136},   {1250, 238},  {1251, 204},  {1252, 0},
                                {1253, 161},  {1254, 162}, {1255, 177},  {1256, 178},  {1257, 186},  {1258, 163},
                                {1361, 130},  {10000, 77}, {10001, 78},  {10003, 79},  {10008, 80},  {10002, 81},
                                {10005, 83},  {10004, 84}, {10006, 85},  {10081, 86},  {10021, 87},  {10029, 88},
                                {10007, 89}};
  for (const auto& p : pages) EXPECT_EQ(ZV_CodePageToCharset(p[0]), p[1]) << p[0];
  // Code page 1200 is not in the table and gives 1, the same charset as code page 0.
  EXPECT_EQ(ZV_CodePageToCharset(1200), 1);
  // Suffix mode finds the style at the end of a full name, and prefix mode at the start of the
  // remaining text. Both find the same entry 2 for bold italic. A partial word such as "Bol" gives
  // -1.
  EXPECT_EQ(ZV_MatchStyleSuffix("ArialBoldItalic", ZV_StyleMatch::Suffix), 2);
  EXPECT_EQ(ZV_MatchStyleSuffix("BoldItalicMT", ZV_StyleMatch::Prefix), 2);
  EXPECT_EQ(ZV_MatchStyleSuffix("Regular", ZV_StyleMatch::Prefix), 4);
  EXPECT_EQ(ZV_MatchStyleSuffix("Bol", ZV_StyleMatch::Prefix), -1);
  // The style bits depend on the text after the family: a ",Italic" suffix gives 2 and the
  // unspaced "ArialBlack" gives 8. The lowercase form gives 0, so the match is case-sensitive.
  EXPECT_EQ(ZV_ArialBlackStyle("Arial Black,Italic"), 2u);
  EXPECT_EQ(ZV_ArialBlackStyle("ArialBlack"), 8u);
  EXPECT_EQ(ZV_ArialBlackStyle("arialblack"), 0u);
  // Lowercases the name and drops spaces, hyphens and commas. A '+' after at least one character
  // cuts the rest ("ABC+Def" to "abc"), while a leading '+' is kept.
  EXPECT_STREQ(ZV_NormalizeFaceName("Times New-Roman,Bold").c_str(), "timesnewromanbold");
  EXPECT_STREQ(ZV_NormalizeFaceName("ABC+Def").c_str(), "abc");
  EXPECT_STREQ(ZV_NormalizeFaceName("+Def").c_str(), "+def");
  // Known script and display names map to their system names, with the style argument choosing the
  // bold form. An unmatched name such as "agaramondpro" comes back unchanged.
  EXPECT_STREQ(ZV_ScriptFontName("BrushScript", 1).c_str(), "ScriptMTBold");
  EXPECT_STREQ(ZV_ScriptFontName("PalaceScript", 0).c_str(), "PalaceScriptMT");
  EXPECT_STREQ(ZV_ScriptFontName("ForteMT-Regular", 0).c_str(), "Forte");
  EXPECT_STREQ(ZV_ScriptFontName("agaramondpro", 0).c_str(), "agaramondpro");
  EXPECT_STREQ(ZV_ScriptFontName("BankGothicBT-Medium", 0).c_str(), "BankGothic Md BT");
}

TEST_F(FontSubstituteTest, NameRecordsOfMalformedTables) {
  // count 3, strings at 30; record 1: (1, 0, 0, 6) "Abc" at 0; record 2:
  // (1, 0, 0, 1) "Abc"; record 3 (name id 4) lies beyond the table.
  std::vector<uint8_t> table = {0, 3, 0, 3, 0, 30, 0, 1, 0, 0, 0, 0, 0, 6, 0, 3, 0, 0,
                                0, 1, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 'A', 'b', 'c'};
  // Record 2 shares offset 0 and length 3 with record 1, so looking up either name ID reads the
  // same "Abc".
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), static_cast<uint32_t>(table.size()), 6).c_str(), "Abc");
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), static_cast<uint32_t>(table.size()), 1).c_str(), "Abc");
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), static_cast<uint32_t>(table.size()), 4).c_str(), "");
  // A string past the end gives an empty name.
  table[15] = 40;
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), static_cast<uint32_t>(table.size()), 6).c_str(), "");
  table[15] = 3;
  // table[5] is the low byte of the string offset. 255 puts every string outside the table.
  table[5] = 0xFF;
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), static_cast<uint32_t>(table.size()), 6).c_str(), "");
  // A size of 5 is shorter than the 6-byte header, and a null table with any size gives an empty
  // name.
  EXPECT_STREQ(ZV_FindNameRecord(table.data(), 5, 6).c_str(), "");
  EXPECT_STREQ(ZV_FindNameRecord(nullptr, 100, 6).c_str(), "");
}

// fc-match names the file behind each Windows name; the font GDI makes for
// it reads that file's bytes from the face's table directory on.
TEST_F(FontSubstituteTest, WindowsNamesReadTheFilesFontconfigNames) {
  // For each Windows name, fc-match prints the file on one line and the face index on the next.
  // For a "ttcf" collection, the face's start is the big-endian offset at 12 + 4 * index;
  // otherwise it starts at 0.
  ZV_REQUIRE_FC_MATCH();
  auto* info = static_cast<CWin32FontInfo*>(mapper_->GetSystemFontInfo());
  for (const platform::WindowsFontName& entry : platform::kWindowsFontNames) {
    const std::string name = platform::Utf8FromUtf16(entry.name);
    const std::string debian = platform::Utf8FromUtf16(entry.face);
    SCOPED_TRACE(name);
    std::istringstream answer(oracle::Capture("fc-match -f '%{file}\\n%{index}' '" + debian + "'"));
    std::string file;
    int index = 0;
    std::getline(answer, file);
    answer >> index;
    const oracle::Bytes bytes = oracle::ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    size_t start = 0;
    if (bytes.size() > 12 && std::string(bytes.begin(), bytes.begin() + 4) == "ttcf") {
      const uint8_t* at = bytes.data() + 12 + 4 * index;
      start = size_t{at[0]} << 24 | size_t{at[1]} << 16 | size_t{at[2]} << 8 | at[3];
    }
    ZV_SystemFont font = info->MapFont(400, false, entry.charset, 0, name.c_str(), nullptr);
    ASSERT_NE(font, nullptr);
    // A null buffer asks only for the size, which must be the file's length from the face's start
    // to its end. The second call then copies exactly that many bytes.
    const uint32_t size = info->GetFontData(font, 0, nullptr, 0);
    ASSERT_EQ(size, bytes.size() - start);
    std::vector<uint8_t> data(size);
    EXPECT_EQ(info->GetFontData(font, 0, data.data(), size), size);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + static_cast<long>(start)));
    info->DeleteFont(font);
  }
}

// A provider over files in memory.
class Provider : public IZV_FontFileProvider {
 public:
  // Holds borrowed file pointers; the fixture's files_ owns them. The count is given as int32_t,
  // as the interface takes it.
  int32_t GetFileCount() override { return static_cast<int32_t>(files.size()); }
  IZV_FileRead* GetFile(int32_t index) override { return files[static_cast<size_t>(index)]; }
  std::vector<IZV_FileRead*> files;
};

// What fontTools reads of each face of a font file: offset, the Mac family
// and style names, the OS/2 code pages, the table directory.
struct FaceReading {
  // Face start within the file (0 for a plain font). code_pages is ulCodePageRange1, or 0 when
  // OS/2 is absent or older than version 1. tables are (tag, (offset, length)) sorted by tag.
  int32_t offset;
  std::string family, style, postscript;
  uint32_t code_pages;
  bool has_os2;
  std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> tables;
};

std::vector<FaceReading> FontToolsFaces(const std::string& file) {
  // The script prints one F line per face (offset, code pages, OS/2 present), then N, S and P
  // lines for Mac-platform name IDs 1, 2 and 6, then one T line per table.
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont, TTCollection\n"
      "from fontTools.ttLib.sfnt import SFNTReader, readTTCHeader\n"
      "f = open(sys.argv[1], 'rb')\n"
      "head = f.read(4); f.seek(0)\n"
      "n = len(TTCollection(sys.argv[1]).fonts) if head == b'ttcf' else 1\n"
      "for i in range(n):\n"
      "  f.seek(0); r = SFNTReader(f, fontNumber=i)\n"
      "  t = TTFont(sys.argv[1], fontNumber=i)\n"
      "  def mac(i):\n"
      "    for rec in t['name'].names:\n"
      "      if rec.platformID == 1 and rec.platEncID == 0 and rec.nameID == i: return rec.string.decode('latin-1')\n"
      "    return ''\n"
      "  os2 = t['OS/2'] if 'OS/2' in t else None\n"
      "  cp = os2.ulCodePageRange1 if os2 is not None and os2.version >= 1 else 0\n"
      "  f.seek(0); off = readTTCHeader(f).offsetTable[i] if head == b'ttcf' else 0\n"
      "  print('F', off, cp, 1 if os2 is not None else 0)\n"
      "  print('N', mac(1)); print('S', mac(2)); print('P', mac(6))\n"
      "  for tag, e in sorted(r.tables.items()): print('T', tag, e.offset, e.length)\n";
  // Tests run side by side: each reads through a script of its own.
  const oracle::ScratchFolder folder;
  oracle::WriteText(folder / "font_faces.py", script);
  std::istringstream lines(
      oracle::Capture("'" + font_test::Python() + "' '" + folder / "font_faces.py" + "' '" + file + "'"));
  std::vector<FaceReading> faces;
  for (std::string line; std::getline(lines, line);) {
    // Each line is a letter, a space, then its fields. An empty name still prints "N ", which
    // gives an empty rest. Lines before the first F line have no face to fill and are skipped.
    if (line.size() < 2) continue;
    const std::string rest = line.substr(2);
    if (line[0] == 'F') {
      faces.emplace_back();
      std::istringstream words(rest);
      int has = 0;
      words >> faces.back().offset >> faces.back().code_pages >> has;
      faces.back().has_os2 = has;
    } else if (faces.empty()) {
      continue;
    } else if (line[0] == 'N') {
      faces.back().family = rest;
    } else if (line[0] == 'S') {
      faces.back().style = rest;
    } else if (line[0] == 'P') {
      faces.back().postscript = rest;
    } else if (line[0] == 'T') {
      std::istringstream words(rest);
      std::string tag;
      uint32_t offset = 0, length = 0;
      words >> tag >> offset >> length;
      while (tag.size() < 4) tag += ' ';
      faces.back().tables.push_back({tag, {offset, length}});
    }
  }
  return faces;
}

// The PostScript name the mapper reads from a system font's 'name' table is
// the one fontTools reads from the file fontconfig names for it.
TEST_F(FontSubstituteTest, PostScriptNamesAgreeWithFontTools) {
  ZV_REQUIRE_FONTTOOLS();
  ZV_REQUIRE_FC_MATCH();
  auto* info = static_cast<CWin32FontInfo*>(mapper_->GetSystemFontInfo());
  std::map<std::string, std::vector<FaceReading>> readings;
  for (const platform::WindowsFontName& entry : platform::kWindowsFontNames) {
    const std::string name = platform::Utf8FromUtf16(entry.name);
    SCOPED_TRACE(name);
    std::istringstream answer(
        oracle::Capture("fc-match -f '%{file}\\n%{index}' '" + platform::Utf8FromUtf16(entry.face) + "'"));
    std::string file;
    size_t index = 0;
    std::getline(answer, file);
    answer >> index;
    // A file behind several Windows names is read through fontTools only once, and the fc-match
    // index selects the face within it.
    if (!readings.count(file)) readings[file] = FontToolsFaces(file);
    ASSERT_LT(index, readings[file].size());
    ZV_SystemFont font = info->MapFont(400, false, entry.charset, 0, name.c_str(), nullptr);
    ASSERT_NE(font, nullptr);
    // The name the mapper reads must equal name ID 6 from the Mac-platform record.
    EXPECT_EQ(mapper_->GetPostScriptName(font).c_str(), readings[file][index].postscript);
    info->DeleteFont(font);
  }
}

// The charset bits expected from a code-page range. A fixed set of bits is kept as it is, 0x80000
// or 0x200000 both fold into 0x80000, and the top bit is kept. An empty result becomes 0x200000:
// range 0x1 gives 0x200000, and range 0x200000 gives 0x80000.
uint32_t ExpectedBits(uint32_t range) {
  uint32_t bits = range & (0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x10000 | 0x20000 | 0x40000 | 0x100000);
  if (range & (0x80000 | 0x200000)) bits |= 0x80000;
  bits |= range & 0x80000000;
  return bits ? bits : 0x200000;
}

class InstalledFontsTest : public FontSubstituteTest {
 protected:
  // The mapper is shared through the repository, so its provider pointer is cleared before
  // provider_ and files_ are destroyed with the fixture.
  void TearDown() override {
    mapper_->SetFontFileProvider(nullptr);
    FontSubstituteTest::TearDown();
  }
  // The CountingFile lives in files_ for the fixture's lifetime, and its reads count lets tests
  // check whether it was ever read.
  font_test::CountingFile* File(const std::string& path) {
    files_.push_back(std::make_unique<font_test::CountingFile>(oracle::ReadFile(path)));
    return files_.back().get();
  }
  // The three-face collection fontTools makes of Liberation fonts.
  std::string ThreeFaceCollection() {
    const std::string out = scratch_ / "three_faces.ttc";
    const std::string script = "import sys\nfrom fontTools.ttLib import TTFont, TTCollection\nc = TTCollection()\n"
                               "c.fonts = [TTFont(p) for p in sys.argv[2:]]\nc.save(sys.argv[1])\n";
    oracle::WriteText(scratch_ / "make_ttc.py", script);
    const std::string dir = font_test::kLiberation;
    oracle::Run("'" + font_test::Python() + "' '" + scratch_ / "make_ttc.py" + "' " + out + " " + dir + "LiberationSerif-Bold.ttf " +
                dir + "LiberationMono-Italic.ttf " + dir + "LiberationSans-Regular.ttf");
    return out;
  }
  // GetNextAssoc fills key and value and returns the following position, null after the last
  // entry. Every value is an installed-font record.
  std::vector<const ZV_InstalledFont*> Records() {
    std::vector<const ZV_InstalledFont*> records;
    ZV_Position position = mapper_->GetInstalledFonts().GetStartPosition();
    while (position) {
      CZV_String8 key;
      void* value = nullptr;
      position = mapper_->GetInstalledFonts().GetNextAssoc(position, key, value);
      records.push_back(static_cast<const ZV_InstalledFont*>(value));
    }
    return records;
  }
  std::vector<std::unique_ptr<font_test::CountingFile>> files_;
  Provider provider_;
  const oracle::ScratchFolder scratch_;
};

TEST_F(InstalledFontsTest, NoProviderReadsNothing) {
  font_test::CountingFile* file = File(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  // With no provider set, lookup finds nothing, refresh reports false, and the file is never read.
  EXPECT_EQ(mapper_->FindBestInstalledFont(400, false, 0, 0, "Liberation Sans"), nullptr);
  EXPECT_FALSE(mapper_->RefreshFontFiles());
  EXPECT_EQ(file->reads, 0);
}

TEST_F(InstalledFontsTest, RecordsAgreeWithFontTools) {
  ZV_REQUIRE_FONTTOOLS();
  for (const std::string& path : {std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf",
                                  std::string(font_test::kMicroHei), ThreeFaceCollection()}) {
    SCOPED_TRACE(path);
    // A fresh mapper for each path, so records from earlier paths do not add to the count.
    CZV_FontMapper mapper(repository_);
    Provider provider;
    provider.files.push_back(File(path));
    // The same file listed twice must add no duplicate records, so the count equals fontTools'
    // face count.
    provider.files.push_back(provider.files.back());  // the same file twice
    mapper.SetFontFileProvider(&provider);
    ASSERT_TRUE(mapper.RefreshFontFiles());
    const std::vector<FaceReading> faces = FontToolsFaces(path);
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(mapper.GetInstalledFonts().GetCount(), static_cast<int32_t>(faces.size()));
    for (const FaceReading& face : faces) {
      SCOPED_TRACE(face.offset);
      // The expected family is the Mac family name, or "Untitled" when empty, followed by the
      // style unless it is "Regular". For example, "Liberation Serif" with "Bold" gives
      // "Liberation Serif Bold".
      std::string family = face.family.empty() ? "Untitled" : face.family;
      if (!face.style.empty() && face.style != "Regular") family += " " + face.style;
      const ZV_InstalledFont* record = nullptr;
      ZV_Position position = mapper.GetInstalledFonts().GetStartPosition();
      while (position) {
        CZV_String8 key;
        void* value = nullptr;
        position = mapper.GetInstalledFonts().GetNextAssoc(position, key, value);
        if (static_cast<ZV_InstalledFont*>(value)->face_offset == face.offset)
          record = static_cast<ZV_InstalledFont*>(value);
      }
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->family.c_str(), family);
      EXPECT_EQ(record->charset_bits, ExpectedBits(face.code_pages));
      // Each entry of the stored directory is 16 bytes: the tag at 0, then big-endian offset at 8
      // and length at 12. Bytes 4 to 7 are not compared.
      ASSERT_EQ(record->table_directory.GetLength(), static_cast<int32_t>(16 * face.tables.size()));
      std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> ours;
      const auto* d = reinterpret_cast<const uint8_t*>(record->table_directory.c_str());
      for (int32_t at = 0; at < record->table_directory.GetLength(); at += 16)
        ours.push_back({std::string(reinterpret_cast<const char*>(d + at), 4),
                        {ZV_LoadBigEndian32(d + at + 8), ZV_LoadBigEndian32(d + at + 12)}});
      // Sorting by tag, then offset, matches the script's tag-sorted order, since tags within a
      // face are compared as ASCII.
      std::sort(ours.begin(), ours.end());
      EXPECT_EQ(ours, face.tables);
    }
    // Cleared while provider, a local, is still alive.
    mapper.SetFontFileProvider(nullptr);
  }
}

TEST_F(InstalledFontsTest, ScoresDecide) {
  provider_.files = {File(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf"),
                     File(font_test::kMicroHei)};
  mapper_->SetFontFileProvider(&provider_);
  // Charset alone (90) beats name alone (45).
  const ZV_InstalledFont* best = mapper_->FindBestInstalledFont(700, true, 128, 1, "LiberationSans");
  ASSERT_NE(best, nullptr);
  EXPECT_NE(best->family.FindText("WenQuanYi"), -1);
  EXPECT_NE(best->face, nullptr);
  // Pitch, italic and weight alone (40): none.
  EXPECT_EQ(mapper_->FindBestInstalledFont(400, false, 222, 0, "Zzz"), nullptr);
  const ZV_InstalledFont* named = mapper_->FindBestInstalledFont(400, false, 222, 0, "Liberation Sans");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->family.c_str(), "Liberation Sans");
  // FindSubstitute takes the installed face first, charset-driven.
  ZV_SubstRecord record;
  // Code page 936 becomes charset 134, and the installed CJK face is returned with only the
  // charset-choice flag.
  FT_Face face = mapper_->FindSubstitute("Foo", false, 0, 0, 0, 936, &record);
  EXPECT_NE(face, nullptr);
  EXPECT_EQ(face, best->face);
  EXPECT_EQ(record.flags, uint32_t{ZV_SUBST_CHARSET_CHOICE});
  EXPECT_EQ(record.charset, 134);
}

TEST_F(InstalledFontsTest, BrokenFilesAddNoFace) {
  const oracle::Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  // A collection with an offset outside the file, a font cut short, and a
  // font whose table directory runs past its end.
  oracle::Bytes collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20, 0x7F, 0xFF, 0xFF, 0xF0};
  collection.insert(collection.end(), sans.begin(), sans.end());
  // The first 200 bytes of Sans.
  oracle::Bytes cut(sans.begin(), sans.begin() + 200);
  oracle::Bytes wild = sans;
  // wild[4] is the high byte of the big-endian table count in the font header.
  wild[4] = 0xFF;  // 65280 tables
  files_.push_back(std::make_unique<font_test::CountingFile>(collection));
  files_.push_back(std::make_unique<font_test::CountingFile>(cut));
  files_.push_back(std::make_unique<font_test::CountingFile>(wild));
  for (auto& file : files_) provider_.files.push_back(file.get());
  mapper_->SetFontFileProvider(&provider_);
  // Refresh succeeds even though the broken files add nothing.
  ASSERT_TRUE(mapper_->RefreshFontFiles());
  // Only the face at offset 20 of the collection is whole.
  const std::vector<const ZV_InstalledFont*> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->face_offset, 20);
}

}  // namespace
