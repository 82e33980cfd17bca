/*
 * Converts between a JSON document file and the host's documents, page objects, host options and
 * settings. Reader wraps one JSON object with its dotted path, so each failed check writes one
 * message such as "pages[0].objects[2].width: missing" and returns false. ReadObject builds on
 * Reader's checks and recurses through forms via ReadObjectList. LoadDocument checks the whole
 * file before asking the host for a document, then attaches the shared font table to every object;
 * DocumentToJson and ObjectToJson write the reverse, leaving out fields at their usual values so
 * that reading supplies them again. ParsePathData and FormatPathData turn point lists into and
 * from an "M L C Z" string, ParseJsonText reports syntax errors by line and column, and
 * ReadHostOptions and ApplyHostSettings read the "host" section.
 */
#include "hostsim/document_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "hostsim/geometry.h"
#include "hostsim/page_images.h"
#include "hostsim/text_objects.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Coordinates beyond the page space are refused as malformed.
constexpr double kMostCoordinate = kPageSpaceLimit;
// Text spacing and text-matrix numbers beyond these make no sensible line.
constexpr double kMostTextSpacing = 1000;
// Limits each of the four text-matrix entries to plus or minus 1000, tighter than the page-space
// limit that Numbers already applies.
constexpr double kMostTextScale = 1000;
// Forms nest at most this deep.
constexpr int kMostFormDepth = 32;
// A page's font list: as many fonts as a page is ever given, names as the
// font table takes them.
constexpr size_t kMostPageFonts = 4096;
// A font name holds 1 to 127 bytes. ReadPageFontNames also refuses an embedded zero byte, so the
// name fits a zero-terminated buffer.
constexpr size_t kMostFontNameBytes = 127;

// Reads fields of one JSON object; every failure names the field by its path
// in the file ("pages[0].objects[2].width").
class Reader {
 public:
  // Holds `value` by reference, so the JSON must outlive the Reader. `error` is written only on
  // failure, and the first failure ends the read because every caller returns at once.
  Reader(const json& value, std::string path, std::string* error)
      : value_(value), path_(std::move(path)), error_(error) {}

  const std::string& path() const { return path_; }
  // An empty path means the top level, so a field there is named by its key alone; otherwise the
  // key is joined with a dot, as in "view.zoom".
  std::string Field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  // Always returns false, so that callers can write `return r.Fail(...)` to report and stop in one
  // step.
  bool Fail(const std::string& field, const std::string& what) const {
    *error_ = Field(field) + ": " + what;
    return false;
  }
  bool IsObject() const {
    if (value_.is_object()) return true;
    *error_ = (path_.empty() ? std::string("document") : path_) + ": must be an object";
    return false;
  }
  // A null value counts as absent. An explicit null therefore falls back to the default
  // everywhere, and the path reader looks at the raw value itself to tell a null "stroke" from a
  // missing one.
  bool Has(const std::string& key) const { return value_.contains(key) && !value_.at(key).is_null(); }
  const json& At(const std::string& key) const { return value_.at(key); }

