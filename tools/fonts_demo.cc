/*
 * Draws the font mapper's choices onto a white memory bitmap and writes it as a PNG. For each
 * entry of kRequests, the mapper's substitute and its record are turned into a caption. The
 * caption and a sample line are then drawn as filled glyph outlines through a CZV_WindowsDevice.
 * DrawText places each outline with a per-glyph transform and steps the pen by the unscaled
 * advance. The captions also go back to the caller, in request order.
 */
#include "tools/fonts_demo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <memory>

#include "graphics/font_face.h"
#include "graphics/font_mapper.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/render_device.h"
#include "platform/gdi.h"
#include "platform/unicode.h"

namespace {

// Pixel sizes: sheet width, band height per request, sample and caption em sizes, and the left
// margin.
constexpr int32_t kWidth = 1100, kLine = 78, kEm = 34, kLabelEm = 13, kLeft = 24;

struct Request {
  const char* name;
  uint32_t pdf_flags;
  int32_t weight, italic_angle, code_page;
  const char16_t* text;
};

const Request kRequests[] = {
    {"Arial,Bold", 0, 0, 0, 0, u"Sphinx of black quartz, judge my vow 0123"},
    {"TimesNewRomanPS-BoldItalicMT", 0, 0, 0, 0, u"Sphinx of black quartz, judge my vow 0123"},
    {"Symbol", ZV_PDFFONT_SYMBOLIC, 0, 0, 0, u"\u03B1\u03B2\u03B3\u03B4\u03B5 \u2211\u222B\u221E\u2260\u2264"},
    {"CourierNew,Italic", ZV_PDFFONT_FIXED_PITCH, 0, 0, 0, u"Sphinx of black quartz, judge my vow 0123"},
    {"HeiseiMin-W3", ZV_PDFFONT_WEIGHT_VALID | ZV_PDFFONT_ITALIC, 700, 0, 932,
     u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0 Japanese text"},
    {"MS Gothic,BoldItalic", 0, 0, 0, 0, u"Sphinx of black quartz, judge my vow 0123"},
    {"Garamond-Semibold", ZV_PDFFONT_SERIF | ZV_PDFFONT_WEIGHT_VALID, 600, 0, 0,
     u"Sphinx of black quartz, judge my vow 0123"},
};

// Draws the text in the face at the baseline, `em` pixels to the em; the
// pen position after it.
double DrawText(IZV_RenderDeviceDriver* driver, CZV_FontFace& face, const std::u16string& text, double x,
                double baseline, double em, uint32_t colour) {
  FT_Face ft = face.GetFace();
  if (!ft) return x;
  for (char16_t c : text) {
    FT_UInt glyph = FT_Get_Char_Index(ft, c);
    // A space is never drawn; when the face has no glyph for it (index 0), the pen moves 0.3 em
    // instead.
    if (c == u' ') {
      FT_Fixed advance = 0;
      FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance);
      x += em * (glyph ? static_cast<double>(advance) / ft->units_per_EM : 0.3);
      continue;
    }
    std::unique_ptr<CZV_Path> path(face.GetGlyphPath(glyph, 0));
    if (path) {
      // Outlines are in em units with y up: a and d scale by em and flip y, while e and f put the
      // em origin at the pen on the baseline.
      CZV_Transform matrix;
      matrix.a = static_cast<float>(em);
      matrix.d = static_cast<float>(-em);
      matrix.e = static_cast<float>(x);
      matrix.f = static_cast<float>(baseline);
      driver->RenderPath(path.get(), &matrix, nullptr, colour, 0, ZV_FILL_WINDING, 0, nullptr, 0);
    }
    // The advance at the coordinates the outline was made at.
    FT_Fixed advance = 0;
    FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance);
    // Font units over units_per_EM give em; with 1229 units in a 2048-unit em at 34 pixels, the
    // pen moves about 20.4.
    x += em * static_cast<double>(advance) / ft->units_per_EM;
  }
  return x;
}

std::string RecordText(const Request& request, const ZV_SubstRecord& record, FT_Face face) {
  char text[512];
  // The code-page part is a temporary std::string that lives to the end of this call, so its c_str
  // stays valid; output past 511 characters is cut off.
  std::snprintf(text, sizeof text,
                "%s%s -> family \"%s\", charset %d, flags 0x%02X, weight %d, italic angle %d%s; face %s %s",
                request.name,
                request.code_page ? (" (code page " + std::to_string(request.code_page) + ")").c_str() : "",
                record.family.c_str(), record.charset, record.flags, record.weight, record.italic_angle,
                record.cjk_substitute ? ", CJK substitute" : "", face && face->family_name ? face->family_name : "-",
                face && face->style_name ? face->style_name : "");
  return text;
}

}  // namespace

bool WriteFontsPicture(const std::string& path, std::vector<std::string>& records) {
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  CZV_FontMapper* mapper = repository->GetFontMapper();
  // One kLine band per request plus 20 pixels: 78 × 7 + 20 = 566.
  const int32_t height = kLine * static_cast<int32_t>(std::size(kRequests)) + 20;
  std::unique_ptr<platform::GdiContext> dc(platform::GdiContext::CreateMemory());
  platform::GdiBitmap* pixels = platform::GdiBitmap::CreateDibSection(kWidth, -height, 32);
  if (!dc || !pixels) return false;
  platform::GdiBitmap* old = dc->SelectBitmap(pixels);
  platform::GdiBrush* white = platform::GdiBrush::CreateSolid(0xFFFFFF);
  dc->FillRect(platform::Rect{0, 0, kWidth, height}, white);
  platform::DeleteGdiObject(white);
  bool ok = true;
  {
    // The device lives only in this block, so it is gone before the bitmap is written and
    // deselected.
    CZV_WindowsDevice device(dc.get(), false, false, 0);
    IZV_RenderDeviceDriver* driver = device.GetDriver();
    // Labels in the built-in Helvetica, as the mapper gives it.
    ZV_SubstRecord label_record;
    CZV_FontFace label;
    label.SetFace(mapper->SubstituteBuiltIn(&label_record, 4, 0, 0, 0), true);
    // Each caption sits on this baseline, and its sample sits kEm + 8 = 42 pixels below.
    double baseline = 22;
    for (const Request& request : kRequests) {
      ZV_SubstRecord record;
      FT_Face face = mapper->FindSubstitute(request.name, false, request.pdf_flags, request.weight,
                                            request.italic_angle, request.code_page, &record);
      records.push_back(RecordText(request, record, face));
      const std::string caption = records.back();
      DrawText(driver, label, platform::Utf16FromUtf8(caption), kLeft, baseline, kLabelEm, 0xFF606060);
      // A missing face makes the result false, but its caption is already drawn and the remaining
      // requests still run.
      if (!face) {
        ok = false;
        continue;
      }
      CZV_FontFace chosen;
      chosen.SetFace(face, true);  // the cache's or the mapper's: handed back, never freed here
      // The chosen face gets its own heap copy of the record, so its outlines can carry the
      // recorded weight and slant.
      chosen.SetSubstRecord(new ZV_SubstRecord(record));
      DrawText(driver, chosen, request.text, kLeft, baseline + kEm + 8, kEm, 0xFF102060);
      baseline += kLine;
    }
  }
  // The picture is written even when a face was missing; ok stays false then.
  ok = dc->WritePng(path) && ok;
  // The bitmap is put back out of the context before it is deleted.
  dc->SelectBitmap(old);
  platform::DeleteGdiObject(pixels);
  return ok;
}
