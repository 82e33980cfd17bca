/*
 * Works out which stretches across the lines must be repainted after the engine lays the text out
 * again. CEdit_DrawnLines keeps, per section, a print and the near and far edges of every line as
 * it was last drawn; Update compares the new layout with that, using the section's record of the
 * lines laid out again when it fits and a full comparison otherwise, and each changed line adds
 * its old and new place as a span. TakeChanges hands the spans over and starts a fresh collection;
 * too many spans, an orientation change or a memory failure turn into a whole repaint.
 * LinesInEngineRect and LinesExtent go from an area to the lines it meets and back.
 */
#include "pagewright/text/edit_repaint.h"

#include <algorithm>
#include <cstring>

#include "pagewright/text/edit_drawing.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace {

// At this many collected spans the list gives way to a whole repaint.
constexpr size_t kMostSpans = 4096;

// Each value is folded into the running hash, so the same values in another order give another
// print.
uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash * 0xFF51AFD7ED558CCDull;
}

// The float's bit pattern, so prints tell apart values that compare equal, such as 0.0 and -0.0.
uint64_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The line's stretch across the lines, from its section's origin.
std::pair<float, float> LineEdges(const CPDF_VariableText& vt, const CSection& section, const CVTLineInfo& line) {
  const float leading = vt.GetLineLeading(section.info);
  // Horizontal lines stack along y: with y 100, ascent 12, descent -3 and leading 2 the line spans
  // 86 to 103.
  if (vt.vertical) return {line.x + line.descent, line.x + line.ascent + leading};
  return {line.y - line.ascent - leading, line.y - line.descent};
}

float Origin(const CPDF_VariableText& vt, const CSection& section) {
  return vt.vertical ? section.info.rect.left : section.info.rect.top;
}

float Side(const CPDF_VariableText& vt, const CSection& section) {
  return vt.vertical ? section.info.rect.top : section.info.rect.left;
}

// Bitwise, unlike the != comparisons in Update: -0.0 differs from 0.0 and a NaN matches itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything the line shows, where it shows it (from its section's origin
// along the lines, absolute across them).
uint64_t LinePrint(const CPDF_VariableText& vt, const CSection& section, const CVTLineInfo& line) {
  // The section's side goes in so a sideways shift of the section changes every line's print.
  uint64_t h = Mix(Bits(Side(vt, section)), Bits(line.x));
  h = Mix(h, Bits(line.y));
  h = Mix(h, (Bits(line.ascent) << 32) | Bits(line.descent));
  const auto& words = section.words.items();
  const int32_t n = section.GetWordCount();
  // Indices are clamped to the section's words so a line with a negative or stale range reads
  // nothing outside it.
  for (int32_t w = std::max(line.begin_word, 0); w <= line.end_word && w < n; ++w) {
    const CVTWordInfo& word = *words[static_cast<size_t>(w)];
    // Two 32-bit values are packed into each Mix call.
    h = Mix(h, (uint64_t{word.character} << 32) | static_cast<uint32_t>(word.rotated));
    h = Mix(h, (Bits(word.x) << 32) | Bits(word.y));
    if (const CVTWordProps* p = word.props.get()) {
      h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(p->font_index)) << 32) | Bits(p->font_size));
      h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(p->fill_color)) << 32) |
                     static_cast<uint32_t>(p->stroke_color));
      h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(p->style_flags)) << 32) |
                     ((static_cast<uint32_t>(p->script) << 16) ^ static_cast<uint32_t>(p->horz_scale)));
    } else {
      // A word without props still changes the print, with a value that no props give.
      h = Mix(h, 0xFFFFFFFFull);
    }
  }
  return h;
}

bool IsRunCharacter(const CSection& section, int32_t word) {
  // A missing word (index -1 or past the end) is no run character, which ends the spreading.
  const CVTWordInfo* info = section.words.GetAt(word);
  return info != nullptr && IsSpellingWordCharacter(info->character);
}