  // Optional fields leave `*out` untouched when absent, so callers preload it with their default.
  // Integers pass too, because is_number covers them. NaN, infinities and values outside [low,
  // high] are refused, and the message prints both bounds.
  bool Number(const std::string& key, double low, double high, double* out, bool required) const {
    if (!Has(key)) return required ? Fail(key, "missing") : true;
    const json& v = At(key);
    if (!v.is_number()) return Fail(key, "must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < low || d > high) {
      std::ostringstream range;
      range << "must lie between " << low << " and " << high;
      return Fail(key, range.str());
    }
    *out = d;
    return true;
  }
  bool Integer(const std::string& key, int64_t low, int64_t high, int64_t* out, bool required) const {
    if (!Has(key)) return required ? Fail(key, "missing") : true;
    const json& v = At(key);
    if (!v.is_number_integer()) return Fail(key, "must be a whole number");
    // An unsigned value above INT64_MAX would wrap to a negative number through get<int64_t>.
    // Clamping it to INT64_MAX instead makes it fail the range check with the usual message; for
    // example, 18446744073709551615 becomes INT64_MAX.
    const int64_t i =
        v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : v.get<int64_t>();
    if (i < low || i > high) {
      return Fail(key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    }
    *out = i;
    return true;
  }
  // An absent or null key keeps `*out`, so callers preload the current setting and a file that
  // leaves the key out changes nothing.
  bool Bool(const std::string& key, bool* out) const {
    if (!Has(key)) return true;
    if (!At(key).is_boolean()) return Fail(key, "must be true or false");
    *out = At(key).get<bool>();
    return true;
  }
  bool String(const std::string& key, std::string* out, bool required) const {
    if (!Has(key)) return required ? Fail(key, "missing") : true;
    if (!At(key).is_string()) return Fail(key, "must be a string");
    *out = At(key).get<std::string>();
    return true;
  }
  // A list of exactly `count` numbers (any count from 1 to 4 when count is 0).
  bool Numbers(const std::string& key, size_t count, std::vector<double>* out, bool required) const {
    if (!Has(key)) return required ? Fail(key, "missing") : true;
    const json& v = At(key);
    const bool size_ok = count != 0 ? v.is_array() && v.size() == count
                                    : v.is_array() && (v.size() == 1 || v.size() == 3 || v.size() == 4);
    if (!size_ok) {
      return Fail(key, count != 0 ? "must be a list of " + std::to_string(count) + " numbers"
                                  : "must be a list of 1 (gray), 3 (RGB) or 4 (CMYK) numbers");
    }
    out->clear();
    for (const json& item : v) {
      if (!item.is_number() || !std::isfinite(item.get<double>()) || std::fabs(item.get<double>()) > kMostCoordinate) {
        return Fail(key, "must hold finite numbers");
      }
      out->push_back(item.get<double>());
    }
    return true;
  }

 private:
  // Held by reference and not copied: the Reader only reads from the file's tree, which its
  // callers keep alive.
  const json& value_;
  std::string path_;
  std::string* error_;
};

// A missing or null colour leaves `*out` empty, which means no fill or no stroke. For example,
// "fill": [1, 0, 0] gives three components; its family is DeviceFamilyOf(3) unless "fillFamily"
// sets one from 0 to 6, and "fillPattern" sets the pattern flag.
bool ReadColor(const Reader& r, const std::string& key, std::optional<Color>* out) {
  if (!r.Has(key)) return true;
  std::vector<double> components;
  // A count of 0 asks Numbers for 1, 3 or 4 components.
  if (!r.Numbers(key, 0, &components, true)) return false;
  Color color;
  color.family = DeviceFamilyOf(components.size());
  for (double c : components) {
    if (c < 0 || c > 1) return r.Fail(key, "components must lie between 0 and 1");
    color.components.push_back(static_cast<float>(c));
  }
  // A family the components alone do not tell, and the pattern flag, as
  // the file writes them.
  int64_t family = color.family;
  // The family key is optional, and `family` starts at the family guessed from the component
  // count, so leaving the key out keeps the guess.
  if (!r.Integer(key + "Family", 0, 6, &family, false)) return false;
  color.family = static_cast<int32_t>(family);
  if (!r.Bool(key + "Pattern", &color.pattern)) return false;
  *out = color;
  return true;
}

// The stroke's graphic state of a path, or of a text, which the host strokes
// with it too.
bool ReadGraphState(const Reader& r, GraphState* state) {
  // Width and miter limit start from the state's current values, so keys left out keep them. Cap
  // and join start at 0, so a missing key sets them to 0.
  double width = state->line_width;
  if (!r.Number("lineWidth", 0, kMostCoordinate, &width, false)) return false;
  state->line_width = static_cast<float>(width);
  double miter_limit = state->miter_limit;
  if (!r.Number("miterLimit", 0, kMostCoordinate, &miter_limit, false)) return false;
  state->miter_limit = static_cast<float>(miter_limit);
  int64_t cap = 0, join = 0;
  if (!r.Integer("lineCap", 0, 2, &cap, false) || !r.Integer("lineJoin", 0, 2, &join, false)) return false;
  state->line_cap = static_cast<int32_t>(cap);
  state->line_join = static_cast<int32_t>(join);
  // Dashes are appended to any already in the state. More than 1024 entries, or any entry that is
  // negative or beyond the page space, makes the file malformed.
  if (r.Has("dash")) {
    const json& dashes = r.At("dash");
    constexpr size_t kMostDashes = 1024;
    if (!dashes.is_array() || dashes.size() > kMostDashes) return r.Fail("dash", "must be a list of dash lengths");
    for (const json& dash : dashes) {
      if (!dash.is_number() || !(dash.get<double>() >= 0) || dash.get<double>() > kMostCoordinate) {
        return r.Fail("dash", "must hold lengths from 0 to " + std::to_string(static_cast<int64_t>(kMostCoordinate)));
      }
      state->dashes.push_back(static_cast<float>(dash.get<double>()));
    }
  }
  return true;
}

using FontTablePtr = std::shared_ptr<const FontTable>;

bool ReadObject(const json& value, const std::string& path, int depth, const FontTablePtr& fonts,
                std::unique_ptr<PageObject>* out, std::string* error);

// The list is required: a missing key fails. Each element's path is built as "parent.key[i]",
// which nested forms extend to paths such as "pages[0].objects[1].objects[0]". Objects go into
// `objects` in file order.
bool ReadObjectList(const Reader& r, const std::string& key, int depth, const FontTablePtr& fonts,
                    std::vector<std::unique_ptr<PageObject>>* objects, std::string* error) {
  if (!r.Has(key)) return r.Fail(key, "missing");
  const json& list = r.At(key);
  if (!list.is_array()) return r.Fail(key, "must be a list of objects");
  for (size_t i = 0; i < list.size(); ++i) {
    std::unique_ptr<PageObject> object;
    if (!ReadObject(list[i], r.Field(key) + "[" + std::to_string(i) + "]", depth, fonts, &object, error)) return false;
    objects->push_back(std::move(object));
  }
  return true;
}

// The items of a text: "items" as written, else "text" encoded through the
// font.
bool ReadTextItems(const Reader& r, TextData* text) {
  // The font must already be set on `text` (its name or own description, and its table) before
  // this runs, because both the code range and the encoding come from it.
  const HostFont& font = TextFont(*text);
  // "items" wins when both are present. "text" is then ignored, although ObjectToJson writes both.
  if (!r.Has("items")) {
    std::string utf8, why;
    if (!r.String("text", &utf8, true)) return false;
    // EncodeText explains a failure in `why`, and that reason is reported against "text".
    return EncodeText(font, utf8, &text->items, &why) || r.Fail("text", why);
  }
  const json& items = r.At("items");
  const char* shape = "must be a list of [code, kerning] pairs";
  if (!items.is_array()) return r.Fail("items", shape);
  if (items.size() > kMostTextItems) return r.Fail("items", "holds more than " + std::to_string(kMostTextItems) + " items");
  // A simple font has one-byte codes, so codes stop at 255; any other kind takes two-byte codes,
  // up to 65535.
  const int64_t most_code = font.desc().kind == FontKind::Simple ? 0xFF : 0xFFFF;
  for (size_t i = 0; i < items.size(); ++i) {
    const json& item = items[i];
    const std::string field = "items[" + std::to_string(i) + "]";
    if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer() || !item[1].is_number()) {
      return r.Fail(field, shape);
    }
    // Clamped like Reader::Integer, so that a huge unsigned code fails the range check instead of
    // wrapping.
    const int64_t code = item[0].is_number_unsigned() && item[0].get<uint64_t>() > INT64_MAX ? INT64_MAX
                                                                                            : item[0].get<int64_t>();
    // -1 marks an item that carries only a kerning, with no glyph.
    if (code < -1 || code > most_code) {
      return r.Fail(field, "its code must lie between -1 (a kerning alone) and " + std::to_string(most_code));
    }
    const double kerning = item[1].get<double>();
    if (!std::isfinite(kerning) || std::fabs(kerning) > kMostKerning) {
      return r.Fail(field, "its kerning must lie between -100000 and 100000");
    }
    text->items.push_back(TextItem{static_cast<int32_t>(code), static_cast<float>(kerning)});
  }
  return true;
}

