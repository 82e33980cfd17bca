#include "platform/codepage.h"

#include <atomic>

#include "platform/unicode.h"

namespace platform {
namespace {

std::atomic<uint32_t> g_ansi_code_page{kCodePageWestern};

// Windows-1252 bytes 0x80-0x9F; the five unassigned bytes map to the C1 control
// of the same value, as the system table does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252ToUnit(uint8_t b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
}

char UnitToCp1252(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

uint32_t Resolve(uint32_t code_page) { return code_page == kCodePageAnsi ? AnsiCodePage() : code_page; }

}  // namespace

uint32_t AnsiCodePage() { return g_ansi_code_page.load(); }

void SetAnsiCodePage(uint32_t code_page) { g_ansi_code_page.store(code_page); }

bool MultiByteToUtf16(uint32_t code_page, std::string_view in, std::u16string* out) {
  out->clear();
  switch (Resolve(code_page)) {
    case kCodePageUtf8:
      *out = Utf16FromUtf8(in);
      return true;
    case kCodePageWestern:
      out->reserve(in.size());
      for (char c : in) out->push_back(Cp1252ToUnit(static_cast<uint8_t>(c)));
      return true;
    default:
      return false;
  }
}

bool Utf16ToMultiByte(uint32_t code_page, std::u16string_view in, std::string* out) {
  out->clear();
  switch (Resolve(code_page)) {
    case kCodePageUtf8:
      *out = Utf8FromUtf16(in);
      return true;
    case kCodePageWestern:
      out->reserve(in.size());
      for (char16_t u : in) out->push_back(UnitToCp1252(u));
      return true;
    default:
      return false;
  }
}

std::u16string AnsiToUtf16(std::string_view in) {
  std::u16string out;
  MultiByteToUtf16(kCodePageAnsi, in, &out);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view in) {
  std::string out;
  Utf16ToMultiByte(kCodePageAnsi, in, &out);
  return out;
}

}  // namespace platform
