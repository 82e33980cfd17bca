// UTF-8 decoding and encoding and the code-page conversions on arbitrary
// input: no crash, a byte-by-byte decode agrees with a whole one, and each
// size query gives exactly what the fill then writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/codepage_map.h"
#include "core/utf8.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ZV_UTF8Decoder whole;
  whole.InputBytes(data, size);
  ZV_UTF8Decoder single;
  for (size_t i = 0; i < size; ++i) single.Input(data[i]);
  if (whole.GetResult() != single.GetResult()) std::abort();
  const CZV_String16 decoded(whole.GetResult());
  const CZV_String8 encoded = decoded.UTF8Encode();
  if (encoded.GetLength() > 3 * decoded.GetLength()) std::abort();

  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto length = static_cast<int32_t>(size);
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  for (uint32_t code_page : {932u, 936u, 949u, 950u, 1252u, 65001u}) {
    const int32_t wide = platform::MultiByteToWide(code_page, bytes, length, nullptr, 0);
    std::u16string out(static_cast<size_t>(wide) + 1, u'\0');
    if (wide > 0) {
      if (platform::MultiByteToWide(code_page, bytes, length, out.data(), wide) != wide) std::abort();
      // One unit short does not fit (a capacity of 0 would be a size query).
      if (wide > 1 && platform::MultiByteToWide(code_page, bytes, length, out.data(), wide - 1) != 0) std::abort();
    }
    const int32_t narrow =
        platform::WideToMultiByte(code_page, units.data(), static_cast<int32_t>(units.size()), nullptr, 0);
    std::string back(static_cast<size_t>(narrow) + 1, '\0');
    if (narrow > 0 && platform::WideToMultiByte(code_page, units.data(), static_cast<int32_t>(units.size()),
                                                back.data(), narrow) != narrow) {
      std::abort();
    }
  }
  const ZV_CodePageMap* map = ZV_GetCodePageMap(size && data[0] % 2 ? 932 : 0);
  (void)CZV_String16::ConvertFrom(CZV_String8(bytes, length), map);
  return 0;
}
