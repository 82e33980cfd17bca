// Binary dialog templates (both forms, as platform/dialog_template.h reads
// them) turned into the dialog model's templates: window classes and styles
// become the model's control kinds and style bits, and the template's font,
// caption and sizes in dialog units carry over.
//
// Controls the model does not simulate (radio buttons, group boxes, list
// boxes, scroll bars, icons, classes of the program's own) become pictures:
// boxes that keep their place and text and that a program may subclass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dialog_template.h"
#include "platform/dialogs.h"

namespace platform {

// Window style bits of templates (WS_).
enum : uint32_t {
  kWindowChild = 0x40000000,
  kWindowVisible = 0x10000000,
  kWindowDisabled = 0x08000000,
  kWindowClipSiblings = 0x04000000,
  kWindowCaption = 0x00C00000,
};

// The model's template of a read binary template, named `id`.
DialogTemplate DialogTemplateFromData(const DialogTemplateData& data, uint32_t id);

// Reads the binary template in the `size` bytes and maps it; false, leaving
// *out alone, when the block does not hold a whole template.
bool BuildDialogTemplate(const uint8_t* data, size_t size, uint32_t id, DialogTemplate* out);

}  // namespace platform
