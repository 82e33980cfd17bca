#include "pagewright/text/edit_drawing.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/path/document_access.h"
#include "pagewright/text/ansi_text.h"
#include "pagewright/text/edit_provider.h"
#include "pagewright/text/font_map.h"

namespace pagewright {
namespace {

using HostPathPtr = HostOwned<HostPathDestroy>;
using GraphStatePtr = HostOwned<HostGraphStateDestroy>;
using RenderOptionsPtr = HostOwned<HostRenderOptionsRelease>;
using ByteStringPtr = HostOwned<HostByteStringDestroy>;

constexpr uint32_t kWhite = 0xFFFFFFFF;
// Host path point flags.
constexpr int32_t kMoveTo = 6;
constexpr int32_t kLineTo = 2;
// A wavy line has at most this many points a line: a tiny amplitude along a
// long line would otherwise buy millions of points.
constexpr int32_t kMaxWavePoints = 1 << 14;

HostMatrixRecord Concat(const HostMatrixRecord& first, const HostMatrixRecord& then) {
  HostMatrixRecord out{};
  HostMatrixConcat(&out, first, then);
  return out;
}

// Puts the edit's iterator back where its other users left it.
class IteratorPlace {
 public:
  explicit IteratorPlace(IEditIterator* iterator) : iterator_(iterator), place_(iterator->GetAt()) {}
  ~IteratorPlace() { iterator_->SetAt(place_); }
  IteratorPlace(const IteratorPlace&) = delete;
  IteratorPlace& operator=(const IteratorPlace&) = delete;

