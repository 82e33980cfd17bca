// The General page's measurement unit: "nUnit" as the registry holds it, and
// conversions through inches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pagewright/shell/property_pages.h"
#include "platform/registry.h"

namespace pagewright {
namespace {

// Encodes each UTF-16 unit low byte first, then high byte, and ends with two zero bytes as a
// terminator. For example, u"2" becomes {'2', 0, 0, 0}, which is the byte form the registry cases
// below hand over as Sz data.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// Each case gives a registry value type, its raw bytes and the unit expected. Out-of-range numbers
// (5, 0xFFFFFFFF, 7, -3), a two-byte dword and empty data all expect unit 0.
TEST(MeasurementUnitTest, ValuesAsTheRegistryHoldsThem) {
  const auto sz = static_cast<uint32_t>(platform::RegType::Sz);
  const auto dword = static_cast<uint32_t>(platform::RegType::Dword);
  const auto binary = static_cast<uint32_t>(platform::RegType::Binary);
  // Both 260-byte buffers lack a terminator. All digits expects 0, while one digit followed by
  // blanks expects its digit, 4.
  const std::vector<uint8_t> filled(260, '3');  // no terminator of its own
  std::vector<uint8_t> digit_then_blanks(260, ' ');
  digit_then_blanks[0] = '4';
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
    int32_t unit;
  } cases[] = {
      {"text 2", sz, Utf16(u"2"), 2},
      // UTF-16 text reads as its first character's digit.
      {"text 12", sz, Utf16(u"12"), 1},
      {"dword 2", dword, {2, 0, 0, 0}, 2},
      {"dword 4", dword, {4, 0, 0, 0}, 4},
      {"dword 5", dword, {5, 0, 0, 0}, 0},
      {"dword huge", dword, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"short dword", dword, {2, 0}, 0},
      {"text 7", sz, Utf16(u"7"), 0},
      {"text -3", sz, Utf16(u"-3"), 0},
      {"empty", sz, {}, 0},
      {"260 digits", binary, filled, 0},
      {"260 bytes, one digit", binary, digit_then_blanks, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeasurementUnitFromValue(c.type, c.bytes.data(), c.bytes.size()), c.unit) << c.name;
  }
}

// The cases fix the ratios through inches. 3 in unit 1 gives 216 in unit 0, so unit 1 holds inches
// at 72 units 0 each. 72 in unit 0 (one inch) gives 2.54, 6 and 25.4 in units 2, 3 and 4. Unit 9
// expects 0 as a source and 1 as a target.
TEST(MeasurementUnitTest, ConversionsGoThroughInches) {
  struct Case {
    float value;
    int32_t from, to;
    float expected;
  } cases[] = {
      {72, 0, 2, 2.54f}, {144, 0, 2, 5.08f},  {3, 1, 0, 216},     {72, 0, 3, 6},
      {72, 0, 4, 25.4f}, {2.54f, 2, 1, 1},    {6, 3, 0, 72},      {25.4f, 4, 0, 72},
      {72, 9, 0, 0},     {72, 0, 9, 1},        {-1, 0, 0, -1},
  };
  // A tolerance of 1e-4 absorbs float rounding in values such as 2.54f and 25.4f.
  for (const Case& c : cases) {
    EXPECT_NEAR(ConvertUnit(c.value, c.from, c.to), c.expected, 1e-4)
        << c.value << " from " << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace pagewright
