/*
 * Answers the layout engine's questions about fonts (widths, ascent, descent, vertical writing,
 * word spacing and which font shows a character), asking the host's font functions through the
 * font map. Per-index answers live in a FontMetrics record that MetricsOf rebuilds whenever the
 * map gives the index another font; per-character answers sit in that record's PerCharacter
 * tables, computed on first use. When no record can be kept, because there is no font, the index
 * is out of range or memory runs out, each method asks the host directly, which gives the same
 * answer without keeping it.
 */
#include "pagewright/text/edit_provider.h"

#include <climits>
#include <new>

#include "pagewright/host/host_calls.h"
#include "pagewright/text/font_map.h"

namespace pagewright {
namespace {

// The host's encoding buffer: room for any code of any font.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
// Marks a page slot whose value is not yet computed; new pages are filled with it.
constexpr int32_t kUnknown = INT32_MIN;
// Indices past this are answered without keeping anything.
constexpr int32_t kMaxKeptFonts = 1024;

}  // namespace

// A host answer of 0xFFFFFFFF that the character map cannot replace comes back as -1 through the
// cast.
int32_t LookUpFontCharCode(ZPD_Font font, char32_t word) {
  const uint32_t code = HostFontMapCharCode(font, word);
  if (code != 0 && code != kNoCode) return static_cast<int32_t>(code);
  ZPD_CharMap map = HostCharMapNew(font);
  if (!map) return static_cast<int32_t>(code);
  const uint32_t glyph = HostCharMapToGlyph(map, word);
  // The character map is made for this one lookup and released at once.
  HostCharMapRelease(map);
  return static_cast<int32_t>(glyph);
}

template <class Compute>
int32_t CEdit_Provider::PerCharacter::Get(char32_t word, Compute compute) {
  // Characters past U+FFFF are kept in the map rather than the pages.
  if (word > 0xFFFF) {
    const auto known = beyond.find(word);
    if (known != beyond.end()) return known->second;
    const int32_t value = compute();
    beyond.emplace(word, value);
    return value;
  }
  // High byte picks the page and low byte the slot: U+4E2D is slot 0x2D of page 0x4E.
  auto& page = pages[word >> 8];
  if (!page) {
    page = std::make_unique<std::array<int32_t, 256>>();
    page->fill(kUnknown);
  }
  int32_t& value = (*page)[word & 0xFF];
  if (value == kUnknown) value = compute();
  return value;
}

CEdit_Provider::FontMetrics* CEdit_Provider::MetricsOf(int32_t font_index) {
  ZPD_Font font = GetFont(font_index);
  // The font is fetched first so an index without a font keeps nothing.
  if (!font || font_index < 0 || font_index >= kMaxKeptFonts) return nullptr;
  // Grows to index + 1: index 5 with 2 records makes 6, the new ones at 2 to 5 empty until asked
  // for.
  if (static_cast<size_t>(font_index) >= metrics_.size()) metrics_.resize(static_cast<size_t>(font_index) + 1);
  std::unique_ptr<FontMetrics>& kept = metrics_[static_cast<size_t>(font_index)];
  // Another font under the same index drops every width and code kept for the old one.
  if (!kept || kept->font != font) {
    kept = std::make_unique<FontMetrics>();
    kept->font = font;
    kept->ascent = HostFontGetAscent(font);
    kept->descent = HostFontGetDescent(font);
    kept->vertical = HostFontEncodingIsVertical(font);
    kept->one_byte = HostFontUsesCharMap(font) == 0;
  }
  return kept.get();
}

int32_t CEdit_Provider::GetCharWidth(int32_t font_index, char32_t word, int32_t) {
  // Any allocation in MetricsOf or in PerCharacter lands here, and the width is then measured
  // without keeping it.
  try {
    FontMetrics* metrics = MetricsOf(font_index);
    if (!metrics) {
      ZPD_Font font = GetFont(font_index);
      return font ? MeasureCharWidth(font_index, font, word) : 0;
    }
    // The lambda runs only the first time this character is asked for in this font.
    return metrics->widths.Get(word, [&] { return MeasureCharWidth(font_index, metrics->font, word); });
  } catch (const std::bad_alloc&) {
    ZPD_Font font = GetFont(font_index);
    return font ? MeasureCharWidth(font_index, font, word) : 0;
  }
}

int32_t CEdit_Provider::MeasureCharWidth(int32_t font_index, ZPD_Font font, char32_t word) {
  int32_t code;
  // In fonts with a character map a code of 0 falls back to the Unicode value itself; the others
  // take the font map's code.
  if (HostFontUsesCharMap(font)) {
    code = LookUpFontCharCode(font, word);
    if (code == 0) code = static_cast<int32_t>(word);
  } else {
    code = font_map_->CharCodeFromUnicode(font_index, word);
  }
  // -1 (no code, or the host's 0xFFFFFFFF from the lookup) has no width.
  if (code == -1) return 0;
  const uint32_t host_code = static_cast<uint32_t>(code);
  // No width in the font's table: the advance the host measures, then the
  // glyph's box.
  int32_t width = CodeAdvanceWidth(font, host_code);
  if (width == 0) {
    HostFontBox box{};
    // When the host cannot give a box either, the width stays 0.
    if (HostFontGetCharBBox(font, host_code, &box)) width = box.right - box.left;
  }
  return width;
}

// Without a kept record (an index past the kept ones, or no memory) the host
// is asked directly.
int32_t CEdit_Provider::GetTypeAscent(int32_t font_index) {
  try {
    if (const FontMetrics* metrics = MetricsOf(font_index)) return metrics->ascent;
  } catch (const std::bad_alloc&) {
  }
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontGetAscent(font) : 0;
}

int32_t CEdit_Provider::GetTypeDescent(int32_t font_index) {
  try {
    if (const FontMetrics* metrics = MetricsOf(font_index)) return metrics->descent;
  } catch (const std::bad_alloc&) {
  }
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontGetDescent(font) : 0;
}

int32_t CEdit_Provider::IsVerticalFont(int32_t font_index) {
  try {
    if (const FontMetrics* metrics = MetricsOf(font_index)) return metrics->vertical;
  } catch (const std::bad_alloc&) {
  }
  ZPD_Font font = GetFont(font_index);
  return font ? HostFontEncodingIsVertical(font) : 0;
}

int32_t CEdit_Provider::GetWordSpacing(const CVTWordProps& props, char32_t word) {
  // Without a font map the base provider's spacing is used.
  if (!font_map_) return IPDF_VariableText_Provider::GetWordSpacing(props, word);
  // A code kept from a loaded text object is used as is and never cached, since it belongs to that
  // word alone.
  const int32_t loaded = font_map_->GetLoadedCode(props);
  // A typed character's code depends on its font alone: asked once.
  CVTWordProps typed = props;
  // The cached code is keyed by font and character only, so it is computed without this word's
  // extra value.
  typed.extra_value = 0;
  const auto spacing = [&](int32_t code, bool one_byte) {
    // A negative code takes no room; code 32 in a one-byte font is a space and gets word spacing
    // on top of character spacing.
    if (code < 0) return kWordTakesNoRoom;
    return one_byte && code == 32 ? kCharacterAndWordSpacing : kCharacterSpacing;
  };
  try {
    if (FontMetrics* metrics = MetricsOf(props.font_index)) {
      const int32_t code =
          loaded >= 0 ? loaded : metrics->codes.Get(word, [&] { return WrittenCode(font_map_, typed, word); });
      return spacing(code, metrics->one_byte);
    }
  } catch (const std::bad_alloc&) {
  }
  ZPD_Font font = GetFont(props.font_index);
  if (font == nullptr) return kWordTakesNoRoom;
  // Same rule as above, with one-byte decided from the host because no record is kept.
  return spacing(loaded >= 0 ? loaded : WrittenCode(font_map_, typed, word), HostFontUsesCharMap(font) == 0);
}

int32_t CEdit_Provider::GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) {
  // -1 means no font index when there is no map.
  return font_map_ ? font_map_->GetWordFontIndex(word, charset, font_index) : -1;
}

}  // namespace pagewright