// Fields shared by all object kinds are read first, then the fields of the kind named by "type",
// then "clip". Nothing reaches `*out` until every check has passed. `depth` counts enclosing forms
// and bounds how far forms may nest.
bool ReadObject(const json& value, const std::string& path, int depth, const FontTablePtr& fonts,
                std::unique_ptr<PageObject>* out, std::string* error) {
  Reader r(value, path, error);
  if (!r.IsObject()) return false;
  std::string type;
  if (!r.String("type", &type, true)) return false;
  auto object = std::make_unique<PageObject>();

  // Without "matrix" the object keeps the matrix PageObject starts with.
  if (r.Has("matrix")) {
    std::vector<double> m;
    if (!r.Numbers("matrix", 6, &m, true)) return false;
    object->matrix = Matrix{static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]),
                            static_cast<float>(m[3]), static_cast<float>(m[4]), static_cast<float>(m[5])};
  }
  double opacity = 1;
  if (!r.Number("opacity", 0, 1, &opacity, false)) return false;
  object->opacity = static_cast<float>(opacity);
  // Stroke opacity defaults to the fill opacity, which is why ObjectToJson writes "strokeOpacity"
  // only where the two differ.
  double stroke_opacity = opacity;
  if (!r.Number("strokeOpacity", 0, 1, &stroke_opacity, false)) return false;
  object->stroke_opacity = static_cast<float>(stroke_opacity);
  if (!ReadColor(r, "fill", &object->fill_color)) return false;
  if (!ReadColor(r, "stroke", &object->stroke_color)) return false;

  if (type == "text") {
    TextData text;
    text.font_table = fonts;
    // "font" is either an object, which gives the text its own font description and takes the
    // description's base name, or a plain name looked up through the document's table. When it is
    // absent, the name already in `text` stays.
    if (r.Has("font") && r.At("font").is_object()) {
      FontDesc desc;
      if (!ReadFontDesc(r.At("font"), r.Field("font"), &desc, error)) return false;
      text.font = desc.base;
      text.own_font = std::make_shared<FontDesc>(std::move(desc));
    } else if (!r.String("font", &text.font, false)) {
      return false;
    }
    double size = text.size;
    // Sizes run from 0.01 to 10000; a missing size keeps TextData's default.
    if (!r.Number("size", 0.01, 10000, &size, false)) return false;
    text.size = static_cast<float>(size);
    double char_space = 0, word_space = 0;
    if (!r.Number("charSpace", -kMostTextSpacing, kMostTextSpacing, &char_space, false)) return false;
    if (!r.Number("wordSpace", -kMostTextSpacing, kMostTextSpacing, &word_space, false)) return false;
    text.char_space = static_cast<float>(char_space);
    text.word_space = static_cast<float>(word_space);
    int64_t render_mode = 0;
    if (!r.Integer("renderMode", 0, 7, &render_mode, false)) return false;
    text.render_mode = static_cast<int32_t>(render_mode);
    // The four numbers are the linear part of the text matrix. Numbers checks them against the
    // page space and this loop narrows each to kMostTextScale.
    if (r.Has("textMatrix")) {
      std::vector<double> m;
      if (!r.Numbers("textMatrix", 4, &m, true)) return false;
      for (size_t i = 0; i < 4; ++i) {
        if (std::fabs(m[i]) > kMostTextScale) return r.Fail("textMatrix", "must hold numbers from -1000 to 1000");
        text.text_matrix[i] = static_cast<float>(m[i]);
      }
    }
    // Read after the font fields, because ReadTextItems resolves the font from them.
    if (!ReadTextItems(r, &text)) return false;
    // A text takes the same stroke state as a path, since the host can stroke text too (render
    // modes 0 to 7).
    if (!ReadGraphState(r, &object->graph_state)) return false;
    object->data = std::move(text);
  } else if (type == "path") {
    PathData path_data;
    std::string d;
    if (!r.String("path", &d, true)) return false;
    std::string why;
    if (!ParsePathData(d, &path_data.points, &why)) return r.Fail("path", why);
    if (!ReadGraphState(r, &object->graph_state)) return false;
    std::string rule = "winding";
    if (!r.String("fillRule", &rule, false)) return false;
    if (rule != "winding" && rule != "evenOdd") return r.Fail("fillRule", "must be \"winding\" or \"evenOdd\"");
    // "evenOdd" is stored as 1 and the default "winding" as 2. ObjectToJson writes "fillRule" only
    // for 1.
    path_data.fill_rule = rule == "evenOdd" ? 1 : 2;
    // A path is filled only when it has a fill colour.
    path_data.fill = object->fill_color.has_value();
    // A path is stroked unless "stroke" is null; without a colour, in black.
    path_data.stroke = !(value.contains("stroke") && value.at("stroke").is_null());
    // A path that is stroked but has no stroke colour gets a one-component colour of 0.
    if (path_data.stroke && !object->stroke_color) object->stroke_color = Color{1, {0.0f}};
    object->data = std::move(path_data);
  } else if (type == "image") {
    ImageData image;
    int64_t w = 0, h = 0;
    // Pixels give their own size.
    const bool sized = !r.Has("pixels");
    if (!r.Integer("width", 1, 1 << 20, &w, sized) || !r.Integer("height", 1, 1 << 20, &h, sized)) return false;
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    if (!ReadPageImage(value, r.path(), &image, error)) return false;
    object->data = image;
  } else if (type == "shading") {
    std::vector<double> b;
    if (!r.Numbers("box", 4, &b, true)) return false;
    // Checked as the document keeps it, in floats: what it writes reads back.
    const Box box{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                  static_cast<float>(b[3])};
    // Written as `!(a < b && ...)`, so that an empty box or one with its sides swapped is refused.
    if (!(box.left < box.right && box.bottom < box.top))
      return r.Fail("box", "must be [left, bottom, right, top] with left < right and bottom < top");
    object->data = ShadingData{box};
  } else if (type == "form") {
    // A form at depth 0 reads its children at depth 1, so at most 32 forms can nest inside one
    // another before the reader refuses the file.
    if (depth >= kMostFormDepth) return r.Fail("objects", "forms nest deeper than " + std::to_string(kMostFormDepth));
    std::vector<std::unique_ptr<PageObject>> children;
    if (!ReadObjectList(r, "objects", depth + 1, fonts, &children, error)) return false;
    FormData form;
    // The children are checked in full before any of them enters the form, so a failure leaves no
    // form behind.
    for (auto& child : children) form.objects->Append(std::move(child));
    object->data = std::move(form);
  } else {
    return r.Fail("type", "must be \"text\", \"path\", \"image\", \"shading\" or \"form\", not \"" + type + "\"");
  }
  if (r.Has("clip")) {
    std::string d;
    std::string why;
    if (!r.String("clip", &d, true)) return false;
    // The clip uses the same M/L/C/Z syntax as "path". Without "clip", the clip path PageObject
    // starts with is kept.
    if (!ParsePathData(d, &object->clip_path, &why)) return r.Fail("clip", why);
  }
  // Coordinates are each within the page space, but a matrix can still carry the transformed box
  // past what a float holds. Such an object is refused here, so that every accepted object has a
  // finite box.
  const Box box = object->BoundingBox();
  if (!std::isfinite(box.left) || !std::isfinite(box.bottom) || !std::isfinite(box.right) ||
      !std::isfinite(box.top)) {
    *error = path + ": its box on the page is too large to hold";
    return false;
  }
  *out = std::move(object);
  return true;
}

// A float as the shortest decimal that reads back to it, so 695.2f is written
// 695.2 rather than the double nearest to the float.
double Num(float value) {
  // One byte is kept back from to_chars so that the terminator always fits.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
  // If to_chars fails, the plain float-to-double conversion is returned instead.
  if (ec != std::errc()) return value;
  *end = '\0';
  // For example, 695.2f prints as "695.2", and strtod reads that back as the double 695.2, which
  // the JSON writer then prints the same way.
  return std::strtod(text, nullptr);
}

