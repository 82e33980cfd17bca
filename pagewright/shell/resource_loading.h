// Loading the plug-in's own resources: whole strings of any length, and PNG
// images handed to the host as bitmaps.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "platform/resources.h"

namespace pagewright {

// The text of string `id` of the module: loaded into a buffer of 512 units
// that doubles while the text fills it; empty when the module has none.
std::u16string LoadWideString(platform::ModuleHandle module, uint32_t id);

// The bytes of one PNG resource as the host's read stream sees them: the
// stream's data word points here, so each load keeps its own size.
struct PngResourceStream {
  const unsigned char* data;
  uint32_t size;
};
// The stream's callbacks: a read inside the data copies `count` bytes from
// `offset` and answers 1; a read reaching past the end copies nothing and
// answers 0.
int PngResourceRead(void* stream, void* buffer, uint32_t offset, uint32_t count);
uint32_t PngResourceSize(void* stream);

// PNG resource `id` of the plug-in decoded by the host; the caller owns the
// bitmap. Null when there is no such resource or the host cannot decode it.
ZPD_Bitmap LoadPngResource(uint32_t id);

}  // namespace pagewright
