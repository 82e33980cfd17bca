/*
 * Tables and helpers the font mapper uses to read font names: the fourteen standard names, aliases
 * that map common names to standard indices, style words, code page to charset rows and a few
 * family renames. Lookups in sorted tables are binary searches, some using an ASCII
 * case-insensitive compare. The remaining helpers normalise face names, rename script families and
 * read one record from a font's name table.
 */
#include "graphics/font_names.h"

#include <cstring>
#include <iterator>

#include "core/byte_order.h"

// Each group of four runs regular, bold, bold-italic or bold-oblique, then italic or oblique; the
// mapper relies on this through index % 4. Indices 12 and 13 are the symbol faces.
const char* const kZV_StandardFontNames[14] = {
    "Courier",        "Courier-Bold",   "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-BoldItalic", "Times-Italic", "Symbol",              "ZapfDingbats"};

namespace {

// index points into kZV_StandardFontNames.
struct Alias {
  const char* name;
  int32_t index;
};

// Sorted by name; looked up without regard to case.
const Alias kAliases[89] = {
    {"Arial", 4},
    {"Arial,Bold", 5},
    {"Arial,BoldItalic", 6},
    {"Arial,Italic", 7},
    {"Arial-Bold", 5},
    {"Arial-BoldItalic", 6},
    {"Arial-BoldItalicMT", 6},
    {"Arial-BoldMT", 5},
    {"Arial-Italic", 7},
    {"Arial-ItalicMT", 7},
    {"ArialBold", 5},
    {"ArialBoldItalic", 6},
    {"ArialItalic", 7},
    {"ArialMT", 4},
    {"ArialMT,Bold", 5},
    {"ArialMT,BoldItalic", 6},
    {"ArialMT,Italic", 7},
    {"ArialRoundedMTBold", 5},
    {"Courier", 0},
    {"Courier,Bold", 1},
    {"Courier,BoldItalic", 2},
    {"Courier,Italic", 3},
    {"Courier-Bold", 1},
    {"Courier-BoldOblique", 2},
    {"Courier-Oblique", 3},
    {"CourierBold", 1},
    {"CourierBoldItalic", 2},
    {"CourierItalic", 3},
    {"CourierNew", 0},
    {"CourierNew,Bold", 1},
    {"CourierNew,BoldItalic", 2},
    {"CourierNew,Italic", 3},
    {"CourierNew-Bold", 1},
    {"CourierNew-BoldItalic", 2},
    {"CourierNew-Italic", 3},
    {"CourierNewBold", 1},
    {"CourierNewBoldItalic", 2},
    {"CourierNewItalic", 3},
    {"CourierNewPS-BoldItalicMT", 2},
    {"CourierNewPS-BoldMT", 1},
    {"CourierNewPS-ItalicMT", 3},
    {"CourierNewPSMT", 0},
    {"CourierStd", 0},
    {"CourierStd-Bold", 1},
    {"CourierStd-BoldOblique", 2},
    {"CourierStd-Oblique", 3},
    {"Helvetica", 4},
    {"Helvetica,Bold", 5},
    {"Helvetica,BoldItalic", 6},
    {"Helvetica,Italic", 7},
    {"Helvetica-Bold", 5},
    {"Helvetica-BoldItalic", 6},
    {"Helvetica-BoldOblique", 6},
    {"Helvetica-Italic", 7},
    {"Helvetica-Oblique", 7},
    {"HelveticaBold", 5},
    {"HelveticaBoldItalic", 6},
    {"HelveticaItalic", 7},
    {"Symbol", 12},
    {"SymbolMT", 12},
    {"Times-Bold", 9},
    {"Times-BoldItalic", 10},
    {"Times-Italic", 11},
    {"Times-Roman", 8},
    {"TimesBold", 9},
    {"TimesBoldItalic", 10},
    {"TimesItalic", 11},
    {"TimesNewRoman", 8},
    {"TimesNewRoman,Bold", 9},
    {"TimesNewRoman,BoldItalic", 10},
    {"TimesNewRoman,Italic", 11},
    {"TimesNewRoman-Bold", 9},
    {"TimesNewRoman-BoldItalic", 10},
    {"TimesNewRoman-Italic", 11},
    {"TimesNewRomanBold", 9},
    {"TimesNewRomanBoldItalic", 10},
    {"TimesNewRomanItalic", 11},
    {"TimesNewRomanPS", 8},
    {"TimesNewRomanPS-Bold", 9},
    {"TimesNewRomanPS-BoldItalic", 10},
    {"TimesNewRomanPS-BoldItalicMT", 10},
    {"TimesNewRomanPS-BoldMT", 9},
    {"TimesNewRomanPS-Italic", 11},
    {"TimesNewRomanPS-ItalicMT", 11},
    {"TimesNewRomanPSMT", 8},
    {"TimesNewRomanPSMT,Bold", 9},
    {"TimesNewRomanPSMT,BoldItalic", 10},
    {"TimesNewRomanPSMT,Italic", 11},
    {"ZapfDingbats", 13},
};

// The order gives the indices that ZV_MatchStyleSuffix returns and the mapper decodes. Because the
// search runs from the last entry, "Regular" is tried before "Reg" and "BoldItalic" before
// "Italic" and "Bold".
const char* const kStyleWords[5] = {"Bold", "Italic", "BoldItalic", "Reg", "Regular"};

struct CodePageCharset {
  int32_t code_page;
  int32_t charset;
};

// Sorted by code page, so that the search finds every row.
const CodePageCharset kCodePages[31] = {
    {0, 1},       {42, 2},      {437, 254},   {850, 255},   {874, 222},   {932, 128},   {936, 134},
    {949, 129},   {950, 136},   {1250, 238},  {1251, 204},  {1252, 0},    {1253, 161},  {1254, 162},
    {1255, 177},  {1256, 178},  {1257, 186},  {1258, 163},  {1361, 130},  {10000, 77},  {10001, 78},
    {10002, 81},  {10003, 79},  {10004, 84},  {10005, 83},  {10006, 85},  {10007, 89},  {10008, 80},
    {10021, 87},  {10029, 88},  {10081, 86},
};

// key is searched for inside a family name; name replaces the whole family.
struct Rename {
  const char* key;
  const char* name;
};
const Rename kKnownFamilies[3] = {
    {"AGaramondPro", "Adobe Garamond Pro"}, {"BankGothicBT-Medium", "BankGothic Md BT"}, {"ForteMT", "Forte"}};

// Folds only ASCII letters. When one string is a prefix of the other, the shorter sorts first, so
// "ab" against "abc" gives -1.
int CompareNoCase(CZV_String8View a, const char* b) {
  const int32_t b_length = static_cast<int32_t>(std::strlen(b));
  const int32_t n = a.GetLength() < b_length ? a.GetLength() : b_length;
  for (int32_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(a.GetPtr()[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca - cb;
  }
  return a.GetLength() - b_length;
}

// Copies the view into a string so that FindText can search it.
bool Contains(CZV_String8View text, const char* part) {
  return CZV_String8(text).FindText(part) >= 0;
}

}  // namespace

// Black or heavy wins over bold: bold plus black gives 900, bold alone 700, anything else 400.
int32_t ZV_StyleWeight(uint32_t style_bits) {
  if (style_bits & (ZV_STYLE_BLACK | ZV_STYLE_HEAVY)) return 900;
  return style_bits & ZV_STYLE_BOLD ? 700 : 400;
}

// On a hit the name is rewritten in place to the standard name of that row's index, and the index
// is returned. A miss returns -1 and leaves the name unchanged.
int32_t ZV_AliasToStandardName(CZV_String8& name) {
  int32_t low = 0, high = static_cast<int32_t>(std::size(kAliases)) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int order = CompareNoCase(name, kAliases[middle].name);
    if (order == 0) {
      name = kZV_StandardFontNames[kAliases[middle].index];
      return kAliases[middle].index;
    }
    if (order < 0) high = middle - 1;
    else low = middle + 1;
  }
  return -1;
}

// The comparison is case-sensitive through memcmp. Suffix mode checks the end of the name and
// prefix mode the start, so "FooBoldItalic" gives 2, not 1. Names shorter than a word skip it.
int32_t ZV_MatchStyleSuffix(CZV_String8View name, ZV_StyleMatch mode) {
  for (int32_t index = 4; index >= 0; --index) {
    const int32_t length = static_cast<int32_t>(std::strlen(kStyleWords[index]));
    if (name.GetLength() < length) continue;
    const char* at = mode == ZV_StyleMatch::Suffix ? name.GetPtr() + name.GetLength() - length : name.GetPtr();
    if (std::memcmp(at, kStyleWords[index], static_cast<size_t>(length)) == 0) return index;
  }
  return -1;
}

// Exact, case-sensitive match against seven spellings; returns that row's bits, and 0 for any
// other name.
uint32_t ZV_ArialBlackStyle(CZV_String8View name) {
  static const struct {
    const char* name;
    uint32_t bits;
  } kNames[] = {{"ArialBlack", 8},         {"Arial Black", 8},         {"Arial-Black", 8},
                {"ArialBlack,Italic", 2},  {"ArialBlack-Italic", 2},   {"Arial Black,Italic", 2},
                {"Arial Black-Italic", 2}};
  for (const auto& entry : kNames)
    if (name == CZV_String8View(entry.name)) return entry.bits;
  return 0;
}

// An unknown code page gives 1, the same charset as the row for code page 0.
int32_t ZV_CodePageToCharset(int32_t code_page) {
  int32_t low = 0, high = static_cast<int32_t>(std::size(kCodePages)) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    if (kCodePages[middle].code_page == code_page) return kCodePages[middle].charset;
    if (code_page < kCodePages[middle].code_page) high = middle - 1;
    else low = middle + 1;
  }
  return 1;
}

