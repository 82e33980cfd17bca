// Host operations the select tool's property changes and arrangements read
// and write: text states, alphas, dash patterns and line styles, colours
// compared, page boxes, clip removal, the format bar's font size and the
// position of the message being handled.
#include <algorithm>
#include <cmath>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

// Font sizes and text spacings beyond these make no sensible line.
constexpr float kMostFontSize = 10000;
// SetSpacing refuses magnitudes beyond kMostTextSpacing, while HostTextStateSetFontSize caps sizes
// at kMostFontSize instead of refusing them.
constexpr float kMostTextSpacing = 1000;

TextData* ResolveTextState(ZPD_TextState handle, const char* op) {
  PageObject* object = CurrentHost().Resolve<PageObject>(handle, HandleKind::TextState, op);
  // A text-state handle resolves to a page object whose data is taken to hold TextData; the answer
  // points into that object.
  return object != nullptr ? &std::get<TextData>(object->data) : nullptr;
}

PageObject* ResolveTextStateObject(ZPD_TextState handle, const char* op) {
  return CurrentHost().Resolve<PageObject>(handle, HandleKind::TextState, op);
}

void SetSpacing(ZPD_TextState handle, float value, float TextData::*field, const char* op) {
  TextData* text = ResolveTextState(handle, op);
  if (text == nullptr) return;
  // Non-finite values and magnitudes over 1000 are reported and leave the field as it was;
  // negatives within range are kept, so -999 is stored and -1500 is refused.
  if (!std::isfinite(value) || std::fabs(value) > kMostTextSpacing) {
    return CurrentHost().Error(std::string(op) + ": " + std::to_string(value));
  }
  // field picks which spacing to write, so one checker serves both character and word spacing.
  text->*field = value;
}

}  // namespace

int HostAppGetMessagePoint(int32_t* x, int32_t* y) {
  if (!CheckOut(x, "HostAppGetMessagePoint") || !CheckOut(y, "HostAppGetMessagePoint")) return 0;
  Host& host = CurrentHost();
  // The point is only read while the host is handling a mouse message; otherwise both outputs
  // become 0 and the answer is 0.
  if (!host.handling_mouse()) {
    *x = *y = 0;
    return 0;
  }
  const platform::Point point = host.desktop().MessagePos();
  *x = point.x;
  *y = point.y;
  return 1;
}

HostPageRect* HostPageGetBBox(ZPD_Page page_handle, HostPageRect* out) {
  // A failed out-pointer check answers that same pointer back, untouched.
  if (!CheckOut(out, "HostPageGetBBox")) return out;
  *out = HostPageRect{};
  Page* page = CurrentHost().Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetBBox");
  // The box is reset first, so a bad page handle yields an all-zero box; a page's box always
  // starts at 0,0.
  if (page != nullptr) *out = HostPageRect{0, 0, page->width, page->height};
  return out;
}

int32_t HostGeneralStateGetAlpha(ZPD_GeneralState state, int32_t stroke) {
  auto* object = CurrentHost().Resolve<PageObject>(state, HandleKind::GeneralState, "HostGeneralStateGetAlpha");
  // An unresolved state reads as fully opaque, 255.
  if (object == nullptr) return 255;
  const float alpha = stroke != 0 ? object->stroke_opacity : object->opacity;
  // The stored opacity is clamped to 0..1 and scaled: 0.5 gives 127.5, which lround makes 128.
  return static_cast<int32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
}

// ---- Graphic states

int32_t HostGraphStateGetDashCount(ZPD_GraphState state_handle) {
  GraphState* state = ResolveGraphState(state_handle, "HostGraphStateGetDashCount");
  return state != nullptr ? static_cast<int32_t>(state->dashes.size()) : 0;
}

int32_t HostGraphStateGetDashArray(ZPD_GraphState state_handle, float* dashes, int32_t capacity) {
  GraphState* state = ResolveGraphState(state_handle, "HostGraphStateGetDashArray");
  // A capacity of 0 or below answers 0 before the buffer is checked.
  if (state == nullptr || capacity <= 0 || !CheckOut(dashes, "HostGraphStateGetDashArray")) return 0;
  // At most capacity values are copied: 5 dashes into a capacity of 3 copy the first 3 and answer
  // 3, while HostGraphStateGetDashCount gives the full count.
  const auto count = static_cast<int32_t>(std::min(state->dashes.size(), static_cast<size_t>(capacity)));
  std::copy_n(state->dashes.begin(), count, dashes);
  return count;
}

int32_t HostGraphStateGetLineCap(ZPD_GraphState state_handle) {
  return FieldOrZero(ResolveGraphState(state_handle, "HostGraphStateGetLineCap"), &GraphState::line_cap);
}

int32_t HostGraphStateGetLineJoin(ZPD_GraphState state_handle) {
  return FieldOrZero(ResolveGraphState(state_handle, "HostGraphStateGetLineJoin"), &GraphState::line_join);
}

float HostGraphStateGetMiterLimit(ZPD_GraphState state_handle) {
  return FieldOrZero(ResolveGraphState(state_handle, "HostGraphStateGetMiterLimit"), &GraphState::miter_limit);
}

