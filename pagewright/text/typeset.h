// Typesetting of one section: line breaking, placement and alignment.
#pragma once

#include "pagewright/text/text_records.h"

namespace pagewright {

class CPDF_VariableText;
class CSection;

// Lives for one run over one section.
class CTypeset {
 public:
  CTypeset(CPDF_VariableText* engine, CSection* section) : vt_(engine), section_(section) {}
  virtual ~CTypeset() = default;

  // Lays the section out again and returns its rectangle (engine
  // coordinates, top 0 in horizontal writing, right 0 in vertical writing).
  // May throw std::bad_alloc while adding lines; the section's lines then
  // hold those made so far.
  CVTFloatRect Typeset();
  // Cuts the words into lines; the result's extent.
  void SplitLines();
  // Places lines and words, aligns them; the result rectangle.
  void OutputLines();
  // Lays out again only the lines the section's recorded edits reach, from
  // the line before the first changed one until the line breaks meet the old
  // ones, with the result a whole layout gives; false (nothing changed) when
  // the edits are not known. May throw std::bad_alloc before it changes
  // anything.
  bool TypesetEdits();
  const CVTFloatRect& rect() const { return rect_; }

 private:
  // Extent along the lines less the indent, never negative.
  float AvailableExtent() const;
  // The line's place and its words' along it (horizontal writing).
  void PlaceLine(CVTLineInfo& line, float x, float y, float block);

  CVTFloatRect rect_;
  CPDF_VariableText* vt_;
  CSection* section_;
};

}  // namespace pagewright