bool ZV_IsCjkCharset(int32_t charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

// For names containing "Script", bold takes precedence over the specific words and other names
// pass unchanged. The rename search probes rows as a binary search and returns the rename as soon
// as a probed key is contained in the name.
CZV_String8 ZV_ScriptFontName(const CZV_String8& name, uint32_t style_bits) {
  if (Contains(name, "Script")) {
    if (style_bits & ZV_STYLE_BOLD) return "ScriptMTBold";
    if (Contains(name, "Palace")) return "PalaceScriptMT";
    if (Contains(name, "French")) return "FrenchScriptMT";
    if (Contains(name, "FreeStyle")) return "FreeStyleScript";
    return name;
  }
  // A name holding the key counts as equal to it.
  int32_t low = 0, high = static_cast<int32_t>(std::size(kKnownFamilies)) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    if (Contains(name, kKnownFamilies[middle].key)) return kKnownFamilies[middle].name;
    const int order = CompareNoCase(name, kKnownFamilies[middle].key);
    if (order < 0) high = middle - 1;
    else low = middle + 1;
  }
  return name;
}

// Matches only this exact family, and then clears the 0x10 bit of pitch_family when it is given.
bool ZV_IsMyriadPro(CZV_String8View family, int32_t* pitch_family) {
  if (family != CZV_String8View("MyriadPro")) return false;
  if (pitch_family) *pitch_family &= ~0x10;
  return true;
}

