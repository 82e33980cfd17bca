// Pixel buffers of the engine's bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

// A buffer of `size` bytes from the core allocator, not filled. Requests at or
// above the graphics module's large-allocation threshold (the default one
// without a module) may fail silently; with `may_fail` every request may.
uint8_t* ZV_AllocateBitmapBuffer(size_t size, bool may_fail = false);
