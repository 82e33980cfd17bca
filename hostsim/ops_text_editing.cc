// Host operations the text module adds: matrix units, the host's registry
// key, page sizes, new text and colour states, a text object's matrix and
// position, ribbon buttons and category names.
#include <cmath>

#include "hostsim/geometry.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/ops_ui.h"
#include "hostsim/text_objects.h"

namespace hostsim::ops {
namespace {

// The made state behind a handle, null for an object's own state.
FreeObjectState* MadeState(uintptr_t handle) { return CurrentHost().FindPlugInObjectAs<FreeObjectState>(handle); }

}  // namespace

// The length of the (a, b) pair: a 3 and b 4 give 5.
float HostMatrixGetXUnit(HostMatrixRecord m) { return std::hypot(m.a, m.b); }

// The length of (c, d), found the same way.
float HostMatrixGetYUnit(HostMatrixRecord m) { return std::hypot(m.c, m.d); }

int HostAppGetRegistryPath(ZPD_WideString out) {
  auto* text = CurrentHost().Resolve<WideStringObject>(out, HandleKind::WideString, "HostAppGetRegistryPath");
  if (text == nullptr) return 0;
  // Overwrites the out string with the host's fixed key.
  text->text = Host::kRegistryPath;
  return 1;
}

float HostPageGetWidth(ZPD_Page page_handle) {
  Page* page = CurrentHost().Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetWidth");
  // A bad handle gives 0, here and for the height.
  return page != nullptr ? page->width : 0;
}

float HostPageGetHeight(ZPD_Page page_handle) {
  Page* page = CurrentHost().Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetHeight");
  return page != nullptr ? page->height : 0;
}

ZPD_TextState HostTextStateNew() {
  auto state = std::make_unique<FreeObjectState>();
  // Set to text data so HostTextStateSetMatrix and HostTextObjectSetTextState find a text state; a
  // colour state keeps the default data.
  state->object.data = TextData{};
  PageObject* target = &state->object;
  return ToHandle<ZPD_TextState>(
      CurrentHost().AddPlugInObject(HandleKind::TextState, std::move(state), target, "text state"));
}

ZPD_ColorState HostColorStateNew() {
  auto state = std::make_unique<FreeObjectState>();
  PageObject* target = &state->object;
  return ToHandle<ZPD_ColorState>(
      CurrentHost().AddPlugInObject(HandleKind::ColorState, std::move(state), target, "colour state"));
}

void HostTextObjectSetTextState(ZPD_PageObject object_handle, ZPD_TextState state) {
  const char* op = "HostTextObjectSetTextState";
  Host& host = CurrentHost();
  PageObject* object = ResolveObject(object_handle, op);
  // The state may be the object's own, in which case source equals object and nothing is copied.
  auto* source = host.Resolve<PageObject>(state, HandleKind::TextState, op);
  if (object == nullptr || source == nullptr) return;
  // A non-text object is logged and the state, even a made one, is kept.
  if (object->type() != ObjectType::Text) return host.Error(std::string(op) + ": not a text object");
  if (source != object) {
    // Only the font, spacing, render mode, linear text matrix and font fields are copied; the
    // object's matrix is untouched.
    TextData& text = std::get<TextData>(object->data);
    const TextData& from = std::get<TextData>(source->data);
    text.font = from.font;
    text.size = from.size;
    text.char_space = from.char_space;
    text.word_space = from.word_space;
    text.render_mode = from.render_mode;
    for (int i = 0; i < 4; ++i) text.text_matrix[i] = from.text_matrix[i];
    text.font_table = from.font_table;
    text.own_font = from.own_font;
    text.font_handle = from.font_handle;
    // Cleared so the cached font is built again from the font just copied.
    text.font_cache = nullptr;
  }
  // A state the plug-in made now belongs to the object.
  if (MadeState(FromHandle(state)) != nullptr) host.DestroyPlugInObject(FromHandle(state));
}

// Sets the linear part of the text's matrix (HostTextObjectGetMatrix): the
// text matrix takes what the object's matrix does not already give, so an
// object turned or scaled by its own matrix keeps it; a text matrix that
// would leave its range instead takes the whole of it, the object's matrix
// keeping only the position.
void HostTextStateSetMatrix(ZPD_TextState state, float a, float c, float b, float d) {
  // The arguments arrive as a, c, b, d and are placed below in the matrix's a, b, c, d order.
  const char* op = "HostTextStateSetMatrix";
  auto* object = CurrentHost().Resolve<PageObject>(state, HandleKind::TextState, op);
  if (object == nullptr) return;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
    return CurrentHost().Error(std::string(op) + ": not a number");
  }
  TextData* text = std::get_if<TextData>(&object->data);
  if (text == nullptr) return CurrentHost().Error(std::string(op) + ": not a text state");
  const Matrix wanted{a, b, c, d, 0, 0};
  // Each linear entry must be finite and within kMostTextMatrixNumber.
  const auto fits = [](const Matrix& m) {
    for (const float v : {m.a, m.b, m.c, m.d}) {
      if (!std::isfinite(v) || std::fabs(v) > kMostTextMatrixNumber) return false;
    }
    return true;
  };
  Matrix linear{object->matrix.a, object->matrix.b, object->matrix.c, object->matrix.d, 0, 0};
  Matrix inverse;
  Matrix tm = wanted;
  Matrix placed = object->matrix;
  // Example: an object matrix scaling by 2 and a wanted scale of 4 give a text matrix of 2, so the
  // object keeps its scale; a singular object matrix, or a quotient that would not fit, sends the
  // whole wanted matrix to the text matrix and resets the object's linear part to identity, its e
  // and f kept.
  if (Invert(linear, &inverse) && fits(Concat(wanted, inverse))) {
    tm = Concat(wanted, inverse);
  } else {
    placed.a = 1;
    placed.b = 0;
    placed.c = 0;
    placed.d = 1;
  }
  // The text matrix is written only when it fits and the placed matrix passes
  // KeepMatrixInPageSpace; a refusal is logged as an event, not a fault.
  if (!fits(tm) || !KeepMatrixInPageSpace(placed, &object->matrix)) {
    return CurrentHost().Event(std::string(op) + ": refused");
  }
  text->text_matrix[0] = tm.a;
  text->text_matrix[1] = tm.b;
  text->text_matrix[2] = tm.c;
  text->text_matrix[3] = tm.d;
}

