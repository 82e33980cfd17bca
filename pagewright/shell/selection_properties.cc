/*
 * Applies one property at a time to every selected object and reads back the value they all share.
 * Each setter hands a per-object change to ChangeEach, which runs it through ChangeSelection under
 * an undo title and a sameness test. Only when that reports a change does FinishSetter refresh the
 * property panel and the format controls. The queries go through Common, which walks app.selection
 * with a reader that may skip objects and a comparer, and gives no value as soon as two read
 * values differ; OrMixed turns that into the -1 or 0 the controls show. Dash presets are a fixed
 * table that DashStyleFromArray matches exactly.
 */
#include "pagewright/shell/selection_properties.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/format_controls.h"
#include "pagewright/shell/object_compare.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_change.h"

namespace pagewright {
namespace {

constexpr uint32_t kLineWidthTitle = 7148;   // "Set Line Width"
constexpr uint32_t kLineJoinTitle = 7149;    // "Set Line Join"
constexpr uint32_t kLineCapTitle = 7150;     // "Set Line Cap"
constexpr uint32_t kMiterLimitTitle = 7151;  // "Set Miter Limit", also the dash pattern's
constexpr uint32_t kStrokeColorTitle = 7152;
constexpr uint32_t kFillColorTitle = 7153;
constexpr uint32_t kCharSpaceTitle = 7154;
constexpr uint32_t kHorzScaleTitle = 7155;
constexpr uint32_t kFontSizeTitle = 7157;
constexpr uint32_t kRemoveClipTitle = 7159;
constexpr uint32_t kOpacityTitle = 7160;
constexpr uint32_t kTextModeTitle = 7161;
constexpr uint32_t kWordSpaceTitle = 7162;
constexpr uint32_t kResizeTitle = 7142;

// Upper bound on dash entries, both for a pattern being set and for a count read back from the
// host; longer patterns are refused, larger counts read as empty.
constexpr int32_t kMostDashEntries = 1024;

// Panel::Always refreshes the property panel even when the caller passed refresh 0.
enum class Panel { IfAsked, Always };
// Update refreshes the format controls fully, FontSizeOnly shows just the selection's font size,
// None leaves them as they are.
enum class FormatControls { Update, FontSizeOnly, None };

// After a setter: the panel, then the format controls.
void FinishSetter(CPagewrightApp* app, int32_t refresh, Panel panel, FormatControls controls) {
  // refresh 1 alone is enough; Panel::Always overrides a refresh of 0, as the page box and clip
  // setters use it.
  if (refresh == 1 || panel == Panel::Always) RefreshPropertyPanel();
  if (controls == FormatControls::FontSizeOnly) ShowSelectionFontSize(*app);
  if (controls == FormatControls::Update) UpdateFormatControls(app);
}

// Any commit other than 0 gives HeldStep, so 1 and 2 both commit.
Recording RecordingOf(int32_t commit) { return commit == 0 ? Recording::Preview : Recording::HeldStep; }

// Runs `change` on every selected object in one step, none when every one
// is the same by `same` as before.
template <class Change>
bool ChangeEach(CPagewrightApp* app, uint32_t title, Recording recording, const SameObject& same, Change change) {
  // Returns what ChangeSelection returns; every setter runs FinishSetter only on true.
  return ChangeSelection(
      app, title, recording,
      [&](ZPD_PageView) {
        // Iterates a copy, so a change that alters app->selection while the loop runs does not
        // disturb it; null entries are passed over.
        const std::vector<ZPD_PageObject> objects = app->selection;
        for (ZPD_PageObject object : objects) {
          if (object != nullptr) change(object);
        }
      },
      same);
}

// Each graphic state (text state) of the selection.
template <class Change>
void ChangeGraphStates(CPagewrightApp* app, uint32_t title, int32_t refresh, Change change) {
  // Objects without a graphic state are skipped, so a selection of only such objects has nothing
  // changed.
  if (ChangeEach(app, title, Recording::Step, &SameGraphState, [&](ZPD_PageObject object) {
        if (ZPD_GraphState state = HostPageObjectGetGraphState(object)) change(state);
      })) {
    FinishSetter(app, refresh, Panel::IfAsked, FormatControls::Update);
  }
}

// The change returns false to leave a state alone; the object's box is then not recalculated
// either.
template <class Change>
void ChangeTextStates(CPagewrightApp* app, uint32_t title, int32_t refresh, Change change) {
  if (ChangeEach(app, title, Recording::Step, &SameTextState, [&](ZPD_PageObject object) {
        const ZPD_TextState state = HostPageObjectGetTextState(object);
        if (state == nullptr || !change(state)) return;
        // After a changed text state only text objects get their box recalculated; other objects
        // carrying a text state keep their box.
        if (HostPageObjectGetType(object) == kPageObjectText) HostTextObjectRecalcBBox(object);
      })) {
    FinishSetter(app, refresh, Panel::IfAsked, FormatControls::Update);
  }
}

// The value every selected object that has one shares: none when nothing
// has one or two differ.
template <class T, class Read, class Same>
std::optional<T> Common(const CPagewrightApp& app, Read read, Same same) {
  // Stays empty for an empty selection or when read skips every object, so both give OrMixed's
  // fallback. Example: widths 1, 1, 2 give 1 after two objects and no value at the third.
  std::optional<T> common;
  for (ZPD_PageObject object : app.selection) {
    T value{};
    if (object == nullptr || !read(object, &value)) continue;
    if (!common) {
      common = value;
    } else if (!same(*common, value)) {
      return std::nullopt;
    }
  }
  return common;
}

// Compares with ==, so float values must match exactly: 1.0 and 1.0000001 count as mixed.
template <class T, class Read>
std::optional<T> Common(const CPagewrightApp& app, Read read) {
  return Common<T>(app, read, [](const T& a, const T& b) { return a == b; });
}

template <class T>
T OrMixed(const std::optional<T>& value, T mixed) {
  return value ? *value : mixed;
}

// Reads one state's value, skipping objects without that state.
template <class T, class Get>
auto FromGraphState(Get get) {
  // Returning false makes Common skip the object, so objects without a graphic state neither agree
  // nor disagree.
  return [get](ZPD_PageObject object, T* value) {
    const ZPD_GraphState state = HostPageObjectGetGraphState(object);
    if (state == nullptr) return false;
    *value = get(state);
    return true;
  };
}

// Reads a text state's value; objects without one count as `neutral`.
template <class T, class Get>
auto FromTextState(Get get, T neutral) {
  // Always reports a value, so an object without a text state takes part as neutral: char space 2
  // on a text object plus an image reads as mixed, while 0 plus an image reads as 0.
  return [get, neutral](ZPD_PageObject object, T* value) {
    const ZPD_TextState state = HostPageObjectGetTextState(object);
    *value = state != nullptr ? get(state) : neutral;
    return true;
  };
}

// An object's stroke or fill colour as the controls see it: a path object
// that is not stroked (filled) has none.
ZPD_Color ShownColor(ZPD_PageObject object, bool fill) {
  // A path with fill mode below 1 shows no fill colour and an unstroked path no stroke colour,
  // even when its colour state holds one.
  if (HostPageObjectGetType(object) == kPageObjectPath) {
    if (fill ? HostPathObjectGetFillMode(object) < 1 : HostPathObjectIsStroke(object) == 0) return nullptr;
  }
  const ZPD_ColorState state = HostPageObjectGetColorState(object);
  if (state == nullptr) return nullptr;
  return fill ? HostColorStateGetFillColor(state) : HostColorStateGetStrokeColor(state);
}

bool SameColor(ZPD_Color a, ZPD_Color b) {
  // Two missing colours agree, a missing and a present one differ; otherwise the host's comparison
  // decides.
  if (a == nullptr || b == nullptr) return a == b;
  return HostColorEqual(a, b) != 0;
}

// Returns 0 when colours differ or nothing is selected; otherwise has_color is 0 when the shared
// colour converts to kColorModelNone.
int32_t CommonColor(const CPagewrightApp& app, bool fill, int32_t* has_color, ColorValue* color) {
  const std::optional<ZPD_Color> common = Common<ZPD_Color>(
      app,
      [fill](ZPD_PageObject object, ZPD_Color* value) {
        *value = ShownColor(object, fill);
        return true;
      },
      &SameColor);
  if (!common) return 0;
  *color = ColorValueFromHostColor(*common);
  *has_color = color->model == kColorModelNone ? 0 : 1;
  return 1;
}

// The same agreement rule as CommonColor, then the model and a COLORREF of the shared colour.
int32_t CommonColorRef(const CPagewrightApp& app, bool fill, int32_t* has_color, int32_t* model, COLORREF* ref) {
  ColorValue color;
  if (CommonColor(app, fill, has_color, &color) == 0) return 0;
  *model = color.model;
  *ref = ColorValueToCOLORREF(color);
  return 1;
}

// The page box with one edge or extent replaced.
template <class Edit>
void EditObjectPageBox(CPagewrightApp* app, ZPD_PageObject object, Edit edit) {
  // Reads the current page box, lets edit change it and hands the result to SetObjectPageBox,
  // which records the move as one step; a null object does nothing.
  if (object == nullptr) return;
  HostPageRect box{0, 0, 0, 0};
  HostPageObjectGetBBox(&box, object);
  edit(box);
  SetObjectPageBox(app, object, box);
}

// Rejects zero, infinities and NaN before a value is used as a ratio or scale factor.
bool IsUsableFactor(float value) { return std::isfinite(value) && value != 0; }

}  // namespace

// ---- Setters

void SetLineWidth(CPagewrightApp* app, float width, int32_t refresh) {
  // A width no page can hold (a typed 1e39 is infinite) is no width.
  if (!(width >= 0) || !std::isfinite(width)) return;
  ChangeGraphStates(app, kLineWidthTitle, refresh,
                    [width](ZPD_GraphState state) { HostGraphStateSetLineWidth(state, width); });
}

void SetLineJoin(CPagewrightApp* app, int32_t join, int32_t refresh) {
  ChangeGraphStates(app, kLineJoinTitle, refresh,
                    [join](ZPD_GraphState state) { HostGraphStateSetLineJoin(state, join); });
}

void SetLineCap(CPagewrightApp* app, int32_t cap, int32_t refresh) {
  ChangeGraphStates(app, kLineCapTitle, refresh, [cap](ZPD_GraphState state) { HostGraphStateSetLineCap(state, cap); });
}

void SetMiterLimit(CPagewrightApp* app, float limit, int32_t refresh) {
  // Negative, NaN and infinite limits are refused; NaN fails the >= test.
  if (!(limit >= 0) || !std::isfinite(limit)) return;
  ChangeGraphStates(app, kMiterLimitTitle, refresh,
                    [limit](ZPD_GraphState state) { HostGraphStateSetMiterLimit(state, limit); });
}

void SetDashArray(CPagewrightApp* app, const std::vector<float>& dashes, int32_t refresh) {
  // Patterns longer than kMostDashEntries are refused whole, not cut.
  if (dashes.size() > static_cast<size_t>(kMostDashEntries)) return;
  const auto count = static_cast<int32_t>(dashes.size());
  ChangeGraphStates(app, kMiterLimitTitle, refresh, [&](ZPD_GraphState state) {
    // A count of 0 clears the pattern without passing an array, since data() of an empty vector
    // need not point anywhere.
    HostGraphStateSetDashCount(state, count);
    if (count > 0) HostGraphStateSetDashArray(state, dashes.data());
  });
}

void SetDashStyle(CPagewrightApp* app, int32_t style, int32_t refresh) {
  // Style 0 is a preset too: DashPreset gives an empty list, which clears the pattern.
  if (style < 0 || style > 6) return;
  SetDashArray(app, DashPreset(style), refresh);
}

void SetStrokeColor(CPagewrightApp* app, int32_t enable, int32_t model, float c1, float c2, float c3, float c4,
                    int32_t refresh, int32_t commit) {
  // commit picks preview or held step, so a dragged control can call this repeatedly before the
  // committing call.
  if (ChangeEach(app, kStrokeColorTitle, RecordingOf(commit), &SameStroke, [&](ZPD_PageObject object) {
        const bool path = HostPageObjectGetType(object) == kPageObjectPath;
        // Turning stroke on: a path is first marked stroked, then any object with a colour state
        // gets the colour.
        if (enable == 1) {
          if (path) HostPathObjectSetStroke(object, 1);
          if (ZPD_ColorState state = HostPageObjectGetColorState(object)) {
            SetStrokeColorByModel(state, model, c1, c2, c3, c4);
          }
        } else if (path) {
          HostPathObjectSetStroke(object, 0);
        }
      })) {
    FinishSetter(app, refresh, Panel::IfAsked, FormatControls::Update);
  }
}

void SetFillColor(CPagewrightApp* app, int32_t enable, int32_t model, float c1, float c2, float c3, float c4,
                  int32_t refresh, int32_t commit) {
  if (ChangeEach(app, kFillColorTitle, RecordingOf(commit), &SameFill, [&](ZPD_PageObject object) {
        const bool path = HostPageObjectGetType(object) == kPageObjectPath;
        if (enable == 1) {
          if (ZPD_ColorState state = HostPageObjectGetColorState(object)) {
            SetFillColorByModel(state, model, c1, c2, c3, c4);
          }
          // A path with fill mode 0 gets mode 1 so the new colour shows; a path already filled
          // keeps its mode.
          if (path && HostPathObjectGetFillMode(object) == 0) HostPathObjectSetFillMode(object, 1);
        } else if (path) {
          HostPathObjectSetFillMode(object, 0);
        }
      })) {
    FinishSetter(app, refresh, Panel::IfAsked, FormatControls::Update);
  }
}

void SetCharSpace(CPagewrightApp* app, float space, int32_t refresh) {
  ChangeTextStates(app, kCharSpaceTitle, refresh, [space](ZPD_TextState state) {
    HostTextStateSetCharSpace(state, space);
    return true;
  });
}

void SetWordSpace(CPagewrightApp* app, float space, int32_t refresh) {
  ChangeTextStates(app, kWordSpaceTitle, refresh, [space](ZPD_TextState state) {
    HostTextStateSetWordSpace(state, space);
    return true;
  });
}

void SetHorzScale(CPagewrightApp* app, int32_t percent, int32_t refresh) {
  // Percentages below 1 are refused; there is no upper bound here.
  if (percent < 1) return;
  ChangeTextStates(app, kHorzScaleTitle, refresh, [percent](ZPD_TextState state) {
    // A state whose font width or height is zero (or not a number) has no
    // scale to change.
    const float k = static_cast<float>(percent) * HostTextStateGetFontHeight(state) /
                    HostTextStateGetFontWidth(state) / 100;
    float* m = HostTextStateGetMatrix(state);
    if (m == nullptr || !IsUsableFactor(k)) return false;
    // Example: font height 10, width 10 and percent 150 give k = 1.5, and matrix entries 0 and 2
    // are multiplied by 1.5.
    m[0] *= k;
    m[2] *= k;
    return true;
  });
}

void SetTextRenderMode(CPagewrightApp* app, int32_t mode, int32_t refresh) {
  ChangeTextStates(app, kTextModeTitle, refresh, [mode](ZPD_TextState state) {
    HostTextStateSetRenderMode(state, mode);
    return true;
  });
}

void SetFontSize(CPagewrightApp* app, float size, int32_t refresh) {
  // Rejects zero, negatives and NaN.
  if (!(size > 0)) return;
  // The new size of each text state that shows another size, in hundredths.
  auto new_size = [size](ZPD_TextState state, float* out) {
    const float height = HostTextStateGetFontHeight(state);
    // Compared in truncated hundredths, so a state with height 12.004 already shows 12 and is left
    // out.
    if (TruncateToInt(height * 100) == TruncateToInt(size * 100)) return false;
    // A zero size or height gives no ratio between them: the state is skipped.
    const float ratio = height / HostTextStateGetFontSize(state);
    *out = size / ratio;
    // Example: font size 1 with height 12 gives ratio 12; asking for 24 sets the font size to 24 /
    // 12 = 2.
    return IsUsableFactor(ratio) && std::isfinite(*out) && *out > 0;
  };
  // A dry run over the selection: when no state would change, no undo step is opened at all.
  bool any = false;
  for (ZPD_PageObject object : app->selection) {
    float unused = 0;
    const ZPD_TextState state = object != nullptr ? HostPageObjectGetTextState(object) : nullptr;
    // Stops calling new_size once one state qualifies; objects with no text state count as
    // unchanged.
    any = any || (state != nullptr && new_size(state, &unused));
  }
  if (!any) return;
  // new_size is evaluated again per state, so each state's own ratio is used.
  ChangeTextStates(app, kFontSizeTitle, refresh, [&](ZPD_TextState state) {
    float value = 0;
    if (!new_size(state, &value)) return false;
    HostTextStateSetFontSize(state, value);
    return true;
  });
}

void SetOpacity(CPagewrightApp* app, int32_t opacity, int32_t refresh, int32_t commit) {
  // Clamped: 300 becomes 255 and -5 becomes 0; 128 gives an alpha of 128/255, about 0.502.
  const int32_t value = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
  const float alpha = static_cast<float>(value) / 255;
  if (ChangeEach(app, kOpacityTitle, RecordingOf(commit), &SameAlpha, [&](ZPD_PageObject object) {
        const ZPD_GeneralState state = HostPageObjectGetGeneralState(object);
        // The host tells the opacity in 255ths: one it shows as the value
        // already is that value, and stays as it is.
        if (state != nullptr &&
            (HostGeneralStateGetAlpha(state, 0) != value || HostGeneralStateGetAlpha(state, 1) != value)) {
          // Both alphas get the same value, even when only one of them differed.
          HostGeneralStateSetFillAlpha(state, alpha);
          HostGeneralStateSetStrokeAlpha(state, alpha);
        }
      })) {
    FinishSetter(app, refresh, Panel::IfAsked, FormatControls::Update);
  }
}

void SetObjectPageBox(CPagewrightApp* app, ZPD_PageObject object, const HostPageRect& box) {
  if (object == nullptr) return;
  // A field typed to what it shows ("45." after "45") moves nothing.
  if (ChangeSelection(
          app, kResizeTitle, Recording::Step,
          [&](ZPD_PageView view) {
            HostPageRect old_box{0, 0, 0, 0};
            HostPageObjectGetBBox(&old_box, object);
            TransformObjectBetweenPageBoxes(object, view, old_box, view, box);
          },
          &SamePlace)) {
    // Always refreshes the panel; of the format controls only the font size is shown again.
    FinishSetter(app, 1, Panel::Always, FormatControls::FontSizeOnly);
  }
}

namespace {

// Whether a box from `start` keeps its `extent` in floats: far out it no
// longer does, and a move there would squeeze the object.
bool KeepsExtent(float start, float extent) {
  // Example: start 1e8 and extent 1 give an end of 1e8 in float, since floats near 1e8 are 8
  // apart, so the kept extent would be 0 and the check fails. The tolerance is 1e-3 times the
  // extent, or 1e-3 for extents below 1.
  const float end = start + extent;
  return std::isfinite(start) && std::isfinite(end) &&
         std::fabs((static_cast<double>(end) - start) - extent) <= 1e-3 * std::max(1.0, std::fabs(double{extent}));
}

}  // namespace

void SetObjectLeft(CPagewrightApp* app, ZPD_PageObject object, float x) {
  EditObjectPageBox(app, object, [x](HostPageRect& b) {
    // Example: left 10, right 60 and x 100 give left 100, right 150, keeping width 50. When the
    // extent would not survive, the box stays unchanged.
    if (!KeepsExtent(x, b.right - b.left)) return;
    b.right = x + (b.right - b.left);
    b.left = x;
  });
}

void SetObjectBottom(CPagewrightApp* app, ZPD_PageObject object, float y) {
  EditObjectPageBox(app, object, [y](HostPageRect& b) {
    // As SetObjectLeft, on the vertical axis with bottom and top.
    if (!KeepsExtent(y, b.top - b.bottom)) return;
    b.top = y + (b.top - b.bottom);
    b.bottom = y;
  });
}

void SetObjectWidth(CPagewrightApp* app, ZPD_PageObject object, float width) {
  EditObjectPageBox(app, object, [width](HostPageRect& b) {
    // Keeps the left edge; a width that cannot be held at that position leaves the box unchanged.
    if (KeepsExtent(b.left, width)) b.right = b.left + width;
  });
}

void SetObjectHeight(CPagewrightApp* app, ZPD_PageObject object, float height) {
  EditObjectPageBox(app, object, [height](HostPageRect& b) {
    if (KeepsExtent(b.bottom, height)) b.top = b.bottom + height;
  });
}

void RemoveClipPaths(CPagewrightApp* app) {
  if (ChangeEach(app, kRemoveClipTitle, Recording::Step, &SameClip, [](ZPD_PageObject object) {
        // The box is read before the clip is removed, so the rectangle below is the box the object
        // had while clipped.
        HostPageRect box{0, 0, 0, 0};
        HostPageObjectGetBBox(&box, object);
        HostPageObjectRemoveClipPath(object);
        // Only shadings get a clip back; every other object ends unclipped.
        if (HostPageObjectGetType(object) != kPageObjectShading) return;
        // A shading keeps a clip to its own box: without one it fills the page.
        const ZPD_ClipPath clip = HostPageObjectGetClipPath(object);
        // The rectangle is added only when the host still gives a clip path after removal and a
        // new path can be made; otherwise it is skipped.
        if (clip == nullptr) return;
        const ZPD_Path path = HostPathNew();
        if (path == nullptr) return;
        HostPathAppendRect(path, box.left, box.bottom, box.right, box.top);
        HostClipPathAppendPath(clip, path, 1, 0);
        HostPathDestroy(path);
      })) {
    // Always refreshes the panel; the format controls are not touched.
    FinishSetter(app, 1, Panel::Always, FormatControls::None);
  }
}

// ---- Queries

float GetCommonLineWidth(const CPagewrightApp& app) {
  // -1 when widths differ or no selected object has a graphic state.
  return OrMixed(Common<float>(app, FromGraphState<float>(HostGraphStateGetLineWidth)), -1.0f);
}

float GetCommonMiterLimit(const CPagewrightApp& app) {
  return OrMixed(Common<float>(app, FromGraphState<float>(HostGraphStateGetMiterLimit)), -1.0f);
}

int32_t GetCommonLineJoin(const CPagewrightApp& app) {
  return OrMixed(Common<int32_t>(app, FromGraphState<int32_t>(HostGraphStateGetLineJoin)), -1);
}

int32_t GetCommonLineCap(const CPagewrightApp& app) {
  return OrMixed(Common<int32_t>(app, FromGraphState<int32_t>(HostGraphStateGetLineCap)), -1);
}

void GetCommonDashArray(const CPagewrightApp& app, std::vector<float>* dashes) {
  const auto common = Common<std::vector<float>>(
      app,
      FromGraphState<std::vector<float>>([](ZPD_GraphState state) {
        // Counts outside 1 to kMostDashEntries read as no pattern; the vector is then shrunk to
        // the count the host reports having written.
        const int32_t count = HostGraphStateGetDashCount(state);
        std::vector<float> entries(static_cast<size_t>(count > 0 && count <= kMostDashEntries ? count : 0));
        if (!entries.empty()) {
          entries.resize(static_cast<size_t>(HostGraphStateGetDashArray(state, entries.data(), count)));
        }
        return entries;
      }),
      [](const std::vector<float>& a, const std::vector<float>& b) {
        // Compared bytewise, so patterns must match bit for bit; empty patterns match each other.
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
      });
  // Appends, keeping what dashes already held; on mixed patterns nothing is added.
  if (common) dashes->insert(dashes->end(), common->begin(), common->end());
}

int32_t GetCommonDashStyle(const CPagewrightApp& app) {
  std::vector<float> dashes;
  // Mixed patterns leave the vector empty, which DashStyleFromArray maps to 0, the same as a
  // shared solid line.
  GetCommonDashArray(app, &dashes);
  return DashStyleFromArray(dashes);
}

int32_t GetCommonStrokeColor(const CPagewrightApp& app, int32_t* has_color, ColorValue* color) {
  return CommonColor(app, false, has_color, color);
}

int32_t GetCommonFillColor(const CPagewrightApp& app, int32_t* has_color, ColorValue* color) {
  return CommonColor(app, true, has_color, color);
}

int32_t GetCommonStrokeColorRef(const CPagewrightApp& app, int32_t* has_color, int32_t* model, COLORREF* color) {
  return CommonColorRef(app, false, has_color, model, color);
}

int32_t GetCommonFillColorRef(const CPagewrightApp& app, int32_t* has_color, int32_t* model, COLORREF* color) {
  return CommonColorRef(app, true, has_color, model, color);
}

// Unlike the colour queries above, reads the fill colour whatever a path's fill mode, and reports
// has_color 1 only when the host gives an RGB value.
int32_t GetCommonFillRGB(const CPagewrightApp& app, int32_t* has_color, COLORREF* color) {
  const auto common = Common<ZPD_Color>(
      app,
      [](ZPD_PageObject object, ZPD_Color* value) {
        const ZPD_ColorState state = HostPageObjectGetColorState(object);
        *value = state != nullptr ? HostColorStateGetFillColor(state) : nullptr;
        return true;
      },
      &SameColor);
  if (!common) return 0;
  int32_t r = 0, g = 0, b = 0;
  *has_color = *common != nullptr && HostColorGetRGB(*common, &r, &g, &b) != 0 ? 1 : 0;
  *color = *has_color != 0 ? MakeColorRef(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b))
                           : 0;
  return 1;
}