// ---- Objects

void HostPageObjectRemoveClipPath(ZPD_PageObject object_handle) {
  // Clears the whole clip path; there is no partial removal.
  if (PageObject* object = ResolveObject(object_handle, "HostPageObjectRemoveClipPath")) object->clip_path.clear();
}

int HostPathObjectIsStroke(ZPD_PageObject object_handle) {
  PageObject* object = ResolveTyped(object_handle, ObjectType::Path, "HostPathObjectIsStroke");
  // A non-path object fails the typed resolve and answers 0, as does a path that is not stroked.
  return object != nullptr && std::get<PathData>(object->data).stroke ? 1 : 0;
}

void HostTextObjectRecalcBBox(ZPD_PageObject object_handle) {
  // Boxes follow the text state at once here; the call only has to be valid.
  ResolveTyped(object_handle, ObjectType::Text, "HostTextObjectRecalcBBox");
}

int HostColorEqual(ZPD_Color a_handle, ZPD_Color b_handle) {
  // A colour handle resolves to an optional, and an empty one counts as no colour.
  auto resolve = [](ZPD_Color handle) -> const Color* {
    auto* color = CurrentHost().Resolve<std::optional<Color>>(handle, HandleKind::Color, "HostColorEqual");
    return color != nullptr && color->has_value() ? &**color : nullptr;
  };
  const Color* a = resolve(a_handle);
  const Color* b = resolve(b_handle);
  // Patterns never compare equal, not even to themselves.
  if (a == nullptr || b == nullptr || a->pattern || b->pattern) return 0;
  // Components are compared exactly, element by element, so the smallest rounding difference
  // counts as unequal.
  return a->family == b->family && a->components == b->components ? 1 : 0;
}

// ---- Text states

float HostTextStateGetFontSize(ZPD_TextState state) {
  return FieldOrZero(ResolveTextState(state, "HostTextStateGetFontSize"), &TextData::size);
}

float HostTextStateGetFontWidth(ZPD_TextState state) {
  const PageObject* object = ResolveTextStateObject(state, "HostTextStateGetFontWidth");
  if (object == nullptr) return 0;
  const TextData& text = std::get<TextData>(object->data);
  const Matrix& m = object->matrix;
  // Scales the font size by the length of the text matrix's first column (entries 0 and 2) and by
  // the length of the object matrix's (a, b) vector: size 12 with entries 2 and 0, and a = 1, b =
  // 0, gives 24.
  return text.size * std::hypot(text.text_matrix[0], text.text_matrix[2]) * std::hypot(m.a, m.b);
}

float* HostTextStateGetMatrix(ZPD_TextState state) {
  TextData* text = ResolveTextState(state, "HostTextStateGetMatrix");
  // The pointer is into the live text state, so writes through it change the object directly.
  return text != nullptr ? text->text_matrix : nullptr;
}

void HostTextStateSetFontSize(ZPD_TextState state, float size) {
  TextData* text = ResolveTextState(state, "HostTextStateSetFontSize");
  if (text == nullptr) return;
  // Written as !(size > 0) so that NaN is refused too, along with zero, negatives and infinities.
  if (!(size > 0) || !std::isfinite(size)) {
    return CurrentHost().Error("HostTextStateSetFontSize: " + std::to_string(size));
  }
  // Oversized values are capped rather than refused: 20000 becomes 10000.
  text->size = std::min(size, kMostFontSize);
}

void HostTextStateSetCharSpace(ZPD_TextState state, float space) {
  SetSpacing(state, space, &TextData::char_space, "HostTextStateSetCharSpace");
}

void HostTextStateSetWordSpace(ZPD_TextState state, float space) {
  SetSpacing(state, space, &TextData::word_space, "HostTextStateSetWordSpace");
}

void HostTextStateSetRenderMode(ZPD_TextState state, int32_t mode) {
  TextData* text = ResolveTextState(state, "HostTextStateSetRenderMode");
  if (text == nullptr) return;
  // Only modes 0 to 7 are accepted; others are reported and leave the mode unchanged.
  if (mode < 0 || mode > 7) return CurrentHost().Error("HostTextStateSetRenderMode: " + std::to_string(mode));
  text->render_mode = mode;
}

float HostTextStateGetCharSpace(ZPD_TextState state) {
  return FieldOrZero(ResolveTextState(state, "HostTextStateGetCharSpace"), &TextData::char_space);
}

float HostTextStateGetWordSpace(ZPD_TextState state) {
  return FieldOrZero(ResolveTextState(state, "HostTextStateGetWordSpace"), &TextData::word_space);
}

int32_t HostTextStateGetRenderMode(ZPD_TextState state) {
  return FieldOrZero(ResolveTextState(state, "HostTextStateGetRenderMode"), &TextData::render_mode);
}

// ---- Format bar

void HostFormatBarSetFontSize(ZPD_FormatBar bar_handle, float size) {
  auto* bar = CurrentHost().Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarSetFontSize");
  // The size is stored as given, without the checks the text-state setter applies.
  if (bar != nullptr) bar->font_size = size;
}

}  // namespace hostsim::ops
