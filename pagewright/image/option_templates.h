// The dialog templates of the image editor's side panel and tool option
// dialogs, as data of the dialog model (sizes in dialog units).
#pragma once

#include <cstdint>

#include "platform/dialogs.h"

namespace pagewright {

// Template numbers.
enum : uint32_t {
  kTemplateSidePanel = 6002,
  kTemplateBrushAttributes = 6005,
  kTemplateBrush = 6095,
  kTemplateBucket = 6106,
  kTemplateEyedropper = 6116,
  kTemplateEraser = 6119,
  kTemplateDodge = 6131,
  kTemplateBurn = 6139,
  kTemplateMagicWand = 6147,
  kTemplateSpotHealing = 6152,
  kTemplateCloneStamp = 6163,
  kTemplatePencil = 6175,
  kTemplateLayer = 6191,
  kTemplateLevels = 6199,
};

// Null for a number that is not one of them.
const platform::DialogTemplate* ImageDialogTemplate(uint32_t id);

}  // namespace pagewright
