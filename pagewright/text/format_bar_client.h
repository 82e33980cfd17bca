// The text module as the client of the host's format bar while a text object
// is edited: the bar shows the format at the caret, and its controls change
// the edit's selection, or what is typed next when nothing is selected.
// Sizes and horizontal scales appear as they look on the page, through the
// edited object's text matrix.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_records.h"

namespace pagewright {

class CTEModule;

// The module's callback table: words 2 to 19; each does nothing while the
// module is not editing.
void FillTextFormatBarCallbacks(CTEModule* module, FormatBarCallbacks* table);
// Registers the table when editing begins and shows the edited object's
// format; nothing without a bar.
void RegisterFormatBarClient(CTEModule* module);
// The caret's format in every control (the caret-move steps).
void ShowTypingFormatInFormatBar(CTEModule* module);

// Shows the font's family, adding it to the bar's list when missing; answers
// whether the system has styled faces of it (bold and italic then usable).
int32_t ShowFontInFormatBar(CTEModule* module, const std::u16string& name);
void AddFormatBarFontName(CTEModule* module, const std::u16string& name);
// The face with the style becomes the font of the selection, or of what is
// typed next; a font that cannot be made changes nothing.
void ApplyFontToEdit(CTEModule* module, const std::u16string& face, int32_t bold, int32_t italic);
// The display name of the typing font; empty when the map has none there.
std::u16string GetTypingFontName(CTEModule* module);

void FormatBar_OnFontName(void* owner, const char16_t* name);
void FormatBar_OnBold(void* owner, float bold);
void FormatBar_OnItalic(void* owner, float italic);

// A size or scale factor a / b; 1 when b is 0 or the quotient is not finite.
double SafeFactor(double a, double b);
// The value truncated toward zero, saturated to the int32 range; 0 for NaN.
int32_t SaturatingInt(double value);

}  // namespace pagewright
