// Opening an edit: the shell's target text object leaves its page and its
// characters fill a fresh edit control drawn in its place.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pagewright/host/host_owned.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/undo_items.h"
#include "pagewright/text/format_bar_client.h"
#include "pagewright/text/text_module.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

constexpr int32_t kTextObjectType = 1;

// Takes the object at the position out of the page; the page is
// regenerated and redrawn. The removed object goes to the shell, which
// frees it once nothing refers to it.
void RemoveObjectAt(ZPD_PageView view, ZPD_Position position) {
  ZPD_Page page = view != nullptr ? HostPageViewGetPage(view) : nullptr;
  if (page == nullptr || position == nullptr) return;
  ZPD_PageObject removed = HostPageRemoveObject(page, position);
  HostPageGenerateContent(page);
  RefreshDocumentViews(view, nullptr);
  HostPageViewInvalidate(view);
  if (removed != nullptr) App().RetireObject(removed);
}

// A one-byte code's character through the font's encoding, as typing it
// would give the code back: "\x80" of a WinAnsi font is U+20AC, not the
// control U+0080. A code the encoding gives no character keeps U+0000 (and
// its code, which goes back as it came).
char16_t SimpleCodeCharacter(ZPD_Font font, uint32_t code) {
  if (font == nullptr) return static_cast<char16_t>(code & 0xFFFF);
  const char16_t unicode = UnicodeFromCharCode(font, code);
  if (unicode != 0) return unicode;
  return code <= 0xFFFF && SimpleFontCode(font, static_cast<char16_t>(code)) == static_cast<int32_t>(code)
             ? static_cast<char16_t>(code)
             : 0;
}

// Where a run stands in its line, to tell whether the next run goes on with
// it.
struct RunShape {
  HostMatrixRecord m{};
  float size = 0;
  int32_t vertical = 0;
  // Where the run's advance ends, in its container's space.
  float end_x = 0, end_y = 0;
};

bool Close(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// The run's glyph matrix, its size and where its advance ends, as PDF lays
// out its items: widths and kernings, the character spacing after each
// code, the word spacing after a one-byte code 32 only, down an em a code
// in a vertical font.
bool MeasureAdvance(ZPD_PageObject object, RunShape* shape) {
  if (object == nullptr || HostPageObjectGetType(object) != kTextObjectType) return false;
  ZPD_Font font = HostTextObjectGetFont(object);
  shape->size = HostTextObjectGetFontSize(object);
  if (font == nullptr || !(shape->size != 0)) return false;
  HostTextObjectGetMatrix(object, &shape->m);
  shape->vertical = HostFontEncodingIsVertical(font) != 0 ? 1 : 0;
  const float char_space = GetTextObjectCharSpace(object);
  const float word_space = GetTextObjectWordSpace(object);
  const bool one_byte = HostFontUsesCharMap(font) == 0;
  // Along the writing direction: PDF's tx = (w0 - k) Tfs + Tc + Tw, and
  // down a vertical line (w1 = -1 em) the kerning adds and the spacing
  // takes back.
  const double along = shape->vertical != 0 ? -1 : 1;
  double advance = 0;
  const int32_t count = HostTextObjectCountChars(object);
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(object, i, &code, &kerning);
    advance -= along * kerning / 1000 * shape->size;
    if (code == -1) continue;
    const int32_t width = shape->vertical != 0 ? 1000 : CodeAdvanceWidth(font, static_cast<uint32_t>(code));
    advance += static_cast<double>(width) / 1000 * shape->size + along * char_space;
    if (one_byte && code == 32) advance += along * word_space;
  }
  // A vertical run writes down its y axis.
  const double dx = shape->vertical != 0 ? 0 : advance, dy = shape->vertical != 0 ? -advance : 0;
  shape->end_x = static_cast<float>(shape->m.e + shape->m.a * dx + shape->m.c * dy);
  shape->end_y = static_cast<float>(shape->m.f + shape->m.b * dx + shape->m.d * dy);
  return std::isfinite(shape->end_x) && std::isfinite(shape->end_y);
}

// A run that may stand in a line an edit opens whole. Every run keeps its
// codes as they are (a neighbour whose font lacks widths or a glyph moves
// along with the line rather than being written over); a later run must
// start on its first glyph.
bool MeasureRun(ZPD_PageObject object, bool first, RunShape* shape) {
  if (!MeasureAdvance(object, shape) || HostTextObjectCountChars(object) <= 0) return false;
  if (first) return true;
  int32_t code = -1;
  float kerning = 0;
  HostTextObjectGetCharInfo(object, 0, &code, &kerning);
  // A later run's leading spacing moves its glyphs off its origin.
  return code != -1;
}

