// The variable-text engine: an editable rich text of sections (paragraphs)
// of one-character words, laid out inside a plate rectangle.
//
// Engine coordinates: x to the right from the plate's left edge, y downward
// from its top edge; section rectangles are engine coordinates, line and word
// origins offsets from their section's top-left corner. Edit coordinates,
// which the iterator reports and the hit tests take: x = plate left +
// section left + x, y = plate top - (section top + y).
//
// The engine makes no host calls: every metric comes from the provider.
// Editing never lays out lines; the caller rearranges the touched range after
// each change, and until then section and line places may hold stale indices.
// No operation throws: a failed allocation leaves the text as it was.
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/text/provider.h"
#include "pagewright/text/text_props.h"
#include "pagewright/text/text_records.h"
#include "pagewright/text/word_place.h"

namespace pagewright {

class CPDF_VariableText;
class CPDF_VariableText_Iterator;
class IPDF_VariableText_Iterator;

class CSection {
 public:
  explicit CSection(CPDF_VariableText* engine) : vt(engine) {}

  CVTWordPlace place;  // (section, -1, -1)
  CVTSectionInfo info;
  CLines lines;
  CVTArrayTemplate<CVTWordInfo> words;
  CPDF_VariableText* vt;
  // Kept by the engine: what changed since the last layout, what it replaced.
  CVTWordEdits edits;
  CVTRelaid relaid;
  CVTFloatRect laid_rect;  // its last layout's rectangle, before it was moved into place

  int32_t GetWordCount() const { return words.GetSize(); }
  // The first line's start, the last line's end; without lines the section's place.
  CVTWordPlace GetBeginWordPlace() const;
  CVTWordPlace GetEndWordPlace() const;
};

// The plate and content rectangles.
class CPDF_EditContainer {
 public:
  virtual ~CPDF_EditContainer() = default;                                     // 0
  virtual void SetPlateRect(const CVTFloatRect& rect) { plate_rect_ = rect; }  // 1
  virtual const CVTFloatRect& GetPlateRect() const { return plate_rect_; }    // 2
  virtual void SetContentRect(const CVTFloatRect& rect) { content_rect_ = rect; }  // 3
  // The stored rectangle, slot for slot.
  virtual CVTEditRect GetContentRect() const {  // 4
    return CVTEditRect{content_rect_.left, content_rect_.right, content_rect_.top, content_rect_.bottom};
  }

 protected:
  CVTFloatRect plate_rect_;    // edit coordinates, top the larger y
  CVTFloatRect content_rect_;  // engine coordinates
};

// Fields keep the record's order: the rectangles (in the base), the
// sections, the settings, the initialised flag, the provider, the iterator.
class CPDF_VariableText : public CPDF_EditContainer {
 private:
  CVTArrayTemplate<CSection> sections_;

 public:
  // ---- Settings, written by the edit control.
  int32_t char_limit = 0;  // 0: none; counted with GetTotalWords
  int32_t multi_line = 0;  // 0: no new section once initialised
  int32_t auto_wrap = 0;
  int32_t vertical = 0;
  // Defaults for sections without paragraph properties.
  int32_t alignment = kAlignLeft;
  float line_leading = 0;
  // Defaults for words without properties.
  float char_space = 0;
  float word_space = 0;
  int32_t horz_scale = 100;
  char16_t mask_char = 0;  // not 0: every word is measured as this one
  float font_size = 0;

 private:
  int32_t initialized_ = 0;
  IPDF_VariableText_Provider* provider_ = nullptr;
  std::unique_ptr<CPDF_VariableText_Iterator> iterator_;

 public:
  CPDF_VariableText();
  ~CPDF_VariableText() override;
  CPDF_VariableText(const CPDF_VariableText&) = delete;
  CPDF_VariableText& operator=(const CPDF_VariableText&) = delete;

  int32_t IsInitialized() const { return initialized_; }
  void SetProvider(IPDF_VariableText_Provider* provider) {
    provider_ = provider;
    MarkAllChanged();
  }
  // Every section is laid out whole by its next layout (for changes the
  // engine cannot see, such as other metrics behind the same provider).
  void MarkAllChanged();
  IPDF_VariableText_Provider* GetProvider() const { return provider_; }
  // Made on first request and owned by the engine; null only when it cannot be made.
  IPDF_VariableText_Iterator* GetIterator();

  // The content rectangle in edit coordinates.
  CVTEditRect GetContentRect() const override;
  // The content rectangle as stored, in engine coordinates.
  const CVTFloatRect& GetContentRectInEngine() const { return content_rect_; }

  // The sections, read-only.
  const CVTArrayTemplate<CSection>& GetSections() const { return sections_; }
  CSection* GetSection(int32_t index) const { return sections_.GetAt(index); }

  // ---- Editing. Operations that refuse return the input place.
  void Initialize(const CVTSecProps* sec_props, const CVTWordProps* word_props);
  CVTWordPlace InsertWord(const CVTWordPlace& place, char16_t word, int32_t charset, const CVTWordProps* word_props);
  CVTWordPlace InsertSection(const CVTWordPlace& place, const CVTSecProps* sec_props, const CVTWordProps* word_props);
  CVTWordPlace BackspaceWord(const CVTWordPlace& place);
  CVTWordPlace DeleteWord(const CVTWordPlace& place);
  CVTWordPlace DeleteWords(const CVTWordRange& range);
  void RefreshFontIndexes();
  void ResetSections();

  // ---- Hit testing; points are edit coordinates.
  CVTWordPlace SearchWordPlace(const CVTPoint& point) const;
  CVTWordPlace GetPlaceAbove(const CVTWordPlace& place, const CVTPoint& point) const;
  CVTWordPlace GetPlaceBelow(const CVTWordPlace& place, const CVTPoint& point) const;

