// The text module's font map: the fonts one editing uses, by index, and the
// choice of a font for a character the current font cannot show: first a
// font already in use, then a font of the page that is not embedded and
// writes in the same direction, then a default face of the character's
// charset made in the document.
#pragma once

#include <cstdint>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/text/edit_font_map.h"

namespace pagewright {

class CTE_FontMap final : public IEditFontMap {
 public:
  // With a text object whose font exists, that font is entry 0 (charset 1)
  // and sets the writing direction; without one the map starts empty and
  // horizontal.
  CTE_FontMap(ZPD_PdfDocument document, ZPD_Page page, ZPD_PageObject text_object);
  // Gives back the fonts it loaded from the page's dictionaries; the object's
  // font and the fonts made in the document stay theirs.
  ~CTE_FontMap() override;
  CTE_FontMap(const CTE_FontMap&) = delete;
  CTE_FontMap& operator=(const CTE_FontMap&) = delete;

  ZPD_Font GetFont(int32_t font_index) override;
  std::string GetFontAlias(int32_t) override { return std::string(); }
  int32_t GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) override;
  int32_t CharCodeFromUnicode(int32_t font_index, char32_t word) override;
  int32_t CharSetFromUnicode(char16_t, int32_t charset) override { return charset; }
  int32_t IsSameFamily(int32_t font_index1, int32_t font_index2) override;
  int32_t GetLoadedCode(const CVTWordProps& props) override;

  // The fonts of the runs of the line being edited, by run: a loaded
  // character keeps its code while it keeps its run's font.
  void SetLineRunFonts(std::vector<ZPD_Font> fonts) { run_fonts_ = std::move(fonts); }

  // The first entry with the same font and charset, else a new one.
  int32_t AddFont(ZPD_Font font, int32_t charset);
  // 1 when the font has a glyph for the character that maps back to it (and,
  // for an embedded font, one that paints).
  static int32_t CanShowChar(ZPD_Font font, char32_t word);

  // CanShowChar, asked once per font and character for the map's life.
  int32_t CanShow(ZPD_Font font, char32_t word);

  int32_t FindFontForChar(char32_t word, int32_t charset, int32_t font_index);
  ZPD_Font FindPageFont(char32_t word, int32_t charset, int32_t vertical);
  ZPD_Font FindFontByFamily(const std::string& face, int32_t charset);
  ZPD_Font AddFontForCharset(char32_t word, int32_t charset, int32_t vertical);

  // While on, a character keeps the font index it is given whenever that
  // font exists: a text loaded from the page stays in its own font.
  void KeepGivenFonts(bool keep) { keep_given_ = keep; }

  int32_t object_font_index() const { return object_font_index_; }
  int32_t vertical() const { return vertical_; }
  int32_t CountFonts() const { return static_cast<int32_t>(entries_.size()); }
  int32_t EntryCharset(int32_t font_index) const;

 private:
  struct Entry {
    ZPD_Font font;
    int32_t charset;
  };

  ZPD_PdfDocument document_;
  ZPD_Page page_;
  ZPD_PageObject text_object_;
  std::vector<Entry> entries_;
  int32_t vertical_ = 0;
  int32_t object_font_index_ = -1;
  bool keep_given_ = false;
  // Page fonts this map took: one load each, given back when it dies.
  std::vector<ZPD_Font> loaded_;
  std::map<std::pair<ZPD_Font, char32_t>, int32_t> shown_;
  // Fonts made in the document for a face and charset, once each (none
  // when the document could not make one).
  struct Made {
    std::string face;
    int32_t charset;
    ZPD_Font font;
  };
  std::vector<Made> made_;
  std::vector<ZPD_Font> run_fonts_;
  ZPD_Font MadeFont(const std::string& face, int32_t charset, int32_t vertical);
};

// A character loaded from a line's run carries in its word's extra value
// the run's index (bits 17 to 30) and its own code plus one (bits 0 to 16;
// 0: none), so that both are copied and undone with the word. A typed
// character carries the run of the character before it, without a code.
inline constexpr int32_t kMostLineRuns = 1 << 14;
// The bytes the host may write for one encoded code.
inline constexpr int32_t kEncodeBufferSize = 254;
int32_t LoadedCodeToExtra(int32_t code, int32_t run);
// -1 when the extra value carries no code.
int32_t LoadedCodeFromExtra(int32_t extra);
int32_t LineRunFromExtra(int32_t extra);
// The run alone: what a character typed after this one carries.
int32_t WithoutLoadedCode(int32_t extra);
// The code a word is written with in its font: its loaded code (see
// IEditFontMap::GetLoadedCode), else the font's code for the character; -1
// when it has none (it is left out) or the word has no font.
int32_t WrittenCode(IEditFontMap* font_map, const CVTWordProps& props, char32_t character);
// The run font's code for the character; -1 when the font has none.
int32_t CharCodeForRun(ZPD_Font font, char32_t character);
// The code's advance as the host lays the font out, in thousandths of an
// em: its width, or for a font without one the advance the host measures.
int32_t CodeAdvanceWidth(ZPD_Font font, uint32_t code);

// The charset a character is typed in: the given one unless it is 1, else
// that of the code page covering the character, else Turkish for its six
// letters, else the system's ANSI charset.
int32_t CharsetForChar(char32_t word, int32_t charset);
// The face a charset falls back on when nothing in use can show a character.
const char* DefaultFaceForCharset(int32_t charset);
// A side of the ink test's bitmap: the font box's side (thousandths) at size
// 5 plus one pixel, kept to 1..1024 so a hostile box cannot ask for a huge or
// negative device.
int32_t InkBitmapSide(int32_t low, int32_t high);
// 1 when the code's glyph paints any pixel at a small size.
int32_t GlyphHasInk(ZPD_Font font, uint32_t code);
// The Unicode value of a code through the font's ToUnicode text, else its
// character map; 0 when neither knows it.
char16_t UnicodeFromCharCode(ZPD_Font font, uint32_t code);
// The same as a whole code point: a surrogate pair the font gives is joined;
// 0 when the font knows none.
char32_t CodePointFromCharCode(ZPD_Font font, uint32_t code);
// The font's code for a Unicode character: through the encoding of a font
// without a character map, through the map of one with it; -1 when the font
// has no code or no glyph for it, -1 without a font.
int32_t FontCharCodeFromUnicode(ZPD_Font font, char32_t word);
// A one-byte font's code for a character through its encoding (base encoding
// and differences, as the host keeps them); -1 when the encoding lacks it.
int32_t SimpleFontCode(ZPD_Font font, char32_t word);

}  // namespace pagewright