json ColorToJson(const Color& color) {
  json list = json::array();
  for (float c : color.components) list.push_back(Num(c));
  return list;
}

// The graphic state's fields that differ from the usual, as a path's are
// written.
void GraphStateToJson(const GraphState& state, json* out) {
  if (!state.dashes.empty()) {
    json dashes = json::array();
    for (float dash : state.dashes) dashes.push_back(Num(dash));
    (*out)["dash"] = std::move(dashes);
  }
  // The defaults left out here (miter limit 10, cap 0 and join 0) are the values ReadGraphState
  // falls back to for cap and join, and the miter limit is written whenever it differs from 10.
  // Line width is left to the callers, because text and path write it differently.
  if (state.miter_limit != 10) (*out)["miterLimit"] = Num(state.miter_limit);
  if (state.line_cap != 0) (*out)["lineCap"] = state.line_cap;
  if (state.line_join != 0) (*out)["lineJoin"] = state.line_join;
}

// A colour's family where its components alone do not tell it (a
// calibrated or Lab space, or none), and its pattern flag: two colours
// with the same components may still differ there.
void ColorKindToJson(const Color* color, const std::string& role, json* out) {
  if (color == nullptr) return;
  // For example, three components with a family other than DeviceFamilyOf(3) write "fillFamily"; a
  // plain device colour writes nothing, and reading supplies that family again.
  if (color->family != DeviceFamilyOf(color->components.size())) (*out)[role + "Family"] = color->family;
  if (color->pattern) (*out)[role + "Pattern"] = true;
}

// Writes only what ReadObject can read back, apart from "bbox", which is computed from the object
// and never read. Fields at their defaults are left out, except for the matrix, a path's line
// width and its stroke. `rows` is passed down unchanged into images and form children.
json ObjectToJson(const PageObject& object, ImageRows rows) {
  json out;
  out["type"] = ObjectTypeName(object.type());
  const Matrix& m = object.matrix;
  // The matrix is always written, even when it is the identity.
  out["matrix"] = {Num(m.a), Num(m.b), Num(m.c), Num(m.d), Num(m.e), Num(m.f)};
  if (object.opacity != 1) out["opacity"] = Num(object.opacity);
  if (object.stroke_opacity != object.opacity) out["strokeOpacity"] = Num(object.stroke_opacity);
  // A path whose filling was turned off keeps its colour state but is no
  // longer filled, which the file says by leaving "fill" out.
  const auto* path_data = std::get_if<PathData>(&object.data);
  if (object.fill_color && (path_data == nullptr || path_data->fill)) out["fill"] = ColorToJson(*object.fill_color);
  if (const auto* text = std::get_if<TextData>(&object.data)) {
    // Both the decoded "text" and the exact "items" are written. On reading, "items" takes
    // precedence, so the codes come back exactly even if the decoding lost something.
    out["text"] = DecodeText(TextFont(*text), text->items);
    json items = json::array();
    for (const TextItem& item : text->items) items.push_back({item.code, Num(item.kerning)});
    out["items"] = std::move(items);
    // A text with its own font writes the full description, which ReadObject recognises because it
    // is an object; otherwise only the name is written.
    out["font"] = text->own_font ? FontDescToJson(*text->own_font) : json(text->font);
    out["size"] = Num(text->size);
    if (text->char_space != 0) out["charSpace"] = Num(text->char_space);
    if (text->word_space != 0) out["wordSpace"] = Num(text->word_space);
    if (text->render_mode != 0) out["renderMode"] = text->render_mode;
    const float* tm = text->text_matrix;
    if (tm[0] != 1 || tm[1] != 0 || tm[2] != 0 || tm[3] != 1) {
      out["textMatrix"] = {Num(tm[0]), Num(tm[1]), Num(tm[2]), Num(tm[3])};
    }
    // The host strokes a text with its graphic state: where it is not the
    // usual one, it is part of what the text shows.
    if (object.graph_state.line_width != 1) out["lineWidth"] = Num(object.graph_state.line_width);
    GraphStateToJson(object.graph_state, &out);
  } else if (const auto* path = std::get_if<PathData>(&object.data)) {
    out["path"] = FormatPathData(path->points);
    out["lineWidth"] = Num(object.graph_state.line_width);
    // A null "stroke" is what ReadObject reads as "not stroked". A stroked path therefore always
    // has a colour here, because the reader gives it black when none is set.
    out["stroke"] = path->stroke && object.stroke_color ? ColorToJson(*object.stroke_color) : json(nullptr);
    GraphStateToJson(object.graph_state, &out);
    if (path->fill_rule == 1) out["fillRule"] = "evenOdd";
  } else if (const auto* image = std::get_if<ImageData>(&object.data)) {
    out["width"] = image->width;
    out["height"] = image->height;
    PageImageToJson(*image, &out, rows);
  } else if (const auto* shading = std::get_if<ShadingData>(&object.data)) {
    out["box"] = {Num(shading->box.left), Num(shading->box.bottom), Num(shading->box.right), Num(shading->box.top)};
  } else if (const auto* form = std::get_if<FormData>(&object.data)) {
    json children = json::array();
    // Children are written in slot order, which ReadObjectList keeps on reading.
    for (const ObjectList::Slot& child : form->objects->slots()) children.push_back(ObjectToJson(*child.object, rows));
    out["objects"] = std::move(children);
  }
  // Paths wrote "stroke" above, null or not; every other kind writes it only when it has a stroke
  // colour.
  if (object.stroke_color && !std::holds_alternative<PathData>(object.data)) {
    out["stroke"] = ColorToJson(*object.stroke_color);
  }
  ColorKindToJson(object.fill_color ? &*object.fill_color : nullptr, "fill", &out);
  ColorKindToJson(object.stroke_color ? &*object.stroke_color : nullptr, "stroke", &out);
  if (!object.clip_path.empty()) out["clip"] = FormatPathData(object.clip_path);
  const Box box = object.BoundingBox();
  out["bbox"] = {Num(box.left), Num(box.bottom), Num(box.right), Num(box.top)};
  return out;
}

