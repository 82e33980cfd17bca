/*
 * Converts text between a code page's bytes and UTF-16 strings, and holds the process-wide ANSI
 * code page setting. ConvertString makes two calls to the counted conversion: a size query with no
 * buffer, then a fill into a string resized to exactly that count. kCodePageAnsi is resolved
 * through the setting, and a stored 0 falls back to DefaultAnsiCodePage.
 */
#include "platform/codepage.h"

#include <atomic>
#include <climits>

namespace platform {

// Each platform's own default for the ANSI code page.
uint32_t DefaultAnsiCodePage();

namespace {

// Atomic, so any thread can read or switch it without a lock.
std::atomic<uint32_t> g_ansi_code_page{0};  // 0: the platform's default

template <typename In, typename Out, typename Convert>
bool ConvertString(uint32_t code_page, std::basic_string_view<In> in, std::basic_string<Out>* out,
                   Convert convert) {
  out->clear();
  // Lengths travel as int32_t, so a longer text could not be passed without being cut short.
  if (!IsCodePageKnown(code_page) || in.size() > INT_MAX) return false;
  if (in.empty()) return true;
  const auto length = static_cast<int32_t>(in.size());
  const int32_t count = convert(code_page, in.data(), length, nullptr, 0);
  if (count <= 0) return false;
  out->resize(static_cast<size_t>(count));
  const int32_t written = convert(code_page, in.data(), length, out->data(), count);
  // A failed fill gives 0 and leaves out empty rather than holding count unwritten units.
  out->resize(static_cast<size_t>(written > 0 ? written : 0));
  return written > 0;
}

}  // namespace

uint32_t AnsiCodePage() {
  const uint32_t code_page = g_ansi_code_page.load();
  return code_page ? code_page : DefaultAnsiCodePage();
}

void SetAnsiCodePage(uint32_t code_page) { g_ansi_code_page.store(code_page); }

bool MultiByteToUtf16(uint32_t code_page, std::string_view in, std::u16string* out) {
  return ConvertString(code_page, in, out, MultiByteToWide);
}

bool Utf16ToMultiByte(uint32_t code_page, std::u16string_view in, std::string* out) {
  return ConvertString(code_page, in, out, WideToMultiByte);
}

std::u16string AnsiToUtf16(std::string_view in) {
  std::u16string out;
  // The result is dropped, so an unknown code page gives an empty string, the same as empty input.
  MultiByteToUtf16(kCodePageAnsi, in, &out);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view in) {
  std::string out;
  Utf16ToMultiByte(kCodePageAnsi, in, &out);
  return out;
}

}  // namespace platform