// The tolerance a run's start may lie off the end of the run before it.
float MeetTolerance(const RunShape& shape) {
  return 0.02f * std::fabs(shape.size) * std::sqrt(std::fabs(shape.m.a * shape.m.d - shape.m.b * shape.m.c));
}

// Whether `next` goes on with `previous` on one line: the same writing
// direction (along a horizontal line its x axis may be longer or shorter,
// a horizontal scale, and its y axis anything: glyphs drawn taller or
// slanted still advance along the line), starting where `previous` ends.
// Size, font, colours, spacings and axes may differ: each run is loaded
// and written with its own. A negative size writes backwards: such a run
// stands alone.
bool GoesOn(const RunShape& previous, const RunShape& next) {
  if (!(previous.size > 0) || !(next.size > 0) || previous.vertical != next.vertical) return false;
  const float scale = std::max({std::fabs(previous.m.a), std::fabs(previous.m.b), std::fabs(previous.m.c),
                                std::fabs(previous.m.d)});
  const float same = scale * 1e-4f;
  const float previous_x = std::hypot(previous.m.a, previous.m.b), next_x = std::hypot(next.m.a, next.m.b);
  const float cross = previous.m.a * next.m.b - previous.m.b * next.m.a;
  const float dot = previous.m.a * next.m.a + previous.m.b * next.m.b;
  const float meet = MeetTolerance(previous);
  // Down a vertical line the y axis carries the advance, which the edit
  // lays out in the first run's units.
  const bool same_height =
      previous.vertical == 0 || (Close(previous.m.c, next.m.c, same) && Close(previous.m.d, next.m.d, same));
  return same_height && dot > 0 &&
         std::fabs(cross) <= 1e-4f * previous_x * next_x && next_x >= 0.01f * previous_x &&
         next_x <= 100 * previous_x && meet > 0 && Close(previous.end_x, next.m.e, meet) &&
         Close(previous.end_y, next.m.f, meet);
}

}  // namespace

namespace {

std::vector<ZPD_PageObject> PageObjects(ZPD_Page page) {
  std::vector<ZPD_PageObject> objects;
  for (ZPD_Position position = page != nullptr ? HostPageGetHeadPosition(page) : nullptr; position != nullptr;) {
    objects.push_back(HostPageGetObjectAt(page, position));
    HostPageGetNextObject(page, &position);
  }
  return objects;
}

// The line of runs around objects[index], as [begin, end) in page order;
// false when objects[index] can stand in no line.
bool LineAround(const std::vector<ZPD_PageObject>& objects, size_t index, size_t* first, size_t* last) {
  size_t begin = index, end = index + 1;
  // Back to the line's first run, which keeps every code as it is...
  while (begin > 0 && end - begin < static_cast<size_t>(kMostLineRuns)) {
    RunShape before, here;
    if (!MeasureRun(objects[begin - 1], true, &before) || !MeasureRun(objects[begin], false, &here) ||
        !GoesOn(before, here)) {
      break;
    }
    --begin;
  }
  // ...and on to its last, each written again from its characters.
  RunShape shape;
  if (!MeasureRun(objects[end - 1], end - 1 == begin, &shape)) return false;
  for (; end < objects.size() && end - begin < static_cast<size_t>(kMostLineRuns); ++end) {
    RunShape next;
    if (!MeasureRun(objects[end], false, &next) || !GoesOn(shape, next)) break;
    shape = next;
  }
  *first = begin;
  *last = end;
  return true;
}

// Whether the line starting with `lower` may continue the one starting with
// `upper` in a paragraph the edit wrapped: across, the same axes, starting
// below it at its left edge. The edit then tells whether it does.
bool MayContinue(ZPD_PageObject upper, ZPD_PageObject lower) {
  RunShape a, b;
  if (!MeasureRun(upper, true, &a) || !MeasureRun(lower, true, &b)) return false;
  if (a.vertical != 0 || b.vertical != 0 || !(a.size > 0) || a.size != b.size) return false;
  const float same = 1e-4f * std::max({std::fabs(a.m.a), std::fabs(a.m.b), std::fabs(a.m.c), std::fabs(a.m.d)});
  if (!Close(a.m.a, b.m.a, same) || !Close(a.m.b, b.m.b, same) || !Close(a.m.c, b.m.c, same) ||
      !Close(a.m.d, b.m.d, same)) {
    return false;
  }
  // The lower origin in the upper run's text space, in ems.
  const double det = static_cast<double>(a.m.a) * a.m.d - static_cast<double>(a.m.b) * a.m.c;
  if (!(det != 0) || !std::isfinite(det)) return false;
  const double dx = static_cast<double>(b.m.e) - a.m.e, dy = static_cast<double>(b.m.f) - a.m.f;
  const double u = (dx * a.m.d - dy * a.m.c) / det / a.size, v = (dy * a.m.a - dx * a.m.b) / det / a.size;
  return std::fabs(u) <= 0.02 && v < -0.5 && v > -3;
}

}  // namespace