// A whole number maps to a 32-bit value, accepting signed and unsigned spellings of the same bits:
// both -1 and 4294967295 store the bit pattern 0xFFFFFFFF, read as int32 -1. Unsigned values above
// UINT32_MAX are clamped to INT64_MAX and fail the range check.
bool ReadPreferenceValue(const json& value, const std::string& field, Preferences::Value* out, std::string* error) {
  if (value.is_number_integer()) {
    const int64_t i =
        value.is_number_unsigned() && value.get<uint64_t>() > UINT32_MAX ? INT64_MAX : value.get<int64_t>();
    if (i < INT32_MIN || i > static_cast<int64_t>(UINT32_MAX)) {
      *error = field + ": must fit in 32 bits";
      return false;
    }
    *out = static_cast<int32_t>(static_cast<uint32_t>(i));
    return true;
  }
  if (value.is_string()) {
    std::u16string text;
    // Strings are kept in UTF-16; malformed UTF-8 is refused instead of being replaced.
    if (!platform::Utf8ToUtf16(value.get<std::string>(), &text)) {
      *error = field + ": must be well-formed UTF-8";
      return false;
    }
    *out = std::move(text);
    return true;
  }
  if (value.is_array()) {
    std::vector<uint8_t> bytes;
    for (const json& b : value) {
      // Each byte of a binary value must be a whole number from 0 to 255. The first bad one fails
      // the whole value.
      if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > 255) {
        *error = field + ": a binary value is a list of bytes 0 to 255";
        return false;
      }
      bytes.push_back(static_cast<uint8_t>(b.get<int64_t>()));
    }
    *out = std::move(bytes);
    return true;
  }
  *error = field + ": must be a whole number, a string or a list of bytes";
  return false;
}

// The command number a host's own item or button carries as its client data.
bool ReadHostCommand(Reader& r, UiCommand* command) {
  // The range starts at 1 and `number` starts at 0, so an explicit 0 fails while an absent key
  // leaves 0, and then the command keeps no client data.
  int64_t number = 0;
  if (!r.Integer("command", 1, 65535, &number, false)) return false;
  if (number != 0) {
    // The number itself is stored as the pointer value of the client data, with no memory behind
    // it.
    command->client_data = std::make_shared<ClientData>(ClientData{reinterpret_cast<void*>(static_cast<uintptr_t>(number)), nullptr});
  }
  return true;
}

// An item is either a plain name string or an object with "name", an optional "command" and
// optional nested "items". Nesting uses the same limit as forms, 32 levels.
bool ReadMenuItems(ClassicUi* ui, Menu* menu, const json& items, const std::string& path, int depth,
                   std::string* error) {
  if (!items.is_array()) {
    *error = path + ": must be a list of menu items";
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item_path = path + "[" + std::to_string(i) + "]";
    const json& item = items[i];
    if (item.is_string()) {
      ui->AddItem(menu, item.get<std::string>());
      continue;
    }
    Reader r(item, item_path, error);
    if (!r.IsObject()) return false;
    std::string name;
    if (!r.String("name", &name, true)) return false;
    // The item is added to the menu before its command is checked, so a failing command leaves the
    // item in the menu.
    MenuItem* added = ui->AddItem(menu, name);
    if (!ReadHostCommand(r, &added->command)) return false;
    if (r.Has("items")) {
      if (depth >= kMostFormDepth) return r.Fail("items", "menus nest too deep");
      // The submenu is attached to the item just added and filled at the next depth.
      if (!ReadMenuItems(ui, ui->AddSubMenu(added), r.At("items"), r.Field("items"), depth + 1, error)) return false;
    }
  }
  return true;
}

}  // namespace

// Accepts "M x y" followed by any number of "L x y" and "C x1 y1 x2 y2 x3 y3", each figure
// optionally closed with "Z". Spaces, commas, tabs and newlines all separate tokens. For example,
// "M 0 0 L 10 0 Z" gives a move-to and then a line-to carrying the close flag. Any failure clears
// nothing further, but leaves a message in `*error` with a one-based character position.
bool ParsePathData(const std::string& text, std::vector<PathPoint>* points, std::string* error) {
  points->clear();
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto number = [&](float* out) {
    skip();
    const char* start = text.c_str() + i;
    char* end = nullptr;
    // strtod skips leading whitespace and reads forms such as "1e3". NaN is refused as not being a
    // coordinate, while an infinity or an out-of-range value is reported as lying beyond the page
    // space.
    const double d = std::strtod(start, &end);
    if (end == start || std::isnan(d)) {
      *error = "expected a coordinate at character " + std::to_string(i + 1);
      return false;
    }
    if (!std::isfinite(d) || std::fabs(d) > kMostCoordinate) {
      *error = "the coordinate at character " + std::to_string(i + 1) + " lies beyond the page space (" +
               std::to_string(static_cast<int64_t>(kMostCoordinate)) + " either way)";
      return false;
    }
    i += static_cast<size_t>(end - start);
    *out = static_cast<float>(d);
    return true;
  };
  bool open_figure = false;
  // `i` points past the command letter before its numbers are read, and `at` keeps the letter's
  // one-based position for messages.
  for (skip(); i < text.size(); skip()) {
    const char command = text[i];
    const size_t at = i + 1;
    ++i;
    float x[3], y[3];
    switch (command) {
      case 'M':
        if (!number(&x[0]) || !number(&y[0])) return false;
        points->push_back(PathPoint{x[0], y[0], kPointMoveTo});
        open_figure = true;
        break;
      case 'L':
        // An L or C without an open figure breaks out at once, and the check after the switch
        // reports that it needs an M first.
        if (!open_figure) break;
        if (!number(&x[0]) || !number(&y[0])) return false;
        points->push_back(PathPoint{x[0], y[0], kPointLineTo});
        break;
      case 'C':
        if (!open_figure) break;
        for (int k = 0; k < 3; ++k) {
          if (!number(&x[k]) || !number(&y[k])) return false;
        }
        // A curve is stored as three consecutive Bezier points: two controls, then the end point.
        for (int k = 0; k < 3; ++k) points->push_back(PathPoint{x[k], y[k], kPointBezierTo});
        break;
      case 'Z':
        // Z needs a figure with at least one segment. `open_figure` is tested first, so `back()`
        // is never reached on an empty list, and "M 0 0 Z" is refused because its last point is
        // still the move-to.
        if (!open_figure || points->back().flag == kPointMoveTo) {
          *error = "Z at character " + std::to_string(at) + " closes no segment";
          return false;
        }
        // Closing is a flag on the last point, not a point of its own.
        points->back().flag |= kPointCloseFigure;
        open_figure = false;
        break;
      default:
        *error = std::string("unknown command '") + command + "' at character " + std::to_string(at) +
                 " (M, L, C and Z are known)";
        return false;
    }
    // After Z the figure is closed, so only a new M may follow.
    if (!open_figure && command != 'Z' && command != 'M') {
      *error = std::string(1, command) + " at character " + std::to_string(at) + " needs an M before it";
      return false;
    }
  }
  return true;
}