 private:
  IEditIterator* iterator_;
  CVTWordPlace place_;
};

// Walks the words of the range (all words for null): calls visit(word) for
// each place that has a word and visit_gap(place) for each that has none.
template <class Visit, class Gap>
void WalkWords(IEditIterator* iterator, const CVTWordRange* range, Visit visit, Gap visit_gap) {
  if (range != nullptr) {
    iterator->SetAt(range->begin);
  } else {
    iterator->SetAt(0);
  }
  while (iterator->NextWord()) {
    const CVTWordPlace place = iterator->GetAt();
    if (range != nullptr && place.WordCmp(range->end) > 0) break;
    CVTWord word;
    if (iterator->GetWord(word)) {
      visit(word);
    } else {
      visit_gap(place);
    }
  }
}

// Rotated words (vertical writing) are turned a quarter about their point.
HostMatrixRecord WordMatrix(const CVTWord& word, const HostMatrixRecord& matrix) {
  if (!word.rotated) return matrix;
  const float x = word.point.x, y = word.point.y;
  HostMatrixRecord m = Concat(HostMatrixRecord{1, 0, 0, 1, -x, -y}, HostMatrixRecord{0, -1, 1, 0, 0, 0});
  m = Concat(m, HostMatrixRecord{1, 0, 0, 1, x, y});
  return Concat(m, matrix);
}

// The text line width in device pixels through the page view the person
// looks at; unscaled without one.
float DeviceLineWidth(float text_line_width) {
  const ZPD_PageView page_view = ActivePageView();
  if (!page_view) return text_line_width;
  HostMatrixRecord display{};
  HostPageViewGetDisplayMatrix(&display, page_view);
  return HostMatrixTransformDistance(display, text_line_width);
}

// A filled rectangle (left, bottom, right, top) in display coordinates.
void FillBox(ZPD_RenderDevice device, const HostMatrixRecord& matrix, float left, float bottom, float right,
             float top, uint32_t color) {
  HostPathPtr path(HostPathNew());
  GraphStatePtr state(HostGraphStateNew());
  if (!path || !state) return;
  HostPathAppendRect(path.get(), left, bottom, right, top);
  HostGraphStateSetLineWidth(state.get(), 1.0f);
  HostRenderDrawPath(device, path.get(), matrix, state.get(), color, 0, 2, 0, 0, 0);
}

float Abs(float v) { return v < 0 ? -v : v; }

void DrawBands(const CVTWord& word, ZPD_RenderDevice device, const HostMatrixRecord& matrix, uint32_t color) {
  const CVTFloatRect& box = word.box;  // y upward: top above bottom
  const float h = Abs(box.top - box.bottom);
  const float w = box.right - box.left;
  const auto band = [&](float from, float to) {
    if (word.rotated) {
      FillBox(device, matrix, box.left + w * from, box.bottom, box.left + w * to, box.top, color);
    } else {
      FillBox(device, matrix, box.left, box.bottom + h * from, box.right, box.bottom + h * to, color);
    }
  };
  if (word.props.style_flags & kWordStyleUnderline) band(0.1f, 0.15f);
  if (word.props.style_flags & kWordStyleStrikeOut) band(0.45f, 0.5f);
}

// The wavy line under the run from place a to place b, line by line.
// Lines outside `shown` (when given) are passed over: nothing of them is drawn.
void AddWavyLine(IEditIterator* iterator, const CVTWordPlace& a, const CVTWordPlace& b, int32_t rotated,
                 const CVTWordRange* shown, ZPD_Path result) {
  CVTWord end_word;
  iterator->SetAt(b);
  const bool has_end_word = iterator->GetWord(end_word) != 0;
  iterator->SetAt(CVTWordPlace(a.section, a.line, -1));
  do {
    CVTLine line;
    if (!iterator->GetLine(line)) break;
    const CVTWordPlace line_place = line.begin;
    const float s = (line.ascent - line.descent) * 0.0625f;
    const bool off = shown != nullptr && (line_place.LineCmp(shown->begin) < 0 || line_place.LineCmp(shown->end) > 0);
    // A line without fonts has no height: its wave would never advance.
    if (s > 0 && !off) {
      CVTPoint start = line.point;
      if (a.LineCmp(line_place) == 0) {
        CVTWord first;
        iterator->SetAt(a);
        if (iterator->GetWord(first)) start = first.point;
        iterator->SetAt(line_place);
      }
      CVTPoint end{line.point.x + line.width, line.point.y - line.width};
      if (b.LineCmp(line_place) == 0 && has_end_word) end = CVTPoint{end_word.box.right, end_word.box.bottom};
      std::vector<CVTPoint> points;
      if (!rotated) {
        const float y = line.point.y;
        points.push_back(CVTPoint{start.x, y});
        for (int32_t k = 1; start.x + k * s < end.x && k < kMaxWavePoints; ++k) {
          points.push_back(CVTPoint{start.x + k * s, k % 2 ? y + s : y});
        }
      } else {
        const float x = line.point.x;
        points.push_back(CVTPoint{x, start.y});
        for (int32_t k = 1; start.y - k * s > end.y && k < kMaxWavePoints; ++k) {
          points.push_back(CVTPoint{k % 2 ? x + s : x, start.y - k * s});
        }
      }
      HostPathPtr piece(HostPathNew());
      if (piece) {
        HostPathSetPointCount(piece.get(), static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
          HostPathSetPoint(piece.get(), static_cast<int32_t>(i), points[i].x, points[i].y, i == 0 ? kMoveTo : kLineTo);
        }
        HostPathAppend(result, piece.get(), nullptr);
      }
    }
    if (line_place.LineCmp(b) >= 0) break;
  } while (iterator->NextLine());
}

// The place from which a walk reaches the start of the run of word characters
// that goes on at `place`, reading at most one character past the longest
// run asked about.
CVTWordPlace RunStartBefore(IEditIterator* iterator, CVTWordPlace place) {
  int32_t read = 0;
  for (;;) {
    iterator->SetAt(place);
    CVTWord word;
    if (iterator->GetWord(word)) {
      if (!IsSpellingWordCharacter(word.character) || read > kLongestSpelledRun) return place;
      ++read;
    } else if (!(place.line > 0 && place.word < 0)) {
      return place;  // a section's start ends every run
    }
    if (!iterator->PrevWord()) return place;
    const CVTWordPlace before = iterator->GetAt();
    if (before == place) return place;
    place = before;
  }
}

// The last place of the run of word characters that goes on after `place`,
// likewise bounded.
CVTWordPlace RunEndAfter(IEditIterator* iterator, CVTWordPlace place) {
  int32_t read = 0;
  iterator->SetAt(place);
  while (iterator->NextWord()) {
    const CVTWordPlace next = iterator->GetAt();
    if (next == place) break;
    CVTWord word;
    if (iterator->GetWord(word)) {
      if (!IsSpellingWordCharacter(word.character) || read > kLongestSpelledRun) break;
      ++read;
    } else if (!(next.line > 0 && next.word < 0)) {
      break;
    }
    place = next;
  }
  return place;
}

}  // namespace

char32_t DrawnCharacter(const CVTWord& word) {
  if (word.whole == 0) return word.character;
  return IsLowSurrogate(word.character) ? 0 : word.whole;
}

bool IsSpellingWordCharacter(char16_t c) {
  return c == u'\'' || c == u'-' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x00C0 && c <= 0x02AF);
}