ParagraphRuns FindParagraphRuns(ZPD_Page page, ZPD_PageObject target) {
  const std::vector<ZPD_PageObject> objects = PageObjects(page);
  const auto at = std::find(objects.begin(), objects.end(), target);
  size_t begin = 0, end = 0;
  if (at == objects.end() || !LineAround(objects, static_cast<size_t>(at - objects.begin()), &begin, &end)) {
    return ParagraphRuns{{target}, {0}};
  }
  std::vector<size_t> starts{begin};
  // Lines before, each ending just before the next one starts...
  while (begin > 0) {
    size_t first = 0, last = 0;
    if (!LineAround(objects, begin - 1, &first, &last) || last != begin ||
        end - first > static_cast<size_t>(kMostLineRuns) || !MayContinue(objects[first], objects[begin])) {
      break;
    }
    starts.insert(starts.begin(), first);
    begin = first;
  }
  // ...and after.
  while (end < objects.size()) {
    size_t first = 0, last = 0;
    if (!LineAround(objects, end, &first, &last) || first != end ||
        last - begin > static_cast<size_t>(kMostLineRuns) || !MayContinue(objects[starts.back()], objects[end])) {
      break;
    }
    starts.push_back(end);
    end = last;
  }
  ParagraphRuns paragraph;
  paragraph.runs.assign(objects.begin() + static_cast<std::ptrdiff_t>(begin),
                        objects.begin() + static_cast<std::ptrdiff_t>(end));
  for (size_t start : starts) paragraph.line_starts.push_back(start - begin);
  return paragraph;
}

ParagraphRuns LineHolding(const ParagraphRuns& paragraph, ZPD_PageObject target) {
  const auto at = std::find(paragraph.runs.begin(), paragraph.runs.end(), target);
  if (at == paragraph.runs.end()) return ParagraphRuns{{target}, {0}};
  const size_t index = static_cast<size_t>(at - paragraph.runs.begin());
  const auto line = std::upper_bound(paragraph.line_starts.begin(), paragraph.line_starts.end(), index);
  const size_t begin = *(line - 1);
  const size_t end = line != paragraph.line_starts.end() ? *line : paragraph.runs.size();
  return ParagraphRuns{std::vector<ZPD_PageObject>(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   paragraph.runs.begin() + static_cast<std::ptrdiff_t>(end)),
                       {0}};
}

bool TextRunEnd(ZPD_PageObject object, float* x, float* y) {
  RunShape shape;
  if (!MeasureAdvance(object, &shape)) return false;
  *x = shape.end_x;
  *y = shape.end_y;
  return true;
}

double LineRunHeight(ZPD_PageObject first, ZPD_PageObject run) {
  if (first == nullptr || run == nullptr || first == run) return 1;
  HostMatrixRecord a{}, b{};
  HostTextObjectGetMatrix(first, &a);
  HostTextObjectGetMatrix(run, &b);
  const double height = std::hypot(b.c, b.d) / std::hypot(a.c, a.d);
  return std::isfinite(height) && height > 0 ? height : 1;
}

float LineRunFontSize(ZPD_PageObject first, ZPD_PageObject run) {
  return static_cast<float>(std::fabs(HostTextObjectGetFontSize(run)) * LineRunHeight(first, run));
}

int32_t LineRunScale(ZPD_PageObject first, ZPD_PageObject run) {
  if (first == nullptr || run == nullptr || first == run) return 100;
  HostMatrixRecord a{}, b{};
  HostTextObjectGetMatrix(first, &a);
  HostTextObjectGetMatrix(run, &b);
  const double scale = std::hypot(b.a, b.b) / std::hypot(a.a, a.b) / LineRunHeight(first, run) * 100;
  return std::isfinite(scale) ? static_cast<int32_t>(std::clamp(std::lround(scale), 1L, 100000L)) : 100;
}

