/*
 * Small helpers on page objects that the shell and the editing modules share. FindObjectPosition
 * and GetObjectIndexAndPosition walk the host's object list of a page, in opposite directions.
 * MoveObjectToPage and DuplicateSelectionInPlace build on those walks and on ClonePageObject.
 * MoveObjectToPage hands the removed object to App().RetireObject instead of destroying it. The
 * colour helpers route all host colour calls through the two private helpers in the anonymous
 * namespace.
 */
#include "pagewright/shell/page_objects.h"

#include <cmath>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/pagewright_app.h"

namespace pagewright {
namespace {

// Forms nest deeper than this only in a broken (cyclic) content tree.
constexpr size_t kDeepestForm = 1024;

// Maps the model to a stock host colour space and to how many of the four components that space
// reads. Gray passes only c1, RGB c1 to c3, CMYK all four. An unknown model returns before the
// state is touched.
void SetColorByModel(ZPD_ColorState state, int32_t model, float c1, float c2, float c3, float c4, bool fill) {
  const float components[4] = {c1, c2, c3, c4};
  int32_t family = 0, count = 0;
  switch (model) {
    case kColorModelRgb: family = kColorFamilyDeviceRGB, count = 3; break;
    case kColorModelCmyk: family = kColorFamilyDeviceCMYK, count = 4; break;
    case kColorModelGray: family = kColorFamilyDeviceGray, count = 1; break;
    default: return;
  }
  const ZPD_ColorSpace space = HostColorSpaceGetStock(family);
  if (fill) {
    HostColorStateSetFillColor(state, space, components, count);
  } else {
    HostColorStateSetStrokeColor(state, space, components, count);
  }
}

// Every failure answers 0, the same value as an RGB black, so callers cannot tell the two apart.
uint32_t ObjectRGB(ZPD_PageObject object, bool fill) {
  const ZPD_ColorState state = HostPageObjectGetColorState(object);
  if (state == nullptr) return 0;
  const ZPD_Color color = fill ? HostColorStateGetFillColor(state) : HostColorStateGetStrokeColor(state);
  int32_t red = 0, green = 0, blue = 0;
  if (color == nullptr || HostColorGetRGB(color, &red, &green, &blue) == 0) return 0;
  return MakeColorRef(static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue));
}

}  // namespace

// Walks from the tail, the top-most object, back to the head. Objects added last are found
// soonest, and an absent object costs a full walk.
ZPD_Position FindObjectPosition(ZPD_Page page, ZPD_PageObject object) {
  for (ZPD_Position position = HostPageGetTailPosition(page); position != nullptr;) {
    if (HostPageGetObjectAt(page, position) == object) return position;
    HostPageGetPrevObject(page, &position);
  }
  return nullptr;
}

// HostPageGetNextObject answers the object at walk and then advances walk, which is why *position
// is written before the call. For a page A, B, C and object C, the loop ends with index 2 and
// *position at C. For an absent object it ends with index 0 and *position at C, the tail.
int32_t GetObjectIndexAndPosition(ZPD_Page page, ZPD_PageObject object, ZPD_Position* position) {
  *position = nullptr;
  int32_t index = 0;
  for (ZPD_Position walk = HostPageGetHeadPosition(page); walk != nullptr; ++index) {
    *position = walk;
    if (HostPageGetNextObject(page, &walk) == object) return index;
  }
  return 0;
}

// The clone goes onto the target page before the object leaves the source, so a failed clone or
// insertion leaves the source page as it was.
ZPD_PageObject MoveObjectToPage(ZPD_PageObject object, ZPD_PageView source, ZPD_PageView target) {
  const ZPD_Page source_page = HostPageViewGetPage(source);
  const ZPD_Position position = FindObjectPosition(source_page, object);
  if (position == nullptr) return nullptr;
  const ZPD_PageObject clone = ClonePageObject(object);
  if (clone == nullptr) return nullptr;
  const ZPD_Page target_page = HostPageViewGetPage(target);
  if (HostPageInsertObject(target_page, HostPageGetTailPosition(target_page), clone) == nullptr) {
    // No page took the clone, so it is still the caller's to destroy.
    HostPageObjectDestroy(clone);
    return nullptr;
  }
  // The removed object is retired rather than destroyed, because the selection, focus, hover or
  // preview may still point at it.
  App().RetireObject(HostPageRemoveObject(source_page, position));
  return clone;
}

// Does nothing without a page. The clones are not added to the selection.
void DuplicateSelectionInPlace() {
  CPagewrightApp& app = App();
  const ZPD_Page page = HostPageViewGetPage(app.current_page_view);
  if (page == nullptr) return;
  // A copy: nothing here changes the selection, but the host may call back.
  const std::vector<ZPD_PageObject> selected = app.selection;
  for (ZPD_PageObject object : selected) {
    ZPD_Position position = nullptr;
    // An absent object still leaves the last position walked in position, hence the check on the
    // next line.
    GetObjectIndexAndPosition(page, object, &position);
    // An object the page no longer holds gets no twin on top of the page.
    if (position == nullptr || HostPageGetObjectAt(page, position) != object) continue;
    // A clone the host refuses is skipped. A clone the page does not take is destroyed, since
    // nothing else owns it.
    const ZPD_PageObject clone = ClonePageObject(object);
    if (clone != nullptr && HostPageInsertObject(page, position, clone) == nullptr) HostPageObjectDestroy(clone);
  }
}