std::string EncodeWordText(IEditFontMap* font_map, int32_t font_index, char32_t word, char16_t mask) {
  ZPD_Font font = font_map ? font_map->GetFont(font_index) : nullptr;
  if (!font) return std::string();
  int32_t code;
  if (mask != 0) {
    code = mask;
  } else {
    code = HostFontUsesCharMap(font) ? LookUpFontCharCode(font, word) : font_map->CharCodeFromUnicode(font_index, word);
    if (code == 0) code = static_cast<int32_t>(word);
  }
  char buffer[kEncodeBufferSize] = {};
  const int32_t count = HostFontEncodeCharCode(font, buffer, static_cast<uint32_t>(code));
  if (count <= 0 || count > kEncodeBufferSize) return std::string();
  return std::string(buffer, static_cast<size_t>(count));
}

void DrawWordText(ZPD_RenderDevice device, const CVTPoint& point, ZPD_Font font, float size,
                  const HostMatrixRecord& matrix, const std::string& bytes, uint32_t fill_color, uint32_t stroke_color,
                  int32_t horz_scale, float line_width) {
  float x = 0, y = 0;
  HostMatrixTransformPoint(matrix, point.x, point.y, &x, &y);
  if (!font || bytes.empty()) return;
  const HostMatrixRecord text_matrix =
      horz_scale != 100 ? Concat(HostMatrixRecord{horz_scale / 100.0f, 0, 0, 1, 0, 0}, matrix) : matrix;
  RenderOptionsPtr options(HostRenderOptionsNew());
  HostRenderOptionsSetFlag(options.get(), 1);
  HostRenderOptionsSetMode(options.get(), 0);
  GraphStatePtr state(HostGraphStateNew());
  if (stroke_color != 0) HostGraphStateSetLineWidth(state.get(), line_width);
  ByteStringPtr text(HostByteStringFromWide(bytes.data(), static_cast<int32_t>(bytes.size())));
  HostRenderDrawText(device, x, y, font, size, text_matrix, text.get(), fill_color, stroke_color, state.get(),
                     options.get());
}