void HostTextObjectSetPosition(ZPD_PageObject object_handle, float x, float y) {
  const char* op = "HostTextObjectSetPosition";
  PageObject* object = ResolveObject(object_handle, op);
  if (object == nullptr) return;
  if (object->type() != ObjectType::Text) return CurrentHost().Error(std::string(op) + ": not a text object");
  if (!std::isfinite(x) || !std::isfinite(y)) return CurrentHost().Error(std::string(op) + ": not a number");
  // Only e and f change; the linear part is kept.
  Matrix m = object->matrix;
  m.e = x;
  m.f = y;
  if (!KeepMatrixInPageSpace(m, &object->matrix)) CurrentHost().Event(std::string(op) + ": refused");
}

ZPD_RibbonElement HostRibbonButtonFromElement(ZPD_RibbonElement element_handle) {
  auto* element =
      CurrentHost().Resolve<RibbonElement>(element_handle, HandleKind::RibbonElement, "HostRibbonButtonFromElement");
  // Gives back the same handle for a button and null for any other element, so no new handle is
  // made.
  return element != nullptr && element->kind == kRibbonElementButton ? element_handle : nullptr;
}

int HostRibbonCategoryGetName(ZPD_RibbonCategory category_handle, ZPD_ByteString out) {
  const char* op = "HostRibbonCategoryGetName";
  Host& host = CurrentHost();
  auto* category = host.Resolve<RibbonCategory>(category_handle, HandleKind::RibbonCategory, op);
  auto* name = host.Resolve<std::string>(out, HandleKind::ByteString, op);
  if (category == nullptr || name == nullptr) return 0;
  *name = category->name;
  return 1;
}

// ---- Format bar
void HostFormatBarEnable(ZPD_FormatBar bar_handle, int enable) {
  auto* bar = CurrentHost().Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarEnable");
  // Any nonzero value enables the bar.
  if (bar != nullptr) bar->enabled = enable != 0;
}

}  // namespace hostsim::ops
