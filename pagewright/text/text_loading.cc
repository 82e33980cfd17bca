// Opening an edit: the shell's target text object leaves its page and its
// characters fill a fresh edit control drawn in its place.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/undo_items.h"
#include "pagewright/text/format_bar_client.h"
#include "pagewright/text/text_module.h"

#include "pagewright/text/format_bar_client.h"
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

// What a run written for one line shows, to tell whether the next run goes
// on with it.
struct RunShape {
  HostMatrixRecord m{};
  float size = 0;
  ZPD_Font font = nullptr;
  int32_t vertical = 0;
  int32_t fill = 0, stroke = 0, mode = 0;
  float char_space = 0, word_space = 0;
  // Where the run's advance ends, in its container's space.
  float end_x = 0, end_y = 0;
};

bool Close(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// A run whose every code comes back from its character: written again in
// its font it is what it was. Its advance (PDF's, with spacing and
// kerning) gives where the next run of the line starts.
bool MeasureRun(ZPD_PageObject object, bool first, RunShape* shape) {
  if (object == nullptr || HostPageObjectGetType(object) != kTextObjectType) return false;
  shape->font = HostTextObjectGetFont(object);
  shape->size = HostTextObjectGetFontSize(object);
  const int32_t count = HostTextObjectCountChars(object);
  if (shape->font == nullptr || !(shape->size > 0) || count <= 0) return false;
  HostTextObjectGetMatrix(object, &shape->m);
  shape->vertical = HostFontEncodingIsVertical(shape->font) != 0 ? 1 : 0;
  GetTextObjectColors(object, &shape->fill, &shape->stroke);
  ZPD_TextState state = HostPageObjectGetTextState(object);
  shape->mode = state != nullptr ? HostTextStateGetRenderMode(state) : 0;
  shape->char_space = GetTextObjectCharSpace(object);
  shape->word_space = GetTextObjectWordSpace(object);
  const bool mapped = HostFontUsesCharMap(shape->font) != 0;
  // Along the writing direction: PDF's tx = (w0 - k) Tfs + Tc + Tw, and
  // down a vertical line (w1 = -1 em) the kerning adds and the spacing
  // takes back.
  const double along = shape->vertical != 0 ? -1 : 1;
  double advance = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(object, i, &code, &kerning);
    advance -= along * kerning / 1000 * shape->size;
    if (code == -1) {
      // A later run's leading spacing moves its glyphs off its origin.
      if (!first && i == 0) return false;
      continue;
    }
    if (!first) {
      const char32_t character = mapped ? CodePointFromCharCode(shape->font, static_cast<uint32_t>(code))
                                        : SimpleCodeCharacter(shape->font, static_cast<uint32_t>(code));
      if (character == 0 || CharCodeForRun(shape->font, character) != code) return false;
    }
    const int32_t width = shape->vertical != 0 ? 1000 : HostFontGetCharWidth(shape->font, static_cast<uint32_t>(code));
    if (width <= 0) return false;
    advance += static_cast<double>(width) / 1000 * shape->size + along * shape->char_space;
    if (!mapped && code == 32) advance += along * shape->word_space;
  }
  // A vertical run writes down its y axis.
  const double dx = shape->vertical != 0 ? 0 : advance, dy = shape->vertical != 0 ? -advance : 0;
  shape->end_x = static_cast<float>(shape->m.e + shape->m.a * dx + shape->m.c * dy);
  shape->end_y = static_cast<float>(shape->m.f + shape->m.b * dx + shape->m.d * dy);
  return std::isfinite(shape->end_x) && std::isfinite(shape->end_y);
}

// Whether `next` goes on with `previous` on one line: the same text space,
// size, look and spacing, starting where `previous` ends.
bool GoesOn(const RunShape& previous, const RunShape& next) {
  const float unit = std::sqrt(std::fabs(previous.m.a * previous.m.d - previous.m.b * previous.m.c));
  const float scale = std::max({std::fabs(previous.m.a), std::fabs(previous.m.b), std::fabs(previous.m.c),
                                std::fabs(previous.m.d)});
  const float same = scale * 1e-4f;
  const float meet = 0.02f * previous.size * unit;
  return Close(previous.m.a, next.m.a, same) && Close(previous.m.b, next.m.b, same) &&
         Close(previous.m.c, next.m.c, same) && Close(previous.m.d, next.m.d, same) && previous.size == next.size &&
         previous.vertical == next.vertical && previous.fill == next.fill && previous.stroke == next.stroke &&
         previous.mode == next.mode && previous.char_space == next.char_space &&
         previous.word_space == next.word_space && meet > 0 && Close(previous.end_x, next.m.e, meet) &&
         Close(previous.end_y, next.m.f, meet);
}

}  // namespace