void DrawEditText(IEdit* edit, float text_line_width, ZPD_RenderDevice device, const HostMatrixRecord& matrix,
                  const CVTWordRange* range) {
  IEditIterator* iterator = edit->GetIterator();
  if (!iterator) return;
  IEditFontMap* font_map = edit->GetFontMap();
  const char16_t mask = edit->GetMaskChar();
  const CVTWordRange selection = edit->GetSelectWordRange();
  const bool has_selection = selection.begin != selection.end;
  const float line_width = DeviceLineWidth(text_line_width);
  IteratorPlace keep(iterator);

  // A character's bytes and the host's own advance of them, read once a
  // pass: a run is only joined where the host would put the next glyph where
  // the layout did.
  struct Glyph {
    std::string bytes;
    float advance = -1;  // thousandths of the size; -1: never joined
  };
  std::unordered_map<uint64_t, Glyph> glyphs;
  const auto glyph_of = [&](ZPD_Font font, int32_t font_index, char32_t c) -> const Glyph& {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(font_index)) << 21) | c;
    auto found = glyphs.find(key);
    if (found != glyphs.end()) return found->second;
    Glyph glyph;
    // The second half of a pair is drawn with the first: nothing of its own.
    if (c != 0) glyph.bytes = EncodeWordText(font_map, font_index, c, mask);
    if (font != nullptr && !glyph.bytes.empty() && !HostFontEncodingIsVertical(font)) {
      glyph.advance = static_cast<float>(
          HostFontMeasureText(font, glyph.bytes.data(), static_cast<int32_t>(glyph.bytes.size())));
    }
    return glyphs.emplace(key, std::move(glyph)).first->second;
  };

  struct Run {
    bool open = false;
    CVTWord first;       // the first word: place, font, colours, box
    CVTFloatRect box;    // grows to the last word
    std::string bytes;
    ZPD_Font font = nullptr;
    float size = 0;
    bool selected = false;
    float next_x = 0;    // where the host puts the next glyph
    bool joinable = false;
  } run;

  const auto flush = [&] {
    if (!run.open) return;
    run.open = false;
    const CVTWord& w = run.first;
    const uint32_t stroke = static_cast<uint32_t>(w.props.stroke_color);
    if (run.selected) {
      FillBox(device, matrix, run.box.left, run.box.bottom, run.box.right, run.box.top, kSelectionBoxColor);
      DrawWordText(device, w.point, run.font, run.size, WordMatrix(w, matrix), run.bytes, kWhite,
                   stroke != 0 ? kWhite : 0, w.props.horz_scale, line_width);
    } else {
      DrawWordText(device, w.point, run.font, run.size, WordMatrix(w, matrix), run.bytes,
                   static_cast<uint32_t>(w.props.fill_color), stroke, w.props.horz_scale, line_width);
    }
    CVTWord whole = w;
    whole.box = run.box;
    DrawBands(whole, device, matrix, run.selected ? kWhite : static_cast<uint32_t>(w.props.fill_color));
  };

  HostRenderSaveState(device);
  WalkWords(
      iterator, range,
      [&](const CVTWord& word) {
        const bool selected =
            has_selection && selection.begin.WordCmp(word.place) < 0 && word.place.WordCmp(selection.end) <= 0;
        float size = word.props.font_size;
        if (word.props.script == kScriptSuper || word.props.script == kScriptSub) size *= 0.5f;
        ZPD_Font font = font_map ? font_map->GetFont(word.props.font_index) : nullptr;
        const Glyph& glyph = glyph_of(font, word.props.font_index, DrawnCharacter(word));
        const std::string& bytes = glyph.bytes;
        const CVTWord& f = run.first;
        const bool joins = run.open && run.joinable && !word.rotated && font != nullptr && font == run.font &&
                           size == run.size && selected == run.selected &&
                           word.props.font_index == f.props.font_index &&
                           word.props.fill_color == f.props.fill_color &&
                           word.props.stroke_color == f.props.stroke_color &&
                           word.props.horz_scale == f.props.horz_scale && word.props.script == f.props.script &&
                           (word.props.style_flags & (kWordStyleUnderline | kWordStyleStrikeOut)) ==
                               (f.props.style_flags & (kWordStyleUnderline | kWordStyleStrikeOut)) &&
                           word.place.section == f.place.section && word.place.line == f.place.line &&
                           word.point.y == f.point.y && word.box.top == run.box.top &&
                           word.box.bottom == run.box.bottom && !bytes.empty() &&
                           std::fabs(word.point.x - run.next_x) <= 1e-4f * std::max(size, 1.0f);
        if (joins) {
          run.bytes += bytes;
          run.box.right = word.box.right;
        } else {
          flush();
          run.open = true;
          run.first = word;
          run.box = word.box;
          run.bytes = bytes;
          run.font = font;
          run.size = size;
          run.selected = selected;
          run.joinable = mask == 0 && !word.rotated && font != nullptr && !bytes.empty();
          run.next_x = word.point.x;
        }
        if (run.joinable) {
          if (glyph.advance < 0) {
            run.joinable = false;
          } else {
            run.next_x += glyph.advance * size * 0.001f * static_cast<float>(word.props.horz_scale) * 0.01f;
          }
        }
      },
      [&](const CVTWordPlace&) { flush(); });
  flush();
  HostRenderRestoreState(device, 0);
}