// A wavy line covers a whole run of word characters, so a change to a line
// can move the wave on the lines that the same run reaches; runs longer
// than any word the checker is asked about keep their wave whatever changes.
void SpreadOverWordRuns(const CSection& section, std::vector<char>* changed) {
  const int32_t count = static_cast<int32_t>(changed->size());
  // Marks go into a copy so only lines changed on entry spread; a line marked by spreading does
  // not spread again.
  std::vector<char> spread = *changed;
  for (int32_t l = 0; l < count; ++l) {
    if (!(*changed)[static_cast<size_t>(l)]) continue;
    int32_t reach = 0;
    // A line before joins when it ends and this one begins with word characters; reach counts the
    // words added, so with 100-word lines three lines are marked before reach (300) passes 256.
    for (int32_t k = l; k > 0 && reach <= kLongestSpelledRun; --k) {
      const CVTLineInfo& line = section.lines.GetAt(k)->info;
      const CVTLineInfo& before = section.lines.GetAt(k - 1)->info;
      if (!IsRunCharacter(section, line.begin_word) || !IsRunCharacter(section, before.end_word)) break;
      spread[static_cast<size_t>(k - 1)] = 1;
      reach += before.total_words;
    }
    reach = 0;
    for (int32_t k = l; k + 1 < count && reach <= kLongestSpelledRun; ++k) {
      const CVTLineInfo& line = section.lines.GetAt(k)->info;
      const CVTLineInfo& after = section.lines.GetAt(k + 1)->info;
      if (!IsRunCharacter(section, line.end_word) || !IsRunCharacter(section, after.begin_word)) break;
      spread[static_cast<size_t>(k + 1)] = 1;
      reach += after.total_words;
    }
  }
  *changed = std::move(spread);
}

}  // namespace

void CEdit_DrawnLines::AddSpan(float a, float b) {
  // Changes nobody takes (an edit without an owner) must not pile up.
  if (spans_.size() >= kMostSpans) {
    spans_.clear();
    whole_ = true;
  }
  // While a whole repaint is pending no spans are kept until TakeChanges clears it.
  if (!whole_) spans_.emplace_back(std::min(a, b), std::max(a, b));
}

void CEdit_DrawnLines::AddSection(const SectionLook& look) {
  // Every line at the section's kept origin.
  for (const LineLook& line : look.lines) AddSpan(look.origin + line.near_edge, look.origin + line.far_edge);
}

bool CEdit_DrawnLines::UpdateRelaid(const CPDF_VariableText& vt, const CSection& section, SectionLook& look) {
  const CVTRelaid& relaid = section.relaid;
  const int32_t count = section.lines.GetSize();
  const int32_t old_count = static_cast<int32_t>(look.lines.size());
  // The record is used only if it covers exactly the layout after the kept one, the section has
  // not moved, its indices are ordered and in range, and the lines after the block are as many
  // before and after; otherwise the caller compares every line.
  if (relaid.whole || relaid.serial != look.layout + 1 || !SameBits(Origin(vt, section), look.origin) ||
      !SameBits(Side(vt, section), look.side) || relaid.first < 0 || relaid.first > relaid.new_end ||
      relaid.first > relaid.old_end || relaid.old_end > old_count || relaid.new_end > count ||
      old_count - relaid.old_end != count - relaid.new_end) {
    return false;
  }
  const int32_t first = relaid.first;
  // With first 3, old_end 5 and new_end 6, two old lines became three and every later line moved
  // down by one.
  const int32_t made = relaid.new_end - first, replaced = relaid.old_end - first;
  std::vector<LineLook> now;
  now.reserve(static_cast<size_t>(made));
  for (int32_t l = first; l < relaid.new_end; ++l) {
    const CVTLineInfo& line = section.lines.GetAt(l)->info;
    const auto edges = LineEdges(vt, section, line);
    now.push_back(LineLook{LinePrint(vt, section, line), edges.first, edges.second});
  }
  std::vector<char> changed(static_cast<size_t>(count), 0);
  for (int32_t k = 0; k < made; ++k) {
    const LineLook& was = look.lines[static_cast<size_t>(first + k)];
    // Lines past the replaced ones are new and always count as changed.
    changed[static_cast<size_t>(first + k)] = k >= replaced || now[static_cast<size_t>(k)].print != was.print ||
                                               now[static_cast<size_t>(k)].near_edge != was.near_edge ||
                                               now[static_cast<size_t>(k)].far_edge != was.far_edge;
  }
  SpreadOverWordRuns(section, &changed);
  const float origin = look.origin;
  for (int32_t l = 0; l < count; ++l) {
    if (!changed[static_cast<size_t>(l)]) continue;
    // Outside the lines laid out again a line looks as it did.
    const int32_t k = l - first;
    const bool relaid_line = k >= 0 && k < made;
    const int32_t old_index = k < 0 ? l : (relaid_line ? (k < replaced ? l : -1) : l - made + replaced);
    const LineLook& line = relaid_line ? now[static_cast<size_t>(k)] : look.lines[static_cast<size_t>(old_index)];
    // Lines outside the block are marked only by spreading and are painted where they already
    // were.
    AddSpan(origin + line.near_edge, origin + line.far_edge);
    if (relaid_line && old_index >= 0) {
      const LineLook& was = look.lines[static_cast<size_t>(old_index)];
      AddSpan(origin + was.near_edge, origin + was.far_edge);
    }
  }
  // Old lines with no new line in their place are painted where they were, to clear them.
  for (int32_t k = made; k < replaced; ++k) {
    const LineLook& was = look.lines[static_cast<size_t>(first + k)];
    AddSpan(origin + was.near_edge, origin + was.far_edge);
  }
  // The kept lines are spliced to the new count, then the first min(made, replaced) of the block
  // are overwritten.
  const auto at = look.lines.begin() + first;
  if (made < replaced) {
    look.lines.erase(at + made, at + replaced);
  } else if (made > replaced) {
    look.lines.insert(at + replaced, now.begin() + replaced, now.end());
  }
  std::copy(now.begin(), now.begin() + std::min(made, replaced), look.lines.begin() + first);
  look.layout = relaid.serial;
  return true;
}

