// The plug-in's dialog templates, by the numbers the shell opens them with.
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

namespace pagewright {

inline constexpr uint32_t kNumberDialogTemplate = 1032;
inline constexpr int32_t kNumberDialogField = 1001;
inline constexpr int32_t kNumberDialogUnit = 1065;

// The colour picker.
inline constexpr uint32_t kColorPickerTemplate = 1166;
inline constexpr int32_t kPickerRed = 1048, kPickerGreen = 1050, kPickerBlue = 1052;
inline constexpr int32_t kPickerCyan = 1054, kPickerMagenta = 1058, kPickerYellow = 1059, kPickerBlack = 1060;
inline constexpr int32_t kPickerSquare = 800, kPickerHue = 801, kPickerShow = 456;

// The colour swatch popup (no controls; it sizes itself).
inline constexpr uint32_t kColorSwatchTemplate = 1005;

// The ribbon's dash-style popup (no controls).
inline constexpr uint32_t kLineStyleDialogTemplate = 1154;

// The property pages (child dialogs of the host's pane).
inline constexpr uint32_t kGeneralPageTemplate = 1155;
inline constexpr uint32_t kPathPageTemplate = 1157;
inline constexpr uint32_t kTextPageTemplate = 1158;
inline constexpr uint32_t kImagePageTemplate = 1159;

// Null for a number the plug-in has no template of.
const platform::DialogTemplate* FindDialogTemplate(uint32_t id);

}  // namespace pagewright