float GetCommonCharSpace(const CPagewrightApp& app) {
  // Objects without a text state count as 0, so text at 0 mixed with other objects still reads as
  // 0.
  return OrMixed(Common<float>(app, FromTextState<float>(HostTextStateGetCharSpace, 0.0f)), -1.0f);
}

float GetCommonWordSpace(const CPagewrightApp& app) {
  return OrMixed(Common<float>(app, FromTextState<float>(HostTextStateGetWordSpace, 0.0f)), -1.0f);
}

int32_t GetCommonHorzScale(const CPagewrightApp& app) {
  const auto percent = [](ZPD_TextState state) {
    const float height = HostTextStateGetFontHeight(state);
    // Without a height the scale is taken as 1.
    if (!IsUsableFactor(height)) return 100;
    // Rounded to nearest by adding 0.5 before truncating: width 7.56 over height 10 gives 75.6 +
    // 0.5, so 76.
    return TruncateToInt(HostTextStateGetFontWidth(state) * 100 / height + 0.5f);
  };
  return OrMixed(Common<int32_t>(app, FromTextState<int32_t>(percent, 100)), -1);
}

int32_t GetCommonTextRenderMode(const CPagewrightApp& app) {
  const auto mode = [](ZPD_TextState state) {
    const int32_t m = HostTextStateGetRenderMode(state);
    // Modes above 3 are reported 4 lower, so 5 reads as 1 and agrees with an object in mode 1.
    return m > 3 ? m - 4 : m;
  };
  return OrMixed(Common<int32_t>(app, FromTextState<int32_t>(mode, 0)), -1);
}