// Writes the syntax ParsePathData reads, using nine significant digits. For example, a move-to
// followed by six Bezier points gives "M x y C x y x y x y C x y x y x y". A close flag adds " Z"
// after its point.
std::string FormatPathData(const std::vector<PathPoint>& points) {
  std::ostringstream out;
  out.precision(9);
  size_t bezier_run = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PathPoint& p = points[i];
    // The close flag is masked out so that the point's own kind picks the letter.
    const int32_t kind = p.flag & ~kPointCloseFigure;
    if (i > 0) out << ' ';
    // Any other kind of point ends a run of curves, so the next Bezier point starts a fresh "C".
    if (kind != kPointBezierTo) bezier_run = 0;
    if (kind == kPointMoveTo) {
      out << "M " << p.x << ' ' << p.y;
    } else if (kind == kPointBezierTo) {
      // Three Bezier points make one curve: control, control, end.
      if (bezier_run % 3 == 0) out << "C ";
      out << p.x << ' ' << p.y;
      ++bezier_run;
    } else {
      out << "L " << p.x << ' ' << p.y;
    }
    if (p.flag & kPointCloseFigure) out << " Z";
  }
  return out.str();
}

namespace {

// Takes a text apart without keeping anything, to say where it stops being
// JSON.
class JsonErrorLocator final : public nlohmann::json_sax<json> {
 public:
  // Every event is accepted, so the SAX pass runs until the first syntax error and builds nothing
  // on the way.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Records the reader's position and message, then returns false to stop the parse at the first
  // error.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    position_ = position;
    what_ = e.what();
    return false;
  }

  size_t position() const { return position_; }
  const std::string& what() const { return what_; }

 private:
  size_t position_ = 0;
  // Kept as the message if parse_error is never called.
  std::string what_ = "not JSON";
};

}  // namespace

// A first non-throwing parse builds the tree; only when it fails is the text parsed a second time
// with the locator, to learn where it stopped.
bool ParseJsonText(const std::string& text, json* out, std::string* error) {
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded()) {
    *out = std::move(parsed);
    return true;
  }
  JsonErrorLocator locator;
  json::sax_parse(text, &locator);
  // The position counts the characters read, the one that failed included.
  const size_t at = std::min(locator.position(), text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + locator.what();
  return false;
}

// A file without "host" leaves `options` untouched. Within "host", a missing boolean or
// "mostTextItems" keeps the current option, but "ui" starts from "ribbon", so leaving it out
// selects the ribbon even if `options` said classic.
bool ReadHostOptions(const json& file, HostOptions* options, std::string* error) {
  if (!file.is_object()) {
    *error = "document: must be an object";
    return false;
  }
  if (!file.contains("host")) return true;
  Reader r(file.at("host"), "host", error);
  if (!r.IsObject()) return false;
  std::string ui = "ribbon";
  if (!r.String("ui", &ui, false)) return false;
  if (ui == "ribbon") {
    options->ui = UserInterfaceMode::Ribbon;
  } else if (ui == "classic") {
    options->ui = UserInterfaceMode::Classic;
  } else {
    return r.Fail("ui", "must be \"ribbon\" or \"classic\"");
  }
  bool panel = options->property_panel == PropertyPanelPresence::Shown;
  if (!r.Bool("propertyPanel", &panel)) return false;
  options->property_panel = panel ? PropertyPanelPresence::Shown : PropertyPanelPresence::Absent;
  bool format_bar = options->format_bar == FormatBarPresence::Present;
  if (!r.Bool("formatBar", &format_bar)) return false;
  options->format_bar = format_bar ? FormatBarPresence::Present : FormatBarPresence::Absent;
  bool standard_fonts = options->standard_fonts == StandardFontPresence::Present;
  if (!r.Bool("standardFonts", &standard_fonts)) return false;
  options->standard_fonts = standard_fonts ? StandardFontPresence::Present : StandardFontPresence::Absent;
  int64_t most_items = static_cast<int64_t>(options->most_text_items);
  // The file may lower the text-item limit but never raise it above kMostTextItems.
  if (!r.Integer("mostTextItems", 1, static_cast<int64_t>(kMostTextItems), &most_items, false)) return false;
  options->most_text_items = static_cast<size_t>(most_items);
  return true;
}