void CEdit_DrawnLines::Update(const CPDF_VariableText& vt, const CVTWordRange* typeset) {
  try {
    // Edges kept for the other orientation mean nothing now, so everything is dropped and
    // repainted.
    if (vt.vertical != vertical_) {
      vertical_ = vt.vertical;
      sections_.clear();
      whole_ = true;
    }
    // Sections not stamped with this epoch by the loop are gone and are cleared after it.
    ++epoch_;
    const int32_t count = vt.GetSections().GetSize();
    for (int32_t s = 0; s < count; ++s) {
      const CSection& section = *vt.GetSection(s);
      auto [entry, fresh] = sections_.try_emplace(&section);
      SectionLook& look = entry->second;
      look.seen = epoch_;
      const float origin = Origin(vt, section);
      // Without a typeset range every section counts as laid out again.
      const bool laid_out = typeset == nullptr || (s >= typeset->begin.section && s <= typeset->end.section);
      if (laid_out && !fresh && UpdateRelaid(vt, section, look)) continue;
      // A section not laid out again keeps its lines, but a moved origin repaints them at both the
      // old and the new place.
      if (!laid_out && !fresh) {
        if (origin != look.origin) {
          AddSection(look);
          look.origin = origin;
          AddSection(look);
        }
        continue;
      }
      const int32_t lines = section.lines.GetSize();
      std::vector<LineLook> now;
      now.reserve(static_cast<size_t>(lines));
      for (int32_t l = 0; l < lines; ++l) {
        const CVTLineInfo& line = section.lines.GetAt(l)->info;
        const auto edges = LineEdges(vt, section, line);
        now.push_back(LineLook{LinePrint(vt, section, line), edges.first, edges.second});
      }
      const size_t old_count = look.lines.size();
      std::vector<char> changed(now.size(), 0);
      for (size_t l = 0; l < now.size(); ++l) {
        // A fresh section, or one whose origin moved, has every line changed.
        changed[l] = fresh || l >= old_count || origin != look.origin || now[l].print != look.lines[l].print ||
                     now[l].near_edge != look.lines[l].near_edge || now[l].far_edge != look.lines[l].far_edge;
      }
      SpreadOverWordRuns(section, &changed);
      for (size_t l = 0; l < now.size(); ++l) {
        if (!changed[l]) continue;
        AddSpan(origin + now[l].near_edge, origin + now[l].far_edge);
        if (l < old_count) AddSpan(look.origin + look.lines[l].near_edge, look.origin + look.lines[l].far_edge);
      }
      // Old lines past the new count are painted away.
      for (size_t l = now.size(); l < old_count; ++l) {
        AddSpan(look.origin + look.lines[l].near_edge, look.origin + look.lines[l].far_edge);
      }
      look.origin = origin;
      look.side = Side(vt, section);
      look.layout = section.relaid.serial;
      look.lines = std::move(now);
    }
    for (auto it = sections_.begin(); it != sections_.end();) {
      if (it->second.seen == epoch_) {
        ++it;
        continue;
      }
      // A section no longer in the text is painted where its lines last were.
      AddSection(it->second);
      it = sections_.erase(it);
    }
  } catch (const std::bad_alloc&) {
    // Without a record of what is on screen everything is repainted.
    sections_.clear();
    spans_.clear();
    whole_ = true;
  }
}

// False means repaint everything and leaves `spans` empty; true hands over the spans collected
// since the last call.
bool CEdit_DrawnLines::TakeChanges(std::vector<std::pair<float, float>>* spans) {
  const bool whole = whole_;
  whole_ = false;
  spans->clear();
  // The swap moves the spans out without copying, and the clear below empties the caller's old
  // contents now in spans_.
  if (!whole) spans->swap(spans_);
  spans_.clear();
  return !whole;
}

