// Ending an edit: the edit's characters go back into the page as text
// objects, one per run of equal format on one line, with a filled path
// object above each run for its underline and strike-out bands.
#include <cmath>
#include <vector>

#include "pagewright/shell/color_value.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/profile_list.h"
#include "pagewright/shell/undo_items.h"
#include "pagewright/text/edit_provider.h"
#include "pagewright/text/text_module.h"

namespace pagewright {
namespace {

constexpr uint32_t kStringAddTextObject = 49051;
constexpr uint32_t kStringEditTextObject = 49055;
constexpr uint32_t kStringCharactersLeftOut = 49081;
constexpr uint32_t kStringTextNotWritten = 49082;
constexpr uint32_t kMessageBoxExclamation = 0x30;
constexpr int32_t kTextObjectType = 1;
constexpr int32_t kPathObjectType = 2;

void RestoreObjectAt(ZPD_PageView view, ZPD_Position position, ZPD_PageObject object) {
  ZPD_Page page = HostPageViewGetPage(view);
  HostPageInsertObject(page, position, object);
  HostPageGenerateContent(page);
  RefreshDocumentViews(view, nullptr);
  HostPageViewInvalidate(view);
}

// Whether the text object's items are exactly these codes.
bool HoldsCodes(ZPD_PageObject object, const std::vector<uint32_t>& codes) {
  if (HostTextObjectCountChars(object) != static_cast<int32_t>(codes.size())) return false;
  for (size_t i = 0; i < codes.size(); ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(object, static_cast<int32_t>(i), &code, &kerning);
    if (code < 0 || static_cast<uint32_t>(code) != codes[i]) return false;
  }
  return true;
}

// One run's text object, not yet in the page; null when the host refused
// any part of it.
ZPD_PageObject CreateTextObjectForRun(ZPD_PageObject source, ZPD_Font font, float size, const float matrix[4], const float origin[2],
                                      const std::vector<uint32_t>& codes, const std::vector<float>& kernings,
                                      int32_t fill, float char_space, int32_t horz_scale, float word_space) {
  ZPD_PageObject object = source != nullptr ? ClonePageObject(source) : HostPageObjectNew(kTextObjectType);
  if (object == nullptr) return nullptr;
  ZPD_TextState text_state = HostPageObjectGetTextState(object);
  if (text_state == nullptr) {
    if (ZPD_TextState made = HostTextStateNew()) HostTextObjectSetTextState(object, made);
    text_state = HostPageObjectGetTextState(object);
  }
  ZPD_ColorState color_state = HostPageObjectGetColorState(object);
  if (color_state == nullptr) {
    if (ZPD_ColorState made = HostColorStateNew()) HostPageObjectSetColorState(object, made);
    color_state = HostPageObjectGetColorState(object);
  }
  // A run still in the colour it was loaded with keeps the source's colour
  // space and components: only a colour the person chose is written anew.
  int32_t loaded_fill = 0, loaded_stroke = 0;
  if (source != nullptr) GetTextObjectColors(source, &loaded_fill, &loaded_stroke);
  const uint32_t argb = static_cast<uint32_t>(fill);
  if ((argb >> 24) != 0 && color_state != nullptr && !(source != nullptr && fill == loaded_fill)) {
    const uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    int32_t model = kColorModelRgb;
    if (ZPD_Color current = HostColorStateGetFillColor(color_state)) {
      ZPD_ColorSpace space = HostColorGetColorSpace(current);
      const int32_t family = space != nullptr ? HostColorSpaceGetFamily(space) : 0;
      if ((family == 1 || family == 4) && red == green && green == blue) model = kColorModelGray;
    }
    ColorValue value = ColorValueFromRGB(red | green << 8 | blue << 16);
    ConvertColorValue(value, model);
    SetFillColorByModel(color_state, model, value.c0, value.c1, value.c2, value.c3);
  }
  if (text_state != nullptr) {
    if (HostTextStateGetFont(text_state) != font) HostTextStateSetFont(text_state, font);
    HostTextStateSetFontSize(text_state, size);
    HostTextStateSetCharSpace(text_state, char_space);
    HostTextStateSetWordSpace(text_state, word_space);
    // (a, c, b, d): the horizontal scale widens along the run's own x axis,
    // so it applies to a and b alike; a alone would shear a turned run.
    float m[4] = {matrix[0], matrix[1], matrix[2], matrix[3]};
    if (horz_scale != 100) {
      m[0] *= static_cast<float>(horz_scale) / 100;
      m[2] *= static_cast<float>(horz_scale) / 100;
    }
    HostTextStateSetMatrix(text_state, m[0], m[1], m[2], m[3]);
  }
  HostTextObjectSetPosition(object, origin[0], origin[1]);
  HostTextObjectSetText(object, static_cast<int32_t>(codes.size()), codes.data(), kernings.data());
  // The host answers nothing: a refusal shows as a font or codes other than
  // those written (a clone keeps its source's, which may be as many).
  if (text_state == nullptr || HostTextStateGetFont(text_state) != font || !HoldsCodes(object, codes)) {
    HostPageObjectDestroy(object);
    return nullptr;
  }
  HostTextObjectRecalcBBox(object);
  return object;
}

ZPD_PageObject CreateDecorationPathObject(ZPD_Path decorations, const HostMatrixRecord& base, int32_t fill) {
  ZPD_PageObject object = HostPageObjectNew(kPathObjectType);
  if (object == nullptr) return nullptr;
  if (ZPD_Path path = HostPathObjectGetPath(object)) {
    HostPathSetPointCount(path, 0);
    HostPathAppend(path, decorations, nullptr);
  }
  if (ZPD_GraphState graph = HostPageObjectGetGraphState(object)) HostGraphStateSetLineWidth(graph, 0);
  HostPathObjectSetFillMode(object, 1);
  if (ZPD_ColorState color_state = HostPageObjectGetColorState(object)) {
    const uint32_t argb = static_cast<uint32_t>(fill);
    const float components[3] = {static_cast<float>((argb >> 16) & 0xFF) / 255,
                                 static_cast<float>((argb >> 8) & 0xFF) / 255, static_cast<float>(argb & 0xFF) / 255};
    HostColorStateSetFillColor(color_state, HostColorSpaceGetStock(2), components, 3);
  }
  HostPathObjectSetMatrix(object, base);
  HostPathObjectCalcBoundingBox(object);
  return object;
}

// Inserts the objects in order above the position; when the page refuses
// one, those inserted leave it again and every object is given back.
bool InsertAll(ZPD_Page page, ZPD_Position* position, const std::vector<ZPD_PageObject>& made) {
  std::vector<ZPD_Position> placed;
  ZPD_Position at = *position;
  size_t i = 0;
  for (; i < made.size(); ++i) {
    ZPD_Position next = page != nullptr ? HostPageInsertObject(page, at, made[i]) : nullptr;
    if (next == nullptr) break;
    placed.push_back(next);
    at = next;
  }
  if (i == made.size()) {
    *position = at;
    return true;
  }
  for (size_t k = placed.size(); k-- > 0;) {
    if (ZPD_PageObject removed = HostPageRemoveObject(page, placed[k])) HostPageObjectDestroy(removed);
  }
  for (size_t k = placed.size(); k < made.size(); ++k) HostPageObjectDestroy(made[k]);
  return false;
}

void ShowTextMessage(IApp* app, ZPD_PageView view, uint32_t id) {
  std::u16string text;
  app->LoadString(&text, id);
  HostUIMessageBox(text.c_str(), kMessageBoxExclamation, nullptr, 0,
                   view != nullptr ? HostPageViewGetWindow(view) : nullptr);
}

// A band across an upright word, or along a rotated one, between the two
// fractions of its height (width).
void AppendDecorationRect(ZPD_Path decorations, const CVTWord& word, const CVTPoint& origin, float from, float to) {
  HostOwned<HostPathDestroy> band(HostPathNew());
  if (!band) return;
  const float left = word.box.left - origin.x, right = word.box.right - origin.x;
  const float top = word.box.top - origin.y, bottom = word.box.bottom - origin.y;
  if (word.rotated == 0) {
    const float h = std::fabs(top - bottom);
    HostPathAppendRect(band.get(), left, bottom + from * h, right, bottom + to * h);
  } else {
    const float w = right - left;
    HostPathAppendRect(band.get(), left + from * w, bottom, left + to * w, top);
  }
  HostPathAppend(decorations, band.get(), nullptr);
}

}  // namespace

HostMatrixRecord GetRunMatrix(const HostMatrixRecord& base, float dx, float dy, int32_t rotated, float offset) {
  const HostMatrixRecord r = rotated != 0 ? HostMatrixRecord{0, -1, 1, 0, dx - offset, dy}
                                          : HostMatrixRecord{1, 0, 0, 1, dx - offset, dy};
  HostMatrixRecord out{};
  HostMatrixConcat(&out, r, base);
  return out;
}

void TellLeftOutCharacters(IApp* app, ZPD_PageView view) { ShowTextMessage(app, view, kStringCharactersLeftOut); }
void TellTextNotWritten(IApp* app, ZPD_PageView view) { ShowTextMessage(app, view, kStringTextNotWritten); }

bool TextObjectsFromEdit(IEdit* edit, ZPD_PageView view, ZPD_Position* position,
                         const std::vector<ZPD_PageObject>& sources, std::vector<ZPD_PageObject>* objects,
                         int32_t* left_out, bool* unchanged) {
  if (unchanged != nullptr) *unchanged = false;
  ZPD_PageObject first_source = sources.empty() ? nullptr : sources.front();
  HostMatrixRecord base{1, 0, 0, 1, 0, 0};
  if (first_source != nullptr) {
    HostTextObjectGetMatrix(first_source, &base);
    if (HostTextObjectGetFontSize(first_source) < 0) {
      HostMatrixConcat(&base, HostMatrixRecord{-1, 0, 0, -1, 0, 0}, base);
    }
    ShiftByLeadingKerning(first_source, &base);
  }
  const float offset = GetAlignmentOffset(edit);
  const bool vertical = edit != nullptr && edit->IsVertical() != 0;
  // Page points back into the edit's units, to start a run where the one
  // before it ends as written.
  HostMatrixRecord to_edit{};
  const double det = static_cast<double>(base.a) * base.d - static_cast<double>(base.b) * base.c;
  const bool chains = det != 0 && std::isfinite(det);
  if (chains) HostMatrixInverse(&to_edit, base);
  HostOwned<HostPathDestroy> decorations(HostPathNew());
  IEditIterator* it = edit != nullptr ? edit->GetIterator() : nullptr;
  IEditFontMap* font_map = edit != nullptr ? edit->GetFontMap() : nullptr;
  // Every object is made before any goes into the page, so that a refusal
  // leaves the page as it was. Each text object's source run (-1: a band of
  // decorations), and whether it is that source as it was.
  std::vector<ZPD_PageObject> made;
  std::vector<int32_t> made_runs;
  std::vector<bool> kept;
  bool banded_any = false;
  bool refused = false;
  int32_t dropped = 0;
  if (it != nullptr && font_map != nullptr) {
    CVTPoint first_origin;
    it->SetAt(0);
    CVTLine line;
    if (it->GetLine(line) != 0) first_origin = line.point;
    const CVTPoint origin{first_origin.x + offset, first_origin.y};

    std::vector<uint32_t> codes;
    std::vector<float> kernings;
    CVTPoint run_start;
    CVTWordProps previous;
    CVTWordPlace previous_place(-1, -1, -1);
    int32_t previous_rotated = 0;
    int32_t previous_run = 0;
    bool first = true;
    // Where the last run written ends along its line, that line, and
    // whether it and every run before it there came back as they were.
    bool chained = false;
    bool chain_kept = false;
    float chain_end = 0;
    CVTWordPlace chain_place(-1, -1, -1);

    auto flush = [&]() {
      if (chained && chain_place.section == previous_place.section && chain_place.line == previous_place.line) {
        (vertical ? run_start.y : run_start.x) = (vertical ? first_origin.y : first_origin.x) + chain_end;
      }
      const HostMatrixRecord m =
          GetRunMatrix(base, run_start.x - first_origin.x, run_start.y - first_origin.y, previous_rotated, offset);
      ZPD_Font font = previous.font_index >= 0 ? font_map->GetFont(previous.font_index) : nullptr;
      const bool banded = decorations && HostPathGetPointCount(decorations.get()) > 0;
      // No text object without a font or a code.
      if (font != nullptr && !codes.empty() && !refused) {
        const size_t run = previous_run >= 0 && static_cast<size_t>(previous_run) < sources.size()
                               ? static_cast<size_t>(previous_run)
                               : 0;
        ZPD_PageObject source = run < sources.size() ? sources[run] : nullptr;
        float size = previous.script != kScriptNormal ? previous.font_size / 2 : previous.font_size;
        float matrix[4] = {m.a, m.c, m.b, m.d};
        int32_t horz_scale = previous.horz_scale;
        // A later run's size is measured in the first run's units.
        const double height = run > 0 ? LineRunHeight(first_source, source) : 1;
        // A later run still in its own horizontal scale keeps its own axes,
        // which a whole percentage may only come near, and its size as it
        // was where that is unchanged.
        if (run > 0 && previous_rotated == 0 && horz_scale == LineRunScale(first_source, source)) {
          HostMatrixRecord own{};
          HostTextObjectGetMatrix(source, &own);
          matrix[0] = own.a, matrix[1] = own.c, matrix[2] = own.b, matrix[3] = own.d;
          horz_scale = 100;
          size = previous.script == kScriptNormal && previous.font_size == LineRunFontSize(first_source, source)
                     ? std::fabs(HostTextObjectGetFontSize(source))
                     : static_cast<float>(size / height);
        } else if (run > 0 && previous_rotated == 0 && source != nullptr) {
          // A new horizontal scale goes on the line's x axis; the run's own
          // y axis (taller or slanted glyphs) stays, at the first run's
          // height.
          HostMatrixRecord own{};
          HostTextObjectGetMatrix(source, &own);
          matrix[1] = static_cast<float>(own.c / height), matrix[3] = static_cast<float>(own.d / height);
        }
        const float at[2] = {m.e, m.f};
        ZPD_PageObject object =
            CreateTextObjectForRun(source, font, size, matrix, at, codes, kernings, previous.fill_color,
                                   previous.char_space, horz_scale, previous.word_space);
        // What the edit did not change comes back as it was: where it stood
        // while every run before it on its line does too, else exactly
        // where the one before it now ends.
        const bool settled = !(chained && chain_place.section == previous_place.section &&
                               chain_place.line == previous_place.line && !chain_kept);
        bool as_it_was = false;
        if (object != nullptr && !banded && WrittenAsItWas(object, source, settled)) {
          if (ZPD_PageObject original = ClonePageObject(source)) {
            HostPageObjectDestroy(object);
            object = original;
            as_it_was = true;
          }
        }
        if (object != nullptr) {
          made.push_back(object);
          made_runs.push_back(static_cast<int32_t>(run));
          kept.push_back(as_it_was);
          float x = 0, y = 0, u = 0, v = 0;
          chained = chains && TextRunEnd(object, &x, &y);
          if (chained) {
            HostMatrixTransformPoint(to_edit, x, y, &u, &v);
            chain_end = vertical ? v : u + offset;
            chain_kept = as_it_was && settled;
            chain_place = previous_place;
            chained = std::isfinite(chain_end);
          }
        } else {
          refused = true;
        }
      }
      codes.clear();
      kernings.clear();
      if (banded) {
        banded_any = true;
        if (!refused) {
          if (ZPD_PageObject object = CreateDecorationPathObject(decorations.get(), base, previous.fill_color)) {
            made.push_back(object);
            made_runs.push_back(-1);
            kept.push_back(false);
          } else {
            refused = true;
          }
        }
        HostPathSetPointCount(decorations.get(), 0);
      }
    };

    while (it->NextWord() != 0) {
      const CVTWordPlace place = it->GetAt();
      CVTWord word;
      if (it->GetWord(word) == 0) continue;
      char32_t character = word.character;
      if (word.character >= 0xD800 && word.character <= 0xDBFF && it->NextWord() != 0) {
        // A character beyond the first plane is one code of its run, made
        // from both halves; a half without its partner has none.
        CVTWord low;
        const CVTWordPlace low_place = it->GetAt();
        if (it->GetWord(low) != 0 && low.character >= 0xDC00 && low.character <= 0xDFFF &&
            low.props.font_index == word.props.font_index && low_place.section == place.section &&
            low_place.line == place.line) {
          character = 0x10000 + ((static_cast<char32_t>(word.character) - 0xD800) << 10) + (low.character - 0xDC00);
        } else {
          it->SetAt(place);
        }
      }
      // A loaded character keeps its own code while it keeps its run's font.
      const int32_t code = WrittenCode(font_map, word.props, character);
      if (code >= 0) {
        if (first) run_start = word.point;
        const CVTWordProps& p = word.props;
        const int32_t run = LineRunFromExtra(p.extra_value);
        const bool continues = !first && p.font_index == previous.font_index && p.font_size == previous.font_size &&
                               p.fill_color == previous.fill_color && p.stroke_color == previous.stroke_color &&
                               p.script == previous.script && p.char_space == previous.char_space &&
                               p.word_space == previous.word_space && p.horz_scale == previous.horz_scale &&
                               word.rotated == previous_rotated && run == previous_run &&
                               place.section == previous_place.section && place.line == previous_place.line;
        // A text object holds at most kMostTextObjectCodes items: a longer
        // run goes on in the next object.
        if (!first && (!continues || codes.size() >= kMostTextObjectCodes)) {
          flush();
          run_start = word.point;
        }
        codes.push_back(static_cast<uint32_t>(code));
        kernings.push_back(p.kerning);
        previous_rotated = word.rotated;
        previous_place = place;
        previous_run = run;
        first = false;
        // A word without a code neither ends nor describes a run.
        previous = p;
      } else {
        // What no font can give a code is left out, never written as
        // something else.
        ++dropped;
      }
      if (decorations && (word.props.style_flags & kWordStyleUnderline) != 0) {
        AppendDecorationRect(decorations.get(), word, origin, 0.1f, 0.15f);
      }
      if (decorations && (word.props.style_flags & kWordStyleStrikeOut) != 0) {
        AppendDecorationRect(decorations.get(), word, origin, 0.45f, 0.5f);
      }
    }
    if (!codes.empty()) flush();
  }
  decorations.reset();
  if (left_out != nullptr) *left_out = dropped;
  // Every source back as it was, each once and in its place, and nothing
  // else: the edit changed nothing. A run of one source may stand for
  // another that carried the same (a character deleted at the end of one
  // run and typed again after the run before it).
  bool same = !refused && !banded_any && made.size() == sources.size();
  for (size_t i = 0; same && i < made.size(); ++i) {
    const int32_t run = made_runs[i];
    same = run >= 0 &&
           (run == static_cast<int32_t>(i) ? kept[i]
                                           : WrittenAsItWas(made[i], sources[i], true) &&
                                                 SameCarriedState(sources[static_cast<size_t>(run)], sources[i]));
  }
  if (same && !sources.empty() && unchanged != nullptr) {
    for (ZPD_PageObject object : made) HostPageObjectDestroy(object);
    *unchanged = true;
    return true;
  }
  ZPD_Page page = HostPageViewGetPage(view);
  if (refused || !InsertAll(page, position, made)) {
    if (refused) {
      for (ZPD_PageObject object : made) HostPageObjectDestroy(object);
    }
    return false;
  }
  objects->insert(objects->end(), made.begin(), made.end());
  if (page != nullptr) HostPageGenerateContent(page);
  if (ZPD_Document document = HostPageViewGetDocument(view)) HostDocSetChanged(document);
  RefreshDocumentViews(view, nullptr);
  HostPageViewInvalidate(view);
  return true;
}

void CTEModule::EndEditing(int32_t clear_document_callback) {
  if (editing_ != 0) {
    editing_ = 0;
    ZPD_PageView view = page_view_;
    ZPD_Document document = HostPageViewGetDocument(view);
    ZPD_Page page = HostPageViewGetPage(view);
    if (clear_document_callback != 0 && document != nullptr) HostAppClearDocumentCallback(document);
    if (edit_) edit_->SetNotify(nullptr);
    const bool modified = page != nullptr && edit_ && edit_->IsModified() != 0;
    bool written = false, unchanged = false;
    int32_t left_out = 0;
    std::vector<ZPD_PageObject> objects;
    if (modified) {
      ZPD_Position position = GetPagePositionAt(page, object_index_ - 1);
      std::vector<ZPD_PageObject> sources{edited_object_.get()};
      for (const auto& run : line_runs_) sources.push_back(run.get());
      written = TextObjectsFromEdit(edit_.get(), view, &position, sources, &objects, &left_out, &unchanged);
    }
    // An added object that ends with no text was never a change: it goes
    // with nothing recorded, as if Add Text had not been clicked.
    const bool recorded = written && !unchanged && !(adding_ && objects.empty());
    if (recorded) {
      state_after_.reset(app_->CreatePageState(view, objects));
      if (state_before_ && state_after_) {
        if (IUndoItem* record = app_->CreateUndoItem(view, state_before_.get(), state_after_.get())) {
          std::u16string title;
          const uint32_t id = adding_ ? kStringAddTextObject : kStringEditTextObject;
          app_->PushUndoItem(document, app_->LoadString(&title, id).c_str(), record);
        }
      }
      app_->SetTargetPageView(view);
      app_->SetTargetObject(nullptr);
    } else if (adding_) {
      // The page is as it was before the click; only the edit's drawing goes.
      if (view != nullptr) HostPageViewInvalidate(view);
      app_->SetTargetPageView(view);
      app_->SetTargetObject(nullptr);
    } else if (page != nullptr && edited_object_) {
      // Unchanged (also an edit whose changes came to nothing: a step that
      // would change nothing is no step), or refused by the host: the
      // sources go back as they were, and nothing is recorded.
      RestoreObjectAt(view, GetPagePositionAt(page, object_index_ - 1), edited_object_.release());
      for (size_t i = 0; i < line_runs_.size(); ++i) {
        RestoreObjectAt(view, GetPagePositionAt(page, object_index_ + static_cast<int32_t>(i)),
                        line_runs_[i].release());
      }
      app_->SetTargetPageView(view);
      app_->SetTargetObject(nullptr);
    }
    if (modified && !written) {
      TellTextNotWritten(app_, view);
    } else if (left_out > 0) {
      TellLeftOutCharacters(app_, view);
    }
  }
  FreeEditingObjects();
  HandBackFormatBarFonts();
}

void CTEModule::HandBackFormatBarFonts() {
  ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr) return;
  if (ZPD_WideStringArray names = HostWideStringArrayNew()) {
    for (const std::u16string& name : added_font_names_) HostWideStringArrayAdd(names, name.c_str());
    HostFormatBarSetFontListStrings(bar, names);
    HostWideStringArrayDestroy(names);
  }
  added_font_names_.clear();
  HostFormatBarEnable(bar, 0);
}

