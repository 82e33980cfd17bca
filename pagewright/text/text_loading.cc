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

}  // namespace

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
  edited_object_.reset(ClonePageObject(target));
  if (!edited_object_) return;
  state_before_.reset(app_->CreatePageState(view, std::vector<ZPD_PageObject>{target}));
  object_index_ = GetObjectIndexInPage(page, target);
  float line_width = 0;
  if (ZPD_GraphState graph = HostPageObjectGetGraphState(edited_object_.get())) {
    line_width = HostGraphStateGetLineWidth(graph);
  }
  // A target that is no longer in its page has no place to take it from.
  if (object_index_ >= 0) RemoveObjectAt(view, GetPagePositionAt(page, object_index_));
  editing_ = 1;
  session_ = NextEditingSession();
  host_steps_ = 0;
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