// An empty text gives the empty range at its first place.
CVTWordRange LinesInEngineRect(const CPDF_VariableText& vt, const CVTFloatRect& rect) {
  const auto& sections = vt.GetSections().items();
  if (sections.empty()) return CVTWordRange(vt.GetBeginWordPlace(), vt.GetBeginWordPlace());
  const bool vertical = vt.vertical != 0;
  // Along the stacking: sections and lines go down, or leftward in vertical
  // writing; `ahead` of the area means before it in that order.
  const auto section_ahead = [&](const std::unique_ptr<CSection>& section) {
    const CVTFloatRect& r = section->info.rect;
    return vertical ? r.left > rect.right : r.bottom < rect.top;
  };
  const auto section_behind = [&](const CSection& section) {
    const CVTFloatRect& r = section.info.rect;
    return vertical ? r.right < rect.left : r.top > rect.bottom;
  };
  const auto line_ahead = [&](const CSection& section, const CVTLineInfo& line) {
    const auto edges = LineEdges(vt, section, line);
    const float origin = Origin(vt, section);
    return vertical ? origin + edges.first > rect.right : origin + edges.second < rect.top;
  };
  const auto line_behind = [&](const CSection& section, const CVTLineInfo& line) {
    const auto edges = LineEdges(vt, section, line);
    const float origin = Origin(vt, section);
    return vertical ? origin + edges.second < rect.left : origin + edges.first > rect.bottom;
  };
  const int32_t count = static_cast<int32_t>(sections.size());
  // Sections are taken as ordered along the stacking; the first not wholly ahead of the area, or
  // the last one when every section is.
  int32_t s = static_cast<int32_t>(std::partition_point(sections.begin(), sections.end(), section_ahead) -
                                   sections.begin());
  if (s >= count) s = count - 1;
  const CSection* first = sections[static_cast<size_t>(s)].get();
  int32_t l = 0;
  {
    // Binary search for the section's first line not ahead of the area, again relying on the
    // lines' order.
    int32_t low = 0, high = first->lines.GetSize();
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      if (line_ahead(*first, first->lines.GetAt(mid)->info)) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    // Past the last line the search is clamped to it, and to 0 when the section has no lines.
    l = std::min(low, std::max(first->lines.GetSize() - 1, 0));
  }
  // One line more before.
  if (l > 0) {
    --l;
  } else if (s > 0) {
    --s;
    l = std::max(sections[static_cast<size_t>(s)]->lines.GetSize() - 1, 0);
  }
  const CVTWordPlace begin(s, l, -1);
  // Forward while the lines meet the area, then one more.
  int32_t es = s, el = l;
  bool extra = false;
  // Steps line by line, across into the next section at a section's end; the first line behind the
  // area is still taken, and the loop stops after it or at the text's end.
  for (;;) {
    const CSection& section = *sections[static_cast<size_t>(es)];
    int32_t next_s = es, next_l = el + 1;
    if (next_l >= section.lines.GetSize()) {
      next_s = es + 1;
      next_l = 0;
    }
    if (next_s >= count || extra) break;
    const CSection& next_section = *sections[static_cast<size_t>(next_s)];
    if (section_behind(next_section) ||
        (next_section.lines.GetSize() > 0 && line_behind(next_section, next_section.lines.GetAt(next_l)->info))) {
      extra = true;
    }
    es = next_s;
    el = next_l;
  }
  const CSection& last = *sections[static_cast<size_t>(es)];
  const CLine* line = last.lines.GetAt(el);
  // The range ends on the last line's final word, or -1 when that line does not exist.
  return CVTWordRange(begin, CVTWordPlace(es, el, line != nullptr ? line->info.end_word : -1));
}

// Takes the lines at both ends of the range and returns the lowest and highest edges across them;
// {0, 0} when neither place names an existing line, and a line index of -1 is read as the
// section's first line.
std::pair<float, float> LinesExtent(const CPDF_VariableText& vt, const CVTWordRange& range) {
  float low = 0, high = 0;
  bool any = false;
  for (const CVTWordPlace& place : {range.begin, range.end}) {
    const CSection* section = vt.GetSection(place.section);
    if (section == nullptr) continue;
    const CLine* line = section->lines.GetAt(std::max(place.line, 0));
    if (line == nullptr) continue;
    const auto edges = LineEdges(vt, *section, line->info);
    const float origin = Origin(vt, *section);
    const float a = origin + edges.first, b = origin + edges.second;
    low = any ? std::min(low, std::min(a, b)) : std::min(a, b);
    high = any ? std::max(high, std::max(a, b)) : std::max(a, b);
    any = true;
  }
  return {low, high};
}

}  // namespace pagewright
