// Menus from binary menu templates (what LoadMenuIndirect reads): the
// standard form (version 0: 16-bit flags, a command for items that are not
// pop-ups, a zero-terminated UTF-16 text, the last item of each level
// flagged) and the extended form (version 1: type, state, identifier, a
// 16-bit item kind, the text aligned to 32 bits, a help identifier before a
// pop-up's items).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user_objects.h"

namespace platform {

// Pop-ups nest at most this deep; a template that nests deeper is refused
// (each level would otherwise cost stack).
inline constexpr int32_t kMaxMenuDepth = 16;
// A template holds at most this many items at all levels together; one with
// more is refused as soon as its reader meets the first item past them, so
// a hostile template cannot make millions of items before it is refused.
inline constexpr uint32_t kMaxMenuItems = 65535;

// A new menu in the menu model, released with ReleaseMenu; null for a
// template that is malformed, ends early or is of another version.
MenuHandle LoadMenuFromTemplate(const uint8_t* data, size_t size);

}  // namespace platform