ZPD_PageObject ClonePageObject(ZPD_PageObject object) { return HostPageObjectClone(object); }

// Children are pushed from tail to head, so the head child is popped and examined first.
int32_t ContainsTextObject(ZPD_PageObject object) {
  // Depth first through nested forms, without recursion.
  std::vector<ZPD_PageObject> pending{object};
  std::vector<size_t> depths{0};
  while (!pending.empty()) {
    const ZPD_PageObject current = pending.back();
    const size_t depth = depths.back();
    pending.pop_back();
    depths.pop_back();
    const int32_t type = HostPageObjectGetType(current);
    if (type == kPageObjectText) return 1;
    // A form at depth kDeepestForm is not opened, and anything inside it counts as no text.
    if (type != kPageObjectForm || depth >= kDeepestForm) continue;
    const ZPD_FormContent content = HostFormObjectGetContent(current);
    if (content == nullptr) continue;
    for (ZPD_Position position = HostFormContentGetTailPosition(content); position != nullptr;) {
      const ZPD_PageObject child = HostFormContentGetObjectAt(content, position);
      // The position moves on before the null check, so a null child cannot stall the loop.
      HostFormContentGetPrevObject(content, &position);
      if (child == nullptr) continue;
      pending.push_back(child);
      depths.push_back(depth + 1);
    }
  }
  return 0;
}

// A path object without a path is selectable, and one whose path has zero points is not.
bool IsSelectablePageObject(ZPD_PageObject object) {
  switch (HostPageObjectGetType(object)) {
    case kPageObjectPath: {
      const ZPD_Path path = HostPathObjectGetPath(object);
      return path == nullptr || HostPathGetPointCount(path) > 0;
    }
    case kPageObjectShading:
    case kPageObjectForm: return false;
    default: return true;
  }
}

// One close-figure point anywhere in the path is enough, whatever the other subpaths do.
int32_t IsClosedPathObject(ZPD_PageObject object) {
  if (HostPageObjectGetType(object) != kPageObjectPath) return 0;
  const ZPD_Path path = HostPathObjectGetPath(object);
  if (path == nullptr) return 0;
  const int32_t count = HostPathGetPointCount(path);
  for (int32_t i = 0; i < count; ++i) {
    HostPathPoint point{0, 0, 0};
    HostPathGetPoint(&point, path, i);
    if ((point.flag & kPathPointCloseFigure) != 0) return 1;
  }
  return 0;
}

void SetStrokeColorByModel(ZPD_ColorState state, int32_t model, float c1, float c2, float c3, float c4) {
  SetColorByModel(state, model, c1, c2, c3, c4, false);
}

void SetFillColorByModel(ZPD_ColorState state, int32_t model, float c1, float c2, float c3, float c4) {
  SetColorByModel(state, model, c1, c2, c3, c4, true);
}

// The RGB value comes first. Gray, RGB and CMYK spaces, calibrated ones included, then overwrite
// the model and components with the space's own values. Any other family keeps what the RGB
// conversion set.
ColorValue ColorValueFromHostColor(ZPD_Color color) {
  ColorValue value;
  if (color == nullptr || HostColorIsPattern(color) != 0) return value;
  int32_t red = 0, green = 0, blue = 0;
  if (HostColorGetRGB(color, &red, &green, &blue) != 0) {
    value = ColorValueFromRGB(
        MakeColorRef(static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue)));
  }
  const ZPD_ColorSpace space = HostColorGetColorSpace(color);
  // Components the host does not fill stay 0.
  float c[4] = {0, 0, 0, 0};
  if (space == nullptr || HostColorGetComponents(color, c, 4) <= 0) return value;
  switch (HostColorSpaceGetFamily(space)) {
    case kColorFamilyDeviceGray:
    case kColorFamilyCalGray:
      value.model = kColorModelGray;
      value.c0 = c[0];
      break;
    case kColorFamilyDeviceRGB:
    case kColorFamilyCalRGB:
      value.model = kColorModelRgb;
      value.c0 = c[0], value.c1 = c[1], value.c2 = c[2];
      break;
    case kColorFamilyDeviceCMYK:
      value.model = kColorModelCmyk;
      value.c0 = c[0], value.c1 = c[1], value.c2 = c[2], value.c3 = c[3];
      break;
    default: break;
  }
  return value;
}

uint32_t GetObjectFillRGB(ZPD_PageObject object) { return ObjectRGB(object, true); }

uint32_t GetObjectStrokeRGB(ZPD_PageObject object) { return ObjectRGB(object, false); }

uint32_t MapFontCharCode(ZPD_Font font, uint32_t unicode) { return HostFontMapCharCode(font, unicode); }

float GetObjectFontHeight(ZPD_PageObject object) {
  const ZPD_TextState state = HostPageObjectGetTextState(object);
  if (state == nullptr) return 0;
  const float height = HostTextStateGetFontHeight(state);
  // A NaN or infinite height answers 0, like a missing text state.
  return std::isfinite(height) ? height : 0;
}

}  // namespace pagewright