// Drops spaces, hyphens and commas, cuts at the first '+' unless it is the first character, then
// lowercases: "Foo Bar-Bold+X" becomes "foobarbold".
CZV_String8 ZV_NormalizeFaceName(CZV_String8View name) {
  CZV_String8 out;
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    const char c = name.GetPtr()[i];
    if (c != ' ' && c != '-' && c != ',') out += c;
  }
  const int32_t plus = out.Find('+');
  if (plus > 0) out = out.Left(plus);
  out.MakeLower();
  return out;
}

// The layout read here is a record count at byte 2, a string area offset at byte 4, then 12-byte
// records from byte 6 holding platform, encoding, language, name id, length and offset. Only
// platform 1 with encoding 0 matches, and the first matching record answers. A size of 30 leaves
// room for two records.
CZV_String8 ZV_FindNameRecord(const uint8_t* table, uint32_t size, uint16_t name_id) {
  if (!table || size < 6) return CZV_String8();
  const uint32_t count = ZV_LoadBigEndian16(table + 2);
  const uint32_t strings = ZV_LoadBigEndian16(table + 4);
  // Only the records that lie wholly within the table.
  const uint32_t room = (size - 6) / 12;
  for (uint32_t i = 0; i < count && i < room; ++i) {
    const uint8_t* record = table + 6 + 12 * i;
    if (ZV_LoadBigEndian16(record) != 1 || ZV_LoadBigEndian16(record + 2) != 0 ||
        ZV_LoadBigEndian16(record + 6) != name_id)
      continue;
    const uint32_t length = ZV_LoadBigEndian16(record + 8);
    const uint32_t start = strings + ZV_LoadBigEndian16(record + 10);
    // A string that runs past the table ends the search with an empty name rather than trying
    // later records.
    if (start > size || length > size - start) return CZV_String8();
    return CZV_String8(table + start, static_cast<int32_t>(length));
  }
  return CZV_String8();
}
