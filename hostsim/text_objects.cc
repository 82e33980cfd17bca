/*
 * Measures and places the glyphs of a text object, and moves its text between UTF-8 and font
 * codes. TextFont builds the font once, from the object's own descriptor, else its font table's
 * entry, else a default for the name. It keeps the font in the text's cache until DropTextFont
 * clears it, so callers that change font fields must drop it first. WalkPen is the one place that
 * advances the pen; PlaceGlyphs and TextBox share it, so glyph positions and the box agree.
 */
#include "hostsim/text_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/unicode.h"

namespace hostsim {
namespace {

// Where a font has no ascent or descent (no face), the line takes these.
constexpr float kAscentEm = 0.8f;
constexpr float kDescentEm = -0.2f;
// Vertical writing: every glyph advances one em down and hangs from a point
// 0.88 em above its origin, as a font without vertical metrics has it.
constexpr float kVerticalOriginEm = 0.88f;

// The code's width in thousandths; a font without widths measures its bytes.
float CodeWidth(const HostFont& font, uint32_t code) {
  // A font marked without widths is measured through its encoded bytes (at most two) instead of a
  // width table.
  if (!font.desc().no_widths) return static_cast<float>(font.CharWidth(code));
  char bytes[2];
  const int32_t length = font.Encode(code, bytes);
  return static_cast<float>(font.MeasureText(bytes, length));
}

// As with PDF's word spacing, only a single-byte code 32 gets it; composite fonts never do.
bool IsWordSpace(const HostFont& font, uint32_t code) { return code == 32 && font.desc().kind == FontKind::Simple; }

// Walks the items with the pen, calling `glyph` for each code with the pen
// before it; answers the pen after the last item.
template <class F>
float WalkPen(const TextData& text, const HostFont& font, F glyph) {
  const bool vertical = font.IsVertical();
  float pen = 0;
  for (const TextItem& item : text.items) {
    // Kerning is in thousandths of the font size: 250 at size 12 gives 3, and a kerning-only item
    // (negative code) moves the pen back by that much.
    const float kerning = item.kerning / 1000 * text.size;
    if (item.code < 0) {
      pen -= kerning;
      continue;
    }
    const auto code = static_cast<uint32_t>(item.code);
    glyph(code, pen);
    const float spacing = text.char_space + (IsWordSpace(font, code) ? text.word_space : 0);
    // PDF's advances: tx = (w0 - k) Tfs + Tc + Tw, ty = (w1 - k) Tfs + Tc + Tw
    // with w1 = -1 em.
    pen += vertical ? -text.size - kerning + spacing : CodeWidth(font, code) / 1000 * text.size - kerning + spacing;
  }
  return pen;
}

void AppendUtf8(uint32_t unicode, std::string* out) {
  std::u16string unit;
  if (unicode < 0x10000) {
    unit.push_back(static_cast<char16_t>(unicode));
  } else {
    // A character above U+FFFF becomes a surrogate pair: U+1F600 gives D83D DE00.
    unit.push_back(static_cast<char16_t>(0xD800 + ((unicode - 0x10000) >> 10)));
    unit.push_back(static_cast<char16_t>(0xDC00 + ((unicode - 0x10000) & 0x3FF)));
  }
  *out += platform::Utf8FromUtf16(unit);
}

}  // namespace

const HostFont& TextFont(const TextData& text) {
  if (!text.font_cache) {
    const FontDesc* entry = text.font_table ? text.font_table->Find(text.font) : nullptr;
    text.font_cache = std::make_shared<HostFont>(text.own_font ? *text.own_font
                                                 : entry       ? *entry
                                                               : DefaultFontDesc(text.font));
  }
  return *text.font_cache;
}

void DropTextFont(TextData* text) { text->font_cache = nullptr; }

bool FontHoldsCode(const HostFont& font, int64_t code) {
  // Simple fonts take 0 to 0xFF and composite ones 0 to 0xFFFF; the int64 parameter lets any item
  // value, negative too, be tested without overflow.
  return code >= 0 && code <= (font.desc().kind == FontKind::Simple ? 0xFF : 0xFFFF);
}

bool EncodeText(const HostFont& font, const std::string& utf8, std::vector<TextItem>* items, std::string* why) {
  std::u16string wide;
  if (!platform::Utf8ToUtf16(utf8, &wide)) {
    *why = "must be well-formed UTF-8";
    return false;
  }
  items->clear();
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t unicode = wide[i];
    // Joins a surrogate pair into one character (D83D DE00 gives U+1F600), so the limit and the
    // error below count characters, not units.
    if (unicode >= 0xD800 && unicode <= 0xDBFF && i + 1 < wide.size()) {
      unicode = 0x10000 + ((unicode - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    // This is tested before each push, so kMostTextItems characters pass and one more fails.
    if (items->size() >= kMostTextItems) {
      *why = "holds more than " + std::to_string(kMostTextItems) + " characters";
      return false;
    }
    const uint32_t code = font.MapCharCode(unicode);
    // Code 0 is taken as no code; the message names the character, for example U+00E9.
    if (code == 0 || !FontHoldsCode(font, code)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", unicode);
      *why = std::string("character ") + hex + " has no code in the font \"" + font.desc().base + "\"";
      return false;
    }
    items->push_back(TextItem{static_cast<int32_t>(code), 0});
  }
  return true;
}

std::string DecodeText(const HostFont& font, const std::vector<TextItem>& items) {
  std::string out;
  for (const TextItem& item : items) {
    if (item.code < 0) continue;
    std::u16string text = font.CharText(static_cast<uint32_t>(item.code));
    // CharText is asked first; the char map is asked only when CharText gives nothing.
    if (text.empty() && font.UsesCharMap()) text = font.CharMapToUnicode(static_cast<uint32_t>(item.code));
    std::string utf8;
    if (text.empty() || !platform::Utf16ToUtf8(text, &utf8)) {
      AppendUtf8(0xFFFD, &out);
    } else {
      out += utf8;
    }
  }
  return out;
}

std::vector<LineGlyph> PlaceGlyphs(const TextData& text) {
  const HostFont& font = TextFont(text);
  const bool vertical = font.IsVertical();
  std::vector<LineGlyph> glyphs;
  glyphs.reserve(text.items.size());
  WalkPen(text, font, [&](uint32_t code, float pen) {
    LineGlyph placed{code, font.Glyph(code), 0, pen};
    // Vertical example with size 10, width 1000 and pen -10: x = -5 centres the glyph, and y = -10
    // - 8.8 = -18.8.
    if (vertical) {
      placed.x = -CodeWidth(font, code) / 2000 * text.size;
      placed.y = pen - kVerticalOriginEm * text.size;
    } else {
      placed.x = pen;
      placed.y = 0;
    }
    glyphs.push_back(placed);
  });
  return glyphs;
}

Matrix TextSpaceMatrix(const TextData& text, const Matrix& object_matrix) {
  const float* m = text.text_matrix;
  return Concat(Matrix{m[0], m[1], m[2], m[3], 0, 0}, object_matrix);
}

Box TextBox(const TextData& text) {
  const HostFont& font = TextFont(text);
  float low = 0, high = 0;
  float widest = 0;
  // low and high start at 0 and also take the end pen, so the origin and the last advance are
  // inside: two glyphs of width 500 at size 10 give 0 to 10.
  const float end = WalkPen(text, font, [&](uint32_t code, float pen) {
    low = std::min(low, pen);
    high = std::max(high, pen);
    widest = std::max(widest, CodeWidth(font, code) / 1000 * text.size);
  });
  low = std::min(low, end);
  high = std::max(high, end);
  Box line;
  if (font.IsVertical()) {
    // The widest glyph sets the column's width; with no items, or only zero widths, the size is
    // used instead.
    const float half = (widest > 0 ? widest : text.size) / 2;
    line = Box{-half, low, half, high};
  } else {
    float ascent = static_cast<float>(font.Ascent()) / 1000;
    float descent = static_cast<float>(font.Descent()) / 1000;
    // When both are zero there are no font metrics to use; at size 10 the line then runs from -2
    // to 8.
    if (ascent == 0 && descent == 0) {
      ascent = kAscentEm;
      descent = kDescentEm;
    }
    line = Box{low, descent * text.size, high, ascent * text.size};
  }
  const float* m = text.text_matrix;
  if (m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1) return line;
  return TransformBox(Matrix{m[0], m[1], m[2], m[3], 0, 0}, line);
}

}  // namespace hostsim
