// Font names as the format bars, the font map and the default text object
// speak them: a face with bold and italic flags made into one name, and a
// name split back into its face and flags. Names of fonts embedded in the
// document carry the embedded-font prefix and are never restyled or split.
#pragma once

#include <cstdint>
#include <string>

namespace pagewright {

// String 49007, "(Embedded Font) ": the start of the display name of a font
// embedded in the document.
inline constexpr uint32_t kEmbeddedFontPrefixString = 49007;
const std::u16string& EmbeddedFontPrefix();
bool HasEmbeddedFontPrefix(const std::u16string& name);

// The face with its style suffix: "-Bold", then "Oblique" ("Italic" for
// Times) with italic too; "-Oblique" ("-Italic") for italic alone. "Times
// Roman" and "TimesRoman" stand for Times and give the standard Times names.
std::u16string MakeStandardFontName(const std::u16string& face, int32_t bold, int32_t italic);

// The face of a name and the style words it holds ("Bold"; "Italic", else
// "Oblique"; with case, never at the start). The face ends before the first
// style word, less one separator (comma, hyphen or blank) before it.
void SplitFontStyle(const std::u16string& name, std::u16string* base, int32_t* bold, int32_t* italic);

}  // namespace pagewright
