// Code pages through the system's own conversion.
#include <windows.h>

#include "platform/codepage.h"
#include "platform/win32_text.h"

namespace platform {

uint32_t DefaultAnsiCodePage() { return GetACP(); }

namespace {

uint32_t Resolve(uint32_t code_page) { return code_page == kCodePageAnsi ? AnsiCodePage() : code_page; }

}  // namespace

bool IsCodePageKnown(uint32_t code_page) { return IsValidCodePage(Resolve(code_page)) != 0; }

int32_t MultiByteToWide(uint32_t code_page, const char* in, int32_t in_length, char16_t* out,
                        int32_t out_capacity) {
  if (!in || in_length <= 0 || out_capacity < 0) return 0;
  const bool measuring = !out || out_capacity == 0;
  return MultiByteToWideChar(Resolve(code_page), 0, in, in_length, measuring ? nullptr : WideBuffer(out),
                             measuring ? 0 : out_capacity);
}

int32_t WideToMultiByte(uint32_t code_page, const char16_t* in, int32_t in_length, char* out,
                        int32_t out_capacity) {
  if (!in || in_length <= 0 || out_capacity < 0) return 0;
  const bool measuring = !out || out_capacity == 0;
  const uint32_t resolved = Resolve(code_page);
  const auto* units = reinterpret_cast<const wchar_t*>(in);
  // No best fit, as in the other implementation; some code pages (UTF-8 and
  // the ISO-2022 family among them) refuse the flag and take 0.
  int result = WideCharToMultiByte(resolved, WC_NO_BEST_FIT_CHARS, units, in_length, measuring ? nullptr : out,
                                   measuring ? 0 : out_capacity, nullptr, nullptr);
  if (result == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    result = WideCharToMultiByte(resolved, 0, units, in_length, measuring ? nullptr : out,
                                 measuring ? 0 : out_capacity, nullptr, nullptr);
  }
  return result;
}

}  // namespace platform
