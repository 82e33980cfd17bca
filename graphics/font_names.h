// The font mapper's name rules: the standard font names and their aliases,
// style words, code pages to charsets, script-font fixes, face-name
// normalising and the 'name' table reader.
#pragma once

#include <cstdint>

#include "core/string8.h"

// The fourteen standard font names; the index is also the built-in
// program's. Within each group of four, index mod 4 is 0 regular, 1 bold,
// 2 bold italic, 3 italic.
extern const char* const kZV_StandardFontNames[14];

// Style bits.
enum : uint32_t { ZV_STYLE_BOLD = 1, ZV_STYLE_ITALIC = 2, ZV_STYLE_BLACK = 4, ZV_STYLE_HEAVY = 8 };
// 900 with a black bit, else 700 with the bold bit, else 400.
int32_t ZV_StyleWeight(uint32_t style_bits);

// Replaces an alias of a standard font (case-insensitive) by the standard
// name and answers its index; -1, the name unchanged, when it is none.
int32_t ZV_AliasToStandardName(CZV_String8& name);

// Style words: 0 "Bold", 1 "Italic", 2 "BoldItalic", 3 "Reg", 4 "Regular".
enum class ZV_StyleMatch { Suffix, Prefix };
// The first word, tried from 4 down to 0, that ends (or begins) the name; -1
// for none.
int32_t ZV_MatchStyleSuffix(CZV_String8View name, ZV_StyleMatch mode);

// The style bits of the "Arial Black" spellings; 0 for any other name.
uint32_t ZV_ArialBlackStyle(CZV_String8View name);

// The charset of a code page; DEFAULT_CHARSET (1) for a code page not known.
int32_t ZV_CodePageToCharset(int32_t code_page);
bool ZV_IsCjkCharset(int32_t charset);

// The installed name of a script font or of one of three known families.
CZV_String8 ZV_ScriptFontName(const CZV_String8& name, uint32_t style_bits);

// "MyriadPro" (which then loses FF_ROMAN from the pitch and family).
bool ZV_IsMyriadPro(CZV_String8View family, int32_t* pitch_family);

// Without blanks, '-' and ',', cut at a '+' that does not begin it, lower case.
CZV_String8 ZV_NormalizeFaceName(CZV_String8View name);

// The string of the first record of a 'name' table with platform 1 (Mac),
// encoding 0 (Roman) and that name id. Every record and string is read only
// within the table's size: a malformed table gives an empty name.
CZV_String8 ZV_FindNameRecord(const uint8_t* table, uint32_t size, uint16_t name_id);