std::vector<LoadedItem> ReadLoadedItems(ZPD_PageObject object) {
  std::vector<LoadedItem> items;
  const int32_t count = object != nullptr ? HostTextObjectCountChars(object) : 0;
  try {
    items.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
      int32_t code = -1;
      float kerning = 0;
      HostTextObjectGetCharInfo(object, i, &code, &kerning);
      if (code != -1) {
        items.push_back(LoadedItem{code, kerning});
      } else if (!items.empty()) {
        // A spacing alone widens the gap after the character before it; a
        // leading one moves the origin (ShiftByLeadingKerning).
        items.back().kerning += kerning;
      }
    }
  } catch (const std::bad_alloc&) {
    items.clear();
  }
  return items;
}

namespace {

// Every point of a clip's paths, flags included.
std::vector<float> ClipPoints(ZPD_PageObject object) {
  std::vector<float> points;
  ZPD_ClipPath clip = HostPageObjectHasClipPath(object) != 0 ? HostPageObjectGetClipPath(object) : nullptr;
  const int32_t paths = clip != nullptr ? HostClipPathCountPaths(clip) : 0;
  for (int32_t i = 0; i < paths; ++i) {
    HostOwned<HostPathDestroy> path(HostPathNew());
    if (!path || HostClipPathGetPath(clip, i, path.get()) == 0) continue;
    for (int32_t k = 0, n = HostPathGetPointCount(path.get()); k < n; ++k) {
      points.insert(points.end(), {HostPathGetPointX(path.get(), k), HostPathGetPointY(path.get(), k),
                                   static_cast<float>(HostPathGetPointFlag(path.get(), k))});
    }
  }
  return points;
}

std::vector<float> ColorOf(ZPD_Color color) {
  if (color == nullptr) return {};
  float components[8] = {};
  const int32_t count = std::clamp(HostColorGetComponents(color, components, 8), 0, 8);
  ZPD_ColorSpace space = HostColorGetColorSpace(color);
  std::vector<float> value{static_cast<float>(space != nullptr ? HostColorSpaceGetFamily(space) : -1)};
  value.insert(value.end(), components, components + count);
  return value;
}

// What an object carries besides its text and format, as far as the host
// tells it: opacities, line state, clip, render mode and colours.
std::vector<float> CarriedState(ZPD_PageObject object) {
  std::vector<float> state;
  ZPD_GeneralState general = HostPageObjectGetGeneralState(object);
  state.push_back(general != nullptr ? static_cast<float>(HostGeneralStateGetAlpha(general, 0)) : -1);
  state.push_back(general != nullptr ? static_cast<float>(HostGeneralStateGetAlpha(general, 1)) : -1);
  if (ZPD_GraphState graph = HostPageObjectGetGraphState(object)) {
    state.insert(state.end(),
                 {HostGraphStateGetLineWidth(graph), static_cast<float>(HostGraphStateGetLineCap(graph)),
                  static_cast<float>(HostGraphStateGetLineJoin(graph)), HostGraphStateGetMiterLimit(graph)});
    const int32_t dashes = std::clamp(HostGraphStateGetDashCount(graph), 0, 4096);
    std::vector<float> dash(static_cast<size_t>(dashes));
    dash.resize(static_cast<size_t>(std::clamp(HostGraphStateGetDashArray(graph, dash.data(), dashes), 0, dashes)));
    state.push_back(static_cast<float>(dash.size()));
    state.insert(state.end(), dash.begin(), dash.end());
  }
  const std::vector<float> clip = ClipPoints(object);
  state.push_back(static_cast<float>(clip.size()));
  state.insert(state.end(), clip.begin(), clip.end());
  ZPD_TextState text = HostPageObjectGetTextState(object);
  state.push_back(text != nullptr ? static_cast<float>(HostTextStateGetRenderMode(text)) : -1);
  ZPD_ColorState colors = HostPageObjectGetColorState(object);
  for (const std::vector<float>& color :
       {ColorOf(colors != nullptr ? HostColorStateGetFillColor(colors) : nullptr),
        ColorOf(colors != nullptr ? HostColorStateGetStrokeColor(colors) : nullptr)}) {
    state.push_back(static_cast<float>(color.size()));
    state.insert(state.end(), color.begin(), color.end());
  }
  return state;
}

}  // namespace