// Applied straight to the live host, step by step: a failure partway through leaves the earlier
// sections in effect. The fault settings are read first, even when the file has no "host" section.
bool ApplyHostSettings(const json& file, Host* host, std::string* error) {
  if (!host->faults().Read(file, error)) return false;
  if (!file.is_object() || !file.contains("host")) return true;
  Reader r(file.at("host"), "host", error);
  if (!r.IsObject()) return false;
  if (r.Has("preferences")) {
    const json& sections = r.At("preferences");
    if (!sections.is_object()) return r.Fail("preferences", "must be an object of sections");
    for (const auto& [section, entries] : sections.items()) {
      const std::string field = "host.preferences." + section;
      if (!entries.is_object()) {
        *error = field + ": must be an object of entries";
        return false;
      }
      for (const auto& [key, value] : entries.items()) {
        Preferences::Value parsed;
        if (!ReadPreferenceValue(value, field + "." + key, &parsed, error)) return false;
        // Each entry is set as soon as it is read, so a bad entry later in the file still leaves
        // earlier ones set.
        host->preferences().Set(section, key, std::move(parsed));
      }
    }
  }
  if (r.Has("menus")) {
    const json& menus = r.At("menus");
    if (!menus.is_object()) return r.Fail("menus", "must be an object of menus");
    for (const auto& [name, items] : menus.items()) {
      // The menu is created before its items are checked, so a bad item leaves the menu with the
      // items read before it.
      Menu* menu = host->classic_ui().AddMenu(name);
      if (!ReadMenuItems(&host->classic_ui(), menu, items, "host.menus." + name, 0, error)) return false;
    }
  }
  if (r.Has("ribbon")) {
    const json& categories = r.At("ribbon");
    const char* shape = "must be an object of categories, each a list of panel names";
    if (!categories.is_object()) return r.Fail("ribbon", shape);
    // Categories keep the file's order, and each category keeps its list of panel names. The
    // ribbon receives the whole list once, only after every entry has been checked.
    Ribbon::CategoryList list;
    for (const auto& [name, panels] : categories.items()) {
      if (!panels.is_array()) return r.Fail("ribbon", shape);
      list.emplace_back(name, std::vector<std::string>{});
      for (const json& panel : panels) {
        if (!panel.is_string()) return r.Fail("ribbon", shape);
        list.back().second.push_back(panel.get<std::string>());
      }
    }
    host->ribbon().SetCategories(list);
  }
  int64_t language = host->dialog_log().settings().ui_language;
  // Starts from the current language, so leaving the key out keeps it; values run from 0 to
  // 0xFFFF.
  if (!r.Integer("uiLanguage", 0, 0xFFFF, &language, false)) return false;
  host->dialog_log().settings().ui_language = static_cast<int32_t>(language);
  if (!r.Bool("commandsRestricted", &host->dialog_log().settings().commands_restricted)) return false;
  if (!r.Bool("documentRestricted", &host->dialog_log().settings().document_restricted)) return false;
  if (r.Has("spellingWords")) {
    const json& words = r.At("spellingWords");
    const char* shape = "must be a list of words";
    if (!words.is_array()) return r.Fail("spellingWords", shape);
    for (const json& word : words) {
      // Empty words are refused. Words are appended to those the host already has.
      if (!word.is_string() || word.get<std::string>().empty()) return r.Fail("spellingWords", shape);
      host->spelling_words().push_back(word.get<std::string>());
    }
  }
  if (r.Has("panels")) {
    // The host's own docked panels, in order, each shown or hidden.
    const json& panels = r.At("panels");
    const char* shape = "must be an object of panel names, each true (shown) or false";
    if (!panels.is_object()) return r.Fail("panels", shape);
    auto& list = host->registries().image_editing.host_panels;
    for (const auto& [name, shown] : panels.items()) {
      // Panels are appended in the file's order after any panels already listed; an empty name is
      // refused.
      if (!shown.is_boolean() || name.empty()) return r.Fail("panels", shape);
      auto panel = std::make_unique<HostPanel>();
      panel->name = name;
      panel->visible = shown.get<bool>();
      list.push_back(std::move(panel));
    }
  }
  if (r.Has("registry")) {
    // Values under the host's key: {"SUBKEY": {"NAME": value}}: a number is a
    // DWORD, a string REG_SZ (UTF-16 with its terminator), {"bytes": [...]}
    // REG_BINARY.
    const json& keys = r.At("registry");
    const char* shape =
        "must be an object of keys, each an object of values: whole numbers from 0 to 4294967295, strings or "
        "{\"bytes\": [0 to 255, ...]}";
    if (!keys.is_object()) return r.Fail("registry", shape);
    std::u16string base = Host::kRegistryPath;
    // Everything up to and including the first backslash is dropped, leaving a path relative to
    // the current-user root that CreateKey is given.
    base.erase(0, base.find(u'\\') + 1);
    for (const auto& [subkey, values] : keys.items()) {
      if (!values.is_object()) return r.Fail("registry", shape);
      std::u16string path = base;
      // An empty subkey name writes straight into the host's own key.
      if (!subkey.empty()) path += u"\\" + platform::Utf16FromUtf8(subkey);
      platform::RegKey key{};
      if (host->registry().CreateKey(platform::kCurrentUser, path, platform::RegAccess::AllAccess, &key) !=
          platform::RegStatus::Ok) {
        return r.Fail("registry", "cannot hold the key " + subkey);
      }
      for (const auto& [name, value] : values.items()) {
        const std::u16string value_name = platform::Utf16FromUtf8(name);
        // Only unsigned numbers up to 0xFFFFFFFF become DWORDs. Negative or fractional numbers,
        // and anything larger, are none of the accepted shapes and fail.
        if (value.is_number_unsigned() && value.get<uint64_t>() <= 0xFFFFFFFFu) {
          const uint32_t dword = static_cast<uint32_t>(value.get<uint64_t>());
          host->registry().SetValue(key, value_name, platform::RegType::Dword, &dword, sizeof dword);
          continue;
        }
        std::vector<uint8_t> bytes;
        platform::RegType type = platform::RegType::Binary;
        bool valid = true;
        if (value.is_string()) {
          type = platform::RegType::Sz;
          const std::u16string text = platform::Utf16FromUtf8(value.get<std::string>());
          for (char16_t c : text) {
            // Each UTF-16 unit is written low byte first, and two zero bytes end the string. For
            // example, "ab" becomes the six bytes 61 00 62 00 00 00.
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
          }
          bytes.insert(bytes.end(), {0, 0});
        } else if (value.is_object() && value.size() == 1 && value.contains("bytes") && value["bytes"].is_array() &&
                   value["bytes"].size() <= 4096) {
          for (const json& byte : value["bytes"]) {
            // After the first bad byte the loop keeps running but adds nothing more, and the whole
            // value fails below.
            if (!byte.is_number_unsigned() || byte.get<uint64_t>() > 255) valid = false;
            if (valid) bytes.push_back(static_cast<uint8_t>(byte.get<uint64_t>()));
          }
        } else {
          valid = false;
        }
        if (!valid) {
          // The key is closed before returning, so a failure does not leave it open.
          host->registry().CloseKey(key);
          return r.Fail("registry", shape);
        }
        host->registry().SetValue(key, value_name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
      }
      host->registry().CloseKey(key);
    }
  }
  if (r.Has("toolbars")) {
    const json& toolbars = r.At("toolbars");
    if (!toolbars.is_object()) return r.Fail("toolbars", "must be an object of toolbars");
    for (const auto& [name, buttons] : toolbars.items()) {
      const std::string field = "host.toolbars." + name;
      if (!buttons.is_array()) {
        *error = field + ": must be a list of buttons";
        return false;
      }
      // Buttons are either plain names or objects with "name" and an optional "command", read as
      // menu items are. Unlike menus, toolbars nest nothing.
      Toolbar* toolbar = host->classic_ui().AddToolbar(name);
      toolbar->shown = true;  // the host shows its own toolbars
      for (size_t i = 0; i < buttons.size(); ++i) {
        const json& button = buttons[i];
        if (button.is_string()) {
          host->classic_ui().AddButton(toolbar, button.get<std::string>());
          continue;
        }
        Reader b(button, field + "[" + std::to_string(i) + "]", error);
        if (!b.IsObject()) return false;
        std::string button_name;
        if (!b.String("name", &button_name, true)) return false;
        if (!ReadHostCommand(b, &host->classic_ui().AddButton(toolbar, button_name)->command)) return false;
      }
    }
  }
  return true;
}

// A page's "fonts": the names of its Resources/Font dictionary, in order,
// each once.
bool ReadPageFontNames(Reader& r, std::vector<std::string>* names) {
  // Fonts are checked before the page is built: at most 4096 names, each from 1 to 127 bytes
  // without a zero byte, and no name listed twice.
  if (!r.Has("fonts")) return true;
  const json& list = r.At("fonts");
  if (!list.is_array()) return r.Fail("fonts", "must be a list of font names");
  if (list.size() > kMostPageFonts) return r.Fail("fonts", "more than " + std::to_string(kMostPageFonts) + " fonts");
  std::set<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string field = "fonts[" + std::to_string(i) + "]";
    if (!list[i].is_string()) return r.Fail(field, "must be a font name");
    const std::string name = list[i].get<std::string>();
    if (name.empty() || name.size() > kMostFontNameBytes || name.find('\0') != std::string::npos) {
      return r.Fail(field, "must be 1 to " + std::to_string(kMostFontNameBytes) + " bytes without a zero");
    }
    if (!seen.insert(name).second) return r.Fail(field, "names a font the page lists already");
    names->push_back(name);
  }
  return true;
}