void DrawEditMisspelledWords(IEdit* edit, ZPD_RenderDevice device, const HostMatrixRecord& matrix,
                             ZPD_SpellChecker checker, uint32_t color, const CVTWordRange* range) {
  IEditIterator* iterator = edit->GetIterator();
  if (!iterator) return;
  HostPathPtr result(HostPathNew());
  if (!result) return;
  IteratorPlace keep(iterator);
  const CVTWordRange* shown = range;
  CVTWordRange whole_runs;
  if (range != nullptr) {
    whole_runs = CVTWordRange(RunStartBefore(iterator, range->begin), RunEndAfter(iterator, range->end));
    range = &whole_runs;
  }

  // Stroked a line or so at a time: one path of a whole view's waves makes the
  // stroker build and fill a polygon of every segment at once. Lines lie far
  // enough apart that no pixel takes ink from two calls.
  constexpr int32_t kWavePointsADraw = 1024;
  CVTWordPlace drawn_line;
  GraphStatePtr state;
  const auto stroke = [&] {
    if (HostPathGetPointCount(result.get()) == 0) return;
    if (!state) {
      state.reset(HostGraphStateNew());
      HostGraphStateSetLineWidth(state.get(), 0);
    }
    HostRenderDrawPath(device, result.get(), matrix, state.get(), 0, color, 1, 1, 0, 0);
    HostPathSetPointCount(result.get(), 0);
  };

  std::u16string run_text;
  CVTWordPlace run_first, run_last;
  int32_t run_rotated = 0;
  const auto end_run = [&] {
    if (run_text.empty()) return;
    std::string bytes;
    // A word with characters the code page lacks would be checked as the
    // "?" they became: it stays unchecked.
    const bool rejected =
        WideToAnsiExactly(run_text, &bytes) && (run_text.size() > static_cast<size_t>(kLongestSpelledRun) ||
                                                HostSpellCheckerCheckWord(checker, bytes.c_str()) == 0);
    if (rejected) {
      if (run_first.LineCmp(drawn_line) != 0 && HostPathGetPointCount(result.get()) >= kWavePointsADraw) stroke();
      drawn_line = run_last;
      const CVTWordPlace here = iterator->GetAt();
      AddWavyLine(iterator, run_first, run_last, run_rotated, shown, result.get());
      iterator->SetAt(here);
    }
    run_text.clear();
  };
  WalkWords(
      iterator, range,
      [&](const CVTWord& word) {
        if (!IsSpellingWordCharacter(word.character)) {
          end_run();
          return;
        }
        if (!run_text.empty() && word.rotated != run_rotated) end_run();
        if (run_text.empty()) {
          run_first = word.place;
          run_rotated = word.rotated;
        }
        run_last = word.place;
        run_text.push_back(word.character);
      },
      [&](const CVTWordPlace& place) {
        // The start of a wrapped line is the same text position as the end
        // of the line before: a word wrapped there goes on.
        if (place.line > 0 && place.word < 0) return;
        end_run();
      });
  end_run();
  stroke();
}

ZPD_Path GetEditTextPath(IEdit* edit) {
  ZPD_Path result = HostPathNew();
  IEditIterator* iterator = edit->GetIterator();
  IEditFontMap* font_map = edit->GetFontMap();
  if (!result || !iterator || !font_map) return result;
  IteratorPlace keep(iterator);
  WalkWords(
      iterator, nullptr,
      [&](const CVTWord& word) {
        ZPD_Font font = font_map->GetFont(word.props.font_index);
        if (!font) return;  // a word without a font has no glyph to ask for
        if (DrawnCharacter(word) == 0) return;
        const int32_t code = LookUpFontCharCode(font, DrawnCharacter(word));
        HostPathPtr outline(HostFontGetGlyphPath(font, static_cast<uint32_t>(code), 0));
        if (!outline) return;
        const float size = word.props.font_size;
        const HostMatrixRecord place{size, 0, 0, size, word.point.x, word.point.y};
        HostPathAppend(result, outline.get(), &place);
      },
      [](const CVTWordPlace&) {});
  return result;
}

}  // namespace pagewright
