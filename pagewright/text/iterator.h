// Walking a variable text by words, lines and sections, and reading and
// writing their records in edit coordinates.
#pragma once

#include <cstdint>

#include "pagewright/text/text_props.h"
#include "pagewright/text/text_records.h"
#include "pagewright/text/word_place.h"

namespace pagewright {

class CPDF_VariableText;

struct CVTWord {
  char16_t character = 0;
  char32_t whole = 0;  // as CVTWordInfo::whole
  int32_t charset = 0;
  CVTWordPlace place;
  CVTPoint point;       // the word's origin
  CVTPoint origin;      // where its glyph is drawn from
  CVTFloatRect box;     // left, right, top, bottom; y upward
  int32_t rotated = 0;
  // The word's properties with its own font index (-1 without properties)
  // and its full font size (the engine's without properties): superscript
  // and subscript are not halved here.
  CVTWordProps props;
};

struct CVTLine {
  CVTWordPlace begin;  // (s, l, -1)
  CVTWordPlace end;    // (s, l, end word index)
  CVTPoint point;      // the line's origin
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

struct CVTSection {
  CVTWordPlace place;  // (s, 0, -1)
  CVTEditRect rect;
  CVTSecProps sec_props;
  CVTWordProps word_props;
};

// Results are 1 when the move or read was done, 0 when not possible; reads
// that fail leave the record as the caller filled it.
// CEdit_Iterator wraps this for the edit's users and maps every position
// through the edit's display offset.
class IPDF_VariableText_Iterator {
 public:
  virtual int32_t NextWord() = 0;                            // 0
  virtual int32_t PrevWord() = 0;                            // 1
  virtual int32_t NextLine() = 0;                            // 2
  virtual int32_t PrevLine() = 0;                            // 3
  virtual int32_t NextSection() = 0;                         // 4
  virtual int32_t PrevSection() = 0;                         // 5
  virtual int32_t GetWord(CVTWord& word) const = 0;          // 6
  virtual int32_t SetWord(const CVTWord& word) = 0;          // 7
  virtual int32_t GetLine(CVTLine& line) const = 0;          // 8
  virtual int32_t GetSection(CVTSection& section) const = 0;  // 9
  virtual int32_t SetSection(const CVTSection& section) = 0;  // 10
  virtual void SetAt(const CVTWordPlace& place) = 0;         // 11: unchecked
  virtual void SetAt(int32_t word_index) = 0;                // 12: by flat index
  virtual const CVTWordPlace& GetAt() const = 0;             // 13

 protected:
  // The engine deletes its iterator; users never do.
  ~IPDF_VariableText_Iterator() = default;
};

class CPDF_VariableText_Iterator final : public IPDF_VariableText_Iterator {
 public:
  explicit CPDF_VariableText_Iterator(CPDF_VariableText* engine) : vt_(engine) {}

  int32_t NextWord() override;
  int32_t PrevWord() override;
  int32_t NextLine() override;
  int32_t PrevLine() override;
  int32_t NextSection() override;
  int32_t PrevSection() override;
  int32_t GetWord(CVTWord& word) const override;
  int32_t SetWord(const CVTWord& word) override;
  int32_t GetLine(CVTLine& line) const override;
  int32_t GetSection(CVTSection& section) const override;
  int32_t SetSection(const CVTSection& section) override;
  void SetAt(const CVTWordPlace& place) override { place_ = place; }
  void SetAt(int32_t word_index) override;
  const CVTWordPlace& GetAt() const override { return place_; }

 private:
  // The word the place addresses: its section exists, its line index names
  // a line of that section and its word index a word (not necessarily on
  // that line); null otherwise.
  CVTWordInfo* AddressedWord() const;

  CVTWordPlace place_;
  CPDF_VariableText* vt_;
};

}  // namespace pagewright