// Runs in two passes. Every field, page and object is read into local PageEntry values first, and
// only when all of them pass does the host get a document, so a malformed file leaves the host
// without a new document. On success `*out` holds the new document, which already has its pages
// and one view.
bool LoadDocument(const json& file, const std::string& name, Host* host, Document** out, std::string* error) {
  Reader top(file, "", error);
  if (!top.IsObject()) return false;

  // Everything is read and checked before the host gets a document.
  struct PageEntry {
    double width = 0, height = 0;
    int64_t rotation = 0;
    std::vector<std::unique_ptr<PageObject>> objects;
    std::vector<std::string> font_names;
  };
  std::vector<PageEntry> pages;
  bool read_only = false;
  // Held as int64 so that the full unsigned 32-bit range, with every permission set by default,
  // fits the range check.
  int64_t permissions = 0xFFFFFFFF;
  double zoom = 1;
  int64_t view_rotation = 0;
  if (!top.Bool("readOnly", &read_only)) return false;
  if (!top.Integer("permissions", 0, 0xFFFFFFFF, &permissions, false)) return false;
  if (top.Has("view")) {
    Reader view(top.At("view"), "view", error);
    if (!view.IsObject()) return false;
    if (!view.Number("zoom", 0.01, 64, &zoom, false)) return false;
    // Rotation is a multiple of 90 from -270 to 270 and is stored turned positive: (-90 + 360) %
    // 360 gives 270.
    if (!view.Integer("rotation", -270, 270, &view_rotation, false)) return false;
    if (view_rotation % 90 != 0) return view.Fail("rotation", "must be a multiple of 90");
  }
  std::shared_ptr<FontTable> fonts;
  if (top.Has("fonts")) {
    fonts = std::make_shared<FontTable>();
    // The table is shared by every text object in the document and stays null when the file has
    // none.
    if (!ReadFontTable(top.At("fonts"), fonts.get(), error)) return false;
  }
  if (!top.Has("pages")) return top.Fail("pages", "missing");
  const json& page_list = top.At("pages");
  if (!page_list.is_array()) return top.Fail("pages", "must be a list of pages");
  for (size_t i = 0; i < page_list.size(); ++i) {
    Reader r(page_list[i], "pages[" + std::to_string(i) + "]", error);
    if (!r.IsObject()) return false;
    PageEntry entry;
    if (!r.Number("width", 1, 1e6, &entry.width, true) || !r.Number("height", 1, 1e6, &entry.height, true)) {
      return false;
    }
    if (!r.Integer("rotation", -270, 270, &entry.rotation, false)) return false;
    if (entry.rotation % 90 != 0) return r.Fail("rotation", "must be a multiple of 90");
    // Page objects start at depth 0, so forms on a page can nest to the full limit.
    if (!ReadObjectList(r, "objects", 0, fonts, &entry.objects, error)) return false;
    if (!ReadPageFontNames(r, &entry.font_names)) return false;
    pages.push_back(std::move(entry));
  }

  Document* document = host->NewDocument(name);
  document->read_only = read_only;
  document->permissions = static_cast<uint32_t>(permissions);
  document->fonts = fonts;
  for (PageEntry& entry : pages) {
    Page* page = document->AddPage(static_cast<float>(entry.width), static_cast<float>(entry.height),
                                   static_cast<int>((entry.rotation + 360) % 360));
    page->font_names = std::move(entry.font_names);
    for (auto& object : entry.objects) {
      // Every object, including those inside forms, is pointed at the document's table, which is
      // the same table read above.
      AttachFontTable(object.get(), document->fonts);
      // Each object is inserted at the tail, so the page keeps the file's order.
      page->InsertAfter(page->TailPosition(), std::move(object));
    }
  }
  // A loaded document opens with exactly one view, at the file's zoom and rotation.
  document->AddView(static_cast<float>(zoom), static_cast<float>((view_rotation + 360) % 360));
  *out = document;
  return true;
}

// Writes the document in the shape LoadDocument reads, adding "changed" and "views", which the
// reader does not take back. Images are written with ImageRows::AsNamed.
json DocumentToJson(const Document& document) {
  json out;
  out["readOnly"] = document.read_only;
  out["permissions"] = document.permissions;
  out["changed"] = document.changed;
  if (document.fonts) out["fonts"] = FontTableToJson(*document.fonts);
  auto view_json = [](const DocView& view) {
    const float rotation = view.rotation();
    // A whole rotation is written as an integer, so 90.0f becomes 90, matching the whole numbers
    // LoadDocument expects; any other value goes through Num.
    const json turn = rotation == std::floor(rotation) ? json(static_cast<int64_t>(rotation)) : json(Num(rotation));
    return json{{"zoom", Num(view.zoom())}, {"rotation", turn}};
  };
  if (const DocView* view = document.current_view()) out["view"] = view_json(*view);
  // Every view, the front one first; a document file opens with one.
  json views = json::array();
  for (const auto& view : document.views()) views.push_back(view_json(*view));
  out["views"] = std::move(views);
  json pages = json::array();
  for (const auto& page : document.pages()) {
    json p;
    p["width"] = Num(page->width);
    p["height"] = Num(page->height);
    p["rotation"] = page->rotation;
    json objects = json::array();
    for (const Page::Slot& slot : page->slots()) objects.push_back(ObjectToJson(*slot.object, ImageRows::AsNamed));
    p["objects"] = std::move(objects);
    // "fonts" is left out when the page has no names, and reading that back gives the same empty
    // list.
    if (!page->font_names.empty()) p["fonts"] = page->font_names;
    pages.push_back(std::move(p));
  }
  out["pages"] = std::move(pages);
  return out;
}

json PageObjectToJson(const PageObject& object, ImageRows rows) { return ObjectToJson(object, rows); }

// A text whose table changes first has DropTextFont called on it, so that nothing resolved through
// the old table is kept. Forms are walked recursively, while other kinds hold no font.
void AttachFontTable(PageObject* object, const std::shared_ptr<const FontTable>& table) {
  if (auto* text = std::get_if<TextData>(&object->data)) {
    if (text->font_table != table) DropTextFont(text);
    text->font_table = table;
  } else if (auto* form = std::get_if<FormData>(&object->data)) {
    for (ObjectList::Slot& child : form->objects->slots()) AttachFontTable(child.object.get(), table);
  }
}

// Reads one object outside a page. Its errors are named from "object", and its forms may nest to
// the full limit.
bool PageObjectFromJson(const json& value, std::unique_ptr<PageObject>* out, std::string* error,
                        const std::shared_ptr<const FontTable>& fonts) {
  return ReadObject(value, "object", 0, fonts, out, error);
}

}  // namespace hostsim
