/*
 * Builds a private edit from one page text object and serves as that edit's font map, which
 * answers the object's single font for every index. The constructor loads the object's characters
 * into the edit, using properties read from the object's text state. Drawing, outlining and the
 * matrix query then all read what that load laid out. GetEditToPageMatrix relies on
 * GetFirstWordOrigin: the first word's origin is subtracted before the object's own matrix
 * applies.
 */
#include "pagewright/text/text_preview.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/text/font_map.h"

namespace pagewright {

// The edit is made in the initializer list, and loading runs only when both the edit and the
// object exist; otherwise the preview holds no text.
CTextObjectDraw::CTextObjectDraw(ZPD_PageObject text_object) : text_object_(text_object), edit_(CreateEdit()) {
  if (edit_ && text_object_ != nullptr) LoadTextObject();
}

CTextObjectDraw::~CTextObjectDraw() {
  // The edit may ask its font map while it is torn down.
  edit_.reset();
}

// The index is ignored: every index gives the object's one font, which matches GetWordFontIndex
// always answering 0.
ZPD_Font CTextObjectDraw::GetFont(int32_t /*font_index*/) {
  return text_object_ != nullptr ? HostTextObjectGetFont(text_object_) : nullptr;
}

int32_t CTextObjectDraw::CharCodeFromUnicode(int32_t font_index, char32_t word) {
  return FontCharCodeFromUnicode(GetFont(font_index), word);
}

void CTextObjectDraw::LoadTextObject() {
  const ZPD_TextState state = HostPageObjectGetTextState(text_object_);
  CVTSecProps sec_props;
  CVTWordProps props;
  props.font_index = 0;
  // Negative for mirrored text: the edit draws it turned round.
  props.font_size = HostTextObjectGetFontSize(text_object_);
  // The render mode picks the colours: modes 0, 2, 4 and 6 fill, and 1, 2, 5 and 6 stroke. So mode
  // 2 gets both, and mode 3 gets neither fill nor stroke colour (both 0). Without a text state,
  // mode 0 gives fill only.
  const int32_t mode = state != nullptr ? HostTextStateGetRenderMode(state) : 0;
  const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  props.fill_color = fills ? kTextPreviewColor : 0;
  props.stroke_color = strokes ? kTextPreviewColor : 0;
  props.char_space = state != nullptr ? HostTextStateGetCharSpace(state) : 0;
  props.word_space = state != nullptr ? HostTextStateGetWordSpace(state) : 0;
  props.horz_scale = 100;

  const ZPD_Font font = HostTextObjectGetFont(text_object_);
  IEdit* edit = edit_.get();
  // Set first, so that the size and spacing setters and Initialize all run with this object as the
  // edit's font map.
  edit->SetFontMap(this);
  edit->SetFontSize(props.font_size, 1);
  edit->SetCharSpace(props.char_space, 1);
  edit->SetWordSpace(props.word_space, 1);
  edit->SetHorzScale(100, 1);
  // Vertical writing follows the font's encoding, and text is horizontal when there is no font;
  // the plate rectangle is empty.
  edit->SetPlateRect(CVTFloatRect{}, font != nullptr ? HostFontEncodingIsVertical(font) : 0, 0);
  edit->Initialize(&sec_props, &props);

  // Only a font that uses a char map translates codes to Unicode. Other fonts, and translations
  // that answer 0, keep the code's low 16 bits: code 0x12041 becomes U+2041.
  const bool mapped = font != nullptr && HostFontUsesCharMap(font) != 0;
  const int32_t count = HostTextObjectCountChars(text_object_);
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(text_object_, i, &code, &kerning);
    // An item that reports -1 has no code and adds no word.
    if (code == -1) continue;
    char16_t character = mapped ? UnicodeFromCharCode(font, static_cast<uint32_t>(code)) : 0;
    if (character == 0) character = static_cast<char16_t>(code & 0xFFFF);
    // Each word copies the shared properties and adds its own kerning read from the object.
    CVTWordProps word = props;
    word.kerning = kerning;
    edit->InsertWord(character, 1, &word, 0);
  }
  edit->Paint();
}

void CTextObjectDraw::Draw(ZPD_RenderDevice device, const HostMatrixRecord& matrix) {
  if (edit_ && device != nullptr) edit_->DrawEdit(device, nullptr, matrix, nullptr);
}

ZPD_Path CTextObjectDraw::GetTextPath() { return edit_ ? edit_->GetTextPath() : nullptr; }

// With first-word origin (5, 10) and object matrix (1, 0, 0, 1, 100, 200), edit point (5, 10)
// lands at page (100, 200). Without an object, the identity matrix is used.
HostMatrixRecord CTextObjectDraw::GetEditToPageMatrix() {
  HostMatrixRecord m{1, 0, 0, 1, 0, 0};
  if (text_object_ != nullptr) HostTextObjectGetMatrix(text_object_, &m);
  const CVTPoint origin = GetFirstWordOrigin(edit_.get());
  HostMatrixRecord result{1, 0, 0, 1, 0, 0};
  HostMatrixConcat(&result, HostMatrixRecord{1, 0, 0, 1, -origin.x, -origin.y}, m);
  return result;
}

void InitTextWordRecord(CVTWord& word) { word = CVTWord{}; }

CVTPoint GetFirstWordOrigin(IEdit* edit) {
  IEditIterator* it = edit != nullptr ? edit->GetIterator() : nullptr;
  if (it == nullptr) return CVTPoint{};
  // Steps from place 0 onto the first word before reading it.
  it->SetAt(0);
  it->NextWord();
  CVTWord word;
  InitTextWordRecord(word);
  CVTLine line;
  if (it->GetWord(word) != 0) return word.point;
  if (it->GetLine(line) != 0) return line.point;
  return CVTPoint{};
}

}  // namespace pagewright
