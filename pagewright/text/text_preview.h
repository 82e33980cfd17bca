// Page text drawn and outlined without the host's renderer: one text object
// loaded into a private edit whose every character uses the object's own
// font. The shell's selection drawing and its text-to-shape conversion use
// it; it lives for one drawing or one conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"
#include "pagewright/text/edit.h"
#include "pagewright/text/edit_font_map.h"
#include "pagewright/text/iterator.h"

namespace pagewright {

class IApp;

// The preview's fixed colour, 0xAARRGGBB as the edit's colours are.
inline constexpr int32_t kTextPreviewColor = static_cast<int32_t>(0xFF759DB8u);

class CTextObjectDraw : public IEditFontMap {
 public:
  // The object is not owned and must outlive the preview.
  explicit CTextObjectDraw(ZPD_PageObject text_object);
  CTextObjectDraw(const CTextObjectDraw&) = delete;
  CTextObjectDraw& operator=(const CTextObjectDraw&) = delete;
  ~CTextObjectDraw() override;

  // ---- IEditFontMap: the object's font for every index
  ZPD_Font GetFont(int32_t font_index) override;
  std::string GetFontAlias(int32_t /*font_index*/) override { return {}; }
  int32_t GetWordFontIndex(char32_t /*word*/, int32_t /*charset*/, int32_t /*font_index*/) override { return 0; }
  int32_t CharCodeFromUnicode(int32_t font_index, char32_t word) override;
  int32_t CharSetFromUnicode(char16_t /*word*/, int32_t charset) override { return charset; }
  int32_t IsSameFamily(int32_t /*font_index1*/, int32_t /*font_index2*/) override { return 0; }

  // Draws the whole text in the preview colour through the matrix (edit
  // coordinates to device).
  void Draw(ZPD_RenderDevice device, const HostMatrixRecord& matrix);
  // The glyph outlines in edit coordinates; the caller destroys the path.
  // Null without an edit or glyphs.
  ZPD_Path GetTextPath();
  // Edit coordinates to page space: the first word's origin goes to the
  // object's own origin.
  HostMatrixRecord GetEditToPageMatrix();

  IEdit* edit() const { return edit_.get(); }

 private:
  struct EditDestroyer {
    void operator()(IEdit* edit) const { DestroyEdit(edit); }
  };
  void LoadTextObject();

  ZPD_PageObject text_object_;
  std::unique_ptr<IEdit, EditDestroyer> edit_;
};

// A word record in its empty state: font index -1, scale 100, no place.
void InitTextWordRecord(CVTWord& word);
// The origin of the edit's first word in edit coordinates; its line's when
// the word cannot be read, (0, 0) when neither can.
CVTPoint GetFirstWordOrigin(IEdit* edit);

// A new empty text object in the default text format at the device point
// of the page view, opened with the text tool; the edit records it when it
// ends with text. The flags are not used. Nothing happens off the page or
// when no font at all can be made for it.
void InsertDefaultTextObject(IApp* app, ZPD_PageView view, uint32_t flags, int32_t x, int32_t y);

}  // namespace pagewright