bool SameCarriedState(ZPD_PageObject a, ZPD_PageObject b) {
  return a == b || (a != nullptr && b != nullptr && CarriedState(a) == CarriedState(b));
}

bool WrittenAsItWas(ZPD_PageObject written, ZPD_PageObject source, bool near) {
  if (written == nullptr || source == nullptr || HostTextObjectGetFont(written) != HostTextObjectGetFont(source) ||
      std::fabs(HostTextObjectGetFontSize(written)) != std::fabs(HostTextObjectGetFontSize(source)) ||
      GetTextObjectCharSpace(written) != GetTextObjectCharSpace(source) ||
      GetTextObjectWordSpace(written) != GetTextObjectWordSpace(source)) {
    return false;
  }
  int32_t fills[2] = {0, 0}, strokes[2] = {0, 0};
  GetTextObjectColors(written, &fills[0], &strokes[0]);
  GetTextObjectColors(source, &fills[1], &strokes[1]);
  if (fills[0] != fills[1] || strokes[0] != strokes[1]) return false;
  const std::vector<LoadedItem> a = ReadLoadedItems(written), b = ReadLoadedItems(source);
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].kerning != b[i].kerning) return false;
  }
  // Where the glyphs stand: the same axes, and the same origin, or one
  // within what lines are gathered by when near is asked. A negative size
  // turns the text, as the edit takes it.
  const auto glyphs = [](ZPD_PageObject object) {
    HostMatrixRecord m{};
    HostTextObjectGetMatrix(object, &m);
    if (HostTextObjectGetFontSize(object) < 0) HostMatrixConcat(&m, HostMatrixRecord{-1, 0, 0, -1, 0, 0}, m);
    ShiftByLeadingKerning(object, &m);
    return m;
  };
  const HostMatrixRecord m = glyphs(written), n = glyphs(source);
  RunShape shape;
  if (!MeasureAdvance(source, &shape)) return false;
  const float same = 1e-4f * std::max({std::fabs(n.a), std::fabs(n.b), std::fabs(n.c), std::fabs(n.d)});
  const float meet = near ? MeetTolerance(shape) : 1e-5f * std::max({1.0f, std::fabs(n.e), std::fabs(n.f)});
  return Close(m.a, n.a, same) && Close(m.b, n.b, same) && Close(m.c, n.c, same) && Close(m.d, n.d, same) &&
         Close(m.e, n.e, meet) && Close(m.f, n.f, meet);
}

void GetTextObjectColors(ZPD_PageObject object, int32_t* fill, int32_t* stroke) {
  const uint32_t stroke_rgb = GetObjectStrokeRGB(object);
  const uint32_t fill_rgb = GetObjectFillRGB(object);
  ZPD_TextState state = HostPageObjectGetTextState(object);
  const int32_t mode = state != nullptr ? HostTextStateGetRenderMode(state) : 0;
  const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  *fill = fills ? ArgbFromColorRef(fill_rgb) : 0;
  *stroke = strokes ? ArgbFromColorRef(stroke_rgb) : 0;
}

float GetTextObjectCharSpace(ZPD_PageObject object) {
  ZPD_TextState state = HostPageObjectGetTextState(object);
  return state != nullptr ? HostTextStateGetCharSpace(state) : 0;
}

float GetTextObjectWordSpace(ZPD_PageObject object) {
  ZPD_TextState state = HostPageObjectGetTextState(object);
  return state != nullptr ? HostTextStateGetWordSpace(state) : 0;
}

float LeadingKerning(ZPD_PageObject object) {
  float lead = 0;
  const int32_t count = object != nullptr ? HostTextObjectCountChars(object) : 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(object, i, &code, &kerning);
    if (code != -1) break;
    lead += kerning;
  }
  return lead;
}

void ShiftByLeadingKerning(ZPD_PageObject object, HostMatrixRecord* m) {
  const float lead = LeadingKerning(object);
  if (lead == 0) return;
  // The offset of a text's first item moves its glyphs against the writing
  // direction, in thousandths of the size.
  const float moved = lead / 1000 * std::fabs(HostTextObjectGetFontSize(object));
  ZPD_Font font = HostTextObjectGetFont(object);
  const bool vertical = font != nullptr && HostFontEncodingIsVertical(font) != 0;
  const HostMatrixRecord shift = vertical ? HostMatrixRecord{1, 0, 0, 1, 0, moved} : HostMatrixRecord{1, 0, 0, 1, -moved, 0};
  HostMatrixConcat(m, shift, *m);
}

