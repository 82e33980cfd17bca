// Code-page conversion in place of the system's multi-byte/wide calls.
// The system ANSI code page is a setting (default 1252 here, the system's own
// on Windows), switchable in tests.
//
// What converts, as the system call does with no flags: a size query (no
// output buffer) gives the count of units the whole text needs, then a fill of
// that size writes them; output that does not fit gives 0, as do empty input
// and an unknown code page. Unmappable characters become a replacement rather
// than failing the call:
// - towards UTF-16, a malformed or unassigned byte sequence becomes U+FFFD, one
//   for each sequence as the converter delimits it (an incomplete sequence at
//   the end included);
// - towards bytes, a character the code page lacks becomes "?" (UTF-8 writes
//   an unpaired surrogate as U+FFFD). No best-fit mapping is made: a character
//   never turns into a different one that looks alike ("\u00c4" is not "A").
// Here the work is done by ICU's converters (windows-932, windows-936-2000,
// windows-949-2000, windows-950-2000, windows-NNNN); on Windows by the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr uint32_t kCodePageAnsi = 0;  // "the system ANSI code page", as the calls take it
constexpr uint32_t kCodePageUtf8 = 65001;
constexpr uint32_t kCodePageWestern = 1252;

uint32_t AnsiCodePage();
// 0 restores the default.
void SetAnsiCodePage(uint32_t code_page);
// Whether conversions through the code page (kCodePageAnsi: the setting) work.
bool IsCodePageKnown(uint32_t code_page);

// The counted conversions described above: with a null output or a capacity
// of 0 the count needed; otherwise the count written, 0 when it does not fit.
int32_t MultiByteToWide(uint32_t code_page, const char* in, int32_t in_length, char16_t* out,
                        int32_t out_capacity);
int32_t WideToMultiByte(uint32_t code_page, const char16_t* in, int32_t in_length, char* out,
                        int32_t out_capacity);

// The same over standard strings. False only for a code page this layer does
// not know (or a text past the int range); empty input gives empty output.
bool MultiByteToUtf16(uint32_t code_page, std::string_view in, std::u16string* out);
bool Utf16ToMultiByte(uint32_t code_page, std::u16string_view in, std::string* out);

// Shorthands for the ANSI code page.
std::u16string AnsiToUtf16(std::string_view in);
std::string Utf16ToAnsi(std::u16string_view in);

}  // namespace platform
