// Code-page conversion in place of the system's multi-byte/wide calls.
// The system ANSI code page is a setting (default 1252), switchable in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr uint32_t kCodePageAnsi = 0;  // "the system ANSI code page", as the calls take it
constexpr uint32_t kCodePageUtf8 = 65001;
constexpr uint32_t kCodePageWestern = 1252;

uint32_t AnsiCodePage();
void SetAnsiCodePage(uint32_t code_page);

// Converts like the system call with no flags: unmappable or malformed input
// becomes a replacement character (U+FFFD from UTF-8, '?' towards a code page).
// False only for a code page this layer does not know.
bool MultiByteToUtf16(uint32_t code_page, std::string_view in, std::u16string* out);
bool Utf16ToMultiByte(uint32_t code_page, std::u16string_view in, std::string* out);

// Shorthands for the ANSI code page.
std::u16string AnsiToUtf16(std::string_view in);
std::string Utf16ToAnsi(std::u16string_view in);

}  // namespace platform