void LoadTextObjectIntoEdit(IEdit* edit, ZPD_PageObject object, const CVTWordProps& props, int32_t run) {
  ZPD_Font font = HostTextObjectGetFont(object);
  const bool mapped = font != nullptr && HostFontUsesCharMap(font) != 0;
  for (const LoadedItem& item : ReadLoadedItems(object)) {
    const char32_t character = mapped ? CodePointFromCharCode(font, static_cast<uint32_t>(item.code))
                                      : SimpleCodeCharacter(font, static_cast<uint32_t>(item.code));
    CVTWordProps word = props;
    word.kerning = item.kerning;
    // The source code goes back as it came while the character keeps its
    // run's font, also when it has no Unicode value.
    word.extra_value = LoadedCodeToExtra(item.code, run);
    if (character <= 0xFFFF) {
      edit->InsertWord(static_cast<char16_t>(character), 1, &word, 0);
      continue;
    }
    // Beyond the first plane: both halves, the code and the spacing on the
    // first, which is written for the pair.
    edit->InsertWord(HighSurrogateOf(character), 1, &word, 0);
    word.kerning = 0;
    edit->InsertWord(LowSurrogateOf(character), 1, &word, 0);
  }
  edit->Paint();
}

CVTWordProps LineRunWordProps(ZPD_PageObject first, ZPD_PageObject run, const CVTWordProps& typing,
                              int32_t font_index) {
  CVTWordProps props = typing;
  props.font_index = font_index;
  props.font_size = LineRunFontSize(first, run);
  GetTextObjectColors(run, &props.fill_color, &props.stroke_color);
  props.char_space = GetTextObjectCharSpace(run);
  props.word_space = GetTextObjectWordSpace(run);
  props.horz_scale = LineRunScale(first, run);
  return props;
}

float CTEModule::GetPlateExtent(int32_t vertical) const {
  if (editing_ == 0 || page_view_ == nullptr) return 0;
  ZPD_Page page = HostPageViewGetPage(page_view_);
  if (page == nullptr) return 0;
  const float width = HostPageGetWidth(page);
  const float height = HostPageGetHeight(page);
  const HostMatrixRecord m = GetEditMatrix(false);
  int32_t rotation = static_cast<int32_t>(GetMatrixRotation(m) * 180 / 3.1415925 + 0.5);
  rotation = (rotation + 360 * (1 - rotation / 360)) % 360;
  float ox = 0, oy = 0;
  HostMatrixTransformPoint(m, 0, 0, &ox, &oy);
  const float xu = HostMatrixGetXUnit(m);
  const float yu = HostMatrixGetYUnit(m);
  // A degenerate matrix leaves no room rather than dividing by zero.
  const float unit = vertical != 0 ? yu : xu;
  if (!(unit != 0) || !std::isfinite(unit)) return 0;
  float room = 0;
  switch (rotation) {
    case 0: room = vertical != 0 ? oy : width - ox; break;
    case 90: room = vertical != 0 ? width - ox : height - oy; break;
    case 180: room = vertical != 0 ? height - oy : ox; break;
    case 270: room = vertical != 0 ? ox : oy; break;
    default: return 0;
  }
  const float extent = room / unit;
  return extent > 0 && std::isfinite(extent) ? extent : 0;
}

