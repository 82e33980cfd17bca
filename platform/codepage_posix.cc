// Code pages over ICU's converters.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace platform {

uint32_t DefaultAnsiCodePage() { return kCodePageWestern; }

namespace {

// ICU's names for the Windows code pages: the tables closest to the system's.
bool ConverterName(uint32_t code_page, char* name, size_t size) {
  switch (code_page) {
    case 932:
      std::snprintf(name, size, "windows-932");
      return true;
    case 936:
    case 949:
    case 950:
      std::snprintf(name, size, "windows-%u-2000", static_cast<unsigned>(code_page));
      return true;
    case kCodePageUtf8:
      std::snprintf(name, size, "UTF-8");
      return true;
    case 20127:
      std::snprintf(name, size, "US-ASCII");
      return true;
    case 54936:
      std::snprintf(name, size, "GB18030");
      return true;
    default:
      if (code_page >= 28591 && code_page <= 28606) {
        std::snprintf(name, size, "ISO-8859-%u", static_cast<unsigned>(code_page - 28590));
        return true;
      }
      if (code_page == 874 || (code_page >= 1250 && code_page <= 1258)) {
        std::snprintf(name, size, "windows-%u", static_cast<unsigned>(code_page));
        return true;
      }
      return false;
  }
}

// Every malformed or unassigned sequence becomes one U+FFFD (ICU's own
// substitute would give U+001A for some of them).
void ToUnicodeReplace(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                      UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to substitute
  const UChar replacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// One open converter per thread for the code page used last, reused while the
// code page stays the same (the conversions reset it before each use).
class ConverterCache {
 public:
  ~ConverterCache() { Close(); }

  UConverter* Get(uint32_t code_page) {
    if (converter_ && code_page_ == code_page) return converter_;
    Close();
    char name[32];
    if (!ConverterName(code_page, name, sizeof name)) return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    if (U_FAILURE(error)) return nullptr;
    ucnv_setToUCallBack(converter, ToUnicodeReplace, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &error);
    // Windows writes "?" for what a code page lacks; UTF-8 keeps U+FFFD.
    if (code_page != kCodePageUtf8) ucnv_setSubstChars(converter, "?", 1, &error);
    if (U_FAILURE(error)) {
      ucnv_close(converter);
      return nullptr;
    }
    converter_ = converter;
    code_page_ = code_page;
    return converter_;
  }

 private:
  void Close() {
    if (converter_) ucnv_close(converter_);
    converter_ = nullptr;
  }

  UConverter* converter_ = nullptr;
  uint32_t code_page_ = 0;
};

thread_local ConverterCache t_converters;

// ICU's windows-932 table keeps IBM's rotation of three control codes (byte
// 1A <-> U+001C, 1C <-> U+007F, 7F <-> U+001A); the system's maps each of these
// bytes to the same code point. Nothing else gives or takes those units, so the
// rotation is undone on the units alone.
char16_t FromIcu932(char16_t unit) {
  switch (unit) {
    case 0x1C:
      return 0x1A;
    case 0x7F:
      return 0x1C;
    case 0x1A:
      return 0x7F;
    default:
      return unit;
  }
}

char16_t ToIcu932(char16_t unit) {
  switch (unit) {
    case 0x1A:
      return 0x1C;
    case 0x1C:
      return 0x7F;
    case 0x7F:
      return 0x1A;
    default:
      return unit;
  }
}

bool IsRotated(char16_t unit) { return unit == 0x1A || unit == 0x1C || unit == 0x7F; }

uint32_t Resolve(uint32_t code_page) { return code_page == kCodePageAnsi ? AnsiCodePage() : code_page; }

// The count written, or needed when out is null; 0 when the output does not
// fit or the conversion failed.
int32_t Finish(int32_t count, UErrorCode error, bool measuring) {
  if (measuring && error == U_BUFFER_OVERFLOW_ERROR) return count;
  if (U_FAILURE(error)) return 0;
  return count;
}

}  // namespace

bool IsCodePageKnown(uint32_t code_page) { return t_converters.Get(Resolve(code_page)) != nullptr; }

int32_t MultiByteToWide(uint32_t code_page, const char* in, int32_t in_length, char16_t* out,
                        int32_t out_capacity) {
  if (!in || in_length <= 0 || out_capacity < 0) return 0;
  const uint32_t resolved = Resolve(code_page);
  UConverter* converter = t_converters.Get(resolved);
  if (!converter) return 0;
  const bool measuring = !out || out_capacity == 0;
  UErrorCode error = U_ZERO_ERROR;
  const int32_t count =
      ucnv_toUChars(converter, measuring ? nullptr : out, measuring ? 0 : out_capacity, in, in_length, &error);
  const int32_t result = Finish(count, error, measuring);
  if (resolved == 932 && !measuring) {
    for (int32_t i = 0; i < result; ++i) out[i] = FromIcu932(out[i]);
  }
  return result;
}

int32_t WideToMultiByte(uint32_t code_page, const char16_t* in, int32_t in_length, char* out,
                        int32_t out_capacity) {
  if (!in || in_length <= 0 || out_capacity < 0) return 0;
  const uint32_t resolved = Resolve(code_page);
  UConverter* converter = t_converters.Get(resolved);
  if (!converter) return 0;
  std::u16string rotated;
  if (resolved == 932 && std::any_of(in, in + in_length, IsRotated)) {
    rotated.assign(in, static_cast<size_t>(in_length));
    for (char16_t& unit : rotated) unit = ToIcu932(unit);
    in = rotated.data();
  }
  const bool measuring = !out || out_capacity == 0;
  UErrorCode error = U_ZERO_ERROR;
  const int32_t count =
      ucnv_fromUChars(converter, measuring ? nullptr : out, measuring ? 0 : out_capacity, in, in_length, &error);
  return Finish(count, error, measuring);
}

}  // namespace platform
