/*
 * Reads the path defaults from the host preferences and writes them onto a new path object.
 * Integer keys come back as unsigned values. The dash pattern comes back as a binary record,
 * fetched by size first and then parsed. Each value is range-checked before it reaches the
 * object's graphic, colour or general state. A value outside its range leaves that setting as the
 * object had it, except the width, which falls back to 1, and the dash count, which is written
 * even when empty.
 */
#include "pagewright/path/path_defaults.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/profile_list.h"

namespace pagewright {
namespace {

// The colour-space value the header gives as no colour: no stroke, or no fill.
constexpr int32_t kNoColor = 99;
constexpr uint32_t kWidestLine = 1000;
constexpr size_t kDashHeader = 4;
constexpr size_t kDashEntry = 4;

// Integer preferences are read as unsigned values.
uint32_t ProfileValue(const char* key) {
  // A negative stored value wraps to a large unsigned one and fails every upper bound below; e.g.
  // -5 becomes 4294967291, so a width of -5 falls back to 1.
  return static_cast<uint32_t>(HostAppGetProfileInt(kPathDefaultsSection, key));
}

// A binary preference; empty when absent or longer than a dash pattern may be.
std::vector<uint8_t> ProfileBinary(const char* key) {
  // 4 + 4 * 1024 = 4100 bytes at most.
  constexpr int32_t kLongest = static_cast<int32_t>(kDashHeader + kDashEntry * kMostDashEntries);
  int32_t size = 0;
  // The first call asks only for the size; a zero return, a size of zero or less, or a size above
  // 4100 bytes reads as absent.
  if (HostAppGetProfileBinary(kPathDefaultsSection, key, nullptr, &size) == 0 || size <= 0 || size > kLongest) {
    return {};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  int32_t filled = size;
  // The second call must fill exactly the reported size, or the record is dropped.
  if (HostAppGetProfileBinary(kPathDefaultsSection, key, bytes.data(), &filled) == 0 || filled != size) return {};
  return bytes;
}

uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

void ParseDashPattern(const std::vector<uint8_t>& record, std::vector<float>* dashes) {
  // The size is checked against the count it holds, never the other way
  // round: 4 n + 4 overflows for a hostile n.
  if (record.size() <= kDashHeader || (record.size() - kDashHeader) % kDashEntry != 0) return;
  const size_t count = (record.size() - kDashHeader) / kDashEntry;
  if (count == 0 || count > static_cast<size_t>(kMostDashEntries) || LittleEndian32(record.data()) != count) return;
  std::vector<float> entries;
  for (size_t i = 0; i < count; ++i) {
    // Each length is read back as signed, so a stored 0xFFFFFFFF becomes -1 and the whole record
    // is refused.
    const int32_t length = static_cast<int32_t>(LittleEndian32(record.data() + kDashHeader + kDashEntry * i));
    // A dash of negative length draws nothing sensible: the line stays solid.
    if (length < 0) return;
    entries.push_back(static_cast<float>(length));
  }
  // Entries are gathered first and appended only once all of them pass, so a refused record leaves
  // `dashes` as it was.
  dashes->insert(dashes->end(), entries.begin(), entries.end());
}

void ApplyDefaultLineStyle(ZPD_PageObject object) {
  ZPD_GraphState state = HostPageObjectGetGraphState(object);
  if (state == nullptr) return;
  const uint32_t width = ProfileValue("PathWidth");
  HostGraphStateSetLineWidth(state, width > 0 && width < kWidestLine ? static_cast<float>(width) : 1.0f);
  std::vector<float> dashes;
  ParseDashPattern(ProfileBinary("PathStyle"), &dashes);
  // The count is written even when it is zero, so a missing or refused pattern makes the line
  // solid; the array is passed only when there are entries.
  HostGraphStateSetDashCount(state, static_cast<int32_t>(dashes.size()));
  if (!dashes.empty()) HostGraphStateSetDashArray(state, dashes.data());
  // Cap and join are compared as unsigned values, so negative stored values are skipped rather
  // than passed on.
  if (const uint32_t cap = ProfileValue("PathCap"); cap <= 2) HostGraphStateSetLineCap(state, static_cast<int32_t>(cap));
  if (const uint32_t join = ProfileValue("PathJoin"); join <= 2) {
    HostGraphStateSetLineJoin(state, static_cast<int32_t>(join));
  }
  if (const uint32_t miter = ProfileValue("PathMiterLimit"); miter > 0) {
    HostGraphStateSetMiterLimit(state, static_cast<float>(miter));
  }
}

void ApplyDefaultColors(ZPD_PageObject object) {
  if (ZPD_ColorState colors = HostPageObjectGetColorState(object)) {
    // Without a stored stroke colour the shape is stroked in black.
    ColorValue stroke;
    // Black RGB is the stroke colour unless "PathSColor" is present.
    SetColorValue(stroke, kColorModelRgb, 0, 0, 0, 0);
    int32_t stroke_model = kColorModelRgb;
    if (ProfileListContains(kPathDefaultsSection, "PathSColor") != 0) {
      stroke_model = static_cast<int32_t>(ProfileValue("PathSColorSpace"));
      // For model 99 the packed colour is not read, and the stroke is switched off below.
      if (stroke_model != kNoColor) ColorValueFromPacked(stroke, stroke_model, ProfileValue("PathSColor"));
    }
    if (stroke_model == kNoColor) {
      HostPathObjectSetStroke(object, 0);
    } else {
      HostPathObjectSetStroke(object, 1);
      // Uses the model held by the ColorValue: black RGB when the key was absent.
      SetStrokeColorByModel(colors, stroke.model, stroke.c0, stroke.c1, stroke.c2, stroke.c3);
    }
    const int32_t fill_model = ProfileListContains(kPathDefaultsSection, "PathFColor") != 0
                                   ? static_cast<int32_t>(ProfileValue("PathFColorSpace"))
                                   : kNoColor;
    // Filling needs "PathFColor" to be present and its model to be other than 99; otherwise the
    // fill mode is set to 0.
    if (fill_model != kNoColor) {
      ColorValue fill;
      SetColorValue(fill, kColorModelRgb, 0, 0, 0, 0);
      ColorValueFromPacked(fill, fill_model, ProfileValue("PathFColor"));
      SetFillColorByModel(colors, fill.model, fill.c0, fill.c1, fill.c2, fill.c3);
      HostPathObjectSetFillMode(object, 1);
    } else {
      HostPathObjectSetFillMode(object, 0);
    }
  }
  if (ZPD_GeneralState general = HostPageObjectGetGeneralState(object)) {
    const uint32_t opacity = ProfileValue("PathOpacity");
    if (opacity >= 1 && opacity <= 255) {
      // Example: 255 gives an alpha of 1.0 and 128 about 0.502; 0 or values above 255 leave both
      // alphas unchanged. Fill and stroke share the one value.
      const float alpha = static_cast<float>(opacity / 255.0);
      HostGeneralStateSetFillAlpha(general, alpha);
      HostGeneralStateSetStrokeAlpha(general, alpha);
    }
  }
}

}  // namespace pagewright
