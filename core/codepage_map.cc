/*
 * Builds the fixed code-page maps and the shared routines their pointers name. ZV_GetCodePageMap
 * picks a map, the ConvertFrom methods call through its function pointers, and those run Convert
 * over a platform converter with the map's code page. The default map has no getter, so CodePageOf
 * falls back to the system ANSI code page, as it does for a null map.
 */
#include "core/codepage_map.h"

#include <utility>

#include "platform/codepage.h"

namespace {

uint32_t CodePageOf(const ZV_CodePageMap* map) {
  return map && map->get_code_page ? map->get_code_page(map) : platform::kCodePageAnsi;
}

// Each instantiation is a separate function returning its constant, which gives every East Asian
// map a getter without any per-map state.
template <uint32_t kCodePage>
uint32_t FixedCodePage(const ZV_CodePageMap*) {
  return kCodePage;
}

const ZV_CodePageMap kDefaultMap = {ZV_MultiByteToWide, ZV_WideToMultiByte, nullptr};
const ZV_CodePageMap kMap932 = {ZV_MultiByteToWide, ZV_WideToMultiByte, FixedCodePage<932>};
const ZV_CodePageMap kMap936 = {ZV_MultiByteToWide, ZV_WideToMultiByte, FixedCodePage<936>};
const ZV_CodePageMap kMap949 = {ZV_MultiByteToWide, ZV_WideToMultiByte, FixedCodePage<949>};
const ZV_CodePageMap kMap950 = {ZV_MultiByteToWide, ZV_WideToMultiByte, FixedCodePage<950>};

}  // namespace

const ZV_CodePageMap* ZV_GetCodePageMap(uint32_t code_page) {
  switch (code_page) {
    case 0:
      return &kDefaultMap;
    case 932:
      return &kMap932;
    case 936:
      return &kMap936;
    case 949:
      return &kMap949;
    case 950:
      return &kMap950;
    default:
      return nullptr;
  }
}

namespace {

// The size query, then a fill of exactly that size; nothing when either yields
// nothing.
template <typename Out, typename In, typename Converter>
void Convert(Out* result, uint32_t code_page, const In& in, Converter convert) {
  Out out;
  // The call with a null buffer and size 0 only asks for the unit count. The second call fills
  // exactly that many units, and ReleaseBuffer takes the count it reports as the final length.
  const int32_t count = convert(code_page, in.c_str(), in.GetLength(), nullptr, 0);
  if (count > 0) {
    if (auto* units = out.GetBuffer(count)) out.ReleaseBuffer(convert(code_page, in.c_str(), in.GetLength(), units, count));
  }
  *result = std::move(out);
}

}  // namespace

void ZV_MultiByteToWide(CZV_String16* result, const ZV_CodePageMap* map, const CZV_String8& bytes) {
  Convert(result, CodePageOf(map), bytes, platform::MultiByteToWide);
}

void ZV_WideToMultiByte(CZV_String8* result, const ZV_CodePageMap* map, const CZV_String16& wide) {
  Convert(result, CodePageOf(map), wide, platform::WideToMultiByte);
}

CZV_String16 CZV_String16::ConvertFrom(const CZV_String8& bytes, const ZV_CodePageMap* map) {
  if (!map) map = &kDefaultMap;
  CZV_String16 result;
  map->to_wide(&result, map, bytes);
  return result;
}

CZV_String8 CZV_String8::ConvertFrom(const CZV_String16& wide, const ZV_CodePageMap* map) {
  if (!map) map = &kDefaultMap;
  CZV_String8 result;
  map->to_multibyte(&result, map, wide);
  return result;
}

// These helpers all pass a null map, so they convert through the default map and the system ANSI
// code page.
CZV_String16 CZV_String16::FromLocal(const char* bytes, int32_t length) {
  return ConvertFrom(CZV_String8(bytes, length), nullptr);
}

CZV_String8 CZV_String8::FromWide(const char16_t* units, int32_t length) {
  return ConvertFrom(CZV_String16(units, length), nullptr);
}

CZV_String8 CZV_String8::FromWideString(const CZV_String16& wide) { return ConvertFrom(wide, nullptr); }