void CTEModule::CreateTextObjects(ZPD_PageView view, const char16_t* text, std::vector<ZPD_PageObject>* objects) {
  if (view == nullptr || text == nullptr || objects == nullptr) return;
  ZPD_Document document = HostPageViewGetDocument(view);
  ZPD_Page page = HostPageViewGetPage(view);
  if (document == nullptr || page == nullptr) return;
  CTE_FontMap font_map(HostDocGetPdfDoc(document), page, nullptr);
  std::unique_ptr<IEdit, EditDestroy> edit(CreateEdit());
  if (!edit) return;

  CVTWordProps props;
  props.font_index = 0;
  props.font_size = ProfileTextSize("Cosmarel");
  int32_t highlight = 0;
  if (ReadEditingHighlight(&highlight) != 0) {
    props.fill_color = ArgbFromColorRef(static_cast<uint32_t>(highlight));
    props.stroke_color = 0;
  } else {
    auto read_color = [](const char* space_key, const char* color_key) -> int32_t {
      if (ProfileListContains("Cosmarel", color_key) == 0) return 0;
      const int32_t space = HostAppGetProfileInt("Cosmarel", space_key);
      if (space == kColorModelNone) return 0;
      ColorValue value;
      ColorValueFromPacked(value, space, static_cast<uint32_t>(HostAppGetProfileInt("Cosmarel", color_key)));
      return ArgbFromColorRef(ColorValueToCOLORREF(value));
    };
    props.stroke_color = read_color("TextSColorSpace", "TextSColor");
    props.fill_color = read_color("TextFColorSpace", "TextFColor");
  }
  // Spacings are signed: a negative value tightens the text.
  props.char_space = static_cast<float>(HostAppGetProfileInt("Cosmarel", "CharSpace"));
  props.word_space = static_cast<float>(HostAppGetProfileInt("Cosmarel", "WordSpace"));
  props.horz_scale = 100;
  CVTSecProps sec_props;

  edit->SetFontMap(&font_map);
  edit->SetFontSize(props.font_size, 1);
  edit->SetCharSpace(props.char_space, 1);
  edit->SetWordSpace(props.word_space, 1);
  edit->SetMultiLine(1, 0);
  edit->SetAutoWrap(1, 0);
  edit->SetPlateRect(CVTFloatRect{}, 0, 0);
  edit->Initialize(&sec_props, &props);
  edit->SetText(text, 1, &sec_props, &props);
  ZPD_Position position = HostPageGetTailPosition(page);
  int32_t left_out = 0;
  if (!TextObjectsFromEdit(edit.get(), view, &position, {}, objects, &left_out)) {
    TellTextNotWritten(app_, view);
  } else if (left_out > 0) {
    TellLeftOutCharacters(app_, view);
  }
}

}  // namespace pagewright