std::vector<ZPD_PageObject> FindLineRuns(ZPD_Page page, ZPD_PageObject target) {
  std::vector<ZPD_PageObject> objects;
  for (ZPD_Position position = page != nullptr ? HostPageGetHeadPosition(page) : nullptr; position != nullptr;) {
    objects.push_back(HostPageGetObjectAt(page, position));
    HostPageGetNextObject(page, &position);
  }
  const auto at = std::find(objects.begin(), objects.end(), target);
  if (at == objects.end()) return {target};
  size_t begin = static_cast<size_t>(at - objects.begin()), end = begin + 1;
  // Back to the line's first run, which keeps every code as it is...
  while (begin > 0) {
    RunShape before, here;
    if (!MeasureRun(objects[begin - 1], true, &before) || !MeasureRun(objects[begin], false, &here) ||
        !GoesOn(before, here)) {
      break;
    }
    --begin;
  }
  // ...and on to its last, each written again from its characters.
  RunShape shape;
  if (!MeasureRun(objects[end - 1], end - 1 == begin, &shape)) return {target};
  for (; end < objects.size(); ++end) {
    RunShape next;
    if (!MeasureRun(objects[end], false, &next) || !GoesOn(shape, next)) break;
    shape = next;
  }
  return std::vector<ZPD_PageObject>(objects.begin() + static_cast<std::ptrdiff_t>(begin),
                                     objects.begin() + static_cast<std::ptrdiff_t>(end));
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

void LoadTextObjectIntoEdit(IEdit* edit, ZPD_PageObject object, const CVTWordProps& props) {
  ZPD_Font font = HostTextObjectGetFont(object);
  const int32_t count = HostTextObjectCountChars(object);
  const bool mapped = font != nullptr && HostFontUsesCharMap(font) != 0;
  struct Loaded {
    int32_t code;
    float kerning;
  };
  std::vector<Loaded> items;
  try {
    items.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
      int32_t code = -1;
      float kerning = 0;
      HostTextObjectGetCharInfo(object, i, &code, &kerning);
      if (code != -1) {
        items.push_back(Loaded{code, kerning});
      } else if (!items.empty()) {
        // A spacing alone widens the gap after the character before it; a
        // leading one moves the origin (ShiftByLeadingKerning).
        items.back().kerning += kerning;
      }
    }
  } catch (const std::bad_alloc&) {
    items.clear();
  }
  for (const Loaded& item : items) {
    const char32_t character = mapped ? CodePointFromCharCode(font, static_cast<uint32_t>(item.code))
                                      : SimpleCodeCharacter(font, static_cast<uint32_t>(item.code));
    CVTWordProps word = props;
    word.kerning = item.kerning;
    // The source code goes back as it came while the character keeps the
    // source font, also when it has no Unicode value.
    word.extra_value = LoadedCodeToExtra(item.code);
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
  // first run, so that nothing typed lands on the others.
  const std::vector<ZPD_PageObject> runs = FindLineRuns(page, target);
  edited_object_.reset(ClonePageObject(runs.front()));
  if (!edited_object_) return;
  line_runs_.clear();
  for (size_t i = 1; i < runs.size(); ++i) {
    line_runs_.emplace_back(ClonePageObject(runs[i]));
    if (!line_runs_.back()) {
      edited_object_.reset();
      line_runs_.clear();
      return;
    }
  }
  state_before_.reset(app_->CreatePageState(view, runs));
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
  editing_ = 1;
  session_ = NextEditingSession();
  host_steps_ = 0;
  host_undone_ = 0;
  pending_high_ = 0;
  caret_.reset(CreateCaret(app_, this));
  font_map_ = std::make_unique<CTE_FontMap>(HostDocGetPdfDoc(document), page, edited_object_.get());
  spell_checker_.reset(HostSpellCheckerGet("TOUCHUP"));
  edit_.reset(CreateEdit());
  if (!edit_) return;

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
  LoadTextObjectIntoEdit(edit_.get(), object, typing_word_props_);
  for (const auto& run : line_runs_) {
    CVTWordProps props = typing_word_props_;
    props.font_index = font_map_->AddFont(HostTextObjectGetFont(run.get()), 1);
    LoadTextObjectIntoEdit(edit_.get(), run.get(), props);
  }
  font_map_->KeepGivenFonts(false);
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