bool CTEModule::LoadRunsIntoEdit(ZPD_Document document, ZPD_Page page, const std::vector<ZPD_PageObject>& runs,
                                 const std::vector<size_t>& returns) {
  edit_.reset();
  font_map_.reset();
  line_runs_.clear();
  edited_object_.reset(ClonePageObject(runs.front()));
  if (!edited_object_) return false;
  for (size_t i = 1; i < runs.size(); ++i) {
    line_runs_.emplace_back(ClonePageObject(runs[i]));
    if (!line_runs_.back()) {
      edited_object_.reset();
      line_runs_.clear();
      return false;
    }
  }
  font_map_ = std::make_unique<CTE_FontMap>(HostDocGetPdfDoc(document), page, edited_object_.get());
  edit_.reset(CreateEdit());
  if (!edit_) return true;

  ZPD_PageObject object = edited_object_.get();
  typing_sec_props_.alignment = kAlignLeft;
  CVTWordProps& typing = typing_word_props_;
  typing.font_index = 0;
  typing.font_size = std::fabs(HostTextObjectGetFontSize(object));
  GetTextObjectColors(object, &typing.fill_color, &typing.stroke_color);
  typing.script = kScriptNormal;
  typing.style_flags = 0;
  typing.kerning = 0;
  typing.char_space = GetTextObjectCharSpace(object);
  typing.word_space = GetTextObjectWordSpace(object);
  typing.horz_scale = 100;
  // What is typed goes into the line's first run until the caret says
  // otherwise.
  typing.extra_value = 0;

  edit_->SetFontMap(font_map_.get());
  edit_->SetFontSize(typing.font_size, 1);
  edit_->SetCharSpace(typing.char_space, 1);
  edit_->SetWordSpace(typing.word_space, 1);
  edit_->SetMultiLine(1, 0);
  edit_->SetAutoWrap(1, 0);
  ZPD_Font font = HostTextObjectGetFont(object);
  const int32_t vertical = font != nullptr ? HostFontEncodingIsVertical(font) : 0;
  CVTFloatRect plate;
  if (vertical != 0) {
    plate.bottom = -GetPlateExtent(vertical);
  } else {
    plate.right = GetPlateExtent(0);
  }
  edit_->SetPlateRect(plate, vertical != 0 ? 1 : 0, 0);
  edit_->Initialize(&typing_sec_props_, &typing_word_props_);
  edit_->EnableUndo(0);
  // What the page showed keeps its font, whether or not that font has a
  // glyph with ink for it.
  font_map_->KeepGivenFonts(true);
  std::vector<ZPD_Font> run_fonts{font};
  LoadTextObjectIntoEdit(edit_.get(), object, typing_word_props_, 0);
  auto next_return = returns.begin();
  // Each later run in its own format, each character knowing its run: what
  // it was is written back from that run's object.
  for (size_t i = 0; i < line_runs_.size(); ++i) {
    ZPD_PageObject run = line_runs_[i].get();
    run_fonts.push_back(HostTextObjectGetFont(run));
    const CVTWordProps props =
        LineRunWordProps(object, run, typing_word_props_, font_map_->AddFont(run_fonts.back(), 1));
    if (next_return != returns.end() && *next_return == i + 1) {
      edit_->InsertReturn(&typing_sec_props_, &props, 0);
      ++next_return;
    }
    LoadTextObjectIntoEdit(edit_.get(), run, props, static_cast<int32_t>(i + 1));
  }
  font_map_->SetLineRunFonts(std::move(run_fonts));
  font_map_->KeepGivenFonts(false);
  return true;
}

bool CTEModule::LaidOutAsWritten(const ParagraphRuns& paragraph) const {
  IEditIterator* it = edit_ ? edit_->GetIterator() : nullptr;
  if (it == nullptr) return false;
  // Each line of the edit: its first and last characters' runs and where it
  // starts on the page.
  struct Line {
    int32_t first_run, last_run;
    float x, y;
  };
  std::vector<Line> lines;
  const HostMatrixRecord to_page = GetEditMatrix(false);
  it->SetAt(0);
  CVTWordPlace at(-1, -1, -1);
  while (it->NextWord() != 0) {
    const CVTWordPlace place = it->GetAt();
    CVTWord word;
    if (it->GetWord(word) == 0) continue;
    const int32_t run = LineRunFromExtra(word.props.extra_value);
    if (lines.empty() || place.section != at.section || place.line != at.line) {
      CVTLine line;
      if (it->GetLine(line) == 0) return false;
      Line started{run, run, 0, 0};
      HostMatrixTransformPoint(to_page, line.point.x, line.point.y, &started.x, &started.y);
      lines.push_back(started);
      at = place;
    }
    lines.back().last_run = run;
  }
  if (lines.size() != paragraph.line_starts.size()) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t start = paragraph.line_starts[i];
    const size_t next = i + 1 < lines.size() ? paragraph.line_starts[i + 1] : paragraph.runs.size();
    if (lines[i].first_run != static_cast<int32_t>(start) || lines[i].last_run != static_cast<int32_t>(next - 1)) {
      return false;
    }
    // Exactly where the edit writes them, but for rounding: lines that only
    // come near would move when written back.
    RunShape shape;
    if (!MeasureRun(paragraph.runs[start], true, &shape)) return false;
    const float meet = MeetTolerance(shape) / 20;
    if (!Close(lines[i].x, shape.m.e, meet) || !Close(lines[i].y, shape.m.f, meet)) return false;
  }
  return true;
}

