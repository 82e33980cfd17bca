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

 private:
  // Extent along the lines less the indent, never negative.
  float AvailableExtent() const;

  CVTFloatRect rect_;
  CPDF_VariableText* vt_;
  CSection* section_;
};

}  // namespace pagewright
