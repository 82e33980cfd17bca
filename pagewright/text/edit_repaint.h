// What a layout changed on screen, so that a keystroke repaints the lines it
// touched rather than the whole text, and which lines meet an area to draw.
//
// Every line drawn is remembered by a fingerprint of what it shows (its
// characters with their fonts, colours and places) and its extent across the
// lines. After a layout the sections laid out are fingerprinted again and the
// lines whose fingerprint or place changed are reported; sections that only
// moved are reported whole without reading their words, and of a section
// whose layout replaced some of its lines only those are read.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pagewright/text/text_records.h"
#include "pagewright/text/word_place.h"

namespace pagewright {

class CPDF_VariableText;
class CSection;

class CEdit_DrawnLines {
 public:
  // After a layout of the sections of `typeset` (all of them for null).
  void Update(const CPDF_VariableText& vt, const CVTWordRange* typeset);
  // What may be stale on screen since the last take, as stretches across the
  // lines (engine coordinates: y in horizontal writing, x in vertical
  // writing); false when everything is.
  bool TakeChanges(std::vector<std::pair<float, float>>* spans);
  void MarkWhole() { whole_ = true; }

 private:
  struct LineLook {
    uint64_t print;
    float near_edge, far_edge;  // across the lines, from the section's origin
  };
  struct SectionLook {
    float origin = 0;  // the section's top (its left in vertical writing)
    float side = 0;    // its left (its top in vertical writing)
    std::vector<LineLook> lines;
    uint32_t seen = 0;
    uint32_t layout = 0;  // the section's layout these lines are of
  };
  void AddSpan(float a, float b);
  void AddSection(const SectionLook& look);
  // The lines of a section whose layout replaced only some lines, those
  // alone read; false when the record does not fit what was seen.
  bool UpdateRelaid(const CPDF_VariableText& vt, const CSection& section, SectionLook& look);

  std::unordered_map<const CSection*, SectionLook> sections_;
  std::vector<std::pair<float, float>> spans_;
  uint32_t epoch_ = 0;
  bool whole_ = true;
  int32_t vertical_ = -1;
};

// The lines that meet the rectangle (engine coordinates, top <= bottom), with
// one more line on each side for glyphs that reach past their line; from the
// first line's start to the last line's end. Empty text: the begin place twice.
CVTWordRange LinesInEngineRect(const CPDF_VariableText& vt, const CVTFloatRect& rect);

// The stretch across the lines (engine coordinates) from the line of `begin`
// to the line of `end`.
std::pair<float, float> LinesExtent(const CPDF_VariableText& vt, const CVTWordRange& range);

}  // namespace pagewright
