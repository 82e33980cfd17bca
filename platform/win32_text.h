// Within the platform layer's Windows implementations: UTF-16 text as the
// wide-character calls take it. wchar_t is 16 bits on Windows, so the units
// pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide-character calls take UTF-16");

inline const wchar_t* WideZ(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline wchar_t* WideBuffer(char16_t* units) { return reinterpret_cast<wchar_t*>(units); }

}  // namespace platform