  // ---- Layout: the range's sections are typeset, later ones move.
  CVTFloatRect RearrangeAll();
  CVTFloatRect RearrangePart(const CVTWordRange& range);

  // ---- Place arithmetic; out-of-range input falls back, nothing fails.
  CVTWordPlace GetBeginWordPlace() const;
  CVTWordPlace GetEndWordPlace() const;
  CVTWordPlace GetSectionBeginPlace(const CVTWordPlace& place) const;
  CVTWordPlace GetSectionEndPlace(const CVTWordPlace& place) const;
  CVTWordPlace GetLineBeginPlace(const CVTWordPlace& place) const;
  CVTWordPlace GetLineEndPlace(const CVTWordPlace& place) const;
  CVTWordPlace GetPrevWordPlace(const CVTWordPlace& place) const;
  CVTWordPlace GetNextWordPlace(const CVTWordPlace& place) const;
  CVTWordPlace ResolveLineStart(const CVTWordPlace& place, bool toward_prev) const;
  void NormalizePlace(CVTWordPlace& place) const;
  // A flat index in which each section break counts as one position.
  int32_t WordPlaceToWordIndex(const CVTWordPlace& place) const;
  CVTWordPlace WordIndexToWordPlace(int32_t index) const;
  int32_t GetTotalWords() const;

  // ---- Metrics (0 without a provider).
  float GetFontAscent(int32_t font_index, float size) const;
  float GetFontDescent(int32_t font_index, float size) const;
  float GetWordWidth(const CVTWordInfo& word) const;
  float GetWordAscent(const CVTWordInfo& word) const;
  float GetWordDescent(const CVTWordInfo& word) const;
  float GetWordHeight(const CVTWordInfo& word) const;
  float GetSectionAscent(const CVTSectionInfo& info) const;
  float GetSectionDescent(const CVTSectionInfo& info) const;
  float GetSectionHeight(const CVTSectionInfo& info) const;

  // ---- Lookups from a record with the engine's fallback.
  float GetLineLeading(const CVTSectionInfo& info) const;
  float GetLineIndent(const CVTSectionInfo& info) const;
  int32_t GetAlignment(const CVTSectionInfo& info) const;
  int32_t GetWordFontIndex(const CVTWordInfo& word) const { return word.props ? word.props->font_index : -1; }
  // Halved for superscript and subscript unless the full size is asked for.
  float GetWordFontSize(const CVTWordInfo& word, bool full_size = false) const {
    if (!word.props) return font_size;
    return !full_size && word.props->script != kScriptNormal ? word.props->font_size * 0.5f : word.props->font_size;
  }
  float GetCharSpace(const CVTWordInfo& word) const { return word.props ? word.props->char_space : char_space; }
  // Only U+0020 is spaced.
  float GetWordSpace(const CVTWordInfo& word) const {
    if (word.character != 0x20) return 0;
    return word.props ? word.props->word_space : word_space;
  }
  int32_t GetHorzScale(const CVTWordInfo& word) const { return word.props ? word.props->horz_scale : horz_scale; }
  float GetKerning(const CVTWordInfo& word) const { return word.props ? word.props->kerning : 0.0f; }
  int32_t GetWordStyle(const CVTWordInfo& word) const { return word.props ? word.props->style_flags : 0; }

  // ---- The provider's answers; 0 without one, -1 for the font indices.
  int32_t GetTypeAscent(int32_t font_index) const;
  int32_t GetTypeDescent(int32_t font_index) const;
  int32_t GetCharWidth(int32_t font_index, char32_t word, int32_t word_style) const;
  int32_t GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) const;
  int32_t GetDefaultFontIndex() const;
  int32_t IsVerticalFont(int32_t font_index) const;

 private:

  // Internal operations of editing; each returns its input place.
  CVTWordPlace AddSection(const CVTWordPlace& place, const CVTSectionInfo& info);
  CVTWordPlace AddLine(const CVTWordPlace& place, const CVTLineInfo& info);
  CVTWordPlace AddWord(const CVTWordPlace& place, std::unique_ptr<CVTWordInfo> word);
  void ClearWordsInRange(const CVTWordRange& range);
  // When the word at `index` is one half of a surrogate pair whose other
  // half is beside it, both take the font chosen for the whole character.
  void JoinSurrogatePair(CSection& section, int32_t index);
  // 1 when section `index` (array position) was empty and went.
  int32_t RemoveEmptySection(int32_t index);
  void RemoveEmptySections(const CVTWordRange& range);
  void MergeNextSection(const CVTWordPlace& place);
  void CutSectionAfter(const CVTWordPlace& place);
  // The place behind the word whose centre is last before `pos` along an
  // existing line, or the line's start.
  CVTWordPlace SearchWordInLine(int32_t section_index, int32_t line_index, float pos) const;
  CVTWordPlace GetPlaceOnAdjacentLine(const CVTWordPlace& place, const CVTPoint& point, bool above) const;
  CVTFloatRect Rearrange(const CVTWordRange& range);
  // The settings a layout reads, to tell whether the last one still holds.
  struct LayoutSettings {
    int32_t vertical, auto_wrap, alignment, horz_scale;
    char16_t mask_char;
    float line_leading, char_space, word_space, font_size;
    CVTFloatRect plate;
    bool operator==(const LayoutSettings& o) const;
  };
  LayoutSettings CurrentLayoutSettings() const;
  LayoutSettings laid_out_with_{};
  // Index of the line holding `word` in `section`, or -1.
  static int32_t FindLineOfWord(const CSection& section, int32_t word);
  // Default character properties for a new section.
  CVTWordProps DefaultSectionWordProps() const;
};

}  // namespace pagewright