void CTEModule::BeginEditing() {
  ZPD_PageView view = app_->GetTargetPageView();
  ZPD_PageObject target = app_->GetTargetObject();
  if (view == nullptr || target == nullptr) return;
  if (HostPageObjectGetType(target) != kTextObjectType) return;
  // An edit still open is written back before the next one opens.
  if (editing_ != 0) EndEditing(1);
  ZPD_Document document = HostPageViewGetDocument(view);
  ZPD_Page page = HostPageViewGetPage(view);
  if (document == nullptr || page == nullptr) return;
  // A target taken off its page meanwhile (deleted, or replaced by a copy)
  // is not edited: written back, it would come back where it no longer is.
  if (GetObjectIndexInPage(page, target) < 0) return;

  page_view_ = view;
  // A line an earlier edit wrote as several runs is edited whole, from its
  // first run, so that nothing typed lands on the others; so is a paragraph
  // it wrapped or broke into lines, when it lays them out again where they
  // stand.
  // An object Add Text just placed is opened alone: a line it happens to
  // touch is no part of it.
  const bool adding = target == TextObjectBeingAdded();
  ParagraphRuns paragraph = adding ? ParagraphRuns{{target}, {0}} : FindParagraphRuns(page, target);
  editing_ = 1;
  if (!LoadRunsIntoEdit(document, page, paragraph.runs, {})) {
    editing_ = 0;
    return;
  }
  if (paragraph.line_starts.size() > 1 && edit_ && !LaidOutAsWritten(paragraph)) {
    // Lines the person broke with Return: each a paragraph of its own.
    const std::vector<size_t> returns(paragraph.line_starts.begin() + 1, paragraph.line_starts.end());
    if (!LoadRunsIntoEdit(document, page, paragraph.runs, returns)) {
      editing_ = 0;
      return;
    }
    if (edit_ && !LaidOutAsWritten(paragraph)) {
      paragraph = LineHolding(paragraph, target);
      if (!LoadRunsIntoEdit(document, page, paragraph.runs, {})) {
        editing_ = 0;
        return;
      }
    }
  }
  const std::vector<ZPD_PageObject>& runs = paragraph.runs;
  if (!adding) state_before_.reset(app_->CreatePageState(view, runs));
  object_index_ = GetObjectIndexInPage(page, runs.front());
  float line_width = 0;
  if (ZPD_GraphState graph = HostPageObjectGetGraphState(edited_object_.get())) {
    line_width = HostGraphStateGetLineWidth(graph);
  }
  // A target that is no longer in its page has no place to take it from.
  if (object_index_ >= 0) {
    for (size_t i = runs.size(); i-- > 0;) {
      RemoveObjectAt(view, GetPagePositionAt(page, object_index_ + static_cast<int32_t>(i)));
    }
  }
  // What an addition's step takes back to: the page without the object.
  if (adding) state_before_.reset(app_->CreatePageState(view, {}));
  adding_ = adding;
  if (adding) SetTextObjectBeingAdded(nullptr);
  session_ = NextEditingSession();
  host_steps_ = 0;
  host_undone_ = 0;
  pending_high_ = 0;
  caret_.reset(CreateCaret(app_, this));
  spell_checker_.reset(HostSpellCheckerGet("TOUCHUP"));
  if (!edit_) return;
  edit_->SetNotify(this);
  edit_->EnableUndo(1);
  // Removing the object repaints the views whole: changes start from here.
  std::vector<CVTFloatRect> loaded;
  edit_->GetChangedRects(&loaded);
  RememberDrawn();

  DevicePoint target_point{0, 0};
  app_->GetTargetPoint(&target_point);
  CVTPoint point;
  const bool mapped = DeviceToEdit(target_point.x, target_point.y, &point);
  edit_->SetTextLineWidth(line_width);
  if (mapped) {
    platform::Desktop& desktop = platform::Desktop::Current();
    edit_->OnMouseDown(point, desktop.IsKeyDown(platform::VirtualKey::Shift) ? 1 : 0,
                       desktop.IsKeyDown(platform::VirtualKey::Control) ? 1 : 0);
  }
  HostDocSetSelection(document, kTextSelectionHandlerName, view);
  HostAppSetDocumentCallback(document, &TextDocumentCallback, this);
  HostDocSetChanged(document);
  RegisterFormatBarClient(this);
}

}  // namespace pagewright
