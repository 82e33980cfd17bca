// The base64 decoder and the PDF date parser on arbitrary text: the size
// query gives exactly what the decode writes into a buffer of that size, and
// a date that parses to a valid value moves and converts to valid values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base64.h"
#include "core/date_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const ZV_Base64Decoder decoder;
  const auto count = static_cast<int32_t>(units.size());
  const int32_t needed = decoder.Decode(units.data(), count, nullptr);
  std::vector<uint8_t> out(needed > 0 ? static_cast<size_t>(needed) : 0);
  const int32_t written = decoder.Decode(units.data(), count, out.empty() ? nullptr : out.data());
  if (needed > 0 && written != needed) std::abort();
  CZV_String8 text;
  if (decoder.DecodeText(CZV_String8View(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)), &text) >
          0 &&
      text.IsEmpty()) {
    std::abort();
  }

  CZV_DateTimeValue value;
  value.year = 2000;
  value.month = 1;
  value.day = 31;
  const CZV_DateTimeValue before = value;
  // Stored only when valid; a failure leaves every field as it was.
  if (value.ParsePdfDate(CZV_String8View(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)))) {
    if (!value.IsValid()) std::abort();
  } else if (std::memcmp(&value, &before, sizeof value) != 0) {
    std::abort();
  }
  if (value.IsValid()) {
    CZV_DateTimeValue moved = value;
    const int16_t days = size >= 2 ? static_cast<int16_t>(data[0] << 8 | data[1]) : 1;
    if (moved.AddDays(days) && !moved.IsValid()) std::abort();
    if (moved.AddSeconds(static_cast<int32_t>(size * 7919) - 1000000) && !moved.IsValid()) std::abort();
    CZV_DateTimeValue utc;
    if (value.ToUTC(&utc) && (!utc.IsValid() || utc.zone_hours != 0)) std::abort();
  } else {
    CZV_DateTimeValue copy = value;
    if (copy.AddDays(1) || copy.AddSeconds(1)) std::abort();
  }
  return 0;
}