int32_t GetCommonOpacity(const CPagewrightApp& app) {
  return OrMixed(Common<int32_t>(app,
                                 [](ZPD_PageObject object, int32_t* value) {
                                   const ZPD_GeneralState state = HostPageObjectGetGeneralState(object);
                                   *value = state != nullptr ? HostGeneralStateGetAlpha(state, 1) : 255;
                                   if (state != nullptr && *value == 255) *value = HostGeneralStateGetAlpha(state, 0);
                                   return true;
                                 }),
                 -1);
}

float GetCommonFontHeight(const CPagewrightApp& app) {
  return OrMixed(Common<float>(app,
                               [](ZPD_PageObject object, float* value) {
                                 *value = GetObjectFontHeight(object);
                                 return true;
                               }),
                 -1.0f);
}

int32_t GetCommonClosedPath(const CPagewrightApp& app) {
  return OrMixed(Common<int32_t>(app,
                                 [](ZPD_PageObject object, int32_t* value) {
                                   *value = IsClosedPathObject(object);
                                   return true;
                                 }),
                 0);
}

// ---- Dash patterns

std::vector<float> DashPreset(int32_t style) {
  // Index 0 and unknown styles give the empty list.
  switch (style) {
    case 1: return {2, 2};
    case 2: return {3, 3};
    case 3: return {4, 4};
    case 4: return {4, 3, 2, 3};
    case 5: return {4, 3, 16, 3};
    case 6: return {8, 4, 4, 4};
    default: return {};
  }
}

int32_t DashStyleFromArray(const std::vector<float>& dashes) {
  if (dashes.empty()) return 0;
  for (int32_t style = 1; style <= 6; ++style) {
    // Exact float comparison: a list starting 2.0001 does not match preset 1.
    if (DashPreset(style) == dashes) return style;
  }
  // A non-empty pattern that is no preset.
  return -1;
}

void SerializeDashArray(const std::vector<float>& dashes, std::vector<uint8_t>* bytes) {
  auto put = [bytes](int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Lowest byte first: a count of 2 appends 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<uint8_t>(v >> shift));
  };
  put(static_cast<int32_t>(dashes.size()));
  // Entries are truncated toward zero: 2.7 writes 2, so fractional dashes lose their fraction.
  for (float dash : dashes) put(TruncateToInt(dash));
}

}  // namespace pagewright
