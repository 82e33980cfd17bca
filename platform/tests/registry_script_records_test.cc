// Registry scripts read from module resources: the records' layout and the
// refusal of anything malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_script.h"
#include "platform/registry_script_records.h"

namespace platform {
namespace {

// The units as the resource compiler lays them down, little-endian.
std::vector<unsigned char> Bytes(const std::u16string& units) {
  std::vector<unsigned char> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

// Concatenates the parts in order, so numeric header units and text pieces join into one record
// stream.
std::u16string Units(std::initializer_list<std::u16string> parts) {
  std::u16string all;
  for (const std::u16string& part : parts) all += part;
  return all;
}

// A single zero unit, added after each name and text by hand because a u"" literal turned into
// std::u16string stops before its terminator, so no part carries one.
const std::u16string kZero(1, u'\0');

// Layout traced from the units below: the first unit is the format, then each record is depth,
// kind (0 key, 1 value), mode, the name, a zero unit, then a text flag. A flag of 1 is followed by
// the text and its zero, a flag of 0 by nothing. So the second header {0, 1, 0, Replaced} starts
// with the first record's flag 0.
TEST(RegistryScriptRecordsTest, ReadsKeysValuesModesAndTexts) {
  // ZV_RC_KEY(0, Kept, "CLSID") ZV_RC_KEY_TEXT(1, Replaced, "{X}", "Class")
  // ZV_RC_VALUE(2, "ThreadingModel", "Apartment") ZV_RC_KEY_TEXT(1, Plain, "E", "")
  const std::u16string units = Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, ZV_RC_MODE_Kept}, u"CLSID", kZero,
                                      std::u16string{0, 1, 0, ZV_RC_MODE_Replaced}, u"{X}", kZero,
                                      std::u16string{1}, u"Class", kZero, std::u16string{2, 1, 0},
                                      u"ThreadingModel", kZero, std::u16string{1}, u"Apartment", kZero,
                                      std::u16string{1, 0, ZV_RC_MODE_Plain}, u"E", kZero,
                                      std::u16string{1}, kZero});
  const std::vector<unsigned char> bytes = Bytes(units);
  LoadedRegistryScript loaded;
  ASSERT_TRUE(loaded.Parse(bytes.data(), bytes.size()));
  const RegistryScript script = loaded.Get();
  ASSERT_EQ(script.count, 4u);
  struct Want {
    int depth;
    ScriptLineKind kind;
    ScriptKeyMode mode;
    std::u16string name;
    const char16_t* text;
  };
  // A text flag of 0 is expected as a null text, while the last record's flag 1 followed at once
  // by a zero gives an empty, non-null text.
  const Want wants[] = {{0, ScriptLineKind::Key, ScriptKeyMode::Kept, u"CLSID", nullptr},
                        {1, ScriptLineKind::Key, ScriptKeyMode::Replaced, u"{X}", u"Class"},
                        {2, ScriptLineKind::Value, ScriptKeyMode::Plain, u"ThreadingModel", u"Apartment"},
                        {1, ScriptLineKind::Key, ScriptKeyMode::Plain, u"E", u""}};
  for (size_t i = 0; i < script.count; ++i) {
    const RegistryScriptLine& line = script.lines[i];
    EXPECT_EQ(line.depth, wants[i].depth) << i;
    EXPECT_EQ(line.kind, wants[i].kind) << i;
    EXPECT_EQ(line.mode, wants[i].mode) << i;
    EXPECT_EQ(std::u16string(line.name), wants[i].name) << i;
    if (wants[i].text) {
      ASSERT_NE(line.text, nullptr) << i;
      EXPECT_EQ(std::u16string(line.text), wants[i].text) << i;
    } else {
      EXPECT_EQ(line.text, nullptr) << i;
    }
  }
  // A script of no lines is a script.
  const std::vector<unsigned char> empty = Bytes(std::u16string{ZV_RC_SCRIPT_FORMAT});
  // Reuses the object that already holds four lines; the count of 0 shows that a new Parse
  // replaces what an earlier one produced.
  EXPECT_TRUE(loaded.Parse(empty.data(), empty.size()));
  EXPECT_EQ(loaded.Get().count, 0u);
}

// Each case is refused outright: Parse returns false and Get() reports no lines, even where
// complete records came before the fault.
TEST(RegistryScriptRecordsTest, RefusesMalformedRecords) {
  // One complete key record without the leading format unit: depth 0, kind 0, mode 0, name "K",
  // its zero, and text flag 0.
  const std::u16string key = Units({std::u16string{0, 0, 0}, u"K", kZero, std::u16string{0}});
  struct Case {
    const char* what;
    std::u16string units;
    size_t cut;  // bytes dropped from the end
  };
  // "odd size" drops the final byte so the length is no whole number of units, and "value without
  // text" is refused though a key record with text flag 0 is read.
  const Case cases[] = {
      {"no format", u"", 0},
      {"another format", Units({std::u16string{2}, key}), 0},
      {"odd size", Units({std::u16string{ZV_RC_SCRIPT_FORMAT}, key}), 1},
      {"cut after the depth", std::u16string{ZV_RC_SCRIPT_FORMAT, 0}, 0},
      {"name without its zero", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, 0}, u"K"}), 0},
      {"no text flag", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, 0}, u"K", kZero}), 0},
      {"text without its zero", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, 0}, u"K", kZero, u"\x01T"}), 0},
      {"kind 2", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 2, 0}, u"K", kZero, std::u16string{0}}), 0},
      {"mode 3", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, 3}, u"K", kZero, std::u16string{0}}), 0},
      {"text flag 2", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 0, 0, 0}, u"K", kZero, std::u16string{2}}), 0},
      {"kept value", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 1, 1, 1}, u"V", kZero, u"\x01T", kZero}), 0},
      {"value without text", Units({std::u16string{ZV_RC_SCRIPT_FORMAT, 1, 1, 0}, u"V", kZero, std::u16string{0}}),
       0},
      {"good line, then a cut one", Units({std::u16string{ZV_RC_SCRIPT_FORMAT}, key, std::u16string{0, 0}}), 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = Bytes(c.units);
    // c.cut is 0 except for the odd-size case, where one byte comes off.
    bytes.resize(bytes.size() - c.cut);
    LoadedRegistryScript loaded;
    EXPECT_FALSE(loaded.Parse(bytes.data(), bytes.size())) << c.what;
    EXPECT_EQ(loaded.Get().count, 0u) << c.what;
  }
  LoadedRegistryScript loaded;
  // A null pointer is refused even with a nonzero size.
  EXPECT_FALSE(loaded.Parse(nullptr, 4));
}

}  // namespace
}  // namespace platform
